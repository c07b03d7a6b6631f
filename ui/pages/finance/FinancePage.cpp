#include "ui/pages/finance/FinancePage.h"

#include "core/database/DatabaseManager.h"
#include "core/security/AccessPolicy.h"
#include "devices/scanner/BarcodeScannerService.h"
#include "ui/pages/finance/ExpensesTab.h"
#include "ui/pages/finance/FeeCollectionTab.h"
#include "ui/pages/finance/SchoolStoreTab.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/StyleKit.h"

#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QVBoxLayout>

namespace quellora {

namespace {

enum FinanceTab { FeesTab, ExpensesTab, StoreTab };

// Narrower than this, the panes of the splitters stack: side by side on a laptop's screen, the
// ledger's pane could not show a receipt's learner, type and amount without scrolling sideways.
constexpr int kSideBySideFrom = 1500;

// Turns a splitter to the page's orientation with the sizes that orientation starts with; one
// already turned keeps the sizes its user gave it.
void orientSplitter(QSplitter *splitter, Qt::Orientation wanted, const QList<int> &horizontalSizes,
                    const QList<int> &verticalSizes) {
    if (!splitter || splitter->orientation() == wanted) return;
    splitter->setOrientation(wanted);
    splitter->setSizes(wanted == Qt::Horizontal ? horizontalSizes : verticalSizes);
}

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

void FinancePage::resizeEvent(QResizeEvent *event) {
    Page::resizeEvent(event);
    const Qt::Orientation wanted = width() < kSideBySideFrom ? Qt::Vertical : Qt::Horizontal;
    orientSplitter(m_fees->splitter(), wanted, {680, 380}, {320, 220});
    orientSplitter(m_store->splitter(), wanted, {640, 420}, {300, 240});
}

} // namespace quellora
