// The portal when the database fails it: a read that fails is answered as a failure, never as
// an empty register, a learner who is not there or a caller who is not signed in; a sign-in
// whose look-up failed counts against nobody; a punch, a class register and a timetable
// generation that could not be written say so, and keep only what they wrote.

#include "core/backup/LongWork.h"
#include "core/database/DatabaseManager.h"
#include "core/database/EngineWords.h"
#include "core/store/StoreRecords.h"
#include "core/util/Clock.h"
#include "services/portal/PortalRouteSchool.h"
#include "services/timetable/TimetableFixture.h"
#include "support/InterruptedReads.h"
#include "support/PortalClient.h"
#include "support/PortalFixtures.h"
#include "support/TestDatabase.h"
#include "support/TextCases.h"
#include "support/UnreadableColumn.h"
#include "support/WriteObstacle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QTest>

#include <memory>
#include <optional>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// A weekday morning before the late mark, in the test's pinned local time zone.
const QDateTime kMorning(QDate(2026, 3, 2), QTime(7, 30));

// Written out rather than raw: moc reads the apostrophe of a raw string as a character literal.
const QByteArray kUnread =
    "{\"message\":\"The school\'s records could not be read. Please try again.\",\"ok\":false}";

QStringList rows(const QString &sql) {
    return queryRows(DatabaseManager::instance()->database(), sql);
}

QString count(const QString &table) {
    return rows(u"SELECT COUNT(*) FROM %1"_s.arg(table)).value(0);
}

QByteArray parentLogin(const char *admission, const char *phone) {
    return QJsonDocument(QJsonObject{{u"mode"_s, u"parent"_s},
                                     {u"admission_no"_s, QString::fromLatin1(admission)},
                                     {u"guardian_phone"_s, QString::fromLatin1(phone)}})
        .toJson(QJsonDocument::Compact);
}

QByteArray staffLogin(const char *username, const char *password) {
    return QJsonDocument(QJsonObject{{u"username"_s, QString::fromLatin1(username)},
                                     {u"password"_s, QString::fromLatin1(password)}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

class PortalFailuresTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_school.listen()); }

    void init() {
        QVERIFY(m_school.open(kMorning));
        m_school.waitBrieflyForHeldWrites();
        m_learner = addPortalLearner(m_school.db(), u"ADM-001"_s, u"Grade 5"_s, u"East"_s, u"0711000001"_s);
        QVERIFY(m_learner > 0);
        QVERIFY(holdSchoolSubjects(m_school.db(), {u"Science"_s}));
        QCOMPARE(addPortalTeacher(u"T-01"_s, u"Tina Teacher"_s, u"tina"_s, u"Grade 5 (East)"_s), QString());
        QCOMPARE(addPortalAccount(m_school.db(), u"tina"_s, u"Teacher"_s), QString());
        QCOMPARE(addPortalAccount(m_school.db(), u"pat"_s, u"Principal"_s, u"pat-passphrase"_s), QString());
    }

    void cleanup() { m_school.close(); }

    void cleanupTestCase() { m_school.close(); }

    // A voucher number or item code the store cannot read is no guess that may be another's,
    // and a stored item or a movement's item that cannot be read is no item that is not there:
    // each write is answered 500 and stores nothing.
    // While a restore at the desk works towards replacing the file, a phone's sign-in, read or
    // write is answered that the school is busy, and nothing is written; afterwards all is as before.
    void busyWhileARestoreReplacesTheFile() {
        const QString token = m_school.token(u"pat"_s, u"Principal"_s);
        const QString entries = count(u"audit_logs"_s);
        const QString busy =
            u"The school's records are being restored at the desk just now. Please try again in a few minutes."_s;
        {
            const FileReplacement replacing;
            for (const auto &[method, path, body] :
                 {std::tuple{QByteArray("POST"), u"/api/login"_s, staffLogin("pat", "pat-passphrase")},
                  std::tuple{QByteArray("GET"), u"/api/status"_s, QByteArray()},
                  std::tuple{QByteArray("POST"), u"/api/record-expense"_s,
                             QByteArray(R"({"category":"Repairs","amount":100,"payee":"Fundi"})")}}) {
                const PortalReply got =
                    m_client.send(method, path, path == u"/api/login"_s ? QString() : token, body);
                QCOMPARE(got.status, 503);
                QCOMPARE(got.message(), busy);
            }
        }
        QCOMPARE(count(u"audit_logs"_s), entries);
        QCOMPARE(m_client.send("GET", u"/api/status"_s, token, QByteArray()).status, 200);
    }

    void unreadNumbersAndItemsStoreNothing_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("unread");
        QTest::addColumn<QString>("message");
        const QString updated = u"The school's records could not be updated. Please try again."_s;
        const QString unread = u"The school's records could not be read. Please try again."_s;
        QTest::newRow("an expense's voucher number")
            << u"/api/record-expense"_s << QByteArray(R"({"payee": "Kenya Power", "amount": 700})")
            << QByteArray("sqlite_sequence") << updated;
        QTest::newRow("an expense's number taken by hand")
            << u"/api/record-expense"_s << QByteArray(R"({"payee": "Kenya Power", "amount": 700})")
            << QByteArray("FROM school_expenses WHERE voucher_no") << updated;
        QTest::newRow("a new store item's code")
            << u"/api/store/item"_s << QByteArray(R"({"item_name": "Chalk"})")
            << QByteArray("sqlite_sequence") << updated;
        QTest::newRow("a stored item edited")
            << u"/api/store/item"_s << QByteArray(R"({"id": ITEM, "unit_cost": 12})")
            << QByteArray("FROM inventory_items WHERE id") << unread;
        QTest::newRow("a movement's item")
            << u"/api/store/tx"_s
            << QByteArray(R"({"item_id": ITEM, "quantity": 1, "tx_type": "OUT_ISSUED"})")
            << QByteArray("SELECT quantity_in_stock, item_code") << updated;
    }

    void unreadNumbersAndItemsStoreNothing() {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, unread);
        QFETCH(QString, message);
        InventoryItemRecord rice;
        rice.item_name = u"Rice"_s;
        rice.quantity_in_stock = 5;
        QVERIFY(DatabaseManager::instance()->saveInventoryItem(rice));
        body.replace("ITEM", rows(u"SELECT MAX(id) FROM inventory_items"_s).value(0).toLatin1());
        const QStringList tables{u"school_expenses"_s, u"inventory_items"_s, u"inventory_transactions"_s,
                                 u"audit_logs"_s};
        const QString principal = m_school.token(u"pat"_s, u"Principal"_s);
        const QString before = dumpTables(m_school.db(), tables);
        PortalReply got;
        {
            // The reads are interrupted on this thread's connection: the request is answered here.
            m_school.server()->answerEveryRequestOnTheWindow(true);
            const auto back =
                qScopeGuard([this] { m_school.server()->answerEveryRequestOnTheWindow(false); });
            InterruptedReads failing(m_school.db(), unread);
            QVERIFY(failing.ok());
            got = m_client.send("POST", path, principal, body);
        }
        QCOMPARE(dumpTables(m_school.db(), tables), before);
        QCOMPARE(got.status, 500);
        QCOMPARE(got.json().value("ok"_L1).toBool(), false);
        QCOMPARE(got.message(), message);
    }

    // The learner register is read with each learner's balance, so a ledger that cannot be read
    // fails the learners' read while the learners' own table stands; the attendance, mark and
    // co-curricular registers fail by their own tables.
    void readFailuresAreFailures_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("caller"); // a role, or "parent"
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        const QString learners = u"fee_transactions"_s;
        const QByteArray mark = R"({"student_id": LEARNER, "subject": "Mathematics", "score": 50})";
        const auto row = [](const char *name, const QString &table, const char *caller, const char *method,
                            const char *path, const QByteArray &body = QByteArray()) {
            QTest::newRow(name) << table << QString::fromLatin1(caller) << QByteArray(method)
                                << QString::fromLatin1(path) << body;
        };
        row("learner list, principal", learners, "Principal", "GET", "/api/students");
        row("learner list, teacher", learners, "Teacher", "GET", "/api/students");
        // The teacher's scope is read from the staff registry: unread, it is no empty class.
        row("learner list, teacher's scope unread", u"staff"_s, "Teacher", "GET", "/api/students");
        row("learner list, parent", learners, "parent", "GET", "/api/students");
        row("parent's session on another route", learners, "parent", "GET", "/api/status");
        row("a learner's detail", learners, "Principal", "GET", "/api/student-detail?id=LEARNER");
        row("a mark", learners, "Principal", "POST", "/api/record-assessment", mark);
        row("a teacher's mark", learners, "Teacher", "POST", "/api/record-assessment", mark);
        row("a punch", learners, "Principal", "POST", "/api/attendance-punch?code=ADM-001&mode=FINGERPRINT");
        row("attendance in the list", u"attendance"_s, "Principal", "GET", "/api/students");
        row("attendance in the detail", u"attendance"_s, "Principal", "GET",
            "/api/student-detail?id=LEARNER");
        row("marks in the list", u"assessments"_s, "Principal", "GET", "/api/students");
        row("marks in the detail", u"assessments"_s, "Principal", "GET", "/api/student-detail?id=LEARNER");
        // The subjects and grades the list offers: unread, they are not the curricula's lists.
        row("subjects in the list", u"school_subjects"_s, "Principal", "GET", "/api/students");
        row("grades in the list", u"classes_and_streams"_s, "Principal", "GET", "/api/students");
        // Unread grades are not the curricula's grades to generate a timetable for.
        row("grades of a timetable generation", u"classes_and_streams"_s, "Principal", "POST",
            "/api/generate-timetable");
        row("pocket-money ledger", u"pocket_money_ledger"_s, "Principal", "GET", "/api/tier2");
        row("projects", u"cbc_projects"_s, "Principal", "GET", "/api/tier2");
        row("a teacher's learners for projects", learners, "Teacher", "GET", "/api/tier2");
        row("dormitories", u"dormitories"_s, "Principal", "GET", "/api/welfare");
        // Every other register of the welfare and co-curricular replies.
        row("beds", u"dorm_allocations"_s, "Principal", "GET", "/api/welfare");
        row("bus routes", u"transport_routes"_s, "Principal", "GET", "/api/welfare");
        row("bus riders", u"transport_allocations"_s, "Principal", "GET", "/api/welfare");
        row("sickbay", u"sickbay_visits"_s, "Principal", "GET", "/api/welfare");
        row("discipline", u"discipline_records"_s, "Principal", "GET", "/api/welfare");
        row("certificates", u"certificate_collections"_s, "Principal", "GET", "/api/welfare");
        row("clubs", u"cocurricular_clubs"_s, "Principal", "GET", "/api/tier2");
        row("club members", u"club_memberships"_s, "Principal", "GET", "/api/tier2");
        row("assets", u"school_assets"_s, "Principal", "GET", "/api/tier2");
        row("gate passes", u"gate_passes"_s, "Principal", "GET", "/api/status");
        // Every part of the status feed: none is sent as 0 %, "0 / 0", no roster or a guessed
        // next lesson.
        row("status feed, attendance", u"attendance"_s, "Principal", "GET", "/api/status");
        row("status feed, marks", u"assessments"_s, "Principal", "GET", "/api/status");
        row("status feed, staff", u"staff"_s, "Principal", "GET", "/api/status");
        row("status feed, timetable", u"timetable_entries"_s, "Principal", "GET", "/api/status");
        row("status feed, duty roster", u"teacher_duties"_s, "Principal", "GET", "/api/status");
        row("status feed, devices", u"hardware_devices"_s, "Principal", "GET", "/api/status");
        row("status feed, punches", u"biometric_punch_logs"_s, "Principal", "GET", "/api/status");
        row("status feed, a teacher's view", u"timetable_entries"_s, "Teacher", "GET", "/api/status");
        // The store's list, and the learner a bursary or a credit note is for: read, they would
        // be an empty store or a learner who is not on the register.
        row("store items", u"inventory_items"_s, "Principal", "GET", "/api/store");
        row("store movements", u"inventory_transactions"_s, "Principal", "GET", "/api/store");
        row("a bursary's learner", learners, "Principal", "POST", "/api/record-bursary-or-credit",
            R"({"student_id": LEARNER, "amount": 1500, "mode": "bursary"})");
        row("a credit note's learner", learners, "Principal", "POST", "/api/record-bursary-or-credit",
            R"({"student_id": LEARNER, "amount": 1500, "mode": "credit"})");
        // A staff session whose account cannot be read has not ended: no 401 to sign in again.
        row("a staff session, accounts unread", u"users"_s, "Principal", "GET", "/api/students");
    }

    void readFailuresAreFailures() {
        QFETCH(QString, table);
        QFETCH(QString, caller);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        const QString id = QString::number(m_learner);
        path.replace(u"LEARNER"_s, id);
        body.replace("LEARNER", id.toLatin1());
        const QString token = caller == u"parent"_s
                                  ? m_school.token(u"ADM-001"_s, u"Parent:%1"_s.arg(m_learner))
                                  : m_school.token(caller == u"Teacher"_s ? u"tina"_s : u"pat"_s, caller);
        const QStringList writes{u"assessments"_s, u"attendance"_s, u"biometric_punch_logs"_s,
                                 u"audit_logs"_s, u"fee_transactions"_s};
        const auto written = [&] {
            QStringList counts;
            for (const QString &name : writes)
                counts << (name == table ? u"-"_s : count(name));
            return counts;
        };
        QVERIFY(exec(m_school.db(), u"ALTER TABLE %1 RENAME TO away"_s.arg(table)));
        const QStringList before = written();
        const PortalReply got = m_client.send(method, path, token, body);
        QVERIFY(exec(m_school.db(), u"ALTER TABLE away RENAME TO %1"_s.arg(table)));
        QCOMPARE(got.status, 500);
        QCOMPARE(got.body, kUnread);
        QCOMPARE(written(), before);
    }

    // Sign-ins during the fault are answered as failures of the school's records, not as wrong
    // answers: five of them lock nothing, and the same phone signs in once the fault has passed.
    void signInsDuringAFaultLockNothing_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QByteArray>("login");
        QTest::addColumn<QString>("message");
        // A parent's sign-in reads the learner's admission number and guardian phone alone.
        QTest::newRow("parent, learners unread")
            << u"students"_s << parentLogin("ADM-001", "0711000001")
            << u"The learner records could not be read, so nobody was signed in. Please try again."_s;
        QTest::newRow("parent, a wrong phone while unread")
            << u"students"_s << parentLogin("ADM-001", "0799999999")
            << u"The learner records could not be read, so nobody was signed in. Please try again."_s;
        QTest::newRow("staff, accounts unread")
            << u"users"_s << staffLogin("pat", "pat-passphrase")
            << u"The user accounts could not be read. Please try again."_s;
    }

    void signInsDuringAFaultLockNothing() {
        QFETCH(QString, table);
        QFETCH(QByteArray, login);
        QFETCH(QString, message);
        QVERIFY(exec(m_school.db(), u"ALTER TABLE %1 RENAME TO away"_s.arg(table)));
        for (int i = 0; i < 6; ++i) {
            const PortalReply got = m_client.send("POST", u"/api/login"_s, QString(), login);
            QCOMPARE(got.status, 500);
            QCOMPARE(got.message(), message);
        }
        QVERIFY(exec(m_school.db(), u"ALTER TABLE away RENAME TO %1"_s.arg(table)));
        const QByteArray right = table == u"users"_s ? login : parentLogin("ADM-001", "0711000001");
        const PortalReply after = m_client.send("POST", u"/api/login"_s, QString(), right);
        QCOMPARE(after.status, 200);
        QVERIFY(after.json().value("ok"_L1).toBool());
    }

    // Another program holds the write lock past the busy limit: the punch is refused as a whole,
    // naming its learner, and leaves neither a mark nor a log row; once the lock is gone the
    // same punch is recorded, not taken for a repeat of the one that failed.
    void punchUnderAHeldLock() {
        const QString principal = m_school.token(u"pat"_s, u"Principal"_s);
        const QString path = u"/api/attendance-punch?code=ADM-001&mode=FINGERPRINT"_s;
        {
            WriteObstacle lock(u"lock"_s, m_school.path(), m_school.db());
            QVERIFY(lock.ok());
            const PortalReply got = m_client.send("POST", path, principal);
            QCOMPARE(got.status, 500);
            QCOMPARE(got.json().value("ok"_L1).toBool(), false);
            QCOMPARE(got.message(),
                     u"Punch not recorded for Learner ADM-001 (ADM-001): neither the attendance "
                     "mark nor the punch log was written (the database was busy). Please try "
                     "again."_s);
            QVERIFY(lock.lift());
        }
        QCOMPARE(count(u"attendance"_s), u"0"_s);
        QCOMPARE(count(u"biometric_punch_logs"_s), u"0"_s);
        const PortalReply again = m_client.send("POST", path, principal);
        QCOMPARE(again.status, 200);
        QVERIFY2(again.message().endsWith(u"[MARKED_PRESENT]"_s), qPrintable(again.message()));
        QCOMPARE(rows(u"SELECT student_id, status FROM attendance"_s),
                 QStringList(u"%1|Present"_s.arg(m_learner)));
        QCOMPARE(count(u"biometric_punch_logs"_s), u"1"_s);
    }

    // A punch and a sickbay visit wait for a write lock another program holds (a period closing
    // at a large school holds it for seconds) on a worker, never on the window's thread: the
    // window goes on turning meanwhile, and once the lock is gone the write is stored.
    void writesWaitForAHeldLockOffTheWindow_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("table");
        QTest::newRow("punch") << u"/api/attendance-punch?code=ADM-001&mode=FINGERPRINT"_s << QByteArray()
                               << u"attendance"_s;
        QTest::newRow("sickbay visit")
            << u"/api/welfare/sickbay"_s
            << QByteArray(R"({"student_id":%1,"symptoms":"Fever","treatment_given":"Rest"})")
            << u"sickbay_visits"_s;
    }

    void writesWaitForAHeldLockOffTheWindow() {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, table);
        body.replace("%1", QByteArray::number(m_learner));
        // Long enough that only the lock's lifting ends the wait; the worker that takes the request
        // opens its connection for this school with it.
        DatabaseManager::setBusyTimeout(120000);
        const auto brief = qScopeGuard([] { DatabaseManager::setBusyTimeout(200); });
        const QString principal = m_school.token(u"pat"_s, u"Principal"_s);
        WriteObstacle lock(u"lock"_s, m_school.path(), m_school.db());
        QVERIFY(lock.ok());
        std::unique_ptr<QNetworkReply> reply(m_client.start("POST", path, principal, body));
        // The window's own event loop sees the request waiting on a worker; a route run on the
        // window would hold this thread until its write gave up.
        QVERIFY2(QTest::qWaitFor([this] { return m_school.server()->requestsOffTheWindow() == 1; }, 60000),
                 "the write did not wait for the lock off the window");
        QVERIFY(!reply->isFinished());
        QVERIFY(lock.lift());
        QVERIFY(QTest::qWaitFor([&reply] { return reply->isFinished(); }, 60000));
        const PortalReply got = PortalClient::finished(reply.get());
        QVERIFY2(got.status == 200, got.body.constData());
        QCOMPARE(count(table), u"1"_s);
    }

    // A refusal in the program's own words is the request's fault, told as it is, even when it
    // quotes an engine's sentence (an item or a movement type typed as one); a write the engine
    // refused (another program holding the write lock) is the school's, told in the phone's words.
    void quotedEngineSentencesAreNoDatabaseFault_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString damaged = engineSentence(EngineTrouble::Damaged);
        QTest::newRow("an issue beyond the stock of an item named so")
            << QByteArray(R"({"item_id": ITEM, "quantity": 9, "tx_type": "OUT_ISSUED"})") << false << 400
            << u"Insufficient stock for %1: only 5 "_s.arg(damaged);
        QTest::newRow("a movement type typed so")
            << QByteArray(R"({"item_id": ITEM, "quantity": 1, "tx_type": "DAMAGED"})") << false << 400
            << u"tx_type must be "_s;
        QTest::newRow("an issue under another program's write lock")
            << QByteArray(R"({"item_id": ITEM, "quantity": 1, "tx_type": "OUT_ISSUED"})") << true << 500
            << u"The school's records could not be updated. Please try again."_s;
    }

    void quotedEngineSentencesAreNoDatabaseFault() {
        QFETCH(QByteArray, body);
        QFETCH(bool, locked);
        QFETCH(int, status);
        QFETCH(QString, message);
        const QString damaged = engineSentence(EngineTrouble::Damaged);
        InventoryItemRecord item;
        item.item_name = damaged;
        item.quantity_in_stock = 5;
        QVERIFY(DatabaseManager::instance()->saveInventoryItem(item));
        body.replace("ITEM", rows(u"SELECT MAX(id) FROM inventory_items"_s).value(0).toLatin1());
        body.replace("DAMAGED", damaged.toUtf8());
        const QString principal = m_school.token(u"pat"_s, u"Principal"_s);
        const QString before = count(u"inventory_transactions"_s);
        PortalReply got;
        {
            std::optional<WriteObstacle> lock;
            if (locked) {
                lock.emplace(u"lock"_s, m_school.path(), m_school.db());
                QVERIFY(lock->ok());
            }
            got = m_client.send("POST", u"/api/store/tx"_s, principal, body);
            if (lock) QVERIFY(lock->lift());
        }
        QCOMPARE(count(u"inventory_transactions"_s), before);
        QCOMPARE(got.status, status);
        QCOMPARE(got.json().value("ok"_L1).toBool(), false);
        QVERIFY2(got.message().startsWith(message), qPrintable(got.message()));
        if (!locked) QVERIFY2(got.message().contains(damaged), qPrintable(got.message()));
    }

    // A class register of ten reports the marks it wrote and names the learners it did not.
    void registerReportsWhatItWrote_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("updated");
        QTest::addColumn<QString>("notMarked");
        QTest::addColumn<QString>("reason");
        QTest::newRow("write lock held elsewhere")
            << u"lock"_s << 0
            << u"Learner ADM-001, Learner ADM-102, Learner ADM-103, Learner ADM-104, Learner "
               "ADM-105, Learner ADM-106, Learner ADM-107, Learner ADM-108, Learner ADM-109, "
               "Learner ADM-110"_s
            << u"the database was busy"_s;
        QTest::newRow("the last learner's mark refused")
            << u"last"_s << 9 << u"Learner ADM-110"_s
            << u"the school's records could not be read or updated"_s;
    }

    void registerReportsWhatItWrote() {
        QFETCH(QString, fault);
        QFETCH(int, updated);
        QFETCH(QString, notMarked);
        QFETCH(QString, reason);
        QList<int> learners{m_learner};
        for (int i = 2; i <= 10; ++i)
            learners << addPortalLearner(m_school.db(), u"ADM-1%1"_s.arg(i, 2, 10, QLatin1Char('0')),
                                         u"Grade 5"_s, u"East"_s, u"0711000001"_s);
        QJsonArray records;
        for (int id : std::as_const(learners))
            records.append(QJsonObject{{u"student_id"_s, id}, {u"status"_s, u"Present"_s}});
        const QByteArray body =
            QJsonDocument(QJsonObject{{u"date"_s, u"2026-03-02"_s}, {u"records"_s, records}})
                .toJson(QJsonDocument::Compact);
        const PortalReply got = sendObstructed(
            fault,
            u"CREATE TRIGGER refuse_last BEFORE INSERT ON attendance WHEN NEW.student_id = %1 BEGIN SELECT "
            "RAISE(ABORT, 'disk I/O error'); END"_s.arg(learners.last()),
            u"/api/mark-attendance"_s, m_school.token(u"tina"_s, u"Teacher"_s), body);
        QCOMPARE(got.status, 500);
        const QJsonObject reply = got.json();
        QCOMPARE(reply.value("ok"_L1).toBool(), false);
        QCOMPARE(reply.value("updated"_L1).toInt(), updated);
        QCOMPARE(got.message(),
                 u"Marked %1 of 10 attendance record(s) for 2026-03-02; not marked: %2 (%3)."_s.arg(
                     QString::number(updated), notMarked, reason));
        QCOMPARE(count(u"attendance"_s), QString::number(updated));
    }

    // A generation that cannot be written leaves the earlier timetable as it was, every lesson
    // of it, and says so; a run held up by another program's lock fails once, at the busy limit.
    void generationFailureKeepsTheEarlierTimetable_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("write lock held elsewhere") << u"lock"_s << u"the database was busy"_s;
        QTest::newRow("a lesson refused part-way")
            << u"lesson"_s << u"the school's records could not be read or updated"_s;
        QTest::newRow("the commit refused")
            << u"commit"_s << u"the school's records could not be read or updated"_s;
    }

    void generationFailureKeepsTheEarlierTimetable() {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        QVERIFY(addStaffRow({.staffNo = u"T-02"_s, .name = u"Otieno Baraka"_s}) > 0);
        QVERIFY(addLessonRow(u"Grade 5"_s, u"Monday"_s, u"08:00 - 08:40"_s, u"Mathematics"_s, 0));
        QVERIFY(addLessonRow(u"Grade 5"_s, u"Friday"_s, u"14:00 - 14:40"_s, u"Art"_s, 0));
        const QStringList before = rows(u"SELECT * FROM timetable_entries ORDER BY id"_s);
        const QString logins = count(u"users"_s);
        // The twentieth lesson of the new week cannot be written, as on a full disk.
        const PortalReply got =
            sendObstructed(fault,
                           u"CREATE TRIGGER refuse_lesson BEFORE INSERT ON timetable_entries "
                           "WHEN (SELECT COUNT(*) FROM timetable_entries) >= 19 BEGIN SELECT "
                           "RAISE(ABORT, 'database or disk is full'); END"_s,
                           u"/api/generate-timetable"_s, m_school.token(u"pat"_s, u"Principal"_s));
        QCOMPARE(got.status, 500);
        QCOMPARE(got.json().value("ok"_L1).toBool(), false);
        QCOMPARE(
            got.message(),
            u"The timetable could not be generated (%1); the earlier timetable is unchanged."_s.arg(reason));
        QCOMPARE(rows(u"SELECT * FROM timetable_entries ORDER BY id"_s), before);
        QCOMPARE(count(u"users"_s), logins);
        QCOMPARE(rows(u"SELECT COUNT(*) FROM audit_logs WHERE action = 'SMART_TIMETABLE'"_s),
                 QStringList(u"0"_s));
    }

    // A withdrawal whose wallet cannot be read is refused as the school's failure, never as a
    // wallet holding 0.00.
    void withdrawalFromAnUnreadWallet() {
        const QString principal = m_school.token(u"pat"_s, u"Principal"_s);
        const QByteArray deposit =
            u"{\"student_id\": %1, \"tx_type\": \"DEPOSIT\", \"amount\": 500}"_s.arg(m_learner).toUtf8();
        QCOMPARE(m_client.send("POST", u"/api/pocket-money/tx"_s, principal, deposit).status, 200);
        QVERIFY(exec(m_school.db(), u"ALTER TABLE pocket_money_ledger RENAME TO away"_s));
        const QByteArray withdrawal =
            u"{\"student_id\": %1, \"tx_type\": \"WITHDRAWAL\", \"amount\": 200}"_s.arg(m_learner).toUtf8();
        const PortalReply got = m_client.send("POST", u"/api/pocket-money/tx"_s, principal, withdrawal);
        QVERIFY(exec(m_school.db(), u"ALTER TABLE away RENAME TO pocket_money_ledger"_s));
        QVERIFY2(!got.message().contains(u"Available"_s), qPrintable(got.message()));
        QCOMPARE(got.status, 500);
        QCOMPARE(got.json().value("ok"_L1).toBool(), false);
        QCOMPARE(got.message(), u"The school's records could not be updated. Please try again."_s);
        QCOMPARE(count(u"pocket_money_ledger"_s), u"1"_s);
    }

    // With the current term unreadable a phone's mark, credit note or bursary is refused with the
    // sentence and stored under no term at all: the school is in Term 3, not the default's Term 1.
    void writesWithTheSettingsUnread_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("table");
        QTest::newRow("a mark") << u"/api/record-assessment"_s
                                << QByteArray(
                                       R"({"student_id": LEARNER, "subject": "Mathematics", "score": 50})")
                                << u"assessments"_s;
        QTest::newRow("a credit note")
            << u"/api/record-bursary-or-credit"_s
            << QByteArray(R"({"student_id": LEARNER, "amount": 1500, "mode": "credit"})")
            << u"fee_transactions"_s;
        QTest::newRow("a bursary") << u"/api/record-bursary-or-credit"_s
                                   << QByteArray(
                                          R"({"student_id": LEARNER, "amount": 1500, "mode": "bursary"})")
                                   << u"fee_transactions"_s;
        // The period is read before the route is looked at: no term, no bill.
        QTest::newRow("a route's transport bill")
            << u"/api/welfare/bill-transport"_s << QByteArray(R"({"route_id": 1})") << u"fee_transactions"_s;
        QTest::newRow("a duty roster")
            << u"/api/generate-duties"_s << QByteArray("{}") << u"teacher_duties"_s;
    }

    void writesWithTheSettingsUnread() {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, table);
        body.replace("LEARNER", QByteArray::number(m_learner));
        QVERIFY(
            exec(m_school.db(), u"UPDATE school_settings SET value = 'Term 3' WHERE key = 'current_term'"_s));
        const QString principal = m_school.token(u"pat"_s, u"Principal"_s);
        const QString before = count(table);
        // The term alone is unreadable: the learner, whose fee lock needs the other settings, reads.
        UnreadableColumn term(m_school.db(), u"school_settings"_s, u"value"_s, u"key = 'current_term'"_s);
        QVERIFY(term.ok());
        const PortalReply got = m_client.send("POST", path, principal, body);
        QVERIFY(term.putBack());
        // A roster files the term in its week's label, not a column: no row of it is stored at all.
        if (table != u"teacher_duties"_s)
            QCOMPARE(rows(u"SELECT DISTINCT term FROM %1 WHERE term = 'Term 1'"_s.arg(table)), QStringList());
        QCOMPARE(count(table), before);
        QCOMPARE(got.status, 500);
        QCOMPARE(got.message(),
                 u"The current term could not be read from the school's settings, so nothing was "
                 "saved. Please try again."_s);
    }

    // With the school's name and term unreadable no reply names a made-up school or term ("Your
    // School", "Term 1"): every route that names the school, the status feed and a sign-in answer
    // 500 with the sentence, a sign-in opens no session and counts nothing; read again, the same
    // requests carry the school's own name and term.
    void noMadeUpSchoolWithTheSettingsUnread_data() {
        QTest::addColumn<QString>("caller"); // a role, "parent", or empty for a sign-in
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("unread");
        const QString shown =
            u"The school's name, term and year could not be read from the school's settings, "
            "so nothing was shown. Please try again."_s;
        const QString signedIn = u"The school's name, term and year could not be read from the school's "
                                 "settings, so nobody was signed in. Please try again."_s;
        const auto row = [](const char *name, const char *caller, const char *method, const char *path,
                            const QByteArray &body, const QString &message) {
            QTest::newRow(name) << QString::fromLatin1(caller) << QByteArray(method)
                                << QString::fromLatin1(path) << body << message
                                << u"key IN ('school_name', 'current_term')"_s;
        };
        row("finance overview", "Principal", "GET", "/api/finance-ops", QByteArray(), shown);
        row("store", "Principal", "GET", "/api/store", QByteArray(), shown);
        row("welfare", "Principal", "GET", "/api/welfare", QByteArray(), shown);
        row("learner list", "Principal", "GET", "/api/students", QByteArray(), shown);
        row("a learner's detail", "Principal", "GET", "/api/student-detail?id=LEARNER", QByteArray(), shown);
        row("a parent's status", "parent", "GET", "/api/status", QByteArray(), shown);
        row("the status feed", "Principal", "GET", "/api/status", QByteArray(),
            u"The school's name could not be read from the school's settings, so nothing was shown. Please "
            "try again."_s);
        row("staff sign-in", "", "POST", "/api/login", staffLogin("pat", "pat-passphrase"), signedIn);
        row("parent sign-in", "", "POST", "/api/login", parentLogin("ADM-001", "0711000001"), signedIn);
        // The name alone unread is as much a failure as all of them.
        QTest::newRow("learner list, the name alone")
            << u"Principal"_s << QByteArray("GET") << u"/api/students"_s << QByteArray() << shown
            << u"key = 'school_name'"_s;
        QTest::newRow("staff sign-in, the name alone")
            << QString() << QByteArray("POST") << u"/api/login"_s << staffLogin("pat", "pat-passphrase")
            << signedIn << u"key = 'school_name'"_s;
    }

    void noMadeUpSchoolWithTheSettingsUnread() {
        QFETCH(QString, caller);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QString, unread);
        path.replace(u"LEARNER"_s, QString::number(m_learner));
        QVERIFY(exec(m_school.db(),
                     u"INSERT INTO school_settings (key, value) VALUES ('school_name', "
                     "'Mlima Academy') ON CONFLICT(key) DO UPDATE SET value = excluded.value"_s));
        QVERIFY(
            exec(m_school.db(), u"UPDATE school_settings SET value = 'Term 3' WHERE key = 'current_term'"_s));
        const QString token = caller.isEmpty() ? QString()
                              : caller == u"parent"_s
                                  ? m_school.token(u"ADM-001"_s, u"Parent:%1"_s.arg(m_learner))
                                  : m_school.token(u"pat"_s, caller);
        const QString entries = count(u"audit_logs"_s);
        PortalReply got;
        {
            UnreadableColumn names(m_school.db(), u"school_settings"_s, u"value"_s, unread);
            QVERIFY(names.ok());
            // Five refused sign-ins lock nobody out: none is counted as a wrong answer.
            for (int i = 0; i < (caller.isEmpty() ? 6 : 1); ++i)
                got = m_client.send(method, path, token, body);
            QVERIFY(names.putBack());
        }
        QCOMPARE(got.status, 500);
        QCOMPARE(got.message(), message);
        for (const char *madeUp : {"Your School", "Registered School", "Term 1", "\"token\""})
            QVERIFY2(!got.body.contains(madeUp), got.body.constData());
        QCOMPARE(count(u"audit_logs"_s), entries);

        const PortalReply read = m_client.send(method, path, token, body);
        QCOMPARE(read.status, 200);
        QCOMPARE(read.json().value("school_name"_L1).toString(), u"Mlima Academy"_s);
        // The feed names the school; every other reply its term too.
        if (path != u"/api/status"_s || caller == u"parent"_s)
            QCOMPARE(read.json().value("current_term"_L1).toString(), u"Term 3"_s);
    }

    // A setting a sign-in needs that could not be read is the school's failure, not a wrong
    // answer and not a reason to make up its value: the Staff Access Code is neither accepted nor
    // replaced by a new one (which would end every phone's session), and without the default
    // staff password no password can be told apart from it. Six tries lock nothing; read again,
    // the same sign-in goes through, with the same code.
    void signInsWithTheirSettingUnread_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("message");
        QTest::newRow("the Staff Access Code")
            << u"lan_pairing_token_check"_s
            << u"The Staff Access Code could not be read from the school's settings, so it could not be "
               "checked. Please try again."_s;
        QTest::newRow("the default staff password")
            << u"default_staff_password"_s << u"The user accounts could not be read. Please try again."_s;
    }
    void signInsWithTheirSettingUnread() {
        QFETCH(QString, setting);
        QFETCH(QString, message);
        DatabaseManager *dbm = DatabaseManager::instance();
        const QString code = SchoolLanServer::instance()->pairingToken().value();
        QVERIFY(dbm->setSecretSetting(u"default_staff_password"_s, u"shuleni2026"_s));
        const QByteArray login = setting == u"lan_pairing_token_check"_s
                                     ? QJsonDocument(QJsonObject{{u"pairing_token"_s, code}}).toJson()
                                     : staffLogin("pat", "pat-passphrase");
        const QStringList stored =
            rows(u"SELECT value FROM school_settings WHERE key LIKE 'lan_pairing_token%' ORDER BY key"_s);
        {
            UnreadableColumn unread(m_school.db(), u"school_settings"_s, u"value"_s,
                                    u"key = '%1'"_s.arg(setting));
            QVERIFY(unread.ok());
            for (int i = 0; i < 6; ++i) {
                const PortalReply got = m_client.send("POST", u"/api/login"_s, QString(), login);
                QCOMPARE(got.status, 500);
                QCOMPARE(got.message(), message);
            }
            QVERIFY(unread.putBack());
        }
        QCOMPARE(
            rows(u"SELECT value FROM school_settings WHERE key LIKE 'lan_pairing_token%' ORDER BY key"_s),
            stored);
        const PortalReply after = m_client.send("POST", u"/api/login"_s, QString(), login);
        QCOMPARE(after.status, 200);
        QVERIFY(after.json().value("ok"_L1).toBool());
        QCOMPARE(SchoolLanServer::instance()->pairingToken().value(), code);
    }

    // A new club and its first member are one write: with the period unread, or the memberships
    // unwritable, the phone is told of the school's failure (500) and no club is left behind to
    // be "already" there on the next try. A project whose period or table fails is the same.
    void clubsAndProjectsFailWhole_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("fault"); // a setting made unreadable, or a table put away
        const QByteArray club = R"({"new_club_name": "Chess Club", "student_id": LEARNER})";
        const QByteArray project =
            R"({"student_id": LEARNER, "subject": "Science", "project_title": "Volcano"})";
        QTest::newRow("a new club, the term unread") << u"/api/clubs/enroll"_s << club << u"current_term"_s;
        QTest::newRow("a new club, the year unread") << u"/api/clubs/enroll"_s << club << u"academic_year"_s;
        QTest::newRow("a new club, memberships unwritable")
            << u"/api/clubs/enroll"_s << club << u"club_memberships"_s;
        QTest::newRow("a project, the term unread") << u"/api/projects"_s << project << u"current_term"_s;
        QTest::newRow("a project, projects unwritable") << u"/api/projects"_s << project << u"cbc_projects"_s;
    }
    void clubsAndProjectsFailWhole() {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, fault);
        body.replace("LEARNER", QByteArray::number(m_learner));
        const QString principal = m_school.token(u"pat"_s, u"Principal"_s);
        const auto stored = [] {
            return QStringList{count(u"cocurricular_clubs"_s), count(u"club_memberships"_s),
                               count(u"cbc_projects"_s)};
        };
        const QStringList before = stored();
        PortalReply got;
        if (fault != u"current_term"_s && fault != u"academic_year"_s) {
            QVERIFY(exec(m_school.db(), u"ALTER TABLE %1 RENAME TO away"_s.arg(fault)));
            got = m_client.send("POST", path, principal, body);
            QVERIFY(exec(m_school.db(), u"ALTER TABLE away RENAME TO %1"_s.arg(fault)));
        } else {
            UnreadableColumn setting(m_school.db(), u"school_settings"_s, u"value"_s,
                                     u"key = '%1'"_s.arg(fault));
            QVERIFY(setting.ok());
            got = m_client.send("POST", path, principal, body);
            QVERIFY(setting.putBack());
        }
        QCOMPARE(got.status, 500);
        QCOMPARE(got.json().value("ok"_L1).toBool(true), false);
        QVERIFY2(!got.message().contains(u"Unable to"_s), qPrintable(got.message()));
        QCOMPARE(stored(), before);
        // The fault passed, the same request goes through: nothing of the failed one is in its way.
        QCOMPARE(m_client.send("POST", path, principal, body).status, 200);
    }

    // A punch whose commit the database refuses is not recorded: no mark, no log row, and the
    // phone is told so, as when the lock could not be taken.
    void punchWhoseCommitIsRefused() {
        WriteObstacle gate(u"commit"_s, m_school.path(), m_school.db(), u"biometric_punch_logs"_s);
        QVERIFY(gate.ok());
        const PortalReply got =
            m_client.send("POST", u"/api/attendance-punch?code=ADM-001&mode=FINGERPRINT"_s,
                          m_school.token(u"pat"_s, u"Principal"_s));
        QVERIFY(gate.lift());
        QCOMPARE(count(u"attendance"_s), u"0"_s);
        QCOMPARE(count(u"biometric_punch_logs"_s), u"0"_s);
        QCOMPARE(got.status, 500);
        QCOMPARE(got.message(),
                 u"Punch not recorded for Learner ADM-001 (ADM-001): neither the attendance mark nor the "
                 "punch log was written (the school's records could not be read or updated). Please try "
                 "again."_s);
    }

    // A rotation that cannot be written leaves the earlier roster, its five rows and no more,
    // and says so: under another program's lock, or when the commit itself is refused.
    void dutyRotationFailureKeepsTheEarlierRoster_data() {
        addTextCases(
            {"fault", "reason"},
            {{"write lock held elsewhere", {u"lock"_s, u"the database was busy"_s}},
             {"the commit refused", {u"commit"_s, u"the school's records could not be read or updated"_s}}});
    }

    void dutyRotationFailureKeepsTheEarlierRoster() {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        QVERIFY(addStaffRow({.staffNo = u"T-02"_s, .name = u"Otieno Baraka"_s}) > 0);
        const QString principal = m_school.token(u"pat"_s, u"Principal"_s);
        const PortalReply first = m_client.send("POST", u"/api/generate-duties"_s, principal);
        QCOMPARE(first.status, 200);
        const QStringList before = rows(u"SELECT * FROM teacher_duties ORDER BY id"_s);
        QCOMPARE(before.size(), 5);
        const PortalReply got = sendObstructed(fault, QString(), u"/api/generate-duties"_s, principal);
        QCOMPARE(rows(u"SELECT * FROM teacher_duties ORDER BY id"_s), before);
        QCOMPARE(got.status, 500);
        QCOMPARE(got.json().value("ok"_L1).toBool(), false);
        QCOMPARE(
            got.message(),
            u"The duty roster could not be rotated (%1); the earlier roster is unchanged."_s.arg(reason));
    }

    // Only the detail's ledger unreadable, the learner and the balance still read: the route
    // answers 500 with the sentence, never the learner with no payments.
    void detailWithItsLedgerUnread() {
        QVERIFY(
            exec(m_school.db(), u"INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, "
                                "payment_method, reference_code, amount, term, academic_year, tx_date, "
                                "recorded_by) VALUES ('RCT-1', %1, 'PAYMENT', 'Tuition', 'Cash', '', 1500, "
                                "'Term 1', '2026', '2026-03-02', 'pat')"_s.arg(m_learner)));
        const QString principal = m_school.token(u"pat"_s, u"Principal"_s);
        UnreadableColumn receipts(m_school.db(), u"fee_transactions"_s, u"receipt_no"_s);
        QVERIFY(receipts.ok());
        const PortalReply learners = m_client.send("GET", u"/api/students"_s, principal);
        const PortalReply got =
            m_client.send("GET", u"/api/student-detail?id=%1"_s.arg(m_learner), principal);
        QVERIFY(receipts.putBack());
        QCOMPARE(learners.status, 200);
        QCOMPARE(got.status, 500);
        QCOMPARE(got.body, kUnread);
    }

private:
    // A POST that meets the fault: another program holding the write lock ("lock"), the
    // commit refused ("commit", at the audit entry every such write makes), or the trigger,
    // refusing as a full or failing disk would. The fixture's failure is the reply's body.
    PortalReply sendObstructed(const QString &fault, const QString &trigger, const QString &path,
                               const QString &token, const QByteArray &body = QByteArray()) {
        if (fault == u"commit"_s) {
            WriteObstacle gate(fault, m_school.path(), m_school.db());
            if (!gate.ok()) return {0, {}, "gate not made"};
            const PortalReply got = m_client.send("POST", path, token, body);
            return gate.lift() ? got : PortalReply{0, {}, "gate not lifted"};
        }
        if (fault != u"lock"_s) {
            if (!exec(m_school.db(), trigger)) return {0, {}, "trigger not made"};
            return m_client.send("POST", path, token, body);
        }
        WriteObstacle lock(u"lock"_s, m_school.path(), m_school.db());
        if (!lock.ok()) return {0, {}, "lock not taken"};
        const PortalReply got = m_client.send("POST", path, token, body);
        return lock.lift() ? got : PortalReply{0, {}, "lock not lifted"};
    }

    PortalRouteSchool m_school;
    PortalClient m_client;
    int m_learner = 0;
};

QTEST_GUILESS_MAIN(PortalFailuresTest)
#include "tst_portal_failures.moc"
