/*
 * Hosts the exam analyzer, the paper builder and the AI key tab on one page and connects them to
 * each other. The analyzer exists from construction, while the builder and key tab are made by
 * factories, so their pointers stay null until then and code here tests them before use. The
 * analyzer's term reaches the builder through a callback, and a saved AI setting refreshes the
 * builder's status line.
 */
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
    // The builder and the key tab are built when first chosen: most openings analyse results
    // only, and building both took as long as showing the analysis.
    m_builderTab = m_tabs->addPageTab(
        [this](QWidget *holder) {
            m_builder = new QuestionPaperBuilderTab(holder);
            // A callback rather than a copied text, so the builder gets the term chosen at the
            // moment it asks.
            m_builder->setTermSource([analyzer = m_analyzer] { return analyzer->currentTerm(); });
            // Resizes that came before the builder existed passed it by in resizeEvent, so it
            // takes the present width here.
            m_builder->adaptToPageWidth(width());
            return m_builder;
        },
        QStringLiteral("Question Paper Builder"));
    m_aiKeysTab = m_tabs->addPageTab(
        [this](QWidget *holder) {
            m_aiKeys = new AiKeyConfigTab(holder);
            // Keys can be saved while the builder is still unbuilt, hence the null test.
            connect(m_aiKeys, &AiKeyConfigTab::aiSettingsSaved, this, [this] {
                if (m_builder) m_builder->updateAiStatusLabel();
            });
            return m_aiKeys;
        },
        QStringLiteral("AI Key Configuration"));
    layout->addWidget(m_tabs, 1);

    readFirst(firstRead);
}

void ExamStudioPage::refreshExamCombos() {
    noteRead();
    m_tabs->refreshShown();
}

// builtTab runs the factory if needed, and the factory sets m_builder; reading the member first
// could return null.
QuestionPaperBuilderTab *ExamStudioPage::builder() {
    m_tabs->builtTab(m_builderTab);
    return m_builder;
}

AiKeyConfigTab *ExamStudioPage::aiKeys() {
    m_tabs->builtTab(m_aiKeysTab);
    return m_aiKeys;
}

void ExamStudioPage::updateAiStatusLabel() {
    if (m_builder) m_builder->updateAiStatusLabel();
    if (m_aiKeys) m_aiKeys->updateAiStatusLabel();
}

void ExamStudioPage::selectTab(int tabIndex) {
    m_tabs->selectTab(tabIndex);
}

void ExamStudioPage::resizeEvent(QResizeEvent *event) {
    Page::resizeEvent(event);
    m_analyzer->adaptToPageWidth(width());
    if (m_builder) m_builder->adaptToPageWidth(width());
}

} // namespace quellora
