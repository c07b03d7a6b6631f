target_sources(quellora_services PRIVATE
    exams/ExamPaper.h
    exams/ExamPaper.cpp
    exams/QuestionBank.h
    exams/QuestionBank.cpp
    exams/AiProviderProfile.h
    exams/ExamAnalyzerEngine.h
    exams/ExamAnalyzerEngine.cpp
    exams/AiKeySettings.cpp
    exams/ExamAnalysis.h
    exams/CohortAnalysis.cpp
    exams/CurriculumQuestionBank.h
    exams/CurriculumQuestionBank.cpp
    exams/AiQuestionService.h
    exams/AiQuestionService.cpp
    exams/ExamPaperGenerator.cpp)
