#pragma once

#include <QMetaType>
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

// One punch an attendance terminal delivered, with the person it was matched to and what it
// did to the register (table biometric_punch_logs).
struct BiometricPunchLogRecord {
    int id = 0;
    QString device_name;
    QString device_endpoint;
    QString device_user_id;
    QString verify_mode;
    QString punch_timestamp;
    QString mapped_person_type;
    int mapped_person_id = 0;
    QString mapped_code;
    QString mapped_name;
    QString match_strategy;
    int confidence_pct = 0;
    QString attendance_action;
    QString notes;
};

} // namespace quellora

Q_DECLARE_METATYPE(quellora::BiometricPunchLogRecord)
