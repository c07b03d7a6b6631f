#include "ui/pages/exams/ExamStudioPage.h"

#include "ui/shell/PageFrame.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace quellora {

ExamStudioPage::ExamStudioPage(QWidget *parent) : QWidget(parent) {
    QVBoxLayout *layout = makePageLayout(
        this, QStringLiteral("Exam Studio"),
        QStringLiteral(
            "Exam score analysis, question papers with marking schemes and the assistant's settings."));
    tabs = makeUnavailableTabs({QStringLiteral("Exam Analyzer"), QStringLiteral("Question Paper Builder"),
                                QStringLiteral("AI Key Configuration")},
                               this);
    layout->addWidget(tabs, 1);
}

void ExamStudioPage::refreshExamCombos() {}

} // namespace quellora
