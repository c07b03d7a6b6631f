#pragma once

#include "services/messaging/ProviderInfo.h"

#include <QList>
#include <QObject>
#include <QString>

namespace quellora {

// All outgoing SMS, WhatsApp and e-mail of the school go through this one object. One per
// process, GUI thread only.
class CommunicationGatewayManager : public QObject {
    Q_OBJECT

public:
    static CommunicationGatewayManager *instance();

    // --- provider catalogues for the settings page, in the order it lists them. An empty
    // country means the detected one; only the recommended flags depend on it.
    QList<ProviderInfo> smsProviderCatalogue(const QString &country) const;
    QList<ProviderInfo> whatsAppProviderCatalogue(const QString &country) const;
    QList<ProviderInfo> emailProviderCatalogue() const;

    // --- the school's country, from its curriculum, county and phone; "KE" when nothing
    // tells. One of "KE", "NG", "GH", "GB", "US", "IN" and "FR".
    QString detectCountryProfile() const;
    // Provider ids for a country code ("TZ", "UG", "RW", "CA" and "EU" are known too); an
    // empty code means the detected country.
    QString recommendedSmsProvider(const QString &country) const;
    QString recommendedWhatsAppProvider(const QString &country) const;

private:
    CommunicationGatewayManager() = default;
};

} // namespace quellora
