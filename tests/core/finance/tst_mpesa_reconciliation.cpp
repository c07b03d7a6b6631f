// A statement read against the register and the ledger, and its matched lines posted: once
// only, however often the same statement or the same line comes back.

#include "FinanceSchoolTest.h"

#include "core/finance/MpesaStore.h"
#include "support/AuditChain.h"
#include "support/EngineSentence.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

const QString kStatement = u"Receipt No.,Completion Time,Details,Other Party Info,A/C No.,Paid In\r\n"
                           "QK1,2026-03-01 10:15:22,Pay Bill Online,PAYER ONE,ADM-2026-0042,15000.00\r\n"
                           "qk2,02/03/2026 08:00,Pay Bill Online,MAMA BRIAN OTIENO,,\"2,500\"\r\n"
                           "QK3,2026-03-03 09:00,Pay Bill Online,NOBODY KNOWN,ZZZ,100\r\n"
                           "QK-KNOWN,2026-03-04 09:00,Pay Bill Online,PAYER,adm 2026 0042,700\r\n"
                           "QK5,2026-03-05 09:00,Pay Bill Online,PAYER,ADM-2026-0042,nan\r\n"_s;

// "code|status|admission|balance" of each row.
QStringList outcomes(const QList<MpesaStatementRow> &rows) {
    QStringList lines;
    for (const MpesaStatementRow &row : rows)
        lines << QStringList{row.receipt_code, row.match_status, row.matched_admission_no,
                             row.current_balance.toFixed()}
                     .join(u'|');
    return lines;
}

// "receipt|student|votehead|method|reference|amount|date|recorder|term|year" of each M-Pesa payment.
QStringList posted() {
    return queryRows(
        u"SELECT receipt_no, student_id, votehead, payment_method, reference_code, printf('%.2f', "
        "amount), tx_date, recorded_by, term, academic_year FROM fee_transactions WHERE receipt_no "
        "LIKE 'REC-MP-%' ORDER BY id"_s);
}

} // namespace

class MpesaReconciliationTest : public FinanceSchoolTest {
    Q_OBJECT

    int m_amina = 0;
    int m_brian = 0;

    void fillSchool() override {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(schoolSetting(u"academic_year"_s, u"2026"_s));
        QVERIFY(schoolSetting(u"current_term"_s, u"Term 2"_s));
        m_amina = addLearner(u"ADM-2026-0042"_s, u"Amina Hassan"_s);
        m_brian = addLearner(u"ADM-2026-0142"_s, u"Brian Otieno"_s, u"Grade 8"_s, u"East"_s, u"Inactive"_s);
        QVERIFY(m_amina > 0 && m_brian > 0);
        FeeTransactionRecord owed = payment(m_amina, shillings(20000), u"INVOICE"_s);
        FeeTransactionRecord byHand = payment(m_brian, shillings(700));
        byHand.reference_code = u" qk-known "_s;
        QVERIFY(dbm->recordFeeTransaction(owed));
        QVERIFY(dbm->recordFeeTransaction(byHand));
    }

private slots:
    // Learners of every status are matched; a code some ledger row already carries as its
    // reference is recorded, whoever typed it, and keeps its learner.
    void reconcile() {
        const QList<MpesaStatementRow> rows =
            DatabaseManager::instance()->reconcileMpesaStatement(kStatement).value().rows;
        QCOMPARE(outcomes(rows),
                 (QStringList{u"QK1|MATCHED|ADM-2026-0042|20000.00"_s, u"QK2|MATCHED|ADM-2026-0142|-700.00"_s,
                              u"QK3|UNMATCHED||0.00"_s, u"QK-KNOWN|ALREADY_RECORDED|ADM-2026-0042|20000.00"_s,
                              u"QK5|MATCHED|ADM-2026-0042|20000.00"_s}));
        QCOMPARE(rows.at(1).matched_student_name, u"Brian Otieno"_s);
        QCOMPARE(rows.at(1).matched_grade_level, u"Grade 8"_s);
        QCOMPARE(rows.at(1).matched_student_id, m_brian);
        QCOMPARE(rows.at(1).amount, shillings(2500));
        QCOMPARE(rows.at(1).completion_time, u"2026-03-02"_s);
        QCOMPARE(ledgerRows(), 2);
    }

    // A code a desk posts by hand after the statement was matched is not posted again from the
    // statement: the look-up is repeated when the statement is posted, and the line is named.
    void codePostedSinceTheMatchIsPassedOver() {
        DatabaseManager *dbm = DatabaseManager::instance();
        dbm->setCurrentUser(userWith(u"Bursar"_s, u"bursar"_s));
        const QList<MpesaStatementRow> rows = dbm->reconcileMpesaStatement(kStatement).value().rows;
        QCOMPARE(rows.at(0).match_status, u"MATCHED"_s);
        FeeTransactionRecord atTheDesk = payment(m_amina, shillings(15000));
        atTheDesk.reference_code = u"qk1"_s;
        QVERIFY(dbm->recordFeeTransaction(atTheDesk));
        QString error;
        QStringList alreadyPosted;
        QCOMPARE(dbm->mpesa().postMatchedMpesaRows(rows, &error, &alreadyPosted), 1);
        QCOMPARE(alreadyPosted, QStringList{u"QK1"_s});
        QCOMPARE(ledgerRows(u"UPPER(TRIM(reference_code)) = 'QK1'"_s), 1);
        QCOMPARE(ledgerRows(u"reference_code = 'QK2'"_s), 1);
    }

    // A code typed at the desk with blanks or a no-break space inside is the statement's code:
    // its line is recorded, and a list matched before the desk posted it posts nothing again.
    void codeTypedWithBlanksInsideIsRecorded_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("blank") << u"QKS 4Y7Z2CD"_s;
        QTest::newRow("no-break space, lower case") << u"qks\u00a04y7z2cd"_s;
        QTest::newRow("hyphens") << u"QKS-4Y7-Z2CD"_s;
    }
    void codeTypedWithBlanksInsideIsRecorded() {
        QFETCH(QString, typed);
        DatabaseManager *dbm = DatabaseManager::instance();
        dbm->setCurrentUser(userWith(u"Bursar"_s, u"bursar"_s));
        const QString statement =
            u"Receipt No.,Completion Time,Details,Other Party Info,A/C No.,Paid In\r\n"
            "QKS4Y7Z2CD,2026-03-01 10:15:22,Pay Bill Online,PAYER,ADM-2026-0042,2500\r\n"_s;
        const QList<MpesaStatementRow> stale = dbm->reconcileMpesaStatement(statement).value().rows;
        QCOMPARE(outcomes(stale), QStringList(u"QKS4Y7Z2CD|MATCHED|ADM-2026-0042|20000.00"_s));
        FeeTransactionRecord atTheDesk = payment(m_amina, shillings(2500));
        atTheDesk.reference_code = typed;
        QVERIFY(dbm->recordFeeTransaction(atTheDesk));
        QCOMPARE(outcomes(dbm->reconcileMpesaStatement(statement).value().rows),
                 QStringList(u"QKS4Y7Z2CD|ALREADY_RECORDED|ADM-2026-0042|17500.00"_s));
        QString error;
        QStringList alreadyPosted;
        QCOMPARE(dbm->mpesa().postMatchedMpesaRows(stale, &error, &alreadyPosted), 0);
        QCOMPARE(alreadyPosted, QStringList(u"QKS4Y7Z2CD"_s));
        QCOMPARE(dbm->fetchStudentById(m_amina).value().balance, shillings(17500));
    }

    // Matched lines with a learner and an amount are posted with their chosen votehead; the
    // rest are passed over. Posting the same statement again writes nothing new.
    void postOnce() {
        DatabaseManager *dbm = DatabaseManager::instance();
        dbm->setCurrentUser(userWith(u"Bursar"_s, u"bursar"_s, u"Grace Achieng"_s));
        QList<MpesaStatementRow> rows = dbm->reconcileMpesaStatement(kStatement).value().rows;
        rows[1].votehead = u"Boarding"_s;
        QString error;
        QCOMPARE(dbm->postMatchedMpesaRows(rows, &error), 2);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(posted(), (QStringList{u"REC-MP-QK1|1|Tuition|M-Pesa Paybill|QK1|15000.00|2026-03-01|Grace "
                                        "Achieng|Term 2|2026"_s,
                                        u"REC-MP-QK2|2|Boarding|M-Pesa Paybill|QK2|2500.00|2026-03-02|Grace "
                                        "Achieng|Term 2|2026"_s}));
        QCOMPARE(auditCount(u"FINANCE_PAYMENT"_s), 3);
        QCOMPARE(lastAuditEntry(), u"FINANCE_PAYMENT|REC-MP-QK2 KES 2500.00 (M-Pesa Paybill)|bursar"_s);
        QCOMPARE(dbm->fetchStudentById(m_amina).value().balance, shillings(5000));

        // Read again, the posted lines are recorded; the stale list is refused line by line.
        QCOMPARE(outcomes(dbm->reconcileMpesaStatement(kStatement).value().rows).mid(0, 2),
                 (QStringList{u"QK1|ALREADY_RECORDED|ADM-2026-0042|5000.00"_s,
                              u"QK2|ALREADY_RECORDED|ADM-2026-0142|-3200.00"_s}));
        QCOMPARE(dbm->postMatchedMpesaRows(dbm->reconcileMpesaStatement(kStatement).value().rows, &error), 0);
        // The stale list's codes are on the ledger by the time it is posted: passed over and
        // named, not refused by the receipt number's constraint.
        QStringList alreadyPosted;
        QCOMPARE(dbm->mpesa().postMatchedMpesaRows(rows, &error, &alreadyPosted), 0);
        QCOMPARE(alreadyPosted, (QStringList{u"QK1"_s, u"QK2"_s}));
        QCOMPARE(error, u"No line is matched to a learner with an amount above zero, so nothing was posted. "
                        "Already on the ledger: QK1, QK2, QK-KNOWN."_s);
        QCOMPARE(posted().size(), 2);
        QCOMPARE(auditCount(u"FINANCE_PAYMENT"_s), 3);
        QVERIFY(auditChainIntact());
    }

    // A figure no school is paid (a misread column of sixteen digits) is no amount. Posted, the
    // ledger gave back other cents than the statement's, and ten such lines overflowed every
    // balance sum, so the register read back empty.
    void outsizeAmountsAreNotPosted() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QString statement;
        for (int line = 1; line <= 10; ++line)
            statement += u"QKBIG%1,2026-03-01,D,P,ADM-2026-0042,9999999999999999.99\n"_s.arg(line);
        const QList<MpesaStatementRow> rows = dbm->reconcileMpesaStatement(statement).value().rows;
        QCOMPARE(rows.size(), 10);
        QCOMPARE(rows.first().amount, Money());
        QString error;
        QCOMPARE(dbm->postMatchedMpesaRows(rows, &error), 0);
        QCOMPARE(dbm->fetchStudents(QString(), QString(), QString()).value().size(), 2);
        QCOMPARE(dbm->fetchStudentById(m_amina).value().balance, shillings(20000));
    }

    // The same code twice in one statement is one payment.
    void duplicateCodeInOneStatement_data() {
        QTest::addColumn<QString>("again"); // the first line's code as the second line has it
        QTest::newRow("as written") << u"QK9"_s;
        QTest::newRow("blank inside, lower case") << u"qk 9"_s;
    }
    void duplicateCodeInOneStatement() {
        QFETCH(QString, again);
        DatabaseManager *dbm = DatabaseManager::instance();
        const QList<MpesaStatementRow> rows =
            dbm->reconcileMpesaStatement(
                   u"QK9,2026-03-01,D,P,ADM-2026-0042,100\n%1,2026-03-01,D,P,ADM-2026-0042,100\n"
                   "QK10,2026-03-01,D,P,ADM-2026-0042,50"_s.arg(again))
                .value()
                .rows;
        QCOMPARE(rows.size(), 3);
        QString error;
        QCOMPARE(dbm->postMatchedMpesaRows(rows, &error), 2);
        QVERIFY2(error.contains(sentenceForEngineWords(u"UNIQUE constraint failed"_s)), qPrintable(error));
        QCOMPARE(receiptNumbers(dbm->fetchFeeTransactions(u"REC-MP"_s, QString()).value()),
                 (QStringList{u"REC-MP-QK10"_s, u"REC-MP-QK9"_s}));
        QCOMPARE(auditCount(u"FINANCE_PAYMENT"_s), 3);
    }

    // Rows handed in from elsewhere than a parse: only "MATCHED" ones with a learner and a
    // positive amount are written, and their day is stored as "yyyy-MM-dd".
    void rowsPassedOver_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("student");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("storedDate");
        QTest::newRow("matched") << "MATCHED" << 1 << qint64(100) << "2026-03-02 10:00:00"
                                 << "2026-03-02";
        QTest::newRow("matched, day first") << "MATCHED" << 1 << qint64(100) << "03/02/2026"
                                            << "2026-02-03";
        QTest::newRow("matched, no time") << "MATCHED" << 1 << qint64(100) << ""
                                          << "2026-03-01";
        QTest::newRow("matched, time unreadable") << "MATCHED" << 1 << qint64(100) << "soon"
                                                  << "2026-03-01";
        QTest::newRow("status in other case") << "matched" << 1 << qint64(100) << ""
                                              << "";
        QTest::newRow("already recorded") << "ALREADY_RECORDED" << 1 << qint64(100) << ""
                                          << "";
        QTest::newRow("unmatched") << "UNMATCHED" << 1 << qint64(100) << ""
                                   << "";
        QTest::newRow("no learner") << "MATCHED" << 0 << qint64(100) << ""
                                    << "";
        QTest::newRow("zero amount") << "MATCHED" << 1 << qint64(0) << ""
                                     << "";
        QTest::newRow("negative amount") << "MATCHED" << 1 << qint64(-100) << ""
                                         << "";
    }

    void rowsPassedOver() {
        QFETCH(QString, status);
        QFETCH(int, student);
        QFETCH(qint64, cents);
        QFETCH(QString, time);
        QFETCH(QString, storedDate);
        MpesaStatementRow row;
        row.receipt_code = u"QK77"_s;
        row.match_status = status;
        row.matched_student_id = student;
        row.amount = Money::fromCents(cents);
        row.completion_time = time;
        row.votehead = u""_s;
        QCOMPARE(DatabaseManager::instance()->postMatchedMpesaRows({row}), storedDate.isEmpty() ? 0 : 1);
        QCOMPARE(storedLedger(u"REC-MP-QK77"_s, u"tx_date"_s),
                 storedDate.isEmpty() ? u"<none>"_s : storedDate);
        if (!storedDate.isEmpty()) {
            QCOMPARE(storedLedger(u"REC-MP-QK77"_s, u"votehead"_s), u"Tuition"_s);
            QCOMPARE(storedLedger(u"REC-MP-QK77"_s, u"recorded_by"_s), u"Bursar"_s);
        }
    }

    void closedDatabase() {
        MpesaStatementRow row;
        row.receipt_code = u"QK1"_s;
        row.match_status = u"MATCHED"_s;
        row.matched_student_id = m_amina;
        row.amount = shillings(1);
        DatabaseManager::instance()->closeDatabase();
        QString error;
        QCOMPARE(DatabaseManager::instance()->postMatchedMpesaRows({row}, &error), 0);
        QCOMPARE(error, u"Database not open."_s);
    }
};

QTEST_GUILESS_MAIN(MpesaReconciliationTest)
#include "tst_mpesa_reconciliation.moc"
