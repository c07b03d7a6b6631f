target_sources(quellora_core PRIVATE
    audit/AuditLogRecord.h
    audit/AuditTrail.h
    audit/AuditTrail.cpp)
