#pragma once

#include <QDoubleSpinBox>
#include <QSpinBox>

class QAbstractSpinBox;
class QApplication;
class QFocusEvent;
class QKeyEvent;
class QWidget;

namespace quellora {

// Keeps the mouse wheel for scrolling pages and forms, everywhere in the program: a combo box or
// spin box changes its value by the wheel only once it has the focus, and the wheel neither
// gives it the focus. Without this, rolling the wheel over a long page changes whichever box
// passes under the pointer, and the change is saved with the rest. Installed once; boxes made
// before and after are all held.
void keepWheelForScrolling(QApplication *app);

// Brings a form's field into view in every scroll area that holds it, the innermost first, so
// that the field an error names and gives the focus is the one the user sees.
void bringIntoView(QWidget *field);

// A number box that leaves on screen what was typed in it. A plain box drops the key that would
// take its figure past the maximum, a minus sign where the minimum is 0 and a letter, so "6000000"
// typed shows and posts 600,000; and a figure below its minimum, which is no value of the box
// either, is put back to the last value as soon as the box loses the focus to the Save button or
// Enter is pressed, so the form posts the preset. Either way the person saw and meant something
// else. This box takes every key and keeps the typed text, and checkTypedFigures refuses it
// before anything is saved.
template <typename Box> class TypedFigureBox : public Box {
public:
    using Box::Box;

    QValidator::State validate(QString &input, int &pos) const override;

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
extern template class TypedFigureBox<QSpinBox>;
extern template class TypedFigureBox<QDoubleSpinBox>;
using CheckedSpinBox = TypedFigureBox<QSpinBox>;
using CheckedDoubleSpinBox = TypedFigureBox<QDoubleSpinBox>;

// Whether the text a number box shows is a value within its range.
bool showsFigureInRange(const QAbstractSpinBox *box);

// The check a form runs before it saves: the first shown number box of the form whose text is
// not a value within its range is named, with its range, in a warning over the form, given the
// focus and brought into view, and the answer is false, so that nothing is saved and the form
// stays open. Every other box's value is then the figure it shows.
bool checkTypedFigures(QWidget *form);

} // namespace quellora
