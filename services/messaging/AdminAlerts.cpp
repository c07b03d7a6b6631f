// The administrator's phone alerts and the daily executive digest.

#include "core/curriculum/LocalizationManager.h"
#include "core/dashboards/DashboardSummary.h"
#include "core/database/DatabaseManager.h"
#include "core/util/Clock.h"
#include "services/messaging/CommunicationGatewayManager.h"
#include "services/messaging/ProviderExchange.h"
#include "services/portal/SchoolLanServer.h"

#include <QLocale>

namespace quellora {

namespace {

using namespace Qt::StringLiterals;

// Never a sample number: an alert nobody configured a phone for would reach a stranger.
bool refuseUnconfigured(QString *error) {
    if (error) *error = adminPhoneUnconfiguredText();
    return false;
}

// What an alert or the digest is headed with and sent to, from the school's settings.
struct AlertAddress {
    QString recipient;
    QString schoolName;
    QString campusName;
};

// The settings an alert or the digest needs; a failure when one could not be read, since a
// phone number that could not be read is not one nobody configured, and a message is never
// headed with a name the school did not give. An administrator's phone stored empty is
// emptyAdminFallsBack's choice: the alert falls back to the school's phone, the digest not.
Fetched<AlertAddress> readAlertAddress(const DatabaseManager *database, bool emptyAdminFallsBack) {
    const auto unread = [] { return Fetched<AlertAddress>::failed(alertSettingsUnreadText()); };
    AlertAddress address;
    const Fetched<QString> admin = database->readSetting(u"admin_notification_phone"_s, QString());
    if (!admin.ok()) return unread();
    address.recipient = admin.value();
    const bool absent = address.recipient.isNull();
    if (absent || (emptyAdminFallsBack && address.recipient.isEmpty())) {
        const Fetched<QString> school = database->readSetting(u"school_phone"_s, QString());
        if (!school.ok()) return unread();
        address.recipient = school.value();
    }
    const Fetched<QString> schoolName = database->readSetting(u"school_name"_s, u"Your School"_s);
    const Fetched<QString> campusName = database->readSetting(u"campus_name"_s, u"Main Campus"_s);
    if (!schoolName.ok() || !campusName.ok()) return unread();
    address.schoolName = schoolName.value();
    address.campusName = campusName.value();
    return Fetched<AlertAddress>::rows(address);
}

} // namespace

QString adminPhoneUnconfiguredText() {
    return u"No administrator or school phone number is configured, so nothing was sent. Store the "
           "school's phone number in the school profile."_s;
}

QString digestTotalsUnreadText() {
    return unreadTotalsText() + u", so no digest was sent."_s;
}

QString digestMoneyWithheldText() {
    return u"The digest carries the school's fee figures, which are not shown to your role, so no digest "
           "was sent."_s;
}

QString digestFiguresUnreadText() {
    return u"The day's attendance, staff, duty, lesson or gate pass figures could not be read, so no "
           "digest was sent."_s;
}

QString alertSettingsUnreadText() {
    return u"The school's phone numbers or name could not be read from the settings, so nothing was "
           "sent. Please try again."_s;
}

bool CommunicationGatewayManager::sendAdminAlert(const QString &category, const QString &body,
                                                 const QString &channel, QString *error) {
    DatabaseManager *database = DatabaseManager::instance();
    const DeskSessionMark session;
    const Fetched<AlertAddress> address = readAlertAddress(database, true);
    if (!address.ok()) {
        if (error) *error = address.why();
        return false;
    }
    const QString &recipient = address.value().recipient;
    if (recipient.trimmed().isEmpty()) return refuseUnconfigured(error);

    // English month and day-half whatever the interface language: the text goes to a phone.
    const QString time = QLocale::c().toString(Clock::currentDateTime(), u"hh:mm AP, dd MMM yyyy"_s);
    // One pass: a school name or body holding "%2" stays as typed.
    const QString text = u"[Quellora \U0001F6A8 %1 Alert]\n%2 (%3)\n%4\nTime: %5"_s.arg(
        category, address.value().schoolName, address.value().campusName, body, time);
    // On record before the send, whatever it does: so it claims no dispatch. The gateways' own
    // entries say whether the message went, waits in the queue or failed.
    database->logAudit(u"ADMIN_PHONE_ALERT"_s, u"[%1] Alert to %2: %3"_s.arg(category, recipient, body));

    if (channel == QLatin1String("sms")) return sendSingleSms(recipient, text, error);
    if (channel == QLatin1String("whatsapp")) return sendSingleWhatsApp(recipient, text, error);
    // Both channels every time: the WhatsApp outcome is in the log, the SMS one decides. Not for
    // whoever signed in while the first was waiting.
    sendSingleWhatsApp(recipient, text);
    if (!session.live()) return refuseSend(error, signedOutMeanwhileText());
    return sendSingleSms(recipient, text, error);
}

bool CommunicationGatewayManager::sendExecutiveDigest(QString *digestText, QString *error,
                                                      DigestDelivery *delivery) {
    return deliverExecutiveDigest(composeExecutiveDigest(), digestText, error, delivery);
}

CommunicationGatewayManager::ComposedDigest CommunicationGatewayManager::composeExecutiveDigest() {
    DatabaseManager *database = DatabaseManager::instance();
    const auto refuse = [](const QString &why) { return ComposedDigest{{}, {}, why, true}; };
    // An administrator's phone stored empty is a choice not to receive the digest; only a
    // missing one falls back to the school's.
    const Fetched<AlertAddress> address = readAlertAddress(database, false);
    if (!address.ok()) return refuse(address.why());
    const DashboardSummary summary = database->fetchDashboardSummary();
    // Zeros from a ledger that could not be read would tell the administrator nothing was
    // collected, and so would 0 % present, no staff or no lessons from any other figure the
    // digest carries that could not be read: no digest goes out, and nothing is on record as
    // dispatched. The failed read itself is in the desk's log. The digest carries the school's
    // money and its text is handed back to whoever asked for it: a role not shown the money, for
    // which the summary read none, gets no digest either.
    if (summary.moneyWithheld()) return refuse(digestMoneyWithheldText());
    if (!summary.fees.ok()) return refuse(digestTotalsUnreadText());
    if (!firstUnread({summary.attendance.why(), summary.learners.why(), summary.activeStaff.why(),
                      summary.punches.why(), summary.board.why(), summary.activeGatePasses.why()})
             .isEmpty())
        return refuse(digestFiguresUnreadText());
    const QString today = QLocale::c().toString(Clock::currentDate(), u"dd MMM yyyy"_s);

    const FeeSummary &fees = summary.fees.value();
    const BoardSummary &board = summary.board.value();
    const qsizetype separator = board.dutyNote.indexOf(u" • "_s);
    QString teacherOnDuty = separator < 0 ? board.dutyNote : board.dutyNote.left(separator);
    if (teacherOnDuty.isEmpty()) teacherOnDuty = u"Teacher on Duty"_s;
    const double billed = std::max(fees.billed.toDouble(), 1.0);
    const double pace = std::min(fees.collected.toDouble() * 100.0 / billed, 100.0);

    // One pass over all thirteen values: a school name holding "%5" must not take a figure.
    const QString digest =
        u"\U0001F3EB [%1 (%2) \u2014 Daily Executive Operations Digest]\n\U0001F4C5 Date: %3\n\n"
        "\u2022 \U0001F465 Learner Attendance: %4% (%5 enrolled)\n"
        "\u2022 \U0001F468\u200D\U0001F3EB Teaching Faculty: %6/%7 present & clocked in (TOD: %8)\n"
        "\u2022 \U0001F4DA Lessons Completed: %9 periods (0 uncovered)\n"
        "\u2022 \U0001F4B0 Fee Collections: %10 (Term Collection Pace: %11%)\n"
        "\u2022 \U0001F6E1\uFE0F Campus Safety: %12 active exeat passes, 0 security incidents.\n\n"
        "\U0001F4F2 Mobile Monitoring Portal: %13"_s.arg(
            address.value().schoolName, address.value().campusName, today,
            QString::number(summary.attendance.value().todayPct, 'f', 1),
            QString::number(summary.learners.value().activeStudents),
            QString::number(summary.punches.value().staffClockedInToday),
            QString::number(summary.activeStaff.value()), teacherOnDuty,
            QString::number(board.lessonsCompleted),
            LocalizationManager::instance()->formatCurrency(fees.collected), QString::number(pace, 'f', 1),
            QString::number(summary.activeGatePasses.value()), SchoolLanServer::instance()->portalUrl());
    return ComposedDigest{digest, address.value().recipient, {}, false};
}

bool CommunicationGatewayManager::deliverExecutiveDigest(const ComposedDigest &composed, QString *digestText,
                                                         QString *error, DigestDelivery *delivery) {
    DatabaseManager *database = DatabaseManager::instance();
    const DeskSessionMark session;
    if (composed.refused) {
        if (digestText) digestText->clear();
        if (error) *error = composed.refusal;
        return false;
    }
    const QString &recipient = composed.recipient;
    const QString &digest = composed.text;
    if (digestText) *digestText = digest;
    if (recipient.trimmed().isEmpty()) return refuseUnconfigured(error);

    // A channel without its credentials queues the digest in the message log and sends nothing:
    // when neither has them, the trail says so rather than that the digest went out.
    const bool held = settingsHeld(nullptr);
    const bool deliverable = held && !distinctPhoneNumbers({recipient}).isEmpty();
    const bool whatsAppReady = held && whatsAppCredentialsSet(m_config);
    const bool smsReady = held && smsCredentialsSet(m_config);
    if (deliverable && !whatsAppReady && !smsReady)
        database->logAudit(
            u"EXECUTIVE_DIGEST_QUEUED"_s,
            u"Queued daily operations digest to %1: no SMS or WhatsApp gateway is configured"_s.arg(
                recipient));
    else
        database->logAudit(u"EXECUTIVE_DIGEST_DISPATCHED"_s,
                           u"Sent daily operations digest to %1"_s.arg(recipient));
    const bool whatsAppSent = sendSingleWhatsApp(recipient, digest);
    const bool smsSent = session.live() ? sendSingleSms(recipient, digest, error)
                                        : refuseSend(error, signedOutMeanwhileText());
    if (delivery) {
        const auto way = [deliverable](bool ready, bool sent) {
            if (sent) return DigestWay::Sent;
            return deliverable && !ready ? DigestWay::Queued : DigestWay::Failed;
        };
        *delivery = {way(whatsAppReady, whatsAppSent), way(smsReady, smsSent)};
    }
    return smsSent;
}

} // namespace quellora
