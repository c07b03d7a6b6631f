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

// The ink as near to its own hue as it can stay while reading clearly on both grounds (a table's
// rows and its banded rows): darkened on light grounds, lightened on dark ones, until it stands
// out from each by at least 5 : 1. Colours that come with records (a grade's colour) pass
// through here before a table paints them.
QColor readableInk(const QColor &ink, const QColor &ground, const QColor &otherGround);
double contrastRatio(const QColor &a, const QColor &b);

// The text with every "@token" replaced by that token's colour in the theme, as "#rrggbb".
// An unknown token is a programming error and stops the program.
QString expandThemeTokens(const QString &text, bool dark);

} // namespace quellora
