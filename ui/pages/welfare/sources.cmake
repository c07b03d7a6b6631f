target_sources(quellora_ui PRIVATE
    pages/welfare/CampusWelfarePage.h
    pages/welfare/CampusWelfarePage.cpp
    pages/welfare/WelfareTabKit.h
    pages/welfare/WelfareTabKit.cpp
    pages/welfare/DormitoriesTab.h
    pages/welfare/DormitoriesTab.cpp
    pages/welfare/TransportTab.h
    pages/welfare/TransportTab.cpp
    pages/welfare/SickbayTab.h
    pages/welfare/SickbayTab.cpp
    pages/welfare/DisciplineTab.h
    pages/welfare/DisciplineTab.cpp
    pages/welfare/ClubsAssetsTab.h
    pages/welfare/ClubsAssetsTab.cpp
    pages/welfare/PocketMoneyTab.h
    pages/welfare/PocketMoneyTab.cpp)
