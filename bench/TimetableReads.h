#pragma once

// The statements the timetable store runs to read the duty roster, as the timetable benches
// run them raw for their anchors.

#include <QString>

namespace quellora::bench {

inline const QString kTeacherDutiesRead =
    QStringLiteral("SELECT d.id, d.teacher_id, COALESCE(s.full_name, 'Unassigned') AS teacher_name, "
                   "COALESCE(s.staff_no, '') AS staff_no, d.week_label, d.duty_area, d.duty_days, "
                   "d.occurrence_report, d.status FROM teacher_duties d LEFT JOIN staff s ON s.id = "
                   "d.teacher_id ORDER BY d.id ASC");

} // namespace quellora::bench
