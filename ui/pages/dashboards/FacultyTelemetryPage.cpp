#include "ui/pages/dashboards/FacultyTelemetryPage.h"

#include "ui/widgets/PageFrame.h"

namespace quellora {

FacultyTelemetryPage::FacultyTelemetryPage(QWidget *parent) : Page(parent) {
    makeUnavailablePage(this, QStringLiteral("Staff Attendance & Duty"),
                        QStringLiteral("Who is in, who is teaching and who is on duty today."));
}

void FacultyTelemetryPage::refreshFacultyTelemetry() {}

} // namespace quellora
