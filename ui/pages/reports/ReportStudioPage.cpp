#include "ui/pages/reports/ReportStudioPage.h"

#include "ui/widgets/PageFrame.h"

namespace quellora {

ReportStudioPage::ReportStudioPage(QWidget *parent) : Page(parent) {
    tabs = makeUnavailableTabbedPage(
        this, QStringLiteral("Reports Center"),
        QStringLiteral("Report cards, identity cards, certificates and receipts ready to print."),
        {QStringLiteral("Document Preview"), QStringLiteral("Visual Document Editor"),
         QStringLiteral("Print Template")});
}

void ReportStudioPage::refreshLearners() {}

void ReportStudioPage::selectTab(int tabIndex) {
    selectTabOrLast(tabs, tabIndex);
}

} // namespace quellora
