#pragma once

#include <QString>

namespace quellora {

// Literal addresses of this machine's loopback only: 127.0.0.0/8 and ::1. A host name never
// counts, "localhost" included: where it leads is the resolver's choice, not the caller's.
bool isLoopbackHost(const QString &host);

// While it is on, the program reaches loopback peers only: any other host stops the program
// before a byte goes out. The test runner turns it on for every test through the environment
// (QUELLORA_LOOPBACK_ONLY=1), so a peer that a test forgot to point at its fake ends that test
// loudly instead of reaching a provider, a printer or a terminal on a real network.
bool loopbackOnly();
void setLoopbackOnly(bool on);

// The check every outgoing connection passes before it starts; `who` names the caller in the
// message ("Messaging", "Device").
void requireLoopbackPeer(const QString &host, const char *who);

} // namespace quellora
