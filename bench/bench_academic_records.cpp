// The learner register and mark saving on a generated school of 2,000 learners and 60,000 fee
// rows, each against the same work done by raw SQLite on the same connection: the full
// register read with every balance computed, the one-learner read that pages use per action,
// and saving marks (each with its graded row and audit entry).

#include "bench/BenchSupport.h"
#include "bench/RawAudit.h"
#include "bench/RawSqlite.h"
#include "core/academics/AcademicRecords.h"
#include "core/database/DatabaseManager.h"

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace quellora;
using namespace quellora::bench;

// Seeds a throwaway school, then times three jobs in turn, each raw SQLite against the program:
// the full register, single lookups and mark saving. The optional arguments set the learner and
// fee row counts. The order matters, since the single lookup is later judged against the full
// read's samples, and the marks are written only after both reads are timed.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    nameBenchApplication();
    const int learners = intArgument(argc, argv, 1, 2000);
    const int feeRows = intArgument(argc, argv, 2, 60000);
    Report report(QStringLiteral("academic_records"));

    QTemporaryDir dir;
    auto *dbm = DatabaseManager::instance();
    // The learner count is checked first because it is the divisor in every later modulo; zero
    // would divide by zero. The short circuit also means no database is opened for a bad count.
    if (learners < 1 || !dbm->openDatabase(dir.filePath(QStringLiteral("school.sqlite3")))) {
        report.note(QStringLiteral("cannot create the bench database"));
        return 1;
    }
    {
        SchoolSeeder seeder(dbm->database());
        const QStringList streams = {QStringLiteral("East"), QStringLiteral("West"), QStringLiteral("North")};
        // Ids run from 1 to the learner count without gaps, which the lookups and marks below rely
        // on. Learner 2000 gets Grade 3 (2000 % 9 is 2) and North (2000 % 3 is 2). As 9 is a
        // multiple of 3, all learners of one grade share a stream.
        for (int id = 1; id <= learners; ++id)
            seeder.addLearner({.id = id,
                               .admissionNo = QStringLiteral("ADM-%1").arg(id, 5, 10, QLatin1Char('0')),
                               .fullName = QStringLiteral("Learner %1").arg(id),
                               .grade = QStringLiteral("Grade %1").arg(1 + id % 9),
                               .stream = streams.at(id % 3)});
        seeder.addFeeLedger(feeRows, learners);
        seeder.commit();
        analyzeSchool(dbm->database());
    }
    report.note(QStringLiteral("school: %1 learners, %2 fee rows").arg(learners).arg(feeRows));
    // Marks are recorded by a role that records them.
    UserRecord head;
    head.username = QStringLiteral("head");
    head.fullName = QStringLiteral("Head Teacher");
    head.role = QStringLiteral("Principal");
    dbm->setCurrentUser(head);
    sqlite3 *raw = sqliteHandle(dbm->database());

    // The shared statement has to end inside its WHERE clause: here an ORDER BY follows it, and
    // the one-learner read below appends an AND condition.
    RawStatement wholeRegister(raw, registerStatement() + QStringLiteral(" ORDER BY s.admission_no ASC"));
    int listed = 0;
    const Paired full = interleave(
        9, [&] { wholeRegister.run(); },
        [&] { listed = int(dbm->fetchStudents(QString(), QString(), QString()).value().size()); });
    report.compare(QStringLiteral("fetchStudents, no filter (%1 rows)").arg(listed),
                   QStringLiteral("raw SQLite, the same statement"), full, Goal::underMs(60.0));

    const int lookups = 500;
    RawStatement oneLearner(raw, registerStatement() + QStringLiteral(" AND s.id = ?"));
    int found = 0;
    // A sample is 500 lookups, too short to time singly, so the figures are brought down to one
    // lookup before they are set against a whole register read.
    const Paired one =
        perItem(interleave(
                    7,
                    [&] {
                        // Stepping by 37 scatters the reads instead of walking neighbouring rows,
                        // and the modulo keeps ids within 1 to the learner count. With 2000
                        // learners, i = 55 gives 2035 % 2000 + 1 = 36, and the 500 ids are all
                        // different.
                        for (int i = 0; i < lookups; ++i)
                            oneLearner.bind(1, qint64(1 + (i * 37) % learners)).run();
                    },
                    [&] {
                        for (int i = 0; i < lookups; ++i)
                            found += dbm->fetchStudentById(1 + (i * 37) % learners).value().id > 0 ? 1 : 0;
                    }),
                lookups);
    report.compare(QStringLiteral("fetchStudentById"), QStringLiteral("raw SQLite, the same statement"), one,
                   Goal::none());
    // At least twenty times faster than the full read: a ratio of at most one twentieth.
    report.compare(QStringLiteral("fetchStudentById against the full read"), QStringLiteral("fetchStudents"),
                   Paired{full.path, one.path}, Goal::ratioAtMost(0.05));

    // The bare form of a saved mark: its row and its chained audit entry, in one transaction.
    const int marks = 500;
    // The grade columns are constants whatever the score, so the anchor pays for storing a graded
    // row but not for working out the grade.
    RawStatement markRow(
        raw,
        QStringLiteral("INSERT INTO assessments (student_id, curriculum_id, subject, term, academic_year, "
                       "exam_type, score, rubric_level, points, points_real, competency_summary, "
                       "teacher_remarks, assessed_at) VALUES (?, 'kenyan_cbc', ?, 'Term 1', '2026', "
                       "'End-Term Assessment', ?, 'ME1', 6, 6.0, '', '', '2026-03-01')"));
    RawAuditChain auditRow(raw, benchPrincipal().username);
    if (!holdNumberedSubjects(dbm->database(), 12)) return 1;
    // Both sides advance the same serial, so neither repeats the other's marks. With 2000 learners
    // and 12 subjects, a learner and subject pair comes round again only after 6000 serials.
    int serial = 0, saved = 0;
    const Paired saves = interleave(
        5,
        [&] {
            for (int i = 0; i < marks; ++i, ++serial) {
                // Each mark gets its own transaction, so the anchor pays for one commit per mark;
                // a single transaction around the batch would make it far cheaper.
                rawExec(raw, "BEGIN IMMEDIATE");
                markRow.bind(1, qint64(1 + serial % learners))
                    .bind(2, QStringLiteral("Subject %1").arg(serial % 12))
                    .bind(3, double((serial * 13) % 101))
                    .run();
                auditRow.append(QStringLiteral("RAW_MARK"), QStringLiteral("mark %1").arg(serial));
                rawExec(raw, "COMMIT");
            }
        },
        [&] {
            for (int i = 0; i < marks; ++i, ++serial) {
                AssessmentRecord mark;
                mark.student_id = 1 + serial % learners;
                mark.subject = QStringLiteral("Subject %1").arg(serial % 12);
                mark.score = double((serial * 13) % 101);
                mark.term = QStringLiteral("Term 1");
                saved += dbm->saveAssessment(mark) ? 1 : 0;
            }
        });
    report.compare(QStringLiteral("saveAssessment, %1 marks a sample").arg(marks),
                   QStringLiteral("raw SQLite: the row and its chained audit entry in one transaction"),
                   saves, Goal::shownAsRate(marks, QStringLiteral("marks")));
    dbm->closeDatabase();
    // Lookups that find nobody or saves that are all refused could look fast, so the run fails
    // unless at least one of each succeeded, whatever the goals say.
    return found > 0 && saved > 0 ? report.exitCode() : 1;
}
