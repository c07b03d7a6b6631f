target_sources(quellora_documents PRIVATE
    welfare/SummonsLetter.h
    welfare/SummonsLetter.cpp)
