// Closing a term on the 2,000-learner benchmark school at the end of its term's work (each
// learner billed the term and paying twice, twelve marks and a register mark for each of the
// term's 65 days; a pass out for one learner in fifty): the passes returned, every learner's
// class filed and every learner promoted (or graduated) on the ladder, the classes moved, the
// term's fee lines carried forward and every learner invoiced what the new term's lines come to
// less what the term's batch already billed them, with the audit entries, in one transaction.
// It is timed against the same work done plainly: raw statements, each prepared once, reading
// and writing the same rows in one transaction, the ladder looked up in a hash, the invoices'
// audit entries chained as the program chains them. The two take turns, each from the same
// starting file. Then the same closing with its safety backup, as the page runs it, against the
// plain closing with a plain backup (SQLite's snapshot of the file, the backup recorded in the
// settings and the audit trail, the format's key derivation and AES-256-GCM over the snapshot
// into a file on the disk): the backup is most of the wait on a school with a term's records.
// Both are judged on the minimums of their rounds, as the disk's writes swing from sample to
// sample; the closing with its backup must also stay under 10 s.

#include "bench/BenchSupport.h"
#include "bench/ClosingSchool.h"
#include "bench/RawAudit.h"
#include "bench/RawBackup.h"
#include "bench/RawSqlite.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "core/util/Clock.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

using namespace quellora;
using namespace quellora::bench;

namespace {

// The last day of the term, when the closing runs.
const QDateTime kClosingTime(QDate(2026, 11, 27), QTime(16, 0));
constexpr int kSchoolDays = 65;
constexpr double kTermFee = 20500.0;

// Learners spread over the whole ladder, so some graduate; two fee lines a grade for the term
// being closed; the term's bill and two payments, twelve marks and the register of every school
// day of the term for each learner; a pass out for one learner in fifty.
bool seed(DatabaseManager *dbm, const QStringList &ladder, int learners) {
    QSqlDatabase db = dbm->database();
    SchoolSeeder seeder(db);
    for (int id = 1; id <= learners; ++id) {
        Learner learner = schoolLearner(id);
        learner.grade = ladder.at(id % ladder.size());
        if (!seeder.addLearner(learner)) return false;
    }
    for (const QString &grade : ladder)
        if (!seeder.addClass(grade, QStringLiteral("East"))) return false;
    QSqlQuery line(db);
    line.prepare(
        QStringLiteral("INSERT INTO fee_structures (grade_level, term, academic_year, votehead, amount) "
                       "VALUES (?, ?, ?, ?, ?)"));
    for (const QString &grade : ladder)
        for (const auto &[votehead, amount] :
             {std::pair{"Tuition", 18000.0}, std::pair{"Activity", 2500.0}}) {
            for (const QVariant &value :
                 QVariantList{grade, kSourceTerm, kSourceYear, QLatin1String(votehead), amount})
                line.addBindValue(value);
            if (!line.exec()) return false;
        }
    for (int id = 1; id <= learners; ++id)
        if (!addClosedTermWork(seeder, id, kTermFee)) return false;
    QSqlQuery query(db);
    if (!query.exec(
            QStringLiteral("CREATE TEMP TABLE bench_days (n INTEGER PRIMARY KEY, day TEXT NOT NULL)")) ||
        !query.prepare(QStringLiteral("INSERT INTO bench_days (n, day) VALUES (?, ?)")))
        return false;
    int n = 0;
    for (QDate day = kClosingTime.date(); n < kSchoolDays; day = day.addDays(-1)) {
        if (day.dayOfWeek() > 5) continue;
        query.addBindValue(n++);
        query.addBindValue(day.toString(Qt::ISODate));
        if (!query.exec()) return false;
    }
    QSqlQuery bulk(db);
    if (!bulk.exec(QStringLiteral(
            "INSERT INTO attendance (student_id, att_date, status, remarks) SELECT s.id, d.day, CASE "
            "(s.id * 7 + d.n) % 20 WHEN 0 THEN 'Absent' WHEN 1 THEN 'Late' ELSE 'Present' END, '' FROM "
            "bench_days d CROSS JOIN students s")) ||
        !bulk.exec(QStringLiteral("DROP TABLE bench_days")))
        return false;
    QSqlQuery passes(db);
    if (!passes.exec(QStringLiteral(
            "INSERT INTO gate_passes (student_id, admission_no, student_name, grade_level, stream, "
            "pass_type, "
            "reason, authorized_by, departure_time, expected_return_time, status, created_at) SELECT id, "
            "admission_no, full_name, grade_level, stream, 'Home', 'Visit', 'Principal', '2026-11-20 08:00', "
            "'2026-11-22 17:00', 'ACTIVE', '2026-11-20' FROM students WHERE id % 50 = 0")))
        return false;
    return seeder.commit() && dbm->setSetting(QStringLiteral("academic_year"), kSourceYear) &&
           dbm->setSetting(QStringLiteral("current_term"), kSourceTerm) && analyzeSchool(db);
}

// The closing's work done plainly on the connection's raw handle: the same reads and writes,
// each statement prepared once, the ladder looked up in a hash, one transaction.
class PlainClosing {
public:
    PlainClosing(sqlite3 *db, const QStringList &ladder)
        : m_db(db), m_period(db, QStringLiteral("SELECT key, value FROM school_settings WHERE key IN "
                                                "('academic_year', 'current_term')")),
          m_passes(db, QStringLiteral("UPDATE gate_passes SET status = 'RETURNED', actual_return_time = ? "
                                      "WHERE status = 'ACTIVE'")),
          m_file(db, QStringLiteral("INSERT OR IGNORE INTO learner_class_history (student_id, academic_year, "
                                    "term, grade_level, stream, recorded_at) SELECT id, ?, ?, grade_level, "
                                    "stream, ? FROM students WHERE status = 'Active'")),
          m_learners(db, QStringLiteral("SELECT id, grade_level FROM students WHERE status = 'Active' ORDER "
                                        "BY admission_no")),
          m_promote(db, QStringLiteral("UPDATE students SET grade_level = ? WHERE id = ?")),
          m_graduate(db, QStringLiteral("UPDATE students SET status = 'Graduated' WHERE id = ?")),
          m_classes(db, QStringLiteral("UPDATE classes_and_streams SET academic_year = ?")),
          m_setting(db,
                    QStringLiteral("INSERT INTO school_settings (key, value) VALUES (?, ?) ON CONFLICT(key) "
                                   "DO UPDATE SET value = excluded.value")),
          m_lines(db, QStringLiteral("SELECT grade_level, term, academic_year, votehead, amount FROM "
                                     "fee_structures ORDER BY grade_level, term, votehead")),
          m_addLine(db, QStringLiteral("INSERT INTO fee_structures (grade_level, term, academic_year, "
                                       "votehead, amount) VALUES (?, ?, ?, ?, ?)")),
          m_total(db,
                  QStringLiteral("SELECT TOTAL(ROUND(amount * 100)) FROM fee_structures WHERE grade_level "
                                 "= ? AND term = ? AND academic_year = ?")),
          m_billed(db,
                   QStringLiteral("SELECT s.id, s.admission_no, (SELECT TOTAL(ROUND(f.amount * 100)) FROM "
                                  "fee_transactions f WHERE f.tx_type = 'INVOICE' AND f.reference_code = "
                                  "?1 || s.admission_no AND f.student_id = s.id AND f.term = ?2 AND "
                                  "f.academic_year = ?3) FROM students s WHERE s.status = 'Active' AND "
                                  "s.grade_level = ?4 ORDER BY s.admission_no")),
          m_nextId(db, QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM fee_transactions")),
          m_invoice(db,
                    QStringLiteral("INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, "
                                   "payment_method, reference_code, amount, term, academic_year, tx_date, "
                                   "recorded_by) VALUES (?, ?, 'INVOICE', ?, 'Invoice', ?, ?, ?, ?, ?, "
                                   "?)")),
          m_byGrade(db, QStringLiteral("SELECT grade_level, COUNT(*) FROM students WHERE status = 'Active' "
                                       "GROUP BY grade_level")),
          m_audit(db, benchPrincipal().username) {
        for (qsizetype step = 0; step < ladder.size(); ++step)
            m_next.insert(ladder.at(step), step + 1 < ladder.size() ? ladder.at(step + 1) : QString());
    }

    bool ok() const {
        return m_period.ok() && m_passes.ok() && m_file.ok() && m_learners.ok() && m_promote.ok() &&
               m_graduate.ok() && m_classes.ok() && m_setting.ok() && m_lines.ok() && m_addLine.ok() &&
               m_total.ok() && m_billed.ok() && m_nextId.ok() && m_invoice.ok() && m_byGrade.ok() &&
               m_audit.ok();
    }

    // The learners invoiced, or -1 when a statement failed.
    int close() {
        if (!rawExec(m_db, "BEGIN IMMEDIATE")) return -1;
        const int invoiced = closeInTransaction();
        return rawExec(m_db, invoiced >= 0 ? "COMMIT" : "ROLLBACK") ? invoiced : -1;
    }

private:
    int closeInTransaction() {
        const QString now = kClosingTime.toString(Qt::ISODate);
        if (m_period.run(RawValues::QtValues) < 0 ||
            m_passes.bind(1, kClosingTime.toString(QStringLiteral("yyyy-MM-dd HH:mm"))).run() < 0)
            return -1;
        const int returned = sqlite3_changes(m_db);
        if (m_file.bind(1, kSourceYear).bind(2, kSourceTerm).bind(3, now).run() < 0) return -1;
        struct Step {
            qint64 id;
            QString grade;
        };
        QList<Step> learners;
        if (m_learners.each([&](sqlite3_stmt *row) {
                learners.append({sqlite3_column_int64(row, 0), text(row, 1)});
            }) < 0)
            return -1;
        int promoted = 0;
        int graduated = 0;
        for (const Step &learner : std::as_const(learners)) {
            const auto next = m_next.constFind(learner.grade);
            if (next == m_next.constEnd()) continue;
            if (next->isEmpty()) {
                if (m_graduate.bind(1, learner.id).run() < 0) return -1;
                ++graduated;
            } else {
                if (m_promote.bind(1, *next).bind(2, learner.id).run() < 0) return -1;
                ++promoted;
            }
        }
        if (m_classes.bind(1, kTargetYear).run() < 0) return -1;
        for (const auto &[key, value] :
             {std::pair{"academic_year", kTargetYear}, std::pair{"current_term", kTargetTerm},
              std::pair{"last_period_closed_at", now}})
            if (m_setting.bind(1, QLatin1String(key)).bind(2, value).run() < 0) return -1;

        // The source term's lines carried into the target term, which has none yet; the grades
        // billed are those the target term's lines name.
        struct Line {
            QString grade, term, year, votehead;
            double amount;
        };
        QList<Line> lines;
        if (m_lines.each([&](sqlite3_stmt *row) {
                lines.append(
                    {text(row, 0), text(row, 1), text(row, 2), text(row, 3), sqlite3_column_double(row, 4)});
            }) < 0)
            return -1;
        QStringList grades;
        for (const Line &line : std::as_const(lines)) {
            if (line.term != kSourceTerm || line.year != kSourceYear) continue;
            if (m_addLine.bind(1, line.grade)
                    .bind(2, kTargetTerm)
                    .bind(3, kTargetYear)
                    .bind(4, line.votehead)
                    .bind(5, line.amount)
                    .run() < 0)
                return -1;
            if (!grades.contains(line.grade)) grades.append(line.grade);
        }
        const QString prefix = QStringLiteral("BATCH-%1-").arg(QString(kTargetTerm).remove(QLatin1Char(' ')));
        qint64 next = 0;
        if (m_nextId.each([&](sqlite3_stmt *row) { next = sqlite3_column_int64(row, 0); }) < 0) return -1;
        int invoiced = 0;
        for (const QString &grade : std::as_const(grades)) {
            qint64 totalCents = 0;
            if (m_total.bind(1, grade).bind(2, kTargetTerm).bind(3, kTargetYear).each([&](sqlite3_stmt *row) {
                    totalCents = qint64(sqlite3_column_double(row, 0));
                }) < 0)
                return -1;
            struct Billed {
                qint64 id;
                QString admission;
                qint64 cents;
            };
            QList<Billed> billed;
            if (m_billed.bind(1, prefix)
                    .bind(2, kTargetTerm)
                    .bind(3, kTargetYear)
                    .bind(4, grade)
                    .each([&](sqlite3_stmt *row) {
                        billed.append({sqlite3_column_int64(row, 0), text(row, 1),
                                       qint64(sqlite3_column_double(row, 2))});
                    }) < 0)
                return -1;
            for (const Billed &learner : std::as_const(billed)) {
                if (learner.cents >= totalCents) continue;
                const bool difference = learner.cents > 0;
                const double amount = double(totalCents - learner.cents) / 100.0;
                const QString receipt =
                    QStringLiteral("INV-%1-%2").arg(kSourceYear).arg(next++, 4, 10, QLatin1Char('0'));
                const QString votehead = difference
                                             ? QStringLiteral("Term 1 Consolidated Fee Invoice (difference)")
                                             : QStringLiteral("Term 1 Consolidated Fee Invoice");
                if (m_invoice.bind(1, receipt)
                            .bind(2, learner.id)
                            .bind(3, votehead)
                            .bind(4, prefix + learner.admission)
                            .bind(5, amount)
                            .bind(6, kTargetTerm)
                            .bind(7, kTargetYear)
                            .bind(8, kClosingTime.date().toString(Qt::ISODate))
                            .bind(9, benchPrincipal().fullName)
                            .run() < 0 ||
                    !m_audit.append(
                        QStringLiteral("FINANCE_INVOICE"),
                        QStringLiteral("%1 KES %2 (Invoice)").arg(receipt, QString::number(amount, 'f', 2))))
                    return -1;
                ++invoiced;
            }
        }
        if (m_byGrade.run(RawValues::QtValues) < 0) return -1;
        const bool audited = m_audit.append(
            QStringLiteral("PERIOD_CLOSED"),
            QStringLiteral("Closed Term 3 2026 -> Term 1 2027 | Promoted: %1 | Graduated: %2 | "
                           "Invoices: %3 | Gate passes closed: %4")
                .arg(promoted)
                .arg(graduated)
                .arg(invoiced)
                .arg(returned));
        return audited ? invoiced : -1;
    }

    static QString text(sqlite3_stmt *row, int column) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(row, column)),
                                 sqlite3_column_bytes(row, column));
    }

    sqlite3 *m_db;
    RawStatement m_period, m_passes, m_file, m_learners, m_promote, m_graduate, m_classes, m_setting, m_lines,
        m_addLine, m_total, m_billed, m_nextId, m_invoice, m_byGrade;
    RawAuditChain m_audit;
    QHash<QString, QString> m_next;
};

// The safety backup done plainly on the connection's raw handle: SQLite's snapshot of the open
// file beside it (through a page cache held to a few megabytes, as the program holds it while
// the snapshot streams the file, and given back after), the backup recorded in the settings and
// the audit trail in a transaction that commits once the sealed file is on the disk, as the
// program records its own, and the format's key derivation and AES-256-GCM over the snapshot
// into the backup.
bool plainSafetyBackup(sqlite3 *db, const QString &snapshot, const QString &target) {
    RawStatement vacuum(db, QStringLiteral("VACUUM INTO ?"));
    RawStatement setting(db, QStringLiteral("INSERT INTO school_settings (key, value) VALUES (?, ?) ON "
                                            "CONFLICT(key) DO UPDATE SET value = excluded.value"));
    RawAuditChain audit(db, benchPrincipal().username);
    const QByteArray wholeCache =
        QByteArray("PRAGMA cache_size = -") + QByteArray::number(DatabaseManager::kPageCacheKiB);
    const bool snapshotTaken =
        rawExec(db, "PRAGMA cache_size = -8192") && vacuum.bind(1, snapshot).run() >= 0;
    const bool sealed =
        rawExec(db, wholeCache.constData()) && snapshotTaken && rawExec(db, "BEGIN IMMEDIATE") &&
        setting.bind(1, QStringLiteral("last_backup_at")).bind(2, kClosingTime.toString(Qt::ISODate)).run() >=
            0 &&
        setting.bind(1, QStringLiteral("last_backup_path")).bind(2, target).run() >= 0 &&
        audit.append(
            QStringLiteral("DB_BACKUP"),
            QStringLiteral("Created encrypted school backup: %1").arg(QFileInfo(target).fileName())) &&
        bareSeal(snapshot, target, true, QString());
    const bool recorded = rawExec(db, sealed ? "COMMIT" : "ROLLBACK") && sealed;
    QFile::remove(snapshot);
    return recorded;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    nameBenchApplication();
    const int learners = intArgument(argc, argv, 1, 2000);
    const int rounds = std::max(5, intArgument(argc, argv, 2, 5));
    Report report(QStringLiteral("period_closing"));

    QTemporaryDir dir;
    const QString school = dir.filePath(QStringLiteral("school.sqlite3"));
    const QString start = dir.filePath(QStringLiteral("start.sqlite3"));
    const QString backup = dir.filePath(QStringLiteral("SafetyBackup_Before_Term1_2027.qlabackup"));
    auto *dbm = DatabaseManager::instance();
    const QStringList ladder = CurriculumRegistry::instance()->gradeLevelsFor(QStringLiteral("kenyan_cbc"));
    Clock::pin(kClosingTime);
    if (learners < 1 || !dbm->openDatabase(school) || !seed(dbm, ladder, learners)) {
        report.note(QStringLiteral("cannot create the bench database"));
        return 1;
    }
    dbm->closeDatabase();
    if (!QFile::copy(school, start)) {
        report.note(QStringLiteral("cannot keep the starting file"));
        return 1;
    }
    report.note(
        QStringLiteral("school of %1 learners, %2 MB").arg(learners).arg(QFileInfo(start).size() >> 20));
    // Every sample starts from the same file, put back untimed, with no backup of an earlier
    // sample beside it.
    const auto fromStart = [&] {
        dbm->closeDatabase();
        for (const QString &file :
             QDir(dir.path()).entryList({QStringLiteral("SafetyBackup_*")}, QDir::Files))
            QFile::remove(dir.filePath(file));
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(school + suffix);
        const bool ready = QFile::copy(start, school) && dbm->openDatabase(school);
        dbm->setCurrentUser(benchPrincipal());
        return ready;
    };

    PeriodCloseOptions options = termClosingOptions(QString());
    bool allWritten = true;
    int plainInvoiced = 0;
    PeriodCloseResult last;
    const auto sampleBoth = [&](int round, Paired &paired, bool withBackup) {
        options.pre_close_backup_path = withBackup ? backup : QString();
        inTurn(
            round + 1,
            [&] {
                allWritten = fromStart() && allWritten;
                sqlite3 *raw = sqliteHandle(dbm->database());
                PlainClosing plain(raw, ladder);
                const double ms = elapsedMs([&] {
                    allWritten =
                        plain.ok() &&
                        (!withBackup ||
                         plainSafetyBackup(raw, dir.filePath(QStringLiteral("snapshot.sqlite3")), backup)) &&
                        allWritten;
                    plainInvoiced = plain.close();
                });
                allWritten = plainInvoiced >= 0 && allWritten;
                if (round >= 0) paired.anchor.ms.push_back(ms);
            },
            [&] {
                allWritten = fromStart() && allWritten;
                PeriodCloseResult result;
                QString error;
                const double ms = elapsedMs(
                    [&] { allWritten = dbm->closeAcademicPeriod(options, &result, &error) && allWritten; });
                if (!error.isEmpty()) report.note(error);
                last = result;
                if (round >= 0) paired.path.ms.push_back(ms);
            });
    };
    // An untimed round of each first.
    Paired closing;
    for (int round = -1; round < rounds; ++round)
        sampleBoth(round, closing, false);
    // Every learner is on the ladder: each one promoted is invoiced, the others graduate.
    if (!allWritten || last.promoted + last.graduated != learners ||
        last.invoices_generated != last.promoted || plainInvoiced != last.invoices_generated) {
        report.note(QStringLiteral("the closing or its plain work did not write every row"));
        return 1;
    }
    Paired withBackup;
    for (int round = -1; round < rounds; ++round)
        sampleBoth(round, withBackup, true);
    if (!allWritten || last.safety_backup_path != backup || plainInvoiced != last.invoices_generated) {
        report.note(QStringLiteral("the closing with its backup, or its plain work, failed"));
        return 1;
    }
    dbm->closeDatabase();

    report.compare(
        QStringLiteral("closing a term of %1 learners, filed, promoted and invoiced").arg(learners),
        QStringLiteral("the same reads and writes done plainly, one transaction"), closing,
        Goal::ratioAtMost(2.0).onMinimums());
    report.compare(QStringLiteral("closing with its safety backup, %1 learners").arg(learners),
                   QStringLiteral("the same done plainly with a plain backup"), withBackup,
                   Goal::underMs(10000.0).andRatioAtMost(1.5).onMinimums());
    return report.exitCode();
}
