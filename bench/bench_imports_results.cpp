// The bulk academic paths on generated data, each against raw SQLite doing the same rows: the
// learner import of 2,000 rows into an empty register and its closing entry, and the marks import
// of 30,000 rows (each row its own transaction with its chained audit entry, as the imports
// commit), then class results and the school-based assessment return for a 300-learner grade
// among about 430,000 marks (against one raw read of that grade's marks).

#include "bench/BenchSupport.h"
#include "bench/RawAudit.h"
#include "bench/RawSqlite.h"
#include "core/academics/AcademicRecords.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SqliteHandle.h"
#include "core/learners/LearnerRecords.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <optional>

using namespace quellora;
using namespace quellora::bench;

namespace {

// 2,000 learners (300 of them in Grade 1), 12 subjects x 3 exam types x 3 terms x 2 years each.
int fillSchool(DatabaseManager *dbm, int learners, int classSize) {
    SchoolSeeder seeder(dbm->database());
    const QStringList examTypes = {QStringLiteral("Opener Exam"), QStringLiteral("Mid-Term CAT"),
                                   QStringLiteral("End-Term Exam")};
    int marks = 0;
    for (int id = 1; id <= learners; ++id) {
        seeder.addLearner({.id = id,
                           .admissionNo = QStringLiteral("ADM-%1").arg(id, 5, 10, QLatin1Char('0')),
                           .fullName = QStringLiteral("Learner %1").arg(id),
                           .grade = id <= classSize ? QStringLiteral("Grade 1")
                                                    : QStringLiteral("Grade %1").arg(2 + id % 8),
                           .stream = id % 2 ? QStringLiteral("East") : QStringLiteral("West"),
                           .gender = QStringLiteral("Male")});
        for (int year = 2025; year <= 2026; ++year)
            for (int term = 1; term <= 3; ++term)
                for (const QString &type : examTypes)
                    for (int subject = 0; subject < 12; ++subject) {
                        seeder.addMark(
                            {.studentId = id,
                             .subject = QStringLiteral("Subject %1").arg(subject, 2, 10, QLatin1Char('0')),
                             .term = QStringLiteral("Term %1").arg(term),
                             .year = QString::number(year),
                             .examType = type,
                             .score = double((id * 7 + subject * 13 + term) % 101)});
                        ++marks;
                    }
    }
    seeder.commit();
    analyzeSchool(dbm->database());
    return marks;
}

// A fresh file with the production schema for each sample: an import is timed into an empty
// register every time.
class Files {
public:
    QString next() {
        const QString path = m_dir.filePath(QStringLiteral("import-%1.sqlite3").arg(++m_serial));
        DatabaseManager::instance()->openDatabase(path);
        return path;
    }

private:
    QTemporaryDir m_dir;
    int m_serial = 0;
};

// Every row its own transaction: its insert and its audit entry chained to the newest.
class RawRowWriter {
public:
    // lookUp, when given, runs first in each row's transaction, as a writer that must find the
    // row's key free under its own lock does.
    RawRowWriter(sqlite3 *db, const QString &insert, const QString &lookUp = QString())
        : m_db(db), m_insert(db, insert), m_audit(db, benchPrincipal().username) {
        if (!lookUp.isEmpty()) m_lookUp = std::make_unique<RawStatement>(db, lookUp);
    }
    RawStatement &insert() { return m_insert; }
    RawStatement &lookUp() { return *m_lookUp; }
    bool commitRow(const QString &action, const QString &details) {
        return rawExec(m_db, "BEGIN IMMEDIATE") && (!m_lookUp || m_lookUp->run() >= 0) &&
               m_insert.run() >= 0 && m_audit.append(action, details) && rawExec(m_db, "COMMIT");
    }
    // An entry of its own, as an import's closing entry is written.
    bool commitEntry(const QString &action, const QString &details) {
        return rawExec(m_db, "BEGIN IMMEDIATE") && m_audit.append(action, details) && rawExec(m_db, "COMMIT");
    }

private:
    sqlite3 *m_db;
    RawStatement m_insert;
    std::unique_ptr<RawStatement> m_lookUp;
    RawAuditChain m_audit;
};

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    nameBenchApplication();
    const int learnerRows = intArgument(argc, argv, 1, 2000);
    const int markRows = intArgument(argc, argv, 2, 30000);
    Report report(QStringLiteral("imports_results"));
    auto *dbm = DatabaseManager::instance();
    if (learnerRows < 1) return 1;
    // Marks are imported by a role that records them (and learners by one that enrols them).
    UserRecord head;
    head.username = QStringLiteral("head");
    head.fullName = QStringLiteral("Head Teacher");
    head.role = QStringLiteral("Principal");
    dbm->setCurrentUser(head);
    Files files;

    QString learnersCsv = QStringLiteral("AdmissionNo,FullName,Gender,DOB,NEMIS_UPI,GradeLevel,Stream\n");
    for (int i = 1; i <= learnerRows; ++i)
        learnersCsv +=
            QStringLiteral("L-%1,Learner %1,Female,2014-01-01,UPI%1,Grade %2,East\n").arg(i).arg(1 + i % 9);
    int imported = 0;
    // Each sample's file is made before its timer starts; the two kinds take turns going first.
    Paired learners;
    for (int round = 0; round < 5; ++round) {
        const auto rawImport = [&] {
            files.next();
            RawRowWriter writer(
                sqliteHandle(dbm->database()),
                QStringLiteral(
                    "INSERT INTO students (admission_no, full_name, gender, dob, nemis_upi, grade_level, "
                    "stream, pathway, boarding_status, guardian_name, guardian_phone, guardian_email, "
                    "status, created_at, curriculum, curriculum_id) VALUES (?, ?, 'Female', "
                    "'2014-01-01', ?, ?, 'East', '', 'Day', '', '', '', 'Active', '2026-01-01', "
                    "'Kenyan CBC', 'kenyan_cbc')"),
                // Each admission number is looked up in any case under the row's own lock.
                QStringLiteral("SELECT admission_no, full_name FROM students WHERE admission_no = ? COLLATE "
                               "NOCASE AND id <> 0 LIMIT 1"));
            // The log folded as the import folds it: the same settings on both sides.
            std::optional<SqliteBulkCommits> bulk(std::in_place, dbm->database());
            learners.anchor.ms.push_back(elapsedMs([&] {
                for (int i = 1; i <= learnerRows; ++i) {
                    writer.lookUp().bind(1, QStringLiteral("L-%1").arg(i));
                    writer.insert()
                        .bind(1, QStringLiteral("L-%1").arg(i))
                        .bind(2, QStringLiteral("Learner %1").arg(i))
                        .bind(3, QStringLiteral("UPI%1").arg(i))
                        .bind(4, QStringLiteral("Grade %1").arg(1 + i % 9));
                    writer.commitRow(QStringLiteral("STUDENT_IMPORT"), QStringLiteral("Learner %1").arg(i));
                }
                // The import ends with its closing entry, committed once the usual fold interval
                // is back, so that its commit folds the log the rows left; the anchor ends the
                // same way, or its timer would stop with up to 10,000 of its pages still to fold.
                bulk.reset();
                writer.commitEntry(QStringLiteral("STUDENTS_CSV_IMPORT"),
                                   QStringLiteral("Imported %1 learner(s), skipped 0").arg(learnerRows));
            }));
        };
        const auto programImport = [&] {
            files.next();
            learners.path.ms.push_back(
                elapsedMs([&] { imported = dbm->importStudentsCsv(learnersCsv).imported; }));
        };
        inTurn(round, rawImport, programImport);
    }
    report.compare(QStringLiteral("importStudentsCsv, %1 of %2 rows").arg(imported).arg(learnerRows),
                   QStringLiteral("raw SQLite: each row and its chained audit entry in its own transaction, "
                                  "the log folded every 10,000 pages as the import folds it, then the "
                                  "closing entry, whose commit folds the rest"),
                   learners,
                   Goal::shownAsRate(learnerRows, QStringLiteral("rows")).andRatioAtMost(1.25).onMinimums());

    // The marks go to the learners of one imported register, each learner's subjects in turn: a
    // mark of a learner and subject held already would be corrected, not added.
    const auto subjectOf = [learnerRows](int i) { return (i / learnerRows) % 15; };
    QString marksCsv = QStringLiteral("AdmissionNo,Subject,Score,Remarks\n");
    for (int i = 0; i < markRows; ++i)
        marksCsv +=
            QStringLiteral("L-%1,Subject %2,%3,ok\n").arg(1 + i % learnerRows).arg(subjectOf(i)).arg(i % 101);
    Paired marks;
    int markedIn = 0;
    for (int round = 0; round < 3; ++round) {
        files.next();
        dbm->importStudentsCsv(learnersCsv);
        if (!holdNumberedSubjects(dbm->database(), 15)) return 1;
        RawRowWriter writer(
            sqliteHandle(dbm->database()),
            QStringLiteral("INSERT INTO assessments (student_id, curriculum_id, subject, term, "
                           "academic_year, exam_type, score, rubric_level, points, points_real, "
                           "competency_summary, teacher_remarks, assessed_at) VALUES (?, "
                           "'kenyan_cbc', ?, 'Term 1', '2026', 'End-Term Assessment', ?, 'ME1', "
                           "6, 6.0, '', 'ok', '2026-03-01')"));
        const auto rawMarks = [&] {
            marks.anchor.ms.push_back(elapsedMs([&] {
                for (int i = 0; i < markRows; ++i) {
                    writer.insert()
                        .bind(1, qint64(1 + i % learnerRows))
                        .bind(2, QStringLiteral("Subject %1").arg(subjectOf(i)))
                        .bind(3, double(i % 101));
                    writer.commitRow(QStringLiteral("ASSESSMENT_IMPORT"), QStringLiteral("mark %1").arg(i));
                }
            }));
        };
        const auto programMarks = [&] {
            marks.path.ms.push_back(elapsedMs([&] {
                const CsvImportResult done = dbm->importAssessmentsCsv(marksCsv, QStringLiteral("Term 1"),
                                                                       QStringLiteral("2026"), QString());
                markedIn = done.imported + done.updated;
            }));
        };
        inTurn(round, rawMarks, programMarks);
    }
    report.compare(QStringLiteral("importAssessmentsCsv, %1 of %2 marks").arg(markedIn).arg(markRows),
                   QStringLiteral("raw SQLite: each mark and its chained audit entry in its own transaction, "
                                  "the log folded as SQLite does by default"),
                   marks, Goal::rateAtLeast(500, markRows, QStringLiteral("marks")));
    dbm->closeDatabase();

    if (!dbm->openDatabase(files.next())) return 1;
    const int classSize = 300;
    const int stored = fillSchool(dbm, 2000, classSize);
    report.note(
        QStringLiteral("class results: a %1-learner grade among %2 marks").arg(classSize).arg(stored));
    RawStatement gradeMarks(
        sqliteHandle(dbm->database()),
        QStringLiteral("SELECT s.id, s.admission_no, s.full_name, s.stream, a.subject, a.score, "
                       "a.rubric_level, a.points, a.exam_type FROM assessments a JOIN students s "
                       "ON s.id = a.student_id WHERE s.grade_level = 'Grade 1' AND "
                       "s.status = 'Active' AND a.term = 'Term 2' AND a.academic_year = '2026'"));
    int rows = 0;
    const Paired results = interleave(
        5, [&] { gradeMarks.run(); },
        [&] {
            rows = int(dbm->buildClassResults(QStringLiteral("Grade 1"), QString(), QStringLiteral("Term 2"),
                                              QStringLiteral("2026"), QString(), QString())
                           .value()
                           .rows.size());
        });
    report.compare(QStringLiteral("buildClassResults, %1 learners").arg(rows),
                   QStringLiteral("raw SQLite: the grade's marks for the term"), results,
                   Goal::underMs(150.0));
    const Paired sba = interleave(
        5, [&] { gradeMarks.run(); },
        [&] {
            dbm->exportSbaCsv(QStringLiteral("Grade 1"), QStringLiteral("Term 2"), QStringLiteral("2026"),
                              QString())
                .value();
        });
    report.compare(QStringLiteral("exportSbaCsv, the same grade"),
                   QStringLiteral("raw SQLite: the grade's marks for the term"), sba, Goal::underMs(300.0));
    dbm->closeDatabase();
    return report.exitCode();
}
