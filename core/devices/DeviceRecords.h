#pragma once

#include <QMetaType>
#include <QString>

namespace quellora {

// A printer, scanner, camera, bridge or attendance terminal that a hardware scan found or a
// user entered (table hardware_devices), with the role it serves.
struct HardwareDeviceRecord {
    int id = 0;
    QString device_uid;
    QString name;
    QString category;
    QString transport;
    QString endpoint;
    QString vendor_product_id;
    QString role_assignment;
    bool is_default = false;
    QString status;
    QString last_seen;
};

// Which learner or member of staff a terminal's user number, card or finger belongs to
// (table biometric_enrollments).
struct BiometricEnrollmentRecord {
    int id = 0;
    QString person_type;
    int person_id = 0;
    QString person_code;
    QString person_name;
    QString device_user_id;
    QString card_uid;
    int finger_index = 6;
    QString template_hash;
    QString enrolled_at;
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

// What a punch is matched against for a learner: the codes printed on the card, and the name;
// with the grade, what the hardware page lists a learner by.
struct LearnerCode {
    int id = 0;
    QString admission_no;
    QString full_name;
    QString nemis_upi;
    QString grade_level;

    friend bool operator==(const LearnerCode &, const LearnerCode &) = default;
};

} // namespace quellora

Q_DECLARE_METATYPE(quellora::BiometricPunchLogRecord)
