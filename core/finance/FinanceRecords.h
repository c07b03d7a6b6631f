#pragma once

#include "core/util/Money.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace quellora {

// One payment, invoice or credit note of the fee ledger (fee_transactions). The learner's
// name, admission number and grade are filled by the reader from the register and never
// stored with the row. For votehead and payment_method the writer tells unset (a null text:
// it stores its default) from set but empty (stored empty), so a caller can book to no
// votehead on purpose.
struct FeeTransactionRecord {
    int id = 0;
    QString receipt_no;
    int student_id = 0;
    QString student_name;
    QString admission_no;
    QString grade_level;
    QString tx_type;
    QString votehead;
    QString payment_method;
    QString reference_code;
    Money amount;
    QString term;
    QString academic_year;
    QString tx_date;
    QString recorded_by;
};

// A grade that holds active learners in a term but has no fee line for it there: a billing of
// the term invoices none of them, and whoever bills is told so, with how many they are.
struct UnbilledGrade {
    QString grade;
    int learners = 0;
    bool operator==(const UnbilledGrade &) const = default;
};

// One priced line of a grade's fee structure for a term; lines of the same votehead add up.
struct FeeStructureRecord {
    int id = 0;
    QString grade_level;
    QString term;
    QString academic_year;
    QString votehead;
    Money amount;
};

// An itemised invoice (fee_invoices). It does not feed the learner's balance: only the
// ledger does.
struct FeeInvoiceRecord {
    int id = 0;
    QString invoice_no;
    int student_id = 0;
    QString student_name;
    QString admission_no;
    QString grade_level;
    QString stream;
    QString term;
    QString academic_year;
    Money tuition_fee;
    Money boarding_fee;
    Money lunch_fee;
    Money transport_fee;
    Money activity_fee;
    Money uniform_fee;
    Money total_amount;
    Money paid_amount;
    Money balance_due;
    QString due_date;
    QString status = QStringLiteral("UNPAID");
    QString created_at;
};

// One beneficiary of a bursary batch and the amount the sponsor's money pays for them.
struct BursaryAllocation {
    int student_id = 0;
    Money amount;
};

// One line of a mobile-money statement as read, with the learner proposed for it.
struct MpesaStatementRow {
    QString receipt_code;
    // The day the payment completed, "yyyy-MM-dd"; today when the statement's text could not
    // be read as a date.
    QString completion_time;
    QString details;
    QString payer_name;
    QString account_ref;
    Money amount;
    int matched_student_id = 0;
    QString matched_admission_no;
    QString matched_student_name;
    QString matched_grade_level;
    Money current_balance;
    QString votehead = QStringLiteral("Tuition");
    QString match_status = QStringLiteral("UNMATCHED");
};

// A statement as read: its payment lines, and what was read differently from its text (lines
// left out, amounts that could not be read, cells that lost control characters, lines no
// learner was found for). The notes travel with the rows so no reader of the lines can miss
// that some were left out.
struct MpesaStatementReading {
    QList<MpesaStatementRow> rows;
    QStringList notes;
};

} // namespace quellora

// Carried by the barcode scanner's signal for a scanned receipt, so it must be known to
// Qt's meta-type system under its namespaced name.
Q_DECLARE_METATYPE(quellora::FeeTransactionRecord)
Q_DECLARE_METATYPE(quellora::MpesaStatementRow)
Q_DECLARE_TYPEINFO(quellora::FeeTransactionRecord, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(quellora::MpesaStatementRow, Q_RELOCATABLE_TYPE);
