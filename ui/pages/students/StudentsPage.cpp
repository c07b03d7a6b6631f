#include "ui/pages/students/StudentsPage.h"

#include "ui/shell/PageFrame.h"
#include "ui/shell/Prompts.h"

#include <QVBoxLayout>

namespace quellora {

StudentsPage::StudentsPage(QWidget *parent) : QWidget(parent) {
    QVBoxLayout *layout =
        makePageLayout(this, QStringLiteral("Student Directory"),
                       QStringLiteral("Admissions, learner profiles, class streams and senior pathways."));
    layout->addWidget(makeUnavailableNotice(QStringLiteral("Student Directory"), this), 1);
}

void StudentsPage::openStudentProfileDialog(const StudentRecord &record) {
    Q_UNUSED(record);
    Prompts::instance()->information(this, QStringLiteral("Student Profile"),
                                     QStringLiteral("The learner profile form is not available yet."));
}

void StudentsPage::refreshTable() {}

} // namespace quellora
