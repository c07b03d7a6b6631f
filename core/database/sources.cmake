target_sources(quellora_core PRIVATE
    database/DatabaseManager.h
    database/DatabaseManager.cpp
    database/Schema.cpp
    database/Settings.cpp
    database/DataHelpers.h
    database/DataHelpers.cpp
    database/AcademicRecords.h
    database/TeacherScope.cpp
    database/AuditLogRecord.h
    database/Audit.cpp
    database/Clock.h
    database/Clock.cpp
    database/OperationsRecords.h
    database/Users.cpp)
