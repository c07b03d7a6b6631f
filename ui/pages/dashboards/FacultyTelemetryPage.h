#pragma once

#include <QWidget>

namespace quellora {

// Staff presence, lessons and duties of the day.
class FacultyTelemetryPage : public QWidget {
    Q_OBJECT

public:
    explicit FacultyTelemetryPage(QWidget *parent = nullptr);

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshFacultyTelemetry();

signals:
    // Asks the main window to show another page.
    void navigateRequested(int pageIndex);
};

} // namespace quellora
