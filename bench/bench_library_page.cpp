// The library desk's refresh on a school of 3,000 learners and 10,000 titles, drawn offscreen,
// with 10,000 loans on record and again with 100,000, against raw SQLite reading what the desk
// shows on the same connection. The ledger is read a page at a time, so the refresh must stay
// under 50 ms at either size, and a tenfold ledger must cost little more than the small one.

#include "bench/BenchSupport.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "ui/pages/library/LibraryPage.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QTemporaryDir>

using namespace quellora;
using namespace quellora::bench;

namespace {

constexpr int kLearners = 3000;
constexpr int kTitles = 10000;
// What the ledger may cost at ten times the loans, relative to the small ledger.
constexpr double kMaxGrowth = 1.5;

bool seedSchool(QSqlDatabase db) {
    SchoolSeeder seeder(db);
    for (int id = 1; id <= kLearners; ++id)
        if (!seeder.addLearner(schoolLearner(id))) return false;
    static const QStringList subjects = {QStringLiteral("Mathematics"), QStringLiteral("Integrated Science"),
                                         QStringLiteral("Kiswahili"), QStringLiteral("English"),
                                         QStringLiteral("Social Studies")};
    QSqlQuery book(db);
    book.prepare(QStringLiteral("INSERT INTO library_books (isbn, title, author, category, total_copies, "
                                "available_copies) VALUES (?, ?, ?, ?, 40, 40)"));
    for (int n = 1; n <= kTitles; ++n) {
        const QString &subject = subjects.at(n % subjects.size());
        book.addBindValue(QStringLiteral("978-9966-%1-%2").arg(n, 5, 10, QLatin1Char('0')).arg(n % 10));
        // Titles do not come in the order they were catalogued.
        book.addBindValue(QStringLiteral("%1 Grade %2 Learner's Book %3")
                              .arg(subject)
                              .arg(1 + n % 9)
                              .arg((n * 7919) % kTitles));
        book.addBindValue(QStringLiteral("Longhorn Publishers"));
        book.addBindValue(subject);
        if (!book.exec()) return false;
    }
    return seeder.commit();
}

// Loans up to `total`, the oldest returned and the newest few hundred still out.
bool seedLoans(QSqlDatabase db, int from, int total) {
    if (!db.transaction()) return false;
    QSqlQuery loan(db);
    loan.prepare(QStringLiteral("INSERT INTO book_loans (book_id, student_id, borrow_date, due_date, "
                                "return_date, status) VALUES (?, ?, ?, ?, ?, ?)"));
    for (int n = from; n < total; ++n) {
        const bool out = n >= total - 300;
        const QDate borrowed = QDate(2020, 1, 6).addDays(n / 60);
        loan.addBindValue(1 + (n * 37) % kTitles);
        loan.addBindValue(1 + n % kLearners);
        loan.addBindValue(borrowed.toString(Qt::ISODate));
        loan.addBindValue(borrowed.addDays(14).toString(Qt::ISODate));
        loan.addBindValue(out ? QStringLiteral("") : borrowed.addDays(10).toString(Qt::ISODate));
        loan.addBindValue(out ? QStringLiteral("Borrowed") : QStringLiteral("Returned"));
        if (!loan.exec()) return false;
    }
    return db.commit();
}

// A school file of its own for each ledger size; the desk is timed on one and then the other,
// in turn, so the two sizes meet the same machine.
struct School {
    QString path;
    int loans = 0;
    Paired paired;
};

bool createSchool(School &school) {
    auto *dbm = DatabaseManager::instance();
    const bool made = dbm->openDatabase(school.path) && seedSchool(dbm->database()) &&
                      seedLoans(dbm->database(), 0, school.loans);
    dbm->closeDatabase();
    return made;
}

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    Report report(QStringLiteral("library_page"));

    QTemporaryDir dir;
    School small{dir.filePath(QStringLiteral("small.sqlite3")), intArgument(argc, argv, 1, 10000), {}};
    School large{dir.filePath(QStringLiteral("large.sqlite3")), intArgument(argc, argv, 2, 100000), {}};
    if (!createSchool(small) || !createSchool(large)) {
        report.note(QStringLiteral("cannot create the bench databases"));
        return 1;
    }
    auto *dbm = DatabaseManager::instance();
    applyLightTheme(&app);
    LibraryPage page(nullptr, Page::FirstRead::WhenShown);
    page.resize(1366, 760);

    // What the desk shows: the first hundred titles by title, the newest hundred loans with
    // their titles and learners, and how many of each there are.
    const QString bookCount = QStringLiteral("SELECT COUNT(*) FROM library_books");
    const QString bookRows =
        QStringLiteral("SELECT id, isbn, title, author, category, total_copies, "
                       "available_copies FROM library_books ORDER BY title, id LIMIT 100");
    const QString loanCount = QStringLiteral("SELECT COUNT(*) FROM book_loans");
    const QString loanRows =
        QStringLiteral("SELECT l.*, b.title, s.full_name, s.admission_no FROM book_loans "
                       "l LEFT JOIN library_books b ON b.id = l.book_id LEFT JOIN students "
                       "s ON s.id = l.student_id ORDER BY l.id DESC LIMIT 100");
    const auto refresh = [&page] {
        page.refreshLibraryTables();
        QApplication::processEvents();
    };
    for (int round = 0; round < 15; ++round) {
        for (School *school : round % 2 ? QList<School *>{&large, &small} : QList<School *>{&small, &large}) {
            if (!dbm->openDatabase(school->path)) return 1;
            dbm->setCurrentUser(benchPrincipal());
            sqlite3 *raw = sqliteHandle(dbm->database());
            RawStatement titles(raw, bookCount);
            RawStatement books(raw, bookRows);
            RawStatement count(raw, loanCount);
            RawStatement loans(raw, loanRows);
            const auto anchor = [&] {
                titles.run();
                books.run();
                count.run();
                loans.run();
            };
            // The file was just opened: one untimed round fills the page cache (and shows the
            // page the first time).
            anchor();
            page.show();
            refresh();
            sampleInTurn(round, school->paired, anchor, refresh);
            dbm->closeDatabase();
        }
    }

    const QString what = QStringLiteral("refreshLibraryTables, drawn (%1 titles, %2 learners, %3 loans)");
    for (const School *school : {&small, &large})
        report.compare(what.arg(kTitles).arg(kLearners).arg(school->loans),
                       QStringLiteral("raw SQLite, what the desk shows"), school->paired,
                       Goal::underMs(50.0));
    // The refresh on the large ledger over the refresh on the small one.
    report.compare(QStringLiteral("refresh at %1 loans against %2").arg(large.loans).arg(small.loans),
                   QStringLiteral("the refresh at %1 loans").arg(small.loans),
                   Paired{small.paired.path, large.paired.path}, Goal::ratioAtMost(kMaxGrowth));
    return report.exitCode();
}
