#include "ui/pages/library/LibraryPage.h"

#include "ui/widgets/PageFrame.h"

namespace quellora {

LibraryPage::LibraryPage(QWidget *parent) : Page(parent) {
    makeUnavailablePage(this, QStringLiteral("Library & Books"),
                        QStringLiteral("The book catalogue, copies on the shelf and books on loan."));
}

void LibraryPage::refreshLibraryTables() {}

} // namespace quellora
