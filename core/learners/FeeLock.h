#pragma once

#include "core/database/Fetched.h"
#include "core/util/Money.h"

#include <QString>

namespace quellora {

class SettingsStore;

// The school's fee-lock settings: whether the lock is on and the balance that triggers it.
struct FeeLockPolicy {
    bool enabled = true;
    Money threshold = Money::fromCents(500000);
};

// The "fee_lock_threshold" setting as an amount: text that is not a finite number (empty,
// "nan", "inf") gives the default 5000.00 rather than a lock that no balance can reach.
Money feeLockThresholdFromText(const QString &text);
// Reads "fee_lock_enabled" ("1" is on, the default) and "fee_lock_threshold" once. Settings
// that could not be read are a failure, never the defaults: a form filled from them would store
// the defaults over the school's own policy.
Fetched<FeeLockPolicy> fetchFeeLockPolicy(const SettingsStore &settings);

// The writers of the two settings, in the forms the reader above takes: the threshold in
// fixed notation with two decimals ("7500.00"), the flag as "1" or "0".
bool setFeeLockThreshold(SettingsStore settings, Money threshold, QString *error = nullptr);
bool setFeeLockEnabled(SettingsStore settings, bool enabled, QString *error = nullptr);

// A learner is locked when their record says so, or when the lock is on, the threshold is
// above zero and the balance has reached it, compared in whole cents.
bool feeLockApplies(const FeeLockPolicy &policy, bool storedLock, Money balance);

} // namespace quellora
