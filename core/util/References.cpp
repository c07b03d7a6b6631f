/*
 * Reduces a typed reference to a key for comparison and refuses references whose key would hold
 * anything but plain letters and digits. Both paths first drop format characters and apply NFKC,
 * then walk the text by code point, skipping separators and folding accented Latin letters. The
 * key keeps whatever does not fold, so the refusal has to be asked before a key is relied on.
 * Nothing is shared between calls.
 */
#include "core/util/References.h"

#include "core/util/Csv.h"

#include <QChar>

namespace quellora {

namespace {

// Blanks, separators, punctuation and symbols are how people write a code out, never part of it.
bool separates(char32_t c) {
    // Marks are not listed, so one that NFKC could not compose into its letter stays in the key
    // and is refused. U+2212, the minus sign, is Symbol_Math rather than a dash.
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return true;
    default:
        return QChar::isSpace(c);
    }
}

// Lower case only: callers fold case first, or a capital would count as foreign.
bool plain(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9');
}

// A Latin letter with accents is its plain letter ("é" is "e"); any other character is itself.
char32_t folded(char32_t c) {
    if (plain(c) || !QChar::isLetter(c) || QChar::script(c) != QChar::Script_Latin) return c;
    const QString parts = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
    if (parts.isEmpty() || !plain(parts.at(0).unicode())) return c;
    // Only a plain letter followed by nothing but non-spacing marks folds: "é" splits into "e" and
    // U+0301 and gives "e", while "ø" has no decomposition and stays itself.
    for (qsizetype i = 1; i < parts.size(); ++i)
        if (parts.at(i).category() != QChar::Mark_NonSpacing) return c;
    return parts.at(0).unicode();
}

QString typedForm(const QString &reference) {
    return withoutFormatCharacters(reference).normalized(QString::NormalizationForm_KC).toCaseFolded();
}

QString codePoint(char32_t c) {
    return QStringLiteral("%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString referenceKey(const QString &reference) {
    QString key;
    // Code points, not UTF-16 units, so a character outside the basic plane is judged whole.
    // "qk-4É" becomes "qk-4é", loses its dash, and ends as "QK4E".
    for (const char32_t c : typedForm(reference).toUcs4()) {
        if (separates(c)) continue;
        const char32_t kept = folded(c);
        key += QString::fromUcs4(&kept, 1);
    }
    // Empty, never null: a null text is bound as SQL's NULL, which is the mark of a row not yet
    // keyed.
    return key.isEmpty() ? QString(QLatin1String("")) : key.toUpper();
}

bool holdsLearnerCardQr(const QString &text) {
    // Searched before separators are dropped, since the prefix holds bars. Both sides are
    // case-folded, so a reading in lower case matches too.
    return typedForm(text).contains(QString::fromLatin1(kLearnerCardQrPrefix).toCaseFolded());
}

QString referenceRefusal(const QString &reference) {
    // Checked first because the loop below would let the prefix through: its letters are plain and
    // its bars are separators.
    if (holdsLearnerCardQr(reference))
        return QStringLiteral("The reference %1 holds a learner card's reading (\"%2…\"): a card was scanned "
                              "while the reference box had the focus. Type the payment's reference alone; "
                              "nothing was posted.")
            .arg(reference.trimmed(), QLatin1String(kLearnerCardQrPrefix));
    // Not case-folded, unlike typedForm, so the message can show the character in the case it was
    // typed; the loop folds each one itself.
    const QString typed = withoutFormatCharacters(reference).normalized(QString::NormalizationForm_KC);
    for (const char32_t c : typed.toUcs4()) {
        if (separates(c)) continue;
        const char32_t lower = QChar::toCaseFolded(c);
        if (plain(folded(lower))) continue;
        const QString shown = QString::fromUcs4(&c, 1);
        if (QChar::isLetter(c) && QChar::script(c) != QChar::Script_Latin)
            return QStringLiteral("The reference %1 holds the letter \"%2\" (U+%3), which is not a letter of "
                                  "the Latin alphabet, so it would not be taken for the same code typed in "
                                  "Latin letters. Type the reference again in Latin letters; nothing was "
                                  "posted.")
                .arg(reference.trimmed(), shown, codePoint(c));
        const QString kind = QChar::isLetter(c)  ? QStringLiteral("letter")
                             : QChar::isDigit(c) ? QStringLiteral("digit")
                             : QChar::isMark(c)  ? QStringLiteral("mark")
                                                 : QStringLiteral("character");
        return QStringLiteral("The reference %1 holds the %2 \"%3\" (U+%4), which is none of the letters A-Z "
                              "and digits 0-9, so it would not be taken for the same code typed with them. "
                              "Type the reference again with the letters A-Z and digits 0-9; nothing was "
                              "posted.")
            .arg(reference.trimmed(), kind, shown, codePoint(c));
    }
    // An empty reference, or one of separators alone, also ends here unrefused, with an empty key.
    return QString();
}

} // namespace quellora
