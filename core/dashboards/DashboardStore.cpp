#include "core/dashboards/DashboardStore.h"

#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/Schema.h"
#include "core/database/SettingsStore.h"
#include "core/database/SqlQuery.h"
#include "core/learners/StudentStore.h"
#include "core/learners/TeacherScopes.h"
#include "core/security/AccessPolicy.h"
#include "core/staff/StaffStore.h"
#include "core/timetable/TimetableStore.h"
#include "core/util/Clock.h"

#include <QHash>
#include <QSet>
#include <QtNumeric>

#include <limits>

namespace quellora {

namespace {

// A count of one row and one column named "n", or why it could not be read.
Fetched<int> countIn(SqlQuery &query) {
    int count = 0;
    const Fetched<qsizetype> read =
        forEachRow(query, [&count](const SqlQuery &row) { count = row.integer("n"); });
    return read.ok() ? Fetched<int>::rows(count) : failedAs<int>(read);
}

Fetched<int> countOf(const QSqlDatabase &db, const QString &statement) {
    SqlQuery query(db, statement);
    return countIn(query);
}

Money atLeastZero(Money amount) {
    return amount.isNegative() ? Money() : amount;
}

// What the learners still owe: each learner's invoices less their credit notes and payments, summed
// over those who owe. A learner in credit owes nothing and lends nothing to the others: netted, one
// advance payment hid a class's debts. Each balance is settled in whole cents as the ledger is
// written (learner_balances), so the owing learners are read from their index, whatever the years
// of ledger behind them. Should another program have taken a balance trigger away since the file
// was opened, the balances no longer follow the ledger, and the ledger itself is walked: each
// learner's rows summed in cents, the types tested on each entry ("+tx_type" keeps them off an
// index, so the balance index is walked in learners' order instead of every row sorted).
Fetched<Money> readPending(const QSqlDatabase &db) {
    SqlQuery owed(db, QStringLiteral(
                          "SELECT CASE WHEN %1 THEN (SELECT TOTAL(balance_cents) FROM learner_balances WHERE "
                          "balance_cents > 0) ELSE (SELECT TOTAL(owed) FROM (SELECT %2 AS owed FROM "
                          "fee_transactions WHERE +tx_type IN ('INVOICE', 'CREDIT_NOTE', 'PAYMENT') GROUP BY "
                          "student_id) WHERE owed > 0) END AS total")
                          .arg(balancesSettledCondition(),
                               centsTotalSql(QStringLiteral(
                                   "CASE WHEN tx_type = 'INVOICE' THEN amount ELSE -amount END"))));
    return readCentsTotal(owed, "total");
}

// The texts beginning with an ASCII prefix are exactly those from the prefix up to, not
// including, the prefix with its last character one higher. As a range over the stored text the
// test can walk an index, where substr() would read every row. No date, no range.
QString prefixEnd(const QString &prefix) {
    QString end = prefix;
    if (!end.isEmpty()) end.back() = QChar(end.back().unicode() + 1);
    return end;
}

// " AND <column> IN (the learners reached)" for a teacher, its one "?" bound by bindReach after
// the statement's other values; nothing for everybody else.
QString reachedBy(const LearnerReach &reach, const char *column) {
    const QString condition = reach.condition(QLatin1String(column), QStringLiteral("?"));
    return condition.isEmpty() ? QString() : QStringLiteral(" AND ") + condition;
}

void bindReach(SqlQuery &query, const LearnerReach &reach) {
    if (!reach.everybody()) query.add(reach.idsJson());
}

// countOf over the learners reached: statement holds "%1" where reachedBy's condition goes.
Fetched<int> countReached(const QSqlDatabase &db, const QString &statement, const LearnerReach &reach,
                          const char *column) {
    SqlQuery query(db, statement.arg(reachedBy(reach, column)));
    bindReach(query, reach);
    return countIn(query);
}

// Register marks, and those of them written exactly "Present" or "Late".
struct MarkCount {
    qint64 attended = 0;
    qint64 total = 0;

    double percent() const { return total > 0 ? double(attended) * 100.0 / double(total) : 0.0; }
};

Fetched<MarkCount> countMarks(SqlQuery &query) {
    MarkCount count;
    const auto add = [&count](const SqlQuery &row) {
        const qint64 marks = row.int64("marks");
        const QString status = row.text("status");
        count.total += marks;
        if (status == QLatin1String("Present") || status == QLatin1String("Late")) count.attended += marks;
    };
    const Fetched<qsizetype> read = forEachRow(query, add);
    return read.ok() ? Fetched<MarkCount>::rows(count) : failedAs<MarkCount>(read);
}

// The weekday names the timetable stores, in English whatever the interface language.
QString englishWeekday(const QDate &date) {
    static const char *const names[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                        "Friday", "Saturday", "Sunday"};
    return date.isValid() ? QString::fromLatin1(names[date.dayOfWeek() - 1]) : QString();
}

// "HH:mm" from the first five characters of one side of a slot label, blanks around it aside;
// invalid when they are not a time of that shape: two ASCII digits of an hour to 23, a colon,
// two of a minute to 59, as QTime::fromString reads that format. Read by hand, since the
// format's parser is built anew for every call and the board reads two times a lesson.
QTime slotTime(QStringView side) {
    const QStringView time = side.trimmed().left(5);
    if (time.size() != 5 || time[2] != QLatin1Char(':')) return {};
    int digits[4] = {};
    const qsizetype at[4] = {0, 1, 3, 4};
    for (int i = 0; i < 4; ++i) {
        const char16_t c = time[at[i]].unicode();
        if (c < u'0' || c > u'9') return {};
        digits[i] = c - u'0';
    }
    const int hour = digits[0] * 10 + digits[1];
    const int minute = digits[2] * 10 + digits[3];
    return hour < 24 && minute < 60 ? QTime(hour, minute) : QTime();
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

// Billed and collected, each rounded to cents where it is read, and the latest months of
// payments. The ledger's type index holds the amounts, so billing reads only the invoices and
// credit notes and never the payments; the payments are walked once, by method, and collected is
// their sum. Each total stays a double until it is read, as one SUM over the ledger would be. A
// read that fails, at the start or part-way, leaves no fee figure at all: a school whose ledger
// cannot be read is not one that took no fees.
Fetched<FeeSummary> readFees(const QSqlDatabase &db) {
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
    FeeSummary fees;
    const auto collect = [&](const SqlQuery &row) {
        const double total = row.real("total");
        collected += total;
        fees.collectionsByPaymentMethod.append({row.text("payment_method"), Money::fromDouble(total)});
    };
    SqlQuery months(db,
                    QStringLiteral("SELECT substr(tx_date, 1, 7) AS ym, COALESCE(SUM(amount), 0.0) AS total "
                                   "FROM fee_transactions WHERE tx_type = 'PAYMENT' GROUP BY ym ORDER BY ym "
                                   "DESC LIMIT 6"));
    const auto month = [&fees](const SqlQuery &row) {
        fees.monthlyCollections.prepend({row.text("ym"), row.money("total")});
    };
    for (const Fetched<qsizetype> &read : {forEachRow(billing, bill), forEachRow(methods, collect)})
        if (!read.ok()) return failedAs<FeeSummary>(read);
    fees.billed = atLeastZero(Money::fromDouble(billed));
    fees.collected = Money::fromDouble(collected);
    const Fetched<Money> pending = readPending(db);
    if (!pending.ok()) return failedAs<FeeSummary>(pending);
    fees.pending = pending.value();
    if (const Fetched<qsizetype> read = forEachRow(months, month); !read.ok())
        return failedAs<FeeSummary>(read);
    return Fetched<FeeSummary>::rows(std::move(fees));
}

// The payments the ledger files under the school's term and year now.
Fetched<Money> readTermCollections(const QSqlDatabase &db) {
    const Fetched<SchoolPeriod> period = SettingsStore(db).readPeriod();
    if (!period.ok()) return failedAs<Money>(period);
    SqlQuery sum(db,
                 QStringLiteral("SELECT ") + centsTotalSql(QStringLiteral("amount")) +
                     QStringLiteral(" AS total FROM fee_transactions WHERE tx_type = 'PAYMENT' AND term = ? "
                                    "AND academic_year = ?"));
    sum.add(period.value().term).add(period.value().year);
    return readCentsTotal(sum, "total");
}

// Every register mark ever recorded. The total is SQLite's count of an index's entries, which
// never reads them; the attended marks are the total less the others. On a school's register the
// others are the few, and a partial index holds them alone, so they are counted by walking it
// from end to end with no test per entry. A status that is NULL (only a file of another origin
// lets one be) is among the others.
Fetched<MarkCount> countAllMarks(const QSqlDatabase &db, const LearnerReach &reach) {
    if (!reach.everybody()) {
        SqlQuery reached(db, QStringLiteral("SELECT status, COUNT(*) AS marks FROM attendance WHERE 1 = 1%1 "
                                            "GROUP BY status")
                                 .arg(reachedBy(reach, "student_id")));
        bindReach(reached, reach);
        return countMarks(reached);
    }
    SqlQuery all(db, QStringLiteral("SELECT (SELECT COUNT(*) FROM attendance WHERE %1) AS missed, (SELECT "
                                    "COUNT(*) FROM attendance) AS marks")
                         .arg(missedMarkCondition()));
    MarkCount count;
    const auto read = forEachRow(all, [&count](const SqlQuery &row) {
        count.total = row.int64("marks");
        count.attended = count.total - row.int64("missed");
    });
    return read.ok() ? Fetched<MarkCount>::rows(count) : failedAs<MarkCount>(read);
}

// Today's share of the register and the week's. With no mark today, today's share is taken over
// every mark ever recorded, which is left to the caller (todayMarks stays 0).
Fetched<RegisterSummary> readAttendance(const QSqlDatabase &db, const QDate &today,
                                        const LearnerReach &reach) {
    SqlQuery dayMarks(db,
                      QStringLiteral("SELECT status, COUNT(*) AS marks FROM attendance WHERE att_date = ?%1 "
                                     "GROUP BY status")
                          .arg(reachedBy(reach, "student_id")));
    dayMarks.add(today.toString(Qt::ISODate));
    bindReach(dayMarks, reach);
    const Fetched<MarkCount> todayMarks = countMarks(dayMarks);
    if (!todayMarks.ok()) return failedAs<RegisterSummary>(todayMarks);
    RegisterSummary attendance;
    attendance.todayPct = todayMarks.value().percent();
    attendance.todayMarks = todayMarks.value().total;
    // At the weekend this is the Monday of the week just ending.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    for (int day = 0; day < 5; ++day) {
        dayMarks.add(monday.addDays(day).toString(Qt::ISODate));
        bindReach(dayMarks, reach);
        const Fetched<MarkCount> marks = countMarks(dayMarks);
        if (!marks.ok()) return failedAs<RegisterSummary>(marks);
        attendance.weekPct[day] = marks.value().percent();
    }
    return Fetched<RegisterSummary>::rows(attendance);
}

// The active learners: counted, and by grade, gender and boarding.
Fetched<LearnerSummary> readLearners(const QSqlDatabase &db, const UserRecord &actor,
                                     const LearnerReach &reach) {
    const Fetched<int> active =
        reach.everybody() ? StudentStore(db, actor).countActiveStudents()
                          : countReached(db,
                                         QStringLiteral("SELECT COUNT(*) AS n FROM students WHERE status = "
                                                        "'Active'%1"),
                                         reach, "id");
    if (!active.ok()) return failedAs<LearnerSummary>(active);
    LearnerSummary learners;
    learners.activeStudents = active.value();
    SqlQuery grades(db,
                    QStringLiteral("SELECT grade_level, COUNT(*) AS learners FROM students WHERE status = "
                                   "'Active'%1 GROUP BY grade_level ORDER BY grade_level")
                        .arg(reachedBy(reach, "id")));
    bindReach(grades, reach);
    const auto byGrade = [&learners](const SqlQuery &row) {
        learners.enrolmentByGrade.append({row.text("grade_level"), row.integer("learners")});
    };
    if (const Fetched<qsizetype> read = forEachRow(grades, byGrade); !read.ok())
        return failedAs<LearnerSummary>(read);

    // Gender and boarding in one pass, from the index of the three columns alone.
    SqlQuery groups(db, QStringLiteral("SELECT gender, boarding_status, COUNT(*) AS learners FROM students "
                                       "WHERE status = 'Active'%1 GROUP BY gender, boarding_status")
                            .arg(reachedBy(reach, "id")));
    bindReach(groups, reach);
    const auto byGroup = [&learners](const SqlQuery &row) {
        const int count = row.integer("learners");
        const QString gender = row.text("gender").trimmed().toLower();
        if (gender.startsWith(QLatin1Char('m')))
            learners.male += count;
        else if (gender.startsWith(QLatin1Char('f')))
            learners.female += count;
        const QString status = row.text("boarding_status").trimmed().toLower();
        (status.contains(QLatin1String("board")) ? learners.boarders : learners.dayScholars) += count;
    };
    if (const Fetched<qsizetype> read = forEachRow(groups, byGroup); !read.ok())
        return failedAs<LearnerSummary>(read);
    return Fetched<LearnerSummary>::rows(std::move(learners));
}

// How many of every mark stored are at each rubric level, and each subject's mean over the
// marks of the school's academic year, graded.
Fetched<MarkSummary> readMarks(const QSqlDatabase &db, const LearnerReach &reach) {
    MarkSummary marks;
    // A school marks at a handful of levels: each is found by one seek of the level index and its
    // marks counted over that stretch of it, which costs less than grouping every entry. A
    // teacher's marks are the few of their learners, grouped.
    SqlQuery levels(
        db, !reach.everybody()
                ? QStringLiteral("SELECT rubric_level, COUNT(*) AS marks FROM assessments WHERE 1 = 1%1 "
                                 "GROUP BY rubric_level")
                      .arg(reachedBy(reach, "student_id"))
                : QStringLiteral("WITH RECURSIVE levels(level) AS (SELECT MIN(rubric_level) FROM "
                                 "assessments UNION ALL SELECT (SELECT MIN(rubric_level) FROM "
                                 "assessments WHERE rubric_level > level) FROM levels WHERE level IS "
                                 "NOT NULL) SELECT level AS rubric_level, (SELECT COUNT(*) FROM "
                                 "assessments WHERE rubric_level = level) AS marks FROM levels WHERE "
                                 "level IS NOT NULL"));
    bindReach(levels, reach);
    const auto byLevel = [&marks](const SqlQuery &row) {
        const QString level = row.text("rubric_level").trimmed();
        if (!level.isEmpty()) marks.rubricSpread[rubricKey(level)] += row.integer("marks");
    };
    if (const Fetched<qsizetype> read = forEachRow(levels, byLevel); !read.ok())
        return failedAs<MarkSummary>(read);

    // A subject's standing this year, not the average of every year the school has kept: years
    // of marks would bury this year's, and reading them all was most of the first window's wait.
    const Fetched<QString> year = SettingsStore(db).readAcademicYear();
    if (!year.ok()) return failedAs<MarkSummary>(year);
    marks.meansYear = year.value().trimmed();
    const CurriculumRegistry *registry = CurriculumRegistry::instance();
    // A sitting an earlier version filed twice counts its newest mark once, as the cards do: the
    // year's counted marks are their own index, grouped by subject.
    SqlQuery subjects(db, QStringLiteral("SELECT subject, AVG(score) AS mean_score, COUNT(*) AS marks, "
                                         "MAX(curriculum_id) AS curriculum_id FROM assessments a WHERE "
                                         "a.academic_year = ? COLLATE NOCASE AND a.superseded = 0%1 GROUP BY "
                                         "subject ORDER BY AVG(score) DESC")
                              .arg(reachedBy(reach, "a.student_id")));
    subjects.add(year.value());
    bindReach(subjects, reach);
    const auto bySubject = [&marks, registry](const SqlQuery &subject) {
        SubjectMeanRow row;
        row.subject = subject.text("subject");
        row.meanScore = subject.real("mean_score");
        row.assessmentCount = subject.integer("marks");
        const GradeResult grade = registry->gradeForScore(subject.text("curriculum_id"), row.meanScore);
        row.band = QStringLiteral("%1 (%2)").arg(grade.code, grade.descriptor);
        marks.subjectMeans.append(row);
    };
    if (const Fetched<qsizetype> read = forEachRow(subjects, bySubject); !read.ok())
        return failedAs<MarkSummary>(read);
    return Fetched<MarkSummary>::rows(std::move(marks));
}

Fetched<QStringList> readRecentActivity(const QSqlDatabase &db) {
    SqlQuery activity(db,
                      QStringLiteral("SELECT created_at, actor, action, details FROM audit_logs ORDER BY id "
                                     "DESC LIMIT 15"));
    QStringList lines;
    const auto line = [&lines](const SqlQuery &row) {
        // One pass: details holding "%1" stay as written.
        lines.append(
            QStringLiteral("[%1] %2 \u2014 %3: %4")
                .arg(row.text("created_at"), row.text("actor"), row.text("action"), row.text("details")));
    };
    const Fetched<qsizetype> read = forEachRow(activity, line);
    return read.ok() ? Fetched<QStringList>::rows(std::move(lines)) : failedAs<QStringList>(read);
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

// Today's first punch of each member, how many identities punched today, and the week's
// presence as a share of the active staff. Only a punch matched to a member's id puts them on the
// board as clocked in.
Fetched<PunchSummary> readPunches(const QSqlDatabase &db, const QDate &today, const Fetched<int> &activeStaff,
                                  StaffDay &day) {
    // The week's presence is a share of the staff: with no count there is no share.
    if (!activeStaff.ok()) return failedAs<PunchSummary>(activeStaff);
    const QString date = today.toString(Qt::ISODate);
    SqlQuery punches(
        db, QStringLiteral("SELECT mapped_person_id, device_user_id, MIN(punch_timestamp) AS "
                           "first_punch FROM biometric_punch_logs WHERE mapped_person_type = 'STAFF' "
                           "AND punch_timestamp >= ? AND punch_timestamp < ? GROUP BY "
                           "mapped_person_id, device_user_id"));
    punches.add(date).add(prefixEnd(date));
    QSet<QString> identities;
    QHash<qint64, QString> clockIns;
    const auto punched = [&identities, &clockIns](const SqlQuery &row) {
        const qint64 staffId = row.int64("mapped_person_id");
        const QString identity = staffId > 0 ? QString::number(staffId) : row.text("device_user_id");
        if (!identity.isEmpty()) identities.insert(identity);
        if (staffId > 0 && !clockIns.contains(staffId))
            clockIns.insert(staffId, clockInTime(row.text("first_punch")));
    };
    if (const Fetched<qsizetype> read = forEachRow(punches, punched); !read.ok())
        return failedAs<PunchSummary>(read);
    PunchSummary summary;
    summary.staffClockedInToday = int(identities.size());

    // At the weekend this is the Monday of the week just ending.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    // A punch known by neither a member nor a terminal number is nobody here, as on the board,
    // not one more member present.
    SqlQuery dayPresence(db, QStringLiteral("SELECT COUNT(DISTINCT CASE WHEN mapped_person_id > 0 THEN "
                                            "CAST(mapped_person_id AS TEXT) ELSE NULLIF(device_user_id, '') "
                                            "END) AS present FROM biometric_punch_logs WHERE "
                                            "mapped_person_type = 'STAFF' AND punch_timestamp >= ? AND "
                                            "punch_timestamp < ?"));
    const int staff = activeStaff.value();
    for (int weekday = 0; weekday < 5 && staff > 0; ++weekday) {
        const QString on = monday.addDays(weekday).toString(Qt::ISODate);
        dayPresence.add(on).add(prefixEnd(on));
        double &share = summary.staffPresencePct[weekday];
        const auto present = [&share, staff](const SqlQuery &row) {
            share = std::min(double(row.int64("present")) * 100.0 / double(staff), 100.0);
        };
        if (const Fetched<qsizetype> read = forEachRow(dayPresence, present); !read.ok())
            return failedAs<PunchSummary>(read);
    }
    day.clockIns = std::move(clockIns);
    return Fetched<PunchSummary>::rows(summary);
}

// The week's lessons of each teacher, and today's: over, running, and where each teacher is.
void countLessons(const QList<TimetableEntryRecord> &lessons, const QDate &today, const QTime &now,
                  StaffDay &day, BoardSummary &summary) {
    const QString weekday = englishWeekday(today);
    for (const TimetableEntryRecord &lesson : lessons) {
        const qint64 teacher = lesson.teacher_id;
        if (teacher > 0) ++day.weeklyPeriods[teacher];
        if (weekday.isEmpty() || lesson.day_of_week.compare(weekday, Qt::CaseInsensitive) != 0) continue;
        ++summary.lessonsToday;
        if (teacher > 0 && !day.rooms.contains(teacher)) day.rooms.insert(teacher, lesson.room);
        // The start before the first "-", the end up to the next one: viewed, not copied.
        const QStringView label = lesson.slot_label;
        const qsizetype dash = label.indexOf(QLatin1Char('-'));
        if (dash < 0) continue;
        const QStringView rest = label.sliced(dash + 1);
        const qsizetype endDash = rest.indexOf(QLatin1Char('-'));
        const QTime start = slotTime(label.first(dash));
        const QTime end = slotTime(endDash < 0 ? rest : rest.first(endDash));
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
    // A teacher's learners, marks and register are those of the learners the teacher reaches.
    const Fetched<LearnerReach> reach = LearnerReach::of(m_db, m_actor);
    if (reach.ok()) {
        summary.learners = readLearners(m_db, m_actor, reach.value());
        summary.attendance = readAttendance(m_db, today, reach.value());
        summary.marks = readMarks(m_db, reach.value());
    } else {
        summary.learners = failedAs<LearnerSummary>(reach);
        summary.attendance = failedAs<RegisterSummary>(reach);
        summary.marks = failedAs<MarkSummary>(reach);
    }
    summary.activeStaff =
        countOf(m_db, QStringLiteral("SELECT COUNT(*) AS n FROM staff WHERE status = 'Active'"));
    // The school's money is read only for a role the desk or the portal's finance routes show it
    // to, the acting account's as the reach above is: a screen or route that hides the figures
    // is not what keeps them from the others.
    if (AccessPolicy::readsSchoolMoney(m_actor.role)) {
        summary.fees = readFees(m_db);
        summary.collectedThisTerm = readTermCollections(m_db);
    } else {
        const Failure withheld{AccessPolicy::schoolMoneyRefusal(m_actor.role), EngineTrouble::Withheld};
        summary.fees = Fetched<FeeSummary>::failed(withheld);
        summary.collectedThisTerm = Fetched<Money>::failed(withheld);
    }
    summary.booksOnLoan =
        countOf(m_db, QStringLiteral("SELECT COUNT(*) AS n FROM book_loans WHERE status = 'Borrowed'"));
    summary.recentActivity = readRecentActivity(m_db);
    summary.activeGatePasses =
        reach.ok()
            ? countReached(m_db,
                           QStringLiteral("SELECT COUNT(*) AS n FROM gate_passes WHERE status = 'ACTIVE'%1"),
                           reach.value(), "student_id")
            : failedAs<int>(reach);

    const Fetched<QList<StaffRecord>> staff = StaffStore(m_db, m_actor).fetchStaff(QString());
    const TimetableStore timetable(m_db, m_actor);
    const Fetched<QList<TeacherDutyRecord>> duties = timetable.fetchTeacherDuties(QString());
    const Fetched<QList<TimetableEntryRecord>> lessons = timetable.fetchAllTimetableEntries();
    StaffDay day;
    summary.punches = readPunches(m_db, today, summary.activeStaff, day);
    // A board without its staff, roster, lessons or punches would show nobody, no duty, everyone
    // free or nobody in.
    if (const Failure why =
            firstUnread({staff.failure(), duties.failure(), lessons.failure(), summary.punches.failure()});
        !why.isEmpty()) {
        summary.board = Fetched<BoardSummary>::failed(why);
    } else {
        BoardSummary board;
        board.dutyNote = dutyNoteOf(duties.value());
        countLessons(lessons.value(), today, now, day, board);
        for (const StaffRecord &member : staff.value())
            board.staffStatusBoard.append(boardRow(member, day, duties.value()));
        summary.board = Fetched<BoardSummary>::rows(std::move(board));
    }
    // Every mark ever recorded comes last. After enough years its count reads more pages than
    // the page cache holds, and anywhere earlier it would push out pages the summary was about
    // to read again.
    if (summary.attendance.ok() && summary.attendance.value().todayMarks == 0) {
        const Fetched<MarkCount> all = countAllMarks(m_db, reach.value());
        if (all.ok()) {
            RegisterSummary attendance = summary.attendance.value();
            attendance.todayPct = all.value().percent();
            attendance.todayMarks = all.value().total;
            summary.attendance = Fetched<RegisterSummary>::rows(attendance);
        } else {
            summary.attendance = failedAs<RegisterSummary>(all);
        }
    }
    return summary;
}

Fetched<LearnerFigures> DashboardStore::fetchLearnerFigures() const {
    // The characters QString::trimmed() removes, so that a number of blanks alone (of any kind)
    // is no registration here either.
    static const QString kBlanks = QStringLiteral(
        "char(9, 10, 11, 12, 13, 32, 133, 160, 5760, 8192, 8193, 8194, 8195, 8196, 8197, 8198, 8199, "
        "8200, 8201, 8202, 8232, 8233, 8239, 8287, 12288)");
    // A teacher's figures are those of the learners the teacher reaches, as every other figure
    // on a teacher's pages is: the school's register is not theirs to count.
    const Fetched<LearnerReach> reach = LearnerReach::of(m_db, m_actor);
    if (!reach.ok()) return failedAs<LearnerFigures>(reach);
    SqlQuery groups(m_db,
                    QStringLiteral("SELECT gender, boarding_status, COUNT(*) AS learners, "
                                   "SUM(CASE WHEN trim(COALESCE(nemis_upi, ''), %1) <> '' THEN 1 "
                                   "ELSE 0 END) AS registered FROM students%2 GROUP BY gender, "
                                   "boarding_status")
                        .arg(kBlanks, reach.value().clause(QStringLiteral(" WHERE "), QStringLiteral("id"))));
    reach.value().bind(groups);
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
    if (const Fetched<qsizetype> read = forEachRow(groups, count); !read.ok())
        return failedAs<LearnerFigures>(read);
    return Fetched<LearnerFigures>::rows(figures);
}

} // namespace quellora
