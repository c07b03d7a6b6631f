#include "ui/pages/finance/FinancePage.h"

#include "core/database/DatabaseManager.h"
#include "core/security/AccessPolicy.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/Prompts.h"

#include <QTabWidget>

namespace quellora {

FinancePage::FinancePage(QWidget *parent) : Page(parent) {
    tabs = makeUnavailableTabbedPage(
        this, QStringLiteral("Finance & Fees"),
        QStringLiteral("Fee collection and receipts, expenses with the cashbook, and the school "
                       "store."),
        {QStringLiteral("Fee Collection && Receipts"), QStringLiteral("Expenses, Vouchers && Cashbook"),
         QStringLiteral("Store, Kitchen Rations && Uniforms")});
    refreshAll();
}

void FinancePage::showTab(int index) {
    if (!tabs) return;
    if (index >= 0 && index < tabs->count() && tabs->isTabVisible(index)) tabs->setCurrentIndex(index);
    refreshAll();
}

void FinancePage::recordFeePayment() {
    Prompts::instance()->information(this, QStringLiteral("Record Student Fee Payment"),
                                     QStringLiteral("Recording fee payments is not available yet."));
}

void FinancePage::refreshAll() {
    const bool storeOnly = AccessPolicy::isStoreOnly(DatabaseManager::instance()->currentUser().role);
    tabs->setTabVisible(0, !storeOnly);
    tabs->setTabVisible(1, !storeOnly);
    if (storeOnly && tabs->currentIndex() != 2) tabs->setCurrentIndex(2);
}

void FinancePage::selectTab(int tabIndex) {
    showTab(tabIndex);
}

bool FinancePage::runAction(const QString &action, const QString &argument) {
    Q_UNUSED(argument);
    if (action != QLatin1String(PageAction::kRecordFeePayment)) return false;
    recordFeePayment();
    return true;
}

} // namespace quellora
