// The activity log page offscreen: what a load shows, the filter, the chain check against
// entries damaged behind the program's back, and the CSV export's bytes and failures.

#include "core/database/DatabaseManager.h"
#include "core/util/Clock.h"
#include "support/LimitedWrite.h"
#include "support/OtherConnection.h"
#include "support/UnreadableColumn.h"
#include "ui/pages/PageTest.h"
#include "ui/pages/ThemedLook.h"
#include "ui/pages/audit/AuditTrailPage.h"
#include "ui/widgets/RegisterPager.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTableView>

#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

class AuditFixture : public PageFixture {
public:
    AuditFixture() {
        // A fresh file may hold entries of its own making; each test counts from an empty log.
        m_ok = m_scratch.ok() && exec(db(), u"DELETE FROM audit_logs"_s);
    }
    ~AuditFixture() { Clock::unpin(); }

    // One entry a minute from 2026-03-01 08:00 (a new day every dayEvery entries), every tenth a
    // sign-in.
    void logEntries(int count, int dayEvery = 0) {
        for (int i = 0; i < count; ++i) {
            const int day = dayEvery > 0 ? 1 + i / dayEvery : 1;
            Clock::pin(
                QDateTime(QDate(2026, 3, day), QTime(8, 0).addSecs(60 * (dayEvery > 0 ? i % dayEvery : i))));
            const bool login = i % 10 == 0;
            DatabaseManager::instance()->logAudit(login ? u"USER_LOGIN"_s : u"FEE_PAYMENT"_s,
                                                  u"Entry %1 by \"clerk\""_s.arg(i + 1));
        }
        Clock::unpin();
    }
    QList<int> ids() const {
        QList<int> all;
        for (const QString &id : queryRows(db(), u"SELECT id FROM audit_logs ORDER BY id"_s))
            all << id.toInt();
        return all;
    }
};

// The child's side of an export that must fail: the page, on the school file beside the folder of
// path, exports there; the message it showed is reported, and success is its "Export Complete".
bool exportInChild(const QString &path, QString *message) {
    setApplicationIdentity();
    ScriptedPrompts prompts;
    if (!DatabaseManager::instance()->openDatabase(QFileInfo(path).absolutePath() +
                                                   u"/../school.sqlite3"_s)) {
        *message = u"no school"_s;
        return true;
    }
    AuditTrailPage page;
    prompts.fileNames.enqueue(path);
    page.onExportAuditLog();
    if (prompts.messages.size() != 1) {
        *message = u"%1 messages"_s.arg(prompts.messages.size());
        return true;
    }
    const auto &shown = prompts.messages.first();
    *message = shown.kind + u'|' + shown.title + u'|' + shown.text;
    return shown.title == u"Export Complete"_s;
}

class TestAuditTrailPage : public PageTest<AuditFixture> {
    Q_OBJECT

private slots:
    void showsNewestEntriesAndVerifiesThemAll() {
        m_fixture->logEntries(300);
        AuditTrailPage page;
        QCOMPARE(page.loadedLines().size(), 250);
        QCOMPARE(page.shownLines(), page.loadedLines());
        QCOMPARE(page.loadedLines().first(),
                 u"[2026-03-01 12:59:00] system \u2014 FEE_PAYMENT: Entry 300 by \"clerk\""_s);
        QVERIFY(page.loadedLines().last().contains(u"Entry 51 by"_s));
        // One line an entry in the list, as the log reads and exports it.
        const auto *list = page.findChild<QListView *>(u"activityList"_s);
        QVERIFY(list);
        QCOMPARE(list->model()->rowCount(), 250);
        QCOMPARE(list->model()->columnCount(), 1);
        QCOMPARE(list->model()->index(0, 0).data().toString(), page.loadedLines().first());
        QVERIFY(list->wordWrap());
        QVERIFY(list->minimumHeight() >= 480);
        QVERIFY(!page.findChild<QTableView *>());

        page.onVerifyAuditLog();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        const auto message = m_fixture->prompts.messages.first();
        QCOMPARE(message.kind, u"information"_s);
        QCOMPARE(message.title, u"Activity Log Verified"_s);
        QCOMPARE(message.text, u"Verification complete: all 300 activity log entries are intact and have not "
                               "been altered."_s);
    }

    // The log is read a page at a time, newest first, and a search covers the whole trail,
    // beyond the entries one page shows.
    void pagesAndSearchesTheWholeTrail() {
        m_fixture->logEntries(300);
        AuditTrailPage page;
        RegisterPager *pager = page.pager();
        QCOMPARE(pager->total(), 300);
        QCOMPARE(pager->pageCount(), 2);
        pager->goToPage(1);
        QCOMPARE(page.shownLines().size(), 50);
        QVERIFY(page.shownLines().first().contains(u"Entry 50 by"_s));
        QVERIFY(page.shownLines().last().contains(u"Entry 1 by"_s));
        // The export still writes the newest entries, whatever the page shows.
        QCOMPARE(page.loadedLines().size(), 250);

        auto *search = page.findChild<QLineEdit *>(u"auditSearch"_s);
        search->setText(u"ENTRY 7 BY"_s);
        QCOMPARE(pager->currentPage(), 0);
        QCOMPARE(page.shownLines(),
                 QStringList{u"[2026-03-01 08:06:00] system \u2014 FEE_PAYMENT: Entry 7 by \"clerk\""_s});
        search->setText(u"user_login"_s);
        QCOMPARE(pager->total(), 30);
        QCOMPARE(page.shownLines().size(), 30);
    }

    void filters_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("shown");
        // Whether a sign-in at 08:00 on the first day, logged after the first load, passes too.
        QTest::addColumn<bool>("showsNewEntry");
        QTest::newRow("action code in lower case") << u"user_login"_s << 3 << true;
        QTest::newRow("action code, padded") << u"  User_Login "_s << 3 << true;
        QTest::newRow("a date") << u"2026-03-02"_s << 10 << false;
        QTest::newRow("a time") << u"08:01:00"_s << 3 << false;
        QTest::newRow("quoted details") << u"\"CLERK\""_s << 30 << true;
        QTest::newRow("blanks only") << u"   "_s << 30 << true;
        QTest::newRow("nothing matches") << u"payroll"_s << 0 << false;
    }
    void filters() {
        QFETCH(QString, query);
        QFETCH(int, shown);
        QFETCH(bool, showsNewEntry);
        m_fixture->logEntries(30, 10);
        AuditTrailPage page;
        auto *search = page.findChild<QLineEdit *>(u"auditSearch"_s);
        QVERIFY(search);
        search->setText(query);
        QCOMPARE(page.shownLines().size(), shown);
        for (const QString &line : page.shownLines())
            QVERIFY2(line.toLower().contains(query.trimmed().toLower()), qPrintable(line));
        // The filter outlives a reload and sees the new entry.
        m_fixture->logEntries(1);
        page.refreshAuditLog();
        QCOMPARE(page.loadedLines().size(), 31);
        QCOMPARE(page.shownLines().size(), shown + (showsNewEntry ? 1 : 0));
    }

    void verifiesDamagedChains_data() {
        QTest::addColumn<QString>("damage");   // %1: id of the 5th of 10 hashed entries
        QTest::addColumn<int>("brokenOffset"); // from the 5th entry's id
        QTest::addColumn<int>("checked");
        QTest::newRow("details edited")
            << u"UPDATE audit_logs SET details = 'Entry 5 (edited)' WHERE id = %1"_s << 0 << 5;
        QTest::newRow("row deleted") << u"DELETE FROM audit_logs WHERE id = %1"_s << 1 << 5;
        QTest::newRow("hash upper-cased")
            << u"UPDATE audit_logs SET entry_hash = upper(entry_hash) WHERE id = %1"_s << 0 << 5;
        QTest::newRow("empty hash after hashed rows")
            << u"UPDATE audit_logs SET entry_hash = '' WHERE id = %1"_s << 0 << 4;
        QTest::newRow("intact") << QString() << -1 << 10;
    }
    void verifiesDamagedChains() {
        QFETCH(QString, damage);
        QFETCH(int, brokenOffset);
        QFETCH(int, checked);
        // Two rows from before hashing began lead the table; they are neither counted nor breaks.
        QVERIFY(exec(m_fixture->db(),
                     u"INSERT INTO audit_logs (created_at, actor, action, details, prev_hash, "
                     "entry_hash) VALUES ('2025-01-01 08:00:00', 'system', 'LEGACY', 'a', '', ''), "
                     "('2025-01-01 08:01:00', 'system', 'LEGACY', 'b', '', '')"_s));
        m_fixture->logEntries(10);
        const int fifth = m_fixture->ids().at(2 + 4);
        if (!damage.isEmpty()) {
            OtherConnection sqlite3(DatabaseManager::instance()->databasePath());
            QVERIFY(sqlite3.ok());
            QVERIFY(sqlite3.exec(damage.arg(fifth)));
        }
        AuditTrailPage page;
        page.onVerifyAuditLog();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        const auto message = m_fixture->prompts.messages.first();
        if (brokenOffset < 0) {
            QCOMPARE(message.title, u"Activity Log Verified"_s);
            QCOMPARE(message.text,
                     u"Verification complete: all %1 activity log entries are intact and have not "
                     "been altered."_s.arg(checked));
            return;
        }
        QCOMPARE(message.kind, u"warning"_s);
        QCOMPARE(message.title, u"Activity Log Discrepancy Found"_s);
        QCOMPARE(message.text, u"A modification outside the normal application workflow was detected around "
                               "activity record #%1 (checked %2 records)."_s.arg(fifth + brokenOffset)
                                   .arg(checked));
    }

    // The check gives a verdict only on a trail it read to the end: one it could not read, or
    // not to the end, is said unread; an entry forged at id 0 is a discrepancy at #0 like any
    // other, not taken for a trail that could not be read.
    void checkSaysUnreadOrItsVerdict_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("unreadDetails"); // the entries whose details fail to read
        QTest::addColumn<QString>("told");          // "kind|title|text"
        const QString unread = u"warning|Records Not Read|The activity log could not be read (the school's "
                               "records could not be read or updated). Please try again."_s;
        QTest::newRow("trail unreadable")
            << u"ALTER TABLE audit_logs RENAME TO away"_s << QString() << unread;
        // The third entry's details fail to read: two entries walked, the rest never seen.
        QTest::newRow("read fails part-way")
            << QString() << u"id = (SELECT MIN(id) + 2 FROM audit_logs_unread)"_s << unread;
        QTest::newRow("entry forged at id 0")
            << u"INSERT INTO audit_logs (id, created_at, actor, action, details, prev_hash, entry_hash) "
               "VALUES (0, '2026-02-28 08:00:00', 'admin', 'FORGED', 'x', 'GENESIS', '0000')"_s
            << QString()
            << u"warning|Activity Log Discrepancy Found|A modification outside the normal application "
               "workflow was detected around activity record #0 (checked 1 records)."_s;
        QTest::newRow("intact") << QString() << QString()
                                << u"information|Activity Log Verified|Verification complete: all 3 activity "
                                   "log entries are intact and have not been altered."_s;
    }
    void checkSaysUnreadOrItsVerdict() {
        QFETCH(QString, damage);
        QFETCH(QString, unreadDetails);
        QFETCH(QString, told);
        m_fixture->logEntries(3);
        if (!damage.isEmpty()) QVERIFY2(exec(m_fixture->db(), damage), qPrintable(damage));
        std::unique_ptr<UnreadableColumn> details;
        if (!unreadDetails.isEmpty()) {
            details = std::make_unique<UnreadableColumn>(m_fixture->db(), u"audit_logs"_s, u"details"_s,
                                                         unreadDetails);
            QVERIFY(details->ok());
        }
        AuditTrailPage page;
        m_fixture->prompts.messages.clear();
        page.onVerifyAuditLog();
        QStringList said;
        for (const auto &message : std::as_const(m_fixture->prompts.messages))
            said << message.kind + u'|' + message.title + u'|' + message.text;
        QCOMPARE(said, QStringList{told});
    }

    // A log that cannot be read is said so where the entries stand, never shown as a school
    // with no activity: nothing listed, no check's verdict of tampering, no export of nothing.
    void unreadLogIsSaidSo() {
        m_fixture->logEntries(3);
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE audit_logs RENAME TO away"_s));
        AuditTrailPage page;
        const auto *notice = page.findChild<QLabel *>(u"activityUnread"_s);
        QVERIFY(notice);
        QVERIFY(!notice->isHidden());
        QVERIFY2(notice->text().startsWith(u"The activity log could not be read ("_s),
                 qPrintable(notice->text()));
        QVERIFY(page.loadedLines().isEmpty());
        QCOMPARE(page.findChild<QListView *>(u"activityList"_s)->model()->rowCount(), 0);
        QCOMPARE(page.pager()->total(), 0);
        // The notice reads in both themes where the list would stand.
        page.resize(pageSizeOn(QSize(1366, 768)));
        const QString faults = faultsInBothThemes(&page, u"activity-log-unread-1366x768"_s);
        QVERIFY2(faults.isEmpty(), qPrintable(faults));

        page.onVerifyAuditLog();
        const QString path = m_fixture->folder() + u"/unread.csv"_s;
        m_fixture->prompts.fileNames.enqueue(path);
        page.onExportAuditLog();
        QCOMPARE(m_fixture->prompts.messages.size(), 2);
        for (const auto &message : std::as_const(m_fixture->prompts.messages)) {
            QCOMPARE(message.title, u"Records Not Read"_s);
            QVERIFY2(message.text.startsWith(u"The activity log could not be read"_s),
                     qPrintable(message.text));
        }
        QVERIFY(!QFileInfo::exists(path));

        // Readable again, the same page lists every entry and the notice goes.
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE away RENAME TO audit_logs"_s));
        page.refreshAuditLog();
        QVERIFY(notice->isHidden());
        QCOMPARE(page.loadedLines().size(), 3);
    }

    void emptyLogVerifiesAndExportsOnlyTheHeader() {
        AuditTrailPage page;
        QVERIFY(page.loadedLines().isEmpty());
        page.onVerifyAuditLog();
        const QString path = m_fixture->folder() + u"/empty.csv"_s;
        m_fixture->prompts.fileNames.enqueue(path);
        page.onExportAuditLog();
        QCOMPARE(m_fixture->prompts.messages.size(), 2);
        QCOMPARE(
            m_fixture->prompts.messages.at(0).text,
            u"Verification complete: all 0 activity log entries are intact and have not been altered."_s);
        QCOMPARE(m_fixture->prompts.messages.at(1).text,
                 u"Exported 0 activity log entries to %1"_s.arg(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), "Entry\n"_ba);
    }

    void exportsEveryLoadedLine() {
        m_fixture->logEntries(3);
        AuditTrailPage page;
        page.findChild<QLineEdit *>(u"auditSearch"_s)->setText(u"USER_LOGIN"_s);
        QCOMPARE(page.shownLines().size(), 1);
        const QString path = m_fixture->folder() + u"/activity.csv"_s;
        m_fixture->prompts.fileNames.enqueue(path);
        page.onExportAuditLog();
        QCOMPARE(m_fixture->prompts.suggestedFileNames, QStringList{u"activity_log.csv"_s});
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().title, u"Export Complete"_s);
        QCOMPARE(m_fixture->prompts.messages.first().text,
                 u"Exported 3 activity log entries to %1"_s.arg(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
                 QByteArray(
                     "Entry\n"
                     "\"[2026-03-01 08:02:00] system \xE2\x80\x94 FEE_PAYMENT: Entry 3 by \"\"clerk\"\"\"\n"
                     "\"[2026-03-01 08:01:00] system \xE2\x80\x94 FEE_PAYMENT: Entry 2 by \"\"clerk\"\"\"\n"
                     "\"[2026-03-01 08:00:00] system \xE2\x80\x94 USER_LOGIN: Entry 1 by \"\"clerk\"\"\"\n"));

        // A cancelled chooser ends the action without a word.
        page.onExportAuditLog();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
    }

    void refusesTargetsItCannotWriteSafely_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("folder that cannot be written") << u"read-only folder"_s;
        QTest::newRow("disk full part-way") << u"full disk"_s;
        QTest::newRow("symbolic link") << u"symlink"_s;
    }
    void refusesTargetsItCannotWriteSafely() {
        QFETCH(QString, obstacle);
        m_fixture->logEntries(200);
        const QString folder = m_fixture->folder() + u"/exports"_s;
        QVERIFY(QDir().mkpath(folder));
        const QString earlier = folder + u"/activity_log.csv"_s;
        const QByteArray earlierBytes = "Entry\n\"kept\"\n"_ba;
        {
            QFile file(earlier);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(earlierBytes);
        }
        QString target = earlier;
        QString shown;
        if (obstacle == u"symlink"_s) {
            target = folder + u"/link.csv"_s;
            QVERIFY(QFile::link(earlier, target));
            AuditTrailPage page;
            m_fixture->prompts.fileNames.enqueue(target);
            page.onExportAuditLog();
            QCOMPARE(m_fixture->prompts.messages.size(), 1);
            const auto &message = m_fixture->prompts.messages.first();
            shown = message.kind + u'|' + message.title + u'|' + message.text;
        } else {
            const bool readOnly = obstacle == u"read-only folder"_s;
            if (readOnly) QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            // 200 entries take some 15 kB: a 4 kB limit stops the write part-way.
            const LimitedWrite child =
                writeUnderFileSizeLimit(target, readOnly ? 1 << 30 : 4096,
                                        readOnly ? ChildRights::HeldToFileModes : ChildRights::Own);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QVERIFY(child.finished);
            QCOMPARE(child.exitCode, 0);
            shown = child.message;
        }
        QCOMPARE(shown, u"warning|Export Failed|Could not write to file: %1"_s.arg(target));
        QFile file(earlier);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), earlierBytes);
        // No temporary file is left behind.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
                 obstacle == u"symlink"_s ? 2 : 1);
    }

    void readableInBothThemes() {
        m_fixture->logEntries(40);
        AuditTrailPage page;
        page.resize(pageSizeOn(QSize(1366, 768)));
        const QString faults = faultsInBothThemes(&page, u"activity-log-1366x768"_s);
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
    }
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    int exitCode = 0;
    if (runLimitedWriteChild(argc, argv, exportInChild, &exitCode)) return exitCode;
    TestAuditTrailPage test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_audittrailpage.moc"
