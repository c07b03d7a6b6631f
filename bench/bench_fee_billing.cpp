// The fee desk's billing dialogs on a school of 2,000 learners, all of one grade, with 150,000
// ledger rows, offscreen at 1366 x 768. Invoicing the grade for a term through the desk's
// button (the dialog answered, the run confirmed, the invoices and their audit entries written,
// the ledger read again and the count told) is timed against raw inserts of the same rows with an audit
// entry each in one transaction; opening the credit-note dialog (every learner read with the
// balance and listed) against the raw register query with the balances, its values made into
// Qt's as the dialog must. Each pair in alternating rounds; each billing sample folds its own log.

#include "bench/BenchSupport.h"
#include "bench/RawAudit.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"
#include "tests/support/ScriptedPrompts.h"
#include "ui/pages/finance/FeeCollectionTab.h"
#include "ui/pages/finance/FinancePage.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>

using namespace quellora;
using namespace quellora::bench;

namespace {

const QString kGrade = QStringLiteral("Grade 4");

bool seed(DatabaseManager *dbm, int learners, int ledgerRows) {
    SchoolSeeder seeder(dbm->database());
    for (int id = 1; id <= learners; ++id) {
        Learner learner = schoolLearner(id);
        learner.grade = kGrade;
        if (!seeder.addLearner(learner)) return false;
    }
    return seeder.addFeeLedger(ledgerRows, learners) && seeder.commit();
}

// The term's two fee lines for the grade in a year of its own, so that every sample bills the
// whole grade afresh.
bool addTermLines(DatabaseManager *dbm, const QString &year) {
    bool added = true;
    for (const auto &[votehead, cents] : {std::pair{"Tuition", 2000000}, std::pair{"Activity", 500000}}) {
        FeeStructureRecord line;
        line.grade_level = kGrade;
        line.term = QStringLiteral("Term 1");
        line.academic_year = year;
        line.votehead = QLatin1String(votehead);
        line.amount = Money::fromCents(cents);
        added = dbm->addFeeStructure(line) && added;
    }
    return added;
}

// The rows term billing writes, written bare: one invoice and its chained audit entry per
// learner, one transaction, each statement prepared once.
class RawBilling {
public:
    explicit RawBilling(sqlite3 *db)
        : m_db(db),
          m_invoice(db,
                    QStringLiteral("INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, "
                                   "payment_method, reference_code, amount, term, academic_year, tx_date, "
                                   "recorded_by) VALUES (?, ?, 'INVOICE', 'Term 1 Consolidated Fee Invoice', "
                                   "'Invoice', ?, 25000.0, 'Term 1', ?, '2026-03-01', 'Bench Principal')")),
          m_audit(db, benchPrincipal().username) {}

    bool ok() const { return m_invoice.ok() && m_audit.ok(); }

    bool bill(int learners, const QString &year) {
        if (!rawExec(m_db, "BEGIN IMMEDIATE")) return false;
        bool written = true;
        for (int id = 1; id <= learners && written; ++id) {
            const QString receipt = QStringLiteral("RAW-%1-%2").arg(year).arg(id);
            m_invoice.bind(1, receipt)
                .bind(2, qint64(id))
                .bind(3, QStringLiteral("RAW-BATCH-%1").arg(id))
                .bind(4, year);
            written = m_invoice.run() == 0 &&
                      m_audit.append(QStringLiteral("FINANCE_INVOICE"),
                                     QStringLiteral("%1 KES 25000.00 (Invoice)").arg(receipt));
        }
        return rawExec(m_db, written ? "COMMIT" : "ROLLBACK") && written;
    }

private:
    sqlite3 *m_db;
    RawStatement m_invoice;
    RawAuditChain m_audit;
};

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    const int learners = intArgument(argc, argv, 1, 2000);
    const int ledgerRows = intArgument(argc, argv, 2, 150000);
    const int rounds = intArgument(argc, argv, 3, 7);
    Report report(QStringLiteral("fee_billing"));

    QTemporaryDir dir;
    auto *dbm = DatabaseManager::instance();
    if (!openSeededSchool(report, dir.filePath(QStringLiteral("school.sqlite3")),
                          [&] { return learners >= 1 && rounds >= 1 && seed(dbm, learners, ledgerRows); }))
        return 1;
    dbm->setCurrentUser(benchPrincipal());
    dbm->setSetting(QStringLiteral("current_term"), QStringLiteral("Term 1"));
    quellora::test::ScriptedPrompts prompts;
    sqlite3 *raw = sqliteHandle(dbm->database());

    applyLightTheme(&app);
    FinancePage page;
    page.resize(1366 - 244, 700);
    page.show();
    page.showTab(0);
    QApplication::processEvents();
    FeeCollectionTab *fees = page.feesTab();

    // Term billing: each round bills the grade for a year of its own, the anchor and the desk
    // alike; the untimed round -1 warms both. The anchor's rows are of a year apart from the
    // desk's: of the same year, they would be invoices the desk's run finds already held, and
    // when the anchor went first the desk would skip every learner instead of billing them.
    RawBilling rawBilling(raw);
    if (!rawBilling.ok()) {
        report.note(QStringLiteral("cannot prepare the billing anchor"));
        return 1;
    }
    prompts.onDialog = [](QDialog *dialog) {
        dialog->findChild<QComboBox *>(QStringLiteral("gradeBox"))->setCurrentText(kGrade);
        dialog->findChild<QComboBox *>(QStringLiteral("termBox"))->setCurrentText(QStringLiteral("Term 1"));
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        return dialog->result();
    };
    const QString confirmed =
        QStringLiteral("Generated invoices for %1 active learners in %2.").arg(learners).arg(kGrade);
    // Each sample starts from an empty write-ahead log and ends with its own log folded into the
    // file: the desk puts its folds off for a billing run, and left for the next commit they
    // would land in the other side's sample.
    const auto ownFolds = [&](const std::function<void()> &work) {
        rawExec(raw, "PRAGMA wal_checkpoint(TRUNCATE)");
        return elapsedMs([&] {
            work();
            rawExec(raw, "PRAGMA wal_checkpoint(PASSIVE)");
        });
    };
    bool billedAll = true;
    Paired billing;
    for (int round = -1; round < rounds; ++round) {
        const QString year = QStringLiteral("B%1").arg(round + 1);
        const QString anchorYear = QStringLiteral("A%1").arg(round + 1);
        billedAll =
            addTermLines(dbm, year) && dbm->setSetting(QStringLiteral("academic_year"), year) && billedAll;
        inTurn(
            round + 1,
            [&] {
                const double ms =
                    ownFolds([&] { billedAll = rawBilling.bill(learners, anchorYear) && billedAll; });
                if (round >= 0) billing.anchor.ms.push_back(ms);
            },
            [&] {
                prompts.messages.clear();
                // The bursar confirms the run when asked what it comes to; nobody holds an
                // invoice of the desk's year yet, so nothing else is asked.
                prompts.answers.clear();
                prompts.answers.enqueue(true);
                const double ms = ownFolds([&] { fees->onBatchInvoiceGrade(); });
                if (round >= 0) billing.path.ms.push_back(ms);
                QApplication::processEvents();
                billedAll = billedAll && prompts.messages.size() == 2 &&
                            prompts.messages.first().kind == QLatin1String("question") &&
                            prompts.messages.last().text == confirmed;
            });
    }
    if (!billedAll) {
        report.note(QStringLiteral("the grade or its anchor was not billed whole"));
        return 1;
    }
    report.compare(QStringLiteral("invoicing a %1-learner grade through the desk").arg(learners),
                   QStringLiteral("raw inserts with chained audit entries, one transaction"), billing,
                   Goal::ratioAtMost(5.0));

    // The credit-note dialog as it opens: every learner with the balance, then the form built
    // and fitted to its longest entry. The scripted person closes it at once.
    RawStatement roster(raw, registerStatement() + QStringLiteral(" ORDER BY s.admission_no ASC"));
    if (!roster.ok()) {
        report.note(QStringLiteral("cannot prepare the register anchor"));
        return 1;
    }
    int listed = 0;
    prompts.onDialog = [&](QDialog *dialog) {
        listed = dialog->findChild<QComboBox *>(QStringLiteral("learnerBox"))->count();
        return int(QDialog::Rejected);
    };
    int read = 0;
    Paired opening;
    for (int round = -1; round < rounds; ++round)
        inTurn(
            round + 1,
            [&] {
                const double ms = elapsedMs([&] { read = roster.run(RawValues::QtValues); });
                if (round >= 0) opening.anchor.ms.push_back(ms);
            },
            [&] {
                const double ms = elapsedMs([&] { fees->onRecordCreditNote(); });
                if (round >= 0) opening.path.ms.push_back(ms);
                // The closed dialog goes now, not inside the next sample.
                QApplication::processEvents();
            });
    if (listed != learners || read != learners) {
        report.note(QStringLiteral("the credit-note dialog or its anchor did not list every learner"));
        return 1;
    }
    report.compare(QStringLiteral("opening the credit-note dialog over %1 learners").arg(learners),
                   QStringLiteral("raw register query with balances, Qt values"), opening,
                   Goal::ratioAtMost(3.0));
    dbm->closeDatabase();
    return report.exitCode();
}
