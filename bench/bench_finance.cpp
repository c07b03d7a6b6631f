// Times the finance batch paths on a generated school (2,000 learners, 150,000 ledger rows):
// billing a whole term, reading a 3,000-line mobile-money statement and posting it. Billing and
// posting are set against the same rows and their chained audit entries written raw in one
// transaction, interleaved sample by sample in the same run; billing is timed again in schools
// of 500 and 5,000 learners for growing with the school alone (as batchInvoiceTerm bills by
// default, and as the fee desk bills: the plan read first, the learners already invoiced for the
// term skipped), and reading for growing with the lines alone.

#include "bench/BenchSupport.h"
#include "bench/RawAudit.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "core/finance/FeeBillingStore.h"
#include "core/finance/FeeLedgerStore.h"
#include "core/finance/FinanceRecords.h"
#include "core/finance/MpesaStatement.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Money.h"
#include "core/util/References.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

using namespace quellora;
using namespace quellora::bench;
using namespace Qt::StringLiterals;

namespace {

constexpr int kGrades = 10;
// As many as the default school has: 150,000 rows over 2,000 learners.
constexpr int kLedgerRowsPerLearner = 75;
// Payments carrying their codes, and the desk payments timed among them a sample.
constexpr int kReferencedRows = 39000;
constexpr int kDeskPayments = 40;
const QStringList kFirstNames = {u"AMINA"_s, u"BRIAN"_s,  u"CHEBET"_s, u"DAUDI"_s, u"ESTHER"_s,
                                 u"FAITH"_s, u"GRACE"_s,  u"HASSAN"_s, u"IMANI"_s, u"JOHN"_s,
                                 u"KEVIN"_s, u"LILIAN"_s, u"MOSES"_s,  u"NJERI"_s};
const QStringList kLastNames = {u"OTIENO"_s, u"WANJIKU"_s, u"KAMAU"_s,    u"ACHIENG"_s, u"MUTUA"_s,
                                u"KIPROP"_s, u"NJOROGE"_s, u"ODHIAMBO"_s, u"WAFULA"_s,  u"CHEPKOECH"_s,
                                u"MWANGI"_s, u"ONYANGO"_s, u"KARIUKI"_s};

QString admissionNo(int id) {
    return QStringLiteral("ADM-2026-%1").arg(id, 4, 10, QLatin1Char('0'));
}

QString fullName(int id) {
    return kFirstNames.at(id % kFirstNames.size()) + QLatin1Char(' ') +
           kLastNames.at(id / 7 % kLastNames.size());
}

bool fillSchool(DatabaseManager *dbm, int learners, int ledgerRows) {
    SchoolSeeder seeder(dbm->database());
    for (int id = 1; id <= learners; ++id)
        if (!seeder.addLearner({.id = id,
                                .admissionNo = admissionNo(id),
                                .fullName = fullName(id),
                                .grade = QStringLiteral("Grade %1").arg(1 + id % kGrades),
                                .stream = QStringLiteral("East"),
                                .upi = QStringLiteral("UPI%1").arg(id)}))
            return false;
    return seeder.addFeeLedger(ledgerRows, learners) && seeder.commit();
}

// Samples of one path, in milliseconds. Each starts from an empty write-ahead log, so that a
// checkpoint the previous path left due does not land on the one being timed, and ends with its
// own log folded into the file: a writer that put its checkpoints off has still to pay for them.
void timed(Samples &samples, const std::function<void()> &work) {
    QSqlDatabase db = DatabaseManager::instance()->database();
    QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    samples.ms.push_back(elapsedMs([&] {
        work();
        QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    }));
}

// Ledger rows written the straightforward way: one prepared insert and the row's chained audit
// entry, every row in one transaction. The floor any audited writer of the same rows is
// measured against.
struct RawRow {
    QString receipt;
    int student;
    QString type;
    QString votehead;
    QString method;
    QString reference;
    double amount;
};

bool insertRaw(const QSqlDatabase &db, const std::vector<RawRow> &rows,
               const std::function<bool()> &underTheLock = {}) {
    sqlite3 *raw = sqliteHandle(db);
    if (!rawExec(raw, "BEGIN IMMEDIATE")) return false;
    if (underTheLock && !underTheLock()) {
        rawExec(raw, "ROLLBACK");
        return false;
    }
    RawStatement insert(raw,
                        QStringLiteral("INSERT INTO fee_transactions (receipt_no, student_id, tx_type, "
                                       "votehead, payment_method, reference_code, reference_key, amount, "
                                       "term, academic_year, tx_date, recorded_by) VALUES (?, ?, ?, ?, ?, "
                                       "?, ?, ?, 'Term 1', '2026', '2026-03-01', 'Bench Principal')"));
    RawAuditChain audit(raw, benchPrincipal().username);
    bool ok = insert.ok() && audit.ok();
    for (const RawRow &row : rows) {
        ok = ok &&
             insert.bind(1, row.receipt)
                     .bind(2, qint64(row.student))
                     .bind(3, row.type)
                     .bind(4, row.votehead)
                     .bind(5, row.method)
                     .bind(6, row.reference)
                     .bind(7, referenceKey(row.reference))
                     .bind(8, row.amount)
                     .run() >= 0 &&
             audit.append(QStringLiteral("FINANCE_") + row.type,
                          QStringLiteral("%1 KES %2 (%3)")
                              .arg(row.receipt, QString::number(row.amount, 'f', 2), row.method));
        if (!ok) break;
    }
    return rawExec(raw, ok ? "COMMIT" : "ROLLBACK") && ok;
}

// A payment at the fee desk with a reference, the plain way: the code looked up in the keys'
// index (the question the bursar is asked), and again under the write lock, then the row with
// its key and its chained audit entry, one transaction.
bool postReferencedRaw(const QSqlDatabase &db, const RawRow &row) {
    RawStatement newest(sqliteHandle(db), QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM fee_transactions "
                                                         "WHERE reference_key = ?"));
    newest.bind(1, referenceKey(row.reference));
    return newest.run() >= 0 && insertRaw(db, {row}, [&] { return newest.run() >= 0; });
}

// A term's invoices for every learner, as the batch writes them.
std::vector<RawRow> rawInvoices(const QString &tag, int learners) {
    std::vector<RawRow> invoices;
    for (int id = 1; id <= learners; ++id)
        invoices.push_back({QStringLiteral("RAW-INV-%1-%2").arg(tag).arg(id), id, QStringLiteral("INVOICE"),
                            QStringLiteral("Bench Term Consolidated Fee Invoice"), QStringLiteral("Invoice"),
                            QStringLiteral("RAW-BATCH-%1-%2").arg(tag, admissionNo(id)), 14500.0});
    return invoices;
}

// Every grade billed for a term of its own, so that nobody is passed over as billed already.
void addBenchTerm(DatabaseManager *dbm, const QString &term) {
    for (int grade = 1; grade <= kGrades; ++grade)
        for (const auto &[votehead, cents] : {std::pair{"Tuition", 1200000}, std::pair{"Activity", 250000}}) {
            FeeStructureRecord structureLine;
            structureLine.grade_level = QStringLiteral("Grade %1").arg(grade);
            structureLine.term = term;
            structureLine.academic_year = QStringLiteral("2026");
            structureLine.votehead = QLatin1String(votehead);
            structureLine.amount = Money::fromCents(cents);
            dbm->addFeeStructure(structureLine);
        }
}

int billTerm(DatabaseManager *dbm, const QString &term) {
    int billed = 0;
    for (int grade = 1; grade <= kGrades; ++grade)
        billed += dbm->batchInvoiceTerm(QStringLiteral("Grade %1").arg(grade), term, QStringLiteral("2026"));
    return billed;
}

// The term billed as the fee desk bills it, grade by grade: what the run would do read first,
// then the run passing over learners who hold an invoice of the term and year already.
int billTermAtDesk(DatabaseManager *dbm, const QString &term) {
    int billed = 0;
    for (int grade = 1; grade <= kGrades; ++grade) {
        const QString name = QStringLiteral("Grade %1").arg(grade);
        const Fetched<BatchInvoicePlan> plan = dbm->planBatchInvoice(name, term, QStringLiteral("2026"));
        if (!plan.ok() || plan.value().learners < 1) return -1;
        QString error;
        BatchInvoiceDone done;
        billed +=
            dbm->batchInvoiceTerm(name, term, QStringLiteral("2026"), &error, AlreadyInvoiced::Skip, &done);
    }
    return billed;
}

// Samples of term billing in a school of its own size, taken in a fresh process so that the
// two sizes compare on equal terms: the ledger holds as many rows per learner in each. Each
// sample bills a term of its own twice over, as batchInvoiceTerm does by default and as the
// desk does, the two in turn; the first half of the line printed is the one, the second the other.
int billingChild(int learners, int samples) {
    QTemporaryDir dir;
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!dbm->openDatabase(dir.filePath(QStringLiteral("size.sqlite3"))) ||
        !fillSchool(dbm, learners, learners * kLedgerRowsPerLearner))
        return 1;
    dbm->setCurrentUser(benchPrincipal());
    Samples byDefault, atDesk;
    for (int sample = 0; sample < samples; ++sample) {
        const QString term = QStringLiteral("Size Term %1").arg(sample);
        const QString deskTerm = QStringLiteral("Desk Term %1").arg(sample);
        addBenchTerm(dbm, term);
        addBenchTerm(dbm, deskTerm);
        int billed = 0, billedAtDesk = 0;
        inTurn(
            sample, [&] { timed(byDefault, [&] { billed = billTerm(dbm, term); }); },
            [&] { timed(atDesk, [&] { billedAtDesk = billTermAtDesk(dbm, deskTerm); }); });
        if (billed != learners || billedAtDesk != learners) return 1;
    }
    QTextStream out(stdout);
    for (const Samples *taken : {&byDefault, &atDesk})
        for (double ms : taken->ms)
            out << ms << ' ';
    out << Qt::endl;
    dbm->closeDatabase();
    return 0;
}

// A statement as parents pay: most type the admission number, some with blanks and small
// letters, some only part of it, some nothing (matched by the payer's name).
QString statement(const QString &codePrefix, int lines, int learners) {
    QString text = QStringLiteral("Receipt No.,Completion Time,Details,Other Party Info,A/C No.,Paid In\r\n");
    for (int i = 0; i < lines; ++i) {
        const int id = 1 + (i * 7919) % learners;
        QString account = admissionNo(id);
        if (i % 10 == 7) account = account.toLower().replace(QLatin1Char('-'), QLatin1Char(' '));
        if (i % 10 == 8) account = account.right(6);
        if (i % 10 == 9) account.clear();
        text += QStringLiteral("%1%2,2026-03-%3 10:15:22,Pay Bill Online,%4,%5,\"%6\"\r\n")
                    .arg(codePrefix)
                    .arg(i)
                    .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                    .arg(QStringLiteral("MAMA ") + fullName(id), account,
                         Money::fromCents(100000 + 50 * i).toFixed().insert(1, QLatin1Char(',')));
    }
    return text;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    nameBenchApplication();
    if (argc == 4 && qstrcmp(argv[1], "--billing") == 0)
        return billingChild(QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt());
    const int learners = intArgument(argc, argv, 1, 2000);
    const int ledgerRows = intArgument(argc, argv, 2, 150000);
    const int statementLines = intArgument(argc, argv, 3, 3000);
    const int samples = intArgument(argc, argv, 4, 9);
    QTextStream out(stdout);
    auto *dbm = DatabaseManager::instance();
    QTemporaryDir dir;
    if (learners < kGrades || samples < 1 ||
        !dbm->openDatabase(dir.filePath(QStringLiteral("finance.sqlite3"))) ||
        !fillSchool(dbm, learners, ledgerRows)) {
        out << "cannot create the bench school" << Qt::endl;
        return 1;
    }
    // Payments that carry their M-Pesa codes, as a school's ledger holds after a few years; the
    // file opened again keys them as an upgraded school's is (written keyed here, and keyed
    // again: the key's folding is marked as made by none).
    {
        std::vector<RawRow> referenced;
        for (int i = 0; i < kReferencedRows; ++i)
            referenced.push_back({QStringLiteral("RCT-OLD-%1").arg(i), 1 + i % learners,
                                  QStringLiteral("PAYMENT"), QStringLiteral("Tuition"),
                                  QStringLiteral("M-Pesa"),
                                  QStringLiteral("QR%1XYZ").arg(i, 6, 10, QLatin1Char('0')), 2500.0});
        const QString path = dir.filePath(QStringLiteral("finance.sqlite3"));
        if (!insertRaw(dbm->database(), referenced) ||
            !QSqlQuery(dbm->database())
                 .exec(
                     QStringLiteral("DELETE FROM school_settings WHERE key = 'reference_keys_folded_as'")) ||
            (dbm->closeDatabase(), !dbm->openDatabase(path))) {
            out << "cannot key the bench school's references" << Qt::endl;
            return 1;
        }
    }
    dbm->setCurrentUser(benchPrincipal());
    dbm->setSetting(QStringLiteral("academic_year"), QStringLiteral("2026"));
    for (int sample = 0; sample < samples; ++sample)
        addBenchTerm(dbm, QStringLiteral("Bench Term %1").arg(sample));

    // Reading a statement without the database: the learners read before, each line parsed and matched.
    const QList<StudentRecord> learnerList = dbm->fetchStudents(QString(), QString(), QString()).value();
    const auto readAndMatch = [&](const QString &text) {
        const MpesaLearnerMatcher matcher(learnerList);
        int found = 0;
        for (const MpesaStatementRow &row : parseMpesaStatement(text, QDate(2026, 3, 1)).rows)
            found += matcher.match(row.account_ref, row.payer_name) >= 0;
        return found;
    };

    Paired billing, rebilling, reading, posting, deskPayments;
    int billed = 0, posted = 0, matched = 0, deskPaid = 0;
    for (int sample = 0; sample < samples; ++sample) {
        const QString term = QStringLiteral("Bench Term %1").arg(sample);
        const std::vector<RawRow> invoices = rawInvoices(QString::number(sample), learners);
        inTurn(
            sample, [&] { timed(billing.anchor, [&] { insertRaw(dbm->database(), invoices); }); },
            [&] { timed(billing.path, [&] { billed = billTerm(dbm, term); }); });

        // The same term again bills nobody: what is left is the look-up of each learner's invoices.
        timed(rebilling.path, [&] { billTerm(dbm, term); });

        const QString text = statement(QStringLiteral("QS%1L").arg(sample), statementLines, learners);
        QList<MpesaStatementRow> rows;
        inTurn(
            sample, [&] { timed(reading.anchor, [&] { readAndMatch(text); }); },
            [&] { timed(reading.path, [&] { rows = dbm->reconcileMpesaStatement(text).value().rows; }); });
        matched = int(std::count_if(rows.begin(), rows.end(), [](const MpesaStatementRow &row) {
            return row.match_status == QLatin1String("MATCHED");
        }));
        std::vector<RawRow> payments;
        for (const MpesaStatementRow &row : rows)
            if (row.match_status == QLatin1String("MATCHED"))
                payments.push_back({QStringLiteral("RAW-MP-") + row.receipt_code, row.matched_student_id,
                                    QStringLiteral("PAYMENT"), QStringLiteral("Tuition"),
                                    QStringLiteral("M-Pesa Paybill"),
                                    QStringLiteral("RAW-") + row.receipt_code, row.amount.toDouble()});
        inTurn(
            sample, [&] { timed(posting.anchor, [&] { insertRaw(dbm->database(), payments); }); },
            [&] { timed(posting.path, [&] { posted = dbm->postMatchedMpesaRows(rows); }); });

        // Payments typed at the desk with their codes: the bursar asked about the code, then the
        // posting, which looks again under its lock.
        inTurn(
            sample,
            [&] {
                timed(deskPayments.anchor, [&] {
                    for (int i = 0; i < kDeskPayments; ++i)
                        postReferencedRaw(dbm->database(),
                                          {QStringLiteral("RAW-DESK-%1-%2").arg(sample).arg(i), 1 + i,
                                           QStringLiteral("PAYMENT"), QStringLiteral("Tuition"),
                                           QStringLiteral("M-Pesa"),
                                           QStringLiteral("QD%1RAW%2").arg(sample).arg(i), 1500.0});
                });
            },
            [&] {
                timed(deskPayments.path, [&] {
                    for (int i = 0; i < kDeskPayments; ++i) {
                        FeeTransactionRecord payment;
                        payment.student_id = 1 + i;
                        payment.tx_type = QStringLiteral("PAYMENT");
                        payment.payment_method = QStringLiteral("M-Pesa");
                        payment.reference_code = QStringLiteral("QD%1 desk%2").arg(sample).arg(i);
                        payment.amount = Money::fromCents(150000);
                        payment.term = QStringLiteral("Term 1");
                        payment.academic_year = QStringLiteral("2026");
                        const int agreed =
                            dbm->feeLedger().newestRowWithReference(payment.reference_code).value();
                        if (agreed != 0 || !dbm->feeLedger().recordFeePayment(payment, agreed))
                            deskPaid = -1;
                        else if (deskPaid >= 0)
                            ++deskPaid;
                    }
                });
            });
    }

    // The same work per line whatever the length of the statement.
    const QString shortText = statement(QStringLiteral("QA"), statementLines, learners);
    const QString longText = statement(QStringLiteral("QB"), statementLines * 10, learners);
    Paired perLine = interleave(
        samples, [&] { readAndMatch(shortText); }, [&] { readAndMatch(longText); });
    for (double &ms : perLine.path.ms)
        ms /= 10;
    dbm->closeDatabase();

    // Term billing at a tenth of the school and at two and a half times it, each school in a
    // process of its own, in turn. A run's time swings with the machine from sample to sample,
    // so the two sizes are compared by their minimums, nine samples each from three processes:
    // with six from two, one run at load 10-20 read 11.16 where others of the same code read
    // 8.7 and 9.9, a busy spell having run through one of the large school's two processes.
    const int smallSchool = 500, largeSchool = 5000, termsPerSchool = 3;
    Paired growth, deskGrowth;
    for (int round = 0; round < 3; ++round) {
        for (const auto &[size, byDefault, atDesk] :
             {std::tuple{smallSchool, &growth.anchor, &deskGrowth.anchor},
              std::tuple{largeSchool, &growth.path, &deskGrowth.path}}) {
            const QStringList fields = childSampleFields(
                {QStringLiteral("--billing"), QString::number(size), QString::number(termsPerSchool)},
                2 * termsPerSchool);
            if (fields.isEmpty()) {
                out << "cannot bill the school of " << size << " learners" << Qt::endl;
                return 1;
            }
            for (int field = 0; field < fields.size(); ++field)
                (field < termsPerSchool ? byDefault : atDesk)->ms.push_back(fields.at(field).toDouble());
        }
    }

    Report report(QStringLiteral("finance"));
    report.note(
        QStringLiteral("%1 learners, %2 ledger rows to start, %3 samples; a statement of %4 lines, %5 "
                       "matched")
            .arg(learners)
            .arg(ledgerRows)
            .arg(samples)
            .arg(statementLines)
            .arg(matched));
    const QString rawAudited = QStringLiteral("raw inserts and chained audit entries, one transaction");
    report.compare(QStringLiteral("batchInvoiceTerm, %1 invoices with their audit entries").arg(billed),
                   rawAudited, billing, Goal::ratioAtMost(2.0));
    report.compare(QStringLiteral("the same term again, bills nobody"), rawAudited,
                   Paired{billing.anchor, rebilling.path}, Goal::none());
    report.compare(
        QStringLiteral("batchInvoiceTerm, %1 against %2 learners").arg(largeSchool).arg(smallSchool),
        QStringLiteral("%1 learners").arg(smallSchool), growth, Goal::ratioAtMost(11.0).onMinimums());
    report.compare(QStringLiteral("term billing at the desk (plan, then skip the invoiced), %1 against %2 "
                                  "learners")
                       .arg(largeSchool)
                       .arg(smallSchool),
                   QStringLiteral("%1 learners").arg(smallSchool), deskGrowth,
                   Goal::ratioAtMost(11.0).onMinimums());
    report.compare(QStringLiteral("reconcileMpesaStatement, %1 lines").arg(statementLines),
                   QStringLiteral("parse and match, the learners read before"), reading,
                   Goal::shownAsRate(statementLines, QStringLiteral("lines")));
    report.compare(QStringLiteral("postMatchedMpesaRows, %1 payments").arg(posted), rawAudited, posting,
                   Goal::ratioAtMost(5.0));
    if (deskPaid != kDeskPayments * samples) {
        out << "a desk payment was not posted" << Qt::endl;
        return 1;
    }
    report.compare(QStringLiteral("%1 desk payments with their codes, asked about first, among %2 referenced "
                                  "rows")
                       .arg(kDeskPayments)
                       .arg(kReferencedRows),
                   QStringLiteral("the key looked up twice, raw insert and audit entry"), deskPayments,
                   Goal::ratioAtMost(2.0));
    report.compare(QStringLiteral("parse and match %1 lines, a tenth of the time").arg(statementLines * 10),
                   QStringLiteral("%1 lines").arg(statementLines), perLine, Goal::none());
    return report.exitCode();
}
