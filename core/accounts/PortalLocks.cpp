#include "core/accounts/PortalLocks.h"

#include <atomic>

namespace quellora {

namespace {

std::atomic<PortalLocks *> g_installed{nullptr};

} // namespace

void PortalLocks::install(PortalLocks *locks) {
    g_installed.store(locks);
}

PortalLocks *PortalLocks::installed() {
    return g_installed.load();
}

} // namespace quellora
