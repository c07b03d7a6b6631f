target_sources(quellora_documents PRIVATE
    codes/QrCode.h
    codes/QrCode.cpp
    codes/Code128.h
    codes/Code128.cpp)
