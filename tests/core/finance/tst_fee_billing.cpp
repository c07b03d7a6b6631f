// Fee structures, itemised invoices and term billing: what each writer stores for unset and
// empty texts, and a term billed twice billing nobody twice.

#include "FinanceSchoolTest.h"

#include "core/finance/FeeBillingStore.h"
#include "support/AuditChain.h"
#include "support/EngineSentence.h"
#include "support/WriteObstacle.h"

#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

FeeStructureRecord structureLine(const QString &grade, const QString &votehead, qint64 shillingsAmount,
                                 const QString &term = u"Term 1"_s) {
    FeeStructureRecord line;
    line.grade_level = grade;
    line.term = term;
    line.academic_year = u"2026"_s;
    line.votehead = votehead;
    line.amount = shillings(shillingsAmount);
    return line;
}

// "admission|amount|reference|votehead|method|number" of every batch invoice, in ledger order.
QStringList billedInvoices() {
    return queryRows(
        u"SELECT s.admission_no, printf('%.2f', f.amount), f.reference_code, f.votehead, "
        "f.payment_method, f.receipt_no FROM fee_transactions f JOIN students s ON s.id = f.student_id "
        "WHERE f.tx_type = 'INVOICE' ORDER BY f.id"_s);
}

// An invoice of the term of 2026 already on the learner's ledger, under the reference given.
bool invoiceHeld(int learner, const QString &reference, qint64 shillingsAmount,
                 const QString &term = u"Term 1"_s) {
    FeeTransactionRecord invoice;
    invoice.student_id = learner;
    invoice.tx_type = u"INVOICE"_s;
    invoice.reference_code = reference;
    invoice.amount = shillings(shillingsAmount);
    invoice.term = term;
    invoice.academic_year = u"2026"_s;
    return DatabaseManager::instance()->recordFeeTransaction(invoice);
}

} // namespace

class FeeBillingTest : public FinanceSchoolTest {
    Q_OBJECT

private slots:
    // Grade, term and year are stored as given, so an unset one is refused by the table; the
    // votehead is trimmed.
    void structureLines_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("unset");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("votehead");
        QTest::newRow("complete line, votehead trimmed") << "" << false << true << "Tuition";
        QTest::newRow("unset grade refused") << "grade" << true << false << "";
        QTest::newRow("empty grade stored") << "grade" << false << true << "Tuition";
        QTest::newRow("unset term refused") << "term" << true << false << "";
        QTest::newRow("unset year refused") << "year" << true << false << "";
        QTest::newRow("unset votehead refused") << "votehead" << true << false << "";
    }

    void structureLines() {
        QFETCH(QString, field);
        QFETCH(bool, unset);
        QFETCH(bool, stored);
        QFETCH(QString, votehead);
        FeeStructureRecord line = structureLine(u"Grade 5"_s, u"  Tuition "_s, 12000);
        const QString blank = unset ? QString() : u""_s;
        if (field == QLatin1String("grade")) line.grade_level = blank;
        if (field == QLatin1String("term")) line.term = blank;
        if (field == QLatin1String("year")) line.academic_year = blank;
        if (field == QLatin1String("votehead")) line.votehead = blank;
        QString error;
        QCOMPARE(DatabaseManager::instance()->addFeeStructure(line, &error), stored);
        const QList<FeeStructureRecord> lines =
            DatabaseManager::instance()->fetchFeeStructures(QString()).value();
        QCOMPARE(lines.size(), stored ? 1 : 0);
        if (!stored) {
            QVERIFY2(error.contains(sentenceForEngineWords(u"NOT NULL constraint failed"_s)),
                     qPrintable(error));
            return;
        }
        QCOMPARE(lines.first().votehead, votehead);
        QCOMPARE(lines.first().amount, shillings(12000));
    }

    void structureList_data() {
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QStringList>("expected");
        const QStringList all = {u"Grade 10|Term 1|Boarding"_s, u"Grade 10|Term 1|Tuition"_s,
                                 u"Grade 2|Term 1|Activity"_s, u"Grade 2|Term 1|Tuition"_s,
                                 u"Grade 2|Term 2|Tuition"_s};
        QTest::newRow("every grade, in text order") << "" << all;
        QTest::newRow("All Grades narrows nothing") << "All Grades" << all;
        QTest::newRow("one grade") << "Grade 10"
                                   << QStringList{u"Grade 10|Term 1|Boarding"_s,
                                                  u"Grade 10|Term 1|Tuition"_s};
        QTest::newRow("grade compared exactly") << "grade 10" << QStringList{};
    }

    void structureList() {
        QFETCH(QString, grade);
        QFETCH(QStringList, expected);
        DatabaseManager *dbm = DatabaseManager::instance();
        for (const FeeStructureRecord &line :
             {structureLine(u"Grade 2"_s, u"Tuition"_s, 1, u"Term 2"_s),
              structureLine(u"Grade 2"_s, u"Tuition"_s, 2), structureLine(u"Grade 10"_s, u"Tuition"_s, 3),
              structureLine(u"Grade 2"_s, u"Activity"_s, 4), structureLine(u"Grade 10"_s, u"Boarding"_s, 5)})
            QVERIFY(dbm->addFeeStructure(line));
        QStringList listed;
        for (const FeeStructureRecord &line : dbm->fetchFeeStructures(grade).value())
            listed << QStringList{line.grade_level, line.term, line.votehead}.join(u'|');
        QCOMPARE(listed, expected);

        // Deleting a line, or one that is not there, succeeds.
        const int id = dbm->fetchFeeStructures(QString()).value().first().id;
        QVERIFY(dbm->deleteFeeStructure(id));
        QVERIFY(dbm->deleteFeeStructure(id));
        QCOMPARE(dbm->fetchFeeStructures(QString()).value().size(), 4);
    }

    // A line typed wrong is corrected or removed, each with its audit entry; the invoice already
    // made from it stays as billed.
    void structureLineCorrectedAndRemoved() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(addLearner(u"ADM-2026-0042"_s, u"Amina Hassan"_s, u"Grade 5"_s) > 0);
        QVERIFY(dbm->addFeeStructure(structureLine(u"Grade 5"_s, u"Tuition"_s, 150000)));
        QVERIFY(dbm->addFeeStructure(structureLine(u"Grade 5"_s, u"Lunch"_s, 4500)));
        QString error;
        QCOMPARE(dbm->batchInvoiceTerm(u"Grade 5"_s, u"Term 1"_s, u"2026"_s, &error), 1);
        const QStringList billed = billedInvoices();
        const QList<FeeStructureRecord> lines = dbm->fetchFeeStructures(QString()).value();
        QCOMPARE(lines.size(), 2);
        const int lunch = lines.at(0).id;
        const int tuition = lines.at(1).id;

        QVERIFY2(dbm->feeBilling().updateFeeStructureAmount(tuition, shillings(15000), &error),
                 qPrintable(error));
        QCOMPARE(
            lastAuditEntry().section(u'|', 0, 1),
            u"FEE_STRUCTURE_UPDATE|Corrected fee line Grade 5 Term 1 2026 Tuition (150000.00) to 15000.00"_s);
        QVERIFY2(dbm->deleteFeeStructure(lunch, &error), qPrintable(error));
        QCOMPARE(lastAuditEntry().section(u'|', 0, 1),
                 u"FEE_STRUCTURE_DELETE|Removed fee line Grade 5 Term 1 2026 Lunch (4500.00)"_s);
        QVERIFY(auditChainIntact());
        const QList<FeeStructureRecord> left = dbm->fetchFeeStructures(QString()).value();
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().amount, shillings(15000));
        QCOMPARE(billedInvoices(), billed);

        QVERIFY(!dbm->feeBilling().updateFeeStructureAmount(lunch, shillings(1), &error));
        QCOMPARE(error, u"The fee line is no longer in the fee structure."_s);
    }

    // A new invoice stores "UNPAID" for an empty status and now for an empty creation time;
    // its number is taken once. Saving an existing one changes only its amounts, due date and
    // status, an empty status included. Each save is audited.
    void invoices() {
        DatabaseManager *dbm = DatabaseManager::instance();
        const int learner = addLearner(u"ADM-2026-0042"_s, u"Amina Hassan"_s);
        FeeInvoiceRecord invoice;
        invoice.invoice_no = u"FI-001"_s;
        invoice.student_id = learner;
        invoice.student_name = u"Amina Hassan"_s;
        invoice.admission_no = u"ADM-2026-0042"_s;
        invoice.grade_level = u"Grade 7"_s;
        invoice.term = u"Term 1"_s;
        invoice.academic_year = u"2026"_s;
        invoice.tuition_fee = shillings(12000);
        invoice.total_amount = Money::fromCents(1200050);
        invoice.status = u""_s;
        QString error;
        QVERIFY2(dbm->saveFeeInvoice(invoice, &error), qPrintable(error));
        QCOMPARE(lastAuditEntry(), u"INVOICE_SAVED|Invoice FI-001 for Amina Hassan (ADM-2026-0042)|system"_s);
        QVERIFY(!dbm->saveFeeInvoice(invoice, &error));
        QVERIFY2(error.contains(sentenceForEngineWords(u"UNIQUE constraint failed"_s)), qPrintable(error));

        QList<FeeInvoiceRecord> listed = dbm->fetchFeeInvoices(u" fi-0 "_s, u"All Terms"_s).value();
        QCOMPARE(listed.size(), 1);
        FeeInvoiceRecord stored = listed.first();
        QCOMPARE(stored.status, u"UNPAID"_s);
        QCOMPARE(stored.created_at, u"2026-03-01T10:00:00"_s);
        QCOMPARE(stored.stream, u""_s);
        QCOMPARE(stored.total_amount, Money::fromCents(1200050));
        QVERIFY(dbm->fetchFeeInvoices(QString(), u"Term 2"_s).value().isEmpty());

        stored.invoice_no = u"FI-CHANGED"_s;
        stored.student_name = u"Someone Else"_s;
        stored.paid_amount = shillings(2000);
        stored.status = u""_s;
        QVERIFY(dbm->saveFeeInvoice(stored));
        listed = dbm->fetchFeeInvoices(QString(), QString()).value();
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().invoice_no, u"FI-001"_s);
        QCOMPARE(listed.first().student_name, u"Amina Hassan"_s);
        QCOMPARE(listed.first().paid_amount, shillings(2000));
        QCOMPARE(listed.first().status, u""_s);
        QCOMPARE(auditCount(u"INVOICE_SAVED"_s), 2);
        // The itemised invoices do not move the balance; only the ledger does.
        QCOMPARE(dbm->fetchStudentById(learner).value().balance, Money());
    }

    void billingWithoutTotal_data() {
        QTest::addColumn<qint64>("amount");
        QTest::newRow("no structure lines") << qint64(-1);
        QTest::newRow("lines adding up to zero") << qint64(0);
    }

    void billingWithoutTotal() {
        QFETCH(qint64, amount);
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(addLearner(u"ADM-1"_s, u"Amina Hassan"_s, u"Grade 5"_s) > 0);
        // A line of zero is refused by the writer now; an older file may still hold one.
        if (amount >= 0)
            QVERIFY(exec(m_school->db(),
                         u"INSERT INTO fee_structures (grade_level, term, academic_year, votehead, "
                         "amount) VALUES ('Grade 5', 'Term 2', '2026', 'Tuition', %1)"_s.arg(amount)));
        QString error;
        QCOMPARE(dbm->batchInvoiceTerm(u"Grade 5"_s, u"Term 2"_s, u"2026"_s, &error), 0);
        QCOMPARE(error, u"No fee structure items found for Grade 5 (Term 2 2026)."_s);
        QCOMPARE(ledgerRows(), 0);
    }

    // Every active learner of the grade gets one consolidated invoice of the term's total;
    // running the term again bills learners admitted since the new total, and those billed
    // already only what a line added since comes to.
    void billingTwiceBillsNobodyTwice() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->addFeeStructure(structureLine(u"Grade 5"_s, u"Tuition"_s, 12000)));
        QVERIFY(dbm->addFeeStructure(structureLine(u"Grade 5"_s, u"Tuition"_s, 500)));
        QVERIFY(dbm->addFeeStructure(structureLine(u"Grade 5"_s, u"Activity"_s, 2500)));
        QVERIFY(dbm->addFeeStructure(structureLine(u"Grade 6"_s, u"Tuition"_s, 99999)));
        const int amina = addLearner(u"ADM-2"_s, u"Amina Hassan"_s, u"Grade 5"_s);
        QVERIFY(addLearner(u"ADM-1"_s, u"Brian Otieno"_s, u"Grade 5"_s, u"South"_s) > 0);
        QVERIFY(addLearner(u"ADM-3"_s, u"Chebet Kip"_s, u"Grade 5"_s, u"North"_s, u"Inactive"_s) > 0);
        QVERIFY(addLearner(u"ADM-4"_s, u"Daudi Mwangi"_s, u"Grade 5"_s, u"North"_s, u"Graduated"_s) > 0);
        QVERIFY(addLearner(u"ADM-5"_s, u"Esther Njeri"_s, u"Grade 6"_s) > 0);

        QString error;
        QCOMPARE(dbm->batchInvoiceTerm(u"Grade 5"_s, u"Term 1"_s, u"2026"_s, &error), 2);
        const QStringList first = {
            u"ADM-1|15000.00|BATCH-Term1-ADM-1|Term 1 Consolidated Fee Invoice|Invoice|INV-2026-0001"_s,
            u"ADM-2|15000.00|BATCH-Term1-ADM-2|Term 1 Consolidated Fee Invoice|Invoice|INV-2026-0002"_s};
        QCOMPARE(billedInvoices(), first);
        QCOMPARE(auditCount(u"FINANCE_INVOICE"_s), 2);
        QCOMPARE(dbm->fetchStudentById(amina).value().balance, shillings(15000));

        QCOMPARE(dbm->batchInvoiceTerm(u"Grade 5"_s, u"Term 1"_s, u"2026"_s, &error), 0);
        QCOMPARE(billedInvoices(), first);

        QVERIFY(dbm->addFeeStructure(structureLine(u"Grade 5"_s, u"Lunch"_s, 1000)));
        QVERIFY(addLearner(u"ADM-6"_s, u"Faith Wairimu"_s, u"Grade 5"_s) > 0);
        QCOMPARE(dbm->batchInvoiceTerm(u"Grade 5"_s, u"Term 1"_s, u"2026"_s, &error), 3);
        const QString difference = u"|BATCH-Term1-%1|Term 1 Consolidated Fee Invoice (difference)|Invoice|"_s;
        QCOMPARE(
            billedInvoices(),
            (first + QStringList{u"ADM-1|1000.00"_s + difference.arg(u"ADM-1"_s) + u"INV-2026-0003"_s,
                                 u"ADM-2|1000.00"_s + difference.arg(u"ADM-2"_s) + u"INV-2026-0004"_s,
                                 u"ADM-6|16000.00|BATCH-Term1-ADM-6|Term 1 Consolidated Fee Invoice|Invoice|"
                                 "INV-2026-0005"_s}));
        QCOMPARE(dbm->fetchStudentById(amina).value().balance, shillings(16000));
        QCOMPARE(auditCount(u"FINANCE_INVOICE"_s), 5);
        QCOMPARE(dbm->batchInvoiceTerm(u"Grade 5"_s, u"Term 1"_s, u"2026"_s, &error), 0);
    }

    // Before a run the plan tells what it would do: the learners it bills (who hold no invoice of
    // the term and year), the amount each, how many already hold one whatever made it (this
    // term's batch of an earlier run included), and how many of those hold one under another
    // reference (a transport bill, one typed by hand) and can be billed too. Skipping those
    // passes them over and counts them; the batch's own rule still passes over those it billed
    // before.
    void alreadyInvoicedLearners_data() {
        QTest::addColumn<bool>("skip");
        QTest::addColumn<QStringList>("billed");
        QTest::addColumn<int>("skipped");
        QTest::newRow("skipped") << true << QStringList{u"ADM-1"_s} << 1;
        QTest::newRow("billed too") << false << QStringList{u"ADM-1"_s, u"ADM-2"_s} << 0;
    }

    void alreadyInvoicedLearners() {
        QFETCH(bool, skip);
        QFETCH(QStringList, billed);
        QFETCH(int, skipped);
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->addFeeStructure(structureLine(u"Grade 4"_s, u"Tuition"_s, 12500, u"Term 3"_s)));
        QVERIFY(addLearner(u"ADM-1"_s, u"Amina Hassan"_s, u"Grade 4"_s) > 0);
        const int baraka = addLearner(u"ADM-2"_s, u"Baraka Otieno"_s, u"Grade 4"_s);
        const int chebet = addLearner(u"ADM-3"_s, u"Chebet Kip"_s, u"Grade 4"_s);
        QVERIFY(invoiceHeld(baraka, u"BILL-T3-010"_s, 12500, u"Term 3"_s));
        // This term's batch invoice of an earlier run: the batch's own rule passes over it.
        QVERIFY(invoiceHeld(chebet, u"BATCH-Term3-ADM-3"_s, 12500, u"Term 3"_s));

        const BatchInvoicePlan plan = dbm->planBatchInvoice(u"Grade 4"_s, u"Term 3"_s, u"2026"_s).value();
        QCOMPARE(plan.learners, 1);
        QCOMPARE(plan.amountEach, shillings(12500));
        QCOMPARE(plan.alreadyInvoiced, 2);
        QCOMPARE(plan.billableToo, 1);

        QString error;
        BatchInvoiceDone done;
        done.skipped = -1;
        QCOMPARE(dbm->batchInvoiceTerm(u"Grade 4"_s, u"Term 3"_s, u"2026"_s, &error,
                                       skip ? AlreadyInvoiced::Skip : AlreadyInvoiced::Bill, &done),
                 int(billed.size()));
        QCOMPARE(done.skipped, skipped);
        QStringList batch;
        for (const QString &row : billedInvoices())
            if (row.contains(u"|Term 3 Consolidated Fee Invoice|"_s)) batch << row.section(u'|', 0, 0);
        QCOMPARE(batch, billed);
        QCOMPARE(dbm->fetchStudentById(baraka).value().balance, shillings(skip ? 12500 : 25000));
        // A second run bills nobody and counts all three, this run's batch invoices among them.
        const BatchInvoicePlan again = dbm->planBatchInvoice(u"Grade 4"_s, u"Term 3"_s, u"2026"_s).value();
        QCOMPARE(again.learners, 0);
        QCOMPARE(again.alreadyInvoiced, 3);
        QCOMPARE(again.billableToo, skip ? 1 : 0);

        const BatchInvoicePlan none = dbm->planBatchInvoice(u"Grade 9"_s, u"Term 3"_s, u"2026"_s).value();
        QCOMPARE(none.amountEach, Money());
        QCOMPARE(none.nothingToBill, u"No fee structure items found for Grade 9 (Term 3 2026)."_s);
        QVERIFY(none.unbilled.isEmpty());
        // A grade with learners and no line for the term: every one of them goes unbilled, and
        // the plan says how many.
        const BatchInvoicePlan unlined = dbm->planBatchInvoice(u"Grade 4"_s, u"Term 1"_s, u"2026"_s).value();
        QCOMPARE(unlined.amountEach, Money());
        QCOMPARE(unlined.nothingToBill, u"No fee structure items found for Grade 4 (Term 1 2026)."_s);
        QCOMPARE(unlined.unbilled, (QList<UnbilledGrade>{{u"Grade 4"_s, 3}}));
        QCOMPARE(notInvoicedText(u"Term 1"_s, u"2026"_s, unlined.unbilled),
                 u"Not invoiced, no fee lines for Term 1 2026: Grade 4 (3 learners)"_s);
    }

    // Whether a learner holds this term's batch invoice, or any invoice of the term and year, is
    // one seek: the statements a plan and a skipping run step through do not grow with the
    // invoices the learner holds of other terms and years. Walked invoice by invoice, a school
    // with years of ledger billed many times slower than its size.
    void lookUpsDoNotWalkALearnersInvoices() {
        DatabaseManager *dbm = DatabaseManager::instance();
        for (const QString &term : {u"Term 2"_s, u"Term 3"_s})
            QVERIFY(dbm->addFeeStructure(structureLine(u"Grade 4"_s, u"Tuition"_s, 12500, term)));
        const int amina = addLearner(u"ADM-1"_s, u"Amina Hassan"_s, u"Grade 4"_s);
        QVERIFY(amina > 0);
        QVERIFY(addLearner(u"ADM-2"_s, u"Baraka Otieno"_s, u"Grade 4"_s) > 0);
        SqliteSteps steps(m_school->db());
        QVERIFY(steps.ok());
        // The steps of a plan and a skipping run of the term, both billing the two learners.
        const auto stepsOf = [&](const QString &term, int *counted) {
            steps.take();
            QCOMPARE(dbm->planBatchInvoice(u"Grade 4"_s, term, u"2026"_s).value().learners, 2);
            BatchInvoiceDone done;
            done.skipped = -1;
            QCOMPARE(
                dbm->batchInvoiceTerm(u"Grade 4"_s, term, u"2026"_s, nullptr, AlreadyInvoiced::Skip, &done),
                2);
            QCOMPARE(done.skipped, 0);
            *counted = steps.take();
        };
        int withoutHistory = 0;
        stepsOf(u"Term 2"_s, &withoutHistory);
        if (QTest::currentTestFailed()) return;

        // 400 invoices of Amina's: of the year's other terms, and of this term in earlier years.
        QVERIFY(
            exec(m_school->db(),
                 u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) INSERT INTO "
                 "fee_transactions (receipt_no, student_id, tx_type, votehead, payment_method, "
                 "reference_code, amount, term, academic_year, tx_date, recorded_by) SELECT 'OLD-' || i, "
                 "%1, 'INVOICE', 'Tuition', 'Invoice', 'BATCH-Term3-ADM-1', 100.0, CASE WHEN i % 2 THEN "
                 "'Term 1' ELSE 'Term 3' END, CASE WHEN i % 2 THEN '2026' ELSE CAST(1600 + i AS TEXT) "
                 "END, '2020-01-01', 'Bursar' FROM n"_s.arg(amina)));
        int withHistory = 0;
        stepsOf(u"Term 3"_s, &withHistory);
        if (QTest::currentTestFailed()) return;
        QVERIFY2(
            withHistory - withoutHistory < 100,
            qPrintable(u"%1 steps without the history, %2 with it"_s.arg(withoutHistory).arg(withHistory)));
    }

    // A line typed 1,600 instead of 16,000 and billed to the grade, then corrected upwards: the
    // next run bills each learner the 14,400 still missing, once, as a difference; one billed
    // short some other amount by an earlier run gets what is missing for them, one admitted since
    // the whole total, and one who holds only another invoice of the term is left to the
    // bursar's choice. The plan says the same before. A run after that bills nobody. Corrected
    // downwards then, the next run credits each learner the batch billed more the difference,
    // once, by a credit note under the batch's reference; the run after that credits nobody.
    void correctedUpwardsBillsTheDifference() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->addFeeStructure(structureLine(u"Grade 8"_s, u"Tuition"_s, 1600)));
        for (int n = 1; n <= 3; ++n)
            QVERIFY(addLearner(u"ADM-%1"_s.arg(n), u"Learner %1"_s.arg(n), u"Grade 8"_s) > 0);
        QString error;
        QCOMPARE(dbm->batchInvoiceTerm(u"Grade 8"_s, u"Term 1"_s, u"2026"_s, &error), 3);
        QVERIFY(
            invoiceHeld(addLearner(u"ADM-4"_s, u"Learner 4"_s, u"Grade 8"_s), u"BATCH-Term1-ADM-4"_s, 5000));
        const int handBilled = addLearner(u"ADM-5"_s, u"Learner 5"_s, u"Grade 8"_s);
        QVERIFY(invoiceHeld(handBilled, u"BILL-T1-005"_s, 5000));
        QVERIFY(addLearner(u"ADM-6"_s, u"Learner 6"_s, u"Grade 8"_s) > 0);

        const int line = dbm->fetchFeeStructures(u"Grade 8"_s).value().first().id;
        QVERIFY2(dbm->feeBilling().updateFeeStructureAmount(line, shillings(16000), &error),
                 qPrintable(error));
        const BatchInvoicePlan plan = dbm->planBatchInvoice(u"Grade 8"_s, u"Term 1"_s, u"2026"_s).value();
        QCOMPARE(plan.learners, 1);
        QCOMPARE(plan.amountEach, shillings(16000));
        QCOMPARE(plan.shortBilled, 4);
        QCOMPARE(plan.differenceTotal, shillings(3 * 14400 + 11000));
        QCOMPARE(plan.alreadyInvoiced, 1);
        QCOMPARE(plan.billableToo, 1);

        const QStringList before = billedInvoices();
        BatchInvoiceDone done;
        QCOMPARE(
            dbm->batchInvoiceTerm(u"Grade 8"_s, u"Term 1"_s, u"2026"_s, &error, AlreadyInvoiced::Skip, &done),
            5);
        QCOMPARE(done.differences, 4);
        QCOMPARE(done.differenceTotal, plan.differenceTotal);
        QCOMPARE(done.skipped, 1);
        const QString difference =
            u"|BATCH-Term1-%1|Term 1 Consolidated Fee Invoice (difference)|Invoice|INV-2026-%2"_s;
        QCOMPARE(billedInvoices().mid(before.size()),
                 (QStringList{u"ADM-1|14400.00"_s + difference.arg(u"ADM-1"_s, u"0006"_s),
                              u"ADM-2|14400.00"_s + difference.arg(u"ADM-2"_s, u"0007"_s),
                              u"ADM-3|14400.00"_s + difference.arg(u"ADM-3"_s, u"0008"_s),
                              u"ADM-4|11000.00"_s + difference.arg(u"ADM-4"_s, u"0009"_s),
                              u"ADM-6|16000.00|BATCH-Term1-ADM-6|Term 1 Consolidated Fee Invoice|Invoice|"
                              "INV-2026-0010"_s}));
        for (const StudentRecord &learner : dbm->fetchStudents(QString(), u"Grade 8"_s, QString()).value())
            QCOMPARE(learner.balance, shillings(learner.id == handBilled ? 5000 : 16000));

        const QStringList billed = billedInvoices();
        QCOMPARE(
            dbm->batchInvoiceTerm(u"Grade 8"_s, u"Term 1"_s, u"2026"_s, &error, AlreadyInvoiced::Skip, &done),
            0);
        QCOMPARE(done.differences, 0);
        QVERIFY2(dbm->feeBilling().updateFeeStructureAmount(line, shillings(10000), &error),
                 qPrintable(error));
        const BatchInvoicePlan lowered = dbm->planBatchInvoice(u"Grade 8"_s, u"Term 1"_s, u"2026"_s).value();
        QCOMPARE(lowered.learners + lowered.shortBilled, 0);
        QCOMPARE(lowered.overBilled, 5);
        QCOMPARE(lowered.creditTotal, shillings(5 * 6000));
        QCOMPARE(
            dbm->batchInvoiceTerm(u"Grade 8"_s, u"Term 1"_s, u"2026"_s, &error, AlreadyInvoiced::Skip, &done),
            0);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(done.credits, 5);
        QCOMPARE(done.creditTotal, lowered.creditTotal);
        QCOMPARE(billedInvoices(), billed);
        const QString credit = u"|6000.00|BATCH-Term1-%1|Term 1 Consolidated Fee Invoice (difference)|Credit "
                               "Note|CRN-2026-%2"_s;
        QCOMPARE(queryRows(u"SELECT s.admission_no, printf('%.2f', f.amount), f.reference_code, f.votehead, "
                           "f.payment_method, f.receipt_no FROM fee_transactions f JOIN students s ON s.id = "
                           "f.student_id WHERE f.tx_type = 'CREDIT_NOTE' ORDER BY f.id"_s),
                 (QStringList{u"ADM-1"_s + credit.arg(u"ADM-1"_s, u"0011"_s),
                              u"ADM-2"_s + credit.arg(u"ADM-2"_s, u"0012"_s),
                              u"ADM-3"_s + credit.arg(u"ADM-3"_s, u"0013"_s),
                              u"ADM-4"_s + credit.arg(u"ADM-4"_s, u"0014"_s),
                              u"ADM-6"_s + credit.arg(u"ADM-6"_s, u"0015"_s)}));
        for (const StudentRecord &learner : dbm->fetchStudents(QString(), u"Grade 8"_s, QString()).value())
            QCOMPARE(learner.balance, shillings(learner.id == handBilled ? 5000 : 10000));
        QCOMPARE(auditCount(u"FINANCE_CREDIT_NOTE"_s), 5);

        const int rows = ledgerRows();
        const BatchInvoicePlan settled = dbm->planBatchInvoice(u"Grade 8"_s, u"Term 1"_s, u"2026"_s).value();
        QCOMPARE(settled.overBilled, 0);
        QCOMPARE(settled.creditTotal, Money());
        QCOMPARE(
            dbm->batchInvoiceTerm(u"Grade 8"_s, u"Term 1"_s, u"2026"_s, &error, AlreadyInvoiced::Skip, &done),
            0);
        QCOMPARE(done.credits, 0);
        QCOMPARE(ledgerRows(), rows);
    }

    // A learner's batch invoice is theirs by their id, the term and the year: an admission number
    // corrected after the term was billed leaves it counted, so a run that bills the others too
    // bills nobody again; another year of the same term is billed afresh, as the year closing
    // bills the new year.
    void aBillIsFoundByWhatItBelongsTo() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->addFeeStructure(structureLine(u"Grade 5"_s, u"Tuition"_s, 9000)));
        const int amina = addLearner(u"ADM-7"_s, u"Amina Hassan"_s, u"Grade 5"_s);
        const int baraka = addLearner(u"ADM-8"_s, u"Baraka Otieno"_s, u"Grade 5"_s);
        QVERIFY(amina > 0 && baraka > 0);
        QString error;
        QCOMPARE(dbm->batchInvoiceTerm(u"Grade 5"_s, u"Term 1"_s, u"2026"_s, &error), 2);

        StudentRecord corrected = dbm->fetchStudentById(amina).value();
        corrected.admission_no = u"ADM-2026-007"_s;
        QVERIFY2(dbm->saveStudent(corrected, &error), qPrintable(error));
        const BatchInvoicePlan plan = dbm->planBatchInvoice(u"Grade 5"_s, u"Term 1"_s, u"2026"_s).value();
        QCOMPARE(plan.learners, 0);
        QCOMPARE(plan.alreadyInvoiced, 2);
        QCOMPARE(plan.billableToo, 0);
        const int rows = ledgerRows();
        QCOMPARE(dbm->batchInvoiceTerm(u"Grade 5"_s, u"Term 1"_s, u"2026"_s, &error, AlreadyInvoiced::Bill,
                                       nullptr),
                 0);
        QCOMPARE(ledgerRows(), rows);
        QCOMPARE(dbm->fetchStudentById(amina).value().balance, shillings(9000));

        // The same term of the next year, at the same total, is another bill for everybody.
        FeeStructureRecord nextYear = structureLine(u"Grade 5"_s, u"Tuition"_s, 9000);
        nextYear.academic_year = u"2027"_s;
        QVERIFY(dbm->addFeeStructure(nextYear));
        QCOMPARE(dbm->planBatchInvoice(u"Grade 5"_s, u"Term 1"_s, u"2027"_s).value().learners, 2);
        QCOMPARE(dbm->batchInvoiceTerm(u"Grade 5"_s, u"Term 1"_s, u"2027"_s, &error), 2);
        QCOMPARE(dbm->fetchStudentById(baraka).value().balance, shillings(18000));
    }

    // A run of differences refused at its commit leaves no difference behind and says why; the
    // same run once the database takes it bills each difference once.
    void differencesAreAllOrNothing() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->addFeeStructure(structureLine(u"Grade 8"_s, u"Tuition"_s, 1600)));
        for (int n = 1; n <= 2; ++n)
            QVERIFY(addLearner(u"ADM-%1"_s.arg(n), u"Learner %1"_s.arg(n), u"Grade 8"_s) > 0);
        QCOMPARE(dbm->batchInvoiceTerm(u"Grade 8"_s, u"Term 1"_s, u"2026"_s), 2);
        QString error;
        const int line = dbm->fetchFeeStructures(u"Grade 8"_s).value().first().id;
        QVERIFY(dbm->feeBilling().updateFeeStructureAmount(line, shillings(16000), &error));
        const QStringList billed = billedInvoices();
        {
            WriteObstacle refused(u"commit"_s, m_school->path(), m_school->db());
            QVERIFY(refused.ok());
            BatchInvoiceDone done;
            QCOMPARE(dbm->batchInvoiceTerm(u"Grade 8"_s, u"Term 1"_s, u"2026"_s, &error,
                                           AlreadyInvoiced::Skip, &done),
                     0);
            QVERIFY2(error.contains(refused.shownReason()), qPrintable(error));
            QCOMPARE(done.differences, 0);
            QCOMPARE(billedInvoices(), billed);
            QVERIFY(refused.lift());
        }
        QCOMPARE(dbm->planBatchInvoice(u"Grade 8"_s, u"Term 1"_s, u"2026"_s).value().shortBilled, 2);
        QCOMPARE(dbm->batchInvoiceTerm(u"Grade 8"_s, u"Term 1"_s, u"2026"_s, &error), 2);
        QCOMPARE(dbm->batchInvoiceTerm(u"Grade 8"_s, u"Term 1"_s, u"2026"_s, &error), 0);
        for (const StudentRecord &learner : dbm->fetchStudents(QString(), u"Grade 8"_s, QString()).value())
            QCOMPARE(learner.balance, shillings(16000));
    }

    // Another term or year is another bill; a term written with two blanks keeps its text in
    // the votehead and its key in the reference.
    void termKeys() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->addFeeStructure(structureLine(u"Grade 5"_s, u"Tuition"_s, 100)));
        QVERIFY(dbm->addFeeStructure(structureLine(u"Grade 5"_s, u"Tuition"_s, 200, u"Term  1"_s)));
        QVERIFY(addLearner(u"ADM-1"_s, u"Amina Hassan"_s, u"Grade 5"_s) > 0);
        QCOMPARE(dbm->batchInvoiceTerm(u"Grade 5"_s, u"Term 1"_s, u"2026"_s), 1);
        // Same reference, but another term text: billed, as the check names the term too.
        QCOMPARE(dbm->batchInvoiceTerm(u"Grade 5"_s, u"Term  1"_s, u"2026"_s), 1);
        QCOMPARE(billedInvoices().last(),
                 u"ADM-1|200.00|BATCH-Term1-ADM-1|Term  1 Consolidated Fee Invoice|Invoice|INV-2026-0002"_s);
        QCOMPARE(dbm->batchInvoiceTerm(u"Grade 5"_s, u"Term  1"_s, u"2026"_s), 0);
    }

    // The run is one transaction: when the database fails part-way (here the third learner's
    // audit entry is refused), no learner keeps an invoice, and a new run bills them all.
    void billingIsAllOrNothing() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->addFeeStructure(structureLine(u"Grade 5"_s, u"Tuition"_s, 100)));
        for (int i = 1; i <= 5; ++i)
            QVERIFY(addLearner(u"ADM-%1"_s.arg(i), u"Learner %1"_s.arg(i), u"Grade 5"_s) > 0);
        QVERIFY(exec(
            m_school->db(),
            u"CREATE TRIGGER third_entry BEFORE INSERT ON audit_logs WHEN NEW.action = 'FINANCE_INVOICE' "
            "AND (SELECT COUNT(*) FROM fee_transactions) >= 3 BEGIN SELECT RAISE(ABORT, 'the trail is "
            "full'); END"_s));
        QString error;
        QCOMPARE(dbm->batchInvoiceTerm(u"Grade 5"_s, u"Term 1"_s, u"2026"_s, &error), 0);
        QVERIFY2(error.contains(engineSentence(EngineTrouble::Other)), qPrintable(error));
        QCOMPARE(ledgerRows(), 0);
        QCOMPARE(auditCount(u"FINANCE_INVOICE"_s), 0);

        QVERIFY(exec(m_school->db(), u"DROP TRIGGER third_entry"_s));
        QCOMPARE(dbm->batchInvoiceTerm(u"Grade 5"_s, u"Term 1"_s, u"2026"_s, &error), 5);
        QCOMPARE(billedInvoices().first().section(u'|', 5), u"INV-2026-0001"_s);
        QVERIFY(auditChainIntact());
    }
};

QTEST_GUILESS_MAIN(FeeBillingTest)
#include "tst_fee_billing.moc"
