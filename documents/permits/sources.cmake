target_sources(quellora_documents PRIVATE
    permits/ExamPermit.h
    permits/ExamPermit.cpp)
