#include "ui/widgets/StyleKit.h"

#include "ui/widgets/FlowLayout.h"
#include "ui/widgets/ThemeTokens.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace quellora {

namespace {

bool g_darkTheme = false;
bool g_fontsLoaded = false;
QString g_iconFamily;
QString g_uiFamily;

QString joinRules(std::initializer_list<const char *> rules) {
    QString sheet;
    for (const char *rule : rules) {
        sheet += QLatin1String(rule);
        sheet += QLatin1Char('\n');
    }
    return sheet;
}

// The nav selectors come in threes: the main window's object name and the two ways the
// "class" property is matched.
#define NAV(suffix)                                                                                          \
    "QPushButton#NavBtn" suffix ", QPushButton[class=\"NavButton\"]" suffix ", QPushButton.NavButton" suffix
#define SUBNAV(suffix) "QPushButton[class=\"SubNavButton\"]" suffix ", QPushButton.SubNavButton" suffix
#define BUTTON(cls, suffix) "QPushButton[class=\"" cls "\"]" suffix ", QPushButton." cls suffix
#define EDITS(suffix) "QLineEdit" suffix ", QTextEdit" suffix ", QPlainTextEdit" suffix
#define SPINS(suffix) "QSpinBox" suffix ", QDoubleSpinBox" suffix ", QDateEdit" suffix

// Rules both sheets hold word for word.
#define SIDEBAR_SECTION_RULE                                                                                 \
    "QLabel.SidebarSection { color: @section-ink; font-size: 11px; font-weight: 700; text-transform: "       \
    "uppercase; "                                                                                            \
    "letter-spacing: 0.6px; padding-top: 10px; padding-bottom: 2px; padding-left: 8px; }"
#define COLOURED_BUTTON_RULES                                                                                \
    BUTTON("SuccessButton", "")                                                                              \
    " { background-color: @success; color: @on-accent; border: 1px solid @success-deep; }",                  \
        BUTTON("SuccessButton", ":hover") " { background-color: @success-deep; }",                           \
        BUTTON("GoldButton",                                                                                 \
               "") " { background-color: @gold; color: @on-accent; border: 1px solid @gold-deep; }",         \
        BUTTON("GoldButton", ":hover") " { background-color: @gold-deep; }",                                 \
        BUTTON("DangerButton",                                                                               \
               "") " { background-color: @danger; color: @on-accent; border: 1px solid @danger-deep; }",     \
        BUTTON("DangerButton", ":hover") " { background-color: @danger-deep; }"
#define COMBO_DROP_DOWN_RULE                                                                                 \
    "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top right; width: 32px; "       \
    "border-left: none; border-top-right-radius: 8px; border-bottom-right-radius: 8px; background: "         \
    "transparent; }"
#define COMBO_ITEM_RULE                                                                                      \
    "QComboBox QAbstractItemView::item { min-height: 28px; padding: 5px 10px; border-radius: 6px; }"
#define SCROLL_LINE_VERTICAL_RULE                                                                            \
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
#define SCROLL_LINE_HORIZONTAL_RULE                                                                          \
    "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0px; }"

// The rules of the light theme alone, colours named by their tokens.
const QString &lightRules() {
    static const QString sheet = joinRules({
        "QMainWindow, QDialog { background-color: @window; color: @ink; }",
        "QWidget { color: @ink; selection-background-color: @selection; selection-color: @on-accent; }",
        "QFrame#SidebarFrame { background-color: @sidebar; border-right: 1px solid @chrome-edge; }",
        "QFrame#SidebarBrandCard { background-color: @brand-card; border: 1px solid @card-edge; "
        "border-radius: "
        "10px; }",
        SIDEBAR_SECTION_RULE,
        NAV("") " { background-color: transparent; color: @nav-ink; text-align: left; padding: 8px 10px; "
                "border-radius: 8px; border: none; }",
        NAV(":hover") " { background-color: @nav-hover; }",
        NAV(":checked") " { background-color: @nav-active; }",
        NAV(" QLabel") " { color: @nav-ink; background: transparent; border: none; }",
        NAV(":hover QLabel") " { color: @nav-hover-ink; }",
        NAV(":checked QLabel") " { color: @on-accent; }",
        NAV(" QLabel#NavShortcut") " { font-size: 10px; font-weight: 700; color: @badge-ink; background: "
                                   "@badge; "
                                   "border: 1px solid @badge-edge; border-radius: 4px; padding: 1px 5px; }",
        NAV(":checked QLabel#NavShortcut") " { color: @on-accent; background: @nav-active-deep; border: 1px "
                                           "solid "
                                           "@nav-active-edge; }",
        SUBNAV(
            "") " { background-color: transparent; color: @subnav-ink; text-align: left; padding: 5px 8px; "
                "border-radius: 6px; border: none; }",
        SUBNAV(":hover") " { background-color: @nav-hover; }",
        SUBNAV(":checked") " { background-color: @subnav-active; border-left: 3px solid @subnav-marker; }",
        "QFrame.ContentCard { background-color: @content-card; border: 1px solid @content-card-edge; "
        "border-radius: 10px; }",
        "QFrame#TopHeaderBar { background-color: @header-bar; border-bottom: 1px solid @chrome-edge; }",
        "QPushButton { background-color: @button; color: @on-accent; border: none; border-radius: 6px; "
        "padding: 7px 14px; font-weight: 600; }",
        "QPushButton:hover { background-color: @button-hover; }",
        "QPushButton:pressed { background-color: @button-pressed; }",
        BUTTON("SecondaryButton", "") " { background-color: @secondary; color: @secondary-ink; border: 1px "
                                      "solid @secondary-edge; }",
        BUTTON("SecondaryButton",
               ":hover") " { background-color: @secondary-hover; border-color: @secondary-hover-edge; }",
        COLOURED_BUTTON_RULES,
        EDITS("") " { background-color: @field; color: @ink; border: 1px solid @field-edge; border-radius: "
                  "8px; "
                  "padding: 8px 12px; font-size: 13px; min-height: 22px; }",
        EDITS(":hover") " { border-color: @field-hover-edge; }",
        EDITS(":focus") " { border: 1.5px solid @focus; background-color: @field-focus; }",
        EDITS(":disabled") " { background-color: @field-disabled; color: @disabled-ink; border-color: "
                           "@disabled-edge; }",
        "QComboBox { background-color: @field; color: @ink; border: 1px solid @field-edge; border-radius: "
        "8px; "
        "padding: 7px 34px 7px 12px; font-size: 13px; min-height: 22px; }",
        "QComboBox:hover { border-color: @field-hover-edge; }",
        "QComboBox:focus, QComboBox:on { border: 1.5px solid @focus; }",
        COMBO_DROP_DOWN_RULE,
        "QComboBox::down-arrow { width: 0; height: 0; border-left: 5px solid transparent; border-right: 5px "
        "solid "
        "transparent; border-top: 5px solid @arrow; margin-right: 10px; }",
        "QComboBox::down-arrow:hover { border-top-color: @focus; }",
        "QComboBox QAbstractItemView { background-color: @popup; color: @ink; border: 1px solid @popup-edge; "
        "border-radius: 8px; padding: 6px; selection-background-color: @popup-selection; selection-color: "
        "@popup-selection-ink; "
        "outline: none; font-size: 13px; }",
        COMBO_ITEM_RULE,
        "QComboBox QAbstractItemView::item:hover { background-color: @popup-hover; color: @popup-hover-ink; "
        "}",
        "QComboBox QAbstractItemView::item:selected { background-color: @popup-selection; color: "
        "@popup-selection-ink; "
        "font-weight: 600; }",
        SPINS("") " { background-color: @field; color: @ink; border: 1px solid @field-edge; border-radius: "
                  "8px; "
                  "padding: 7px 28px 7px 12px; font-size: 13px; min-height: 22px; }",
        SPINS(":hover") " { border-color: @field-hover-edge; }",
        SPINS(":focus") " { border: 1.5px solid @focus; }",
        SPINS("::up-button") " { subcontrol-origin: border; subcontrol-position: top right; width: 24px; "
                             "height: 16px; border: none; border-left: 1px solid @spin-button-edge; "
                             "border-bottom: 1px "
                             "solid "
                             "@spin-button-edge; border-top-right-radius: 7px; background: @spin-button; "
                             "margin-right: 1px; "
                             "margin-top: 1px; }",
        SPINS("::up-button:hover") " { background: @spin-button-hover; }",
        SPINS("::up-arrow") " { width: 0; height: 0; border-left: 4px solid transparent; border-right: 4px "
                            "solid "
                            "transparent; border-bottom: 4px solid @arrow; }",
        SPINS(
            "::down-button") " { subcontrol-origin: border; subcontrol-position: bottom right; width: 24px; "
                             "height: 16px; border: none; border-left: 1px solid @spin-button-edge; "
                             "border-bottom-right-radius: 7px; background: @spin-button; margin-right: 1px; "
                             "margin-bottom: 1px; }",
        SPINS("::down-button:hover") " { background: @spin-button-hover; }",
        SPINS("::down-arrow") " { width: 0; height: 0; border-left: 4px solid transparent; border-right: 4px "
                              "solid "
                              "transparent; border-top: 4px solid @arrow; }",
        "QCheckBox { spacing: 8px; font-size: 13px; color: @check-ink; }",
        "QCheckBox::indicator { width: 18px; height: 18px; border: 1.5px solid @field-edge; border-radius: "
        "4px; "
        "background: @field; }",
        "QCheckBox::indicator:hover { border-color: @focus; }",
        "QCheckBox::indicator:checked { background-color: @selection; border-color: @selection; }",
        "QScrollBar:vertical { background: @scroll-track; width: 8px; margin: 0; border-radius: 4px; }",
        "QScrollBar::handle:vertical { background: @scroll-handle; min-height: 24px; border-radius: 4px; }",
        "QScrollBar::handle:vertical:hover { background: @scroll-handle-hover; }",
        SCROLL_LINE_VERTICAL_RULE,
        "QScrollBar:horizontal { background: @scroll-track; height: 8px; margin: 0; border-radius: 4px; }",
        "QScrollBar::handle:horizontal { background: @scroll-handle; min-width: 24px; border-radius: 4px; }",
        "QScrollBar::handle:horizontal:hover { background: @scroll-handle-hover; }",
        SCROLL_LINE_HORIZONTAL_RULE,
        "QTableWidget, QTableView { background-color: @table; alternate-background-color: @table-alt; "
        "border: 1px solid @table-edge; border-radius: 8px; gridline-color: @gridline; }",
        "QHeaderView::section { background-color: @table-head; color: @table-head-ink; font-weight: 700; "
        "font-size: "
        "11px; "
        "text-transform: uppercase; padding: 7px 8px; border: none; border-bottom: 1px solid "
        "@table-head-edge; "
        "border-right: 1px solid @table-head-divider; }",
        "QStatusBar { background-color: @status; color: @status-ink; border-top: 1px solid @chrome-edge; }",
        "QStatusBar QLabel { color: @status-label-ink; font-size: 11px; font-weight: 500; }",
        "QTabWidget::pane { border: 1px solid @tab-pane-edge; border-radius: 8px; background: @tab-pane; }",
        "QTabBar::tab { background: @tab; color: @tab-ink; padding: 8px 16px; border-top-left-radius: 6px; "
        "border-top-right-radius: 6px; margin-right: 4px; font-weight: 600; }",
        "QTabBar::tab:selected { background: @tab-active; color: @on-accent; }",
    });
    return sheet;
}

// The rules of the dark theme alone; it leaves check boxes and tabs to the palette.
const QString &darkRules() {
    static const QString sheet = joinRules({
        "QMainWindow, QDialog { background-color: @window; color: @ink; }",
        "QWidget { color: @ink; selection-background-color: @selection; selection-color: @on-accent; }",
        "QFrame#SidebarFrame { background-color: @sidebar; border-right: 1px solid @chrome-edge; }",
        "QFrame#SidebarBrandCard { background-color: @brand-card; border: 1px solid @card-edge; "
        "border-radius: "
        "10px; }",
        "QFrame#TopHeaderBar { background-color: @header-bar; border-bottom: 1px solid @chrome-edge; }",
        "QFrame#ProfileCard { background-color: @brand-card; border: 1px solid @card-edge; border-radius: "
        "10px; }",
        SIDEBAR_SECTION_RULE,
        NAV("") " { background-color: transparent; color: @nav-ink; text-align: left; padding: 8px 10px; "
                "border-radius: 8px; font-size: 13px; font-weight: 600; border: none; }",
        NAV(":hover") " { background-color: @nav-hover; color: @nav-hover-ink; }",
        NAV(":checked") " { background-color: @nav-active; color: @on-accent; }",
        SUBNAV(
            "") " { background-color: transparent; color: @subnav-ink; text-align: left; padding: 5px 8px; "
                "border-radius: 6px; border: none; }",
        SUBNAV(":hover") " { background-color: @nav-hover; }",
        SUBNAV(":checked") " { background-color: @subnav-active; border-left: 3px solid @subnav-marker; }",
        "QFrame.ContentCard, QFrame[class=\"ContentCard\"], QFrame#ContentCard, QFrame#FormSectionCard { "
        "background-color: @content-card; border: 1px solid @content-card-edge; border-radius: 10px; }",
        "QFrame#FilterCard { background-color: @content-card; border: 1px solid @content-card-edge; "
        "border-radius: 10px; }",
        "QFrame#BannerCard { background-color: @banner; border: 1px solid @banner-edge; border-left: 4.5px "
        "solid "
        "@banner-marker; border-radius: 10px; }",
        "QScrollArea { background-color: @window; border: none; }",
        "QScrollArea > QWidget > QWidget { background-color: @window; }",
        "QPushButton { background-color: @button; color: @on-accent; border: none; border-radius: 6px; "
        "padding: 7px 14px; font-weight: 600; }",
        BUTTON("SecondaryButton", "") " { background-color: @secondary; color: @secondary-ink; border: 1px "
                                      "solid @secondary-edge; }",
        BUTTON("SecondaryButton",
               ":hover") " { background-color: @secondary-hover; color: @secondary-hover-ink; }",
        COLOURED_BUTTON_RULES,
        EDITS("") " { background-color: @field; color: @ink; border: 1px solid @field-edge; border-radius: "
                  "8px; "
                  "padding: 8px 12px; font-size: 13px; min-height: 22px; }",
        EDITS(":hover") " { border-color: @field-hover-edge; }",
        EDITS(":focus") " { border: 1.5px solid @focus; background-color: @field-focus; }",
        "QComboBox { background-color: @field; color: @ink; border: 1px solid @field-edge; border-radius: "
        "8px; "
        "padding: 7px 34px 7px 12px; font-size: 13px; min-height: 22px; }",
        "QComboBox:hover { border-color: @field-hover-edge; }",
        "QComboBox:focus, QComboBox:on { border: 1.5px solid @focus; }",
        COMBO_DROP_DOWN_RULE,
        "QComboBox::down-arrow { width: 0; height: 0; border-left: 5px solid transparent; border-right: 5px "
        "solid "
        "transparent; border-top: 5px solid @arrow; margin-right: 10px; }",
        "QComboBox::down-arrow:hover { border-top-color: @focus; }",
        "QComboBox QAbstractItemView { background-color: @popup; color: @ink; border: 1px solid @popup-edge; "
        "border-radius: 8px; padding: 6px; selection-background-color: @popup-selection; selection-color: "
        "@popup-selection-ink; "
        "outline: none; font-size: 13px; }",
        COMBO_ITEM_RULE,
        "QComboBox QAbstractItemView::item:hover { background-color: @popup-hover; color: @popup-hover-ink; "
        "}",
        "QComboBox QAbstractItemView::item:selected { background-color: @popup-selection; color: "
        "@popup-selection-ink; "
        "font-weight: 600; }",
        SPINS("") " { background-color: @field; color: @ink; border: 1px solid @field-edge; border-radius: "
                  "8px; "
                  "padding: 7px 28px 7px 12px; font-size: 13px; min-height: 22px; }",
        SPINS(":hover") " { border-color: @field-hover-edge; }",
        SPINS(":focus") " { border: 1.5px solid @focus; }",
        SPINS("::up-button") " { subcontrol-origin: border; subcontrol-position: top right; width: 24px; "
                             "height: 16px; border: none; border-left: 1px solid @spin-button-edge; "
                             "border-bottom: 1px "
                             "solid "
                             "@spin-button-edge; border-top-right-radius: 7px; background: @spin-button; "
                             "margin-right: 1px; "
                             "margin-top: 1px; }",
        SPINS("::up-button:hover") " { background: @spin-button-hover; }",
        SPINS("::up-arrow") " { width: 0; height: 0; border-left: 4px solid transparent; border-right: 4px "
                            "solid "
                            "transparent; border-bottom: 4px solid @arrow; }",
        SPINS(
            "::down-button") " { subcontrol-origin: border; subcontrol-position: bottom right; width: 24px; "
                             "height: 16px; border: none; border-left: 1px solid @spin-button-edge; "
                             "border-bottom-right-radius: 7px; background: @spin-button; margin-right: 1px; "
                             "margin-bottom: 1px; }",
        SPINS("::down-button:hover") " { background: @spin-button-hover; }",
        SPINS("::down-arrow") " { width: 0; height: 0; border-left: 4px solid transparent; border-right: 4px "
                              "solid "
                              "transparent; border-top: 4px solid @arrow; }",
        "QScrollBar:vertical { background: @scroll-track; width: 8px; margin: 0; border-radius: 4px; }",
        "QScrollBar::handle:vertical { background: @scroll-handle; min-height: 24px; border-radius: 4px; }",
        "QScrollBar::handle:vertical:hover { background: @scroll-handle-hover; }",
        SCROLL_LINE_VERTICAL_RULE,
        "QScrollBar:horizontal { background: @scroll-track; height: 8px; margin: 0; border-radius: 4px; }",
        "QScrollBar::handle:horizontal { background: @scroll-handle; min-width: 24px; border-radius: 4px; }",
        "QScrollBar::handle:horizontal:hover { background: @scroll-handle-hover; }",
        SCROLL_LINE_HORIZONTAL_RULE,
        "QTableWidget, QTableView { background-color: @table; alternate-background-color: @table-alt; "
        "border: 1px solid @table-edge; border-radius: 8px; gridline-color: @gridline; color: @ink; }",
        "QHeaderView::section { background-color: @table-head; color: @table-head-ink; font-weight: 700; "
        "padding: 8px "
        "10px; "
        "border: none; }",
        "QStatusBar { background-color: @status; color: @status-ink; }",
        "QStatusBar QLabel { color: @status-label-ink; }",
    });
    return sheet;
}

#undef NAV
#undef SUBNAV
#undef BUTTON
#undef EDITS
#undef SPINS
#undef SIDEBAR_SECTION_RULE
#undef COLOURED_BUTTON_RULES
#undef COMBO_DROP_DOWN_RULE
#undef COMBO_ITEM_RULE
#undef SCROLL_LINE_VERTICAL_RULE
#undef SCROLL_LINE_HORIZONTAL_RULE

// Rules both themes share, after each theme's own: the looks widgets ask for by their "role",
// "tone" and "active" properties instead of colours of their own.
const QString &roleRules() {
    static const QString sheet = joinRules({});
    return sheet;
}

const QString &applicationSheet(bool dark) {
    static const QString light = expandThemeTokens(lightRules() + roleRules(), false);
    static const QString darkSheet = expandThemeTokens(darkRules() + roleRules(), true);
    return dark ? darkSheet : light;
}

QPalette themePalette(bool dark) {
    QPalette palette;
    const auto set = [&palette, dark](QPalette::ColorRole role, const char *token) {
        palette.setBrush(QPalette::All, role, themeColour(token, dark));
    };
    set(QPalette::Window, "palette-window");
    set(QPalette::WindowText, "ink");
    set(QPalette::Base, "palette-base");
    set(QPalette::AlternateBase, "palette-alternate-base");
    set(QPalette::ToolTipBase, "palette-tooltip");
    set(QPalette::ToolTipText, "ink");
    set(QPalette::Text, "ink");
    set(QPalette::Button, "palette-button");
    set(QPalette::ButtonText, "palette-button-ink");
    set(QPalette::BrightText, "palette-bright-ink");
    set(QPalette::Link, "palette-link");
    set(QPalette::Highlight, "selection");
    set(QPalette::HighlightedText, "on-accent");
    palette.setBrush(QPalette::Disabled, QPalette::Text, themeColour("palette-disabled-ink", dark));
    palette.setBrush(QPalette::Disabled, QPalette::ButtonText, themeColour("palette-disabled-ink", dark));
    return palette;
}

void applyTheme(QApplication *app, bool dark) {
    g_darkTheme = dark;
    if (!app) return;
    app->setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    loadApplicationFonts();
    QFont font(g_uiFamily);
    font.setPointSize(10);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    app->setFont(font);
    app->setPalette(themePalette(dark));
    app->setStyleSheet(applicationSheet(dark));
}

QString firstFamily(const QString &resource) {
    const int id = QFontDatabase::addApplicationFont(resource);
    if (id < 0) return {};
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

} // namespace

void applyLightTheme(QApplication *app) {
    applyTheme(app, false);
}

void applyDarkTheme(QApplication *app) {
    applyTheme(app, true);
}

bool isDarkTheme() {
    return g_darkTheme;
}

void loadApplicationFonts() {
    if (g_fontsLoaded) return;
    // Set first: a font that fails to load is not retried on every call.
    g_fontsLoaded = true;
    g_iconFamily = firstFamily(QStringLiteral(":/assets/fonts/FontAwesome6-Solid.ttf"));
    if (g_iconFamily.isEmpty()) g_iconFamily = QStringLiteral("Font Awesome 6 Free");
    g_uiFamily = firstFamily(QStringLiteral(":/assets/fonts/Roboto-Regular.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/Roboto-Medium.ttf"));
    if (g_uiFamily.isEmpty()) g_uiFamily = QStringLiteral("Roboto");
}

QString iconFontFamily() {
    loadApplicationFonts();
    return g_iconFamily;
}

QString uiFontFamily() {
    loadApplicationFonts();
    return g_uiFamily;
}

QFont iconFont(int pointSize) {
    loadApplicationFonts();
    QFont font(g_iconFamily);
    font.setPointSize(pointSize);
    font.setStyleName(QStringLiteral("Solid"));
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont uiFont(int pointSize, bool bold) {
    loadApplicationFonts();
    QFont font(g_uiFamily);
    font.setPointSize(pointSize);
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

QString iconGlyph(char16_t codePoint) {
    return QString(QChar(codePoint));
}

QString glyphText(char16_t codePoint, const QString &text) {
    return iconGlyph(codePoint) + QStringLiteral("  ") + text;
}

WindowFit fitWindowToArea(const QRect &available, int width, int height, int minWidth, int minHeight) {
    const int fittedWidth = std::min(width, static_cast<int>(available.width() * 0.92));
    const int fittedHeight = std::min(height, static_cast<int>(available.height() * 0.90));
    return {QSize(fittedWidth, fittedHeight),
            QSize(std::min(minWidth, fittedWidth), std::min(minHeight, fittedHeight))};
}

void fitWindowToScreen(QWidget *widget, int width, int height, int minWidth, int minHeight) {
    if (!widget) return;
    QScreen *screen = widget->screen();
    if (!screen && widget->parentWidget()) screen = widget->parentWidget()->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    WindowFit fit{QSize(width, height), QSize(minWidth, minHeight)};
    if (screen) fit = fitWindowToArea(screen->availableGeometry(), width, height, minWidth, minHeight);
    widget->setMinimumSize(fit.minimum);
    widget->resize(fit.size);
}

QWidget *makeModalHeader(const QString &title, const QString &subtitle, char16_t iconCodePoint,
                         QWidget *parent) {
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("ModalHeader"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(
        QStringLiteral("QWidget#ModalHeader { background-color: #ffffff; border-bottom: 1px solid "
                       "#e2e8f0; border-top-left-radius: 12px; border-top-right-radius: 12px; }"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(22, 18, 22, 18);
    row->setSpacing(14);

    auto *badge = new QFrame(bar);
    badge->setFixedSize(44, 44);
    badge->setStyleSheet(
        QStringLiteral("background-color: #eff6ff; border: 1px solid #bfdbfe; border-radius: 10px;"));
    auto *badgeLayout = new QVBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->setAlignment(Qt::AlignCenter);
    auto *glyph = new QLabel(iconGlyph(iconCodePoint), badge);
    glyph->setFont(iconFont(16));
    glyph->setStyleSheet(QStringLiteral("color: #2563eb; background: transparent; border: none;"));
    badgeLayout->addWidget(glyph);
    row->addWidget(badge);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title, bar);
    titleLabel->setStyleSheet(QStringLiteral(
        "font-size: 16px; font-weight: 700; color: #0f172a; background: transparent; border: none;"));
    auto *subtitleLabel = new QLabel(subtitle, bar);
    subtitleLabel->setStyleSheet(QStringLiteral(
        "font-size: 12px; color: #64748b; font-weight: 400; background: transparent; border: none;"));
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    row->addLayout(texts, 1);
    return bar;
}

QWidget *makeModalFooter(QPushButton *secondary, QPushButton *primary, QWidget *parent) {
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("ModalFooter"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(
        QStringLiteral("QWidget#ModalFooter { background-color: #f8fafc; border-top: 1px solid "
                       "#e2e8f0; border-bottom-left-radius: 12px; border-bottom-right-radius: 12px; }"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(22, 14, 22, 14);
    row->setSpacing(12);
    row->addStretch(1);
    if (secondary) {
        secondary->setCursor(Qt::PointingHandCursor);
        secondary->setStyleSheet(QStringLiteral(
            "QPushButton { background-color: #ffffff; color: #374151; border: 1px solid #d1d5db; "
            "border-radius: "
            "8px; padding: 9px 20px; font-size: 13px; font-weight: 600; min-width: 90px; }QPushButton:hover "
            "{ "
            "background-color: #f3f4f6; color: #111827; border-color: #9ca3af; }QPushButton:pressed { "
            "background-color: #e5e7eb; }"));
        row->addWidget(secondary);
    }
    if (primary) {
        primary->setCursor(Qt::PointingHandCursor);
        primary->setStyleSheet(QStringLiteral("QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, "
                                              "y2:1, stop:0 #2563eb, stop:1 #1d4ed8); "
                                              "color: #ffffff; border: none; border-radius: 8px; padding: "
                                              "9px 24px; font-size: 13px; font-weight: "
                                              "600; min-width: 120px; }QPushButton:hover { background: "
                                              "#1d4ed8; }QPushButton:pressed { background: "
                                              "#1e40af; }"));
        row->addWidget(primary);
    }
    return bar;
}

QFrame *makeFormSectionCard(const QString &title, QWidget *parent) {
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("FormSectionCard"));
    card->setStyleSheet(QStringLiteral("QFrame#FormSectionCard { background-color: #ffffff; border: 1px "
                                       "solid #e2e8f0; border-radius: 10px; }"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(12);
    if (!title.isEmpty()) {
        auto *heading = new QLabel(title, card);
        heading->setStyleSheet(
            QStringLiteral("font-size: 12px; font-weight: 700; color: #1e293b; text-transform: uppercase; "
                           "letter-spacing: 0.6px; border-bottom: 1px solid #f1f5f9; padding-bottom: 8px;"));
        layout->addWidget(heading);
    }
    return card;
}

QVBoxLayout *makeFormField(const QString &label, QWidget *field, bool required, const QString &hint) {
    auto *layout = new QVBoxLayout;
    layout->setSpacing(4);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString text =
        required ? label + QStringLiteral(" <span style='color:#ef4444; font-weight:bold;'>*</span>") : label;
    auto *caption = new QLabel(text);
    caption->setStyleSheet(
        QStringLiteral("font-size: 11px; font-weight: 600; color: #475569; text-transform: "
                       "uppercase; letter-spacing: 0.5px;"));
    layout->addWidget(caption);
    if (field) layout->addWidget(field);
    if (!hint.isEmpty()) {
        auto *hintLabel = new QLabel(hint);
        hintLabel->setStyleSheet(QStringLiteral("font-size: 11px; color: #94a3b8; font-style: italic;"));
        layout->addWidget(hintLabel);
    }
    return layout;
}

QWidget *makeFlowContainer(const QList<QWidget *> &widgets, QWidget *parent, int horizontalSpacing,
                           int verticalSpacing) {
    auto *container = new QWidget(parent);
    container->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    container->setMinimumWidth(80);
    auto *flow = new FlowLayout(container, 0, horizontalSpacing, verticalSpacing);
    for (QWidget *widget : widgets) {
        if (!widget) continue;
        if (qobject_cast<QPushButton *>(widget))
            widget->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        flow->addWidget(widget);
    }
    return container;
}

QTableView *makeRecordTable(QAbstractItemModel *model, const QString &objectName, QWidget *parent) {
    auto *table = new QTableView(parent);
    table->setObjectName(objectName);
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->hide();
    return table;
}

} // namespace quellora
