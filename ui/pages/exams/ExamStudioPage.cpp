#include "ui/pages/exams/ExamStudioPage.h"

#include "ui/pages/PageTab.h"
#include "ui/pages/exams/AiKeyConfigTab.h"
#include "ui/pages/exams/ExamAnalyzerTab.h"
#include "ui/pages/exams/QuestionPaperBuilderTab.h"
#include "ui/widgets/PageFrame.h"

#include <QResizeEvent>
#include <QVBoxLayout>

namespace quellora {

ExamStudioPage::ExamStudioPage(QWidget *parent, FirstRead firstRead) : Page(parent) {
    QVBoxLayout *layout = makePageLayout(
        this, QStringLiteral("Exam Studio \u2014 Performance Analyzer & Question Paper Builder"),
        QStringLiteral(
            "Analyze results by class and subject, then build, save, and print question papers and "
            "marking schemes \u2014 manually or with AI assistance."));
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(10);

    m_tabs = new PageTabs(this);
    m_tabs->setUsesScrollButtons(true);
    m_analyzer = new ExamAnalyzerTab(m_tabs);
    m_tabs->addPageTab(m_analyzer, QStringLiteral("Exam Analyzer"));
    m_builder = new QuestionPaperBuilderTab(m_tabs);
    m_builder->setTermSource([analyzer = m_analyzer] { return analyzer->currentTerm(); });
    m_tabs->addPageTab(m_builder, QStringLiteral("Question Paper Builder"));
    m_aiKeys = new AiKeyConfigTab(m_tabs);
    m_tabs->addPageTab(m_aiKeys, QStringLiteral("AI Key Configuration"));
    connect(m_aiKeys, &AiKeyConfigTab::aiSettingsSaved, m_builder,
            &QuestionPaperBuilderTab::updateAiStatusLabel);
    layout->addWidget(m_tabs, 1);

    readFirst(firstRead);
}

void ExamStudioPage::refreshExamCombos() {
    noteRead();
    m_tabs->refreshShown();
}

void ExamStudioPage::updateAiStatusLabel() {
    m_builder->updateAiStatusLabel();
    m_aiKeys->updateAiStatusLabel();
}

void ExamStudioPage::selectTab(int tabIndex) {
    m_tabs->selectTab(tabIndex);
}

void ExamStudioPage::resizeEvent(QResizeEvent *event) {
    Page::resizeEvent(event);
    m_analyzer->adaptToPageWidth(width());
    m_builder->adaptToPageWidth(width());
}

} // namespace quellora
