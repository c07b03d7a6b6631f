target_sources(quellora_core PRIVATE
    database/DatabaseManager.h
    database/DatabaseManager.cpp
    database/DataStore.h
    database/AuditedChange.h
    database/AuditedChange.cpp
    database/SqlQuery.h
    database/SqlQuery.cpp
    database/TransactionGuard.h
    database/TransactionGuard.cpp
    database/SqliteHandle.h
    database/SqliteHandle.cpp
    database/SettingsStore.h
    database/SettingsStore.cpp
    database/Schema.h
    database/Schema.cpp
    database/DataHelpers.h
    database/DataHelpers.cpp)
