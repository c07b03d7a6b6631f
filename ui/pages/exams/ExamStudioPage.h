#pragma once

#include "ui/pages/Page.h"
#include "ui/pages/PageTab.h"

namespace quellora {

class AiKeyConfigTab;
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
    // Built when first asked for, if not chosen before.
    QuestionPaperBuilderTab *builder();
    AiKeyConfigTab *aiKeys();

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshExamCombos();
    // Both lines naming the signed-in user's AI source: the builder's and the key tab's.
    void updateAiStatusLabel();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    PageTabs *m_tabs = nullptr;
    ExamAnalyzerTab *m_analyzer = nullptr;
    QuestionPaperBuilderTab *m_builder = nullptr;
    AiKeyConfigTab *m_aiKeys = nullptr;
    int m_builderTab = -1;
    int m_aiKeysTab = -1;
};

} // namespace quellora
