#pragma once

#include <QString>

namespace quellora {

// One message sent (or held back) to a parent or guardian, as the log of table
// parent_notices keeps it.
struct ParentNoticeRecord {
    int id = 0;
    QString notice_type;
    QString channel;
    QString recipient_name;
    QString recipient_contact;
    QString student_admission;
    QString title;
    QString message_text;
    QString status;
    QString sent_at;
};

} // namespace quellora
