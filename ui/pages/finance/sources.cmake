target_sources(quellora_ui PRIVATE
    pages/finance/FinancePage.h
    pages/finance/FinancePage.cpp
    pages/finance/FeeCollectionTab.h
    pages/finance/FeeCollectionTab.cpp
    pages/finance/FeePaymentForm.h
    pages/finance/FeePaymentForm.cpp
    pages/finance/FeeArrears.h
    pages/finance/MpesaStatementModel.h
    pages/finance/MpesaStatementModel.cpp
    pages/finance/MpesaReconcileDialog.h
    pages/finance/MpesaReconcileDialog.cpp
    pages/finance/BursarySplitModel.h
    pages/finance/BursarySplitModel.cpp
    pages/finance/BursarySplitDialog.h
    pages/finance/BursarySplitDialog.cpp)
