target_sources(quellora_ui PRIVATE
    pages/students/StudentsPage.h
    pages/students/StudentsPage.cpp)
