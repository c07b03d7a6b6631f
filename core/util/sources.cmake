target_sources(quellora_core PRIVATE
    util/Money.h
    util/Money.cpp
    util/CsvReader.h
    util/CsvReader.cpp)
