/*
 * Builds the form for one fee payment, turns its entries into a ledger record and words the alert
 * about it. makeFeePaymentForm returns the widgets in a struct of pointers, and paymentFromForm
 * later reads the entries through them. Nothing here runs the dialog or writes to the database:
 * the caller does both, and must read the learner again after posting, before asking for the alert
 * text.
 */
#include "ui/pages/finance/FeePaymentForm.h"

#include "core/curriculum/LocalizationManager.h"
#include "ui/widgets/FormGuards.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>

namespace quellora {

// The caller supplies the money format, so this function needs no locale of its own. For admission
// number ADM-7 and a balance written as 1,500.00, the suffix after the name is " (ADM-7) — Bal:
// 1,500.00".
QList<LearnerChoice> learnersWithBalance(const QList<StudentRecord> &learners,
                                         const std::function<QString(Money)> &balance) {
    QList<LearnerChoice> choices;
    choices.reserve(learners.size());
    for (const StudentRecord &learner : learners)
        choices.append(
            {learner.id, learner.admission_no, learner.full_name, QString(),
             QStringLiteral(" (%1) — Bal: %2").arg(learner.admission_no, balance(learner.balance))});
    return choices;
}

// "Term 1" gives "Term 1 Tuition & Fees". The bursar may overwrite it, as it is only the starting
// text of the field.
QString proposedVotehead(const QString &term) {
    return QStringLiteral("%1 Tuition & Fees").arg(term);
}

FeePaymentForm makeFeePaymentForm(QWidget *parent, const OfferedLearners &learners, const QString &term) {
    const LocalizationManager *money = LocalizationManager::instance();
    FeePaymentForm payment;
    payment.form = makeFormDialog(parent, QStringLiteral("Record Student Fee Payment"), 480, 340, 360, 260);
    // The dialog is the parent of the widgets made below, so the pointers in the returned struct
    // are valid only as long as it exists.
    QWidget *dialog = payment.form.dialog;

    payment.learner = new LearnerChoiceBox(dialog);
    payment.learner->setObjectName(QStringLiteral("learnerBox"));
    payment.learner->setLearners(learnersWithBalance(
        learners.learners, [money](Money balance) { return money->formatCurrency(balance); }));
    payment.learner->setOutsideScope(learners.outsideScope);
    payment.learner->setLearnerCards(learners.learners);

    payment.method = new QComboBox(dialog);
    payment.method->setObjectName(QStringLiteral("methodBox"));
    // paymentFromForm stores the text of the chosen row as the payment method, so rewording a row
    // changes what new payments record.
    payment.method->addItems({QStringLiteral("Mobile Money"), QStringLiteral("Bank Transfer"),
                              QStringLiteral("Cheque"), QStringLiteral("Cash")});

    payment.reference = makeFormLine(QStringLiteral("referenceEdit"),
                                     QStringLiteral("Enter payment or receipt reference"), dialog);
    payment.votehead = makeFormLine(QStringLiteral("voteheadEdit"), QString(), dialog);
    payment.votehead->setText(proposedVotehead(term));

    payment.amount = new CheckedDoubleSpinBox(dialog);
    payment.amount->setObjectName(QStringLiteral("amountSpin"));
    payment.amount->setDecimals(2);
    // The range must be set before the value: a spin box clamps to its range, and the default
    // maximum of 99.99 would cut 15000 down.
    payment.amount->setRange(100, 5000000);
    payment.amount->setSingleStep(1000);
    payment.amount->setValue(15000);
    startEmpty(payment.amount);

    QFormLayout *rows = payment.form.form;
    rows->addRow(QStringLiteral("Select Learner:"), payment.learner);
    rows->addRow(QStringLiteral("Payment Method:"), payment.method);
    rows->addRow(QStringLiteral("Transaction Reference:"), payment.reference);
    rows->addRow(QStringLiteral("Votehead / Description:"), payment.votehead);
    rows->addRow(QStringLiteral("Amount Paid (%1):").arg(money->currencyCode()), payment.amount);
    addSaveCancel(payment.form);
    return payment;
}

// Call this while the dialog still exists and with a learner chosen: toInt() turns missing data
// into id 0 without any error.
FeeTransactionRecord paymentFromForm(const FeePaymentForm &form, const QString &term, const QString &year) {
    FeeTransactionRecord payment;
    payment.student_id = form.learner->currentData().toInt();
    payment.tx_type = QStringLiteral("PAYMENT");
    payment.payment_method = form.method->currentText();
    payment.reference_code = form.reference->text().trimmed();
    const QString votehead = form.votehead->text().trimmed();
    if (!votehead.isEmpty()) payment.votehead = votehead;
    payment.amount = Money::fromDouble(form.amount->value());
    payment.term = term;
    payment.academic_year = year;
    return payment;
}

QString paymentAlertText(const FeeTransactionRecord &payment, const StudentRecord &learner) {
    const LocalizationManager *money = LocalizationManager::instance();
    // One pass over all seven values: a reference holding "%3" stays as typed. A payment posted
    // without a reference names none rather than an empty one.
    const QString reference = payment.reference_code.trimmed();
    // The reference part is built first and goes in as one value. With reference AB12 the bracket
    // reads "[Ref: AB12, Votehead: ...]", and without one it reads "[Votehead: ...]", leaving no
    // stray label or comma.
    return QStringLiteral("Fee payment of %1 received for %2 (%3) via %4 [%5Votehead: %6]. New Bal: %7")
        .arg(money->formatCurrency(payment.amount), learner.full_name, learner.admission_no,
             payment.payment_method,
             reference.isEmpty() ? QString() : QStringLiteral("Ref: %1, ").arg(reference), payment.votehead,
             money->formatCurrency(learner.balance));
}

} // namespace quellora
