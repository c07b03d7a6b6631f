target_sources(quellora_core PRIVATE
    learners/LearnerRecords.h
    learners/FeeLock.h
    learners/FeeLock.cpp
    learners/TeacherScopes.h
    learners/TeacherScopes.cpp
    learners/ClassCells.h
    learners/ClassCells.cpp
    learners/LearnerFileLayout.h
    learners/LearnerFileLayout.cpp
    learners/LearnerRows.h
    learners/LearnerRows.cpp
    learners/LearnerImportRun.h
    learners/LearnerImportRun.cpp
    learners/StudentStore.h
    learners/StudentStore.cpp)
