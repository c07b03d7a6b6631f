#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace quellora {

// The named colours of the two themes: one row a colour, its light value and its dark value.
// The application style sheets, the palettes and the widgets that paint themselves take every
// colour of the program's chrome from here; widgets choose theirs through dynamic properties
// ("class", "role", "tone", "active") that the sheets match, never through colours of their own.
struct ThemeToken {
    const char *name;
    const char *light;
    const char *dark;
};

const QList<ThemeToken> &themeTokens();

// A token's colour in the theme applied now (see isDarkTheme), or in the one named.
QColor themeColour(const char *token);
QColor themeColour(const char *token, bool dark);

// The text with every "@token" replaced by that token's colour in the theme, as "#rrggbb".
// An unknown token is a programming error and stops the program.
QString expandThemeTokens(const QString &text, bool dark);

} // namespace quellora
