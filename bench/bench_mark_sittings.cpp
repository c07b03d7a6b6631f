// The reads that count one mark a sitting, on a school of 20,000 learners with nine marks each a
// term (two terms of the year, 360,000 marks, one learner in fifty with a sitting an earlier
// version filed twice) and a bill and a payment each a term over three years and two terms: the
// dashboard summary, the portal's status feed (which reads the summary and the register as well),
// a grade's broadsheet (2,222 learners), a class mean, 2,000 report cards' marks and a grade's
// mark totals (the portal's learner list).
//
// Each read's whole function is timed against its anchor: the statements ffffadee (the program
// before a mark kept its sitting) ran for the same read, recorded from that program on this school
// and kept as text (FormerMarkReads.h), run bare through SQLite, every value made a Qt value, on a
// copy of the school holding the indexes of marks that program had. Both in turn, sample by
// sample, on the same machine at the same time.
//
// A whole function costs more than its statements run bare (it makes records, ranks, writes
// JSON), and so did ffffadee's: timed on its own file against its own statements in turn, its
// whole reads took (the median of paired ratios, five processes of nine rounds each, at load
// 12-25) 1.00 of their statements for the summary, 1.21 for the status feed, 1.37 for the
// broadsheet, 0.93 for the class mean, 1.38 for the report cards and 1.10 for the mark totals.
// So a read within 1.25 times ffffadee's whole read takes at most 1.25 times that share of
// ffffadee's statements, and that is each goal. Each read's own statements, run bare, are shown
// beside ffffadee's as well, without a goal: where a read misses, they tell whether its
// statements or the work around them grew.
//
// The copy keeps today's columns of marks (a mark's sitting key and flag), so its rows are a
// little wider than ffffadee's own file held and the anchor errs, if anywhere, on the slow side.

#include "bench/BenchSupport.h"
#include "bench/FormerMarkReads.h"
#include "bench/RawSqlite.h"
#include "core/academics/AssessmentStore.h"
#include "core/academics/ClassResultsBuilder.h"
#include "core/dashboards/DashboardStore.h"
#include "core/database/DatabaseManager.h"
#include "core/learners/TeacherScopes.h"
#include "services/portal/SchoolLanServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace quellora;
using namespace quellora::bench;

namespace {

constexpr int kLearners = 20000;
const QString kYear = QStringLiteral("2026");
const QString kTerm = QStringLiteral("Term 2");
const QString kGrade = QStringLiteral("Grade 5");

bool seed(const QSqlDatabase &db) {
    SchoolSeeder seeder(db);
    if (!addMarkedSchool(seeder, kLearners, {{kYear, QStringLiteral("Term 1")}, {kYear, kTerm}},
                         QStringLiteral("End Term")))
        return false;
    // An earlier version's second filing of one sheet, in another case.
    for (int id = 1; id <= kLearners; id += 50)
        if (!seeder.addMark({.studentId = id,
                             .subject = QStringLiteral("Mathematics"),
                             .term = kTerm,
                             .year = kYear,
                             .examType = QStringLiteral("end term"),
                             .score = double(id % 101)}))
            return false;
    // The school's ledger of the years before and this one, as a school's file holds it.
    if (!addLedgerYears(db, kLearners, 2023, 2026, 2) || !seeder.commit()) return false;
    return holdCurrentPeriod(db, kYear, kTerm);
}

struct Read {
    QString name;
    std::function<bool()> run;
    // What ffffadee ran for it, and how much its whole read took beyond those statements.
    QStringList former;
    double formerWholeShare = 1.0;
};

// The learners of a grade as its broadsheet lists them.
QList<int> learnersOfGrade(const QSqlDatabase &db, const QString &grade) {
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("SELECT id FROM students WHERE grade_level = ? AND status = 'Active' ORDER BY "
                       "admission_no"));
    query.addBindValue(grade);
    QList<int> ids;
    if (query.exec())
        while (query.next())
            ids << query.value(0).toInt();
    return ids;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    nameBenchApplication();
    Report report(QStringLiteral("mark_sittings"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("school.sqlite3"));
    const QString formerPath = dir.filePath(QStringLiteral("former.sqlite3"));
    DatabaseManager *dbm = DatabaseManager::instance();
    const UserRecord principal = benchPrincipal();
    dbm->setCurrentUser(principal);
    if (!dbm->openDatabase(path) || !seed(dbm->database())) {
        report.note(QStringLiteral("cannot seed the school"));
        return 1;
    }
    dbm->closeDatabase();
    if (!former::copyAsFormerlyKept(path, formerPath) || !dbm->openDatabase(path)) {
        report.note(QStringLiteral("cannot copy the school as the program before kept it"));
        return 1;
    }
    const ReadOnlyConnection formerCopy(formerPath, DatabaseManager::kPageCacheKiB);
    QSqlDatabase db = dbm->database();
    QList<int> cardLearners;
    for (int id = 1; id <= 2000; ++id)
        cardLearners << id;
    const QList<int> gradeLearners = learnersOfGrade(db, kGrade);
    int failures = 0;
    const std::vector<Read> reads = {
        {QStringLiteral("fetchDashboardSummary"),
         [&] {
             const DashboardSummary summary = DashboardStore(db, principal).fetchDashboardSummary();
             return summary.marks.ok() && !summary.marks.value().subjectMeans.isEmpty();
         },
         former::statementsFor(former::summary()), 1.00},
        {QStringLiteral("buildStatusJson"),
         [&] {
             const Fetched<QByteArray> feed =
                 SchoolLanServer::instance()->buildStatusJson(0, QStringLiteral("Principal"));
             return feed.ok() && !feed.value().isEmpty();
         },
         former::statementsFor(former::statusFeed()), 1.21},
        {QStringLiteral("buildClassResults of a grade (2,222 learners)"),
         [&] {
             const Fetched<ClassResults> sheet = ClassResultsBuilder(db, principal)
                                                     .buildClassResults(kGrade, QString(), kTerm, kYear,
                                                                        QString(), QString(), TeacherScope{});
             return sheet.ok() && !sheet.value().rows.isEmpty();
         },
         former::statementsFor(former::broadsheet(), gradeLearners), 1.37},
        {QStringLiteral("classMeanScore"),
         [&] { return AssessmentStore(db, principal).classMeanScore(kGrade, QString(), kTerm).ok(); },
         former::statementsFor(former::classMean()), 0.93},
        {QStringLiteral("fetchTermAssessments of 2,000 report cards"),
         [&] {
             const auto marks =
                 AssessmentStore(db, principal).fetchTermAssessments(cardLearners, kTerm, kYear);
             return marks.ok() && marks.value().size() == 2000;
         },
         former::statementsFor(former::reportCards(), cardLearners), 1.38},
        {QStringLiteral("fetchMarkTotals of a grade"),
         [&] { return AssessmentStore(db, principal).fetchMarkTotals(kGrade).ok(); },
         former::statementsFor(former::markTotals()), 1.10},
    };
    const int rounds = intArgument(argc, argv, 1, 7);
    for (const Read &read : reads) {
        if (!read.run()) {
            report.note(read.name + QStringLiteral(": the read failed"));
            return 1;
        }
        RawStatements current(sqliteHandle(db), recordedReads(db, [&] { read.run(); }));
        RawStatements before(formerCopy.handle(), read.former);
        if (!formerCopy.ok() || !current.ok() || !before.ok()) {
            report.note(read.name + QStringLiteral(": cannot prepare the bare statements"));
            return 1;
        }
        Paired whole = interleave(
            rounds, [&] { failures += before.run() < 0; }, [&] { failures += read.run() ? 0 : 1; });
        Paired bare = interleave(
            rounds, [&] { failures += before.run() < 0; }, [&] { failures += current.run() < 0; });
        report.compare(read.name, QStringLiteral("ffffadee's statements of it, bare"), whole,
                       Goal::ratioAtMost(1.25 * read.formerWholeShare).onPairs());
        report.compare(read.name + QStringLiteral(", its statements bare"),
                       QStringLiteral("ffffadee's statements of it, bare"), bare, Goal::none().onPairs());
    }
    dbm->closeDatabase();
    if (failures > 0) {
        report.note(QStringLiteral("%1 runs failed").arg(failures));
        return 1;
    }
    return report.exitCode();
}
