#include "ui/pages/dashboards/AcademicDiagnosticsPage.h"

#include "ui/widgets/PageFrame.h"

namespace quellora {

AcademicDiagnosticsPage::AcademicDiagnosticsPage(QWidget *parent) : Page(parent) {
    makeUnavailablePage(this, QStringLiteral("Academic Summary"),
                        QStringLiteral("Performance of classes and learning areas across the term."));
}

void AcademicDiagnosticsPage::refreshDiagnostics() {}

} // namespace quellora
