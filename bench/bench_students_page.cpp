// The students page on a school-sized register (2,000 learners, 150,000 fee rows), and on one
// ten times its size (20,000 learners, 1.5 million fee rows), drawn offscreen, against raw
// SQLite running the page's register statement on the same connection: a refresh of the whole
// register, a search for a word letter by letter (each step as a search the page runs once
// typing pauses) and the clearing of the box. A word typed in one burst must read the register
// once, not once per letter. A search's first step, which reads, and each later step, which
// narrows the rows read, are judged apart. On the larger school the first step is held to its
// statement and each later step under 100 ms, what typing waits for; its refresh and clearing
// are shown.

#include "bench/BenchSupport.h"
#include "bench/PageBench.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "ui/pages/students/StudentsPage.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>

#include <vector>

using namespace quellora;
using namespace quellora::bench;

namespace {

bool seed(QSqlDatabase db, int learners, int feeRows) {
    SchoolSeeder seeder(db);
    const QStringList streams = {QStringLiteral("East"), QStringLiteral("West"), QStringLiteral("North")};
    for (int id = 1; id <= learners; ++id) {
        Learner learner = schoolLearner(id);
        learner.stream = streams.at(id % 3);
        learner.upi = QStringLiteral("UPI-%1").arg(id);
        learner.boarding = QStringLiteral("Day Scholar");
        learner.guardian = QStringLiteral("Guardian %1").arg(id);
        learner.guardianPhone = QStringLiteral("+2547%1").arg(10000000 + id);
        if (!seeder.addLearner(learner)) return false;
    }
    return seeder.addFeeLedger(feeRows, learners) && seeder.commit() && analyzeSchool(db);
}

// What a school's measures must meet: the 2,000-learner school's a refresh, a step and a
// clearing within times of their statements; a school ten times its size a search step that
// keeps up with the typing.
struct Goals {
    Goal refresh;
    Goal firstStep;
    Goal laterStep;
    Goal clearing;
};

// The page's measures on the school open now, of the given size.
bool measureSchool(Report &report, int learners, const Goals &goals) {
    auto *dbm = DatabaseManager::instance();
    sqlite3 *raw = sqliteHandle(dbm->database());
    StudentsPage page;
    page.resize(1366, 760);
    page.show();
    QApplication::processEvents();
    auto *search = page.findChild<QLineEdit *>(QStringLiteral("studentSearch"));
    if (!search) return false;
    const QString school = QStringLiteral("%1 learners").arg(QLocale(QLocale::English).toString(learners));

    // Fifteen rounds for the refresh and the clearing, whose least samples hold an absolute goal:
    // a sample is a few tens of milliseconds, and on a loaded host a busy spell stretches some of
    // them while the least stays where a quiet machine puts it.
    constexpr int kRounds = 15;
    RawStatement whole(raw, registerStatement() + QStringLiteral(" ORDER BY s.admission_no ASC"));
    const Paired refresh = interleave(
        kRounds, [&] { whole.run(); },
        [&] {
            page.refreshTable();
            QApplication::processEvents();
        });
    report.compare(QStringLiteral("refreshTable, whole register drawn (%1)").arg(school),
                   QStringLiteral("raw SQLite, the register statement"), refresh, goals.refresh);

    // Each step of the word as the page searches it when typing pauses.
    const QString word = QStringLiteral("Wanjiru");
    RawStatement narrowed(
        raw, registerStatement() +
                 QStringLiteral(" AND (s.full_name LIKE :search OR s.admission_no LIKE :search OR "
                                "s.nemis_upi LIKE :search OR s.stream LIKE :search OR "
                                "s.guardian_phone LIKE :search) ORDER BY s.admission_no ASC"));
    // Five passes over the word: the steps cost from a whole register's worth of rows ("W") to a
    // handful. Each step is judged by the least of its five rounds, which a loaded machine leaves
    // where a quiet one puts it.
    std::vector<Paired> steps(size_t(word.size()));
    for (int round = 0; round < 5; ++round) {
        search->clear();
        QApplication::processEvents();
        for (qsizetype n = 1; n <= word.size(); ++n) {
            narrowed.bind(":search", QStringLiteral("%%1%").arg(word.left(n)));
            sampleInTurn(
                int(n), steps[size_t(n - 1)], [&] { narrowed.run(); },
                [&] {
                    search->setText(word.left(n));
                    QApplication::processEvents();
                });
        }
    }
    // The first step reads the register; every later one narrows what that read listed. The two
    // are judged apart: a median of all the steps hid a first read ten times a later one's.
    report.compare(QStringLiteral("search of \"%1\", its first step \"%2\", a read (%3)")
                       .arg(word, word.left(1), school),
                   QStringLiteral("raw SQLite, the register statement with the search"), steps.front(),
                   goals.firstStep);
    for (qsizetype n = 2; n <= word.size(); ++n)
        report.compare(
            QStringLiteral("search of \"%1\", step \"%2\", a narrowing (%3)").arg(word, word.left(n), school),
            QStringLiteral("raw SQLite, the register statement with the search"), steps[size_t(n - 1)],
            goals.laterStep);

    // Back to the whole register from a one-letter search; the letter is set before the timer.
    Paired cleared;
    for (int round = 0; round < kRounds; ++round) {
        search->setText(QStringLiteral("W"));
        QApplication::processEvents();
        sampleInTurn(
            round, cleared, [&] { whole.run(); },
            [&] {
                search->clear();
                QApplication::processEvents();
            });
    }
    report.compare(QStringLiteral("clearing a one-letter search (%1)").arg(school),
                   QStringLiteral("raw SQLite, the register statement"), cleared, goals.clearing);

    // The word typed key by key in one burst must read the register once, not once a key.
    search->clear();
    QApplication::processEvents();
    const double reads = readsForTypedBurst(search, dbm->database(), word,
                                            [&] { return page.displayedStudents().size() < learners; });
    report.value(QStringLiteral("register reads for \"%1\" typed in one burst (%2)").arg(word, school), reads,
                 QStringLiteral("reads"), 1.0);
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    const int learners = intArgument(argc, argv, 1, 2000);
    const int feeRows = intArgument(argc, argv, 2, 150000);
    Report report(QStringLiteral("students_page"));
    applyLightTheme(&app);

    // The school, and one ten times its size with ten times its ledger.
    // On the least samples, which a loaded machine leaves where a quiet one puts them. The first
    // step of a search reads as a refresh does; a later step reads nothing but the file's
    // version, and costs a few milliseconds: a pause of tens of them in either misses.
    // A read is held to its own statement run bare in the same run, not to a count of milliseconds:
    // the statement alone takes more than 50 ms on this machine.
    const Goals school{Goal::ratioAtMost(2.0).onMinimums(), Goal::ratioAtMost(2.0).onMinimums(),
                       Goal::underMs(15.0).onMinimums(), Goal::ratioAtMost(3.0).onMinimums()};
    // Typing waits on each step: on the larger school the first read is held to its statement as
    // a refresh is, and each narrowing under what typing waits for.
    const Goals large{Goal::none(), Goal::ratioAtMost(2.0).onMinimums(), Goal::underMs(100.0).onMinimums(),
                      Goal::none()};
    QTemporaryDir dir;
    auto *dbm = DatabaseManager::instance();
    for (const int scale : {1, 10}) {
        if (learners < 1 ||
            !dbm->openDatabase(dir.filePath(QStringLiteral("school-%1.sqlite3").arg(scale))) ||
            !seed(dbm->database(), scale * learners, scale * feeRows)) {
            report.note(QStringLiteral("cannot create the bench database"));
            return 1;
        }
        dbm->setCurrentUser(benchPrincipal());
        const bool measured = measureSchool(report, scale * learners, scale == 1 ? school : large);
        dbm->closeDatabase();
        if (!measured) return 1;
    }
    return report.exitCode();
}
