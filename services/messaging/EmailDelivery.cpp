/*
 * Sends one message to a list of e-mail addresses and logs an outcome for each address. sendEmail
 * trims, filters and de-duplicates the list, copies the settings, and lets routeFor pick one route
 * for the whole send. Without credentials the addresses are logged as queued and the send is
 * refused. The JSON API route makes one provider request per address, while the SMTP route hands
 * the full list to one runSmtpSession call. The return value tells whether the send succeeded, and
 * the optional count and error carry the details.
 */
#include "core/database/DatabaseManager.h"
#include "services/messaging/CommunicationGatewayManager.h"
#include "services/messaging/CommunicationLog.h"
#include "services/messaging/ProviderExchange.h"
#include "services/messaging/ProviderHosts.h"
#include "services/messaging/SmtpClient.h"

#include <QJsonObject>

namespace quellora {

using namespace Qt::StringLiterals;

namespace {

enum class EmailRoute { Queued, JsonApi, Smtp };

// The provider's own sender for a school that set none.
QString noReplySender() {
    return u"no-reply@"_s + providerHostName(ProviderHost::MspaceEmailApi);
}

// Blank-only credentials count as missing. SMTP needs host, username and password together, so a
// default record, which already has a host, is still Queued. JsonApi needs the key and also the
// matching provider and delivery mode.
EmailRoute routeFor(const GatewayConfig &config) {
    const bool apiKey = !config.email_api_key.trimmed().isEmpty();
    const bool smtp = !config.smtp_host.trimmed().isEmpty() && !config.smtp_username.trimmed().isEmpty() &&
                      !config.smtp_password.trimmed().isEmpty();
    if (!apiKey && !smtp) return EmailRoute::Queued;
    if (apiKey && config.email_provider == "mspace"_L1 && config.email_delivery_mode == "json_api"_L1)
        return EmailRoute::JsonApi;
    return EmailRoute::Smtp;
}

} // namespace

bool CommunicationGatewayManager::sendSingleEmail(const QString &address, const QString &subject,
                                                  const QString &body, QString *error) {
    // Goes through the same trimming and address checks as a list send; the count is dropped
    // because the return value already answers for a single address.
    return sendEmail({address}, subject, body, nullptr, error);
}

bool CommunicationGatewayManager::sendEmail(const QStringList &recipients, const QString &subject,
                                            const QString &body, int *sentCount, QString *error) {
    // Set before any check, so that each early return leaves the caller with 0 and not an old
    // count.
    if (sentCount) *sentCount = 0;
    if (recipients.isEmpty() || subject.trimmed().isEmpty())
        return refuseSend(error, u"Recipient list or subject is empty."_s);
    QStringList addresses;
    for (const QString &recipient : recipients) {
        const QString address = recipient.trimmed();
        // An address that could break out of its command or header is no address.
        if (address.contains(u'@') && isSafeMailAddress(address) && !addresses.contains(address))
            addresses << address;
    }
    if (addresses.isEmpty()) return refuseSend(error, u"No valid email addresses provided."_s);
    if (!settingsHeld(error)) return false;

    // A copy, because exchangeWithProvider runs an event loop while it waits and m_config could
    // change there. Every address of one send goes out under the same settings.
    const GatewayConfig config = m_config;
    // Every request of the send asks the session the send began under.
    const DeskSessionMark session;
    DatabaseManager *database = DatabaseManager::instance();
    // The time stamp is taken once here, so all log rows of this send carry the same time.
    const EmailNoticeLog logEmailNotice(subject, body, gatewayTimeStamp(), database);

    switch (routeFor(config)) {
    case EmailRoute::Queued:
        for (const QString &address : std::as_const(addresses)) {
            logEmailNotice(address, u"QUEUED_AWAITING_CONFIG"_s);
            database->logAudit(u"COMM_EMAIL_QUEUED"_s,
                               u"Email to %1 queued (waiting email credentials in Settings)"_s.arg(address));
        }
        return refuseSend(
            error, u"Email credentials are not configured. Configure Email API Key or SMTP settings in "
                   "Settings -> Gateways."_s);

    case EmailRoute::JsonApi: {
        const QString entered = config.email_api_url.trimmed();
        const QString url =
            entered.isEmpty() ? providerUrl(ProviderHost::MspaceEmailApi, u"/email/api/send"_s) : entered;
        const QString fromName =
            config.sender_name.isEmpty() ? u"School Administration"_s : config.sender_name;
        const QString fromEmail = config.sender_email.isEmpty() ? noReplySender() : config.sender_email;
        // Falls back to the configured sender, not to the no-reply address, so with neither field
        // set replyTo is empty.
        const QString replyTo = config.reply_to_email.isEmpty() ? config.sender_email : config.reply_to_email;
        int sent = 0;
        bool answered = false;
        QString unanswered;
        for (const QString &address : std::as_const(addresses)) {
            // One request per address keeps the recipients hidden from each other and gives each
            // its own outcome.
            const QJsonObject request{{u"apiKey"_s, config.email_api_key.trimmed()},
                                      {u"to"_s, address},
                                      {u"subject"_s, subject},
                                      {u"body"_s, body},
                                      {u"fromName"_s, fromName},
                                      {u"fromEmail"_s, fromEmail},
                                      {u"replyTo"_s, replyTo},
                                      {u"campaignName"_s, u"Quellora_Notice"_s}};
            const ProviderReply reply = exchangeWithProvider(
                providerRequest(url, "application/json", {{"Accept", "application/json"}}),
                compactJson(request), false, session);
            // Ends the whole loop before this address is logged; the remaining addresses are not
            // tried and sentCount stays 0.
            if (reply.sessionEnded) return refuseSend(error, reply.failure);
            if (!reply.delivered()) {
                logEmailNotice(address, u"FAILED"_s);
                // A status of 401 counts as an answer. A reply whose 200 head came but whose body
                // ran past the limit has status 200 with timedOut set, and counts as unanswered.
                if (reply.status != 0 && !reply.timedOut)
                    answered = true;
                else
                    unanswered = reply.failure;
                continue;
            }
            logEmailNotice(address, u"SENT"_s);
            ++sent;
            database->logAudit(u"COMM_EMAIL_SENT"_s,
                               u"Email sent to %1 (Subject: %2)"_s.arg(address, subject));
        }
        if (sentCount) *sentCount = sent;
        // "Rejected" only when the API answered: one that was never reached rejected nothing.
        if (sent == 0 && error && error->isEmpty())
            *error =
                answered
                    ? u"Email API rejected delivery. Verify your API Key and endpoint."_s
                    : u"Email API did not answer: %1. Verify the endpoint and the network."_s.arg(unanswered);
        // One delivery is enough: with three addresses and one sent, the result is true and
        // sentCount is 1, so a caller that cares about the other two must compare the count.
        return sent >= 1;
    }

    case EmailRoute::Smtp: {
        int delivered = 0;
        QString message;
        QList<bool> outcomes;
        // The outcomes are matched to the addresses by index below, so the list must not be
        // reordered between this call and the loop.
        const bool ok =
            runSmtpSession(config, addresses, subject, body, false, &delivered, &message, &outcomes);
        // Each address as the server answered it: one refused on a connection that delivered
        // to others was not sent.
        for (qsizetype i = 0; i < addresses.size(); ++i)
            logEmailNotice(addresses.at(i), ok && outcomes.value(i) ? u"SENT"_s : u"FAILED"_s);
        if (sentCount) *sentCount = delivered;
        // The session's message goes to the caller and into the audit entry; the rows per address
        // were already written as FAILED above.
        if (!ok) {
            if (error) *error = message;
            database->logAudit(u"COMM_EMAIL_FAILED"_s,
                               u"SMTP delivery failed via %1: %2"_s.arg(config.smtp_host, message));
            return false;
        }
        database->logAudit(u"COMM_EMAIL_SMTP"_s,
                           u"Sent %1 email(s) via %2:%3"_s.arg(QString::number(delivered), config.smtp_host,
                                                               QString::number(config.smtp_port)));
        return true;
    }
    }
    return false;
}

} // namespace quellora
