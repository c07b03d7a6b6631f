// A payment's reference is looked up again inside the posting's own write transaction: desks
// that were all told a code was new post it once between them, on one school file, whether
// they are connections of one program or programs of their own.

#include "FinanceSchoolTest.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/database/Schema.h"
#include "core/finance/FeeLedgerStore.h"
#include "support/AuditChain.h"
#include "support/QueryPlans.h"
#include "support/TestFiles.h"
#include "support/UnreadableColumn.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <cstdio>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int kSharedCodes = 30;

QString sharedCode(int i) {
    return u"QSH%1"_s.arg(i, 3, 10, QLatin1Char('0'));
}

UserRecord bursar() {
    UserRecord user;
    user.username = u"bursar"_s;
    user.fullName = u"Grace Achieng"_s;
    user.role = u"Bursar"_s;
    return user;
}

// Another desk's payment, written through a connection of its own on the same file.
bool postFromAnotherDesk(const QString &school, int learner, const QString &receipt, const QString &code) {
    bool posted = false;
    {
        QSqlDatabase desk = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"otherDesk"_s);
        desk.setDatabaseName(school);
        if (desk.open()) {
            QSqlQuery insert(desk);
            insert.prepare(
                u"INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, "
                "payment_method, reference_code, amount, term, academic_year, tx_date, recorded_by) "
                "VALUES (?, ?, 'PAYMENT', 'Tuition', 'M-Pesa', ?, 2500.0, 'Term 1', '2026', "
                "'2026-03-01', 'Desk Two')"_s);
            insert.addBindValue(receipt);
            insert.addBindValue(learner);
            insert.addBindValue(code);
            posted = insert.exec();
        }
        desk.close();
    }
    QSqlDatabase::removeDatabase(u"otherDesk"_s);
    return posted;
}

bool waitForFile(const QString &path) {
    for (int waited = 0; !QFileInfo::exists(path); waited += 2) {
        if (waited > 60000) return false;
        QThread::msleep(2);
    }
    return true;
}

// Child mode: a desk of its own on the school file. It asks about every shared code first (a
// code already on the ledger is answered No), says so, and posts them all when told to: every
// desk was told the codes were new before any of them posted.
int postInChild(const QStringList &args) {
    const QString school = args.value(0), ready = args.value(1), asked = args.value(2), go = args.value(3);
    const int learner = args.value(4).toInt();
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!dbm->openDatabase(school)) return 3;
    dbm->setCurrentUser(bursar());
    if (!writeFileBytes(ready, "ready")) return 3;
    QList<int> agreed;
    for (int i = 0; i < kSharedCodes; ++i)
        agreed << dbm->feeLedger().newestRowWithReference(sharedCode(i)).value();
    if (!writeFileBytes(asked, "asked") || !waitForFile(go)) return 4;
    int posted = 0;
    for (int i = 0; i < kSharedCodes; ++i) {
        if (agreed.at(i) != 0) continue;
        FeeTransactionRecord record = payment(learner, shillings(100));
        record.payment_method = u"M-Pesa"_s;
        record.reference_code = sharedCode(i);
        if (dbm->feeLedger().recordFeePayment(record, 0)) ++posted;
    }
    std::printf("%d", posted);
    return 0;
}

} // namespace

class ReferencePostingsTest : public FinanceSchoolTest {
    Q_OBJECT

    int m_learner = 0;
    int m_sibling = 0;

    void fillSchool() override {
        m_learner = addLearner(u"ADM-2026-0042"_s, u"Amina Hassan"_s);
        m_sibling = addLearner(u"ADM-2026-0043"_s, u"Baraka Hassan"_s);
        QVERIFY(m_learner > 0 && m_sibling > 0);
        DatabaseManager::instance()->setCurrentUser(bursar());
        LocalizationManager::instance()->loadLocaleSettings();
    }

    int postedWith(const QString &code) const { return ledgerRows(u"reference_code = '%1'"_s.arg(code)); }

    // A credit note or a one-learner bursary batch, as the desk's forms and the portal post them,
    // or a payment as the fee desk posts it when the bursar was told of no earlier row.
    bool post(const QString &road, int learner, const QString &code, QString *error) const {
        DatabaseManager *dbm = DatabaseManager::instance();
        if (road == u"bursary"_s)
            return dbm->allocateBursaryBatch(u"NG-CDF"_s, code, QString(), {{learner, shillings(4000)}},
                                             error) == 1;
        if (road == u"payment"_s) {
            FeeTransactionRecord paid = payment(learner, shillings(2500));
            paid.payment_method = u"M-Pesa"_s;
            paid.reference_code = code;
            return dbm->feeLedger().recordFeePayment(paid, 0, error);
        }
        FeeTransactionRecord note = payment(learner, shillings(300), u"CREDIT_NOTE"_s);
        note.payment_method = u"Credit Note"_s;
        note.reference_code = code;
        return dbm->recordFeeTransaction(note, error);
    }

private slots:
    // before: ledger rows carrying the code before the question; agreedToAll: the bursar agreed
    // to post beside every one of them; between: another desk posts the code (as typed there)
    // after the question. A row the bursar was not told of refuses the posting with its facts.
    void postingLooksAgain_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("between");
        QTest::addColumn<bool>("posts");
        QTest::newRow("a new code") << 0 << QString() << true;
        QTest::newRow("a Yes to a duplicate still posts") << 1 << QString() << true;
        QTest::newRow("a new code posted meanwhile") << 0 << u"QAB12CD34"_s << false;
        QTest::newRow("the same code in other letters meanwhile") << 0 << u" qab12cd34 "_s << false;
        QTest::newRow("a Yes to one, another posted meanwhile") << 1 << u"QAB12CD34"_s << false;
    }
    void postingLooksAgain() {
        QFETCH(int, before);
        QFETCH(QString, between);
        QFETCH(bool, posts);
        DatabaseManager *dbm = DatabaseManager::instance();
        const QString code = u"QAB12CD34"_s;
        for (int i = 0; i < before; ++i)
            QVERIFY(postFromAnotherDesk(m_school->path(), m_learner, u"RCT-EARLY-%1"_s.arg(i), code));
        // The question: the newest row the bursar is told of and agrees to.
        const int agreed = dbm->feeLedger().newestRowWithReference(code).value();
        QCOMPARE(agreed > 0, before > 0);
        if (!between.isEmpty())
            QVERIFY(postFromAnotherDesk(m_school->path(), m_learner, u"RCT-DESK-2"_s, between));
        const int rows = ledgerRows();

        FeeTransactionRecord record = payment(m_learner, shillings(1500));
        record.payment_method = u"M-Pesa"_s;
        record.reference_code = code;
        QString error;
        std::optional<FeeTransactionRecord> newer;
        QCOMPARE(dbm->feeLedger().recordFeePayment(record, agreed, &error, &newer), posts);
        if (posts) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(ledgerRows(), rows + 1);
            QVERIFY(!newer);
            return;
        }
        QCOMPARE(ledgerRows(), rows);
        QCOMPARE(auditCount(u"FINANCE_PAYMENT"_s), 0);
        QVERIFY(newer);
        QCOMPARE(newer->receipt_no, u"RCT-DESK-2"_s);
        QCOMPARE(error,
                 u"The reference %1 is already on the ledger: receipt RCT-DESK-2, KES 2,500.00 for Amina "
                 "Hassan (ADM-2026-0042) on 2026-03-01.\n\nIt was posted after this payment was "
                 "checked, so this payment was not posted. Save again to be asked about it."_s.arg(between));
    }

    // A credit note or bursary sent again (a double tap, a retry after a lost reply) is refused
    // under the posting's lock with the earlier receipt named, however the code is typed; the
    // same sponsor's reference for another learner, and a bursary without one, still post.
    void everyRoadPostsAReferenceOnce_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("again");
        QTest::addColumn<bool>("sibling");
        QTest::addColumn<bool>("posts");
        for (const QString &road : {u"credit note"_s, u"bursary"_s}) {
            QTest::addRow("%s sent twice", qPrintable(road)) << road << u"CHQ-88"_s << false << false;
            QTest::addRow("%s, the code in other letters", qPrintable(road))
                << road << u" chq-88 "_s << false << false;
            QTest::addRow("%s, the code for another learner", qPrintable(road))
                << road << u"CHQ-88"_s << true << true;
            QTest::addRow("%s, another code", qPrintable(road)) << road << u"CHQ-89"_s << false << true;
        }
        QTest::newRow("bursary without a reference, twice") << u"bursary"_s << QString() << false << true;
    }
    void everyRoadPostsAReferenceOnce() {
        QFETCH(QString, road);
        QFETCH(QString, again);
        QFETCH(bool, sibling);
        QFETCH(bool, posts);
        const QString first = again.isEmpty() ? QString() : u"CHQ-88"_s;
        QString error;
        QVERIFY2(post(road, m_learner, first, &error), qPrintable(error));
        const QList<FeeTransactionRecord> earlier =
            DatabaseManager::instance()->fetchLearnerFeeTransactions(m_learner).value();
        QCOMPARE(earlier.size(), 1);
        const int rows = ledgerRows();
        QCOMPARE(post(road, sibling ? m_sibling : m_learner, again, &error), posts);
        QCOMPARE(ledgerRows(), posts ? rows + 1 : rows);
        if (posts) return;
        QCOMPARE(error, referenceOnLedgerText(earlier.first()) + u" It was not posted again."_s);
        QVERIFY2(error.contains(earlier.first().receipt_no), qPrintable(error));
    }

    // A code that could pass for one already posted without comparing as it is refused on every
    // road, naming what it holds; one written with a minus sign for its hyphen is the earlier
    // payment's, refused naming its receipt.
    void lookAlikesPostNothing_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("named");
        for (const QString &road : {u"payment"_s, u"credit note"_s, u"bursary"_s}) {
            const QByteArray name = road.toUtf8();
            QTest::addRow("%s, small capital", name.constData())
                << road << u"Q\u1d0b-05619ABC"_s << u"\"\u1d0b\" (U+1D0B)"_s;
            QTest::addRow("%s, Arabic-Indic digits", name.constData())
                << road << u"QK-\u0660\u0665619ABC"_s << u"\"\u0660\" (U+0660)"_s;
            QTest::addRow("%s, grapheme joiner", name.constData())
                << road << u"Q\u034fK-05619ABC"_s << u"\"\u034f\" (U+034F)"_s;
            QTest::addRow("%s, variation selector", name.constData())
                << road << u"QK-05619ABC\ufe0f"_s << u"\"\ufe0f\" (U+FE0F)"_s;
            QTest::addRow("%s, minus sign", name.constData()) << road << u"QK\u221205619ABC"_s << QString();
        }
    }
    void lookAlikesPostNothing() {
        QFETCH(QString, road);
        QFETCH(QString, typed);
        QFETCH(QString, named);
        QString error;
        QVERIFY2(post(road, m_learner, u"QK-05619ABC"_s, &error), qPrintable(error));
        const QString receipt =
            DatabaseManager::instance()->fetchLearnerFeeTransactions(m_learner).value().first().receipt_no;
        const int rows = ledgerRows();
        QVERIFY(!post(road, m_learner, typed, &error));
        QCOMPARE(ledgerRows(), rows);
        QVERIFY2(error.contains(named.isEmpty() ? receipt : named), qPrintable(error));
    }

    // A reference is kept with its key, so a posting finds a code by searching the key's index,
    // never by reading the ledger's references; a row another program wrote without a key is
    // still found, and is keyed when the file is next opened.
    void aCodeIsFoundThroughItsKey() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QString error;
        for (int i = 0; i < 5; ++i)
            QVERIFY2(post(u"payment"_s, m_learner, u"QKEY%1"_s.arg(i), &error), qPrintable(error));
        QCOMPARE(ledgerRows(u"reference_key = 'QKEY3'"_s), 1);
        QVERIFY(postFromAnotherDesk(m_school->path(), m_sibling, u"RCT-OLD-1"_s, u"qk old-77"_s));
        QCOMPARE(ledgerRows(u"reference_key IS NULL"_s), 1);
        // A row without a reference is keyed too, so that it is never read as one not keyed yet.
        QVERIFY2(post(u"credit note"_s, m_learner, QString(), &error), qPrintable(error));
        QCOMPARE(ledgerRows(u"reference_key IS NULL"_s), 1);

        const int rows = ledgerRows();
        QStringList statements;
        for (const QString &road : {u"payment"_s, u"credit note"_s, u"bursary"_s}) {
            statements += statementsRunBy(m_school->db(), [&] {
                QVERIFY(!post(road, m_sibling, u"QKOLD77"_s, &error));
                QVERIFY2(error.contains(u"RCT-OLD-1"_s), qPrintable(error));
            });
        }
        QCOMPARE(ledgerRows(), rows);
        statements += statementsRunBy(m_school->db(), [&] {
            QCOMPARE(dbm->feeLedger().ledgerIdsByReference({u"qkey2"_s, u"QK-OLD77"_s}).value().size(), 2);
        });
        int lookUps = 0;
        for (const QString &statement : std::as_const(statements)) {
            if (!statement.contains(u"reference_key"_s)) continue;
            ++lookUps;
            const QString plan = planOf(m_school->db(), statement).join(u" | "_s);
            // A learner's own rows may be reached through the learner; the ledger is never read.
            const bool keyed =
                plan.contains(u"idx_fee_tx_reference_key"_s) ||
                (statement.contains(u"ft.student_id = ?"_s) && plan.contains(u"(student_id=?)"_s));
            QVERIFY2(keyed && !plan.contains(u"SCAN ft"_s) && !plan.contains(u"SCAN fee_transactions"_s),
                     qPrintable(statement + u"\n"_s + plan));
        }
        QVERIFY2(lookUps >= 4, qPrintable(statements.join(u"\n"_s)));

        QString reason;
        QVERIFY2(applySchema(m_school->db(), &reason), qPrintable(reason));
        QCOMPARE(ledgerRows(u"reference_key IS NULL"_s), 0);
        QCOMPARE(ledgerRows(u"reference_key = 'QKOLD77' AND receipt_no = 'RCT-OLD-1'"_s), 1);
    }

    // A reference another program corrects (without its key) is found by the code it holds now,
    // on every road, and no longer by the one it held: the corrected code is never posted twice,
    // and the old one is free. The file keys the row again at its next open.
    void aReferenceAnotherProgramCorrectsIsFoundByItsNewCode() {
        QString error;
        QVERIFY2(post(u"payment"_s, m_learner, u"RCT-2026-0021"_s, &error), qPrintable(error));
        const QString receipt =
            scalar(m_school->db(), u"SELECT receipt_no FROM fee_transactions WHERE reference_code = "
                                   "'RCT-2026-0021'"_s)
                .toString();
        QVERIFY(!receipt.isEmpty());
        QVERIFY(postFromAnotherDesk(m_school->path(), m_sibling, u"RCT-OTHER-1"_s, u"QK-KEEP-1"_s));
        {
            QSqlDatabase desk = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"otherProgram"_s);
            desk.setDatabaseName(m_school->path());
            QVERIFY(desk.open());
            QSqlQuery correct(desk);
            QVERIFY(correct.exec(u"UPDATE fee_transactions SET reference_code = 'RCT-2026-0022' WHERE "
                                 "reference_code = 'RCT-2026-0021'"_s));
            QCOMPARE(correct.numRowsAffected(), 1);
            desk.close();
        }
        QSqlDatabase::removeDatabase(u"otherProgram"_s);
        const int rows = ledgerRows();
        for (const QString &road : {u"payment"_s, u"credit note"_s, u"bursary"_s}) {
            QVERIFY2(!post(road, m_learner, u"rct 2026 0022"_s, &error), qPrintable(road));
            QVERIFY2(error.contains(receipt), qPrintable(error));
        }
        QCOMPARE(ledgerRows(), rows);
        QVERIFY2(post(u"payment"_s, m_learner, u"RCT-2026-0021"_s, &error), qPrintable(error));
        QCOMPARE(postedWith(u"RCT-2026-0022"_s), 1);

        QString reason;
        QVERIFY2(applySchema(m_school->db(), &reason), qPrintable(reason));
        QCOMPARE(ledgerRows(u"reference_key IS NULL"_s), 0);
        QCOMPARE(ledgerRows(u"reference_key = 'RCT20260022' AND receipt_no = '%1'"_s.arg(receipt)), 1);
    }

    // The posting's own look-up of the references cannot be read: nothing is posted, and the
    // refusal says the ledger was not checked, on every road; a payment's code already on the
    // ledger is not posted a second time for want of the look-up.
    void aLookUpThatFailsPostsNothing_data() {
        QTest::addColumn<QString>("road");
        QTest::newRow("credit note") << u"credit note"_s;
        QTest::newRow("bursary") << u"bursary"_s;
        QTest::newRow("payment") << u"payment"_s;
    }
    void aLookUpThatFailsPostsNothing() {
        QFETCH(QString, road);
        QString error;
        QVERIFY2(post(road, m_learner, u"CHQ-88"_s, &error), qPrintable(error));
        const int rows = ledgerRows();
        {
            UnreadableColumn references(m_school->db(), u"fee_transactions"_s, u"reference_code"_s,
                                        u"student_id = %1"_s.arg(m_learner));
            QVERIFY(references.ok());
            QVERIFY(!post(road, m_learner, u"CHQ-88"_s, &error));
            QVERIFY(references.putBack());
        }
        QCOMPARE(ledgerRows(), rows);
        QCOMPARE(postedWith(u"CHQ-88"_s), 1);
        QVERIFY2(error.startsWith(u"The ledger could not be checked for the reference CHQ-88"_s),
                 qPrintable(error));
    }

    // Three desks, each a program of its own on the school file, are all told the 30 shared
    // codes are new, then post them at once: each code is stored once, not three times.
    void threeDesksPostEachCodeOnce() {
        const QString folder = QFileInfo(m_school->path()).absolutePath();
        const QString go = folder + u"/go"_s;
        QList<QProcess *> desks;
        for (int i = 0; i < 3; ++i) {
            auto *desk = new QProcess(this);
            desk->start(QCoreApplication::applicationFilePath(),
                        {u"--post-in-child"_s, m_school->path(), folder + u"/ready%1"_s.arg(i),
                         folder + u"/asked%1"_s.arg(i), go, QString::number(m_learner)});
            desks << desk;
        }
        for (int i = 0; i < 3; ++i)
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder + u"/asked%1"_s.arg(i)), 60000);
        QVERIFY(writeFileBytes(go, "go"));
        int posted = 0;
        for (QProcess *desk : std::as_const(desks)) {
            QVERIFY(desk->waitForFinished(120000));
            QCOMPARE(desk->exitCode(), 0);
            posted += desk->readAllStandardOutput().toInt();
            delete desk;
        }
        QCOMPARE(posted, kSharedCodes);
        QCOMPARE(ledgerRows(u"reference_code LIKE 'QSH%'"_s), kSharedCodes);
        for (int i = 0; i < kSharedCodes; ++i)
            QCOMPARE(postedWith(sharedCode(i)), 1);
        QCOMPARE(auditCount(u"FINANCE_PAYMENT"_s), kSharedCodes);
        QVERIFY(auditChainIntact());
    }
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc >= 7 && qstrcmp(argv[1], "--post-in-child") == 0) {
        setApplicationIdentity();
        pinSchoolDay();
        QStringList args;
        for (int i = 2; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        return postInChild(args);
    }
    ReferencePostingsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_reference_postings.moc"
