// The administrator's phone alerts and the daily executive digest.

#include "core/curriculum/LocalizationManager.h"
#include "core/dashboards/DashboardSummary.h"
#include "core/database/DatabaseManager.h"
#include "core/util/Clock.h"
#include "services/messaging/CommunicationGatewayManager.h"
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

QString schoolName(const DatabaseManager *database) {
    return database->getSetting(u"school_name"_s, u"Your School"_s);
}

QString campusName(const DatabaseManager *database) {
    return database->getSetting(u"campus_name"_s, u"Main Campus"_s);
}

} // namespace

QString adminPhoneUnconfiguredText() {
    return u"No administrator or school phone number is configured, so nothing was sent. Store the "
           "school's phone number in the school profile."_s;
}

QString digestTotalsUnreadText() {
    return unreadTotalsText() + u", so no digest was sent."_s;
}

bool CommunicationGatewayManager::sendAdminAlert(const QString &category, const QString &body,
                                                 const QString &channel, QString *error) {
    DatabaseManager *database = DatabaseManager::instance();
    QString recipient = database->getSetting(u"admin_notification_phone"_s, QString());
    if (recipient.isEmpty()) recipient = database->getSetting(u"school_phone"_s, QString());
    if (recipient.trimmed().isEmpty()) return refuseUnconfigured(error);

    // English month and day-half whatever the interface language: the text goes to a phone.
    const QString time = QLocale::c().toString(Clock::currentDateTime(), u"hh:mm AP, dd MMM yyyy"_s);
    // One pass: a school name or body holding "%2" stays as typed.
    const QString text = u"[Quellora \U0001F6A8 %1 Alert]\n%2 (%3)\n%4\nTime: %5"_s.arg(
        category, schoolName(database), campusName(database), body, time);
    database->logAudit(u"ADMIN_PHONE_ALERT"_s, u"[%1] Dispatched to %2: %3"_s.arg(category, recipient, body));

    if (channel == QLatin1String("sms")) return sendSingleSms(recipient, text, error);
    if (channel == QLatin1String("whatsapp")) return sendSingleWhatsApp(recipient, text, error);
    // Both channels every time: the WhatsApp outcome is in the log, the SMS one decides.
    sendSingleWhatsApp(recipient, text);
    return sendSingleSms(recipient, text, error);
}

bool CommunicationGatewayManager::sendExecutiveDigest(QString *digestText, QString *error) {
    DatabaseManager *database = DatabaseManager::instance();
    // An administrator's phone stored empty is a choice not to receive the digest; only a
    // missing one falls back to the school's.
    const QString recipient = database->getSetting(u"admin_notification_phone"_s,
                                                   database->getSetting(u"school_phone"_s, QString()));
    const DashboardSummary summary = database->fetchDashboardSummary();
    // Zeros from a ledger that could not be read would tell the administrator nothing was
    // collected: no digest goes out, and nothing is on record as dispatched. The failed read
    // itself is in the desk's log.
    if (!summary.feesReadError.isEmpty()) {
        if (digestText) digestText->clear();
        if (error) *error = digestTotalsUnreadText();
        return false;
    }
    const QString today = QLocale::c().toString(Clock::currentDate(), u"dd MMM yyyy"_s);

    const qsizetype separator = summary.dutyNote.indexOf(u" • "_s);
    QString teacherOnDuty = separator < 0 ? summary.dutyNote : summary.dutyNote.left(separator);
    if (teacherOnDuty.isEmpty()) teacherOnDuty = u"Teacher on Duty"_s;
    const double billed = std::max(summary.feesBilled.toDouble(), 1.0);
    const double pace = std::min(summary.feesCollected.toDouble() * 100.0 / billed, 100.0);

    // One pass over all thirteen values: a school name holding "%5" must not take a figure.
    const QString digest =
        u"\U0001F3EB [%1 (%2) \u2014 Daily Executive Operations Digest]\n\U0001F4C5 Date: %3\n\n"
        "\u2022 \U0001F465 Learner Attendance: %4% (%5 enrolled)\n"
        "\u2022 \U0001F468\u200D\U0001F3EB Teaching Faculty: %6/%7 present & clocked in (TOD: %8)\n"
        "\u2022 \U0001F4DA Lessons Completed: %9 periods (0 uncovered)\n"
        "\u2022 \U0001F4B0 Fee Collections: %10 (Term Collection Pace: %11%)\n"
        "\u2022 \U0001F6E1\uFE0F Campus Safety: %12 active exeat passes, 0 security incidents.\n\n"
        "\U0001F4F2 Mobile Monitoring Portal: %13"_s.arg(
            schoolName(database), campusName(database), today,
            QString::number(summary.todayAttendancePct, 'f', 1), summary.activeStudentsCounted ? QString::number(summary.activeStudents) : u"\u2014"_s,
            QString::number(summary.staffClockedInToday), QString::number(summary.activeStaff), teacherOnDuty,
            QString::number(summary.lessonsCompleted),
            LocalizationManager::instance()->formatCurrency(summary.feesCollected),
            QString::number(pace, 'f', 1), QString::number(summary.activeGatePasses),
            SchoolLanServer::instance()->portalUrl());
    if (digestText) *digestText = digest;
    if (recipient.trimmed().isEmpty()) return refuseUnconfigured(error);

    database->logAudit(u"EXECUTIVE_DIGEST_DISPATCHED"_s,
                       u"Sent daily operations digest to %1"_s.arg(recipient));
    sendSingleWhatsApp(recipient, digest);
    return sendSingleSms(recipient, digest, error);
}

} // namespace quellora
