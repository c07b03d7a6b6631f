#include "core/database/DatabaseManager.h"

#include <cmath>

namespace quellora {

double DatabaseManager::feeLockThreshold() const {
    bool ok = false;
    const double value =
        getSetting(QStringLiteral("fee_lock_threshold"), QStringLiteral("5000.0")).toDouble(&ok);
    // "nan" and "inf" parse, but no balance ever reaches them: the lock would be off while the
    // setting says it is on.
    return ok && std::isfinite(value) ? value : 5000.0;
}

bool DatabaseManager::feeLockEnabled() const {
    return getSetting(QStringLiteral("fee_lock_enabled"), QStringLiteral("1")) == QLatin1String("1");
}

bool DatabaseManager::isStudentFeeLocked(int id) const {
    // The one-row read applies the same stored-flag and balance rule as the register.
    const StudentRecord learner = fetchStudentById(id);
    return learner.id >= 1 && learner.fee_locked;
}

bool DatabaseManager::canReleaseReportCard(int id, const QString &role) const {
    const QString effectiveRole = role.isEmpty() ? m_currentUser.role : role;
    if (effectiveRole.contains(QLatin1String("principal"), Qt::CaseInsensitive) ||
        effectiveRole.contains(QLatin1String("admin"), Qt::CaseInsensitive))
        return true;
    return !isStudentFeeLocked(id);
}

} // namespace quellora
