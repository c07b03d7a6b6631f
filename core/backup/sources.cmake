target_sources(quellora_core PRIVATE
    backup/BackupCounts.h
    backup/BackupCounts.cpp
    backup/BackupSteps.h
    backup/BackupTarget.h
    backup/BackupRestore.cpp
    backup/LongWork.h
    backup/LongWork.cpp
    backup/PeriodClose.h
    backup/PeriodClosing.cpp
    backup/SafetyClaims.h
    backup/SafetyClaims.cpp
    backup/SandboxChanges.h
    backup/SandboxChanges.cpp)
