#pragma once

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
    double tpad_score = 0.0;
    double basic_salary = 0.0;
    QString status;
    QString assigned_class;
    QString network_username;
    QString teaching_subjects;
};

} // namespace quellora
