#pragma once

#include <QWidget>

namespace quellora {

// The school's figures at a glance; the first page everybody may open.
class DashboardPage : public QWidget {
    Q_OBJECT

public:
    explicit DashboardPage(QWidget *parent = nullptr);

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshData();

signals:
    // Asks the main window to show another page.
    void navigateRequested(int pageIndex);
};

} // namespace quellora
