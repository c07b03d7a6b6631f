#pragma once

class QDialog;

namespace quellora {

// A form that holds typing (a key typed into any of its fields, or a list's entry or a tick chosen
// by the mouse) asks before Cancel, Escape or the window's close discards it: the question's No,
// which Enter answers, keeps the form open with everything typed in it. An untouched form closes
// without asking, and so does every form when the desk's session ends (Prompts::endSession).
// A Save/Cancel box or a Cancel button already in the form, wired to the form's reject, is held
// (addSaveCancel and addOkCancel hold theirs, runFormDialog holds every form it runs, and a form
// that is its own dialog class asks once its buttons are made); a Cancel wired otherwise calls
// cancelForm.
// Enter pressed through a form once landed on Cancel, and the next Enter threw the typed form
// away.
void askBeforeDiscarding(QDialog *form);
// Cancel of such a form: rejects it, asking first when it holds typing.
void cancelForm(QDialog *form);

// Whether a person typed into the dialog, or made a choice in it, while Prompts::exec() showed it.
bool typedInto(const QDialog *dialog);
// A choice made in the dialog by the mouse (a list's entry, a tick) counts as typing.
void markTypedInto(QDialog *dialog);

} // namespace quellora
