#include "ui/pages/finance/FeeStructureLineForms.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/finance/FeeBillingStore.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordTables.h"

#include <QFormLayout>
#include <QLabel>

namespace quellora {

namespace {

// "Tuition, Grade 7, Term 1 2026": the line as the bursar reads it in the register.
QString lineName(const FeeStructureRecord &line) {
    return QStringLiteral("%1, %2, %3 %4")
        .arg(line.votehead, line.grade_level, line.term, line.academic_year);
}

// The next batch run of the term puts the invoices right: it bills each learner billed short
// the difference, and credits each learner billed more the difference by a credit note.
const QString kDifferenceCredited =
    QStringLiteral("Invoices already made from this line stay as billed; Batch Invoice credits each learner "
                   "of the term the difference.");
const QString kDifferenceBilled =
    QStringLiteral("Invoices already made from this line stay as billed; Batch Invoice bills each learner "
                   "of the term the difference.");

} // namespace

void correctFeeStructureLine(QWidget *parent, const FeeStructureRecord &line,
                             const std::function<void()> &written) {
    const LocalizationManager *money = LocalizationManager::instance();
    const FormDialog form = makeFormDialog(parent, QStringLiteral("Correct Fee Line"), 460, 220, 340, 180);
    auto *which = new QLabel(lineName(line), form.dialog);
    which->setObjectName(QStringLiteral("lineLabel"));
    // A long votehead goes onto a second line rather than off the form.
    which->setWordWrap(true);
    auto *amount = new CheckedDoubleSpinBox(form.dialog);
    amount->setObjectName(QStringLiteral("amountSpin"));
    amount->setDecimals(2);
    amount->setRange(1, 1000000);
    amount->setValue(line.amount.toDouble());
    form.form->addRow(QStringLiteral("Fee Line:"), which);
    form.form->addRow(QStringLiteral("Correct Amount (%1):").arg(money->currencyCode()), amount);
    addSaveCancel(form);

    runFormDialog(form, [&] {
        Prompts *prompts = Prompts::instance();
        const Money corrected = Money::fromDouble(amount->value());
        if (!prompts->question(form.dialog, QStringLiteral("Correct Fee Line"),
                               QStringLiteral("Change %1 from %2 to %3?\n\n%4")
                                   .arg(lineName(line), money->formatCurrency(line.amount),
                                        money->formatCurrency(corrected),
                                        corrected > line.amount ? kDifferenceBilled : kDifferenceCredited))) {
            // No, or Escape, cancels the correction: the form closes with the line as it was,
            // rather than wait for a second Escape.
            form.dialog->reject();
            return false;
        }
        QString error;
        if (!DatabaseManager::instance()->feeBilling().updateFeeStructureAmount(line.id, corrected, &error)) {
            prompts->warning(form.dialog, QStringLiteral("Fee Line Not Changed"), error);
            return false;
        }
        written();
        return true;
    });
}

void removeFeeStructureLine(QWidget *parent, const FeeStructureRecord &line,
                            const std::function<void()> &written) {
    Prompts *prompts = Prompts::instance();
    if (!prompts->question(parent, QStringLiteral("Remove Fee Line"),
                           QStringLiteral("Remove %1 (%2) from the fee structure?\n\n%3")
                               .arg(lineName(line),
                                    LocalizationManager::instance()->formatCurrency(line.amount),
                                    kDifferenceCredited)))
        return;
    QString error;
    if (!DatabaseManager::instance()->deleteFeeStructure(line.id, &error)) {
        prompts->warning(parent, QStringLiteral("Fee Line Not Removed"), error);
        return;
    }
    written();
}

} // namespace quellora
