#pragma once

// For messaging tests: every provider, the fixed hosts included, answers at one loopback
// fake for as long as the object lives, and the loopback guard is on even when the test
// program runs outside the test runner.

#include "services/messaging/OutboundGuard.h"
#include "services/messaging/ProviderHosts.h"

#include <QUrl>

namespace quellora::test {

class LoopbackProviders {
public:
    explicit LoopbackProviders(quint16 port, const QString &scheme = QStringLiteral("http")) {
        setLoopbackOnly(true);
        QUrl origin;
        origin.setScheme(scheme);
        origin.setHost(QStringLiteral("127.0.0.1"));
        origin.setPort(port);
        setProviderHostOverride(origin);
    }
    ~LoopbackProviders() { clearProviderHostOverride(); }
    LoopbackProviders(const LoopbackProviders &) = delete;
    LoopbackProviders &operator=(const LoopbackProviders &) = delete;
};

} // namespace quellora::test
