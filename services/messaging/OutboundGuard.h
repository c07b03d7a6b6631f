#pragma once

#include "core/util/LoopbackGuard.h"

#include <QString>

class QAbstractSocket;
class QSslSocket;

namespace quellora {

// The check that every request and connection of the gateways passes before it starts.
void requirePermittedPeer(const QString &host);

// The gateways' own sockets (SMTP, connection tests) connect through these, never directly.
void connectToPeer(QAbstractSocket &socket, const QString &host, quint16 port);
void connectToPeerEncrypted(QSslSocket &socket, const QString &host, quint16 port);

} // namespace quellora
