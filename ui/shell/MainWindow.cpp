#include "ui/shell/MainWindow.h"

#include "core/database/DatabaseManager.h"
#include "ui/shell/LoginDialog.h"
#include "ui/shell/Prompts.h"
#include "ui/shell/StyleKit.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quellora {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
    const QString schoolName =
        DatabaseManager::instance()->getSetting(QStringLiteral("school_name"), QStringLiteral("Your School"));
    setWindowTitle(schoolName + QStringLiteral(" — Tavori Code Quellora"));
    setWindowIcon(QIcon(QStringLiteral(":/assets/icons/png/quellora-128.png")));
    fitWindowToScreen(this, 1380, 860, 800, 500);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(16);

    QFrame *card = makeFormSectionCard(schoolName, central);
    sessionLabel = new QLabel(card);
    sessionLabel->setObjectName(QStringLiteral("sessionLabel"));
    sessionLabel->setTextFormat(Qt::PlainText);
    card->layout()->addWidget(sessionLabel);
    auto *switchUser = new QPushButton(QStringLiteral("Switch Signed-In User"), card);
    switchUser->setObjectName(QStringLiteral("switchUserButton"));
    switchUser->setProperty("class", QStringLiteral("SecondaryButton"));
    connect(switchUser, &QPushButton::clicked, this, &MainWindow::switchSignedInUser);
    card->layout()->addWidget(makeFlowContainer({switchUser}, card, 8, 8));

    layout->addWidget(card);
    layout->addStretch();
    setCentralWidget(central);
    refreshSession();
}

void MainWindow::refreshSession() {
    const UserRecord &user = DatabaseManager::instance()->currentUser();
    if (user.id <= 0) {
        sessionLabel->setText(QStringLiteral("Nobody is signed in."));
        return;
    }
    const QString name = user.fullName.isEmpty() ? user.username : user.fullName;
    sessionLabel->setText(QStringLiteral("Signed in as ") + name + QStringLiteral(" (") + user.role +
                          QStringLiteral(")"));
}

void MainWindow::handleExternalActivation(const QString &payload) {
    showNormal();
    raise();
    activateWindow();
    if (payload.isEmpty() || payload == QLatin1String("ACTIVATE")) return;
    // Links and files open their pages once those pages exist; until then raising is all.
}

void MainWindow::switchSignedInUser() {
    LoginDialog dialog(this);
    if (Prompts::instance()->exec(&dialog) != QDialog::Accepted) return;
    DatabaseManager::instance()->setCurrentUser(dialog.signedInUser());
    refreshSession();
}

} // namespace quellora
