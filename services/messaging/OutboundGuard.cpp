/*
 * Puts requireLoopbackPeer in front of both ways of opening a gateway socket, plain and encrypted,
 * so the host is checked before the connect call starts its lookup.
 */
#include "services/messaging/OutboundGuard.h"

#include <QSslSocket>

namespace quellora {

void requirePermittedPeer(const QString &host) {
    requireLoopbackPeer(host, "Messaging");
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
