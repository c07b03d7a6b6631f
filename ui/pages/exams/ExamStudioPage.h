#pragma once

#include "ui/pages/Page.h"

class QTabWidget;

namespace quellora {

// Exam analysis, the question paper builder and the assistant's keys.
class ExamStudioPage : public Page {
    Q_OBJECT

public:
    explicit ExamStudioPage(QWidget *parent = nullptr);

    void refreshPage() override { refreshExamCombos(); }
    void selectTab(int tabIndex) override;

    // The page's main tabs, selected directly by the main window.
    QTabWidget *tabWidget() const { return tabs; }

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshExamCombos();

private:
    QTabWidget *tabs = nullptr;
};

} // namespace quellora
