target_sources(quellora_ui PRIVATE
    pages/exams/ExamStudioPage.h
    pages/exams/ExamStudioPage.cpp)
