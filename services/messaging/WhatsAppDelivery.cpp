/*
 * Sends one WhatsApp text to a list of phone numbers, one provider request per number, in one of
 * three request forms. The stored gateway settings choose the form, the URL and the headers once
 * per send; the loop then builds a body for each number and records how it went. Without
 * credentials nothing is sent: each number is logged as queued and the send is refused. A failed
 * number does not stop the others, but an ended session stops the whole send.
 */
#include "core/database/DatabaseManager.h"
#include "services/messaging/CommunicationGatewayManager.h"
#include "services/messaging/CommunicationLog.h"
#include "services/messaging/ProviderExchange.h"
#include "services/messaging/ProviderHosts.h"

#include <QJsonObject>
#include <QUrl>

namespace quellora {

using namespace Qt::StringLiterals;

namespace {

// Picks both the request headers and the body layout, so a new form needs a case in each of the
// two switches of sendWhatsApp.
enum class WhatsAppForm { Mspace, MetaCloud, GenericJson };

// An endpoint that already names an action is used as it stands, so a school can choose its own;
// otherwise the send action is appended.
QString mspaceUrl(const GatewayConfig &config) {
    if (config.whatsapp_endpoint.isEmpty())
        return providerUrl(ProviderHost::MspaceWhatsAppApi, u"/newSMS/WhatsAppAPI"_s) + "?action=send"_L1;
    if (config.whatsapp_endpoint.contains("action="_L1)) return config.whatsapp_endpoint;
    return config.whatsapp_endpoint + "?action=send"_L1;
}

QString metaCloudUrl(const GatewayConfig &config) {
    // Without a stored id the path becomes /v19.0/ME/messages.
    const QString id = config.whatsapp_phone_number_id.isEmpty() ? u"ME"_s : config.whatsapp_phone_number_id;
    // The school's entry stays one path segment of the Cloud API's messages operation.
    return providerUrl(ProviderHost::MetaGraphApi,
                       u"/v19.0/%1/messages"_s.arg(QString::fromLatin1(QUrl::toPercentEncoding(id))));
}

} // namespace

bool CommunicationGatewayManager::sendSingleWhatsApp(const QString &phone, const QString &message,
                                                     QString *error) {
    return sendWhatsApp({phone}, message, nullptr, error);
}

// True means at least one number was delivered, not all of them: with three numbers and one
// failure it returns true and sentCount is 2. A caller that needs full delivery must compare the
// count.
bool CommunicationGatewayManager::sendWhatsApp(const QStringList &recipients, const QString &message,
                                               int *sentCount, QString *error) {
    // Trimming serves only this test; the message goes out with its blanks as given.
    if (recipients.isEmpty() || message.trimmed().isEmpty())
        return refuseSend(error, u"Recipient list or WhatsApp message content is empty."_s);
    // The loops below run over this list and not over recipients, so sentCount counts its entries
    // and may be lower than the number of recipients passed in.
    const QStringList numbers = distinctPhoneNumbers(recipients);
    if (numbers.isEmpty()) return refuseSend(error, u"No valid phone numbers found for WhatsApp dispatch."_s);
    if (!settingsHeld(error)) return false;

    // A copy, so the URL, headers and bodies of one send agree even if m_config changes while
    // requests are under way.
    const GatewayConfig config = m_config;
    // Every request of the send asks the session the send began under.
    const DeskSessionMark session;
    DatabaseManager *database = DatabaseManager::instance();
    if (!whatsAppCredentialsSet(config)) {
        // Each number gets its own notice and audit entry, so three numbers leave three of both,
        // while the caller still sees a refusal and a count of 0.
        for (const QString &number : numbers) {
            database->logParentNotice(
                whatsAppNotice(number, message, u"QUEUED_AWAITING_CONFIG"_s, gatewayTimeStamp()));
            database->logAudit(
                u"COMM_WHATSAPP_QUEUED"_s,
                u"WhatsApp to %1 queued (waiting WhatsApp credentials in Settings)"_s.arg(number));
        }
        if (sentCount) *sentCount = 0;
        return refuseSend(
            error,
            u"WhatsApp credentials not configured yet. Configure credentials in Settings -> Gateways."_s);
    }

    const WhatsAppNoticeLog logWhatsAppNotice(message, gatewayTimeStamp(), database);
    // Any provider name other than the two compared below, exact in letter case, means the generic
    // form. That form has no default address, so it alone is refused when the endpoint is blank.
    WhatsAppForm form = WhatsAppForm::GenericJson;
    if (config.whatsapp_provider == "mspace"_L1) {
        form = WhatsAppForm::Mspace;
    } else if (config.whatsapp_provider == "meta_cloud"_L1) {
        form = WhatsAppForm::MetaCloud;
    } else if (config.whatsapp_endpoint.trimmed().isEmpty()) {
        return refuseSend(error, u"Unsupported WhatsApp provider configuration."_s);
    }

    const QByteArray apiKey = config.whatsapp_api_key.trimmed().toUtf8();
    // URL and headers do not depend on the number, so one request serves the whole loop and only
    // the body changes.
    QNetworkRequest request;
    switch (form) {
    case WhatsAppForm::Mspace:
        request = providerRequest(mspaceUrl(config), "application/x-www-form-urlencoded",
                                  {{"X-Api-Key", apiKey},
                                   {"X-Username", config.whatsapp_username.trimmed().toUtf8()},
                                   {"Accept", "application/json"}});
        break;
    case WhatsAppForm::MetaCloud:
        request = providerRequest(metaCloudUrl(config), "application/json",
                                  {{"Authorization", "Bearer " + apiKey}});
        break;
    case WhatsAppForm::GenericJson:
        request = providerRequest(config.whatsapp_endpoint.trimmed(), "application/json",
                                  {{"Authorization", "Bearer " + apiKey}});
        break;
    }

    int sent = 0;
    for (const QString &number : numbers) {
        QByteArray body;
        // The body must match the content type set above for the same form: form fields for
        // Mspace, JSON for the other two.
        switch (form) {
        case WhatsAppForm::Mspace:
            body = formEncoded({{u"to"_s, number}, {u"message"_s, message}});
            break;
        case WhatsAppForm::MetaCloud:
            body = compactJson({{u"messaging_product"_s, u"whatsapp"_s},
                                {u"to"_s, number},
                                {u"type"_s, u"text"_s},
                                {u"text"_s, QJsonObject{{u"body"_s, message}}}});
            break;
        case WhatsAppForm::GenericJson:
            body = compactJson(
                {{u"to"_s, number}, {u"from"_s, config.whatsapp_sender_phone}, {u"message"_s, message}});
            break;
        }
        const ProviderReply reply = exchangeWithProvider(request, body, false, session);
        // Tested before delivered(), so the number in hand is logged neither as sent nor as
        // failed. If the session ends on the third of five numbers, only the first two have
        // notices.
        if (reply.sessionEnded) return refuseSend(error, reply.failure);
        if (!reply.delivered()) {
            logWhatsAppNotice(number, u"FAILED"_s);
            continue;
        }
        logWhatsAppNotice(number, u"SENT"_s);
        ++sent;
        if (form == WhatsAppForm::Mspace)
            database->logAudit(u"COMM_WHATSAPP_SENT"_s, u"MSpace WhatsApp sent to %1"_s.arg(number));
    }
    if (sentCount) *sentCount = sent;
    return sent >= 1;
}

} // namespace quellora
