#pragma once

#include <QWidget>

namespace quellora {

// The library catalogue and its loans.
class LibraryPage : public QWidget {
    Q_OBJECT

public:
    explicit LibraryPage(QWidget *parent = nullptr);

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshLibraryTables();
};

} // namespace quellora
