target_sources(quellora_documents PRIVATE
    kit/DocumentKit.h
    kit/DocumentKit.cpp
    kit/SchoolProfile.h
    kit/SchoolProfile.cpp
    kit/PdfOutput.h
    kit/PdfOutput.cpp
    kit/RegisterPage.h
    kit/RegisterPage.cpp)
