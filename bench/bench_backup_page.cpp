// The backup and period page's refresh on the 2,000-learner benchmark school (120 staff, 60,000
// marks, 20,000 ledger rows), drawn offscreen on a laptop's page size. The four record counts grow
// with the school, so the page reads them on a thread of its own: its refresh on the window (the
// sandbox check, the session and the proposal of the next one) is timed against the counting
// statement alone run bare on the same connection, the two in alternating rounds, and must take
// at most a fifth of it. The refresh to its counts shown, answered later, may take at most 40 ms
// beyond the bare count (a thread and a connection of its own, whatever the school's size, so
// no ratio), and a burst of twenty writes' refreshes while a count runs is counted once more,
// not twenty times: to its counts shown it takes at most 60 ms beyond two bare counts. The
// counts must be those of the full list readers, whose cost a note shows once.

#include "bench/BenchSupport.h"
#include "bench/PageBench.h"
#include "bench/PortalSchool.h"
#include "bench/RawSqlite.h"
#include "core/academics/AcademicRecords.h"
#include "core/backup/BackupCounts.h"
#include "core/database/DatabaseManager.h"
#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"
#include "core/staff/StaffRecords.h"
#include "ui/pages/backup/BackupAndPeriodPage.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>

using namespace quellora;
using namespace quellora::bench;

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    loadApplicationFonts();
    applyLightTheme(qApp);
    const int rounds = intArgument(argc, argv, 1, 25);
    Report report(QStringLiteral("backup_page"));

    QTemporaryDir dir;
    DatabaseManager *dbm = DatabaseManager::instance();
    dbm->setCurrentUser(benchPrincipal());
    QElapsedTimer seeding;
    seeding.start();
    if (!dbm->openDatabase(dir.filePath(QStringLiteral("school.sqlite3"))) || !seedPortalSchool()) {
        report.note(QStringLiteral("cannot seed the %1").arg(kPortalSchool.name));
        return 1;
    }
    report.note(QStringLiteral("%1 seeded in %2 s").arg(kPortalSchool.name).arg(seeding.elapsed() / 1000.0));

    QElapsedTimer lists;
    lists.start();
    const BackupRecordCounts listed{int(dbm->fetchStudents(QString(), QString(), QString()).value().size()),
                                    int(dbm->fetchStaff(QString()).value().size()),
                                    int(dbm->fetchAssessments(QString(), QString(), 0).value().size()),
                                    int(dbm->fetchFeeTransactions(QString(), QString()).value().size())};
    report.note(QStringLiteral("the four full list readers once: %1 ms").arg(lists.elapsed()));
    const BackupRecordCounts counted = countBackupRecords(dbm->database()).value();
    if (counted.students != listed.students || counted.staff != listed.staff ||
        counted.assessments != listed.assessments || counted.fee_transactions != listed.fee_transactions ||
        counted.students != kPortalSchool.active + kPortalSchool.former) {
        report.note(QStringLiteral("the counts differ from the lists: %1/%2 %3/%4 %5/%6 %7/%8")
                        .arg(counted.students)
                        .arg(listed.students)
                        .arg(counted.staff)
                        .arg(listed.staff)
                        .arg(counted.assessments)
                        .arg(listed.assessments)
                        .arg(counted.fee_transactions)
                        .arg(listed.fee_transactions));
        return 1;
    }

    BackupAndPeriodPage page;
    page.resize(kLaptopPage);
    page.show();
    QApplication::processEvents();
    const auto countsShown = [&page] {
        while (page.countsUnderway())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    };
    countsShown();

    RawStatement counts(sqliteHandle(dbm->database()), backupCountsStatement());
    if (!counts.ok()) {
        report.note(QStringLiteral("the counting statement does not prepare"));
        return 1;
    }
    int rows = 0;
    // The window's own part; the count it starts is waited for untimed, so that no anchor runs
    // beside it.
    Paired refresh;
    for (int round = 0; round < rounds; ++round)
        inTurn(
            round, [&] { sampleInto(refresh.anchor, [&] { rows += counts.run(); }); },
            [&] {
                sampleInto(refresh.path, [&] { page.refreshBackupPage(); });
                countsShown();
            });
    const Paired answered = interleave(
        rounds, [&] { rows += counts.run(); },
        [&] {
            page.refreshBackupPage();
            countsShown();
        });
    const Paired burst = interleave(
        rounds,
        [&] {
            rows += counts.run();
            rows += counts.run();
        },
        [&] {
            for (int write = 0; write < 20; ++write)
                page.refreshBackupPage();
            countsShown();
        });
    const auto *status = page.findChild<QLabel *>(QStringLiteral("backupStatus"));
    const QString shown = QStringLiteral("%1 Students").arg(listed.students);
    if (rows <= 0 || !status || !status->text().contains(shown)) {
        report.note(QStringLiteral("the page does not show %1").arg(shown));
        return 1;
    }
    dbm->closeDatabase();
    report.compare(QStringLiteral("refreshBackupPage on the window, %1").arg(kPortalSchool.name),
                   QStringLiteral("counting statement bare"), refresh, Goal::ratioAtMost(0.2));
    report.compare(QStringLiteral("refreshBackupPage to its counts shown, %1").arg(kPortalSchool.name),
                   QStringLiteral("counting statement bare"), answered, Goal().andExtraAtMostMs(40.0));
    report.compare(
        QStringLiteral("twenty refreshes at once to their counts shown, %1").arg(kPortalSchool.name),
        QStringLiteral("counting statement bare, twice"), burst, Goal().andExtraAtMostMs(60.0));
    return report.exitCode();
}
