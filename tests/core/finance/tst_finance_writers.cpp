// What every fee and expense writer shares: a commit the database refuses is a failure with the
// driver's text and leaves nothing behind, and a store-only role is refused before anything is
// written. What every writer of money shares, payroll, welfare and store included: a figure out
// of range is refused by the operation itself. And a cash total that cannot be read says so.

#include "FinanceSchoolTest.h"

#include "core/finance/ExpenseRecords.h"
#include "core/finance/FeeBillingStore.h"
#include "core/finance/FeeLedgerStore.h"
#include "core/finance/FinanceRecords.h"
#include "core/learners/FeeLock.h"
#include "core/payroll/PayrollRecords.h"
#include "core/security/AccessPolicy.h"
#include "core/staff/StaffRecords.h"
#include "core/store/StoreRecords.h"
#include "core/welfare/WelfareRecords.h"
#include "support/AuditChain.h"
#include "support/EngineSentence.h"
#include "support/WriteObstacle.h"
#include "support/TestDatabase.h"

#include <QHash>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// One write through the front the pages call; true when it reported success.
using Write = std::function<bool(QString *)>;

MpesaStatementRow matchedRow(const QString &code, int student) {
    MpesaStatementRow row;
    row.receipt_code = code;
    row.match_status = u"MATCHED"_s;
    row.matched_student_id = student;
    row.amount = shillings(100);
    return row;
}

FeeInvoiceRecord itemisedInvoice(int id) {
    FeeInvoiceRecord invoice;
    invoice.id = id;
    invoice.invoice_no = u"FI-%1"_s.arg(id);
    invoice.student_id = 1;
    invoice.total_amount = shillings(100);
    return invoice;
}

const QStringList kTables = {
    u"fee_transactions"_s,    u"fee_structures"_s,   u"fee_invoices"_s,  u"school_expenses"_s,
    u"school_settings"_s,     u"audit_logs"_s,       u"staff"_s,         u"staff_payslips"_s,
    u"pocket_money_ledger"_s, u"transport_routes"_s, u"school_assets"_s, u"inventory_items"_s};

struct Writer {
    const char *name;
    bool audited;
    Write write;
};

// Every fee writer of the front; audited ones write their change and its entry together.
QList<Writer> feeWriters() {
    DatabaseManager *dbm = DatabaseManager::instance();
    return {
        {"payment", true,
         [dbm](QString *error) {
             FeeTransactionRecord record = payment(1, shillings(100));
             const bool written = dbm->recordFeeTransaction(record, error);
             return written || record.id != 0;
         }},
        {"term billing", true,
         [dbm](QString *error) {
             return dbm->batchInvoiceTerm(u"Grade 5"_s, u"Term 1"_s, u"2026"_s, error) > 0;
         }},
        {"bursary batch", true,
         [dbm](QString *error) {
             return dbm->allocateBursaryBatch(u"CDF"_s, QString(), QString(),
                                              {{1, shillings(5)}, {2, shillings(5)}}, error) > 0;
         }},
        {"statement posting", true,
         [dbm](QString *error) {
             return dbm->postMatchedMpesaRows({matchedRow(u"QK1"_s, 1), matchedRow(u"QK2"_s, 2)}, error) > 0;
         }},
        {"new itemised invoice", true,
         [dbm](QString *error) {
             FeeInvoiceRecord invoice = itemisedInvoice(0);
             invoice.invoice_no = u"FI-9"_s;
             return dbm->saveFeeInvoice(invoice, error);
         }},
        {"edited itemised invoice", true,
         [dbm](QString *error) { return dbm->saveFeeInvoice(itemisedInvoice(1), error); }},
        {"new structure line", false,
         [dbm](QString *error) {
             FeeStructureRecord line;
             line.grade_level = u"Grade 6"_s;
             line.term = u"Term 1"_s;
             line.academic_year = u"2026"_s;
             line.votehead = u"Lunch"_s;
             line.amount = shillings(50);
             return dbm->addFeeStructure(line, error);
         }},
        {"deleted structure line", true, [dbm](QString *error) { return dbm->deleteFeeStructure(1, error); }},
        {"corrected structure line", true,
         [dbm](QString *error) {
             return dbm->feeBilling().updateFeeStructureAmount(1, shillings(900), error);
         }},
        {"fee-lock threshold", false,
         [dbm](QString *error) { return dbm->feeLedger().setFeeLockThreshold(shillings(100), error); }},
        {"fee-lock switch", false,
         [dbm](QString *error) { return dbm->feeLedger().setFeeLockEnabled(false, error); }},
        {"fee-lock policy", false,
         [dbm](QString *error) { return dbm->feeLedger().setFeeLockPolicy(false, shillings(100), error); }},
        {"expense voucher", true,
         [dbm](QString *error) {
             ExpenseRecord expense;
             expense.payee = u"Kamau Hardware"_s;
             expense.amount = shillings(2500);
             return dbm->recordExpense(expense, error);
         }},
        {"voucher cancelled", true,
         [dbm](QString *error) { return dbm->updateExpenseStatus(1, u"Cancelled"_s, error); }},
    };
}

// Every writer of the school's money: the fee writers and the payroll. A pocket-money wallet is
// the learner's, kept at the welfare desk (its roles are the pocket-money tests').
QList<Writer> moneyWriters() {
    DatabaseManager *dbm = DatabaseManager::instance();
    QList<Writer> all = feeWriters();
    all.append({"payroll run", true, [dbm](QString *error) {
                    return dbm->generateMonthlyPayroll(u"2026-03"_s, true, error) > 0;
                }});
    all.append({"payslip", false, [dbm](QString *error) {
                    PayslipRecord slip;
                    slip.staff_id = 1;
                    slip.staff_no = u"TSC-0"_s;
                    slip.staff_name = u"Jane Wambui"_s;
                    slip.pay_period = u"2026-04"_s;
                    slip.basic_salary = slip.gross_pay = slip.taxable_pay = slip.net_pay = shillings(30000);
                    return dbm->savePayslip(slip, error);
                }});
    all.append(
        {"payslip paid", true, [dbm](QString *error) { return dbm->markPayslipPaid(1, u"PAY-1"_s, error); }});
    return all;
}

// One figure handed to an operation the way any caller could (a form, the portal, a closing
// package); true when the operation took it.
using FigureWrite = std::function<bool(double, QString *)>;

struct FigureWriter {
    const char *name;
    // Whether the figure means something paid or charged, so that 0 is no figure at all; where it
    // does not (a salary, a fee line, a value, a cost), 0 is taken.
    bool zeroRefused;
    FigureWrite write;
};

// Every writer of the front that stores an amount.
QList<FigureWriter> figureWriters() {
    DatabaseManager *dbm = DatabaseManager::instance();
    return {
        {"payment", true,
         [dbm](double figure, QString *error) {
             FeeTransactionRecord record = payment(1, Money::fromDouble(figure));
             return dbm->recordFeeTransaction(record, error);
         }},
        {"structure line", false,
         [dbm](double figure, QString *error) {
             FeeStructureRecord line;
             line.grade_level = u"Grade 6"_s;
             line.term = u"Term 1"_s;
             line.academic_year = u"2026"_s;
             line.votehead = u"Transport (optional)"_s;
             line.amount = Money::fromDouble(figure);
             return dbm->addFeeStructure(line, error);
         }},
        {"corrected structure line", false,
         [dbm](double figure, QString *error) {
             return dbm->feeBilling().updateFeeStructureAmount(1, Money::fromDouble(figure), error);
         }},
        // An invoice whose every figure is 0 bills nothing.
        {"itemised invoice", true,
         [dbm](double figure, QString *error) {
             FeeInvoiceRecord invoice = itemisedInvoice(0);
             invoice.invoice_no = u"FI-9"_s;
             invoice.tuition_fee = invoice.total_amount = invoice.balance_due = Money::fromDouble(figure);
             return dbm->saveFeeInvoice(invoice, error);
         }},
        {"bursary", true,
         [dbm](double figure, QString *error) {
             return dbm->allocateBursaryBatch(u"CDF"_s, QString(), QString(),
                                              {{1, Money::fromDouble(figure)}}, error) > 0;
         }},
        {"statement line", true,
         [dbm](double figure, QString *error) {
             MpesaStatementRow row = matchedRow(u"QK7"_s, 1);
             row.amount = Money::fromDouble(figure);
             return dbm->postMatchedMpesaRows({row}, error) > 0;
         }},
        {"expense", true,
         [dbm](double figure, QString *error) {
             ExpenseRecord expense;
             expense.payee = u"Kamau Hardware"_s;
             expense.amount = Money::fromDouble(figure);
             return dbm->recordExpense(expense, error);
         }},
        {"salary", false,
         [dbm](double figure, QString *error) {
             StaffRecord staff;
             staff.staff_no = u"TSC-1"_s;
             staff.full_name = u"Grace Wanjiru"_s;
             staff.basic_salary = Money::fromDouble(figure);
             signInHead();
             return dbm->saveStaff(staff, error);
         }},
        {"payslip", false,
         [dbm](double figure, QString *error) {
             PayslipRecord slip;
             slip.staff_id = 1;
             slip.staff_no = u"TSC-0"_s;
             slip.staff_name = u"Jane Wambui"_s;
             slip.pay_period = u"2026-03"_s;
             slip.basic_salary = slip.gross_pay = slip.taxable_pay = slip.net_pay = Money::fromDouble(figure);
             return dbm->savePayslip(slip, error);
         }},
        {"fee-lock threshold", false,
         [dbm](double figure, QString *error) {
             return dbm->feeLedger().setFeeLockThreshold(Money::fromDouble(figure), error);
         }},
        {"pocket money", true,
         [dbm](double figure, QString *error) {
             PocketMoneyTxRecord deposit;
             deposit.student_id = 1;
             deposit.amount = Money::fromDouble(figure);
             return dbm->recordPocketMoney(deposit, nullptr, error);
         }},
        {"transport fee", false,
         [dbm](double figure, QString *error) {
             TransportRouteRecord route;
             route.route_name = u"Karen"_s;
             route.term_fee = Money::fromDouble(figure);
             return dbm->saveTransportRoute(route, error);
         }},
        {"asset value", false,
         [dbm](double figure, QString *error) {
             SchoolAssetRecord asset;
             asset.asset_name = u"School Bus"_s;
             asset.purchase_value = Money::fromDouble(figure);
             return dbm->saveSchoolAsset(asset, error);
         }},
        {"store unit cost", false,
         [dbm](double figure, QString *error) {
             InventoryItemRecord item;
             item.item_name = u"Chalk"_s;
             item.quantity_in_stock = 4;
             item.unit_cost = Money::fromDouble(figure);
             return dbm->saveInventoryItem(item, error);
         }},
    };
}

// Every row of the tables; by rowid, so the settings (keyed by name, with no id) are read too.
QList<QStringList> snapshot(const QSqlDatabase &db) {
    QList<QStringList> tables;
    for (const QString &table : kTables)
        tables << queryRows(db, u"SELECT * FROM %1 ORDER BY rowid"_s.arg(table));
    return tables;
}

} // namespace

Q_DECLARE_METATYPE(Write)
Q_DECLARE_METATYPE(FigureWrite)

class FinanceWritersTest : public FinanceSchoolTest {
    Q_OBJECT

public:
    FinanceWritersTest() : FinanceSchoolTest(kShortBusyTimeoutMs) {}

private:
    // Learners 1 and 2 in Grade 5 with a term's structure (line 1) and itemised invoice 1; staff
    // member 1, whose payslip the payroll writer saves.
    void fillSchool() override {
        DatabaseManager *dbm = DatabaseManager::instance();
        QCOMPARE(addLearner(u"ADM-1"_s, u"Amina Hassan"_s, u"Grade 5"_s), 1);
        QCOMPARE(addLearner(u"ADM-2"_s, u"Brian Otieno"_s, u"Grade 5"_s), 2);
        StaffRecord bursar;
        bursar.staff_no = u"TSC-0"_s;
        bursar.full_name = u"Jane Wambui"_s;
        int staffId = 0;
        signInHead();
        QVERIFY(dbm->saveStaff(bursar, nullptr, &staffId));
        bursaryUnderNoName();
        QCOMPARE(staffId, 1);
        FeeStructureRecord line;
        line.grade_level = u"Grade 5"_s;
        line.term = u"Term 1"_s;
        line.academic_year = u"2026"_s;
        line.votehead = u"Tuition"_s;
        line.amount = shillings(1000);
        QVERIFY(dbm->addFeeStructure(line));
        QVERIFY(dbm->saveFeeInvoice(itemisedInvoice(0)));
    }

private slots:
    void refusedWriteLeavesNothing_data() {
        QTest::addColumn<Write>("write");
        QTest::addColumn<QString>("obstacle");
        for (const Writer &writer : feeWriters()) {
            QTest::addRow("%s, locked", writer.name) << writer.write << "lock";
            if (writer.audited) QTest::addRow("%s, commit refused", writer.name) << writer.write << "commit";
        }
    }

    void refusedWriteLeavesNothing() {
        QFETCH(Write, write);
        QFETCH(QString, obstacle);
        const QSqlDatabase db = m_school->db();
        const QList<QStringList> before = snapshot(db);
        WriteObstacle blocked(obstacle, m_school->path(), db);
        QVERIFY(blocked.ok());

        QString error;
        QVERIFY(!write(&error));
        QVERIFY2(error.contains(blocked.shownReason()), qPrintable(error));
        QCOMPARE(snapshot(db), before);

        // Nothing was left open: with the obstacle gone the same write goes through.
        QVERIFY(blocked.lift());
        QVERIFY2(write(&error), qPrintable(error));
        QVERIFY(auditChainIntact());
    }

    // Each operation checks the figure itself, whoever calls it: a figure of 10^13 or more (1e308
    // among them), a NaN or an infinity is refused with a clear text, and so is one below zero,
    // or zero where a positive amount is meant; nothing is left behind. What is taken is stored.
    void figuresOutOfRangeAreRefused_data() {
        QTest::addColumn<FigureWrite>("write");
        QTest::addColumn<double>("figure");
        QTest::addColumn<bool>("taken");
        for (const FigureWriter &writer : figureWriters()) {
            QTest::addRow("%s 1e308", writer.name) << writer.write << 1e308 << false;
            QTest::addRow("%s infinity", writer.name)
                << writer.write << std::numeric_limits<double>::infinity() << false;
            QTest::addRow("%s nan", writer.name)
                << writer.write << std::numeric_limits<double>::quiet_NaN() << false;
            QTest::addRow("%s 10^13", writer.name) << writer.write << 1e13 << false;
            QTest::addRow("%s -1", writer.name) << writer.write << -1.0 << false;
            QTest::addRow("%s 0", writer.name) << writer.write << 0.0 << !writer.zeroRefused;
            QTest::addRow("%s -0.0", writer.name) << writer.write << -0.0 << !writer.zeroRefused;
            QTest::addRow("%s largest taken", writer.name) << writer.write << 9999999999999.99 << true;
        }
    }

    void figuresOutOfRangeAreRefused() {
        QFETCH(FigureWrite, write);
        QFETCH(double, figure);
        QFETCH(bool, taken);
        const QList<QStringList> before = snapshot(m_school->db());
        QString error;
        QVERIFY2(write(figure, &error) == taken, qPrintable(error));
        if (taken) {
            QVERIFY(snapshot(m_school->db()) != before);
            return;
        }
        if (!std::isfinite(figure) || figure >= 1e13)
            QVERIFY2(error.contains(u"10,000,000,000,000"_s) ||
                         error.contains(u"positive expense amount"_s) ||
                         error == u"Learner and positive amount are required."_s,
                     qPrintable(error));
        QCOMPARE(snapshot(m_school->db()), before);
    }

    // A cash total whose read fails is an error, never a 0.00 that passes for an empty cashbook;
    // with the table back the same call reads the real zero.
    void cashTotalsTellAFailedRead_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("payments");
        QTest::newRow("fee payments") << u"fee_transactions"_s << true;
        QTest::newRow("expenses") << u"school_expenses"_s << false;
    }

    void cashTotalsTellAFailedRead() {
        QFETCH(QString, table);
        QFETCH(bool, payments);
        DatabaseManager *dbm = DatabaseManager::instance();
        const auto total = [&] { return payments ? dbm->totalFeePayments() : dbm->totalExpenses(); };
        const QSqlDatabase db = m_school->db();
        QVERIFY(exec(db, u"ALTER TABLE %1 RENAME TO away"_s.arg(table)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"no such table"_s));
        const Fetched<Money> unread = total();
        QVERIFY(!unread.ok());
        QVERIFY2(unread.why().contains(sentenceForEngineWords(u"no such table"_s)), qPrintable(unread.why()));

        QVERIFY(exec(db, u"ALTER TABLE away RENAME TO %1"_s.arg(table)));
        const Fetched<Money> read = total();
        QVERIFY2(read.ok(), qPrintable(read.why()));
        QCOMPARE(read.value(), Money());
    }

    // Every money reader, desk and portal alike, answers a table it cannot read as a failure with
    // the driver's text: never an empty ledger, no payment, a zero count or an empty month. With
    // the table back the same read succeeds.
    void readersTellAFailedRead_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("table");
        const auto row = [](const char *reader, const char *table) {
            QTest::newRow(reader) << QString::fromLatin1(reader) << QString::fromLatin1(table);
        };
        row("fee ledger", "fee_transactions");
        row("a page of the ledger", "fee_transactions");
        row("a learner's transactions", "fee_transactions");
        row("a learner's latest payment", "fee_transactions");
        row("a ledger row", "fee_transactions");
        row("rows by reference", "fee_transactions");
        row("the row of a reference", "fee_transactions");
        row("the newest row of a reference", "fee_transactions");
        row("fee payments total", "fee_transactions");
        row("fee structure", "fee_structures");
        row("itemised invoices", "fee_invoices");
        row("invoice count", "fee_invoices");
        row("invoice count over the ledger", "fee_transactions");
        row("a billing plan's total", "fee_structures");
        row("a billing plan's learners", "fee_transactions");
        row("a statement's matches", "fee_transactions");
        row("vouchers", "school_expenses");
        row("vouchers total", "school_expenses");
        row("payslips", "staff_payslips");
        row("low-stock count", "inventory_items");
    }

    void readersTellAFailedRead() {
        QFETCH(QString, reader);
        QFETCH(QString, table);
        DatabaseManager *dbm = DatabaseManager::instance();
        // Learner 1 of Grade 5, whose term has a fee line, pays with a reference.
        const int learner = 1;
        FeeTransactionRecord paid = payment(learner, shillings(100));
        paid.reference_code = u"QK1"_s;
        QVERIFY(dbm->recordFeeTransaction(paid));
        const FeeLedgerStore ledger = dbm->feeLedger();
        // What the read answered: empty when it read, else why not.
        const auto unread = [](const auto &read) { return read.ok() ? QString() : read.why() + u'.'; };
        const QHash<QString, std::function<QString()>> readers{
            {u"fee ledger"_s, [&] { return unread(dbm->fetchFeeTransactions(QString(), QString())); }},
            {u"a page of the ledger"_s,
             [&] {
                 return unread(dbm->fetchFeeTransactionPage(QString(), QString(), {0, 10}));
             }},
            {u"a learner's transactions"_s,
             [&] { return unread(dbm->fetchLearnerFeeTransactions(learner)); }},
            {u"a learner's latest payment"_s, [&] { return unread(dbm->fetchLatestFeePayment(learner)); }},
            {u"a ledger row"_s, [&] { return unread(dbm->fetchFeeTransactionById(paid.id)); }},
            {u"rows by reference"_s, [&] { return unread(ledger.ledgerIdsByReference({u"QK1"_s})); }},
            {u"the row of a reference"_s,
             [&] { return unread(ledger.findTransactionByReference(u"QK1"_s)); }},
            {u"the newest row of a reference"_s,
             [&] { return unread(ledger.newestRowWithReference(u"QK1"_s)); }},
            {u"fee payments total"_s, [&] { return unread(dbm->totalFeePayments()); }},
            {u"fee structure"_s, [&] { return unread(dbm->fetchFeeStructures(QString())); }},
            {u"itemised invoices"_s, [&] { return unread(dbm->fetchFeeInvoices(QString(), QString())); }},
            {u"invoice count"_s, [&] { return unread(dbm->countFeeInvoices()); }},
            {u"invoice count over the ledger"_s, [&] { return unread(dbm->countFeeInvoices()); }},
            {u"a billing plan's total"_s,
             [&] { return unread(dbm->planBatchInvoice(u"Grade 5"_s, u"Term 1"_s, u"2026"_s)); }},
            {u"a billing plan's learners"_s,
             [&] { return unread(dbm->planBatchInvoice(u"Grade 5"_s, u"Term 1"_s, u"2026"_s)); }},
            {u"a statement's matches"_s,
             [&] { return unread(dbm->reconcileMpesaStatement(u"QK2,2026-03-01,D,P,ADM-1,100"_s)); }},
            {u"vouchers"_s, [&] { return unread(dbm->fetchExpenses(QString())); }},
            {u"vouchers total"_s, [&] { return unread(dbm->totalExpenses()); }},
            {u"payslips"_s, [&] { return unread(dbm->fetchPayslips(u"2026-03"_s)); }},
            {u"low-stock count"_s, [&] { return unread(dbm->countLowStockItems()); }},
        };
        QVERIFY(readers.contains(reader));
        const QSqlDatabase db = m_school->db();
        QVERIFY(exec(db, u"ALTER TABLE %1 RENAME TO away"_s.arg(table)));
        const QString why = readers.value(reader)();
        QVERIFY(exec(db, u"ALTER TABLE away RENAME TO %1"_s.arg(table)));
        QVERIFY2(why.contains(sentenceForEngineWords(u"no such table"_s)),
                 qPrintable(u"read as data: "_s + why));
        const QString again = readers.value(reader)();
        QVERIFY2(again.isEmpty(), qPrintable(again));
    }

    // A threshold stored as text beyond any balance (typed into the settings, or from an older
    // program) is read as the default, not as a lock that never triggers while it says it is on.
    void thresholdTextBeyondAnyBalance_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("1e308") << u"1e308"_s << qint64(500000);
        QTest::newRow("10^13") << u"10000000000000"_s << qint64(500000);
        QTest::newRow("negative, locking nobody") << u"-1"_s << qint64(-100);
        QTest::newRow("plain") << u"7500.00"_s << qint64(750000);
    }

    void thresholdTextBeyondAnyBalance() {
        QFETCH(QString, stored);
        QFETCH(qint64, cents);
        QVERIFY(schoolSetting(u"fee_lock_threshold"_s, stored));
        const Fetched<FeeLockPolicy> policy = DatabaseManager::instance()->feeLockPolicy();
        QVERIFY2(policy.ok(), qPrintable(policy.why()));
        QCOMPARE(policy.value().threshold, Money::fromCents(cents));
    }

    void storeOnlyRoleIsRefused_data() {
        QTest::addColumn<Write>("write");
        for (const Writer &writer : feeWriters())
            QTest::newRow(writer.name) << writer.write;
    }

    void storeOnlyRoleIsRefused() {
        QFETCH(Write, write);
        const QList<QStringList> before = snapshot(m_school->db());
        DatabaseManager::instance()->setCurrentUser(
            userWith(u"Storekeeper"_s, u"store"_s, u"Store Keeper"_s));
        QString error;
        QVERIFY(!write(&error));
        QVERIFY2(error.startsWith(u"Your current role 'Storekeeper' does not have authorization"_s),
                 qPrintable(error));
        QCOMPARE(snapshot(m_school->db()), before);

        // A store role that is also the bursary's may.
        DatabaseManager::instance()->setCurrentUser(userWith(u"Storekeeper & Bursar"_s, u"store"_s));
        QVERIFY2(write(&error), qPrintable(error));
    }

    // Whoever is signed in when a writer of the school's money writes is asked, whatever form,
    // link or route brought the write: a role that keeps no money (a teacher who signed in after
    // the bursar, a secretary, a matron) posts nothing; the roles that keep it post.
    void roleKeepingNoMoneyIsRefused_data() {
        QTest::addColumn<Write>("write");
        QTest::addColumn<QString>("role");
        for (const Writer &writer : moneyWriters())
            for (const char *role : {"Teacher", "Secretary", "Boarding Matron", "Librarian"})
                QTest::addRow("%s, %s", writer.name, role) << writer.write << QString::fromLatin1(role);
    }

    void roleKeepingNoMoneyIsRefused() {
        QFETCH(Write, write);
        QFETCH(QString, role);
        DatabaseManager *dbm = DatabaseManager::instance();
        // A payslip of February for the payment writer to pay.
        PayslipRecord february;
        february.staff_id = 1;
        february.staff_no = u"TSC-0"_s;
        february.staff_name = u"Jane Wambui"_s;
        february.pay_period = u"2026-02"_s;
        february.basic_salary = february.gross_pay = february.taxable_pay = february.net_pay =
            shillings(30000);
        QVERIFY(dbm->savePayslip(february));
        const QList<QStringList> before = snapshot(m_school->db());
        dbm->setCurrentUser(userWith(role, u"colleague"_s, u"Desk Colleague"_s));
        QString error;
        QVERIFY2(!write(&error), qPrintable(role + u" wrote the school's money"_s));
        QCOMPARE(error, AccessPolicy::feesRefusal(role));
        QCOMPARE(snapshot(m_school->db()), before);

        dbm->setCurrentUser(userWith(u"Bursar"_s, u"bursar"_s, u"Jane Wambui"_s));
        error.clear();
        QVERIFY2(write(&error), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(FinanceWritersTest)
#include "tst_finance_writers.moc"
