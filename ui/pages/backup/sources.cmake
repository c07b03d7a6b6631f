target_sources(quellora_ui PRIVATE
    pages/backup/BackupAndPeriodPage.h
    pages/backup/BackupAndPeriodPage.cpp)
