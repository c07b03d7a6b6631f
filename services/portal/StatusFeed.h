#pragma once

#include "core/util/Money.h"

#include <QString>

namespace quellora {

// Gives `/api/status` its work in the portal's route table.
void attachStatusRoute();

// The "teacher_id" query item as the feed reads it: a base-10 integer within 32 bits, else 0.
int statusTeacherId(const QString &text);

// Percent of the billed fees collected, capped at 100; 0 when nothing is billed. A bill below
// one unit of the currency counts as one, so a few cents billed cannot make the rate explode.
double feeCollectionRate(Money collected, Money billed);

} // namespace quellora
