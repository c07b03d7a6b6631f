#pragma once

#include "core/database/DataStore.h"
#include "core/notices/NoticeRecords.h"

#include <QList>

namespace quellora {

// The log of messages sent to parents: one row a message, written by every sender, read
// newest first. It keeps no audit entry.
class ParentNoticeStore : public DataStore {
public:
    ParentNoticeStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // The log grows with every message the school ever sent; the reader never returns more.
    static constexpr int kNewestNotices = 100;

    // An empty status is logged as "SENT" and an empty time as now; an unset admission number
    // as none.
    bool logParentNotice(const ParentNoticeRecord &notice, QString *error = nullptr);
    // Every notice of a batch in one transaction: all of them or none.
    bool logParentNotices(const QList<ParentNoticeRecord> &notices, QString *error = nullptr);
    // A message a gateway delivered, told as the sender's notice: the first "SENT" row of the
    // same text logged after afterId (the gateway's own record of that delivery) becomes the
    // notice, so the log keeps one row per message; the notice is added when there is none.
    bool logDeliveredNotice(int afterId, const ParentNoticeRecord &notice, QString *error = nullptr);
    // The id of the last notice logged, 0 when none was.
    Fetched<int> lastParentNoticeId() const;
    // The notices logged after the one with afterId, oldest first: what a send just wrote.
    Fetched<QList<ParentNoticeRecord>> fetchParentNoticesAfter(int afterId) const;
    // The newest kNewestNotices, the last one logged first.
    Fetched<QList<ParentNoticeRecord>> fetchParentNotices() const;
};

} // namespace quellora
