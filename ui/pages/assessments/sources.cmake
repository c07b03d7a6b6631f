target_sources(quellora_ui PRIVATE
    pages/assessments/AssessmentsPage.h
    pages/assessments/AssessmentsPage.cpp
    pages/assessments/AssessmentTableModel.h
    pages/assessments/AssessmentTableModel.cpp
    pages/assessments/AssessmentTools.h
    pages/assessments/AssessmentTools.cpp
    pages/assessments/BroadsheetDialog.h
    pages/assessments/BroadsheetDialog.cpp
    pages/assessments/BroadsheetPrint.h
    pages/assessments/BroadsheetPrint.cpp
    pages/assessments/BroadsheetTableModel.h
    pages/assessments/BroadsheetTableModel.cpp
    pages/assessments/CbcProjectDialogs.cpp
    pages/assessments/CbcProjectTableModel.h
    pages/assessments/CbcProjectTableModel.cpp
    pages/assessments/MarkDialogs.cpp
    pages/assessments/MarksheetFiles.cpp)
# The class broadsheet prints through a print preview.
target_link_libraries(quellora_ui PUBLIC Qt6::PrintSupport)
