#include "services/portal/LearnerAccess.h"

#include "core/database/DatabaseManager.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Phones.h"

namespace quellora {

QString phoneDigits(const QString &phone) {
    QString digits;
    for (const QChar c : phone)
        if (c.isDigit()) digits += QChar(u'0' + c.digitValue());
    return digits;
}

namespace {

// The form a writer stores the phone a text holds in, or the first of the numbers it holds: a
// Kenyan number as its ten digits from 0, a number abroad as "+" and its digits; empty when the
// text holds no number that reads. A number stored by an earlier version as "+254 712 000002" or
// "254712000002" is "0712000002".
QString guardianPhoneForm(const QString &phone) {
    // The first number's digits (of any script: a phone keyboard may give full-width ones), as
    // blanks, dashes, dots and brackets group them; a slash, a comma or a word ends it.
    QString digits;
    bool international = false;
    for (const QChar c : phone.trimmed()) {
        const int digit = c.isDigit() ? c.digitValue() : -1;
        if (digit >= 0 && digit <= 9)
            digits += QChar(char16_t(u'0' + digit));
        else if (c == u'+' && digits.isEmpty())
            international = true;
        else if (!c.isSpace() && c != u'-' && c != u'.' && c != u'(' && c != u')')
            break;
    }
    if (!international && digits.startsWith(QLatin1String("00"))) {
        international = true;
        digits.remove(0, 2);
    }
    QString national;
    if (digits.startsWith(QLatin1String("254")))
        national = digits.mid(digits.size() == 13 && digits.at(3) == u'0' ? 4 : 3);
    else if (international)
        return digits.size() >= 7 && digits.size() <= 15 ? QLatin1Char('+') + digits : QString();
    else if (digits.size() == 10 && digits.startsWith(u'0'))
        national = digits.mid(1);
    else if (lostLeadingZero(digits))
        national = digits;
    if (national.size() != 9 || national.startsWith(u'0')) return QString();
    return QLatin1Char('0') + national;
}

} // namespace

bool sameGuardianPhone(const QString &a, const QString &b) {
    const QString phone = guardianPhoneForm(a);
    return !phone.isEmpty() && phone == guardianPhoneForm(b);
}

Fetched<bool> LearnerAccess::admits(const StudentRecord &learner) {
    using Admitted = Fetched<bool>;
    if (learner.id < 1) return Admitted::rows(false);
    const DatabaseManager *db = DatabaseManager::instance();
    if (m_caller.rights.isParent()) {
        if (learner.id == m_caller.rights.parentStudentId) return Admitted::rows(true);
        if (!m_ownPhone) {
            const Fetched<StudentRecord> own = db->fetchStudentById(m_caller.rights.parentStudentId);
            m_ownPhone =
                own.ok() ? Fetched<QString>::rows(own.value().guardian_phone) : failedAs<QString>(own);
        }
        if (!m_ownPhone->ok()) return failedAs<bool>(*m_ownPhone);
        return Admitted::rows(sameGuardianPhone(m_ownPhone->value(), learner.guardian_phone));
    }
    if (!AccessPolicy::isScopedTeacher(m_caller.role)) return Admitted::rows(true);
    if (!m_scope) m_scope = db->resolveTeacherScope(m_caller.user);
    if (!m_scope->ok()) return failedAs<bool>(*m_scope);
    const TeacherScope &scope = m_scope->value();
    // A teacher bound to no staff row teaches nobody, whatever the scope's lists say.
    if (scope.restricted && scope.staff_id <= 0) return Admitted::rows(false);
    return Admitted::rows(db->learnerInScope(learner, scope));
}

Fetched<std::optional<QSet<int>>> learnersReached(const LanCaller &caller) {
    using Reached = Fetched<std::optional<QSet<int>>>;
    if (!AccessPolicy::isScopedTeacher(caller.role)) return Reached::rows(std::nullopt);
    QSet<int> ids;
    const Fetched<QList<StudentRecord>> reached = DatabaseManager::instance()->fetchStudentsForUser(
        caller.user, QString(), QString(), QString(), QString());
    if (!reached.ok()) return failedAs<std::optional<QSet<int>>>(reached);
    for (const StudentRecord &learner : reached.value())
        ids.insert(learner.id);
    return Reached::rows(std::move(ids));
}

} // namespace quellora
