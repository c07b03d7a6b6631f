target_sources(quellora_core PRIVATE
    backup/BackupSteps.h
    backup/BackupRestore.cpp
    backup/PeriodClose.h
    backup/PeriodClosing.cpp)
