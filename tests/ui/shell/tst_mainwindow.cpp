#include "SignInFixture.h"
#include "support/ScriptedPrompts.h"
#include "ui/shell/LoginDialog.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/StyleKit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace quellora;
using namespace quellora::test;

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setApplicationIdentity();
        applyLightTheme(qApp);
    }

    void init() {
        m_fixture = std::make_unique<SignInFixture>();
        QVERIFY(m_fixture->ok());
    }

    void cleanup() { m_fixture.reset(); }

    void titleAndSize() {
        QVERIFY(DatabaseManager::instance()->setSetting(QStringLiteral("school_name"),
                                                        QStringLiteral("Mwangaza Academy")));
        MainWindow window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Mwangaza Academy — Tavori Code Quellora"));
        const WindowFit fit = fitWindowToArea(window.screen()->availableGeometry(), 1380, 860, 800, 500);
        QCOMPARE(window.size(), fit.size);
        QCOMPARE(window.minimumSize(), fit.minimum);
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("sessionLabel"))->text(),
                 QStringLiteral("Nobody is signed in."));
    }

    void activationShowsTheWindow_data() {
        QTest::addColumn<QString>("payload");
        QTest::newRow("activate") << QStringLiteral("ACTIVATE");
        QTest::newRow("empty") << QString();
        QTest::newRow("link") << QStringLiteral("quellora://finance/payment");
    }

    void activationShowsTheWindow() {
        QFETCH(QString, payload);
        MainWindow window;
        window.showMinimized();
        window.handleExternalActivation(payload);
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
    }

    void switchingUserCopiesTheSignedInUser() {
        const int id = m_fixture->createTeacherLogin();
        QVERIFY(id > 0);

        ScriptedPrompts prompts;
        MainWindow window;
        auto *session = window.findChild<QLabel *>(QStringLiteral("sessionLabel"));

        // Rejected: nothing changes.
        window.findChild<QPushButton *>(QStringLiteral("switchUserButton"))->click();
        QCOMPARE(prompts.dialogTitles, QStringList{QStringLiteral("Sign In")});
        QCOMPARE(DatabaseManager::instance()->currentUser().id, 0);
        QCOMPARE(session->text(), QStringLiteral("Nobody is signed in."));

        prompts.onDialog = [](QDialog *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("usernameEdit"))->setText(SignInFixture::kUsername);
            dialog->findChild<QLineEdit *>(QStringLiteral("passwordEdit"))->setText(SignInFixture::kPassword);
            dialog->findChild<QPushButton *>(QStringLiteral("signInButton"))->click();
            return dialog->result();
        };
        window.switchSignedInUser();
        QCOMPARE(DatabaseManager::instance()->currentUser().id, id);
        QCOMPARE(session->text(), QStringLiteral("Signed in as Amina Otieno (Teacher)"));
    }

private:
    std::unique_ptr<SignInFixture> m_fixture;
};

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
