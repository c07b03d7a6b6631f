// Times the finance batch paths on a generated school (2,000 learners, 150,000 ledger rows):
// billing a whole term, reading a 3,000-line mobile-money statement and posting it. Billing and
// posting are set against raw inserts of the same rows in one transaction, measured in the same
// run, interleaved sample by sample; reading is checked for growing with the lines alone.

#include "bench/BenchSupport.h"
#include "core/database/DatabaseManager.h"
#include "core/finance/FinanceRecords.h"
#include "core/finance/MpesaStatement.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Money.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

using namespace quellora;
using namespace quellora::bench;
using namespace Qt::StringLiterals;

namespace {

constexpr int kGrades = 10;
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
// checkpoint the previous path left due does not land on the one being timed.
struct Timing {
    std::vector<double> samples;
    void run(const std::function<void()> &work) {
        QSqlQuery(DatabaseManager::instance()->database())
            .exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        QElapsedTimer timer;
        timer.start();
        work();
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    double min() const { return *std::min_element(samples.begin(), samples.end()); }
    double median() const { return medianMs(samples); }
};

// Ledger rows written straight through one prepared statement in one transaction: the floor
// any writer of the same rows is measured against.
struct RawRow {
    QString receipt;
    int student;
    QString type;
    QString votehead;
    QString method;
    QString reference;
    double amount;
};

bool insertRaw(const QSqlDatabase &db, const std::vector<RawRow> &rows) {
    QSqlDatabase connection = db;
    if (!connection.transaction()) return false;
    QSqlQuery insert(connection);
    insert.prepare(QStringLiteral("INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, "
                                  "payment_method, reference_code, amount, term, academic_year, tx_date, "
                                  "recorded_by) VALUES (?, ?, ?, ?, ?, ?, ?, 'Term 1', '2026', '2026-03-01', "
                                  "'Bench Principal')"));
    for (const RawRow &row : rows) {
        for (const QVariant &value :
             {QVariant(row.receipt), QVariant(row.student), QVariant(row.type), QVariant(row.votehead),
              QVariant(row.method), QVariant(row.reference), QVariant(row.amount)})
            insert.addBindValue(value);
        if (!insert.exec()) return false;
    }
    return connection.commit();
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

QString line(const QString &label, const Timing &timing, int rows) {
    return QStringLiteral("  %1: min %2 ms, median %3 ms, %4 rows/s")
        .arg(label, -34)
        .arg(timing.min(), 0, 'f', 1)
        .arg(timing.median(), 0, 'f', 1)
        .arg(rows / (timing.median() / 1000.0), 0, 'f', 0);
}

QString ratio(const Timing &timing, const Timing &anchor) {
    return QStringLiteral("  ratio to raw inserts: min %1x, median %2x (aim: within 5x)")
        .arg(timing.min() / anchor.min(), 0, 'f', 2)
        .arg(timing.median() / anchor.median(), 0, 'f', 2);
}

QString perLine(const Timing &timing, int lines) {
    return QStringLiteral("  %1 lines: min %2 us, median %3 us")
        .arg(lines)
        .arg(timing.min() * 1000 / lines, 0, 'f', 2)
        .arg(timing.median() * 1000 / lines, 0, 'f', 2);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    nameBenchApplication();
    const int learners = intArgument(argc, argv, 1, 2000);
    const int ledgerRows = intArgument(argc, argv, 2, 150000);
    const int statementLines = intArgument(argc, argv, 3, 3000);
    const int samples = intArgument(argc, argv, 4, 5);
    QTextStream out(stdout);
    auto *dbm = DatabaseManager::instance();
    QTemporaryDir dir;
    if (learners < kGrades || samples < 1 ||
        !dbm->openDatabase(dir.filePath(QStringLiteral("finance.sqlite3"))) ||
        !fillSchool(dbm, learners, ledgerRows)) {
        out << "cannot create the bench school" << Qt::endl;
        return 1;
    }
    dbm->setCurrentUser(benchPrincipal());
    dbm->setSetting(QStringLiteral("academic_year"), QStringLiteral("2026"));

    // Each sample bills a term of its own, so none is passed over as billed already.
    for (int sample = 0; sample < samples; ++sample)
        for (int grade = 1; grade <= kGrades; ++grade)
            for (const auto &[votehead, cents] :
                 {std::pair{"Tuition", 1200000}, std::pair{"Activity", 250000}}) {
                FeeStructureRecord structureLine;
                structureLine.grade_level = QStringLiteral("Grade %1").arg(grade);
                structureLine.term = QStringLiteral("Bench Term %1").arg(sample);
                structureLine.academic_year = QStringLiteral("2026");
                structureLine.votehead = QLatin1String(votehead);
                structureLine.amount = Money::fromCents(cents);
                dbm->addFeeStructure(structureLine);
            }

    Timing rawBilling, billing, rebilling, reading, rawPosting, posting;
    int billed = 0, posted = 0, matched = 0;
    for (int sample = 0; sample < samples; ++sample) {
        std::vector<RawRow> invoices;
        for (int id = 1; id <= learners; ++id)
            invoices.push_back(
                {QStringLiteral("RAW-INV-%1-%2").arg(sample).arg(id), id, QStringLiteral("INVOICE"),
                 QStringLiteral("Bench Term Consolidated Fee Invoice"), QStringLiteral("Invoice"),
                 QStringLiteral("RAW-BATCH-%1-%2").arg(sample).arg(admissionNo(id)), 14500.0});
        rawBilling.run([&] { insertRaw(dbm->database(), invoices); });
        billed = 0;
        billing.run([&] {
            for (int grade = 1; grade <= kGrades; ++grade)
                billed += dbm->batchInvoiceTerm(QStringLiteral("Grade %1").arg(grade),
                                                QStringLiteral("Bench Term %1").arg(sample),
                                                QStringLiteral("2026"));
        });

        // The same term again bills nobody: what is left is the look-up of each learner's invoices.
        rebilling.run([&] {
            for (int grade = 1; grade <= kGrades; ++grade)
                dbm->batchInvoiceTerm(QStringLiteral("Grade %1").arg(grade),
                                      QStringLiteral("Bench Term %1").arg(sample), QStringLiteral("2026"));
        });

        const QString text = statement(QStringLiteral("QS%1L").arg(sample), statementLines, learners);
        QList<MpesaStatementRow> rows;
        reading.run([&] { rows = dbm->reconcileMpesaStatement(text); });
        matched = int(std::count_if(rows.begin(), rows.end(), [](const MpesaStatementRow &row) {
            return row.match_status == QLatin1String("MATCHED");
        }));
        std::vector<RawRow> payments;
        for (const MpesaStatementRow &row : rows)
            payments.push_back({QStringLiteral("RAW-MP-") + row.receipt_code,
                                std::max(1, row.matched_student_id), QStringLiteral("PAYMENT"),
                                QStringLiteral("Tuition"), QStringLiteral("M-Pesa Paybill"),
                                QStringLiteral("RAW-") + row.receipt_code, row.amount.toDouble()});
        rawPosting.run([&] { insertRaw(dbm->database(), payments); });
        posting.run([&] { posted = dbm->postMatchedMpesaRows(rows); });
    }

    // Reading without the database: the same work per line whatever the length of the statement.
    const QList<StudentRecord> learnerList = dbm->fetchStudents(QString(), QString(), QString());
    Timing shortRead, longRead;
    const QString shortText = statement(QStringLiteral("QA"), statementLines, learners);
    const QString longText = statement(QStringLiteral("QB"), statementLines * 10, learners);
    for (int sample = 0; sample < samples; ++sample) {
        for (auto [timing, text] : {std::pair{&shortRead, &shortText}, std::pair{&longRead, &longText}}) {
            const QString *read = text; // clang 14 cannot capture a structured binding
            timing->run([&] {
                const MpesaLearnerMatcher matcher(learnerList);
                int found = 0;
                for (const MpesaStatementRow &row : parseMpesaStatement(*read, QDate(2026, 3, 1)))
                    found += matcher.match(row.account_ref, row.payer_name) >= 0;
                Q_UNUSED(found);
            });
        }
    }

    out << "bench_finance: " << learners << " learners, " << ledgerRows << " ledger rows to start, "
        << samples << " samples" << Qt::endl;
    out << "term billing (" << billed << " invoices with their audit entries, " << kGrades << " grades)"
        << Qt::endl;
    out << line(QStringLiteral("raw inserts, one transaction"), rawBilling, learners) << Qt::endl;
    out << line(QStringLiteral("batchInvoiceTerm"), billing, billed) << Qt::endl;
    out << ratio(billing, rawBilling) << Qt::endl;
    out << line(QStringLiteral("the same term again, bills nobody"), rebilling, learners) << Qt::endl;
    out << "statement of " << statementLines << " lines (" << matched << " matched)" << Qt::endl;
    out << line(QStringLiteral("reconcileMpesaStatement"), reading, statementLines) << Qt::endl;
    out << line(QStringLiteral("raw inserts, one transaction"), rawPosting, statementLines) << Qt::endl;
    out << line(QStringLiteral("postMatchedMpesaRows"), posting, posted) << Qt::endl;
    out << ratio(posting, rawPosting) << Qt::endl;
    out << "reading and matching alone, per line" << Qt::endl;
    out << perLine(shortRead, statementLines) << Qt::endl;
    out << perLine(longRead, statementLines * 10) << Qt::endl;
    out << "  ratio per line, 10x the lines: median "
        << QString::number((longRead.median() / 10) / shortRead.median(), 'f', 2) << "x (linear: about 1x)"
        << Qt::endl;
    dbm->closeDatabase();
    return 0;
}
