#pragma once

#include "core/learners/LearnerRecords.h"
#include "core/util/Money.h"

namespace quellora {

// Whether a learner owes the school: a balance above one cent, compared in cents, so a balance of
// exactly 0.01 left by rounding is no arrears.
inline bool inArrears(const StudentRecord &learner) {
    return learner.balance > Money::fromCents(1);
}

} // namespace quellora
