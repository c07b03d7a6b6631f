// A second start handing a payment link to the running program: once to this process's own
// window, standing in for the running instance, and once to the real program on a virtual
// screen, whose windows are read back from the screen's window list.

#include "app/SingleInstanceGuard.h"
#include "core/staff/StaffRecords.h"
#include "support/DesktopToolStubs.h"
#include "support/VirtualScreen.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MainWindowFixture.h"
#include "ui/widgets/StyleKit.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quellora;
using namespace quellora::test;

class ActivationProcessTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        MainWindowFixture::prepareProgram();
        QVERIFY(m_stubs.ok());
    }

    void cleanup() {
        // The programs first, then the screen they show their windows on.
        for (auto it = m_running.rbegin(); it != m_running.rend(); ++it) {
            (*it)->kill();
            (*it)->waitForFinished(10000);
        }
        m_running.clear();
        m_screen.reset();
        m_account.reset();
    }

    // This process is the running instance, wired as start-up wires it; the real program
    // is the second start.
    void runningWindowSwitchesToThePaymentDialog() {
        MainWindowFixture fixture;
        QVERIFY(fixture.ok());
        MainWindowFixture::signIn(QStringLiteral("Bursar"));
        SingleInstanceGuard guard(SingleInstanceGuard::channelName());
        QVERIFY(guard.tryBecomePrimary(QString()));
        QVERIFY(guard.isListening());
        MainWindow window;
        connect(&guard, &SingleInstanceGuard::secondaryInstanceMessageReceived, &window,
                &MainWindow::handleExternalActivation);
        window.show();
        auto *stack = window.findChild<QStackedWidget *>(QStringLiteral("pageStack"));
        QCOMPARE(stack->currentIndex(), 0);

        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), m_stubs.pathValue());
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(QUELLORA_EXE), {QStringLiteral("quellora://finance/payment")});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(stack->currentIndex(), 3, 5000);
        // The payment is taken on the fee tab, which the breadcrumb names.
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("breadcrumbLabel"))->text(),
                 QStringLiteral("Finance & Fees / Fee Collection & Receipts"));
        QCOMPARE(fixture.deskTitles(), QStringList{QStringLiteral("Record Student Fee Payment")});
    }

    // The real program started with auto-login has nobody signed in, so it answers the link by
    // trying the finance page and refusing it: its "Access Restricted" box appears on screen.
    void realProgramWithNobodySignedInRefusesThePage() {
        if (!VirtualScreen::toolsAvailable(false))
            QSKIP("Xvfb and xwininfo are needed to read the program's windows");
        QVERIFY(prepareSchool(QString()));
        QVERIFY(startScreen());
        QProcess *first =
            start(QStringLiteral(QUELLORA_EXE), {QStringLiteral("--auto-login")}, programEnvironment());
        QTRY_VERIFY2_WITH_TIMEOUT(
            windowNames().contains(QStringLiteral("Your School — Tavori Code Quellora")),
            qPrintable(m_screen->describe(first)), 30000);
        QVERIFY(!windowNames().contains(QLatin1String("Access Restricted")));

        QVERIFY(startSecond(QStringLiteral("quellora://finance/payment")));
        QTRY_VERIFY2_WITH_TIMEOUT(windowNames().contains(QLatin1String("Access Restricted")),
                                  qPrintable(m_screen->describe(first)), 15000);
        QVERIFY(!windowNames().contains(QLatin1String("Record Student Fee Payment")));
        QCOMPARE(first->state(), QProcess::Running);
    }

    // Signed in as the bursar through the sign-in window, the program switches to the finance
    // page and opens the payment dialog, which only follows a switch that succeeded. A link
    // handed over while the sign-in window is still open is kept until the main window is up.
    void realProgramWithTheBursarOpensThePayment_data() {
        QTest::addColumn<bool>("beforeSignIn");
        QTest::newRow("link after the sign-in") << false;
        QTest::newRow("link while the sign-in window is open") << true;
    }

    void realProgramWithTheBursarOpensThePayment() {
        QFETCH(bool, beforeSignIn);
        if (!VirtualScreen::toolsAvailable(true))
            QSKIP("Xvfb, xwininfo and xdotool are needed to sign in on the program's window");
        QVERIFY(prepareSchool(QStringLiteral("Bursar")));
        QVERIFY(startScreen());
        QProcess *first = start(QStringLiteral(QUELLORA_EXE), {}, programEnvironment());
        QTRY_VERIFY2_WITH_TIMEOUT(windowNames().contains(QLatin1String("\"Sign In")),
                                  qPrintable(m_screen->describe(first)), 30000);
        if (beforeSignIn) QVERIFY(startSecond(QStringLiteral("quellora://finance/payment")));
        // A workstation where nobody signed in yet opens with the focus in the username field. The
        // title is listed before the window is mapped, and focusing an unmapped window fails, so the
        // search waits for a visible one.
        QVERIFY2(xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--name"), QStringLiteral("^Sign In"), QStringLiteral("windowfocus"),
                          QStringLiteral("--sync")}),
                 qPrintable(m_screen->describe(first)));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                         QStringLiteral("fnjeri")}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Tab")}));
        QVERIFY(
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), kPassword}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_VERIFY2_WITH_TIMEOUT(
            windowNames().contains(QStringLiteral("Your School — Tavori Code Quellora")),
            qPrintable(m_screen->describe(first)), 30000);

        if (!beforeSignIn) QVERIFY(startSecond(QStringLiteral("quellora://finance/payment")));
        QTRY_VERIFY2_WITH_TIMEOUT(windowNames().contains(QLatin1String("Record Student Fee Payment")),
                                  qPrintable(m_screen->describe(first)), 15000);
        QVERIFY(!windowNames().contains(QLatin1String("Access Restricted")));
        QCOMPARE(first->state(), QProcess::Running);
    }

private:
    static inline const QString kPassword = QStringLiteral("Karo-2026 desk");

    // A school of its own whose set-up is finished, so no wizard stands in front of the window;
    // with a role, one login of that role that the sign-in window remembers.
    bool prepareSchool(const QString &role) {
        m_account = std::make_unique<QTemporaryDir>();
        if (!m_account->isValid()) return false;
        for (const char *sub : {"home", "data", "config", "runtime"})
            if (!QDir(m_account->path()).mkpath(QString::fromLatin1(sub))) return false;
        QFile::setPermissions(m_account->filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString folder = m_account->filePath(QStringLiteral("data/Tavori Code Solutions/Quellora"));
        DatabaseManager *db = DatabaseManager::instance();
        if (!QDir().mkpath(folder) ||
            !db->openDatabase(folder + QStringLiteral("/quellora_standalone.sqlite3")))
            return false;
        bool ok = db->setSetting(QStringLiteral("setup_completed"), QStringLiteral("1"));
        if (!role.isEmpty()) {
            StaffRecord staff;
            staff.full_name = QStringLiteral("Faith Njeri");
            staff.network_username = QStringLiteral("fnjeri");
            QString username;
            ok = ok && makeLoginAsHead(staff, kPassword, &username) && username == QLatin1String("fnjeri") &&
                 exec(db->database(), QStringLiteral("UPDATE users SET role = '%1'").arg(role));
        }
        db->closeDatabase();
        return ok;
    }

    bool startScreen() {
        m_screen = std::make_unique<VirtualScreen>();
        return m_screen->start();
    }

    QProcessEnvironment programEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_account->filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_account->filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_account->filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_account->filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("PATH"), m_stubs.pathValue());
        env.insert(QStringLiteral("DISPLAY"), m_screen->display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

    // The second start needs no screen: it hands its link over and ends.
    bool startSecond(const QString &target) {
        QProcess second;
        QProcessEnvironment env = programEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(QUELLORA_EXE), {target});
        return second.waitForFinished(30000) && second.exitStatus() == QProcess::NormalExit &&
               second.exitCode() == 0;
    }

    QProcess *start(const QString &program, const QStringList &arguments, const QProcessEnvironment &env) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->start(program, arguments);
        m_running.push_back(std::move(process));
        return m_running.back().get();
    }

    bool xdotool(const QStringList &arguments) const { return m_screen->xdotool(arguments); }
    QString windowNames() const { return m_screen->windowNames(); }

    std::unique_ptr<QTemporaryDir> m_account;
    std::unique_ptr<VirtualScreen> m_screen;
    DesktopToolStubs m_stubs;
    std::vector<std::unique_ptr<QProcess>> m_running;
};

QTEST_MAIN(ActivationProcessTest)
#include "tst_activation_process.moc"
