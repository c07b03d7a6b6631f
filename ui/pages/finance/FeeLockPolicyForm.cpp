// The fee-lock policy dialog of the fee desk.

#include "ui/pages/finance/FeeLockPolicyForm.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/finance/FeeLedgerStore.h"
#include "core/learners/FeeLock.h"
#include "ui/pages/finance/FeeBillingForms.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordTables.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quellora {

// Lets the user change whether the fee lock is enforced and at what balance, in one modal form.
// The stored policy is read first and fills the check box and the amount box. The save step passed
// to runFormDialog reads both widgets back and writes them through the fee ledger store. Once that
// has succeeded, the new threshold is confirmed in a message and the caller's callback runs.
void configureFeeLockPolicy(QWidget *parent, const std::function<void()> &saved) {
    DatabaseManager *dbm = DatabaseManager::instance();
    // Opened on the defaults, the form would save them over the school's own policy.
    const Fetched<FeeLockPolicy> current = dbm->feeLockPolicy();
    // Leaving here, before any widget is built, means current.value() further down is reached only
    // with a policy that was really read.
    if (unreadWarned(parent, current, QStringLiteral("fee lock policy"))) return;
    FormDialog form;
    form.dialog = new QDialog(parent);
    form.dialog->setWindowTitle(QStringLiteral("Fee Balance Threshold & Report Card Lock Policy"));
    form.dialog->setModal(true);
    form.dialog->setMinimumWidth(480);
    auto *layout = new QVBoxLayout(form.dialog);

    auto *explanation = new QLabel(
        QStringLiteral(
            "Configure the school-wide automated balance lock policy. When enabled, students whose fee "
            "arrears exceed the configured threshold will have their summative report cards, exam "
            "certificates, and merit records locked from access by teachers and parent portals. Only "
            "the School Principal and Chief Administrator can override this clearance."),
        form.dialog);
    explanation->setWordWrap(true);
    setStyleInk(explanation, "soft");
    explanation->setStyleSheet(QStringLiteral("font-size: 11px;"));
    layout->addWidget(explanation);

    auto *enforced = new QCheckBox(QStringLiteral("Enforce Automated Fee Lock Policy"), form.dialog);
    enforced->setObjectName(QStringLiteral("lockEnabledCheck"));
    enforced->setChecked(current.value().enabled);
    auto *threshold = new CheckedDoubleSpinBox(form.dialog);
    threshold->setObjectName(QStringLiteral("thresholdSpin"));
    threshold->setDecimals(2);
    // The range must be set before the value: a Qt double spin box starts with a maximum of 99.99,
    // so a stored 5000.00 would be cut to that.
    threshold->setRange(0, 500000);
    threshold->setSingleStep(500);
    threshold->setPrefix(moneyPrefix());
    threshold->setValue(current.value().threshold.toDouble());

    form.form = new QFormLayout;
    form.form->addRow(QStringLiteral("Status:"), enforced);
    form.form->addRow(QStringLiteral("Lock Threshold:"), threshold);
    layout->addLayout(form.form);
    addSaveCancel(form);

    // Declared outside the save step so that the confirmation shows the very amount that was
    // stored; each new attempt overwrites it.
    Money chosen;
    const bool stored = runFormDialog(form, [&] {
        chosen = Money::fromDouble(threshold->value());
        FeeLedgerStore policy = dbm->feeLedger();
        QString error;
        // Both settings go in one call, so unticking the box still stores the threshold shown.
        if (policy.setFeeLockPolicy(enforced->isChecked(), chosen, &error)) return true;
        Prompts::instance()->warning(form.dialog, QStringLiteral("Policy Not Saved"), error);
        return false;
    });
    // A form closed without a successful save ends here, with no confirmation and no callback.
    if (!stored) return;
    Prompts::instance()->information(parent, QStringLiteral("Policy Saved"),
                                     QStringLiteral("Fee lock policy updated. Threshold set to %1.")
                                         .arg(LocalizationManager::instance()->formatCurrency(chosen)));
    // Called without a check, so the caller must pass a callable function: an empty std::function
    // throws when invoked.
    saved();
}

} // namespace quellora
