#pragma once

#include "core/database/Fetched.h"
#include "services/messaging/GatewayConfig.h"
#include "services/messaging/ProviderInfo.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <QStringList>
#include <functional>

class QNetworkReply;

namespace quellora {

// The refusal of an alert or digest when neither the administrator's nor the school's phone
// is configured.
QString adminPhoneUnconfiguredText();
// The refusal of a digest whose fee totals could not be read.
QString digestTotalsUnreadText();
// The refusal of a digest asked for by a role not shown the school's money.
QString digestMoneyWithheldText();
// The refusal of a digest whose other figures could not be read.
QString digestFiguresUnreadText();
// The refusal of an alert or digest whose phone numbers or school name could not be read.
QString alertSettingsUnreadText();
// The refusal of a send, or of a save of the held record, while the gateway settings could not
// be read.
QString gatewaySettingsUnreadText();

// What became of a digest on one channel: sent to the provider, queued in the message log for want
// of the channel's credentials, or neither (the provider refused, the number or the settings
// could not be used).
enum class DigestWay { Sent, Queued, Failed };
struct DigestDelivery {
    DigestWay whatsApp = DigestWay::Failed;
    DigestWay sms = DigestWay::Failed;
};

// What a connection test reports: whether the gateway answered as it should, and the text
// to show.
using GatewayTestCallback = std::function<void(bool ok, const QString &message)>;

// All outgoing SMS, WhatsApp and e-mail of the school go through this one object. One per
// process, GUI thread only. Its settings are read once, when it is made: a later change of
// the settings table by other code (a restore) reaches it at the next start.
class CommunicationGatewayManager : public QObject {
    Q_OBJECT

public:
    static CommunicationGatewayManager *instance();

    // --- gateway settings
    // A copy of the held record, region_code included.
    GatewayConfig config() const;
    // Takes every field but region_code and stores them; the held record takes them only once
    // they are stored. False, with the reason, when nothing was stored (the held record is then
    // unchanged): a secret that cannot be encrypted on this workstation refuses the whole
    // save, never stored in the clear.
    bool setConfig(const GatewayConfig &config, QString *error = nullptr);
    // Stores the held record's 24 settings in one transaction: all of them or none. Refused
    // while they could not be read: the defaults held then would replace the school's own.
    bool saveConfig(QString *error = nullptr);
    // Reads the 24 settings into the held record and detects the country. A secret that does
    // not decrypt here (another machine's, damaged) reads as empty: that channel is then
    // simply not configured. A setting that could not be read is no channel nobody configured:
    // the record is held as unread, and each send reads the settings again before it goes.
    // The manager runs it once, when it is made; tests run it again after setting up a file.
    void loadConfig();

    // --- provider catalogues for the settings page, in the order it lists them. An empty
    // country means the detected one; only the recommended flags depend on it.
    QList<ProviderInfo> smsProviderCatalogue(const QString &country) const;
    QList<ProviderInfo> whatsAppProviderCatalogue(const QString &country) const;
    QList<ProviderInfo> emailProviderCatalogue() const;

    // --- the school's country, from its curriculum, county and phone; "KE" when nothing
    // tells. One of "KE", "NG", "GH", "GB", "US", "IN" and "FR"; a failure when the county or
    // phone could not be read.
    Fetched<QString> detectCountryProfile() const;
    // Provider ids for a country code ("TZ", "UG", "RW", "CA" and "EU" are known too); an
    // empty code means the detected country.
    QString recommendedSmsProvider(const QString &country) const;
    QString recommendedWhatsAppProvider(const QString &country) const;

    // --- delivery. Each call reads the held settings as they are when it runs, waits for
    // every provider request in a nested event loop (at most the provider time limit each)
    // and logs one parent notice row per recipient with its real outcome. Without
    // credentials nothing goes out: the recipients are logged as queued. Numbers are
    // normalised and repeated ones sent once.
    // SMS through the held provider; the sent count is 0 unless every request succeeded for
    // the batching forms, the number sent for the per-number one.
    bool sendSms(const QStringList &recipients, const QString &message, int *sentCount = nullptr,
                 QString *error = nullptr);
    bool sendSingleSms(const QString &phone, const QString &message, QString *error = nullptr);
    // WhatsApp, one request per number; true when at least one was sent. A failure of every
    // number leaves the error text as it was: the log rows tell which failed.
    bool sendWhatsApp(const QStringList &recipients, const QString &message, int *sentCount = nullptr,
                      QString *error = nullptr);
    bool sendSingleWhatsApp(const QString &phone, const QString &message, QString *error = nullptr);

    // E-mail (an HTML body) through the provider's JSON API or the program's own SMTP client,
    // by the settings; true when at least one address was delivered. Each address is logged
    // with its own outcome.
    bool sendEmail(const QStringList &recipients, const QString &subject, const QString &body,
                   int *sentCount = nullptr, QString *error = nullptr);
    bool sendSingleEmail(const QString &address, const QString &subject, const QString &body,
                         QString *error = nullptr);

    // --- the administrator's phone: admin_notification_phone, else school_phone. Nothing is
    // sent, and the answer is false with a message, when neither holds a number.
    // channel "sms" or "whatsapp" sends by that one; any other text by WhatsApp and then,
    // always, by SMS, whose outcome is the answer.
    bool sendAdminAlert(const QString &category, const QString &body, const QString &channel,
                        QString *error = nullptr);
    // The day's figures by WhatsApp and SMS (the SMS outcome is the answer). digestText receives
    // the composed text before anything is sent, delivery what became of it on each channel. A
    // stored but empty admin_notification_phone does not fall back to school_phone: nothing is
    // sent then. Nor is anything composed or sent when the fee totals could not be read: the
    // answer is false, error says so. The trail says "EXECUTIVE_DIGEST_QUEUED" when neither
    // channel has its credentials, so both only queue the digest.
    bool sendExecutiveDigest(QString *digestText = nullptr, QString *error = nullptr,
                             DigestDelivery *delivery = nullptr);
    // The two halves of sendExecutiveDigest: the composing reads the school's figures and
    // settings only, so it may run on any thread with its own connection; the sending uses the
    // gateways, which are the window's. A refusal of the composing is carried to the sending,
    // which answers it as sendExecutiveDigest does.
    struct ComposedDigest {
        QString text;
        QString recipient;
        QString refusal;
        bool refused = false;
    };
    static ComposedDigest composeExecutiveDigest();
    bool deliverExecutiveDigest(const ComposedDigest &composed, QString *digestText = nullptr,
                                QString *error = nullptr, DigestDelivery *delivery = nullptr);

    // --- connection tests for the settings page: each reports exactly once, through the
    // callback, before it returns. They send nothing but the SMTP test's login, log nothing
    // and test the given settings (the held ones when none are given) without keeping them.
    // The waits block the calling thread, up to the connection time limit.
    void testSmsGateway(const QString &targetPhone, const GatewayTestCallback &callback,
                        const GatewayConfig *configuration = nullptr);
    void testWhatsAppGateway(const QString &targetPhone, const GatewayTestCallback &callback,
                             const GatewayConfig *configuration = nullptr);
    void testEmailGateway(const QString &targetAddress, const GatewayTestCallback &callback,
                          const GatewayConfig *configuration = nullptr);

    // --- the one way out: every HTTP request of the gateways is posted here, never on a
    // network access manager of its own, so the loopback guard sees every host and no
    // provider's redirect is followed. The reply belongs to the manager's network access
    // manager; the caller schedules it for deletion.
    QNetworkReply *postRequest(QNetworkRequest request, const QByteArray &body);

private:
    CommunicationGatewayManager();
    // Writes the 24 settings of the record in one transaction: all of them or none.
    bool storeConfig(const GatewayConfig &config, QString *error);
    // Whether the held record is the school's: one whose settings could not be read is read
    // again; false, with gatewaySettingsUnreadText, when they still cannot be.
    bool settingsHeld(QString *error);

    QNetworkAccessManager m_network;
    GatewayConfig m_config;
    // Why the held record could not be read when it was loaded; empty when it was.
    QString m_configReadError;
};

} // namespace quellora
