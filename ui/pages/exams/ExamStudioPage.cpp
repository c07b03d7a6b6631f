#include "ui/pages/exams/ExamStudioPage.h"

#include "ui/widgets/PageFrame.h"

namespace quellora {

ExamStudioPage::ExamStudioPage(QWidget *parent) : Page(parent) {
    tabs = makeUnavailableTabbedPage(
        this, QStringLiteral("Exam Studio"),
        QStringLiteral(
            "Exam score analysis, question papers with marking schemes and the assistant's settings."),
        {QStringLiteral("Exam Analyzer"), QStringLiteral("Question Paper Builder"),
         QStringLiteral("AI Key Configuration")});
}

void ExamStudioPage::refreshExamCombos() {}

void ExamStudioPage::selectTab(int tabIndex) {
    selectTabOrLast(tabs, tabIndex);
}

} // namespace quellora
