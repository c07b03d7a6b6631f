#pragma once

#include <QFont>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

class QAbstractItemModel;
class QApplication;
class QFrame;
class QPushButton;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace quellora {

// One look for every window: the two application-wide themes, the compiled-in fonts and
// the builders pages use for recurring pieces. Widgets pick their colours through the
// dynamic properties "class" ("SecondaryButton", "DangerButton", ...) and "role" (see
// setStyleRole), which the application sheets style from the theme tokens (ThemeTokens.h).

void applyLightTheme(QApplication *app);
void applyDarkTheme(QApplication *app);
// Painted widgets choose their colours by this flag.
bool isDarkTheme();

// Gives a widget the look the application sheet keeps for a role, optionally in a tone ("ok",
// "info", "accent"...): its colours then follow the theme without a sheet of its own.
void setStyleRole(QWidget *widget, const char *role, const char *tone = nullptr);
// Gives a label the colour the application sheet keeps for an ink ("muted", "error", "paper"...);
// its size and weight stay its own.
void setStyleInk(QWidget *widget, const char *ink);
// Sets a flag the sheet matches (such as "active") and restyles the widget when it changed; a
// property change alone leaves the widget as it was drawn.
void setStyleFlag(QWidget *widget, const char *name, bool value);
// Moves a widget with a role to another of its tones, restyling it when the tone changed.
void setStyleTone(QWidget *widget, const char *tone);

void loadApplicationFonts();
QFont iconFont(int pointSize);
QFont uiFont(int pointSize, bool bold = false);
QString iconGlyph(char16_t codePoint);
// A glyph and a text in one caption, two spaces apart, for widgets drawn in the icon font.
QString glyphText(char16_t codePoint, const QString &text);
QString iconFontFamily();
QString uiFontFamily();

// The size and minimum a window gets inside an available screen area: the request cut to
// 92 % of the width and 90 % of the height, the minimum never above the size.
struct WindowFit {
    QSize size;
    QSize minimum;
};
WindowFit fitWindowToArea(const QRect &available, int width, int height, int minWidth, int minHeight);
void fitWindowToScreen(QWidget *widget, int width, int height, int minWidth, int minHeight);
// Whether a window asking for width x height opens maximised in the available area: where the
// cut above would make it smaller than it asks (a 1366x768 laptop), the whole area is its room,
// the room its registers were fitted for.
bool opensMaximised(const QRect &available, int width, int height);
// fitWindowToScreen, or, where opensMaximised says so, the whole available area, maximised.
void fitMainWindowToScreen(QWidget *window, int width, int height, int minWidth, int minHeight);

// A push button in one of the kit's button styles (the "class" property, e.g. "PrimaryButton");
// nullptr keeps the plain button style.
enum class ButtonCursor { PointingHand, Arrow };
QPushButton *makeStyledButton(const QString &text, const char *styleClass, QWidget *parent,
                              ButtonCursor cursor = ButtonCursor::PointingHand);

QWidget *makeModalHeader(const QString &title, const QString &subtitle, char16_t iconCodePoint,
                         QWidget *parent);
QWidget *makeModalFooter(QPushButton *secondary, QPushButton *primary, QWidget *parent);
QFrame *makeFormSectionCard(const QString &title, QWidget *parent);
// The same card on a page rather than in a dialog: it takes the page's card ground and inks, so
// that it turns dark with the dark theme while dialogs keep their light forms.
QFrame *makePageFormCard(const QString &title, QWidget *parent);
QVBoxLayout *makeFormField(const QString &label, QWidget *field, bool required,
                           const QString &hint = QString());
QWidget *makeFlowContainer(const QList<QWidget *> &widgets, QWidget *parent, int horizontalSpacing,
                           int verticalSpacing);
// A read-only list of records on the model: whole rows, one at a time, banded, no row numbers.
QTableView *makeRecordTable(QAbstractItemModel *model, const QString &objectName, QWidget *parent);

} // namespace quellora
