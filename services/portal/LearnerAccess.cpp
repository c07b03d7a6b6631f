#include "services/portal/LearnerAccess.h"

#include "core/database/DatabaseManager.h"
#include "core/security/AccessPolicy.h"

namespace quellora {

QString phoneDigits(const QString &phone) {
    QString digits;
    for (const QChar c : phone)
        if (c.isDigit()) digits += QChar(u'0' + c.digitValue());
    return digits;
}

bool sameLastSixDigits(const QString &a, const QString &b) {
    return a.size() >= 6 && b.size() >= 6 && a.right(6) == b.right(6);
}

bool LearnerAccess::admits(const StudentRecord &learner) {
    if (learner.id < 1) return false;
    const DatabaseManager *db = DatabaseManager::instance();
    if (m_caller.rights.isParent()) {
        if (learner.id == m_caller.rights.parentStudentId) return true;
        if (!m_ownPhoneDigits) {
            // A parent whose own learner could not be read is admitted to no brother or sister.
            const Fetched<StudentRecord> own = db->fetchStudentById(m_caller.rights.parentStudentId);
            m_ownPhoneDigits = own.ok() ? phoneDigits(own.value().guardian_phone) : QString();
        }
        return sameLastSixDigits(*m_ownPhoneDigits, phoneDigits(learner.guardian_phone));
    }
    if (!AccessPolicy::isScopedTeacher(m_caller.role)) return true;
    if (!m_scope) m_scope = db->resolveTeacherScope(m_caller.user);
    // A teacher bound to no staff row teaches nobody, whatever the scope's lists say.
    if (m_scope->restricted && m_scope->staff_id <= 0) return false;
    return db->learnerInScope(learner, *m_scope);
}

} // namespace quellora
