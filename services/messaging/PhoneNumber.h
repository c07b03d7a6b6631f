#pragma once

#include <QString>

namespace quellora {

// The number as every request and log row of the gateways carries it: its ASCII digits and
// "+" signs, less one leading "+". No country code is added or taken away and a leading 0
// stays, so a local number and the same number written internationally stay two numbers. A
// local number a spreadsheet stripped of its leading 0 (lostLeadingZero) gets it back.
QString normalisePhone(const QString &phone);

} // namespace quellora
