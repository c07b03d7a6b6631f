target_sources(quellora_core PRIVATE
    staff/StaffRecords.h)
