#include "services/portal/SchoolLanServer.h"

#include "core/database/DatabaseManager.h"
#include "core/security/Crypto.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace quellora {

QString lanIPv4Address() {
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            const QHostAddress address = entry.ip();
            if (address.protocol() != QAbstractSocket::IPv4Protocol) continue;
            const QString text = address.toString();
            if (text.startsWith(QLatin1String("169.254."))) continue;
            return text;
        }
    }
    return QStringLiteral("127.0.0.1");
}

SchoolLanServer *SchoolLanServer::instance() {
    static SchoolLanServer *server = new SchoolLanServer;
    return server;
}

QString SchoolLanServer::portalUrl() const {
    return QStringLiteral("http://%1:%2/").arg(lanIPv4Address()).arg(m_port);
}

QString SchoolLanServer::pairingToken() {
    if (!m_pairingToken.isEmpty()) return m_pairingToken;
    DatabaseManager *db = DatabaseManager::instance();
    // A code stored on another machine cannot be decrypted here and reads as empty, so a
    // copied database gets a code of its own rather than one the staff never saw.
    QString token = db->getSecretSetting(QStringLiteral("lan_pairing_token"));
    if (token.trimmed().size() < 12) {
        token = randomHex(8).toUpper();
        db->setSecretSetting(QStringLiteral("lan_pairing_token"), token);
    }
    m_pairingToken = token;
    return m_pairingToken;
}

QImage SchoolLanServer::portalQrImage(int side) const {
    Q_UNUSED(side);
    // No QR encoder is part of the program yet; callers show the address as text instead.
    return QImage();
}

} // namespace quellora
