// Payment vouchers: numbering, the defaults a voucher is completed with, the refusals, and the
// status and total the finance page and the portal read.

#include "FinanceSchoolTest.h"

#include "core/finance/ExpenseStore.h"
#include "support/EngineSentence.h"
#include "support/InterruptedReads.h"

#include <QRegularExpression>
#include <QTest>

#include <cmath>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Besides being the expected sentence, this tells refusedVoucherWritesNothing() which rows are
// refused without a logged warning.
const QString kRefused = u"Payee name and a positive expense amount are required."_s;

// "voucher|date|category|amount|payee|mode|ref|approver|status|notes", the amount in plain decimals.
ExpenseRecord expense(const QString &fields) {
    // The fields are kept untrimmed, so the trimming seen in the stored row is the store's own
    // work. value() gives a null string past the last field, so a short text leaves the rest
    // unset.
    const QStringList f = fields.split(u'|');
    ExpenseRecord r;
    r.voucher_no = f.value(0);
    r.expense_date = f.value(1);
    r.category = f.value(2);
    // An amount that does not parse becomes a default Money, so a typing slip in a test row shows
    // up as a refused voucher.
    r.amount = Money::parse(f.value(3)).value_or(Money());
    r.payee = f.value(4);
    r.payment_mode = f.value(5);
    r.ref_code = f.value(6);
    r.approved_by = f.value(7);
    r.status = f.value(8);
    r.notes = f.value(9);
    return r;
}

// The least a voucher needs to be accepted. The number, date, mode, approver and status stay
// unset, which leaves them to the store's defaults.
ExpenseRecord paying(const QString &payee, Money amount, const QString &category = QString()) {
    ExpenseRecord r;
    r.payee = payee;
    r.amount = amount;
    r.category = category;
    return r;
}

// The amount is printed with two decimals, so 120.5 reads "120.50" and compares as text. Ordering
// by id puts the voucher written last at the end, which numbersTypedAheadAreSkipped() relies on.
QStringList storedVouchers() {
    return queryRows(
        u"SELECT voucher_no, expense_date, category, printf('%.2f', amount), payee, payment_mode, "
        "ref_code, approved_by, status, notes FROM school_expenses ORDER BY id"_s);
}

// SQLite keeps the last id given to an AUTOINCREMENT table in sqlite_sequence, so a counter of 41
// makes the next row 42. That table has no unique key on the name, so the old entry is deleted
// first; inserting alone could leave two counters for the same table.
bool setVoucherCounter(qint64 id) {
    const QSqlDatabase db = DatabaseManager::instance()->database();
    return exec(db, u"DELETE FROM sqlite_sequence WHERE name = 'school_expenses'"_s) &&
           exec(db, u"INSERT INTO sqlite_sequence (name, seq) VALUES ('school_expenses', %1)"_s.arg(id));
}

// Keeps the order of the rows, so a comparison checks the sorting as well as the selection.
QList<int> ids(const QList<ExpenseRecord> &rows) {
    QList<int> found;
    for (const ExpenseRecord &row : rows)
        found << row.id;
    return found;
}

} // namespace

// Lets refusedVoucherWritesNothing_data() carry whole records in a test column. The macro has to
// stand outside any namespace, hence the full type name.
Q_DECLARE_METATYPE(quellora::ExpenseRecord)

class ExpensesTest : public FinanceSchoolTest {
    Q_OBJECT

private slots:
    // The counter stands for vouchers written (and perhaps removed) before; the number shown
    // ahead of saving is the one a voucher without its own number then gets.
    void voucherIsNumberedAndCompleted_data() {
        QTest::addColumn<qint64>("counter");
        QTest::addColumn<QString>("signedIn");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("audit");
        // The category of one blank counts as unset: the stored row gets "Operations", while the
        // audit entry shows the category as it was given, empty between the brackets.
        QTest::newRow("defaults, nobody signed in")
            << qint64(0) << u""_s << u"|| |15000|  Kamau Hardware |||||"_s
            << u"VCH-2026-0001|2026-03-01|Operations|15000.00|Kamau Hardware|Cash Voucher||Principal|Approved|"_s
            << u"EXPENSE_RECORDED|VCH-2026-0001: 15000.00 to Kamau Hardware ()|system"_s;
        // The approver is the user's full name, trimmed, while the audit entry carries the login
        // name.
        QTest::newRow("the signed-in user approves")
            << qint64(0) << u" Grace Achieng "_s << u"||Repairs|120.5|Jua Kali Works|||||"_s
            << u"VCH-2026-0001|2026-03-01|Repairs|120.50|Jua Kali Works|Cash Voucher||Grace Achieng|Approved|"_s
            << u"EXPENSE_RECORDED|VCH-2026-0001: 120.50 to Jua Kali Works (Repairs)|gachieng"_s;
        // A counter of 41 with an empty table gives 0042: the number follows the counter, not the
        // count of rows still there.
        QTest::newRow("numbers are not reused after removed rows")
            << qint64(41) << u""_s << u"|||99|Kenya Power|||||"_s
            << u"VCH-2026-0042|2026-03-01|Operations|99.00|Kenya Power|Cash Voucher||Principal|Approved|"_s
            << u"EXPENSE_RECORDED|VCH-2026-0042: 99.00 to Kenya Power ()|system"_s;
        // Four digits are the least width, not a limit: 9999 + 1 gives 10000 and nothing is cut
        // off.
        QTest::newRow("five digits from row 10000")
            << qint64(9999) << u""_s << u"|||1|Posta|||||"_s
            << u"VCH-2026-10000|2026-03-01|Operations|1.00|Posta|Cash Voucher||Principal|Approved|"_s
            << u"EXPENSE_RECORDED|VCH-2026-10000: 1.00 to Posta ()|system"_s;
        // Given texts win over the defaults: "Deputy" stays the approver although Grace Achieng is
        // signed in, and "Pending" is not turned into "Approved".
        QTest::newRow("the caller's own texts, trimmed")
            << qint64(0) << u"Grace Achieng"_s
            << u" VCH-OLD-7 | 2026-02-28 | Fuel |2500.5| Shell Kisumu | M-Pesa | QK12AB | Deputy | Pending | LPO 33 "_s
            << u"VCH-OLD-7|2026-02-28|Fuel|2500.50|Shell Kisumu|M-Pesa|QK12AB|Deputy|Pending|LPO 33"_s
            << u"EXPENSE_RECORDED|VCH-OLD-7: 2500.50 to Shell Kisumu (Fuel)|gachieng"_s;
    }
    void voucherIsNumberedAndCompleted() {
        QFETCH(qint64, counter);
        QFETCH(QString, signedIn);
        QFETCH(QString, given);
        QFETCH(QString, stored);
        QFETCH(QString, audit);
        DatabaseManager *dbm = DatabaseManager::instance();
        // Zero leaves the new school's counter alone, so the first voucher is 0001.
        if (counter > 0) QVERIFY(setVoucherCounter(counter));
        if (!signedIn.isEmpty()) dbm->setCurrentUser(userWith(u"Bursar"_s, u"gachieng"_s, signedIn));
        // Read before recording, since the voucher written next uses the number up.
        const Fetched<QString> shown = dbm->nextVoucherNumber();
        QVERIFY2(shown.ok(), qPrintable(shown.why()));

        QString error, recordedNo;
        QVERIFY2(dbm->recordExpense(expense(given), &error, &recordedNo), qPrintable(error));
        QCOMPARE(storedVouchers(), QStringList{stored});
        QCOMPARE(lastAuditEntry(), audit);
        QCOMPARE(recordedNo, stored.section(u'|', 0, 0));
        // The suggestion binds only vouchers that come without a number; VCH-OLD-7 keeps its own
        // and has nothing to match.
        if (expense(given).voucher_no.trimmed().isEmpty()) QCOMPARE(recordedNo, shown.value());
    }

    // A number typed ahead of the counter is never proposed again: the suggestion and the
    // number a voucher without its own gets pass over every number already used, so later
    // vouchers neither collide nor wait for one typed by hand.
    void numbersTypedAheadAreSkipped() {
        DatabaseManager *dbm = DatabaseManager::instance();
        // These three take the ids 1 to 3 while using the numbers 2, 3 and 5, so the numbers run
        // ahead of the counter and leave a gap at 4.
        for (const QString &typed : {u"VCH-2026-0002"_s, u"VCH-2026-0003"_s, u"VCH-2026-0005"_s}) {
            ExpenseRecord ahead = paying(u"Shell"_s, shillings(5));
            ahead.voucher_no = typed;
            QVERIFY(dbm->recordExpense(ahead));
        }
        QStringList given;
        for (int i = 0; i < 3; ++i) {
            // Asked again in each round, because every voucher recorded moves the next number on.
            const Fetched<QString> shown = dbm->nextVoucherNumber();
            QVERIFY2(shown.ok(), qPrintable(shown.why()));
            QString error;
            QVERIFY2(dbm->recordExpense(paying(u"Kenya Power"_s, shillings(700)), &error), qPrintable(error));
            QCOMPARE(storedVouchers().last().section(u'|', 0, 0), shown.value());
            given << shown.value();
        }
        // The fourth row finds 0004 free. The fifth would be 0005, which was typed by hand, so it
        // gets 0006. The sixth would then be 0006, just given out, so it gets 0007.
        QCOMPARE(given, (QStringList{u"VCH-2026-0004"_s, u"VCH-2026-0006"_s, u"VCH-2026-0007"_s}));
    }

    // The next number that cannot be read is no number: the suggestion is a failure, not a
    // guess that may be another voucher's, and a voucher left without a number is refused with
    // a sentence and writes nothing.
    void unreadNextNumberIsNoGuess_data() {
        // Each value is a piece of SQL text that picks the read to fail: the first the counter,
        // the second the search among the numbers in use. Finding the next number needs both.
        QTest::addColumn<QByteArray>("unread");
        QTest::newRow("the counter") << QByteArray("sqlite_sequence");
        QTest::newRow("the numbers taken") << QByteArray("FROM school_expenses WHERE voucher_no");
    }
    void unreadNextNumberIsNoGuess() {
        QFETCH(QByteArray, unread);
        DatabaseManager *dbm = DatabaseManager::instance();
        // Recorded before the reads are disturbed, so there is a counter and a number in use, and
        // the tables compared are not empty.
        QVERIFY(dbm->recordExpense(paying(u"Kenya Power"_s, shillings(700))));
        const QStringList tables{u"school_expenses"_s, u"audit_logs"_s};
        const QString before = dumpTables(m_school->db(), tables);
        InterruptedReads failing(m_school->db(), unread);
        QVERIFY(failing.ok());
        // QTest drops one message for each call and fails the test if the expected one never
        // comes. The suggestion and the refused voucher each have to log their own warning, so the
        // call is repeated below.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"interrupted"_s));
        const Fetched<QString> shown = dbm->nextVoucherNumber();
        QVERIFY2(!shown.ok(), qPrintable(shown.ok() ? shown.value() : QString()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"interrupted"_s));
        QString reason;
        QVERIFY(!dbm->recordExpense(paying(u"Shell"_s, shillings(5)), &reason));
        // Only the opening is compared, because the cause of the failed read follows it.
        QVERIFY2(reason.startsWith(u"The next voucher number could not be read: "_s), qPrintable(reason));
        QCOMPARE(dumpTables(m_school->db(), tables), before);
    }

    void refusedVoucherWritesNothing_data() {
        QTest::addColumn<ExpenseRecord>("voucher");
        QTest::addColumn<QString>("error");
        QTest::newRow("zero amount") << paying(u"Kamau Hardware"_s, Money()) << kRefused;
        // One cent below zero, the nearest amount on the wrong side of the limit.
        QTest::newRow("negative amount") << paying(u"Kamau Hardware"_s, Money::fromCents(-1)) << kRefused;
        QTest::newRow("payee of blanks") << paying(u"   "_s, shillings(10)) << kRefused;
        QTest::newRow("no payee") << paying(QString(), shillings(10)) << kRefused;
        QTest::newRow("not a number")
            << paying(u"Kamau Hardware"_s, Money::fromDouble(std::nan(""))) << kRefused;
        QTest::newRow("infinite") << paying(u"Kamau Hardware"_s, Money::fromDouble(INFINITY)) << kRefused;
        QTest::newRow("beyond what the column keeps to the cent")
            << paying(u"Kamau Hardware"_s, Money::fromDouble(1e308)) << kRefused;
        QTest::newRow("10^13") << paying(u"Kamau Hardware"_s, Money::fromDouble(1e13)) << kRefused;
        // The blanks matter: the number collides with the first voucher's VCH-2026-0001 only once
        // it is trimmed. This row passes the payee and amount check and is refused by the table's
        // UNIQUE constraint instead.
        ExpenseRecord taken = paying(u"Shell"_s, shillings(5));
        taken.voucher_no = u" VCH-2026-0001 "_s;
        QTest::newRow("voucher number already used") << taken << u"UNIQUE constraint failed"_s;
    }
    void refusedVoucherWritesNothing() {
        QFETCH(ExpenseRecord, voucher);
        QFETCH(QString, error);
        DatabaseManager *dbm = DatabaseManager::instance();
        // Takes VCH-2026-0001, the number the duplicate row collides with.
        QVERIFY(dbm->recordExpense(paying(u"Kenya Power"_s, shillings(700))));
        // The audit log is part of the snapshot, so a refusal that still left an entry would fail
        // the test too.
        const QString before = dumpTables(m_school->db(), {u"school_expenses"_s, u"audit_logs"_s});
        // Only the constraint failure logs a warning. Expecting one for every row would fail those
        // refused with kRefused, as an expected message that never comes is a failure.
        if (error != kRefused) QTest::ignoreMessage(QtWarningMsg, QRegularExpression(error));
        QString reason;
        QVERIFY(!dbm->recordExpense(voucher, &reason));
        QVERIFY2(reason.contains(sentenceForEngineWords(error)), qPrintable(reason));
        QCOMPARE(dumpTables(m_school->db(), {u"school_expenses"_s, u"audit_logs"_s}), before);
    }

    // A cancelled voucher stays listed but leaves the total; only the exact word cancels.
    void statusDecidesTheTotal() {
        DatabaseManager *dbm = DatabaseManager::instance();
        // In a new school the three vouchers get the ids 1, 2 and 3, which the calls below use
        // directly. Their total is 10 + 200050 + 20 = 200080 cents.
        QVERIFY(dbm->recordExpense(paying(u"Shell"_s, Money::fromCents(10), u"Fuel"_s)));
        QVERIFY(dbm->recordExpense(paying(u"Naivas"_s, Money::fromCents(200050), u"Food"_s)));
        QVERIFY(dbm->recordExpense(paying(u"Total"_s, Money::fromCents(20), u"Fuel"_s)));
        QCOMPARE(dbm->totalExpenses().value(), Money::fromCents(200080));

        // The status is trimmed before it is stored and audited, so this one does cancel: 200080 -
        // 200050 leaves 30 cents.
        QVERIFY(dbm->updateExpenseStatus(2, u" Cancelled "_s));
        QCOMPARE(lastAuditEntry(), u"EXPENSE_STATUS|Voucher #2 -> Cancelled|system"_s);
        QCOMPARE(dbm->totalExpenses().value(), Money::fromCents(30));
        // The lower-case word is accepted as a status but cancels nothing, so voucher 3 still
        // counts and the total stays 10 + 20 = 30.
        QVERIFY(dbm->updateExpenseStatus(3, u"cancelled"_s));
        QCOMPARE(dbm->totalExpenses().value(), Money::fromCents(30));
        // The newest voucher comes first, so index 1 in the next check is the cancelled voucher 2.
        // An unset category and "All Categories" both list everything.
        QCOMPARE(ids(dbm->fetchExpenses(QString()).value()), (QList<int>{3, 2, 1}));
        QCOMPARE(dbm->fetchExpenses(u"All Categories"_s).value().at(1).status, u"Cancelled"_s);
        QCOMPARE(ids(dbm->fetchExpenses(u"Fuel"_s).value()), (QList<int>{3, 1}));
        // Categories are compared with their case, so "fuel" finds neither of the two "Fuel"
        // vouchers.
        QVERIFY(dbm->fetchExpenses(u"fuel"_s).value().isEmpty());
        QCOMPARE(dbm->fetchExpenses(u"Food"_s).value().first().amount, Money::fromCents(200050));

        // Refusals touch nothing; an id that names no voucher changes nothing but is answered
        // as done, with its entry, as the portal and the page have always been told.
        const QString before = tableRows(m_school->db(), u"school_expenses"_s).join(u'\n');
        // One fault at a time: an id of 0 with a good status, then a real voucher with a status of
        // blanks. Both get the same sentence.
        for (const auto &[id, status] : {std::pair{0, u"Cancelled"_s}, std::pair{1, u"  "_s}}) {
            QString error;
            QVERIFY(!dbm->updateExpenseStatus(id, status, &error));
            QCOMPARE(error, u"Valid voucher and status are required."_s);
        }
        QVERIFY(dbm->updateExpenseStatus(99, u"Cancelled"_s));
        QCOMPARE(lastAuditEntry(), u"EXPENSE_STATUS|Voucher #99 -> Cancelled|system"_s);
        // Covers the two refusals and the unknown id 99 together. Only the vouchers are compared,
        // since the call for 99 does add an audit entry.
        QCOMPARE(tableRows(m_school->db(), u"school_expenses"_s).join(u'\n'), before);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(ExpensesTest)
#include "tst_expenses.moc"
