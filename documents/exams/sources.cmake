target_sources(quellora_documents PRIVATE
    exams/ExamPaperDocument.h
    exams/ExamPaperDocument.cpp
    exams/ExamAnalysisReport.h
    exams/ExamAnalysisReport.cpp)
