#include "ui/widgets/StyleKit.h"

#include "ui/widgets/FlowLayout.h"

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
    "QLabel.SidebarSection { color: #64748b; font-size: 11px; font-weight: 700; text-transform: uppercase; " \
    "letter-spacing: 0.6px; padding-top: 10px; padding-bottom: 2px; padding-left: 8px; }"
#define COLOURED_BUTTON_RULES                                                                                \
    BUTTON("SuccessButton", "")                                                                              \
    " { background-color: #059669; color: #ffffff; border: 1px solid #047857; }",                            \
        BUTTON("SuccessButton", ":hover") " { background-color: #047857; }",                                 \
        BUTTON("GoldButton",                                                                                 \
               "") " { background-color: #d97706; color: #ffffff; border: 1px solid #b45309; }",             \
        BUTTON("GoldButton", ":hover") " { background-color: #b45309; }",                                    \
        BUTTON("DangerButton",                                                                               \
               "") " { background-color: #dc2626; color: #ffffff; border: 1px solid #b91c1c; }",             \
        BUTTON("DangerButton", ":hover") " { background-color: #b91c1c; }"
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

const QString &lightSheet() {
    static const QString sheet = joinRules({
        "QMainWindow, QDialog { background-color: #ffffff; color: #0f172a; }",
        "QWidget { color: #0f172a; selection-background-color: #2563eb; selection-color: #ffffff; }",
        "QFrame#SidebarFrame { background-color: #ffffff; border-right: 1px solid #eaecf0; }",
        "QFrame#SidebarBrandCard { background-color: #ffffff; border: 1px solid #e2e8f0; border-radius: "
        "10px; }",
        SIDEBAR_SECTION_RULE,
        NAV("") " { background-color: transparent; color: #1e293b; text-align: left; padding: 8px 10px; "
                "border-radius: 8px; border: none; }",
        NAV(":hover") " { background-color: #f1f5f9; }",
        NAV(":checked") " { background-color: #2563eb; }",
        NAV(" QLabel") " { color: #1e293b; background: transparent; border: none; }",
        NAV(":hover QLabel") " { color: #0f172a; }",
        NAV(":checked QLabel") " { color: #ffffff; }",
        NAV(" QLabel#NavShortcut") " { font-size: 10px; font-weight: 700; color: #64748b; background: "
                                   "#f1f5f9; "
                                   "border: 1px solid #e2e8f0; border-radius: 4px; padding: 1px 5px; }",
        NAV(":checked QLabel#NavShortcut") " { color: #ffffff; background: #1d4ed8; border: 1px solid "
                                           "#3b82f6; }",
        SUBNAV("") " { background-color: transparent; color: #475569; text-align: left; padding: 5px 8px; "
                   "border-radius: 6px; border: none; }",
        SUBNAV(":hover") " { background-color: #f1f5f9; }",
        SUBNAV(":checked") " { background-color: #eff6ff; border-left: 3px solid #2563eb; }",
        "QFrame.ContentCard { background-color: #ffffff; border: 1px solid #e2e8f0; border-radius: 10px; }",
        "QFrame#TopHeaderBar { background-color: #ffffff; border-bottom: 1px solid #eaecf0; }",
        "QPushButton { background-color: #2563eb; color: #ffffff; border: none; border-radius: 6px; "
        "padding: 7px 14px; font-weight: 600; }",
        "QPushButton:hover { background-color: #1d4ed8; }",
        "QPushButton:pressed { background-color: #1e40af; }",
        BUTTON("SecondaryButton",
               "") " { background-color: #ffffff; color: #1e293b; border: 1px solid #cbd5e1; }",
        BUTTON("SecondaryButton", ":hover") " { background-color: #f8fafc; border-color: #94a3b8; }",
        COLOURED_BUTTON_RULES,
        EDITS("") " { background-color: #ffffff; color: #0f172a; border: 1px solid #cbd5e1; border-radius: "
                  "8px; "
                  "padding: 8px 12px; font-size: 13px; min-height: 22px; }",
        EDITS(":hover") " { border-color: #94a3b8; }",
        EDITS(":focus") " { border: 1.5px solid #2563eb; background-color: #ffffff; }",
        EDITS(":disabled") " { background-color: #f1f5f9; color: #94a3b8; border-color: #e2e8f0; }",
        "QComboBox { background-color: #ffffff; color: #0f172a; border: 1px solid #cbd5e1; border-radius: "
        "8px; "
        "padding: 7px 34px 7px 12px; font-size: 13px; min-height: 22px; }",
        "QComboBox:hover { border-color: #94a3b8; }",
        "QComboBox:focus, QComboBox:on { border: 1.5px solid #2563eb; }",
        COMBO_DROP_DOWN_RULE,
        "QComboBox::down-arrow { width: 0; height: 0; border-left: 5px solid transparent; border-right: 5px "
        "solid "
        "transparent; border-top: 5px solid #64748b; margin-right: 10px; }",
        "QComboBox::down-arrow:hover { border-top-color: #2563eb; }",
        "QComboBox QAbstractItemView { background-color: #ffffff; color: #0f172a; border: 1px solid #e2e8f0; "
        "border-radius: 8px; padding: 6px; selection-background-color: #eff6ff; selection-color: #1d4ed8; "
        "outline: none; font-size: 13px; }",
        COMBO_ITEM_RULE,
        "QComboBox QAbstractItemView::item:hover { background-color: #f1f5f9; color: #0f172a; }",
        "QComboBox QAbstractItemView::item:selected { background-color: #eff6ff; color: #1d4ed8; "
        "font-weight: 600; }",
        SPINS("") " { background-color: #ffffff; color: #0f172a; border: 1px solid #cbd5e1; border-radius: "
                  "8px; "
                  "padding: 7px 28px 7px 12px; font-size: 13px; min-height: 22px; }",
        SPINS(":hover") " { border-color: #94a3b8; }",
        SPINS(":focus") " { border: 1.5px solid #2563eb; }",
        SPINS("::up-button") " { subcontrol-origin: border; subcontrol-position: top right; width: 24px; "
                             "height: 16px; border: none; border-left: 1px solid #e2e8f0; border-bottom: 1px "
                             "solid "
                             "#e2e8f0; border-top-right-radius: 7px; background: #f8fafc; margin-right: 1px; "
                             "margin-top: 1px; }",
        SPINS("::up-button:hover") " { background: #e2e8f0; }",
        SPINS("::up-arrow") " { width: 0; height: 0; border-left: 4px solid transparent; border-right: 4px "
                            "solid "
                            "transparent; border-bottom: 4px solid #64748b; }",
        SPINS(
            "::down-button") " { subcontrol-origin: border; subcontrol-position: bottom right; width: 24px; "
                             "height: 16px; border: none; border-left: 1px solid #e2e8f0; "
                             "border-bottom-right-radius: 7px; background: #f8fafc; margin-right: 1px; "
                             "margin-bottom: 1px; }",
        SPINS("::down-button:hover") " { background: #e2e8f0; }",
        SPINS("::down-arrow") " { width: 0; height: 0; border-left: 4px solid transparent; border-right: 4px "
                              "solid "
                              "transparent; border-top: 4px solid #64748b; }",
        "QCheckBox { spacing: 8px; font-size: 13px; color: #334155; }",
        "QCheckBox::indicator { width: 18px; height: 18px; border: 1.5px solid #cbd5e1; border-radius: 4px; "
        "background: #ffffff; }",
        "QCheckBox::indicator:hover { border-color: #2563eb; }",
        "QCheckBox::indicator:checked { background-color: #2563eb; border-color: #2563eb; }",
        "QScrollBar:vertical { background: #f1f5f9; width: 8px; margin: 0; border-radius: 4px; }",
        "QScrollBar::handle:vertical { background: #cbd5e1; min-height: 24px; border-radius: 4px; }",
        "QScrollBar::handle:vertical:hover { background: #94a3b8; }",
        SCROLL_LINE_VERTICAL_RULE,
        "QScrollBar:horizontal { background: #f1f5f9; height: 8px; margin: 0; border-radius: 4px; }",
        "QScrollBar::handle:horizontal { background: #cbd5e1; min-width: 24px; border-radius: 4px; }",
        "QScrollBar::handle:horizontal:hover { background: #94a3b8; }",
        SCROLL_LINE_HORIZONTAL_RULE,
        "QTableWidget, QTableView { background-color: #ffffff; alternate-background-color: #f8fafc; "
        "border: 1px solid #e2e8f0; border-radius: 8px; gridline-color: #f1f5f9; }",
        "QHeaderView::section { background-color: #f8fafc; color: #475569; font-weight: 700; font-size: "
        "11px; "
        "text-transform: uppercase; padding: 7px 8px; border: none; border-bottom: 1px solid #e2e8f0; "
        "border-right: 1px solid #f1f5f9; }",
        "QStatusBar { background-color: #ffffff; color: #64748b; border-top: 1px solid #eaecf0; }",
        "QStatusBar QLabel { color: #64748b; font-size: 11px; font-weight: 500; }",
        "QTabWidget::pane { border: 1px solid #cbd5e1; border-radius: 8px; background: #ffffff; }",
        "QTabBar::tab { background: #f1f5f9; color: #475569; padding: 8px 16px; border-top-left-radius: 6px; "
        "border-top-right-radius: 6px; margin-right: 4px; font-weight: 600; }",
        "QTabBar::tab:selected { background: #2563eb; color: #ffffff; }",
    });
    return sheet;
}

const QString &darkSheet() {
    static const QString sheet = joinRules({
        "QMainWindow, QDialog { background-color: #0b0f19; color: #f8fafc; }",
        "QWidget { color: #f8fafc; selection-background-color: #0284c7; selection-color: #ffffff; }",
        "QFrame#SidebarFrame { background-color: #070a12; border-right: 1px solid #1e293b; }",
        "QFrame#SidebarBrandCard { background-color: #0e1422; border: 1px solid #1e293b; border-radius: "
        "10px; }",
        "QFrame#TopHeaderBar { background-color: #0e1422; border-bottom: 1px solid #1e293b; }",
        "QFrame#ProfileCard { background-color: #0e1422; border: 1px solid #1e293b; border-radius: 10px; }",
        SIDEBAR_SECTION_RULE,
        NAV("") " { background-color: transparent; color: #94a3b8; text-align: left; padding: 8px 10px; "
                "border-radius: 8px; font-size: 13px; font-weight: 600; border: none; }",
        NAV(":hover") " { background-color: #1e293b; color: #ffffff; }",
        NAV(":checked") " { background-color: #2563eb; color: #ffffff; }",
        SUBNAV("") " { background-color: transparent; color: #94a3b8; text-align: left; padding: 5px 8px; "
                   "border-radius: 6px; border: none; }",
        SUBNAV(":hover") " { background-color: #1e293b; }",
        SUBNAV(":checked") " { background-color: #1e293b; border-left: 3px solid #38bdf8; }",
        "QFrame.ContentCard, QFrame[class=\"ContentCard\"], QFrame#ContentCard, QFrame#FormSectionCard { "
        "background-color: #111827; border: 1px solid #1f2937; border-radius: 10px; }",
        "QFrame#FilterCard { background-color: #111827; border: 1px solid #1f2937; border-radius: 10px; }",
        "QFrame#BannerCard { background-color: #0f1f38; border: 1px solid #1e3a8a; border-left: 4.5px solid "
        "#38bdf8; border-radius: 10px; }",
        "QScrollArea { background-color: #0b0f19; border: none; }",
        "QScrollArea > QWidget > QWidget { background-color: #0b0f19; }",
        "QPushButton { background-color: #0284c7; color: #ffffff; border: none; border-radius: 6px; "
        "padding: 7px 14px; font-weight: 600; }",
        BUTTON("SecondaryButton",
               "") " { background-color: #1e293b; color: #e2e8f0; border: 1px solid #334155; }",
        BUTTON("SecondaryButton", ":hover") " { background-color: #334155; color: #ffffff; }",
        COLOURED_BUTTON_RULES,
        EDITS("") " { background-color: #1e293b; color: #f8fafc; border: 1px solid #334155; border-radius: "
                  "8px; "
                  "padding: 8px 12px; font-size: 13px; min-height: 22px; }",
        EDITS(":hover") " { border-color: #475569; }",
        EDITS(":focus") " { border: 1.5px solid #38bdf8; background-color: #0f172a; }",
        "QComboBox { background-color: #1e293b; color: #f8fafc; border: 1px solid #334155; border-radius: "
        "8px; "
        "padding: 7px 34px 7px 12px; font-size: 13px; min-height: 22px; }",
        "QComboBox:hover { border-color: #475569; }",
        "QComboBox:focus, QComboBox:on { border: 1.5px solid #38bdf8; }",
        COMBO_DROP_DOWN_RULE,
        "QComboBox::down-arrow { width: 0; height: 0; border-left: 5px solid transparent; border-right: 5px "
        "solid "
        "transparent; border-top: 5px solid #94a3b8; margin-right: 10px; }",
        "QComboBox::down-arrow:hover { border-top-color: #38bdf8; }",
        "QComboBox QAbstractItemView { background-color: #1e293b; color: #f8fafc; border: 1px solid #334155; "
        "border-radius: 8px; padding: 6px; selection-background-color: #0369a1; selection-color: #ffffff; "
        "outline: none; font-size: 13px; }",
        COMBO_ITEM_RULE,
        "QComboBox QAbstractItemView::item:hover { background-color: #334155; color: #ffffff; }",
        "QComboBox QAbstractItemView::item:selected { background-color: #0369a1; color: #ffffff; "
        "font-weight: 600; }",
        SPINS("") " { background-color: #1e293b; color: #f8fafc; border: 1px solid #334155; border-radius: "
                  "8px; "
                  "padding: 7px 28px 7px 12px; font-size: 13px; min-height: 22px; }",
        SPINS(":hover") " { border-color: #475569; }",
        SPINS(":focus") " { border: 1.5px solid #38bdf8; }",
        SPINS("::up-button") " { subcontrol-origin: border; subcontrol-position: top right; width: 24px; "
                             "height: 16px; border: none; border-left: 1px solid #334155; border-bottom: 1px "
                             "solid "
                             "#334155; border-top-right-radius: 7px; background: #0f172a; margin-right: 1px; "
                             "margin-top: 1px; }",
        SPINS("::up-button:hover") " { background: #334155; }",
        SPINS("::up-arrow") " { width: 0; height: 0; border-left: 4px solid transparent; border-right: 4px "
                            "solid "
                            "transparent; border-bottom: 4px solid #94a3b8; }",
        SPINS(
            "::down-button") " { subcontrol-origin: border; subcontrol-position: bottom right; width: 24px; "
                             "height: 16px; border: none; border-left: 1px solid #334155; "
                             "border-bottom-right-radius: 7px; background: #0f172a; margin-right: 1px; "
                             "margin-bottom: 1px; }",
        SPINS("::down-button:hover") " { background: #334155; }",
        SPINS("::down-arrow") " { width: 0; height: 0; border-left: 4px solid transparent; border-right: 4px "
                              "solid "
                              "transparent; border-top: 4px solid #94a3b8; }",
        "QScrollBar:vertical { background: #0f172a; width: 8px; margin: 0; border-radius: 4px; }",
        "QScrollBar::handle:vertical { background: #334155; min-height: 24px; border-radius: 4px; }",
        "QScrollBar::handle:vertical:hover { background: #475569; }",
        SCROLL_LINE_VERTICAL_RULE,
        "QScrollBar:horizontal { background: #0f172a; height: 8px; margin: 0; border-radius: 4px; }",
        "QScrollBar::handle:horizontal { background: #334155; min-width: 24px; border-radius: 4px; }",
        "QScrollBar::handle:horizontal:hover { background: #475569; }",
        SCROLL_LINE_HORIZONTAL_RULE,
        "QTableWidget, QTableView { background-color: #111827; alternate-background-color: #1e293b; "
        "border: 1px solid #1f2937; border-radius: 8px; gridline-color: #1f2937; color: #f8fafc; }",
        "QHeaderView::section { background-color: #050811; color: #38bdf8; font-weight: 700; padding: 8px "
        "10px; "
        "border: none; }",
        "QStatusBar { background-color: #050811; color: #94a3b8; }",
        "QStatusBar QLabel { color: #e2e8f0; }",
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

struct PaletteColours {
    const char *window, *windowText, *base, *alternateBase, *toolTipBase, *toolTipText, *text, *button,
        *buttonText, *brightText, *link, *highlight, *highlightedText, *disabledText, *disabledButtonText;
};

constexpr PaletteColours kLightColours{"#f8fafc", "#0f172a", "#ffffff", "#f8fafc", "#ffffff",
                                       "#0f172a", "#0f172a", "#ffffff", "#1e293b", "#ff0000",
                                       "#2563eb", "#2563eb", "#ffffff", "#94a3b8", "#94a3b8"};
constexpr PaletteColours kDarkColours{"#0b0f19", "#f8fafc", "#111827", "#161f30", "#1e293b",
                                      "#f8fafc", "#f8fafc", "#1e293b", "#f8fafc", "#ff0000",
                                      "#38bdf8", "#0284c7", "#ffffff", "#64748b", "#64748b"};

QPalette paletteFrom(const PaletteColours &c) {
    QPalette palette;
    const auto set = [&palette](QPalette::ColorRole role, const char *colour) {
        palette.setBrush(QPalette::All, role, QColor(QLatin1String(colour)));
    };
    set(QPalette::Window, c.window);
    set(QPalette::WindowText, c.windowText);
    set(QPalette::Base, c.base);
    set(QPalette::AlternateBase, c.alternateBase);
    set(QPalette::ToolTipBase, c.toolTipBase);
    set(QPalette::ToolTipText, c.toolTipText);
    set(QPalette::Text, c.text);
    set(QPalette::Button, c.button);
    set(QPalette::ButtonText, c.buttonText);
    set(QPalette::BrightText, c.brightText);
    set(QPalette::Link, c.link);
    set(QPalette::Highlight, c.highlight);
    set(QPalette::HighlightedText, c.highlightedText);
    palette.setBrush(QPalette::Disabled, QPalette::Text, QColor(QLatin1String(c.disabledText)));
    palette.setBrush(QPalette::Disabled, QPalette::ButtonText, QColor(QLatin1String(c.disabledButtonText)));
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
    app->setPalette(paletteFrom(dark ? kDarkColours : kLightColours));
    app->setStyleSheet(dark ? darkSheet() : lightSheet());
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
