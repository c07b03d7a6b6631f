#pragma once

#include "ui/pages/Page.h"

namespace quellora {

// The school's figures at a glance; the first page everybody may open.
class DashboardPage : public Page {
    Q_OBJECT

public:
    explicit DashboardPage(QWidget *parent = nullptr);

    void refreshPage() override { refreshData(); }

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshData();
};

} // namespace quellora
