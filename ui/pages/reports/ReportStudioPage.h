#pragma once

#include "ui/pages/Page.h"

class QTabWidget;

namespace quellora {

// The document centre: previews, the document editor and print templates.
class ReportStudioPage : public Page {
    Q_OBJECT

public:
    explicit ReportStudioPage(QWidget *parent = nullptr);

    void refreshPage() override { refreshLearners(); }
    void selectTab(int tabIndex) override;

    // The page's main tabs, selected directly by the main window.
    QTabWidget *tabWidget() const { return tabs; }

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshLearners();

private:
    QTabWidget *tabs = nullptr;
};

} // namespace quellora
