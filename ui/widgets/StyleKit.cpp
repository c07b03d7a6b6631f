/*
 * Builds the look of the whole application from a style sheet, a palette and bundled fonts, and
 * offers builders for dialogs, cards, form fields, tables and buttons that match it. Rule texts
 * with @name colours are joined for each theme, followed by the rules both share, and expanded
 * once into finished sheets. applyTheme then sets style, font, palette and sheet in that order.
 * Widgets are tagged with properties such as role, tone, ink and class, which the selectors match;
 * a tag changed after a widget was drawn needs a restyle. The globals hold the chosen theme and
 * the font families.
 */
#include "ui/widgets/StyleKit.h"

#include "ui/widgets/CardReading.h"
#include "ui/widgets/ChosenRow.h"
#include "ui/widgets/FlowLayout.h"
#include "ui/widgets/FormGuards.h"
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
#include <QStyle>
#include <QStyleFactory>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace quellora {

namespace {

// Written by applyTheme and read by isDarkTheme. It is false until a theme is applied, so light is
// the answer before then.
bool g_darkTheme = false;
// Raised at the first call of loadApplicationFonts and not lowered again, so the font files are
// tried once in the life of the process.
bool g_fontsLoaded = false;
// This and g_uiFamily are empty until loadApplicationFonts has run, so read them through
// iconFontFamily and uiFontFamily, or after calling the loader as applyTheme does. Afterwards
// neither is empty, because a fixed family name stands in for a file that gives none.
QString g_iconFamily;
QString g_uiFamily;

// Ends each rule with a newline, so "a" and "b" become "a\nb\n". The rules are read as Latin-1,
// one byte to a character: an accented letter or a symbol typed into a rule and saved as UTF-8
// would come out as two or more wrong characters, so keep the rules to ASCII.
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
// The suffix is repeated after each selector of the list, because a state or a descendant belongs
// to the one selector it follows. SUBNAV(":hover") reads QPushButton[class="SubNavButton"]:hover,
// QPushButton.SubNavButton:hover.
#define SUBNAV(suffix) "QPushButton[class=\"SubNavButton\"]" suffix ", QPushButton.SubNavButton" suffix
// cls must be a string literal, since the compiler joins the pieces: BUTTON("GoldButton",
// ":hover") becomes QPushButton[class="GoldButton"]:hover, QPushButton.GoldButton:hover. The name
// is the one makeStyledButton stores in the widget's class property, so the two must be spelled
// alike.
#define BUTTON(cls, suffix) "QPushButton[class=\"" cls "\"]" suffix ", QPushButton." cls suffix
// EDITS(":focus") reads QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus. Were the state
// written once at the end, it would bind to the last selector alone and the other two kinds of
// field would wear the focus look at all times.
#define EDITS(suffix) "QLineEdit" suffix ", QTextEdit" suffix ", QPlainTextEdit" suffix
// The suffix may also name a part of the box together with that part's state:
// SPINS("::up-button:hover") lights the step button under the pointer in whole number, decimal and
// date boxes alike.
#define SPINS(suffix) "QSpinBox" suffix ", QDoubleSpinBox" suffix ", QDateEdit" suffix

// Rules both sheets hold word for word.
#define SIDEBAR_SECTION_RULE                                                                                 \
    "QLabel.SidebarSection { color: @section-ink; font-size: 11px; font-weight: 700; text-transform: "       \
    "uppercase; "                                                                                            \
    "letter-spacing: 0.6px; padding-top: 10px; padding-bottom: 2px; padding-left: 8px; }"
// The base style marks the focused button in the selection colour, which is the button's own
// colour in both themes: a ring of the button's ink marks it instead.
#define FOCUS_RING_RULES                                                                                     \
    "QPushButton:focus { outline: 2px solid @on-accent; outline-radius: 4px; }",                             \
        BUTTON("SecondaryButton", ":focus") " { outline-color: @secondary-ink; }"
// Each class has a resting look and a hover that changes the ground alone, while ink and edge stay
// from the first rule. The edge already has the deep shade the ground turns to, so under the
// pointer the button is one colour to its rim. The commas between the literals make six entries in
// the list joinRules takes. BUTTON is expanded where this macro is used, not here, so it must stay
// defined until both sheets are written.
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
// The strip is 32px wide and the box keeps 34px of padding at its right (see
// COMBO_AND_SPIN_RULES), so a long choice ends before the arrow; change one with the other. The
// ground is transparent and the right corners have the box's own 8px radius, so the field's colour
// shows through and no square corner lies over the rounded edge.
#define COMBO_DROP_DOWN_RULE                                                                                 \
    "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top right; width: 32px; "       \
    "border-left: none; border-top-right-radius: 8px; border-bottom-right-radius: 8px; background: "         \
    "transparent; }"
// The text field of an editable combo box sits inside the box's own padding; the field rules of a
// line edit (its padding, height and border) would push its text onto the box's bottom edge.
#define COMBO_EDIT_RULE                                                                                      \
    "QComboBox QLineEdit, QComboBox QLineEdit:hover, QComboBox QLineEdit:focus, QComboBox "                  \
    "QLineEdit:disabled { padding: 0; margin: 0; border: none; border-radius: 0; min-height: 0; "            \
    "background: transparent; }"
// A style sheet cannot draw a triangle from borders: such a rule paints one grey bar whichever way
// it points. The arrows are pictures in each theme's arrow and focus colours (see ThemeTokens).
#define ARROW_IMAGE(name) "image: url(:/assets/icons/arrows/" name ".svg);"
// The tick is for a filled box: the rules that use it also give the checked indicator a coloured
// ground, in the light sheet's check boxes and in the paperCheck role.
#define CHECK_IMAGE "image: url(:/assets/icons/check-white.svg);"
// theme is a part of the picture's file name: "light" shows down-light.svg and, for a combo box
// arrow under the pointer, down-hover-light.svg. selector narrows the rules to one form and must
// end in a space, so that what follows means a box inside that form; an empty one reaches the
// whole application. It stands before each selector of a list, or the later ones would escape the
// form. The hover rule names a picture only and keeps the size from the rule before it.
#define ARROW_RULES(theme, selector)                                                                         \
    selector "QComboBox::down-arrow { " ARROW_IMAGE("down-" theme) " width: 10px; height: 6px; "             \
                                                                   "margin-right: 10px; }",                  \
        selector "QComboBox::down-arrow:hover { " ARROW_IMAGE("down-hover-" theme) " }",                     \
        selector "QSpinBox::up-arrow, " selector "QDoubleSpinBox::up-arrow, " selector                       \
                 "QDateEdit::up-arrow { " ARROW_IMAGE("up-" theme) " width: 8px; height: 5px; }",            \
        selector "QSpinBox::down-arrow, " selector "QDoubleSpinBox::down-arrow, " selector                   \
                 "QDateEdit::down-arrow { " ARROW_IMAGE("down-" theme) " width: 8px; height: 5px; }"
// Holds the box of a popup row only. The rules for a row under the pointer or selected stand in
// COMBO_AND_SPIN_RULES and set colours and weight, so a row keeps its height and corners as the
// highlight moves over it.
#define COMBO_ITEM_RULE                                                                                      \
    "QComboBox QAbstractItemView::item { min-height: 28px; padding: 5px 10px; border-radius: 6px; }"
// Gives the step buttons at both ends of an upright bar no length, so the bar is track and handle
// alone.
#define SCROLL_LINE_VERTICAL_RULE                                                                            \
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
// The same for a bar lying down, where the length of the step buttons is their width and not their
// height.
#define SCROLL_LINE_HORIZONTAL_RULE                                                                          \
    "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0px; }"

// Rules both sheets hold alike, their colours taken from each theme's tokens.
#define WINDOW_RULES                                                                                         \
    "QMainWindow, QDialog { background-color: @window; color: @ink; }",                                      \
        "QWidget { color: @ink; selection-background-color: @selection; selection-color: @on-accent; }",     \
        "QFrame#SidebarFrame { background-color: @sidebar; border-right: 1px solid @chrome-edge; }",         \
        "QFrame#SidebarBrandCard { background-color: @brand-card; border: 1px solid @card-edge; "            \
        "border-radius: 10px; }"
// Order matters here: hover and focus weigh the same, so the later rule wins and a field being
// typed in keeps its focus edge under the pointer. Hover changes the edge's colour only, while
// focus sets the whole border and a ground of its own. The text field inside an editable combo box
// matches QLineEdit too; COMBO_EDIT_RULE puts it right, as its selector of two parts outweighs
// these.
#define FIELD_RULES                                                                                          \
    EDITS("")                                                                                                \
    " { background-color: @field; color: @ink; border: 1px solid @field-edge; border-radius: "               \
    "8px; "                                                                                                  \
    "padding: 8px 12px; font-size: 13px; min-height: 22px; }",                                               \
        EDITS(":hover") " { border-color: @field-hover-edge; }",                                             \
        EDITS(":focus") " { border: 1.5px solid @focus; background-color: @field-focus; }"
// The right padding keeps text clear of the controls laid over the box: 34px beside the 32px arrow
// strip of a combo box, 28px beside the 24px step buttons of a spin box and their 1px margin.
// QComboBox:on is the box while its popup is open, so it keeps the focus edge while the list is in
// use. In the popup the selected rule follows the hover rule at equal weight, so the selected row
// stays marked under the pointer.
#define COMBO_AND_SPIN_RULES                                                                                 \
    "QComboBox { background-color: @field; color: @ink; border: 1px solid @field-edge; border-radius: "      \
    "8px; "                                                                                                  \
    "padding: 7px 34px 7px 12px; font-size: 13px; min-height: 22px; }",                                      \
        "QComboBox:hover { border-color: @field-hover-edge; }",                                              \
        "QComboBox:focus, QComboBox:on { border: 1.5px solid @focus; }", COMBO_DROP_DOWN_RULE,               \
        COMBO_EDIT_RULE,                                                                                     \
        "QComboBox QAbstractItemView { background-color: @popup; color: @ink; border: 1px solid "            \
        "@popup-edge; "                                                                                      \
        "border-radius: 8px; padding: 6px; selection-background-color: @popup-selection; selection-color: "  \
        "@popup-selection-ink; "                                                                             \
        "outline: none; font-size: 13px; }",                                                                 \
        COMBO_ITEM_RULE,                                                                                     \
        "QComboBox QAbstractItemView::item:hover { background-color: @popup-hover; color: "                  \
        "@popup-hover-ink; "                                                                                 \
        "}",                                                                                                 \
        "QComboBox QAbstractItemView::item:selected { background-color: @popup-selection; color: "           \
        "@popup-selection-ink; "                                                                             \
        "font-weight: 600; }",                                                                               \
        SPINS("") " { background-color: @field; color: @ink; border: 1px solid @field-edge; border-radius: " \
                  "8px; "                                                                                    \
                  "padding: 7px 28px 7px 12px; font-size: 13px; min-height: 22px; }",                        \
        SPINS(":hover") " { border-color: @field-hover-edge; }",                                             \
        SPINS(":focus") " { border: 1.5px solid @focus; }",                                                  \
        SPINS("::up-button") " { subcontrol-origin: border; subcontrol-position: top right; width: 24px; "   \
                             "height: 16px; border: none; border-left: 1px solid @spin-button-edge; "        \
                             "border-bottom: 1px "                                                           \
                             "solid "                                                                        \
                             "@spin-button-edge; border-top-right-radius: 7px; background: @spin-button; "   \
                             "margin-right: 1px; "                                                           \
                             "margin-top: 1px; }",                                                           \
        SPINS("::up-button:hover") " { background: @spin-button-hover; }",                                   \
        SPINS("::down-button") " { subcontrol-origin: border; subcontrol-position: bottom right; width: "    \
                               "24px; "                                                                      \
                               "height: 16px; border: none; border-left: 1px solid @spin-button-edge; "      \
                               "border-bottom-right-radius: 7px; background: @spin-button; margin-right: "   \
                               "1px; "                                                                       \
                               "margin-bottom: 1px; }",                                                      \
        SPINS("::down-button:hover") " { background: @spin-button-hover; }"
// Upright and lying bars mirror each other, width for height. The 4px radius is half of the 8px
// thickness, which rounds the ends of the handle fully, so change the two together. The least
// length of 24px stops the handle shrinking with a very long list until it is too short to take
// hold of.
#define SCROLL_BAR_RULES                                                                                     \
    "QScrollBar:vertical { background: @scroll-track; width: 8px; margin: 0; border-radius: 4px; }",         \
        "QScrollBar::handle:vertical { background: @scroll-handle; min-height: 24px; border-radius: 4px; }", \
        "QScrollBar::handle:vertical:hover { background: @scroll-handle-hover; }",                           \
        SCROLL_LINE_VERTICAL_RULE,                                                                           \
        "QScrollBar:horizontal { background: @scroll-track; height: 8px; margin: 0; border-radius: 4px; }",  \
        "QScrollBar::handle:horizontal { background: @scroll-handle; min-width: 24px; border-radius: 4px; "  \
        "}",                                                                                                 \
        "QScrollBar::handle:horizontal:hover { background: @scroll-handle-hover; }",                         \
        SCROLL_LINE_HORIZONTAL_RULE

// The rules of the light theme alone, colours named by their tokens.
const QString &lightRules() {
    // Joined at the first call and kept, with the colours still as @names. Between rules of equal
    // weight the later one wins, so order counts: NAV(":checked") stands after NAV(":hover"), and
    // the button of the page shown keeps its active ground under the pointer; SUBNAV follows the
    // same order. QPushButton:pressed weighs as much as QPushButton[class="SecondaryButton"], so
    // the classed buttons stand below the plain ones.
    static const QString sheet = joinRules({
        WINDOW_RULES,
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
        FOCUS_RING_RULES,
        COLOURED_BUTTON_RULES,
        FIELD_RULES,
        EDITS(":disabled") " { background-color: @field-disabled; color: @disabled-ink; border-color: "
                           "@disabled-edge; }",
        COMBO_AND_SPIN_RULES,
        ARROW_RULES("light", ""),
        "QCheckBox { spacing: 8px; font-size: 13px; color: @check-ink; }",
        "QCheckBox::indicator { width: 18px; height: 18px; border: 1.5px solid @field-edge; border-radius: "
        "4px; "
        "background: @field; }",
        "QCheckBox::indicator:hover { border-color: @focus; }",
        // A filled indicator hides the style's own tick, so the rule draws one.
        "QCheckBox::indicator:checked { background-color: @selection; border-color: @selection; " CHECK_IMAGE
        " }",
        SCROLL_BAR_RULES,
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
    // The token names are mostly those of the light sheet, and applicationSheet has them filled
    // with dark colours. What differs here is which widgets get a ground: more cards are named,
    // and scroll areas too. QScrollArea > QWidget > QWidget reaches the widget a scroll area
    // shows, since the viewport is the area's child and the content is the viewport's child; the
    // two child steps keep the colour off widgets deeper inside. NAV and SUBNAV keep hover before
    // checked, as in the light sheet.
    static const QString sheet = joinRules({
        WINDOW_RULES,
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
        FOCUS_RING_RULES,
        COLOURED_BUTTON_RULES,
        FIELD_RULES,
        COMBO_AND_SPIN_RULES,
        ARROW_RULES("dark", ""),
        SCROLL_BAR_RULES,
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
#undef COMBO_EDIT_RULE
#undef SCROLL_LINE_VERTICAL_RULE
#undef SCROLL_LINE_HORIZONTAL_RULE
#undef WINDOW_RULES
#undef FIELD_RULES
#undef COMBO_AND_SPIN_RULES
#undef SCROLL_BAR_RULES

// A lesson card of the timetable in one subject tone: its ground, edges and title in that
// tone's colours, and its room badge edged in the tone.
#define LESSON_TONE_RULES(tone)                                                                              \
    "QFrame[role=\"lessonCard\"][tone=\"" tone "\"] { background-color: @lesson-" tone                       \
    "; border: 1px solid @lesson-" tone "-edge; border-left: 4.5px solid @lesson-" tone                      \
    "-accent; border-radius: 8px; margin: 3px; }",                                                           \
        "QFrame[role=\"lessonCard\"][tone=\"" tone "\"]:hover { background-color: @lesson-hover; border: "   \
        "1.5px solid @lesson-" tone "-accent; }",                                                            \
        "QFrame[role=\"lessonCard\"][tone=\"" tone                                                           \
        "\"] QLabel[role=\"lessonSubject\"] { color: @lesson-" tone "-ink; }",                               \
        "QFrame[role=\"lessonCard\"][tone=\"" tone "\"] QLabel[role=\"lessonRoom\"] { border-color: "        \
        "@lesson-" tone "-edge; }"

// Rules both themes share, after each theme's own: the looks widgets ask for by their "role",
// "tone" and "active" properties instead of colours of their own.
const QString &roleRules() {
    // Follows either theme's own rules in the sheet, so at equal weight a rule here wins. A tone
    // adds one attribute to its role's selector and so outweighs the general look:
    // QLabel[role="chip"] sets the box, and the same with [tone="ok"] changes the colours alone.
    // The names must match, letter for letter, what setStyleRole, setStyleTone, setStyleInk and
    // setStyleFlag store. This one text is expanded for both themes, so a colour that differs
    // between them has to be a token. Add new looks above the closing disabled rule.
    static const QString sheet = joinRules({
        // The sidebar's brand, profile card and its buttons.
        "QFrame[role=\"logoTile\"] { background: @logo-tile; border-radius: 8px; }",
        "QLabel[role=\"brandName\"] { font-size: 13px; font-weight: 700; color: @ink; }",
        "QLabel[role=\"brandRole\"] { font-size: 11px; font-weight: 600; color: @brand-role; }",
        "QFrame[role=\"profileCard\"] { background: @brand-card; border: 1px solid @card-edge; "
        "border-radius: 10px; }",
        "QLabel[role=\"avatar\"] { background: @avatar; color: @on-accent; font-weight: 700; font-size: "
        "11px; "
        "border-radius: 16px; border: none; }",
        "QLabel[role=\"profileName\"] { font-size: 11px; font-weight: 700; color: @ink; border: none; }",
        "QLabel[role=\"profileRole\"] { font-size: 10px; color: @ink-soft; border: none; }",
        "QPushButton[role=\"toolButton\"] { background: @tool-button; border: 1px solid @tool-button-edge; "
        "border-radius: 6px; color: @tool-button-ink; padding: 0; }",
        "QPushButton[role=\"toolButton\"][tone=\"accent\"] { color: @tool-button-accent; }",
        "QPushButton[role=\"themeButton\"] { background: @theme-button; border: 1px solid "
        "@theme-button-edge; "
        "border-radius: 6px; color: @theme-button-ink; padding: 0; }",
        // The side menu: a group and its labels, then a fold-out entry and its labels, as the
        // page shown now marks them "active".
        "QPushButton#NavBtn[active=\"true\"] { background-color: @nav-active; border: none; border-radius: "
        "8px; "
        "text-align: left; padding: 6px 10px; }",
        "QPushButton#NavBtn[active=\"true\"]:hover { background-color: @nav-active-deep; }",
        "QPushButton#NavBtn[active=\"false\"] { background-color: transparent; border: none; border-radius: "
        "8px; "
        "text-align: left; padding: 6px 10px; }",
        "QPushButton#NavBtn[active=\"false\"]:hover { background-color: @nav-hover; }",
        "QPushButton#NavBtn QLabel[role=\"navIcon\"] { color: @nav-icon; background: transparent; border: "
        "none; "
        "font-size: 13px; }",
        "QPushButton#NavBtn QLabel[role=\"navTitle\"] { color: @nav-title; font-weight: 500; font-size: "
        "12px; "
        "background: transparent; border: none; }",
        "QPushButton#NavBtn QLabel#NavShortcut[active=\"false\"] { color: @badge-ink; background: @badge; "
        "border: 1px solid @badge-edge; border-radius: 4px; padding: 1px 5px; font-weight: 700; font-size: "
        "10px; }",
        "QPushButton#NavBtn QLabel[role=\"navChevron\"] { color: @nav-chevron; background: transparent; "
        "border: "
        "none; }",
        "QPushButton#NavBtn QLabel[role=\"navIcon\"][active=\"true\"], QPushButton#NavBtn "
        "QLabel[role=\"navChevron\"][active=\"true\"] { color: @on-accent; }",
        "QPushButton#NavBtn QLabel[role=\"navTitle\"][active=\"true\"] { color: @on-accent; font-weight: "
        "700; }",
        "QPushButton#NavBtn QLabel#NavShortcut[active=\"true\"] { color: @on-accent; background: "
        "@nav-active-deep; "
        "border: 1px solid @nav-active-edge; border-radius: 4px; padding: 1px 5px; font-weight: 700; "
        "font-size: "
        "10px; }",
        "QPushButton[class=\"SubNavButton\"][active=\"true\"] { background-color: @subnav-active; border: "
        "none; "
        "border-left: 3px solid @subnav-marker; border-radius: 6px; text-align: left; padding: 5px 8px; }",
        "QPushButton[class=\"SubNavButton\"][active=\"false\"] { background-color: transparent; border: "
        "none; "
        "border-radius: 6px; text-align: left; padding: 5px 8px; }",
        "QPushButton[class=\"SubNavButton\"][active=\"false\"]:hover { background-color: @nav-hover; }",
        "QLabel[role=\"subNavBullet\"] { color: @subnav-bullet; font-size: 10px; background: transparent; "
        "border: none; }",
        "QLabel[role=\"subNavBullet\"][active=\"true\"] { color: @subnav-marker; font-weight: bold; }",
        "QLabel[role=\"subNavText\"] { color: @subnav-ink; font-weight: 500; font-size: 11px; background: "
        "transparent; border: none; }",
        "QLabel[role=\"subNavText\"][active=\"true\"] { color: @subnav-active-ink; font-weight: 700; }",
        // The header bar: the menu button, the breadcrumb, its chips and its one action.
        "QPushButton[role=\"collapse\"] { background: @tool-button; color: @tool-button-strong-ink; border: "
        "1px "
        "solid @tool-button-edge; border-radius: 6px; font-weight: 700; padding: 0; }",
        "QPushButton[role=\"collapse\"]:hover { background: @tool-button-hover; color: "
        "@tool-button-hover-ink; }",
        "QLabel[role=\"breadcrumb\"] { font-size: 16px; font-weight: 800; color: @ink; }",
        "QLabel[role=\"chip\"], QPushButton[role=\"chip\"] { background: @chip; color: @chip-ink; border: "
        "1px "
        "solid @chip-edge; border-radius: 14px; padding: 4px 10px; font-size: 11px; }",
        "QPushButton[role=\"chip\"] { padding: 4px 12px; }",
        "QLabel[role=\"chip\"][tone=\"ok\"] { background: @ok-chip; color: @ok-chip-ink; border-color: "
        "@ok-chip-edge; }",
        "QLabel[role=\"chip\"][tone=\"info\"] { background: @info-chip; color: @info-chip-ink; border-color: "
        "@info-chip-edge; }",
        "QPushButton[role=\"chip\"][tone=\"warning\"] { background: @warning-chip; color: @warning-chip-ink; "
        "border-color: @warning-chip-edge; padding: 4px 10px; font-weight: 700; }",
        "QLabel[role=\"chip\"][tone=\"danger\"] { background: @danger-chip; color: @danger-chip-ink; "
        "border-color: "
        "@danger-chip-edge; font-weight: 700; border-radius: 6px; padding: 6px 14px; }",
        "QListView[role=\"activityList\"] { background-color: @activity-list; color: @activity-list-ink; "
        "border: 1px "
        "solid @activity-list-edge; border-radius: 8px; padding: 12px; font-family: monospace; font-size: "
        "12px; }",
        "QListView[role=\"activityList\"]::item { padding: 6px 4px; border-bottom: 1px solid "
        "@activity-list-edge; }",
        "QListView[role=\"activityList\"]::item:hover { background-color: @activity-list-edge; color: "
        "@activity-list-hover-ink; }",
        "QPushButton[role=\"headerAction\"] { background: @success; color: @on-accent; border: none; "
        "border-radius: 6px; padding: 6px 14px; font-size: 12px; }",
        // Pages: their titles, quiet lines and the notice of a part not built yet.
        "QLabel[role=\"pageTitle\"] { font-size: 20px; font-weight: 800; color: @page-title; }",
        "QLabel[role=\"pageSubtitle\"] { font-size: 12px; font-weight: 500; color: @muted; background: "
        "transparent; }",
        "QPushButton[role=\"primaryAction\"] { background-color: @primary-action; color: @on-accent; "
        "font-weight: 700; font-size: 13px; padding: 7px 16px; border-radius: 6px; }",
        "QPushButton[role=\"primaryAction\"]:hover { background-color: @primary-action-hover; }",
        "QPushButton[role=\"tealAction\"] { background-color: @teal-action; color: @on-accent; "
        "font-weight: 700; }",
        "QPushButton[role=\"tealAction\"]:hover { background-color: @teal-action-hover; }",
        "QPushButton[role=\"indigoAction\"] { background-color: @indigo-action; color: @on-accent; "
        "font-weight: 700; }",
        "QPushButton[role=\"indigoAction\"]:hover { background-color: @indigo-action-hover; }",
        "QPushButton[role=\"greyAction\"] { background-color: @grey-action; color: @grey-action-ink; "
        "border: 1px solid @grey-action-edge; }",
        "QPushButton[role=\"printAction\"] { background: @primary-action; color: @on-accent; font-weight: "
        "700; "
        "padding: 6px 14px; border-radius: 6px; }",
        "QPushButton[role=\"scopeBadge\"] { background: @scope-badge; color: @scope-badge-ink; border: 1.5px "
        "solid @scope-badge-edge; border-radius: 6px; padding: 6px 14px; font-size: 12px; font-weight: 700; "
        "}",
        // The report studio: its badges, the desk under the document, the editor and its cards.
        "QLabel[role=\"studioBadge\"] { padding: 6px 12px; border-radius: 6px; font-weight: 700; font-size: "
        "11px; }",
        "QLabel[role=\"studioBadge\"][tone=\"ok\"] { background: @studio-ready; color: @studio-ready-ink; }",
        "QLabel[role=\"studioBadge\"][tone=\"info\"] { background: @studio-engine; color: "
        "@studio-engine-ink; }",
        "QLabel[role=\"studioBadge\"][tone=\"scope\"] { background: @scope-badge; color: @scope-badge-ink; "
        "border: 1px solid @scope-badge-edge; }",
        "QScrollArea[role=\"studioPreview\"] { background-color: @studio-desk; border-radius: 8px; }",
        "QScrollArea[role=\"studioEditor\"] { background-color: @studio-editor; border: none; }",
        "QWidget#visualEditorContent { background-color: "
        "@studio-editor; }",
        "QFrame[role=\"studioActionBar\"] { background-color: @content-card; border: 1px solid "
        "@content-card-edge; border-radius: 8px; padding: 6px; }",
        "QFrame[role=\"studioCard\"] { background-color: @content-card; border: 1px solid "
        "@content-card-edge; "
        "border-radius: 8px; padding: 12px; }",
        "QLabel[role=\"studioHeading\"] { font-size: 14px; font-weight: 800; color: @page-title; }",
        "QLabel[role=\"studioHint\"] { font-size: 11px; color: @muted; }",
        "QLabel[role=\"studioNote\"] { font-size: 11px; color: @studio-note-ink; font-weight: 700; }",
        "QLabel[role=\"note\"] { background: @note; color: @note-deep-ink; border: 1px solid @note-edge; "
        "border-radius: 8px; padding: 10px; font-size: 12px; }",
        "QLabel[role=\"resultBox\"] { background: @result-box; border: 1px solid @result-box-edge; "
        "border-radius: 8px; padding: 10px; font-weight: 700; color: @result-box-ink; }",
        // The finance page's receipt-printer banner and its mobile-money button. Both states of the
        // banner keep one box, so a change of state changes colours only, never the layout.
        "QLabel[role=\"printerBanner\"] { border: 1px solid transparent; border-radius: 8px; padding: 8px "
        "12px; font-size: 12px; font-weight: 600; }",
        "QLabel[role=\"printerBanner\"][ready=\"true\"] { background: @printer-ready; color: "
        "@printer-ready-ink; border-color: @printer-ready-edge; }",
        "QLabel[role=\"printerBanner\"][ready=\"false\"] { background: @printer-missing; color: "
        "@printer-missing-ink; border-color: @printer-missing-edge; }",
        "QPushButton[role=\"mpesaAction\"] { background-color: @mpesa-action; color: @on-accent; "
        "font-weight: bold; font-size: 13px; }",
        "QPushButton[role=\"mpesaAction\"]:hover { background-color: @mpesa-action-hover; }",
        // The store's summary line: red while any item is at or below its reorder level.
        "QLabel[role=\"storeSummary\"] { border: 1px solid transparent; border-radius: 8px; padding: 10px "
        "14px; font-weight: 700; font-size: 13px; }",
        "QLabel[role=\"storeSummary\"][low=\"true\"] { background: @summary-red; color: @summary-red-ink; "
        "border-color: @summary-red-edge; }",
        "QLabel[role=\"storeSummary\"][low=\"false\"] { background: @summary-teal; color: "
        "@summary-teal-ink; border-color: @summary-teal-edge; }",
        // The expenses tab's cashbook position: a blue information banner in either theme.
        "QLabel[role=\"cashbookPosition\"] { background: @summary-blue; color: @summary-blue-ink; "
        "border: 1px solid @summary-blue-edge; border-radius: 8px; padding: 8px 12px; font-size: 13px; "
        "font-weight: bold; }",
        // The hardware page's device summary and its portal card.
        // The dashboard page and its figure cards.
        "QScrollArea[role=\"dashboardScroll\"] { background-color: @dashboard-ground; border: none; }",
        "QWidget[role=\"dashboardContent\"] { background-color: @dashboard-ground; }",
        "QLabel[role=\"dashboardTitle\"] { font-size: 20px; font-weight: 800; color: @ink; }",
        "QLabel[role=\"dashboardSubtitle\"] { font-size: 12px; color: @dashboard-subtitle; }",
        "QLabel[role=\"teacherPanelTitle\"] { font-size: 14px; font-weight: 800; color: @ink; }",
        "QLabel[role=\"dutyChip\"] { background: @warning-chip; color: @warning-chip-ink; font-weight: 700; "
        "font-size: 11px; padding: 5px 12px; border-radius: 6px; }",
        // The exam analyzer's headline cards.
        "QFrame[role=\"examKpiCard\"] { background: @exam-card; border: 1px solid @exam-card-edge; "
        "border-left: 5px solid @exam-card-edge; border-radius: 8px; }",
        "QFrame[role=\"examKpiCard\"][tone=\"green\"] { border-left: 5px solid @exam-accent-green; }",
        "QFrame[role=\"examKpiCard\"][tone=\"sky\"] { border-left: 5px solid @exam-accent-sky; }",
        "QFrame[role=\"examKpiCard\"][tone=\"teal\"] { border-left: 5px solid @exam-accent-teal; }",
        "QFrame[role=\"examKpiCard\"][tone=\"amber\"] { border-left: 5px solid @exam-accent-amber; }",
        "QFrame[role=\"examKpiCard\"][tone=\"violet\"] { border-left: 5px solid @exam-accent-violet; }",
        "QLabel[role=\"examKpiTitle\"] { font-size: 10px; font-weight: 800; color: @exam-card-title; border: "
        "none; background: transparent; }",
        "QLabel[role=\"examKpiValue\"] { font-size: 15px; font-weight: 800; color: @exam-card-value; border: "
        "none; background: transparent; }",
        // The question paper builder and the AI key tab.
        "QLabel[role=\"examAiLine\"] { background: @exam-ai-line; border: 1px solid @exam-ai-line-edge; "
        "border-radius: 6px; padding: 7px 10px; color: @exam-ai-line-ink; font-weight: 700; "
        "font-size: 11px; }",
        "QLabel[role=\"examAiStatus\"] { background: @exam-ai-status; "
        "border: 1px solid @exam-ai-status-edge; border-radius: 6px; padding: 8px 10px; "
        "color: @exam-ai-status-ink; font-weight: 700; }",
        // Settings that could not be read are no green "active" band.
        "QLabel[role=\"examAiLine\"][tone=\"danger\"], QLabel[role=\"examAiStatus\"][tone=\"danger\"] { "
        "background: @danger-chip; color: @danger-chip-ink; border-color: @danger-chip-edge; }",
        "QPlainTextEdit[role=\"examLatexView\"] { font-family: monospace; font-size: 11px; }",
        "QFrame[role=\"kpiTile\"] { background-color: @content-card; border: 1.5px solid @content-card-edge; "
        "border-radius: 12px; }",
        "QLabel[role=\"kpiCaption\"] { color: @section-ink; border: none; letter-spacing: 0.5px; background: "
        "transparent; }",
        "QLabel[role=\"kpiValue\"] { color: @ink; border: none; font-weight: 800; background: transparent; }",
        "QLabel[role=\"kpiSubtitle\"] { color: @section-ink; border: none; background: transparent; }",
        "QFrame[role=\"kpiTile\"][tone=\"blue\"]:hover { background-color: @tile-hover; border: 1.5px solid "
        "@tile-blue-edge; }",
        "QLabel[role=\"kpiIcon\"][tone=\"blue\"] { background-color: @tile-blue-soft; color: @tile-blue-ink; "
        "border-radius: 8px; border: none; }",
        "QLabel[role=\"kpiLink\"][tone=\"blue\"] { color: @tile-blue-ink; border: none; background: "
        "transparent; }",
        "QFrame[role=\"kpiTile\"][tone=\"violet\"]:hover { background-color: @tile-hover; border: 1.5px "
        "solid "
        "@tile-violet-edge; }",
        "QLabel[role=\"kpiIcon\"][tone=\"violet\"] { background-color: @tile-violet-soft; color: "
        "@tile-violet-ink; "
        "border-radius: 8px; border: none; }",
        "QLabel[role=\"kpiLink\"][tone=\"violet\"] { color: @tile-violet-ink; border: none; background: "
        "transparent; }",
        "QFrame[role=\"kpiTile\"][tone=\"green\"]:hover { background-color: @tile-hover; border: 1.5px solid "
        "@tile-green-edge; }",
        "QLabel[role=\"kpiIcon\"][tone=\"green\"] { background-color: @tile-green-soft; color: "
        "@tile-green-ink; "
        "border-radius: 8px; border: none; }",
        "QLabel[role=\"kpiLink\"][tone=\"green\"] { color: @tile-green-ink; border: none; background: "
        "transparent; }",
        "QFrame[role=\"kpiTile\"][tone=\"amber\"]:hover { background-color: @tile-hover; border: 1.5px solid "
        "@tile-amber-edge; }",
        "QLabel[role=\"kpiIcon\"][tone=\"amber\"] { background-color: @tile-amber-soft; color: "
        "@tile-amber-ink; "
        "border-radius: 8px; border: none; }",
        "QLabel[role=\"kpiLink\"][tone=\"amber\"] { color: @tile-amber-ink; border: none; background: "
        "transparent; }",
        "QFrame[role=\"kpiTile\"][tone=\"sky\"]:hover { background-color: @tile-hover; border: 1.5px solid "
        "@tile-sky-edge; }",
        "QLabel[role=\"kpiIcon\"][tone=\"sky\"] { background-color: @tile-sky-soft; color: @tile-sky-ink; "
        "border-radius: 8px; border: none; }",
        "QLabel[role=\"kpiLink\"][tone=\"sky\"] { color: @tile-sky-ink; border: none; background: "
        "transparent; }",
        "QFrame[role=\"kpiTile\"][tone=\"indigo\"]:hover { background-color: @tile-hover; border: 1.5px "
        "solid "
        "@tile-indigo-edge; }",
        "QLabel[role=\"kpiIcon\"][tone=\"indigo\"] { background-color: @tile-indigo-soft; color: "
        "@tile-indigo-ink; "
        "border-radius: 8px; border: none; }",
        "QLabel[role=\"kpiLink\"][tone=\"indigo\"] { color: @tile-indigo-ink; border: none; background: "
        "transparent; }",
        // The staff attendance page: its ground, figure cards, duty roster and staff table.
        "QScrollArea[role=\"facultyScroll\"] { background-color: @palette-window; border: none; }",
        "QWidget[role=\"facultyContent\"] { background-color: @palette-window; }",
        "QLabel[role=\"facultySubtitle\"] { font-size: 12px; color: @muted; }",
        "QPushButton[role=\"openTimetable\"] { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 "
        "@primary-action, stop:1 @primary-action-hover); color: @on-accent; font-weight: 700; font-size: "
        "13px; "
        "padding: 9px 18px; border-radius: 8px; border: none; }",
        "QPushButton[role=\"openTimetable\"]:hover { background: @primary-action-hover; }",
        "QFrame[role=\"facultyCard\"] { background-color: @content-card; border: 1px solid "
        "@content-card-edge; "
        "border-radius: 10px; }",
        "QFrame[role=\"facultyCard\"] QLabel { color: @ink; border: none; background: transparent; }",
        "QFrame[role=\"facultyCard\"] QLabel[role=\"facultyCardTitle\"] { font-size: 10px; font-weight: 700; "
        "letter-spacing: 0.5px; }",
        "QFrame[role=\"facultyCard\"] QLabel[role=\"facultyValue\"] { font-size: 22px; font-weight: 800; }",
        "QFrame[role=\"facultyCard\"] QLabel[role=\"facultyValue\"][tone=\"green\"] { color: "
        "@faculty-value-green; }",
        "QFrame[role=\"facultyCard\"] QLabel[role=\"facultyValue\"][tone=\"sky\"] { color: "
        "@faculty-value-sky; "
        "}",
        "QFrame[role=\"facultyCard\"] QLabel[role=\"facultyValue\"][tone=\"violet\"] { color: "
        "@faculty-value-violet; }",
        "QFrame[role=\"facultyCard\"] QLabel[role=\"facultyCaption\"] { font-size: 11px; font-weight: 600; }",
        "QFrame[role=\"facultyCard\"] QLabel[role=\"facultyCaption\"][tone=\"green\"] { color: @settled; }",
        "QFrame[role=\"facultyCard\"] QLabel[role=\"facultyCaption\"][tone=\"sky\"] { color: "
        "@faculty-caption-sky; }",
        "QFrame[role=\"facultyCard\"] QLabel[role=\"facultyCaption\"][tone=\"violet\"] { color: "
        "@faculty-caption-violet; }",
        "QFrame[role=\"facultyCard\"][tone=\"duty\"] { border-left: 4.5px solid @warning-chip-edge; }",
        "QFrame[role=\"facultyCard\"] QLabel[role=\"dutyRosterTitle\"] { font-size: 11px; font-weight: 800; "
        "color: @faculty-duty; letter-spacing: 0.5px; }",
        "QFrame[role=\"facultyCard\"] QLabel[role=\"dutyChipArea\"] { font-size: 10px; font-weight: 700; }",
        "QFrame[role=\"facultyCard\"] QLabel[role=\"dutyChipName\"] { font-size: 12px; font-weight: 800; }",
        "QFrame[role=\"facultyCard\"] QLabel[role=\"noDuties\"] { font-size: 12px; color: @faculty-unsigned; "
        "}",
        "QFrame[role=\"facultyCard\"] QLabel[role=\"staffTableTitle\"] { font-size: 14px; font-weight: 800; "
        "}",
        "QTableView[role=\"facultyTable\"] { border: 1px solid @content-card-edge; border-radius: 8px; "
        "font-size: 12px; background: @content-card; alternate-background-color: @palette-alternate-base; "
        "color: @ink; }",
        "QTableView[role=\"facultyTable\"] QHeaderView::section { background-color: @faculty-head; color: "
        "@table-head-ink; font-weight: 800; font-size: 11px; text-transform: uppercase; padding: 8px; "
        "border: 1px solid @content-card-edge; }",
        // The academic summary page's cards; its ground and titles are the dashboard's.
        "QFrame[role=\"summaryCard\"] { background: @content-card; border: 1.5px solid @content-card-edge; "
        "border-radius: 10px; padding: 12px 14px; }",
        "QFrame[role=\"summaryCard\"] QLabel { border: none; background: transparent; }",
        "QLabel[role=\"summaryCardTitle\"] { font-weight: 700; font-size: 12px; color: @summary-card-title; "
        "}",
        "QLabel[role=\"summaryFigure\"] { font-size: 13px; font-weight: 700; }",
        "QLabel[role=\"summaryFigure\"][tone=\"boys\"] { color: @tile-sky-ink; }",
        "QLabel[role=\"summaryFigure\"][tone=\"girls\"] { color: @summary-girls; }",
        "QLabel[role=\"summaryFigure\"][tone=\"boarders\"] { color: @tile-green-ink; }",
        "QLabel[role=\"summaryFigure\"][tone=\"day\"] { color: @muted; font-weight: 600; }",
        "QLabel[role=\"summaryFigure\"][tone=\"rate\"] { color: @tile-green-ink; font-weight: 800; }",
        "QLabel[role=\"summaryNote\"] { font-size: 11px; color: @muted; }",
        "QFrame[role=\"summaryCard\"] QLabel[role=\"registrationBadge\"] { font-size: 12px; font-weight: "
        "700; "
        "color: @welcome-ink; background: @registration-badge; border: 1px solid @registration-badge-edge; "
        "border-radius: 6px; "
        "padding: 6px 10px; }",
        "QLabel[role=\"deviceBanner\"] { background: @banner; color: @banner-ink; border: 1px solid "
        "@banner-edge; border-radius: 8px; padding: 10px 14px; font-weight: 600; }",
        "QLabel[role=\"companionTitle\"] { font-size: 15px; font-weight: 800; color: @banner-ink; }",
        "QLabel[role=\"companionText\"] { font-size: 12px; color: @ink-soft; }",
        "QLabel[role=\"portalAddress\"] { background: @address-plate; color: @ink; padding: 8px; "
        "border-radius: 6px; font-weight: 700; font-size: 12px; }",
        "QFrame#kpiCard { border-radius: 8px; padding: 8px 12px; }",
        "QFrame#kpiCard[tone=\"neutral\"] { background: @kpi-neutral; border: 1.5px solid @kpi-neutral-edge; "
        "}",
        "QFrame#kpiCard[tone=\"blue\"] { background: @kpi-blue; border: 1.5px solid @kpi-blue-edge; }",
        "QFrame#kpiCard[tone=\"green\"] { background: @kpi-green; border: 1.5px solid @kpi-green-edge; }",
        "QFrame#kpiCard[tone=\"violet\"] { background: @kpi-violet; border: 1.5px solid @kpi-violet-edge; }",
        "QFrame#kpiCard[tone=\"neutral\"] QLabel { color: @kpi-neutral-ink; }",
        "QFrame#kpiCard[tone=\"blue\"] QLabel { color: @kpi-blue-ink; }",
        "QFrame#kpiCard[tone=\"green\"] QLabel { color: @kpi-green-ink; }",
        "QFrame#kpiCard[tone=\"violet\"] QLabel { color: @kpi-violet-ink; }",
        // The timetable: its live-status banner, the filter card and the week grid's cards.
        "QFrame[role=\"liveBanner\"] { background-color: @banner; border: 1px solid @banner-edge; "
        "border-left: 4.5px solid @banner-marker; border-radius: 10px; }",
        "QLabel[role=\"liveBannerGlyph\"] { color: @banner-marker; background: transparent; border: none; }",
        "QLabel[role=\"liveStatus\"] { color: @banner-ink; font-size: 12px; font-weight: 600; background: "
        "transparent; border: none; }",
        "QFrame[role=\"filterCard\"] { background-color: @content-card; border: 1px solid "
        "@content-card-edge; border-radius: 10px; }",
        "QLabel[role=\"filterCaption\"] { color: @muted; font-size: 11px; font-weight: 700; background: "
        "transparent; border: none; }",
        "QTableWidget[role=\"weekGrid\"] QHeaderView::section { font-size: 10px; text-transform: none; "
        "padding: 4px 2px; }",
        LESSON_TONE_RULES("maths"),
        LESSON_TONE_RULES("science"),
        LESSON_TONE_RULES("language"),
        LESSON_TONE_RULES("humanities"),
        LESSON_TONE_RULES("technical"),
        LESSON_TONE_RULES("arts"),
        "QLabel[role=\"lessonSubject\"] { font-size: 12px; font-weight: 700; background: transparent; "
        "border: none; }",
        "QLabel[role=\"lessonIcon\"] { font-size: 12px; background: transparent; border: none; }",
        "QLabel[role=\"lessonSecondLine\"] { color: @lesson-second-ink; font-size: 11px; font-weight: 500; "
        "background: transparent; border: none; }",
        "QLabel[role=\"lessonRoom\"] { background: @lesson-room; color: @lesson-room-ink; border: 1px solid "
        "@lesson-room-ink; border-radius: 4px; padding: 1px 4px; font-size: 10px; font-weight: 600; }",
        "QLabel[role=\"lessonLive\"] { background: @lesson-live; color: @lesson-live-ink; border: 1px solid "
        "@lesson-live-edge; border-radius: 4px; padding: 1px 4px; font-size: 9px; font-weight: 800; }",
        "QFrame[role=\"freePeriodCard\"] { background-color: @free-period; border: 1.5px dashed "
        "@free-period-edge; border-radius: 8px; margin: 3px; }",
        "QFrame[role=\"freePeriodCard\"]:hover { background-color: @free-period-hover; border-color: "
        "@free-period-hover-edge; }",
        "QLabel[role=\"freePeriodText\"] { color: @free-period-ink; font-size: 11px; font-weight: 600; "
        "background: transparent; border: none; }",
        "QFrame[role=\"teaBreakCell\"] { background-color: @tea-break; border: 1px dashed @tea-break-edge; "
        "border-radius: 8px; margin: 3px; }",
        "QLabel[role=\"teaBreakCellText\"] { color: @tea-break-ink; font-size: 11px; background: "
        "transparent; border: none; }",
        "QPushButton[role=\"reliefAction\"] { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 "
        "@relief-action, stop:1 @relief-action-deep); color: @on-accent; border: 1px solid "
        "@relief-action-deep; border-radius: 8px; padding: 8px 14px; font-weight: 700; }",
        "QPushButton[role=\"reliefAction\"]:hover { background: @relief-action-deep; }",
        "QFrame[role=\"lunchBreakCell\"] { background-color: @lunch-break; border: 1px dashed "
        "@lunch-break-edge; border-radius: 8px; margin: 3px; }",
        "QLabel[role=\"lunchBreakCellText\"] { color: @lunch-break-ink; font-size: 11px; background: "
        "transparent; border: none; }",
        // Dialogs: the kit's header and footer bars and form cards.
        "QWidget[role=\"modalHeader\"] { background-color: @modal-bar; border-bottom: 1px solid @modal-edge; "
        "border-top-left-radius: 12px; border-top-right-radius: 12px; }",
        "QFrame[role=\"modalBadge\"] { background-color: @modal-badge; border: 1px solid @modal-badge-edge; "
        "border-radius: 10px; }",
        "QLabel[role=\"modalBadgeGlyph\"] { color: @modal-badge-ink; background: transparent; border: none; "
        "}",
        "QLabel[role=\"modalTitle\"] { font-size: 16px; font-weight: 700; color: @modal-title; background: "
        "transparent; border: none; }",
        "QLabel[role=\"modalSubtitle\"] { font-size: 12px; color: @modal-subtitle; font-weight: 400; "
        "background: transparent; border: none; }",
        "QWidget[role=\"modalFooter\"] { background-color: @modal-footer; border-top: 1px solid @modal-edge; "
        "border-bottom-left-radius: 12px; border-bottom-right-radius: 12px; }",
        "QPushButton[role=\"modalCancel\"] { background-color: @modal-cancel; color: @modal-cancel-ink; "
        "border: "
        "1px solid @modal-cancel-edge; }",
        "QPushButton[role=\"modalCancel\"]:hover { background-color: @modal-cancel-hover; color: "
        "@modal-cancel-hover-ink; border-color: @modal-cancel-hover-edge; }",
        "QPushButton[role=\"modalCancel\"]:pressed { background-color: @modal-cancel-pressed; }",
        "QPushButton[role=\"modalPrimary\"] { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 "
        "@modal-primary, stop:1 @modal-primary-deep); color: @on-accent; }",
        "QPushButton[role=\"modalPrimary\"]:hover { background: @modal-primary-deep; }",
        "QPushButton[role=\"modalPrimary\"]:pressed { background: @modal-primary-pressed; }",
        "QFrame#FormSectionCard[role=\"formCard\"] { background-color: @form-card; border: 1px solid "
        "@form-card-edge; border-radius: 10px; }",
        "QLabel[role=\"formCardTitle\"] { font-size: 12px; font-weight: 700; color: @form-card-title; "
        "text-transform: uppercase; letter-spacing: 0.6px; border-bottom: 1px solid @form-card-rule; "
        "padding-bottom: 8px; }",
        "QFrame#FormSectionCard[role=\"formCard\"][tone=\"page\"] { background-color: @content-card; "
        "border-color: "
        "@content-card-edge; }",
        "QFrame[role=\"formCard\"][tone=\"page\"] QLabel[role=\"formCardTitle\"] { color: @ink; "
        "border-bottom-color: "
        "@content-card-edge; }",
        "QFrame[role=\"formCard\"][tone=\"page\"] QLabel[ink=\"caption\"] { color: @ink-soft; }",
        // Forms that stay white in either theme: the sign-in, the registration and the portal.
        // Their containers come first, so that a label's own role outweighs them.
        "QDialog[role=\"windowDialog\"] { background-color: @window; }",
        "QScrollArea[role=\"paperScroll\"] { background-color: @paper; border: none; }",
        "QScrollArea[role=\"paperSoftScroll\"] { background-color: @paper-soft; border: none; }",
        "QFrame[role=\"paperForm\"] { background-color: @paper; }",
        "*[role=\"paperForm\"] QLabel { color: @paper-ink; }",
        // Its fields stay white too: a dark field on the white form reads as a hole in it.
        "*[role=\"paperForm\"] QLineEdit { background-color: @paper; color: @paper-ink; }",
        "QWidget[role=\"paperSoftForm\"], *[role=\"paperSoftForm\"] * { background-color: @paper-soft; }",
        "*[role=\"paperSoftForm\"] QLineEdit, *[role=\"paperSoftForm\"] QComboBox, *[role=\"paperSoftForm\"] "
        "QAbstractSpinBox, *[role=\"paperSoftForm\"] QAbstractItemView { color: @paper-ink; }",
        // Captions on a white form card keep the card's white.
        "*[role=\"paperSoftForm\"] QFrame[role=\"formCard\"] QLabel { background: transparent; }",
        // A field's hint keeps a grey that reads on the white card in either theme.
        "*[role=\"paperSoftForm\"] QLabel[ink=\"faint\"] { color: @paper-faint; }",
        // The field being typed in stays light too: the dark theme's focus ground would hide the
        // form's dark text.
        "*[role=\"paperSoftForm\"] QLineEdit:focus { background-color: @paper; }",
        "*[role=\"paperSoftForm\"] QComboBox QLineEdit:focus { background: transparent; }",
        "*[role=\"paperSoftForm\"] QAbstractSpinBox::up-button, *[role=\"paperSoftForm\"] "
        "QAbstractSpinBox::down-button { background: @paper-soft; border-color: @modal-edge; }",
        ARROW_RULES("light", "*[role=\"paperSoftForm\"] "),
        "QFrame[role=\"brandPanel\"] { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 "
        "@brand-from, "
        "stop:0.55 @brand-via, stop:1 @brand-to); }",
        "*[role=\"brandPanel\"] QLabel { color: @on-accent; background: transparent; }",
        "QFrame[role=\"welcomeCard\"] { background: @welcome; border: 1.5px solid @welcome-edge; "
        "border-radius: "
        "8px; }",
        "QPushButton[role=\"welcomeAction\"] { background: @success; color: @on-accent; font-weight: 700; "
        "font-size: 11px; padding: 7px 14px; border-radius: 6px; border: none; }",
        "QPushButton[role=\"welcomeAction\"]:hover { background: @success-deep; }",
        "QPushButton[role=\"paperAction\"] { background: @modal-primary; color: @on-accent; font-weight: "
        "700; "
        "border-radius: 8px; padding: 8px 16px; font-size: 13px; }",
        "QPushButton[role=\"paperAction\"]:hover { background: @modal-primary-deep; }",
        "QLabel[role=\"curriculaNote\"] { background: @note; color: @note-ink; border: 1px solid @note-edge; "
        "border-radius: 6px; padding: 8px 12px; font-size: 11px; font-weight: 500; }",
        // The backup and period page: the panels and notes on its cards, and the banner that
        // says a consultant sandbox is open.
        "QLabel[role=\"backupPanel\"] { border-radius: 8px; padding: 10px 12px; font-size: 12px; }",
        "QLabel[role=\"backupPanel\"][tone=\"ready\"] { background: @backup-ready; color: @backup-ready-ink; "
        "border: 1px solid @backup-ready-edge; font-weight: 600; }",
        "QLabel[role=\"backupPanel\"][tone=\"session\"] { background: @backup-verified; color: "
        "@backup-verified-ink; border: 1px solid @backup-verified-edge; font-weight: 700; }",
        "QLabel[role=\"backupPanel\"][tone=\"neutral\"] { background: @backup-neutral; color: "
        "@backup-neutral-ink; border: 1px solid @backup-neutral-edge; }",
        "QLabel[role=\"backupPanel\"][tone=\"verified\"] { background: @backup-verified; color: "
        "@backup-verified-ink; border: 1px solid @backup-verified-edge; }",
        "QLabel[role=\"backupPanel\"][tone=\"refused\"] { background: @backup-refused; color: "
        "@backup-refused-ink; border: 1px solid @backup-refused-edge; }",
        "QLabel[role=\"backupNote\"] { font-size: 12px; color: @paper-muted; background: transparent; }",
        "QLabel[role=\"backupNote\"][tone=\"soft\"] { color: @paper-ink-soft; }",
        "QLabel[role=\"backupFileName\"] { font-size: 12px; font-weight: 600; color: @paper-strong; "
        "background: transparent; }",
        "QLabel[role=\"checkCaption\"] { font-size: 13px; color: @paper-ink; background: transparent; }",
        // The same texts on a page's card take the page's inks, light on the dark theme's card.
        "QFrame[tone=\"page\"] QLabel[role=\"backupNote\"] { color: @muted; }",
        "QFrame[tone=\"page\"] QLabel[role=\"backupNote\"][tone=\"soft\"] { color: @ink-soft; }",
        "QFrame[tone=\"page\"] QLabel[role=\"backupFileName\"], QFrame[tone=\"page\"] "
        "QLabel[role=\"checkCaption\"] { color: @ink; }",
        "*[role=\"paperCheck\"]::indicator { width: 18px; height: 18px; border: 1.5px solid "
        "@paper-edge; border-radius: 4px; background: @paper; }",
        "*[role=\"paperCheck\"]::indicator:hover { border-color: @modal-primary; }",
        "*[role=\"paperCheck\"]::indicator:checked { background-color: @modal-primary; border-color: "
        "@modal-primary; " CHECK_IMAGE " }",
        "QFrame[role=\"sandboxBanner\"] { background: @summary-amber; border: 1.5px solid @sandbox-edge; "
        "border-radius: 10px; }",
        "QLabel[role=\"sandboxBannerText\"] { font-size: 13px; font-weight: 700; color: @summary-amber-ink; "
        "background: transparent; border: none; }",
        // Inks alone, for labels whose size and weight stay with the label.
        "QLabel[role=\"paneHeading\"] { font-weight: 700; color: @page-title; }",
        "QLabel[role=\"summaryPanel\"] { border-radius: 8px; padding: 8px 12px; font-weight: 700; font-size: "
        "12px; }",
        "QLabel[role=\"summaryPanel\"][tone=\"blue\"] { background: @summary-blue; color: @summary-blue-ink; "
        "border: 1.5px solid @summary-blue-edge; }",
        "QLabel[role=\"summaryPanel\"][tone=\"teal\"] { background: @summary-teal; color: @summary-teal-ink; "
        "border: 1.5px solid @summary-teal-edge; }",
        "QLabel[role=\"summaryPanel\"][tone=\"red\"] { background: @summary-red; color: @summary-red-ink; "
        "border: 1.5px solid @summary-red-edge; }",
        "QLabel[role=\"summaryPanel\"][tone=\"amber\"] { background: @summary-amber; color: "
        "@summary-amber-ink; "
        "border: 1.5px solid @summary-amber-edge; }",
        "QLabel[role=\"summaryPanel\"][tone=\"green\"] { background: @summary-green; color: "
        "@summary-green-ink; "
        "border: 1.5px solid @summary-green-edge; }",
        "QLabel[role=\"summaryPanel\"][tone=\"yellow\"] { background: @summary-yellow; color: "
        "@summary-yellow-ink; "
        "border: 1.5px solid @summary-yellow-edge; }",
        "QLabel[ink=\"paper\"] { color: @paper-ink; }",
        "QLabel[ink=\"paperSoft\"] { color: @paper-ink-soft; }",
        "QLabel[ink=\"paperMuted\"] { color: @paper-muted; }",
        "QLabel[ink=\"paperFaint\"] { color: @paper-faint; }",
        "QLabel[ink=\"paperAccent\"] { color: @paper-accent; }",
        "QLabel[ink=\"error\"] { color: @paper-error; }",
        "QLabel[ink=\"welcome\"] { color: @welcome-ink; }",
        "QLabel[ink=\"welcomeText\"] { color: @welcome-text; }",
        "QLabel[ink=\"onBrand\"] { color: @on-accent; }",
        "QLabel[ink=\"brandFeature\"] { color: @brand-feature; }",
        "QLabel[ink=\"brandVersion\"] { color: @brand-version; }",
        "QLabel[ink=\"caption\"] { color: @caption; }",
        "QLabel[ink=\"muted\"] { color: @muted; }",
        "QLabel[ink=\"soft\"] { color: @ink-soft; }",
        "QLabel[ink=\"tabNote\"] { color: @tab-note; }",
        "QLabel[ink=\"faint\"] { color: @faint; }",
        "QLabel[ink=\"accent\"] { color: @modal-badge-ink; }",
        "QLabel[ink=\"strong\"] { color: @page-strong; }",
        "QLabel[ink=\"title\"] { color: @page-title; }",
        // The set-up wizard and the feature request dialog: a grey ground, white cards, the step
        // chips by state and the footer's quiet and finishing buttons.
        "QDialog[role=\"wizardDialog\"] { background: @wizard-ground; }",
        "QScrollArea[role=\"wizardScroll\"], QStackedWidget[role=\"wizardScroll\"] { background: "
        "transparent; "
        "border: none; }",
        "QFrame[role=\"wizardCard\"] { background: @content-card; border: 1.5px solid @card-edge; "
        "border-radius: "
        "12px; }",
        "QFrame[role=\"wizardCard\"][tone=\"page\"] { border-color: @chip-edge; }",
        "QFrame[role=\"wizardInset\"] { background: @palette-window; border: 1.5px solid @card-edge; "
        "border-radius: 10px; }",
        "QFrame[role=\"wizardInset\"][tone=\"summary\"] { border-color: @chip-edge; }",
        "QFrame[role=\"wizardCard\"] QLabel, QFrame[role=\"wizardInset\"] QLabel { background: transparent; "
        "border: none; }",
        "QLabel[ink=\"strongSoft\"] { color: @wizard-label; }",
        "QLabel[ink=\"money\"] { color: @wizard-money; }",
        "QLabel[role=\"wizardCounter\"] { background: @info-chip; color: @wizard-counter-ink; border: 1.5px "
        "solid "
        "@info-chip-edge; }",
        "QFrame[role=\"wizardCard\"] QLabel[role=\"wizardCounter\"] { background: @info-chip; border: 1.5px "
        "solid @info-chip-edge; }",
        "QFrame[role=\"wizardCard\"] QLabel[role=\"wizardChip\"][tone=\"active\"] { background: @nav-active; "
        "color: @on-accent; border: none; }",
        "QFrame[role=\"wizardCard\"] QLabel[role=\"wizardChip\"][tone=\"done\"] { background: @step-done; "
        "color: @step-done-ink; border: 1.5px solid @step-done-edge; }",
        "QFrame[role=\"wizardCard\"] QLabel[role=\"wizardChip\"][tone=\"pending\"] { background: "
        "@step-pending; color: @step-pending-ink; border: 1.5px solid @card-edge; }",
        "QComboBox[role=\"wizardSelector\"] { background: @content-card; border: 2px solid @nav-active; }",
        "QPushButton[role=\"wizardQuiet\"] { background: @content-card; color: @ink-soft; border: 1.5px "
        "solid "
        "@chip-edge; }",
        "QPushButton[role=\"wizardQuiet\"]:hover { background: @wizard-ground; color: @ink; }",
        "QPushButton[role=\"wizardFinish\"] { background: @wizard-finish; color: @on-accent; border: none; }",
        "QPushButton[role=\"wizardFinish\"]:hover { background: @success; }",
        // A button that cannot be used looks so in every class and role: greyed, whatever colour
        // it has when it can. Last, so that it outweighs the looks above.
        "QPushButton:disabled, QPushButton[class]:disabled, QPushButton[role]:disabled { background: "
        "@button-disabled; color: @disabled-ink; border: 1px solid @disabled-edge; }",
    });
    return sheet;
}

#undef ARROW_RULES
#undef ARROW_IMAGE
#undef LESSON_TONE_RULES

// Both sheets are built at the first call, whichever theme is asked for, because both statics are
// initialised then. A later change of theme gets a ready string. The sheets do not change
// afterwards, so nothing that varies while the program runs may go into the rules.
const QString &applicationSheet(bool dark) {
    static const QString light = expandThemeTokens(lightRules() + roleRules(), false);
    // The flag tells expandThemeTokens which theme's colours to put in, so true belongs with
    // darkRules and false with lightRules. roleRules is added second in both, which its rules rely
    // on to win over the theme's own at equal weight.
    static const QString darkSheet = expandThemeTokens(darkRules() + roleRules(), true);
    return dark ? darkSheet : light;
}

// Colours what the style draws where no rule of the sheet applies, among them the check boxes and
// tabs of the dark theme. It shares tokens with the sheet (ink, selection, on-accent), so a
// selected row looks alike whether palette or sheet coloured it.
QPalette themePalette(bool dark) {
    QPalette palette;
    // QPalette::All fills the active, inactive and disabled groups together, so a window that
    // loses the keyboard keeps its colours, its selection included. It also gives disabled text
    // the full ink, which the lines at the end take back.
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
    // Must come after the calls above, which have just written the ordinary ink into the disabled
    // group as well. In the other order they would overwrite these two entries and disabled text
    // would look like any other.
    palette.setBrush(QPalette::Disabled, QPalette::Text, themeColour("palette-disabled-ink", dark));
    palette.setBrush(QPalette::Disabled, QPalette::ButtonText, themeColour("palette-disabled-ink", dark));
    return palette;
}

// The order of the steps matters. A change of style may set the palette back, so the palette comes
// after it; the fonts are loaded before g_uiFamily is read; the sheet goes on last, over the
// finished font and palette. It may be called again to switch themes, and it must run on the
// interface thread, as it touches widgets.
void applyTheme(QApplication *app, bool dark) {
    // Recorded ahead of the null check, so isDarkTheme gives the theme last asked for even when no
    // application was handed in.
    g_darkTheme = dark;
    if (!app) return;
    // Fusion is drawn by Qt itself and follows the palette on every platform, where a native style
    // may draw parts in the system's colours. The application takes ownership of the new style, so
    // it is not deleted here.
    app->setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Needed before the next line: g_uiFamily is empty until the loader has run once. On later
    // switches of theme the call returns at once.
    loadApplicationFonts();
    QFont font(g_uiFamily);
    // Ten points is the size of text that no rule sizes. Where a rule of the sheet gives a
    // font-size in pixels, as many roles do, the rule wins over this font.
    font.setPointSize(10);
    font.setWeight(QFont::Normal);
    // Steers Qt to a sans serif face if the family itself cannot be found on the system.
    font.setStyleHint(QFont::SansSerif);
    app->setFont(font);
    app->setPalette(themePalette(dark));
    app->setStyleSheet(applicationSheet(dark));
    // This call and the three after it run again with the same application at each change of
    // theme, not just at the start.
    keepWheelForScrolling(app);
    keepKeysFromDisabledFields(app);
    keepEnterFromSaving(app);
    readCardsAsOneEvent(app);
}

// Registers a font file from the resources and returns the first family it holds. The result is
// empty when the file cannot be loaded (addApplicationFont returns -1) or holds no family;
// loadApplicationFonts takes that as the sign to use a fixed name. The font stays registered for
// as long as the application runs, because the id needed to remove it is not kept.
QString firstFamily(const QString &resource) {
    const int id = QFontDatabase::addApplicationFont(resource);
    if (id < 0) return {};
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

} // namespace

// May be called while windows are open: a new application style, palette and sheet make Qt style
// the existing widgets again. This and applyDarkTheme are the ways in from outside, as applyTheme
// is local to this file.
void applyLightTheme(QApplication *app) {
    applyTheme(app, false);
}

void applyDarkTheme(QApplication *app) {
    applyTheme(app, true);
}

// Tells the theme last asked for through the two calls above. It reads neither the system's
// setting nor the application's present palette.
bool isDarkTheme() {
    return g_darkTheme;
}

// Stores the names that the rules in roleRules match, for the style to read when it first polishes
// the widget. Call it while the widget is being built: unlike setStyleTone and setStyleFlag it
// does not restyle, so a role changed on a widget already drawn does not show by itself. To change
// a tone later, use setStyleTone.
void setStyleRole(QWidget *widget, const char *role, const char *tone) {
    if (!widget) return;
    widget->setProperty("role", QString::fromLatin1(role));
    // A null tone leaves the present one alone and does not clear it, so setting a role again
    // keeps a tone given earlier.
    if (tone) widget->setProperty("tone", QString::fromLatin1(tone));
}

// Picks the colour of a text alone, through the QLabel[ink="..."] rules, and leaves size and
// weight to the label. Those rules match labels only, so on another kind of widget the property is
// stored but changes nothing. Like setStyleRole it does not restyle, so set the ink before the
// widget is first shown.
void setStyleInk(QWidget *widget, const char *ink) {
    if (widget) widget->setProperty("ink", QString::fromLatin1(ink));
}

namespace {

// A property change alone leaves the widget as it was drawn; only a widget that has been styled
// needs its look worked out again.
void restyle(QWidget *widget) {
    // Qt raises this attribute when it first polishes a widget, commonly as the widget is shown.
    // Before that there is nothing to redo, as the coming polish reads the properties as they then
    // stand. That is why builders such as makePageFormCard can set a tone at no cost.
    if (!widget->testAttribute(Qt::WA_WState_Polished)) return;
    // The style keeps the rules it has worked out for a widget. Unpolish lets them go and polish
    // matches the selectors afresh, so the two must run in this order. Only the widget passed in
    // is handed to the style; a label inside it that carries a flag of its own needs its own call.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace

// For looks with two states, such as active, ready and low in roleRules. The selectors compare the
// bool as the text "true" or "false", so each state can have a rule of its own, as the NavBtn
// rules do with [active="true"] and [active="false"].
void setStyleFlag(QWidget *widget, const char *name, bool value) {
    if (!widget) return;
    const QVariant current = widget->property(name);
    // An unset property must not pass for false. toBool() gives false for it, so without isValid()
    // a first setStyleFlag(widget, "active", false) would return here, the property would stay
    // unset and the [active="false"] rules would not match. A value that is set and equal is
    // skipped, which saves a restyle when a page sets its flags at each refresh.
    if (current.isValid() && current.toBool() == value) return;
    widget->setProperty(name, value);
    restyle(widget);
}

// Changes the tone of a widget already in use, such as a backupPanel going from "ready" to
// "refused". A widget has one tone at a time, so the new one replaces the old. A null or empty
// tone clears it: the stored empty text matches none of the [tone="..."] rules, which leaves the
// role's general look.
void setStyleTone(QWidget *widget, const char *tone) {
    if (!widget) return;
    const QString wanted = QString::fromLatin1(tone);
    // Lets callers set the tone at every refresh, since an unchanged one stops here without a
    // restyle. A widget that has no tone yet counts as having the empty one, so clearing it does
    // nothing either.
    if (widget->property("tone").toString() == wanted) return;
    widget->setProperty("tone", wanted);
    restyle(widget);
}

// Does its work once, at whichever comes first: a theme applied, or a family name or font asked
// for. The application object must exist by then, as Qt's font database cannot be used without it.
// The flag has no lock, so keep the calls on the interface thread.
void loadApplicationFonts() {
    if (g_fontsLoaded) return;
    // Set first: a font that fails to load is not retried on every call.
    g_fontsLoaded = true;
    // The family name is read from the loaded file and not assumed, since a font is found by the
    // name it gives itself, which need not be that of its file.
    g_iconFamily = firstFamily(QStringLiteral(":/assets/fonts/FontAwesome6-Solid.ttf"));
    // With no family from the file, this name still finds the font where it is installed on the
    // system; elsewhere Qt chooses a substitute. Either way the family is not left empty.
    if (g_iconFamily.isEmpty()) g_iconFamily = QStringLiteral("Font Awesome 6 Free");
    g_uiFamily = firstFamily(QStringLiteral(":/assets/fonts/Roboto-Regular.ttf"));
    // Registered beside the regular face. The result is not looked at: a failure here leaves
    // g_uiFamily as the line above set it.
    QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/Roboto-Medium.ttf"));
    // Has to be settled before the substitution below, which is recorded under this name. Under an
    // empty name it would help no text.
    if (g_uiFamily.isEmpty()) g_uiFamily = QStringLiteral("Roboto");
    // A symbol of the icon font inside a text (a button's glyph, a break's cup in a header) is
    // drawn from the icon font wherever the text's own font lacks it, not from whichever font
    // of the system happens to claim the code point.
    QFont::insertSubstitution(g_uiFamily, g_iconFamily);
}

// Loads the fonts on demand, so it may be asked before any theme is applied. The name returned is
// not empty even if the font file failed to load.
QString iconFontFamily() {
    loadApplicationFonts();
    return g_iconFamily;
}

// The counterpart of iconFontFamily for ordinary text. Text set in this family can also hold icon
// symbols, through the substitution the loader records for it.
QString uiFontFamily() {
    loadApplicationFonts();
    return g_uiFamily;
}

// pointSize must be above zero, as QFont::setPointSize accepts nothing else. A font-size rule in
// the sheet outweighs a font set on a widget, so a role that relies on the size given here, such
// as modalBadgeGlyph, must not state one.
QFont iconFont(int pointSize) {
    loadApplicationFonts();
    QFont font(g_iconFamily);
    font.setPointSize(pointSize);
    // Asks for the face by its name because no weight is set here. By weight alone, a normal one
    // would be requested, and Qt might choose a lighter member of the family where the system has
    // several.
    font.setStyleName(QStringLiteral("Solid"));
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// For text that gets its size in code. Where the widget also matches a rule with a font-size or
// font-weight, the rule wins, so use this for widgets whose role leaves both open. As with
// iconFont, pointSize must be above zero.
QFont uiFont(int pointSize, bool bold) {
    loadApplicationFonts();
    QFont font(g_uiFamily);
    font.setPointSize(pointSize);
    font.setStyleHint(QFont::SansSerif);
    // Bold here is QFont::Bold. The loader registers a regular and a medium file, so a bold face
    // may come from the system or be made by Qt from a loaded one.
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

// A char16_t is a single UTF-16 unit, so code points up to U+FFFF fit; a higher one would need a
// pair and cannot be passed. The string carries no font: the widget showing it needs iconFont, or
// the interface family with its substitution.
QString iconGlyph(char16_t codePoint) {
    return QString(QChar(codePoint));
}

// Puts symbol, two spaces and label into one string, for places that take a single text and a
// single font, such as a button. The symbol is drawn through the substitution made in
// loadApplicationFonts, which is tied to the interface family, so a widget set to another family
// has no such help.
QString glyphText(char16_t codePoint, const QString &text) {
    return iconGlyph(codePoint) + QStringLiteral("  ") + text;
}

// Cuts a wished size down to the room there is and does not enlarge it. Take 1280 x 800 with a
// least size of 900 x 600 in an area of 1366 x 728: 92% of the width is 1256 and 90% of the height
// is 655, so the window gets 1256 x 655 and the least size stays 900 x 600. What is left of the
// area has room for the frame and title bar, which a widget's size does not count.
WindowFit fitWindowToArea(const QRect &available, int width, int height, int minWidth, int minHeight) {
    const int fittedWidth = std::min(width, static_cast<int>(available.width() * 0.92));
    const int fittedHeight = std::min(height, static_cast<int>(available.height() * 0.90));
    // The least size is cut as well, or on a small screen it would force the window back above the
    // fitted size. In an area 830 wide, a wished width of 1280 is fitted to 763, and a least width
    // of 900 becomes 763 too.
    return {QSize(fittedWidth, fittedHeight),
            QSize(std::min(minWidth, fittedWidth), std::min(minHeight, fittedHeight))};
}

// Sets the least size and the present size together, so call it while the window is being set up;
// later it would undo a size the user has chosen. The fit covers the size only and does not place
// the window.
void fitWindowToScreen(QWidget *widget, int width, int height, int minWidth, int minHeight) {
    if (!widget) return;
    // A dialog opens over its parent, so it fits the parent's screen; before it is shown, its own
    // screen is only the primary one.
    QScreen *screen = widget->parentWidget() ? widget->parentWidget()->screen() : widget->screen();
    // Covers a parent or widget that has no screen to give. The primary screen may be missing as
    // well, which the next two lines allow for.
    if (!screen) screen = QGuiApplication::primaryScreen();
    // Starts from the sizes as asked. They stay in force only when there is no screen to measure
    // them against.
    WindowFit fit{QSize(width, height), QSize(minWidth, minHeight)};
    if (screen) fit = fitWindowToArea(screen->availableGeometry(), width, height, minWidth, minHeight);
    // The minimum goes first, because resize() cannot go below the minimum in force: an older,
    // larger one would hold the window wider than the fitted size.
    widget->setMinimumSize(fit.minimum);
    widget->resize(fit.size);
}

// True when the wished size has to be cut on either side. In an area of 1366 x 728, 1280 x 800 is
// cut to 1256 x 655, so the answer is true; in 1920 x 1040 the limits are 1766 x 936, nothing is
// cut and the answer is false. The zeros are least sizes, which have no part in the size compared.
bool opensMaximised(const QRect &available, int width, int height) {
    return fitWindowToArea(available, width, height, 0, 0).size != QSize(width, height);
}

// Opens a window at its wished size where that fits and maximised where it does not. window must
// not be null, as its screen is read at once. Call it before the window is shown, so that it first
// appears in its final state.
void fitMainWindowToScreen(QWidget *window, int width, int height, int minWidth, int minHeight) {
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // Without a screen there is no area to compare with, so that case also goes to
    // fitWindowToScreen, which then uses the sizes as given.
    if (!screen || !opensMaximised(screen->availableGeometry(), width, height)) {
        fitWindowToScreen(window, width, height, minWidth, minHeight);
        return;
    }
    const QRect available = screen->availableGeometry();
    // The least size is still worked out from the fitted size and not from the whole area, so a
    // user who takes the window out of its maximised state can make it smaller.
    window->setMinimumSize(fitWindowToArea(available, width, height, minWidth, minHeight).minimum);
    // Sized as well as maximised: without a window manager to maximise it, it still fills the area.
    window->resize(available.size());
    // Adds the maximised flag to the states the window already has and does not replace them. On a
    // window not yet visible it takes effect at show().
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

// Builds the bar at the top of a dialog: an icon badge at the left, then the title over the
// subtitle. The modalHeader rule rounds its upper corners and modalFooter the lower ones, both by
// 12px, so the two bars belong at the opposite ends of a dialog. The bar is owned by parent; given
// none, the caller has to place it in a layout.
QWidget *makeModalHeader(const QString &title, const QString &subtitle, char16_t iconCodePoint,
                         QWidget *parent) {
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("ModalHeader"));
    // A plain QWidget paints no ground of its own. The attribute asks Qt to draw the one from the
    // style sheet, here the ground and lower edge of the modalHeader rule.
    bar->setAttribute(Qt::WA_StyledBackground, true);
    setStyleRole(bar, "modalHeader");
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(22, 18, 22, 18);
    row->setSpacing(14);

    auto *badge = new QFrame(bar);
    // Fixed both ways, so the badge stays a square of 44px however tall the texts beside it
    // become. Its layout has no margins, which leaves that whole square for centring the glyph.
    badge->setFixedSize(44, 44);
    setStyleRole(badge, "modalBadge");
    auto *badgeLayout = new QVBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->setAlignment(Qt::AlignCenter);
    auto *glyph = new QLabel(iconGlyph(iconCodePoint), badge);
    // The label takes the icon font itself, as its text is a lone symbol. The modalBadgeGlyph rule
    // sets a colour and no font-size, which leaves these 16 points in force.
    glyph->setFont(iconFont(16));
    setStyleRole(glyph, "modalBadgeGlyph");
    badgeLayout->addWidget(glyph);
    row->addWidget(badge);

    // Made without a parent, because the addLayout call below hands it to row. The stretch of 1
    // given there lets the texts take all the width the badge leaves, so the badge stays at the
    // left edge.
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title, bar);
    setStyleRole(titleLabel, "modalTitle");
    auto *subtitleLabel = new QLabel(subtitle, bar);
    setStyleRole(subtitleLabel, "modalSubtitle");
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    row->addLayout(texts, 1);
    return bar;
}

// Takes buttons the caller has made: adding them to the row makes the bar their parent, so the bar
// owns them from then on. Either may be null and is then left out. Nothing is connected here, so
// what a click does stays with the caller.
QWidget *makeModalFooter(QPushButton *secondary, QPushButton *primary, QWidget *parent) {
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("ModalFooter"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    setStyleRole(bar, "modalFooter");
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(22, 14, 22, 14);
    row->setSpacing(12);
    // The stretch stands first and takes the spare width, which pushes the buttons to the right
    // end, the primary one outermost.
    row->addStretch(1);
    if (secondary) {
        secondary->setCursor(Qt::PointingHandCursor);
        setStyleRole(secondary, "modalCancel");
        // This sheet on the button itself holds shape and text only. A widget's own sheet wins
        // over the application's, so a colour written here would stay through a change of theme
        // and cover the hover, pressed and disabled looks.
        secondary->setStyleSheet(
            QStringLiteral("QPushButton { border-radius: 8px; padding: 9px 20px; font-size: "
                           "13px; font-weight: 600; min-width: 90px; }"));
        row->addWidget(secondary);
    }
    if (primary) {
        primary->setCursor(Qt::PointingHandCursor);
        setStyleRole(primary, "modalPrimary");
        // Free of colours for the same reason as the secondary button's sheet. The least width is
        // 120px against 90px there, and there is no border line around the filled ground.
        primary->setStyleSheet(
            QStringLiteral("QPushButton { border: none; border-radius: 8px; padding: 9px 24px; "
                           "font-size: 13px; font-weight: 600; min-width: 120px; }"));
        row->addWidget(primary);
    }
    return bar;
}

// Returns a frame with its column layout already in place; callers add their fields through
// layout(). The object name and the role are both needed, as the rule for the card's ground
// matches QFrame#FormSectionCard with role formCard. In the dark sheet the object name alone
// matches a plainer rule as well, which the one with the role outweighs.
QFrame *makeFormSectionCard(const QString &title, QWidget *parent) {
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("FormSectionCard"));
    setStyleRole(card, "formCard");
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(12);
    // The formCardTitle rule draws a line under the heading, so a label made for an empty title
    // would leave that line across the top of the card.
    if (!title.isEmpty()) {
        auto *heading = new QLabel(title, card);
        setStyleRole(heading, "formCardTitle");
        layout->addWidget(heading);
    }
    return card;
}

// The same card for use on a page: the tone brings in the rules that give it the page's card
// colours, its title the plain ink, and captions made by makeFormField the softer ink. The new
// card has not been polished yet, so setting the tone after the role needs no restyle.
QFrame *makePageFormCard(const QString &title, QWidget *parent) {
    QFrame *card = makeFormSectionCard(title, parent);
    setStyleTone(card, "page");
    return card;
}

// Returns a loose column of caption, field and hint. Neither the column nor the labels made here
// have a parent, so the caller must add the result to a widget's layout, which makes that widget
// their owner. field may be null for a caption alone, and an empty hint adds no label.
QVBoxLayout *makeFormField(const QString &label, QWidget *field, bool required, const QString &hint) {
    auto *layout = new QVBoxLayout;
    layout->setSpacing(4);
    layout->setContentsMargins(0, 0, 0, 0);
    QString text = label;
    // For "Name *" the star is chopped and the space trimmed, so "Name" is left before the
    // coloured star goes on. The added span makes QLabel read the caption as rich text, so a "<"
    // or "&" in the label of a required field counts as markup.
    if (required) {
        // A label that carries its own "*" gets the kit's marker in its place, not a second one.
        if (text.endsWith(QLatin1Char('*'))) text = text.chopped(1).trimmed();
        // The colour goes in as a value read when the field is built, since the @names of the
        // sheet mean nothing inside a label's rich text.
        text += QStringLiteral(" <span style='color:%1; font-weight:bold;'>*</span>")
                    .arg(themeColour("required").name());
    }
    auto *caption = new QLabel(text);
    setStyleInk(caption, "caption");
    // Sets size, weight, case and spacing and leaves out the colour, which would win over the
    // application's sheet. The ink property above supplies it, so a card of the page tone can
    // still give the caption another ink.
    caption->setStyleSheet(QStringLiteral(
        "font-size: 11px; font-weight: 600; text-transform: uppercase; letter-spacing: 0.5px;"));
    layout->addWidget(caption);
    if (field) {
        // The caption is no form row's label: the field carries its name for readers of the
        // screen and for messages that name the field.
        if (field->accessibleName().isEmpty()) field->setAccessibleName(label);
        layout->addWidget(field);
    }
    if (!hint.isEmpty()) {
        auto *hintLabel = new QLabel(hint);
        setStyleInk(hintLabel, "faint");
        // No colour here either: the rule for a faint ink inside a paperSoftForm has to be able to
        // replace the ordinary one.
        hintLabel->setStyleSheet(QStringLiteral("font-size: 11px; font-style: italic;"));
        layout->addWidget(hintLabel);
    }
    return layout;
}

// Hands the widgets, in the order of the list, to a FlowLayout with the gaps given. Null entries
// are passed over, so a caller can build the list with a widget that is not always there and need
// not test for it.
QWidget *makeFlowContainer(const QList<QWidget *> &widgets, QWidget *parent, int horizontalSpacing,
                           int verticalSpacing) {
    auto *container = new QWidget(parent);
    container->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // An explicit minimum takes the place of the one a layout works out from its widgets. The
    // surrounding layout may therefore narrow the container to 80px, where the sum of its buttons
    // would otherwise hold the whole window wide.
    container->setMinimumWidth(80);
    auto *flow = new FlowLayout(container, 0, horizontalSpacing, verticalSpacing);
    for (QWidget *widget : widgets) {
        if (!widget) continue;
        // With these policies a button may grow wider but not go below its size hint, so its text
        // is not cut, and its height stays as hinted. Widgets of other kinds keep the policy they
        // came with.
        if (qobject_cast<QPushButton *>(widget))
            widget->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        flow->addWidget(widget);
    }
    return container;
}

// Builds the view for a register: whole rows, one at a time, with no editing in the cells. The
// view does not take ownership of the model, so the model's lifetime stays with the caller. Column
// widths are not set here.
QTableView *makeRecordTable(QAbstractItemModel *model, const QString &objectName, QWidget *parent) {
    auto *table = new QTableView(parent);
    table->setObjectName(objectName);
    // Comes before the arrow key set-up at the end, because a view gets a new selection model with
    // each model it is given. Anything tied to the selection has to be set up after this call, and
    // again if the model is replaced.
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without this the alternate-background-color that both sheets give to tables is not used, and
    // all rows have the same ground.
    table->setAlternatingRowColors(true);
    // A register's row is one line: a text that gives way is cut at a character, showing as much
    // as fits ("Very good compet…"), where cut after the words that fit it showed one word and
    // "…" ("Very good …"). A register whose rows grow to their text wraps again.
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    chooseRowsByArrowKeys(table);
    return table;
}

// styleClass is a name that the BUTTON rules match: "SecondaryButton", "SuccessButton",
// "GoldButton" or "DangerButton". Null leaves the class unset and the button with the plain
// QPushButton look. The click is left for the caller to connect, as RegisterPager does with its
// four buttons.
QPushButton *makeStyledButton(const QString &text, const char *styleClass, QWidget *parent,
                              ButtonCursor cursor) {
    auto *button = new QPushButton(text, parent);
    // Stored while the button is new, so its first polish already finds the class and no restyle
    // is needed. A class changed later would not show by itself.
    if (styleClass) button->setProperty("class", QString::fromLatin1(styleClass));
    if (cursor == ButtonCursor::PointingHand) button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace quellora
