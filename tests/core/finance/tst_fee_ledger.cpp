// The fee ledger's writer and reader: document numbers from the table's counter, the defaults
// that tell an unset text from an empty one, the recorder, the audit entry and the list, whole
// and a page at a time.

#include "FinanceSchoolTest.h"

#include "core/learners/StudentStore.h"
#include "core/welfare/WelfareRecords.h"
#include "support/AuditChain.h"
#include "support/EngineSentence.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

// Drives the fee ledger through DatabaseManager against a school database that starts with one
// learner, whose id every test shares through m_learner. Qt Test runs each private slot, once for
// each row of its matching _data slot where there is one. The usual path is to build a record with
// payment(), pass it to recordFeeTransaction, then compare three things: the record as the call
// left it, the stored row, and the newest audit entry. Tests that need rows the writer would not
// produce insert or delete them with plain SQL, and read back through the normal fetch calls.
class FeeLedgerTest : public FinanceSchoolTest {
    Q_OBJECT

    int m_learner = 0;

    // Adds the learner the tests bill and pay. A failed QVERIFY only leaves this method, so
    // m_learner would then hold whatever addLearner returned.
    void fillSchool() override {
        m_learner = addLearner(QStringLiteral("ADM-2026-0042"), QStringLiteral("Amina Hassan"));
        QVERIFY(m_learner > 0);
    }

private slots:
    // counter -1 leaves the table as new; otherwise rows up to that id were written before.
    void documentNumbers_data() {
        QTest::addColumn<qint64>("counter");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        // With the counter untouched the first row gets id 1, and the number is built from that
        // id: prefix, year, then the id padded to four digits.
        QTest::newRow("first payment of a new ledger")
            << qint64(-1) << "PAYMENT" << QString() << "RCT-2026-0001";
        // Counter 7 means the next id is 8, hence 0008. The number follows the table's counter and
        // not the count of invoices, since no invoice exists yet in this case.
        QTest::newRow("invoice after id 7") << qint64(7) << "INVOICE" << QString() << "INV-2026-0008";
        QTest::newRow("credit note after id 7") << qint64(7) << "CREDIT_NOTE" << QString() << "CRN-2026-0008";
        // The type is matched with its case, and a type that matches neither INVOICE nor
        // CREDIT_NOTE falls through to the receipt prefix.
        QTest::newRow("lower-case invoice is a receipt")
            << qint64(7) << "invoice" << QString() << "RCT-2026-0008";
        QTest::newRow("last four-digit number") << qint64(9998) << "PAYMENT" << QString() << "RCT-2026-9999";
        // Four digits is a minimum width, not a limit: id 10000 is written in full and neither cut
        // nor wrapped round to 0000.
        QTest::newRow("width grows at 10,000") << qint64(9999) << "INVOICE" << QString() << "INV-2026-10000";
        QTest::newRow("five digits stay five") << qint64(12344) << "PAYMENT" << QString() << "RCT-2026-12345";
        // A number made only of spaces counts as not given, so id 4 yields RCT-2026-0004.
        QTest::newRow("blank number is replaced") << qint64(3) << "PAYMENT"
                                                  << "   "
                                                  << "RCT-2026-0004";
        // A given number is not rebuilt from the type, so the BRS prefix survives on a PAYMENT.
        // The row still takes id 4 from the counter.
        QTest::newRow("caller's number is kept") << qint64(3) << "PAYMENT"
                                                 << "BRS-2026-0004"
                                                 << "BRS-2026-0004";
        // Trimming serves only to decide whether a number is blank. A number that has text is
        // stored with its outer spaces, and the lookup by exact number below relies on that.
        QTest::newRow("caller's number is not trimmed") << qint64(3) << "PAYMENT"
                                                        << " X-1 "
                                                        << " X-1 ";
    }

    // Sets the counter, records one row, then checks that the record handed in received both its
    // number and its id, and that the stored row found under that number has the same id.
    void documentNumbers() {
        QFETCH(qint64, counter);
        QFETCH(QString, type);
        QFETCH(QString, given);
        QFETCH(QString, expected);
        if (counter >= 0) QVERIFY(setLedgerCounter(counter));
        FeeTransactionRecord record = payment(m_learner, shillings(1500), type);
        record.receipt_no = given;
        QString error;
        QVERIFY2(DatabaseManager::instance()->recordFeeTransaction(record, &error), qPrintable(error));
        QCOMPARE(record.receipt_no, expected);
        // Counter -1 is raised to 0 before adding one, so a new ledger expects id 1, while counter
        // 9998 expects 9999. This holds even when the caller brought the number.
        QCOMPARE(record.id, int(std::max<qint64>(counter, 0) + 1));
        QCOMPARE(storedLedger(expected, QStringLiteral("id")), QString::number(record.id));
    }

    // One counter for every type, and a number once given is never given again: not after its
    // row went with its learner, nor after the newest rows were removed.
    void numbersAreNeverReused() {
        DatabaseManager *dbm = DatabaseManager::instance();
        const int leaver = addLearner(QStringLiteral("ADM-2026-0099"), QStringLiteral("Brian Otieno"));
        QStringList numbers;
        // Three types and two learners draw from the same counter, so the numbers run 0001, 0002,
        // 0003 across the prefixes and do not start at 0001 for each.
        for (const auto &[student, type] :
             {std::pair{m_learner, "INVOICE"}, std::pair{m_learner, "CREDIT_NOTE"},
              std::pair{leaver, "PAYMENT"}}) {
            FeeTransactionRecord record = payment(student, shillings(100), QLatin1String(type));
            QVERIFY(dbm->recordFeeTransaction(record));
            numbers << record.receipt_no;
        }
        QCOMPARE(numbers, (QStringList{u"INV-2026-0001"_s, u"CRN-2026-0002"_s, u"RCT-2026-0003"_s}));
        // As an older program took a leaver's receipts with the learner.
        QVERIFY(exec(DatabaseManager::instance()->database(),
                     u"DELETE FROM fee_transactions WHERE student_id = %1"_s.arg(leaver)));
        // The receipt has to be gone before this call, because deleteStudent refuses a learner who
        // still has fee transactions.
        QVERIFY(dbm->deleteStudent(leaver));
        QCOMPARE(storedLedger(QStringLiteral("RCT-2026-0003"), QStringLiteral("id")),
                 QStringLiteral("<none>"));

        // The highest id left in the table is now 2, so taking the largest id plus one would hand
        // out 0003 a second time. Only a counter that outlives its rows gives 0004.
        FeeTransactionRecord next = payment(m_learner, shillings(100));
        QVERIFY(dbm->recordFeeTransaction(next));
        QCOMPARE(next.receipt_no, QStringLiteral("RCT-2026-0004"));
    }

    // A learner with money on record is kept, whoever asks: the refusal says what is held, and
    // "Fees Collected" and the ledger stay as they were. Marked as left instead, the learner
    // keeps every receipt, with an audit entry. A learner with none is deleted.
    void learnersWithMoneyAreKept_data() {
        // An empty "held" text marks the case where deletion must succeed. In the other cases it
        // is the exact phrase the refusal puts after the learner's name.
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<int>("pocketMoney");
        QTest::addColumn<QString>("held");
        // Every type counts towards the total, so one invoice and two payments make three.
        QTest::newRow("receipts") << QStringList{u"INVOICE"_s, u"PAYMENT"_s, u"PAYMENT"_s} << 0
                                  << u"3 fee transactions"_s;
        // A count of one takes the singular noun, and a kind with no rows is left out of the
        // phrase altogether.
        QTest::newRow("one credit note") << QStringList{u"CREDIT_NOTE"_s} << 0 << u"1 fee transaction"_s;
        QTest::newRow("pocket money only") << QStringList{} << 2 << u"2 pocket-money entries"_s;
        QTest::newRow("both") << QStringList{u"PAYMENT"_s} << 1
                              << u"1 fee transaction and 1 pocket-money entry"_s;
        QTest::newRow("none") << QStringList{} << 0 << QString();
    }

    // Gives a second learner the rows of the case, takes a snapshot of the money tables, then
    // tries to delete the learner and, if refused, marks the learner as left. The snapshots are
    // compared after both steps, so neither may touch a ledger row.
    void learnersWithMoneyAreKept() {
        QFETCH(QStringList, types);
        QFETCH(int, pocketMoney);
        QFETCH(QString, held);
        DatabaseManager *dbm = DatabaseManager::instance();
        const int leaver = addLearner(u"ADM-2026-001"_s, u"Amani Wanjiku Njoroge"_s);
        // A payment from another learner keeps the collected total above zero, so the checks that
        // it is unchanged mean something even where the leaver has no payment.
        FeeTransactionRecord other = payment(m_learner, Money::fromCents(12840638));
        QVERIFY(dbm->recordFeeTransaction(other));
        for (const QString &type : std::as_const(types)) {
            FeeTransactionRecord row = payment(leaver, Money::fromCents(1795075), type);
            QVERIFY(dbm->recordFeeTransaction(row));
        }
        for (int i = 0; i < pocketMoney; ++i) {
            PocketMoneyTxRecord deposit;
            deposit.student_id = leaver;
            deposit.tx_type = u"DEPOSIT"_s;
            deposit.amount = shillings(500);
            QVERIFY(dbm->recordPocketMoney(deposit));
        }
        // The snapshots must come after the last write and before the delete attempt, or the
        // comparisons would pick up the test's own rows as changes.
        const Money collected = dbm->totalFeePayments().value();
        // Whole rows are compared in id order, so an altered column shows up as well as a missing
        // or added row.
        const QStringList ledger = queryRows(u"SELECT * FROM fee_transactions ORDER BY id"_s);
        const QStringList wallet = queryRows(u"SELECT * FROM pocket_money_ledger ORDER BY id"_s);

        QString error;
        if (held.isEmpty()) {
            QVERIFY2(dbm->deleteStudent(leaver, &error), qPrintable(error));
            // Asking for a learner who does not exist still returns a value, a record with id 0,
            // so absence is told by the id.
            QCOMPARE(dbm->fetchStudentById(leaver).value().id, 0);
            // The learner is gone, so the refusal checks and the marking below do not apply to
            // this case.
            return;
        }
        QVERIFY(!dbm->deleteStudent(leaver, &error));
        QCOMPARE(error, u"Amani Wanjiku Njoroge (ADM-2026-001) has %1 on record. Deleting the learner would "
                        "delete those records too, so the learner cannot be deleted."_s.arg(held));
        // A refused delete must not have half done its work: the learner is still there with the
        // status unchanged.
        QCOMPARE(dbm->fetchStudentById(leaver).value().status, u"Active"_s);
        QCOMPARE(dbm->totalFeePayments().value(), collected);
        QCOMPARE(queryRows(u"SELECT * FROM fee_transactions ORDER BY id"_s), ledger);
        QCOMPARE(queryRows(u"SELECT * FROM pocket_money_ledger ORDER BY id"_s), wallet);

        // The way out for a learner who cannot be deleted. It changes the status and leaves the
        // money rows as they were.
        QVERIFY2(dbm->learners().markStudentLeft(leaver, &error), qPrintable(error));
        QCOMPARE(dbm->fetchStudentById(leaver).value().status, u"Transferred"_s);
        // Fields 0 and 1 of the entry are the action and its description; the actor in field 2 is
        // left out of the comparison.
        QCOMPARE(
            lastAuditEntry().section(u'|', 0, 1),
            u"STUDENT_LEFT|Marked Amani Wanjiku Njoroge (ADM-2026-001) as Transferred; every record kept"_s);
        // Writing the new entry must leave the audit chain verifiable, so this runs after the
        // entry has been added.
        QVERIFY(auditChainIntact());
        QCOMPARE(dbm->totalFeePayments().value(), collected);
        QCOMPARE(queryRows(u"SELECT * FROM fee_transactions ORDER BY id"_s), ledger);
        QCOMPARE(queryRows(u"SELECT * FROM pocket_money_ledger ORDER BY id"_s), wallet);
    }

    // An unset votehead or method (a null text) is stored as its default; one set to empty text
    // is stored empty. The record keeps what the caller gave, and the audit entry names the
    // method as given.
    void unsetAndEmptyDefaults_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("unset");
        QTest::addColumn<QString>("votehead");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("storedVotehead");
        QTest::addColumn<QString>("storedMethod");
        QTest::addColumn<QString>("audit");
        // The default method depends on the type: an invoice gets "System Billing", a payment gets
        // "Cash". The votehead default, "Tuition", is the same for both.
        QTest::newRow("unset invoice") << "INVOICE" << true << ""
                                       << ""
                                       << "Tuition"
                                       << "System Billing"
                                       << "FINANCE_INVOICE|INV-2026-0001 KES 15000.00 ()|system";
        QTest::newRow("unset payment") << "PAYMENT" << true << ""
                                       << ""
                                       << "Tuition"
                                       << "Cash"
                                       << "FINANCE_PAYMENT|RCT-2026-0001 KES 15000.00 ()|system";
        // The stored texts differ from the unset payment above, yet the audit entry is identical:
        // it prints the method as given, and null and empty both come out as "()".
        QTest::newRow("empty texts stay empty") << "PAYMENT" << false << ""
                                                << ""
                                                << ""
                                                << ""
                                                << "FINANCE_PAYMENT|RCT-2026-0001 KES 15000.00 ()|system";
        QTest::newRow("given texts") << "CREDIT_NOTE" << false << "Boarding"
                                     << "Credit Note"
                                     << "Boarding"
                                     << "Credit Note"
                                     << "FINANCE_CREDIT_NOTE|CRN-2026-0001 KES 15000.00 (Credit Note)|system";
    }

    // Separates null from empty text, a difference that an ordinary string comparison in Qt does
    // not show, since a null QString equals an empty one.
    void unsetAndEmptyDefaults() {
        QFETCH(QString, type);
        QFETCH(bool, unset);
        QFETCH(QString, votehead);
        QFETCH(QString, method);
        QFETCH(QString, storedVotehead);
        QFETCH(QString, storedMethod);
        QFETCH(QString, audit);
        FeeTransactionRecord record = payment(m_learner, shillings(15000), type);
        // In the unset cases both fields stay null as payment() left them, and the votehead and
        // method columns of the data row go unused.
        if (!unset) {
            // A null text would read as unset and receive the default, so a cell that arrives null
            // is swapped for an empty text that is not null. This keeps the "empty texts stay
            // empty" case from testing the wrong thing.
            record.votehead = votehead.isNull() ? QLatin1String("") : votehead;
            record.payment_method = method.isNull() ? QLatin1String("") : method;
        }
        QVERIFY(DatabaseManager::instance()->recordFeeTransaction(record));
        QCOMPARE(storedLedger(record.receipt_no, QStringLiteral("votehead")), storedVotehead);
        QCOMPARE(storedLedger(record.receipt_no, QStringLiteral("payment_method")), storedMethod);
        // The defaults go to the table only. After the write an unset field must still be null in
        // the record, unlike the number, recorder and date, which are filled in.
        QCOMPARE(record.votehead.isNull(), unset);
        QCOMPARE(record.payment_method.isNull(), unset);
        QCOMPARE(storedLedger(record.receipt_no, QStringLiteral("reference_code")), QString());
        QCOMPARE(lastAuditEntry(), audit);
    }

    // The entry names the school's currency, the program's "KES" only while none is set.
    void auditEntryNamesTheSchoolsCurrency_data() {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("audit");
        QTest::newRow("none set") << ""
                                  << "FINANCE_PAYMENT|RCT-2026-0001 KES 250.50 (Cash)|system";
        QTest::newRow("Uganda shillings") << "UGX"
                                          << "FINANCE_PAYMENT|RCT-2026-0001 UGX 250.50 (Cash)|system";
    }
    void auditEntryNamesTheSchoolsCurrency() {
        QFETCH(QString, currency);
        QFETCH(QString, audit);
        // The empty case writes no setting at all, so it tests a currency that is absent and not
        // one stored as empty text.
        if (!currency.isEmpty())
            QVERIFY(schoolSetting(QStringLiteral("currency_code"), currency));
        // 25050 cents must appear as 250.50 in the entry, with both decimals kept.
        FeeTransactionRecord record = payment(m_learner, Money::fromCents(25050));
        record.payment_method = QStringLiteral("Cash");
        QVERIFY(DatabaseManager::instance()->recordFeeTransaction(record));
        QCOMPARE(lastAuditEntry(), audit);
    }

    // The recorder: the caller's name, else the acting user's full name as it is, else
    // "Bursar"; the date: the caller's, else today.
    void recorderAndDate_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("givenRecorder");
        QTest::addColumn<QString>("givenDate");
        QTest::addColumn<QString>("recorder");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("actor");
        // The expected date stands for today, so these cases depend on the test school's day being
        // 2026-03-01. With nobody signed in, the ledger names "Bursar" while the audit entry names
        // "system".
        QTest::newRow("nobody signed in") << false << ""
                                          << ""
                                          << ""
                                          << "Bursar"
                                          << "2026-03-01"
                                          << "system";
        // An empty full name falls back to "Bursar" in the ledger, but the audit entry still names
        // the account, "bursar".
        QTest::newRow("signed in without a name") << true << ""
                                                  << ""
                                                  << ""
                                                  << "Bursar"
                                                  << "2026-03-01"
                                                  << "bursar";
        QTest::newRow("signed-in bursar") << true << "Grace Achieng"
                                          << ""
                                          << ""
                                          << "Grace Achieng"
                                          << "2026-03-01"
                                          << "bursar";
        // Only an empty name triggers the fallback. Two spaces are not empty and are stored as
        // they are, whereas a document number of spaces is replaced.
        QTest::newRow("blank name kept as it is") << true << "  "
                                                  << ""
                                                  << ""
                                                  << "  "
                                                  << "2026-03-01"
                                                  << "bursar";
        // The caller can choose the recorder and the date but not the audit actor, which remains
        // the signed-in account.
        QTest::newRow("caller's recorder and date") << true << "Grace Achieng"
                                                    << "Portal"
                                                    << "2026-02-14"
                                                    << "Portal"
                                                    << "2026-02-14"
                                                    << "bursar";
    }

    void recorderAndDate() {
        QFETCH(bool, signedIn);
        QFETCH(QString, fullName);
        QFETCH(QString, givenRecorder);
        QFETCH(QString, givenDate);
        QFETCH(QString, recorder);
        QFETCH(QString, date);
        QFETCH(QString, actor);
        // The user has to be set before the write, because both the recorder and the audit actor
        // are taken from whoever is signed in at that moment.
        if (signedIn)
            DatabaseManager::instance()->setCurrentUser(
                userWith(QStringLiteral("Bursar"), QStringLiteral("bursar"), fullName));
        FeeTransactionRecord record = payment(m_learner, shillings(15000));
        record.recorded_by = givenRecorder;
        record.tx_date = givenDate;
        QVERIFY(DatabaseManager::instance()->recordFeeTransaction(record));
        // The values chosen are written back into the caller's record and must agree with the
        // stored row checked below.
        QCOMPARE(record.recorded_by, recorder);
        QCOMPARE(record.tx_date, date);
        QCOMPARE(storedLedger(record.receipt_no, QStringLiteral("recorded_by")), recorder);
        QCOMPARE(storedLedger(record.receipt_no, QStringLiteral("tx_date")), date);
        QCOMPARE(lastAuditEntry().section(QLatin1Char('|'), 2), actor);
    }

    // A row the table refuses keeps the number, recorder and date filled in, leaves id and the
    // trail alone, and hands on the driver's text.
    void refusedRow_data() {
        QTest::addColumn<int>("student");
        QTest::addColumn<QString>("receipt");
        QTest::addColumn<QString>("reason");
        // No learner has id 999, and the null receipt leaves the writer to generate a number
        // before the table refuses the row.
        QTest::newRow("learner that does not exist") << 999 << QString() << "FOREIGN KEY constraint failed";
        // Student 0 stands for the shared learner. The number is the one the first, accepted
        // payment receives, so the second row collides with it.
        QTest::newRow("receipt number already used") << 0 << "RCT-2026-0001"
                                                     << "UNIQUE constraint failed";
    }

    void refusedRow() {
        QFETCH(int, student);
        QFETCH(QString, receipt);
        QFETCH(QString, reason);
        DatabaseManager *dbm = DatabaseManager::instance();
        FeeTransactionRecord first = payment(m_learner, shillings(10));
        QVERIFY(dbm->recordFeeTransaction(first));
        // Taken after the accepted payment, which adds its own audit entry, so that any later
        // difference comes from the refused one.
        const QStringList trail = tableRows(m_school->db(), QStringLiteral("audit_logs"));

        FeeTransactionRecord record = payment(student ? student : m_learner, shillings(10));
        record.receipt_no = receipt;
        // An id no successful write would give, so the check below notices if the failed write
        // assigns one or resets it to zero.
        record.id = -5;
        QString error;
        QVERIFY(!dbm->recordFeeTransaction(record, &error));
        // The data row holds the database engine's own words; the helper turns them into the
        // sentence the error is expected to contain.
        QVERIFY2(error.contains(sentenceForEngineWords(reason)), qPrintable(error));
        QCOMPARE(record.id, -5);
        QVERIFY(!record.receipt_no.isEmpty());
        QCOMPARE(record.recorded_by, QStringLiteral("Bursar"));
        QCOMPARE(record.tx_date, QStringLiteral("2026-03-01"));
        // Only the first payment may remain, so the refused row left nothing behind.
        QCOMPARE(ledgerRows(), 1);
        QCOMPARE(tableRows(m_school->db(), QStringLiteral("audit_logs")), trail);
    }

    void list_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("expected");
        // The four records are written in the order invoice, payment, credit note, payment, so
        // newest first is the order of their numbers reversed.
        const QStringList all = {u"RCT-2026-0004"_s, u"CRN-2026-0003"_s, u"RCT-2026-0002"_s,
                                 u"INV-2026-0001"_s};
        QTest::newRow("everything, newest first") << ""
                                                  << "" << all;
        // "All Types" is treated like an empty type and not as a type to look for, which would
        // match no row.
        QTest::newRow("All Types narrows nothing") << ""
                                                   << "All Types" << all;
        QTest::newRow("type filter") << ""
                                     << "PAYMENT" << QStringList{u"RCT-2026-0004"_s, u"RCT-2026-0002"_s};
        QTest::newRow("type filter is exact") << ""
                                              << "payment" << QStringList{};
        // After trimming, "adm-2026-00" is part of both ADM-2026-0042 and ADM-2026-0077, so both
        // learners' rows are found.
        QTest::newRow("admission number, trimmed, any case") << "  adm-2026-00 "
                                                             << "" << all;
        QTest::newRow("learner name") << "otieno"
                                      << "" << QStringList{u"RCT-2026-0004"_s};
        QTest::newRow("receipt number") << "CRN"
                                        << "" << QStringList{u"CRN-2026-0003"_s};
        QTest::newRow("reference") << "QK12"
                                   << "All Types" << QStringList{u"RCT-2026-0002"_s};
        // Search and type must both hold: the search alone finds Amina's three rows, and the type
        // leaves one.
        QTest::newRow("search and type") << "amina"
                                         << "INVOICE" << QStringList{u"INV-2026-0001"_s};
    }

    // Records four rows for two learners, then puts the same search and type to the whole list and
    // to the paged one, which must agree in order and content.
    void list() {
        QFETCH(QString, search);
        QFETCH(QString, type);
        QFETCH(QStringList, expected);
        DatabaseManager *dbm = DatabaseManager::instance();
        const int other = addLearner(QStringLiteral("ADM-2026-0077"), QStringLiteral("Brian Otieno"),
                                     QStringLiteral("Grade 8"));
        FeeTransactionRecord invoice = payment(m_learner, shillings(15000), QStringLiteral("INVOICE"));
        FeeTransactionRecord paid = payment(m_learner, Money::fromCents(500050));
        paid.reference_code = QStringLiteral("QK12AB34CD");
        FeeTransactionRecord credit = payment(m_learner, shillings(100), QStringLiteral("CREDIT_NOTE"));
        FeeTransactionRecord later = payment(other, shillings(7), QStringLiteral("PAYMENT"));
        // The loop goes through pointers because the writer fills in the record it is given. The
        // order of the list also decides which number each record gets.
        for (FeeTransactionRecord *record : {&invoice, &paid, &credit, &later})
            QVERIFY(dbm->recordFeeTransaction(*record));

        const QList<FeeTransactionRecord> rows = dbm->fetchFeeTransactions(search, type).value();
        QCOMPARE(receiptNumbers(rows), expected);
        // Read a page at a time, the ledger is narrowed alike and cut from the same order; the
        // total counts every row that passes, whichever page is read.
        for (const PageWindow window :
             {PageWindow{0, 2}, PageWindow{1, 2}, PageWindow{3, 100}, PageWindow{4, 10}}) {
            // The windows cover the first page, an overlapping one, one whose limit runs past the
            // end, and one that starts where the longest list ends.
            const RecordPage<FeeTransactionRecord> page =
                dbm->fetchFeeTransactionPage(search, type, window).value();
            // The total does not depend on the window: with four matches, a page starting at
            // offset 4 has no rows but still reports 4.
            QCOMPARE(page.total, int(expected.size()));
            // mid() gives a short or empty list when the window passes the end, so the expected
            // page needs no special case for the narrower searches.
            QCOMPARE(receiptNumbers(page.rows), expected.mid(window.offset, window.limit));
        }
        // Checks the fields of one row, and only in the cases whose search and type let that
        // payment through; elsewhere the loop finds nothing to check.
        for (const FeeTransactionRecord &row : rows) {
            if (row.receipt_no != QLatin1String("RCT-2026-0002")) continue;
            // The list row carries the learner's name, admission number and grade beside the
            // ledger's own columns.
            QCOMPARE(row.student_name, QStringLiteral("Amina Hassan"));
            QCOMPARE(row.admission_no, QStringLiteral("ADM-2026-0042"));
            QCOMPARE(row.grade_level, QStringLiteral("Grade 7"));
            QCOMPARE(row.amount, Money::fromCents(500050));
            // This payment left votehead, method and recorder unset, so the list must show the
            // stored defaults.
            QCOMPARE(row.votehead, QStringLiteral("Tuition"));
            QCOMPARE(row.payment_method, QStringLiteral("Cash"));
            QCOMPARE(row.recorded_by, QStringLiteral("Bursar"));
        }
    }

    // A scanned receipt travels in a signal as a variant, known to Qt by its namespaced name.
    void recordTravelsAsAVariant() {
        // Nothing is stored here, so the number is set by hand; it serves only to recognise the
        // record after the round trip.
        FeeTransactionRecord record = payment(m_learner, Money::fromCents(123456));
        record.receipt_no = u"RCT-2026-0007"_s;
        // Qt can look types up by name, so the registered name has to include the namespace to
        // match how signals and slots spell it.
        QCOMPARE(QByteArray(QMetaType::fromType<FeeTransactionRecord>().name()),
                 QByteArray("quellora::FeeTransactionRecord"));
        const QVariant carried = QVariant::fromValue(record);
        QCOMPARE(carried.value<FeeTransactionRecord>().receipt_no, record.receipt_no);
        QCOMPARE(carried.value<FeeTransactionRecord>().amount, record.amount);
    }

    // The balance the register shows moves with the ledger: invoices raise it, the rest lower it.
    void balanceFollowsTheLedger() {
        DatabaseManager *dbm = DatabaseManager::instance();
        FeeTransactionRecord invoice =
            payment(m_learner, Money::fromCents(1500010), QStringLiteral("INVOICE"));
        FeeTransactionRecord paid = payment(m_learner, Money::fromCents(500005));
        FeeTransactionRecord credit = payment(m_learner, shillings(1000), QStringLiteral("CREDIT_NOTE"));
        for (FeeTransactionRecord *record : {&invoice, &paid, &credit})
            QVERIFY(dbm->recordFeeTransaction(*record));
        // In cents, 1500010 less 500005 less 100000 leaves 900005, that is 9000.05. Whole cents
        // keep the comparison exact.
        QCOMPARE(dbm->fetchStudentById(m_learner).value().balance,
                 Money::fromCents(1500010 - 500005 - 100000));
    }

    // Figures no operation takes any more, left in the file by an older program (receipts of
    // 1e308), cannot make the balance sum fail: the register still lists every learner, the
    // others' balances exact, and term billing still finds its total.
    void storedFiguresNeverBreakTheRegister() {
        DatabaseManager *dbm = DatabaseManager::instance();
        // The admission numbers 0001 and 0099 place these learners on either side of the shared
        // one, 0042, so the damaged balance sits in the middle of the list.
        const int before = addLearner(u"ADM-2026-0001"_s, u"Baraka Otieno"_s, u"Grade 4"_s);
        const int after = addLearner(u"ADM-2026-0099"_s, u"Chebet Kiprop"_s, u"Grade 4"_s);
        FeeTransactionRecord invoice = payment(after, shillings(12500), u"INVOICE"_s);
        QVERIFY(dbm->recordFeeTransaction(invoice));
        // Written with plain SQL to bypass recordFeeTransaction. One receipt of 1e308 still fits a
        // double, but the sum of two overflows to infinity, which is why there are two.
        QVERIFY(
            exec(m_school->db(),
                 u"INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, payment_method, "
                 "reference_code, amount, term, academic_year, tx_date, recorded_by) VALUES "
                 "('RCT-OLD-1', %1, 'INVOICE', 'Tuition', 'Cash', '', 12500, 'Term 3', '2026', '2026-01-01', "
                 "'x'), ('RCT-OLD-2', %1, 'PAYMENT', 'Tuition', 'Cash', '', 1e308, 'Term 3', '2026', "
                 "'2026-01-01', 'x'), ('RCT-OLD-3', %1, 'PAYMENT', 'Tuition', 'Cash', '', 1e308, 'Term 3', "
                 "'2026', "
                 "'2026-01-01', 'x')"_s.arg(m_learner)));
        const QList<StudentRecord> learners = dbm->fetchStudents(QString(), QString(), QString()).value();
        QCOMPARE(learners.size(), 3);
        QCOMPARE(learners.at(0).id, before);
        QCOMPARE(learners.at(2).balance, shillings(12500));
        // Only the sign is checked for the learner with the huge receipts: payments outweigh the
        // invoice, and the balance is still a usable amount.
        QVERIFY(learners.at(1).balance.isNegative());

        FeeStructureRecord line;
        line.grade_level = u"Grade 4"_s;
        line.term = u"Term 3"_s;
        line.academic_year = u"2026"_s;
        line.votehead = u"Tuition"_s;
        line.amount = shillings(12500);
        QVERIFY(dbm->addFeeStructure(line));
        QString error;
        // Two invoices are expected because both added learners are in Grade 4 and the shared
        // learner is in Grade 7. Billing must get through with the huge rows still in the ledger.
        QCOMPARE(dbm->batchInvoiceTerm(u"Grade 4"_s, u"Term 3"_s, u"2026"_s, &error), 2);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Whether any amount of the ledger lies beyond bounds is one look for the whole register,
    // never a walk of the ledger: reading one learner steps through as much whatever another
    // learner's history holds, and a row beyond bounds found that way is still held in bounds.
    void registerLooksOnceForAmountsBeyondBounds() {
        DatabaseManager *dbm = DatabaseManager::instance();
        const int other = addLearner(u"ADM-2026-0077"_s, u"Brian Otieno"_s);
        FeeTransactionRecord invoice = payment(m_learner, shillings(12500), u"INVOICE"_s);
        QVERIFY(dbm->recordFeeTransaction(invoice));
        SqliteSteps steps(m_school->db());
        QVERIFY(steps.ok());
        // The first take() discards steps counted so far, and the second returns those spent on
        // this one read. The balance comes back with the count so that each read can be checked
        // for both.
        const auto stepsReadingAmina = [&] {
            steps.take();
            const StudentRecord amina = dbm->fetchStudentById(m_learner).value();
            return std::pair(steps.take(), amina.balance);
        };
        const auto [before, balance] = stepsReadingAmina();
        QCOMPARE(balance, shillings(12500));
        // Adds 2000 ordinary payments in one statement, all to the other learner, so Amina's
        // balance must not move while the ledger grows.
        QVERIFY(exec(m_school->db(),
                     u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) INSERT "
                     "INTO fee_transactions (receipt_no, student_id, tx_type, votehead, payment_method, "
                     "reference_code, amount, term, academic_year, tx_date, recorded_by) SELECT 'OLD-' || i, "
                     "%1, 'PAYMENT', 'Tuition', 'Cash', '', 100.0, 'Term 1', '2026', '2026-01-01', 'Bursar' "
                     "FROM n"_s.arg(other)));
        const auto [after, unchanged] = stepsReadingAmina();
        QCOMPARE(unchanged, shillings(12500));
        // The margin allows for small differences between reads, but visiting each of the 2000 new
        // rows would go well past 100 steps.
        QVERIFY2(after - before < 100, qPrintable(u"%1 steps before, %2 after"_s.arg(before).arg(after)));

        // Now one invoice beyond bounds goes to the learner being read, so the look for such
        // amounts has something to find.
        QVERIFY(
            exec(m_school->db(),
                 u"INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, payment_method, "
                 "reference_code, amount, term, academic_year, tx_date, recorded_by) VALUES ('OLD-X', %1, "
                 "'INVOICE', 'Tuition', 'Cash', '', 1e308, 'Term 1', '2026', '2026-01-01', 'x')"_s.arg(
                     m_learner)));
        const auto [held, bounded] = stepsReadingAmina();
        // The huge invoice counts as the bound, 1,000,000,000,000,000 cents, and the ordinary
        // 12,500.00 is added on top. The limit therefore applies to each amount and not to the
        // finished balance.
        QCOMPARE(bounded, Money::fromCents(1'000'000'000'000'000 + 1'250'000));
        // Compared with the very first read, so holding an amount in bounds must not bring back a
        // walk over the 2000 rows either.
        QVERIFY2(held - before < 100, qPrintable(u"%1 steps before, %2 held"_s.arg(before).arg(held)));
    }
};

// Runs the tests with a core application and no GUI. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(FeeLedgerTest)
#include "tst_fee_ledger.moc"
