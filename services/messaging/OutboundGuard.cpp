#include "services/messaging/OutboundGuard.h"

#include <QHostAddress>
#include <QSslSocket>
#include <QtGlobal>

#include <optional>

namespace quellora {

namespace {

std::optional<bool> &loopbackOnlySwitch() {
    static std::optional<bool> on;
    return on;
}

} // namespace

bool isLoopbackHost(const QString &host) {
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

bool loopbackOnly() {
    std::optional<bool> &on = loopbackOnlySwitch();
    if (!on) on = qEnvironmentVariable("QUELLORA_LOOPBACK_ONLY") == QLatin1String("1");
    return *on;
}

void setLoopbackOnly(bool on) {
    loopbackOnlySwitch() = on;
}

void requirePermittedPeer(const QString &host) {
    // Only the host is named: a URL or header could carry a provider key.
    if (loopbackOnly() && !isLoopbackHost(host))
        qFatal("Messaging peer \"%s\" refused: only loopback peers may be reached while "
               "QUELLORA_LOOPBACK_ONLY is on",
               qUtf8Printable(host));
}

void connectToPeer(QAbstractSocket &socket, const QString &host, quint16 port) {
    requirePermittedPeer(host);
    socket.connectToHost(host, port);
}

void connectToPeerEncrypted(QSslSocket &socket, const QString &host, quint16 port) {
    requirePermittedPeer(host);
    socket.connectToHostEncrypted(host, port);
}

} // namespace quellora
