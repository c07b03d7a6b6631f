target_sources(quellora_documents PRIVATE
    payroll/Payslip.h
    payroll/Payslip.cpp
    payroll/PayrollRegister.h
    payroll/PayrollRegister.cpp)
