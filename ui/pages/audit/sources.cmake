target_sources(quellora_ui PRIVATE
    pages/audit/AuditTrailPage.h
    pages/audit/AuditTrailPage.cpp)
