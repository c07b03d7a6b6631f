target_sources(quellora_ui PRIVATE
    pages/reports/ReportStudioPage.h
    pages/reports/ReportStudioPage.cpp)
