target_sources(quellora_core PRIVATE
    util/Money.h
    util/Money.cpp)
