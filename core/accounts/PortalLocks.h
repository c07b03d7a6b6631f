#pragma once

#include <QString>

namespace quellora {

// The portal counts wrong passwords typed on phones itself, in memory in the process that
// serves it, so that a phone never locks anyone out at the desk. The account operations reach
// that lock through this while a portal has put itself here: the accounts list shows it and
// lifting an account's lock lifts it too. Used on the thread that runs the portal.
class PortalLocks {
public:
    virtual ~PortalLocks() = default;
    virtual bool isLocked(const QString &username) const = 0;
    virtual void lift(const QString &username) = 0;

    // The portal's locks from now on; nullptr when no portal serves in this process.
    static void install(PortalLocks *locks);
    static PortalLocks *installed();
};

} // namespace quellora
