#pragma once

#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"
#include "ui/widgets/LearnerChoiceBox.h"
#include "ui/widgets/RecordTables.h"

#include <QList>
#include <QString>

#include <functional>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;

namespace quellora {

// The modal form of one fee payment: the learner (with the balance owed), the method, the
// reference, the votehead and the amount, with Save and Cancel.
struct FeePaymentForm {
    FormDialog form;
    LearnerChoiceBox *learner = nullptr;
    QComboBox *method = nullptr;
    QLineEdit *reference = nullptr;
    QLineEdit *votehead = nullptr;
    QDoubleSpinBox *amount = nullptr;
};

// Each learner as the fee desk's boxes list them: "Name (ADM-…) — Bal: " and the balance as
// balance writes it.
QList<LearnerChoice> learnersWithBalance(const QList<StudentRecord> &learners,
                                         const std::function<QString(Money)> &balance);

// The votehead the form proposes for a payment of the term.
QString proposedVotehead(const QString &term);

// Built over parent, the learners offered listed in the order given, nobody chosen; the votehead
// proposed for the term.
FeePaymentForm makeFeePaymentForm(QWidget *parent, const OfferedLearners &learners, const QString &term);

// The "PAYMENT" the form describes, for the term and year given; receipt number, date and
// recorder are left for the ledger to fill. A votehead left blank goes as unset, so the ledger
// books it to its default rather than to no votehead at all.
FeeTransactionRecord paymentFromForm(const FeePaymentForm &form, const QString &term, const QString &year);

// What the administrator's phone is told of a payment; the learner as read after it, so the
// balance is the one left to pay.
QString paymentAlertText(const FeeTransactionRecord &payment, const StudentRecord &learner);

} // namespace quellora
