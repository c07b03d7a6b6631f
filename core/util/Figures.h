#pragma once

#include <QString>

#include <optional>

class QLocale;

namespace quellora {

// Why a text is no figure: what a box refuses at Save, and what an import refuses in a cell.
enum class FigureFault {
    None,
    Empty,
    // A letter, an exponent ("1e5"), a space or a sign other than a leading minus.
    NotDigits,
    // A minus sign or a decimal point with no digit yet.
    NoDigits,
    DecimalPoints,
    // A group separator that does not stand between groups of three digits ("10,0000", "1,00").
    LooseSeparator,
    TooManyDecimals,
    OutOfRange,
};

// A figure as it is read from a text: the value, or what keeps the text from being one.
struct FigureReading {
    std::optional<double> value;
    FigureFault fault = FigureFault::None;
};

// Reads text the one way every figure a person typed is read, in a box that saves or in a cell of
// a sheet imported: digits, at most one decimal point with at most decimals digits after it, a
// minus sign only in front, and the locale's group separator only between groups of three digits
// before the point. Nothing else is taken: QLocale's own reading takes exponents and separators
// anywhere, so "1e5" would be 100,000 and "1,00" 100. The range is not looked at here.
FigureReading readFigureText(const QString &text, const QLocale &locale, int decimals);

} // namespace quellora
