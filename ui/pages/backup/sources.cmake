target_sources(quellora_ui PRIVATE
    pages/backup/BackupAndPeriodPage.h
    pages/backup/BackupAndPeriodPage.cpp
    pages/backup/SchoolBackupRestore.h
    pages/backup/SchoolBackupRestore.cpp)
