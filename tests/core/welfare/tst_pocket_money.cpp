/*
 * Drives DatabaseManager::recordPocketMoney and the two wallet reads, fetchPocketMoneyBalances and
 * fetchPocketMoneyLedger, against a school database that starts with two learners. The tests build
 * movements with the tx helper, then compare the returned flag, the receipt and error
 * out-parameters, the ledger rows and the audit log. A refused movement is expected to leave the
 * ledger as it was. The clock pinned in fillSchool fixes the day inside made receipt numbers and
 * the default date, and ScriptedDraws replaces the random source where a test needs known digits.
 * Some tests alter the table by SQL, to play another program or to make a read fail.
 */
#include "../finance/FinanceSchoolTest.h"
#include "WelfareFixture.h"

#include "core/security/AccessPolicy.h"
#include "core/security/Randomness.h"
#include "core/util/Money.h"
#include "core/welfare/WelfareRecords.h"
#include "support/AuditChain.h"
#include "support/EngineSentence.h"
#include "support/UnreadableColumn.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTest>

#include <cmath>
#include <limits>
#include <tuple>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Shared by the amount checks: a missing learner and an unusable amount get this same sentence, so
// the error text does not tell which of the two was wrong.
const QString kNeedLearnerAndAmount = u"Learner and positive amount are required."_s;

// Sets just the three fields a movement cannot do without; the rest keep their defaults, so a test
// that uses the record as it comes also exercises the writer's own completion.
PocketMoneyTxRecord tx(int learner, const QString &type, Money amount) {
    PocketMoneyTxRecord r;
    r.student_id = learner;
    r.tx_type = type;
    r.amount = amount;
    return r;
}

// Keeps the amounts exact: cents(25000) is 250.00, with no floating-point step on the way.
Money cents(qint64 value) {
    return Money::fromCents(value);
}

// The draws the random seam hands out, one after another; empty when they run out, as a
// failing generator answers.
class ScriptedDraws {
public:
    // The installed lambda holds this object's address, so the object has to stay where it is
    // until its destructor runs. Requests are counted before their size is looked at, so one for a
    // size other than 2 bytes also counts, and it gets an empty string without using up a draw.
    explicit ScriptedDraws(QStringList draws) : m_draws(std::move(draws)) {
        Randomness::script([this](int bytes) {
            ++m_count;
            return bytes == 2 && !m_draws.isEmpty() ? m_draws.takeFirst() : QString();
        });
    }
    // Taking the script out in the destructor matters because a failing QVERIFY or QCOMPARE
    // returns from the test early; the next test would otherwise call into an object that is gone.
    ~ScriptedDraws() { Randomness::unscript(); }
    int count() const { return m_count; }

private:
    QStringList m_draws;
    // Counts requests, not draws handed out, so it keeps rising after the list has run empty.
    int m_count = 0;
};

} // namespace

// The learner ids are set by fillSchool, and the tests expect exact balances and row counts, so
// they rely on starting from an empty ledger.
class PocketMoneyTest : public FinanceSchoolTest {
    Q_OBJECT

    int m_amina = 0;
    int m_brian = 0;

    void fillSchool() override {
        // The expected "PKT-260314-" prefix and the default date 2026-03-14 come from this pinned
        // day; changing it means changing those texts too.
        Clock::pin(QDateTime(QDate(2026, 3, 14), QTime(9, 30)));
        m_amina = addLearner(u"ADM-1"_s, u"Amina Hassan"_s);
        m_brian = addLearner(u"ADM-2"_s, u"Brian Otieno"_s);
        // A zero id counts as a failed insert. QVERIFY leaves just this function when it fails.
        QVERIFY(m_amina && m_brian);
    }

    // Amina's first deposit, receipt PKT-FIRST of 250.00 under the M-Pesa code QX7MPESA1.
    bool depositFirst() const {
        // The amount, receipt and code set here reappear word for word in the duplicate refusals:
        // "receipt PKT-FIRST, KES 250.00".
        PocketMoneyTxRecord first = tx(m_amina, u"DEPOSIT"_s, cents(25000));
        first.receipt_no = u"PKT-FIRST"_s;
        first.ref_code = u"QX7MPESA1"_s;
        return DatabaseManager::instance()->recordPocketMoney(first);
    }

private slots:
    // Steps "D amount" (a deposit), "W amount" (a withdrawal), an amount in cents, and the
    // transaction type as typed; the refusals seen in order and the balance after them.
    void withdrawalsStayWithinTheWallet_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("refusals");
        QTest::addColumn<qint64>("balance");
        const QString empty = u"Insufficient pocket money wallet balance (Available: 0.00)."_s;
        // Traced in shillings: 1000.00 + 500.00 - 300.00 - 1200.00 leaves 0.00, which is allowed;
        // the extra cent is then refused with 0.00 available.
        QTest::newRow("down to nothing, then a cent more")
            << QStringList{u"DEPOSIT 100000"_s, u"DEPOSIT 50000"_s, u"WITHDRAWAL 30000"_s,
                           u"WITHDRAWAL 120000"_s, u"WITHDRAWAL 1"_s}
            << QStringList{empty} << qint64(0);
        QTest::newRow("an empty wallet, then a deposit")
            << QStringList{u"WITHDRAWAL 5000"_s, u"DEPOSIT 5000"_s} << QStringList{empty} << qint64(5000);
        // 350.01 is refused against 350.00, and the exact 350.00 that follows goes through, which
        // shows that the refusal took nothing from the wallet.
        QTest::newRow("more than there is")
            << QStringList{u"DEPOSIT 35000"_s, u"WITHDRAWAL 35001"_s, u"WITHDRAWAL 35000"_s}
            << QStringList{u"Insufficient pocket money wallet balance (Available: 350.00)."_s} << qint64(0);
        // The last cent has to fail with the overdraft sentence: had the lower-case word been
        // taken for a deposit, it would have gone through.
        QTest::newRow("the type in lower case withdraws")
            << QStringList{u"DEPOSIT 1000"_s, u"withdrawal 1000"_s, u"withdrawal 1"_s} << QStringList{empty}
            << qint64(0);
        // A word that is neither stores nothing: "debit" filed as a deposit credited the wallet.
        const QString words = u"The movement type must be DEPOSIT or WITHDRAWAL, not \"%1\"."_s;
        // In cents, 1000 - 700 + 50 = 350. The padded " WITHDRAWAL" is trimmed and accepted, the
        // step "_" sends an empty type and counts as a deposit, and the three unknown words change
        // nothing.
        QTest::newRow("other words are refused, none deposits")
            << QStringList{u"DEPOSIT 1000"_s, u" WITHDRAWAL 700"_s, u"Refund 300"_s,
                           u"debit 50"_s,     u"Withdraw 50"_s,     u"_ 50"_s}
            << QStringList{words.arg(u"Refund"_s), words.arg(u"debit"_s), words.arg(u"Withdraw"_s)}
            << qint64(350);
    }
    void withdrawalsStayWithinTheWallet() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, refusals);
        QFETCH(qint64, balance);
        DatabaseManager *dbm = DatabaseManager::instance();
        QStringList seen;
        for (const QString &step : steps) {
            // Splitting at the last blank keeps a leading blank in the type, so " WITHDRAWAL 700"
            // reaches the writer still padded.
            const qsizetype blank = step.lastIndexOf(u' ');
            const QString type = step.left(blank) == u"_"_s ? QString() : step.left(blank);
            QString error;
            // The receipt pointer may be null: a caller who does not want the number still gets
            // the error text.
            if (!dbm->recordPocketMoney(tx(m_amina, type, cents(step.mid(blank + 1).toLongLong())), nullptr,
                                        &error))
                seen << error;
        }
        QCOMPARE(seen, refusals);
        const QList<PocketMoneyBalanceRecord> wallets = dbm->fetchPocketMoneyBalances().value();
        // One wallet, although the school has two learners: Brian has neither a boarding place nor
        // a movement here, so he is not listed.
        QCOMPARE(wallets.size(), 1);
        QCOMPARE(wallets.first().balance, cents(balance));
        QCOMPARE(wallets.first().deposits - wallets.first().withdrawals, cents(balance));
        // One audit entry for each stored movement and none for a refused one: the first row has 5
        // steps and 1 refusal, hence 4 entries.
        QCOMPARE(auditCount(u"POCKET_MONEY_TX"_s), steps.size() - refusals.size());
    }

    // Amounts are compared in cents: a withdrawal a fraction of a cent above the balance is
    // the balance.
    void fractionsOfACentAreNoOverdraft() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->recordPocketMoney(tx(m_amina, u"DEPOSIT"_s, Money::fromDouble(1200.0))));
        QString error;
        // 1200.0005 is 120000.05 cents and is expected to count as 120000, exactly the sum
        // deposited, so the withdrawal empties the wallet.
        QVERIFY2(dbm->recordPocketMoney(tx(m_amina, u"WITHDRAWAL"_s, Money::fromDouble(1200.0005)), nullptr,
                                        &error),
                 qPrintable(error));
        QCOMPARE(dbm->fetchPocketMoneyBalances().value().value(0).balance, Money());
    }

    void amountsFromOutsideAreChecked_data() {
        QTest::addColumn<int>("learner");
        QTest::addColumn<double>("amount");
        // The amount is good here, so the missing learner alone must cause the refusal; the rows
        // below use learner 1 and spoil the amount instead.
        QTest::newRow("no learner") << 0 << 50.0;
        QTest::newRow("zero") << 1 << 0.0;
        QTest::newRow("negative") << 1 << -20.0;
        // 0.4 of a cent rounds to no cents at all, so it has to be refused just as zero is.
        QTest::newRow("under half a cent") << 1 << 0.004;
        QTest::newRow("not a number") << 1 << std::nan("");
        QTest::newRow("infinite") << 1 << std::numeric_limits<double>::infinity();
        // Far past what a 64-bit count of cents can hold, about 9.2e18; it must be refused and not
        // wrap round into some ordinary amount.
        QTest::newRow("beyond any wallet") << 1 << 1e300;
    }
    void amountsFromOutsideAreChecked() {
        QFETCH(int, learner);
        QFETCH(double, amount);
        const QStringList tables = {u"pocket_money_ledger"_s, u"audit_logs"_s};
        // The audit log is dumped along with the ledger, so an entry written for a refused
        // movement would show up as well.
        const QString before = dumpTables(m_school->db(), tables);
        // Both directions must give the same sentence. For the withdrawal of 50.00 without a
        // learner this means the learner is checked before the balance.
        for (const QString &type : {u"DEPOSIT"_s, u"WITHDRAWAL"_s}) {
            QString error;
            // A marker value: a refusal must leave the caller's receipt variable untouched, not
            // clear it.
            QString receipt = u"unchanged"_s;
            QVERIFY(!DatabaseManager::instance()->recordPocketMoney(
                tx(learner, type, Money::fromDouble(amount)), &receipt, &error));
            QCOMPARE(error, kNeedLearnerAndAmount);
            QCOMPARE(receipt, u"unchanged"_s);
        }
        QCOMPARE(dumpTables(m_school->db(), tables), before);
    }

    // A bare deposit is completed from the defaults; its made number is handed back and ends
    // the audit entry.
    void sparseTransactionsAreCompleted_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("signedIn");
        QTest::addColumn<QString>("stored");
        // The signed-in name is a null string here, which makes the test skip setCurrentUser; the
        // entry is then recorded under "Boarding Matron".
        QTest::newRow("deposit, nobody signed in")
            << u"DEPOSIT"_s << QString()
            << u"DEPOSIT|1500.00|Cash||Parent Pocket Money Deposit|2026-03-14|Boarding Matron"_s;
        // The mixed-case type is stored in capitals, and the default description follows the
        // direction of the movement.
        QTest::newRow("withdrawal, signed in")
            << u"Withdrawal"_s << u"Mama Njeri"_s
            << u"WITHDRAWAL|1500.00|Cash||Tuckshop / Canteen Withdrawal|2026-03-14|Mama Njeri"_s;
    }
    void sparseTransactionsAreCompleted() {
        QFETCH(QString, type);
        QFETCH(QString, signedIn);
        QFETCH(QString, stored);
        DatabaseManager *dbm = DatabaseManager::instance();
        // Fills the fields with padded text to show that given values are trimmed and kept, while
        // a description of blanks counts as missing and gets the default. The sum also funds the
        // withdrawal row, which spends exactly these 1500.00.
        PocketMoneyTxRecord opening = tx(m_amina, u"DEPOSIT"_s, cents(150000));
        opening.receipt_no = u" OPEN-1 "_s;
        opening.payment_mode = u" M-Pesa "_s;
        opening.ref_code = u" QK7ABC "_s;
        opening.description = u"  "_s;
        opening.tx_date = u" 2026-03-01 "_s;
        opening.recorded_by = u" Bursar Otieno "_s;
        QString receipt;
        QVERIFY(dbm->recordPocketMoney(opening, &receipt));
        QCOMPARE(receipt, u"OPEN-1"_s);
        QCOMPARE(
            queryRows(u"SELECT receipt_no, payment_mode, ref_code, description, tx_date, recorded_by FROM "
                      "pocket_money_ledger"_s),
            QStringList{u"OPEN-1|M-Pesa|QK7ABC|Parent Pocket Money Deposit|2026-03-01|Bursar Otieno"_s});

        if (!signedIn.isNull()) dbm->setCurrentUser(userWith(u"Bursar"_s, u"bursar"_s, signedIn));
        PocketMoneyTxRecord sparse = tx(m_amina, type, cents(150000));
        // Blanks alone count as no payment mode, so "Cash" is expected in the stored row.
        sparse.payment_mode = u"   "_s;
        QString error;
        QVERIFY2(dbm->recordPocketMoney(sparse, &receipt, &error), qPrintable(error));
        // Four hex digits in capitals stand for the two random bytes; the day before them is the
        // pinned 14 March 2026 written as yymmdd.
        QVERIFY2(QRegularExpression(u"^PKT-260314-[0-9A-F]{4}$"_s).match(receipt).hasMatch(),
                 qPrintable(receipt));
        // Selecting by the receipt handed back proves that the number is the stored one and leaves
        // the opening deposit out of the result.
        QCOMPARE(queryRows(
                     u"SELECT tx_type, printf('%.2f', amount), payment_mode, ref_code, description, tx_date, "
                     "recorded_by FROM pocket_money_ledger WHERE receipt_no = '%1'"_s.arg(receipt)),
                 QStringList{stored});
        // Compares the action and its details and leaves off the third part, the user, which
        // differs between the two rows. The type is taken from the start of the expected row, so
        // the audit text must carry it in capitals too.
        QCOMPARE(lastAuditEntry().section(u'|', 0, 1),
                 u"POCKET_MONEY_TX|Student #%1 %2 1500.00 (%3)"_s.arg(m_amina).arg(stored.section(u'|', 0, 0),
                                                                                   receipt));
    }

    // A wallet is the learner's, not the school's money: whoever works the welfare desk (the
    // matron, the nurse, the secretary, the bursar, a head) or is the portal's staff posts to it;
    // a role that never works there (the library, the store) posts nothing.
    void walletFollowsTheWelfareDesk_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("posted");
        // The role doubles as the row's tag, so a failure report names the role at once.
        for (const char *role : {"Boarding Matron", "Matron", "Nurse", "Transport Officer", "Secretary",
                                 "Clerk", "Bursar", "Principal"})
            QTest::newRow(role) << QString::fromLatin1(role) << true;
        for (const char *role : {"Librarian", "Storekeeper"})
            QTest::newRow(role) << QString::fromLatin1(role) << false;
    }
    void walletFollowsTheWelfareDesk() {
        QFETCH(QString, role);
        QFETCH(bool, posted);
        DatabaseManager *dbm = DatabaseManager::instance();
        dbm->setCurrentUser(userWith(role, u"colleague"_s, u"Desk Colleague"_s));
        // Whole rows are read, not a count, so that a refusal which altered an existing row would
        // be noticed.
        const QStringList before = queryRows(u"SELECT * FROM pocket_money_ledger ORDER BY id"_s);
        QString error;
        QCOMPARE(dbm->recordPocketMoney(tx(m_amina, u"DEPOSIT"_s, cents(50000)), nullptr, &error), posted);
        const QStringList after = queryRows(u"SELECT * FROM pocket_money_ledger ORDER BY id"_s);
        if (posted) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(after.size(), before.size() + 1);
            return;
        }
        // The expected words come from AccessPolicy itself, so rewording the refusal there does
        // not break this test.
        QCOMPARE(error, AccessPolicy::pocketMoneyRefusal(role));
        QCOMPARE(after, before);
    }

    // A made number already taken is drawn again; a caller's own number that is taken is a
    // refusal with the database's words. A generator that fails makes "PKT-<day>-" once.
    void takenNumbersAreDrawnAgain() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QStringList receipts;
        {
            // The first deposit takes one "beef". The second draws "beef" twice, finds it taken
            // both times and settles on "c0de": 1 + 3 = 4 requests. The digits are put in capitals
            // for the receipt.
            ScriptedDraws draws({u"beef"_s, u"beef"_s, u"beef"_s, u"c0de"_s});
            for (int i = 0; i < 2; ++i) {
                QString receipt;
                QVERIFY(dbm->recordPocketMoney(tx(m_amina, u"DEPOSIT"_s, cents(1000)), &receipt));
                receipts << receipt;
            }
            QCOMPARE(draws.count(), 4);
        }
        // The extra parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        QCOMPARE(receipts, (QStringList{u"PKT-260314-BEEF"_s, u"PKT-260314-C0DE"_s}));

        // The number is taken by Amina's wallet and Brian is the one using it: receipt numbers are
        // unique across the whole ledger, not per learner.
        PocketMoneyTxRecord own = tx(m_brian, u"DEPOSIT"_s, cents(1000));
        own.receipt_no = u"PKT-260314-BEEF"_s;
        QString error;
        QVERIFY(!dbm->recordPocketMoney(own, nullptr, &error));
        // The expected sentence is looked up from the engine's words, so the test does not fix its
        // wording.
        QVERIFY2(error.contains(sentenceForEngineWords(u"UNIQUE constraint failed"_s)), qPrintable(error));

        {
            // With no draws the number is the bare prefix. That is free once, so the first deposit
            // is stored; the second keeps meeting the same number and gives up.
            ScriptedDraws failing({});
            QString receipt;
            QVERIFY(dbm->recordPocketMoney(tx(m_brian, u"DEPOSIT"_s, cents(1000)), &receipt));
            QCOMPARE(receipt, u"PKT-260314-"_s);
            QVERIFY(!dbm->recordPocketMoney(tx(m_brian, u"DEPOSIT"_s, cents(1000)), &receipt, &error));
            QCOMPARE(receipt, u"PKT-260314-"_s);
            QVERIFY(error.startsWith(u"Could not draw an unused pocket money receipt number"_s));
        }
        // Two deposits of Amina's and Brian's one under the bare prefix; the two refused attempts
        // added no row.
        QCOMPARE(rowCount(u"pocket_money_ledger"_s), 3);
        QVERIFY(auditChainIntact());
    }

    // A ledger whose receipt numbers cannot be searched is the school's failure, told with its
    // reason and nothing stored: never 32 numbers "taken" in a row and a plea to try again.
    void unsearchableReceiptsAreAFailure() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->recordPocketMoney(tx(m_amina, u"DEPOSIT"_s, cents(1000))));
        const int before = rowCount(u"pocket_money_ledger"_s);
        QString error;
        {
            // Held in a block of its own, with the error declared outside, so that the row count
            // and the audit check run after this object is gone.
            UnreadableColumn receipts(m_school->db(), u"pocket_money_ledger"_s, u"receipt_no"_s);
            QVERIFY(receipts.ok());
            QVERIFY(!dbm->recordPocketMoney(tx(m_brian, u"DEPOSIT"_s, cents(500)), nullptr, &error));
        }
        // The "Could not draw" sentence would mean that a failed search had been taken for a
        // number already in use.
        QVERIFY2(!error.isEmpty() && !error.startsWith(u"Could not draw"_s), qPrintable(error));
        QCOMPARE(rowCount(u"pocket_money_ledger"_s), before);
        QVERIFY(auditChainIntact());
    }

    // Four hex digits a day collide among a thousand wallet transactions; every one of them
    // still goes through, each under a number of its own.
    void aThousandTransactionsInOneDay() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QSet<QString> receipts;
        // Four hex digits give 65536 numbers, and 1000 transactions make 499500 pairs, so about 7
        // or 8 clashes are to be expected; without a redraw this loop would fail almost surely.
        // Deposits throughout, so no balance can get in the way.
        for (int i = 0; i < 1000; ++i) {
            QString receipt;
            QString error;
            const bool deposit = i % 2 == 0;
            QVERIFY2(dbm->recordPocketMoney(tx(deposit ? m_amina : m_brian, u"DEPOSIT"_s, cents(100 + i)),
                                            &receipt, &error),
                     qPrintable(error));
            receipts.insert(receipt);
        }
        // A set drops duplicates, so the full size proves the numbers handed back differ; the row
        // count then proves that as many were stored.
        QCOMPARE(receipts.size(), 1000);
        QCOMPARE(rowCount(u"pocket_money_ledger"_s), 1000);
    }

    // A wallet's M-Pesa code another program corrects (without its key) is found by the code it
    // holds now: that code is not posted to a wallet a second time, and the code it held is free.
    void aCodeAnotherProgramCorrectsIsPostedOnce() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(depositFirst());
        QSqlQuery correct(dbm->database());
        // Plain SQL goes round recordPocketMoney and changes the code column alone, as a program
        // that knows nothing of the wallet rules would.
        QVERIFY(correct.exec(u"UPDATE pocket_money_ledger SET ref_code = 'QX7MPESA2' WHERE receipt_no = "
                             "'PKT-FIRST'"_s));
        const qsizetype rows = rowCount(u"pocket_money_ledger"_s);
        for (const int learner : {m_amina, m_brian}) {
            PocketMoneyTxRecord again = tx(learner, u"DEPOSIT"_s, cents(25000));
            // Typed in lower case, while the refusal names the code in capitals: it is compared
            // and reported in its tidied form.
            again.ref_code = u"qx7mpesa2"_s;
            QString error;
            QVERIFY(!dbm->recordPocketMoney(again, nullptr, &error));
            QVERIFY2(error.startsWith(u"The reference QX7MPESA2 is already on"_s), qPrintable(error));
            QVERIFY2(error.contains(u"receipt PKT-FIRST"_s), qPrintable(error));
        }
        QCOMPARE(rowCount(u"pocket_money_ledger"_s), rows);
        // Same learner and same amount as the first deposit: it goes through because a repeat is
        // recognised by its code, not by its sum.
        PocketMoneyTxRecord freed = tx(m_amina, u"DEPOSIT"_s, cents(25000));
        freed.ref_code = u"QX7MPESA1"_s;
        QString error;
        QVERIFY2(dbm->recordPocketMoney(freed, nullptr, &error), qPrintable(error));
    }

    // A deposit whose reference is already on a wallet (case and blanks aside) is the same
    // payment again, whichever learner it is typed for: refused, naming the first receipt, and
    // nothing is written. A withdrawal and a deposit with no reference go through; a wallet that
    // could not be checked posts nothing.
    void aDepositSentTwiceIsPostedOnce() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(depositFirst());
        const QStringList once = queryRows(u"SELECT receipt_no, student_id FROM pocket_money_ledger"_s);
        const QList<std::tuple<int, QString, QString>> taps = {
            {m_amina, u"QX7MPESA1"_s, u"this learner's wallet"_s},
            {m_amina, u" qx7mpesa1 "_s, u"this learner's wallet"_s},
            {m_brian, u"qx7mpesa1"_s, u"another learner's wallet"_s},
            // Blanks and separators inside, as phones and desks type an M-Pesa code.
            {m_amina, u"QX7 MPESA1"_s, u"this learner's wallet"_s},
            {m_amina, u"qx7\u00a0mpesa\u20091"_s, u"this learner's wallet"_s},
            {m_brian, u"QX7-MPESA-1"_s, u"another learner's wallet"_s},
            {m_amina, u"QX7\u2212MPESA1"_s, u"this learner's wallet"_s}};
        for (const auto &[learner, again, wallet] : taps) {
            PocketMoneyTxRecord tap = tx(learner, u"DEPOSIT"_s, cents(25000));
            tap.ref_code = again;
            QString error;
            QVERIFY(!dbm->recordPocketMoney(tap, nullptr, &error));
            // The refusal tells the desk that the code sits on another learner's wallet without
            // saying whose.
            QCOMPARE(error, u"The reference QX7MPESA1 is already on %1: receipt PKT-FIRST, KES 250.00 on "
                            "2026-03-14. It was not posted again."_s.arg(wallet));
            QCOMPARE(queryRows(u"SELECT receipt_no, student_id FROM pocket_money_ledger"_s), once);
        }
        {
            // The check for a repeated code is for deposits: the same code on a withdrawal of
            // 10.00 passes.
            PocketMoneyTxRecord spent = tx(m_amina, u"WITHDRAWAL"_s, cents(1000));
            spent.ref_code = u"QX7MPESA1"_s;
            QString error;
            QVERIFY2(dbm->recordPocketMoney(spent, nullptr, &error), qPrintable(error));
        }
        {
            // A letter of another alphabet looks like the code and would compare as another.
            PocketMoneyTxRecord lookAlike = tx(m_amina, u"DEPOSIT"_s, cents(25000));
            // U+0415 is the Cyrillic capital that looks like a Latin E. The refusal keeps the code
            // as typed and gives the letter's number, since the eye could not find it.
            lookAlike.ref_code = u"QX7MP\u0415SA1"_s;
            const qsizetype before = rowCount(u"pocket_money_ledger"_s);
            QString error;
            QVERIFY(!dbm->recordPocketMoney(lookAlike, nullptr, &error));
            QVERIFY2(error.startsWith(u"The reference QX7MP\u0415SA1 holds the letter \"\u0415\" (U+0415)"_s),
                     qPrintable(error));
            QCOMPARE(rowCount(u"pocket_money_ledger"_s), before);
        }
        // A small capital, another script's digit or a mark the eye does not see would be filed
        // as another code: each is refused by name.
        for (const auto &[typed, named] : {std::pair{u"QX7MPESA\u1d0b1"_s, u"\"\u1d0b\" (U+1D0B)"_s},
                                           std::pair{u"QX7MPESA\u0661"_s, u"\"\u0661\" (U+0661)"_s},
                                           std::pair{u"QX7\u034fMPESA1"_s, u"\"\u034f\" (U+034F)"_s},
                                           std::pair{u"QX7MPESA1\ufe0f"_s, u"\"\ufe0f\" (U+FE0F)"_s}}) {
            PocketMoneyTxRecord lookAlike = tx(m_brian, u"DEPOSIT"_s, cents(25000));
            lookAlike.ref_code = typed;
            const qsizetype before = rowCount(u"pocket_money_ledger"_s);
            QString error;
            QVERIFY(!dbm->recordPocketMoney(lookAlike, nullptr, &error));
            QVERIFY2(error.contains(named), qPrintable(error));
            QCOMPARE(rowCount(u"pocket_money_ledger"_s), before);
        }
        for (int tap = 0; tap < 2; ++tap)
            QVERIFY(dbm->recordPocketMoney(tx(m_amina, u"DEPOSIT"_s, cents(1000))));
        // The first deposit, the withdrawal and two deposits without a reference make four; the
        // refused ones left nothing.
        QCOMPARE(rowCount(u"pocket_money_ledger"_s), 4);

        const qsizetype before = rowCount(u"pocket_money_ledger"_s);
        // With the column renamed the search for the code fails. NEW-CODE is on no wallet, so
        // nothing but that failed search can be the reason for a refusal.
        QVERIFY(
            exec(m_school->db(), u"ALTER TABLE pocket_money_ledger RENAME COLUMN ref_code TO code_away"_s));
        PocketMoneyTxRecord unchecked = tx(m_brian, u"DEPOSIT"_s, cents(5000));
        unchecked.ref_code = u"NEW-CODE"_s;
        QString error;
        // The result is kept and checked after the column has its name back, because a failing
        // check would leave the test with the table still altered.
        const bool posted = dbm->recordPocketMoney(unchecked, nullptr, &error);
        QVERIFY(
            exec(m_school->db(), u"ALTER TABLE pocket_money_ledger RENAME COLUMN code_away TO ref_code"_s));
        QVERIFY(!posted);
        QVERIFY2(error.startsWith(u"The wallet could not be checked for the reference NEW-CODE"_s),
                 qPrintable(error));
        QCOMPARE(rowCount(u"pocket_money_ledger"_s), before);
    }

    // Active boarders are listed even with an empty wallet, active day scholars only with
    // activity, and learners who left never.
    void balancesAndLedger() {
        DatabaseManager *dbm = DatabaseManager::instance();
        // Chebet is an active day scholar who never moves money, so she must be missing from the
        // balances.
        const int chebet = addLearner(u"ADM-3"_s, u"Chebet Kosgei"_s);
        // Dennis has a boarding place and a deposit, yet his status "Graduated" must keep him out.
        const int dennis =
            addLearner(u"ADM-4"_s, u"Dennis Mutua"_s, u"Grade 7"_s, u"North"_s, u"Graduated"_s);
        // Esther has no boarding status; her two movements alone bring her into the list, with
        // 200.00 - 75.50 = 124.50.
        const int esther = addLearner(u"ADM-5"_s, u"Esther Wairimu"_s);
        QVERIFY(setBoarding(m_brian) && setBoarding(dennis) && setBoarding(chebet, u"Day Scholar"_s));
        QVERIFY(dbm->recordPocketMoney(tx(esther, u"DEPOSIT"_s, cents(20000))));
        QVERIFY(dbm->recordPocketMoney(tx(esther, u"WITHDRAWAL"_s, cents(7550))));
        QVERIFY(dbm->recordPocketMoney(tx(dennis, u"DEPOSIT"_s, cents(9900))));

        QStringList wallets;
        for (const PocketMoneyBalanceRecord &w : dbm->fetchPocketMoneyBalances().value())
            wallets << QStringList{w.admission_no,       w.student_name,          w.boarding_status,
                                   w.deposits.toFixed(), w.withdrawals.toFixed(), w.balance.toFixed()}
                           .join(u'|');
        QCOMPARE(wallets, (QStringList{u"ADM-2|Brian Otieno|Boarding|0.00|0.00|0.00"_s,
                                       u"ADM-5|Esther Wairimu||200.00|75.50|124.50"_s}));

        // Adds 305 rows straight to the table. With the three above the ledger holds 308, enough
        // to pass the limit checked next.
        QVERIFY(exec(m_school->db(),
                     u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 305) "
                     "INSERT INTO pocket_money_ledger (receipt_no, student_id, tx_type, amount, tx_date) "
                     "SELECT 'OLD-' || i, %1, 'DEPOSIT', 1.0, '2026-01-01' FROM n"_s.arg(m_amina)));
        // Learner 0 asks for the whole school, and the answer stops at 300 rows. OLD-305 comes
        // first although its date is older than that of the earlier rows: the order follows the
        // entry, not the date.
        const QList<PocketMoneyTxRecord> school = dbm->fetchPocketMoneyLedger(0).value();
        QCOMPARE(school.size(), 300);
        QCOMPARE(school.first().receipt_no, u"OLD-305"_s);
        QCOMPARE(school.first().student_name, u"Amina Hassan"_s);
        // One learner's ledger is also newest first, and it carries the description that the
        // writer filled in by default.
        const QList<PocketMoneyTxRecord> mine = dbm->fetchPocketMoneyLedger(esther).value();
        QCOMPARE(mine.size(), 2);
        QCOMPARE(mine.first().tx_type, u"WITHDRAWAL"_s);
        QCOMPARE(mine.first().amount, cents(7550));
        QCOMPARE(mine.first().description, u"Tuckshop / Canteen Withdrawal"_s);
        QCOMPARE(mine.first().admission_no, u"ADM-5"_s);
    }
};

// Runs the tests without a GUI. The moc include below it is needed because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(PocketMoneyTest)
#include "tst_pocket_money.moc"
