#pragma once

class QWidget;

namespace quellora {

// Keeps the mouse wheel for scrolling a form: a combo box or spin box inside it changes its value
// by the wheel only once it has the focus. Without this, rolling the wheel over a long form
// changes whichever box passes under the pointer, and the change is saved with the rest.
// Applies to the boxes the form holds now.
void keepWheelForScrolling(QWidget *form);

} // namespace quellora
