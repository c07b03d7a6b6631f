#include "ui/pages/exams/ExamStudioPage.h"

#include "ui/pages/PageTab.h"
#include "ui/pages/exams/ExamAnalyzerTab.h"
#include "ui/pages/exams/QuestionPaperBuilderTab.h"
#include "ui/widgets/PageFrame.h"

#include <QResizeEvent>
#include <QVBoxLayout>

namespace quellora {

namespace {

// A tab whose work lands with a later change: it says so plainly and reads nothing.
class UnavailableTab : public PageTab {
public:
    UnavailableTab(const QString &what, QWidget *parent) : PageTab(parent) {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(makeUnavailableNotice(what, this));
    }

protected:
    void refreshTab() override {}
};

} // namespace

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
    m_tabs->addPageTab(new UnavailableTab(QStringLiteral("AI Key Configuration"), m_tabs),
                       QStringLiteral("AI Key Configuration"));
    layout->addWidget(m_tabs, 1);

    readFirst(firstRead);
}

void ExamStudioPage::refreshExamCombos() {
    noteRead();
    m_tabs->refreshShown();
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
