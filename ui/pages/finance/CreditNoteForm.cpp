// The credit-note dialog of the fee desk.

#include "ui/pages/finance/CreditNoteForm.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"
#include "ui/pages/finance/FeeBillingForms.h"
#include "ui/pages/finance/FeePaymentForm.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordTables.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quellora {

// Runs in one pass: read the register, build the form, then store the note from inside the open
// dialog. The function returns early, without calling written, when the register is unread or
// empty or when the dialog ends without a stored note.
void recordCreditNote(QWidget *parent, const std::function<void()> &written) {
    DatabaseManager *dbm = DatabaseManager::instance();
    const Fetched<OfferedLearners> register_ = readOfferedLearners();
    if (unreadWarned(parent, register_, QStringLiteral("learner register"))) return;
    // Refers into register_, which must therefore stay alive while the form is built. It is taken
    // only after the failed read has been turned away above.
    const QList<StudentRecord> &learners = register_.value().learners;
    Prompts *prompts = Prompts::instance();
    // An empty register is a successful read with nobody in it, so it gets its own message instead
    // of the unread warning.
    if (learners.isEmpty()) {
        prompts->information(parent, QStringLiteral("No Students"),
                             QStringLiteral("No enrolled learners found."));
        return;
    }

    const FormDialog form =
        makeFormDialog(parent, QStringLiteral("Issue Credit Note / Fee Waiver"), 520, 400, 380, 320);
    // Found by admission number as well as name, as at the payment desk: a number typed whole
    // is that learner, never the first whose entry begins alike.
    auto *learner = new LearnerChoiceBox(form.dialog);
    learner->setObjectName(QStringLiteral("learnerBox"));
    learner->setLearners(learnersWithBalance(learners, &LocalizationManager::formatAmount));
    learner->setOutsideScope(register_.value().outsideScope);
    learner->setLearnerCards(learners);

    auto *reason = new QComboBox(form.dialog);
    reason->setObjectName(QStringLiteral("reasonBox"));
    // The bursar may type a reason of their own; the entries below are suggestions, and whatever
    // text stands in the box is what gets saved.
    reason->setEditable(true);
    reason->addItems({QStringLiteral("Term Billing Correction"),
                      QStringLiteral("Scholarship / Staff Child Waiver"),
                      QStringLiteral("Transport / Boarding Withdrawal Credit"),
                      QStringLiteral("BOM Approved Fee Remission")});
    startUnchosen(reason, QStringLiteral("Waiver / Credit Reason"));

    auto *amount = new CheckedDoubleSpinBox(form.dialog);
    amount->setObjectName(QStringLiteral("amountSpin"));
    amount->setDecimals(2);
    // The smallest credit is 1.00 and the largest 10,000,000.00. The range is set before the
    // value, since a spin box holds a value to the range it has at that moment.
    amount->setRange(1, 10000000);
    amount->setPrefix(moneyPrefix());
    amount->setValue(1000);
    startEmpty(amount);

    QLineEdit *approval =
        makeFormLine(QStringLiteral("approvalEdit"),
                     QStringLiteral("Approval Minute / Bursar Memo No (optional)"), form.dialog);

    form.form->addRow(QStringLiteral("Learner:"), learner);
    form.form->addRow(QStringLiteral("Waiver / Credit Reason:"), reason);
    form.form->addRow(QStringLiteral("Credit Amount:"), amount);
    form.form->addRow(QStringLiteral("Approval Reference:"), approval);
    auto *note = new QLabel(QStringLiteral("Credit notes (CRN-YYYY-NNNN) reduce the learner's billed balance "
                                           "cleanly without inflating cash collected."),
                            form.dialog);
    note->setWordWrap(true);
    setStyleInk(note, "muted");
    note->setStyleSheet(QStringLiteral("font-size: 11px;"));
    form.form->addRow(note);
    addSaveCancel(form);
    // The button box is looked up by type, so this has to come after addSaveCancel and relies on
    // the dialog having such a box with a Save button.
    form.dialog->findChild<QDialogButtonBox *>()
        ->button(QDialogButtonBox::Save)
        ->setText(QStringLiteral("Issue Credit Note"));

    // Wider than asked when a long name would hide the admission number and balance that tell
    // two learners apart; never wider than the screen.
    fitWindowToScreen(form.dialog, qMax(520, form.dialog->sizeHint().width()), 400, 380, 320);

    // Declared outside the lambda because the confirmation at the end reads the number and amount
    // of the attempt that succeeded.
    FeeTransactionRecord creditNote;
    const bool issued = runFormDialog(form, [&] {
        // Each attempt starts from a blank record. Otherwise a reason typed for a refused attempt
        // and then cleared would stay in votehead, since that field is only set when the text is
        // not blank.
        creditNote = FeeTransactionRecord();
        creditNote.student_id = learner->currentLearnerId();
        creditNote.tx_type = QStringLiteral("CREDIT_NOTE");
        // Left blank, the reason goes unset so that the ledger books it to its default votehead.
        const QString why = reason->currentText().trimmed();
        if (!why.isEmpty()) creditNote.votehead = why;
        creditNote.payment_method = QStringLiteral("Credit Note");
        creditNote.reference_code = approval->text().trimmed();
        // The box works in doubles; the figure becomes Money here, before it is stored or shown
        // again.
        creditNote.amount = Money::fromDouble(amount->value());
        // Never filed under a term the settings did not give.
        const Fetched<SchoolPeriod> period =
            dbm->settings().readPeriod(creditNote.term, creditNote.academic_year);
        // One text serves both failures: it starts as the reason the period could not be read, and
        // recordFeeTransaction gets it to fill when the period was read but the note was refused.
        QString error = period.why();
        if (period.ok()) {
            creditNote.term = period.value().term;
            creditNote.academic_year = period.value().year;
            if (dbm->recordFeeTransaction(creditNote, &error)) return true;
        }
        prompts->warning(form.dialog, QStringLiteral("Credit Note Failed"), error);
        return false;
    });
    if (!issued) return;
    written();
    // The receipt number is not set anywhere in this function, so the message relies on
    // recordFeeTransaction having filled it in on the record.
    prompts->information(
        parent, QStringLiteral("Credit Note Issued"),
        QStringLiteral("Credit note %1 recorded for %2.")
            .arg(creditNote.receipt_no, LocalizationManager::instance()->formatCurrency(creditNote.amount)));
}

} // namespace quellora
