#pragma once

#include "core/database/DataStore.h"
#include "core/finance/FinanceRecords.h"

#include <QList>

namespace quellora {

// What billing a grade for a term would do, told before it runs, over the active learners of the
// grade: those it bills the whole total (who hold no invoice of that term and year), what each
// owes, those this term's batch billed short of the total (a fee line corrected upwards since),
// who are billed the difference, and how many hold an invoice of the term and year that leaves
// them out: billed in full by this term's batch, or billed some other way and billed too only
// if the bursar chooses.
struct BatchInvoicePlan {
    int learners = 0;
    Money amountEach;
    int shortBilled = 0;
    Money differenceTotal;
    // Those this term's batch billed more than the total (a fee line corrected downwards since),
    // who are credited the difference; counted among alreadyInvoiced too.
    int overBilled = 0;
    Money creditTotal;
    int alreadyInvoiced = 0;
    int billableToo = 0;
    // The grade with its active learners when it has no fee line to bill them by, and so none of
    // them would be invoiced; empty otherwise.
    QList<UnbilledGrade> unbilled;
    // Why nothing would be billed ("No fee structure items found for …") when amountEach is zero.
    QString nothingToBill;
};

// "Grade 9 (JSS) (150 learners), Grade 7 (1 learner)": the grades a billing leaves uninvoiced for
// want of a fee line, as the sentences that warn of them name them.
QString unbilledGradesText(const QList<UnbilledGrade> &grades);
// "Not invoiced, no fee lines for Term 1 2027: Grade 9 (JSS) (150 learners)", or nothing when no
// grade was left so.
QString notInvoicedText(const QString &term, const QString &year, const QList<UnbilledGrade> &grades);

// Whether a term billing also bills learners who already hold an invoice of the term and year
// under another reference (a transport invoice, one typed by hand, one of an earlier run).
enum class AlreadyInvoiced { Bill, Skip };

// What a term billing wrote beyond its count of invoices: the learners passed over for holding
// another invoice of the term and year, the invoices among those written that bill only the
// difference to the term's total, and the credit notes that credit what the batch billed above
// it, each with what they come to.
struct BatchInvoiceDone {
    int skipped = 0;
    int differences = 0;
    Money differenceTotal;
    int credits = 0;
    Money creditTotal;
};

// What the school charges and how it bills it: the fee structure of each grade and term, the
// itemised fee invoices, and term billing, which turns a grade's structure into one
// consolidated ledger invoice per active learner. Only a role that keeps the school's money writes.
class FeeBillingStore : public DataStore {
public:
    FeeBillingStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // Grade, term and year are stored as given: an unset one is refused by the table.
    bool addFeeStructure(const FeeStructureRecord &record, QString *error = nullptr);
    // A line typed wrong is put right or removed, each with its audit entry; invoices already
    // made from it stay as they are (a credit note corrects them). Removing a line that is not
    // there succeeds and writes no entry.
    bool updateFeeStructureAmount(int id, Money amount, QString *error = nullptr);
    bool deleteFeeStructure(int id, QString *error = nullptr);
    // Ordered by grade, term and votehead as text; "All Grades" or empty lists every grade.
    Fetched<QList<FeeStructureRecord>> fetchFeeStructures(const QString &grade) const;

    // A new invoice (id below 1) or the amounts, due date and status of an existing one, with
    // its "INVOICE_SAVED" entry.
    bool saveFeeInvoice(const FeeInvoiceRecord &record, QString *error = nullptr);
    Fetched<QList<FeeInvoiceRecord>> fetchFeeInvoices(const QString &search, const QString &term) const;
    // Every invoice of every term, counted in SQL.
    Fetched<int> countFeeInvoices() const;

    // Bills every active learner of the grade up to the term's total, in one transaction: a
    // learner this term's batch has billed the total already is passed over, one it billed short
    // (the structure corrected upwards since) gets one invoice of the difference, and one it
    // billed more (corrected downwards) one credit note of the difference, so a run that is
    // repeated bills and credits nobody twice, and one that follows new admissions or a
    // correction bills or credits only what is still out. A learner's batch rows are found by
    // the learner's id, the term and the year, never by the admission number. The number of
    // invoices written (credit notes are counted in done); 0 with the reason when there is no
    // total or the run failed as a whole. With Skip, a learner holding only invoices of the term
    // and year made some other way is passed over too, and counted in done. yearShownAsCurrent:
    // the year is the one the bursar was shown as the school's, and nothing is billed, error
    // saying so, when another desk's closing moved the school to another year since.
    int batchInvoiceTerm(const QString &grade, const QString &term, const QString &academicYear,
                         QString *error = nullptr, AlreadyInvoiced others = AlreadyInvoiced::Bill,
                         BatchInvoiceDone *done = nullptr, bool yearShownAsCurrent = false);
    // What batchInvoiceTerm would do now, read without writing; amountEach zero (with the same
    // reason in nothingToBill) when the grade has no fee structure for the term.
    Fetched<BatchInvoicePlan> planBatchInvoice(const QString &grade, const QString &term,
                                               const QString &academicYear) const;

private:
    struct BatchLearner {
        int id = 0;
        QString admissionNo;
        bool invoiced = false;
        // What this term's batch invoices of the learner come to, less its credit notes.
        Money billed;
    };
    // How a run of the term treats a learner: billed the whole total, billed the difference
    // still missing, credited what was billed over it, passed over as billed in full, or holding
    // only invoices made another way.
    enum class BatchShare { Whole, Difference, Credit, BilledInFull, InvoicedOtherwise };
    static BatchShare shareOf(const BatchLearner &learner, Money total);
    // The term's total of the grade (zero when it has no fee lines), or why it could not be read.
    Fetched<Money> termTotal(const QString &grade, const QString &term, const QString &academicYear) const;
    // What a run or plan says of a grade whose term has no fee lines.
    static QString noTermTotalText(const QString &grade, const QString &term, const QString &academicYear);
    // The active learners of the grade in admission-number order, each with what this term's
    // batch invoices of theirs come to (billed) and whether any invoice of the term and year is.
    // withInvoiced false leaves invoiced unread (false).
    Fetched<QList<BatchLearner>> readBatchLearners(const QString &grade, const QString &term,
                                                   const QString &academicYear, bool withInvoiced) const;
};

} // namespace quellora
