#include "ui/pages/dashboards/FacultyTelemetryPage.h"

#include "ui/shell/PageFrame.h"

#include <QVBoxLayout>

namespace quellora {

FacultyTelemetryPage::FacultyTelemetryPage(QWidget *parent) : QWidget(parent) {
    QVBoxLayout *layout =
        makePageLayout(this, QStringLiteral("Staff Attendance & Duty"),
                       QStringLiteral("Who is in, who is teaching and who is on duty today."));
    layout->addWidget(makeUnavailableNotice(QStringLiteral("Staff Attendance & Duty"), this), 1);
}

void FacultyTelemetryPage::refreshFacultyTelemetry() {}

} // namespace quellora
