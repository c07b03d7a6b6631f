target_sources(quellora_core PRIVATE
    finance/FinanceRecords.h
    finance/NarrowedList.h
    finance/PaymentChannel.h
    finance/LedgerRecorder.h
    finance/LedgerRecorder.cpp
    finance/FeeLedgerStore.h
    finance/FeeLedgerStore.cpp
    finance/FeeBillingStore.h
    finance/FeeBillingStore.cpp
    finance/MpesaStatement.h
    finance/MpesaStatement.cpp
    finance/MpesaStore.h
    finance/MpesaStore.cpp)
target_sources(quellora_core PRIVATE
    finance/ExpenseRecords.h
    finance/ExpenseStore.h
    finance/ExpenseStore.cpp
    finance/Cashbook.h
    finance/Cashbook.cpp)
