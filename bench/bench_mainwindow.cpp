// The main window on a generated school of 2,000 learners at the end of a term's work (a term's
// register for every learner, 18 marks (nine a term) and three ledger rows each, staff and the
// week's lessons; the clock on the register's last day), and on one ten times the size: built and
// shown to the dashboard's figures drawn (the page reads them on a thread of its own as it is first
// shown, the window drawn meanwhile), the pages refreshed as after a currency, curriculum or user
// change (the page on screen reads, the others when next shown), and one tick of the status line.
// The window's longest wait from its construction to its figures drawn holds an absolute goal of
// 250 ms on the larger school: the figures' read holds no part of it.
// The start to the figures shown holds its absolute goal on the 20,000-learner school: the
// dashboard's read grows with the school, so a slowdown that grows with it would pass unseen on the
// smaller one. The first window of the day is timed too, in a process of its own per sample, as the
// school meets it each morning: from the moment the process is started, through the
// program's own start-up steps (the application, the school file opened where the program keeps
// it, the preferences, the single-instance channel, the portal, the theme), its sign-in window
// drawn, the head's name and password put in and Sign In pressed (the password checked), to the
// main window's first frame with the dashboard's figures; only the person's typing is not there.
// It holds an absolute goal of its own. Beside it the same start on both schools
// in turn, fifteen rounds, the process's first window among them, printed without a goal. The
// first three hold absolute goals only, each of its least sample, which a loaded machine leaves
// where a quiet one puts it: the window (its side menu, its seventeen page slots, the dashboard
// built and read) is work no bare program does, so the figures set beside them (a bare
// QMainWindow holding one table; raw SQLite reading the register and a block of marks) are there
// for scale, and their ratios are not judged.

#include "app/StartupSequence.h"
#include "bench/BenchSupport.h"
#include "bench/DashboardSchool.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "core/security/PasswordHash.h"
#include "core/util/Clock.h"
#include "tests/support/FirstPaint.h"
#include "tests/support/ScriptedPrompts.h"
#include "ui/pages/dashboards/DashboardPage.h"
#include "ui/shell/LoginDialog.h"
#include "ui/shell/MainWindow.h"
#include "ui/widgets/DesktopIntegration.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include <time.h>

using namespace quellora;
using namespace quellora::bench;

namespace {

const QString kHeadPassword = QStringLiteral("Morning-Bench-2026");

// A school at the end of a term's work, as the window opens on it most days: every learner on a
// term's register (65 school days, today the last), eighteen marks each (nine a term, two terms),
// three ledger rows each, a teacher to 25 learners, the week's lessons of 27 streams and the
// term's audit trail.
bool seedTermSchool(int learners) {
    const Shape shape{QStringLiteral("%1-learner school").arg(learners),
                      learners,
                      0,
                      std::max(10, learners / 25),
                      27,
                      40,
                      18 * learners,
                      65,
                      3 * learners,
                      50,
                      5000};
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!seedSchool(shape) || !analyzeSchool(dbm->database()) ||
        !dbm->setSetting(QStringLiteral("setup_completed"), QStringLiteral("1")))
        return false;
    // The head's own account, with a password of their own: the morning's sign-in checks it.
    const UserRecord head = benchPrincipalOnTheAccounts(dbm->database());
    QSqlQuery password(dbm->database());
    password.prepare(
        QStringLiteral("UPDATE users SET password_salt = 'pbkdf2_v1', password_hash = ? WHERE id = ?"));
    password.addBindValue(hashPassword(kHeadPassword, QString()));
    password.addBindValue(head.id);
    return head.id > 0 && password.exec() && password.numRowsAffected() == 1;
}

// Whether the file holds the school as seeded, read back after it was closed: set up (a window
// on a school not set up arms the first-run wizard), its statistics taken, its learners there.
bool seededAsMeasured(const QString &path, int learners) {
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!dbm->openDatabase(path)) return false;
    QSqlQuery query(dbm->database());
    const bool whole =
        dbm->getSetting(QStringLiteral("setup_completed"), QStringLiteral("0")).value() ==
            QLatin1String("1") &&
        query.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM students WHERE status = 'Active'), (SELECT "
                                  "COUNT(*) FROM sqlite_stat1)")) &&
        query.next() && query.value(0).toInt() == learners && query.value(1).toInt() > 0;
    dbm->closeDatabase();
    return whole;
}

template <typename Window> void showToFirstPaint(Window *window) {
    test::FirstPaint paint(window);
    window->resize(1366, 850);
    window->show();
    paint.wait();
}

// The dashboard's figures come from a thread of their own: waited for, then drawn.
void figuresDrawn(MainWindow *window) {
    const auto *dashboard = window->findChild<DashboardPage *>();
    while (dashboard && dashboard->readingFigures())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QApplication::processEvents();
}

void showToFiguresDrawn(MainWindow *window) {
    showToFirstPaint(window);
    figuresDrawn(window);
}

// The longest the window's thread went without turning, from the window's construction to its
// figures drawn: its construction and first frame hold it whole, the figures' read not at all.
double longestWindowWait() {
    QElapsedTimer clock;
    double last = 0.0;
    double longest = 0.0;
    const auto turned = [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        longest = std::max(longest, now - last);
        last = now;
    };
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, turned);
    clock.start();
    tick.start();
    {
        auto window = std::make_unique<MainWindow>();
        showToFiguresDrawn(window.get());
        turned();
    }
    return longest;
}

// The monotonic clock in nanoseconds, the same in every process of the machine: a child reads
// it against the moment its parent started it.
qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double msSince(qint64 ns) {
    return double(monotonicNs() - ns) / 1e6;
}

// While it lives, this process names itself as the program does at its start and keeps its data
// under dataHome, as a program started with that data folder would: the school file the program
// opens there, and the desktop's menu entry it finds registered each morning.
class ProgramDataHome {
public:
    ProgramDataHome(QApplication &app, const QString &dataHome)
        : m_hadHome(qEnvironmentVariableIsSet("XDG_DATA_HOME")), m_home(qgetenv("XDG_DATA_HOME")),
          m_organization(QCoreApplication::organizationName()),
          m_domain(QCoreApplication::organizationDomain()),
          m_application(QCoreApplication::applicationName()) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
        StartupSequence(app, QStringList{QStringLiteral("quellora")}).setIdentity();
    }
    ~ProgramDataHome() {
        if (m_hadHome)
            qputenv("XDG_DATA_HOME", m_home);
        else
            qunsetenv("XDG_DATA_HOME");
        QCoreApplication::setOrganizationName(m_organization);
        QCoreApplication::setOrganizationDomain(m_domain);
        QCoreApplication::setApplicationName(m_application);
    }
    ProgramDataHome(const ProgramDataHome &) = delete;
    ProgramDataHome &operator=(const ProgramDataHome &) = delete;

private:
    bool m_hadHome;
    QByteArray m_home;
    QString m_organization, m_domain, m_application;
};

// A school of the given size seeded where the program keeps its school under dataHome, the
// program's menu entry registered there as the installation's first start left it; the school
// file's path, empty when it could not be made.
QString seedProgramSchool(QApplication &app, const QString &dataHome, int learners) {
    DatabaseManager *db = DatabaseManager::instance();
    const ProgramDataHome home(app, dataHome);
    if (!registerDesktopIntegration() || !db->openDatabase(QString()) || !seedTermSchool(learners)) return {};
    const QString path = db->databasePath();
    db->closeDatabase();
    return path;
}

// The day's first start of the program, in this process of its own, the school under the data
// folder its environment names: the program's own start-up steps, its sign-in window drawn, the
// head's name and password put in and Sign In pressed, then the main window built and shown to
// its first frame, as the last step builds it. Prints the milliseconds from launchedNs (when the
// parent started this process) to the figures drawn, and to the sign-in window drawn. Fails when
// any other dialog or message was opened, or the start ended.
int firstWindowInChild(QApplication &app, qint64 launchedNs) {
    test::ScriptedPrompts prompts;
    // The last school day of the register, mid-morning: the day's marks are in.
    Clock::pin(QDateTime(kToday, kNow));
    double signInDrawnMs = 0.0;
    prompts.onDialog = [&](QDialog *dialog) {
        auto *login = qobject_cast<LoginDialog *>(dialog);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("usernameEdit"));
        auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("passwordEdit"));
        auto *signIn = dialog->findChild<QPushButton *>(QStringLiteral("signInButton"));
        if (!login || !name || !password || !signIn) return int(QDialog::Rejected);
        test::FirstPaint drawn(login);
        login->show();
        drawn.wait();
        signInDrawnMs = msSince(launchedNs);
        name->setText(benchPrincipal().username);
        password->setText(kHeadPassword);
        signIn->click();
        return login->result();
    };
    StartupSequence startup(app, QStringList{QStringLiteral("quellora")});
    if (startup.runThrough("sign-in")) return 1;
    auto window = std::make_unique<MainWindow>();
    showToFiguresDrawn(window.get());
    const double figuresDrawnMs = msSince(launchedNs);
    window.reset();
    DatabaseManager::instance()->closeDatabase();
    if (prompts.dialogTitles.size() != 1 || !prompts.messages.isEmpty()) return 1;
    QTextStream(stdout) << QString::number(figuresDrawnMs, 'f', 3) << ' '
                        << QString::number(signInDrawnMs, 'f', 3) << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--first-window") == 0)
        return firstWindowInChild(app, QByteArray(argv[2]).toLongLong());
    const int learners = intArgument(argc, argv, 1, 2000);
    Report report(QStringLiteral("mainwindow"));

    QTemporaryDir dir;
    DatabaseManager *db = DatabaseManager::instance();
    // Each school in a data folder of its own, where the program keeps its school file.
    const QString largeHome = dir.filePath(QStringLiteral("large"));
    const QString home = dir.filePath(QStringLiteral("school"));
    const int largeLearners = 10 * learners;
    const QString largeSchool = learners < 1 ? QString() : seedProgramSchool(app, largeHome, largeLearners);
    const QString school = learners < 1 ? QString() : seedProgramSchool(app, home, learners);
    if (largeSchool.isEmpty() || school.isEmpty() || !seededAsMeasured(school, learners) ||
        !seededAsMeasured(largeSchool, largeLearners)) {
        report.note(QStringLiteral("cannot create the bench database"));
        return 1;
    }
    // Any dialog a window opens is answered at once and counted: a modal one left to the
    // offscreen desk would hold the bench for good, and a sample that ran one timed the dialog.
    test::ScriptedPrompts prompts;
    report.note(
        QStringLiteral(
            "schools: %1 and %2 learners, each with a term's register, 18 marks a learner (nine a term), "
            "staff and lessons")
            .arg(learners)
            .arg(largeLearners));
    db->setCurrentUser(benchPrincipal());
    applyLightTheme(&app);
    // The last school day of the register, mid-morning: the day's marks are in.
    Clock::pin(QDateTime(kToday, kNow));

    // Each side opens its school untimed, then builds and shows the window to its first frame,
    // the dashboard's figures in it.
    Paired growth;
    const auto firstPaintOn = [&](const QString &path, Samples &samples) {
        return [&, path] {
            if (!db->openDatabase(path)) return;
            db->setCurrentUser(benchPrincipal());
            samples.ms.push_back(elapsedMs([] {
                auto window = std::make_unique<MainWindow>();
                showToFiguresDrawn(window.get());
            }));
        };
    };
    // The first window of the day, a fresh process a sample, on each school in turn, each timed
    // from the moment it is started.
    db->closeDatabase();
    Paired firstWindow;
    Paired signInDrawn;
    for (int round = 0; round < 7; ++round)
        for (const bool large : {round % 2 == 1, round % 2 == 0}) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("XDG_DATA_HOME"), large ? largeHome : home);
            const QStringList fields = childSampleFields(
                {QStringLiteral("--first-window"), QString::number(monotonicNs())}, 2, environment);
            if (fields.isEmpty()) {
                report.note(QStringLiteral("a first window could not be timed in its own process"));
                return 1;
            }
            (large ? firstWindow.path : firstWindow.anchor).ms.push_back(fields.at(0).toDouble());
            (large ? signInDrawn.path : signInDrawn.anchor).ms.push_back(fields.at(1).toDouble());
        }
    report.compare(QStringLiteral("the day's first start, from the process started to the sign-in drawn, "
                                  "%1 learners")
                       .arg(largeLearners),
                   QStringLiteral("the same on %1 learners").arg(learners), signInDrawn, Goal::none());
    report.compare(QStringLiteral("the day's first start, from the process started to the main window's "
                                  "figures drawn, %1 learners, absolute goal")
                       .arg(largeLearners),
                   QStringLiteral("for scale only: the same on %1 learners").arg(learners), firstWindow,
                   Goal::underMs(1000.0).onMinimums());

    // The windows after it, in this process: its first window among them.
    for (int round = 0; round < 15; ++round)
        inTurn(round, firstPaintOn(school, growth.anchor), firstPaintOn(largeSchool, growth.path));
    report.compare(QStringLiteral("main window to its figures shown, %1 learners").arg(largeLearners),
                   QStringLiteral("%1 learners").arg(learners), growth, Goal::none());
    if (!db->openDatabase(largeSchool)) return 1;
    db->setCurrentUser(benchPrincipal());
    // Nine rounds, not five: a sample is a fifth of a second, so the median may stand on more
    // of them for under a second more.
    const Paired build = interleave(
        9,
        [&] {
            QStandardItemModel model(20, 8);
            auto window = std::make_unique<QMainWindow>();
            auto *table = new QTableView(window.get());
            table->setModel(&model);
            window->setCentralWidget(table);
            window->statusBar()->showMessage(QStringLiteral("Ready"));
            showToFirstPaint(window.get());
        },
        [&] {
            auto window = std::make_unique<MainWindow>();
            showToFiguresDrawn(window.get());
        });
    report.compare(
        QStringLiteral("main window to its figures shown, %1 learners, absolute goal").arg(largeLearners),
        QStringLiteral("for scale only: a bare QMainWindow with one table"), build,
        Goal::underMs(300.0).onMinimums());
    // The window answers while its figures are read: no wait of its thread over 250 ms.
    Paired waits;
    for (int round = 0; round < 7; ++round)
        inTurn(
            round,
            [&] {
                waits.anchor.ms.push_back(elapsedMs([] {
                    QStandardItemModel model(20, 8);
                    auto window = std::make_unique<QMainWindow>();
                    auto *table = new QTableView(window.get());
                    table->setModel(&model);
                    window->setCentralWidget(table);
                    showToFirstPaint(window.get());
                }));
            },
            [&] { waits.path.ms.push_back(longestWindowWait()); });
    report.compare(QStringLiteral("the window's longest wait, from its construction to its figures shown, %1 "
                                  "learners, absolute goal")
                       .arg(largeLearners),
                   QStringLiteral("for scale only: a bare QMainWindow with one table, shown"), waits,
                   Goal::underMs(250.0));
    if (!db->openDatabase(school)) return 1;
    db->setCurrentUser(benchPrincipal());
    sqlite3 *raw = sqliteHandle(db->database());

    MainWindow window;
    showToFirstPaint(&window);
    RawStatement roster(raw, registerStatement() + QStringLiteral(" ORDER BY s.admission_no ASC"));
    RawStatement marksCount(raw,
                            QStringLiteral("SELECT COUNT(*) FROM assessments a JOIN students s ON s.id = "
                                           "a.student_id"));
    RawStatement marksBlock(raw,
                            QStringLiteral("SELECT a.*, s.full_name, s.admission_no, s.grade_level FROM "
                                           "assessments a JOIN students s ON s.id = a.student_id ORDER BY "
                                           "s.admission_no, a.subject, a.id LIMIT 100"));
    const Paired refresh = interleave(
        9,
        [&] {
            roster.run();
            marksCount.run();
            marksBlock.run();
        },
        [&] {
            window.refreshAllPages();
            figuresDrawn(&window);
        });
    // The window reads only the page on screen and marks the others to read when next shown.
    report.compare(QStringLiteral("refreshAllPages (the page on screen), absolute goal"),
                   QStringLiteral("for scale only: raw SQLite reading the register with balances, the "
                                  "count and a block of marks"),
                   refresh, Goal::underMs(1000.0).onMinimums());

    RawStatement setting(raw,
                         QStringLiteral("SELECT value FROM school_settings WHERE key = 'academic_year'"));
    const Paired ticks = interleave(
        9, [&] { setting.run(); }, [&] { QMetaObject::invokeMethod(&window, "updateResourceTelemetry"); });
    report.compare(QStringLiteral("status line tick"), QStringLiteral("raw SQLite, one setting read"), ticks,
                   Goal::none());
    db->closeDatabase();
    if (!prompts.dialogTitles.isEmpty() || !prompts.messages.isEmpty()) {
        report.note(
            QStringLiteral("a window opened a dialog while it was measured: ") +
            (prompts.dialogTitles.isEmpty() ? prompts.messages.first().title : prompts.dialogTitles.first()));
        return 1;
    }
    return report.exitCode();
}
