/*
 * Checks the lesson allocation rules as plain functions, without a database. Table-driven tests
 * cover who may teach a subject, which room a lesson gets and how a subject list splits into two
 * pools. The remaining tests run allocateLessons with a small staff and a callback that stands in
 * for the store: it collects the lessons it accepts and returns false for one it refuses. Their
 * results are then checked as counts, periods, subjects and rooms.
 */
#include "services/timetable/LessonAllocation.h"
#include "services/timetable/SmartTimetableEngine.h"

#include <QSet>
#include <QTest>

using namespace quellora;
using namespace Qt::StringLiterals;

namespace {

// Department and qualification are the fields the qualification tests vary. The default "B.Ed"
// names no subject, so in the allocation tests the department is what sets one teacher apart from
// another.
StaffRecord teacher(int id, const QString &department,
                    const QString &qualification = QStringLiteral("B.Ed")) {
    StaffRecord member;
    member.id = id;
    member.staff_no = QStringLiteral("T%1").arg(id);
    member.full_name = QStringLiteral("Teacher %1").arg(id);
    member.role_department = department;
    member.qualification = qualification;
    member.status = QStringLiteral("Active");
    return member;
}

// Builds a readable key for one cell of the timetable, such as "Grade 7|Monday|08:00 - 08:40". It
// is used both to choose the lesson to refuse and to check which one was saved first.
QString cell(const TimetableEntryRecord &lesson) {
    return lesson.grade_level + QLatin1Char('|') + lesson.day_of_week + QLatin1Char('|') + lesson.slot_label;
}

} // namespace

// Nothing here touches shared state, so the tests need no setup or cleanup between them and can
// run in any order.
class LessonAllocationTest : public QObject {
    Q_OBJECT

private slots:
    void qualification_data() {
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("qualification");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<bool>("qualifies");
        // "Computer Science" is a science subject first: a computing profile alone does not do.
        QTest::newRow("computer science, maths teacher") << "Sciences"
                                                         << "B.Ed (Mathematics)"
                                                         << "Computer Science" << true;
        QTest::newRow("computer science, ICT teacher") << "ICT"
                                                       << "Digital Literacy"
                                                       << "Computer Science" << false;
        // The same ICT profile as in the row above, with the opposite answer. The subject name
        // decides which group of teachers is asked for, so the order in which the groups are tried
        // matters.
        QTest::newRow("computer studies, ICT teacher") << "ICT"
                                                       << "Digital Literacy"
                                                       << "Computer Studies" << true;
        QTest::newRow("science, language teacher") << "Languages"
                                                   << "B.Ed"
                                                   << "Integrated Science" << false;
        QTest::newRow("letter case ignored") << "STEM"
                                             << ""
                                             << "integrated SCIENCE" << true;
        QTest::newRow("kiswahili") << "Humanities"
                                   << "B.A. Kiswahili"
                                   << "Kiswahili Lugha" << true;
        QTest::newRow("religious education, languages") << "Languages"
                                                        << ""
                                                        << "Religious Education" << true;
        QTest::newRow("pre-technical") << "Technical"
                                       << ""
                                       << "Pre-Technical Studies" << true;
        QTest::newRow("agriculture, scientist") << "Sciences"
                                                << "B.Sc"
                                                << "Agriculture & Nutrition" << true;
        QTest::newRow("agriculture, linguist") << "Languages"
                                               << ""
                                               << "Agriculture" << false;
        QTest::newRow("social studies, arts") << "Creative Arts"
                                              << ""
                                              << "Social Studies" << true;
        // Physical Education falls in no subject group, and a mathematics teacher is accepted for
        // it. Subjects that match no group are open to everyone instead of to no one.
        QTest::newRow("no group: anyone") << "Mathematics"
                                          << ""
                                          << "Physical Education" << true;
    }
    void qualification() {
        QFETCH(QString, department);
        QFETCH(QString, qualification);
        QFETCH(QString, subject);
        QFETCH(bool, qualifies);
        QCOMPARE(teacherQualifiesForSubject(teacher(1, department, qualification), subject), qualifies);
    }

    void rooms_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("room");
        // The lab name takes the first seven characters of the grade: "Grade 10 (Senior)" is cut
        // to "Grade 1", since the space counts as one of the seven.
        QTest::newRow("lab named by seven characters") << "Integrated Science"
                                                       << "Grade 10 (Senior)"
                                                       << "STEM Science Lab (Grade 1)";
        // "G5" is shorter than seven characters and is used whole. The lower-case subject also
        // shows that the room lookup ignores letter case.
        QTest::newRow("short grade whole") << "integrated science"
                                           << "G5"
                                           << "STEM Science Lab (G5)";
        // For rooms, computing is matched before science, the reverse of the qualification rule.
        // Otherwise the word "Science" would send this lesson to the science lab.
        QTest::newRow("computer science") << "Computer Science"
                                          << "Grade 7 (JSS)"
                                          << "ICT & Pre-Tech Lab";
        QTest::newRow("pre-technical") << "Pre-Technical Studies"
                                       << "Grade 8 (JSS)"
                                       << "ICT & Pre-Tech Lab";
        QTest::newRow("agriculture") << "Agriculture & Nutrition"
                                     << "Grade 7 (JSS)"
                                     << "Agri & Nutrition Center";
        // The homeroom keeps the full grade text, with no cut at seven characters.
        QTest::newRow("anything else") << "Mathematics"
                                       << "Grade 7 (JSS)"
                                       << "Grade 7 (JSS) Homeroom";
    }
    void rooms() {
        QFETCH(QString, subject);
        QFETCH(QString, grade);
        QFETCH(QString, room);
        QCOMPARE(lessonRoom(subject, grade), room);
    }

    void pools_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("core");
        QTest::addColumn<QStringList>("other");
        QTest::newRow("split in order") << QStringList{u"Mathematics"_s, u"Creative Arts"_s, u"English"_s,
                                                       u"Social Studies"_s, u"ICT Skills"_s}
                                        << QStringList{u"Mathematics"_s, u"English"_s, u"ICT Skills"_s}
                                        << QStringList{u"Creative Arts"_s, u"Social Studies"_s};
        // When one side of the split would be empty, both pools get the whole list, so every
        // period still has something to draw from. The next row shows the same for a list with
        // core subjects only.
        QTest::newRow("no core subject")
            << QStringList{u"Art"_s, u"Music"_s} << QStringList{u"Art"_s, u"Music"_s}
            << QStringList{u"Art"_s, u"Music"_s};
        QTest::newRow("only core subjects")
            << QStringList{u"Chemistry"_s, u"Biology"_s} << QStringList{u"Chemistry"_s, u"Biology"_s}
            << QStringList{u"Chemistry"_s, u"Biology"_s};
        // With no subjects there is nothing to fall back on and both pools stay empty. The
        // allocator has to cope with that, as the next test checks.
        QTest::newRow("nothing") << QStringList() << QStringList() << QStringList();
    }
    void pools() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, core);
        QFETCH(QStringList, other);
        const SubjectPools pools = subjectPoolsFrom(names);
        QCOMPARE(pools.core, core);
        QCOMPARE(pools.other, other);
    }

    // A curriculum with nothing to teach leaves its grade's cells empty; the other grades are
    // scheduled as ever.
    void emptyPoolLeavesCellsEmpty_data() {
        QTest::addColumn<QStringList>("core");
        QTest::addColumn<QStringList>("other");
        QTest::addColumn<int>("secondGradeLessons");
        QTest::newRow("no subjects at all") << QStringList() << QStringList() << 0;
        // Mathematics alone can fill the 15 core periods of the week, and the other 15 stay empty
        // because their pool has nothing to offer.
        QTest::newRow("nothing after tea") << QStringList{u"Mathematics"_s} << QStringList() << 15;
    }
    void emptyPoolLeavesCellsEmpty() {
        QFETCH(QStringList, core);
        QFETCH(QStringList, other);
        QFETCH(int, secondGradeLessons);
        // Two teachers are needed because both grades are scheduled in the same periods. With one,
        // Grade 8 would stay empty for want of a free teacher and the test would prove nothing
        // about pools.
        const QList<StaffRecord> teachers = {teacher(1, QStringLiteral("STEM")),
                                             teacher(2, QStringLiteral("STEM"))};
        QList<TimetableEntryRecord> saved;
        // The second grade's pools are built directly. Passing its list through subjectPoolsFrom
        // would copy Mathematics into the other pool and remove the gap being tested.
        const int count =
            allocateLessons(teachers, {QStringLiteral("Grade 7"), QStringLiteral("Grade 8")},
                            {subjectPoolsFrom({QStringLiteral("Mathematics")}), SubjectPools{core, other}},
                            [&saved](const TimetableEntryRecord &lesson) {
                                saved.append(lesson);
                                return true;
                            });
        // Grade 7 fills its 30 weekly periods in both rows, so the totals are 30 + 0 and 30 + 15 =
        // 45.
        QCOMPARE(count, 30 + secondGradeLessons);
        // Grade 8 is counted on its own, since the right total could also come from lessons
        // landing in the wrong grade.
        int second = 0;
        for (const TimetableEntryRecord &lesson : std::as_const(saved))
            second += lesson.grade_level == QLatin1String("Grade 8") ? 1 : 0;
        QCOMPARE(second, secondGradeLessons);
    }

    // A lesson the store refuses is not counted and does not book its teacher, who is then
    // free for the next grade in the same period.
    void refusedSaveLeavesTeacherFree() {
        // One teacher for two grades means at most one lesson a period, so 30 of the 60 cells can
        // be filled.
        const QList<StaffRecord> teachers = {teacher(7, QStringLiteral("STEM"))};
        QList<TimetableEntryRecord> saved;
        const int count =
            allocateLessons(teachers, {QStringLiteral("Grade 7"), QStringLiteral("Grade 8")},
                            QList<SubjectPools>(2, subjectPoolsFrom({QStringLiteral("Mathematics")})),
                            [&saved](const TimetableEntryRecord &lesson) {
                                // Returning false is how the store reports a refusal. The lesson
                                // is not added to the list either, so the list and the returned
                                // count should agree.
                                if (cell(lesson) == QLatin1String("Grade 7|Monday|08:00 - 08:40"))
                                    return false;
                                saved.append(lesson);
                                return true;
                            });
        // The refused period is won back by Grade 8. Had the refusal booked the teacher anyway,
        // that period would be lost and the count would be 29.
        QCOMPARE(count, 30);
        QCOMPARE(saved.size(), 30);
        QCOMPARE(cell(saved.first()), QStringLiteral("Grade 8|Monday|08:00 - 08:40"));
        QCOMPARE(saved.first().teacher_id, 7);
        // Thirty lessons in thirty different day and slot pairs mean that the single teacher is
        // never in two places at once.
        QSet<QString> periods;
        for (const TimetableEntryRecord &lesson : std::as_const(saved))
            periods.insert(lesson.day_of_week + lesson.slot_label);
        QCOMPARE(periods.size(), 30);
    }

    // An unqualified teacher teaches the first subject of the grade's pools they qualify for,
    // and the room follows the subject taught.
    void unqualifiedTeacherTakesASubjectTheyTeach() {
        // A teacher in the Technical department is expected to teach Pre-Technical Studies and not
        // Mathematics, although the grade has both.
        const QList<StaffRecord> teachers = {teacher(3, QStringLiteral("Technical"))};
        QList<TimetableEntryRecord> saved;
        allocateLessons(
            teachers, {QStringLiteral("Grade 9 (JSS)")},
            {subjectPoolsFrom({QStringLiteral("Mathematics"), QStringLiteral("Pre-Technical Studies")})},
            [&saved](const TimetableEntryRecord &lesson) {
                saved.append(lesson);
                return true;
            });
        // Every period is filled. Those meant for Mathematics are neither dropped nor given to
        // someone unqualified, but change subject.
        QCOMPARE(saved.size(), 30);
        for (const TimetableEntryRecord &lesson : std::as_const(saved)) {
            QCOMPARE(lesson.subject, QStringLiteral("Pre-Technical Studies"));
            // If the room still followed the planned subject, a Mathematics period would show
            // "Grade 9 (JSS) Homeroom" here.
            QCOMPARE(lesson.room, QStringLiteral("ICT & Pre-Tech Lab"));
        }
    }
};

QTEST_GUILESS_MAIN(LessonAllocationTest)
#include "tst_lesson_allocation.moc"
