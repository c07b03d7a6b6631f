target_sources(quellora_ui PRIVATE
    pages/exams/ExamStudioPage.h
    pages/exams/ExamStudioPage.cpp
    pages/exams/ExamAnalyzerTab.h
    pages/exams/ExamAnalyzerTab.cpp
    pages/exams/QuestionBankActions.h
    pages/exams/QuestionBankActions.cpp
    pages/exams/ExamStudioKit.h
    pages/exams/ExamStudioKit.cpp
    pages/exams/ExamQuestionEditor.h
    pages/exams/ExamQuestionEditor.cpp
    pages/exams/QuestionPaperBuilderTab.h
    pages/exams/QuestionPaperBuilderTab.cpp
    pages/exams/AiKeyConfigTab.h
    pages/exams/AiKeyConfigTab.cpp)
target_sources(quellora_ui PRIVATE
    pages/exams/ExamPaperPreviewCanvas.h
    pages/exams/ExamPaperPreviewCanvas.cpp
    pages/exams/ExamPaperLatexAction.h
    pages/exams/ExamPaperLatexAction.cpp)
