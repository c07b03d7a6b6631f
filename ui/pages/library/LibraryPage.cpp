#include "ui/pages/library/LibraryPage.h"

#include "ui/shell/PageFrame.h"

#include <QVBoxLayout>

namespace quellora {

LibraryPage::LibraryPage(QWidget *parent) : QWidget(parent) {
    QVBoxLayout *layout =
        makePageLayout(this, QStringLiteral("Library & Books"),
                       QStringLiteral("The book catalogue, copies on the shelf and books on loan."));
    layout->addWidget(makeUnavailableNotice(QStringLiteral("Library & Books"), this), 1);
}

void LibraryPage::refreshLibraryTables() {}

} // namespace quellora
