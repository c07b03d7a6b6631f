#include "ui/pages/reports/ReportStudioPage.h"

#include "ui/shell/PageFrame.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace quellora {

ReportStudioPage::ReportStudioPage(QWidget *parent) : QWidget(parent) {
    QVBoxLayout *layout = makePageLayout(
        this, QStringLiteral("Reports Center"),
        QStringLiteral("Report cards, identity cards, certificates and receipts ready to print."));
    tabs = makeUnavailableTabs({QStringLiteral("Document Preview"), QStringLiteral("Visual Document Editor"),
                                QStringLiteral("Print Template")},
                               this);
    layout->addWidget(tabs, 1);
}

void ReportStudioPage::refreshLearners() {}

} // namespace quellora
