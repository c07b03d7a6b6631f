#pragma once

#include <QMainWindow>

class QLabel;

namespace quellora {

// The one top-level window. For now it carries the start-up's needs: the school's title,
// who is signed in, switching the signed-in user and being raised by a second start.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);

public slots:
    // Raises the window for a second start, a link or a file handed to the program.
    void handleExternalActivation(const QString &payload);
    void switchSignedInUser();

private:
    void refreshSession();

    QLabel *sessionLabel = nullptr;
};

} // namespace quellora
