#pragma once

class QApplication;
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

} // namespace quellora
