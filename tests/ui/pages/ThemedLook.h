#pragma once

// A page looked at as a person would: shown in the light and then the dark theme, a picture of
// each kept (keepPicture) and every text measured for contrast.

#include "support/ContrastCheck.h"
#include "ui/pages/PageTest.h"

namespace quellora::test {

// The contrast faults of the widget in either theme, described one a line ("light: ..."); empty
// when every text reads. Pictures are kept as <name>-light and <name>-dark; the light theme is
// applied again at the end.
inline QString faultsInBothThemes(QWidget *widget, const QString &name) {
    QStringList found;
    for (const bool dark : {false, true}) {
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        widget->show();
        if (!QTest::qWaitForWindowExposed(widget)) found << QStringLiteral("not shown");
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        const QList<ContrastFault> faults = contrastFaults(widget);
        if (!faults.isEmpty()) found << theme + QStringLiteral(": ") + describe(faults);
        if (!keepPicture(widget->grab().toImage(), name + QLatin1Char('-') + theme))
            found << theme + QStringLiteral(": picture not kept");
    }
    applyLightTheme(qApp);
    return found.join(QLatin1Char('\n'));
}

} // namespace quellora::test
