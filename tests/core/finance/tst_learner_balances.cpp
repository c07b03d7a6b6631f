// Each learner's balance as the file settles it when the ledger is written: right after every
// writer of the ledger, the program's or another program's plain SQL, and settled again when a
// file an earlier version wrote (or one whose triggers were dropped) is opened; the register lists
// each learner with it, and the school's pending fees are the sum of what the learners owe.

#include "FinanceSchoolTest.h"

#include "core/dashboards/DashboardStore.h"
#include "core/dashboards/DashboardSummary.h"
#include "support/TestDatabase.h"

#include <QMap>
#include <QSqlError>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// What each learner owes, worked out by hand from the ledger's rows: invoices add, credit notes
// and payments take away, each amount taken to whole cents (and held within what the operations
// take), rows of any other kind left out. Learners who owe nothing are left out.
QMap<qint64, qint64> balancesByHand(const QSqlDatabase &db) {
    QMap<qint64, qint64> owed;
    QSqlQuery rows(db);
    if (!rows.exec(u"SELECT student_id, tx_type, amount FROM fee_transactions"_s)) return {{-1, -1}};
    while (rows.next()) {
        const QString type = rows.value(1).toString();
        if (type != "INVOICE"_L1 && type != "CREDIT_NOTE"_L1 && type != "PAYMENT"_L1) continue;
        const double cents = std::clamp(std::round(rows.value(2).toDouble() * 100.0), -1e15, 1e15);
        owed[rows.value(0).toLongLong()] += qint64(type == "INVOICE"_L1 ? cents : -cents);
    }
    owed.removeIf([](const auto &entry) { return entry.value() == 0; });
    return owed;
}

QMap<qint64, qint64> settledBalances(const QSqlDatabase &db) {
    QMap<qint64, qint64> owed;
    QSqlQuery rows(db);
    if (!rows.exec(u"SELECT student_id, balance_cents FROM learner_balances WHERE balance_cents <> 0"_s))
        return {{-2, -2}};
    while (rows.next())
        owed.insert(rows.value(0).toLongLong(), rows.value(1).toLongLong());
    return owed;
}

QString shown(const QMap<qint64, qint64> &balances) {
    QStringList parts;
    for (auto it = balances.cbegin(); it != balances.cend(); ++it)
        parts << u"%1: %2"_s.arg(it.key()).arg(it.value());
    return parts.join(u", "_s);
}

// The school's pending fees as the dashboard reads them, in cents; -1 when they could not be read.
qint64 pendingCents() {
    const DashboardSummary summary =
        DatabaseManager::instance()->dashboards().fetchDashboardSummary(QDate(2026, 3, 1), QTime(10, 0));
    return summary.fees.ok() ? summary.fees.value().pending.cents() : -1;
}

qint64 owedInAll(const QMap<qint64, qint64> &balances) {
    qint64 total = 0;
    for (const qint64 balance : balances)
        if (balance > 0) total += balance;
    return total;
}

FeeTransactionRecord entry(int learner, const QString &type, qint64 cents) {
    FeeTransactionRecord record = payment(learner, Money::fromCents(cents), type);
    record.reference_code = type == "PAYMENT"_L1 ? u"QK%1"_s.arg(cents) : QString();
    record.payment_method = type == "PAYMENT"_L1 ? u"Cash"_s : QString();
    return record;
}

bool atDesk(FeeTransactionRecord record, QString *error) {
    return DatabaseManager::instance()->recordFeeTransaction(record, error);
}

// Another program's statement on the ledger, run as it wrote it.
bool plainSql(const QString &statement, QString *error) {
    QSqlQuery query(DatabaseManager::instance()->database());
    if (query.exec(statement)) return true;
    *error = query.lastError().text();
    return false;
}

QString plainRow(const QString &receipt, int learner, const QString &type, const QString &amount) {
    return u"INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, payment_method, "
           "reference_code, amount, term, academic_year, tx_date, recorded_by) VALUES ('%1', %2, '%3', "
           "'Tuition', 'Cash', '', %4, 'Term 1', '2026', '2026-03-01', 'Other program')"_s.arg(receipt)
               .arg(learner)
               .arg(type, amount);
}

const QStringList kBalanceTriggers = {u"fee_transactions_balance_added"_s,
                                      u"fee_transactions_balance_removed"_s,
                                      u"fee_transactions_balance_changed"_s};

} // namespace

class LearnerBalancesTest : public FinanceSchoolTest {
    Q_OBJECT

    int m_amina = 0;
    int m_brian = 0;
    int m_chege = 0;

    void fillSchool() override {
        m_amina = addLearner(u"ADM-2026-0001"_s, u"Amina Hassan"_s);
        m_brian = addLearner(u"ADM-2026-0002"_s, u"Brian Otieno"_s);
        m_chege = addLearner(u"ADM-2026-0003"_s, u"Chege Kamau"_s);
        QVERIFY(m_amina > 0 && m_brian > 0 && m_chege > 0);
    }

    // The balances settled against those worked out by hand, and the pending fees against the
    // sum of what those who owe owe; after names the step just taken.
    void checkSettled(const QString &after) {
        const QSqlDatabase db = m_school->db();
        const QMap<qint64, qint64> byHand = balancesByHand(db);
        const QMap<qint64, qint64> settled = settledBalances(db);
        QVERIFY2(settled == byHand, qPrintable(u"after %1: settled {%2}, by hand {%3}"_s.arg(
                                        after, shown(settled), shown(byHand))));
        const Fetched<QList<StudentRecord>> learners =
            DatabaseManager::instance()->fetchStudents(QString(), QString(), QString());
        QVERIFY2(learners.ok(), qPrintable(learners.why()));
        for (const StudentRecord &learner : learners.value())
            QVERIFY2(
                learner.balance.cents() == byHand.value(learner.id),
                qPrintable(u"after %1: %2 listed owing %3 cents, by hand %4"_s.arg(after, learner.full_name)
                               .arg(learner.balance.cents())
                               .arg(byHand.value(learner.id))));
        QVERIFY2(pendingCents() == owedInAll(byHand),
                 qPrintable(u"after %1: pending %2 cents, owed %3"_s.arg(after)
                                .arg(pendingCents())
                                .arg(owedInAll(byHand))));
    }

    void settleLedger() {
        QString error;
        for (FeeTransactionRecord record :
             {entry(m_amina, u"INVOICE"_s, 1500050), entry(m_amina, u"PAYMENT"_s, 400025),
              entry(m_brian, u"INVOICE"_s, 300000), entry(m_brian, u"PAYMENT"_s, 500000),
              entry(m_chege, u"INVOICE"_s, 250000)})
            QVERIFY2(atDesk(record, &error), qPrintable(error));
    }

private slots:
    // One ledger written by every kind of writer in turn; after each, every balance is as the
    // ledger's rows make it and the pending fees are what those who owe owe.
    void balancesFollowEveryWriter() {
        DatabaseManager *dbm = DatabaseManager::instance();
        const QList<std::pair<QString, std::function<bool(QString *)>>> writers = {
            {u"an invoice at the desk"_s,
             [&](QString *e) { return atDesk(entry(m_amina, u"INVOICE"_s, 1500050), e); }},
            {u"a payment at the desk"_s,
             [&](QString *e) { return atDesk(entry(m_amina, u"PAYMENT"_s, 400025), e); }},
            {u"a credit note at the desk"_s,
             [&](QString *e) { return atDesk(entry(m_amina, u"CREDIT_NOTE"_s, 50000), e); }},
            {u"an advance payment"_s,
             [&](QString *e) { return atDesk(entry(m_brian, u"PAYMENT"_s, 800000), e); }},
            {u"a grade's term billed"_s,
             [&](QString *e) {
                 FeeStructureRecord line;
                 line.grade_level = u"Grade 7"_s;
                 line.term = u"Term 1"_s;
                 line.academic_year = u"2026"_s;
                 line.votehead = u"Tuition"_s;
                 line.amount = shillings(2500);
                 return dbm->addFeeStructure(line, e) &&
                        dbm->batchInvoiceTerm(u"Grade 7"_s, u"Term 1"_s, u"2026"_s, e) == 3;
             }},
            {u"a bursary"_s,
             [&](QString *e) {
                 return dbm->allocateBursaryBatch(u"CDF"_s, u"BUR-0001"_s, u"Tuition"_s,
                                                  {BursaryAllocation{m_chege, shillings(1000)}}, e) == 1;
             }},
            {u"another program's invoice"_s,
             [&](QString *e) {
                 return plainSql(plainRow(u"X-1"_s, m_chege, u"INVOICE"_s, u"1234.565"_s), e);
             }},
            {u"another program's reversal of a payment"_s,
             [&](QString *e) {
                 return plainSql(plainRow(u"X-2"_s, m_amina, u"PAYMENT"_s, u"-4000.25"_s), e);
             }},
            {u"another program's row of a kind the ledger does not count"_s,
             [&](QString *e) { return plainSql(plainRow(u"X-3"_s, m_brian, u"DEPOSIT"_s, u"999"_s), e); }},
            {u"another program's amount beyond any fee"_s,
             [&](QString *e) { return plainSql(plainRow(u"X-4"_s, m_chege, u"INVOICE"_s, u"1e20"_s), e); }},
            {u"another program corrects an amount"_s,
             [&](QString *e) {
                 return plainSql(u"UPDATE fee_transactions SET amount = 7.5 WHERE receipt_no = 'X-4'"_s, e);
             }},
            {u"another program moves a payment to another learner"_s,
             [&](QString *e) {
                 return plainSql(
                     u"UPDATE fee_transactions SET student_id = %1 WHERE receipt_no = 'X-2'"_s.arg(m_chege),
                     e);
             }},
            {u"another program retypes a row"_s,
             [&](QString *e) {
                 return plainSql(
                     u"UPDATE fee_transactions SET tx_type = 'PAYMENT' WHERE receipt_no = 'X-1'"_s, e);
             }},
            {u"another program makes a counted row of an uncounted one"_s,
             [&](QString *e) {
                 return plainSql(
                     u"UPDATE fee_transactions SET tx_type = 'INVOICE' WHERE receipt_no = 'X-3'"_s, e);
             }},
            {u"another program deletes a row"_s,
             [&](QString *e) {
                 return plainSql(u"DELETE FROM fee_transactions WHERE tx_type = 'CREDIT_NOTE'"_s, e);
             }},
            {u"another program removes a learner with their ledger"_s,
             [&](QString *e) {
                 return plainSql(u"DELETE FROM fee_transactions WHERE student_id = %1"_s.arg(m_brian), e) &&
                        plainSql(u"DELETE FROM students WHERE id = %1"_s.arg(m_brian), e);
             }},
        };
        checkSettled(u"nothing"_s);
        for (const auto &[name, write] : writers) {
            QString error;
            QVERIFY2(write(&error), qPrintable(name + u": "_s + error));
            checkSettled(name);
        }
        // The ledger's every kind of row was written, and someone still owes.
        QVERIFY(owedInAll(balancesByHand(m_school->db())) > 0);
    }

    // A file whose ledger was written without the triggers (an earlier version's, or one whose
    // triggers another program dropped) has every balance settled when it is opened, and its
    // later writes followed.
    // Until then, where the balances are still there to read, the pending fees are read from the
    // ledger itself, never from balances that no longer follow it.
    void openedFileGetsBalancesSettled_data() {
        QTest::addColumn<QStringList>("unsettle");
        QTest::addColumn<bool>("readBeforeOpen");
        QStringList dropped;
        for (const QString &trigger : kBalanceTriggers)
            dropped << u"DROP TRIGGER %1"_s.arg(trigger);
        QTest::newRow("an earlier version's file")
            << (dropped +
                QStringList{u"DROP TABLE learner_balances"_s,
                            u"DELETE FROM school_settings WHERE key = 'learner_balances_settled_as'"_s})
            << false;
        QTest::newRow("triggers another program dropped") << dropped << true;
        QTest::newRow("one trigger another program dropped") << QStringList{dropped.at(1)} << true;
    }

    void openedFileGetsBalancesSettled() {
        QFETCH(QStringList, unsettle);
        QFETCH(bool, readBeforeOpen);
        settleLedger();
        QString error;
        for (const QString &statement : unsettle)
            QVERIFY2(plainSql(statement, &error), qPrintable(statement + u": "_s + error));
        for (const QString &statement :
             {plainRow(u"E-1"_s, m_amina, u"PAYMENT"_s, u"1000000"_s),
              plainRow(u"E-2"_s, m_chege, u"INVOICE"_s, u"99.99"_s),
              u"DELETE FROM fee_transactions WHERE student_id = %1"_s.arg(m_brian)})
            QVERIFY2(plainSql(statement, &error), qPrintable(statement + u": "_s + error));

        if (readBeforeOpen) QCOMPARE(pendingCents(), owedInAll(balancesByHand(m_school->db())));

        DatabaseManager *dbm = DatabaseManager::instance();
        dbm->closeDatabase();
        QVERIFY(dbm->openDatabase(m_school->path()));
        bursaryUnderNoName();
        checkSettled(u"the open"_s);
        QVERIFY2(atDesk(entry(m_chege, u"PAYMENT"_s, 12345), &error), qPrintable(error));
        checkSettled(u"a payment after the open"_s);
        QCOMPARE(scalar(m_school->db(), u"SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name "
                                        "LIKE 'fee_transactions_balance_%'"_s)
                     .toInt(),
                 3);
    }
};

QTEST_GUILESS_MAIN(LearnerBalancesTest)
#include "tst_learner_balances.moc"
