#pragma once

#include <functional>

class QLineEdit;
class QObject;
class QTimer;

namespace quellora {

// What is typed into a search box is searched once the typing pauses, so that a word costs one
// read of the list rather than one per letter; text the program sets (a search restored, a
// cleared box) is searched at once. Returns the pause's timer: a reload that already answers
// the text typed so far stops it.
QTimer *searchWhenTypingPauses(QLineEdit *edit, QObject *context, const std::function<void()> &search);

} // namespace quellora
