/*
 * Picks the IPv4 address by which other devices on the local network can reach this machine, by
 * copying Qt's interface list into plain records and scanning them in order.
 */
#include "services/portal/PortalAddress.h"

#include "services/portal/SchoolLanServer.h"

#include <QNetworkInterface>

namespace quellora {

QList<LanInterfaceInfo> systemLanInterfaces() {
    QList<LanInterfaceInfo> list;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        LanInterfaceInfo info;
        info.up = flags.testFlag(QNetworkInterface::IsUp);
        info.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
        info.running = flags.testFlag(QNetworkInterface::IsRunning);
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries)
            info.addresses << entry.ip();
        list << info;
    }
    return list;
}

QString lanIPv4Address(const QList<LanInterfaceInfo> &interfaces) {
    for (const LanInterfaceInfo &interface : interfaces) {
        if (!interface.up || interface.loopback) continue;
        for (const QHostAddress &address : interface.addresses) {
            // An interface can list IPv6 entries ahead of its IPv4 one, so the scan goes on
            // instead of giving up on the interface.
            if (address.protocol() != QAbstractSocket::IPv4Protocol) continue;
            const QString text = address.toString();
            if (text.startsWith(QLatin1String("169.254."))) continue;
            return text;
        }
    }
    // Also reached for an empty list, so callers never get an empty string, but only this machine
    // can open it.
    return QStringLiteral("127.0.0.1");
}

QString lanIPv4Address() {
    return lanIPv4Address(systemLanInterfaces());
}

} // namespace quellora
