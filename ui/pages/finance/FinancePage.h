#pragma once

#include "ui/pages/Page.h"

class QTabWidget;

namespace quellora {

// Fees, expenses with the cashbook, and the school store.
class FinancePage : public Page {
    Q_OBJECT

public:
    explicit FinancePage(QWidget *parent = nullptr);

    void refreshPage() override { refreshAll(); }
    void selectTab(int tabIndex) override;
    bool runAction(const QString &action, const QString &argument = QString()) override;

    QTabWidget *tabWidget() const { return tabs; }

    // Selects a visible tab (0 fees, 1 expenses and cashbook, 2 store), then refreshes.
    void showTab(int index);
    // Runs the fee payment dialog.
    void recordFeePayment();

public slots:
    // Reloads every tab and shows the tabs the signed-in role works in.
    void refreshAll();

private:
    QTabWidget *tabs = nullptr;
};

} // namespace quellora
