#pragma once

#include <QString>

class QAbstractSocket;
class QSslSocket;

namespace quellora {

// Literal addresses of this machine's loopback only: 127.0.0.0/8 and ::1. A host name never
// counts, "localhost" included: where it leads is the resolver's choice, not the caller's.
bool isLoopbackHost(const QString &host);

// While it is on, the gateways reach loopback peers only: any other host stops the program
// before a byte goes out. The test runner turns it on for every test through the environment
// (QUELLORA_LOOPBACK_ONLY=1), so a provider host that a test forgot to point at its fake ends
// that test loudly instead of reaching the provider.
bool loopbackOnly();
void setLoopbackOnly(bool on);

// The check that every request and connection of the gateways passes before it starts.
void requirePermittedPeer(const QString &host);

// The gateways' own sockets (SMTP, connection tests) connect through these, never directly.
void connectToPeer(QAbstractSocket &socket, const QString &host, quint16 port);
void connectToPeerEncrypted(QSslSocket &socket, const QString &host, quint16 port);

} // namespace quellora
