#pragma once

#include "ui/pages/Page.h"

namespace quellora {

// How classes and learning areas perform.
class AcademicDiagnosticsPage : public Page {
    Q_OBJECT

public:
    explicit AcademicDiagnosticsPage(QWidget *parent = nullptr);

    void refreshPage() override { refreshDiagnostics(); }

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshDiagnostics();
};

} // namespace quellora
