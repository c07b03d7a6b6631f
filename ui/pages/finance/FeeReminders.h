#pragma once

#include "core/database/Fetched.h"

#include "core/learners/LearnerRecords.h"
#include "core/notices/NoticeRecords.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace quellora {

// The reminders of one broadcast, before anything is sent: one notice per learner in arrears,
// and the guardians' numbers and addresses in learner order (siblings of one guardian repeat
// them). The notices carry no status yet: that is known only once the gateways have answered.
struct FeeReminderBatch {
    QList<ParentNoticeRecord> notices;
    // Per notice, the guardian's number as the gateways log it and the address, empty for none.
    QList<QString> noticePhones;
    QList<QString> noticeEmails;
    QStringList phones;
    QStringList emails;
};

FeeReminderBatch composeFeeReminders(const QList<StudentRecord> &learners, const QString &schoolName,
                                     const QString &channels, const QDate &dueDate, const QString &sentAt);

// The e-mail every guardian receives; channels as typed. Record text is escaped, as the body is
// markup.
QString feeReminderEmailBody(const QDate &dueDate, const QString &channels, const QString &schoolName);

// What a broadcast handed to the gateways, for the summary.
struct FeeReminderOutcome {
    int processed = 0;
    qsizetype phones = 0;
    qsizetype emails = 0;
    QString smsStatus;
    // Why the gateways' rows of this send could not be read back after it; the reminders went
    // out but were not logged per learner.
    Failure logError;
};

// Reminds the guardian of every learner in arrears by one SMS and one e-mail, then logs each
// learner's reminder with what the gateways did with its contacts. Waits for the gateways. The
// learners, the notice log's last row or the school's name unread send nothing: a failure whose
// reason is the desk's sentence naming what was not read.
Fetched<FeeReminderOutcome> sendFeeReminders(const QString &channels, const QDate &dueDate);

// Whether the signed-in user may handle fees; when not, says so over parent.
bool mayHandleFeesHere(QWidget *parent);

// The broadcast as the notices dialog runs it: refused for those who may not handle fees, then
// sent, and its summary shown over the dialog while it is still there.
void broadcastFeeReminders(QWidget *dialog, const QString &channels, const QDate &dueDate);

} // namespace quellora
