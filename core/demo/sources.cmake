target_sources(quellora_core PRIVATE
    demo/DemoPeople.h
    demo/DemoReferenceSeeders.h
    demo/DemoReferenceSeeders.cpp
    demo/DemoSeed.h
    demo/DemoSchoolSeed.cpp
    demo/DemoOperationsSeed.cpp)
