#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

namespace quellora {

// What the portal address needs to know of one network interface, so the choice can be made
// over a list the tests write as well as over the machine's own.
struct LanInterfaceInfo {
    bool up = false;
    bool loopback = false;
    // Carried for completeness; a cable briefly out must not change the address staff scanned.
    bool running = false;
    QList<QHostAddress> addresses;
};

// The machine's interfaces in the order the system lists them.
QList<LanInterfaceInfo> systemLanInterfaces();

// The first non-link-local IPv4 address of the first interface that is up and not loopback;
// "127.0.0.1" when none has one.
QString lanIPv4Address(const QList<LanInterfaceInfo> &interfaces);

} // namespace quellora
