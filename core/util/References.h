#pragma once

#include <QString>

namespace quellora {

// A reference (a receipt number, an M-Pesa code, a bursary's, credit note's, wallet's or
// statement line's reference) reduced to what compares: without invisible format characters,
// in Unicode's compatibility form (NFKC: full-width letters and digits are the plain ones),
// case-folded, a Latin letter with accents as its plain letter, and with every blank, separator
// and symbol inside it removed, since "QK 40762ABC", "QK\u00a040762ABC", "qk-40762abc" and
// "QK\u221240762ABC" as typed at a desk or a phone are the one payment "QK40762ABC". In
// capitals; empty for none. A reference whose key holds anything but A-Z and 0-9 is refused
// where it is stored (referenceRefusal), so only such keys are ever filed.
QString referenceKey(const QString &reference);

// Empty, or why the reference is refused: a letter, digit or mark that does not fold to A-Z or
// 0-9 (a Cyrillic "К" in "QК85189", a small capital "ᴋ", an Arabic-Indic digit, a joiner mark)
// looks like the code it imitates, or like nothing, yet would compare as another, so a payment
// typed with one would be posted twice.
// A learner card's QR scanned into a reference box ends up inside the reference, whole or glued
// onto a code typed before it; its key drops the separators, so the glued text compares as a code
// of its own and the payment would be posted again under it. Such a reference is refused too.
QString referenceRefusal(const QString &reference);

// What every learner card's QR reads first: "QUELLORA|ID|<admission no>|<NEMIS UPI>|<year>".
inline constexpr char kLearnerCardQrPrefix[] = "QUELLORA|ID|";
// Whether text holds a learner card's QR reading anywhere in it, in any case.
bool holdsLearnerCardQr(const QString &text);

// The version of referenceKey's folding: a stored key made by another is made again when the
// school file is opened.
inline constexpr int kReferenceKeyVersion = 2;

} // namespace quellora
