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

bool sameGuardianPhone(const QString &a, const QString &b) {
    // Whole, in the one stored form: a number an earlier version stored as "+254 712 000002"
    // is still its own family's, and no two families share a phone by its last digits.
    const QString phone = canonicalPhone(a);
    return !phone.isEmpty() && phone == canonicalPhone(b);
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
