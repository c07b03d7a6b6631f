#include "ui/pages/finance/FeeReminders.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"
#include "core/database/DeskSessionMark.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Clock.h"
#include "services/messaging/CommunicationGatewayManager.h"
#include "services/messaging/PhoneNumber.h"
#include "services/messaging/ProviderExchange.h"
#include "services/messaging/SmtpClient.h"
#include "ui/pages/finance/FeeArrears.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/UnreadRecords.h"

#include <QHash>
#include <QPointer>

namespace quellora {

namespace {

const QLatin1String kSent("SENT");
const QLatin1String kQueued("QUEUED_AWAITING_CONFIG");
const QLatin1String kFailed("FAILED");

// The gateways' own log rows of the sends just made: per channel, contact -> status.
struct GatewayOutcomes {
    QHash<QString, QString> sms;
    QHash<QString, QString> email;

    explicit GatewayOutcomes(const QList<ParentNoticeRecord> &logged) {
        for (const ParentNoticeRecord &row : logged) {
            if (row.notice_type == QLatin1String("SMS_BROADCAST"))
                sms.insert(row.recipient_contact, row.status);
            if (row.notice_type == QLatin1String("EMAIL_NOTIFICATION"))
                email.insert(row.recipient_contact, row.status);
        }
    }

    // A learner's reminder went out when any of its contacts was sent, waits when one was
    // queued for want of credentials, and failed otherwise (no contact, refused, not answered).
    QString statusOf(const QString &phone, const QString &address) const {
        const QString bySms = phone.isEmpty() ? QString() : sms.value(phone);
        const QString byEmail = address.isEmpty() ? QString() : email.value(address);
        if (bySms == kSent || byEmail == kSent) return kSent;
        if (bySms == kQueued || byEmail == kQueued) return kQueued;
        return kFailed;
    }
};

} // namespace

FeeReminderBatch composeFeeReminders(const QList<StudentRecord> &learners, const QString &schoolName,
                                     const QString &channels, const QDate &dueDate, const QString &sentAt) {
    const QString trimmedChannels = channels.trimmed();
    const QString via =
        trimmedChannels.isEmpty() ? QString() : QStringLiteral(" via %1").arg(trimmedChannels);
    const QString due = dueDate.toString(QStringLiteral("yyyy-MM-dd"));
    LocalizationManager *localization = LocalizationManager::instance();
    FeeReminderBatch batch;
    for (const StudentRecord &learner : learners) {
        if (!inArrears(learner)) continue;
        ParentNoticeRecord notice;
        notice.notice_type = QStringLiteral("FEE_REMINDER");
        notice.channel = QStringLiteral("SMS_AND_EMAIL");
        notice.recipient_name = learner.guardian_name;
        notice.recipient_contact =
            QStringLiteral("%1 / %2").arg(learner.guardian_phone, learner.guardian_email);
        notice.student_admission = learner.admission_no;
        notice.title = QStringLiteral("Fee Balance Reminder");
        // One pass, so a "%" in a name or the channels stays as it is.
        notice.message_text =
            QStringLiteral("Dear Parent, %1 (Adm: %2) has an outstanding fee balance of %3 at "
                           "%4. Please clear by %5%6.")
                .arg(learner.full_name, learner.admission_no, localization->formatCurrency(learner.balance),
                     schoolName, due, via);
        notice.sent_at = sentAt;
        batch.notices << notice;
        const QString phone = learner.guardian_phone.trimmed();
        const QString email = learner.guardian_email.trimmed();
        if (!phone.isEmpty()) batch.phones << phone;
        // An address that could break out of its mail header is refused here, before any send.
        const bool mailable = !email.isEmpty() && isSafeMailAddress(email);
        if (mailable) batch.emails << email;
        batch.noticePhones << (phone.isEmpty() ? QString() : normalisePhone(phone));
        batch.noticeEmails << (mailable ? email : QString());
    }
    return batch;
}

QString feeReminderEmailBody(const QDate &dueDate, const QString &channels, const QString &schoolName) {
    return QStringLiteral(
               "<h2>Official Institutional Fee Reminder</h2><p>Dear Parent,</p><p>Please note the term "
               "fee payment balance due by %1. Settle via %2.</p><p>Regards,<br><b>%3</b></p>")
        .arg(dueDate.toString(QStringLiteral("yyyy-MM-dd")), channels.toHtmlEscaped(),
             schoolName.toHtmlEscaped());
}

Fetched<FeeReminderOutcome> sendFeeReminders(const QString &channels, const QDate &dueDate) {
    DatabaseManager *database = DatabaseManager::instance();
    // Signed out while a gateway waited: nothing more is sent or logged for the next user.
    const DeskSessionMark session;
    const auto unread = [](const QString &what, const Failure &why) {
        return Fetched<FeeReminderOutcome>::failed(unreadRecordsText(what, why));
    };
    // A register that could not be read reminds nobody and says why, never "0 processed".
    const Fetched<QList<StudentRecord>> register_ = database->fetchStudents(QString(), QString(), QString());
    if (!register_.ok()) return unread(QStringLiteral("learner register"), register_.failure());
    // The mark the gateways' rows are read back after: unread, their outcomes could not be
    // told from older rows, so nothing is sent.
    const Fetched<int> before = database->lastParentNoticeId();
    if (!before.ok()) return unread(QStringLiteral("parent notice log"), before.failure());
    const QList<StudentRecord> &learners = register_.value();
    // The reminders are signed with the school's name: never one it did not give.
    const Fetched<QString> school =
        database->readSetting(QStringLiteral("school_name"), QStringLiteral("School Administration"));
    if (!school.ok()) return unread(QStringLiteral("school's name"), school.failure());
    const QString &schoolName = school.value();
    if (!channels.trimmed().isEmpty())
        database->setSetting(QStringLiteral("payment_instructions"), channels.trimmed());
    FeeReminderBatch batch =
        composeFeeReminders(learners, schoolName, channels, dueDate,
                            Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));

    // The reminders are logged once the gateways have answered, each with what became of it;
    // the gateways' own rows say what each number and address was sent.
    CommunicationGatewayManager *gateways = CommunicationGatewayManager::instance();
    FeeReminderOutcome outcome;
    const bool smsTaken =
        gateways->sendSms(batch.phones, QStringLiteral("Fee reminder notices dispatched to parents."),
                          nullptr, &outcome.smsStatus);
    // A provider that sends number by number says nothing when it refuses them all; the summary
    // would then call a broadcast that reached nobody dispatched.
    if (!smsTaken && outcome.smsStatus.isEmpty())
        outcome.smsStatus = QStringLiteral("SMS gateway accepted none of the numbers.");
    if (!session.live()) return Fetched<FeeReminderOutcome>::failed(signedOutMeanwhileText());
    QString emailStatus;
    gateways->sendEmail(batch.emails, QStringLiteral("Official Term Fee Payment Reminder"),
                        feeReminderEmailBody(dueDate, channels, schoolName), nullptr, &emailStatus);
    if (!session.live()) return Fetched<FeeReminderOutcome>::failed(signedOutMeanwhileText());
    outcome.processed = int(batch.notices.size());
    outcome.phones = batch.phones.size();
    outcome.emails = batch.emails.size();
    // The gateways' rows that could not be read back would log every reminder "FAILED",
    // whatever went out; they are left unlogged and the desk is told, the gateways' own rows
    // standing for what was sent.
    const Fetched<QList<ParentNoticeRecord>> logged = database->fetchParentNoticesAfter(before.value());
    if (!logged.ok()) {
        outcome.logError = logged.failure();
        return Fetched<FeeReminderOutcome>::rows(outcome);
    }
    const GatewayOutcomes sent(logged.value());
    for (qsizetype i = 0; i < batch.notices.size(); ++i)
        batch.notices[i].status = sent.statusOf(batch.noticePhones.at(i), batch.noticeEmails.at(i));
    database->logParentNotices(batch.notices);
    return Fetched<FeeReminderOutcome>::rows(outcome);
}

bool mayHandleFeesHere(QWidget *parent) {
    const QString role = DatabaseManager::instance()->currentUser().role;
    if (AccessPolicy::mayHandleFees(role)) return true;
    Prompts::instance()->warning(parent, AccessPolicy::refusalTitle(), AccessPolicy::feesRefusal(role));
    return false;
}

void broadcastFeeReminders(QWidget *dialog, const QString &channels, const QDate &dueDate) {
    if (!mayHandleFeesHere(dialog)) return;
    const QPointer<QWidget> alive(dialog);
    const DeskSessionMark session;
    const Fetched<FeeReminderOutcome> sent = sendFeeReminders(channels, dueDate);
    // The dialog, or its window, may have been closed while the gateways were waited for, or the
    // desk signed out.
    if (!alive || !session.live()) return;
    if (!sent.ok()) {
        Prompts::instance()->warning(dialog, QStringLiteral("Records Not Read"), sent.why());
        return;
    }
    const FeeReminderOutcome &outcome = sent.value();
    Prompts::instance()->information(
        dialog, QStringLiteral("Broadcast Notices Processed"),
        QStringLiteral(
            "Processed %1 fee reminder notices.\n• %2 Parent SMS/WhatsApp contacts queued/dispatched.\n"
            "• %3 Parent Email addresses queued/dispatched.\n\nGateway status: %4")
            .arg(QString::number(outcome.processed), QString::number(outcome.phones),
                 QString::number(outcome.emails),
                 outcome.smsStatus.isEmpty() ? QStringLiteral("Dispatched via active gateways.")
                                             : outcome.smsStatus));
    if (!outcome.logError.text.isEmpty())
        Prompts::instance()->warning(
            dialog, QStringLiteral("Reminders Not Logged"),
            QStringLiteral("The reminders were handed to the gateways, but what became of them could not be "
                           "read back (%1), so they were not logged learner by learner.")
                .arg(failureReason(outcome.logError)));
}

} // namespace quellora
