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

} // namespace quellora
