#pragma once

#include "core/util/Money.h"

#include <QString>

namespace quellora {

// A member of staff as the staff registry stores it in the table staff.
struct StaffRecord {
    int id = 0;
    QString staff_no;
    QString full_name;
    QString tsc_number;
    QString role_department;
    QString phone;
    QString email;
    QString qualification;
    // Performance appraisal score in percent; the table's own default.
    double tpad_score = 85.0;
    Money basic_salary;
    // "Inactive" in any letter case keeps the member out of the payroll run.
    QString status;
    QString assigned_class;
    QString network_username;
    QString teaching_subjects;
};

} // namespace quellora
