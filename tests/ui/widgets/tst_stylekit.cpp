/*
 * Checks the application's two themes and the widget helpers behind its forms, partly by reading
 * back style state and partly by rendering widgets off to an image and sampling pixels. The
 * helpers at the top take snapshots of the theme, cut a style sheet into rules and judge arrow
 * shapes; the test slots then apply a theme, look, and compare. Theme, palette, font and sheet
 * belong to the one QApplication, so they are shared by all slots, and a slot that switches theme
 * ends by putting the light one back. Qt Test runs the slots in the order they are declared, and
 * the first depends on that because it looks at the state before a theme is applied.
 */
#include "support/Golden.h"
#include "ui/widgets/MultiSelectComboBox.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/ThemeTokens.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

using namespace quellora;
using namespace quellora::test;

namespace {

// A copy of what a theme sets on the application, held by value so that it stays as it was when
// the next theme goes on. The flag comes from isDarkTheme(), not from the colours.
struct ThemeState {
    QString styleName;
    QString sheet;
    QPalette palette;
    QFont font;
    bool dark;
};

// Takes the snapshot by lifting the sheet for a moment, so each call restyles the application
// twice. Call it between steps, not while a rendered widget is being compared.
ThemeState currentTheme() {
    // Under a style sheet the application style is a wrapper without a name; the style
    // underneath shows once the sheet is lifted.
    const QString sheet = qApp->styleSheet();
    qApp->setStyleSheet(QString());
    const QString styleName = qApp->style()->name();
    // The sheet goes back before the palette and font are read, so those two are taken from the
    // application as the caller left it.
    qApp->setStyleSheet(sheet);
    return {styleName, sheet, qApp->palette(), qApp->font(), isDarkTheme()};
}

// One row per theme, in the column "dark".
void addThemeRows() {
    // Qt Test needs the column declared before a row is added. Being the current test's own table,
    // it must be filled from inside a _data slot.
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// A failing QCOMPARE marks the running test as failed but returns only from this helper, so the
// caller carries on with its next line.
void compareStates(const ThemeState &actual, const ThemeState &expected) {
    QCOMPARE(actual.styleName, expected.styleName);
    QCOMPARE(actual.sheet, expected.sheet);
    QCOMPARE(actual.font, expected.font);
    QCOMPARE(actual.dark, expected.dark);
    // Colours are compared one by one for each group and role, so a failure stops at the first
    // colour that differs.
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            QCOMPARE(actual.palette.color(QPalette::ColorGroup(group), QPalette::ColorRole(role)),
                     expected.palette.color(QPalette::ColorGroup(group), QPalette::ColorRole(role)));
}

// One entry per rule: its selectors, and its declarations as written. A selector list that
// comes back later in the sheet is counted ("(2)") rather than merged with the first.
GoldenEntries sheetRules(const QString &sheet) {
    // The text between two rules belongs to the second one's selector. For "A{x:1}B{y:2}" the
    // first brace is at 1 and its close at 5, giving the entry "A" with "x:1"; start becomes 6 and
    // the next brace found is at 7, giving "B" with "y:2". A rule ends at the first closing brace,
    // so the split relies on rules not being nested.
    GoldenEntries entries;
    QHash<QString, int> seen;
    qsizetype start = 0;
    for (qsizetype open = sheet.indexOf(u'{'); open >= 0; open = sheet.indexOf(u'{', start)) {
        const qsizetype close = sheet.indexOf(u'}', open);
        // With no closing brace, start still stands before the selector, so the whole unfinished
        // rule lands in the "(after the last rule)" entry instead of vanishing.
        if (close < 0) break;
        QString selector = sheet.mid(start, open - start).simplified();
        // A selector not met before starts at 0 in the hash, so its first use counts as 1 and gets
        // no suffix. The key is the bare selector, as the suffix is added afterwards; a third use
        // therefore becomes "(3)".
        const int occurrence = ++seen[selector];
        if (occurrence > 1) selector += QStringLiteral(" (%1)").arg(occurrence);
        entries.append({selector, sheet.mid(open + 1, close - open - 1).simplified()});
        start = close + 1;
    }
    // Text left behind the last rule is kept as an entry of its own, so stray characters at the
    // end of a sheet show up in the comparison too.
    const QString rest = sheet.mid(start).simplified();
    if (!rest.isEmpty()) entries.append({QStringLiteral("(after the last rule)"), rest});
    return entries;
}

// None means fewer than two rows held the colour, so there was nothing to judge; Neither means the
// first and last rows were equally wide.
enum class ArrowShape { None, PointsUp, PointsDown, Neither };

// Which way the pixels of the arrow's colour in an area narrow: rows of them that shrink going
// down make a down arrow, rows that grow make an up arrow; rows all alike are a bar.
ArrowShape arrowShape(const QImage &image, const QRect &area, const QColor &arrow) {
    QList<int> widths;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the
    // inclusive loops.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int width = 0;
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The three channel differences are added up and may reach 30, which lets slightly
            // blended pixels count: 10 + 10 + 10 still matches, 31 in all does not.
            if (qAbs(pixel.red() - arrow.red()) + qAbs(pixel.green() - arrow.green()) +
                    qAbs(pixel.blue() - arrow.blue()) <=
                30)
                ++width;
        }
        // Rows without the colour are left out, so blank space above and below the arrow does not
        // turn its first or last row into a zero.
        if (width > 0) widths << width;
    }
    if (widths.size() < 2) return ArrowShape::None;
    // Only the first and last coloured rows decide. Widths of 9, 5 and 1 point down, 1, 5 and 9
    // point up. Anything else in the same colour inside the area would count as part of the arrow,
    // so callers pass a tight area.
    if (widths.first() > widths.last()) return ArrowShape::PointsDown;
    if (widths.first() < widths.last()) return ArrowShape::PointsUp;
    return ArrowShape::Neither;
}

// Samples one pixel of the widget's fill at half its height. For a button drawn 120 by 36 that is
// x = 120 / 8 + 2 = 17 and y = 18. The callers compare the result exactly, so the point has to
// stay on flat fill if sizes or captions change.
QColor colourInside(QWidget *widget) {
    // Polishing applies the style sheet to a widget that has not been shown yet.
    widget->ensurePolished();
    const QImage image = widget->grab().toImage();
    // Inside the border, away from the text in the middle.
    return image.pixelColor(image.width() / 8 + 2, image.height() / 2);
}

} // namespace

class StyleKitTest : public QObject {
    Q_OBJECT

private slots:
    // Runs first, before anything applies a theme.
    void startsLightAndLoadsFontsOnFirstUse() {
        // Keep this slot at the top: any slot that switches theme before it would change the state
        // it looks at.
        QVERIFY(!isDarkTheme());
        const QFont icons = iconFont(16);
        QCOMPARE(icons.styleName(), QStringLiteral("Solid"));
        QCOMPARE(icons.pointSize(), 16);
        // QFontInfo tells which font was really matched, not which was asked for, so a font that
        // failed to load shows up here as some other family.
        QCOMPARE(QFontInfo(icons).family(), QStringLiteral("Font Awesome 6 Free"));
        // The family alone does not prove that the icon is there; this asks the loaded font for
        // the character itself.
        QVERIFY(QFontMetrics(icons).inFont(QChar(0xF19D)));
        QCOMPARE(iconFont(16), icons);

        const QFont bold = uiFont(12, true);
        QCOMPARE(QFontInfo(bold).family(), QStringLiteral("Roboto"));
        QCOMPARE(bold.weight(), QFont::Bold);
        // The number is pinned beside the enum because Qt 6 counts weights from 1 to 1000, with
        // 400 for normal and 700 for bold.
        QCOMPARE(int(bold.weight()), 700);
        QCOMPARE(bold.pointSize(), 12);
        QCOMPARE(bold.styleHint(), QFont::SansSerif);
        QCOMPARE(int(uiFont(9, false).weight()), 400);

        // 0xF19D fits in a single UTF-16 unit, so the string must hold one character and no
        // surrogate pair.
        QCOMPARE(iconGlyph(0xF19D).size(), 1);
        QCOMPARE(iconGlyph(0xF19D).at(0).unicode(), char16_t(0xF19D));
    }

    void fitsToArea_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("request");
        QTest::addColumn<QSize>("requestMinimum");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("minimum");
        // The expected sizes work out as at most 92% of the area's width and 90% of its height,
        // with fractions dropped. Here 1366 * 0.92 = 1256.72 gives 1256 and 728 * 0.90 = 655.2
        // gives 655, both below the request.
        QTest::newRow("laptop cuts main window") << QRect(0, 0, 1366, 728) << QSize(1380, 860)
                                                 << QSize(800, 500) << QSize(1256, 655) << QSize(800, 500);
        // The limits are 1766 by 936, above the request of 1380 by 860 both ways, so the request
        // stands.
        QTest::newRow("full hd leaves it") << QRect(0, 0, 1920, 1040) << QSize(1380, 860) << QSize(800, 500)
                                           << QSize(1380, 860) << QSize(800, 500);
        // The size is cut to 736 by 540. A minimum width of 800 would then exceed the window, so
        // it drops to 736, while the minimum height of 500 still fits and stays.
        QTest::newRow("minimum lowered to the size") << QRect(0, 0, 800, 600) << QSize(1380, 860)
                                                     << QSize(800, 500) << QSize(736, 540) << QSize(736, 500);
        // 640 * 0.92 = 588.8 gives 588 and 480 * 0.90 = 432. Had the origin of 100, 50 been added
        // in, both numbers would be larger.
        QTest::newRow("offset area, only its size counts")
            << QRect(100, 50, 640, 480) << QSize(780, 520) << QSize(400, 420) << QSize(588, 432)
            << QSize(400, 420);
        // An edge of 1001 leaves a large fraction in both products, 920.92 and 900.9, so rounding
        // to the nearest would give 921 by 901 and fail.
        QTest::newRow("products truncated")
            << QRect(0, 0, 1001, 1001) << QSize(5000, 5000) << QSize(0, 0) << QSize(920, 900) << QSize(0, 0);
    }

    void fitsToArea() {
        QFETCH(QRect, available);
        QFETCH(QSize, request);
        QFETCH(QSize, requestMinimum);
        QFETCH(QSize, size);
        QFETCH(QSize, minimum);
        const WindowFit fit = fitWindowToArea(available, request.width(), request.height(),
                                              requestMinimum.width(), requestMinimum.height());
        QCOMPARE(fit.size, size);
        QCOMPARE(fit.minimum, minimum);
    }

    // The main window asks for 1380x860: where the usual cut would shrink it, it takes the
    // whole screen instead, so a laptop's window is the size its registers were fitted at.
    void mainWindowOpensMaximisedWhereItWouldShrink_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<bool>("maximised");
        QTest::newRow("1366x768 laptop") << QRect(0, 0, 1366, 768) << true;
        QTest::newRow("1366x768 with a panel") << QRect(0, 27, 1366, 741) << true;
        // The width alone would fit, as 92% of 1600 is 1472, but 90% of 900 is 810, less than the
        // 860 asked for. One side that is too small is enough to maximise.
        QTest::newRow("1600x900") << QRect(0, 0, 1600, 900) << true;
        // Here the limits are 1766 by 972, so 1380 by 860 fits and the window opens at its own
        // size.
        QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << false;
        QTest::newRow("2560x1440") << QRect(0, 0, 2560, 1440) << false;
    }

    void mainWindowOpensMaximisedWhereItWouldShrink() {
        QFETCH(QRect, available);
        QFETCH(bool, maximised);
        QCOMPARE(opensMaximised(available, 1380, 860), maximised);
    }

    void fitsWindowToItsScreen() {
        // A null window has to be accepted. Nothing is compared afterwards; getting past the call
        // is the check.
        fitWindowToScreen(nullptr, 100, 100, 10, 10);

        QWidget window;
        fitWindowToScreen(&window, 5000, 5000, 4000, 10);
        // The expected size is worked out from the screen the window is on, so the test does not
        // depend on the resolution of the machine running it.
        const WindowFit expected =
            fitWindowToArea(window.screen()->availableGeometry(), 5000, 5000, 4000, 10);
        QCOMPARE(window.size(), expected.size);
        QCOMPARE(window.minimumSize(), expected.minimum);
    }

    void palettes_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("dark");
        // In spite of its name this is the Active group alone. The rows at the end look at a few
        // roles in the Inactive and Disabled groups.
        const int all = QPalette::Active;
        QTest::newRow("Window") << all << int(QPalette::Window) << "#f8fafc"
                                << "#0b0f19";
        QTest::newRow("WindowText") << all << int(QPalette::WindowText) << "#0f172a"
                                    << "#f8fafc";
        QTest::newRow("Base") << all << int(QPalette::Base) << "#ffffff"
                              << "#111827";
        QTest::newRow("AlternateBase") << all << int(QPalette::AlternateBase) << "#f8fafc"
                                       << "#161f30";
        QTest::newRow("ToolTipBase") << all << int(QPalette::ToolTipBase) << "#ffffff"
                                     << "#1e293b";
        QTest::newRow("ToolTipText") << all << int(QPalette::ToolTipText) << "#0f172a"
                                     << "#f8fafc";
        QTest::newRow("Text") << all << int(QPalette::Text) << "#0f172a"
                              << "#f8fafc";
        QTest::newRow("Button") << all << int(QPalette::Button) << "#ffffff"
                                << "#1e293b";
        QTest::newRow("ButtonText") << all << int(QPalette::ButtonText) << "#1e293b"
                                    << "#f8fafc";
        QTest::newRow("BrightText") << all << int(QPalette::BrightText) << "#ff0000"
                                    << "#ff0000";
        QTest::newRow("Link") << all << int(QPalette::Link) << "#2563eb"
                              << "#38bdf8";
        QTest::newRow("Highlight") << all << int(QPalette::Highlight) << "#2563eb"
                                   << "#0369a1";
        QTest::newRow("HighlightedText") << all << int(QPalette::HighlightedText) << "#ffffff"
                                         << "#ffffff";
        QTest::newRow("inactive Window") << int(QPalette::Inactive) << int(QPalette::Window) << "#f8fafc"
                                         << "#0b0f19";
        // Disabled text has a paler colour of its own in each theme, while the disabled window
        // background further down equals the active one.
        QTest::newRow("disabled Text") << int(QPalette::Disabled) << int(QPalette::Text) << "#94a3b8"
                                       << "#64748b";
        QTest::newRow("disabled ButtonText")
            << int(QPalette::Disabled) << int(QPalette::ButtonText) << "#94a3b8"
            << "#64748b";
        QTest::newRow("disabled Window") << int(QPalette::Disabled) << int(QPalette::Window) << "#f8fafc"
                                         << "#0b0f19";
    }

    void palettes() {
        QFETCH(int, group);
        QFETCH(int, role);
        QFETCH(QString, light);
        QFETCH(QString, dark);
        // Dark goes first so that a passing row ends in the light theme. It also means the light
        // colours are checked after dark ones were in place, which shows they were replaced.
        applyDarkTheme(qApp);
        QCOMPARE(qApp->palette().color(QPalette::ColorGroup(group), QPalette::ColorRole(role)), QColor(dark));
        applyLightTheme(qApp);
        QCOMPARE(qApp->palette().color(QPalette::ColorGroup(group), QPalette::ColorRole(role)),
                 QColor(light));
    }

    // Applies light, dark, light, dark and compares the second round with the first. Whatever one
    // theme left behind in the palette, font, style or sheet would show as a difference in the
    // other.
    void themesReplaceEachOtherExactly() {
        // A sheet that does not parse is dropped whole with a warning; any warning fails here.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));

        applyLightTheme(qApp);
        const ThemeState light = currentTheme();
        QVERIFY(!light.dark);
        // Compared in lower case, so that the spelling the style gives its own name does not
        // matter.
        QCOMPARE(light.styleName.toLower(), QStringLiteral("fusion"));
        QCOMPARE(light.font.family(), QStringLiteral("Roboto"));
        QCOMPARE(light.font.pointSize(), 10);
        QCOMPARE(int(light.font.weight()), 400);

        applyDarkTheme(qApp);
        const ThemeState dark = currentTheme();
        QVERIFY(dark.dark);
        // Without this, two themes that were the same would pass the comparison further down.
        QVERIFY(dark.sheet != light.sheet);
        QCOMPARE(dark.styleName.toLower(), QStringLiteral("fusion"));
        QCOMPARE(dark.font, light.font);

        applyLightTheme(qApp);
        compareStates(currentTheme(), light);
        applyDarkTheme(qApp);
        compareStates(currentTheme(), dark);
        applyLightTheme(qApp);
    }

    // Where two rules of a style sheet weigh the same, the later one wins, so the order checked
    // here affects how widgets look. Both sheets are copied first and the light theme is back on
    // before the checks, so a failing one leaves nothing switched.
    void sheetsHoldTheirRulesInOrder() {
        applyLightTheme(qApp);
        const QString light = qApp->styleSheet();
        applyDarkTheme(qApp);
        const QString dark = qApp->styleSheet();
        applyLightTheme(qApp);

        for (const QString &sheet : {light, dark})
            QVERIFY(!sheet.contains(QStringLiteral("PrimaryButton")));
        // Gives the place of the first match, or -1 when the selector does not occur, which the
        // checks for absent rules below rely on.
        const auto position = [](const QString &sheet, const char *selector) {
            return sheet.indexOf(QLatin1String(selector));
        };
        // Dark: the header bar and the profile card follow the brand card.
        QVERIFY(position(dark, "QFrame#SidebarBrandCard") < position(dark, "QFrame#TopHeaderBar"));
        QVERIFY(position(dark, "QFrame#TopHeaderBar") < position(dark, "QFrame#ProfileCard"));
        QVERIFY(position(dark, "QFrame#ProfileCard") < position(dark, "QLabel.SidebarSection"));
        // Light: the header bar comes after the content card, before the buttons.
        QVERIFY(position(light, "QFrame.ContentCard") < position(light, "QFrame#TopHeaderBar"));
        // The space and brace in the search text keep it from matching a selector such as
        // QPushButton.DangerButton, where the name is followed by something else.
        QVERIFY(position(light, "QFrame#TopHeaderBar") < position(light, "QPushButton {"));
        QCOMPARE(position(light, "QFrame#ProfileCard"), -1);
        QCOMPARE(position(light, "QFrame#BannerCard"), -1);
        // The dark sheet has no rules for tab bars and check boxes, so their look comes from the
        // style underneath; tickedBoxesShowATick treats the dark theme differently for that
        // reason.
        QCOMPARE(position(dark, "QTabBar"), -1);
        QCOMPARE(position(dark, "QCheckBox"), -1);
        // The rule is matched as literal text, spacing included, so reformatting it in the sheet
        // fails here even if the colours stay the same.
        QVERIFY(light.contains(QStringLiteral(
            "QPushButton[class=\"DangerButton\"], QPushButton.DangerButton { background-color: "
            "#dc2626; color: #ffffff; border: 1px solid #b91c1c; }")));
        QVERIFY(dark.contains(
            QStringLiteral("QFrame.ContentCard, QFrame[class=\"ContentCard\"], QFrame#ContentCard, "
                           "QFrame#FormSectionCard { background-color: #111827;")));
    }

    // Both application sheets, pinned whole: see support/Golden.h for regenerating them after
    // an intended change.
    void sheetsMatchTheirGoldens_data() {
        // The folder macro has to expand to a string literal, since it is joined to the rest of
        // the path at compile time.
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("golden");
        QTest::newRow("light") << false
                               << QStringLiteral(QUELLORA_TESTS_DIR
                                                 "/ui/widgets/golden/stylesheet_light.txt");
        QTest::newRow("dark") << true
                              << QStringLiteral(QUELLORA_TESTS_DIR "/ui/widgets/golden/stylesheet_dark.txt");
    }

    void sheetsMatchTheirGoldens() {
        QFETCH(bool, dark);
        QFETCH(QString, golden);
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        // The rules are copied out before the light theme returns, as the sheet in force changes
        // with that call.
        const GoldenEntries rules = sheetRules(qApp->styleSheet());
        applyLightTheme(qApp);
        // An empty or cut-off sheet fails here with a plain message before it is held against the
        // golden.
        QVERIFY(rules.size() > 20);
        // An empty text means no differences; otherwise the text itself becomes the failure
        // message.
        const QString differences = goldenDifferences(golden, rules);
        QVERIFY2(differences.isEmpty(), qPrintable(differences));
    }

    void buttonClassesPaint_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("danger");
        QTest::addColumn<QString>("secondary");
        // The plain and secondary fills are the colours that the palette rows above give for
        // Highlight and Button in the same theme, so a change to one of these probably concerns
        // both tables. The danger colour is the same in both themes.
        QTest::newRow("light") << false << "#2563eb"
                               << "#dc2626"
                               << "#ffffff";
        QTest::newRow("dark") << true << "#0369a1"
                              << "#dc2626"
                              << "#1e293b";
    }

    void buttonClassesPaint() {
        QFETCH(bool, dark);
        QFETCH(QString, plain);
        QFETCH(QString, danger);
        QFETCH(QString, secondary);
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);

        // The class is set before the button is first polished, so the sheet's class selectors see
        // it without a repolish. Caption and size are the same for each button, which makes whole
        // pictures comparable. The buttons have no parent, so the caller owns them.
        const auto makeButton = [](const char *cls) {
            auto *button = new QPushButton(QStringLiteral("Save"));
            if (cls) button->setProperty("class", QString::fromLatin1(cls));
            button->resize(120, 36);
            return button;
        };
        std::unique_ptr<QPushButton> unclassed(makeButton(nullptr));
        std::unique_ptr<QPushButton> primary(makeButton("PrimaryButton"));
        std::unique_ptr<QPushButton> dangerButton(makeButton("DangerButton"));
        std::unique_ptr<QPushButton> secondaryButton(makeButton("SecondaryButton"));

        // Compares every pixel: the class PrimaryButton must change nothing, because a button
        // without a class already is the primary one. This goes with the check that neither sheet
        // mentions that class.
        QCOMPARE(primary->grab().toImage(), unclassed->grab().toImage());
        QCOMPARE(colourInside(unclassed.get()), QColor(plain));
        QCOMPARE(colourInside(dangerButton.get()), QColor(danger));
        QCOMPARE(colourInside(secondaryButton.get()), QColor(secondary));
        applyLightTheme(qApp);
    }

    // A button that cannot be used never looks like one that can: of every class and role a page
    // gives its buttons (the pager's are secondary), the disabled one is greyed, in both themes.
    void disabledButtonsLookDisabled_data() {
        // An empty property name stands for a button with neither class nor role. With that row,
        // four classes and two roles, each theme gets seven rows, fourteen in all. A class or role
        // newly used on buttons needs adding to these lists to be covered.
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("value");
        for (bool dark : {false, true}) {
            const char *theme = dark ? "dark" : "light";
            QTest::addRow("%s plain", theme) << dark << QString() << QString();
            for (const char *cls : {"SecondaryButton", "DangerButton", "SuccessButton", "GoldButton"})
                QTest::addRow("%s %s", theme, cls)
                    << dark << QStringLiteral("class") << QString::fromLatin1(cls);
            for (const char *role : {"primaryAction", "printAction"})
                QTest::addRow("%s %s", theme, role)
                    << dark << QStringLiteral("role") << QString::fromLatin1(role);
        }
    }

    void disabledButtonsLookDisabled() {
        QFETCH(bool, dark);
        QFETCH(QString, property);
        QFETCH(QString, value);
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        const auto makeButton = [&](bool enabled) {
            auto button = std::make_unique<QPushButton>(QStringLiteral("Next ›"));
            // setProperty() takes a plain C string; the temporary byte array behind it lives until
            // the end of the statement, which is long enough.
            if (!property.isEmpty()) button->setProperty(property.toLatin1().constData(), value);
            button->setEnabled(enabled);
            button->resize(120, 36);
            return button;
        };
        const auto enabled = makeButton(true);
        const auto disabled = makeButton(false);
        // The expected grey does not depend on the class or role, so a class rule that outweighs
        // the disabled rule in the sheet fails here.
        QCOMPARE(colourInside(disabled.get()), themeColour("button-disabled", dark));
        // Guards against the opposite case, in which the enabled button is grey as well and the
        // comparison above would prove nothing.
        QVERIFY(colourInside(enabled.get()) != colourInside(disabled.get()));
        // The text is drawn in the disabled ink, so the caption itself fades too.
        const QImage picture = disabled->grab().toImage();
        // Letter edges are blended with the background, so an exact match is asked of one pixel
        // only; the loops stop as soon as it is found.
        bool inked = false;
        for (int y = 0; y < picture.height() && !inked; ++y)
            for (int x = 0; x < picture.width() && !inked; ++x)
                inked = picture.pixelColor(x, y) == themeColour("disabled-ink", dark);
        QVERIFY(inked);
        applyLightTheme(qApp);
    }

    // Drop-down and spin-box arrows point the way they work, drawn in the theme's arrow colour: a
    // down arrow is wider at its top than at its bottom, an up arrow the other way round.
    void arrowsPointTheirWay_data() { addThemeRows(); }

    void arrowsPointTheirWay() {
        QFETCH(bool, dark);
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        // The theme is passed in explicitly, so the colour is for the row's theme whichever one is
        // applied at the time.
        const QColor arrow = themeColour("arrow", dark);
        QComboBox combo;
        combo.addItem(QStringLiteral("Day School"));
        combo.resize(220, 40);
        QSpinBox spin;
        spin.resize(120, 40);
        // The pictures are copies. Once both are taken the light theme can go back on, and the
        // checks below still see the row's theme.
        const QImage comboImage = combo.grab().toImage();
        const QImage spinImage = spin.grab().toImage();
        applyLightTheme(qApp);

        // The drop-down arrow lies in the combo box's right-hand 34 pixels, the spin box's two in
        // its right-hand 26, the up arrow over the down one.
        const QRect dropDown(comboImage.width() - 34, 0, 34, comboImage.height());
        // For a picture 120 wide and 40 high this covers columns 94 to 119 and rows 0 to 19; the
        // next rectangle takes rows 20 to 39. If the sheet changes the width of the buttons, these
        // numbers have to follow.
        const QRect up(spinImage.width() - 26, 0, 26, spinImage.height() / 2);
        const QRect down(spinImage.width() - 26, spinImage.height() / 2, 26, spinImage.height() / 2);
        // An arrow that was not drawn, or was drawn in another colour, comes back as None and
        // fails as well.
        QCOMPARE(arrowShape(comboImage, dropDown, arrow), ArrowShape::PointsDown);
        QCOMPARE(arrowShape(spinImage, up, arrow), ArrowShape::PointsUp);
        QCOMPARE(arrowShape(spinImage, down, arrow), ArrowShape::PointsDown);
    }

    // A ticked box shows a tick, not only a filled square: the indicator's middle holds light
    // pixels on the fill when ticked and none when not, in both themes.
    void tickedBoxesShowATick_data() { addThemeRows(); }

    void tickedBoxesShowATick() {
        QFETCH(bool, dark);
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        // Draws one box and returns the number of light pixels in the middle of its indicator
        // together with the number looked at. The style is asked where the indicator lies, so the
        // test does not fix its position.
        const auto lightPixelsInIndicator = [](bool ticked) {
            QCheckBox box(QStringLiteral("Carry forward fee balances"));
            box.setChecked(ticked);
            box.resize(box.sizeHint());
            const QImage image = box.grab().toImage();
            QStyleOptionButton option;
            option.initFrom(&box);
            const QRect indicator = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
            int light = 0;
            // Four pixels are taken off each side to leave out the border. An indicator 18 pixels
            // square would leave 10 by 10, an area of 100.
            const QRect middle = indicator.adjusted(4, 4, -4, -4);
            for (int y = middle.top(); y <= middle.bottom(); ++y)
                for (int x = middle.left(); x <= middle.right(); ++x)
                    if (QColor(image.pixel(x, y)).lightness() > 200) ++light;
            return std::pair{light, middle.width() * middle.height()};
        };
        const auto [tickedLight, area] = lightPixelsInIndicator(true);
        const auto [untickedLight, sameArea] = lightPixelsInIndicator(false);
        applyLightTheme(qApp);
        Q_UNUSED(sameArea);
        if (dark) {
            // The dark theme leaves the box to the style, whose tick is drawn on a dark field.
            QVERIFY(tickedLight != untickedLight);
            return;
        }
        // Both ends matter. For an area of 100 the count must lie between 4 and 49: a fill without
        // a tick gives about none, and a box left white gives all 100.
        QVERIFY2(tickedLight > 3 && tickedLight < area / 2,
                 qPrintable(QStringLiteral("%1 light of %2").arg(tickedLight).arg(area)));
        QCOMPARE(untickedLight, area); // the empty box is the white field
    }

    // The arrow pictures are drawn in the tokens' colours of their theme, so a token changed for
    // contrast changes them too or fails here.
    void arrowPicturesTakeTheirTokensColours_data() {
        // Each theme has three pictures, named after shape and theme: the row "down-hover-dark"
        // reads down-hover-dark.svg and expects the dark theme's "focus" colour. Only the first
        // pair is spelt out in the list; the others take its type.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
            for (const auto &[name, token] :
                 {std::pair{"down", "arrow"}, {"up", "arrow"}, {"down-hover", "focus"}})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(QLatin1String(name), theme)))
                    << QStringLiteral(":/assets/icons/arrows/%1-%2.svg").arg(QLatin1String(name), theme)
                    << QString::fromLatin1(token) << dark;
        }
    }

    void arrowPicturesTakeTheirTokensColours() {
        QFETCH(QString, file);
        QFETCH(QString, token);
        QFETCH(bool, dark);
        QFile picture(file);
        QVERIFY(picture.open(QIODevice::ReadOnly));
        // Takes the first fill in the file and accepts only six lower-case hex digits. A colour
        // written in capitals, in short form or by name finds no match and fails at the next
        // check, so keep to this form when editing the pictures.
        const QRegularExpressionMatch fill = QRegularExpression(QStringLiteral("fill=\"(#[0-9a-f]{6})\""))
                                                 .match(QString::fromUtf8(picture.readAll()));
        QVERIFY(fill.hasMatch());
        QCOMPARE(QColor(fill.captured(1)), themeColour(token.toLatin1().constData(), dark));
    }

    // An editable combo box's text sits inside the box, in its middle: in a plain form and in the
    // forms that stay light, whether or not its text field carries a sheet of its own (as the
    // curricula box's does).
    void editableComboTextSitsInTheBox_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("paperForm");
        QTest::newRow("light") << false << false;
        QTest::newRow("dark") << true << false;
        QTest::newRow("light form in the dark theme") << true << true;
    }

    void editableComboTextSitsInTheBox() {
        QFETCH(bool, dark);
        QFETCH(bool, paperForm);
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        QWidget form;
        // The role goes on the form, not on the boxes, so this row tests what the boxes take on
        // from the form around them.
        if (paperForm) setStyleRole(&form, "paperSoftForm");
        auto *layout = new QVBoxLayout(&form);
        auto *zoom = new QComboBox(&form);
        zoom->setEditable(true);
        zoom->addItem(QStringLiteral("9.9%"));
        auto *curricula = new MultiSelectComboBox(&form);
        curricula->addItem(QStringLiteral("Kenyan CBC"), QStringLiteral("kenyan_cbc"), true);
        layout->addWidget(zoom);
        layout->addWidget(curricula);
        form.resize(320, 140);
        // The form has to be on screen before anything is measured, because the layout and the
        // combo boxes place their children only then.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        for (QComboBox *box : {zoom, static_cast<QComboBox *>(curricula)}) {
            const QRect field = box->lineEdit()->geometry();
            // Names the box in the failure message, as both go through the same checks.
            const QString what = box == zoom ? QStringLiteral("zoom box") : QStringLiteral("curricula box");
            QVERIFY2(box->rect().contains(field), qPrintable(what));
            QVERIFY2(field.height() >= box->lineEdit()->fontMetrics().height(), qPrintable(what));
            // Compares the gap above the text field with the gap below. In a box 40 high, a field
            // from row 8 to row 31 leaves 8 above and 40 - 1 - 31 = 8 below. One pixel of
            // difference is allowed, since an odd remainder cannot be split evenly.
            QVERIFY2(qAbs(field.top() - (box->height() - 1 - field.bottom())) <= 1, qPrintable(what));
        }
        applyLightTheme(qApp);
    }

    void formField_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("required");
        QTest::addColumn<bool>("withField");
        QTest::addColumn<QString>("hint");
        // The number of things in the field's layout: the label, plus one for an input and one for
        // a hint. "required with hint" has all three, "label only" just the label.
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("caption");
        const QString name = QStringLiteral("Full Name");
        const QString star =
            QStringLiteral("Full Name <span style='color:#ef4444; font-weight:bold;'>*</span>");
        QTest::newRow("plain") << name << false << true << QString() << 2 << QStringLiteral("Full Name");
        QTest::newRow("required with hint")
            << name << true << true << QStringLiteral("As on the certificate") << 3 << star;
        QTest::newRow("label only") << name << false << false << QString() << 1
                                    << QStringLiteral("Full Name");
        QTest::newRow("label and hint") << name << true << false << QStringLiteral("hint") << 2 << star;
        // One marker, never "FULL NAME * *".
        QTest::newRow("required label with its own marker")
            << QStringLiteral("Full Name *") << true << true << QString() << 2 << star;
        // Without the required flag the asterisk is ordinary text and stays as it was typed; with
        // it, the row above expects the coloured marker in its place.
        QTest::newRow("marker of a field not required") << QStringLiteral("Full Name *") << false << true
                                                        << QString() << 2 << QStringLiteral("Full Name *");
    }

    void formField() {
        QFETCH(QString, text);
        QFETCH(bool, required);
        QFETCH(bool, withField);
        QFETCH(QString, hint);
        QFETCH(int, items);
        QFETCH(QString, caption);

        QWidget form;
        auto *outer = new QVBoxLayout(&form);
        // Created without a parent; adding the layout to the form's own layout below hands the
        // input to the form, which deletes it.
        auto *edit = withField ? new QLineEdit : nullptr;
        QVBoxLayout *field = makeFormField(text, edit, required, hint);
        outer->addLayout(field);
        QVERIFY(!field->parent() || field->parent() == outer);
        QCOMPARE(field->count(), items);
        QCOMPARE(field->spacing(), 4);
        QCOMPARE(field->contentsMargins(), QMargins());
        auto *label = qobject_cast<QLabel *>(field->itemAt(0)->widget());
        QVERIFY(label);
        QCOMPARE(label->text(), caption);
        // The caption above is compared in the case it was passed in; capitals are asked for only
        // through the label's sheet.
        QVERIFY(label->styleSheet().contains(QStringLiteral("text-transform: uppercase")));
        if (withField) QCOMPARE(field->itemAt(1)->widget(), edit);
        if (!hint.isEmpty()) {
            // The hint comes last, at index 2 below an input and at index 1 when there is none.
            auto *hintLabel = qobject_cast<QLabel *>(field->itemAt(items - 1)->widget());
            QVERIFY(hintLabel);
            QCOMPARE(hintLabel->text(), hint);
            QVERIFY(hintLabel->styleSheet().contains(QStringLiteral("italic")));
        }
    }

    void sectionCard() {
        QWidget page;
        // An empty title gives a card without a heading, so its layout starts with nothing in it
        // instead of a blank label.
        QFrame *empty = makeFormSectionCard(QString(), &page);
        QCOMPARE(empty->parentWidget(), &page);
        // The object name is what the sheets select on: the dark sheet's card rule lists
        // QFrame#FormSectionCard, so renaming it would lose the card its background.
        QCOMPARE(empty->objectName(), QStringLiteral("FormSectionCard"));
        QCOMPARE(empty->layout()->count(), 0);
        QCOMPARE(empty->layout()->contentsMargins(), QMargins(18, 16, 18, 16));
        QCOMPARE(empty->layout()->spacing(), 12);

        QFrame *titled = makeFormSectionCard(QStringLiteral("Guardian"), &page);
        QCOMPARE(titled->layout()->count(), 1);
        auto *heading = qobject_cast<QLabel *>(titled->layout()->itemAt(0)->widget());
        QVERIFY(heading);
        QCOMPARE(heading->text(), QStringLiteral("Guardian"));
    }

    // Any combo or number box in any scrolled page, made before or after the theme, leaves the
    // wheel to the page until it is chosen; then it takes the wheel itself.
    void wheelScrollsThePageNotAnUnchosenBox_data() {
        QTest::addColumn<bool>("madeFirst");
        QTest::newRow("boxes made after the theme") << false;
        QTest::newRow("boxes made before the theme") << true;
    }
    void wheelScrollsThePageNotAnUnchosenBox() {
        QFETCH(bool, madeFirst);
        QScrollArea area;
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        auto *term = new QComboBox;
        term->addItems({QStringLiteral("Term 1"), QStringLiteral("Term 2"), QStringLiteral("Term 3")});
        auto *count = new QSpinBox;
        count->setRange(0, 100);
        // Away from both ends of the range, so that a wheel step in either direction would show as
        // a changed value.
        count->setValue(40);
        auto *plain = new QComboBox;
        plain->addItems({QStringLiteral("Boarding"), QStringLiteral("Day Scholar")});
        column->addWidget(term);
        // Makes the page far taller than the 300 pixel window, leaving the scroll bar room to move
        // for both wheel steps below.
        column->addSpacing(900);
        column->addWidget(count);
        column->addWidget(plain);
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.resize(300, 300);
        // The flag decides whether the theme goes on before the page is first shown or once it is
        // already on screen, where boxes that are already polished have to be reached too. The
        // second case uses the dark theme.
        if (!madeFirst) applyLightTheme(qApp);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        if (madeFirst) applyDarkTheme(qApp);
        // Sends one notch downwards, -120, straight to the given widget. Qt passes a wheel event
        // that the widget does not accept on to its parents, which is how the scroll area comes to
        // receive it.
        const auto wheel = [](QWidget *target) {
            const QPointF at(target->width() / 2.0, target->height() / 2.0);
            QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &event);
        };
        // Gives the focus to the page, so that neither box counts as chosen when the wheel turns
        // over it.
        area.setFocus();
        wheel(term);
        QCOMPARE(term->currentIndex(), 0);
        QVERIFY(area.verticalScrollBar()->value() > 0);
        const int scrolled = area.verticalScrollBar()->value();
        // Over a number box the pointer is really above its inner text field, so the event starts
        // there and must still end at the page.
        wheel(count->findChild<QLineEdit *>());
        QCOMPARE(count->value(), 40);
        QVERIFY(area.verticalScrollBar()->value() > scrolled);
        // Strong focus takes Tab and clicks but not the wheel. With Qt's usual policy for these
        // boxes, turning the wheel would itself give them the focus.
        for (QWidget *box :
             {static_cast<QWidget *>(term), static_cast<QWidget *>(count), static_cast<QWidget *>(plain)})
            QCOMPARE(box->focusPolicy(), Qt::StrongFocus);
        plain->setFocus();
        wheel(plain);
        // Once it has the focus, the same notch moves the box from its first entry to its second.
        QCOMPARE(plain->currentIndex(), 1);
        applyLightTheme(qApp);
    }

    void modalBars() {
        QWidget dialog;
        QWidget *header = makeModalHeader(QStringLiteral("New Learner"), QStringLiteral("Admission details"),
                                          0xF234, &dialog);
        QCOMPARE(header->objectName(), QStringLiteral("ModalHeader"));
        QCOMPARE(header->parentWidget(), &dialog);
        QCOMPARE(header->layout()->contentsMargins(), QMargins(22, 18, 22, 18));
        auto *badge = qobject_cast<QFrame *>(header->layout()->itemAt(0)->widget());
        QVERIFY(badge);
        QCOMPARE(badge->size(), QSize(44, 44));
        auto *glyph = badge->findChild<QLabel *>();
        QVERIFY(glyph);
        QCOMPARE(glyph->text(), iconGlyph(0xF234));
        QCOMPARE(glyph->font().family(), iconFontFamily());
        // Looks at direct children only, which leaves out the glyph's label because that one sits
        // inside the badge. The list that remains holds the title and then the subtitle.
        const QList<QLabel *> labels = header->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
        QStringList texts;
        for (const QLabel *label : labels)
            texts << label->text();
        QCOMPARE(texts, (QStringList{QStringLiteral("New Learner"), QStringLiteral("Admission details")}));

        // Both buttons may be null. What is left is the stretch that otherwise pushes the buttons
        // to the right.
        QWidget *bare = makeModalFooter(nullptr, nullptr, &dialog);
        QCOMPARE(bare->objectName(), QStringLiteral("ModalFooter"));
        QCOMPARE(bare->layout()->count(), 1);
        QVERIFY(bare->layout()->itemAt(0)->spacerItem());

        auto *save = new QPushButton(QStringLiteral("Save"));
        // A missing first button leaves no gap: the main button follows the stretch directly, at
        // index 1.
        QWidget *onlyPrimary = makeModalFooter(nullptr, save, &dialog);
        QCOMPARE(onlyPrimary->layout()->count(), 2);
        QCOMPARE(onlyPrimary->layout()->itemAt(1)->widget(), save);
        QCOMPARE(save->cursor().shape(), Qt::PointingHandCursor);

        auto *cancel = new QPushButton(QStringLiteral("Cancel"));
        auto *ok = new QPushButton(QStringLiteral("OK"));
        QWidget *both = makeModalFooter(cancel, ok, &dialog);
        // The order is stretch, cancel, main button, which puts the main action at the far right.
        QCOMPARE(both->layout()->count(), 3);
        QCOMPARE(both->layout()->itemAt(1)->widget(), cancel);
        QCOMPARE(both->layout()->itemAt(2)->widget(), ok);
        QCOMPARE(both->layout()->contentsMargins(), QMargins(22, 14, 22, 14));
        QVERIFY(cancel->styleSheet().contains(QStringLiteral("min-width: 90px")));
        QVERIFY(ok->styleSheet().contains(QStringLiteral("min-width: 120px")));
    }
};

// Creates the QApplication behind qApp before the slots run. The moc output is included below
// because a class with Q_OBJECT is defined in a source file here, not in a header.
QTEST_MAIN(StyleKitTest)
#include "tst_stylekit.moc"
