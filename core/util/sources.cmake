target_sources(quellora_core PRIVATE
    util/Money.h
    util/Money.cpp
    util/Amounts.h
    util/Amounts.cpp
    util/Csv.h
    util/Csv.cpp
    util/Phones.h
    util/Phones.cpp
    util/ImportProgress.h
    util/Clock.h
    util/Clock.cpp
    util/Files.h
    util/Files.cpp
    util/DiskFaults.h
    util/DiskFaults.cpp
    util/LoopbackGuard.h
    util/LoopbackGuard.cpp)
