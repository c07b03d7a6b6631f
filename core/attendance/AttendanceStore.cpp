#include "core/attendance/AttendanceStore.h"

#include "core/database/DataHelpers.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/learners/TeacherScopes.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Clock.h"

#include <QHash>

#include <algorithm>

namespace quellora {

namespace {

const QLatin1String
    kUpsertMark("INSERT INTO attendance (student_id, att_date, status, remarks) VALUES (?, ?, ?, ?) "
                "ON CONFLICT(student_id, att_date) DO UPDATE SET status = excluded.status, "
                "remarks = excluded.remarks");

// The stored marks of one learner, each with the learner's register details.
const QLatin1String kStoredMarks("SELECT s.id AS student_id, s.admission_no, s.full_name, s.grade_level, "
                                 "a.att_date, a.status, a.remarks FROM attendance a "
                                 "JOIN students s ON s.id = a.student_id WHERE a.student_id = ?");

AttendanceRecord readMark(const SqlQuery &q) {
    AttendanceRecord r;
    r.student_id = q.integer("student_id");
    r.admission_no = q.text("admission_no");
    r.full_name = q.text("full_name");
    r.grade_level = q.text("grade_level");
    r.att_date = q.text("att_date");
    r.status = q.text("status");
    r.remarks = q.text("remarks");
    return r;
}

SqlQuery &bindMark(SqlQuery &query, int studentId, const QString &date, const QString &status,
                   const QString &remarks) {
    return query.add(studentId)
        .add(textOrEmpty(date))
        .add(attendanceMarkStatuses().match(status))
        .add(textOrEmpty(remarks));
}

// Empty, or why the mark cannot be written.
QString markRefusal(const QString &date, const QString &status) {
    if (QString refusal = attendanceDateRefusal(date); !refusal.isEmpty()) return refusal;
    if (attendanceMarkStatuses().match(status).isEmpty())
        return attendanceMarkStatuses().refusal(QStringLiteral("The attendance status"), status);
    return QString();
}

} // namespace

const WordTable &attendanceMarkStatuses() {
    static const WordTable statuses({QStringLiteral("Present"), QStringLiteral("Late"),
                                     QStringLiteral("Absent"), QStringLiteral("Excused")});
    return statuses;
}

QString attendanceDateRefusal(const QString &date) {
    const QString format = QStringLiteral("yyyy-MM-dd");
    const QDate day = QDate::fromString(date, format);
    // The register reads days by comparing this text, so any other spelling is a mark no
    // register would ever show.
    if (!day.isValid() || day.toString(format) != date)
        return QStringLiteral("The attendance date must be a real date written yyyy-MM-dd.");
    const QDate today = Clock::currentDate();
    if (day > today)
        return QStringLiteral(
                   "Attendance cannot be recorded for %1: that day has not come yet (today is %2).")
            .arg(date, today.toString(format));
    // A register is taken on the day or mended soon after; a day years back is a typing slip
    // that would stand as a school day nobody held.
    if (day < today.addYears(-1))
        return QStringLiteral("Attendance cannot be recorded for %1: that day is more than a year ago "
                              "(today is %2).")
            .arg(date, today.toString(format));
    return QString();
}

Fetched<QList<AttendanceRecord>> AttendanceStore::fetchAttendanceRegister(const QString &grade,
                                                                          const QString &date) const {
    return readRegister(grade, date, TeacherScope());
}

Fetched<QList<AttendanceRecord>> AttendanceStore::fetchAttendanceRegisterForUser(const UserRecord &user,
                                                                                 const QString &grade,
                                                                                 const QString &date) const {
    const Fetched<TeacherScope> read = TeacherScopeResolver(m_db).resolve(user);
    if (!read.ok()) return failedAs<QList<AttendanceRecord>>(read);
    const TeacherScope &scope = read.value();
    // A teacher bound to no staff row teaches nobody; the register need not be read at all.
    if (scope.restricted && scope.staff_id <= 0) return Fetched<QList<AttendanceRecord>>::rows({});
    return readRegister(grade, date, scope);
}

Fetched<QList<AttendanceRecord>> AttendanceStore::readRegister(const QString &grade, const QString &date,
                                                               const TeacherScope &scope) const {
    using Read = Fetched<QList<AttendanceRecord>>;
    // The day is selected as a column so that unmarked learners read through the same reader.
    // A whole school's register is read at every change of grade or date and after every sync:
    // its texts are taken straight from SQLite.
    SqlQuery query(m_db,
                   QStringLiteral("SELECT s.id AS student_id, s.admission_no, s.full_name, s.grade_level, "
                                  "s.stream, :date AS att_date, COALESCE(a.status, '') AS status, "
                                  "COALESCE(a.remarks, '') AS remarks, a.student_id IS NOT NULL AS taken "
                                  "FROM students s "
                                  "LEFT JOIN attendance a ON a.student_id = s.id AND a.att_date = :date "
                                  "WHERE s.status = 'Active' AND (:grade = 'All Grades' OR "
                                  "s.grade_level = :grade) ORDER BY s.admission_no ASC"));
    query.bind(QStringLiteral(":date"), textOrEmpty(date)).bind(QStringLiteral(":grade"), textOrEmpty(grade));
    QList<AttendanceRecord> rows;
    if (!query.exec()) return Read::failed(query.failure());
    StudentRecord learner;
    while (query.next()) {
        if (scope.restricted) {
            learner.grade_level = query.text("grade_level");
            learner.stream = query.text("stream");
            if (!learnerInScope(learner, scope)) continue;
        }
        AttendanceRecord row = readMark(query);
        row.taken = query.flag("taken");
        rows.append(std::move(row));
    }
    if (query.failed()) return Read::failed(query.failure());
    return Read::rows(std::move(rows));
}

Fetched<QList<AttendanceRecord>> AttendanceStore::fetchStudentAttendanceHistory(int studentId,
                                                                                int limit) const {
    SqlQuery query(m_db, kStoredMarks + QLatin1String(" ORDER BY a.att_date DESC LIMIT ?"));
    query.add(studentId).add(std::max(limit, 1));
    return fetchRows(query, readMark);
}

Fetched<std::optional<AttendanceRecord>> AttendanceStore::fetchAttendanceEntry(int studentId,
                                                                               const QString &date) const {
    SqlQuery query(m_db, kStoredMarks + QLatin1String(" AND a.att_date = ?"));
    query.add(studentId).add(textOrEmpty(date));
    const Fetched<QList<AttendanceRecord>> marks = fetchRows(query, readMark);
    if (!marks.ok()) return failedAs<std::optional<AttendanceRecord>>(marks);
    if (marks.value().isEmpty()) return Fetched<std::optional<AttendanceRecord>>::rows(std::nullopt);
    return Fetched<std::optional<AttendanceRecord>>::rows(marks.value().first());
}

Fetched<QHash<int, AttendanceSummary>> AttendanceStore::fetchAttendanceSummaries(const QList<int> &studentIds,
                                                                                 int limit,
                                                                                 const QString &date) const {
    using Read = Fetched<QHash<int, AttendanceSummary>>;
    QHash<int, AttendanceSummary> summaries;
    if (studentIds.isEmpty()) return Read::rows(summaries);
    // Each learner's newest entries are taken through the (student_id, att_date) index, so the
    // cost follows the learners listed, not the years of register the school has kept.
    // Both counts come from one walk of those entries: a scalar subquery gives one value, so
    // they travel packed as entries * 2^32 + present_or_late, each entry adding 2^32 and one
    // more when it is present or late. The register's own four words are settled as written;
    // only a status typed some other way is case-folded, which costs far more than the walk.
    // The day's own mark is read from the same index, which holds its status. Asked for as
    // "att_date = :date", SQLite takes the register's unique index instead and reads a page of
    // it and one of the table for every learner: the pages of one list then outgrow the page
    // cache, and a school four times the size lists more than five times slower. Asked for as
    // the range of that one day, the same mark comes from the covering index.
    SqlQuery query(
        m_db,
        QStringLiteral("SELECT l.value AS student_id, (SELECT COALESCE(SUM(CASE n.status WHEN 'Present' THEN "
                       "4294967297 WHEN 'Late' THEN 4294967297 WHEN 'Absent' THEN 4294967296 WHEN 'Excused' "
                       "THEN 4294967296 ELSE 4294967296 + (quellora_fold(n.status) IN ('present', 'late')) "
                       "END), 0) FROM (SELECT a.status FROM attendance a WHERE a.student_id = l.value ORDER "
                       "BY a.att_date DESC LIMIT :limit) n) AS counts, (SELECT t.status FROM attendance t "
                       "WHERE t.student_id = l.value AND t.att_date >= :date AND t.att_date <= :date) AS "
                       "status_on_date FROM json_each(:learners) l"));
    QStringList ids;
    ids.reserve(studentIds.size());
    for (int id : studentIds)
        ids << QString::number(id);
    query
        .bind(QStringLiteral(":learners"),
              QString(QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']')))
        .bind(QStringLiteral(":limit"), std::max(limit, 1))
        .bind(QStringLiteral(":date"), textOrEmpty(date));
    if (!query.exec()) return Read::failed(query.failure());
    while (query.next()) {
        AttendanceSummary summary;
        const qint64 counts = query.value("counts").toLongLong();
        summary.entries = int(counts >> 32);
        summary.presentOrLate = int(counts & 0xffffffff);
        summary.markedOnDate = query.value("status_on_date").isValid();
        summary.statusOnDate = query.text("status_on_date");
        if (summary.entries > 0 || summary.markedOnDate)
            summaries.insert(query.integer("student_id"), summary);
    }
    if (query.failed()) return Read::failed(query.failure());
    return Read::rows(std::move(summaries));
}

bool AttendanceStore::saveAttendanceMark(int studentId, const QString &date, const QString &status,
                                         const QString &remarks, QString *error) {
    if (const QString refusal = markRefusal(date, status); !refusal.isEmpty()) return refuse(error, refusal);
    SqlQuery query(m_db, kUpsertMark);
    return bindMark(query, studentId, date, status, remarks).exec(error);
}

bool AttendanceStore::saveAttendanceRegister(const QList<AttendanceRecord> &records, QString *error) {
    for (const AttendanceRecord &r : records)
        if (const QString refusal = markRefusal(r.att_date, r.status); !refusal.isEmpty())
            return refuse(error, refusal);
    if (!mayMarkAll(records, error)) return false;
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    SqlQuery query(m_db, kUpsertMark);
    for (const AttendanceRecord &r : records) {
        if (!bindMark(query, r.student_id, r.att_date, r.status, r.remarks).exec(error)) return false;
    }
    if (!audit().append(QStringLiteral("ATTENDANCE_SAVE"),
                        QStringLiteral("Saved attendance for %1 learners").arg(records.size()), error))
        return false;
    return transaction.commit(error);
}

bool AttendanceStore::mayMarkAll(const QList<AttendanceRecord> &records, QString *error) const {
    const Fetched<TeacherScope> read = TeacherScopeResolver(m_db).resolve(m_actor);
    if (!read.ok()) return refuse(error, read.why());
    const TeacherScope &scope = read.value();
    if (!scope.restricted || records.isEmpty()) return true;
    // The learners as the register holds them now, not as the caller's records describe them.
    QHash<int, StudentRecord> learners;
    SqlQuery query(m_db,
                   QStringLiteral("SELECT id, admission_no, full_name, grade_level, stream FROM students"));
    if (!query.exec(error)) return false;
    while (query.next()) {
        StudentRecord learner;
        learner.id = query.integer("id");
        learner.admission_no = query.text("admission_no");
        learner.full_name = query.text("full_name");
        learner.grade_level = query.text("grade_level");
        learner.stream = query.text("stream");
        learners.insert(learner.id, learner);
    }
    if (query.failed()) return refuse(error, query.errorText());
    for (const AttendanceRecord &r : records) {
        const auto learner = learners.constFind(r.student_id);
        if (learner == learners.constEnd())
            return refuse(error, AccessPolicy::attendanceScopeRefusal(r.full_name, r.admission_no));
        if (!learnerInScope(*learner, scope))
            return refuse(error,
                          AccessPolicy::attendanceScopeRefusal(learner->full_name, learner->admission_no));
    }
    return true;
}

Fetched<int> AttendanceStore::countPresentToday(const QString &grade, const QString &stream) const {
    // One statement for the whole class: the learners of the class list joined with today's marks.
    QString sql =
        QStringLiteral("SELECT s.stream, a.status FROM students s JOIN attendance a ON a.student_id = s.id "
                       "AND a.att_date = :today WHERE s.status = 'Active'");
    const bool byGrade = gradeFilterSet(grade);
    if (byGrade) sql += QLatin1String(" AND s.grade_level = :grade");
    SqlQuery query(m_db, sql);
    query.bind(QStringLiteral(":today"), Clock::currentDate().toString(Qt::ISODate));
    if (byGrade) query.bind(QStringLiteral(":grade"), grade);
    if (!query.exec()) return Fetched<int>::failed(query.failure());

    const bool byStream = streamFilterSet(stream);
    int present = 0;
    while (query.next()) {
        if (byStream && query.text("stream").compare(stream, Qt::CaseInsensitive) != 0) continue;
        const QString status = query.text("status");
        if (status == QLatin1String("Present") || status == QLatin1String("Late")) ++present;
    }
    if (query.failed()) return Fetched<int>::failed(query.failure());
    return Fetched<int>::rows(present);
}

} // namespace quellora
