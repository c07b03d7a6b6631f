target_sources(quellora_ui PRIVATE
    pages/finance/FinancePage.h
    pages/finance/FinancePage.cpp
    pages/finance/ExpensesTab.h
    pages/finance/ExpensesTab.cpp
    pages/finance/FeeCollectionTab.h
    pages/finance/FeeCollectionTab.cpp
    pages/finance/FeePaymentForm.h
    pages/finance/FeePaymentForm.cpp
    pages/finance/SchoolStoreTab.h
    pages/finance/SchoolStoreTab.cpp
    pages/finance/StoreForms.h
    pages/finance/StoreForms.cpp)
