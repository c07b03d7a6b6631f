#pragma once

#include "ui/pages/Page.h"
#include "ui/pages/PageTab.h"

namespace quellora {

class ClassRegisterTab;
class GatePassTab;

// The attendance desk: the daily class register with the attendance terminal's punches, and the
// boarding gate passes. A refresh reads the tab on screen; the other reads when next shown.
class AttendancePage : public Page {
    Q_OBJECT

public:
    explicit AttendancePage(QWidget *parent = nullptr, FirstRead firstRead = FirstRead::AtConstruction);

    void refreshPage() override { refreshRegister(); }
    void selectTab(int tabIndex) override;

    PageTabs *tabWidget() const { return m_tabs; }
    ClassRegisterTab *registerTab() const { return m_register; }
    GatePassTab *gatePassTab() const { return m_gatePasses; }

public slots:
    // Brings the page up to date; the main window calls it each time the page is shown.
    void refreshRegister();

private:
    PageTabs *m_tabs = nullptr;
    ClassRegisterTab *m_register = nullptr;
    GatePassTab *m_gatePasses = nullptr;
};

} // namespace quellora
