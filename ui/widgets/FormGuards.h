#pragma once

#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTimeEdit>

#include "core/learners/ClassCells.h"
#include "core/util/Figures.h"

#include <functional>
#include <optional>
#include <type_traits>

class QAbstractSpinBox;
class QApplication;
class QCheckBox;
class QComboBox;
class QDialog;
class QFocusEvent;
class QKeyEvent;
class QLocale;
class QWidget;

namespace quellora {

// Keeps the mouse wheel for scrolling pages and forms, everywhere in the program: a combo box or
// spin box changes its value by the wheel only once it has the focus, and the wheel neither
// gives it the focus. Without this, rolling the wheel over a long page changes whichever box
// passes under the pointer, and the change is saved with the rest. Installed once; boxes made
// before and after are all held.
void keepWheelForScrolling(QApplication *app);
// Keys typed after a click on a greyed field go nowhere, everywhere in the program: the click
// takes the keyboard from the field that had it, which would otherwise take keys meant for the
// greyed one. Installed once.
void keepKeysFromDisabledFields(QApplication *app);
// Save is pressed only by the person, on every dialog of the program's own and every one-line
// input dialog (a password asked to open a file aside): Enter in a field moves on to the next
// field as Tab does (a multi-line box keeps it for a new line), Enter on a focused button presses
// that button, and no button is the dialog's default or takes Enter by default when it gains the
// focus. A card scanner ends every scan with Enter, and a form that saved on it posted whatever
// else the form held. Qt's own boxes (messages, file choosers) keep their keys. Tab leaves a
// multi-line box as it leaves any other field. Installed once; the prompts install it before they
// run a dialog.
void keepEnterFromSaving(QApplication *app);
// A window whose Enter presses its default button: signing in, and a password asked to open a
// file, which write nothing the person has not typed.
void letEnterPressDefault(QDialog *dialog);

// Brings a form's field into view in every scroll area that holds it, the innermost first, so
// that the field an error names and gives the focus is the one the user sees.
void bringIntoView(QWidget *field);

// The figure a number box shows, read by that rule and held to its range (prefix and suffix
// aside).
FigureReading readShownFigure(const QAbstractSpinBox *box);

// The value a number box shows, or none while its text is no figure within its range. Whatever
// shows a box's figure before it is saved (a summary, a preview, a share of it) reads it here,
// never from value(), which keeps the last figure the box could hold while the text on screen says
// something else.
std::optional<double> figureShown(const QAbstractSpinBox *box);

// Calls changed, in context, whenever the text a number box shows changes, key by key, whether or
// not the text is a figure it can take.
void onShownFigureChange(QAbstractSpinBox *box, QObject *context, const std::function<void()> &changed);
// Ends what onShownFigureChange began for context. A dialog that follows its own boxes calls it in
// its destructor: QDialog hides the window only once the dialog's own part is gone, and the focus
// leaving a box then changes the text the box shows.
void stopFollowingShownFigure(QAbstractSpinBox *box, QObject *context);

// A number box that leaves on screen what was typed in it. A plain box drops the key that would
// take its figure past the maximum, a minus sign where the minimum is 0 and a letter, so "6000000"
// typed shows and posts 600,000; and a figure below its minimum, which is no value of the box
// either, is put back to the last value as soon as the box loses the focus to the Save button or
// Enter is pressed, so the form posts the preset. Either way the person saw and meant something
// else. This box takes every key and keeps the typed text, and checkTypedFigures refuses it
// before anything is saved. Its value is only ever the text read by readFigureText, never what
// Qt's own reading makes of an exponent or a loose separator.
template <typename Box> class TypedFigureBox : public Box {
public:
    using Box::Box;
    using Value = std::conditional_t<std::is_same_v<Box, QSpinBox>, int, double>;

    QValidator::State validate(QString &input, int &pos) const override;
    // Left as typed: the plain box's mending drops group separators, so "10,0000" became 100000.
    void fixup(QString &input) const override;
    // See startEmpty below.
    void showNoFigure();
    // As wide as the figures of its range, shown or not.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    Value valueFromText(const QString &text) const override;
    QString textFromValue(Value value) const override;
    void stepBy(int steps) override;
    QAbstractSpinBox::StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // No figure shown: nothing typed since showNoFigure, or what was typed deleted. Lifted while
    // the box measures its range's figures.
    mutable bool m_noFigure = false;
    bool m_followsNoFigure = false;
};
extern template class TypedFigureBox<QSpinBox>;
extern template class TypedFigureBox<QDoubleSpinBox>;
using CheckedSpinBox = TypedFigureBox<QSpinBox>;
using CheckedDoubleSpinBox = TypedFigureBox<QDoubleSpinBox>;

// A money or mark figure a form writes starts empty: the figure the box holds becomes its
// placeholder ("e.g. 15,000.00"), never its value, and Save with the box still empty is refused
// naming it (checkTypedFigures). A form posted the starting figure of a box nobody typed in. A
// figure the program sets later (a record opened to be changed) is shown as usual, unless it is
// the box's maximum, which the empty box holds. For the checked boxes above; any other box is left
// as it is.
void startEmpty(QAbstractSpinBox *box);

// Why a text is no date or time written in a display format ("yyyy-MM-dd HH:mm"), as a refusal
// names it: the part out of its range ("February 2026 has no day 30", "there is no hour 25"),
// else "it is not written that way". An hour may have one digit.
QString whyNoSuchDate(const QString &text, const QString &format);

// A date box that stores the date typed. A plain date box edits its text a section at a time: a
// key typed over a selection that is not a whole section, or a dash typed as a person writes
// one, moves to another section and keeps the digits it was given there, so "2027-12-16" typed
// over a double-clicked year is stored as 2027-12-12 and "2026-11-20" as 2026-12-11. This box
// edits its text as a line is edited, takes the focus with its whole text chosen (so typing
// replaces the date), and reads its value only from the whole text in its display format.
// Text that is no such date stays on screen and checkTypedFigures refuses it with a sentence
// before anything is saved; it never goes back to the last date without a word.
template <typename Box> class TypedDateBox : public Box {
public:
    explicit TypedDateBox(QWidget *parent = nullptr);
    TypedDateBox(const QDateTime &value, QWidget *parent);

    QValidator::State validate(QString &input, int &pos) const override;
    // Left as typed: the plain box's mending puts the sections of the last date back.
    void fixup(QString &input) const override;
    // Shows no date until one is typed, picked from the calendar or set by the program: the date
    // the box holds meanwhile is nobody's choice, and the check at Save refuses the empty box.
    void showNoDate();

protected:
    QDateTime dateTimeFromText(const QString &text) const override;
    QString textFromDateTime(const QDateTime &value) const override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_noDate = false;
};
extern template class TypedDateBox<QDateEdit>;
extern template class TypedDateBox<QDateTimeEdit>;
extern template class TypedDateBox<QTimeEdit>;
// The date boxes every form uses: a day ("yyyy-MM-dd"), a day with its time, a time of day.
using CheckedDateEdit = TypedDateBox<QDateEdit>;
using CheckedDateTimeEdit = TypedDateBox<QDateTimeEdit>;
using CheckedTimeEdit = TypedDateBox<QTimeEdit>;
// A date box on date, written yyyy-MM-dd with its calendar under it, named name: the one every
// page makes.
QDateEdit *makeDateBox(const QDate &date, const char *name, QWidget *parent);

// What a box's figure is, for the words of its refusals: a sum of money ("Type the amount …") or
// any other figure, such as a mark ("Type the figure …").
enum class FigureKind { Amount, Figure };
// Names the kind of a box's figure. A box not named is taken for an amount when it shows two
// decimals, else for a figure.
void setFigureKind(QAbstractSpinBox *box, FigureKind kind);

// Whether the text a number box shows is a value within its range.
bool showsFigureInRange(const QAbstractSpinBox *box);

// The check of one box: when its text is no figure within its range, a warning over its window
// says why (naming the box and its range), the box is given the focus and brought into view, and
// the answer is false.
bool checkTypedFigure(QAbstractSpinBox *box, QWidget *form = nullptr);

// The check a form runs before it saves: the first shown number box of the form whose text is
// not a value within its range is named, with its range, in a warning over the form, given the
// focus and brought into view, and the answer is false, so that nothing is saved and the form
// stays open. Every other box's value is then the figure it shows.
bool checkTypedFigures(QWidget *form);

// A list whose entry a form saves (a mark's subject) takes only its own entries, none typed, and
// starts with none chosen, the placeholder showing: nothing is saved under an entry nobody chose.
void takeOnlyListedChoices(QComboBox *box, const QString &placeholder);
// Whether an entry of the list is chosen. When none is, a warning over the form (the box's window
// when none is given) says so with title and text, the box is given the focus, and the answer is
// false.
bool checkListChosen(QComboBox *box, const QString &title, const QString &text, QWidget *form = nullptr);

// A choice with no safe default (a route, a pass type, a return time, a reason, a severity, a
// category, an exam type, whether an SMS goes out) starts unchosen: a list with none of its
// entries chosen (and nothing typed, where it also takes a typed entry), a date box of this kit showing no
// date, a tick neither ticked nor clear until it is first clicked. name is what the refusal at Save calls it.
// A form left untouched stored the first entry, the preset time or the preset tick as if someone
// had chosen it.
void startUnchosen(QComboBox *box, const QString &name);
void startUnchosen(QAbstractSpinBox *dateBox, const QString &name);
void startUnchosen(QCheckBox *tick, const QString &name);
// The check a form runs before it saves: the first shown box started unchosen that is still
// unchosen is named in a warning over the form, given the focus and brought into view, and the
// answer is false, so that nothing is saved and the form stays open.
bool checkChoicesMade(QWidget *form);

// A grade box and the stream box beside it (none for a grade alone) as one of the school's
// classes, read when the form saves as an import reads a class cell (classesNamedBy): the grade
// the text names, however written, with the stream typed or chosen beside it, or, with none
// there, the class the grade box's text names whole ("7 West", "G9S"). A text that names no grade
// of the school's classes is refused naming the box (gradeName); one that names no class, or
// more than one (a grade of two streams, a stream letter two streams begin with), is refused
// naming the classes to choose from. The warning is over the form; the box is given the focus
// and brought into view, and nothing is returned. A class list that could not be read is said
// so. With no stream box the grade alone is returned.
// A grade or stream box that takes a typed class keeps the text as typed: the list's own
// completion turned "B" into the first stream it begins ("Blue" where Brown is one too).
void typeClassWhole(QComboBox *box);
std::optional<LearnerClass> checkSchoolClass(QComboBox *grade, QComboBox *stream, const QString &title,
                                             const QString &gradeName, QWidget *form = nullptr);
// A box that names one class whole, grade and stream ("7 West", "G9S", "Grade 7 (JSS) East"),
// read when the form saves as an import reads a class cell: one of the school's classes, or
// refused over the form naming the box (name) and the classes to choose from, the box given the
// focus. A grade of two streams ("grade7") is no class: the first of its streams was taken.
std::optional<LearnerClass> checkClassNamed(QComboBox *box, const QString &title, const QString &name,
                                            QWidget *form = nullptr);

} // namespace quellora
