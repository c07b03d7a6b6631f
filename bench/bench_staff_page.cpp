// The staff page's classes and streams on a school of 2,000 learners, 120 streams and 150 staff,
// drawn offscreen on a laptop's page size, against raw SQLite on the same connection running the
// stream statement with its enrolled counts and the read of the grades the school holds (the
// grade filter's choices): the page's refresh, and each step of a word typed into the stream
// search (as the page searches it once typing pauses). The register reads its streams, their
// teachers and counts and the held grades in one statement, never one a stream; a word typed in
// one burst reads them once.

#include "bench/BenchSupport.h"
#include "bench/PageBench.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "ui/pages/staff/ClassStreamsTab.h"
#include "ui/pages/staff/StaffPage.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace quellora;
using namespace quellora::bench;

namespace {

constexpr int kLearners = 2000;
constexpr int kGrades = 12;
constexpr int kStaff = 150;
const QStringList kStreamNames = {QStringLiteral("East"),  QStringLiteral("West"),    QStringLiteral("North"),
                                  QStringLiteral("South"), QStringLiteral("Central"), QStringLiteral("Red"),
                                  QStringLiteral("Blue"),  QStringLiteral("Green"),   QStringLiteral("Gold"),
                                  QStringLiteral("Silver")};

QString gradeOf(int n) {
    return QStringLiteral("Grade %1").arg(1 + n % kGrades);
}

// Twelve grades of ten streams, most with a class teacher; the learners spread over them, one in
// ten of them no longer active.
bool seedSchool(QSqlDatabase db) {
    SchoolSeeder seeder(db);
    for (int id = 1; id <= kLearners; ++id) {
        Learner learner = schoolLearner(id);
        learner.grade = gradeOf(id);
        learner.stream = kStreamNames.at((id / kGrades) % kStreamNames.size());
        if (!seeder.addLearner(learner)) return false;
    }
    QList<int> staff;
    for (int n = 1; n <= kStaff; ++n)
        staff << seeder.addStaff(schoolStaffMember(n));
    if (staff.contains(0)) return false;
    int stream = 0;
    for (int grade = 0; grade < kGrades; ++grade)
        for (const QString &name : kStreamNames) {
            const bool taught = stream % 8 != 0;
            const int teacher = taught ? staff.at(stream % kStaff) : 0;
            if (!seeder.addClassStream(QStringLiteral("kenyan_cbc"), gradeOf(grade), name, teacher,
                                       taught ? schoolStaffMember(1 + stream % kStaff).fullName
                                              : QStringLiteral("Unassigned"),
                                       QStringLiteral("Block %1 Room %2").arg(grade + 1).arg(stream), 45))
                return false;
            ++stream;
        }
    return seeder.commit() &&
           QSqlQuery(db).exec(QStringLiteral("UPDATE students SET status = 'Transferred' WHERE id % 10 = 0"));
}

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    const int samples = intArgument(argc, argv, 1, 15);
    Report report(QStringLiteral("staff_page"));

    QTemporaryDir dir;
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!openSeededSchool(report, dir.filePath(QStringLiteral("staff.sqlite3")),
                          [&] { return seedSchool(dbm->database()); }))
        return 1;
    dbm->setCurrentUser(benchPrincipal());
    sqlite3 *raw = sqliteHandle(dbm->database());

    applyLightTheme(&app);
    StaffPage page(nullptr, Page::FirstRead::WhenShown);
    page.resize(kLaptopPage);
    page.show();
    QApplication::processEvents();
    ClassStreamsTab *classes = page.classesTab();
    const int streams = int(classes->streams().size());
    if (streams != kGrades * kStreamNames.size()) {
        report.note(QStringLiteral("the register showed %1 streams").arg(streams));
        return 1;
    }

    // The streams as the store reads them, each with its active learners counted.
    const QString streamRows = QStringLiteral(
        "SELECT cs.id, COALESCE(NULLIF(cs.curriculum_id, ''), 'kenyan_cbc') AS curriculum_id, "
        "cs.grade_level, "
        "cs.stream_name, cs.class_teacher_id, cs.class_teacher_name, cs.room, cs.capacity, cs.academic_year, "
        "(SELECT COUNT(*) FROM students s WHERE s.grade_level = cs.grade_level AND s.stream = cs.stream_name "
        "AND s.status = 'Active') AS enrolled FROM classes_and_streams cs WHERE 1=1");
    const QString order = QStringLiteral(" ORDER BY cs.curriculum_id, cs.grade_level, cs.stream_name");
    RawStatement whole(raw, streamRows + order);
    // The grade filter's choices: the grades of the classes, the learners and their past classes.
    RawStatement heldGrades(
        raw, QStringLiteral("SELECT grade_level FROM classes_and_streams WHERE TRIM(grade_level) != '' UNION "
                            "SELECT grade_level FROM students WHERE TRIM(grade_level) != '' UNION SELECT "
                            "grade_level FROM learner_class_history WHERE TRIM(grade_level) != ''"));
    if (!whole.ok() || !heldGrades.ok()) return 1;
    const auto refresh = [&page] {
        page.refreshAll();
        QApplication::processEvents();
    };
    const Paired refreshed = interleave(
        samples,
        [&] {
            whole.run();
            heldGrades.run();
        },
        refresh);
    report.compare(
        QStringLiteral("refreshAll, classes and streams drawn (%1 streams, %2 learners, %3 staff)")
            .arg(streams)
            .arg(kLearners)
            .arg(kStaff),
        QStringLiteral("raw SQLite, the stream statement with enrolled counts and the held grades"),
        refreshed, Goal::underMs(100.0).andRatioAtMost(3.0));

    int statements = 0;
    {
        const SqliteStatementCounter counter(dbm->database());
        page.refreshAll();
        statements = counter.statements();
    }
    report.value(QStringLiteral("statements run by one refresh of %1 streams").arg(streams), statements,
                 QStringLiteral("statements"), 1.0);

    // Each step of a word as the page searches it when typing pauses, against the statement with
    // the same search.
    QLineEdit *search = classes->search();
    RawStatement narrowed(raw, streamRows +
                                   QStringLiteral(" AND (cs.grade_level LIKE :q OR cs.stream_name LIKE :q OR "
                                                  "cs.class_teacher_name LIKE :q OR cs.room LIKE :q)") +
                                   order);
    const auto typed = [&](const QString &word) {
        Paired keys;
        for (int round = 0; round < 3; ++round) {
            search->clear();
            QApplication::processEvents();
            for (qsizetype n = 1; n <= word.size(); ++n) {
                narrowed.bind(":q", QStringLiteral("%%1%").arg(word.left(n)));
                sampleInTurn(
                    int(n), keys,
                    [&] {
                        narrowed.run();
                        heldGrades.run();
                    },
                    [&] {
                        search->setText(word.left(n));
                        QApplication::processEvents();
                    });
            }
        }
        return keys;
    };
    // The search the box's own placeholder suggests: its steps keep between 40 and all 120 streams.
    report.compare(QStringLiteral("stream search of \"Grade 1\", one step"),
                   QStringLiteral("raw SQLite, the stream statement with the search and the held grades"),
                   typed(QStringLiteral("Grade 1")), Goal::underMs(100.0).andRatioAtMost(3.0));
    // A stream name keeps a dozen streams: the statement costs little more than half a millisecond
    // and drawing the register and its totals takes most of the step, so only the time is held.
    const QString word = QStringLiteral("North");
    report.compare(QStringLiteral("stream search of \"%1\", one step").arg(word),
                   QStringLiteral("raw SQLite, the stream statement with the search and the held grades"),
                   typed(word), Goal::underMs(100.0));

    search->clear();
    QApplication::processEvents();
    const double reads = readsForTypedBurst(search, dbm->database(), word,
                                            [&] { return classes->streams().size() < streams; });
    report.value(QStringLiteral("stream reads for \"%1\" typed in one burst").arg(word), reads,
                 QStringLiteral("reads"), 1.0);
    dbm->closeDatabase();
    return report.exitCode();
}
