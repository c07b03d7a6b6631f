/*
 * Checks how marks are graded, filed, refused, listed, averaged and deleted, and who may do so.
 * Each test opens its own ScratchDatabase, adds learners and subjects, writes marks through
 * DatabaseManager or its assessments() store, then compares the stored rows and audit entries with
 * what it expects. The signed-in user is shared state in DatabaseManager: init signs in a
 * principal before every test, and the tests of scope and role replace that user and sign out
 * again. Several tests rest on the sitting, meaning one learner's mark for a subject, exam type,
 * term and year, and add doubles by hand as older data held them. createSchema is called a second
 * time wherever a test needs the file's next opening.
 */
#include "AcademicFixture.h"
#include "core/academics/AcademicRecords.h"
#include "core/academics/AssessmentStore.h"
#include "core/academics/ClassRanking.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DataHelpers.h"
#include "core/database/EngineWords.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Clock.h"
#include "core/util/Csv.h"
#include "support/PlainMarkGroups.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <functional>
#include <limits>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Gives one short line a mark, in list order, such as "ADM-2 Science 60". The score is printed to
// six significant digits without trailing zeros, so 60.0 reads as 60.
QStringList markKeys(const QList<AssessmentRecord> &marks) {
    QStringList keys;
    for (const AssessmentRecord &m : marks)
        keys << QStringLiteral("%1 %2 %3").arg(m.admission_no, m.subject, QString::number(m.score));
    return keys;
}

// Every field a list row shows or acts on, so that two lists agree only when their rows do.
QStringList markRows(const QList<AssessmentRecord> &marks) {
    // The order of the marks is kept, so equal results mean the same rows in the same order; the
    // id in front tells apart two marks that otherwise read alike.
    QStringList rows;
    for (const AssessmentRecord &m : marks)
        rows << QStringList{QString::number(m.id),
                            m.admission_no,
                            m.student_name,
                            m.grade_level,
                            m.subject,
                            m.term,
                            QString::number(m.score),
                            m.curriculum_id,
                            QString::number(m.points_real),
                            m.teacher_remarks}
                    .join(u'|');
    return rows;
}

// A cohort's groups as its analysis reads them, a line each: the groups in their order, each
// subject's score counts, and the learners the groups are of.
QStringList groupLines(const MarkGroups &read) {
    // Seventeen significant digits are enough to tell any two different doubles apart, so totals
    // that differ in their last bit give different lines.
    const auto n = [](double value) { return QString::number(value, 'g', 17); };
    QStringList lines;
    for (const MarkGroup &g : read.groups) {
        // value() gives an empty learner when a group's id is missing from the learners, so such a
        // group shows blank names in its line instead of stopping the test.
        const CohortLearner learner = read.learners.value(g.student_id);
        lines << QStringList{QString::number(g.student_id),
                             learner.admission_no,
                             learner.full_name,
                             learner.grade_level,
                             g.subject,
                             g.curriculum_id,
                             QString::number(g.marks),
                             n(g.total),
                             n(g.highest),
                             n(g.lowest),
                             n(g.points)}
                     .join(u'|');
    }
    // These lines start with "score", and the learners' below with "learner", so the three kinds
    // of line cannot be taken for one another.
    for (const MarkScoreCount &count : read.scores)
        lines << u"score|%1|%2|%3"_s.arg(count.subject, n(count.score), QString::number(count.marks));
    // The ids are sorted so that the lines do not depend on the order in which the container gives
    // its keys.
    QList<int> ids = read.learners.keys();
    std::sort(ids.begin(), ids.end());
    for (int id : ids) {
        const CohortLearner &learner = read.learners.value(id);
        lines << QStringList{u"learner"_s,   QString::number(id), learner.admission_no, learner.full_name,
                             learner.gender, learner.grade_level, learner.stream}
                     .join(u'|');
    }
    return lines;
}

// The search as the assessments page applied it to a list read whole.
QList<AssessmentRecord> searched(QList<AssessmentRecord> marks, const QString &search) {
    // The needle is trimmed before the empty test, so a search of nothing but blanks returns the
    // list untouched.
    const QString needle = search.trimmed().toLower();
    if (needle.isEmpty()) return marks;
    // removeIf keeps the remaining marks in order, which the page comparison relies on. A mark
    // stays as soon as one of the five fields contains the needle; the term and the score are not
    // searched.
    marks.removeIf([&needle](const AssessmentRecord &mark) {
        for (const QString *field : {&mark.admission_no, &mark.student_name, &mark.grade_level, &mark.subject,
                                     &mark.teacher_remarks})
            if (field->contains(needle, Qt::CaseInsensitive)) return false;
        return true;
    });
    return marks;
}

// A learner's mark given another exam type (this program's desk saves the mark) or a column of
// it written alone (another program).
bool rewriteMark(const QSqlDatabase &db, const QString &writer, int learner, int id, const QString &column,
                 const QString &text) {
    // The program's road reads the mark, changes its exam type and saves it through the normal
    // writer, so it is checked and keyed like any edit. The column argument plays no part here, so
    // a "program" row must be one that moves the exam type.
    if (writer == u"program"_s) {
        DatabaseManager *dbm = DatabaseManager::instance();
        for (AssessmentRecord held : dbm->fetchAssessments(QString(), QString(), learner).value()) {
            if (held.id != id) continue;
            held.exam_type = text;
            return dbm->saveAssessment(held);
        }
        // Reached when the learner has no mark with that id, so a wrong id fails the caller's
        // check.
        return false;
    }
    // A column name cannot be a bound value, so it is spliced into the statement, while the text
    // and the id are bound. No other column is touched, which leaves any new key to the database
    // file itself.
    QSqlQuery write(db);
    write.prepare(u"UPDATE assessments SET %1 = ? WHERE id = ?"_s.arg(column));
    write.addBindValue(text);
    write.addBindValue(id);
    // An UPDATE that matches nothing still executes, so the row count is checked as well.
    return write.exec() && write.numRowsAffected() == 1;
}

} // namespace

// Most data functions here feed the slot of the same name, which runs once for each row with a
// fresh database.
class AssessmentsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setApplicationIdentity();
        // The pinned day is the date a new mark gets when none is given; defaultsOfANewMark
        // expects 2026-05-20.
        Clock::pin(QDateTime(QDate(2026, 5, 20), QTime(10, 0, 0)));
    }
    void cleanupTestCase() { Clock::unpin(); }
    // Marks are filed by a role that records them, unless a test signs in another.
    void init() { DatabaseManager::instance()->setCurrentUser(userOfRole(u"Principal"_s)); }
    // An empty record signs the user out after each test. Qt Test runs init before the test body
    // opens its ScratchDatabase, so the tests rely on the sign-in outlasting that opening.
    void cleanup() { DatabaseManager::instance()->setCurrentUser(UserRecord()); }

    // Each mark is graded under its own learner's curriculum, whatever the school's primary one is.
    void gradedUnderLearnersCurriculum_data() {
        QTest::addColumn<QString>("curriculumId");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<double>("score");
        // Each grade is one that its curriculum uses, as the test confirms by normalising the
        // pair. Six curricula with six scores make 36 rows, the ends 0 and 100 and a fraction with
        // no short decimal form among them.
        const QList<std::pair<QString, QString>> learners = {
            {u"kenyan_cbc"_s, u"Grade 7"_s},    {u"kenyan_844"_s, u"Form 2"_s},
            {u"american_k12"_s, u"Grade 10"_s}, {u"british_cambridge"_s, u"Year 10"_s},
            {u"waec_west_africa"_s, u"SS 2"_s}, {u"generic"_s, u"Level 3"_s}};
        for (const auto &[id, grade] : learners)
            for (double score : {92.0, 78.5, 66.6667, 45.0, 100.0, 0.0})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(id).arg(score))) << id << grade << score;
    }

    void gradedUnderLearnersCurriculum() {
        QFETCH(QString, curriculumId);
        QFETCH(QString, grade);
        QFETCH(double, score);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        // The learner is the only one in the database, and the curriculum under test is stored on
        // the learner, not set for the school.
        const int id = addLearner(QStringLiteral("ADM-1"), QStringLiteral("Learner"), grade,
                                  QStringLiteral("East"), QStringLiteral("Active"), curriculumId);
        QVERIFY(id > 0);
        QString error;
        // The blanks around the subject are deliberate: the stored mark must lose them, while the
        // audit line checked below keeps them.
        QVERIFY2(dbm->saveAssessment(assessmentMark(id, QStringLiteral(" Mathematics "), score), &error),
                 qPrintable(error));

        CurriculumRegistry *registry = CurriculumRegistry::instance();
        // Guards the row itself: if the grade made the registry choose another curriculum, the
        // expected grade below would be for the wrong scale.
        const QString expectedId = registry->normalizeCurriculumId(curriculumId, grade);
        QCOMPARE(expectedId, curriculumId);
        // The expectation comes from the registry, so this test shows that the writer uses the
        // right scale, not that the scale's own boundaries are right.
        const GradeResult expected = registry->gradeForScore(curriculumId, score);
        const QList<AssessmentRecord> marks = dbm->fetchAssessments(QString(), QString(), 0).value();
        // With empty filters and learner 0 the read takes in every mark, so a size of 1 also shows
        // that nothing extra was stored.
        QCOMPARE(marks.size(), 1);
        const AssessmentRecord &stored = marks.first();
        QCOMPARE(stored.curriculum_id, curriculumId);
        QCOMPARE(stored.subject, QStringLiteral("Mathematics"));
        QCOMPARE(stored.rubric_level, expected.code);
        QCOMPARE(stored.points_real, expected.points);
        // The whole-number points are the real points rounded to the nearest, so 3.7 is stored as
        // 4.
        QCOMPARE(stored.points, int(std::lround(expected.points)));
        QCOMPARE(stored.teacher_remarks, expected.descriptor);
        QCOMPARE(stored.student_name, QStringLiteral("Learner"));
        QCOMPARE(stored.grade_level, grade);
        // The doubled blank after the bracket and the blank before the colon come from the subject
        // as it was typed. The score is written to six significant digits, so 66.6667 appears in
        // full.
        QCOMPARE(lastAuditDetails(QStringLiteral("ASSESSMENT_SAVED")),
                 QStringLiteral("Student #%1 [%2]  Mathematics : %3 (%4)")
                     .arg(id)
                     .arg(curriculumId, QString::number(score, 'g', 6), expected.code));
    }

    // A learner stored before curriculum ids existed is graded under the curriculum its name
    // gives, not under the one its grade would suggest.
    void legacyLearnerGradedByCurriculumName() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int id = addLearner(QStringLiteral("OLD-1"), QStringLiteral("Learner"));
        // Blanking the id by hand leaves the curriculum's name as the only thing on the learner
        // that says which scale applies. The learner's grade is the fixture's default, Grade 7.
        QVERIFY(exec(scratch.db(), QStringLiteral("UPDATE students SET curriculum_id = '', curriculum = "
                                                  "'British Curriculum' WHERE id = %1")
                                       .arg(id)));
        QVERIFY(dbm->saveAssessment(assessmentMark(id, QStringLiteral("Mathematics"), 72.0)));
        // Joining the two columns checks the curriculum and the grade code in one comparison, so a
        // code from the right scale filed under the wrong curriculum also fails.
        QCOMPARE(scalar(scratch.db(), QStringLiteral("SELECT curriculum_id || '/' || rubric_level FROM "
                                                     "assessments"))
                     .toString(),
                 QStringLiteral("british_cambridge/%1")
                     .arg(CurriculumRegistry::instance()
                              ->gradeForScore(QStringLiteral("british_cambridge"), 72.0)
                              .code));
    }

    void defaultsOfANewMark() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        // The settings are changed before the mark is saved, because the writer takes a missing
        // term and year from them at that moment.
        dbm->setSetting(QStringLiteral("current_term"), QStringLiteral("Term 2"));
        dbm->setSetting(QStringLiteral("academic_year"), QStringLiteral("2031"));
        const int id = addLearner(QStringLiteral("ADM-12"), QStringLiteral("Learner"));
        // Nothing but the learner, subject and score is given, so every other column read below
        // was filled in by the writer.
        QVERIFY(dbm->saveAssessment(assessmentMark(id, QStringLiteral("Mathematics"), 78.5)));
        QSqlQuery row(scratch.db());
        QVERIFY(row.exec(
            QStringLiteral("SELECT term, academic_year, exam_type, rubric_level, points, points_real, "
                           "competency_summary, teacher_remarks, assessed_at, curriculum_id, score "
                           "FROM assessments")));
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toString(), QStringLiteral("Term 2"));
        QCOMPARE(row.value(1).toString(), QStringLiteral("2031"));
        QCOMPARE(row.value(2).toString(), QStringLiteral("End-Term Assessment"));
        QCOMPARE(row.value(3).toString(), QStringLiteral("ME1"));
        // Under this curriculum 78.5 earns ME1, worth 6 points; the whole and the real points
        // agree because the value has no fraction.
        QCOMPARE(row.value(4).toInt(), 6);
        QCOMPARE(row.value(5).toDouble(), 6.0);
        const QStringList competencies =
            CurriculumRegistry::instance()->findCurriculum(QStringLiteral("kenyan_cbc")).coreCompetencies;
        // With no summary given, the first three core competencies of the learner's curriculum are
        // stored, joined by commas.
        QCOMPARE(row.value(6).toString(), competencies.mid(0, 3).join(QStringLiteral(", ")));
        QCOMPARE(row.value(7).toString(), QStringLiteral("Very good competency achievement"));
        // The date is the pinned clock's, which shows that the writer asks Clock and not the
        // system's time.
        QCOMPARE(row.value(8).toString(), QStringLiteral("2026-05-20"));
        QCOMPARE(row.value(9).toString(), QStringLiteral("kenyan_cbc"));
        QCOMPARE(row.value(10).toDouble(), 78.5);
        QCOMPARE(lastAuditDetails(QStringLiteral("ASSESSMENT_SAVED")),
                 QStringLiteral("Student #%1 [kenyan_cbc] Mathematics: 78.5 (ME1)").arg(id));

        // Given values win, trimmed; the same mark saved again is refused: a sitting holds one.
        AssessmentRecord given =
            assessmentMark(id, QStringLiteral("Mathematics"), 78.5, QStringLiteral(" Term 3 "));
        // Each text is given with blanks at both ends, and the count below compares the trimmed
        // form exactly, so one value left untrimmed would bring it to 0.
        given.academic_year = QStringLiteral(" 2025 ");
        given.exam_type = QStringLiteral(" CAT 1 ");
        given.teacher_remarks = QStringLiteral(" Keep it up ");
        given.competency_summary = QStringLiteral(" Numeracy ");
        given.assessed_at = QStringLiteral("2026-04-01");
        QVERIFY(dbm->saveAssessment(given));
        // The record still has no id, so the second save asks for a new mark and not for a
        // correction of the first.
        QVERIFY(!dbm->saveAssessment(given));
        // A count of 1 proves two things at once: the given values were stored trimmed, and the
        // refused second save added no row.
        QCOMPARE(
            scalar(scratch.db(), QStringLiteral("SELECT COUNT(*) FROM assessments WHERE term = 'Term 3' AND "
                                                "academic_year = '2025' AND exam_type = 'CAT 1' AND "
                                                "teacher_remarks = 'Keep it up' AND competency_summary = "
                                                "'Numeracy' AND assessed_at = '2026-04-01'"))
                .toInt(),
            1);
    }

    // A sitting holds one mark whoever writes it, checked under the write's own lock: a desk that
    // asked before another desk or a phone filed the sitting stores no second mark. Another exam
    // type is another sitting; an edit may not move a mark onto a held sitting, and a sitting an
    // earlier version filed twice can still have its own marks corrected.
    void aSittingHoldsOneMarkWhoeverWrites() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        // The writer refuses a subject that is neither the school's nor in the learner's
        // curriculum, so the subjects are put in place first; otherwise a refusal below could come
        // from the wrong rule.
        QVERIFY(holdSchoolSubjects(scratch.db(), {u"Mathematics"_s, u"English"_s}));
        DatabaseManager *dbm = DatabaseManager::instance();
        const int id = addLearner(u"ADM-7"_s, u"Amina Hassan"_s, u"Grade 5"_s);
        QVERIFY(id > 0);
        AssessmentRecord maths = assessmentMark(id, u"Mathematics"_s, 61, u"Term 1"_s);
        maths.academic_year = u"2026"_s;
        maths.exam_type = u"CAT 1"_s;
        QVERIFY(dbm->saveAssessment(maths));
        // The mark just saved has the highest id, which is how the tests find a row the writer
        // does not name.
        const int held = scalar(scratch.db(), u"SELECT MAX(id) FROM assessments"_s).toInt();
        // The rows are kept whole, so the comparison after the refusal notices a changed value as
        // well as an added row.
        const QStringList before = tableRows(scratch.db(), u"assessments"_s);
        const int entries = scalar(scratch.db(), u"SELECT COUNT(*) FROM audit_log"_s).toInt();

        AssessmentRecord again = maths;
        // Another case and blanks at the ends still name the sitting CAT 1, and the record has no
        // id, so this is a second mark and is refused.
        again.exam_type = u" cat 1 "_s;
        again.score = 75;
        QString error;
        QVERIFY(!dbm->saveAssessment(again, &error));
        // The sentence quotes the mark already held, 61%, and its own spelling of the exam type,
        // not the 75 or the spelling just typed.
        QCOMPARE(error,
                 u"A mark already exists for this learner in Mathematics, Term 1 2026: 61% (CAT 1). A "
                 "learner holds one mark of a sitting; open that mark to change it. Nothing was saved."_s);
        QCOMPARE(tableRows(scratch.db(), u"assessments"_s), before);
        QCOMPARE(scalar(scratch.db(), u"SELECT COUNT(*) FROM audit_log"_s).toInt(), entries);

        AssessmentRecord english = maths;
        english.subject = u"English"_s;
        // The same exam type in another subject is another sitting, so this one is accepted.
        QVERIFY(dbm->saveAssessment(english));
        const int moved = scalar(scratch.db(), u"SELECT MAX(id) FROM assessments"_s).toInt();
        // Setting the id turns the record into an edit of the English mark, and the new subject
        // would move it onto the Mathematics sitting already held.
        english.id = moved;
        english.subject = u"Mathematics"_s;
        QVERIFY(!dbm->saveAssessment(english, &error));
        QVERIFY2(error.startsWith(u"A mark already exists for this learner in Mathematics"_s),
                 qPrintable(error));
        // The refused edit must leave the row as it was, so the subject is read back from the
        // table and not from the record.
        QCOMPARE(
            scalar(scratch.db(), u"SELECT subject FROM assessments WHERE id = %1"_s.arg(moved)).toString(),
            u"English"_s);

        // Adds a second row to the Mathematics sitting, with 58, in a way the writer would refuse
        // today.
        const int doubled = fileAgainAsAnEarlierVersionDid(scratch.db(), held, 58);
        QVERIFY(doubled > 0);
        // The record still names its own learner, subject, term, year and exam type. Correcting a
        // mark in place is allowed even though a double shares its sitting; otherwise neither of
        // the two could be put right.
        maths.id = held;
        maths.score = 64;
        QVERIFY2(dbm->saveAssessment(maths, &error), qPrintable(error));
        // Reading by id shows that the correction went to the mark named and not to its double.
        QCOMPARE(scalar(scratch.db(), u"SELECT score FROM assessments WHERE id = %1"_s.arg(held)).toDouble(),
                 64.0);
    }

    void fractionalPointsAndUpdate() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(holdSchoolSubjects(scratch.db(), {u"Biology"_s}));
        DatabaseManager *dbm = DatabaseManager::instance();
        // This curriculum is used because its points have fractions, which the whole-number column
        // cannot hold.
        const int id =
            addLearner(QStringLiteral("US-1"), QStringLiteral("Learner"), QStringLiteral("Grade 11"),
                       QStringLiteral("East"), QStringLiteral("Active"), QStringLiteral("american_k12"));
        const GradeResult aMinus =
            CurriculumRegistry::instance()->gradeForScore(QStringLiteral("american_k12"), 91.0);
        // Confirms the registry's grade first, so that the figures 4 and 3.7 below rest on an A-
        // and not on some other grade.
        QCOMPARE(aMinus.code, QStringLiteral("A-"));
        QVERIFY(dbm->saveAssessment(assessmentMark(id, QStringLiteral("Biology"), 91.0)));
        AssessmentRecord stored = dbm->fetchAssessments(QString(), QString(), id).value().first();
        // Both forms of the same points: 3.7 rounded to the nearest whole number is 4, and the
        // exact value is kept beside it.
        QCOMPARE(stored.points, 4);
        QCOMPARE(stored.points_real, 3.7);

        // An update keeps the row and its learner and regrades it.
        const int other = addLearner(QStringLiteral("US-2"), QStringLiteral("Other"));
        // The record came from a read and so has its id, which makes the save an update. The stale
        // code must be worked out again from 55, not stored as handed in.
        stored.score = 55.0;
        stored.rubric_level = QStringLiteral("stale");
        stored.teacher_remarks.clear();
        QVERIFY(dbm->saveAssessment(stored));
        const QList<AssessmentRecord> after = dbm->fetchAssessments(QString(), QString(), 0).value();
        // Still one mark among two learners: the update neither added a row nor gave the mark to
        // the second learner.
        QCOMPARE(after.size(), 1);
        QCOMPARE(after.first().id, stored.id);
        QCOMPARE(after.first().student_id, id);
        QCOMPARE(after.first().rubric_level,
                 CurriculumRegistry::instance()->gradeForScore(QStringLiteral("american_k12"), 55.0).code);
        // The second learner is there only to give the update someone to confuse; the id itself is
        // not needed.
        Q_UNUSED(other);
    }

    void refusedMarksWriteNothing_data() {
        QTest::addColumn<int>("learner"); // 0: the fixture learner, else this id
        QTest::addColumn<QString>("subject");
        QTest::addColumn<double>("score");
        QTest::addColumn<QString>("message"); // "FOREIGN KEY": the driver's text
        QTest::addColumn<QString>("examType");
        // A score that is not a finite number counts as missing and gets this sentence, while a
        // finite one outside 0 to 100 gets the range sentence.
        const QString required = QStringLiteral("Learner, subject, and numeric score (0-100) are required.");
        const QString range = QStringLiteral("Score must be between 0 and 100.");
        QTest::newRow("NaN") << 0 << "Mathematics" << std::numeric_limits<double>::quiet_NaN() << required
                             << QString();
        QTest::newRow("infinity") << 0 << "Mathematics" << std::numeric_limits<double>::infinity() << required
                                  << QString();
        QTest::newRow("above 100") << 0 << "Mathematics" << 105.0 << range << QString();
        QTest::newRow("below 0") << 0 << "Mathematics" << -3.0 << range << QString();
        // Three blanks trim to nothing, so a blank subject is refused as a missing one.
        QTest::newRow("empty subject") << 0 << "   " << 50.0 << required << QString();
        QTest::newRow("a subject the school does not have")
            << 0 << "Mathmatics" << 50.0
            << u"\"Mathmatics\" is not one of the school's subjects. A mark is recorded only under a "
               "subject of the school."_s
            << QString();
        // An exam type stands on every list, broadsheet and card: a pasted page is none.
        QTest::newRow("an exam type of 5,000 characters")
            << 0 << "Mathematics" << 50.0 << u"The exam type can be at most 60 characters long."_s
            << QString(5000, u'E');
        // Since 0 in this column means the fixture's learner, -1 stands for a mark whose learner
        // id really is 0.
        QTest::newRow("learner 0") << -1 << "Mathematics" << 50.0 << "FOREIGN KEY" << QString();
        QTest::newRow("missing learner") << 999 << "Mathematics" << 50.0 << "FOREIGN KEY" << QString();
    }

    void refusedMarksWriteNothing() {
        QFETCH(int, learner);
        QFETCH(QString, subject);
        QFETCH(double, score);
        QFETCH(QString, message);
        QFETCH(QString, examType);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const int id = addLearner(QStringLiteral("ADM-1"), QStringLiteral("Learner"));
        // Decodes the column: 0 becomes the fixture learner's id, -1 becomes 0, and 999 is passed
        // on as an id that no learner in this fresh database has.
        const int studentId = learner == 0 ? id : (learner < 0 ? 0 : learner);
        QString error;
        AssessmentRecord mark = assessmentMark(studentId, subject, score);
        // A null exam type means the row does not test it, so the record keeps what the builder
        // gave it.
        if (!examType.isNull()) mark.exam_type = examType;
        QVERIFY(!DatabaseManager::instance()->saveAssessment(mark, &error));
        // The row's "FOREIGN KEY" is a marker and is not compared as text; what the user must be
        // shown is the engine sentence for a clash.
        if (message == QLatin1String("FOREIGN KEY"))
            QCOMPARE(error, engineSentence(EngineTrouble::Clash));
        else
            QCOMPARE(error, message);
        // A refusal has to leave neither a mark nor an audit entry saying that one was saved.
        QCOMPARE(countTableRows(scratch.db(), QStringLiteral("assessments")).value(), 0);
        QCOMPARE(auditCount(QStringLiteral("ASSESSMENT_SAVED")), 0);
    }

    // A mark is filed under the school's own spelling of one of its subjects, whichever road it
    // came by; a mark stored under a subject the school has since dropped keeps it when edited.
    void markSubjectIsOneOfTheSchools() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int id = addLearner(u"ADM-1"_s, u"Learner"_s);
        QVERIFY(id > 0);
        // One subject is active and one inactive, to show that being in the school's table is not
        // enough to take a new mark.
        QVERIFY(exec(scratch.db(), u"INSERT INTO school_subjects (code, name, department, category, status, "
                                   "created_at) VALUES ('AGR', 'Agriculture & Nutrition', 'Sciences', "
                                   "'Optional', 'Active', '2026-01-05'), ('LAT', 'Latin', 'Languages', "
                                   "'Optional', 'Inactive', '2026-01-05')"_s));
        QString error;
        // Typed with extra blanks and mixed case; the check below expects the school's own
        // "Agriculture & Nutrition" in the row.
        QVERIFY2(dbm->saveAssessment(assessmentMark(id, u"  agriculture & NUTRITION "_s, 60.0), &error),
                 qPrintable(error));
        // A learning area of the learner's curriculum counts though the catalogue does not list it.
        const QStringList areas = CurriculumRegistry::instance()->learningAreasFor(u"kenyan_cbc"_s);
        // An empty list would make first() invalid, so it is ruled out before the area is used.
        QVERIFY(!areas.isEmpty());
        // The area is typed in capitals, and the row must hold the curriculum's own spelling.
        QVERIFY2(dbm->saveAssessment(assessmentMark(id, areas.first().toUpper(), 70.0), &error),
                 qPrintable(error));
        // Latin is known but inactive, and Mathmatics is a misspelling; both are refused with the
        // same sentence, so the two are not told apart for the user.
        for (const QString &refused : {u"Latin"_s, u"Mathmatics"_s}) {
            QVERIFY(!dbm->saveAssessment(assessmentMark(id, refused, 50.0), &error));
            QVERIFY2(error.contains(u"not one of the school's subjects"_s), qPrintable(error));
        }
        // Ordered by id, the rows stand as they were filed; two rows also mean that neither
        // refused subject got in.
        QCOMPARE(queryRows(scratch.db(), u"SELECT subject FROM assessments ORDER BY id"_s),
                 (QStringList{u"Agriculture & Nutrition"_s, areas.first()}));

        // The writer would refuse this, so the mark is moved under the dropped subject directly in
        // the table.
        QVERIFY(exec(scratch.db(), u"UPDATE assessments SET subject = 'Latin' WHERE subject = "
                                   "'Agriculture & Nutrition'"_s));
        const QList<AssessmentRecord> marks = dbm->fetchAssessments(QString(), QString(), id).value();
        const auto latin = std::find_if(marks.cbegin(), marks.cend(),
                                        [](const AssessmentRecord &m) { return m.subject == u"Latin"_s; });
        // Guards the dereference below; without the Latin mark there would be nothing to edit.
        QVERIFY(latin != marks.cend());
        AssessmentRecord kept = *latin;
        // Changing only the score leaves the subject as stored, so the dropped subject does not
        // block the edit.
        kept.score = 65.0;
        QVERIFY2(dbm->saveAssessment(kept, &error), qPrintable(error));
        // The exception covers the stored subject alone: once the edit names another subject, that
        // one has to belong to the school.
        kept.subject = u"Mathmatics"_s;
        QVERIFY(!dbm->saveAssessment(kept, &error));
        // The first mark keeps 65 from the accepted edit and Latin from before the refused one.
        // SQLite writes a real number joined to text with its decimal, hence 65.0.
        QCOMPARE(queryRows(scratch.db(), u"SELECT subject || '|' || score FROM assessments ORDER BY id"_s),
                 (QStringList{u"Latin|65.0"_s, areas.first() + u"|70.0"_s}));
    }

    void listFiltersAndStoredCurriculum() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(holdSchoolSubjects(scratch.db(), {u"Science"_s, u"English"_s, u"Art"_s}));
        DatabaseManager *dbm = DatabaseManager::instance();
        // The admission numbers are chosen for their order: compared as text, ADM-10 comes before
        // ADM-2.
        const int a = addLearner(QStringLiteral("ADM-2"), QStringLiteral("A"), QStringLiteral("Grade 5"));
        const int b = addLearner(QStringLiteral("ADM-10"), QStringLiteral("B"), QStringLiteral("Grade 6"));
        QVERIFY(
            dbm->saveAssessment(assessmentMark(a, QStringLiteral("Science"), 60, QStringLiteral("Term 1"))));
        QVERIFY(
            dbm->saveAssessment(assessmentMark(a, QStringLiteral("English"), 70, QStringLiteral("Term 2"))));
        QVERIFY(dbm->saveAssessment(assessmentMark(b, QStringLiteral("Art"), 80, QStringLiteral("Term 1"))));
        // A legacy row: no curriculum on the mark or on its learner, no real points.
        QVERIFY(exec(scratch.db(),
                     QStringLiteral("UPDATE students SET curriculum_id = '' WHERE id = %1").arg(b)));
        // The learner's curriculum id was blanked just before, so nothing but the reader's
        // fallback can supply one for this mark.
        QVERIFY(
            exec(scratch.db(), QStringLiteral("UPDATE assessments SET curriculum_id = '', points_real = 0.0 "
                                              "WHERE subject = 'Art'")));

        // "All Grades" and "All Terms" filter nothing, and learner 0 means every learner, so all
        // three marks come back, ADM-10 first.
        QCOMPARE(
            markKeys(
                dbm->fetchAssessments(QStringLiteral("All Grades"), QStringLiteral("All Terms"), 0).value()),
            (QStringList{u"ADM-10 Art 80"_s, u"ADM-2 English 70"_s, u"ADM-2 Science 60"_s}));
        // The phrase is matched exactly: in lower case it is taken for a grade's name, no learner
        // is in that grade, and the list is empty.
        QCOMPARE(markKeys(dbm->fetchAssessments(QStringLiteral("all grades"), QString(), 0).value()),
                 QStringList());
        // Both filters apply together: the English mark is of the right grade but of Term 2, and
        // the Art mark is of the right term but of Grade 6.
        QCOMPARE(
            markKeys(dbm->fetchAssessments(QStringLiteral("Grade 5"), QStringLiteral("Term 1"), 0).value()),
            QStringList{u"ADM-2 Science 60"_s});
        // A learner id narrows the list to that learner even though no grade or term is given.
        QCOMPARE(markKeys(dbm->fetchAssessments(QString(), QString(), b).value()),
                 QStringList{u"ADM-10 Art 80"_s});
        const AssessmentRecord legacy = dbm->fetchAssessments(QString(), QString(), b).value().first();
        // The row still holds a blank curriculum; the reader fills in kenyan_cbc as it builds the
        // record.
        QCOMPARE(legacy.curriculum_id, QStringLiteral("kenyan_cbc"));
        // Real points of 0.0 count as not stored, and the whole-number points are given in their
        // place.
        QCOMPARE(legacy.points_real, double(legacy.points));
        // Moving a learner moves the grade filter with them.
        QVERIFY(exec(scratch.db(),
                     QStringLiteral("UPDATE students SET grade_level = 'Grade 6' WHERE id = %1").arg(a)));
        // The grade is read from the learner and not from the mark, so both marks of the moved
        // learner now join the one already in Grade 6.
        QCOMPARE(dbm->fetchAssessments(QStringLiteral("Grade 6"), QString(), 0).value().size(), 3);
    }

    void marksOfATeacher() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(holdSchoolSubjects(scratch.db(), {u"English"_s}));
        DatabaseManager *dbm = DatabaseManager::instance();
        const int a = addLearner(QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("Grade 5"));
        const int b = addLearner(QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("Grade 6"));
        // Two learners with two subjects each give four marks, the number the principal sees at
        // the end.
        for (int id : {a, b}) {
            QVERIFY(dbm->saveAssessment(assessmentMark(id, QStringLiteral("Mathematics"), 50)));
            QVERIFY(dbm->saveAssessment(assessmentMark(id, QStringLiteral("English"), 60)));
        }
        // Gives the second learner's subject another case, which the writer would have put right,
        // so the teacher's read has to match it regardless of case.
        QVERIFY(exec(scratch.db(),
                     QStringLiteral("UPDATE assessments SET subject = 'mathematics' WHERE student_id = %1 "
                                    "AND subject = 'Mathematics'")
                         .arg(b)));
        const int maths =
            addStaff(QStringLiteral("S1"), QStringLiteral("Maths Teacher"), QStringLiteral("maths"));
        // The lesson is in Grade 9, where neither learner is. The marks she sees below therefore
        // come from the subject she teaches and not from the grade of the lesson.
        QVERIFY(addLesson(QStringLiteral("Grade 9"), QStringLiteral("Monday"), QStringLiteral("08:00"),
                          QStringLiteral("Mathematics"), maths));
        // The homeroom is spelt in lower case with a stream, and must still be recognised as the
        // learners' Grade 5.
        addStaff(QStringLiteral("S2"), QStringLiteral("Class Teacher"), QStringLiteral("class5"),
                 QStringLiteral("grade 5 (North)"));

        // Every call passes empty filters and learner 0, so the lists differ only by what each
        // user may see.
        const auto keys = [&](const UserRecord &user) {
            return markKeys(dbm->fetchAssessmentsForUser(user, QString(), QString(), 0).value());
        };
        QCOMPARE(keys(userWith(QStringLiteral("Teacher"), QStringLiteral("maths"))),
                 (QStringList{u"A Mathematics 50"_s, u"B mathematics 50"_s}));
        // The homeroom grade gives every subject of the grade, whatever the stream.
        QCOMPARE(keys(userWith(QStringLiteral("Teacher"), QStringLiteral("class5"))),
                 (QStringList{u"A English 60"_s, u"A Mathematics 50"_s}));
        // A teacher whose username matches no staff row is bound to no class and no subject, and
        // gets an empty list instead of everyone's marks.
        QCOMPARE(keys(userWith(QStringLiteral("Teacher"), QStringLiteral("stranger"))), QStringList());
        // A principal is not scoped, so all four marks are listed without any staff row.
        QCOMPARE(keys(userWith(QStringLiteral("Principal"))).size(), 4);
    }

    // Every road of a mark asks, when it writes, whom the user acting now may reach: a teacher
    // signed in over a form another user opened, or a phone naming any learner, writes (or deletes)
    // no mark of a learner outside her classes, and hears of no one by name; her own class's
    // learner is written as before.
    void markWritersAskTheActorsScope_data() {
        // Names the road a mark is written by; the write function in the test turns each name into
        // its own call.
        QTest::addColumn<QString>("road");
        for (const char *road : {"desk mark", "phone", "sheet import", "delete"})
            QTest::newRow(road) << QString::fromLatin1(road);
    }
    void markWritersAskTheActorsScope() {
        QFETCH(QString, road);
        // Undoes the sign-in made by init, so that the test states each user it acts as.
        DatabaseManager::instance()->setCurrentUser(UserRecord());
        // Nobody stays signed in for the tests after this one, whatever this one finds.
        const auto signOut = qScopeGuard([] { DatabaseManager::instance()->setCurrentUser(UserRecord()); });
        // Opened after the sign-out guard, so it is closed first when the test ends, early or not.
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(holdSchoolSubjects(scratch.db(), {u"English"_s}));
        DatabaseManager *dbm = DatabaseManager::instance();
        const int own = addLearner(u"ADM-5"_s, u"Amina Own"_s, u"Grade 5"_s);
        const int other = addLearner(u"ADM-6"_s, u"Brian Other"_s, u"Grade 6"_s);
        // The homeroom binds this teacher to Grade 5 (North): the first learner is hers and the
        // Grade 6 learner is not.
        addStaff(u"S1"_s, u"Class Teacher"_s, u"class5"_s, u"Grade 5 (North)"_s);
        // Marks of both, filed by the head, for the delete to meet.
        signInHead();
        // Each learner gets one English mark, while the roads below write Mathematics. The writes
        // therefore make new marks, and only the delete meets these.
        for (int learner : {own, other}) {
            QString error;
            QVERIFY2(dbm->saveAssessment(assessmentMark(learner, u"English"_s, 40), &error),
                     qPrintable(error));
        }
        // Safe to ask for one row because each learner holds a single mark when this is called for
        // the delete.
        const auto markOf = [&](int learner) {
            return scalar(scratch.db(), u"SELECT id FROM assessments WHERE student_id = %1"_s.arg(learner))
                .toInt();
        };
        // Makes one road's attempt for either learner and answers in one form, success or failure
        // with a text, so that the same checks serve all four roads.
        const std::function<bool(int, QString *)> write = [&](int learner, QString *error) -> bool {
            const AssessmentRecord mark = assessmentMark(learner, u"Mathematics"_s, 70);
            if (road == u"desk mark"_s) return dbm->saveAssessment(mark, error);
            if (road == u"phone"_s) {
                MarkFiling filed;
                return dbm->assessments().fileMarkOverHeld(mark, &filed, error);
            }
            if (road == u"delete"_s) return dbm->deleteAssessment(markOf(learner), error);
            // The sheet is one line without a heading row, in the order admission number, subject,
            // score. The three empty arguments leave the term, the year and the exam type to the
            // importer.
            const CsvImportResult sheet = dbm->importAssessmentsCsv(
                (learner == own ? u"ADM-5,Mathematics,70"_s : u"ADM-6,Mathematics,70"_s), QString(),
                QString(), QString());
            // An import reports through its messages, so they are joined to stand for the error
            // text of the other roads.
            if (error) *error = sheet.messages.join(u'\n');
            // The one line must have been either added or used as a correction; a line that was
            // skipped leaves the sum at 0.
            return sheet.imported + sheet.updated == 1;
        };
        // The teacher takes over only after the setup is done, since she could not have filed the
        // mark of the Grade 6 learner.
        dbm->setCurrentUser(userWith(u"Teacher"_s, u"class5"_s, u"Class Teacher"_s));
        const QStringList before = queryRows(scratch.db(), u"SELECT * FROM assessments ORDER BY id"_s);
        QString error;
        // The learner outside her classes is tried first, so that the table can be compared with
        // the copy taken just before.
        QVERIFY2(!write(other, &error), qPrintable(road + u" wrote a mark outside the teacher's classes"_s));
        // The sheet's own notes name the row's number as the teacher typed it.
        if (road != u"sheet import"_s) {
            // The refusal is built from the learner's name and number, yet the two checks below
            // require that its text shows neither to this user.
            QCOMPARE(error, AccessPolicy::markScopeRefusal(u"Brian Other"_s, u"ADM-6"_s));
            QVERIFY2(!error.contains(u"Brian"_s) && !error.contains(u"ADM-6"_s), qPrintable(error));
        }
        QCOMPARE(queryRows(scratch.db(), u"SELECT * FROM assessments ORDER BY id"_s), before);
        error.clear();
        // The same call for her own learner goes through, which proves that the refusal came from
        // the scope and not from a fault in the road.
        QVERIFY2(write(own, &error), qPrintable(error));
    }

    // Only a role that records marks writes one, on every road, and a teacher corrects or deletes
    // only a mark of a learner of her classes, though her lists show the marks of a subject she
    // teaches in another grade. Nobody signed in writes none.
    void markWritersAskTheActorsRole_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("learner"); // "own": Grade 8, the teacher's class; "other": Grade 9
        QTest::addColumn<bool>("written");
        // Five roads with nine cases each, and two more for the teacher, make 47 rows.
        const QStringList roads = {u"new"_s, u"correct"_s, u"delete"_s, u"phone"_s, u"sheet import"_s};
        for (const QString &road : roads) {
            // These roles are tried on the learner any of the writers may reach, so the refusal
            // can only be about the role. The empty role stands for nobody signed in.
            for (const char *role :
                 {"Secretary", "Boarding Matron", "Librarian", "Storekeeper", "Bursar", ""})
                QTest::addRow("%s, %s", qPrintable(road), *role ? role : "nobody")
                    << road << QString::fromLatin1(role) << u"own"_s << false;
            // Tried on the Grade 9 learner, since these two roles are not bound to a class.
            for (const char *role : {"Principal", "Academic Dean"})
                QTest::addRow("%s, %s", qPrintable(road), role)
                    << road << QString::fromLatin1(role) << u"other"_s << true;
            QTest::addRow("%s, teacher, own class", qPrintable(road))
                << road << u"Teacher"_s << u"own"_s << true;
        }
        // These two roads act on a mark that already exists, which is where a teacher's list and
        // her right to write differ: she sees the mark and may not change it.
        for (const char *road : {"correct", "delete"})
            QTest::addRow("%s, teacher, another grade's mark of her subject", road)
                << QString::fromLatin1(road) << u"Teacher"_s << u"other"_s << false;
    }
    void markWritersAskTheActorsRole() {
        QFETCH(QString, road);
        QFETCH(QString, role);
        QFETCH(QString, learner);
        QFETCH(bool, written);
        // Runs on every way out of the function, including a failed check, so the role under test
        // is not left signed in.
        const auto signOut = qScopeGuard([] { DatabaseManager::instance()->setCurrentUser(UserRecord()); });
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(holdSchoolSubjects(scratch.db(), {u"Mathematics"_s}));
        DatabaseManager *dbm = DatabaseManager::instance();
        signInHead();
        const int own = addLearner(u"ADM-8"_s, u"Amina Own"_s, u"Grade 8"_s);
        const int other = addLearner(u"ADM-9"_s, u"Brian Other"_s, u"Grade 9"_s);
        // The class teacher of Grade 8 (North) teaches its Mathematics: her marks list shows every
        // Mathematics mark, Grade 9's too.
        const int teacher = addStaff(u"S1"_s, u"Class Teacher"_s, u"class8"_s, u"Grade 8 (North)"_s);
        // This lesson is what makes the Grade 9 mark show on her list; the homeroom alone would
        // give her Grade 8.
        QVERIFY(addLesson(u"Grade 8"_s, u"Monday"_s, u"08:00"_s, u"Mathematics"_s, teacher));
        // Both marks are 61, filed by the head with no exam type, so they stand in the sitting
        // that the writer chooses by default.
        for (int each : {own, other}) {
            QString error;
            QVERIFY2(dbm->saveAssessment(assessmentMark(each, u"Mathematics"_s, 61), &error),
                     qPrintable(error));
        }
        // The row's word picks the learner, the admission number and the id of the one mark that
        // learner holds.
        const int studentId = learner == u"own"_s ? own : other;
        const QString admission = learner == u"own"_s ? u"ADM-8"_s : u"ADM-9"_s;
        const int markId =
            scalar(scratch.db(), u"SELECT id FROM assessments WHERE student_id = %1"_s.arg(studentId))
                .toInt();

        // The teacher needs the username that her staff row carries, or she would be bound to no
        // class at all; for the other roles the role alone decides.
        dbm->setCurrentUser(role == u"Teacher"_s ? userWith(role, u"class8"_s, u"Class Teacher"_s)
                                                 : userOfRole(role));
        // Checks the premise of the final comparison: of the roles tried, only Teacher is refused
        // by scope, and the rest by role.
        QVERIFY(AccessPolicy::isScopedTeacher(dbm->actingUser().role) == (role == u"Teacher"_s));
        // Shows first that she can see the Grade 9 mark, so the refusal that follows is about
        // writing and not about a mark she could not find.
        if (role == u"Teacher"_s && learner == u"other"_s) {
            const Fetched<QList<AssessmentRecord>> shown =
                dbm->assessments().fetchAssessmentsForUser(dbm->actingUser(), u"All Grades"_s, QString(), 0);
            QVERIFY2(shown.ok(), qPrintable(shown.why()));
            QCOMPARE(markKeys(shown.value()),
                     QStringList({u"ADM-8 Mathematics 61"_s, u"ADM-9 Mathematics 61"_s}));
        }

        const QStringList before = queryRows(scratch.db(), u"SELECT * FROM assessments ORDER BY id"_s);
        QString error;
        bool done = false;
        if (road == u"new"_s) {
            // CAT 1 makes this a sitting of its own. Under the default exam type it would meet the
            // 61 already filed and be refused for that reason, whatever the role.
            done = dbm->saveAssessment(assessmentMark(studentId, u"Mathematics"_s, 12, QString(), u"CAT 1"_s),
                                       &error);
        } else if (road == u"correct"_s) {
            // With the id and no exam type given, this is an edit of the held mark from 61 to 12.
            AssessmentRecord corrected = assessmentMark(studentId, u"Mathematics"_s, 12);
            corrected.id = markId;
            done = dbm->saveAssessment(corrected, &error);
        } else if (road == u"delete"_s) {
            done = dbm->deleteAssessment(markId, &error);
        } else if (road == u"phone"_s) {
            MarkFiling filed;
            // The phone's road files over the mark held, so it changes the 61 and does not add a
            // second row.
            done = dbm->assessments().fileMarkOverHeld(assessmentMark(studentId, u"Mathematics"_s, 12),
                                                       &filed, &error);
        } else {
            // With the term, year and exam type left empty, the line falls in the same sitting as
            // the held mark, so either count may answer for it.
            const CsvImportResult sheet =
                dbm->importAssessmentsCsv(admission + u",Mathematics,12"_s, QString(), QString(), QString());
            error = sheet.messages.join(u'\n');
            done = sheet.imported + sheet.updated == 1;
        }
        const QStringList after = queryRows(scratch.db(), u"SELECT * FROM assessments ORDER BY id"_s);
        // For a permitted writer the content of the table must differ too; the call's own success
        // is not taken as proof.
        if (written) {
            QVERIFY2(done, qPrintable(error));
            QVERIFY(after != before);
            return;
        }
        QVERIFY2(!done, qPrintable(u"%1 of %2 went through as %3"_s.arg(road, admission, role)));
        QCOMPARE(after, before);
        // The only teacher rows that reach this point are those about the Grade 9 learner, so the
        // name can be written out here. Every other role is told that it records no marks.
        if (role == u"Teacher"_s)
            QCOMPARE(error, AccessPolicy::markScopeRefusal(u"Brian Other"_s, admission));
        else
            QCOMPARE(error, AccessPolicy::marksRefusal(role));
    }

    // The page read by the database holds the same marks in the same order as the whole list read
    // and then filtered: every filter, every scope, every search, at every page size.
    void pagedListMatchesTheFullRead_data() {
        // The two tests of a row, the cohort's groups and the paged list, share these columns; the
        // cohort's is skipped when the row asks for one learner.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("term");
        QTest::addColumn<bool>("oneLearner");
        const QStringList users = {u"principal"_s, u"homeroom"_s, u"subjects"_s, u"unbound"_s};
        // The named "all" filters and the null strings are both tried, since each means no filter.
        // Four users with six filters give 24 rows.
        const QList<std::tuple<QString, QString, bool>> filters = {
            {u"All Grades"_s, u"All Terms"_s, false}, {u"Grade 5"_s, u"All Terms"_s, false},
            {u"All Grades"_s, u"Term 2"_s, false},    {u"Grade 6"_s, u"Term 1"_s, false},
            {u"All Grades"_s, u"All Terms"_s, true},  {QString(), QString(), false}};
        for (const QString &user : users)
            for (const auto &[grade, term, oneLearner] : filters)
                QTest::newRow(
                    qPrintable(u"%1 %2 %3%4"_s.arg(user, grade, term, oneLearner ? u" one"_s : QString())))
                    << user << grade << term << oneLearner;
    }

    void pagedListMatchesTheFullRead() {
        QFETCH(QString, user);
        QFETCH(QString, grade);
        QFETCH(QString, term);
        QFETCH(bool, oneLearner);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(holdSchoolSubjects(scratch.db(), {u"English"_s, u"ÉDUCATION physique"_s}));
        DatabaseManager *dbm = DatabaseManager::instance();
        // The names and numbers are chosen to trip a search done in SQL: accented capitals, a
        // percent sign and an underscore, which LIKE treats as wildcards, mixed case, and ADM-10
        // beside ADM-2 for the order.
        const QList<std::tuple<QString, QString, QString>> learners = {
            {u"ADM-10"_s, u"Élise Ñandú"_s, u"Grade 5"_s},
            {u"ADM-2"_s, u"Amina Hassan"_s, u"Grade 5"_s},
            {u"adm-3"_s, u"Baraka 50% Otieno"_s, u"Grade 6"_s},
            {u"ADM-4"_s, u"Chege_Kamau"_s, u"grade 6"_s},
            {u"ADM-5"_s, u"Dalia Wanjiru"_s, u"Grade 7"_s}};
        QList<int> ids;
        for (const auto &[admission, name, learnerGrade] : learners)
            ids << addLearner(admission, name, learnerGrade);
        // addLearner gives 0 when it fails, so this one check covers all five.
        QVERIFY(!ids.contains(0));
        // Mathematics has to come before its lower-case form, because the copy made below is taken
        // from the mark already filed under it.
        const QStringList subjects = {u"Mathematics"_s, u"mathematics"_s, u"English"_s,
                                      u"ÉDUCATION physique"_s};
        // One remark holds the characters %_ themselves, so a search for them has to find the text
        // and not treat them as a pattern.
        const QStringList remarks = {QString(), u"Strong work %_"_s, u"needs MATHS practice"_s,
                                     u"très bien"_s};
        // Counts the marks made: five learners, four subjects and two terms give 40.
        int n = 0;
        for (int id : ids)
            for (const QString &subject : subjects)
                for (const QString &markTerm : {u"Term 1"_s, u"Term 2"_s}) {
                    // The scores run from 40 to 99: the first is 40, the ninth is 40 + 56 = 96,
                    // and the tenth is 40 + 63 % 60 = 43. The count grows on the next line, so a
                    // mark's score and remark come from the same number.
                    AssessmentRecord mark = assessmentMark(id, subject, 40 + (n * 7) % 60, markTerm);
                    mark.teacher_remarks = remarks.at(n++ % remarks.size());
                    // The writer files the school's spelling; the odd one a read must still match
                    // regardless of case goes in by hand.
                    if (subject == u"mathematics"_s) {
                        // As an earlier version filed it beside the school's spelling.
                        const int held =
                            scalar(scratch.db(), u"SELECT id FROM assessments WHERE student_id = %1 "
                                                 "AND term = '%2' AND subject = 'Mathematics'"_s.arg(
                                                     QString::number(id), markTerm))
                                .toInt();
                        // The copy starts as a second row of the same sitting; the update below
                        // then gives it the odd spelling and the remark meant for it.
                        const int copy = fileAgainAsAnEarlierVersionDid(scratch.db(), held, mark.score);
                        QVERIFY(copy > 0);
                        QVERIFY(exec(scratch.db(), u"UPDATE assessments SET subject = 'mathematics', "
                                                   "teacher_remarks = '%1' WHERE id = %2"_s.arg(
                                                       mark.teacher_remarks, QString::number(copy))));
                    } else {
                        QVERIFY(dbm->saveAssessment(mark));
                    }
                }
        // This teacher has no homeroom, so what she sees comes from her two lessons alone, whose
        // subjects are spelt in a different case from the marks.
        const int maths = addStaff(u"S1"_s, u"Maths Teacher"_s, u"maths"_s);
        QVERIFY(addLesson(u"Grade 9"_s, u"Monday"_s, u"08:00"_s, u"MATHEMATICS"_s, maths));
        // The accented letter differs in case as well, which SQLite's own NOCASE comparison does
        // not fold, since that covers ASCII letters only.
        QVERIFY(addLesson(u"Grade 9"_s, u"Tuesday"_s, u"08:00"_s, u"éducation PHYSIQUE"_s, maths));
        // The homeroom is in capitals, while the two learners it covers are stored as "Grade 6"
        // and "grade 6".
        addStaff(u"S2"_s, u"Class Teacher"_s, u"class6"_s, u"GRADE 6 (North)"_s);

        // Four kinds of reader: one who sees everything, one bound by homeroom, one bound by
        // subject, and one whose username has no staff row.
        const QHash<QString, UserRecord> users = {{u"principal"_s, userWith(u"Principal"_s)},
                                                  {u"homeroom"_s, userWith(u"Teacher"_s, u"class6"_s)},
                                                  {u"subjects"_s, userWith(u"Teacher"_s, u"maths"_s)},
                                                  {u"unbound"_s, userWith(u"Teacher"_s, u"stranger"_s)}};
        const UserRecord reader = users.value(user);
        // Index 2 is the learner adm-3, whose name holds the percent sign; 0 asks for all
        // learners.
        const int learnerId = oneLearner ? ids.at(2) : 0;
        // The cohort analysis's own read adds up the same marks, in the same order, with the same
        // values of what it reads, kept to the learners the reader's register lists.
        if (!oneLearner) {
            // Fetched without filters, so it is every learner this reader's register lists;
            // plainMarkGroups needs it to keep the marks to those learners.
            const QList<StudentRecord> register_ =
                dbm->fetchStudentsForUser(reader, QString(), QString(), QString(), QString()).value();
            // Tried with no year, with the school's current year and with 1999, so the year filter
            // is compared on both reads too.
            for (const QString &year : {QString(), dbm->readAcademicYearSetting().value(), u"1999"_s})
                QCOMPARE(
                    groupLines(
                        dbm->assessments().fetchMarkGroupsForAnalysis(reader, grade, term, year).value()),
                    groupLines(plainMarkGroups(
                        dbm->fetchAssessmentsForUser(reader, grade, term, 0, year).value(), register_)));
        }
        // The searches cover no search, blanks to trim, accents in either case, wildcard
        // characters, a digit that occurs in a grade, the start of a number, and text found
        // nowhere.
        for (const QString &search : {QString(), u"  MATH "_s, u"élise"_s, u"ÉDUCATION"_s, u"%_"_s, u"6"_s,
                                      u"adm-1"_s, u"nothing matches this"_s}) {
            // The expected list is the unpaged read searched in C++, so the database's filtering
            // and paging are measured against a plain and slower way to the same answer.
            const QStringList expected = markRows(
                searched(dbm->fetchAssessmentsForUser(reader, grade, term, learnerId).value(), search));
            // One a page puts a page break between every two marks, 3 and 7 leave uneven last
            // pages, and 100 holds all 40 marks at once.
            for (int limit : {1, 3, 7, 100}) {
                AssessmentListRequest request{grade, term, learnerId, search, 0, limit};
                QStringList paged;
                // The total is unknown until the first page has been read, hence the loop that
                // tests at its end; an empty result still asks for one page.
                int total = -1;
                do {
                    const AssessmentListPage page =
                        dbm->assessments().fetchAssessmentPageForUser(reader, request).value();
                    // The total counts all the matching marks and not those on the page, or the
                    // loop would stop too early.
                    total = page.total;
                    QVERIFY(page.marks.size() <= limit);
                    paged << markRows(page.marks);
                    // Moves on by the page size: seven matches at 3 a page are read at offsets 0,
                    // 3 and 6, and the next offset, 9, ends the loop.
                    request.offset += limit;
                } while (request.offset < total);
                const QString context = u"search '%1', %2 a page"_s.arg(search).arg(limit);
                QVERIFY2(total == expected.size(), qPrintable(context));
                // Comparing the joined pages in order shows a mark repeated or lost at a page
                // break, which equal totals alone would not.
                QVERIFY2(paged == expected, qPrintable(context));
            }
        }
    }

    void classMean() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(holdSchoolSubjects(scratch.db(), {u"English"_s}));
        DatabaseManager *dbm = DatabaseManager::instance();
        const int a = addLearner(QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("Grade 5"),
                                 QStringLiteral("North"));
        // The stream is stored in lower case, so the mean of North must take this learner in
        // regardless of case.
        const int b = addLearner(QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("Grade 5"),
                                 QStringLiteral("north"));
        const int c = addLearner(QStringLiteral("C"), QStringLiteral("C"), QStringLiteral("Grade 5"),
                                 QStringLiteral("South"));
        // A learner who has left, in the same class, whose mark of 100 would raise each mean of
        // North if it were counted.
        const int gone = addLearner(QStringLiteral("D"), QStringLiteral("D"), QStringLiteral("Grade 5"),
                                    QStringLiteral("North"), QStringLiteral("Transferred"));
        // With no marks yet the read succeeds and gives 0.0, so a class without marks is not a
        // failure.
        QCOMPARE(
            dbm->classMeanScore(QStringLiteral("Grade 5"), QStringLiteral("North"), QStringLiteral("Term 1"))
                .value(),
            0.0);
        QVERIFY(dbm->saveAssessment(
            assessmentMark(a, QStringLiteral("Mathematics"), 40, QStringLiteral("Term 1"))));
        QVERIFY(
            dbm->saveAssessment(assessmentMark(a, QStringLiteral("English"), 80, QStringLiteral("Term 1"))));
        QVERIFY(dbm->saveAssessment(
            assessmentMark(b, QStringLiteral("Mathematics"), 90, QStringLiteral("Term 1"))));
        // A Term 2 mark, which may count only when all terms are asked for.
        QVERIFY(dbm->saveAssessment(
            assessmentMark(b, QStringLiteral("Mathematics"), 10, QStringLiteral("Term 2"))));
        QVERIFY(dbm->saveAssessment(
            assessmentMark(c, QStringLiteral("Mathematics"), 30, QStringLiteral("Term 1"))));
        QVERIFY(dbm->saveAssessment(
            assessmentMark(gone, QStringLiteral("Mathematics"), 100, QStringLiteral("Term 1"))));
        // The marks 40, 80 and 90 give 210 / 3 = 70. It is a mean of marks and not of learners:
        // averaging 60 and 90 would give 75.
        QCOMPARE(
            dbm->classMeanScore(QStringLiteral("Grade 5"), QStringLiteral("NORTH"), QStringLiteral("Term 1"))
                .value(),
            70.0);
        // Adding the South learner's 30 gives 240 / 4 = 60.
        QCOMPARE(dbm->classMeanScore(QStringLiteral("Grade 5"), QStringLiteral("All Streams"),
                                     QStringLiteral("Term 1"))
                     .value(),
                 60.0);
        // North over both terms is 40 + 80 + 90 + 10 = 220, and 220 / 4 = 55.
        QCOMPARE(dbm->classMeanScore(QStringLiteral("Grade 5"), QStringLiteral("North"),
                                     QStringLiteral("All Terms"))
                     .value(),
                 55.0);
        // A grade without learners gives 0.0, and null strings for the stream and the term act as
        // no filter.
        QCOMPARE(dbm->classMeanScore(QStringLiteral("Grade 6"), QString(), QString()).value(), 0.0);
    }

    // An exam type is compared as names are on every road that finds a sitting: typed with a
    // doubled or no-break blank, a zero-width space inside or another case, it corrects the mark
    // held, by a phone's or an import's filing and on a sheet, and the year's exam types offer it
    // once.
    void examTypesCompareAsNames_data() {
        // Each row is a spelling that must lead to the sitting filed as "Opener CAT", though as
        // plain strings they all differ from it.
        QTest::addColumn<QString>("typed");
        QTest::newRow("doubled blank") << u"Opener  CAT"_s;
        QTest::newRow("blanks at the ends") << u" Opener CAT\t"_s;
        QTest::newRow("no-break blank") << u"Opener\u00a0CAT"_s;
        QTest::newRow("zero-width space inside") << u"Open\u200ber CAT"_s;
        QTest::newRow("zero-width space beside the blank") << u"Opener\u200b CAT"_s;
        QTest::newRow("another case") << u"OPENER cat"_s;
        // A phone's keyboard: full-width letters and an ideographic blank.
        QTest::newRow("full-width") << u"\uff2f\uff50\uff45\uff4e\uff45\uff52\u3000\uff23\uff21\uff34"_s;
    }

    void examTypesCompareAsNames() {
        QFETCH(QString, typed);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(holdSchoolSubjects(scratch.db(), {u"Mathematics"_s}));
        DatabaseManager *dbm = DatabaseManager::instance();
        const int id = addLearner(u"A"_s, u"A"_s, u"Grade 5"_s);
        // The first filing settles the spelling that the mark keeps; every later road uses the
        // typed one.
        QVERIFY(dbm->saveAssessment(assessmentMark(id, u"Mathematics"_s, 40, u"Term 1"_s, u"Opener CAT"_s)));
        MarkFiling filing;
        QString error;
        QVERIFY2(dbm->assessments().fileMarkOverHeld(
                     assessmentMark(id, u"Mathematics"_s, 70, u"Term 1"_s, typed), &filing, &error),
                 qPrintable(error));
        // The flag says the filing corrected a held mark; a spelling not recognised would have
        // added a row.
        QVERIFY2(filing.updated, "a mark whose exam type differs only by blanks was filed as a second mark");
        // The typed exam type is passed for the whole sheet, since the sheet itself has no such
        // column.
        const CsvImportResult imported = dbm->assessments().importAssessmentsCsv(
            u"admission_no,subject,score\nA,Mathematics,75\n"_s, u"Term 1"_s, QString(), typed);
        QCOMPARE(imported.updated, 1);
        const QList<AssessmentRecord> marks = dbm->fetchAssessments(QString(), QString(), id).value();
        // After a save and two corrections there is one mark, holding the last score, 75, and the
        // exam type as it was first spelt.
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks.first().exam_type, u"Opener CAT"_s);
        QCOMPARE(marks.first().score, 75.0);
        // Today's writer stores no second mark under the spelling typed; one an earlier version
        // stored beside it so ("Record Another Mark") is a double of the sitting: the head is told
        // of it, and only the newer counts.
        QVERIFY(!dbm->saveAssessment(assessmentMark(id, u"Mathematics"_s, 90, u"Term 1"_s, typed)));
        // Copies the mark with a score of 90; the update that follows gives the copy the typed
        // spelling, as older data could hold it.
        const int second = fileAgainAsAnEarlierVersionDid(scratch.db(), marks.first().id, 90);
        QVERIFY(second > 0);
        QSqlQuery spelt(scratch.db());
        spelt.prepare(u"UPDATE assessments SET exam_type = ? WHERE id = ?"_s);
        spelt.addBindValue(typed);
        spelt.addBindValue(second);
        QVERIFY(spelt.exec());
        // As the earlier version's file is opened: a spelling SQL cannot fold is keyed there.
        QVERIFY(dbm->createSchema());
        // One entry with one sitting and one extra mark: the two spellings are seen as the same
        // sitting held twice.
        const QList<DoubledMarks> doubled = dbm->assessments().fetchDoubledMarks().value();
        QCOMPARE(doubled.size(), 1);
        QCOMPARE(doubled.first().sittings, 1);
        QCOMPARE(doubled.first().extra, 1);
        // Counting both marks would give (75 + 90) / 2 = 82.5, so 90 shows that the older one is
        // left out.
        QCOMPARE(dbm->classMeanScore(u"Grade 5"_s, QString(), u"Term 1"_s).value(), 90.0);
        // Two spellings are now stored, and the list of exam types must still offer a single one.
        QCOMPARE(dbm->assessments().fetchExamTypes(dbm->readAcademicYearSetting().value()).value().size(), 1);
    }

    // An exam type typed with its accent composed, or as a letter and a combining accent after
    // it, is one sitting on every road: the desk's second mark is refused, an import's or a
    // phone's filing corrects the mark held, and a file whose keys an earlier version made by a
    // folding without normalisation (each spelling its own sitting, each counted) is keyed again
    // at its open, the sitting's newest alone counted and the doubles told to the head.
    void accentsComposedOrNotAreOneSitting() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(holdSchoolSubjects(scratch.db(), {u"Mathematics"_s}));
        DatabaseManager *dbm = DatabaseManager::instance();
        const int id = addLearner(u"A"_s, u"A"_s, u"Grade 5"_s);
        // The two strings look alike on screen but differ in length: the first has 10 characters,
        // and the second 11, an E followed by a combining accent.
        const QString composed = u"\u00c9valuation"_s;
        const QString decomposed = u"E\u0301valuation"_s;
        // Checks the folding by itself first, so that a failure here is not mistaken for one in
        // the writers.
        QCOMPARE(nameFold(decomposed), nameFold(composed));
        QVERIFY(dbm->saveAssessment(assessmentMark(id, u"Mathematics"_s, 40, u"Term 1"_s, composed)));
        QString error;
        // The desk's save has no id and the sitting is held, so it is refused; the phone's filing
        // below takes the same mark as a correction.
        QVERIFY(
            !dbm->saveAssessment(assessmentMark(id, u"Mathematics"_s, 90, u"Term 1"_s, decomposed), &error));
        QVERIFY2(error.startsWith(u"A mark already exists for this learner"_s), qPrintable(error));
        MarkFiling filing;
        QVERIFY2(dbm->assessments().fileMarkOverHeld(
                     assessmentMark(id, u"Mathematics"_s, 70, u"Term 1"_s, decomposed), &filing, &error),
                 qPrintable(error));
        QVERIFY(filing.updated);
        // The filing changed the 40 to 70 in place, leaving one row for the older file's double to
        // stand beside.
        QCOMPARE(scalar(scratch.db(), u"SELECT COUNT(*) FROM assessments"_s).toInt(), 1);

        // An earlier version's file: a decomposed spelling filed beside the mark under the key
        // that version made of it, both counted.
        const int earlier = fileAgainAsAnEarlierVersionDid(
            scratch.db(), scalar(scratch.db(), u"SELECT MAX(id) FROM assessments"_s).toInt(), 85);
        QVERIFY(earlier > 0);
        QSqlQuery filed(scratch.db());
        // Setting superseded to 0 makes the second mark count again, as it did when its key
        // differed from the first mark's.
        filed.prepare(
            u"UPDATE assessments SET exam_type = ?, sitting_key = ?, superseded = 0 WHERE id = ?"_s);
        filed.addBindValue(decomposed);
        // The key is the folded subject, a unit separator and the exam type. Lower-casing alone
        // leaves the combining accent in place, so this key differs from the composed spelling's.
        filed.addBindValue(QString(u"mathematics\x1f"_s + decomposed.toLower()));
        filed.addBindValue(earlier);
        QVERIFY(filed.exec());
        // Marks the file's keys as made by another folding, which is what leads the next
        // createSchema to make them again.
        QVERIFY(exec(scratch.db(),
                     u"UPDATE school_settings SET value = '1' WHERE key = 'mark_sittings_folded_as'"_s));
        // Confirms the starting point, two counted marks of one sitting; without it the check
        // after the reopening could pass with nothing repaired.
        QCOMPARE(scalar(scratch.db(), u"SELECT COUNT(*) FROM assessments WHERE superseded = 0"_s).toInt(), 2);
        QVERIFY(dbm->createSchema());
        // After the keys are made again the two marks share a sitting, and the newer, 85, is the
        // one that counts.
        QCOMPARE(queryRows(scratch.db(), u"SELECT score FROM assessments WHERE superseded = 0"_s),
                 QStringList{u"85"_s});
        const QList<DoubledMarks> doubled = dbm->assessments().fetchDoubledMarks().value();
        QCOMPARE(doubled.size(), 1);
        QCOMPARE(doubled.first().extra, 1);
        // The mean is that of the newer mark; with both counted it would be (70 + 85) / 2 = 77.5.
        QCOMPARE(dbm->classMeanScore(u"Grade 5"_s, QString(), u"Term 1"_s).value(), 85.0);
    }

    // A sitting an earlier version filed twice keeps a counted mark when its newest moves to
    // another exam type or subject, whoever moves it: this program, or another writing the texts
    // alone (keyed at once where SQL folds them, else counted unkeyed until the next open keys
    // it). The moved mark counts in the sitting it joins.
    void aSittingKeepsItsCountWhenItsNewestMoves_data() {
        // "program" saves through this program's writer, and any other word updates the named
        // column directly in the table.
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("moved");
        QTest::newRow("this program, exam type") << u"program"_s << u"exam_type"_s << u"Mid-Term"_s;
        QTest::newRow("another program, exam type") << u"other"_s << u"exam_type"_s << u"Mid-Term"_s;
        QTest::newRow("another program, accented exam type")
            << u"other"_s << u"exam_type"_s << u"E\u0301valuation"_s;
        // The subject is part of the sitting as well, so changing it must move the mark just as
        // changing the exam type does.
        QTest::newRow("another program, subject") << u"other"_s << u"subject"_s << u"English"_s;
        QTest::newRow("another program, blanks doubled and at the ends")
            << u"other"_s << u"exam_type"_s << u" Mid  Term "_s;
    }

    // A respelling of the sitting's own exam type (case, blanks) moves its mark nowhere, whoever
    // writes it: the newest still counts alone and keeps its key.
    void aRespellingKeepsItsSitting_data() {
        // Two writers with three spellings give six rows, each a variant of "Opener CAT" in case
        // or blanks.
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("respelt");
        for (const QString &writer : {u"program"_s, u"other"_s})
            for (const QString &respelt : {u"opener cat"_s, u"Opener  CAT"_s, u"OPENER   CAT"_s})
                QTest::newRow(qPrintable(writer + u": "_s + respelt)) << writer << respelt;
    }
    void aRespellingKeepsItsSitting() {
        QFETCH(QString, writer);
        QFETCH(QString, respelt);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(holdSchoolSubjects(scratch.db(), {u"Mathematics"_s}));
        DatabaseManager *dbm = DatabaseManager::instance();
        const int id = addLearner(u"A"_s, u"A"_s, u"Grade 5"_s);
        QVERIFY(dbm->saveAssessment(assessmentMark(id, u"Mathematics"_s, 40, u"Term 1"_s, u"Opener CAT"_s)));
        // Leaves the sitting with an older mark of 40 and a newer one of 60, of which the newer
        // counts.
        const int newest = fileAgainAsAnEarlierVersionDid(
            scratch.db(), scalar(scratch.db(), u"SELECT MAX(id) FROM assessments"_s).toInt(), 60);
        QVERIFY(newest > 0);
        // Only the newer mark is respelt; the older keeps "Opener CAT", so the two texts now
        // differ while the sitting is one.
        QVERIFY(rewriteMark(scratch.db(), writer, id, newest, u"exam_type"_s, respelt));
        // One row means that the older mark was not counted again, and the key must equal the one
        // for the original spelling.
        QCOMPARE(
            queryRows(scratch.db(), u"SELECT score, sitting_key FROM assessments WHERE superseded = 0"_s),
            QStringList{u"60|"_s + storedSittingKey(u"Mathematics"_s, u"Opener CAT"_s)});
        // A mark written outside the program could be left without a key until the next opening;
        // for these spellings none may be.
        QCOMPARE(
            scalar(scratch.db(), u"SELECT COUNT(*) FROM assessments WHERE sitting_key IS NULL"_s).toInt(), 0);
    }
    void aSittingKeepsItsCountWhenItsNewestMoves() {
        QFETCH(QString, writer);
        QFETCH(QString, column);
        QFETCH(QString, moved);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(holdSchoolSubjects(scratch.db(), {u"Mathematics"_s, u"English"_s}));
        DatabaseManager *dbm = DatabaseManager::instance();
        const int id = addLearner(u"A"_s, u"A"_s, u"Grade 5"_s);
        QVERIFY(dbm->saveAssessment(assessmentMark(id, u"Mathematics"_s, 40, u"Term 1"_s, u"Opener CAT"_s)));
        // The first mark's id is taken before the second exists, and names the row to copy.
        const int older = scalar(scratch.db(), u"SELECT MAX(id) FROM assessments"_s).toInt();
        const int newest = fileAgainAsAnEarlierVersionDid(scratch.db(), older, 60);
        QVERIFY(newest > 0);
        // Lists the marks that count, in the order they were filed, so the older mark comes first
        // whenever both do.
        const auto counted = [&]() {
            return queryRows(scratch.db(), u"SELECT subject, exam_type, score FROM assessments WHERE "
                                           "superseded = 0 ORDER BY id"_s);
        };
        // The starting point: the sitting holds 40 and 60, and the 60 alone counts.
        QCOMPARE(counted(), QStringList{u"Mathematics|Opener CAT|60"_s});
        QVERIFY(rewriteMark(scratch.db(), writer, id, newest, column, moved));
        // Texts SQL folds as the program does are keyed by the file at once, as the program keys them.
        if (!moved.contains(QRegularExpression(u"[^ -~]"_s)))
            QCOMPARE(scalar(scratch.db(), u"SELECT sitting_key FROM assessments WHERE id = %1"_s.arg(newest))
                         .toString(),
                     column == u"subject"_s ? storedSittingKey(moved, u"Opener CAT"_s)
                                            : storedSittingKey(u"Mathematics"_s, moved));
        // The line expected for the moved mark has the new text in the changed column and its old
        // value in the other, such as "English|Opener CAT|60" or "Mathematics|Mid-Term|60".
        const QString joined = column == u"subject"_s ? QString(moved + u"|Opener CAT|60"_s)
                                                      : QString(u"Mathematics|"_s + moved + u"|60"_s);
        // With the 60 gone from the sitting, the 40 left behind must count again, or that sitting
        // would have no mark at all.
        const QStringList expected{u"Mathematics|Opener CAT|40"_s, joined};
        // Checked before the schema is opened again, so the counts must be right at once, even for
        // a text that is not keyed yet.
        QCOMPARE(counted(), expected);
        QVERIFY(dbm->createSchema());
        // Reopening may supply a missing key but must not change which marks count.
        QCOMPARE(counted(), expected);
        // Each sitting now holds a single mark, so there is nothing left to report as doubled.
        QCOMPARE(dbm->assessments().fetchDoubledMarks().value().size(), 0);
        // The mark is of its new sitting: filing that sitting again corrects it.
        MarkFiling filing;
        // Files 75 under the subject and exam type the mark moved to; it can be found there only
        // if its key is that of the new sitting.
        QVERIFY(dbm->assessments().fileMarkOverHeld(
            assessmentMark(id, column == u"subject"_s ? moved : u"Mathematics"_s, 75, u"Term 1"_s,
                           column == u"subject"_s ? u"Opener CAT"_s : moved),
            &filing));
        QVERIFY(filing.updated);
        // Two rows, the one left behind and the one moved: the filing corrected the latter and
        // added none.
        QCOMPARE(scalar(scratch.db(), u"SELECT COUNT(*) FROM assessments"_s).toInt(), 2);
    }

    // Which mark of a sitting counts is settled as marks are written, by every writer: a newer
    // mark replaces the one counted, deleting it gives the count back to the one before, moving a
    // mark to another exam type makes it that sitting's, and a mark written without a key (by an
    // earlier version, or a tool) is keyed, here or at the next open.
    void sittingSettledAsMarksAreWritten() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(holdSchoolSubjects(scratch.db(), {u"Mathematics"_s}));
        DatabaseManager *dbm = DatabaseManager::instance();
        const int id = addLearner(u"A"_s, u"A"_s, u"Grade 5"_s);
        // Leaves the subject out because every mark here is Mathematics; the exam type is shown as
        // stored, so the spelling tells which row counts.
        const auto counted = [&]() {
            return queryRows(scratch.db(), u"SELECT exam_type, score FROM assessments WHERE superseded = 0 "
                                           "ORDER BY id"_s);
        };
        QVERIFY(dbm->saveAssessment(assessmentMark(id, u"Mathematics"_s, 40, u"Term 1"_s, u"Opener CAT"_s)));
        // The rows inserted by hand need the year that the writer used, or they would belong to
        // another sitting.
        const QString year = dbm->readAcademicYearSetting().value();
        // Filed as an earlier version filed it: no key, the exam type with a no-break blank.
        QVERIFY(exec(scratch.db(), u"INSERT INTO assessments (student_id, subject, term, academic_year, "
                                   "exam_type, score, rubric_level, points, competency_summary, "
                                   "teacher_remarks, assessed_at) VALUES (%1, 'Mathematics', 'Term 1', '%2', "
                                   "'Opener\u00a0CAT', 60, 'ME1', 6, '', '', '2026-03-01')"_s.arg(id)
                                       .arg(year)));
        // The no-break blank is beyond what SQL folds, so this row gets its key when the schema is
        // opened again.
        QVERIFY(dbm->createSchema());
        // Once it is keyed, the inserted 60 is the newest mark of the sitting, and the 40 filed
        // first stops counting.
        QCOMPARE(counted(), QStringList{u"Opener\u00a0CAT|60"_s});
        // An earlier version's key of plain texts is made as it is written.
        QVERIFY(exec(scratch.db(), u"INSERT INTO assessments (student_id, subject, term, academic_year, "
                                   "exam_type, score, rubric_level, points, competency_summary, "
                                   "teacher_remarks, assessed_at) VALUES (%1, 'mathematics', 'Term 1', '%2', "
                                   "'opener cat', 65, 'ME1', 6, '', '', '2026-03-01')"_s.arg(id)
                                       .arg(year)));
        // The plain text "opener cat" is keyed as it is inserted: the 65 takes over with no
        // createSchema in between.
        QCOMPARE(counted(), QStringList{u"opener cat|65"_s});
        const int newest = scalar(scratch.db(), u"SELECT MAX(id) FROM assessments"_s).toInt();
        QVERIFY(dbm->deleteAssessment(newest));
        // The count goes back to the newest of the marks left, the 60, and not to the original 40.
        QCOMPARE(counted(), QStringList{u"Opener\u00a0CAT|60"_s});
        // The oldest moved to another exam type counts there; the sitting it left keeps its newest.
        AssessmentRecord moved = dbm->fetchAssessments(QString(), QString(), id).value().first();
        // Makes sure that the mark about to be moved is the original one, since the list could
        // have given either.
        QCOMPARE(moved.score, 40.0);
        // Moves a mark that was not counting: it must start to count in its new sitting without
        // disturbing the 60 in the old one.
        moved.exam_type = u"Mid-Term"_s;
        QVERIFY(dbm->saveAssessment(moved));
        QCOMPARE(counted(), QStringList({u"Mid-Term|40"_s, u"Opener\u00a0CAT|60"_s}));
        // The move has also split the double, so each of the two sittings holds one mark.
        QCOMPARE(dbm->assessments().fetchDoubledMarks().value().size(), 0);
        // Doubles of one sitting under spellings of its exam type (as an earlier version filed
        // them) are merged as any doubles are.
        QVERIFY(!dbm->saveAssessment(assessmentMark(id, u"Mathematics"_s, 70, u"Term 1"_s, u"Opener CAT"_s)));
        // Copies the 60 as a newer mark of 70; the update below spells its exam type with an
        // ordinary blank, which leaves two spellings in one sitting.
        const int spelt = fileAgainAsAnEarlierVersionDid(
            scratch.db(), scalar(scratch.db(), u"SELECT id FROM assessments WHERE score = 60"_s).toInt(), 70);
        QVERIFY(spelt > 0);
        QVERIFY(exec(scratch.db(),
                     u"UPDATE assessments SET exam_type = 'Opener CAT' WHERE id = %1"_s.arg(spelt)));
        // The two spellings are reported as one doubled sitting, as any other double would be.
        QCOMPARE(dbm->assessments().fetchDoubledMarks().value().size(), 1);
        MarkFiling filing;
        // Typed with a doubled blank, a third spelling; the filing has to find both stored marks
        // through it.
        QVERIFY(dbm->assessments().fileMarkOverHeld(
            assessmentMark(id, u"Mathematics"_s, 75, u"Term 1"_s, u"Opener  CAT"_s), &filing));
        QVERIFY(filing.updated);
        // One double was merged away: the sitting's two marks, 60 and 70, become a single one with
        // the filed score of 75.
        QCOMPARE(filing.merged, 1);
        // The mark that remains is the one spelt with the ordinary blank, and the Mid-Term mark is
        // untouched.
        QCOMPARE(counted(), QStringList({u"Mid-Term|40"_s, u"Opener CAT|75"_s}));
        // Three rows have become two, so the merged mark is deleted and not merely left uncounted.
        QCOMPARE(scalar(scratch.db(), u"SELECT COUNT(*) FROM assessments"_s).toInt(), 2);
    }

    void deletingAMarkLeavesATrace() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(holdSchoolSubjects(scratch.db(), {u"Kiswahili"_s}));
        DatabaseManager *dbm = DatabaseManager::instance();
        const int id = addLearner(QStringLiteral("A"), QStringLiteral("A"));
        // A score with two decimals shows that the audit text keeps the fraction.
        QVERIFY(dbm->saveAssessment(assessmentMark(id, QStringLiteral("Kiswahili"), 66.25)));
        const int markId = dbm->fetchAssessments(QString(), QString(), 0).value().first().id;
        QVERIFY(dbm->deleteAssessment(markId));
        QCOMPARE(countTableRows(scratch.db(), QStringLiteral("assessments")).value(), 0);
        // The entry names the mark, the learner, the subject and the score, which is all that
        // remains once the row is gone.
        QCOMPARE(lastAuditDetails(QStringLiteral("ASSESSMENT_DELETED")),
                 QStringLiteral("Assessment #%1 deleted: Student #%2 Kiswahili: 66.25").arg(markId).arg(id));
        // Deleting a mark that is no longer there counts as success, but it writes no second audit
        // entry, as the count below shows.
        QVERIFY(dbm->deleteAssessment(markId));
        QCOMPARE(auditCount(QStringLiteral("ASSESSMENT_DELETED")), 1);
    }
};

// A test program of its own with no GUI; the moc output is included below because AssessmentsTest
// is declared in this source file.
QTEST_GUILESS_MAIN(AssessmentsTest)
#include "tst_assessments.moc"
