#include "core/learners/FeeLock.h"

#include "core/database/SettingsStore.h"

#include <cmath>

namespace quellora {

Money feeLockThresholdFromText(const QString &text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    // "nan" and "inf" parse, but no balance ever reaches them: the lock would be off while the
    // setting says it is on.
    return ok && std::isfinite(value) ? Money::fromDouble(value) : FeeLockPolicy().threshold;
}

FeeLockPolicy readFeeLockPolicy(const SettingsStore &settings) {
    FeeLockPolicy policy;
    policy.enabled =
        settings.value(QStringLiteral("fee_lock_enabled"), QStringLiteral("1")) == QLatin1String("1");
    policy.threshold = feeLockThresholdFromText(
        settings.value(QStringLiteral("fee_lock_threshold"), QStringLiteral("5000.0")));
    return policy;
}

bool setFeeLockThreshold(SettingsStore settings, Money threshold, QString *error) {
    return settings.setValue(QStringLiteral("fee_lock_threshold"), threshold.toFixed(2), error);
}

bool setFeeLockEnabled(SettingsStore settings, bool enabled, QString *error) {
    return settings.setValue(QStringLiteral("fee_lock_enabled"),
                             enabled ? QStringLiteral("1") : QStringLiteral("0"), error);
}

bool feeLockApplies(const FeeLockPolicy &policy, bool storedLock, Money balance) {
    return storedLock || (policy.enabled && policy.threshold.isPositive() && balance >= policy.threshold);
}

} // namespace quellora
