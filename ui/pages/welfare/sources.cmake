target_sources(quellora_ui PRIVATE
    pages/welfare/CampusWelfarePage.h
    pages/welfare/CampusWelfarePage.cpp)
