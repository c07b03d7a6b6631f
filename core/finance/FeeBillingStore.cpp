#include "core/finance/FeeBillingStore.h"

#include "core/database/AuditedChange.h"
#include "core/database/DataHelpers.h"
#include "core/database/OneRow.h"
#include "core/database/SqlQuery.h"
#include "core/database/SqliteHandle.h"
#include "core/database/TransactionGuard.h"
#include "core/finance/LedgerRecorder.h"
#include "core/finance/NarrowedList.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Amounts.h"
#include "core/util/Clock.h"

#include <algorithm>

namespace quellora {

QString unbilledGradesText(const QList<UnbilledGrade> &grades) {
    QStringList named;
    for (const UnbilledGrade &grade : grades)
        named << QStringLiteral("%1 (%2 %3)")
                     .arg(grade.grade.trimmed().isEmpty() ? QStringLiteral("no grade") : grade.grade,
                          QString::number(grade.learners),
                          grade.learners == 1 ? QStringLiteral("learner") : QStringLiteral("learners"));
    return named.join(QStringLiteral(", "));
}

QString notInvoicedText(const QString &term, const QString &year, const QList<UnbilledGrade> &grades) {
    if (grades.isEmpty()) return {};
    return QStringLiteral("Not invoiced, no fee lines for %1 %2: %3")
        .arg(term.trimmed(), year.trimmed(), unbilledGradesText(grades));
}

bool FeeBillingStore::addFeeStructure(const FeeStructureRecord &record, QString *error) {
    if (!AccessPolicy::mayHandleFees(m_actor.role, error)) return false;
    // A line of 0 is a charge the school lists but does not levy ("Transport (optional)").
    const QString refusal =
        amountRefusal(record.amount, AmountSign::NotNegative, QStringLiteral("The amount"));
    if (!refusal.isEmpty()) return refuse(error, refusal);
    SqlQuery insert(m_db, QStringLiteral("INSERT INTO fee_structures (grade_level, term, academic_year, "
                                         "votehead, amount) VALUES (?, ?, ?, ?, ?)"));
    insert.add(record.grade_level)
        .add(record.term)
        .add(record.academic_year)
        .add(record.votehead.trimmed())
        .add(record.amount.toDouble());
    return insert.exec(error);
}

namespace {

const QString kStructureColumns =
    QStringLiteral("SELECT id, grade_level, term, academic_year, votehead, amount FROM fee_structures");

FeeStructureRecord readStructureLine(const SqlQuery &q) {
    FeeStructureRecord r;
    r.id = q.integer("id");
    r.grade_level = q.text("grade_level");
    r.term = q.text("term");
    r.academic_year = q.text("academic_year");
    r.votehead = q.text("votehead");
    r.amount = q.money("amount");
    return r;
}

// The line as the audit trail names it: "Grade 7 Term 1 2026 Tuition (15000.00)".
QString lineText(const FeeStructureRecord &line) {
    return QStringLiteral("%1 %2 %3 %4 (%5)")
        .arg(line.grade_level, line.term, line.academic_year, line.votehead, line.amount.toFixed());
}

// The line of that id read under the caller's transaction; nothing when there is none.
Fetched<std::optional<FeeStructureRecord>> readLine(const QSqlDatabase &db, int id) {
    SqlQuery query(db, kStructureColumns + QLatin1String(" WHERE id = ?"));
    query.add(id);
    return fetchOneRow(query, readStructureLine);
}

} // namespace

bool FeeBillingStore::updateFeeStructureAmount(int id, Money amount, QString *error) {
    if (!AccessPolicy::mayHandleFees(m_actor.role, error)) return false;
    const QString refusal = amountRefusal(amount, AmountSign::NotNegative, QStringLiteral("The amount"));
    if (!refusal.isEmpty()) return refuse(error, refusal);
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    const Fetched<std::optional<FeeStructureRecord>> found = readLine(m_db, id);
    if (!found.ok()) return refuse(error, found.why());
    if (!found.value())
        return refuse(error, QStringLiteral("The fee line is no longer in the fee structure."));
    const FeeStructureRecord &line = *found.value();
    SqlQuery update(m_db, QStringLiteral("UPDATE fee_structures SET amount = ? WHERE id = ?"));
    update.add(amount.toDouble()).add(id);
    if (!update.exec(error)) return false;
    if (!audit().append(QStringLiteral("FEE_STRUCTURE_UPDATE"),
                        QStringLiteral("Corrected fee line %1 to %2").arg(lineText(line), amount.toFixed()),
                        error))
        return false;
    return transaction.commit(error);
}

bool FeeBillingStore::deleteFeeStructure(int id, QString *error) {
    if (!AccessPolicy::mayHandleFees(m_actor.role, error)) return false;
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    const Fetched<std::optional<FeeStructureRecord>> found = readLine(m_db, id);
    if (!found.ok()) return refuse(error, found.why());
    if (!found.value()) return true;
    const FeeStructureRecord &line = *found.value();
    SqlQuery remove(m_db, QStringLiteral("DELETE FROM fee_structures WHERE id = ?"));
    remove.add(id);
    if (!remove.exec(error)) return false;
    if (!audit().append(QStringLiteral("FEE_STRUCTURE_DELETE"),
                        QStringLiteral("Removed fee line %1").arg(lineText(line)), error))
        return false;
    return transaction.commit(error);
}

Fetched<QList<FeeStructureRecord>> FeeBillingStore::fetchFeeStructures(const QString &grade) const {
    return NarrowedList(kStructureColumns)
        .equal("grade_level", grade, QLatin1String("All Grades"))
        .fetched(m_db, "grade_level, term, votehead", readStructureLine);
}

bool FeeBillingStore::saveFeeInvoice(const FeeInvoiceRecord &record, QString *error) {
    if (!AccessPolicy::mayHandleFees(m_actor.role, error)) return false;
    bool anyFigure = !record.balance_due.isZero();
    for (Money charge : {record.tuition_fee, record.boarding_fee, record.lunch_fee, record.transport_fee,
                         record.activity_fee, record.uniform_fee, record.total_amount, record.paid_amount}) {
        const QString refusal = amountRefusal(charge, AmountSign::NotNegative, QStringLiteral("Each amount"));
        if (!refusal.isEmpty()) return refuse(error, refusal);
        anyFigure = anyFigure || charge.isPositive();
    }
    // What remains may be below zero (paid ahead), never beyond what a sum can hold.
    const Money owed = record.balance_due.isNegative() ? -record.balance_due : record.balance_due;
    const QString owedRefusal =
        amountRefusal(owed, AmountSign::NotNegative, QStringLiteral("The balance due"));
    if (!owedRefusal.isEmpty()) return refuse(error, owedRefusal);
    // An invoice of nothing bills nobody anything, yet would be printed and counted as one.
    if (!anyFigure) return refuse(error, QStringLiteral("An invoice needs at least one amount above 0."));
    const QVariantList amounts = {
        record.tuition_fee.toDouble(),   record.boarding_fee.toDouble(), record.lunch_fee.toDouble(),
        record.transport_fee.toDouble(), record.activity_fee.toDouble(), record.uniform_fee.toDouble(),
        record.total_amount.toDouble(),  record.paid_amount.toDouble(),  record.balance_due.toDouble()};
    QString statement;
    QVariantList values;
    if (record.id < 1) {
        statement = QStringLiteral(
            "INSERT INTO fee_invoices (invoice_no, student_id, admission_no, student_name, grade_level, "
            "stream, "
            "term, academic_year, tuition_fee, boarding_fee, lunch_fee, transport_fee, activity_fee, "
            "uniform_fee, total_amount, paid_amount, balance_due, due_date, status, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        values = {textOrEmpty(record.invoice_no),   record.student_id,
                  textOrEmpty(record.admission_no), textOrEmpty(record.student_name),
                  textOrEmpty(record.grade_level),  textOrEmpty(record.stream),
                  textOrEmpty(record.term),         textOrEmpty(record.academic_year)};
        values << amounts << textOrEmpty(record.due_date)
               << (record.status.isEmpty() ? QStringLiteral("UNPAID") : record.status)
               << (record.created_at.isEmpty() ? Clock::currentDateTime().toString(Qt::ISODate)
                                               : record.created_at);
    } else {
        statement = QStringLiteral(
            "UPDATE fee_invoices SET tuition_fee=?, boarding_fee=?, lunch_fee=?, transport_fee=?, "
            "activity_fee=?, uniform_fee=?, total_amount=?, paid_amount=?, balance_due=?, due_date=?, "
            "status=? WHERE id=?");
        values = amounts;
        values << textOrEmpty(record.due_date) << textOrEmpty(record.status) << record.id;
    }
    return runAuditedChange(m_db, audit(), statement, values, QStringLiteral("INVOICE_SAVED"),
                            QStringLiteral("Invoice %1 for %2 (%3)")
                                .arg(record.invoice_no, record.student_name, record.admission_no),
                            error);
}

Fetched<int> FeeBillingStore::countFeeInvoices() const {
    // Term, transport and hand-made invoices are rows of the ledger; the itemised table holds only
    // what its own writer saved. Counted from one table alone, a school that bills every term
    // would show none.
    SqlQuery query(m_db, QStringLiteral("SELECT (SELECT COUNT(*) FROM fee_invoices) + (SELECT COUNT(*) FROM "
                                        "fee_transactions WHERE tx_type = 'INVOICE') AS invoices"));
    if (!query.exec()) return Fetched<int>::failed(query.failure());
    if (!query.next()) return Fetched<int>::failed(query.failure());
    return Fetched<int>::rows(query.integer("invoices"));
}

Fetched<QList<FeeInvoiceRecord>> FeeBillingStore::fetchFeeInvoices(const QString &search,
                                                                   const QString &term) const {
    return NarrowedList(
               QStringLiteral(
                   "SELECT id, invoice_no, student_id, admission_no, student_name, grade_level, stream, "
                   "term, academic_year, tuition_fee, boarding_fee, lunch_fee, transport_fee, "
                   "activity_fee, uniform_fee, total_amount, paid_amount, balance_due, due_date, status, "
                   "created_at FROM fee_invoices"))
        .search(search, {"invoice_no", "admission_no", "student_name"})
        .equal("term", term, QLatin1String("All Terms"))
        .fetched(m_db, "id DESC", [](const SqlQuery &q) {
            FeeInvoiceRecord r;
            r.id = q.integer("id");
            r.invoice_no = q.text("invoice_no");
            r.student_id = q.integer("student_id");
            r.student_name = q.text("student_name");
            r.admission_no = q.text("admission_no");
            r.grade_level = q.text("grade_level");
            r.stream = q.text("stream");
            r.term = q.text("term");
            r.academic_year = q.text("academic_year");
            r.tuition_fee = q.money("tuition_fee");
            r.boarding_fee = q.money("boarding_fee");
            r.lunch_fee = q.money("lunch_fee");
            r.transport_fee = q.money("transport_fee");
            r.activity_fee = q.money("activity_fee");
            r.uniform_fee = q.money("uniform_fee");
            r.total_amount = q.money("total_amount");
            r.paid_amount = q.money("paid_amount");
            r.balance_due = q.money("balance_due");
            r.due_date = q.text("due_date");
            r.status = q.text("status");
            r.created_at = q.text("created_at");
            return r;
        });
}

namespace {

QString batchReferencePrefix(const QString &term) {
    return QStringLiteral("BATCH-%1-").arg(term.simplified().remove(QLatin1Char(' ')));
}

// The first text after every reference that starts with the prefix (which ends in "-"): the
// batch's rows are those from the prefix up to it, a range the ledger's index seeks.
QString batchReferenceEnd(const QString &term) {
    QString end = batchReferencePrefix(term);
    end.back() = QChar(end.back().unicode() + 1);
    return end;
}

QString batchDifferenceVotehead(const QString &term) {
    return QStringLiteral("%1 Consolidated Fee Invoice (difference)").arg(term);
}

} // namespace

Fetched<Money> FeeBillingStore::termTotal(const QString &grade, const QString &term,
                                          const QString &academicYear) const {
    SqlQuery sum(m_db, QStringLiteral("SELECT ") + centsTotalSql(QStringLiteral("amount")) +
                           QLatin1String(" AS total_cents FROM fee_structures WHERE grade_level = ? AND "
                                         "term = ? AND academic_year = ?"));
    sum.add(grade).add(term).add(academicYear);
    // A failed read is told as such, not as a grade without a fee structure.
    return readCentsTotal(sum, "total_cents");
}

QString FeeBillingStore::noTermTotalText(const QString &grade, const QString &term,
                                         const QString &academicYear) {
    return QStringLiteral("No fee structure items found for %1 (%2 %3).").arg(grade, term, academicYear);
}

Fetched<QList<FeeBillingStore::BatchLearner>> FeeBillingStore::readBatchLearners(const QString &grade,
                                                                                 const QString &term,
                                                                                 const QString &academicYear,
                                                                                 bool withInvoiced) const {
    // The learners, what this term's batch comes to for each (its invoices, the first run's and
    // any difference billed since, less the differences it credited) and whether any invoice of
    // the term is theirs, in one statement; each look-up is a seek in the ledger's indexes. The
    // batch's rows are the learner's by id and of the batch by the term's prefix of the reference:
    // a learner whose admission number was corrected since holds them still.
    // Whether other invoices are held is asked only when the answer is used: a run that bills
    // them anyway does not pay for the look-up.
    const QString batchRows = QStringLiteral(
        " FROM fee_transactions f WHERE f.tx_type = '%1' AND f.term = :term AND f.academic_year = :year AND "
        "f.student_id = s.id AND f.reference_code >= :prefix AND f.reference_code < :prefix_end");
    QString sql =
        QStringLiteral("SELECT s.id, s.admission_no, (SELECT ") + centsTotalSql(QStringLiteral("f.amount")) +
        batchRows.arg(QLatin1String("INVOICE")) + QStringLiteral(") AS billed_cents, (SELECT ") +
        centsTotalSql(QStringLiteral("f.amount")) + batchRows.arg(QLatin1String("CREDIT_NOTE")) +
        QStringLiteral(") AS credited_cents, %1 AS invoiced FROM students s WHERE s.status = 'Active'")
            .arg(withInvoiced ? QStringLiteral("EXISTS (SELECT 1 FROM fee_transactions f WHERE "
                                               "f.student_id = s.id AND f.tx_type = 'INVOICE' AND f.term "
                                               "= :term AND f.academic_year = :year)")
                              : QStringLiteral("0"));
    const bool byGrade = gradeFilterSet(grade);
    if (byGrade) sql += QLatin1String(" AND s.grade_level = :grade");
    sql += QLatin1String(" ORDER BY s.admission_no ASC");
    SqlQuery rows(m_db, sql);
    rows.bind(QStringLiteral(":term"), textOrEmpty(term))
        .bind(QStringLiteral(":year"), textOrEmpty(academicYear))
        .bind(QStringLiteral(":prefix"), batchReferencePrefix(term))
        .bind(QStringLiteral(":prefix_end"), batchReferenceEnd(term));
    if (byGrade) rows.bind(QStringLiteral(":grade"), grade);
    return fetchRows(rows, [](const SqlQuery &row) {
        return BatchLearner{row.integer("id"), row.text("admission_no"), row.flag("invoiced"),
                            row.centsTotal("billed_cents") - row.centsTotal("credited_cents")};
    });
}

FeeBillingStore::BatchShare FeeBillingStore::shareOf(const BatchLearner &learner, Money total) {
    // A fee line corrected upwards after the term was billed leaves the batch's invoices short of
    // the total; what is missing is billed, never the whole total a second time. One corrected
    // downwards leaves them above it; what is over is credited. Only the batch's own rows count
    // towards it: a transport bill or a hand-made invoice is another charge.
    if (learner.billed.isPositive()) {
        if (learner.billed < total) return BatchShare::Difference;
        return learner.billed > total ? BatchShare::Credit : BatchShare::BilledInFull;
    }
    return learner.invoiced ? BatchShare::InvoicedOtherwise : BatchShare::Whole;
}

Fetched<BatchInvoicePlan> FeeBillingStore::planBatchInvoice(const QString &grade, const QString &term,
                                                            const QString &academicYear) const {
    BatchInvoicePlan plan;
    const Fetched<Money> total = termTotal(grade, term, academicYear);
    // A failed read of the total is told as such, never as a grade without fee lines.
    if (!total.ok()) return failedAs<BatchInvoicePlan>(total);
    plan.amountEach = total.value();
    if (!plan.amountEach.isPositive()) {
        // A grade with learners and nothing to bill them by leaves every one of them uninvoiced;
        // the bursar is told how many, not only that the lines are missing.
        plan.nothingToBill = noTermTotalText(grade, term, academicYear);
        const Fetched<QList<BatchLearner>> learners = readBatchLearners(grade, term, academicYear, false);
        if (!learners.ok()) return failedAs<BatchInvoicePlan>(learners);
        if (!learners.value().isEmpty()) plan.unbilled = {{grade, int(learners.value().size())}};
        return Fetched<BatchInvoicePlan>::rows(std::move(plan));
    }
    const Fetched<QList<BatchLearner>> learners = readBatchLearners(grade, term, academicYear, true);
    if (!learners.ok()) return failedAs<BatchInvoicePlan>(learners);
    // A learner billed in full by an earlier run holds an invoice of the term too: the bursar is
    // told of every learner passed over, not only of those billed some other way.
    for (const BatchLearner &learner : learners.value()) {
        switch (shareOf(learner, plan.amountEach)) {
        case BatchShare::Whole:
            ++plan.learners;
            break;
        case BatchShare::Difference:
            ++plan.shortBilled;
            plan.differenceTotal += plan.amountEach - learner.billed;
            break;
        case BatchShare::Credit:
            ++plan.overBilled;
            plan.creditTotal += learner.billed - plan.amountEach;
            ++plan.alreadyInvoiced;
            break;
        case BatchShare::BilledInFull:
            ++plan.alreadyInvoiced;
            break;
        case BatchShare::InvoicedOtherwise:
            ++plan.alreadyInvoiced;
            ++plan.billableToo;
            break;
        }
    }
    return Fetched<BatchInvoicePlan>::rows(std::move(plan));
}

int FeeBillingStore::batchInvoiceTerm(const QString &grade, const QString &term, const QString &academicYear,
                                      QString *error, AlreadyInvoiced others, BatchInvoiceDone *done,
                                      bool yearShownAsCurrent) {
    if (done) *done = {};
    if (!AccessPolicy::mayHandleFees(m_actor.role, error)) return 0;
    // The whole run holds the write lock: the check for an existing invoice and the new one
    // cannot be overtaken by another workstation billing the same grade, and the run costs one
    // commit instead of one per learner.
    // A school is billed a grade after another, each grade a commit. Folded into the file at each
    // commit, the ledger's pages that every grade touches (its learners are spread over the same
    // index pages) are written over again grade after grade; folded later, each once, at any size
    // of school.
    const SqliteBulkCommits bulk(m_db, BulkFolds::AtTheFilesSize);
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) {
        refuse(error, transaction.openError());
        return 0;
    }
    // Read under the run's own lock: a closing at another desk while the bursar was asked would
    // otherwise bill the grade into the year just closed.
    if (yearShownAsCurrent) {
        const Fetched<QString> now = settings().readAcademicYear();
        if (!now.ok()) {
            refuse(error, now.why());
            return 0;
        }
        if (now.value().trimmed() != academicYear.trimmed()) {
            refuse(error,
                   QStringLiteral("The school moved to the academic year %1 while billing %2 %3 was "
                                  "asked, so nothing was billed. Batch invoice the grade again to bill "
                                  "it for %1.")
                       .arg(now.value().trimmed(), term, academicYear.trimmed()));
            return 0;
        }
    }

    const Fetched<Money> totalRead = termTotal(grade, term, academicYear);
    if (!totalRead.ok()) {
        refuse(error, totalRead.why());
        return 0;
    }
    const Money total = totalRead.value();
    if (!total.isPositive()) {
        refuse(error, noTermTotalText(grade, term, academicYear));
        return 0;
    }
    // A failed read would bill nobody or, worse, everybody again; the run stops instead.
    const Fetched<QList<BatchLearner>> learnersRead =
        readBatchLearners(grade, term, academicYear, others == AlreadyInvoiced::Skip);
    if (!learnersRead.ok()) {
        refuse(error, learnersRead.why());
        return 0;
    }
    const QList<BatchLearner> &learners = learnersRead.value();

    FeeTransactionRecord invoice;
    invoice.tx_type = QStringLiteral("INVOICE");
    invoice.votehead = QStringLiteral("%1 Consolidated Fee Invoice").arg(term);
    invoice.payment_method = QStringLiteral("Invoice");
    invoice.amount = total;
    invoice.term = term;
    invoice.academic_year = academicYear;
    invoice.tx_date = Clock::currentDate().toString(Qt::ISODate);
    // A difference, billed or credited, keeps the batch's reference, so the next run counts it
    // with the first invoice, and says in its votehead what it is.
    FeeTransactionRecord difference = invoice;
    difference.votehead = batchDifferenceVotehead(term);
    FeeTransactionRecord credit = difference;
    credit.tx_type = QStringLiteral("CREDIT_NOTE");
    credit.payment_method = QStringLiteral("Credit Note");
    const QString referencePrefix = batchReferencePrefix(term);
    QList<FeeTransactionRecord> rows;
    rows.reserve(learners.size());
    BatchInvoiceDone outcome;
    for (const BatchLearner &learner : std::as_const(learners)) {
        const BatchShare share = shareOf(learner, total);
        if (share == BatchShare::BilledInFull) continue;
        if (share == BatchShare::InvoicedOtherwise && others == AlreadyInvoiced::Skip) {
            ++outcome.skipped;
            continue;
        }
        rows << (share == BatchShare::Difference ? difference
                 : share == BatchShare::Credit   ? credit
                                                 : invoice);
        rows.last().student_id = learner.id;
        rows.last().reference_code = referencePrefix + learner.admissionNo;
        if (share == BatchShare::Difference) rows.last().amount = total - learner.billed;
        if (share == BatchShare::Credit) rows.last().amount = learner.billed - total;
    }
    // A learner whose row alone is refused is not counted; the next run tries again.
    const int written = LedgerRecorder(m_db, m_actor).recordEach(rows, error);
    if (written < 0 || !transaction.commit(error)) return 0;
    // Counted from what was written: recordEach sets the id of each row it kept.
    int billed = 0;
    for (const FeeTransactionRecord &row : std::as_const(rows)) {
        if (row.id <= 0) continue;
        if (row.tx_type == credit.tx_type) {
            ++outcome.credits;
            outcome.creditTotal += row.amount;
            continue;
        }
        ++billed;
        if (row.votehead == difference.votehead) {
            ++outcome.differences;
            outcome.differenceTotal += row.amount;
        }
    }
    if (done) *done = outcome;
    return billed;
}

} // namespace quellora
