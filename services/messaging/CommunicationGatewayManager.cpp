/*
 * Keeps the school's messaging gateway settings in memory, moves them to and from the settings
 * store, and posts the gateways' HTTP requests. One table pairs each setting key with its kind and
 * its field in the record, and both loading and storing walk that table, so the two directions
 * stay in step. Loading runs on construction and notes the first read failure; while that note
 * stands, a save of the held record must first read the settings again successfully. A new record
 * goes through one transaction and replaces the held one only after the commit.
 */
#include "services/messaging/CommunicationGatewayManager.h"

#include "core/database/DatabaseManager.h"
#include "core/database/TransactionGuard.h"
#include "core/security/MachineKey.h"
#include "services/messaging/OutboundGuard.h"

#include <QNetworkReply>

namespace quellora {

using namespace Qt::StringLiterals;

namespace {

// How a setting travels as text: Plain goes as it is, Secret is stored through the secret setter
// and decrypted on load, Port is a decimal number and Flag is "1" or "0". A new kind needs a
// branch in storedText, storeConfig and loadConfig alike.
enum class Stored { Plain, Secret, Port, Flag };

// One row of the table. A Plain or Secret row must name a member, because storing and loading both
// dereference it without a check.
struct SettingField {
    QLatin1StringView key;
    Stored stored;
    QString GatewayConfig::*text; // null for the port and the flag
};

// In the order they are written.
constexpr SettingField kSettingFields[] = {
    {"email_provider"_L1, Stored::Plain, &GatewayConfig::email_provider},
    {"email_delivery_mode"_L1, Stored::Plain, &GatewayConfig::email_delivery_mode},
    {"email_api_url"_L1, Stored::Plain, &GatewayConfig::email_api_url},
    {"email_api_key"_L1, Stored::Secret, &GatewayConfig::email_api_key},
    {"smtp_host"_L1, Stored::Plain, &GatewayConfig::smtp_host},
    {"smtp_port"_L1, Stored::Port, nullptr},
    {"smtp_ssl"_L1, Stored::Flag, nullptr},
    {"smtp_username"_L1, Stored::Plain, &GatewayConfig::smtp_username},
    {"smtp_password"_L1, Stored::Secret, &GatewayConfig::smtp_password},
    {"sender_email"_L1, Stored::Plain, &GatewayConfig::sender_email},
    {"sender_name"_L1, Stored::Plain, &GatewayConfig::sender_name},
    {"reply_to_email"_L1, Stored::Plain, &GatewayConfig::reply_to_email},
    {"sms_provider"_L1, Stored::Plain, &GatewayConfig::sms_provider},
    {"sms_endpoint"_L1, Stored::Plain, &GatewayConfig::sms_endpoint},
    {"sms_api_key"_L1, Stored::Secret, &GatewayConfig::sms_api_key},
    {"sms_api_secret"_L1, Stored::Secret, &GatewayConfig::sms_api_secret},
    {"sms_username"_L1, Stored::Plain, &GatewayConfig::sms_username},
    {"sms_sender_id"_L1, Stored::Plain, &GatewayConfig::sms_sender_id},
    {"whatsapp_provider"_L1, Stored::Plain, &GatewayConfig::whatsapp_provider},
    {"whatsapp_endpoint"_L1, Stored::Plain, &GatewayConfig::whatsapp_endpoint},
    {"whatsapp_api_key"_L1, Stored::Secret, &GatewayConfig::whatsapp_api_key},
    {"whatsapp_username"_L1, Stored::Plain, &GatewayConfig::whatsapp_username},
    {"whatsapp_sender_phone"_L1, Stored::Plain, &GatewayConfig::whatsapp_sender_phone},
    {"whatsapp_phone_number_id"_L1, Stored::Plain, &GatewayConfig::whatsapp_phone_number_id},
};

constexpr int kDefaultSmtpPort = 465;

// Anything but a whole number from 1 up that fits an int gives the default port.
int parseSmtpPort(const QString &text) {
    // "587" gives 587, while "0", "-25", "25.5" and an empty text all give 465. The ok flag is
    // needed because toInt also returns 0 on failure.
    bool ok = false;
    const int port = text.toInt(&ok, 10);
    return ok && port >= 1 ? port : kDefaultSmtpPort;
}

// Gives the text that loadConfig can read back: port 587 becomes "587" and a set SSL flag becomes
// "1".
QString storedText(const GatewayConfig &config, const SettingField &field) {
    switch (field.stored) {
    case Stored::Port:
        return QString::number(config.smtp_port);
    case Stored::Flag:
        return config.smtp_ssl ? u"1"_s : u"0"_s;
    // Port and Flag have to return before this point: their member pointer is null, and the
    // dereference below would be undefined behaviour.
    case Stored::Plain:
    case Stored::Secret:
        break;
    }
    // The settings column refuses NULL, which an unset text would bind as.
    const QString &text = config.*field.text;
    return text.isNull() ? QString(QLatin1String("")) : text;
}

// Returns false every time, so a failing path can set the reason and leave in one statement;
// callers may pass a null error.
bool refuse(QString *error, const QString &reason) {
    if (error) *error = reason;
    return false;
}

} // namespace

CommunicationGatewayManager::CommunicationGatewayManager() {
    loadConfig();
}

// The first call constructs the manager and therefore reads the settings. If a read fails then,
// the manager still exists, with the failure noted for settingsHeld to act on.
CommunicationGatewayManager *CommunicationGatewayManager::instance() {
    static CommunicationGatewayManager manager;
    return &manager;
}

GatewayConfig CommunicationGatewayManager::config() const {
    return m_config;
}

bool CommunicationGatewayManager::setConfig(const GatewayConfig &config, QString *error) {
    GatewayConfig next = config;
    // The country is detected, not chosen by the caller, so whatever region_code the caller passed
    // is replaced by the held one.
    next.region_code = m_config.region_code;
    // Settings that could not be stored are not put in force: what sends after a failed save
    // is what the school's file holds and the next start would use.
    if (!storeConfig(next, error)) return false;
    m_config = next;
    // Every setting in the table has just been written from this record, so an earlier read
    // failure no longer matters and later saves need not reload.
    m_configReadError.clear();
    return true;
}

bool CommunicationGatewayManager::saveConfig(QString *error) {
    if (!settingsHeld(error)) return false;
    return storeConfig(m_config, error);
}

bool CommunicationGatewayManager::settingsHeld(QString *error) {
    if (m_configReadError.isEmpty()) return true;
    // A failed earlier read may have been temporary, so it is tried once more. loadConfig
    // overwrites the held record and resets the error text, which is why the same test is repeated
    // after it.
    loadConfig();
    if (m_configReadError.isEmpty()) return true;
    return refuse(error, gatewaySettingsUnreadText());
}

QString gatewaySettingsUnreadText() {
    return u"The messaging gateway settings could not be read, so nothing was sent or saved. Please try "
           "again."_s;
}

bool CommunicationGatewayManager::storeConfig(const GatewayConfig &config, QString *error) {
    DatabaseManager *database = DatabaseManager::instance();
    // Opened before the first write so that all the settings share one transaction. Each refusal
    // below returns before commit, so a failure at the tenth key does not leave the first nine
    // stored.
    TransactionGuard transaction(database->database());
    if (!transaction.isOpen())
        return refuse(error, u"Gateway settings not saved: %1"_s.arg(transaction.openError()));
    for (const SettingField &field : kSettingFields) {
        const QString key = field.key;
        const QString value = storedText(config, field);
        if (field.stored == Stored::Secret) {
            QString reason;
            if (!database->setSecretSetting(key, value, &reason))
                return refuse(error, u"Gateway settings not saved (%1): %2"_s.arg(key, reason));
        } else if (!database->setSetting(key, value)) {
            return refuse(error,
                          u"Gateway settings not saved (%1): the database refused the change."_s.arg(key));
        }
    }
    QString reason;
    // A failed commit is a failed save: setConfig then keeps the old record in force.
    if (!transaction.commit(&reason)) return refuse(error, u"Gateway settings not saved: %1"_s.arg(reason));
    return true;
}

void CommunicationGatewayManager::loadConfig() {
    const DatabaseManager *database = DatabaseManager::instance();
    QString unread;
    // A setting that could not be read keeps its default, and the record is held as unread.
    const auto read = [database, &unread](const QString &key, const QString &fallback) {
        const Fetched<QString> value = database->readSetting(key, fallback);
        if (value.ok()) return value.value();
        // Only the first reason is kept; later failures still fall back to their defaults but do
        // not replace it.
        if (unread.isEmpty()) unread = value.why();
        return fallback;
    };
    // The school's own e-mail and name become the fallbacks for sender_email and sender_name, so
    // they must be read before the table is walked. A failure here marks the record as unread too.
    GatewayConfig defaults;
    defaults.sender_email = read(u"school_email"_s, defaults.sender_email);
    defaults.sender_name = read(u"school_name"_s, defaults.sender_name);

    for (const SettingField &field : kSettingFields) {
        const QString key = field.key;
        switch (field.stored) {
        case Stored::Port:
            m_config.smtp_port = parseSmtpPort(read(key, QString::number(kDefaultSmtpPort)));
            break;
        case Stored::Flag:
            // Only the exact text "1" turns SSL on; "0" or "true" turns it off. The fallback is
            // "1", so SSL is on when the setting could not be read.
            m_config.smtp_ssl = read(key, u"1"_s) == "1"_L1;
            break;
        case Stored::Secret:
            m_config.*field.text = decryptSettingValue(read(key, defaults.*field.text));
            break;
        case Stored::Plain:
            m_config.*field.text = read(key, defaults.*field.text);
            break;
        }
    }
    const Fetched<QString> region = detectCountryProfile();
    if (!region.ok() && unread.isEmpty()) unread = region.why();
    // Assigned even when empty, which is how a successful reload clears the failure of an earlier
    // one.
    m_configReadError = unread;
    m_config.region_code = region.ok() ? region.value() : QString();
    // Only the held record takes the recommendation: the stored empty text stays.
    if (m_config.sms_provider.isEmpty()) m_config.sms_provider = recommendedSmsProvider(m_config.region_code);
}

// Takes the request by value, so the attribute set here does not reach the caller's copy. It
// returns without waiting for the answer. The host check comes first, before anything is handed to
// the network.
QNetworkReply *CommunicationGatewayManager::postRequest(QNetworkRequest request, const QByteArray &body) {
    requirePermittedPeer(request.url().host());
    // A provider that answers with a redirect has not taken the message, and following it
    // would hand the key headers to whatever host it names.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return m_network.post(request, body);
}

} // namespace quellora
