/*
 * Drives rankClassResults() with small classes written as text and compares the ranked rows,
 * cells, subject columns and means with text in the same style. ranking_data() lists the cases;
 * ranking() turns the lines into records with learnersOf() and marksOf(), sets the curriculum and
 * exam type on a ClassResults, has it filled in and prints it back into strings. The learners have
 * to be built before the marks, which are tied to them by id. gradeCode() replaces real grading,
 * except in meanOnABoundTakesThatBand(), which asks CurriculumRegistry.
 */
#include "core/academics/ClassRanking.h"
#include "core/curriculum/CurriculumRegistry.h"

#include <QTest>

using namespace quellora;
using namespace Qt::StringLiterals;

namespace {

// A scale that shows which curriculum graded a value: "<curriculum>:P" from 50, else ":F".
QString gradeCode(const QString &curriculumId, double score) {
    // The bound itself passes: 50 under cbc gives "cbc:P" and 49.9 gives "cbc:F". With the
    // curriculum in the code, a test can tell a learner's own grade, such as "igcse:P", from one
    // given under the class's "cls".
    return curriculumId + (score >= 50.0 ? u":P"_s : u":F"_s);
}

// "admission|curriculum", in admission-number order; ids count from 1.
QList<StudentRecord> learnersOf(const QStringList &lines) {
    QList<StudentRecord> learners;
    for (const QString &line : lines) {
        StudentRecord learner;
        // size() is read before the append, so the first learner gets id 1.
        learner.id = int(learners.size() + 1);
        learner.admission_no = line.section(u'|', 0, 0);
        learner.curriculum_id = line.section(u'|', 1, 1);
        learners << learner;
    }
    return learners;
}

// "admission|subject|exam type|score|rubric|points", oldest first; an admission number not
// among the learners stands for a learner outside the class.
QList<TermMark> marksOf(const QStringList &lines, const QList<StudentRecord> &learners) {
    QList<TermMark> marks;
    for (const QString &line : lines) {
        // A line needs all six fields, even where a test does not care about the last ones,
        // because f.at(5) must exist.
        const QStringList f = line.split(u'|');
        TermMark mark;
        // Stays 999 when no admission number matches. The classes here have at most 40 learners
        // with ids from 1, so it cannot belong to one of them.
        mark.student_id = 999;
        for (const StudentRecord &learner : learners)
            if (learner.admission_no == f.at(0)) mark.student_id = learner.id;
        mark.subject = f.at(1);
        mark.exam_type = f.at(2);
        mark.score = f.at(3).toDouble();
        mark.rubric_level = f.at(4);
        mark.points = f.at(5).toDouble();
        // The order of the lines is kept and carries meaning: the text has no date, so a later
        // line is the newer mark.
        marks << mark;
    }
    return marks;
}

} // namespace

// Qt Test pairs ranking() with ranking_data() by name and runs it once per data row;
// meanOnABoundTakesThatBand() has no data and runs once.
class ClassRankingTest : public QObject {
    Q_OBJECT

private slots:
    // Values after newRow() must follow the order of these columns. All but examType are
    // QStringList, so two lists in the wrong order would pass the type check and only show up as a
    // failed comparison. The names must match those fetched in ranking().
    void ranking_data() {
        QTest::addColumn<QStringList>("learners");
        QTest::addColumn<QStringList>("marks");
        QTest::addColumn<QString>("examType");
        QTest::addColumn<QStringList>("curriculumSubjects");
        // "position admission total mean band points/real points", best first
        QTest::addColumn<QStringList>("rows");
        // "admission subject=score/rubric", rows in rank order, subjects alphabetical
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QStringList>("subjects");
        // "subject mean grade" in column order, then "class mean grade"
        QTest::addColumn<QStringList>("summary");

        const QStringList three = {u"A1|cbc"_s, u"A2|cbc"_s, u"A3|cbc"_s};
        const QStringList maths = {u"Maths"_s};

        // The means 90, 60 and 40 put A2 and A3 before A1, although A1 leads the class list. The
        // subject mean is 190 / 3, written 63.3333 because QString::number() keeps six significant
        // digits.
        QTest::newRow("highest mean first")
            << three
            << QStringList{u"A1|Maths|End|40|F|2"_s, u"A2|Maths|End|90|P|8"_s, u"A3|Maths|End|60|P|5"_s}
            << QString() << maths
            << QStringList{u"1 A2 90 90 cbc:P 8/8"_s, u"2 A3 60 60 cbc:P 5/5"_s, u"3 A1 40 40 cbc:F 2/2"_s}
            << QStringList{u"A2 Maths=90/P"_s, u"A3 Maths=60/P"_s, u"A1 Maths=40/F"_s} << maths
            << QStringList{u"Maths 63.3333 cls:P"_s, u"class 63.3333 cls:P"_s};

        // A1 and A3 both average 70 and take places 2 and 3, not a shared 2. A3's mark is listed
        // first, so the order of the marks cannot be what puts A1 ahead.
        QTest::newRow("equal means keep admission order")
            << three
            << QStringList{u"A3|Maths|End|70|P|6"_s, u"A2|Maths|End|90|P|8"_s, u"A1|Maths|End|70|P|6"_s}
            << QString() << maths
            << QStringList{u"1 A2 90 90 cbc:P 8/8"_s, u"2 A1 70 70 cbc:P 6/6"_s, u"3 A3 70 70 cbc:P 6/6"_s}
            << QStringList{u"A2 Maths=90/P"_s, u"A1 Maths=70/P"_s, u"A3 Maths=70/P"_s} << maths
            << QStringList{u"Maths 76.6667 cls:P"_s, u"class 76.6667 cls:P"_s};

        // A learner without marks has no grade; with a mean of 0 they tie with a learner whose
        // marks are all 0 and keep their admission place.
        // Enough learners for a sort to partition rather than insert, which is where an unstable
        // one reorders equal means.
        QStringList many, manyMarks, manyRows, manyCells;
        // Pads the number to two digits, L01 to L40, so the names sort as text in the order of the
        // class list.
        for (int i = 1; i <= 40; ++i)
            many << u"L%1|cbc"_s.arg(i, 2, 10, QLatin1Char('0'));
        // The first pass writes all 40 marks and the expected rows of the learners on 70; the
        // second adds only the rows of those on 50. That yields the expected order, with each
        // group in admission order, without relying on a sort.
        for (int pass : {0, 1})
            for (int i = 1; i <= 40; ++i) {
                const QString admission = u"L%1"_s.arg(i, 2, 10, QLatin1Char('0'));
                // Every third learner scores 70: 13 of the 40, L03 to L39. The other 27 score 50,
                // which is still a pass.
                const bool high = i % 3 == 0;
                if (pass == 0) manyMarks << u"%1|Maths|End|%2|x|1"_s.arg(admission, high ? u"70"_s : u"50"_s);
                // True for a 70 in pass 0 and for a 50 in pass 1, so each learner gets exactly one
                // expected row.
                if (high == (pass == 0)) {
                    // The place is the number of rows so far plus one: L03 is 1, L39 is 13, L01 is
                    // 14 and L40 is 40. With a single subject, %3 serves as both total and mean.
                    manyRows << u"%1 %2 %3 %3 cbc:P 1/1"_s.arg(QString::number(manyRows.size() + 1),
                                                               admission, high ? u"70"_s : u"50"_s);
                    manyCells << u"%1 Maths=%2/x"_s.arg(admission, high ? u"70"_s : u"50"_s);
                }
            }
        // The mean is (13 * 70 + 27 * 50) / 40 = 2260 / 40 = 56.5.
        QTest::newRow("equal means keep admission order in a large class")
            << many << manyMarks << QString() << maths << manyRows << manyCells << maths
            << QStringList{u"Maths 56.5 cls:P"_s, u"class 56.5 cls:P"_s};

        // A learner who sat nothing is not ranked, not even after one who scored 0.
        QTest::newRow("no marks: mean 0 and ---, not ranked")
            << three << QStringList{u"A2|Maths|End|0|F|1"_s, u"A3|Maths|End|80|P|7"_s} << QString() << maths
            << QStringList{u"1 A3 80 80 cbc:P 7/7"_s, u"2 A2 0 0 cbc:F 1/1"_s, u"- A1 0 0 --- 0/0"_s}
            << QStringList{u"A3 Maths=80/P"_s, u"A2 Maths=0/F"_s} << maths
            << QStringList{u"Maths 40 cls:F"_s, u"class 40 cls:F"_s};

        // A row adds up exactly what it shows: the latest mark of a subject is its cell, and an
        // earlier exam type of the subject, shown nowhere, counts nowhere (total, mean, points,
        // position and the subject's mean alike).
        QTest::newRow("latest mark in the cell, the cells in the mean")
            << QStringList{u"A1|cbc"_s}
            << QStringList{u"A1|Maths|End|80|P|7"_s, u"A1|English|End|60|P|5"_s, u"A1|Maths|Opener|40|F|3"_s}
            << QString() << QStringList{u"Maths"_s, u"English"_s} << QStringList{u"1 A1 100 50 cbc:P 8/8"_s}
            << QStringList{u"A1 English=60/P"_s, u"A1 Maths=40/F"_s} << QStringList{u"Maths"_s, u"English"_s}
            << QStringList{u"Maths 40 cls:F"_s, u"English 60 cls:P"_s, u"class 50 cls:P"_s};
        // Four subjects of one term, Mathematics under two exam types: the row shows 71, 62, 54
        // and 94, so its total is 281, never the 365 of every mark read; and the learner whose
        // shown cells are better ranks first.
        QTest::newRow("a second exam type of a subject is not added to the row")
            << QStringList{u"A4|cbc"_s, u"A5|cbc"_s}
            << QStringList{u"A5|Maths|Opener|84|P|7"_s,     u"A5|Maths|End-Term|71|P|6"_s,
                           u"A5|English|End-Term|62|P|5"_s, u"A5|Kiswahili|End-Term|54|P|4"_s,
                           u"A5|Science|End-Term|94|P|8"_s, u"A4|Maths|End-Term|75|P|6"_s,
                           u"A4|English|End-Term|71|P|6"_s, u"A4|Kiswahili|End-Term|70|P|6"_s,
                           u"A4|Science|End-Term|70|P|6"_s}
            << QString() << QStringList{u"Maths"_s, u"English"_s, u"Kiswahili"_s, u"Science"_s}
            << QStringList{u"1 A4 286 71.5 cbc:P 24/24"_s, u"2 A5 281 70.25 cbc:P 23/23"_s}
            << QStringList{u"A4 English=71/P"_s, u"A4 Kiswahili=70/P"_s, u"A4 Maths=75/P"_s,
                           u"A4 Science=70/P"_s, u"A5 English=62/P"_s,   u"A5 Kiswahili=54/P"_s,
                           u"A5 Maths=71/P"_s,   u"A5 Science=94/P"_s}
            << QStringList{u"Maths"_s, u"English"_s, u"Kiswahili"_s, u"Science"_s}
            << QStringList{u"Maths 73 cls:P"_s, u"English 66.5 cls:P"_s, u"Kiswahili 62 cls:P"_s,
                           u"Science 82 cls:P"_s, u"class 70.875 cls:P"_s};
        // A cell shows a whole percentage, and the row adds up the figures as shown: 64.4 and
        // 79.6 are shown 64 and 80, so the total is 144 (not 144.0 printed as 144 beside cells of
        // 64 and 80 by chance, nor 143.8 shown 144 beside 63.9 and 79.9 shown 64 and 80).
        QTest::newRow("a row adds up its figures as shown")
            << QStringList{u"A1|cbc"_s}
            << QStringList{u"A1|Maths|End|63.9|P|5"_s, u"A1|English|End|79.9|P|6"_s, u"A1|Art|End|62.5|P|5"_s}
            << QString() << QStringList{u"Maths"_s, u"English"_s, u"Art"_s}
            << QStringList{u"1 A1 207 69 cbc:P 16/16"_s}
            << QStringList{u"A1 Art=63/P"_s, u"A1 English=80/P"_s, u"A1 Maths=64/P"_s}
            << QStringList{u"Maths"_s, u"English"_s, u"Art"_s}
            << QStringList{u"Maths 64 cls:P"_s, u"English 80 cls:P"_s, u"Art 63 cls:P"_s,
                           u"class 69 cls:P"_s};

        // An earlier version filed a sheet twice: the latest of the sitting counts, once, whatever
        // the case its exam type was typed in; another exam type of the subject is another sitting,
        // and the cell shows the latest of them.
        QTest::newRow("one sitting's doubles count once, the latest")
            << QStringList{u"A1|cbc"_s}
            << QStringList{u"A1|Maths|End|50|F|4"_s, u"A1|English|End|60|P|5"_s, u"A1|Maths|end|65|P|5"_s,
                           u"A1|Maths|Opener|70|P|6"_s}
            << QString() << QStringList{u"Maths"_s, u"English"_s} << QStringList{u"1 A1 130 65 cbc:P 11/11"_s}
            << QStringList{u"A1 English=60/P"_s, u"A1 Maths=70/P"_s} << QStringList{u"Maths"_s, u"English"_s}
            << QStringList{u"Maths 70 cls:P"_s, u"English 60 cls:P"_s, u"class 65 cls:P"_s};

        const QStringList twoTypes = {u"A1|Maths|End|80|P|7"_s, u"A1|Music|Project|90|P|8"_s,
                                      u"A2|Maths|End|30|F|2"_s};
        // With End chosen, A1's Music project leaves the row, so the total is 80 and not 170.
        // Music stays as a column with mean 0 and no grade, and does not pull the class mean down:
        // (80 + 30) / 2 = 55.
        QTest::newRow("exam type narrows the cells, not the columns")
            << three << twoTypes << u"End"_s << maths
            << QStringList{u"1 A1 80 80 cbc:P 7/7"_s, u"2 A2 30 30 cbc:F 2/2"_s, u"- A3 0 0 --- 0/0"_s}
            << QStringList{u"A1 Maths=80/P"_s, u"A2 Maths=30/F"_s} << QStringList{u"Maths"_s, u"Music"_s}
            << QStringList{u"Maths 55 cls:P"_s, u"Music 0 ---"_s, u"class 55 cls:P"_s};
        // These two texts filter nothing, like the empty exam type of other cases. The class mean
        // is the mean of the learners' means, (85 + 30) / 2 = 57.5, and not that of the subject
        // means 55 and 90, which would be 72.5.
        for (const QString &all : {u"All Exams"_s, u"All Assessment Types"_s})
            QTest::newRow(qPrintable(all + u" narrows nothing"_s))
                << three << twoTypes << all << maths
                << QStringList{u"1 A1 170 85 cbc:P 15/15"_s, u"2 A2 30 30 cbc:F 2/2"_s, u"- A3 0 0 --- 0/0"_s}
                << QStringList{u"A1 Maths=80/P"_s, u"A1 Music=90/P"_s, u"A2 Maths=30/F"_s}
                << QStringList{u"Maths"_s, u"Music"_s}
                << QStringList{u"Maths 55 cls:P"_s, u"Music 90 cls:P"_s, u"class 57.5 cls:P"_s};

        // OUT is not in the class list, so marksOf() gives its marks id 999. They add no Chemistry
        // column, though that mark comes first, and the 0 in Maths leaves the mean at 50 instead
        // of 25.
        QTest::newRow("learners outside the class count nowhere")
            << QStringList{u"A1|cbc"_s}
            << QStringList{u"OUT|Chemistry|End|99|P|9"_s, u"A1|Maths|End|50|P|4"_s, u"OUT|Maths|End|0|F|0"_s}
            << QString() << maths << QStringList{u"1 A1 50 50 cbc:P 4/4"_s} << QStringList{u"A1 Maths=50/P"_s}
            << maths << QStringList{u"Maths 50 cls:P"_s, u"class 50 cls:P"_s};

        // Kiswahili is in the curriculum but has no mark, so it gets no column. Maths comes before
        // English as in the curriculum, although English was met first; Music and Art follow in
        // the order of their marks, not of the alphabet.
        QTest::newRow("assessed curriculum subjects, then the others as met")
            << QStringList{u"A1|cbc"_s}
            << QStringList{u"A1|Music|End|60|P|5"_s, u"A1|English|End|60|P|5"_s, u"A1|Maths|End|60|P|5"_s,
                           u"A1|Art|End|60|P|5"_s}
            << QString() << QStringList{u"Maths"_s, u"English"_s, u"Kiswahili"_s}
            << QStringList{u"1 A1 240 60 cbc:P 20/20"_s}
            << QStringList{u"A1 Art=60/P"_s, u"A1 English=60/P"_s, u"A1 Maths=60/P"_s, u"A1 Music=60/P"_s}
            << QStringList{u"Maths"_s, u"English"_s, u"Music"_s, u"Art"_s}
            << QStringList{u"Maths 60 cls:P"_s, u"English 60 cls:P"_s, u"Music 60 cls:P"_s, u"Art 60 cls:P"_s,
                           u"class 60 cls:P"_s};

        // With no mark to choose columns by, all the curriculum's subjects are kept. The means are
        // 0 but the grade is "---", since nothing was sat, and both learners stay in the rows
        // without a place.
        QTest::newRow("no marks at all: every curriculum subject, no grades")
            << QStringList{u"A1|cbc"_s, u"A2|cbc"_s} << QStringList() << QString()
            << QStringList{u"Maths"_s, u"English"_s}
            << QStringList{u"- A1 0 0 --- 0/0"_s, u"- A2 0 0 --- 0/0"_s} << QStringList()
            << QStringList{u"Maths"_s, u"English"_s}
            << QStringList{u"Maths 0 ---"_s, u"English 0 ---"_s, u"class 0 ---"_s};

        // The only mark belongs to nobody in the list, so the curriculum's column stays with mean
        // 0. The class mean must come out as 0 too, and not as a division by zero learners.
        QTest::newRow("no learners") << QStringList() << QStringList{u"OUT|Maths|End|70|P|6"_s} << QString()
                                     << maths << QStringList() << QStringList() << maths
                                     << QStringList{u"Maths 0 ---"_s, u"class 0 ---"_s};

        // A2 is graded under igcse and A1 under cbc, while the subject and class means use the
        // class's own curriculum. A2's 2.5 points are kept as the real total and rounded to 3 for
        // the whole one.
        QTest::newRow("learners graded under their own curriculum")
            << QStringList{u"A1|cbc"_s, u"A2|igcse"_s}
            << QStringList{u"A1|Maths|End|40|F|2"_s, u"A2|Maths|End|70|A|2.5"_s} << QString() << maths
            << QStringList{u"1 A2 70 70 igcse:P 3/2.5"_s, u"2 A1 40 40 cbc:F 2/2"_s}
            << QStringList{u"A2 Maths=70/A"_s, u"A1 Maths=40/F"_s} << maths
            << QStringList{u"Maths 55 cls:P"_s, u"class 55 cls:P"_s};

        // A2 sat nothing and is left out of the class mean: (60 + 30) / 2 = 45, a fail. Counting
        // A2 as 0 would give 30, and averaging the three marks 80, 40 and 30 would give 50, a
        // pass.
        QTest::newRow("class mean over learners with marks")
            << three
            << QStringList{u"A1|Maths|End|80|P|7"_s, u"A1|English|End|40|F|2"_s, u"A3|Maths|End|30|F|1.5"_s}
            << QString() << QStringList{u"Maths"_s, u"English"_s}
            << QStringList{u"1 A1 120 60 cbc:P 9/9"_s, u"2 A3 30 30 cbc:F 2/1.5"_s, u"- A2 0 0 --- 0/0"_s}
            << QStringList{u"A1 English=40/F"_s, u"A1 Maths=80/P"_s, u"A3 Maths=30/F"_s}
            << QStringList{u"Maths"_s, u"English"_s}
            << QStringList{u"Maths 55 cls:P"_s, u"English 40 cls:F"_s, u"class 45 cls:F"_s};
    }

    void ranking() {
        QFETCH(QStringList, learners);
        QFETCH(QStringList, marks);
        QFETCH(QString, examType);
        QFETCH(QStringList, curriculumSubjects);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, cells);
        QFETCH(QStringList, subjects);
        QFETCH(QStringList, summary);

        // Used for both the ranking and marksOf(), so the ids in the marks are those of the
        // learners being ranked.
        const QList<StudentRecord> classList = learnersOf(learners);
        ClassResults results;
        // The curriculum and the exam type are inputs and have to be set before the call: the
        // first decides how subject and class means are graded, the second which marks count.
        results.curriculum_id = u"cls"_s;
        results.exam_type = examType;
        rankClassResults(results, classList, curriculumSubjects, marksOf(marks, classList), gradeCode);

        QStringList ranked;
        QStringList shown;
        for (qsizetype i = 0; i < results.rows.size(); ++i) {
            const ClassResultRow &row = results.rows.at(i);
            // Rows without scores hold position 0, and the expected rows list them last, so ranked
            // rows count up from 1 without gaps.
            QCOMPARE(row.position, row.scores.isEmpty() ? 0 : int(i + 1));
            QCOMPARE(row.stream_position, row.position);
            // positionText() turns position 0 into the "-" of the expected rows. Points are
            // printed as whole/real, as in "3/2.5".
            ranked << u"%1 %2 %3 %4 %5 %6/%7"_s.arg(
                positionText(row.position), row.student.admission_no, QString::number(row.total_score),
                QString::number(row.mean_score), row.grade_band, QString::number(row.total_points),
                QString::number(row.total_points_real));
            // Catches a rubric without a score, or a score without a rubric, which the loop below
            // could hide: it walks the scores only, and value() returns an empty string for a
            // missing key.
            QCOMPARE(row.rubrics.keys(), row.scores.keys());
            for (auto it = row.scores.cbegin(); it != row.scores.cend(); ++it)
                shown << u"%1 %2=%3/%4"_s.arg(row.student.admission_no, it.key(), QString::number(it.value()),
                                              row.rubrics.value(it.key()));
        }
        QCOMPARE(ranked, rows);
        QCOMPARE(shown, cells);
        QCOMPARE(results.subjects, subjects);
        // Counts the whole class list, including learners without marks who have no place.
        QCOMPARE(results.learner_count, int(learners.size()));

        QStringList found;
        for (const QString &subject : std::as_const(results.subjects))
            found << u"%1 %2 %3"_s.arg(subject, QString::number(results.subject_means.value(subject)),
                                       results.subject_grades.value(subject));
        found << u"class %1 %2"_s.arg(QString::number(results.class_mean), results.class_grade);
        QCOMPARE(found, summary);
        // value() gives 0 for a subject without an entry, so a missing mean would print like a
        // real 0. Equal sizes rule that out.
        QCOMPARE(results.subject_means.size(), results.subjects.size());
    }

    // Learners whose cells average 83.6, 79.8 and 76.6 make a class mean of 80 in decimals and a
    // hair less in binary: the broadsheet prints 80.0% and must print the grade of 80 beside it.
    void meanOnABoundTakesThatBand() {
        const QList<StudentRecord> classList =
            learnersOf({u"A1|kenyan_cbc"_s, u"A2|kenyan_cbc"_s, u"A3|kenyan_cbc"_s});
        // One list per learner, one figure per subject. The sums are 418, 399 and 383 over five
        // subjects, and the three means add up to 240, so the class mean is 80.
        const QList<QList<int>> cells = {{84, 84, 84, 83, 83}, {80, 80, 80, 80, 79}, {77, 77, 77, 76, 76}};
        QStringList lines;
        QStringList subjects;
        for (int s = 0; s < 5; ++s)
            subjects << u"Subject %1"_s.arg(s);
        // The admission number is l + 1, to match A1 to A3 in classList. The rubric x and the 6
        // points only fill the line and are not checked.
        for (int l = 0; l < 3; ++l)
            for (int s = 0; s < 5; ++s)
                lines << u"A%1|Subject %2|End|%3|x|6"_s.arg(QString::number(l + 1), QString::number(s),
                                                            QString::number(cells.at(l).at(s)));
        ClassResults results;
        // Has to be an id the registry can grade, because real bands are looked up here for the
        // learners and the class alike.
        results.curriculum_id = u"kenyan_cbc"_s;
        rankClassResults(results, classList, subjects, marksOf(lines, classList),
                         [](const QString &curriculum, double score) {
                             return CurriculumRegistry::instance()->gradeForScore(curriculum, score).code;
                         });
        QCOMPARE(QString::number(results.rows.first().mean_score, 'f', 1), u"83.6"_s);
        // A mean a hair under 80 also prints as 80.0 with one decimal, so this check alone would
        // pass with the wrong band; the grade on the next line tells the two apart.
        QCOMPARE(QString::number(results.class_mean, 'f', 1), u"80.0"_s);
        QCOMPARE(results.class_grade, u"EE2"_s);
    }
};

// The ranking works on plain records, so the main function made here needs no GUI application and
// the test runs without a display.
QTEST_GUILESS_MAIN(ClassRankingTest)
#include "tst_class_ranking.moc"
