#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace quellora {

// The bursar's billing dialogs of the fee desk. Both take the year from "academic_year" and
// open on the term of "current_term"; written is called once something was stored, before any
// confirmation, so the desk shows it behind the box.

// One votehead line of a grade's term fees. A blank votehead or a refused insert keeps the
// form open with what was typed.
void addFeeStructureItem(QWidget *parent, const std::function<void()> &written);

// One consolidated invoice per active learner of the chosen grade for the term, and how many
// were billed; the grade goes to the ledger exactly as typed. Nothing is written before a Yes/No
// box has shown the learners, the amount each and the total; learners who already hold an
// invoice of the term and year are skipped unless a second box is answered Yes.
void batchInvoiceGrade(QWidget *parent, const std::function<void()> &written);

// The school's money sign as the fee dialogs' amount boxes show it before a figure: the symbol,
// else the code, and one blank.
QString moneyPrefix();

} // namespace quellora
