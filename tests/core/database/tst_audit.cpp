/*
 * Checks the audit trail, in which an entry stores the hash of the one before it and a hash over
 * its own fields. Tests append through DatabaseManager or an AuditAppender, then read the rows
 * back and let verifyAuditChain walk them. Damage is done from outside with the sqlite3 command
 * line tool or with plain SQL, and the check must name the row where the chain breaks. The
 * executable has a second role: started with --append-audit it is a writer process, which one test
 * launches twice to race on the same file.
 */
#include "core/audit/AuditLogRecord.h"
#include "core/audit/AuditTrail.h"
#include "core/util/Clock.h"
#include "support/AuditChain.h"
#include "support/TestDatabase.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Recomputes an expected hash apart from the program's own code: SHA-256 over the UTF-8 bytes, as
// lower-case hex. The callers spell out the hashed text as previous hash, time, actor, action and
// details joined by "|".
QString sha256Hex(const QString &text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Changes the file the way someone with the sqlite3 tool would, behind the program's back.
bool tamper(const QString &databasePath, const QString &sql) {
    // A separate process has its own connection, so the change has to pass through the database
    // file. The result is false if the tool can't start, crashes, exceeds 30 seconds or reports an
    // SQL error through its exit code.
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), {databasePath, sql});
    return tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// Numbering starts at 1, so in a fresh table "entry 3" is also the row with id 3. The tampering
// cases rely on that.
void appendEntries(int count) {
    for (int i = 1; i <= count; ++i)
        DatabaseManager::instance()->logAudit(QStringLiteral("TEST_ENTRY"),
                                              QStringLiteral("entry %1").arg(i));
}

// Child mode: waits for the start file, then appends entries as fast as it can.
int runAppender(const QString &databasePath, const QString &startFile, int count) {
    setApplicationIdentity();
    // The database is opened before the wait, which keeps the slow start-up out of the race. Exit
    // code 2 tells the parent that opening failed.
    if (!DatabaseManager::instance()->openDatabase(databasePath)) return 2;
    // Polling every 0.2 ms lets both writers start almost together once the file appears.
    while (!QFile::exists(startFile))
        QThread::usleep(200);
    const QString writer = QString::number(QCoreApplication::applicationPid());
    for (int i = 0; i < count; ++i)
        DatabaseManager::instance()->logAudit(QStringLiteral("CONCURRENT_APPEND"),
                                              QStringLiteral("writer %1 entry %2").arg(writer).arg(i));
    DatabaseManager::instance()->closeDatabase();
    return 0;
}

} // namespace

class AuditTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setApplicationIdentity();
        // A failure in initTestCase stops the whole run, so a missing tool is reported once and
        // not as a string of failed tampering cases.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty(),
                 "sqlite3 tool missing");
    }

    // Runs after each test, failed ones included. The pinned clock and the current user outlive a
    // single test, and a leftover user would replace the actor "system" that the first test
    // expects.
    void cleanup() {
        Clock::unpin();
        DatabaseManager::instance()->setCurrentUser(UserRecord());
    }

    void firstEntryHashesTheDocumentedText() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        Clock::pin(QDateTime(QDate(2026, 3, 1), QTime(10, 15, 0)));
        dbm->logAudit(QStringLiteral("X"), QStringLiteral("abc"));

        const QList<AuditLogRecord> rows = dbm->fetchAuditLogs(10).value();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].created_at, QStringLiteral("2026-03-01 10:15:00"));
        QCOMPARE(rows[0].actor, QStringLiteral("system"));
        QCOMPARE(rows[0].prev_hash, QStringLiteral("GENESIS"));
        // With no earlier entry the previous hash is the word GENESIS, and it goes into the hashed
        // text like any other value.
        QCOMPARE(rows[0].entry_hash, sha256Hex(QStringLiteral("GENESIS|2026-03-01 10:15:00|system|X|abc")));

        const Fetched<ChainCheck> check = dbm->verifyAuditChain();
        QVERIFY2(check.ok(), qPrintable(check.why()));
        QVERIFY(check.value().intact);
        QCOMPARE(check.value().examined, 1);
    }

    void valuesAreHashedAsStored() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        UserRecord bursar;
        bursar.id = 4;
        // The percent signs are bait: building the hashed text with chained arg() calls would
        // substitute later values into "%1" and change the hash.
        bursar.username = QStringLiteral("bursar%1");
        dbm->setCurrentUser(bursar);
        Clock::pin(QDateTime(QDate(2026, 3, 2), QTime(8, 0, 5)));
        dbm->logAudit(QStringLiteral("FINANCE_PAYMENT"), QStringLiteral("a|b %1 %2 100%"));
        // A null details text must be stored, hashed and verified as well; it reads back as empty.
        dbm->logAudit(QStringLiteral("NOTE"), QString());

        const QList<AuditLogRecord> rows = dbm->fetchAuditLogs(10).value();
        QCOMPARE(rows.size(), 2);
        // Rows come newest first, so index 1 is the entry written first.
        const AuditLogRecord &first = rows[1];
        QCOMPARE(first.actor, QStringLiteral("bursar%1"));
        QCOMPARE(first.details, QStringLiteral("a|b %1 %2 100%"));
        // The "|" inside the details is neither escaped nor removed; the text is hashed exactly as
        // it is stored.
        QCOMPARE(
            first.entry_hash,
            sha256Hex(QStringLiteral("GENESIS|2026-03-02 08:00:05|bursar%1|FINANCE_PAYMENT|a|b %1 %2 100%")));
        QCOMPARE(rows[0].prev_hash, first.entry_hash);
        QCOMPARE(rows[0].details, QString());
        QVERIFY(auditChainIntact());
    }

    void newestFirstWithAtLeastOneRow() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        QVERIFY(dbm->fetchAuditLogs(250).value().isEmpty());
        appendEntries(5);
        QCOMPARE(dbm->fetchAuditLogs(250).value().size(), 5);
        QCOMPARE(dbm->fetchAuditLogs(250).value().first().details, QStringLiteral("entry 5"));
        // The three newest are entries 5, 4 and 3, so the last one returned is entry 3.
        QCOMPARE(dbm->fetchAuditLogs(3).value().last().details, QStringLiteral("entry 3"));
        // Limits below 1 are raised to 1, so 0 and -4 both return just the newest entry.
        QCOMPARE(dbm->fetchAuditLogs(0).value().size(), 1);
        QCOMPARE(dbm->fetchAuditLogs(-4).value().size(), 1);
        QCOMPARE(dbm->fetchAuditLogs(-4).value().first().details, QStringLiteral("entry 5"));
    }

    // The search folds case as the rest of the program does, letters beyond ASCII included, over
    // the line as the log shows it.
    void searchFoldsCaseBeyondAscii_data() {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("Latin, upper for lower") << u"ÜMIT"_s << QStringList{u"Malipo ya Ümit Öztürk"_s};
        QTest::newRow("Latin, lower for upper") << u"öztürk"_s << QStringList{u"Malipo ya Ümit Öztürk"_s};
        // The needle ends in the final sigma ς, while lower-casing the stored Σ gives σ. Only real
        // case folding, which maps both to the same letter, finds this row.
        QTest::newRow("Greek") << u"σωκράτης"_s << QStringList{u"ΣΩΚΡΆΤΗΣ enrolled"_s};
        QTest::newRow("Cyrillic") << u"ЖАННА"_s << QStringList{u"Жанна paid"_s};
        QTest::newRow("ASCII") << u"PAID"_s << QStringList{u"Жанна paid"_s};
        // The needle runs from the dash through the action into the details, so searching the
        // details alone would miss it.
        QTest::newRow("across the line") << u"— test_entry: жанна"_s << QStringList{u"Жанна paid"_s};
        // One letter longer than the stored name, so a match on the leading part is not enough.
        QTest::newRow("no such letters") << u"ümitt"_s << QStringList{};
    }
    void searchFoldsCaseBeyondAscii() {
        QFETCH(QString, needle);
        QFETCH(QStringList, found);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        for (const QString &details : {u"Malipo ya Ümit Öztürk"_s, u"ΣΩΚΡΆΤΗΣ enrolled"_s, u"Жанна paid"_s})
            dbm->logAudit(u"TEST_ENTRY"_s, details);
        const AuditTrail trail = dbm->auditTrail();
        QStringList details;
        for (const AuditLogRecord &record : trail.newestMatching(needle, 0, 10).value())
            details << record.details;
        QCOMPARE(details, found);
        // The count has to agree with the list for the same needle, or the two would apply
        // different matching.
        QCOMPARE(trail.countMatching(needle).value(), int(found.size()));
    }

    void chainVerifiesAfterManyAppends() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        appendEntries(500);
        const Fetched<ChainCheck> check = DatabaseManager::instance()->verifyAuditChain();
        QVERIFY2(check.ok(), qPrintable(check.why()));
        QVERIFY(check.value().intact);
        QCOMPARE(check.value().examined, 500);
    }

    // Rows from before the chain existed carry no hashes; they may only lead the table.
    void rowsWithoutHashes() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        // These inserts leave the hash columns out and take ids 1 to 3, so the entries appended
        // next get 4 to 7.
        for (int i = 0; i < 3; ++i)
            QVERIFY(exec(scratch.db(),
                         QStringLiteral("INSERT INTO audit_logs (actor, action, details, created_at) "
                                        "VALUES ('admin', 'OLD', 'before the chain', '2024-01-01')")));
        appendEntries(4);
        // The last of all rows is the oldest, one without a hash. The last of the newest four is
        // id 4, where the chain starts from GENESIS and not from the row before it.
        QCOMPARE(dbm->fetchAuditLogs(250).value().last().prev_hash, QString());
        QCOMPARE(dbm->fetchAuditLogs(4).value().last().prev_hash, QStringLiteral("GENESIS"));
        Fetched<ChainCheck> check = dbm->verifyAuditChain();
        QVERIFY2(check.ok(), qPrintable(check.why()));
        QVERIFY(check.value().intact);
        // The three leading rows are skipped without being counted.
        QCOMPARE(check.value().examined, 4);

        // One more unhashed row after the chain began breaks it there, uncounted.
        QVERIFY(
            exec(scratch.db(), QStringLiteral("INSERT INTO audit_logs (actor, action, details, created_at) "
                                              "VALUES ('admin', 'LATE', 'no hash', '2026-01-01')")));
        check = dbm->verifyAuditChain();
        QVERIFY2(check.ok(), qPrintable(check.why()));
        QVERIFY(!check.value().intact);
        QCOMPARE(check.value().examined, 4);
        // Three old rows and four chained ones put the late row at id 8.
        QCOMPARE(check.value().brokenId, 8);

        // The next entry written by the program starts a new chain, which verification rejects
        // because it follows the break; the break is still reported at the same row.
        dbm->logAudit(QStringLiteral("AFTER"), QStringLiteral("x"));
        QCOMPARE(dbm->fetchAuditLogs(1).value().first().prev_hash, QStringLiteral("GENESIS"));
        check = dbm->verifyAuditChain();
        QVERIFY2(check.ok(), qPrintable(check.why()));
        QVERIFY(!check.value().intact);
        QCOMPARE(check.value().brokenId, 8);
    }

    // Expected results for a chain of six entries with ids 1 to 6. A brokenId of 0 means the chain
    // still verifies. The examined count includes the row that fails: with row 3 edited, rows 1
    // and 2 pass and row 3 is the third.
    void tamperingIsDetected_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("brokenId");
        QTest::addColumn<int>("examined");
        QTest::newRow("details edited")
            << "UPDATE audit_logs SET details = 'entry 30' WHERE id = 3" << 3 << 3;
        QTest::newRow("actor edited") << "UPDATE audit_logs SET actor = 'principal' WHERE id = 3" << 3 << 3;
        QTest::newRow("action edited") << "UPDATE audit_logs SET action = 'OTHER' WHERE id = 3" << 3 << 3;
        QTest::newRow("time edited")
            << "UPDATE audit_logs SET created_at = '2020-01-01 00:00:00' WHERE id = 3" << 3 << 3;
        // GENESIS is a valid previous hash only where the chain starts, not at row 3.
        QTest::newRow("prev hash edited")
            << "UPDATE audit_logs SET prev_hash = 'GENESIS' WHERE id = 3" << 3 << 3;
        // The copied value is a genuine hash, but it belongs to row 5 and doesn't fit the fields
        // of row 3.
        QTest::newRow("entry hash replaced") << "UPDATE audit_logs SET entry_hash = (SELECT entry_hash FROM "
                                                "audit_logs WHERE id = 5) WHERE id = 3"
                                             << 3 << 3;
        // Hashes are compared by exact text, so the same digits in upper case count as a change.
        QTest::newRow("entry hash in upper case")
            << "UPDATE audit_logs SET entry_hash = upper(entry_hash) WHERE id = 3" << 3 << 3;
        // Row 2 is now first but still names the hash of row 1 where GENESIS is expected, so it
        // fails as the first row examined.
        QTest::newRow("first row deleted") << "DELETE FROM audit_logs WHERE id = 1" << 2 << 1;
        // Row 4 still points at the deleted row 3. Rows 1, 2 and 4 are examined, which makes 3.
        QTest::newRow("middle row deleted") << "DELETE FROM audit_logs WHERE id = 3" << 4 << 3;
        // The link to row 6 is right and only the row's own hash is wrong. The gap from 6 to 9 is
        // no fault in itself: the six good rows pass and the new one is the seventh.
        QTest::newRow("row inserted at the end with a made-up hash")
            << "INSERT INTO audit_logs (id, actor, action, details, created_at, prev_hash, entry_hash) "
               "SELECT 9, 'admin', 'FORGED', 'x', '2026-01-01 00:00:00', entry_hash, entry_hash "
               "FROM audit_logs WHERE id = 6"
            << 9 << 7;
        // Rows 4 to 6 move to 14 to 16, and the new row 4 copies both hashes of row 3. Its
        // previous hash therefore names row 2, not row 3, and it fails as the fourth row.
        QTest::newRow("rows renumbered and one slipped into the gap")
            << "UPDATE audit_logs SET id = id + 10 WHERE id > 3; "
               "INSERT INTO audit_logs (id, actor, action, details, created_at, prev_hash, entry_hash) "
               "SELECT 4, actor, 'FORGED', details, created_at, prev_hash, entry_hash FROM audit_logs WHERE "
               "id = 3"
            << 4 << 4;
        // A hash depends only on what came before it, so the four rows left still form a complete
        // chain.
        QTest::newRow("newest rows deleted: not detectable")
            << "DELETE FROM audit_logs WHERE id > 4" << 0 << 4;
    }

    void tamperingIsDetected() {
        QFETCH(QString, sql);
        QFETCH(int, brokenId);
        QFETCH(int, examined);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        appendEntries(6);
        // Verified before the damage, so a break found afterwards can only come from the
        // tampering.
        QVERIFY(auditChainIntact());
        QVERIFY(tamper(scratch.path(), sql));

        const Fetched<ChainCheck> check = DatabaseManager::instance()->verifyAuditChain();
        QVERIFY2(check.ok(), qPrintable(check.why()));
        QCOMPARE(check.value().intact, brokenId == 0);
        QCOMPARE(check.value().brokenId, brokenId);
        QCOMPARE(check.value().examined, examined);
    }

    // A correctly hashed row placed before the first one still breaks the chain: the old
    // first row no longer follows what precedes it.
    void forgedRowBeforeTheStart() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        appendEntries(3);
        // Hashed correctly over its own fields, so this row passes by itself when it is placed
        // first.
        const QString forged = sha256Hex(QStringLiteral("GENESIS|2026-01-01 00:00:00|admin|FORGED|x"));
        QVERIFY(tamper(
            scratch.path(),
            QStringLiteral("INSERT INTO audit_logs (id, actor, action, details, created_at, prev_hash, "
                           "entry_hash) VALUES (0, 'admin', 'FORGED', 'x', '2026-01-01 00:00:00', "
                           "'GENESIS', '%1')")
                .arg(forged)));
        const Fetched<ChainCheck> check = DatabaseManager::instance()->verifyAuditChain();
        QVERIFY2(check.ok(), qPrintable(check.why()));
        QVERIFY(!check.value().intact);
        // Row 0 passes, then row 1 fails because it still says GENESIS where the hash of row 0 is
        // now expected. That makes two rows examined.
        QCOMPARE(check.value().brokenId, 1);
        QCOMPARE(check.value().examined, 2);
    }

    // Inside a caller's transaction the entry shares that transaction's fate.
    void followsTheCallersTransaction() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        auto *dbm = DatabaseManager::instance();
        appendEntries(1);
        // A QSqlDatabase copy refers to the same connection, so the transaction opened on it also
        // covers what the manager writes.
        QSqlDatabase db = scratch.db();

        QVERIFY(db.transaction());
        dbm->logAudit(QStringLiteral("ROLLED_BACK"), QStringLiteral("gone"));
        // The entry is visible inside the open transaction, so the drop back to 1 below comes from
        // the rollback and not from a write that never happened.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM audit_logs")).toInt(), 2);
        QVERIFY(db.rollback());
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM audit_logs")).toInt(), 1);

        QVERIFY(db.transaction());
        dbm->logAudit(QStringLiteral("KEPT"), QStringLiteral("stays"));
        QVERIFY(db.commit());
        QCOMPARE(dbm->fetchAuditLogs(1).value().first().action, QStringLiteral("KEPT"));
        // The kept entry must chain to the first one. Linking it to the rolled-back entry would
        // leave a hash that no row has.
        QVERIFY(auditChainIntact());
    }

    // An appender inside one transaction chains each entry to the one before it, after whatever
    // the trail held, exactly as single appends would; outside a transaction it writes nothing,
    // since nothing would keep another writer from chaining to the same entry.
    void batchChainsLikeSingleAppends() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        appendEntries(2);
        QSqlDatabase db = scratch.db();

        AuditAppender outside(db, AuditTrail(db, QStringLiteral("bursar")));
        QString error;
        // The refusal has to be reported through both the return value and the error text, since
        // nothing is written that could show it later.
        QVERIFY(!outside.append(QStringLiteral("LOOSE"), QStringLiteral("no transaction"), &error));
        QCOMPARE(error, QStringLiteral("No transaction is open."));

        QVERIFY(db.transaction());
        {
            AuditAppender batch(db, AuditTrail(db, QStringLiteral("bursar")));
            for (int i = 1; i <= 3; ++i)
                QVERIFY(batch.append(QStringLiteral("BATCH"), QStringLiteral("row %1").arg(i)));
        }
        QVERIFY(db.commit());
        // A single append after the batch must pick up the chain at the batch's last row.
        appendEntries(1);

        const QList<AuditLogRecord> rows = DatabaseManager::instance()->fetchAuditLogs(10).value();
        // Two single entries, three from the batch and one more make 6; the refused LOOSE entry is
        // not among them. Index 0 is the later single append, so index 1 is the end of the batch.
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows.at(1).details, QStringLiteral("row 3"));
        QCOMPARE(rows.at(1).actor, QStringLiteral("bursar"));
        const Fetched<ChainCheck> check = DatabaseManager::instance()->verifyAuditChain();
        QVERIFY2(check.ok(), qPrintable(check.why()));
        QVERIFY(check.value().intact);
        QCOMPARE(check.value().examined, 6);
    }

    // Two programs appending to the same file at the same moment must never chain two
    // entries to the same predecessor.
    void twoProcessesNeverFork() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QString path = scratch.path();
        const QString startFile = scratch.folder() + QStringLiteral("/go");
        // The parent gives up its own connection, leaving the two child processes as the only
        // writers.
        DatabaseManager::instance()->closeDatabase();

        constexpr int perWriter = 400;
        QProcess a, b;
        // Both children run this same executable. With the program name these make the five
        // arguments main looks for.
        const QStringList args = {QStringLiteral("--append-audit"), path, startFile,
                                  QString::number(perWriter)};
        a.start(QCoreApplication::applicationFilePath(), args);
        b.start(QCoreApplication::applicationFilePath(), args);
        QVERIFY(a.waitForStarted());
        QVERIFY(b.waitForStarted());
        QThread::msleep(300); // both are open and polling for the start file
        // Creating the empty file is the starting signal; its content doesn't matter.
        QFile go(startFile);
        QVERIFY(go.open(QIODevice::WriteOnly));
        go.close();
        QVERIFY(a.waitForFinished(60000));
        QVERIFY(b.waitForFinished(60000));
        // An exit code of 0 shows that the child opened the database and finished its loop, not
        // that every entry was stored. The row count below covers that.
        QCOMPARE(a.exitCode(), 0);
        QCOMPARE(b.exitCode(), 0);

        QVERIFY(DatabaseManager::instance()->openDatabase(path));
        QSqlDatabase db = scratch.db();
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM audit_logs")).toInt(), 2 * perWriter);
        // In an unforked chain no two entries share a previous hash. A single fork among the 800
        // rows would leave at most 799 distinct values.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(DISTINCT prev_hash) FROM audit_logs")).toInt(),
                 2 * perWriter);
        const Fetched<ChainCheck> check = DatabaseManager::instance()->verifyAuditChain();
        QVERIFY2(check.ok(), qPrintable(check.why()));
        QVERIFY(check.value().intact);
        QCOMPARE(check.value().examined, 2 * perWriter);
    }
};

// Written by hand in place of a QTest main macro, because the writer mode has to be recognised
// before QTest parses the arguments. The application object is created first and serves both
// modes.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--append-audit") == 0)
        return runAppender(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]));
    AuditTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_audit.moc"
