#pragma once

#include <QString>

namespace quellora {

// One row of audit_logs as the listing returns it.
struct AuditLogRecord {
    int id = 0;
    QString created_at;
    QString actor;
    QString action;
    QString details;
    QString prev_hash;
    QString entry_hash;
};

// The verdict of a walk of the whole chain.
struct ChainCheck {
    // Whether every link and hash holds; when not, brokenId is the first row that breaks it.
    bool intact = false;
    int brokenId = 0;
    // The hashed entries checked, up to and with the broken one.
    int examined = 0;
};

} // namespace quellora
