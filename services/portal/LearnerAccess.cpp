#include "services/portal/LearnerAccess.h"

#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"
#include "core/database/OneRow.h"
#include "core/database/SqlQuery.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Phones.h"
#include "services/portal/PortalRouteSets.h"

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

Fetched<bool> reachesLearner(const LanCaller &caller, int learnerId) {
    // Only a parent and a teacher are narrowed: nothing is read for anybody else.
    if (learnerId < 1 || (!caller.rights.isParent() && !AccessPolicy::isScopedTeacher(caller.role)))
        return Fetched<bool>::rows(true);
    const Fetched<StudentRecord> learner = DatabaseManager::instance()->fetchStudentById(learnerId);
    if (!learner.ok()) return failedAs<bool>(learner);
    if (learner.value().id < 1) return Fetched<bool>::rows(true);
    return LearnerAccess(caller).admits(learner.value());
}

Fetched<bool> reachesLearnerOfRow(const LanCaller &caller, const QString &table, int rowId) {
    if (!caller.rights.isParent() && !AccessPolicy::isScopedTeacher(caller.role))
        return Fetched<bool>::rows(true);
    // The name is formatted into the statement, so only the schema's own names may pass.
    if (!isSchemaTable(table)) return Fetched<bool>::failed(QStringLiteral("No such table: %1").arg(table));
    SqlQuery row(DatabaseManager::instance()->database(),
                 QStringLiteral("SELECT student_id FROM %1 WHERE id = ?").arg(table));
    row.add(rowId);
    const Fetched<std::optional<int>> learner =
        fetchOneRow(row, [](const SqlQuery &found) { return found.integer("student_id"); });
    if (!learner.ok()) return failedAs<bool>(learner);
    return learner.value() ? reachesLearner(caller, *learner.value()) : Fetched<bool>::rows(true);
}

bool refusedOutsideReach(LanExchange &exchange, int learnerId) {
    if (learnerId < 1) return false;
    // Asked of every caller: a learner the school does not hold is refused here, in the one
    // sentence a learner outside the reach is, whatever a store would have said of it first (a
    // withdrawal the balance of nobody's wallet).
    const Fetched<StudentRecord> learner = DatabaseManager::instance()->fetchStudentById(learnerId);
    const Fetched<bool> reached = !learner.ok() ? failedAs<bool>(learner)
                                  : learner.value().id < 1
                                      ? Fetched<bool>::rows(false)
                                      : LearnerAccess(exchange.caller).admits(learner.value());
    if (!reached.ok()) {
        replyUnreadRecords(exchange);
        return true;
    }
    if (reached.value()) return false;
    replyJson(exchange, 400, "Bad Request",
              lanFailure(QString::fromLatin1(learnerReference(learnerId).missing)));
    return true;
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
