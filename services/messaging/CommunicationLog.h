#pragma once

#include "core/notices/NoticeRecords.h"

#include <QString>
#include <QStringList>

namespace quellora {

class DatabaseManager;

// The parent notice row of one recipient of one gateway message. The queued paths write
// these directly, each with a time of its own; the writers below share one per send.
ParentNoticeRecord smsNotice(const QString &number, const QString &message, const QString &status,
                             const QString &sentAt);
ParentNoticeRecord whatsAppNotice(const QString &number, const QString &message, const QString &status,
                                  const QString &sentAt);
ParentNoticeRecord emailNotice(const QString &address, const QString &subject, const QString &body,
                               const QString &status, const QString &sentAt);

// The log writers a send creates at its start, bound to its message and time stamp, so every
// row of one send carries the same text and time. A row that cannot be written does not stop
// the send: the message has gone out (or not) whatever the log says.
class SmsNoticeLog {
public:
    SmsNoticeLog(QString message, QString sentAt, DatabaseManager *database)
        : m_message(std::move(message)), m_sentAt(std::move(sentAt)), m_database(database) {}
    void operator()(const QStringList &numbers, const QString &status) const;

private:
    QString m_message;
    QString m_sentAt;
    DatabaseManager *m_database;
};

class WhatsAppNoticeLog {
public:
    WhatsAppNoticeLog(QString message, QString sentAt, DatabaseManager *database)
        : m_message(std::move(message)), m_sentAt(std::move(sentAt)), m_database(database) {}
    void operator()(const QString &number, const QString &status) const;

private:
    QString m_message;
    QString m_sentAt;
    DatabaseManager *m_database;
};

class EmailNoticeLog {
public:
    EmailNoticeLog(QString subject, QString body, QString sentAt, DatabaseManager *database)
        : m_subject(std::move(subject)), m_body(std::move(body)), m_sentAt(std::move(sentAt)),
          m_database(database) {}
    void operator()(const QString &address, const QString &status) const;

private:
    QString m_subject;
    QString m_body;
    QString m_sentAt;
    DatabaseManager *m_database;
};

} // namespace quellora
