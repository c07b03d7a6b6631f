#pragma once

#include "services/messaging/ProviderHosts.h"

#include <QString>

namespace quellora {

// Sample addresses of a sample school, under a domain reserved for examples, so that a
// school that never fills them in mails nobody real.
inline constexpr char kSampleSenderEmail[] = "info@school.example.com";
inline constexpr char kSampleReplyToEmail[] = "bursar@school.example.com";

// The school's messaging gateway settings. Each field but region_code is stored under the
// settings key of its own name; the five keys and passwords are stored encrypted and held
// here in the clear. A default record holds the defaults of a school that set nothing,
// with the provider hosts of the moment it is made.
struct GatewayConfig {
    QString email_provider = QStringLiteral("mspace");
    QString email_delivery_mode = QStringLiteral("json_api"); // or "smtp"
    QString email_api_url = defaultEmailApiUrl();
    QString email_api_key;
    QString smtp_host = defaultSmtpHost();
    int smtp_port = 465;
    bool smtp_ssl = true;
    QString smtp_username;
    QString smtp_password;
    QString sender_email = QLatin1String(kSampleSenderEmail);
    QString sender_name = QStringLiteral("School Administration");
    QString reply_to_email = QLatin1String(kSampleReplyToEmail);
    QString sms_provider = QStringLiteral("mspace");
    QString sms_endpoint = defaultSmsEndpoint();
    QString sms_api_key;
    QString sms_api_secret;
    QString sms_username;
    QString sms_sender_id = QStringLiteral("Quellora");
    QString whatsapp_provider = QStringLiteral("mspace");
    QString whatsapp_endpoint = defaultWhatsAppEndpoint();
    QString whatsapp_api_key;
    QString whatsapp_username;
    QString whatsapp_sender_phone;
    QString whatsapp_phone_number_id;
    // The detected country when loaded; never stored.
    QString region_code = QStringLiteral("KE");

    bool operator==(const GatewayConfig &) const = default;
};

// Whether a send by SMS or by WhatsApp goes to its provider: without its credentials a message is
// queued in the message log, and nothing goes out.
inline bool smsCredentialsSet(const GatewayConfig &config) {
    const bool needsUsername =
        config.sms_provider != QLatin1String("termii") && config.sms_provider != QLatin1String("msg91");
    return !config.sms_api_key.trimmed().isEmpty() &&
           (!config.sms_username.trimmed().isEmpty() || !needsUsername);
}
inline bool whatsAppCredentialsSet(const GatewayConfig &config) {
    return !config.whatsapp_api_key.isEmpty();
}

} // namespace quellora
