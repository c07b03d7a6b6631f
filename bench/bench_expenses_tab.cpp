// The finance page's expenses tab on a school of 2,000 learners with 150,000 ledger rows and
// 5,000 payment vouchers, drawn offscreen at 1366 x 768. Every keystroke in the voucher search
// reads the vouchers again and the cashbook's position line (two sums over the whole book) and
// redraws the register; it is timed, without a search and with one, against raw SQLite running
// the voucher query and the two sums on the same connection. The cashbook CSV is timed against
// a raw SELECT of the same rows written to a file. Each pair in alternating rounds.

#include "bench/BenchSupport.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SqlQuery.h"
#include "core/finance/ExpenseRecords.h"
#include "core/finance/FeeLedgerStore.h"
#include "tests/support/ScriptedPrompts.h"
#include "ui/pages/finance/ExpensesTab.h"
#include "ui/pages/finance/FinancePage.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace quellora;
using namespace quellora::bench;

namespace {

bool seed(DatabaseManager *dbm, int learners, int ledgerRows, int vouchers) {
    SchoolSeeder seeder(dbm->database());
    for (int id = 1; id <= learners; ++id)
        if (!seeder.addLearner(schoolLearner(id))) return false;
    return seeder.addFeeLedger(ledgerRows, learners) && seeder.addVouchers(vouchers) && seeder.commit();
}

const QString kVoucherRows = QStringLiteral(
    "SELECT id, voucher_no, expense_date, category, amount, payee, payment_mode, ref_code, approved_by, "
    "status, notes FROM school_expenses ORDER BY id DESC");

// A raw SELECT's rows written out as a file would hold them: every value as SQLite's text,
// comma-separated, a line a row.
class RawRowsToFile {
public:
    RawRowsToFile(sqlite3 *db, const QStringList &statements) {
        for (const QString &sql : statements) {
            const QByteArray text = sql.toUtf8();
            sqlite3_stmt *statement = nullptr;
            m_ok = m_ok && sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, nullptr) ==
                               SQLITE_OK;
            m_statements.push_back(statement);
        }
    }
    ~RawRowsToFile() {
        for (sqlite3_stmt *statement : m_statements)
            sqlite3_finalize(statement);
    }
    RawRowsToFile(const RawRowsToFile &) = delete;
    RawRowsToFile &operator=(const RawRowsToFile &) = delete;

    bool ok() const { return m_ok; }

    bool write(const QString &path) {
        QByteArray out;
        for (sqlite3_stmt *statement : m_statements) {
            const int columns = sqlite3_column_count(statement);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                for (int column = 0; column < columns; ++column) {
                    if (column) out += ',';
                    out.append(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                               sqlite3_column_bytes(statement, column));
                }
                out += '\n';
            }
            sqlite3_reset(statement);
        }
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(out) == out.size();
    }

private:
    std::vector<sqlite3_stmt *> m_statements;
    bool m_ok = true;
};

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    const int learners = intArgument(argc, argv, 1, 2000);
    const int ledgerRows = intArgument(argc, argv, 2, 150000);
    const int vouchers = intArgument(argc, argv, 3, 5000);
    const int rounds = intArgument(argc, argv, 4, 9);
    Report report(QStringLiteral("expenses_tab"));

    QTemporaryDir dir;
    auto *dbm = DatabaseManager::instance();
    if (!openSeededSchool(report, dir.filePath(QStringLiteral("school.sqlite3")), [&] {
            return learners >= 1 && rounds >= 1 && seed(dbm, learners, ledgerRows, vouchers);
        }))
        return 1;
    dbm->setCurrentUser(benchPrincipal());
    quellora::test::ScriptedPrompts prompts;
    sqlite3 *raw = sqliteHandle(dbm->database());

    applyLightTheme(&app);
    // The room the main window gives a page on a 1366 x 768 screen, less its sidebar.
    FinancePage page;
    page.resize(1366 - 244, 700);
    page.show();
    page.showTab(1);
    QApplication::processEvents();
    auto *tab = qobject_cast<ExpensesTab *>(page.tabWidget()->pageTab(1));
    if (!tab || tab->vouchers().size() != vouchers) {
        report.note(QStringLiteral("the expenses tab did not list the vouchers"));
        return 1;
    }
    QLineEdit *search = tab->search();

    // What a keystroke reads, raw: every voucher (the search narrows them as they are read) and
    // the two sums of the position line.
    RawStatement voucherRows(raw, kVoucherRows);
    // The two sums as the position line asks them: each amount to the cent within the ledger's
    // ceiling, the payments of learners still on the register.
    RawStatement receipts(raw, QStringLiteral("SELECT ") + centsTotalSql(QStringLiteral("ft.amount")) +
                                   QStringLiteral(" FROM fee_transactions ft WHERE ft.tx_type = 'PAYMENT' "
                                                  "AND ft.student_id IN (SELECT id FROM students)"));
    RawStatement expenses(raw, QStringLiteral("SELECT ") + centsTotalSql(QStringLiteral("amount")) +
                                   QStringLiteral(" FROM school_expenses WHERE status != 'Cancelled'"));
    if (!voucherRows.ok() || !receipts.ok() || !expenses.ok()) {
        report.note(QStringLiteral("cannot prepare the keystroke's anchor"));
        return 1;
    }

    // Each measure types its two texts in turn, so every sample is a change the tab must answer:
    // blanks search nothing; "supplier 4" keeps the vouchers of eleven of the 97 payees.
    struct Keystroke {
        QString name;
        QStringList texts;
    };
    const QList<Keystroke> keystrokes = {
        {QStringLiteral("voucher keystroke, no search"), {QString(), QStringLiteral(" ")}},
        {QStringLiteral("voucher keystroke, searching"),
         {QStringLiteral("supplier 4"), QStringLiteral("supplier 4 ")}},
    };
    for (const Keystroke &keystroke : keystrokes) {
        int typed = 0;
        const Paired timed = interleave(
            rounds,
            [&] {
                voucherRows.run();
                receipts.run();
                expenses.run();
            },
            [&] {
                search->setText(keystroke.texts.at(typed++ % 2));
                QApplication::processEvents();
            });
        report.compare(keystroke.name + QStringLiteral(", position line included"),
                       QStringLiteral("raw voucher query and the two SQL sums"), timed,
                       Goal::underMs(100.0).andRatioAtMost(3.0));
    }

    // The cashbook CSV: every payment (100,000 of the ledger's rows) and every voucher.
    search->clear();
    QApplication::processEvents();
    RawRowsToFile anchorRows(raw, {FeeLedgerStore::kLedgerRows +
                                       QStringLiteral(" WHERE ft.tx_type = 'PAYMENT' ORDER BY ft.id DESC"),
                                   kVoucherRows});
    if (!anchorRows.ok()) {
        report.note(QStringLiteral("cannot prepare the export's anchor"));
        return 1;
    }
    const QString csv = dir.filePath(QStringLiteral("school_cashbook.csv"));
    const QString rawCsv = dir.filePath(QStringLiteral("raw.csv"));
    bool written = true;
    const Paired exported = interleave(
        rounds, [&] { written = anchorRows.write(rawCsv) && written; },
        [&] {
            prompts.fileNames.enqueue(csv);
            tab->onExportCashbookCsv();
        });
    const bool exportedCleanly =
        !prompts.messages.isEmpty() && prompts.messages.last().title == QLatin1String("Cashbook Exported");
    if (!written || !exportedCleanly) {
        report.note(QStringLiteral("the cashbook CSV or its anchor was not written"));
        return 1;
    }
    report.compare(QStringLiteral("cashbook CSV export"), QStringLiteral("raw SELECT of the rows to a file"),
                   exported, Goal::ratioAtMost(3.0));
    dbm->closeDatabase();
    return report.exitCode();
}
