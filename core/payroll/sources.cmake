target_sources(quellora_core PRIVATE
    payroll/PayrollCsv.h
    payroll/PayrollCsv.cpp
    payroll/PayrollRecords.h
    payroll/PayrollRules.h
    payroll/PayrollRules.cpp
    payroll/PayrollStore.h
    payroll/PayrollStore.cpp)
