// The finance page's fee desk on a school of 2,000 learners with 150,000 ledger rows, 5,000
// payment vouchers and 300 store items, drawn offscreen at 1366 x 768. Every keystroke in the
// ledger search reads the desk again (a page of the ledger and how many rows pass, the fee
// structures, the receipt printer) and redraws it; the keystroke is timed with and without a
// search against raw SQLite running the same statements on the same connection, the two in
// alternating rounds. A search is read off the window's thread: it is timed until its answer is
// drawn, and the longest the window's thread waits meanwhile is bounded.

#include "bench/BenchSupport.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "core/finance/FeeLedgerStore.h"
#include "core/finance/FinanceRecords.h"
#include "ui/pages/finance/FeeCollectionTab.h"
#include "ui/pages/finance/FinancePage.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>
#include <vector>

using namespace quellora;
using namespace quellora::bench;

namespace {

constexpr int kGrades = 9;

bool seed(DatabaseManager *dbm, int learners, int ledgerRows) {
    SchoolSeeder seeder(dbm->database());
    for (int id = 1; id <= learners; ++id)
        if (!seeder.addLearner(schoolLearner(id))) return false;
    if (!seeder.addFeeLedger(ledgerRows, learners) || !seeder.addVouchers(5000) ||
        !seeder.addStoreItems(300) || !seeder.commit())
        return false;
    for (int grade = 1; grade <= kGrades; ++grade)
        for (const auto &[votehead, cents] :
             {std::pair{"Tuition", 1200000}, std::pair{"Boarding", 900000}, std::pair{"Activity", 250000}}) {
            FeeStructureRecord line;
            line.grade_level = QStringLiteral("Grade %1").arg(grade);
            line.term = QStringLiteral("Term 1");
            line.academic_year = QStringLiteral("2026");
            line.votehead = QLatin1String(votehead);
            line.amount = Money::fromCents(cents);
            if (!dbm->addFeeStructure(line)) return false;
        }
    return true;
}

// What one keystroke reads, raw: the ledger's page and its count under the search (four LIKE
// values, as the store binds them), the fee structures and the receipt printer.
class KeystrokeAnchor {
public:
    KeystrokeAnchor(sqlite3 *db, const QString &search) {
        const bool narrowed = !search.trimmed().isEmpty();
        const QString where =
            QStringLiteral(" WHERE 1=1") +
            (narrowed
                 ? QStringLiteral(" AND (s.full_name LIKE ? OR s.admission_no LIKE ? OR ft.receipt_no LIKE ? "
                                  "OR ft.reference_code LIKE ?)")
                 : QString());
        m_statements.push_back(std::make_unique<RawStatement>(
            db,
            FeeLedgerStore::kLedgerRows + where + QStringLiteral(" ORDER BY ft.id DESC LIMIT 100 OFFSET 0")));
        m_statements.push_back(std::make_unique<RawStatement>(
            db, QStringLiteral("SELECT COUNT(*) AS total FROM fee_transactions ft JOIN students s ON s.id = "
                               "ft.student_id") +
                    where));
        for (int statement = 0; narrowed && statement < 2; ++statement)
            for (int value = 1; value <= 4; ++value)
                m_statements.at(statement)->bind(value, QStringLiteral("%%1%").arg(search.trimmed()));
        m_statements.push_back(std::make_unique<RawStatement>(
            db, QStringLiteral(
                    "SELECT id, grade_level, term, academic_year, votehead, amount FROM fee_structures "
                    "WHERE 1=1 ORDER BY grade_level, term, votehead")));
        m_statements.push_back(std::make_unique<RawStatement>(
            db,
            QStringLiteral("SELECT id, device_uid, name, category, transport, endpoint, vendor_product_id, "
                           "role_assignment, is_default, status, last_seen FROM hardware_devices WHERE "
                           "category = ? ORDER BY is_default DESC, category ASC, name ASC")));
        m_statements.back()->bind(1, QStringLiteral("RECEIPT_PRINTER"));
    }

    bool ok() const {
        for (const auto &statement : m_statements)
            if (!statement->ok()) return false;
        return true;
    }
    void run() {
        for (const auto &statement : m_statements)
            statement->run();
    }

private:
    std::vector<std::unique_ptr<RawStatement>> m_statements;
};

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    const int learners = intArgument(argc, argv, 1, 2000);
    const int ledgerRows = intArgument(argc, argv, 2, 150000);
    const int rounds = intArgument(argc, argv, 3, 9);
    Report report(QStringLiteral("finance_page"));

    QTemporaryDir dir;
    auto *dbm = DatabaseManager::instance();
    if (!openSeededSchool(report, dir.filePath(QStringLiteral("school.sqlite3")), [&] {
            // The fee structures are written through the store, which writes
            // nothing for nobody.
            dbm->setCurrentUser(benchPrincipal());
            return learners >= 1 && rounds >= 1 && seed(dbm, learners, ledgerRows);
        }))
        return 1;
    sqlite3 *raw = sqliteHandle(dbm->database());

    applyLightTheme(&app);
    // The room the main window gives a page on a 1366 x 768 screen, less its sidebar.
    FinancePage page;
    page.resize(1366 - 244, 700);
    page.show();
    QApplication::processEvents();
    QLineEdit *search = page.feesTab()->search();

    // No search, and one that finds a hundred learners' rows (ADM-01200 to ADM-01299) among
    // all of them; each measure types its two texts in turn, so every sample is a change the
    // page must answer.
    struct Keystroke {
        QString name;
        QStringList texts;
        Goal goal;
    };
    const QList<Keystroke> keystrokes = {
        {QStringLiteral("ledger keystroke, no search"),
         {QString(), QStringLiteral(" ")},
         Goal::ratioAtMost(3.0)},
        {QStringLiteral("ledger keystroke, searching"),
         {QStringLiteral("ADM-012"), QStringLiteral("ADM-012 ")},
         Goal::ratioAtMost(3.0)},
    };
    for (const Keystroke &keystroke : keystrokes) {
        KeystrokeAnchor anchor(raw, keystroke.texts.first());
        if (!anchor.ok()) {
            report.note(QStringLiteral("cannot prepare the anchor of the %1").arg(keystroke.name));
            return 1;
        }
        int typed = 0;
        // A search is read off the window's thread: the keystroke is timed until its answer is
        // drawn, while a timer on the window's thread notes its turns every few milliseconds.
        qint64 longest = 0;
        const Paired timed = interleave(
            rounds, [&] { anchor.run(); },
            [&] {
                WindowTurns turns;
                search->setText(keystroke.texts.at(typed++ % 2));
                QApplication::processEvents();
                while (page.feesTab()->ledgerReadPending())
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
                longest = std::max(longest, turns.longest());
            });
        report.compare(keystroke.name + QStringLiteral(", read and drawn"),
                       QStringLiteral("raw SQLite, what the keystroke reads"), timed, keystroke.goal);
        report.value(keystroke.name + QStringLiteral(", the window's longest wait"), double(longest),
                     QStringLiteral("ms"), 250.0);
    }

    dbm->closeDatabase();
    return report.exitCode();
}
