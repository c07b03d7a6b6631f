#pragma once

#include <QString>

namespace quellora {

// The number as every request and log row of the gateways carries it: its ASCII digits and
// "+" signs, less one leading "+". No country code is added or taken away and a leading 0
// stays, so a local number and the same number written internationally stay two numbers. A
// local number a spreadsheet stripped of its leading 0 (lostLeadingZero) gets it back. A text
// holding two numbers ("0712000004 / 0722000004", as earlier versions stored a guardian's and
// an emergency contact's in one cell) gives the first: their digits joined would reach nobody.
QString normalisePhone(const QString &phone);

} // namespace quellora
