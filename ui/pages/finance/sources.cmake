target_sources(quellora_ui PRIVATE
    pages/finance/FinancePage.h
    pages/finance/FinancePage.cpp)
