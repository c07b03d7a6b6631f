target_sources(quellora_ui PRIVATE
    pages/exams/ExamStudioPage.h
    pages/exams/ExamStudioPage.cpp
    pages/exams/QuestionBankActions.h
    pages/exams/QuestionBankActions.cpp)
