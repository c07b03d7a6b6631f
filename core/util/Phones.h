#pragma once

#include <QString>
#include <QStringView>

namespace quellora {

// A spreadsheet keeps a phone typed into a number cell as a number, and a number loses its
// leading 0: a Kenyan mobile "0729962626" comes back as "729962626", which no gateway can reach.
// Whether digits (a phone's ASCII digits and nothing else) are such a number: nine of them,
// from 7 or 1.
bool lostLeadingZero(QStringView digits);

// The phone as a writer stores it: when it is nothing but such a number (blanks and dashes
// between the digits allowed, no "+"), with its 0 put back; otherwise as it was. mended, when
// given, tells which.
QString withLeadingZero(const QString &phone, bool *mended = nullptr);

} // namespace quellora
