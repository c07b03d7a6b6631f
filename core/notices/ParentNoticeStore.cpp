#include "core/notices/ParentNoticeStore.h"

#include "core/database/DataHelpers.h"
#include "core/database/SqlQuery.h"
#include "core/util/Clock.h"

namespace quellora {

bool ParentNoticeStore::logParentNotice(const ParentNoticeRecord &notice, QString *error) {
    SqlQuery insert(m_db, QStringLiteral("INSERT INTO parent_notices (notice_type, channel, recipient_name, "
                                         "recipient_contact, student_admission, title, message_text, status, "
                                         "sent_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    insert.add(notice.notice_type)
        .add(notice.channel)
        .add(notice.recipient_name)
        .add(notice.recipient_contact)
        // Broadcasts concern no learner; a message that went out is logged even so.
        .add(textOrEmpty(notice.student_admission))
        .add(notice.title)
        .add(notice.message_text)
        .add(notice.status.isEmpty() ? QStringLiteral("SENT") : notice.status)
        .add(notice.sent_at.isEmpty()
                 ? Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                 : notice.sent_at);
    return insert.exec(error);
}

QList<ParentNoticeRecord> ParentNoticeStore::fetchParentNotices() const {
    // Walks the primary key backwards: the cost is the page's, not the log's.
    SqlQuery query(m_db, QStringLiteral("SELECT id, notice_type, channel, recipient_name, recipient_contact, "
                                        "student_admission, title, message_text, status, sent_at "
                                        "FROM parent_notices ORDER BY id DESC LIMIT ?"));
    query.add(kNewestNotices);
    return readRows(query, [](const SqlQuery &q) {
        ParentNoticeRecord r;
        r.id = q.integer("id");
        r.notice_type = q.text("notice_type");
        r.channel = q.text("channel");
        r.recipient_name = q.text("recipient_name");
        r.recipient_contact = q.text("recipient_contact");
        r.student_admission = q.text("student_admission");
        r.title = q.text("title");
        r.message_text = q.text("message_text");
        r.status = q.text("status");
        r.sent_at = q.text("sent_at");
        return r;
    });
}

} // namespace quellora
