#pragma once

#include "ui/pages/Page.h"

namespace quellora {

// Staff presence, lessons and duties of the day.
class FacultyTelemetryPage : public Page {
    Q_OBJECT

public:
    explicit FacultyTelemetryPage(QWidget *parent = nullptr);

    void refreshPage() override { refreshFacultyTelemetry(); }

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshFacultyTelemetry();
};

} // namespace quellora
