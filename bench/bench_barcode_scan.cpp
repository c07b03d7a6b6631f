// One scan as the key press that ends it runs it: a receipt, a learner's card (which also
// logs an attendance punch) and a book, against 100,000 fee rows, 3,000 learners and 10,000
// books. The anchor is raw SQLite running the one indexed look-up each scan needs, on the
// same connection. A scan must cost index probes, never a read of whole tables.

#include "bench/BenchSupport.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "devices/scanner/BarcodeScannerService.h"

#include <QApplication>
#include <QTemporaryDir>

using namespace quellora;
using namespace quellora::bench;

namespace {

bool seed(int learners, int feeRows, int books) {
    QSqlDatabase db = DatabaseManager::instance()->database();
    SchoolSeeder seeder(db);
    for (int n = 1; n <= learners; ++n)
        if (!seeder.addLearner(cardLearner(n, QStringLiteral("Grade 4")))) return false;
    for (int row = 0; row < feeRows; ++row)
        if (!seeder.addFee({.receiptNo = QStringLiteral("RCT-2026-%1").arg(row, 6, 10, QLatin1Char('0')),
                            .studentId = 1 + row % learners,
                            .type = row % 3 ? QStringLiteral("PAYMENT") : QStringLiteral("INVOICE"),
                            .amount = 1500}))
            return false;
    QSqlQuery book(db);
    book.prepare(
        QStringLiteral("INSERT INTO library_books (isbn, title, author, category) VALUES (?, ?, 'A', 'C')"));
    for (int n = 0; n < books; ++n) {
        book.addBindValue(QStringLiteral("978-9966-%1").arg(n, 5, 10, QLatin1Char('0')));
        book.addBindValue(QStringLiteral("Title %1").arg(n));
        if (!book.exec()) return false;
    }
    return seeder.commit();
}

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    const int samples = intArgument(argc, argv, 1, 41);
    Report report(QStringLiteral("bench_barcode_scan"));
    QTemporaryDir dir;
    DatabaseManager *database = DatabaseManager::instance();
    if (!database->openDatabase(dir.filePath(QStringLiteral("scan.sqlite3"))) || !seed(3000, 100000, 10000)) {
        report.note(QStringLiteral("cannot build the bench school"));
        return 1;
    }
    // A card marks attendance only at the desk of a role that takes the register.
    UserRecord desk;
    desk.username = QStringLiteral("head");
    desk.fullName = QStringLiteral("Head Teacher");
    desk.role = QStringLiteral("Principal");
    database->setCurrentUser(desk);
    sqlite3 *raw = sqliteHandle(database->database());
    RawStatement receipt(
        raw, QStringLiteral("SELECT * FROM fee_transactions WHERE receipt_no = 'RCT-2026-054321'"));
    RawStatement learner(raw, QStringLiteral("SELECT * FROM students WHERE admission_no = 'ADM-2026-1234'"));
    RawStatement book(raw, QStringLiteral("SELECT * FROM library_books WHERE isbn = '978-9966-04321'"));
    BarcodeScannerService *scanner = BarcodeScannerService::instance();
    int day = 0;

    report.compare(QStringLiteral("receipt scan"), QStringLiteral("raw indexed look-up"),
                   interleave(
                       samples, [&] { receipt.run(); },
                       [&] {
                           scanner->processScan(
                               QStringLiteral("QUELLORA|RECEIPT|RCT-2026-054321|ADM-2026-1234"), true);
                       }),
                   Goal::underMs(10));
    report.compare(QStringLiteral("learner card scan with its punch"), QStringLiteral("raw indexed look-up"),
                   interleave(
                       samples, [&] { learner.run(); },
                       [&] {
                           ++day;
                           scanner->processScan(
                               QStringLiteral("ADM-2026-%1").arg(1 + day % 3000, 4, 10, QLatin1Char('0')),
                               true);
                       }),
                   Goal::underMs(10));
    report.compare(QStringLiteral("book scan"), QStringLiteral("raw indexed look-up"),
                   interleave(
                       samples, [&] { book.run(); },
                       [&] { scanner->processScan(QStringLiteral("978-9966-04321"), true); }),
                   Goal::underMs(10));
    return report.exitCode();
}
