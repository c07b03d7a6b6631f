#pragma once

#include "core/util/Money.h"

#include <QString>

namespace quellora {

// One payment the school made, as its payment voucher (school_expenses). A cancelled voucher
// stays on record with the status "Cancelled" and no longer counts in the total.
struct ExpenseRecord {
    int id = 0;
    QString voucher_no;
    QString expense_date;
    QString category;
    Money amount;
    QString payee;
    QString payment_mode;
    QString ref_code;
    QString approved_by;
    QString status;
    QString notes;
};

} // namespace quellora

Q_DECLARE_TYPEINFO(quellora::ExpenseRecord, Q_RELOCATABLE_TYPE);
