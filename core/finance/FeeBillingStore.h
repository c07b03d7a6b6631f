#pragma once

#include "core/database/DataStore.h"
#include "core/finance/FinanceRecords.h"

#include <QList>

namespace quellora {

// What the school charges and how it bills it: the fee structure of each grade and term, the
// itemised fee invoices, and term billing, which turns a grade's structure into one
// consolidated ledger invoice per active learner. Store-only roles are refused by every writer.
class FeeBillingStore : public DataStore {
public:
    FeeBillingStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // Grade, term and year are stored as given: an unset one is refused by the table.
    bool addFeeStructure(const FeeStructureRecord &record, QString *error = nullptr);
    bool deleteFeeStructure(int id, QString *error = nullptr);
    // Ordered by grade, term and votehead as text; "All Grades" or empty lists every grade.
    QList<FeeStructureRecord> fetchFeeStructures(const QString &grade) const;

    // A new invoice (id below 1) or the amounts, due date and status of an existing one, with
    // its "INVOICE_SAVED" entry.
    bool saveFeeInvoice(const FeeInvoiceRecord &record, QString *error = nullptr);
    QList<FeeInvoiceRecord> fetchFeeInvoices(const QString &search, const QString &term) const;
    // Every invoice of every term, counted in SQL.
    int countFeeInvoices() const;

    // Bills every active learner of the grade the term's total once, in one transaction: a
    // learner who already holds this term's batch invoice is passed over, so a run that is
    // repeated, or that follows new admissions, bills only those still missing. The number of
    // invoices written; 0 with the reason when there is no total or the run failed as a whole.
    int batchInvoiceTerm(const QString &grade, const QString &term, const QString &academicYear,
                         QString *error = nullptr);
};

} // namespace quellora
