#pragma once

#include "ui/pages/Page.h"

namespace quellora {

// The library catalogue and its loans.
class LibraryPage : public Page {
    Q_OBJECT

public:
    explicit LibraryPage(QWidget *parent = nullptr);

    void refreshPage() override { refreshLibraryTables(); }

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshLibraryTables();
};

} // namespace quellora
