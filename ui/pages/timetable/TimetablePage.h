#pragma once

#include <QWidget>

class QTabWidget;

namespace quellora {

// The timetable grid, the duty roster and the occurrence book.
class TimetablePage : public QWidget {
    Q_OBJECT

public:
    explicit TimetablePage(QWidget *parent = nullptr);

    // The page's main tabs, selected directly by the main window.
    QTabWidget *tabWidget() const { return tabs; }

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshFilters();

private:
    QTabWidget *tabs = nullptr;
};

} // namespace quellora
