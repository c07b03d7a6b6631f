// The token table of the two themes, and widgets that take their colours from it through the
// application sheet instead of sheets of their own.

#include "ui/widgets/StyleKit.h"
#include "ui/widgets/ThemeTokens.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace quellora;

namespace {} // namespace

// The test runner calls the private slots in the order they are declared and pairs a _data slot
// with the test of the same name, which then runs once per row. The slots share qApp and so the
// theme applied to it. A slot that reads colours off a label therefore applies its theme first.
class ThemeTokensTest : public QObject {
    Q_OBJECT

private slots:
    // Runs even after a failed test, so the application ends in the light theme when a check
    // stopped a slot during its dark pass.
    void cleanupTestCase() { applyLightTheme(qApp); }

    // Walks the whole table, holds each row to the naming and colour format, then checks that
    // looking a token up by name gives the colours of its own row. A failed check leaves the slot,
    // so only the first bad row is reported.
    void everyTokenHasAColourInEachTheme() {
        // match() accepts a hit anywhere in the string, so the anchors are what make the whole
        // value count. "#1e293b" passes; "#fff", "#1E293B" and "white" do not.
        static const QRegularExpression hex(QStringLiteral("^#[0-9a-f]{6}$"));
        // A lower-case letter first, then letters, digits or hyphens: "card-edge" passes,
        // "card_edge" and "2nd-ink" fail.
        static const QRegularExpression name(QStringLiteral("^[a-z][a-z0-9-]*$"));
        QSet<QString> names;
        for (const ThemeToken &token : themeTokens()) {
            const QString tokenName = QString::fromLatin1(token.name);
            QVERIFY2(name.match(tokenName).hasMatch(), token.name);
            // Tested before the insert below, as afterwards each name would be found. With two
            // rows of one name, a lookup by name could not tell them apart.
            QVERIFY2(!names.contains(tokenName), token.name);
            names.insert(tokenName);
            QVERIFY2(hex.match(QString::fromLatin1(token.light)).hasMatch(), token.name);
            QVERIFY2(hex.match(QString::fromLatin1(token.dark)).hasMatch(), token.name);
            // The flag picks the theme, false for light and true for dark, so a lookup that
            // swapped the two columns fails on any token whose colours differ.
            QCOMPARE(themeColour(token.name, false), QColor(QString::fromLatin1(token.light)));
            QCOMPARE(themeColour(token.name, true), QColor(QString::fromLatin1(token.dark)));
        }
        // The hyphen belongs to the name and the semicolon ends it, so "@card-edge;" becomes
        // "#1e293b;". The expected colours are written out, so changing the dark value of ink or
        // card-edge in the table means changing this line too.
        QCOMPARE(expandThemeTokens(QStringLiteral("a { color: @ink; border: 1px solid @card-edge; }"), true),
                 QStringLiteral("a { color: #f8fafc; border: 1px solid #1e293b; }"));
        QCOMPARE(expandThemeTokens(QStringLiteral("no tokens here"), false),
                 QStringLiteral("no tokens here"));
    }

    // Each text on the background it is drawn on, at least 3 : 1 in either theme.
    void textsStayReadable_data() {
        // QFETCH finds a column by its name and type at run time, so both must agree with the
        // fetches in the test.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("background");
        // Text token first, background second. A combination is measured only once it is listed
        // here, so a widget that draws a text on a new background needs its own pair.
        const QList<QPair<const char *, const char *>> pairs = {{"ink", "window"},
                                                                {"page-title", "window"},
                                                                {"page-strong", "window"},
                                                                {"muted", "window"},
                                                                {"ink", "header-bar"},
                                                                {"ink", "brand-card"},
                                                                {"brand-role", "brand-card"},
                                                                {"ink-soft", "brand-card"},
                                                                {"nav-title", "sidebar"},
                                                                {"nav-icon", "sidebar"},
                                                                {"on-accent", "nav-active"},
                                                                {"subnav-ink", "sidebar"},
                                                                {"subnav-active-ink", "subnav-active"},
                                                                {"section-ink", "sidebar"},
                                                                {"badge-ink", "badge"},
                                                                {"chip-ink", "chip"},
                                                                {"ok-chip-ink", "ok-chip"},
                                                                {"info-chip-ink", "info-chip"},
                                                                {"warning-chip-ink", "warning-chip"},
                                                                {"on-accent", "success"},
                                                                {"on-accent", "button"},
                                                                {"secondary-ink", "secondary"},
                                                                {"ink", "field"},
                                                                {"table-head-ink", "table-head"},
                                                                {"status-label-ink", "status"},
                                                                {"paper-ink", "paper"},
                                                                {"paper-accent", "paper"},
                                                                {"paper-error", "paper"},
                                                                {"modal-title", "modal-bar"},
                                                                {"caption", "form-card"},
                                                                {"theme-button-ink", "theme-button"},
                                                                {"tool-button-ink", "tool-button"},
                                                                {"popup-selection-ink", "popup-selection"},
                                                                {"note-deep-ink", "note"},
                                                                {"welcome-ink", "welcome"},
                                                                {"scope-badge-ink", "scope-badge"},
                                                                {"ink", "table"},
                                                                {"ink", "table-alt"},
                                                                {"ink", "content-card"},
                                                                {"tab-ink", "tab"},
                                                                {"on-accent", "tab-active"},
                                                                {"on-accent", "primary-action"}};
        // The row name is built printf-style, which is why the pairs hold C strings. Both tokens
        // go into it because one text recurs on several backgrounds, as in "ink on window" and
        // "ink on field".
        for (const auto &[text, background] : pairs)
            QTest::addRow("%s on %s", text, background)
                << QString::fromLatin1(text) << QString::fromLatin1(background);
    }

    // Takes both colours straight from the table, so it needs no widget and leaves the applied
    // theme alone.
    void textsStayReadable() {
        QFETCH(QString, text);
        QFETCH(QString, background);
        for (const bool dark : {false, true}) {
            // The buffers behind qPrintable last until the end of this full expression, long
            // enough for the calls but not to be kept in a variable.
            const double ratio =
                contrastRatio(themeColour(qPrintable(text), dark), themeColour(qPrintable(background), dark));
            // Exactly 3.0 passes. The row name tells the pair and the message tells the theme and
            // the ratio, for example "dark: 2.5".
            QVERIFY2(ratio >= 3.0,
                     qPrintable(QStringLiteral("%1: %2")
                                    .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                    .arg(ratio)));
        }
    }

    // A label asks for a look by role or ink and gets the theme's colour, and the other theme's
    // once that is applied, with no sheet of its own.
    void labelsFollowTheTheme_data() {
        // The first two columns are a dynamic property and its value, tone is an optional second
        // property, and token names the colour expected for the text.
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("token");
        QTest::newRow("breadcrumb") << "role"
                                    << "breadcrumb" << QString() << "ink";
        QTest::newRow("page title") << "role"
                                    << "pageTitle" << QString() << "page-title";
        // The three chip rows share a role and differ only in tone: "ok" expects ok-chip-ink,
        // "info" expects info-chip-ink, and no tone falls back to chip-ink.
        QTest::newRow("saved chip") << "role"
                                    << "chip"
                                    << "ok"
                                    << "ok-chip-ink";
        QTest::newRow("classes chip") << "role"
                                      << "chip"
                                      << "info"
                                      << "info-chip-ink";
        QTest::newRow("plain chip") << "role"
                                    << "chip" << QString() << "chip-ink";
        QTest::newRow("profile role") << "role"
                                      << "profileRole" << QString() << "ink-soft";
        QTest::newRow("muted ink") << "ink"
                                   << "muted" << QString() << "muted";
        QTest::newRow("strong ink") << "ink"
                                    << "strong" << QString() << "page-strong";
        QTest::newRow("paper ink") << "ink"
                                   << "paper" << QString() << "paper-ink";
    }

    void labelsFollowTheTheme() {
        QFETCH(QString, property);
        QFETCH(QString, value);
        QFETCH(QString, tone);
        QFETCH(QString, token);
        for (const bool dark : {false, true}) {
            dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
            // A new label for each theme, so its properties are in place before its first polish.
            // Setting a dynamic property on a polished widget does not make Qt match the sheet's
            // selectors again.
            QLabel label(QStringLiteral("Term 1"));
            label.setProperty(qPrintable(property), value);
            // A row without a tone leaves the property unset rather than setting it to an empty
            // string.
            if (!tone.isEmpty()) label.setProperty("tone", tone);
            // The label is never shown, so nothing else would polish it, and the palette read
            // below would not yet carry the sheet's colour.
            label.ensurePolished();
            QVERIFY(label.styleSheet().isEmpty());
            QCOMPARE(label.palette().color(label.foregroundRole()), themeColour(qPrintable(token), dark));
        }
        // Puts the light theme back after the dark pass; a failed check above returns before
        // reaching this.
        applyLightTheme(qApp);
    }

    // The flag the side menu sets restyles a widget that is already drawn.
    void flagsRestyleAPolishedWidget() {
        // Does not count on the slot before it, which leaves the dark theme applied if it fails
        // there.
        applyLightTheme(qApp);
        QLabel text(QStringLiteral("Student Directory"));
        setStyleRole(&text, "subNavText");
        setStyleFlag(&text, "active", false);
        // Fixes the inactive look first, so the flag changes below meet a widget whose style is
        // already worked out.
        text.ensurePolished();
        QCOMPARE(text.palette().color(text.foregroundRole()), themeColour("subnav-ink", false));
        // No ensurePolished follows: setStyleFlag has to bring the new colour about itself, which
        // a bare setProperty would not do.
        setStyleFlag(&text, "active", true);
        QCOMPARE(text.palette().color(text.foregroundRole()), themeColour("subnav-active-ink", false));
        // Switching off must restyle as well, or a menu entry would keep its active colour after
        // another is chosen.
        setStyleFlag(&text, "active", false);
        QCOMPARE(text.palette().color(text.foregroundRole()), themeColour("subnav-ink", false));
    }
};

QTEST_MAIN(ThemeTokensTest)
#include "tst_themetokens.moc"
