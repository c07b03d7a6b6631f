// The students page on a school-sized register (2,000 learners, 150,000 fee rows), drawn
// offscreen, against raw SQLite running the page's register statement on the same connection:
// a refresh of the whole register, a search for a word letter by letter (each step as a search
// the page runs once typing pauses) and the clearing of the box. A word typed in one burst must
// read the register once, not once per letter.

#include "bench/BenchSupport.h"
#include "bench/PageBench.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "ui/pages/students/StudentsPage.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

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

} // namespace

int main(int argc, char *argv[]) {
    preferOffscreenPlatform();
    QApplication app(argc, argv);
    nameBenchApplication();
    const int learners = intArgument(argc, argv, 1, 2000);
    const int feeRows = intArgument(argc, argv, 2, 150000);
    Report report(QStringLiteral("students_page"));

    QTemporaryDir dir;
    auto *dbm = DatabaseManager::instance();
    if (learners < 1 || !dbm->openDatabase(dir.filePath(QStringLiteral("school.sqlite3"))) ||
        !seed(dbm->database(), learners, feeRows)) {
        report.note(QStringLiteral("cannot create the bench database"));
        return 1;
    }
    dbm->setCurrentUser(benchPrincipal());
    sqlite3 *raw = sqliteHandle(dbm->database());

    applyLightTheme(&app);
    StudentsPage page;
    page.resize(1366, 760);
    page.show();
    QApplication::processEvents();
    auto *search = page.findChild<QLineEdit *>(QStringLiteral("studentSearch"));

    // Fifteen rounds for the refresh and the clearing, whose medians hold an absolute goal: a
    // sample is a few tens of milliseconds, and on a loaded host the median of five or nine
    // moved with whichever samples a busy spell caught.
    constexpr int kRounds = 15;
    RawStatement whole(raw, registerStatement() + QStringLiteral(" ORDER BY s.admission_no ASC"));
    const Paired refresh = interleave(
        kRounds, [&] { whole.run(); },
        [&] {
            page.refreshTable();
            QApplication::processEvents();
        });
    report.compare(QStringLiteral("refreshTable, whole register drawn (%1 learners)")
                       .arg(page.displayedStudents().size()),
                   QStringLiteral("raw SQLite, the register statement"), refresh,
                   Goal::underMs(50.0).andRatioAtMost(2.0));

    // Each step of the word as the page searches it when typing pauses.
    const QString word = QStringLiteral("Wanjiru");
    RawStatement narrowed(
        raw, registerStatement() +
                 QStringLiteral(" AND (s.full_name LIKE :search OR s.admission_no LIKE :search OR "
                                "s.nemis_upi LIKE :search OR s.stream LIKE :search OR "
                                "s.guardian_phone LIKE :search) ORDER BY s.admission_no ASC"));
    // Five passes over the word: the steps cost from a whole register's worth of rows ("W") to a
    // handful, so the median of fewer samples moved from one step to another between runs.
    Paired keys;
    for (int round = 0; round < 5; ++round) {
        search->clear();
        QApplication::processEvents();
        for (qsizetype n = 1; n <= word.size(); ++n) {
            narrowed.bind(":search", QStringLiteral("%%1%").arg(word.left(n)));
            sampleInTurn(
                int(n), keys, [&] { narrowed.run(); },
                [&] {
                    search->setText(word.left(n));
                    QApplication::processEvents();
                });
        }
    }
    report.compare(QStringLiteral("search of \"%1\", one step").arg(word),
                   QStringLiteral("raw SQLite, the register statement with the search"), keys,
                   Goal::underMs(50.0).andRatioAtMost(3.0));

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
    report.compare(QStringLiteral("clearing a one-letter search"),
                   QStringLiteral("raw SQLite, the register statement"), cleared,
                   Goal::underMs(50.0).andRatioAtMost(3.0));

    // The word typed key by key in one burst must read the register once, not once a key.
    search->clear();
    QApplication::processEvents();
    const double reads = readsForTypedBurst(search, dbm->database(), word,
                                            [&] { return page.displayedStudents().size() < learners; });
    report.value(QStringLiteral("register reads for \"%1\" typed in one burst").arg(word), reads,
                 QStringLiteral("reads"), 1.0);
    dbm->closeDatabase();
    return report.exitCode();
}
