target_sources(quellora_ui PRIVATE
    pages/reports/ReportDocumentTexts.h
    pages/reports/ReportStudioOutputs.h
    pages/reports/ReportStudioOutputs.cpp
    pages/reports/ReportStudioPage.h
    pages/reports/ReportStudioPage.cpp
    pages/reports/StudioDocumentRules.h)
