/*
 * Spreads a week's lessons over teachers in one greedy pass and supplies the small rules that pass
 * depends on. Subject names are first split into pools, each cell then takes a subject by
 * rotation, and the best-scoring free teacher is booked for it. Qualification is judged by finding
 * words in the lower-cased subject and in the teacher's department and qualification. Bookings and
 * loads live only inside one run, and a lesson leaves through the caller's save function, so
 * nothing here touches the database. No cell is revisited, so the order of teachers and grades
 * shapes the result.
 */
#include "services/timetable/LessonAllocation.h"

#include "services/timetable/SmartTimetableEngine.h"

#include <QHash>

namespace quellora {

namespace {

// A word from subjectWords places a subject in the group, and a word from profileWords then
// qualifies the teacher. The words must be lower case, because they are compared case-sensitively
// with lowered text.
struct QualificationGroup {
    QList<QLatin1String> subjectWords;
    QList<QLatin1String> profileWords;
};

// Tried in order: the first group a subject falls in decides, so "Computer Science" is a
// science subject before it is a computing one.
const QList<QualificationGroup> &qualificationGroups() {
    static const QList<QualificationGroup> groups = {
        {{QLatin1String("math"), QLatin1String("science")},
         {QLatin1String("stem"), QLatin1String("science"), QLatin1String("math")}},
        {{QLatin1String("english"), QLatin1String("kiswahili"), QLatin1String("religious")},
         {QLatin1String("language"), QLatin1String("kiswahili"), QLatin1String("arts")}},
        {{QLatin1String("pre-technical"), QLatin1String("computer")},
         {QLatin1String("technical"), QLatin1String("digital"), QLatin1String("computer")}},
        {{QLatin1String("agriculture"), QLatin1String("nutrition")},
         {QLatin1String("agriculture"), QLatin1String("science")}},
        {{QLatin1String("creative"), QLatin1String("sports"), QLatin1String("social")},
         {QLatin1String("creative"), QLatin1String("sports"), QLatin1String("arts")}},
    };
    return groups;
}

bool containsAny(const QString &text, const QList<QLatin1String> &words) {
    for (const QLatin1String &word : words)
        if (text.contains(word)) return true;
    return false;
}

// Both texts already lower-cased.
bool profileQualifies(const QString &profile, const QString &subject) {
    // A subject that matches no group, such as "French", is open to every teacher, even one with
    // an empty profile.
    for (const QualificationGroup &group : qualificationGroups())
        if (containsAny(subject, group.subjectWords)) return containsAny(profile, group.profileWords);
    return true;
}

// The space keeps the end of the department and the start of the qualification from joining into a
// word neither holds.
QString teacherProfile(const StaffRecord &teacher) {
    return (teacher.role_department + QLatin1Char(' ') + teacher.qualification).toLower();
}

// The answers for every teacher, worked out once per subject: a school's run asks them for
// each teacher at each of its lessons.
class QualificationTable {
public:
    explicit QualificationTable(const QList<StaffRecord> &teachers) {
        m_profiles.reserve(teachers.size());
        for (const StaffRecord &teacher : teachers)
            m_profiles.append(teacherProfile(teacher));
    }

    // The teacher argument is a position in the list given to the constructor, not a staff id, so
    // that list and the caller's must keep the same order.
    bool qualifies(qsizetype teacher, const QString &subject) {
        auto flags = m_bySubject.constFind(subject);
        if (flags == m_bySubject.cend()) {
            const QString lowered = subject.toLower();
            QList<bool> answers;
            answers.reserve(m_profiles.size());
            for (const QString &profile : std::as_const(m_profiles))
                answers.append(profileQualifies(profile, lowered));
            flags = m_bySubject.insert(subject, answers);
        }
        return flags->at(teacher);
    }

private:
    QStringList m_profiles;
    QHash<QString, QList<bool>> m_bySubject;
};

} // namespace

bool teacherQualifiesForSubject(const StaffRecord &teacher, const QString &subject) {
    return profileQualifies(teacherProfile(teacher), subject.toLower());
}

bool isFinanceStaff(const StaffRecord &member) {
    return member.role_department.contains(QLatin1String("finance"), Qt::CaseInsensitive);
}

bool isTeacher(const StaffRecord &member) {
    return member.status == QLatin1String("Active") && !isFinanceStaff(member);
}

// Keeps the staff order, which matters later: allocateLessons gives a tied score to the earlier
// teacher.
QList<StaffRecord> teachersAmong(const QList<StaffRecord> &staff) {
    QList<StaffRecord> teachers;
    for (const StaffRecord &member : staff)
        if (isTeacher(member)) teachers.append(member);
    return teachers;
}

SubjectPools subjectPoolsFrom(const QStringList &subjectNames) {
    static const QList<QLatin1String> coreWords = {
        QLatin1String("math"), QLatin1String("eng"),  QLatin1String("sci"),
        QLatin1String("kis"),  QLatin1String("phys"), QLatin1String("chem"),
        QLatin1String("bio"),  QLatin1String("comp"), QLatin1String("ict")};
    SubjectPools pools;
    for (const QString &name : subjectNames)
        (containsAny(name.toLower(), coreWords) ? pools.core : pools.other).append(name);
    // A school with only Mathematics and English has both in core and nothing in other, so other
    // takes the full list and the periods after tea still have subjects.
    if (pools.core.isEmpty()) pools.core = subjectNames;
    if (pools.other.isEmpty()) pools.other = subjectNames;
    return pools;
}

// "Computer Science" goes to the ICT lab, since the first test needs the whole phrase "Integrated
// Science". A subject that matches no test stays in the grade's homeroom.
QString lessonRoom(const QString &subject, const QString &gradeLevel) {
    if (subject.contains(QLatin1String("Integrated Science"), Qt::CaseInsensitive))
        return QStringLiteral("STEM Science Lab (%1)").arg(gradeLevel.left(7));
    if (subject.contains(QLatin1String("Pre-Technical"), Qt::CaseInsensitive) ||
        subject.contains(QLatin1String("Computer"), Qt::CaseInsensitive))
        return QStringLiteral("ICT & Pre-Tech Lab");
    if (subject.contains(QLatin1String("Agriculture"), Qt::CaseInsensitive))
        return QStringLiteral("Agri & Nutrition Center");
    return QStringLiteral("%1 Homeroom").arg(gradeLevel);
}

int allocateLessons(const QList<StaffRecord> &teachers, const QStringList &gradeLevels,
                    const QList<SubjectPools> &gradePools,
                    const std::function<bool(const TimetableEntryRecord &)> &save) {
    const QStringList days = SmartTimetableEngine::weekDays();
    const QStringList periods = SmartTimetableEngine::periodSlots();
    // Three periods come before tea; the rest rotate over the other subjects.
    constexpr int kPeriodsBeforeTea = 3;
    QualificationTable qualification(teachers);
    QList<int> load(teachers.size(), 0);
    int scheduled = 0;

    for (int d = 0; d < days.size(); ++d) {
        for (int s = 0; s < periods.size(); ++s) {
            // Cleared for each period, while load runs on through the week.
            QList<bool> busy(teachers.size(), false);
            for (int g = 0; g < gradeLevels.size() && g < gradePools.size(); ++g) {
                const QString &grade = gradeLevels.at(g);
                const SubjectPools &pools = gradePools.at(g);
                const QStringList &pool = s < kPeriodsBeforeTea ? pools.core : pools.other;
                // Nothing to teach: the grade's cells stay empty.
                if (pool.isEmpty()) continue;
                // Adding g gives neighbouring grades different subjects in the same period when
                // the pool has more than one. With three subjects, Tuesday's second period for the
                // third grade is (1 + 1 + 2) % 3 = 1, the second subject.
                QString subject = pool.at((d + s + g) % pool.size());

                qsizetype chosen = -1;
                int best = -999999;
                for (qsizetype t = 0; t < teachers.size(); ++t) {
                    if (busy.at(t)) continue;
                    const bool qualified = qualification.qualifies(t, subject);
                    int base = qualified ? 500 : 0;
                    // In the day's first period a grade's own class teacher is favoured.
                    // Unqualified, they start at 250 and still lose to a qualified colleague with
                    // 20 lessons (500 - 240 = 260), but beat one with 21 (248).
                    if (s == 0 && teachers.at(t).assigned_class.compare(grade, Qt::CaseInsensitive) == 0)
                        base = qualified ? 750 : 250;
                    // Each lesson held costs 12 points, which evens out the load. With 30 periods
                    // a week a teacher holds at most 29 here, so a qualified one keeps at least
                    // 500 - 348 = 152 and stays ahead of an unqualified one starting from 0.
                    const int score = base - 12 * load.at(t);
                    if (score > best) {
                        best = score;
                        chosen = t;
                    }
                }
                // chosen is still -1 when every teacher is busy, as for a fourth grade with three
                // teachers.
                if (chosen < 0 || teachers.at(chosen).id <= 0) continue;

                // Rather than have the teacher take a subject outside their field, the cell
                // switches to the first one they qualify for, core subjects first, even after tea.
                // If none fits, the rotated subject stays. This must come before the room is
                // worked out, which depends on the final subject.
                if (!qualification.qualifies(chosen, subject)) {
                    for (const QString &candidate : pools.combined()) {
                        if (qualification.qualifies(chosen, candidate)) {
                            subject = candidate;
                            break;
                        }
                    }
                }
                TimetableEntryRecord lesson;
                lesson.grade_level = grade;
                lesson.day_of_week = days.at(d);
                lesson.slot_label = periods.at(s);
                lesson.subject = subject;
                lesson.teacher_id = teachers.at(chosen).id;
                lesson.room = lessonRoom(subject, grade);
                // A refusal does not end the run: the remaining cells are still offered, so a
                // caller that wants to stop must keep returning false.
                if (!save(lesson)) continue;
                busy[chosen] = true;
                ++load[chosen];
                ++scheduled;
            }
        }
    }
    return scheduled;
}

} // namespace quellora
