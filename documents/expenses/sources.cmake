target_sources(quellora_documents PRIVATE
    expenses/PaymentVoucher.h
    expenses/PaymentVoucher.cpp
    expenses/CashbookReport.h
    expenses/CashbookReport.cpp)
