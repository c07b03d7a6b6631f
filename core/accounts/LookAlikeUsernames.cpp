#include "core/accounts/LookAlikeUsernames.h"

#include <QChar>

namespace quellora {

namespace {

QString codePoint(char32_t c) {
    return QStringLiteral("U+") + QStringLiteral("%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

bool latinLetter(char32_t c) {
    return QChar::isLetter(c) && QChar::script(c) == QChar::Script_Latin;
}

// Characters that take no room: format characters, the grapheme joiner and variation selectors.
bool invisible(char32_t c) {
    return QChar::category(c) == QChar::Other_Format || c == 0x034F || (c >= 0xFE00 && c <= 0xFE0F);
}

bool blank(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
        return true;
    default:
        return QChar::isSpace(c);
    }
}

} // namespace

QString lookAlikeUsernameRefusal(const QString &username) {
    const QString name = username.trimmed();
    const QList<uint> characters = name.toUcs4();
    bool latin = false;
    for (const uint c : characters)
        latin = latin || latinLetter(c);
    for (const uint c : characters) {
        const QString shown = QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
        if (invisible(c))
            return QStringLiteral(
                       "The username \"%1\" holds an invisible character (%2), so it would read as "
                       "another name. Type the username again without it; nothing was saved.")
                .arg(name, codePoint(c));
        if (blank(c))
            return QStringLiteral(
                       "The username \"%1\" holds a blank inside (%2). A username is one word: type "
                       "it without the blank; nothing was saved.")
                .arg(name, codePoint(c));
        if (latin && QChar::isLetter(c) && QChar::script(c) != QChar::Script_Latin)
            return QStringLiteral(
                       "The username \"%1\" holds the letter \"%2\" (%3), which is not a letter of the "
                       "Latin alphabet like the others, so the name would look like another. Type "
                       "the username again in Latin letters; nothing was saved.")
                .arg(name, shown, codePoint(c));
    }
    return QString();
}

} // namespace quellora
