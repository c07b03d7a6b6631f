#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace quellora {

// Where one teacher is headed next: the current or next lesson of the day, the duty zone
// and a one-line status built from them.
struct TeacherLiveStatus {
    int teacher_id = 0;
    QString name;
    QString homeroom;
    QString next_subject;
    QString next_grade;
    QString next_slot;
    QString next_room;
    QString day;
    int minutes_until = 0;
    QString duty_area;
    QString banner;
};

// The timetable and duty engine. One per process.
class SmartTimetableEngine : public QObject {
    Q_OBJECT

public:
    static SmartTimetableEngine *instance();

    // One status per teaching member of staff, in staff-number order. Empty until the
    // engine schedules lessons.
    QList<TeacherLiveStatus> liveTeacherStatuses() const;

private:
    SmartTimetableEngine() = default;
};

} // namespace quellora
