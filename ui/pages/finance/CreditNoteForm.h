#pragma once

#include <functional>

class QWidget;

namespace quellora {

// A credit note or fee waiver for one learner: it lowers the balance billed without counting as
// money received. Every learner on file is offered with what they owe; with none on file the
// bursar is told so and no form opens. A refused note keeps the form open with what was typed;
// written is called once the note is stored, before it is confirmed.
void recordCreditNote(QWidget *parent, const std::function<void()> &written);

} // namespace quellora
