/*
 * Keeps one process-wide switch, settled by the first question or by an explicit set, and stops
 * the program when a host that is not a literal loopback address is about to be reached while it
 * is on.
 */
#include "core/util/LoopbackGuard.h"

#include <QHostAddress>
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
    // Empty means undecided: the environment is read once at most, and not after setLoopbackOnly.
    if (!on) on = qEnvironmentVariable("QUELLORA_LOOPBACK_ONLY") == QLatin1String("1");
    return *on;
}

void setLoopbackOnly(bool on) {
    loopbackOnlySwitch() = on;
}

void requireLoopbackPeer(const QString &host, const char *who) {
    // Only the host is named: a URL or header could carry a provider key.
    if (loopbackOnly() && !isLoopbackHost(host))
        qFatal("%s peer \"%s\" refused: only loopback peers may be reached while "
               "QUELLORA_LOOPBACK_ONLY is on",
               who, qUtf8Printable(host));
}

} // namespace quellora
