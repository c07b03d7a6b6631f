#include "ui/pages/finance/FinancePage.h"

#include "core/database/DatabaseManager.h"
#include "core/security/AccessPolicy.h"
#include "devices/scanner/BarcodeScannerService.h"
#include "ui/pages/finance/ExpensesTab.h"
#include "ui/pages/finance/FeeCollectionTab.h"
#include "ui/pages/finance/SchoolStoreTab.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/RegisterPanes.h"
#include "ui/widgets/StyleKit.h"

#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QVBoxLayout>

namespace quellora {

namespace {

enum FinanceTab { FeesTab, ExpensesTab, StoreTab };

// Narrower than this, the panes of the splitters stack whatever they hold.
constexpr int kSideBySideFrom = 860;

} // namespace

FinancePage::FinancePage(QWidget *parent, FirstRead firstRead) : Page(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);
    auto *heading = new QLabel(QStringLiteral("School Finance, Expenses & Storekeeping"), this);
    heading->setObjectName(QStringLiteral("financeTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    setStyleRole(heading, "pageTitle");
    layout->addWidget(heading);

    m_tabs = new PageTabs(this);
    m_tabs->setUsesScrollButtons(true);
    m_fees = new FeeCollectionTab(m_tabs);
    m_tabs->addPageTab(m_fees, QStringLiteral("💳 Fee Collection && Structures"));
    m_tabs->addPageTab(new quellora::ExpensesTab(m_tabs),
                       QStringLiteral("🧾 Expenses, Vouchers && Cashbook"));
    m_store = new SchoolStoreTab(m_tabs);
    m_tabs->addPageTab(m_store, QStringLiteral("📦 Store, Kitchen Rations && Uniforms"));
    layout->addWidget(m_tabs, 1);
    // Stacked, the ledger is what the desk works from: on a laptop's screen it keeps eight rows
    // in view above the structures, a short list read now and then.
    stackPanesForRegisters(m_fees->splitter(), {290, 66}, this, kSideBySideFrom);
    stackPanesForRegisters(m_store->splitter(), {300, 240}, this, kSideBySideFrom);

    // A scanned card or receipt narrows the ledger to it, from whichever page it was scanned on;
    // the finance page is not brought forward.
    BarcodeScannerService *scanner = BarcodeScannerService::instance();
    connect(scanner, &BarcodeScannerService::studentCardScanned, this,
            [this](const StudentRecord &learner) { m_fees->search()->setText(learner.admission_no); });
    connect(scanner, &BarcodeScannerService::feeReceiptScanned, this,
            [this](const FeeTransactionRecord &receipt) { m_fees->search()->setText(receipt.receipt_no); });

    readFirst(firstRead);
}

void FinancePage::applyRoleRule() {
    const bool storeOnly = AccessPolicy::isStoreOnly(DatabaseManager::instance()->currentUser().role);
    m_tabs->setTabVisible(FeesTab, !storeOnly);
    m_tabs->setTabVisible(FinanceTab::ExpensesTab, !storeOnly);
    if (storeOnly && m_tabs->currentIndex() != StoreTab) m_tabs->setCurrentIndex(StoreTab);
}

void FinancePage::refreshAll() {
    noteRead();
    applyRoleRule();
    m_tabs->refreshShown();
}

void FinancePage::showTab(int index) {
    bool switched = false;
    if (index >= 0 && index < m_tabs->count() && m_tabs->isTabVisible(index) &&
        index != m_tabs->currentIndex()) {
        // Every tab is out of date now; the one chosen reads as it comes on screen, so the
        // refresh below need not read it again.
        m_tabs->markAllStale();
        m_tabs->setCurrentIndex(index);
        switched = true;
    }
    noteRead();
    applyRoleRule();
    const PageTab *shown = m_tabs->pageTab(m_tabs->currentIndex());
    if (!switched || !shown || shown->isStale() || !shown->isVisible()) m_tabs->refreshShown();
}

void FinancePage::recordFeePayment() {
    m_fees->recordFeePayment();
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
