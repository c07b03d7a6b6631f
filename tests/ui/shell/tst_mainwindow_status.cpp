// What the window says about the school and the user: the profile card, the status line and
// its 2-second refresh, the next-lesson chip, the sandbox badge, the tray and its messages,
// the portal dialog, and the Help and Shortcuts entries that open no page.

#include "MainWindowTestBase.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/util/Clock.h"
#include "devices/biometrics/BiometricDeviceManager.h"
#include "devices/scanner/BarcodeScannerService.h"
#include "services/portal/SchoolLanServer.h"
#include "services/timetable/SmartTimetableEngine.h"
#include "support/ContrastCheck.h"
#include "support/DesktopToolStubs.h"
#include "support/TextCatcher.h"
#include "ui/shell/MainWindow.h"
#include "ui/widgets/DesktopIntegration.h"
#include "ui/widgets/StyleKit.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>

using namespace quellora;
using namespace quellora::test;

namespace {

// Matches the text exactly, so a caller spells out the doubled ampersand and the trailing dots as
// the action holds them: "Official User && Operations Manual (PDF)". The first match wins, and
// null comes back when no action under the window carries the text.
QAction *menuAction(const MainWindow &window, const QString &text) {
    for (QAction *action : window.findChildren<QAction *>())
        if (action->text() == text) return action;
    return nullptr;
}

// Builds one teacher with just the three values the chip prints. "Amina", "Mathematics" and "08:00
// - 08:40" come out as "Next: Mathematics · Amina (08:00 - 08:40)", the slot going into the
// brackets as given.
TeacherLiveStatus lesson(const char *name, const char *subject, const char *slot) {
    TeacherLiveStatus status;
    status.name = QString::fromUtf8(name);
    status.next_subject = QString::fromUtf8(subject);
    status.next_slot = QString::fromUtf8(slot);
    return status;
}

// Only the action varies between punches, so a difference in what the window does comes from the
// action alone. Name, code and notes are what the tray message is put together from: "Baraka
// Mwangi (ADM-2026-014): Absent mark corrected at the gate".
BiometricPunchLogRecord punch(const char *action) {
    BiometricPunchLogRecord record;
    record.mapped_name = QStringLiteral("Baraka Mwangi");
    record.mapped_code = QStringLiteral("ADM-2026-014");
    record.attendance_action = QString::fromLatin1(action);
    record.notes = QStringLiteral("Absent mark corrected at the gate");
    return record;
}

} // namespace

// Receives the links the window asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT

public slots:
    // Has to stay a slot of this name taking one QUrl: the desktop service is given the name
    // "open" as a string and finds it through the meta-object, so a rename would compile and fail
    // only when run.
    void open(const QUrl &url) { urls << url; }

public:
    QList<QUrl> urls;
};

// The window tests sign a user in first and build the window after, because the window reads the
// user while it is being built. The database manager, the curriculum registry, the theme and the
// URL handlers outlive a window, so a test that changes one of them puts it back for the tests
// that follow.
class MainWindowStatusTest : public MainWindowTestBase {
    Q_OBJECT

protected:
    // Undoes the clock pinned by statusLineNamesSchoolTermAndUser. It is done here and not as that
    // test's last line because a failing QCOMPARE returns at once and would skip it, leaving later
    // tests in 2027.
    void afterFixtureGone() override { Clock::unpin(); }

private slots:
    // The rows fix the rule: the first two words that count give a capital each, "Dr." and a word
    // opening with a bracket do not count, and a name with no words gives "US". So "Dr. amina
    // Baraka chebet" drops the title, takes A and B, and leaves the third name unused.
    void initials_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("title skipped") << QStringLiteral("Dr. amina Baraka chebet") << QStringLiteral("AB");
        QTest::newRow("bracket skipped") << QStringLiteral("(Acting) principal") << QStringLiteral("P");
        QTest::newRow("empty") << QString() << QStringLiteral("US");
        QTest::newRow("only blanks") << QStringLiteral("   ") << QStringLiteral("US");
        // One word gives one letter; the result is not filled up to two.
        QTest::newRow("one lower-case word") << QStringLiteral("otieno") << QStringLiteral("O");
        QTest::newRow("extra blanks") << QStringLiteral("  Grace   Wanjiku  Mwangi ") << QStringLiteral("GW");
        // Guards against matching the title by its first letters: a test for "Dr" alone would drop
        // "Dre" and leave just "K".
        QTest::newRow("Dr without the stop counts") << QStringLiteral("Dre Kamau") << QStringLiteral("DK");
    }

    void initials() {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(MainWindow::avatarInitials(name), initials);
    }

    // Neither capitals nor blanks around the role may decide the answer: "SECRETARY" and " System
    // Admin " both enrol. No role at all must refuse, as it does for a role outside the office.
    void enrolmentRoles_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("enrols");
        QTest::newRow("secretary any case") << QStringLiteral("SECRETARY") << true;
        QTest::newRow("finance clerk") << QStringLiteral("Finance Clerk") << true;
        QTest::newRow("admin") << QStringLiteral(" System Admin ") << true;
        QTest::newRow("teacher") << QStringLiteral("Teacher") << false;
        QTest::newRow("bursar") << QStringLiteral("Bursar") << false;
        QTest::newRow("nobody") << QString() << false;
    }

    void enrolmentRoles() {
        QFETCH(QString, role);
        QFETCH(bool, enrols);
        QCOMPARE(MainWindow::canEnrol(role), enrols);
    }

    // The chip shows the teachers in turn and carries on when the list changes length; lessons
    // that could not be read show no next lesson, never "No upcoming classes".
    void nextLessonChipRotates() {
        using Statuses = Fetched<QList<TeacherLiveStatus>>;
        const QString bell = iconGlyph(0xF0F3);
        // The caller keeps this counter and the call moves it on, so the chip's place in the list
        // survives from one refresh to the next.
        int rotation = 0;
        QCOMPARE(
            MainWindow::nextLessonChipText(Statuses::failed(QStringLiteral("database is locked")), rotation),
            bell + QStringLiteral("  Next: \u2014"));
        // A read that succeeded with no rows is a different state from a failed one and has its
        // own words; folding the two together would tell the user there are no classes when nobody
        // knows.
        QCOMPARE(MainWindow::nextLessonChipText(Statuses::rows({}), rotation),
                 bell + QStringLiteral("  No upcoming classes scheduled"));
        // Neither the failed read nor the empty list moved the counter, so the first real list
        // starts at its first teacher.
        QCOMPARE(rotation, 0);
        const QList<TeacherLiveStatus> three = {lesson("Amina", "Mathematics", "08:00 - 08:40"),
                                                lesson("Baraka", "English", "08:40 - 09:20"),
                                                lesson("Chebet", "Kiswahili", "09:20 - 10:00")};
        QStringList shown;
        // One turn more than there are teachers, to see the list start over: counters 0, 1 and 2
        // show Amina, Baraka and Chebet, and 3 is back at Amina, since 3 modulo 3 is 0.
        for (int tick = 0; tick < 4; ++tick)
            shown << MainWindow::nextLessonChipText(Statuses::rows(three), rotation);
        QCOMPARE(shown, (QStringList{bell + QStringLiteral("  Next: Mathematics · Amina (08:00 - 08:40)"),
                                     bell + QStringLiteral("  Next: English · Baraka (08:40 - 09:20)"),
                                     bell + QStringLiteral("  Next: Kiswahili · Chebet (09:20 - 10:00)"),
                                     bell + QStringLiteral("  Next: Mathematics · Amina (08:00 - 08:40)")}));
        // The counter keeps growing and is not wrapped to the list's length; the entry is picked
        // by the remainder at each call. That is why a list that shrinks between two calls cannot
        // be read past its end.
        QCOMPARE(rotation, 4);
        // Counter 4 over a list of two continues at the first entry.
        QVERIFY(MainWindow::nextLessonChipText(Statuses::rows(three.mid(1)), rotation)
                    .contains(QLatin1String("Baraka")));
        // The call before moved the counter to 5, and 5 modulo 2 is 1, the second entry.
        QVERIFY(MainWindow::nextLessonChipText(Statuses::rows(three.mid(1)), rotation)
                    .contains(QLatin1String("Chebet")));
    }

    // Works in two halves. The first reads the labels straight after the window is built, with no
    // pass of the event loop, so clock, settings and user must be in place before that. The second
    // changes settings, curricula and user behind the window's back and waits for the timer to
    // notice.
    void statusLineNamesSchoolTermAndUser() {
        // Without a school year set, the current calendar year stands in.
        Clock::pin(QDateTime(QDate(2027, 3, 4), QTime(9, 0)));
        QVERIFY(
            exec(m_fixture->db(), QStringLiteral("DELETE FROM school_settings WHERE key = 'academic_year'")));
        // An empty full name with a username shows the fallbacks apart: the telemetry line and the
        // profile card use "bursar1", while the sign-in line leaves the name blank, hence the two
        // blanks before "(Bursar)".
        MainWindowFixture::signIn(QStringLiteral("Bursar"), QString(), QStringLiteral("bursar1"));
        MainWindow window;
        auto *telemetry = window.findChild<QLabel *>(QStringLiteral("telemetryLabel"));
        QCOMPARE(telemetry->text(),
                 QStringLiteral("Your School (Main Campus)   •   2027 — Term 1   •   Curricula: "
                                "CBC   •   bursar1  "));
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("sessionLabel"))->text(),
                 QStringLiteral("  Signed in:  (Bursar)  |  Portal: ") +
                     SchoolLanServer::instance()->portalUrl());
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("profileNameLabel"))->text(),
                 QStringLiteral("bursar1"));
        // The initials come from the empty full name and not from the username shown beside them,
        // so this is "US" and not "B".
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("avatarLabel"))->text(), QStringLiteral("US"));

        DatabaseManager *db = DatabaseManager::instance();
        {
            // The school's settings are changed by a head, at another desk.
            const ActingUserScope head(userOfRole(QStringLiteral("Principal")));
            // These four writes stay inside the block so that the head acts for them alone; the
            // bursar is signed in again only after the scope has closed.
            QVERIFY(db->setSetting(QStringLiteral("school_name"), QStringLiteral("Mwangaza Academy")));
            QVERIFY(db->setSetting(QStringLiteral("campus_name"), QStringLiteral("Kitengela")));
            QVERIFY(db->setSetting(QStringLiteral("academic_year"), QStringLiteral("2026/27")));
            QVERIFY(db->setSetting(QStringLiteral("current_term"), QStringLiteral("Term 2")));
        }
        // Two curricula are joined with " + " under their short names: british_cambridge reads as
        // "IGCSE" and kenyan_cbc as "CBC".
        CurriculumRegistry::instance()->setSelectedCurricula(
            {QStringLiteral("british_cambridge"), QStringLiteral("kenyan_cbc")});
        // Signs in through the fixture and not through the window, which is what lets the
        // telemetry line change while the sign-in line stays as it was.
        MainWindowFixture::signIn(QStringLiteral("Bursar"), QStringLiteral("Faith Njeri"));
        // The next tick of the 2-second timer picks it all up.
        QTRY_COMPARE_WITH_TIMEOUT(telemetry->text(),
                                  QStringLiteral("Mwangaza Academy (Kitengela)   •   2026/27 — Term 2   •   "
                                                 "Curricula: IGCSE + CBC   •   Faith Njeri  "),
                                  3000);
        // The sign-in line changes only with a switch of user made through the window.
        QVERIFY(window.findChild<QLabel *>(QStringLiteral("sessionLabel"))
                    ->text()
                    .contains(QLatin1String("(Bursar)")));
        // "(Bursar)" stands in the old line and would stand in a new one too, so the check above
        // cannot tell them apart; the missing "Faith" shows that the line was not rewritten.
        QVERIFY(!window.findChild<QLabel *>(QStringLiteral("sessionLabel"))
                     ->text()
                     .contains(QLatin1String("Faith")));
        // The registry is shared by the whole program, so the selection goes back to the single
        // curriculum that the first half of this test expects.
        CurriculumRegistry::instance()->setSelectedCurricula({QStringLiteral("kenyan_cbc")});
    }

    // A line too long for the status bar is cut to "…" with the whole of it in its tooltip, in
    // either theme, on a laptop's screen and narrower; never cut off mid-word. The dark theme
    // writes the bar in a larger face than the light one, so it runs out of room first.
    void statusLinesEndInAnEllipsis_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        QTest::newRow("light, 1366") << false << 1366;
        QTest::newRow("dark, 1366") << true << 1366;
        QTest::newRow("light, 1000") << false << 1000;
        QTest::newRow("dark, 1000") << true << 1000;
    }
    // Compares what a label draws with what it holds: text() stays whole while the painting may be
    // shortened. Each label is rendered into a catcher that hands back the strings drawn. Faults
    // are gathered and reported together at the end, so one run names each label that is wrong.
    void statusLinesEndInAnEllipsis() {
        QFETCH(bool, dark);
        QFETCH(int, width);
        DatabaseManager *db = DatabaseManager::instance();
        QVERIFY(db->setSetting(QStringLiteral("school_name"),
                               QStringLiteral("St. Bernadette Mwangaza Girls' National Secondary School")));
        QVERIFY(db->setSetting(QStringLiteral("campus_name"), QStringLiteral("Kitengela Township Campus")));
        // A path other than the open database's makes this count as a sandbox, without which the
        // third label would stay hidden and fail the visibility check in the loop.
        db->setSandboxState(m_fixture->folder() + QStringLiteral("/school-own.sqlite3"),
                            QStringLiteral("Term 1 review"));
        MainWindowFixture::signIn(QStringLiteral("Principal"),
                                  QStringLiteral("Wanjiku Nyambura-Kariuki Achieng'-Odhiambo"));
        MainWindow window;
        // Switched before the window is shown and measured, because the widths below depend on the
        // theme's type size.
        if (dark) window.toggleDarkLightMode();
        window.resize(width, 768);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList faults;
        int cut = 0;
        for (const char *name : {"sessionLabel", "telemetryLabel", "sandboxStatusLabel"}) {
            const auto *label = window.findChild<QLabel *>(QString::fromLatin1(name));
            QVERIFY2(label && label->isVisible(), name);
            // Has the label's own size, so the label lays its text out in the same room as it has
            // on screen.
            TextCatcher catcher(label->size());
            // render() is not a const member, although the label is only being read here.
            const_cast<QLabel *>(label)->render(&catcher);
            const QString whole = label->text();
            // A line may reach the painter in more than one piece, so the pieces are put back
            // together before they are compared with the whole.
            const QString shown = catcher.texts().join(QString());
            const double room = label->contentsRect().width();
            const double drawn = QFontMetricsF(label->font()).horizontalAdvance(shown);
            // Equal text is not enough: a label that draws its full line wider than its room has
            // the right string and is still cut by its edge.
            const bool fits = shown == whole && drawn <= room;
            // Takes the ellipsis off and asks that the rest be the start of the whole line: "Term
            // 1 rev…" passes for "Term 1 review". A line shortened in its middle or at its front
            // does not pass.
            const bool elided =
                shown.endsWith(QChar(0x2026)) && whole.startsWith(shown.chopped(1)) && drawn <= room;
            cut += elided ? 1 : 0;
            if (!fits && !elided)
                faults
                    << QStringLiteral("%1 shows \"%2\" in %3 px").arg(QLatin1String(name), shown).arg(room);
            // Trimmed because the lines carry blanks as padding (the sign-in line starts with two,
            // the telemetry line ends with two) and the tooltip need not repeat them.
            if (!label->toolTip().contains(whole.trimmed()))
                faults << QStringLiteral("%1's tooltip \"%2\"").arg(QLatin1String(name), label->toolTip());
        }
        if (const QString folder = qEnvironmentVariable("QUELLORA_SCREENSHOT_DIR"); !folder.isEmpty())
            window.statusBar()->grab().save(
                QStringLiteral("%1/status-bar-%2-%3.png")
                    .arg(folder, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                    .arg(width));
        // Theme and sandbox state are put back before the verdict, since a failed QVERIFY2 leaves
        // the function at once and would hand both on to the next row.
        if (dark) window.toggleDarkLightMode();
        db->setSandboxState(QString(), QString());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // The names are long enough that something had to give.
        QVERIFY(cut > 0);
    }

    // The badge shows while a sandbox database is open, one whose path is not the school's own.
    void sandboxBadgeFollowsTheOpenDatabase_data() {
        QTest::addColumn<bool>("otherPrimary");
        QTest::addColumn<bool>("shown");
        QTest::newRow("sandbox open") << true << true;
        QTest::newRow("back on the school's own") << false << false;
    }

    void sandboxBadgeFollowsTheOpenDatabase() {
        QFETCH(bool, otherPrimary);
        QFETCH(bool, shown);
        MainWindowFixture::signIn(QStringLiteral("Principal"));
        MainWindow window;
        auto *badge = window.findChild<QPushButton *>(QStringLiteral("sandboxButton"));
        // The window is never shown in this test, so isVisible() would be false whatever the badge
        // does. isVisibleTo() asks whether it would show if the window did.
        QVERIFY(!badge->isVisibleTo(&window));
        DatabaseManager *db = DatabaseManager::instance();
        // Both rows give a label, so the label cannot be what decides. In the second row the
        // school's own path equals the open database's path, and the badge stays away.
        db->setSandboxState(otherPrimary ? m_fixture->folder() + QStringLiteral("/school-own.sqlite3")
                                         : db->databasePath(),
                            QStringLiteral("Term 1 & 2 review"));
        // The badge changes on the window's 2-second refresh and not inside setSandboxState, so
        // the wait has to be longer than one tick.
        QTRY_COMPARE_WITH_TIMEOUT(badge->isVisibleTo(&window), shown, 3000);
        if (shown) {
            // "&" is no mnemonic here: the label reads as typed.
            QCOMPARE(badge->text(), QStringLiteral("Sandbox: Term 1 && 2 review"));
            badge->click();
            QCOMPARE(window.findChild<QStackedWidget *>(QStringLiteral("pageStack"))->currentIndex(), 15);
        }
        db->setSandboxState(QString(), QString());
    }

    // Offscreen there is no tray: no icon, messages skipped, the portal's refresh still runs.
    void withoutATrayNothingPopsUp() {
        // States the ground the test stands on: on a desktop with a tray the window would have an
        // icon, and the checks below would mean something else.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        MainWindowFixture::signIn(QStringLiteral("Principal"));
        MainWindow window;
        QVERIFY(!window.systemTrayIcon());
        // Looks past the accessor for an icon that was made but is not reported.
        QVERIFY(window.findChildren<QSystemTrayIcon *>().isEmpty());
        // Made after the window, so refreshes during its construction are not counted.
        QSignalSpy refreshed(&window, &MainWindow::pageRefreshed);
        emit SchoolLanServer::instance()->lanActionExecuted(
            QStringLiteral("Attendance marked for Grade 7 East"));
        // A correction is the kind of punch that raises a tray message when there is a tray. Here
        // it must pass quietly and add no refresh, so the count of 1 below belongs to the portal's
        // action alone.
        emit BiometricDeviceManager::instance()->punchProcessed(punch("CORRECTED_ABSENT_TO_PRESENT"));
        // The page on screen reads; the others when shown.
        QCOMPARE(refreshed.size(), 1);
    }

    // What a card read at the desk did is on screen whichever page is shown.
    void scannedCardIsShown() {
        MainWindowFixture::signIn(QStringLiteral("Principal"));
        MainWindow window;
        const QString summary = QStringLiteral(
            "Scanned Learner ID Card: Baraka Mwangi (ADM-2026-014 — Grade 7, Balance: KES 0.00)");
        // Emitted straight from the service, so no scanner is needed. The status bar must carry
        // the summary word for word, dash and balance included.
        emit BarcodeScannerService::instance()->barcodeNotification(summary);
        QCOMPARE(window.statusBar()->currentMessage(), summary);
    }

    void trayMenuAndMessages() {
        // Has to exist before the window, which decides about its tray icon while it is being
        // built. It also keeps the messages that would have popped up.
        RecordingTray tray(true);
        MainWindowFixture::signIn(QStringLiteral("Principal"));
        MainWindow window;
        QSystemTrayIcon *icon = window.systemTrayIcon();
        QVERIFY(icon);
        QCOMPARE(icon->toolTip(), QStringLiteral("Tavori Code Quellora"));
        QStringList entries;
        for (QAction *action : icon->contextMenu()->actions())
            entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(entries,
                 (QStringList{QStringLiteral("Open Tavori Code Quellora"), QStringLiteral("Reports Center"),
                              QStringLiteral("-"), QStringLiteral("Quit")}));
        // Minimised first, so that the tray entry has to bring the window back as well as change
        // its page.
        window.showMinimized();
        icon->contextMenu()->actions().at(1)->trigger();
        QVERIFY(!window.isMinimized());
        QCOMPARE(window.findChild<QStackedWidget *>(QStringLiteral("pageStack"))->currentIndex(), 4);

        // Starts counting only after the switch to the reports page, which may refresh a page of
        // its own accord.
        QSignalSpy refreshed(&window, &MainWindow::pageRefreshed);
        emit SchoolLanServer::instance()->lanActionExecuted(
            QStringLiteral("Gate pass EXEAT-0007 checked in"));
        QCOMPARE(refreshed.size(), 1);
        // Only one of these three punches may raise a message: a plain arrival is silent, and the
        // two spellings of the correction show that the match minds its case. With the portal's
        // message that makes the 2 expected below.
        emit BiometricDeviceManager::instance()->punchProcessed(punch("MARKED_PRESENT"));
        emit BiometricDeviceManager::instance()->punchProcessed(punch("CORRECTED_ABSENT_TO_LATE"));
        emit BiometricDeviceManager::instance()->punchProcessed(punch("corrected_absent_to_late"));
        QCOMPARE(refreshed.size(), 1);
        QCOMPARE(tray.messages.size(), 2);
        QCOMPARE(tray.messages[0].title, QStringLiteral("Staff Companion Portal Update"));
        QCOMPARE(tray.messages[0].body, QStringLiteral("Gate pass EXEAT-0007 checked in"));
        QCOMPARE(tray.messages[0].ms, 3500);
        QCOMPARE(tray.messages[1].title, QStringLiteral("Biometric Attendance Update"));
        QCOMPARE(tray.messages[1].body,
                 QStringLiteral("Baraka Mwangi (ADM-2026-014): Absent mark corrected at the gate"));
        QCOMPARE(tray.messages[1].ms, 4000);
    }

    // Quitting from a consultant sandbox is leaving it (the next start deletes its working
    // copy), so every way out asks the leave question with its counts first, once. No keeps the
    // program open in the sandbox with its copy on disk; Yes ends the program. On the school's
    // own file nothing is asked. The program's own event loop runs, so a quit that goes through
    // ends it.
    void quittingFromASandboxAsksFirst_data() {
        // Each way out is tried with No, with Yes and on the school's own file. The names must
        // equal the keys of the map in the test, since an unknown one would look up an empty
        // function, and calling that throws.
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("sandbox");
        QTest::addColumn<bool>("leave");
        for (const char *way : {"File > Exit", "Ctrl+Q", "tray Quit", "window close"}) {
            QTest::addRow("%s, No", way) << QString::fromLatin1(way) << true << false;
            QTest::addRow("%s, Yes", way) << QString::fromLatin1(way) << true << true;
            // "leave" is true although nothing is asked: it stands for the outcome, an ended
            // program and a closed window, which the school's own file reaches without a question.
            QTest::addRow("%s, own school", way) << QString::fromLatin1(way) << false << true;
        }
    }

    void quittingFromASandboxAsksFirst() {
        QFETCH(QString, way);
        QFETCH(bool, sandbox);
        QFETCH(bool, leave);
        // Made before the window so that there is a tray icon; the "tray Quit" row reaches its
        // entry through that icon's menu.
        RecordingTray tray(true);
        DatabaseManager *db = DatabaseManager::instance();
        db->setSandboxState(QString(), QString()); // the school of this test is its own
        MainWindowFixture::signIn(QStringLiteral("Principal"));
        QVERIFY(addFixtureAccount(m_fixture->db()));
        QString sandboxCopy;
        if (sandbox) {
            const QString backup = m_fixture->folder() + QStringLiteral("/client.qlabackup");
            QVERIFY(db->createEncryptedBackup(backup, QString()));
            QVERIFY(db->openConsultantSandbox(backup, QString()));
            // Taken while the sandbox is open, so it is the path of the working copy and not of
            // the school's file. The check after the loop looks for this file on disk.
            sandboxCopy = db->databasePath();
        }
        // Written after the sandbox was opened, so it is the one change that the leave question
        // counts: "Changes recorded in it since it was opened: 1".
        QVERIFY(db->logAudit(QStringLiteral("FEE_STRUCTURE_UPDATED"), QStringLiteral("Grade 7 tuition")));
        MainWindow window;
        QAction *exit = menuAction(window, QStringLiteral("Exit"));
        QVERIFY(exit);
        QCOMPARE(exit->shortcut(), QKeySequence(QKeySequence::Quit));
        // The offscreen platform knows no Quit keys; a desktop's are Ctrl+Q.
        if (exit->shortcut().isEmpty()) exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        window.show();
        // Shortcuts reach only the active window, so without this the Ctrl+Q row would press keys
        // that go nowhere.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QMap<QString, std::function<void()>> ways = {
            {QStringLiteral("File > Exit"), [&] { exit->trigger(); }},
            {QStringLiteral("Ctrl+Q"), [&] { QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier); }},
            {QStringLiteral("tray Quit"),
             [&] { window.systemTrayIcon()->contextMenu()->actions().last()->trigger(); }},
            {QStringLiteral("window close"), [&] { window.close(); }},
        };
        // One answer is queued because one question is expected. On the school's own file it stays
        // unused.
        m_fixture->prompts.answers.enqueue(leave);

        // Any codes other than 0 would do, as 0 is what a quit that went through returns. The
        // three values tell apart a program that ended, one kept open by a No, and a loop that had
        // to be broken.
        constexpr int kStillOpen = 3;
        constexpr int kNeverEnded = 4;
        // Run from a timer so that it happens inside exec(): a quit asked for before the loop runs
        // would be lost, and the loop would then start and stay.
        QTimer::singleShot(0, &window, [&] {
            ways.value(way)();
            // A window still visible means the quit was refused, so the loop has to be ended by
            // hand. After a Yes the window is gone and the program's own quit ends it.
            if (window.isVisible()) QCoreApplication::exit(kStillOpen);
        });
        // Only a hang breaker: a closed window whose quit never came would hold the loop.
        QTimer::singleShot(60000, &window, [] { QCoreApplication::exit(kNeverEnded); });
        const int ended = QCoreApplication::exec();

        QCOMPARE(ended, leave ? 0 : kStillOpen);
        QCOMPARE(window.isVisible(), !leave);
        // Kind, title and text are joined into one string per prompt, so a single comparison
        // covers the wording, the order and the number of prompts. A second question fails it just
        // as a wrong word does.
        QStringList asked;
        for (const ScriptedPrompts::Message &message : m_fixture->prompts.messages)
            asked << message.kind + u'|' + message.title + u'|' + message.text;
        if (!sandbox) {
            QCOMPARE(asked, QStringList());
            return;
        }
        QCOMPARE(asked,
                 QStringList{QStringLiteral(
                                 "question|Leave Consultant Sandbox|Leaving the sandbox deletes its working "
                                 "copy of:\n%1\n\n\u2022 Changes recorded in it since it was opened: "
                                 "1\n\u2022 Updated backups saved from it: 0\n\u2022 Period-Closing "
                                 "Packages exported from it: 0\n\nChanges not saved in a backup or package "
                                 "are discarded.\n\nLeave the sandbox and return to your school?")
                                 .arg(db->sandboxLabel())});
        QVERIFY(db->isSandboxOpen());
        // Holds after a Yes as well as after a No: ending the program does not itself remove the
        // working copy.
        QVERIFY(QFileInfo::exists(sandboxCopy));
        db->setSandboxState(QString(), QString());
    }

    // The staff access code lets a phone act for the school, so only its heads see it.
    void portalDialogShowsTheCodeToHeadsOnly_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("code");
        QTest::newRow("principal") << QStringLiteral("Principal") << true;
        QTest::newRow("administrator") << QStringLiteral("School Administrator") << true;
        QTest::newRow("teacher") << QStringLiteral("Teacher") << false;
        QTest::newRow("nobody") << QString() << false;
    }

    void portalDialogShowsTheCodeToHeadsOnly() {
        QFETCH(QString, role);
        QFETCH(bool, code);
        MainWindowFixture::signIn(role);
        // The code is read for the account as the file holds it: the signed-in user is one of the
        // school's accounts, with that role.
        if (!role.isEmpty()) {
            // The user with no role gets no account at all, so for that row the school's file
            // holds nothing that could grant the code.
            QSqlQuery account(m_fixture->db());
            QVERIFY(account.exec(
                QStringLiteral("INSERT INTO users (id, username, full_name, role, password_salt, "
                               "password_hash, active, created_at) VALUES (7, 'wkamau', "
                               "'Wanjiru Kamau', '%1', 'pbkdf2_v1', '', 1, "
                               "'2026-01-01T08:00:00')")
                    .arg(role)));
        }
        MainWindow window;
        // Filled while the dialog is open and checked after the click. The test macros leave with
        // a bare return on failure, which a function that must return the dialog's result cannot
        // do.
        QString details;
        QString qrText;
        QImage qrImage;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            details = dialog->findChild<QLabel *>(QStringLiteral("portalDetailsLabel"))->text();
            const QLabel *qr = dialog->findChild<QLabel *>(QStringLiteral("portalQrLabel"));
            qrText = qr->text();
            qrImage = qr->pixmap().toImage();
            return int(QDialog::Accepted);
        };
        window.findChild<QPushButton *>(QStringLiteral("phoneSyncButton"))->click();
        QCOMPARE(m_fixture->prompts.dialogTitles,
                 QStringList{QStringLiteral("Phone & Tablet Companion Portal")});
        // Everyone gets the code to scan, drawn at the dialog's 180 pixels, not the fallback text.
        QVERIFY(qrText.isEmpty());
        QCOMPARE(qrImage.size(), QSize(180, 180));
        // Both sides go to the same format first, because the code's trip through a pixmap may
        // change it, and images of different formats do not compare equal even with the same
        // picture.
        QCOMPARE(qrImage.convertToFormat(QImage::Format_RGB32),
                 SchoolLanServer::instance()->portalQrImage(180).convertToFormat(QImage::Format_RGB32));
        // The details are rich text, so the address is looked for in its escaped form.
        QVERIFY(details.contains(SchoolLanServer::instance()->portalUrl().toHtmlEscaped()));
        // The code is sixteen capital hexadecimal digits in bold; the group holds the digits
        // without the markup. For a user who is no head this must find nothing.
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("Staff Access Code: <b[^>]*>([0-9A-F]{16})</b>"))
                .match(details);
        QCOMPARE(match.hasMatch(), code);
        if (code) {
            QCOMPARE(match.captured(1), SchoolLanServer::instance()->pairingToken().value());
            // Kept in the settings, but never in the clear.
            QCOMPARE(
                scalar(m_fixture->db(), QStringLiteral("SELECT COUNT(*) FROM school_settings WHERE value "
                                                       "LIKE '%%1%'")
                                            .arg(match.captured(1)))
                    .toInt(),
                0);
        }
    }

    // A head replaces the staff access code from the dialog, after a Yes; a No changes nothing.
    // Only heads get the button, and the operation checks the account as stored.
    void newAccessCodeFromThePortalDialog_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("outcome"); // "new", "same", "no button"
        QTest::newRow("principal says yes") << QStringLiteral("Principal") << true << QStringLiteral("new");
        QTest::newRow("principal says no") << QStringLiteral("Principal") << false << QStringLiteral("same");
        // Yes is queued here too, so that an unchanged code can only come from the missing button
        // and not from the answer.
        QTest::newRow("teacher") << QStringLiteral("Teacher") << true << QStringLiteral("no button");
    }

    void newAccessCodeFromThePortalDialog() {
        QFETCH(QString, role);
        QFETCH(bool, yes);
        QFETCH(QString, outcome);
        // The stored account gets the same role as the signed-in user, and its username is the one
        // that the audit check at the end looks for.
        QVERIFY(
            exec(m_fixture->db(),
                 QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, password_hash, "
                                "active, created_at) VALUES ('wkamau', 'Wanjiru Kamau', '%1', 'pbkdf2_v1', "
                                "'', 1, '2026-01-01T08:00:00')")
                     .arg(role)));
        MainWindowFixture::signIn(role);
        SchoolLanServer *portal = SchoolLanServer::instance();
        const QString before = portal->pairingToken().value();
        MainWindow window;
        QString shownBefore, shownAfter;
        bool hasButton = false;
        m_fixture->prompts.answers.enqueue(yes);
        // Reads the same label before and after the click, with the dialog still open, so the new
        // code has to appear in place without the dialog being opened again.
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            const auto *details = dialog->findChild<QLabel *>(QStringLiteral("portalDetailsLabel"));
            shownBefore = details->text();
            auto *newCode = dialog->findChild<QPushButton *>(QStringLiteral("newAccessCodeButton"));
            // No button is a proper outcome for a teacher, so it is noted and judged later instead
            // of being asserted here.
            hasButton = newCode != nullptr;
            if (newCode) newCode->click();
            shownAfter = details->text();
            return int(QDialog::Accepted);
        };
        window.findChild<QPushButton *>(QStringLiteral("phoneSyncButton"))->click();
        QCOMPARE(hasButton, outcome != QLatin1String("no button"));
        if (!hasButton) {
            QCOMPARE(portal->pairingToken().value(), before);
            return;
        }
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().kind, QStringLiteral("question"));
        QCOMPARE(m_fixture->prompts.messages.first().title, QStringLiteral("New Code"));
        const QString after = portal->pairingToken().value();
        // Compares two yes-or-no values: "new" needs the codes to differ, "same" needs them to be
        // equal, so a No that replaced the code would fail as surely as a Yes that did not.
        QCOMPARE(after != before, outcome == QLatin1String("new"));
        QVERIFY(shownBefore.contains(before));
        QVERIFY(shownAfter.contains(after));
        // A replacement leaves exactly one audit entry under the head's username; a refusal leaves
        // none, so the log shows only what was done.
        QCOMPARE(scalar(m_fixture->db(),
                        QStringLiteral(
                            "SELECT COUNT(*) FROM audit_logs WHERE action = 'STAFF_ACCESS_CODE_REPLACED' "
                            "AND actor = 'wkamau'"))
                     .toInt(),
                 outcome == QLatin1String("new") ? 1 : 0);
    }

    // The dialog follows the theme, as every other window does: white with dark inks in the light
    // theme, dark with light inks in the dark one, every text readable on its ground.
    void portalDialogFollowsTheTheme_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("ground");
        QTest::addColumn<QString>("ink");
        QTest::newRow("light") << false << QStringLiteral("#ffffff") << QStringLiteral("#0f172a");
        QTest::newRow("dark") << true << QStringLiteral("#0b0f19") << QStringLiteral("#f8fafc");
    }
    void portalDialogFollowsTheTheme() {
        QFETCH(bool, dark);
        QFETCH(QString, ground);
        QFETCH(QString, ink);
        MainWindowFixture::signIn(QStringLiteral("Principal"));
        MainWindow window;
        if (dark) window.toggleDarkLightMode();
        // Both start as invalid colours. If the dialog is not exposed or the heading is not found
        // they stay so, and the comparisons at the end fail.
        QColor background, heading;
        QString faults;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            // The script runs in place of the dialog's own loop, so the dialog has to be shown and
            // exposed here before its picture and colours mean anything.
            dialog->show();
            if (!QTest::qWaitForWindowExposed(dialog)) return int(QDialog::Rejected);
            const QImage image = dialog->grab().toImage();
            // A point just inside the corner, away from the texts, so it gives the dialog's
            // ground.
            background = image.pixelColor(2, 2);
            // Matched by its end, so whatever stands before the words does not matter. The colour
            // is read from the palette and not from the picture, where the smoothed edges of
            // letters mix ink and ground.
            for (QLabel *label : dialog->findChildren<QLabel *>())
                if (label->text().endsWith(QLatin1String("Phone & Laptop Companion Portal")))
                    heading = label->palette().color(label->foregroundRole());
            faults = describe(contrastFaults(dialog));
            if (const QString folder = qEnvironmentVariable("QUELLORA_SCREENSHOT_DIR"); !folder.isEmpty())
                image.save(QStringLiteral("%1/portal-dialog-%2.png")
                               .arg(folder, dark ? QStringLiteral("dark") : QStringLiteral("light")));
            return int(QDialog::Accepted);
        };
        window.findChild<QPushButton *>(QStringLiteral("phoneSyncButton"))->click();
        if (dark) window.toggleDarkLightMode();
        QCOMPARE(background, QColor(ground));
        QCOMPARE(heading, QColor(ink));
        QCOMPARE(faults, QString());
    }

    void helpAndShortcutEntries() {
        DesktopToolStubs stubs;
        QVERIFY(stubs.ok());
        // Puts the stub tools where the program looks for commands, before the shortcuts entry is
        // triggered, so that it runs them and leaves the real desktop alone.
        qputenv("PATH", stubs.pathValue().toLocal8Bit());
        UrlCatcher catcher;
        // Both schemes go to the catcher, so a manual opened from disk would be caught too and
        // would fail the check for https below instead of starting a viewer.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        MainWindowFixture::signIn(QStringLiteral("Principal"));
        MainWindow window;

        menuAction(window, QStringLiteral("About Tavori Code Quellora"))->trigger();
        // Triggered right after the About entry, so the messages are told apart by their place: 0
        // is About and 1 is the shortcuts' report.
        menuAction(window, QStringLiteral("Install / Repair App Shortcuts..."))->trigger();
        QCOMPARE(m_fixture->prompts.messages.size(), 2);
        QCOMPARE(m_fixture->prompts.messages[0].title, QStringLiteral("About Tavori Code Quellora"));
        QVERIFY(
            m_fixture->prompts.messages[0].text.startsWith(QLatin1String("<h3>Tavori Code Quellora</h3>")));
        // Until a web domain of its own is configured, the program points only at a reserved one.
        QVERIFY(m_fixture->prompts.messages[0].text.contains(
            QLatin1String("<a href='https://quellora.example'>")));
        QCOMPARE(m_fixture->prompts.messages[1].title, QStringLiteral("App Shortcuts"));
        QVERIFY(
            m_fixture->prompts.messages[1].text.startsWith(QLatin1String("Registered XDG Desktop Entry (")));
        QVERIFY(QFileInfo::exists(userDesktopEntryPath()));

        // No manual beside the program: the published copy is asked for instead.
        menuAction(window, QStringLiteral("Official User && Operations Manual (PDF)"))->trigger();
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(catcher.urls[0].scheme(), QStringLiteral("https"));
        QCOMPARE(catcher.urls[0].host(), QStringLiteral("quellora.example"));
        QVERIFY(catcher.urls[0].path().endsWith(
            QLatin1String("/Tavori_Code_Quellora_Official_Documentation.pdf")));
        // Still two: when the link is handed over, the window says nothing more.
        QCOMPARE(m_fixture->prompts.messages.size(), 2);
        // Taken away while the catcher still exists, for two reasons: the handlers must not point
        // at a dead object, and the next trigger needs a desktop with nobody to open the link.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

        // A desktop that can open nothing (the offscreen one here): the user is told where the
        // manual is rather than left with an entry that seems dead.
        menuAction(window, QStringLiteral("Official User && Operations Manual (PDF)"))->trigger();
        QCOMPARE(m_fixture->prompts.messages.size(), 3);
        QCOMPARE(m_fixture->prompts.messages[2].title, QStringLiteral("User Manual"));
        QCOMPARE(m_fixture->prompts.messages[2].text,
                 QStringLiteral("The user manual could not be opened on this computer.\n\nOpen it with a PDF "
                                "reader or a web browser:\nhttps://quellora.example/downloads/"
                                "Tavori_Code_Quellora_Official_Documentation.pdf"));
    }

    // The status line names the signed-in user and their role once, also where the account's
    // name already ends with the role in brackets (the demonstration's accounts do).
    void signedInLineNamesTheRoleOnce_data() {
        // The role is left out only when the name ends with that same role in brackets, whatever
        // its capitals, and the name then keeps its own spelling: "(principal)" is not turned into
        // "(Principal)".
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain name") << QStringLiteral("Faith Njeri") << QStringLiteral("Bursar")
                                    << QStringLiteral("Faith Njeri (Bursar)");
        QTest::newRow("name ending with its role")
            << QStringLiteral("Jane Njeri Karanja (Principal)") << QStringLiteral("Principal")
            << QStringLiteral("Jane Njeri Karanja (Principal)");
        QTest::newRow("in another case")
            << QStringLiteral("Jane Karanja (principal)") << QStringLiteral("Principal")
            << QStringLiteral("Jane Karanja (principal)");
        // Brackets alone are not enough: "CBC Coordinator" is not the role "Teacher", so the role
        // is still added and the line ends in two brackets.
        QTest::newRow("name ending with a title")
            << QStringLiteral("Grace Mwangi (CBC Coordinator)") << QStringLiteral("Teacher")
            << QStringLiteral("Grace Mwangi (CBC Coordinator) (Teacher)");
    }

    void signedInLineNamesTheRoleOnce() {
        QFETCH(QString, fullName);
        QFETCH(QString, role);
        QFETCH(QString, shown);
        MainWindowFixture::signIn(role, fullName);
        MainWindow window;
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("sessionLabel"))->text(),
                 QStringLiteral("  Signed in: %1  |  Portal: %2")
                     .arg(shown, SchoolLanServer::instance()->portalUrl()));
    }
};

QUELLORA_MAINWINDOW_TEST_MAIN(MainWindowStatusTest)
#include "tst_mainwindow_status.moc"
