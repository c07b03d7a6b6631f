#include "core/dashboards/DashboardStore.h"

#include "core/database/SqlQuery.h"
#include "core/learners/StudentStore.h"
#include "core/timetable/TimetableStore.h"
#include "core/util/Clock.h"

#include <QStringList>

namespace quellora {

namespace {

int countOf(const QSqlDatabase &db, const QString &statement) {
    return queryScalar(db, statement).toInt();
}

// Marks that count as attended, and all marks, of one day or (no date) of every day.
std::pair<qint64, qint64> attendedAndTotal(const QSqlDatabase &db, const QString &date) {
    SqlQuery query(db, date.isEmpty() ? QStringLiteral("SELECT status, COUNT(*) AS marks FROM attendance "
                                                       "GROUP BY status")
                                      : QStringLiteral("SELECT status, COUNT(*) AS marks FROM attendance "
                                                       "WHERE att_date = ? GROUP BY status"));
    if (!date.isEmpty()) query.add(date);
    qint64 attended = 0;
    qint64 total = 0;
    if (!query.exec()) return {0, 0};
    while (query.next()) {
        const qint64 marks = query.int64("marks");
        const QString status = query.text("status");
        total += marks;
        if (status == QLatin1String("Present") || status == QLatin1String("Late")) attended += marks;
    }
    return {attended, total};
}

// "HH:mm" from the start of a slot label's part; invalid when it is not a time.
QTime slotTime(const QString &part) {
    return QTime::fromString(part.trimmed().left(5), QStringLiteral("HH:mm"));
}

} // namespace

DashboardSummary DashboardStore::fetchDashboardSummary() const {
    DashboardSummary summary;
    summary.activeStudents = StudentStore(m_db, m_actor).countActiveStudents();
    summary.activeStaff = countOf(m_db, QStringLiteral("SELECT COUNT(*) FROM staff WHERE status = 'Active'"));

    SqlQuery fees(m_db,
                  QStringLiteral("SELECT COALESCE(SUM(CASE WHEN tx_type = 'INVOICE' THEN amount WHEN "
                                 "tx_type = 'CREDIT_NOTE' THEN -amount ELSE 0 END), 0) AS billed, "
                                 "COALESCE(SUM(CASE WHEN tx_type = 'PAYMENT' THEN amount ELSE 0 END), 0) "
                                 "AS collected FROM fee_transactions"));
    if (fees.exec() && fees.next()) {
        const Money billed = fees.money("billed");
        summary.feesBilled = billed.isNegative() ? Money() : billed;
        summary.feesCollected = fees.money("collected");
    }

    const QDateTime now = Clock::currentDateTime();
    const QString today = now.date().toString(Qt::ISODate);
    auto [attended, total] = attendedAndTotal(m_db, today);
    if (total == 0) std::tie(attended, total) = attendedAndTotal(m_db, QString());
    summary.todayAttendancePct = total > 0 ? double(attended) * 100.0 / double(total) : 0.0;

    summary.activeGatePasses =
        countOf(m_db, QStringLiteral("SELECT COUNT(*) FROM gate_passes WHERE status = 'ACTIVE'"));

    SqlQuery punches(m_db,
                     QStringLiteral("SELECT COUNT(DISTINCT CASE WHEN mapped_person_id > 0 THEN "
                                    "CAST(mapped_person_id AS TEXT) ELSE NULLIF(device_user_id, '') END) "
                                    "AS clocked FROM biometric_punch_logs WHERE mapped_person_type = "
                                    "'STAFF' AND substr(punch_timestamp, 1, 10) = ?"));
    punches.add(today);
    if (punches.exec() && punches.next()) summary.staffClockedInToday = punches.integer("clocked");

    // The weekday by a fixed English table: the timetable stores the names in English whatever
    // the interface language.
    static const char *const weekdays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                           "Friday", "Saturday", "Sunday"};
    const QString weekday = QString::fromLatin1(weekdays[now.date().dayOfWeek() - 1]);
    const TimetableStore timetable(m_db, m_actor);
    for (const TimetableEntryRecord &entry : timetable.fetchAllTimetableEntries()) {
        if (entry.day_of_week.compare(weekday, Qt::CaseInsensitive) != 0) continue;
        const QStringList parts = entry.slot_label.split(QLatin1Char('-'));
        if (parts.size() < 2) continue;
        const QTime start = slotTime(parts.at(0));
        const QTime end = slotTime(parts.at(1));
        if (start.isValid() && end.isValid() && now.time() >= end) ++summary.lessonsCompletedToday;
    }

    QStringList duties;
    for (const TeacherDutyRecord &duty : timetable.fetchTeacherDuties(QString())) {
        if (duty.teacher_name.isEmpty() || duty.teacher_name == QLatin1String("Unassigned")) continue;
        duties << QStringLiteral("%1 (%2)").arg(duty.teacher_name, duty.duty_area);
    }
    summary.dutyNote =
        duties.isEmpty() ? QStringLiteral("No duty roster assigned yet") : duties.join(QStringLiteral(" • "));
    return summary;
}

} // namespace quellora
