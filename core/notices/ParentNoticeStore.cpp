/*
 * Writes and reads the rows of parent_notices. The writers share one insert statement and one
 * binding routine, so the defaults for status, time and admission number are the same whichever
 * way a notice arrives. Writing a batch or reconciling a delivery runs in a transaction, while a
 * single notice is one statement. Row ids serve as the log's clock: a sender notes the last id
 * before it sends, and later passes it back to find what was logged since.
 */
#include "core/notices/ParentNoticeStore.h"

#include "core/database/DataHelpers.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/util/Clock.h"

namespace quellora {

namespace {

const QString kInsertNotice = QStringLiteral(
    "INSERT INTO parent_notices (notice_type, channel, recipient_name, recipient_contact, student_admission, "
    "title, message_text, status, sent_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");

// The nine columns of a notice, in the order both statements name them.
SqlQuery &bindNotice(SqlQuery &query, const ParentNoticeRecord &notice) {
    // Values are bound by position, so a column added here must take the same place in the insert
    // and in the update of logDeliveredNotice. A notice with no status becomes "SENT", the status
    // that logDeliveredNotice searches for.
    return query.add(notice.notice_type)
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
}

bool insertNotice(SqlQuery &insert, const ParentNoticeRecord &notice, QString *error) {
    return bindNotice(insert, notice).exec(error);
}

// Columns are looked up by name, so a query read through here must select all ten, in whatever
// order.
ParentNoticeRecord readNotice(const SqlQuery &q) {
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
}

} // namespace

bool ParentNoticeStore::logParentNotice(const ParentNoticeRecord &notice, QString *error) {
    SqlQuery insert(m_db, kInsertNotice);
    return insertNotice(insert, notice, error);
}

// A failed insert returns before the commit, so no part of the batch is kept. An empty list still
// opens and commits a transaction.
bool ParentNoticeStore::logParentNotices(const QList<ParentNoticeRecord> &notices, QString *error) {
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) {
        if (error) *error = transaction.openError();
        return false;
    }
    SqlQuery insert(m_db, kInsertNotice);
    for (const ParentNoticeRecord &notice : notices)
        if (!insertNotice(insert, notice, error)) return false;
    return transaction.commit(error);
}

// afterId must be read before the gateway is called. With 41 as the last id and the gateway
// logging row 42, passing 41 rewrites row 42; passing 42 would miss it and add a second row.
// Search and write share one transaction, so the row found is still the one to rewrite.
bool ParentNoticeStore::logDeliveredNotice(int afterId, const ParentNoticeRecord &notice, QString *error) {
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) {
        if (error) *error = transaction.openError();
        return false;
    }
    // The same text too: while the gateway was waited for, another sender may have logged a
    // message of its own.
    SqlQuery delivered(m_db, QStringLiteral("SELECT MIN(id) AS row_id FROM parent_notices "
                                            "WHERE id > ? AND status = 'SENT' AND message_text = ?"));
    delivered.add(afterId).add(notice.message_text);
    if (!delivered.exec(error)) return false;
    // MIN yields a row even when nothing matches, holding NULL, so the id decides and not next()
    // alone.
    const int rowId = delivered.next() ? delivered.integer("row_id") : 0;
    if (rowId > 0) {
        SqlQuery update(m_db,
                        QStringLiteral("UPDATE parent_notices SET notice_type = ?, channel = ?, "
                                       "recipient_name = ?, recipient_contact = ?, student_admission = ?, "
                                       "title = ?, message_text = ?, status = ?, sent_at = ? WHERE id = ?"));
        // The nine notice values fill the SET list, and the row id added last fills the WHERE.
        bindNotice(update, notice).add(rowId);
        if (!update.exec(error)) return false;
    } else {
        SqlQuery insert(m_db, kInsertNotice);
        if (!insertNotice(insert, notice, error)) return false;
    }
    return transaction.commit(error);
}

// A failed read stays a failure: taken for 0, it would make every older row count as new.
Fetched<int> ParentNoticeStore::lastParentNoticeId() const {
    SqlQuery query(m_db, QStringLiteral("SELECT COALESCE(MAX(id), 0) AS last_id FROM parent_notices"));
    const Fetched<QList<int>> last = fetchRows(query, [](const SqlQuery &q) { return q.integer("last_id"); });
    if (!last.ok()) return failedAs<int>(last);
    return Fetched<int>::rows(last.value().value(0));
}

// No limit applies, so an afterId of 0 reads the whole log.
Fetched<QList<ParentNoticeRecord>> ParentNoticeStore::fetchParentNoticesAfter(int afterId) const {
    SqlQuery query(m_db, QStringLiteral("SELECT id, notice_type, channel, recipient_name, recipient_contact, "
                                        "student_admission, title, message_text, status, sent_at "
                                        "FROM parent_notices WHERE id > ? ORDER BY id"));
    query.add(afterId);
    return fetchRows(query, readNotice);
}

Fetched<QList<ParentNoticeRecord>> ParentNoticeStore::fetchParentNotices() const {
    // Walks the primary key backwards: the cost is the page's, not the log's.
    SqlQuery query(m_db, QStringLiteral("SELECT id, notice_type, channel, recipient_name, recipient_contact, "
                                        "student_admission, title, message_text, status, sent_at "
                                        "FROM parent_notices ORDER BY id DESC LIMIT ?"));
    query.add(kNewestNotices);
    return fetchRows(query, readNotice);
}

} // namespace quellora
