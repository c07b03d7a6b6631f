#pragma once

#include <QString>

namespace quellora {

// One permission for a learner to leave the compound (table gate_passes), from issue until
// the learner is checked back in. The learner's details are a copy taken at issue. The
// number shown and printed, "EXEAT-" and the id, comes from the table's own counter, so a
// deleted pass's number is never handed out again.
struct GatePassRecord {
    int id = 0;
    int student_id = 0;
    QString admission_no;
    QString student_name;
    QString grade_level;
    QString stream;
    QString pass_type;
    QString reason;
    QString authorized_by;
    QString accompanied_by;
    QString departure_time;
    QString expected_return_time;
    QString actual_return_time;
    QString status = QStringLiteral("ACTIVE");
    QString guardian_phone;
    int sms_sent = 0;
    QString created_at;
};

// The pass number's digits: the id zero-padded to four digits, longer ids kept whole ("0007",
// "12345").
inline QString gatePassDigits(int id) {
    return QStringLiteral("%1").arg(id, 4, 10, QLatin1Char('0'));
}
// The pass number shown and printed, never stored: "EXEAT-0007".
inline QString gatePassNumber(int id) {
    return QStringLiteral("EXEAT-") + gatePassDigits(id);
}

} // namespace quellora
