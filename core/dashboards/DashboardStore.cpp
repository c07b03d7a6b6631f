#include "core/dashboards/DashboardStore.h"

#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/Schema.h"
#include "core/database/SettingsStore.h"
#include "core/database/SqlQuery.h"
#include "core/learners/StudentStore.h"
#include "core/staff/StaffStore.h"
#include "core/timetable/TimetableStore.h"
#include "core/util/Clock.h"

#include <QHash>
#include <QSet>
#include <QtNumeric>

#include <limits>

namespace quellora {

namespace {

// Keeps the first failure of each of the summary's reads, and the first of them all.
void noteUnread(DashboardSummary &summary, SummaryRead read, const QString &error) {
    const QString why = error.isEmpty() ? QStringLiteral("read failed") : error;
    if (summary.readError.isEmpty()) summary.readError = why;
    if (!summary.unreadReads.contains(read)) summary.unreadReads.insert(read, why);
}

// Whether the statement ran and stepped through without a failure; a failure is noted.
bool ranWhole(SqlQuery &query, DashboardSummary &summary, SummaryRead read) {
    if (!query.failed()) return true;
    noteUnread(summary, read, query.errorText());
    return false;
}

// Hands every row to use; false, the failure noted, when the read failed at the start or
// part-way. The figure read then goes back to its default: the rows before the failure are not
// the whole of it.
template <typename Use>
bool readWhole(SqlQuery &query, Use use, DashboardSummary &summary, SummaryRead read) {
    QString error;
    if (forEachRow(query, use, &error)) return true;
    noteUnread(summary, read, error);
    return false;
}

int countOf(const QSqlDatabase &db, const QString &statement, DashboardSummary &summary, SummaryRead read) {
    // The statement names its one column "n".
    SqlQuery query(db, statement);
    if (query.exec() && query.next()) return query.integer("n");
    ranWhole(query, summary, read);
    return 0;
}

Money atLeastZero(Money amount) {
    return amount.isNegative() ? Money() : amount;
}

// Billed (never below zero) less collected, floored at zero. A ledger can hold amounts near the
// limits of what cents can count; only a negative collection can then overflow, upwards.
Money pendingOf(Money billed, Money collected) {
    qint64 cents = 0;
    if (qSubOverflow(billed.cents(), collected.cents(), &cents)) cents = std::numeric_limits<qint64>::max();
    return atLeastZero(Money::fromCents(cents));
}

// The texts beginning with an ASCII prefix are exactly those from the prefix up to, not
// including, the prefix with its last character one higher. As a range over the stored text the
// test can walk an index, where substr() would read every row. No date, no range.
QString prefixEnd(const QString &prefix) {
    QString end = prefix;
    if (!end.isEmpty()) end.back() = QChar(end.back().unicode() + 1);
    return end;
}

// Register marks, and those of them written exactly "Present" or "Late".
struct MarkCount {
    qint64 attended = 0;
    qint64 total = 0;

    double percent() const { return total > 0 ? double(attended) * 100.0 / double(total) : 0.0; }
};

// No marks when the statement failed, which is noted.
MarkCount countMarks(SqlQuery &query, DashboardSummary &summary) {
    MarkCount count;
    const auto add = [&count](const SqlQuery &row) {
        const qint64 marks = row.int64("marks");
        const QString status = row.text("status");
        count.total += marks;
        if (status == QLatin1String("Present") || status == QLatin1String("Late")) count.attended += marks;
    };
    if (!readWhole(query, add, summary, SummaryRead::Attendance)) return {};
    return count;
}

// The weekday names the timetable stores, in English whatever the interface language.
QString englishWeekday(const QDate &date) {
    static const char *const names[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                        "Friday", "Saturday", "Sunday"};
    return date.isValid() ? QString::fromLatin1(names[date.dayOfWeek() - 1]) : QString();
}

// "HH:mm" from the first five characters of one side of a slot label; invalid when they are not
// a time of that shape.
QTime slotTime(const QString &side) {
    return QTime::fromString(side.trimmed().left(5), QStringLiteral("HH:mm"));
}

// The HH:mm of a first punch: the five characters after the first "T" of an ISO stamp, else
// after the first blank; a stamp with neither is kept whole.
QString clockInTime(const QString &stamp) {
    qsizetype at = stamp.indexOf(QLatin1Char('T'));
    if (at < 0) at = stamp.indexOf(QLatin1Char(' '));
    return at < 0 ? stamp : stamp.mid(at + 1, 5);
}

// Rubric levels of the competency curriculum carry a sub-level ("EE1", "EE2"); the spread counts
// the level alone. Other curricula's codes stay as they are.
QString rubricKey(const QString &level) {
    static const QLatin1String folded[] = {QLatin1String("EE"), QLatin1String("ME"), QLatin1String("AE"),
                                           QLatin1String("BE")};
    for (const QLatin1String &prefix : folded)
        if (level.startsWith(prefix)) return prefix;
    return level;
}

// Billed and collected, each rounded to cents where it is read. The ledger's type index holds the
// amounts, so billing reads only the invoices and credit notes and never the payments; the
// payments are walked once, by method, and collected is their sum. Each total stays a double
// until it is read, as one SUM over the ledger would be. A read that fails, at the start or
// part-way, leaves every fee figure at zero and says why: a school whose ledger cannot be read
// is not one that took no fees.
void readFees(const QSqlDatabase &db, DashboardSummary &summary) {
    SqlQuery billing(db, QStringLiteral("SELECT tx_type, SUM(amount) AS total FROM fee_transactions WHERE "
                                        "tx_type IN ('INVOICE', 'CREDIT_NOTE') GROUP BY tx_type"));
    double billed = 0.0;
    const auto bill = [&billed](const SqlQuery &row) {
        billed += row.text("tx_type") == QLatin1String("INVOICE") ? row.real("total") : -row.real("total");
    };
    SqlQuery methods(db,
                     QStringLiteral("SELECT payment_method, SUM(amount) AS total FROM fee_transactions WHERE "
                                    "tx_type = 'PAYMENT' GROUP BY payment_method ORDER BY SUM(amount) DESC"));
    double collected = 0.0;
    QList<QPair<QString, Money>> byMethod;
    const auto collect = [&](const SqlQuery &row) {
        const double total = row.real("total");
        collected += total;
        byMethod.append({row.text("payment_method"), Money::fromDouble(total)});
    };
    QString error;
    if (!forEachRow(billing, bill, &error) || !forEachRow(methods, collect, &error)) {
        summary.feesReadError = error;
        return;
    }
    summary.feesBilled = atLeastZero(Money::fromDouble(billed));
    summary.collectionsByPaymentMethod = byMethod;
    summary.feesCollected = Money::fromDouble(collected);
    summary.feesPending = pendingOf(summary.feesBilled, summary.feesCollected);
}

// Every register mark ever recorded. The total is SQLite's count of an index's entries, which
// never reads them; the attended marks are the total less the others. On a school's register the
// others are the few, and a partial index holds them alone, so they are counted by walking it
// from end to end with no test per entry. A status that is NULL (only a file of another origin
// lets one be) is among the others.
MarkCount countAllMarks(const QSqlDatabase &db, DashboardSummary &summary) {
    SqlQuery all(db, QStringLiteral("SELECT (SELECT COUNT(*) FROM attendance WHERE %1) AS missed, (SELECT "
                                    "COUNT(*) FROM attendance) AS marks")
                         .arg(missedMarkCondition()));
    MarkCount count;
    if (all.exec() && all.next()) {
        count.total = all.int64("marks");
        count.attended = count.total - all.int64("missed");
    }
    ranWhole(all, summary, SummaryRead::Attendance);
    return count;
}

// Today's share of the register and the week's, learners' and staff's. False when today has no
// marks: today's share is then taken over every mark ever recorded, which is left to the caller.
bool readAttendance(const QSqlDatabase &db, const QDate &today, DashboardSummary &summary) {
    SqlQuery dayMarks(db,
                      QStringLiteral("SELECT status, COUNT(*) AS marks FROM attendance WHERE att_date = ? "
                                     "GROUP BY status"));
    dayMarks.add(today.toString(Qt::ISODate));
    const MarkCount todayMarks = countMarks(dayMarks, summary);
    summary.todayAttendancePct = todayMarks.percent();
    summary.todayAttendanceMarks = todayMarks.total;

    // At the weekend this is the Monday of the week just ending.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    // A punch known by neither a member nor a terminal number is nobody here, as on the board,
    // not one more member present.
    SqlQuery dayPresence(db, QStringLiteral("SELECT COUNT(DISTINCT CASE WHEN mapped_person_id > 0 THEN "
                                            "CAST(mapped_person_id AS TEXT) ELSE NULLIF(device_user_id, '') "
                                            "END) AS present FROM biometric_punch_logs WHERE "
                                            "mapped_person_type = 'STAFF' AND punch_timestamp >= ? AND "
                                            "punch_timestamp < ?"));
    for (int day = 0; day < 5; ++day) {
        const QString date = monday.addDays(day).toString(Qt::ISODate);
        dayMarks.add(date);
        summary.studentAttendancePct[day] = countMarks(dayMarks, summary).percent();
        if (summary.activeStaff <= 0) continue;
        dayPresence.add(date).add(prefixEnd(date));
        if (dayPresence.exec() && dayPresence.next())
            summary.staffPresencePct[day] =
                std::min(double(dayPresence.int64("present")) * 100.0 / double(summary.activeStaff), 100.0);
        ranWhole(dayPresence, summary, SummaryRead::Punches);
    }
    return todayMarks.total > 0;
}

// The latest months of payments.
void readMonthlyCollections(const QSqlDatabase &db, DashboardSummary &summary) {
    SqlQuery months(db,
                    QStringLiteral("SELECT substr(tx_date, 1, 7) AS ym, COALESCE(SUM(amount), 0.0) AS total "
                                   "FROM fee_transactions WHERE tx_type = 'PAYMENT' GROUP BY ym ORDER BY ym "
                                   "DESC LIMIT 6"));
    if (months.exec())
        while (months.next())
            summary.monthlyCollections.prepend({months.text("ym"), months.money("total")});
    // A fee figure: its failure is the fee totals', which a view without fee figures never shows.
    if (months.failed()) {
        summary.monthlyCollections.clear();
        if (summary.feesReadError.isEmpty()) summary.feesReadError = months.errorText();
    }
}

// The active learners by grade, gender and boarding.
void readLearners(const QSqlDatabase &db, DashboardSummary &summary) {
    SqlQuery grades(db,
                    QStringLiteral("SELECT grade_level, COUNT(*) AS learners FROM students WHERE status = "
                                   "'Active' GROUP BY grade_level ORDER BY grade_level"));
    const auto byGrade = [&summary](const SqlQuery &row) {
        summary.enrolmentByGrade.append({row.text("grade_level"), row.integer("learners")});
    };
    if (!readWhole(grades, byGrade, summary, SummaryRead::Learners)) summary.enrolmentByGrade.clear();

    // Gender and boarding in one pass, from the index of the three columns alone.
    SqlQuery groups(db, QStringLiteral("SELECT gender, boarding_status, COUNT(*) AS learners FROM students "
                                       "WHERE status = 'Active' GROUP BY gender, boarding_status"));
    const auto byGroup = [&summary](const SqlQuery &row) {
        const int learners = row.integer("learners");
        const QString gender = row.text("gender").trimmed().toLower();
        if (gender.startsWith(QLatin1Char('m')))
            summary.male += learners;
        else if (gender.startsWith(QLatin1Char('f')))
            summary.female += learners;
        const QString status = row.text("boarding_status").trimmed().toLower();
        (status.contains(QLatin1String("board")) ? summary.boarders : summary.dayScholars) += learners;
    };
    if (!readWhole(groups, byGroup, summary, SummaryRead::Learners))
        summary.male = summary.female = summary.boarders = summary.dayScholars = 0;
}

// How many of every mark stored are at each rubric level, and each subject's mean over the
// marks of the school's academic year, graded.
void readMarks(const QSqlDatabase &db, DashboardSummary &summary) {
    // A school marks at a handful of levels: each is found by one seek of the level index and its
    // marks counted over that stretch of it, which costs less than grouping every entry.
    SqlQuery levels(db, QStringLiteral("WITH RECURSIVE levels(level) AS (SELECT MIN(rubric_level) FROM "
                                       "assessments UNION ALL SELECT (SELECT MIN(rubric_level) FROM "
                                       "assessments WHERE rubric_level > level) FROM levels WHERE level IS "
                                       "NOT NULL) SELECT level AS rubric_level, (SELECT COUNT(*) FROM "
                                       "assessments WHERE rubric_level = level) AS marks FROM levels WHERE "
                                       "level IS NOT NULL"));
    const auto byLevel = [&summary](const SqlQuery &row) {
        const QString level = row.text("rubric_level").trimmed();
        if (!level.isEmpty()) summary.rubricSpread[rubricKey(level)] += row.integer("marks");
    };
    if (!readWhole(levels, byLevel, summary, SummaryRead::Marks)) summary.rubricSpread.clear();

    // A subject's standing this year, not the average of every year the school has kept: years
    // of marks would bury this year's, and reading them all was most of the first window's wait.
    const Fetched<QString> year = SettingsStore(db).readAcademicYear();
    if (!year.ok()) {
        noteUnread(summary, SummaryRead::Marks, year.why());
        return;
    }
    const CurriculumRegistry *registry = CurriculumRegistry::instance();
    SqlQuery subjects(db, QStringLiteral("SELECT subject, AVG(score) AS mean_score, COUNT(*) AS marks, "
                                         "MAX(curriculum_id) AS curriculum_id FROM assessments WHERE "
                                         "academic_year = ? COLLATE NOCASE GROUP BY subject ORDER BY "
                                         "AVG(score) DESC"));
    subjects.add(year.value());
    const auto bySubject = [&summary, registry](const SqlQuery &subject) {
        SubjectMeanRow row;
        row.subject = subject.text("subject");
        row.meanScore = subject.real("mean_score");
        row.assessmentCount = subject.integer("marks");
        const GradeResult grade = registry->gradeForScore(subject.text("curriculum_id"), row.meanScore);
        row.band = QStringLiteral("%1 (%2)").arg(grade.code, grade.descriptor);
        summary.subjectMeans.append(row);
    };
    if (!readWhole(subjects, bySubject, summary, SummaryRead::Marks)) summary.subjectMeans.clear();
}

void readRecentActivity(const QSqlDatabase &db, DashboardSummary &summary) {
    SqlQuery activity(db,
                      QStringLiteral("SELECT created_at, actor, action, details FROM audit_logs ORDER BY id "
                                     "DESC LIMIT 15"));
    const auto line = [&summary](const SqlQuery &row) {
        // One pass: details holding "%1" stay as written.
        summary.recentActivity.append(
            QStringLiteral("[%1] %2 \u2014 %3: %4")
                .arg(row.text("created_at"), row.text("actor"), row.text("action"), row.text("details")));
    };
    if (!readWhole(activity, line, summary, SummaryRead::Activity)) summary.recentActivity.clear();
}

QString dutyNoteOf(const QList<TeacherDutyRecord> &duties) {
    QStringList assigned;
    for (const TeacherDutyRecord &duty : duties)
        if (!duty.teacher_name.isEmpty() && duty.teacher_name != QLatin1String("Unassigned"))
            assigned << QStringLiteral("%1 (%2)").arg(duty.teacher_name, duty.duty_area);
    return assigned.isEmpty() ? QStringLiteral("No duty roster assigned yet")
                              : assigned.join(QStringLiteral(" \u2022 "));
}

// What the staff board needs to know of today's punches and lessons, by staff id.
struct StaffDay {
    QHash<qint64, QString> clockIns;
    QHash<qint64, QString> rooms;
    QHash<qint64, int> weeklyPeriods;
    QSet<qint64> inLesson;
};

// Today's first punch of each member, and how many identities punched today. Only a punch
// matched to a member's id puts them on the board as clocked in.
void readPunches(const QSqlDatabase &db, const QDate &today, StaffDay &day, DashboardSummary &summary) {
    const QString date = today.toString(Qt::ISODate);
    SqlQuery punches(
        db, QStringLiteral("SELECT mapped_person_id, device_user_id, MIN(punch_timestamp) AS "
                           "first_punch FROM biometric_punch_logs WHERE mapped_person_type = 'STAFF' "
                           "AND punch_timestamp >= ? AND punch_timestamp < ? GROUP BY "
                           "mapped_person_id, device_user_id"));
    punches.add(date).add(prefixEnd(date));
    QSet<QString> identities;
    const auto punched = [&identities, &day](const SqlQuery &row) {
        const qint64 staffId = row.int64("mapped_person_id");
        const QString identity = staffId > 0 ? QString::number(staffId) : row.text("device_user_id");
        if (!identity.isEmpty()) identities.insert(identity);
        if (staffId > 0 && !day.clockIns.contains(staffId))
            day.clockIns.insert(staffId, clockInTime(row.text("first_punch")));
    };
    if (!readWhole(punches, punched, summary, SummaryRead::Punches)) {
        identities.clear();
        day.clockIns.clear();
    }
    summary.staffClockedInToday = int(identities.size());
}

// The week's lessons of each teacher, and today's: over, running, and where each teacher is.
void countLessons(const QList<TimetableEntryRecord> &lessons, const QDate &today, const QTime &now,
                  StaffDay &day, DashboardSummary &summary) {
    const QString weekday = englishWeekday(today);
    for (const TimetableEntryRecord &lesson : lessons) {
        const qint64 teacher = lesson.teacher_id;
        if (teacher > 0) ++day.weeklyPeriods[teacher];
        if (weekday.isEmpty() || lesson.day_of_week.compare(weekday, Qt::CaseInsensitive) != 0) continue;
        ++summary.lessonsToday;
        if (teacher > 0 && !day.rooms.contains(teacher)) day.rooms.insert(teacher, lesson.room);
        const QStringList sides = lesson.slot_label.split(QLatin1Char('-'));
        if (sides.size() < 2) continue;
        const QTime start = slotTime(sides.at(0));
        const QTime end = slotTime(sides.at(1));
        if (!start.isValid() || !end.isValid()) continue;
        if (now >= end) {
            ++summary.lessonsCompleted;
        } else if (now >= start) {
            ++summary.lessonsInProgress;
            if (teacher > 0) {
                day.inLesson.insert(teacher);
                // Of two overlapping lessons the later entry's room stands.
                day.rooms.insert(teacher, lesson.room);
            }
        }
    }
}

StaffStatusRow boardRow(const StaffRecord &member, const StaffDay &day,
                        const QList<TeacherDutyRecord> &duties) {
    const QString dash = QStringLiteral("\u2014");
    StaffStatusRow row;
    row.staffNo = member.staff_no;
    row.name = member.full_name;
    row.department = member.role_department;
    row.homeroom = member.assigned_class.isEmpty() ? QStringLiteral("Unassigned") : member.assigned_class;
    const auto clockIn = day.clockIns.constFind(member.id);
    const bool clockedIn = clockIn != day.clockIns.cend();
    row.clockIn =
        clockedIn ? QStringLiteral("%1 \u2014 Clocked In").arg(*clockIn) : QStringLiteral("Not Clocked In");
    row.currentRoom = day.rooms.value(member.id, dash);
    row.weeklyPeriods = day.weeklyPeriods.value(member.id, 0);
    if (day.inLesson.contains(member.id))
        row.status = QStringLiteral("In Lesson");
    else if (clockedIn)
        row.status = QStringLiteral("On Campus");
    else
        row.status = member.status.isEmpty() ? QStringLiteral("Active") : member.status;
    row.duty = dash;
    for (const TeacherDutyRecord &duty : duties) {
        if (duty.teacher_id == member.id ||
            (!duty.teacher_name.isEmpty() &&
             duty.teacher_name.compare(member.full_name, Qt::CaseInsensitive) == 0)) {
            if (!duty.duty_area.isEmpty()) row.duty = duty.duty_area;
            break;
        }
    }
    return row;
}

} // namespace

DashboardSummary DashboardStore::fetchDashboardSummary() const {
    const QDateTime now = Clock::currentDateTime();
    return fetchDashboardSummary(now.date(), now.time());
}

DashboardSummary DashboardStore::fetchDashboardSummary(const QDate &today, const QTime &now) const {
    DashboardSummary summary;
    const Fetched<int> learners = StudentStore(m_db, m_actor).countActiveStudents();
    summary.activeStudentsCounted = learners.ok();
    if (learners.ok())
        summary.activeStudents = learners.value();
    else
        noteUnread(summary, SummaryRead::Learners, learners.why());
    summary.activeStaff =
        countOf(m_db, QStringLiteral("SELECT COUNT(*) AS n FROM staff WHERE status = 'Active'"), summary,
                SummaryRead::Staff);
    readFees(m_db, summary);
    summary.booksOnLoan =
        countOf(m_db, QStringLiteral("SELECT COUNT(*) AS n FROM book_loans WHERE status = 'Borrowed'"),
                summary, SummaryRead::Loans);
    const bool marksToday = readAttendance(m_db, today, summary);
    readMonthlyCollections(m_db, summary);
    readLearners(m_db, summary);
    readMarks(m_db, summary);
    readRecentActivity(m_db, summary);
    summary.activeGatePasses =
        countOf(m_db, QStringLiteral("SELECT COUNT(*) AS n FROM gate_passes WHERE status = 'ACTIVE'"),
                summary, SummaryRead::GatePasses);

    const Fetched<QList<StaffRecord>> staff = StaffStore(m_db, m_actor).fetchStaff(QString());
    const TimetableStore timetable(m_db, m_actor);
    const Fetched<QList<TeacherDutyRecord>> duties = timetable.fetchTeacherDuties(QString());
    const Fetched<QList<TimetableEntryRecord>> lessons = timetable.fetchAllTimetableEntries();
    StaffDay day;
    readPunches(m_db, today, day, summary);
    // A board without its staff, roster or lessons would show nobody, no duty or everyone free.
    for (const QString &why : {staff.why(), duties.why(), lessons.why()})
        if (!why.isEmpty()) noteUnread(summary, SummaryRead::Board, why);
    if (staff.ok() && duties.ok() && lessons.ok()) {
        summary.dutyNote = dutyNoteOf(duties.value());
        countLessons(lessons.value(), today, now, day, summary);
        for (const StaffRecord &member : staff.value())
            summary.staffStatusBoard.append(boardRow(member, day, duties.value()));
    }
    // Every mark ever recorded comes last. After enough years its count reads more pages than
    // the page cache holds, and anywhere earlier it would push out pages the summary was about
    // to read again.
    if (!marksToday) {
        const MarkCount all = countAllMarks(m_db, summary);
        summary.todayAttendancePct = all.percent();
        summary.todayAttendanceMarks = all.total;
    }
    return summary;
}

Fetched<LearnerFigures> DashboardStore::fetchLearnerFigures() const {
    // The characters QString::trimmed() removes, so that a number of blanks alone (of any kind)
    // is no registration here either.
    static const QString kBlanks = QStringLiteral(
        "char(9, 10, 11, 12, 13, 32, 133, 160, 5760, 8192, 8193, 8194, 8195, 8196, 8197, 8198, 8199, "
        "8200, 8201, 8202, 8232, 8233, 8239, 8287, 12288)");
    SqlQuery groups(m_db, QStringLiteral("SELECT gender, boarding_status, COUNT(*) AS learners, "
                                         "SUM(CASE WHEN trim(COALESCE(nemis_upi, ''), %1) <> '' THEN 1 "
                                         "ELSE 0 END) AS registered FROM students GROUP BY gender, "
                                         "boarding_status")
                              .arg(kBlanks));
    LearnerFigures figures;
    const auto count = [&figures](const SqlQuery &row) {
        const int learners = row.integer("learners");
        figures.learners += learners;
        figures.registered += row.integer("registered");
        if (row.text("gender").startsWith(QLatin1Char('m'), Qt::CaseInsensitive)) figures.boys += learners;
        if (row.text("boarding_status").contains(QLatin1String("board"), Qt::CaseInsensitive))
            figures.boarders += learners;
    };
    // Some groups counted are no figures of the school.
    QString error;
    if (!forEachRow(groups, count, &error)) return Fetched<LearnerFigures>::failed(error);
    return Fetched<LearnerFigures>::rows(figures);
}

} // namespace quellora
