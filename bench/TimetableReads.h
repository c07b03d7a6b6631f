#pragma once

// What the timetable benches share: the morning they run on, and the statements the timetable
// store runs to read the duty roster, as they run them raw for their anchors.

#include <QDateTime>
#include <QString>

namespace quellora::bench {

// Monday morning: today's row carries the live badge.
inline const QDateTime kTimetableMorning(QDate(2026, 3, 2), QTime(9, 30));

inline const QString kTeacherDutiesRead =
    QStringLiteral("SELECT d.id, d.teacher_id, COALESCE(s.full_name, 'Unassigned') AS teacher_name, "
                   "COALESCE(s.staff_no, '') AS staff_no, d.week_label, d.duty_area, d.duty_days, "
                   "d.occurrence_report, d.status FROM teacher_duties d LEFT JOIN staff s ON s.id = "
                   "d.teacher_id ORDER BY d.id ASC");

} // namespace quellora::bench
