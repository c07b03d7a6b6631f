// Closing a term on the 2,000-learner benchmark school: every learner promoted (or graduated)
// on the ladder, the classes moved, the passes returned, the term's fee lines carried forward
// and every learner invoiced, with the audit entries, in one transaction. Timed apart from its
// safety backup against raw statements writing the same rows with their chained audit
// entries in one transaction, the two in alternating rounds, each from the same starting file.
// The closing with its backup must stay under 10 s.

#include "bench/BenchSupport.h"
#include "bench/RawAudit.h"
#include "bench/RawSqlite.h"
#include "core/backup/PeriodClose.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "core/security/Vault.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

using namespace quellora;
using namespace quellora::bench;

namespace {

const QString kSourceTerm = QStringLiteral("Term 3");
const QString kTargetTerm = QStringLiteral("Term 1");
const QString kSourceYear = QStringLiteral("2026");
const QString kTargetYear = QStringLiteral("2027");

// Learners spread over the whole ladder, so some graduate; two fee lines a grade for the term
// being closed; a pass out for one learner in fifty.
bool seed(DatabaseManager *dbm, const QStringList &ladder, int learners) {
    SchoolSeeder seeder(dbm->database());
    for (int id = 1; id <= learners; ++id) {
        Learner learner = schoolLearner(id);
        learner.grade = ladder.at(id % ladder.size());
        if (!seeder.addLearner(learner)) return false;
    }
    for (const QString &grade : ladder)
        if (!seeder.addClass(grade, QStringLiteral("East"))) return false;
    QSqlQuery line(dbm->database());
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
    QSqlQuery passes(dbm->database());
    if (!passes.exec(QStringLiteral(
            "INSERT INTO gate_passes (student_id, admission_no, student_name, grade_level, stream, "
            "pass_type, "
            "reason, authorized_by, departure_time, expected_return_time, status, created_at) SELECT id, "
            "admission_no, full_name, grade_level, stream, 'Home', 'Visit', 'Principal', '2026-11-20 08:00', "
            "'2026-11-22 17:00', 'ACTIVE', '2026-11-20' FROM students WHERE id % 50 = 0")))
        return false;
    return seeder.commit() && dbm->setSetting(QStringLiteral("academic_year"), kSourceYear) &&
           dbm->setSetting(QStringLiteral("current_term"), kSourceTerm);
}

// The closing's rows written bare: the same statements, each prepared once, the ladder looked
// up in a hash, one invoice and chained audit entry a learner, one transaction.
class RawClosing {
public:
    RawClosing(sqlite3 *db, const QStringList &ladder)
        : m_db(db),
          m_passes(db, QStringLiteral("UPDATE gate_passes SET status = 'RETURNED', actual_return_time "
                                      "= '2026-12-01 10:00' WHERE status = 'ACTIVE'")),
          m_learners(db, QStringLiteral("SELECT id, admission_no, grade_level FROM students WHERE status = "
                                        "'Active' ORDER BY admission_no")),
          m_promote(db, QStringLiteral("UPDATE students SET grade_level = ? WHERE id = ?")),
          m_graduate(db, QStringLiteral("UPDATE students SET status = 'Graduated' WHERE id = ?")),
          m_classes(db, QStringLiteral("UPDATE classes_and_streams SET academic_year = ?")),
          m_setting(db,
                    QStringLiteral("INSERT INTO school_settings (key, value) VALUES (?, ?) ON CONFLICT(key) "
                                   "DO UPDATE SET value = excluded.value")),
          m_copy(db, QStringLiteral(
                         "INSERT INTO fee_structures (grade_level, term, academic_year, votehead, "
                         "amount) SELECT grade_level, ?, ?, votehead, amount FROM fee_structures WHERE "
                         "term = ? AND academic_year = ?")),
          m_invoice(db,
                    QStringLiteral("INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, "
                                   "payment_method, reference_code, amount, term, academic_year, tx_date, "
                                   "recorded_by) VALUES (?, ?, 'INVOICE', 'Term 1 Consolidated Fee "
                                   "Invoice', 'Invoice', ?, 20500.0, 'Term 1', '2027', '2026-12-01', "
                                   "'Bench Principal')")),
          m_audit(db, benchPrincipal().username) {
        for (qsizetype step = 0; step < ladder.size(); ++step)
            m_next.insert(ladder.at(step), step + 1 < ladder.size() ? ladder.at(step + 1) : QString());
    }

    bool ok() const {
        return m_passes.ok() && m_learners.ok() && m_promote.ok() && m_graduate.ok() && m_classes.ok() &&
               m_setting.ok() && m_copy.ok() && m_invoice.ok() && m_audit.ok();
    }

    bool close() {
        if (!rawExec(m_db, "BEGIN IMMEDIATE")) return false;
        struct Row {
            qint64 id;
            QString admission;
            QString grade;
        };
        QList<Row> rows;
        bool written = m_passes.run() == 0 && m_learners.each([&](sqlite3_stmt *row) {
            rows.append({sqlite3_column_int64(row, 0), text(row, 1), text(row, 2)});
        }) >= 0;
        int promoted = 0;
        int graduated = 0;
        for (const Row &row : rows) {
            const auto next = m_next.constFind(row.grade);
            if (next == m_next.constEnd()) continue;
            if (next->isEmpty()) {
                written = written && m_graduate.bind(1, row.id).run() == 0;
                ++graduated;
            } else {
                written = written && m_promote.bind(1, *next).bind(2, row.id).run() == 0;
                ++promoted;
            }
        }
        written = written && m_classes.bind(1, kTargetYear).run() == 0;
        for (const auto &[key, value] :
             {std::pair{"academic_year", kTargetYear}, std::pair{"current_term", kTargetTerm},
              std::pair{"last_period_closed_at", QStringLiteral("2026-12-01T10:00:00")}})
            written = written && m_setting.bind(1, QLatin1String(key)).bind(2, value).run() == 0;
        written = written && m_copy.bind(1, kTargetTerm)
                                     .bind(2, kTargetYear)
                                     .bind(3, kSourceTerm)
                                     .bind(4, kSourceYear)
                                     .run() == 0;
        int invoiced = 0;
        for (const Row &row : rows) {
            if (!written) break;
            const QString receipt = QStringLiteral("RAW-%1").arg(row.id);
            written = m_invoice.bind(1, receipt)
                              .bind(2, row.id)
                              .bind(3, QStringLiteral("BATCH-Term1-") + row.admission)
                              .run() == 0 &&
                      m_audit.append(QStringLiteral("FINANCE_INVOICE"),
                                     QStringLiteral("%1 KES 20500.00 (Invoice)").arg(receipt));
            ++invoiced;
        }
        written =
            written && m_audit.append(QStringLiteral("PERIOD_CLOSED"),
                                      QStringLiteral("Closed Term 3 2026 -> Term 1 2027 | Promoted: %1 | "
                                                     "Graduated: %2 | Invoices: %3 | Gate passes closed: 40")
                                          .arg(promoted)
                                          .arg(graduated)
                                          .arg(invoiced));
        return rawExec(m_db, written ? "COMMIT" : "ROLLBACK") && written;
    }

private:
    static QString text(sqlite3_stmt *row, int column) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(row, column)),
                                 sqlite3_column_bytes(row, column));
    }

    sqlite3 *m_db;
    RawStatement m_passes, m_learners, m_promote, m_graduate, m_classes, m_setting, m_copy, m_invoice;
    RawAuditChain m_audit;
    QHash<QString, QString> m_next;
};

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    nameBenchApplication();
    const int learners = intArgument(argc, argv, 1, 2000);
    const int rounds = intArgument(argc, argv, 2, 5);
    Report report(QStringLiteral("period_closing"));

    QTemporaryDir dir;
    const QString school = dir.filePath(QStringLiteral("school.sqlite3"));
    const QString start = dir.filePath(QStringLiteral("start.sqlite3"));
    auto *dbm = DatabaseManager::instance();
    const QStringList ladder = CurriculumRegistry::instance()->gradeLevelsFor(QStringLiteral("kenyan_cbc"));
    if (learners < 1 || rounds < 1 || !dbm->openDatabase(school) || !seed(dbm, ladder, learners)) {
        report.note(QStringLiteral("cannot create the bench database"));
        return 1;
    }
    dbm->closeDatabase();
    if (!QFile::copy(school, start)) {
        report.note(QStringLiteral("cannot keep the starting file"));
        return 1;
    }
    // Every sample starts from the same file, put back untimed.
    const auto fromStart = [&] {
        dbm->closeDatabase();
        QFile::remove(school);
        QFile::remove(school + QStringLiteral("-wal"));
        QFile::remove(school + QStringLiteral("-shm"));
        const bool ready = QFile::copy(start, school) && dbm->openDatabase(school);
        dbm->setCurrentUser(benchPrincipal());
        return ready;
    };

    PeriodCloseOptions options;
    options.target_year = kTargetYear;
    options.target_term = kTargetTerm;
    options.promote_classes = true;
    options.batch_invoice_new_term = true;
    options.close_active_gate_passes = true;
    bool allWritten = true;
    PeriodCloseResult last;
    Paired closing;
    for (int round = -1; round < rounds; ++round)
        inTurn(
            round + 1,
            [&] {
                allWritten = fromStart() && allWritten;
                RawClosing raw(sqliteHandle(dbm->database()), ladder);
                const double ms = elapsedMs([&] { allWritten = raw.ok() && raw.close() && allWritten; });
                if (round >= 0) closing.anchor.ms.push_back(ms);
            },
            [&] {
                allWritten = fromStart() && allWritten;
                PeriodCloseResult result;
                QString error;
                const double ms = elapsedMs(
                    [&] { allWritten = dbm->closeAcademicPeriod(options, &result, &error) && allWritten; });
                if (!error.isEmpty()) report.note(error);
                last = result;
                if (round >= 0) closing.path.ms.push_back(ms);
            });
    // Every learner is on the ladder: each one promoted is invoiced, the others graduate.
    if (!allWritten || last.promoted + last.graduated != learners ||
        last.invoices_generated != last.promoted) {
        report.note(QStringLiteral("the closing or its anchor did not write every row"));
        return 1;
    }
    report.compare(QStringLiteral("closing a term of %1 learners, promoted and invoiced").arg(learners),
                   QStringLiteral("raw updates and inserts with chained audit entries, one transaction"),
                   closing, Goal::ratioAtMost(5.0));

    // The same closing with its safety backup, as the page runs it, at the format's own key
    // derivation: an absolute bound, as no bare program writes the same backup.
    Samples withBackup;
    for (int round = 0; round < rounds; ++round) {
        allWritten = fromStart() && allWritten;
        options.pre_close_backup_path =
            dir.filePath(QStringLiteral("SafetyBackup_Before_Term1_2027.qlabackup"));
        withBackup.ms.push_back(
            elapsedMs([&] { allWritten = dbm->closeAcademicPeriod(options) && allWritten; }));
    }
    if (!allWritten) {
        report.note(QStringLiteral("the closing with its backup failed"));
        return 1;
    }
    report.value(QStringLiteral("closing with its safety backup, median"), withBackup.median(),
                 QStringLiteral("ms"), 10000.0);
    dbm->closeDatabase();
    return report.exitCode();
}
