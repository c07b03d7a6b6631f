#pragma once

#include <QWidget>

namespace quellora {

// How classes and learning areas perform.
class AcademicDiagnosticsPage : public QWidget {
    Q_OBJECT

public:
    explicit AcademicDiagnosticsPage(QWidget *parent = nullptr);

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshDiagnostics();
};

} // namespace quellora
