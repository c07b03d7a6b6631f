target_sources(quellora_documents PRIVATE
    reportcards/ReportCard.h
    reportcards/ReportCard.cpp
    reportcards/StudentIdCards.h
    reportcards/StudentIdCards.cpp)
