#include "ui/pages/dashboards/AcademicDiagnosticsPage.h"

#include "ui/shell/PageFrame.h"

#include <QVBoxLayout>

namespace quellora {

AcademicDiagnosticsPage::AcademicDiagnosticsPage(QWidget *parent) : QWidget(parent) {
    QVBoxLayout *layout =
        makePageLayout(this, QStringLiteral("Academic Summary"),
                       QStringLiteral("Performance of classes and learning areas across the term."));
    layout->addWidget(makeUnavailableNotice(QStringLiteral("Academic Summary"), this), 1);
}

void AcademicDiagnosticsPage::refreshDiagnostics() {}

} // namespace quellora
