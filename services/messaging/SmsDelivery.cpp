/*
 * Sends one text message to a list of phone numbers through the SMS provider named in the gateway
 * settings. The recipients are first reduced to distinct numbers; without credentials they are
 * only recorded as queued, otherwise the provider's branch builds its request, posts it and logs
 * the outcome for the numbers it covered. The desk session is marked before the first request and
 * handed to every exchange, and a reply that finds it ended stops the send before anything is
 * logged for that request.
 */
#include "core/database/DatabaseManager.h"
#include "services/messaging/CommunicationGatewayManager.h"
#include "services/messaging/CommunicationLog.h"
#include "services/messaging/ProviderExchange.h"
#include "services/messaging/ProviderHosts.h"
#include "services/messaging/SecretMask.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

namespace quellora {

using namespace Qt::StringLiterals;

namespace {

// The most numbers put into one request of the mspace and custom_http branch.
constexpr qsizetype kMspaceBatchSize = 100;

// The provider's own URL when the school entered none.
QString endpointOr(const GatewayConfig &config, ProviderHost host, const QString &path) {
    const QString entered = config.sms_endpoint.trimmed();
    return entered.isEmpty() ? providerUrl(host, path) : entered;
}

// A reply body quoted to the user, less any key the provider echoed back; what happened instead
// when no whole reply came.
QString quotedBody(const ProviderReply &reply, const GatewayConfig &config) {
    return withSecretsMasked(reply.outcomeText(), {config.sms_api_key, config.sms_api_secret});
}

} // namespace

bool CommunicationGatewayManager::sendSingleSms(const QString &phone, const QString &message,
                                                QString *error) {
    // One number takes the same path as a list, so it is normalised, logged and refused in the
    // same way.
    return sendSms({phone}, message, nullptr, error);
}

bool CommunicationGatewayManager::sendSms(const QStringList &recipients, const QString &message,
                                          int *sentCount, QString *error) {
    // Cleared before the first check, so that a refused send does not leave the caller's old value
    // standing.
    if (sentCount) *sentCount = 0;
    if (recipients.isEmpty() || message.trimmed().isEmpty())
        return refuseSend(error, u"Recipient list or message content is empty."_s);
    const QStringList numbers = distinctPhoneNumbers(recipients);
    if (numbers.isEmpty()) return refuseSend(error, u"No valid phone numbers found in recipient list."_s);
    if (!settingsHeld(error)) return false;

    // A copy, because each exchange waits in a nested event loop where other code can run: all
    // requests of this send keep the same settings even if m_config changes meanwhile.
    const GatewayConfig config = m_config;
    DatabaseManager *database = DatabaseManager::instance();
    // Every request of the send asks the session the send began under.
    const DeskSessionMark session;
    const QString apiKey = config.sms_api_key.trimmed();
    const QString username = config.sms_username.trimmed();
    // Nothing is posted here. Each number still leaves a notice and an audit entry, and the caller
    // gets false with a count of 0.
    if (!smsCredentialsSet(config)) {
        for (const QString &number : numbers) {
            database->logParentNotice(
                smsNotice(number, message, u"QUEUED_AWAITING_CONFIG"_s, gatewayTimeStamp()));
            database->logAudit(u"COMM_SMS_QUEUED"_s,
                               u"SMS to %1 queued (gateway credentials not configured)"_s.arg(number));
        }
        return refuseSend(
            error,
            u"SMS gateway credentials are not configured. Go to Settings -> Gateways to configure your provider."_s);
    }

    const QString provider = config.sms_provider.trimmed().toLower();
    // The time stamp is taken once, before the first request, and not again for each batch or
    // number.
    const SmsNoticeLog logSmsNotices(message, gatewayTimeStamp(), database);
    const QString senderId = config.sms_sender_id.trimmed();

    if (provider == "mspace"_L1 || provider == "custom_http"_L1) {
        const QString url = endpointOr(config, ProviderHost::MspaceSmsApi, u"/smsapi/v2/sendtext"_s);
        int sent = 0;
        // 250 numbers go out as 100, 100 and 50, since mid() stops at the end of the list. A
        // failed batch returns at once: the batches before it keep their SENT notices and those
        // after it are not posted.
        for (qsizetype first = 0; first < numbers.size(); first += kMspaceBatchSize) {
            const QStringList batch = numbers.mid(first, kMspaceBatchSize);
            const QJsonObject body{{u"username"_s, username},
                                   {u"senderId"_s, senderId.isEmpty() ? u"Quellora"_s : senderId},
                                   {u"recipient"_s, batch.join(u',')},
                                   {u"message"_s, message}};
            const ProviderReply reply = exchangeWithProvider(
                providerRequest(url, "application/json",
                                {{"apikey", apiKey.toUtf8()}, {"Accept", "application/json"}}),
                compactJson(body), true, session);
            // Asked before anything else, because delivered() is false for an ended session too
            // and the batch would otherwise be logged as failed.
            if (reply.sessionEnded) return refuseSend(error, reply.failure);
            // A time-out is not delivered() either, so it has to be caught before the general
            // failure to get its own status and text.
            if (reply.timedOut) {
                logSmsNotices(batch, u"FAILED_TIMEOUT"_s);
                return refuseSend(error, u"Network timeout communicating with SMS API."_s);
            }
            if (!reply.delivered()) {
                logSmsNotices(batch, u"FAILED"_s);
                return refuseSend(error, u"SMS API HTTP %1 error: %2"_s.arg(QString::number(reply.status),
                                                                            quotedBody(reply, config)));
            }
            logSmsNotices(batch, u"SENT"_s);
            sent += int(batch.size());
            database->logAudit(u"COMM_SMS_SENT"_s,
                               u"SMS dispatched to %1 recipients via %2 (HTTP %3)"_s.arg(batch.size())
                                   .arg(provider)
                                   .arg(reply.status));
        }
        // A failed batch has already returned and numbers is not empty, so sent equals
        // numbers.size() here.
        if (sentCount) *sentCount = sent;
        return sent >= 1;
    }

    if (provider == "africastalking"_L1) {
        // All numbers travel in one form field, separated by commas; formEncoded escapes the "+"
        // signs in them.
        QList<QPair<QString, QString>> fields{
            {u"username"_s, username}, {u"to"_s, numbers.join(u',')}, {u"message"_s, message}};
        // The field is left out altogether when no sender id is set, not sent empty.
        if (!senderId.isEmpty()) fields.append({u"from"_s, senderId});
        const ProviderReply reply = exchangeWithProvider(
            providerRequest(endpointOr(config, ProviderHost::AfricasTalkingApi, u"/version1/messaging"_s),
                            "application/x-www-form-urlencoded",
                            {{"apiKey", apiKey.toUtf8()}, {"Accept", "application/json"}}),
            formEncoded(fields), true, session);
        if (reply.sessionEnded) return refuseSend(error, reply.failure);
        // A time-out is handled here as well: quotedBody then gives the failure text in place of a
        // body.
        if (!reply.delivered()) {
            logSmsNotices(numbers, u"FAILED"_s);
            return refuseSend(error, u"Africa's Talking API HTTP %1: %2"_s.arg(QString::number(reply.status),
                                                                               quotedBody(reply, config)));
        }
        // One HTTP status answers for the whole list, so all numbers get the same notice.
        logSmsNotices(numbers, u"SENT"_s);
        if (sentCount) *sentCount = int(numbers.size());
        database->logAudit(u"COMM_SMS_SENT"_s,
                           u"Africa's Talking SMS sent to %1 recipients"_s.arg(numbers.size()));
        return true;
    }

    if (provider == "twilio"_L1) {
        // The API key serves as the password when no separate secret is entered. This branch does
        // not read sms_endpoint; its URL always comes from providerUrl.
        const QString secret = config.sms_api_secret.trimmed();
        const QString password = secret.isEmpty() ? apiKey : secret;
        // The account id is the school's entry: as one path segment it cannot move the
        // request to another of the provider's operations.
        const QString url =
            providerUrl(ProviderHost::TwilioApi, u"/2010-04-01/Accounts/%1/Messages.json"_s.arg(
                                                     QString::fromLatin1(QUrl::toPercentEncoding(username))));
        const QByteArray authorization = "Basic " + u"%1:%2"_s.arg(username, password).toUtf8().toBase64();
        int sent = 0;
        // One request for each number, and a failure does not stop the rest: with three numbers
        // and the second refused, the notices read SENT, FAILED, SENT, the count is 2 and the
        // result is true. The reply bodies are not kept because nothing here quotes them.
        for (const QString &number : numbers) {
            const ProviderReply reply = exchangeWithProvider(
                providerRequest(url, "application/x-www-form-urlencoded", {{"Authorization", authorization}}),
                formEncoded({{u"To"_s, number}, {u"From"_s, senderId}, {u"Body"_s, message}}), false,
                session);
            if (reply.sessionEnded) return refuseSend(error, reply.failure);
            logSmsNotices({number}, reply.delivered() ? u"SENT"_s : u"FAILED"_s);
            if (reply.delivered()) ++sent;
        }
        if (sentCount) *sentCount = sent;
        return sent != 0;
    }

    if (provider == "termii"_L1 || provider == "msg91"_L1) {
        const bool termii = provider == "termii"_L1;
        const QString url = termii ? endpointOr(config, ProviderHost::TermiiApi, u"/api/sms/send"_s)
                                   : endpointOr(config, ProviderHost::Msg91Api, u"/api/v5/flow/"_s);
        QJsonObject body;
        QList<QPair<QByteArray, QByteArray>> headers;
        // The two providers share the exchange but not the format: Termii takes the numbers as a
        // JSON array and the key inside the body, Msg91 takes the numbers joined by commas and the
        // key in a header.
        if (termii) {
            body = QJsonObject{{u"to"_s, QJsonArray::fromStringList(numbers)},
                               {u"from"_s, senderId},
                               {u"sms"_s, message},
                               {u"type"_s, u"plain"_s},
                               {u"channel"_s, u"generic"_s},
                               {u"api_key"_s, apiKey}};
        } else {
            body = QJsonObject{
                {u"sender"_s, senderId}, {u"mobiles"_s, numbers.join(u',')}, {u"message"_s, message}};
            headers.append({"authkey", apiKey.toUtf8()});
        }
        const ProviderReply reply = exchangeWithProvider(providerRequest(url, "application/json", headers),
                                                         compactJson(body), true, session);
        if (reply.sessionEnded) return refuseSend(error, reply.failure);
        if (!reply.delivered()) {
            logSmsNotices(numbers, u"FAILED"_s);
            return refuseSend(error, u"%1 SMS HTTP %2: %3"_s.arg(provider, QString::number(reply.status),
                                                                 quotedBody(reply, config)));
        }
        logSmsNotices(numbers, u"SENT"_s);
        if (sentCount) *sentCount = int(numbers.size());
        return true;
    }

    // The name is quoted as entered, not in the lower-case form used for the comparisons. No
    // notice is logged for the numbers.
    return refuseSend(error, u"Unsupported SMS provider '%1'."_s.arg(config.sms_provider));
}

} // namespace quellora
