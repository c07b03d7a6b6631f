target_sources(quellora_documents PRIVATE
    circulars/EndOfTermCircular.h
    circulars/EndOfTermCircular.cpp)
