#include "core/academics/AcademicRecords.h"
#include "core/dashboards/DashboardStore.h"
#include "core/dashboards/DashboardSummary.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Amounts.h"
#include "core/util/Clock.h"
#include "core/util/Money.h"
#include "support/EngineSentence.h"
#include "support/QueryPlans.h"
#include "support/TestDatabase.h"
#include "support/UnreadableColumn.h"

#include <QTest>

#include <functional>
#include <limits>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// The summary's figures laid out flat, as the cases write what they expect; unread names each
// figure or group whose read failed (its figures then left at their defaults here, never by the
// summary).
struct Figures {
    int activeStudents = 0;
    int activeStaff = 0;
    Money feesBilled;
    Money feesCollected;
    Money feesPending;
    double todayAttendancePct = 0.0;
    qint64 todayAttendanceMarks = 0;
    int booksOnLoan = 0;
    QList<QPair<QString, int>> enrolmentByGrade;
    QMap<QString, int> rubricSpread;
    QList<QPair<QString, Money>> collectionsByPaymentMethod;
    QStringList recentActivity;
    int male = 0;
    int female = 0;
    int boarders = 0;
    int dayScholars = 0;
    int activeGatePasses = 0;
    int staffClockedInToday = 0;
    int lessonsToday = 0;
    int lessonsCompleted = 0;
    int lessonsInProgress = 0;
    std::array<double, 5> studentAttendancePct{};
    std::array<double, 5> staffPresencePct{};
    QList<QPair<QString, Money>> monthlyCollections;
    QString dutyNote;
    QList<SubjectMeanRow> subjectMeans;
    QList<StaffStatusRow> staffStatusBoard;
    QStringList unread;

    friend bool operator==(const Figures &, const Figures &) = default;
};

// Each group's figures when it was read, else its name among the unread.
Figures flatten(const DashboardSummary &summary) {
    Figures f;
    const auto read = [&f](const auto &fetched, const QString &name, const auto &take) {
        if (fetched.ok())
            take(fetched.value());
        else
            f.unread << name;
    };
    read(summary.learners, u"learners"_s, [&f](const LearnerSummary &l) {
        f.activeStudents = l.activeStudents;
        f.enrolmentByGrade = l.enrolmentByGrade;
        f.male = l.male;
        f.female = l.female;
        f.boarders = l.boarders;
        f.dayScholars = l.dayScholars;
    });
    read(summary.activeStaff, u"activeStaff"_s, [&f](int n) { f.activeStaff = n; });
    read(summary.fees, u"fees"_s, [&f](const FeeSummary &fees) {
        f.feesBilled = fees.billed;
        f.feesCollected = fees.collected;
        f.feesPending = fees.pending;
        f.collectionsByPaymentMethod = fees.collectionsByPaymentMethod;
        f.monthlyCollections = fees.monthlyCollections;
    });
    read(summary.attendance, u"attendance"_s, [&f](const RegisterSummary &a) {
        f.todayAttendancePct = a.todayPct;
        f.todayAttendanceMarks = a.todayMarks;
        f.studentAttendancePct = a.weekPct;
    });
    read(summary.booksOnLoan, u"booksOnLoan"_s, [&f](int n) { f.booksOnLoan = n; });
    read(summary.marks, u"marks"_s, [&f](const MarkSummary &m) {
        f.rubricSpread = m.rubricSpread;
        f.subjectMeans = m.subjectMeans;
    });
    read(summary.recentActivity, u"recentActivity"_s,
         [&f](const QStringList &lines) { f.recentActivity = lines; });
    read(summary.activeGatePasses, u"activeGatePasses"_s, [&f](int n) { f.activeGatePasses = n; });
    read(summary.punches, u"punches"_s, [&f](const PunchSummary &p) {
        f.staffClockedInToday = p.staffClockedInToday;
        f.staffPresencePct = p.staffPresencePct;
    });
    read(summary.board, u"board"_s, [&f](const BoardSummary &b) {
        f.dutyNote = b.dutyNote;
        f.lessonsToday = b.lessonsToday;
        f.lessonsCompleted = b.lessonsCompleted;
        f.lessonsInProgress = b.lessonsInProgress;
        f.staffStatusBoard = b.staffStatusBoard;
    });
    return f;
}

// The figures of a summary of which nothing was read: every read named, no figure claimed.
Figures nothingRead() {
    Figures figures;
    figures.unread =
        QStringList{u"learners"_s,    u"activeStaff"_s, u"fees"_s,           u"attendance"_s,
                    u"booksOnLoan"_s, u"marks"_s,       u"recentActivity"_s, u"activeGatePasses"_s,
                    u"punches"_s,     u"board"_s};
    return figures;
}

} // namespace

Q_DECLARE_METATYPE(Figures)

namespace {

// The week of the cases: Monday 2 to Sunday 8 March 2026, and the Monday after.
const QDate kMonday(2026, 3, 2);
const QDate kTuesday(2026, 3, 3);
const QDate kWednesday(2026, 3, 4);
const QDate kSunday(2026, 3, 8);
const QDate kNextMonday(2026, 3, 9);
const QTime kMorning(10, 15);
const QString kDash = u"\u2014"_s;
constexpr qint64 kMostCents = std::numeric_limits<qint64>::max();

QString quoted(QString text) {
    return u"'"_s + text.replace(u"'"_s, u"''"_s) + u"'"_s;
}

QString iso(const QDate &date) {
    return date.toString(Qt::ISODate);
}

// Fixture rows, each with every column its table requires. Foreign keys are off while a fixture
// is written, so ledger rows, register marks and duties need no learner or staff row of their own.

QString learner(const QString &gender, const QString &boarding, const QString &grade = u"Grade 6"_s,
                const QString &status = u"Active"_s) {
    static int serial = 0;
    ++serial;
    return u"INSERT INTO students (admission_no, full_name, gender, dob, nemis_upi, grade_level, stream, "
           "pathway, boarding_status, guardian_name, guardian_phone, guardian_email, status, created_at) "
           "VALUES "
           "(%1, %2, %3, '', '', %4, 'East', '', %5, '', '', '', %6, '')"_s.arg(
               quoted(u"ADM-%1"_s.arg(serial)), quoted(u"Learner %1"_s.arg(serial)), quoted(gender),
               quoted(grade), quoted(boarding), quoted(status));
}

QString member(int id, const QString &name, const QString &status = u"Active"_s,
               const QString &homeroom = QString()) {
    return u"INSERT INTO staff (id, staff_no, full_name, tsc_number, role_department, phone, email, "
           "qualification, status, assigned_class) VALUES (%1, %2, %3, '', 'Teaching', '', '', 'B.Ed', %4, %5)"_s
               .arg(QString::number(id), quoted(u"S%1"_s.arg(id, 2, 10, QLatin1Char('0'))), quoted(name),
                    quoted(status), quoted(homeroom));
}

QString feeOf(int learner, const QString &type, const QString &amount, const QString &date = u"2026-03-01"_s,
              const QString &method = u"Cash"_s) {
    static int serial = 0;
    return u"INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, payment_method, "
           "reference_code, amount, term, academic_year, tx_date, recorded_by) VALUES (%1, %6, %2, "
           "'Tuition', "
           "%3, '', %4, 'Term 1', '2026', %5, 'Bursar')"_s
               .arg(quoted(u"R-%1"_s.arg(++serial)), quoted(type), quoted(method), amount, quoted(date))
               .arg(learner);
}

// A line of the first learner's ledger.
QString fee(const QString &type, const QString &amount, const QString &date = u"2026-03-01"_s,
            const QString &method = u"Cash"_s) {
    return feeOf(1, type, amount, date, method);
}

// `count` marks of one day, each of a learner of its own.
QString marks(const QDate &day, const QString &status, int count) {
    return u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) INSERT INTO "
           "attendance (student_id, att_date, status, remarks) SELECT (SELECT COALESCE(MAX(student_id), 0) "
           "FROM "
           "attendance) + i, %2, %3, '' FROM n"_s.arg(QString::number(count), quoted(iso(day)),
                                                      quoted(status));
}

QString punch(int staffId, const QString &deviceUser, const QString &stamp,
              const QString &type = u"STAFF"_s) {
    return u"INSERT INTO biometric_punch_logs (device_name, device_endpoint, device_user_id, verify_mode, "
           "punch_timestamp, mapped_person_type, mapped_person_id, match_strategy, attendance_action) VALUES "
           "('Staff Room', '10.0.0.9:4370', %1, 'FP', %2, %3, %4, 'id', 'IN')"_s.arg(
               quoted(deviceUser), quoted(stamp), quoted(type), QString::number(staffId));
}

// A mark of a learner of its own: marks of one learner, subject, term, year and exam type are one
// sitting, of which only the newest counts.
QString assessment(const QString &subject, const QString &score, const QString &level,
                   const QString &curriculum = u"kenyan_cbc"_s) {
    return u"INSERT INTO assessments (student_id, curriculum_id, subject, term, academic_year, exam_type, "
           u"score, "
           "rubric_level, points, competency_summary, teacher_remarks, assessed_at) VALUES ((SELECT "
           "COALESCE(MAX(student_id), 0) + 1 FROM assessments), %1, %2, 'Term "
           "1', "
           "'2026', 'CAT', %3, %4, 0, '', '', '2026-03-01')"_s.arg(quoted(curriculum), quoted(subject), score,
                                                                   quoted(level));
}

QString audit(const QString &createdAt, const QString &actor, const QString &action, const QString &details) {
    return u"INSERT INTO audit_logs (actor, action, details, created_at) VALUES (%1, %2, %3, %4)"_s.arg(
        quoted(actor), quoted(action), quoted(details), quoted(createdAt));
}

QString lesson(const QString &day, const QString &slot, int teacherId, const QString &room) {
    static int grade = 0;
    return u"INSERT INTO timetable_entries (grade_level, day_of_week, slot_label, subject, teacher_id, room) "
           "VALUES (%1, %2, %3, 'Mathematics', %4, %5)"_s.arg(
               quoted(u"Grade %1"_s.arg(++grade, 4, 10, QLatin1Char('0'))), quoted(day), quoted(slot),
               QString::number(teacherId), quoted(room));
}

QString duty(int teacherId, const QString &area) {
    return u"INSERT INTO teacher_duties (teacher_id, week_label, duty_area, duty_days) VALUES (%1, 'Week 9', "
           "%2, 'Mon-Fri')"_s.arg(QString::number(teacherId), quoted(area));
}

// What an empty school reads: every figure zero and the duty note's own text.
Figures blank() {
    Figures summary;
    summary.dutyNote = u"No duty roster assigned yet"_s;
    return summary;
}

// A member's board row when nothing is known of their day.
StaffStatusRow idle(int id, const QString &name, const QString &status = u"Active"_s) {
    StaffStatusRow row;
    row.staffNo = u"S%1"_s.arg(id, 2, 10, QLatin1Char('0'));
    row.name = name;
    row.department = u"Teaching"_s;
    row.homeroom = u"Unassigned"_s;
    row.clockIn = u"Not Clocked In"_s;
    row.currentRoom = kDash;
    row.duty = kDash;
    row.weeklyPeriods = 0;
    row.status = status;
    return row;
}

StaffStatusRow clockedIn(StaffStatusRow row, const QString &time) {
    row.clockIn = time + u" \u2014 Clocked In"_s;
    row.status = u"On Campus"_s;
    return row;
}

// A teacher's row: where they are (or were first) today, and their lessons of the week.
StaffStatusRow teaching(StaffStatusRow row, const QString &room, int weeklyPeriods) {
    row.currentRoom = room;
    row.weeklyPeriods = weeklyPeriods;
    return row;
}

Money cents(qint64 value) {
    return Money::fromCents(value);
}

QString number(double value) {
    return QString::number(value, 'g', 17);
}

// The whole record, a line a field, so that a difference names its field.
QStringList describe(const Figures &s) {
    const auto pairs = [](const auto &list) {
        QStringList items;
        for (const auto &[key, value] : list) {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, Money>)
                items << key + u"="_s + QString::number(value.cents());
            else
                items << key + u"="_s + QString::number(value);
        }
        return items.join(u", "_s);
    };
    const auto days = [](const std::array<double, 5> &values) {
        QStringList items;
        for (double value : values)
            items << number(value);
        return items.join(u", "_s);
    };
    QStringList spread;
    for (auto it = s.rubricSpread.cbegin(); it != s.rubricSpread.cend(); ++it)
        spread << it.key() + u"="_s + QString::number(it.value());
    QStringList lines = {
        u"activeStudents %1"_s.arg(s.activeStudents),
        u"activeStaff %1"_s.arg(s.activeStaff),
        u"feesBilled %1"_s.arg(s.feesBilled.cents()),
        u"feesCollected %1"_s.arg(s.feesCollected.cents()),
        u"feesPending %1"_s.arg(s.feesPending.cents()),
        u"todayAttendancePct "_s + number(s.todayAttendancePct),
        u"booksOnLoan %1"_s.arg(s.booksOnLoan),
        u"enrolmentByGrade "_s + pairs(s.enrolmentByGrade),
        u"rubricSpread "_s + spread.join(u", "_s),
        u"collectionsByPaymentMethod "_s + pairs(s.collectionsByPaymentMethod),
        u"male %1 female %2 boarders %3 dayScholars %4"_s.arg(s.male)
            .arg(s.female)
            .arg(s.boarders)
            .arg(s.dayScholars),
        u"activeGatePasses %1"_s.arg(s.activeGatePasses),
        u"staffClockedInToday %1"_s.arg(s.staffClockedInToday),
        u"lessons today %1 completed %2 in progress %3"_s.arg(s.lessonsToday)
            .arg(s.lessonsCompleted)
            .arg(s.lessonsInProgress),
        u"studentAttendancePct "_s + days(s.studentAttendancePct),
        u"staffPresencePct "_s + days(s.staffPresencePct),
        u"monthlyCollections "_s + pairs(s.monthlyCollections),
        u"dutyNote "_s + s.dutyNote,
        u"unread "_s + s.unread.join(u", "_s),
    };
    for (const QString &entry : s.recentActivity)
        lines << u"recentActivity "_s + entry;
    for (const SubjectMeanRow &row : s.subjectMeans)
        lines << u"subjectMeans %1 | %2 | %3 | %4"_s.arg(row.subject, number(row.meanScore), row.band,
                                                         QString::number(row.assessmentCount));
    for (const StaffStatusRow &row : s.staffStatusBoard)
        lines << u"staffStatusBoard "_s +
                     QStringList{row.staffNo,       row.name,    row.department,
                                 row.homeroom,      row.clockIn, row.currentRoom,
                                 row.currentLesson, row.duty,    QString::number(row.weeklyPeriods),
                                 row.status}
                         .join(u" | "_s);
    return lines;
}

// Writes the fixture's rows as they stand, without the checks of the foreign keys.
bool write(const QStringList &statements) {
    const QSqlDatabase db = DatabaseManager::instance()->database();
    bool written = exec(db, u"PRAGMA foreign_keys = OFF"_s);
    for (const QString &statement : statements) {
        if (!exec(db, statement)) {
            qWarning("fixture statement failed: %s", qPrintable(statement.left(200)));
            written = false;
        }
    }
    return exec(db, u"PRAGMA foreign_keys = ON"_s) && written;
}

// A mark of learner 1 filed as an earlier version filed it, the newest of its sitting last.
QString sittingMark(const QString &subject, const QString &term, const QString &examType,
                    const QString &score) {
    return u"INSERT INTO assessments (student_id, curriculum_id, subject, term, academic_year, exam_type, "
           "score, rubric_level, points, competency_summary, teacher_remarks, assessed_at) VALUES (1, "
           "'kenyan_cbc', %1, %2, '2026', %3, %4, 'ME1', 3, '', '', '2026-03-01')"_s.arg(
               quoted(subject), quoted(term), quoted(examType), score);
}

Figures summaryAt(const QDate &today, const QTime &now) {
    return flatten(DatabaseManager::instance()->dashboards().fetchDashboardSummary(today, now));
}

struct Case {
    const char *name;
    QStringList fixture;
    QDate today;
    QTime now;
    Figures expected;
};

// The week's register: Monday 100 %, Tuesday 0 %, Wednesday 50 %, Thursday 75 %, Friday 25 %,
// and one present mark on the Monday after.
QStringList weekOfMarks() {
    return {marks(kMonday, u"Present"_s, 1),
            marks(kTuesday, u"Absent"_s, 1),
            marks(kWednesday, u"Late"_s, 1),
            marks(kWednesday, u"Absent"_s, 1),
            marks(kMonday.addDays(3), u"Present"_s, 3),
            marks(kMonday.addDays(3), u"Absent"_s, 1),
            marks(kMonday.addDays(4), u"Present"_s, 1),
            marks(kMonday.addDays(4), u"Absent"_s, 3),
            marks(kNextMonday, u"Present"_s, 1)};
}

QList<Case> cases() {
    QList<Case> all;
    const auto add = [&all](const char *name, const QStringList &fixture, const QDate &today,
                            const QTime &now, const std::function<void(Figures &)> &expect) {
        Figures expected = blank();
        expect(expected);
        all.append({name, fixture, today, now, expected});
    };

    add("empty database", {}, kWednesday, kMorning, [](Figures &) {});

    add("invoices, credit notes and payments",
        {fee(u"INVOICE"_s, u"600"_s, u"2026-02-01"_s), fee(u"INVOICE"_s, u"400"_s),
         fee(u"CREDIT_NOTE"_s, u"300"_s), fee(u"PAYMENT"_s, u"500"_s, u"2026-02-15"_s),
         fee(u"PAYMENT"_s, u"400"_s, u"2026-03-01"_s, u"Mobile Money"_s),
         // Not a type the ledger sums.
         fee(u"REFUND"_s, u"50"_s)},
        kWednesday, kMorning, [](Figures &s) {
            s.feesBilled = cents(70000);
            s.feesCollected = cents(90000);
            s.collectionsByPaymentMethod = {{u"Cash"_s, cents(50000)}, {u"Mobile Money"_s, cents(40000)}};
            s.monthlyCollections = {{u"2026-02"_s, cents(50000)}, {u"2026-03"_s, cents(40000)}};
        });
    add("credit notes beyond the invoices bill nothing",
        {fee(u"INVOICE"_s, u"1000"_s), fee(u"CREDIT_NOTE"_s, u"1500"_s), fee(u"PAYMENT"_s, u"250.5"_s)},
        kWednesday, kMorning, [](Figures &s) {
            s.feesCollected = cents(25050);
            s.collectionsByPaymentMethod = {{u"Cash"_s, cents(25050)}};
            s.monthlyCollections = {{u"2026-03"_s, cents(25050)}};
        });
    // Each sum is rounded to cents where it is read, and pending is their difference in cents:
    // 10.00 - 5.01, where the unrounded amounts would leave 5.00 (4.998).
    add("sums rounded where read, pending in cents",
        {fee(u"INVOICE"_s, u"10.004"_s), fee(u"PAYMENT"_s, u"5.006"_s)}, kWednesday, kMorning,
        [](Figures &s) {
            s.feesBilled = cents(1000);
            s.feesCollected = cents(501);
            s.feesPending = cents(499);
            s.collectionsByPaymentMethod = {{u"Cash"_s, cents(501)}};
            s.monthlyCollections = {{u"2026-03"_s, cents(501)}};
        });

    // Pending is what each learner still owes, added up: the first learner's advance of 8,000 pays
    // their own 5,000 and lends the 3,000 over to nobody; the others owe 2,000 and 1,500.
    add("a learner in credit lends nothing",
        {feeOf(1, u"INVOICE"_s, u"5000"_s), feeOf(1, u"PAYMENT"_s, u"8000"_s),
         feeOf(2, u"INVOICE"_s, u"2000"_s), feeOf(3, u"INVOICE"_s, u"2500"_s),
         feeOf(3, u"CREDIT_NOTE"_s, u"500"_s), feeOf(3, u"PAYMENT"_s, u"500"_s)},
        kWednesday, kMorning, [](Figures &s) {
            s.feesBilled = cents(900000);
            s.feesCollected = cents(850000);
            s.feesPending = cents(350000);
            s.collectionsByPaymentMethod = {{u"Cash"_s, cents(850000)}};
            s.monthlyCollections = {{u"2026-03"_s, cents(850000)}};
        });

    add("Present, Late, Absent and a lower-case present",
        {marks(kWednesday, u"Present"_s, 10), marks(kWednesday, u"Late"_s, 5),
         marks(kWednesday, u"Absent"_s, 4), marks(kWednesday, u"present"_s, 1)},
        kWednesday, kMorning, [](Figures &s) {
            s.todayAttendancePct = 75.0;
            s.studentAttendancePct = {0, 0, 75.0, 0, 0};
        });
    add("no marks today: every mark ever, for today only",
        {marks(kMonday, u"Present"_s, 3), marks(kMonday, u"Absent"_s, 1), marks(kTuesday, u"Late"_s, 1),
         marks(kTuesday, u"Absent"_s, 1)},
        kWednesday, kMorning, [](Figures &s) {
            s.todayAttendancePct = 4 * 100.0 / 6;
            s.studentAttendancePct = {75.0, 50.0, 0, 0, 0};
        });
    // Stored texts on either side of "Late" and "Present" in SQLite's byte order, and between
    // them: only the two exact texts count as attended.
    add("no marks today: only Present and Late exactly, over every mark",
        {marks(kMonday, u"Absent"_s, 1), marks(kMonday, u""_s, 1), marks(kMonday, u"Late"_s, 2),
         marks(kMonday, u"Late "_s, 1), marks(kMonday, u"Leave"_s, 1), marks(kMonday, u"PRESENT"_s, 1),
         marks(kTuesday, u"Present"_s, 3), marks(kTuesday, u"Presently"_s, 1),
         marks(kTuesday, u"present"_s, 1), marks(kTuesday, u"Sick"_s, 1),
         marks(kTuesday, u"\u00c9xcused"_s, 1)},
        kWednesday, kMorning, [](Figures &s) {
            s.todayAttendancePct = 5 * 100.0 / 14;
            s.studentAttendancePct = {2 * 100.0 / 7, 3 * 100.0 / 7, 0, 0, 0};
        });
    add("a Sunday reads the week just ending", weekOfMarks(), kSunday, kMorning, [](Figures &s) {
        s.todayAttendancePct = 7 * 100.0 / 13;
        s.studentAttendancePct = {100.0, 0, 50.0, 75.0, 25.0};
    });
    add("a Monday reads the week beginning", weekOfMarks(), kNextMonday, kMorning, [](Figures &s) {
        s.todayAttendancePct = 100.0;
        s.studentAttendancePct = {100.0, 0, 0, 0, 0};
    });

    // Four active members: three identities on Wednesday (one known only by the terminal's
    // number), six on Tuesday.
    add("staff presence capped at 100",
        {member(1, u"Aisha Noor"_s), member(2, u"Ben Otieno"_s), member(3, u"Carol Wanjiru"_s),
         member(4, u"David Kiprono"_s), member(5, u"Esther Achieng"_s, u"Inactive"_s),
         punch(1, u"1"_s, u"2026-03-04T07:10:00"_s), punch(1, u"1"_s, u"2026-03-04T12:00:00"_s),
         punch(2, u"2"_s, u"2026-03-04 07:20:00"_s), punch(0, u"77"_s, u"2026-03-04T07:30:00"_s),
         punch(9, u"1009"_s, u"2026-03-04T07:31:00"_s, u"STUDENT"_s),
         punch(1, u"1"_s, u"2026-03-03T07:00:00"_s), punch(2, u"2"_s, u"2026-03-03T07:00:00"_s),
         punch(3, u"3"_s, u"2026-03-03T07:00:00"_s), punch(4, u"4"_s, u"2026-03-03T07:00:00"_s),
         punch(0, u"77"_s, u"2026-03-03T07:00:00"_s), punch(0, u"88"_s, u"2026-03-03T07:00:00"_s)},
        kWednesday, kMorning, [](Figures &s) {
            s.activeStaff = 4;
            s.staffPresencePct = {0, 100.0, 75.0, 0, 0};
            s.staffClockedInToday = 3;
            s.staffStatusBoard = {clockedIn(idle(1, u"Aisha Noor"_s), u"07:10"_s),
                                  clockedIn(idle(2, u"Ben Otieno"_s), u"07:20"_s),
                                  idle(3, u"Carol Wanjiru"_s), idle(4, u"David Kiprono"_s),
                                  idle(5, u"Esther Achieng"_s, u"Inactive"_s)};
        });
    add("no active staff: no presence",
        {member(1, u"Aisha Noor"_s, u"Inactive"_s), punch(1, u"1"_s, u"2026-03-04T07:10:00"_s)}, kWednesday,
        kMorning, [](Figures &s) {
            s.staffClockedInToday = 1;
            s.staffStatusBoard = {clockedIn(idle(1, u"Aisha Noor"_s, u"Inactive"_s), u"07:10"_s)};
        });

    QStringList fiveMonths;
    QStringList sevenMonths;
    for (int month = 0; month < 7; ++month) {
        const QString date = iso(QDate(2025, 9, 10).addMonths(month));
        (month >= 2 ? fiveMonths : sevenMonths)
            << fee(u"PAYMENT"_s, QString::number(100 * (month + 1)), date);
    }
    sevenMonths += fiveMonths;
    add("five months of payments", fiveMonths, kWednesday, kMorning, [](Figures &s) {
        s.feesCollected = cents(250000);
        s.collectionsByPaymentMethod = {{u"Cash"_s, cents(250000)}};
        s.monthlyCollections = {{u"2025-11"_s, cents(30000)},
                                {u"2025-12"_s, cents(40000)},
                                {u"2026-01"_s, cents(50000)},
                                {u"2026-02"_s, cents(60000)},
                                {u"2026-03"_s, cents(70000)}};
    });
    add("seven months of payments: the latest six", sevenMonths, kWednesday, kMorning, [](Figures &s) {
        s.feesCollected = cents(280000);
        s.collectionsByPaymentMethod = {{u"Cash"_s, cents(280000)}};
        s.monthlyCollections = {{u"2025-10"_s, cents(20000)}, {u"2025-11"_s, cents(30000)},
                                {u"2025-12"_s, cents(40000)}, {u"2026-01"_s, cents(50000)},
                                {u"2026-02"_s, cents(60000)}, {u"2026-03"_s, cents(70000)}};
    });

    QStringList levels;
    for (const auto &[level, count] :
         {std::pair{u"EE1"_s, 3}, {u"EE2"_s, 2}, {u"ME1"_s, 4}, {u"A"_s, 1}, {u" "_s, 1}, {u"ee1"_s, 1}})
        for (int n = 0; n < count; ++n)
            levels << assessment(u"Mathematics"_s, u"70"_s, level);
    add("EE1, EE2, ME1, A and a blank level", levels, kWednesday, kMorning, [](Figures &s) {
        // Folded only in capitals; the map runs in key order.
        s.rubricSpread = {{u"A"_s, 1}, {u"EE"_s, 5}, {u"ME"_s, 4}, {u"ee1"_s, 1}};
        s.subjectMeans = {{u"Mathematics"_s, 70.0, u"ME1 (Very good competency achievement)"_s, 12}};
    });
    add("subject means graded under their curriculum",
        {assessment(u"Mathematics"_s, u"80"_s, u""_s),
         assessment(u"Mathematics"_s, u"75"_s, u""_s, u"generic"_s),
         assessment(u"French"_s, u"85"_s, u""_s, u"generic"_s),
         assessment(u"French"_s, u"95"_s, u""_s, u"generic"_s), assessment(u"Art"_s, u"20"_s, u""_s, u""_s)},
        kWednesday, kMorning, [](Figures &s) {
            // Mathematics takes the larger curriculum id; an empty id is the school's primary one.
            s.subjectMeans = {{u"French"_s, 90.0, u"A (Exceptional subject achievement)"_s, 2},
                              {u"Mathematics"_s, 77.5, u"ME1 (Very good competency achievement)"_s, 2},
                              {u"Art"_s, 20.0, u"BE2 (Requires intensive foundational support)"_s, 1}};
        });

    QStringList groups;
    const auto learners = [&groups](int count, const QString &gender, const QString &boarding,
                                    const QString &grade) {
        for (int n = 0; n < count; ++n)
            groups << learner(gender, boarding, grade);
    };
    learners(3, u"Male"_s, u"Boarder"_s, u"Grade 7"_s);
    learners(2, u" m"_s, u"Boarder"_s, u"Grade 7"_s);
    learners(4, u"FEMALE"_s, u"Boarder"_s, u"Grade 7"_s);
    learners(1, u"Other"_s, u"Boarder"_s, u"Grade 7"_s);
    learners(2, u""_s, u"Weekly Boarding"_s, u"Grade 10"_s);
    learners(7, u""_s, u"Day"_s, u"Grade 6"_s);
    learners(1, u""_s, u""_s, u"Grade 6"_s);
    groups << learner(u"Male"_s, u"Boarder"_s, u"Grade 6"_s, u"Graduated"_s);
    add("the gender and boarding groups", groups, kWednesday, kMorning, [](Figures &s) {
        s.activeStudents = 20;
        // Grade texts in text order.
        s.enrolmentByGrade = {{u"Grade 10"_s, 2}, {u"Grade 6"_s, 8}, {u"Grade 7"_s, 10}};
        s.male = 5;
        s.female = 4;
        s.boarders = 12;
        s.dayScholars = 8;
    });

    QStringList auditRows;
    for (int n = 1; n <= 15; ++n)
        auditRows << audit(u"2026-03-01 %1:00:00"_s.arg(n, 2, 10, QLatin1Char('0')), u"bursar"_s,
                           u"FINANCE_PAYMENT"_s, u"Receipt %1 moved %2 to %3"_s.arg(n).arg(u"%1"_s, u"%2"_s));
    auditRows << audit(u"2026-03-02 08:15:00"_s, u"system"_s, u"USER_LOGIN"_s, u"ok"_s);
    add("sixteen audit rows", auditRows, kWednesday, kMorning, [](Figures &s) {
        s.recentActivity << u"[2026-03-02 08:15:00] system \u2014 USER_LOGIN: ok"_s;
        for (int n = 15; n >= 2; --n)
            s.recentActivity << u"[2026-03-01 %1:00:00] bursar \u2014 FINANCE_PAYMENT: Receipt %2"_s.arg(
                                    u"%1"_s.arg(n, 2, 10, QLatin1Char('0')), QString::number(n)) +
                                    u" moved %1 to %2"_s;
    });

    add("clock-in from \"T\", a blank and neither",
        {member(1, u"Aisha Noor"_s), member(2, u"Ben Otieno"_s), member(3, u"Carol Wanjiru"_s),
         member(4, u"David Kiprono"_s), punch(1, u"1"_s, u"2026-03-04T12:00:00"_s),
         punch(1, u"1"_s, u"2026-03-04T07:41:09"_s), punch(2, u"2"_s, u"2026-03-04 07:52:00"_s),
         punch(3, u"3"_s, u"2026-03-04@0730"_s), punch(0, u"77"_s, u"2026-03-04T06:00:00"_s)},
        kWednesday, kMorning, [](Figures &s) {
            s.activeStaff = 4;
            s.staffClockedInToday = 4;
            s.staffPresencePct = {0, 0, 100.0, 0, 0};
            s.staffStatusBoard = {clockedIn(idle(1, u"Aisha Noor"_s), u"07:41"_s),
                                  clockedIn(idle(2, u"Ben Otieno"_s), u"07:52"_s),
                                  clockedIn(idle(3, u"Carol Wanjiru"_s), u"2026-03-04@0730"_s),
                                  idle(4, u"David Kiprono"_s)};
        });

    const QStringList firstPeriod = {member(1, u"Aisha Noor"_s), punch(1, u"1"_s, u"2026-03-04T07:30:00"_s),
                                     lesson(u"Wednesday"_s, u"08:00 - 08:40"_s, 1, u"Lab 2"_s),
                                     lesson(u"Tuesday"_s, u"08:00 - 08:40"_s, 1, u"Lab 1"_s)};
    const auto firstPeriodAt = [](int completed, int running) {
        return [completed, running](Figures &s) {
            s.activeStaff = 1;
            s.staffClockedInToday = 1;
            s.staffPresencePct = {0, 0, 100.0, 0, 0};
            s.lessonsToday = 1;
            s.lessonsCompleted = completed;
            s.lessonsInProgress = running;
            StaffStatusRow row = teaching(clockedIn(idle(1, u"Aisha Noor"_s), u"07:30"_s), u"Lab 2"_s, 2);
            if (running) row.status = u"In Lesson"_s;
            s.staffStatusBoard = {row};
        };
    };
    add("08:00 - 08:40 at 07:59", firstPeriod, kWednesday, QTime(7, 59), firstPeriodAt(0, 0));
    add("08:00 - 08:40 at 08:00", firstPeriod, kWednesday, QTime(8, 0), firstPeriodAt(0, 1));
    add("08:00 - 08:40 at 08:40", firstPeriod, kWednesday, QTime(8, 40), firstPeriodAt(1, 0));

    add("\"monday\" against \"Mon\"",
        {member(1, u"Aisha Noor"_s), member(2, u"Ben Otieno"_s),
         lesson(u"monday"_s, u"08:00 - 08:40"_s, 1, u"R1"_s),
         lesson(u"Mon"_s, u"09:00 - 09:40"_s, 1, u"R2"_s),
         lesson(u"MONDAY"_s, u"13:00 - 13:40"_s, 2, u"R3"_s)},
        kMonday, QTime(12, 0), [](Figures &s) {
            s.activeStaff = 2;
            s.lessonsToday = 2;
            s.lessonsCompleted = 1;
            s.staffStatusBoard = {teaching(idle(1, u"Aisha Noor"_s), u"R1"_s, 2),
                                  teaching(idle(2, u"Ben Otieno"_s), u"R3"_s, 1)};
        });
    add("a duty name in another case",
        {member(1, u"Aisha Noor"_s), member(2, u"AISHA NOOR"_s), member(3, u"Ben Otieno"_s),
         duty(2, u"Gate"_s),
         // A duty of nobody on the staff, then an empty post before Ben's real one.
         duty(99, u"Library"_s), duty(3, u""_s), duty(3, u"Dining"_s)},
        kWednesday, kMorning, [](Figures &s) {
            s.activeStaff = 3;
            s.dutyNote = u"AISHA NOOR (Gate) \u2022 Ben Otieno () \u2022 Ben Otieno (Dining)"_s;
            StaffStatusRow aisha = idle(1, u"Aisha Noor"_s);
            aisha.duty = u"Gate"_s;
            StaffStatusRow upper = idle(2, u"AISHA NOOR"_s);
            upper.duty = u"Gate"_s;
            s.staffStatusBoard = {aisha, upper, idle(3, u"Ben Otieno"_s)};
        });
    add("a member with nothing assigned",
        {member(1, u"Aisha Noor"_s, u"On Leave"_s), member(2, u"Ben Otieno"_s, u""_s),
         member(3, u"Carol Wanjiru"_s, u"Active"_s, u"Grade 6 East"_s)},
        kWednesday, kMorning, [](Figures &s) {
            s.activeStaff = 1;
            StaffStatusRow carol = idle(3, u"Carol Wanjiru"_s);
            carol.homeroom = u"Grade 6 East"_s;
            s.staffStatusBoard = {idle(1, u"Aisha Noor"_s, u"On Leave"_s), idle(2, u"Ben Otieno"_s), carol};
        });
    add("a lesson with an empty room",
        {member(1, u"Aisha Noor"_s), member(2, u"Ben Otieno"_s),
         lesson(u"Wednesday"_s, u"11:00 - 11:40"_s, 1, u""_s),
         lesson(u"Thursday"_s, u"11:00 - 11:40"_s, 2, u"R9"_s)},
        kWednesday, kMorning, [](Figures &s) {
            s.activeStaff = 2;
            s.lessonsToday = 1;
            s.staffStatusBoard = {teaching(idle(1, u"Aisha Noor"_s), u""_s, 1),
                                  teaching(idle(2, u"Ben Otieno"_s), kDash, 1)};
        });

    // A caller's mistake, not a day: no day's figures, and no crash.
    add("no valid day",
        {member(1, u"Aisha Noor"_s), marks(kMonday, u"Present"_s, 1),
         lesson(u""_s, u"08:00 - 08:40"_s, 1, u"R1"_s), punch(1, u"1"_s, u""_s)},
        QDate(), QTime(), [](Figures &s) {
            s.activeStaff = 1;
            s.todayAttendancePct = 100.0;
            s.staffStatusBoard = {teaching(idle(1, u"Aisha Noor"_s), kDash, 1)};
        });

    // Rows no desk of the program writes, as another tool or a damaged import might leave them.
    add("odd genders, statuses and methods",
        {learner(u"  mALE "_s, u"BOARDING"_s), learner(u"Fem"_s, u"Non-Boarder"_s), learner(u"x"_s, u"day"_s),
         learner(u"\u00e9"_s, u"b o a r d"_s), marks(kWednesday, u"PRESENT"_s, 1),
         marks(kWednesday, u"Late "_s, 1), marks(kWednesday, u"Present"_s, 1),
         fee(u"PAYMENT"_s, u"300"_s, u"2026-03-01"_s, u"M-Pesa"_s),
         fee(u"PAYMENT"_s, u"200"_s, u"2026-03-01"_s, u"m-pesa"_s),
         fee(u"PAYMENT"_s, u"100"_s, u"2026-03-01"_s, u""_s), fee(u"payment"_s, u"999"_s)},
        kWednesday, kMorning, [](Figures &s) {
            s.activeStudents = 4;
            s.enrolmentByGrade = {{u"Grade 6"_s, 4}};
            s.male = 1;
            s.female = 1;
            // "Non-Boarder" holds "board".
            s.boarders = 2;
            s.dayScholars = 2;
            s.todayAttendancePct = 100.0 / 3;
            s.studentAttendancePct = {0, 0, 100.0 / 3, 0, 0};
            s.feesCollected = cents(60000);
            s.collectionsByPaymentMethod = {
                {u"M-Pesa"_s, cents(30000)}, {u"m-pesa"_s, cents(20000)}, {u""_s, cents(10000)}};
            s.monthlyCollections = {{u"2026-03"_s, cents(60000)}};
        });
    add("a huge invoice and a negative payment",
        {fee(u"INVOICE"_s, u"1e300"_s), fee(u"PAYMENT"_s, u"-500"_s, u"2026-02-01"_s)}, kWednesday, kMorning,
        [](Figures &s) {
            s.feesBilled = cents(kMostCents);
            s.feesCollected = cents(-50000);
            // The learner owes the bill, held to the most any amount may be, and the payment
            // taken back: never a sum wrapped round to a negative.
            s.feesPending = kAmountCeiling + cents(50000);
            s.collectionsByPaymentMethod = {{u"Cash"_s, cents(-50000)}};
            s.monthlyCollections = {{u"2026-02"_s, cents(-50000)}};
        });
    add("a hugely negative payment", {fee(u"INVOICE"_s, u"100"_s), fee(u"PAYMENT"_s, u"-1e300"_s)},
        kWednesday, kMorning, [](Figures &s) {
            s.feesBilled = cents(10000);
            s.feesCollected = cents(-kMostCents);
            s.feesPending = kAmountCeiling + cents(10000);
            s.collectionsByPaymentMethod = {{u"Cash"_s, cents(-kMostCents)}};
            s.monthlyCollections = {{u"2026-03"_s, cents(-kMostCents)}};
        });
    // Split at every "-", "08:00--08:40" has an empty end; the others are no times of day.
    add("slot labels that are no times",
        {member(1, u"Aisha Noor"_s), lesson(u"Wednesday"_s, u"08:00--08:40"_s, 1, u"R1"_s),
         lesson(u"Wednesday"_s, u""_s, 1, u"R2"_s), lesson(u"Wednesday"_s, u"25:99 - 26:00"_s, 1, u"R3"_s),
         lesson(u"Wednesday"_s, u"8:00 - 8:40"_s, 1, u"R4"_s)},
        kWednesday, QTime(23, 0), [](Figures &s) {
            s.activeStaff = 1;
            s.lessonsToday = 4;
            s.staffStatusBoard = {teaching(idle(1, u"Aisha Noor"_s), u"R1"_s, 4)};
        });
    // The first five characters of each side, blanks around it aside, read as HH:mm: two ASCII
    // digits of an hour up to 23 and of a minute up to 59, and the end before any further "-".
    add("slot labels read as the clock",
        {lesson(u"Wednesday"_s, u"08:00am - 08:40"_s, 0, u"R1"_s),
         lesson(u"Wednesday"_s, u" 09:00 -09:40 - 10:00"_s, 0, u"R2"_s),
         lesson(u"Wednesday"_s, u"07:00 - 24:00"_s, 0, u"R3"_s),
         lesson(u"Wednesday"_s, u"07:00 - 07:60"_s, 0, u"R4"_s),
         lesson(u"Wednesday"_s, u"\uff10\uff17:00 - 08:00"_s, 0, u"R5"_s),
         lesson(u"Wednesday"_s, u"07:0 - 08:00"_s, 0, u"R6"_s),
         lesson(u"Wednesday"_s, u"09:30 - 11:00pm"_s, 0, u"R7"_s)},
        kWednesday, QTime(10, 0), [](Figures &s) {
            s.lessonsToday = 7;
            s.lessonsCompleted = 2;
            s.lessonsInProgress = 1;
        });
    add("short stamps",
        {member(1, u"Aisha Noor"_s), member(2, u"Ben Otieno"_s), member(3, u"Carol Wanjiru"_s),
         member(4, u"David Kiprono"_s), punch(1, u"1"_s, u"2026-03-04T7"_s), punch(2, u"2"_s, u"2026-03-0"_s),
         punch(3, u"3"_s, u"T"_s), punch(4, u"4"_s, u"2026-03-04"_s), punch(0, u""_s, u"2026-03-04T07:00"_s)},
        kWednesday, kMorning, [](Figures &s) {
            s.activeStaff = 4;
            // The punch with neither a member nor a terminal number is nobody, on the board and in
            // the day's presence alike.
            s.staffClockedInToday = 2;
            s.staffPresencePct = {0, 0, 50.0, 0, 0};
            s.staffStatusBoard = {clockedIn(idle(1, u"Aisha Noor"_s), u"7"_s), idle(2, u"Ben Otieno"_s),
                                  idle(3, u"Carol Wanjiru"_s),
                                  clockedIn(idle(4, u"David Kiprono"_s), u"2026-03-04"_s)};
        });
    const QString longText(10000, u'x');
    add("10,000-character subjects",
        {assessment(longText, u"55"_s, u"AE1"_s),
         audit(u"2026-03-01 09:00:00"_s, u"admin"_s, u"NOTE"_s, longText), member(1, u"Aisha Noor"_s),
         lesson(u"Wednesday"_s, u"08:00 - 08:40"_s, 1, longText)},
        kWednesday, kMorning, [longText](Figures &s) {
            s.rubricSpread = {{u"AE"_s, 1}};
            s.subjectMeans = {{longText, 55.0, u"AE1 (Satisfactory progress; needs practice)"_s, 1}};
            s.recentActivity = {u"[2026-03-01 09:00:00] admin \u2014 NOTE: "_s + longText};
            s.activeStaff = 1;
            s.lessonsToday = 1;
            s.lessonsCompleted = 1;
            s.staffStatusBoard = {teaching(idle(1, u"Aisha Noor"_s), longText, 1)};
        });
    return all;
}

} // namespace

class DashboardSummaryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setApplicationIdentity(); }
    // The school's figures as its head reads them, who is shown its money; what every other role
    // is read has its own test.
    void init() { DatabaseManager::instance()->setCurrentUser(userOfRole(u"Principal"_s)); }
    void cleanup() { DatabaseManager::instance()->setCurrentUser(UserRecord()); }

    // The school's money is read for the roles shown it and for nobody else, whatever screen or
    // route asks: for any other role (nobody signed in too) no statement touches the ledger, and
    // the fee figures and the term's collections each say the role is not shown them, a refusal
    // of its own kind rather than a ledger that could not be read. The roles are every role the
    // program writes onto an account and the others a school's accounts hold, each expected as
    // the access policy answers.
    void moneyOnlyForTheRolesShownIt_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("shown");
        QStringList roles = AccessPolicy::assignableRoles();
        roles << u"Administrator"_s << u"Accountant"_s << u"Finance Officer"_s << u"Academic Dean"_s
              << u"Class Teacher"_s << u"Receptionist"_s << u"Boarding Matron"_s << u"School Nurse"_s
              << u"Librarian"_s << u"Head Storekeeper"_s << u"Transport Officer"_s << u""_s;
        for (const QString &role : roles)
            QTest::newRow(role.isEmpty() ? "nobody signed in" : qPrintable(role))
                << role << AccessPolicy::readsSchoolMoney(role);
    }
    void moneyOnlyForTheRolesShownIt() {
        QFETCH(QString, role);
        QFETCH(bool, shown);
        // The table holds both sides where the policy puts them: the teacher and secretary not
        // read for, the bursar and the dean (whom the portal's finance routes answer) read for.
        QVERIFY(!AccessPolicy::readsSchoolMoney(u"Teacher"_s));
        QVERIFY(!AccessPolicy::readsSchoolMoney(u"Secretary"_s));
        QVERIFY(AccessPolicy::readsSchoolMoney(u"Bursar"_s));
        QVERIFY(AccessPolicy::readsSchoolMoney(u"Academic Dean"_s));
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSetting(u"academic_year"_s, u"2026"_s));
        QVERIFY(dbm->setSetting(u"current_term"_s, u"Term 1"_s));
        QVERIFY(
            write({learner(u"Female"_s, u"Day"_s), fee(u"INVOICE"_s, u"100"_s), fee(u"PAYMENT"_s, u"70"_s)}));
        dbm->setCurrentUser(userOfRole(role));
        DashboardSummary summary;
        const QStringList statements = statementsRunBy(scratch.db(), [&summary, dbm] {
            summary = dbm->dashboards().fetchDashboardSummary(kWednesday, kMorning);
        });
        // The rest of the summary stands for every role.
        QVERIFY2(summary.whyUnread().isEmpty(), qPrintable(summary.whyUnread()));
        const QStringList ledger = statements.filter(u"fee_transactions"_s);
        if (shown) {
            QVERIFY2(summary.fees.ok(), qPrintable(summary.fees.why()));
            QCOMPARE(summary.fees.value().collected, cents(7000));
            QCOMPARE(summary.fees.value().pending, cents(3000));
            QVERIFY2(summary.collectedThisTerm.ok(), qPrintable(summary.collectedThisTerm.why()));
            QCOMPARE(summary.collectedThisTerm.value(), cents(7000));
            QVERIFY(!summary.moneyWithheld());
            QVERIFY(!ledger.isEmpty());
            return;
        }
        QVERIFY2(ledger.isEmpty(), qPrintable(ledger.join(u'\n')));
        for (const Failure &withheld : {summary.fees.failure(), summary.collectedThisTerm.failure()}) {
            QVERIFY(!withheld.isEmpty());
            QVERIFY(withheld.is(EngineTrouble::Withheld));
            QVERIFY(!isDatabaseFault(*withheld.trouble));
            QCOMPARE(withheld.text, AccessPolicy::schoolMoneyRefusal(role));
            QVERIFY2(withheld.text.contains(u"fee figures"_s), qPrintable(withheld.text));
        }
        QVERIFY(summary.moneyWithheld());
    }

    void summary_data() {
        QTest::addColumn<QStringList>("fixture");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<Figures>("expected");
        for (const Case &c : cases())
            QTest::newRow(c.name) << c.fixture << c.today << c.now << c.expected;
    }

    // The whole record on a small school made for each of the cases.
    void summary() {
        QFETCH(QStringList, fixture);
        QFETCH(QDate, today);
        QFETCH(QTime, now);
        QFETCH(Figures, expected);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        // Opening the file may leave audit entries of its own; the cases count only theirs.
        QVERIFY(exec(scratch.db(), u"DELETE FROM audit_logs"_s));
        // The school's year, which the fixtures' marks are of.
        QVERIFY(DatabaseManager::instance()->setSetting(u"academic_year"_s, u"2026"_s));
        QVERIFY(write(fixture));
        const Figures summary = summaryAt(today, now);
        QCOMPARE(describe(summary), describe(expected));
        // The count of marks behind the share is held by its own test of the dashboard's dash;
        // here the share itself.
        expected.todayAttendanceMarks = summary.todayAttendanceMarks;
        QVERIFY(summary == expected);
    }

    // Columns a file of another origin may leave NULL (the program's own tables refuse them):
    // they read as empty texts and zero amounts.
    void nullColumns() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(exec(scratch.db(), u"DELETE FROM audit_logs"_s));
        QVERIFY(write({
            u"DROP TABLE students"_s,
            u"CREATE TABLE students (id INTEGER PRIMARY KEY, status TEXT, grade_level TEXT, gender TEXT, "
            "boarding_status TEXT)"_s,
            u"INSERT INTO students (status, grade_level, gender, boarding_status) VALUES ('Active', NULL, "
            u"NULL, "
            "NULL), ('Active', 'Grade 6', 'Male', 'Boarder'), (NULL, 'Grade 6', 'Male', 'Boarder')"_s,
            u"DROP TABLE attendance"_s,
            u"CREATE TABLE attendance (id INTEGER PRIMARY KEY, att_date TEXT, status TEXT)"_s,
            u"INSERT INTO attendance (att_date, status) VALUES ('2026-03-04', NULL), ('2026-03-04', "
            u"'Present'), "
            "(NULL, 'Present')"_s,
            u"DROP TABLE fee_transactions"_s,
            // Whose each line is, left NULL too.
            u"CREATE TABLE fee_transactions (id INTEGER PRIMARY KEY, student_id INTEGER, tx_type TEXT, "
            u"amount "
            u"REAL, tx_date TEXT, "
            "payment_method TEXT)"_s,
            u"INSERT INTO fee_transactions (tx_type, amount, tx_date, payment_method) VALUES ('PAYMENT', 70, "
            u"NULL, "
            "NULL), ('PAYMENT', NULL, '2026-03-01', 'Cash'), ('INVOICE', 100, '2026-03-01', 'Cash'), (NULL, "
            "5, "
            "'2026-03-01', 'Cash')"_s,
            u"DROP TABLE assessments"_s,
            // A sitting's learner, term and exam type left NULL as well.
            u"CREATE TABLE assessments (id INTEGER PRIMARY KEY, subject TEXT, score REAL, rubric_level TEXT, "
            "curriculum_id TEXT, academic_year TEXT, student_id INTEGER, term TEXT, exam_type TEXT, "
            "sitting_key TEXT, superseded INTEGER NOT NULL DEFAULT 0)"_s,
            u"INSERT INTO assessments (subject, score, rubric_level, curriculum_id, academic_year) VALUES "
            u"(NULL, "
            "90, NULL, NULL, '2026')"_s,
        }));
        QVERIFY(DatabaseManager::instance()->setSetting(u"academic_year"_s, u"2026"_s));
        Figures expected = blank();
        expected.activeStudents = 2;
        expected.enrolmentByGrade = {{u""_s, 1}, {u"Grade 6"_s, 1}};
        expected.male = 1;
        expected.boarders = 1;
        expected.dayScholars = 1;
        expected.todayAttendancePct = 50.0;
        expected.studentAttendancePct = {0, 0, 50.0, 0, 0};
        expected.feesBilled = cents(10000);
        expected.feesCollected = cents(7000);
        expected.feesPending = cents(3000);
        expected.collectionsByPaymentMethod = {{u""_s, cents(7000)}, {u"Cash"_s, cents(0)}};
        // A payment without a date falls in no month; the one without an amount adds nothing.
        expected.monthlyCollections = {{u""_s, cents(7000)}, {u"2026-03"_s, cents(0)}};
        expected.subjectMeans = {{u""_s, 90.0, u"EE1 (Outstanding mastery of strand competencies)"_s, 1}};
        QCOMPARE(describe(summaryAt(kWednesday, kMorning)), describe(expected));
        // The day after has no marks: over every mark, the one without a status is not attended.
        QCOMPARE(summaryAt(kWednesday.addDays(1), kMorning).todayAttendancePct, 200.0 / 3);
    }

    // The subject means are those of the school's academic year: the marks of other years, many
    // as they are, count in none of them. A year that cannot be read gives no means and says so.
    void subjectMeansOfTheAcademicYear() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QStringList marks{assessment(u"Mathematics"_s, u"80"_s, u"EE2"_s),
                          assessment(u"Mathematics"_s, u"60"_s, u"ME2"_s)};
        for (const QString &earlier : {u"2024"_s, u"2025"_s})
            marks << assessment(u"Mathematics"_s, u"10"_s, u"BE2"_s)
                         .replace(u"'2026'"_s, u"'%1'"_s.arg(earlier))
                  << assessment(u"History"_s, u"30"_s, u"BE1"_s).replace(u"'2026'"_s, u"'%1'"_s.arg(earlier));
        QVERIFY(write(marks));
        const auto means = [] {
            QStringList shown;
            for (const SubjectMeanRow &row : summaryAt(kWednesday, kMorning).subjectMeans)
                shown << u"%1 %2 %3"_s.arg(row.subject, number(row.meanScore)).arg(row.assessmentCount);
            return shown;
        };
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSetting(u"academic_year"_s, u"2026"_s));
        QCOMPARE(means(), QStringList{u"Mathematics 70 2"_s});
        QVERIFY(dbm->setSetting(u"academic_year"_s, u"2025"_s));
        QCOMPARE(means(), (QStringList{u"History 30 1"_s, u"Mathematics 10 1"_s}));
        // The means name the year they are of, which every panel that shows them names too; a
        // year just opened has none yet, and says which.
        const auto meansYear = [dbm] {
            const DashboardSummary summary = dbm->fetchDashboardSummary();
            return summary.marks.ok() ? summary.marks.value().meansYear : u"unread"_s;
        };
        QCOMPARE(meansYear(), u"2025"_s);
        QVERIFY(dbm->setSetting(u"academic_year"_s, u" 2027 "_s));
        QCOMPARE(means(), QStringList());
        QCOMPARE(meansYear(), u"2027"_s);
        QVERIFY(dbm->setSetting(u"academic_year"_s, u"2025"_s));
        // Every mark is still counted in the spread of rubric levels.
        QCOMPARE(summaryAt(kWednesday, kMorning).rubricSpread.value(u"BE"_s), 4);

        UnreadableColumn year(scratch.db(), u"school_settings"_s, u"value"_s, u"key = 'academic_year'"_s);
        QVERIFY(year.ok());
        const Figures unread = summaryAt(kWednesday, kMorning);
        QVERIFY(year.putBack());
        QCOMPARE(unread.unread, QStringList{u"marks"_s});
    }

    // A sitting an earlier version filed twice (its second import of one sheet: one learner,
    // subject, term, year and exam type, the exam type in another case) counts its newest mark
    // once in every reader that adds marks up, as the learner's card does.
    void aSittingFiledTwiceCountsItsNewestOnce_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("expected");
        // Mathematics' CAT of Term 1 is 65 (its 50 set aside), its end-term 90 and Term 2's CAT 25;
        // French's CAT of Term 1, its name in capitals the second time, is 70 (its 30 set aside);
        // Term 2's CAT, its exam type filed with a leading blank the second time, is 40 (its 25 set
        // aside), alone in its term with no text beyond ASCII.
        QTest::newRow("dashboard's subject means")
            << u"subject means"_s << u"FRANÇAIS 70 1, Mathematics 65 3, English 40 1"_s;
        QTest::newRow("phone's learner list") << u"learner totals"_s << u"1: 305 in 5"_s;
        QTest::newRow("class mean of Term 1") << u"class mean"_s << u"66.25"_s;
    }

    void aSittingFiledTwiceCountsItsNewestOnce() {
        QFETCH(QString, reader);
        QFETCH(QString, expected);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSetting(u"academic_year"_s, u"2026"_s));
        QVERIFY(write({learner(u"Female"_s, u"Day"_s),
                       sittingMark(u"Mathematics"_s, u"Term 1"_s, u"CAT"_s, u"50"_s),
                       sittingMark(u"English"_s, u"Term 1"_s, u"CAT"_s, u"40"_s),
                       sittingMark(u"Mathematics"_s, u"Term 1"_s, u"End-Term Assessment"_s, u"90"_s),
                       sittingMark(u"Mathematics"_s, u"Term 2"_s, u"CAT"_s, u"25"_s),
                       sittingMark(u"Français"_s, u"Term 1"_s, u"CAT"_s, u"30"_s),
                       sittingMark(u"Mathematics"_s, u"Term 1"_s, u"cat"_s, u"65"_s),
                       sittingMark(u"FRANÇAIS"_s, u"Term 1"_s, u"CAT"_s, u"70"_s),
                       sittingMark(u"Mathematics"_s, u"Term 2"_s, u" CAT"_s, u"40"_s)}));
        // Opened by this version, the earlier version's marks are keyed by sitting.
        QVERIFY(dbm->createSchema());
        QStringList shown;
        if (reader == u"subject means"_s) {
            for (const SubjectMeanRow &row : summaryAt(kWednesday, kMorning).subjectMeans)
                shown << u"%1 %2 %3"_s.arg(row.subject, number(row.meanScore)).arg(row.assessmentCount);
        } else if (reader == u"learner totals"_s) {
            const Fetched<QHash<int, MarkTotals>> totals = dbm->fetchMarkTotals(QString());
            QVERIFY(totals.ok());
            for (const auto &[id, marks] : totals.value().asKeyValueRange())
                shown << u"%1: %2 in %3"_s.arg(id).arg(number(marks.sum)).arg(marks.count);
        } else {
            const Fetched<double> mean = dbm->classMeanScore(u"Grade 6"_s, QString(), u"Term 1"_s);
            QVERIFY(mean.ok());
            shown << number(mean.value());
        }
        QCOMPARE(shown.join(u", "_s), expected);
    }

    // The year's subject means and the term's payments are read from a stretch of an index that
    // holds that year (and term) alone: a school's earlier years are most of its marks and its
    // ledger, and the summary is read on every refresh and every phone's poll. What the learners
    // owe is summed learner by learner as the ledger's index holds them.
    void theYearsFiguresReadOnlyTheirStretch() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSetting(u"academic_year"_s, u"2026"_s));
        const QStringList statements = statementsRunBy(scratch.db(), [dbm] {
            const DashboardSummary summary = dbm->fetchDashboardSummary();
            QVERIFY2(summary.marks.ok() && summary.fees.ok(), qPrintable(summary.whyUnread()));
        });
        const auto planOfOne = [&](const QString &words) {
            const QStringList found = statements.filter(words);
            return found.size() == 1
                       ? planOf(scratch.db(), found.first())
                       : QStringList{u"%1 statements hold \"%2\""_s.arg(found.size()).arg(words)};
        };
        // The year's counted marks come from their index already grouped by subject: the only
        // sort left is of the year's subjects by their means.
        const QStringList means = planOfOne(u"AVG(score)"_s);
        QVERIFY2(
            means.contains(u"SEARCH a USING COVERING INDEX idx_assessments_year_counted (academic_year=?)"_s),
            qPrintable(means.join(u'\n')));
        QCOMPARE(means.filter(u"TEMP B-TREE FOR GROUP BY"_s).size(), 0);
        const QStringList payments = planOfOne(u"tx_type = 'PAYMENT' AND term"_s);
        QVERIFY2(payments.contains(u"SEARCH fee_transactions USING COVERING INDEX idx_fee_tx_payments_term "
                                   "(academic_year=? AND term=?)"_s),
                 qPrintable(payments.join(u'\n')));
        // What each learner owes walks the balance index, already in learners' order: sought by
        // type instead, every row of the ledger was sorted by learner.
        const QStringList owed = planOfOne(u"AS owed"_s);
        QVERIFY2(owed.contains(u"SCAN fee_transactions USING COVERING INDEX idx_fee_tx_balance"_s),
                 qPrintable(owed.join(u'\n')));
        QCOMPARE(owed.filter(u"TEMP B-TREE"_s).size(), 0);
    }

    // A fee read that fails gives no fee figures and says why: never the zeros of a school that
    // took no fees, nor a bill without the payments against it.
    void feeFiguresTellAFailedRead_data() {
        QTest::addColumn<QStringList>("fixture");
        QTest::addColumn<QString>("reason");
        QTest::newRow("ledger gone") << QStringList{fee(u"INVOICE"_s, u"100"_s), fee(u"PAYMENT"_s, u"70"_s),
                                                    u"ALTER TABLE fee_transactions RENAME TO away"_s}
                                     << u"no such table"_s;
        // Billing reads; the payments by method do not.
        QTest::newRow("ledger without payment methods")
            << QStringList{u"DROP TABLE fee_transactions"_s,
                           u"CREATE TABLE fee_transactions (id INTEGER PRIMARY KEY, tx_type TEXT, amount "
                           u"REAL, "
                           "tx_date TEXT)"_s,
                           u"INSERT INTO fee_transactions (tx_type, amount, tx_date) VALUES ('INVOICE', 100, "
                           "'2026-03-01'), ('PAYMENT', 70, '2026-03-01')"_s}
            << u"no such column"_s;
    }

    void feeFiguresTellAFailedRead() {
        QFETCH(QStringList, fixture);
        QFETCH(QString, reason);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(write(fixture));
        const DashboardSummary summary =
            DatabaseManager::instance()->dashboards().fetchDashboardSummary(kWednesday, kMorning);
        QVERIFY(!summary.fees.ok());
        QVERIFY2(summary.fees.why().contains(sentenceForEngineWords(reason)), qPrintable(summary.fees.why()));
    }

    // Each figure, or group read together, fails alone: a table that cannot be read leaves unread
    // exactly the figures drawn from it (the board and the week's presence need the staff and
    // their punches too), and every other figure stands.
    void eachFigureFailsAlone_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("unread");
        QTest::newRow("learners") << u"students"_s << QStringList{u"learners"_s};
        QTest::newRow("staff") << u"staff"_s << QStringList{u"activeStaff"_s, u"punches"_s, u"board"_s};
        QTest::newRow("register") << u"attendance"_s << QStringList{u"attendance"_s};
        QTest::newRow("loans") << u"book_loans"_s << QStringList{u"booksOnLoan"_s};
        QTest::newRow("marks") << u"assessments"_s << QStringList{u"marks"_s};
        QTest::newRow("audit trail") << u"audit_logs"_s << QStringList{u"recentActivity"_s};
        QTest::newRow("gate passes") << u"gate_passes"_s << QStringList{u"activeGatePasses"_s};
        QTest::newRow("punches") << u"biometric_punch_logs"_s << QStringList{u"punches"_s, u"board"_s};
        QTest::newRow("duty roster") << u"teacher_duties"_s << QStringList{u"board"_s};
    }
    void eachFigureFailsAlone() {
        QFETCH(QString, table);
        QFETCH(QStringList, unread);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(DatabaseManager::instance()->setSetting(u"academic_year"_s, u"2026"_s));
        QVERIFY(write({member(1, u"Aisha Noor"_s), fee(u"PAYMENT"_s, u"70"_s),
                       u"ALTER TABLE %1 RENAME TO %1_away"_s.arg(table)}));
        const DashboardSummary summary =
            DatabaseManager::instance()->dashboards().fetchDashboardSummary(kWednesday, kMorning);
        QCOMPARE(flatten(summary).unread, unread);
        QVERIFY2(summary.whyUnread().contains(sentenceForEngineWords(u"no such table"_s)),
                 qPrintable(summary.whyUnread()));
        QCOMPARE(summary.fees.value().collected, cents(7000));
    }

    // The public read takes today and now from the clock; a file that cannot be opened reads as
    // an empty school.
    void clockAndUnopenableFile() {
        Clock::pin(QDateTime(kWednesday, QTime(8, 0)));
        {
            ScratchDatabase scratch;
            QVERIFY(scratch.ok());
            QVERIFY(write(
                {member(1, u"Aisha Noor"_s), lesson(u"Wednesday"_s, u"08:00 - 08:40"_s, 1, u"Lab 2"_s)}));
            const Figures summary = flatten(DatabaseManager::instance()->fetchDashboardSummary());
            QCOMPARE(summary.lessonsInProgress, 1);
            QCOMPARE(describe(summary), describe(summaryAt(kWednesday, QTime(8, 0))));
        }
        QTemporaryDir dir;
        QFile garbage(dir.filePath(u"school.sqlite3"_s));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(8192, 'x'));
        garbage.close();
        QVERIFY(!DatabaseManager::instance()->openDatabase(garbage.fileName()));
        const DashboardSummary unopened = DatabaseManager::instance()->fetchDashboardSummary();
        // Nothing could be read: no figure and no roster note is claimed, and each read says so.
        QCOMPARE(describe(flatten(unopened)), describe(nothingRead()));
        QVERIFY(!unopened.fees.why().isEmpty());
        QVERIFY(!unopened.whyUnread().isEmpty());
        Clock::unpin();
    }

    // A summary made any other way than by the store has read nothing: every figure is a failure
    // ("not read"), never a school of zeros, and the summary says why.
    void aSummaryNotReadIsNoSchoolOfZeros() {
        const DashboardSummary made;
        QCOMPARE(describe(flatten(made)), describe(nothingRead()));
        QCOMPARE(made.whyUnread(), notReadText());
        QCOMPARE(made.fees.why(), notReadText());
        QVERIFY(!Fetched<int>().ok());
    }
};

QTEST_GUILESS_MAIN(DashboardSummaryTest)
#include "tst_dashboard_summary.moc"
