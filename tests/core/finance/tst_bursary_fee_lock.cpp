// Bursary batches, all or nothing, and the fee-lock settings as the learner readers apply them.

#include "FinanceSchoolTest.h"
#include "core/learners/FeeLock.h"
#include "support/EngineSentence.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

// Runs bursary batches and fee-lock settings through DatabaseManager on a real scratch database,
// then compares what the calls return with what the ledger, settings and audit tables hold. The
// table-driven tests take their rows from the matching _data functions, and the allocation list is
// declared a metatype so that a QTest column can carry it. Every function and every data row
// starts from a new school holding the two learners fillSchool() adds, so ids, receipt numbers and
// settings never carry over. Invoices create the debt that the lock tests measure against the
// threshold.
Q_DECLARE_METATYPE(QList<quellora::BursaryAllocation>)

namespace {

// "receipt|student|method|reference|votehead|amount|term|year|date|recorder" of each payment.
QStringList payments() {
    // Ordering by id gives the rows in the order the batch wrote them, which the list comparison
    // depends on. printf fixes two decimals, so an amount of 10000 reads "10000.00" however the
    // column stores it.
    return queryRows(
        u"SELECT receipt_no, student_id, payment_method, reference_code, votehead, printf('%.2f', "
        "amount), term, academic_year, tx_date, recorded_by FROM fee_transactions WHERE tx_type = "
        "'PAYMENT' ORDER BY id"_s);
}

} // namespace

class BursaryFeeLockTest : public FinanceSchoolTest {
    Q_OBJECT

    int m_first = 0;
    // Has no invoice in the fee-lock tests, so a lock applied to the wrong learner would show
    // here.
    int m_second = 0;

    // Runs from the inherited init(). The order of the two addLearner() calls matters: it makes
    // them ids 1 and 2, which batches_data() writes as literals because QTest calls a data
    // function before init(), when these members are not yet filled.
    void fillSchool() override {
        m_first = addLearner(u"ADM-1"_s, u"Amina Hassan"_s);
        m_second = addLearner(u"ADM-2"_s, u"Brian Otieno"_s);
        QVERIFY(m_first > 0 && m_second > 0);
        QVERIFY(schoolSetting(u"academic_year"_s, u"2026"_s));
        // The batch call takes no term, so the "Term 2" in the expected rows can only come from
        // this setting. The fixture's payment() uses "Term 1", which keeps the two apart.
        QVERIFY(schoolSetting(u"current_term"_s, u"Term 2"_s));
    }

private slots:
    // Learner ids 1 and 2 are the fixture's learners; 999 is nobody.
    void batches_data() {
        // paid is the count the call returns and rows is in the format of payments(). An empty
        // fullName keeps the fixture's nameless user, and an empty audit means the batch must
        // leave no entry.
        QTest::addColumn<QString>("sponsor");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("votehead");
        QTest::addColumn<QList<BursaryAllocation>>("allocations");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<int>("paid");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("audit");
        // The middle entry is worth nothing, so three allocations give 2 payments, a total of
        // 15000.00 and the numbers 0041 and 0042 with no gap between them.
        const QList<BursaryAllocation> three = {{1, shillings(10000)}, {2, Money()}, {2, shillings(5000)}};
        QTest::newRow("zero amount passed over")
            << "  County Ward Bursary "
            << ""
            << "" << three << "2026"
            << "" << 2 << ""
            << QStringList{u"BRS-2026-0041|1|Bursary (County Ward "
                           u"Bursary)|BURSARY-BATCH|Tuition|10000.00|Term 2|"
                           "2026|2026-03-01|Bursar"_s,
                           u"BRS-2026-0042|2|Bursary (County Ward "
                           u"Bursary)|BURSARY-BATCH|Tuition|5000.00|Term 2|"
                           "2026|2026-03-01|Bursar"_s}
            << "BURSARY_BATCH|County Ward Bursary (BURSARY-BATCH): 2 learner(s), total 15000.00|system";
        // Given texts are stored trimmed, and 250050 cents reads 2500.50. The year goes into the
        // receipt number whole, slash included. The ledger records the full name, while the audit
        // entry names the actor "bursar".
        QTest::newRow("reference, votehead and year as given")
            << "CDF"
            << " CHQ-88 "
            << " Boarding " << QList<BursaryAllocation>{{2, Money::fromCents(250050)}} << "2025/2026"
            << "Grace Achieng" << 1 << ""
            << QStringList{u"BRS-2025/2026-0041|2|Bursary (CDF)|CHQ-88|Boarding|2500.50|Term 2|2025/2026|"
                           "2026-03-01|Grace Achieng"_s}
            << "BURSARY_BATCH|CDF (CHQ-88): 1 learner(s), total 2500.50|bursar";
        // Three blanks are not an empty string, so batches() does set this user. The recorder
        // falls back to "Bursar" but the audit actor is "bursar", not the "system" of the first
        // row.
        QTest::newRow("blank recorder name is Bursar")
            << "CDF"
            << ""
            << "" << QList<BursaryAllocation>{{1, shillings(1)}} << "2026"
            << "   " << 1 << ""
            << QStringList{u"BRS-2026-0041|1|Bursary (CDF)|BURSARY-BATCH|Tuition|1.00|Term 2|2026|2026-03-01|"
                           "Bursar"_s}
            << "BURSARY_BATCH|CDF (BURSARY-BATCH): 1 learner(s), total 1.00|bursar";
        // Each entry is passed over for its own reason: a zero amount, a learner id of 0 with a
        // good amount, and a negative amount. The list itself is not empty, hence a different
        // message from "nobody to pay".
        QTest::newRow("every amount zero")
            << "CDF"
            << ""
            << "" << QList<BursaryAllocation>{{1, Money()}, {0, shillings(5)}, {2, -shillings(5)}} << "2026"
            << "" << 0 << "No positive beneficiary amounts were provided." << QStringList{} << "";
        // The allocations are the ones that succeed in the first row, so only the blank sponsor
        // can cause the refusal.
        QTest::newRow("sponsor of blanks")
            << "   "
            << ""
            << "" << three << "2026"
            << "" << 0 << "Sponsor name and at least one beneficiary allocation are required."
            << QStringList{} << "";
        QTest::newRow("nobody to pay")
            << "CDF"
            << ""
            << "" << QList<BursaryAllocation>{} << "2026"
            << "" << 0 << "Sponsor name and at least one beneficiary allocation are required."
            << QStringList{} << "";
        // Learner 1 comes before the unknown 999, so its payment would remain if the batch were
        // not undone as a whole. The expected result is no rows and no audit entry.
        QTest::newRow("one learner that does not exist")
            << "CDF"
            << ""
            << "" << QList<BursaryAllocation>{{1, shillings(10)}, {999, shillings(10)}, {2, shillings(10)}}
            << "2026"
            << "" << 0 << "FOREIGN KEY constraint failed" << QStringList{} << "";
    }

    void batches() {
        QFETCH(QString, sponsor);
        QFETCH(QString, reference);
        QFETCH(QString, votehead);
        QFETCH(QList<BursaryAllocation>, allocations);
        QFETCH(QString, year);
        QFETCH(QString, fullName);
        QFETCH(int, paid);
        QFETCH(QString, error);
        QFETCH(QStringList, rows);
        QFETCH(QString, audit);
        DatabaseManager *dbm = DatabaseManager::instance();
        // Replaces the "2026" from fillSchool(), since the batch reads its year from the settings.
        QVERIFY(schoolSetting(u"academic_year"_s, year));
        if (!fullName.isEmpty()) dbm->setCurrentUser(userWith(u"Bursar"_s, u"bursar"_s, fullName));
        // With the counter at 40 the next AUTOINCREMENT id is 41, which gives the 0041 in the
        // expected numbers.
        QVERIFY(setLedgerCounter(40));
        // Taken after all the set-up and just before the batch, so any entry the set-up leaves is
        // on both sides of the comparison.
        const QStringList trail = tableRows(m_school->db(), u"audit_logs"_s);

        QString reason;
        QCOMPARE(dbm->allocateBursaryBatch(sponsor, reference, votehead, allocations, &reason), paid);
        QVERIFY2(reason.contains(sentenceForEngineWords(error)), qPrintable(reason));
        QCOMPARE(payments(), rows);
        // Comparing the whole trail proves that a refused batch added nothing, which a look at the
        // newest entry alone would not.
        if (audit.isEmpty())
            QCOMPARE(tableRows(m_school->db(), u"audit_logs"_s), trail);
        else
            QCOMPARE(lastAuditEntry(), audit);
        // Bursary rows carry no entry of their own: the batch's entry names them all.
        QCOMPARE(auditCount(u"FINANCE_PAYMENT"_s), 0);
    }

    // The numbers continue from the ledger's counter, whatever rows the batch passes over.
    void batchNumbersFollowTheLedger() {
        DatabaseManager *dbm = DatabaseManager::instance();
        FeeTransactionRecord invoice = payment(m_first, shillings(100), u"INVOICE"_s);
        QVERIFY(dbm->recordFeeTransaction(invoice));
        // One counter serves all three prefixes: the invoice takes 0001, the batch 0002 and 0003,
        // and the later payment 0004. The fetch below returns them newest first.
        QCOMPARE(dbm->allocateBursaryBatch(u"CDF"_s, QString(), QString(),
                                           {{m_first, shillings(1)}, {m_second, shillings(2)}}),
                 2);
        FeeTransactionRecord next = payment(m_second, shillings(3));
        QVERIFY(dbm->recordFeeTransaction(next));
        QCOMPARE(
            receiptNumbers(dbm->fetchFeeTransactions(QString(), QString()).value()),
            (QStringList{u"RCT-2026-0004"_s, u"BRS-2026-0003"_s, u"BRS-2026-0002"_s, u"INV-2026-0001"_s}));
    }

    // What the settings hold is read back, and it decides the lock of a learner who owes:
    // stored texts that are not a number, or not exactly "1", read as their defaults or as off.
    void feeLockSettings_data() {
        // An empty stored text means the setting is not written at all, so the row sees what a
        // fresh school has.
        QTest::addColumn<QString>("storedThreshold");
        QTest::addColumn<QString>("storedFlag");
        QTest::addColumn<qint64>("owedCents");
        QTest::addColumn<QString>("threshold");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("locked");
        // 500000 cents is exactly 5000.00: owing the threshold already locks, and the next row
        // shows that one cent less does not.
        QTest::newRow("defaults, owing the threshold") << ""
                                                       << "" << qint64(500000) << "5000.00" << true << true;
        QTest::newRow("defaults, a cent short") << ""
                                                << "" << qint64(499999) << "5000.00" << true << false;
        QTest::newRow("threshold written") << "7500.00"
                                           << "1" << qint64(750000) << "7500.00" << true << true;
        QTest::newRow("below a written threshold") << "7500.00"
                                                   << "1" << qint64(749999) << "7500.00" << true << false;
        // Falling back to 0 instead of 5000.00 would lock nobody, as the last row shows, so the
        // expected lock tells the two apart.
        QTest::newRow("threshold that is no number") << "abc"
                                                     << "1" << qint64(500000) << "5000.00" << true << true;
        // 5000.00 owed is far above the threshold of 100.00, so only the flag can keep this
        // learner unlocked.
        QTest::newRow("flag written as true is off")
            << "100"
            << "true" << qint64(500000) << "100.00" << false << false;
        QTest::newRow("switched off") << "100"
                                      << "0" << qint64(500000) << "100.00" << false << false;
        // The policy still reads as enabled. A bare comparison of debt with threshold would lock
        // everyone here, even the learner who owes nothing.
        QTest::newRow("threshold 0 locks nobody") << "0"
                                                  << "1" << qint64(500000) << "0.00" << true << false;
    }

    void feeLockSettings() {
        QFETCH(QString, storedThreshold);
        QFETCH(QString, storedFlag);
        QFETCH(qint64, owedCents);
        QFETCH(QString, threshold);
        QFETCH(bool, enabled);
        QFETCH(bool, locked);
        DatabaseManager *dbm = DatabaseManager::instance();
        if (!storedThreshold.isEmpty()) QVERIFY(schoolSetting(u"fee_lock_threshold"_s, storedThreshold));
        if (!storedFlag.isEmpty()) QVERIFY(schoolSetting(u"fee_lock_enabled"_s, storedFlag));
        FeeTransactionRecord owed = payment(m_first, Money::fromCents(owedCents), u"INVOICE"_s);
        QVERIFY(dbm->recordFeeTransaction(owed));

        const Fetched<FeeLockPolicy> policy = dbm->feeLockPolicy();
        QVERIFY2(policy.ok(), qPrintable(policy.why()));
        QCOMPARE(policy.value().threshold.toFixed(), threshold);
        QCOMPARE(policy.value().enabled, enabled);
        QCOMPARE(dbm->isStudentFeeLocked(m_first).value(), locked);
        QCOMPARE(dbm->isStudentFeeLocked(m_second).value(), false);
        // An unknown learner gives a readable false, not a failed read.
        QCOMPARE(dbm->isStudentFeeLocked(999).value(), false);
    }

    // The writers store the forms the readers take, and a written policy takes effect at once.
    void feeLockWriters() {
        DatabaseManager *dbm = DatabaseManager::instance();
        // 3000.00 is under the default 5000.00, so the learner starts unlocked, and lowering the
        // threshold to 2500.50 locks without any change to the ledger.
        FeeTransactionRecord owed = payment(m_first, shillings(3000), u"INVOICE"_s);
        QVERIFY(dbm->recordFeeTransaction(owed));
        QVERIFY(!dbm->isStudentFeeLocked(m_first).value());

        QVERIFY(dbm->setFeeLockThreshold(Money::fromCents(250050)));
        QCOMPARE(storedSetting(u"fee_lock_threshold"_s), u"2500.50"_s);
        QCOMPARE(dbm->feeLockPolicy().value().threshold, Money::fromCents(250050));
        QVERIFY(dbm->isStudentFeeLocked(m_first).value());

        QVERIFY(dbm->setFeeLockEnabled(false));
        QCOMPARE(storedSetting(u"fee_lock_enabled"_s), u"0"_s);
        QVERIFY(!dbm->isStudentFeeLocked(m_first).value());
        QVERIFY(dbm->setFeeLockEnabled(true));
        QCOMPARE(storedSetting(u"fee_lock_enabled"_s), u"1"_s);
        QVERIFY(dbm->isStudentFeeLocked(m_first).value());
        // The lock is on at this point, so the role alone decides: the teacher is refused and the
        // principal is let through.
        QVERIFY(!dbm->canReleaseReportCard(m_first, u"Teacher"_s).value());
        QVERIFY(dbm->canReleaseReportCard(m_first, u"Principal"_s).value());
    }

    // With the policy unreadable no learner's lock is worked out under the default threshold:
    // the school locks at 1,000.00, the default would not lock 3,000.00 owed, and a teacher would
    // be given the card. Every learner read fails instead, and the card is not released.
    void unreadPolicyReleasesNothing() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setFeeLockThreshold(shillings(1000)));
        FeeTransactionRecord owed = payment(m_first, shillings(3000), u"INVOICE"_s);
        QVERIFY(dbm->recordFeeTransaction(owed));
        QVERIFY(dbm->isStudentFeeLocked(m_first).value());

        // Hides only the settings. The ledger and the learners stay readable, so a failed read
        // below comes from the policy.
        QVERIFY(exec(dbm->database(), u"ALTER TABLE school_settings RENAME TO away"_s));
        const Fetched<bool> locked = dbm->isStudentFeeLocked(m_first);
        const Fetched<bool> released = dbm->canReleaseReportCard(m_first, u"Teacher"_s);
        const Fetched<StudentRecord> learner = dbm->fetchStudentById(m_first);
        const Fetched<QList<StudentRecord>> register_ = dbm->fetchStudents(QString(), QString(), QString());
        // The name is put back before any result is checked, because the last check needs the
        // settings again.
        QVERIFY(exec(dbm->database(), u"ALTER TABLE away RENAME TO school_settings"_s));
        // ok() is what counts here: a false value would claim that the learner is not locked,
        // while a failed read claims nothing.
        QVERIFY2(!locked.ok(), "a lock worked out under the default policy");
        QVERIFY2(!released.ok(), "a report card released under the default policy");
        QVERIFY2(!learner.ok() && !register_.ok(), "a learner read under the default policy");
        QVERIFY(!released.why().isEmpty());
        // With the settings back the same call succeeds and answers no, this time because 3000.00
        // is over the school's 1000.00.
        QVERIFY(!dbm->canReleaseReportCard(m_first, u"Teacher"_s).value());
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(BursaryFeeLockTest)
#include "tst_bursary_fee_lock.moc"
