#include "ui/pages/assessments/AssessmentsPage.h"

#include "ui/shell/PageFrame.h"

#include <QVBoxLayout>

namespace quellora {

AssessmentsPage::AssessmentsPage(QWidget *parent) : QWidget(parent) {
    QVBoxLayout *layout =
        makePageLayout(this, QStringLiteral("Assessments & Grades"),
                       QStringLiteral("Marks and rubric entry, class broadsheets and result slips."));
    layout->addWidget(makeUnavailableNotice(QStringLiteral("Assessments & Grades"), this), 1);
}

void AssessmentsPage::refreshTable() {}

} // namespace quellora
