#pragma once

#include "ui/pages/Page.h"
#include "ui/pages/PageTab.h"

namespace quellora {

class FeeCollectionTab;
class SchoolStoreTab;

// The bursar's desk: fees (the ledger, structures and payments), expenses with the cashbook,
// and the school store. A store-only role sees the store alone. A refresh reads the tab on
// screen; the others read when they are next shown.
class FinancePage : public Page {
    Q_OBJECT

public:
    explicit FinancePage(QWidget *parent = nullptr, FirstRead firstRead = FirstRead::AtConstruction);

    void refreshPage() override { refreshAll(); }
    void selectTab(int tabIndex) override;
    bool runAction(const QString &action, const QString &argument = QString()) override;

    PageTabs *tabWidget() const { return m_tabs; }
    FeeCollectionTab *feesTab() const { return m_fees; }
    SchoolStoreTab *storeTab() const { return m_store; }

    // Selects a visible tab (0 fees, 1 expenses and cashbook, 2 store); refreshes whether or not
    // the index was taken.
    void showTab(int index);
    // Runs the fee payment dialog.
    void recordFeePayment();

public slots:
    // Shows the tabs the signed-in role works in, then reads the tab on screen.
    void refreshAll();

private:
    // Hides the fee tabs from a store-only role and puts the store in front of it.
    void applyRoleRule();

    PageTabs *m_tabs = nullptr;
    FeeCollectionTab *m_fees = nullptr;
    SchoolStoreTab *m_store = nullptr;
};

} // namespace quellora
