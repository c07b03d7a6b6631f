#pragma once

#include "ui/pages/Page.h"
#include "ui/pages/PageTab.h"

namespace quellora {

class ExamAnalyzerTab;
class QuestionPaperBuilderTab;

// Exam analysis, the question paper builder and the assistant's keys.
class ExamStudioPage : public Page {
    Q_OBJECT

public:
    explicit ExamStudioPage(QWidget *parent = nullptr, FirstRead firstRead = FirstRead::AtConstruction);

    void refreshPage() override { refreshExamCombos(); }
    void selectTab(int tabIndex) override;

    PageTabs *tabWidget() const { return m_tabs; }
    ExamAnalyzerTab *analyzer() const { return m_analyzer; }
    QuestionPaperBuilderTab *builder() const { return m_builder; }

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshExamCombos();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    PageTabs *m_tabs = nullptr;
    ExamAnalyzerTab *m_analyzer = nullptr;
    QuestionPaperBuilderTab *m_builder = nullptr;
};

} // namespace quellora
