#pragma once

// The audit chain's verdict as a test asks it: a trail that could not be read is no intact one.

#include "core/audit/AuditLogRecord.h"
#include "core/database/DatabaseManager.h"

namespace quellora::test {

inline bool auditChainIntact() {
    const Fetched<ChainCheck> check = DatabaseManager::instance()->verifyAuditChain();
    return check.ok() && check.value().intact;
}

} // namespace quellora::test
