#include "ui/pages/finance/FinancePage.h"

#include "core/database/DatabaseManager.h"
#include "ui/shell/PageFrame.h"
#include "ui/shell/Prompts.h"

#include <QTabWidget>

namespace quellora {

namespace {

// Storekeepers work in the store only; the fee and expense tabs are the bursary's.
bool isStoreOnly(const QString &roleText) {
    const QString role = roleText.trimmed().toLower();
    const bool store = role.contains(QLatin1String("store")) || role.contains(QLatin1String("inventory"));
    const bool finance = role.contains(QLatin1String("principal")) || role.contains(QLatin1String("admin")) ||
                         role.contains(QLatin1String("bursar")) || role.contains(QLatin1String("accountant"));
    return store && !finance;
}

} // namespace

FinancePage::FinancePage(QWidget *parent) : QWidget(parent) {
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
    const bool storeOnly = isStoreOnly(DatabaseManager::instance()->currentUser().role);
    tabs->setTabVisible(0, !storeOnly);
    tabs->setTabVisible(1, !storeOnly);
    if (storeOnly && tabs->currentIndex() != 2) tabs->setCurrentIndex(2);
}

} // namespace quellora
