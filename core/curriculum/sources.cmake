target_sources(quellora_core PRIVATE
    curriculum/CurriculumDefinition.h
    curriculum/CurriculumRegistry.h
    curriculum/CurriculumRegistry.cpp
    curriculum/CbcRubric.h
    curriculum/CbcRubric.cpp
    curriculum/catalogue/Catalogue.h
    curriculum/catalogue/KenyanCbc.cpp
    curriculum/catalogue/Kenyan844.cpp
    curriculum/catalogue/BritishCambridge.cpp
    curriculum/catalogue/IbInternational.cpp
    curriculum/catalogue/AmericanK12.cpp
    curriculum/catalogue/IndianCbse.cpp
    curriculum/catalogue/FrenchBac.cpp
    curriculum/catalogue/WaecWestAfrica.cpp
    curriculum/catalogue/Generic.cpp)
