#pragma once

#include <QString>

namespace quellora {

// One timetable cell: a grade's lesson at one weekday and slot.
struct TimetableEntryRecord {
    int id = 0;
    QString grade_level;
    QString day_of_week;
    QString slot_label;
    QString subject;
    int teacher_id = 0;
    QString teacher_name;
    QString room;
};

struct TeacherDutyRecord {
    int id = 0;
    int teacher_id = 0;
    QString teacher_name;
    QString staff_no;
    QString week_label;
    QString duty_area;
    QString duty_days;
    QString occurrence_report;
    QString status;
};

// A lesson taken over by another teacher on one date.
struct ReliefAssignmentRecord {
    int id = 0;
    QString date_iso;
    QString grade_level;
    QString day_of_week;
    QString slot_label;
    QString subject;
    int absent_teacher_id = 0;
    QString absent_teacher_name;
    int relief_teacher_id = 0;
    QString relief_teacher_name;
    QString reason;
};

} // namespace quellora
