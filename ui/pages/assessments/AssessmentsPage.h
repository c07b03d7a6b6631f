#pragma once

#include <QWidget>

namespace quellora {

// The marks workspace: entry, broadsheets and result slips.
class AssessmentsPage : public QWidget {
    Q_OBJECT

public:
    explicit AssessmentsPage(QWidget *parent = nullptr);

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshTable();
};

} // namespace quellora
