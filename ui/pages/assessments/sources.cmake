target_sources(quellora_ui PRIVATE
    pages/assessments/AssessmentsPage.h
    pages/assessments/AssessmentsPage.cpp
    pages/assessments/AssessmentTools.h
    pages/assessments/AssessmentTools.cpp
    pages/assessments/BroadsheetDialog.h
    pages/assessments/BroadsheetDialog.cpp
    pages/assessments/BroadsheetPrint.h
    pages/assessments/BroadsheetPrint.cpp
    pages/assessments/BroadsheetTableModel.h
    pages/assessments/BroadsheetTableModel.cpp
    pages/assessments/MarkDialog.h
    pages/assessments/MarkDialog.cpp
    pages/assessments/MarksheetFiles.cpp
    pages/assessments/ProjectBrowser.h
    pages/assessments/ProjectBrowser.cpp
    pages/assessments/ResultSlipsDialog.h
    pages/assessments/ResultSlipsDialog.cpp
    pages/assessments/WeightedDialog.h
    pages/assessments/WeightedDialog.cpp)
# The class broadsheet prints through a print preview.
target_link_libraries(quellora_ui PUBLIC Qt6::PrintSupport)
