// A marks sheet imported into a school of 20,000 learners that holds several years of marks and of
// fee ledger: a 320-row sheet (one class's) and a 50,000-row one (the school's term), each row a
// new mark of the learner's sitting, through the program's import.
//
// The anchor writes the same rows as ffffadee (the program before a mark kept its sitting) wrote
// them, the plainest sound way, through SQLite's own interface on an identical school kept as that
// program kept it (its indexes of marks, no triggers): the register read once with its balances,
// then each row in its own transaction: the session's account and the period read, the learner's
// mark of the sitting looked for by its folded texts, the mark inserted and its audit entry
// chained, the log folded as the import folds it, and the closing entry. Both files are copied
// afresh from the same seeded files before each sample, and the two take turns going first.

#include "bench/BenchSupport.h"
#include "bench/FormerMarkReads.h"
#include "bench/RawAudit.h"
#include "bench/RawSqlite.h"
#include "core/academics/AcademicRecords.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SqliteHandle.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <optional>

using namespace quellora;
using namespace quellora::bench;

namespace {

constexpr int kLearners = 20000;
const QString kTerm = QStringLiteral("Term 2");
const QString kYear = QStringLiteral("2026");
const QString kExamType = QStringLiteral("End Term");

bool seed(const QSqlDatabase &db) {
    // The year before and this year's first term marked; the ledger holds two years more.
    SchoolSeeder seeder(db);
    return addMarkedSchool(seeder, kLearners,
                           {{QStringLiteral("2025"), QStringLiteral("Term 1")},
                            {QStringLiteral("2025"), QStringLiteral("Term 2")},
                            {QStringLiteral("2025"), QStringLiteral("Term 3")},
                            {QStringLiteral("2026"), QStringLiteral("Term 1")}},
                           kExamType) &&
           addLedgerYears(db, kLearners, 2023, 2026, 1) && seeder.commit() &&
           holdCurrentPeriod(db, kYear, kTerm);
}

// A sheet of rows new to their sittings: the learners in register order, a subject after another.
QString sheet(int rows) {
    QString csv = QStringLiteral("AdmissionNo,Subject,Score,Remarks\n");
    const int learners = std::min(rows, kLearners);
    for (int r = 0; r < rows; ++r) {
        const int id = 1 + r % learners;
        csv += QStringLiteral("%1,%2,%3,ok\n")
                   .arg(schoolLearner(id).admissionNo, schoolSubjects().at((r / learners) % 9))
                   .arg((r * 13) % 101);
    }
    return csv;
}

// ffffadee's import of the same sheet, bare: a connection of its own to the former school.
class FormerImport {
public:
    explicit FormerImport(const QString &path) {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("former-import"));
        m_db.setDatabaseName(path);
        m_ok = m_db.open() && registerTextFunctions(m_db);
        m_handle = sqliteHandle(m_db);
        m_ok =
            m_ok && rawExec(m_handle, QStringLiteral("PRAGMA busy_timeout = 5000; PRAGMA synchronous = "
                                                     "NORMAL; PRAGMA foreign_keys = ON; PRAGMA temp_store = "
                                                     "MEMORY; PRAGMA cache_size = -%1")
                                          .arg(DatabaseManager::kPageCacheKiB)
                                          .toUtf8()
                                          .constData());
    }
    ~FormerImport() {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("former-import"));
    }

    // The marks written, or -1 when a statement failed.
    int run(const QList<std::pair<int, QString>> &rows, const QList<double> &scores) {
        if (!m_ok) return -1;
        RawStatement register_(m_handle, registerStatement() + QStringLiteral(" ORDER BY s.admission_no"));
        RawStatement account(
            m_handle, QStringLiteral("SELECT active, role, session_changes FROM users WHERE username = ?"));
        RawStatement period(m_handle, QStringLiteral("SELECT key, value FROM school_settings WHERE key IN "
                                                     "('current_term', 'academic_year')"));
        RawStatement held(m_handle,
                          QStringLiteral("SELECT id FROM assessments WHERE student_id = ? AND term = ? "
                                         "AND academic_year = ? AND quellora_fold(subject) = ? AND "
                                         "quellora_fold(exam_type) = ? ORDER BY id DESC LIMIT 1"));
        RawStatement insert(
            m_handle, QStringLiteral("INSERT INTO assessments (student_id, curriculum_id, subject, term, "
                                     "academic_year, exam_type, score, rubric_level, points, points_real, "
                                     "competency_summary, teacher_remarks, assessed_at) VALUES (?, "
                                     "'kenyan_cbc', ?, ?, ?, ?, ?, 'ME1', 6, 6.0, 'Meets expectations', "
                                     "'ok', '2026-06-01')"));
        RawAuditChain audit(m_handle, benchPrincipal().username);
        if (register_.run(RawValues::QtValues) < 0) return -1;
        account.bind(1, benchPrincipal().username);
        held.bind(2, kTerm).bind(3, kYear).bind(5, kExamType.toCaseFolded());
        insert.bind(3, kTerm).bind(4, kYear).bind(5, kExamType);
        std::optional<SqliteBulkCommits> bulk(std::in_place, m_db);
        int written = 0;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const auto &[id, subject] = rows.at(i);
            held.bind(1, qint64(id)).bind(4, subject.toCaseFolded());
            insert.bind(1, qint64(id)).bind(2, subject).bind(6, scores.at(i));
            if (!rawExec(m_handle, "BEGIN IMMEDIATE") || account.run() < 0 || period.run() < 0 ||
                held.run() < 0 || insert.run() < 0 ||
                !audit.append(QStringLiteral("ASSESSMENT_SAVED"),
                              QStringLiteral("Student #%1 [kenyan_cbc] %2: %3 (ME1)")
                                  .arg(id)
                                  .arg(subject)
                                  .arg(scores.at(i))) ||
                !rawExec(m_handle, "COMMIT"))
                return -1;
            ++written;
        }
        bulk.reset();
        const bool closed =
            rawExec(m_handle, "BEGIN IMMEDIATE") &&
            audit.append(QStringLiteral("MARKS_CSV_IMPORT"),
                         QStringLiteral("Imported %1 assessment mark(s), skipped 0").arg(written)) &&
            rawExec(m_handle, "COMMIT");
        return closed ? written : -1;
    }

private:
    QSqlDatabase m_db;
    sqlite3 *m_handle = nullptr;
    bool m_ok = false;
};

bool replace(const QString &from, const QString &to) {
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(to + suffix);
    return QFile::copy(from, to);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    nameBenchApplication();
    Report report(QStringLiteral("marks_import"));
    QTemporaryDir dir;
    const QString seeded = dir.filePath(QStringLiteral("seeded.sqlite3"));
    const QString formerSeeded = dir.filePath(QStringLiteral("former-seeded.sqlite3"));
    const QString path = dir.filePath(QStringLiteral("school.sqlite3"));
    const QString formerPath = dir.filePath(QStringLiteral("former.sqlite3"));
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!dbm->openDatabase(seeded)) {
        report.note(QStringLiteral("cannot create the school"));
        return 1;
    }
    const UserRecord principal = benchPrincipalOnTheAccounts(dbm->database());
    if (!seed(dbm->database())) {
        report.note(QStringLiteral("cannot seed the school"));
        return 1;
    }
    dbm->closeDatabase();
    if (!former::copyAsFormerlyKept(seeded, formerSeeded)) {
        report.note(QStringLiteral("cannot copy the school as the program before kept it"));
        return 1;
    }
    const int bigRounds = intArgument(argc, argv, 1, 3);
    const int smallRounds = intArgument(argc, argv, 2, 7);
    int failures = 0;
    for (const auto &[sheetRows, rounds] : {std::pair{320, smallRounds}, std::pair{50000, bigRounds}}) {
        const int rows = sheetRows;
        const QString csv = sheet(rows);
        QList<std::pair<int, QString>> cells;
        QList<double> scores;
        const int learners = std::min(rows, kLearners);
        for (int r = 0; r < rows; ++r) {
            cells.append({1 + r % learners, schoolSubjects().at((r / learners) % 9)});
            scores.append(double((r * 13) % 101));
        }
        Paired timed;
        for (int round = 0; round < rounds; ++round) {
            if (!replace(seeded, path) || !replace(formerSeeded, formerPath)) {
                report.note(QStringLiteral("cannot copy the seeded schools"));
                return 1;
            }
            // Each side's file is opened before its timer starts, as a school's is before an import.
            const auto anchor = [&] {
                FormerImport former(formerPath);
                timed.anchor.ms.push_back(elapsedMs([&] { failures += former.run(cells, scores) != rows; }));
            };
            const auto program = [&] {
                if (!dbm->openDatabase(path)) {
                    ++failures;
                    return;
                }
                dbm->setCurrentUser(principal);
                timed.path.ms.push_back(elapsedMs([&] {
                    const CsvImportResult done = dbm->importAssessmentsCsv(csv, kTerm, kYear, kExamType);
                    failures += done.imported != rows || done.skipped != 0;
                }));
                dbm->closeDatabase();
            };
            inTurn(round, anchor, program);
        }
        report.compare(
            QStringLiteral("importAssessmentsCsv, %1 rows at %2 learners").arg(rows).arg(kLearners),
            QStringLiteral("ffffadee's import of the sheet, bare, on its own copy of the school"), timed,
            Goal::ratioAtMost(1.25).onPairs());
    }
    if (failures > 0) {
        report.note(QStringLiteral("%1 imports failed").arg(failures));
        return 1;
    }
    return report.exitCode();
}
