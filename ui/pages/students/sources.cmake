target_sources(quellora_ui PRIVATE
    pages/students/LearnerFiles.h
    pages/students/LearnerFiles.cpp
    pages/students/SeniorPathwayDialog.h
    pages/students/SeniorPathwayDialog.cpp
    pages/students/StudentImportDialog.h
    pages/students/StudentImportDialog.cpp
    pages/students/StudentProfileDialog.h
    pages/students/StudentProfileDialog.cpp
    pages/students/StudentsPage.h
    pages/students/StudentsPage.cpp)
