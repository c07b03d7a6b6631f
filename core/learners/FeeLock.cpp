#include "core/learners/FeeLock.h"

#include "core/database/SettingsStore.h"
#include "core/util/Amounts.h"

#include <cmath>

namespace quellora {

Money feeLockThresholdFromText(const QString &text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    // "nan" and "inf" parse, but no balance ever reaches them: the lock would be off while the
    // setting says it is on.
    // "1e308" parses too, and saturates into a threshold no balance reaches. (One of zero or
    // below is the school's own way of locking nobody by balance, and stays.)
    if (!ok || !std::isfinite(value)) return FeeLockPolicy().threshold;
    const Money threshold = Money::fromDouble(value);
    return threshold < kAmountCeiling ? threshold : FeeLockPolicy().threshold;
}

Fetched<FeeLockPolicy> fetchFeeLockPolicy(const SettingsStore &settings) {
    const Fetched<QString> enabled = settings.read(QStringLiteral("fee_lock_enabled"), QStringLiteral("1"));
    if (!enabled.ok()) return failedAs<FeeLockPolicy>(enabled);
    const Fetched<QString> threshold =
        settings.read(QStringLiteral("fee_lock_threshold"), QStringLiteral("5000.0"));
    if (!threshold.ok()) return failedAs<FeeLockPolicy>(threshold);
    FeeLockPolicy policy;
    policy.enabled = enabled.value() == QLatin1String("1");
    policy.threshold = feeLockThresholdFromText(threshold.value());
    return Fetched<FeeLockPolicy>::rows(policy);
}

bool setFeeLockThreshold(SettingsStore settings, Money threshold, QString *error) {
    const QString refusal =
        amountRefusal(threshold, AmountSign::NotNegative, QStringLiteral("The threshold"));
    if (!refusal.isEmpty()) {
        if (error) *error = refusal;
        return false;
    }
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
