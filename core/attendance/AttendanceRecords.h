#pragma once

#include <QString>

namespace quellora {

// One learner's attendance mark on one date.
struct AttendanceRecord {
    int student_id = 0;
    QString admission_no;
    QString full_name;
    QString grade_level;
    QString att_date;
    QString status;
    QString remarks;
};

} // namespace quellora
