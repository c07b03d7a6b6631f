/*
 * Builds the parent notice rows for SMS, WhatsApp and e-mail and hands them to the database. Three
 * public builders share one private helper and differ in type, channel and title. The log writers
 * call those builders with the text and time they were constructed with, so a send supplies only
 * the recipient and the status each time.
 */
#include "services/messaging/CommunicationLog.h"

#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"

namespace quellora {

using namespace Qt::StringLiterals;

namespace {

// The contact fills both the name and the contact field, since a gateway send knows its recipient
// only by number or address.
ParentNoticeRecord notice(const QString &type, const QString &channel, const QString &contact,
                          const QString &title, const QString &text, const QString &status,
                          const QString &sentAt) {
    ParentNoticeRecord record;
    record.notice_type = type;
    record.channel = channel;
    record.recipient_name = contact;
    record.recipient_contact = contact;
    record.student_admission = QString(""_L1);
    // A caller's unset body is an empty message, not a row the log refuses.
    record.title = textOrEmpty(title);
    record.message_text = textOrEmpty(text);
    record.status = status;
    record.sent_at = sentAt;
    return record;
}

} // namespace

// SMS and WhatsApp rows carry a fixed title because those messages have no subject; the e-mail
// builder uses the subject instead.
ParentNoticeRecord smsNotice(const QString &number, const QString &message, const QString &status,
                             const QString &sentAt) {
    return notice(u"SMS_BROADCAST"_s, u"SMS"_s, number, u"SMS Notice"_s, message, status, sentAt);
}

ParentNoticeRecord whatsAppNotice(const QString &number, const QString &message, const QString &status,
                                  const QString &sentAt) {
    return notice(u"WHATSAPP_MESSAGE"_s, u"WHATSAPP"_s, number, u"WhatsApp Alert"_s, message, status, sentAt);
}

ParentNoticeRecord emailNotice(const QString &address, const QString &subject, const QString &body,
                               const QString &status, const QString &sentAt) {
    return notice(u"EMAIL_NOTIFICATION"_s, u"EMAIL"_s, address, subject, body, status, sentAt);
}

// One status covers the whole list, so numbers with different outcomes need separate calls. Three
// numbers give three rows with the same text, status and time.
void SmsNoticeLog::operator()(const QStringList &numbers, const QString &status) const {
    // A batch's rows in one transaction: a broadcast to thousands of guardians would otherwise
    // wait on a commit per number.
    QList<ParentNoticeRecord> rows;
    rows.reserve(numbers.size());
    for (const QString &number : numbers)
        rows << smsNotice(number, m_message, status, m_sentAt);
    m_database->logParentNotices(rows);
}

// Takes a single number, unlike the SMS writer, because WhatsApp goes out as one request per
// number and each has its own outcome.
void WhatsAppNoticeLog::operator()(const QString &number, const QString &status) const {
    m_database->logParentNotice(whatsAppNotice(number, m_message, status, m_sentAt));
}

void EmailNoticeLog::operator()(const QString &address, const QString &status) const {
    m_database->logParentNotice(emailNotice(address, m_subject, m_body, status, m_sentAt));
}

} // namespace quellora
