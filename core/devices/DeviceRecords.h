#pragma once

#include <QMetaType>
#include <QString>

namespace quellora {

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
