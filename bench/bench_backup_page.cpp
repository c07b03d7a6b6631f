// The backup and period page's refresh on the 2,000-learner benchmark school (120 staff, 60,000
// marks, 20,000 ledger rows): the sandbox check, the four record counts, the session and the
// proposal of the next one, drawn offscreen on a laptop's page size. Timed against the counting
// statement alone run bare on the same connection, the two in alternating rounds; the refresh
// must stay under 50 ms. The counts must be those of the full list readers, whose cost a note
// shows once.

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

    RawStatement counts(sqliteHandle(dbm->database()), backupCountsStatement());
    if (!counts.ok()) {
        report.note(QStringLiteral("the counting statement does not prepare"));
        return 1;
    }
    int rows = 0;
    const Paired refresh = interleave(
        rounds, [&] { rows += counts.run(); }, [&] { page.refreshBackupPage(); });
    const auto *status = page.findChild<QLabel *>(QStringLiteral("backupStatus"));
    const QString shown = QStringLiteral("%1 Students").arg(listed.students);
    if (rows <= 0 || !status || !status->text().contains(shown)) {
        report.note(QStringLiteral("the page does not show %1").arg(shown));
        return 1;
    }
    dbm->closeDatabase();
    report.compare(QStringLiteral("refreshBackupPage, %1").arg(kPortalSchool.name),
                   QStringLiteral("counting statement bare"), refresh, Goal::underMs(50));
    return report.exitCode();
}
