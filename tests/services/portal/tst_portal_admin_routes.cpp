// The portal's finance, store and welfare routes through a real HTTP client on loopback: the
// digest and the guardian text against fake providers, the terminal sync against a fake
// terminal, the rows each write leaves, the role gates and who every write names.

#include "core/dashboards/DashboardSummary.h"
#include "core/database/DatabaseManager.h"
#include "core/finance/ExpenseRecords.h"
#include "core/finance/FinanceRecords.h"
#include "core/security/AccessPolicy.h"
#include "core/store/StoreRecords.h"
#include "core/util/Clock.h"
#include "core/welfare/WelfareRecords.h"
#include "devices/FakeTerminal.h"
#include "services/messaging/CommunicationGatewayManager.h"
#include "services/messaging/DeliveryFixture.h"
#include "services/portal/LanRoutes.h"
#include "services/portal/PortalRouteSchool.h"
#include "services/portal/SchoolLanServer.h"
#include "services/timetable/TimetableFixture.h"
#include "support/PortalClient.h"
#include "support/PortalFixtures.h"
#include "support/QueryPlans.h"
#include "support/SilentPeer.h"
#include "support/TestDatabase.h"
#include "support/UnreadableColumn.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// The dates and numbers expected below follow from this moment: vouchers dated 2026-03-02,
// receipts numbered within 2026, and terminal punches at 07:10 and 07:20 that are already past at
// 07:30.
const QDateTime kMorning(QDate(2026, 3, 2), QTime(7, 30));

using Reply = PortalReply;

// Reads on the desktop's own connection. A select of several columns comes back as one text a row
// with "|" between the values, which is how the expected rows below are written. As a free
// function it can be used from lambdas that capture nothing.
QStringList rows(const QString &sql) {
    return queryRows(DatabaseManager::instance()->database(), sql);
}

// Changes to the school file, by this thread's connection or any other (the portal answers on
// connections of its own).
QString fileChanges() {
    // total_changes counts the rows this connection has changed and data_version moves when
    // another connection commits. Equal texts before and after a request therefore mean that
    // neither side wrote, and a change by either makes them differ.
    return rows(u"SELECT total_changes() || '/' || data_version FROM pragma_data_version"_s).value(0);
}

// The name is pasted into the statement, as a table cannot be a bound value; the callers pass
// names written in this file.
QString count(const QString &table) {
    return rows(u"SELECT COUNT(*) FROM "_s + table).value(0);
}

// Replies are compared byte for byte, so the order of members counts. The gates' refusals put ok
// first, whereas those built from a QJsonObject, such as the sandbox refusal below, come out
// sorted with message first.
const QByteArray kFinance = R"({"ok":false,"message":"Principal or Bursar access required."})";
const QByteArray kStore = R"({"ok":false,"message":"Storekeeper, Bursar, or Principal access required."})";

} // namespace

// The server is started once and shared, while init gives each data row a new school, a fake
// message provider and the accounts. Tests post through m_client as one of those accounts and then
// look in up to four places: the reply, the tables, the notice the server emits to the desktop,
// and the requests the fake provider recorded.
class PortalAdminRoutesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_school.listen()); }

    // The order matters: settings can be stored only in an open school, and the fake provider has
    // to be listening before its port can be handed to LoopbackProviders. The gateways then get
    // their keys, without which messages would be queued and not sent.
    void init() {
        QVERIFY(m_school.open(kMorning));
        m_provider = std::make_unique<LoopbackHttpPeer>();
        QVERIFY(m_provider->listen());
        m_providers = std::make_unique<LoopbackProviders>(m_provider->port());
        QVERIFY(useKeyedMspaceGateways());
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_phone"_s, u"0712345678"_s));
        // The two learners differ in one thing: ADM-001 has a guardian's phone and ADM-002 has
        // none. The sickbay rows use that to tell a text sent from one that had nowhere to go.
        m_learnerA = addPortalLearner(m_school.db(), u"ADM-001"_s, u"Grade 5"_s, u"East"_s, u"0711000001"_s);
        m_learnerB = addPortalLearner(m_school.db(), u"ADM-002"_s, u"Grade 5"_s, u"East"_s, QString());
        QVERIFY(m_learnerA > 0 && m_learnerB > 0);
        // Maths and Science are the subjects that the assessment and project bodies below name.
        // Marks go only under subjects the school holds, so a row with another subject has to add
        // it first.
        QVERIFY(holdSchoolSubjects(m_school.db(), {u"Maths"_s, u"Science"_s}));
        for (const auto &[user, role] :
             {std::pair{"pat", "Principal"}, std::pair{"bea", "Bursar"}, std::pair{"tina", "Teacher"},
              std::pair{"sam", "Head Storekeeper"}, std::pair{"nia", "School Nurse"}})
            QCOMPARE(addPortalAccount(m_school.db(), QString::fromLatin1(user), QString::fromLatin1(role)),
                     QString());
    }

    // Undone in the reverse order of init: the redirection goes before the peer whose port it
    // holds, and the school is closed last. Qt Test calls this after a failed row too.
    void cleanup() {
        m_providers.reset();
        m_provider.reset();
        m_school.close();
    }

    void cleanupTestCase() { m_school.close(); }

    // --- gates

    void routeGates_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("refusal"); // empty: the gate lets the caller through
        const QByteArray insufficient = R"({"ok":false,"message":"Insufficient permissions."})";
        // The letter is a short name for the route, used by the role table below: a role's string
        // lists the letters of the routes that let it through. Letters must stay unique, or two
        // routes would share one expectation.
        struct Route {
            char letter;
            const char *method;
            const char *path;
            QByteArray refusal;
        };
        // The refusals differ in wording from route to route, so each is written out whole.
        // Finance, store and welfare each have a gate of their own, and bill-transport, though a
        // welfare path, answers with the finance refusal.
        const Route routes[] = {
            {'G', "POST", "/api/send-digest",
             R"({"ok":false,"message":"Principal authorization required."})"},
            {'Z', "POST", "/api/sync-zkteco", R"({"ok":false,"message":"Insufficient role permissions."})"},
            {'F', "GET", "/api/finance-ops", kFinance},
            {'E', "POST", "/api/record-expense", kFinance},
            {'B', "POST", "/api/record-bursary-or-credit", kFinance},
            {'S', "GET", "/api/store", kStore},
            {'I', "POST", "/api/store/item", kStore},
            {'X', "POST", "/api/store/tx", kStore},
            {'W', "GET", "/api/welfare", R"({"ok":false,"message":"Staff welfare access required."})"},
            {'H', "POST", "/api/welfare/house-points", insufficient},
            {'K', "POST", "/api/welfare/sickbay", insufficient},
            {'D', "POST", "/api/welfare/discipline", insufficient},
            {'U', "POST", "/api/welfare/discipline-status", insufficient},
            {'T', "POST", "/api/welfare/bill-transport", kFinance}};
        // Roles are matched exactly, apart from a few words in any case; store-only roles
        // reach no finance route.
        const std::pair<const char *, const char *> roles[] = {{"Principal", "GZFEBSIXWHKDUT"},
                                                               {"Academic Dean", "GZFEBSIXWHKDUT"},
                                                               {"lan_paired_admin", "GZFEBSIXWHKDUT"},
                                                               {"principal", ""},
                                                               {"Bursar", "FEBSIXWHKDUT"},
                                                               {"Accountant", "FEBSIXWHKDUT"},
                                                               {"Teacher", "ZWHKDU"},
                                                               {"Secretary", "ZWHKDU"},
                                                               {"Boarding Matron", "ZWHKDU"},
                                                               {"Clerk", "WHKDU"},
                                                               {"School Nurse", "WHKDU"},
                                                               {"transport officer", "WHKDU"},
                                                               {"Head Storekeeper", "SIX"},
                                                               {"kitchen clerk", "SIX"},
                                                               {"Parent:1", ""}};
        // Crosses 15 roles with 14 routes into 210 rows. Head Storekeeper has "SIX", for example,
        // so its row for GET /api/store expects no refusal, while its row for GET /api/finance-ops
        // expects the finance text. A new route or role brings in its whole line of combinations.
        for (const auto &[role, passes] : roles)
            for (const Route &route : routes)
                QTest::addRow("%s %s", role, route.path)
                    << QString::fromLatin1(role) << QByteArray(route.method)
                    << QString::fromLatin1(route.path)
                    << (QByteArray(passes).contains(route.letter) ? QByteArray() : route.refusal);
    }

    void routeGates() {
        QFETCH(QString, role);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, refusal);
        QString user = u"caller"_s;
        // The 1 in the table stands for some learner. It is replaced with the id that init really
        // got, and the user becomes the learner's admission number. Neither this caller nor the
        // paired admin gets an account made for it.
        if (role.startsWith("Parent:"_L1)) {
            user = u"ADM-001"_s;
            role = u"Parent:%1"_s.arg(m_learnerA);
        } else if (role == "lan_paired_admin"_L1) {
            // The pairing is known by its user name while its token carries the role Principal, so
            // the name in the table moves to the user and the role is replaced.
            user = role;
            role = u"Principal"_s;
        } else {
            QCOMPARE(addPortalAccount(m_school.db(), user, role), QString());
        }
        // With no phone the digest sends nothing: the gate is all this looks at.
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_phone"_s, u""_s));
        // UNION ALL keeps three rows even when two counts are equal. A plain UNION would merge
        // them, and a change in one table could then hide behind another.
        const QString written = u"SELECT COUNT(*) FROM fee_transactions UNION ALL SELECT COUNT(*) FROM "
                                "school_expenses UNION ALL SELECT COUNT(*) FROM audit_logs"_s;
        const QStringList before = rows(written);
        // The empty object is enough to reach the gate. A caller who gets past it meets the
        // route's own checks on a body without members, and that answer is not what these rows
        // judge.
        PortalRouteSchool::checkGate(m_client.send(method, path, m_school.token(user, role), "{}"), refusal);
        // A failed check inside checkGate returns from that helper alone, so the failure has to be
        // asked for here before going on.
        if (QTest::currentTestFailed()) return;
        // A refused request writes nothing.
        if (!refusal.isEmpty()) QCOMPARE(rows(written), before);
    }

    // Each path exists under the other method. A principal's token is used so that the role gates
    // cannot be what answers, and the expected reply is the 404 given for an unknown endpoint, not
    // one about the method.
    void otherMethodsAreUnknown() {
        const QString principal = m_school.token(u"pat"_s, u"Principal"_s);
        for (const auto &[method, path] :
             {std::pair{"GET", "/api/record-expense"}, std::pair{"POST", "/api/finance-ops"},
              std::pair{"GET", "/api/send-digest"}, std::pair{"POST", "/api/store"},
              std::pair{"GET", "/api/store/tx"}, std::pair{"POST", "/api/welfare"},
              std::pair{"GET", "/api/welfare/bill-transport"}}) {
            const Reply got = m_client.send(method, QString::fromLatin1(path), principal, "{}");
            QCOMPARE(got.status, 404);
            QCOMPARE(got.body, QByteArray(R"({"ok":false,"message":"Endpoint not found."})"));
        }
    }

    // Every route that changes data, named here rather than read from the route table, so a
    // route marked wrongly there is caught: while a consultant sandbox is open, each answers
    // 403 to a principal and writes nothing.
    void sandboxRefusesEveryChange_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        const std::pair<const char *, const char *> changing[] = {
            {"POST", "/api/send-digest"},
            {"POST", "/api/sync-zkteco"},
            {"POST", "/api/record-expense"},
            {"POST", "/api/record-bursary-or-credit"},
            {"POST", "/api/store/item"},
            {"POST", "/api/store/tx"},
            {"POST", "/api/welfare/house-points"},
            {"POST", "/api/welfare/sickbay"},
            {"POST", "/api/welfare/discipline"},
            {"POST", "/api/welfare/discipline-status"},
            {"POST", "/api/welfare/bill-transport"},
            {"GET", "/api/hardware"}, // the list is read by a scan that stores what it finds
            {"POST", "/api/hardware/scan"},
            {"POST", "/api/generate-duties"},
            {"POST", "/api/mark-attendance"},
            {"POST", "/api/mark-gate-return"},
            {"POST", "/api/attendance-punch"},
            {"POST", "/api/generate-timetable"},
            {"POST", "/api/projects"},
            {"POST", "/api/clubs/enroll"},
            {"POST", "/api/assets"},
            {"POST", "/api/pocket-money/tx"},
            {"POST", "/api/record-assessment"}};
        // Method and path together, since a path alone does not identify a route: the same address
        // can be known under one method and not under another.
        QStringList named;
        for (const auto &[method, path] : changing) {
            QTest::addRow("%s %s", method, path) << QByteArray(method) << QString::fromLatin1(path);
            named << QString::fromLatin1(method) + u' ' + QString::fromLatin1(path);
        }
        // A route added to the table as changing data is added here too.
        for (const LanRoute &route : lanRoutes())
            if (route.changesData)
                QVERIFY2(named.contains(QString::fromLatin1(route.method) + u' ' +
                                        QString::fromLatin1(route.path)),
                         route.path);
    }

    void sandboxRefusesEveryChange() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        // A misspelt row stops here. Without this look-up it would fail later on its status, which
        // would read as a fault of the sandbox rule.
        QVERIFY(findLanRoute(path, QString::fromLatin1(method)));
        const QString principal = m_school.token(u"pat"_s, u"Principal"_s);
        // SQLite keeps in sqlite_sequence the highest id it has handed out for each AUTOINCREMENT
        // table. A row added to one of those moves its number, and deleting the row does not move
        // it back, so an insert that was undone by a later delete would still show.
        const QString written = u"SELECT group_concat(name || ':' || seq) FROM sqlite_sequence"_s;
        const QStringList before = rows(written);
        // The desktop is put in the state it has while a sandbox is open, with a path beside the
        // current file standing for the school's own database.
        DatabaseManager::instance()->setSandboxState(
            QFileInfo(DatabaseManager::instance()->databasePath()).absolutePath() + u"/primary.sqlite3"_s,
            u"Client School (client.qlabackup)"_s);
        const Reply got = m_client.send(method, path, principal, "{}");
        // Lifted before the comparisons, because a failing one returns at once and would leave the
        // sandbox in force for the rows that follow.
        DatabaseManager::instance()->setSandboxState(QString(), QString());
        QCOMPARE(got.status, 403);
        QCOMPARE(got.body,
                 QByteArray(R"({"message":"Portal changes are paused while a consultant sandbox is )"
                            R"(open.","ok":false})"));
        QCOMPARE(rows(written), before);
    }

    // --- one press, one post

    // Every writing route, pressed once and arriving three times (a double tap, a retry after a
    // lost answer, from another connection, the id in the header or the body): the repeats get
    // the first answer and store, send or ask nothing again. The day's routes are pressed so in
    // test_portal_day_routes.
    void pressPostsOnce_data() {
        QTest::addColumn<QString>("path");
        // %A a learner, %I a store item, %H a house, %C a case, %R a route, %K a club
        QTest::addColumn<QByteArray>("body");
        // Some paths stand here twice because the body decides which write happens: a bursary or a
        // credit note, joining a club that exists or founding a new one. Each has to hold to its
        // first answer by itself.
        const std::pair<const char *, const char *> presses[] = {
            {"/api/send-digest", ""},
            {"/api/sync-zkteco", ""},
            {"/api/record-expense", R"({"amount":120,"payee":"Maji Water"})"},
            {"/api/record-bursary-or-credit", R"({"mode":"bursary","student_id":%A,"amount":2500})"},
            {"/api/record-bursary-or-credit", R"({"mode":"credit","student_id":%A,"amount":300})"},
            {"/api/store/item", R"({"item_name":"Soap","quantity_in_stock":12})"},
            {"/api/store/tx", R"({"item_id":%I,"tx_type":"IN_RESTOCK","quantity":5})"},
            {"/api/welfare/house-points", R"({"dorm_id":%H,"delta_points":5})"},
            {"/api/welfare/sickbay", R"({"student_id":%A,"symptoms":"Fever","notify_parent":true})"},
            {"/api/welfare/discipline", R"({"student_id":%A,"description":"Late"})"},
            {"/api/welfare/discipline-status", R"({"case_id":%C,"status":"Resolved"})"},
            {"/api/welfare/bill-transport", R"({"route_id":%R})"},
            {"/api/projects",
             R"({"student_id":%A,"subject":"Science","project_title":"Volcano","score":10})"},
            {"/api/clubs/enroll", R"({"club_id":%K,"student_id":%A})"},
            {"/api/clubs/enroll", R"({"new_club_name":"Drama","student_id":%A})"},
            {"/api/assets", R"({"asset_name":"Bus","purchase_value":100})"},
            {"/api/pocket-money/tx", R"({"student_id":%A,"amount":50,"tx_type":"DEPOSIT"})"},
            {"/api/record-assessment", R"({"student_id":%A,"subject":"Maths","score":50})"}};
        // Starts with the routes that the other test presses, so that the check at the end accepts
        // them. Paths from the table above are added as their rows are made.
        QStringList pressed{u"GET /api/hardware"_s,         u"POST /api/hardware/scan"_s,
                            u"POST /api/generate-duties"_s, u"POST /api/generate-timetable"_s,
                            u"POST /api/mark-attendance"_s, u"POST /api/mark-gate-return"_s,
                            u"POST /api/attendance-punch"_s};
        // The body is part of the row's name, since the path alone would give two rows the same
        // one.
        for (const auto &[path, body] : presses) {
            QTest::addRow("%s %s", path, body) << QString::fromLatin1(path) << QByteArray(body);
            pressed << u"POST "_s + QString::fromLatin1(path);
        }
        // A route added to the table as changing data is pressed here, or with the day's routes.
        for (const LanRoute &route : lanRoutes())
            if (route.changesData)
                QVERIFY2(pressed.contains(QString::fromLatin1(route.method) + u' ' +
                                          QString::fromLatin1(route.path)),
                         route.path);
    }

    void pressPostsOnce() {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        seedRegisters();
        // Command 13 is answered with one punch of ADM-001 and whatever else is asked with a bare
        // reply, which is enough for a sync to run to its end. The terminal is set up for each
        // row, though sync-zkteco is the path that needs it.
        FakeTerminal terminal([](const TerminalRequest &r) -> QList<QByteArray> {
            if (r.command == 13) return {reply(2000, 7, r, "ADM-001|FINGERPRINT|2026-03-02T07:10:00")};
            return {reply(2000, 7, r)};
        });
        DatabaseManager *db = DatabaseManager::instance();
        // Host and port go in as settings, because that is where the sync looks for its device.
        // The port is whichever one the fake was given, so nothing here depends on a free fixed
        // port.
        QVERIFY(db->setSetting(u"biometric_terminal_host"_s, u"127.0.0.1"_s));
        QVERIFY(db->setSetting(u"biometric_terminal_port"_s, QString::number(terminal.port())));
        body = filled(body);
        // Describes what has left the building so far. It is handed over as a function and reads
        // the counters anew at each call, so a repeat that stored nothing but sent a second
        // message or asked the terminal again still shows.
        const auto outside = [&] {
            return u"messages sent: %1, terminal asked: %2"_s.arg(m_provider->requests().size())
                .arg(terminal.requests().size());
        };
        // Comes back as a text of what went wrong, empty when nothing did, so a failure prints the
        // findings themselves.
        const QString findings = m_school.pressArrivingThriceFindings(
            m_client, "POST", path, m_school.token(u"pat"_s, u"Principal"_s), body, outside);
        QVERIFY2(findings.isEmpty(), qPrintable(findings));
    }

    // --- the digest

    void sendDigest_data() {
        QTest::addColumn<QString>("phone"); // the school phone; empty: none configured
        QTest::addColumn<int>("provider");  // 0 answers, 1 answers 500, 2 hangs, 3 closes mid-reply
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("requests"); // what the provider fake recorded
        QTest::addColumn<bool>("ledgerUnread");
        const QString failed = u"Digest dispatch failed or gateway credentials needed."_s;
        // Two requests for one digest: it goes out once by WhatsApp and once by SMS, as the
        // messages logged in digestThatStoredIsOnePress show.
        QTest::newRow("sent") << u"0712345678"_s << 0 << true
                              << u"Daily Executive Operations Digest sent to Admin phone."_s << 2 << false;
        QTest::newRow("no phone") << QString() << 0 << false << adminPhoneUnconfiguredText() << 0 << false;
        QTest::newRow("provider fails") << u"0712345678"_s << 1 << false << failed << 2 << false;
        // Zero requests although the digest was tried: sendDigest points the gateways at a silent
        // peer for this row, so the recording fake is not the one that is called.
        QTest::newRow("provider hangs") << u"0712345678"_s << 2 << false << failed << 0 << false;
        QTest::newRow("provider closes mid-reply") << u"0712345678"_s << 3 << false << failed << 2 << false;
        // No digest of fees it could not read: nothing composed, sent or on record.
        QTest::newRow("ledger unread")
            << u"0712345678"_s << 0 << false << digestTotalsUnreadText() << 0 << true;
    }

    void sendDigest() {
        QFETCH(QString, phone);
        QFETCH(int, provider);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(int, requests);
        QFETCH(bool, ledgerUnread);
        // A null text marks the row without a phone. It is stored as an empty one, which replaces
        // the number that init had set.
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_phone"_s, phone.isNull() ? u""_s : phone));
        // Renaming the table makes the reads of it fail as a damaged file would. Nothing renames
        // it back, as the next row opens a school of its own.
        if (ledgerUnread) QVERIFY(exec(m_school.db(), u"ALTER TABLE fee_transactions RENAME TO away"_s));
        LoopbackHttpPeer::Reply answer;
        // A provider that answers, but with an error, is told apart from one that breaks off: here
        // a whole reply with status 500, below the start of a JSON text, 4096 bytes of padding and
        // a reset in the middle of the body.
        if (provider == 1) answer.status = 500, answer.reason = "Internal Server Error";
        if (provider == 3)
            answer.body = "{\"status\":", answer.paddingBytes = 4096, answer.resetMidBody = true;
        m_provider->setReply(answer);
        SilentPeer silent;
        std::unique_ptr<LoopbackProviders> hanging;
        // The first redirection is dropped before the second is made, so the two do not overlap.
        // Because hanging is declared after silent, it is also destroyed first and does not
        // outlive the port it points to.
        if (provider == 2) {
            QVERIFY(silent.ok());
            m_providers.reset();
            hanging = std::make_unique<LoopbackProviders>(silent.port());
        }
        // Every wait on the provider ends at its one deadline.
        const ShortLimit limit(&GatewayTimeLimits::providerReplyMs, 1500);
        QSignalSpy notices(m_school.server(), &SchoolLanServer::lanActionExecuted);
        const Reply got =
            m_client.send("POST", u"/api/send-digest"_s, m_school.token(u"pat"_s, u"Principal"_s));
        // Status 200 even when nothing was sent: the request itself was good, and whether the
        // digest went out is told by ok and message in the body.
        QCOMPARE(got.status, 200);
        const QJsonObject reply = got.json();
        QCOMPARE(reply.keys(), QStringList({u"message"_s, u"ok"_s, u"summary"_s}));
        QCOMPARE(reply.value("ok"_L1).toBool(), ok);
        QCOMPARE(reply.value("message"_L1).toString(), message);
        const QString summary = reply.value("summary"_L1).toString();
        // The digest's text comes back even when no phone is set or the provider fails, so the
        // caller can still read it. It is empty in one case, when the fees behind it could not be
        // read.
        QVERIFY2(ledgerUnread ? summary.isEmpty() : summary.contains(u"Daily Executive Operations Digest"_s),
                 qPrintable(summary));
        QCOMPARE(m_provider->requests().size(), requests);
        for (const LoopbackHttpPeer::Request &request : m_provider->requests())
            QVERIFY(QString::fromUtf8(request.body).contains(u"0712345678"_s));
        // Only a digest that went out is announced.
        QCOMPARE(notices.count(), ok ? 1 : 0);
        if (ok) QCOMPARE(notices.first().first().toString(), u"Executive Operations Digest sent by pat"_s);
        // The audit entry names pat also when the provider failed, since the digest was composed
        // and tried. Without a phone, or with the ledger unread, it did not get that far and there
        // is none.
        QCOMPARE(rows(u"SELECT actor FROM audit_logs WHERE action = 'EXECUTIVE_DIGEST_DISPATCHED'"_s),
                 phone.isEmpty() || ledgerUnread ? QStringList() : QStringList(u"pat"_s));
        // The request was served in pat's name, and the person signed in at the desktop has to be
        // the same afterwards.
        QCOMPARE(DatabaseManager::instance()->currentUser().username, u"desk"_s);
    }

    // A digest whose press stored something (messages queued for want of a gateway, or logged as
    // failed) says what it did, and keeps its answer though it is not ok: the press sent again
    // gets it and queues or sends nothing more.
    void digestThatStoredIsOnePress_data() {
        QTest::addColumn<bool>("gateways");
        QTest::addColumn<QString>("message");
        // The order is that of the log: WhatsApp first, then SMS. Both channels are tried even
        // though the first has already been queued or has failed.
        QTest::addColumn<QStringList>("logged"); // channel and status of each message logged
        QTest::addColumn<QString>("entry");
        QTest::newRow("no gateway configured")
            << false
            << u"Digest not sent: no SMS or WhatsApp gateway is configured, so it was queued in the message "
               "log until one is configured in Settings -> Gateways."_s
            << QStringList{u"WHATSAPP|QUEUED_AWAITING_CONFIG"_s, u"SMS|QUEUED_AWAITING_CONFIG"_s}
            << u"EXECUTIVE_DIGEST_QUEUED"_s;
        QTest::newRow("provider fails")
            << true << u"Digest dispatch failed or gateway credentials needed."_s
            << QStringList{u"WHATSAPP|FAILED"_s, u"SMS|FAILED"_s} << u"EXECUTIVE_DIGEST_DISPATCHED"_s;
    }

    void digestThatStoredIsOnePress() {
        QFETCH(bool, gateways);
        QFETCH(QString, message);
        QFETCH(QStringList, logged);
        QFETCH(QString, entry);
        // Starts from the keyed settings made by init and clears both keys for the row without a
        // gateway. One key left in place would leave that channel configured, and its message
        // would not be queued.
        GatewayConfig config = CommunicationGatewayManager::instance()->config();
        if (!gateways) config.sms_api_key.clear(), config.whatsapp_api_key.clear();
        QVERIFY(CommunicationGatewayManager::instance()->setConfig(config));
        m_provider->setReply(LoopbackHttpPeer::Reply{500, "Internal Server Error", {}, {}});
        const QString token = m_school.token(u"pat"_s, u"Principal"_s);
        // The last argument is the press's id. It is what ties the second request to the first:
        // without it, two digests asked for in a row would be two presses.
        const Reply first = m_client.send("POST", u"/api/send-digest"_s, token, {}, "digest-1");
        QCOMPARE(first.status, 200);
        // The default of true matters: a reply without the member would read as true and fail
        // here, where a plain toBool would let it pass as false.
        QCOMPARE(first.json().value("ok"_L1).toBool(true), false);
        QCOMPARE(first.message(), message);
        QCOMPARE(rows(u"SELECT channel || '|' || status FROM parent_notices ORDER BY id"_s), logged);
        // The pattern takes in both the queued and the dispatched entry, so the comparison also
        // shows that the other one was not written.
        QCOMPARE(rows(u"SELECT action FROM audit_logs WHERE action LIKE 'EXECUTIVE_DIGEST_%'"_s),
                 QStringList(entry));
        // Baselines are taken after the first press. The repeat has to return the same bytes,
        // leave the records as they are and send the provider nothing, though the first answer
        // said ok was false.
        const QString stored = m_school.schoolRecords();
        const qsizetype asked = m_provider->requests().size();
        const Reply again = m_client.send("POST", u"/api/send-digest"_s, token, {}, "digest-1");
        QCOMPARE(again.body, first.body);
        QCOMPARE(m_school.schoolRecords(), stored);
        QCOMPARE(m_provider->requests().size(), asked);
    }

    // While the digest waits on a slow provider, other phones and the desktop go on; every
    // write names whoever made it.
    void digestWaitServesOthers() {
        // Five seconds is ample for the other requests to be started and answered while the digest
        // is still out. The order of finishing is what the test judges, not the time taken.
        LoopbackHttpPeer::Reply slow;
        slow.delayMs = 5000;
        m_provider->scriptReplies({slow});
        QStringList finished;
        std::unique_ptr<QNetworkReply> digest(
            m_client.start("POST", u"/api/send-digest"_s, m_school.token(u"pat"_s, u"Principal"_s)));
        // The names are collected as replies finish, so the list is the order of completion. The
        // reply is its own context, which drops the connection when it is destroyed.
        QObject::connect(digest.get(), &QNetworkReply::finished, digest.get(),
                         [&finished] { finished << u"digest"_s; });
        // The test's own waits run inside the server's wait too, so the others start from a timer
        // that fires there, once the digest's first request is with the provider.
        std::unique_ptr<QNetworkReply> status, mark, expense;
        // Minus one means that the moment did not come. A count of 0 or 1 would otherwise not tell
        // a timer that fired early from one that did not fire.
        int waitingAtStart = -1, waitingAtDesk = -1;
        // Asks every 5 ms whether the fake has seen a request. The timeout handler returns until
        // it has, then stops the timer, so the block below it runs once.
        QTimer withProvider;
        withProvider.setInterval(5);
        QObject::connect(&withProvider, &QTimer::timeout, [&] {
            if (m_provider->requests().isEmpty()) return;
            withProvider.stop();
            waitingAtStart = int(m_provider->requests().size());
            // Three callers with three roles, a read and two writes. Each write later has to carry
            // its own caller's name although pat's digest is unfinished underneath.
            status.reset(m_client.start("GET", u"/api/status"_s, m_school.token(u"tina"_s, u"Teacher"_s)));
            mark.reset(m_client.start(
                "POST", u"/api/mark-attendance"_s, m_school.token(u"pat"_s, u"Principal"_s),
                "{\"student_id\":" + QByteArray::number(m_learnerA) + ",\"status\":\"Late\"}"));
            expense.reset(m_client.start("POST", u"/api/record-expense"_s,
                                         m_school.token(u"bea"_s, u"Bursar"_s),
                                         R"({"amount":120,"payee":"Maji Water"})"));
            for (auto *reply : {status.get(), mark.get(), expense.get()})
                QObject::connect(reply, &QNetworkReply::finished, reply,
                                 [&finished] { finished << u"other"_s; });
            // The desktop's own click lands in the same wait.
            QTimer::singleShot(0, [&] {
                waitingAtDesk = int(m_provider->requests().size());
                DatabaseManager::instance()->logAudit(u"DESK_NOTE"_s, u"typed at the desk"_s);
            });
        });
        withProvider.start();

        // The ceiling lies far above the provider's delay of 5 seconds, so a slow machine does not
        // fail the test, while a server that hangs does.
        QVERIFY(QTest::qWaitFor([&] { return digest->isFinished(); }, 30000));
        // Compares the whole list: three others, then the digest. If the requests had queued
        // behind the digest, its name would not be last.
        QCOMPARE(finished, QStringList({u"other"_s, u"other"_s, u"other"_s, u"digest"_s}));
        // Both came while the first request of the digest was with the provider.
        QCOMPARE(waitingAtStart, 1);
        QCOMPARE(waitingAtDesk, 1);
        const Reply statusReply = PortalClient::finished(status.get());
        QCOMPARE(statusReply.status, 200);
        QVERIFY(statusReply.json().contains("server_time"_L1));
        const Reply marked = PortalClient::finished(mark.get());
        QCOMPARE(marked.status, 200);
        QCOMPARE(marked.json().value("updated"_L1).toInt(), 1);
        QCOMPARE(rows(u"SELECT status FROM attendance"_s), QStringList(u"Late"_s));
        QCOMPARE(PortalClient::finished(expense.get()).status, 200);
        QCOMPARE(PortalClient::finished(digest.get()).json().value("ok"_L1).toBool(), true);
        // Sorted by action, so the three come back in the order of the alphabet and not of time:
        // DESK_NOTE, then EXECUTIVE, then EXPENSE, as "EXE" sorts before "EXP".
        QCOMPARE(rows(u"SELECT action || '|' || actor FROM audit_logs WHERE action IN ('DESK_NOTE', "
                      "'EXPENSE_RECORDED', 'EXECUTIVE_DIGEST_DISPATCHED') ORDER BY action"_s),
                 QStringList(
                     {u"DESK_NOTE|desk"_s, u"EXECUTIVE_DIGEST_DISPATCHED|pat"_s, u"EXPENSE_RECORDED|bea"_s}));
        QCOMPARE(DatabaseManager::instance()->currentUser().username, u"desk"_s);
    }

    // --- the attendance terminal

    void syncTerminal() {
        // The first half has no terminal configured: the reply is 200 with ok false and a hint
        // where to set one, and the same hint reaches the desktop as a notice.
        QSignalSpy notices(m_school.server(), &SchoolLanServer::lanActionExecuted);
        const Reply none =
            m_client.send("POST", u"/api/sync-zkteco"_s, m_school.token(u"tina"_s, u"Teacher"_s));
        const QString hint =
            u"No attendance terminal IP address is configured yet. Open Printers & Devices -> "
            "Biometric Gates and Attendance to set your device IP and port (default 4370)."_s;
        QCOMPARE(none.status, 200);
        QCOMPARE(none.json(), QJsonObject({{u"ok"_s, false}, {u"message"_s, hint}}));
        QCOMPARE(notices.count(), 1);
        // Taking the notice out empties the spy, so the count of one further down is that of the
        // second sync alone.
        QCOMPARE(notices.takeFirst().first().toString(), hint);

        // Two punches in one reply, a line each: who, by which means and when. Both are on the
        // test's own day, before its pinned time.
        FakeTerminal terminal([](const TerminalRequest &r) -> QList<QByteArray> {
            if (r.command == 13)
                return {
                    reply(2000, 7, r,
                          "ADM-001|FINGERPRINT|2026-03-02T07:10:00\nADM-002|RFID_CARD|2026-03-02T07:20:00")};
            return {reply(2000, 7, r)};
        });
        QVERIFY(DatabaseManager::instance()->setSetting(u"biometric_terminal_host"_s, u"127.0.0.1"_s));
        QVERIFY(DatabaseManager::instance()->setSetting(u"biometric_terminal_port"_s,
                                                        QString::number(terminal.port())));
        const Reply synced =
            m_client.send("POST", u"/api/sync-zkteco"_s, m_school.token(u"tina"_s, u"Teacher"_s));
        QCOMPARE(synced.status, 200);
        QCOMPARE(synced.json().value("ok"_L1).toBool(), true);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().first().toString(), synced.message());
        // A punch is followed to both its places: the log keeps the id as the device sent it, and
        // the day's attendance gets a mark for each of the two learners, which shows that the ids
        // were matched to the register.
        QCOMPARE(rows(u"SELECT device_user_id FROM biometric_punch_logs ORDER BY device_user_id"_s),
                 QStringList({u"ADM-001"_s, u"ADM-002"_s}));
        QCOMPARE(rows(u"SELECT COUNT(*) FROM attendance WHERE att_date = '2026-03-02'"_s),
                 QStringList(u"2"_s));
    }

    // --- finance

    void financeOverview() {
        DatabaseManager *db = DatabaseManager::instance();
        const QString principal = m_school.token(u"pat"_s, u"Principal"_s);
        // A school without expenses first, so that zero and an empty list are known to be what it
        // answers when there is nothing. The net then has to equal what was collected.
        const QJsonObject empty = m_client.send("GET", u"/api/finance-ops"_s, principal).json();
        QCOMPARE(empty.value("expenses"_L1).toArray().size(), 0);
        QCOMPARE(empty.value("total_expenses_ytd"_L1).toDouble(), 0.0);
        QCOMPARE(empty.value("net_cashbook"_L1).toDouble(), empty.value("total_collected"_L1).toDouble());

        FeeTransactionRecord payment;
        payment.student_id = m_learnerA;
        payment.tx_type = u"PAYMENT"_s;
        // 10,000.10. Money is counted in whole cents, so the odd ten cents test that they survive
        // the way into the reply.
        payment.amount = Money::fromCents(1000010);
        QVERIFY(db->recordFeeTransaction(payment));
        // The three statuses differ in whether they count: Approved and Disbursed are money spent,
        // Cancelled is not. The cancelled sum is much the largest, so counting it by mistake could
        // not pass unnoticed.
        for (const auto &[payee, cents, status] :
             {std::tuple{"Maji Water", 20030, "Approved"}, std::tuple{"Old Debt", 99900, "Cancelled"},
              std::tuple{"Jua Kali", 10, "Disbursed"}}) {
            ExpenseRecord expense;
            expense.payee = QString::fromLatin1(payee);
            expense.amount = Money::fromCents(cents);
            expense.status = QString::fromLatin1(status);
            QVERIFY(db->recordExpense(expense));
        }
        const Reply got = m_client.send("GET", u"/api/finance-ops"_s, principal);
        QCOMPARE(got.status, 200);
        const QJsonObject reply = got.json();
        QCOMPARE(reply.keys(),
                 QStringList({u"academic_year"_s, u"campus_name"_s, u"currency"_s, u"current_term"_s,
                              u"expenses"_s, u"net_cashbook"_s, u"ok"_s, u"school_name"_s,
                              u"total_collected"_s, u"total_expenses_ytd"_s, u"total_invoiced"_s}));
        // The fee figures are taken from the desktop's own summary rather than written out, so
        // this test holds the phone and the desk to the same totals.
        const FeeSummary fees = db->fetchDashboardSummary().fees.value();
        QCOMPARE(reply.value("total_collected"_L1).toDouble(), fees.collected.toDouble());
        QCOMPARE(reply.value("total_invoiced"_L1).toDouble(), fees.billed.toDouble());
        // 20030 + 10 = 20040 cents, or 200.4. The 99900 cents of the cancelled voucher stay out,
        // although the list below still shows all three expenses.
        QCOMPARE(reply.value("total_expenses_ytd"_L1).toDouble(), 200.4);
        QCOMPARE(reply.value("net_cashbook"_L1).toDouble(),
                 (fees.collected - Money::fromCents(20040)).toDouble());
        const QJsonArray expenses = reply.value("expenses"_L1).toArray();
        QCOMPARE(expenses.size(), 3);
        // The list starts with the latest recorded, which is the last entry of the loop above, and
        // its 10 cents come out as 0.1.
        const QJsonObject newest = expenses.first().toObject();
        QCOMPARE(newest.value("payee"_L1).toString(), u"Jua Kali"_s);
        QCOMPARE(newest.value("amount"_L1).toDouble(), 0.1);
        QCOMPARE(newest.keys(), QStringList({u"amount"_s, u"approved_by"_s, u"category"_s, u"expense_date"_s,
                                             u"id"_s, u"notes"_s, u"payee"_s, u"payment_mode"_s,
                                             u"ref_code"_s, u"status"_s, u"voucher_no"_s}));
    }

    // The portal's finance and digest gates let an academic dean through, as they let the head:
    // the summary under the overview and the digest reads the school's money for whom those gates
    // admit, so neither is answered as a ledger withheld or unreadable. The desk's screens still
    // show the dean no fee figure. Both read the school-wide ledger off the window's thread: the
    // digest's route is the window's only to send what was read.
    void moneyRoutesAnswerWhomTheirGatesAdmit_data() {
        QTest::addColumn<QString>("role");
        QTest::newRow("academic dean") << u"Academic Dean"_s;
        QTest::newRow("principal") << u"Principal"_s;
    }
    void moneyRoutesAnswerWhomTheirGatesAdmit() {
        QFETCH(QString, role);
        // Fixed to the dean in both rows: it records that the desk's rule differs from the
        // portal's, where readsSchoolMoney admits the row's role.
        QVERIFY(!AccessPolicy::seesSchoolMoney(u"Academic Dean"_s));
        QVERIFY(AccessPolicy::readsSchoolMoney(role));
        QCOMPARE(addPortalAccount(m_school.db(), u"dora"_s, role), QString());
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_phone"_s, u"0712345678"_s));
        const QString token = m_school.token(u"dora"_s, role);
        Reply overview, digest;
        // Collects the statements run on the school's main connection while both requests are
        // served and keeps those that name fee_transactions. None may be left: a read of the
        // ledger there would hold up the desktop's window.
        const QStringList ledger = statementsRunBy(m_school.db(), [&] {
                                       overview = m_client.send("GET", u"/api/finance-ops"_s, token);
                                       digest = m_client.send("POST", u"/api/send-digest"_s, token, "{}");
                                   }).filter(u"fee_transactions"_s);
        QVERIFY2(ledger.isEmpty(), qPrintable(u"the window read the ledger: "_s + ledger.join(u"; "_s)));
        QCOMPARE(overview.status, 200);
        QCOMPARE(digest.status, 200);
        // An answer of 200 is not enough, as a digest with its money withheld comes with that
        // status too. The summary must carry the line on fee collections.
        QVERIFY(digest.json().value("message"_L1).toString() != digestMoneyWithheldText());
        QVERIFY(digest.json().value("summary"_L1).toString().contains(u"Fee Collections: "_s));
    }

    // A ledger or expense register that cannot be read is a failure on the phone, never a school
    // that took or spent nothing; the database's own words stay at the desk.
    void financeOverviewTellsAFailedRead_data() {
        QTest::addColumn<QString>("table");
        QTest::newRow("ledger") << u"fee_transactions"_s;
        QTest::newRow("expenses") << u"school_expenses"_s;
    }

    void financeOverviewTellsAFailedRead() {
        QFETCH(QString, table);
        // A real expense goes in before the table is taken away, so that a reply of zero would be
        // plainly wrong and not just empty.
        ExpenseRecord expense;
        expense.payee = u"Maji Water"_s;
        expense.amount = Money::fromCents(300000);
        QVERIFY(DatabaseManager::instance()->recordExpense(expense));
        // The two rows break one source each. Either has to fail the whole overview, since a net
        // reckoned from the other alone would look like a true figure.
        QVERIFY(exec(m_school.db(), u"ALTER TABLE %1 RENAME TO away"_s.arg(table)));
        const Reply got =
            m_client.send("GET", u"/api/finance-ops"_s, m_school.token(u"pat"_s, u"Principal"_s));
        QCOMPARE(got.status, 500);
        QCOMPARE(got.body, QByteArray(R"({"message":"The totals could not be read.","ok":false})"));
    }

    // Writes that name a row that is not there, or repeat a value that must be unique, are
    // refused with a sentence the phone can show: never with the database's own words.
    void databaseRefusalsAreSentences_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("gone");
        const QByteArray nobody = R"("student_id": 999999)";
        // The bodies below are lists of members without their braces, which are added here, so
        // that the opening shared by most rows can be put in front of each. The last argument
        // names a table to be taken away before the request.
        const auto row = [](const char *name, const char *path, const QByteArray &body,
                            const QString &message, const QString &gone = QString()) {
            QTest::newRow(name) << QString::fromLatin1(path) << QByteArray("{" + body + "}") << message
                                << gone;
        };
        row("mark for nobody", "/api/record-assessment",
            nobody + R"(, "subject": "Mathematics", "score": 50)", u"Learner not found."_s);
        // The mode is in capitals and still known, so the refusal concerns the learner. For this
        // route a learner who is not there and a sum that is not positive share one sentence.
        row("bursary for nobody", "/api/record-bursary-or-credit",
            nobody + R"(, "amount": 100, "mode": "BURSARY", "sponsor_or_reason": "CDF")",
            u"Valid learner and positive amount required."_s);
        row("sickbay visit of nobody", "/api/welfare/sickbay",
            nobody + R"(, "symptoms": "Fever", "treatment": "Rest")", u"Learner not found."_s);
        row("discipline case of nobody", "/api/welfare/discipline",
            nobody + R"(, "category": "Lateness", "description": "Late")", u"Learner not found."_s);
        row("project of nobody", "/api/projects",
            nobody + R"(, "subject": "Science", "project_title": "Volcano", "score": 10)",
            u"Learner not found."_s);
        // CLUB and LEARNER stand for ids that exist only once the school is seeded. They carry no
        // quotes, so the ids land in the body as numbers.
        row("nobody into a club", "/api/clubs/enroll", nobody + R"(, "club_id": CLUB)",
            u"Learner not found."_s);
        row("learner into no club", "/api/clubs/enroll", R"("student_id": LEARNER, "club_id": 999999)",
            u"Club not found."_s);
        row("pocket money of nobody", "/api/pocket-money/tx",
            nobody + R"(, "amount": 100, "tx_type": "DEPOSIT")", u"Learner not found."_s);
        row("attendance of nobody", "/api/mark-attendance", nobody + R"(, "status": "Present")",
            u"No valid authorized learner attendance entries found."_s);
        // An empty message leaves the wording open: what remains checked is that ok is false, that
        // none of the database's words show and that the counts stay.
        row("stock of no item", "/api/store/tx",
            R"("item_id": 999999, "quantity": 1, "tx_type": "OUT_ISSUED")", QString());
        row("transport on no route", "/api/welfare/bill-transport", R"("route_id": 999999)", QString());
        row("points of no house", "/api/welfare/house-points", R"("dorm_id": 999999, "delta_points": 5)",
            QString());
        row("repeated asset tag", "/api/assets", R"("asset_tag": "TAG-1", "asset_name": "Desk")",
            u"An asset with tag TAG-1 already exists."_s);
        row("repeated club name", "/api/clubs/enroll", R"("new_club_name": "Chess Club")",
            u"A club named Chess Club already exists."_s);
        // The second word is in small letters for a reason: the test swaps the capitals CLUB for
        // an id, and "CHESS CLUB" would have been sent as "CHESS" and a number.
        row("repeated club name in another case", "/api/clubs/enroll", R"("new_club_name": "CHESS club")",
            u"A club named Chess Club already exists."_s);
        // A negative id is not taken to mean a new item, as a body without an id would be; it is
        // looked up and not found.
        row("store item -1", "/api/store/item", R"("id": -1, "item_name": "Chalk")",
            u"Selected store item was not found."_s);
        // A failure no route puts into words: the register's table is gone.
        row("sickbay register gone", "/api/welfare/sickbay", R"("student_id": LEARNER, "symptoms": "Fever")",
            u"The school's records could not be updated. Please try again."_s, u"sickbay_visits"_s);
        // A house that could not be looked up is neither "Dormitory not found." nor awarded.
        row("points of a house, the houses unread", "/api/welfare/house-points",
            R"("dorm_id": 1, "delta_points": 5)",
            u"The school's records could not be updated. Please try again."_s, u"dormitories"_s);
        row("discipline register gone", "/api/welfare/discipline",
            R"("student_id": LEARNER, "category": "Lateness", "description": "Late")",
            u"The school's records could not be updated. Please try again."_s, u"discipline_records"_s);
        row("asset register gone", "/api/assets", R"("asset_tag": "TAG-2", "asset_name": "Desk")",
            u"The school's records could not be updated. Please try again."_s, u"school_assets"_s);
        row("a member, the memberships gone", "/api/clubs/enroll",
            R"("student_id": LEARNER, "club_id": CLUB)",
            u"The school's records could not be updated. Please try again."_s, u"club_memberships"_s);
        row("transport billing, the routes gone", "/api/welfare/bill-transport", R"("route_id": 1)",
            u"The school's records could not be updated. Please try again."_s, u"transport_routes"_s);
    }

    void databaseRefusalsAreSentences() {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QString, gone);
        // One club and one asset go in for each row, so that the repeated names and tags have
        // something to meet and CLUB has an id to stand for.
        ClubRecord club;
        club.club_name = u"Chess Club"_s;
        club.category = u"Academic Club"_s;
        QVERIFY(DatabaseManager::instance()->saveClub(club));
        SchoolAssetRecord asset;
        asset.asset_tag = u"TAG-1"_s;
        asset.asset_name = u"Desk"_s;
        QVERIFY(DatabaseManager::instance()->saveSchoolAsset(asset));
        body.replace("CLUB", rows(u"SELECT id FROM cocurricular_clubs"_s).value(0).toLatin1());
        body.replace("LEARNER", QByteArray::number(m_learnerA));
        // Comes after the seeding and after the club's id was read, because both need the tables
        // that some rows take away.
        if (!gone.isEmpty()) QVERIFY(exec(m_school.db(), u"ALTER TABLE %1 RENAME TO away"_s.arg(gone)));
        const auto counts = [] {
            QStringList all;
            for (const char *table : {"audit_logs", "inventory_items", "school_assets", "cocurricular_clubs"})
                all << count(QString::fromLatin1(table));
            return all;
        };
        // Counted after the rename, so where the missing table is one of the four, both counts
        // find it missing and can still be compared.
        const QStringList before = counts();
        const Reply got = m_client.send("POST", path, m_school.token(u"pat"_s, u"Principal"_s), body);
        // These are the marks of the database's own wording. They are looked for in the raw body,
        // so they would be found in whichever member they turned up.
        QVERIFY2(!got.body.contains("constraint") && !got.body.contains("Unable to"), got.body.constData());
        QCOMPARE(got.json().value("ok"_L1).toBool(), false);
        if (!message.isEmpty()) QCOMPARE(got.message(), message);
        // The school's failure is no fault of the request's.
        if (message == u"The school's records could not be updated. Please try again."_s)
            QCOMPARE(got.status, 500);
        QCOMPARE(counts(), before);
    }

    void recordExpense_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("outcome"); // the stored row on success, else the message
        const QString required = u"Payee and positive amount are required."_s;
        // Shows what is filled in: an empty category becomes Food & Dining, the means of payment
        // M-Pesa B2C and the status Disbursed. Payee and reference lose their outer blanks, and
        // the approver is the caller.
        QTest::newRow("defaults")
            << QByteArray(R"({"amount":1500.5,"payee":" Jua Kali Ltd ","category":"","ref_code":" QX1 "})")
            << 200
            << u"VCH-2026-0002|2026-03-02|Food & Dining|1500.5|Jua Kali Ltd|M-Pesa B2C|QX1|bea|Disbursed|"_s;
        QTest::newRow("given category and mode")
            << QByteArray(
                   R"({"amount":7,"payee":"Duka","category":"Repairs","payment_mode":"Cash","notes":"tap"})")
            << 200 << u"VCH-2026-0002|2026-03-02|Repairs|7|Duka|Cash||bea|Disbursed|tap"_s;
        // A number in quotes is refused for its type, ahead of the route's own check for a
        // positive sum, hence the other sentence.
        QTest::newRow("amount in quotes")
            << QByteArray(R"({"amount":"1500","payee":"Duka"})") << 400 << u"amount must be a number."_s;
        QTest::newRow("negative") << QByteArray(R"({"amount":-5,"payee":"Duka"})") << 400 << required;
        // A part of a cent is no sum the ledger keeps: rounded, the voucher would say what nobody sent.
        QTest::newRow("below a cent")
            << QByteArray(R"({"amount":0.004,"payee":"Duka"})") << 400 << u"Amount is out of range."_s;
        // The size is fine here and the third decimal is not: 1000.005 lies between two cents. It
        // is refused rather than rounded to either.
        QTest::newRow("a part of a cent")
            << QByteArray(R"({"amount":1000.005,"payee":"Duka"})") << 400 << u"Amount is out of range."_s;
        QTest::newRow("no payee") << QByteArray(R"({"amount":5,"payee":"  "})") << 400 << required;
        // A bare nan is not JSON, so nothing can be read from this body, and the answer is the one
        // for a payee and amount that are missing. In the next row "inf" is a proper text, so the
        // amount is found and its type refused.
        QTest::newRow("nan") << QByteArray(R"({"amount":nan,"payee":"Duka"})") << 400 << required;
        QTest::newRow("inf text") << QByteArray(R"({"amount":"inf","payee":"Duka"})") << 400
                                  << u"amount must be a number."_s;
        // A proper JSON number, so it passes the check of types and is stopped by the range of
        // money.
        QTest::newRow("1e308") << QByteArray(R"({"amount":1e308,"payee":"Duka"})") << 400
                               << u"Amount is out of range."_s;
    }

    void recordExpense() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, outcome);
        // A voucher recorded and removed: its number is never given again.
        ExpenseRecord gone;
        // This voucher takes number 0001 and is then deleted, which is why the rows that succeed
        // expect VCH-2026-0002. A number drawn from counting the rows left would give 0001 again.
        gone.payee = u"Removed"_s;
        gone.amount = Money::fromCents(100);
        QVERIFY(DatabaseManager::instance()->recordExpense(gone));
        QVERIFY(exec(m_school.db(), u"DELETE FROM school_expenses"_s));
        // Set up after the voucher above, so that its count covers the request alone.
        QSignalSpy notices(m_school.server(), &SchoolLanServer::lanActionExecuted);
        const Reply got =
            m_client.send("POST", u"/api/record-expense"_s, m_school.token(u"bea"_s, u"Bursar"_s), body);
        QCOMPARE(got.status, status);
        const QStringList stored =
            rows(u"SELECT voucher_no, expense_date, category, amount, payee, payment_mode, "
                 "ref_code, approved_by, status, notes FROM school_expenses"_s);
        if (status == 200) {
            QCOMPARE(got.json(), QJsonObject({{u"ok"_s, true},
                                              {u"voucher_no"_s, u"VCH-2026-0002"_s},
                                              {u"message"_s, u"Voucher VCH-2026-0002 recorded."_s}}));
            QCOMPARE(stored, QStringList(outcome));
            QCOMPARE(notices.count(), 1);
            QCOMPARE(notices.first().first().toString(),
                     u"Expense VCH-2026-0002 recorded via Mobile App by bea"_s);
            // Two entries: the desk's for the voucher recorded and removed, and bea's for the one
            // from the phone. Deleting the voucher did not take its audit entry with it.
            QCOMPARE(rows(u"SELECT actor FROM audit_logs WHERE action = 'EXPENSE_RECORDED'"_s),
                     QStringList({u"desk"_s, u"bea"_s}));
        } else {
            QCOMPARE(got.reason, QByteArray("Bad Request"));
            QCOMPARE(got.body, lanFailure(outcome));
            // The table was emptied before the request, so nothing at all may be there after a
            // refusal, and the desktop hears nothing of it.
            QCOMPARE(stored, QStringList());
            QCOMPARE(notices.count(), 0);
        }
    }

    void bursaryOrCredit_data() {
        QTest::addColumn<QByteArray>("body"); // %A: a learner on the register
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("outcome"); // the stored row on success, else the whole reply
        QTest::addColumn<QString>("notice");
        const QString invalid = uR"({"ok":false,"message":"Valid learner and positive amount required."})"_s;
        // The values follow the select in bursaryOrCredit: receipt, type, votehead, means,
        // reference, sum, term, year and recorder. A body with nothing but learner, sum and mode
        // gets the votehead, sponsor and reference shown here.
        const QString bursary = u"BRS-2026-0002|PAYMENT|Tuition & School Fees|Bursary (NG-CDF Bursary)|"
                                "BURSARY-BATCH|2500|Term 2|2026|bea"_s;
        // The body names the votehead Lunch, but a credit note is stored under its own votehead
        // whatever was sent. The reference W-7 is kept.
        const QString creditNote =
            u"CRN-2026-0002|CREDIT_NOTE|Fee Waiver / Credit Note|Credit Note|W-7|300.25|"
            "Term 2|2026|bea"_s;
        QTest::newRow("bursary, mode in any case and blanks")
            << QByteArray(R"({"mode":" BURSARY ","student_id":%A,"amount":2500})") << 200 << bursary
            << u"Bursary posted for learner #%A via Mobile App by bea"_s;
        QTest::newRow("bursary with sponsor, votehead and reference")
            << QByteArray(
                   R"({"mode":"Bursary","student_id":%A,"amount":2500,"sponsor_or_reason":"County Fund",)"
                   R"("votehead":"Boarding","ref_code":"CF-9"})")
            << 200 << u"BRS-2026-0002|PAYMENT|Boarding|Bursary (County Fund)|CF-9|2500|Term 2|2026|bea"_s
            << u"Bursary posted for learner #%A via Mobile App by bea"_s;
        // Waiver is a second word for a credit, so these three give the same ledger row, receipt
        // and notice. The mode is put into the body as a piece of JSON.
        for (const char *mode : {R"("mode":"credit",)", R"("mode":"Waiver",)", R"("mode":" CREDIT ",)"})
            QTest::addRow("credit note, mode [%s]", mode)
                << (QByteArray("{") + mode +
                    R"("student_id":%A,"amount":300.25,"votehead":"Lunch","ref_code":"W-7"})")
                << 200 << creditNote << u"Credit Note CRN-2026-0002 issued via Mobile App by bea"_s;
        QTest::newRow("unknown mode")
            << QByteArray(R"({"mode":"refund","student_id":%A,"amount":300})") << 400
            << QString::fromUtf8(lanFailure(u"mode must be bursary, credit or waiver, not \"refund\"."_s))
            << QString();
        // A request that names no mode gives no money away as a credit note.
        QTest::newRow("no mode")
            << QByteArray(R"({"student_id":%A,"amount":300.25,"votehead":"Lunch","ref_code":"W-7"})") << 400
            << uR"({"message":"mode must be bursary, credit or waiver.","ok":false})"_s << QString();
        QTest::newRow("learner not on the register")
            << QByteArray(R"({"mode":"credit","student_id":999,"amount":300})") << 400 << invalid
            << QString();
        // The body lacks the mode as well as the learner, and the answer is about the learner. The
        // route therefore looks at learner and sum before the mode; the "no mode" row, with both
        // in order, is what reaches the other sentence.
        QTest::newRow("no learner") << QByteArray(R"({"amount":300})") << 400 << invalid << QString();
        // The id would be a good one without its quotes. It is refused for its type ahead of the
        // other checks, so the body needs no mode to show it.
        QTest::newRow("learner id in quotes")
            << QByteArray(R"({"student_id":"%A","amount":300})") << 400
            << uR"({"message":"student_id must be a whole number from -2147483648 to 2147483647.","ok":false})"_s
            << QString();
        QTest::newRow("negative") << QByteArray(R"({"student_id":%A,"amount":-5})") << 400 << invalid
                                  << QString();
        const QString notANumber = uR"({"message":"amount must be a number.","ok":false})"_s;
        QTest::newRow("amount in quotes")
            << QByteArray(R"({"mode":"bursary","student_id":%A,"amount":"300"})") << 400 << notANumber
            << QString();
        QTest::newRow("nan") << QByteArray(R"({"student_id":%A,"amount":nan})") << 400 << invalid
                             << QString();
        QTest::newRow("inf text") << QByteArray(R"({"student_id":%A,"amount":"inf"})") << 400 << notANumber
                                  << QString();
        QTest::newRow("1e308") << QByteArray(R"({"mode":"bursary","student_id":%A,"amount":1e308})") << 400
                               << uR"({"message":"Amount is out of range.","ok":false})"_s << QString();
        QTest::newRow("a part of a cent")
            << QByteArray(R"({"mode":"bursary","student_id":%A,"amount":300.005})") << 400
            << uR"({"message":"Amount is out of range.","ok":false})"_s << QString();
    }

    void bursaryOrCredit() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, outcome);
        QFETCH(QString, notice);
        const QByteArray learner = QByteArray::number(m_learnerA);
        // Both the body and the expected notice hold the placeholder, because the notice names the
        // learner by id and that is not known when the rows are written.
        body.replace("%A", learner);
        notice.replace(u"%A"_s, QString::fromLatin1(learner));
        DatabaseManager *db = DatabaseManager::instance();
        // The term is taken from the settings, not from the request, and is part of each expected
        // ledger row.
        QVERIFY(db->setSetting(u"current_term"_s, u"Term 2"_s));
        // A ledger row recorded and removed: its number is never given again.
        FeeTransactionRecord gone;
        // A payment for the other learner takes ledger number 1 and is deleted. Bursary and credit
        // note both expect 0002 next, so the number follows the ledger's rows and not the prefix
        // BRS or CRN.
        gone.student_id = m_learnerB;
        gone.tx_type = u"PAYMENT"_s;
        gone.amount = Money::fromCents(100);
        QVERIFY(db->recordFeeTransaction(gone));
        QVERIFY(exec(m_school.db(), u"DELETE FROM fee_transactions"_s));
        QSignalSpy notices(m_school.server(), &SchoolLanServer::lanActionExecuted);
        const Reply got = m_client.send("POST", u"/api/record-bursary-or-credit"_s,
                                        m_school.token(u"bea"_s, u"Bursar"_s), body);
        QCOMPARE(got.status, status);
        const QStringList stored =
            rows(u"SELECT receipt_no, tx_type, votehead, payment_method, reference_code, amount, term, "
                 "academic_year, recorded_by FROM fee_transactions WHERE student_id = "_s +
                 QString::fromLatin1(learner));
        if (status == 200) {
            QCOMPARE(stored, QStringList(outcome));
            // The receipt is the first value of the expected row, and its prefix decides the shape
            // of the reply: a credit note returns its number, a bursary just says that it was
            // posted.
            const QString receipt = outcome.section(u'|', 0, 0);
            QCOMPARE(got.json(),
                     receipt.startsWith("CRN"_L1)
                         ? QJsonObject({{u"ok"_s, true},
                                        {u"receipt_no"_s, receipt},
                                        {u"message"_s, u"Credit Note %1 issued."_s.arg(receipt)}})
                         : QJsonObject({{u"ok"_s, true}, {u"message"_s, u"Bursary receipt posted."_s}}));
            QCOMPARE(notices.count(), 1);
            QCOMPARE(notices.first().first().toString(), notice);
            QCOMPARE(rows(u"SELECT DISTINCT actor FROM audit_logs WHERE action IN ('BURSARY_BATCH', "
                          "'FINANCE_CREDIT_NOTE')"_s),
                     QStringList(u"bea"_s));
        } else {
            QCOMPARE(got.body, outcome.toUtf8());
            QCOMPARE(stored, QStringList());
            // The select above looks at one learner; this counts the whole ledger, so a row posted
            // for somebody else by mistake is found too.
            QCOMPARE(count(u"fee_transactions"_s), u"0"_s);
            QCOMPARE(notices.count(), 0);
        }
    }

    // A phone's bursary or credit note sent again with its reference (a double tap, a retry
    // after a lost reply) posts once: the second is refused naming the earlier receipt, while the
    // sponsor's reference for another learner posts. A look-up of the learner's references that
    // fails is the school's failure, and posts nothing.
    // The reference of the second is typed again as it was, in full-width letters, or in
    // another case with blanks: compared in its compatibility form, it is the first's.
    void bursaryOrCreditPostsOnce_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QByteArray>("repeated");
        // Two modes by three spellings make six rows. Both kinds of posting go through the same
        // route, and each has to refuse the repeat.
        for (const auto &[name, mode] : {std::pair{"bursary", "bursary"}, std::pair{"credit note", "credit"}})
            for (const auto &[how, repeated] :
                 {std::pair{"as typed", "CF-9"}, std::pair{"full-width", "ＣＦ-９"},
                  std::pair{"case and blanks", " cf-9 "}})
                QTest::addRow("%s, %s", name, how) << QByteArray(mode) << QByteArray(repeated);
    }
    void bursaryOrCreditPostsOnce() {
        QFETCH(QByteArray, mode);
        QFETCH(QByteArray, repeated);
        const QString bursar = m_school.token(u"bea"_s, u"Bursar"_s);
        // The reference has a default, so calls that do not name one send CF-9 as it was first
        // typed. The sum is the same in each, which leaves learner and reference as the
        // differences.
        const auto send = [&](int learner, const QByteArray &reference = "CF-9") {
            return m_client.send("POST", u"/api/record-bursary-or-credit"_s, bursar,
                                 R"({"mode":")" + mode + R"(","student_id":)" + QByteArray::number(learner) +
                                     R"(,"amount":2500,"ref_code":")" + reference + R"("})");
        };
        const auto posted = [](int learner) {
            return rows(u"SELECT receipt_no FROM fee_transactions WHERE student_id = %1"_s.arg(learner));
        };
        QCOMPARE(send(m_learnerA).status, 200);
        const QStringList first = posted(m_learnerA);
        QCOMPARE(first.size(), 1);
        const Reply again = send(m_learnerA, repeated);
        QCOMPARE(again.status, 400);
        // The refusal quotes CF-9, the spelling already on the ledger, even where the repeat was
        // typed in full-width letters. It also names the receipt, which is how the sender can tell
        // that the first one went through.
        QVERIFY2(again.message().startsWith(
                     u"The reference CF-9 is already on the ledger: receipt %1, "_s.arg(first.first())),
                 qPrintable(again.message()));
        QCOMPARE(posted(m_learnerA), first);
        // The same reference again, for the other learner: one sponsor's payment may cover
        // several, so a reference is compared within a learner's own rows.
        QCOMPARE(send(m_learnerB).status, 200);
        QCOMPARE(posted(m_learnerB).size(), 1);
        {
            // Makes the reference unreadable in this learner's rows alone. The request is the same
            // repeat as before, but whether it is one can no longer be told, so the answer is 500
            // and not the refusal for a repeat.
            UnreadableColumn references(m_school.db(), u"fee_transactions"_s, u"reference_code"_s,
                                        u"student_id = %1"_s.arg(m_learnerA));
            QVERIFY(references.ok());
            const Reply unread = send(m_learnerA);
            // Put back before the status is checked, because a failing comparison returns and
            // would skip it. The read of the ledger after the block needs the column whole again.
            QVERIFY(references.putBack());
            QCOMPARE(unread.status, 500);
            QCOMPARE(unread.json().value("ok"_L1), QJsonValue(false));
        }
        QCOMPARE(posted(m_learnerA), first);
    }

    // --- the store

    void storeList() {
        DatabaseManager *db = DatabaseManager::instance();
        // At the reorder level counts as low, one above does not.
        for (const auto &[name, stock] :
             {std::pair{"Beans", 10}, std::pair{"Maize", 11}, std::pair{"Chalk", 0}}) {
            // With a reorder level of 10, Beans at 10 and Chalk at 0 are low and Maize at 11 is
            // not, which gives the count of 2 checked below.
            InventoryItemRecord item;
            item.item_name = QString::fromLatin1(name);
            item.quantity_in_stock = stock;
            item.min_reorder_level = 10;
            QVERIFY(db->saveInventoryItem(item));
        }
        const int maize =
            rows(u"SELECT id FROM inventory_items WHERE item_name = 'Maize'"_s).value(0).toInt();
        // The quantities run from 1 to 57, so each names its own movement and shows its place in
        // the list. They go to Maize, the item that was above its level already, and so leave the
        // low count as it was.
        for (int i = 1; i <= 57; ++i) {
            InventoryTransactionRecord restock;
            restock.item_id = maize;
            restock.tx_type = u"IN_RESTOCK"_s;
            restock.quantity = i;
            QVERIFY(db->recordStockMovement(restock));
        }
        const Reply got =
            m_client.send("GET", u"/api/store"_s, m_school.token(u"sam"_s, u"Head Storekeeper"_s));
        QCOMPARE(got.status, 200);
        const QJsonObject reply = got.json();
        QCOMPARE(reply.value("low_stock_count"_L1).toInt(), 2);
        QStringList names;
        for (const QJsonValue &item : reply.value("items"_L1).toArray())
            names << item.toObject().value("item_name"_L1).toString();
        // Sorted by name: Chalk was saved last and comes second.
        QCOMPARE(names, QStringList({u"Beans"_s, u"Chalk"_s, u"Maize"_s}));
        const QJsonArray movements = reply.value("transactions"_L1).toArray();
        // The list is cut at 40, latest first. Of 57 movements that leaves 57 down to 57 - 40 + 1
        // = 18.
        QCOMPARE(movements.size(), 40);
        QCOMPARE(movements.first().toObject().value("quantity"_L1).toInt(), 57);
        QCOMPARE(movements.last().toObject().value("quantity"_L1).toInt(), 18);
        // Who recorded a movement is not sent to the phone, although the table holds it.
        QVERIFY(!movements.first().toObject().contains("recorded_by"_L1));
        QVERIFY(reply.contains("school_name"_L1));
    }

    void saveItem_data() {
        QTest::addColumn<QByteArray>("body"); // %I: the stored item's id
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("outcome"); // the items afterwards, else the message
        // The seeded item as the query in saveItem prints it: code, name, category, unit, stock,
        // reorder level, cost, supplier, place and day last restocked. Rows that add an item
        // expect this line unchanged above the new one.
        const QString stored = u"STK-0001|Rice|Grains|Kg|40|5|90.5|Mill|Shed|2026-02-01"_s;
        // The name is enough for a new item. The code follows on from STK-0001, the reorder level
        // is 10, the stock and cost are 0, and the day is the test's own.
        QTest::newRow("new, defaults")
            << QByteArray(R"({"item_name":" Sugar "})") << 200
            << stored + u"\nSTK-0002|Sugar|Food & Kitchen Rations|Pcs|0|10|0||Main School Store|2026-03-02"_s;
        QTest::newRow("new, given code")
            << QByteArray(
                   R"({"item_name":"Soap","item_code":"SP-1","quantity_in_stock":12,"unit_cost":45.25})")
            << 200
            << stored + u"\nSP-1|Soap|Food & Kitchen Rations|Pcs|12|10|45.25||Main School Store|2026-03-02"_s;
        // Members that are not in the body keep their stored values, and the day last restocked
        // stays in February, since changing the cost is no restocking.
        QTest::newRow("update keeps what is not sent")
            << QByteArray(R"({"id":%I,"unit_cost":95,"location":" Kitchen "})") << 200
            << u"STK-0001|Rice|Grains|Kg|40|5|95|Mill|Kitchen|2026-02-01"_s;
        // The supplier is sent empty and ends empty, so an empty text clears a field where a
        // missing member leaves it. The code may change as well, as the id is what finds the item.
        QTest::newRow("update of every field")
            << QByteArray(
                   R"({"id":%I,"item_code":"R-2","item_name":"Brown Rice","category":"Food","unit":"Bag",)"
                   R"("quantity_in_stock":3,"min_reorder_level":2,"unit_cost":1,"supplier":"","location":"Shed B"})")
            << 200 << u"R-2|Brown Rice|Food|Bag|3|2|1||Shed B|2026-02-01"_s;
        QTest::newRow("no name") << QByteArray(R"({"item_name":"  ","quantity_in_stock":3})") << 400
                                 << u"Item name is required."_s;
        // The name may be left out of an update, as an earlier row does, but it may not be sent
        // empty.
        QTest::newRow("name emptied on update")
            << QByteArray(R"({"id":%I,"item_name":""})") << 400 << u"Item name is required."_s;
        QTest::newRow("unknown item") << QByteArray(R"({"id":999,"item_name":"Ghost"})") << 400
                                      << u"Selected store item was not found."_s;
        QTest::newRow("cost 1e308") << QByteArray(R"({"item_name":"Gold","unit_cost":1e308})") << 400
                                    << u"Amount is out of range."_s;
        QTest::newRow("cost with a part of a cent")
            << QByteArray(R"({"item_name":"Gold","unit_cost":12.345})") << 400
            << u"Amount is out of range."_s;
    }

    void saveItem() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, outcome);
        // Written by SQL so that each column has a known value, among them a day last restocked
        // that is not the test's own and so shows whether a save touched it.
        QVERIFY(exec(m_school.db(),
                     u"INSERT INTO inventory_items (item_code, item_name, category, unit, quantity_in_stock, "
                     "min_reorder_level, unit_cost, supplier, location, last_restocked) VALUES ('STK-0001', "
                     "'Rice', 'Grains', 'Kg', 40, 5, 90.5, 'Mill', 'Shed', '2026-02-01')"_s));
        body.replace("%I", rows(u"SELECT id FROM inventory_items"_s).value(0).toUtf8());
        const QString itemsQuery = u"SELECT item_code, item_name, category, unit, quantity_in_stock, "
                                   "min_reorder_level, unit_cost, supplier, location, last_restocked FROM "
                                   "inventory_items ORDER BY id"_s;
        const QStringList before = rows(itemsQuery);
        QSignalSpy notices(m_school.server(), &SchoolLanServer::lanActionExecuted);
        const Reply got = m_client.send("POST", u"/api/store/item"_s,
                                        m_school.token(u"sam"_s, u"Head Storekeeper"_s), body);
        QCOMPARE(got.status, status);
        if (status == 200) {
            QCOMPARE(rows(itemsQuery), outcome.split(u'\n'));
            // The line last in the outcome is the item that was saved in both cases: a new one has
            // the highest id, and an update leaves one item in the store. Its code and name are
            // what the reply and the notice have to quote.
            const QStringList saved = outcome.split(u'\n').last().split(u'|');
            QCOMPARE(got.json(),
                     QJsonObject({{u"ok"_s, true},
                                  {u"item_code"_s, saved.at(0)},
                                  {u"message"_s, u"Saved %1 (%2)."_s.arg(saved.at(1), saved.at(0))}}));
            QCOMPARE(notices.count(), 1);
            QCOMPARE(notices.first().first().toString(),
                     u"Store item %1 saved via Mobile App by sam"_s.arg(saved.at(1)));
        } else {
            QCOMPARE(got.body, lanFailure(outcome));
            // A refused save may not touch the item that was there, nor leave a new one beside it.
            QCOMPARE(rows(itemsQuery), before);
            QCOMPARE(notices.count(), 0);
        }
    }

    void stockMovement_data() {
        QTest::addColumn<QByteArray>("body"); // %I: the item, 8 Kg of Rice in stock
        QTest::addColumn<int>("status");
        // Two parts with a blank between them: the movement as logged and then the stock, so
        // "IN_RESTOCK|5|sam 13" says that sam's restock of 5 took 8 to 13.
        QTest::addColumn<QString>("outcome"); // "type|quantity|recorded by" and the stock, else the message
        QTest::addColumn<QString>("notice");
        QTest::newRow("restock") << QByteArray(R"({"item_id":%I,"tx_type":"IN_RESTOCK","quantity":5})") << 200
                                 << u"IN_RESTOCK|5|sam 13"_s
                                 << u"Stock movement (IN_RESTOCK x 5) via Mobile App by sam"_s;
        // The edge of what may be issued: 8 of 8 leaves 0 and is taken, while a later row asks for
        // 9 and is refused with what is there.
        QTest::newRow("issue all") << QByteArray(R"({"item_id":%I,"tx_type":"OUT_ISSUED","quantity":8})")
                                   << 200 << u"OUT_ISSUED|8|sam 0"_s
                                   << u"Stock movement (OUT_ISSUED x 8) via Mobile App by sam"_s;
        QTest::newRow("type in another case")
            << QByteArray(R"({"item_id":%I,"tx_type":"out_issued","quantity":3,"recipient_name":"Cook"})")
            << 200 << u"OUT_ISSUED|3|sam 5"_s << u"Stock movement (OUT_ISSUED x 3) via Mobile App by sam"_s;
        QTest::newRow("no type") << QByteArray(R"({"item_id":%I,"quantity":3,"recipient_name":"Cook"})")
                                 << 400 << u"tx_type must be IN_RESTOCK, OUT_ISSUED or DAMAGE_WRITE_OFF."_s
                                 << QString();
        QTest::newRow("more than the stock")
            << QByteArray(R"({"item_id":%I,"tx_type":"OUT_ISSUED","quantity":9})") << 400
            << u"Insufficient stock for Rice: only 8 Kg available."_s << QString();
        QTest::newRow("quantity 0") << QByteArray(R"({"item_id":%I,"tx_type":"OUT_ISSUED","quantity":0})")
                                    << 400
                                    << u"Select an inventory item and enter a quantity greater than 0."_s
                                    << QString();
        // No item and a quantity of 0 share one sentence, as both mean that the form was not
        // filled in. An id that is given but unknown gets a sentence of its own in the next row.
        QTest::newRow("no item") << QByteArray(R"({"tx_type":"OUT_ISSUED","quantity":2})") << 400
                                 << u"Select an inventory item and enter a quantity greater than 0."_s
                                 << QString();
        QTest::newRow("unknown item") << QByteArray(R"({"item_id":999,"tx_type":"OUT_ISSUED","quantity":2})")
                                      << 400 << u"Selected store item was not found."_s << QString();
    }

    void stockMovement() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, outcome);
        QFETCH(QString, notice);
        QVERIFY(exec(m_school.db(),
                     u"INSERT INTO inventory_items (item_code, item_name, category, unit, quantity_in_stock) "
                     "VALUES ('STK-0001', 'Rice', 'Grains', 'Kg', 8)"_s));
        body.replace("%I", rows(u"SELECT id FROM inventory_items"_s).value(0).toUtf8());
        QSignalSpy notices(m_school.server(), &SchoolLanServer::lanActionExecuted);
        const Reply got =
            m_client.send("POST", u"/api/store/tx"_s, m_school.token(u"sam"_s, u"Head Storekeeper"_s), body);
        QCOMPARE(got.status, status);
        const QString stock = rows(u"SELECT quantity_in_stock FROM inventory_items"_s).value(0);
        const QStringList ledger =
            rows(u"SELECT tx_type, quantity, recorded_by FROM inventory_transactions"_s);
        if (status == 200) {
            QCOMPARE(got.json(),
                     QJsonObject({{u"ok"_s, true}, {u"message"_s, u"Stock movement recorded."_s}}));
            // Cuts the outcome at its first blank. That works because neither the movement types,
            // the quantities nor the user name hold one.
            QCOMPARE(ledger, QStringList(outcome.section(u' ', 0, 0)));
            QCOMPARE(stock, outcome.section(u' ', 1));
            QCOMPARE(notices.count(), 1);
            QCOMPARE(notices.first().first().toString(), notice);
        } else {
            QCOMPARE(got.body, lanFailure(outcome));
            QCOMPARE(ledger, QStringList());
            // Read from the item itself, since a movement could be missing from the log and the
            // stock changed all the same.
            QCOMPARE(stock, u"8"_s);
            QCOMPARE(notices.count(), 0);
        }
    }

    // --- welfare

    void welfareRead() {
        const QString nurse = m_school.token(u"nia"_s, u"School Nurse"_s);
        // Read before seeding, so that a school without houses, routes or cases is known to get
        // empty lists. A member that was missing or null would not pass isArray.
        const QJsonObject empty = m_client.send("GET", u"/api/welfare"_s, nurse).json();
        const QStringList arrays{u"certificates"_s, u"discipline"_s,        u"dorm_allocations"_s,
                                 u"dormitories"_s,  u"route_allocations"_s, u"routes"_s,
                                 u"sickbay"_s};
        for (const QString &name : arrays) {
            QVERIFY2(empty.value(name).isArray(), qPrintable(name));
            QCOMPARE(empty.value(name).toArray().size(), 0);
        }
        QCOMPARE(empty.value("school_name"_L1).toString(), u"Your School"_s);
        // The seven lists and six other members make thirteen in all. A member added to the reply
        // has to be counted here.
        QCOMPARE(empty.keys().size(), arrays.size() + 6);

        seedWelfare();
        const QJsonObject reply = m_client.send("GET", u"/api/welfare"_s, nurse).json();
        const QJsonObject house = reply.value("dormitories"_L1).toArray().first().toObject();
        QCOMPARE(house.keys(),
                 QStringList({u"bed_capacity"_s, u"gender"_s, u"house_name"_s, u"house_points"_s, u"id"_s,
                              u"matron_patron"_s, u"occupied_beds"_s}));
        // seedWelfare gives a bed to one learner and a seat to both, hence one bed taken here and
        // two riders on the route below. The fee of 450050 cents comes out as 4500.5.
        QCOMPARE(house.value("occupied_beds"_L1).toInt(), 1);
        const QJsonObject route = reply.value("routes"_L1).toArray().first().toObject();
        QCOMPARE(route.value("term_fee"_L1).toDouble(), 4500.5);
        QCOMPARE(route.value("assigned_learners"_L1).toInt(), 2);
        QCOMPARE(reply.value("route_allocations"_L1).toArray().size(), 2);
        QCOMPARE(
            reply.value("dorm_allocations"_L1).toArray().first().toObject().value("bed_no"_L1).toString(),
            u"B4"_s);
    }

    void housePointsAndCases() {
        seedWelfare();
        const QString nurse = m_school.token(u"nia"_s, u"School Nurse"_s);
        const QString house = rows(u"SELECT id FROM dormitories"_s).value(0);
        QSignalSpy notices(m_school.server(), &SchoolLanServer::lanActionExecuted);
        // Points can be taken as well as given: the house starts with 20 and -5 leaves 15.
        const Reply awarded = m_client.send("POST", u"/api/welfare/house-points"_s, nurse,
                                            "{\"dorm_id\":" + house.toUtf8() + ",\"delta_points\":-5}");
        QCOMPARE(awarded.status, 200);
        QCOMPARE(awarded.json(), QJsonObject({{u"ok"_s, true}, {u"message"_s, u"House points updated."_s}}));
        QCOMPARE(rows(u"SELECT house_points FROM dormitories"_s), QStringList(u"15"_s));

        // Category and severity are not sent and get the values seen in the row read at the end,
        // and the description loses its outer blanks.
        const Reply opened = m_client.send(
            "POST", u"/api/welfare/discipline"_s, nurse,
            "{\"student_id\":" + QByteArray::number(m_learnerA) +
                R"(,"description":" Late to prep ","action_taken":"Warned","parent_summoned":true})");
        QCOMPARE(opened.status, 200);
        QCOMPARE(opened.message(), u"Discipline case recorded."_s);
        // Sent without a description and refused. The case opened above is therefore still the
        // only one, and its id can be read without a condition.
        const Reply refused = m_client.send("POST", u"/api/welfare/discipline"_s, nurse,
                                            "{\"student_id\":" + QByteArray::number(m_learnerA) + "}");
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.body, lanFailure(u"Learner and incident description are required."_s));
        const QString caseId = rows(u"SELECT id FROM discipline_records"_s).value(0);
        // The status is taken without its blanks, and the action taken, being blank, does not
        // overwrite the "Warned" stored when the case was opened.
        const Reply closed = m_client.send("POST", u"/api/welfare/discipline-status"_s, nurse,
                                           "{\"case_id\":" + caseId.toUtf8() +
                                               R"(,"status":" Resolved ","action_taken":" "})");
        QCOMPARE(closed.json(), QJsonObject({{u"ok"_s, true}, {u"message"_s, u"Case status updated."_s}}));
        QCOMPARE(
            rows(
                u"SELECT category, severity, description, action_taken, parent_summoned, status, recorded_by "
                "FROM discipline_records"_s),
            QStringList(u"Conduct & Behavior|Minor|Late to prep|Warned|1|Resolved|nia"_s));
        // Four writes were sent and one notice came: opening a case is announced on the desktop,
        // while awarding points, a refused case and a change of status are not.
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().first().toString(), u"Discipline case logged via Mobile App by nia"_s);
        QCOMPARE(rows(u"SELECT actor FROM audit_logs WHERE action = 'DISCIPLINE_CASE'"_s),
                 QStringList(u"nia"_s));
    }

    // A write that names a row that is not there changes nothing and says so, as does an
    // enrolment that names nobody to enrol.
    void writesThatChangeNothingFail_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body"); // %K a club
        QTest::addColumn<QString>("message");
        QTest::newRow("points for no house")
            << u"/api/welfare/house-points"_s << QByteArray(R"({"dorm_id":999,"delta_points":7})")
            << u"Dormitory not found."_s;
        QTest::newRow("status of no case")
            << u"/api/welfare/discipline-status"_s << QByteArray(R"({"case_id":999,"status":"Resolved"})")
            << u"Discipline case not found."_s;
        QTest::newRow("enrolment without a learner")
            << u"/api/clubs/enroll"_s << QByteArray(R"({"club_id":%K})") << u"Learner not found."_s;
        // Both a club and a new name are sent, but no learner. The club Drama must not be founded
        // on the way to that refusal, which the comparison of file changes below would show.
        QTest::newRow("enrolment without a learner, name ignored")
            << u"/api/clubs/enroll"_s << QByteArray(R"({"club_id":%K,"new_club_name":"Drama"})")
            << u"Learner not found."_s;
    }

    void writesThatChangeNothingFail() {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        seedWelfare();
        ClubRecord club;
        club.club_name = u"Chess"_s;
        QVERIFY(DatabaseManager::instance()->saveClub(club));
        body.replace("%K", rows(u"SELECT id FROM cocurricular_clubs"_s).value(0).toUtf8());
        QSignalSpy notices(m_school.server(), &SchoolLanServer::lanActionExecuted);
        // Taken after the seeding and right before the request. Unlike a count of rows it also
        // notices an update that leaves the number of rows alone.
        const QString changes = fileChanges();
        const Reply got = m_client.send("POST", path, m_school.token(u"pat"_s, u"Principal"_s), body);
        QCOMPARE(got.status, 400);
        QCOMPARE(got.body, lanFailure(message));
        QCOMPARE(fileChanges(), changes);
        QCOMPARE(notices.count(), 0);
    }

    // A case takes only the statuses the desk offers, from a teacher as from anyone: other
    // text, a status in other letters or none at all is refused and the case keeps its own. The
    // teacher keeps the learner's class, as a teacher changes only their own learners' cases.
    void disciplineStatusesOfTheDesk_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("stored"); // empty: refused
        // The rows come from the desk's own list, so a status added there is tried here without
        // further work.
        for (const QString &offered : disciplineCaseStatuses())
            QTest::addRow("%s", qPrintable(offered)) << offered << offered;
        QTest::newRow("blanks around") << u" Suspended "_s << u"Suspended"_s;
        QTest::newRow("not offered") << u"Expelled"_s << QString();
        // A status that differs in case alone is taken and stored in the desk's spelling, as the
        // expected value shows.
        QTest::newRow("other letters") << u"resolved"_s << u"Resolved"_s;
        QTest::newRow("empty") << QString() << QString();
        // Markup round a good word makes it another word: the text is compared whole and is not
        // stripped first.
        QTest::newRow("markup") << u"<b>Resolved</b>"_s << QString();
    }

    void disciplineStatusesOfTheDesk() {
        QFETCH(QString, status);
        QFETCH(QString, stored);
        // Bound by the account's full name.
        QCOMPARE(addPortalTeacher(u"TSC-9"_s, u"tina Full"_s, QString(), u"Grade 5 (East)"_s), QString());
        DisciplineCaseRecord incident;
        incident.student_id = m_learnerA;
        incident.description = u"Late to prep"_s;
        incident.action_taken = u"Warned"_s;
        QVERIFY(DatabaseManager::instance()->recordDisciplineCase(incident));
        const QString caseId = rows(u"SELECT id FROM discipline_records"_s).value(0);
        // The id is turned back into a number, since a text in its place would be refused for its
        // type before the status was looked at.
        const QJsonObject body{{u"case_id"_s, caseId.toInt()}, {u"status"_s, status}};
        const Reply got = m_client.send("POST", u"/api/welfare/discipline-status"_s,
                                        m_school.token(u"tina"_s, u"Teacher"_s),
                                        QJsonDocument(body).toJson(QJsonDocument::Compact));
        if (stored.isEmpty()) {
            QCOMPARE(got.status, 400);
            // The words are written out here, though the rows come from disciplineCaseStatuses, so
            // a status added to that list needs this sentence changed too.
            const QString words = u"status must be Open, Under Review, Suspended or Resolved"_s;
            // The refusal quotes the status without its outer blanks, and quotes nothing when no
            // word is left, as in the row with an empty status.
            QCOMPARE(got.body, lanFailure(status.trimmed().isEmpty()
                                              ? words + u"."_s
                                              : words + u", not \"%1\"."_s.arg(status.trimmed())));
            QCOMPARE(rows(u"SELECT status FROM discipline_records"_s), QStringList(u"Open"_s));
        } else {
            QCOMPARE(got.status, 200);
            QCOMPARE(got.message(), u"Case status updated."_s);
            QCOMPARE(rows(u"SELECT status FROM discipline_records"_s), QStringList(stored));
        }
    }

    void sickbay_data() {
        QTest::addColumn<QByteArray>("body"); // %A has a guardian phone, %B none
        QTest::addColumn<int>("provider");    // 0 answers, 1 answers 500
        QTest::addColumn<int>("status");
        // The columns are symptoms, treatment, referred, guardian notified, status and recorder,
        // so "Fever|Paracetamol|0|1|Treated|nia" is a visit treated at school with the guardian
        // told.
        QTest::addColumn<QString>("visit"); // the stored visit, else the message
        QTest::addColumn<int>("texts");     // requests the provider fake received
        QTest::newRow("guardian texted")
            << QByteArray(
                   R"({"student_id":%A,"symptoms":" Fever ","treatment_given":"Paracetamol","notify_parent":true})")
            << 0 << 200 << u"Fever|Paracetamol|0|1|Treated|nia"_s << 1;
        // Being referred sets both the flag and the status. No text goes out although the guardian
        // has a phone, as the body does not ask for one.
        QTest::newRow("referred, not texted")
            << QByteArray(R"({"student_id":%A,"symptoms":"Fracture","referred_hospital":true})") << 0 << 200
            << u"Fracture||1|0|Referred|nia"_s << 0;
        QTest::newRow("no guardian phone")
            << QByteArray(R"({"student_id":%B,"symptoms":"Cough","notify_parent":true})") << 0 << 200
            << u"Cough||0|0|Treated|nia"_s << 0;
        // One request was made and the visit still says that the guardian was not notified: the
        // flag records a text the provider took, not an attempt. The visit itself is kept and the
        // reply is the same.
        QTest::newRow("text fails") << QByteArray(
                                           R"({"student_id":%A,"symptoms":"Fever","notify_parent":true})")
                                    << 1 << 200 << u"Fever||0|0|Treated|nia"_s << 1;
        // The blank symptoms are found before the guardian is written to, so nobody is told of a
        // visit that is not on record.
        QTest::newRow("refused visit sends nothing")
            << QByteArray(R"({"student_id":%A,"symptoms":" ","notify_parent":true})") << 0 << 400
            << u"Learner and presenting symptoms are required."_s << 0;
    }

    void sickbay() {
        QFETCH(QByteArray, body);
        QFETCH(int, provider);
        QFETCH(int, status);
        QFETCH(QString, visit);
        QFETCH(int, texts);
        body.replace("%A", QByteArray::number(m_learnerA)).replace("%B", QByteArray::number(m_learnerB));
        // The %2 looks like a place marker of QString::arg. If the notice were put together by
        // chained calls, a later value would land inside the school's name; the text sent has to
        // show the name unchanged.
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_name"_s, u"Mwangaza %2 Academy"_s));
        if (provider == 1) {
            LoopbackHttpPeer::Reply failing;
            failing.status = 500;
            failing.reason = "Internal Server Error";
            m_provider->setReply(failing);
        }
        QSignalSpy notices(m_school.server(), &SchoolLanServer::lanActionExecuted);
        const Reply got = m_client.send("POST", u"/api/welfare/sickbay"_s,
                                        m_school.token(u"nia"_s, u"School Nurse"_s), body);
        QCOMPARE(got.status, status);
        QCOMPARE(m_provider->requests().size(), texts);
        const QStringList stored =
            rows(u"SELECT symptoms, treatment_given, referred_hospital, parent_notified, "
                 "status, recorded_by FROM sickbay_visits"_s);
        if (status == 200) {
            QCOMPARE(got.json(),
                     QJsonObject({{u"ok"_s, true}, {u"message"_s, u"Sickbay clinic visit logged."_s}}));
            QCOMPARE(stored, QStringList(visit));
            QCOMPARE(notices.count(), 1);
            QCOMPARE(notices.first().first().toString(), u"Sickbay visit logged via Mobile App by nia"_s);
            // Holds for the failing provider too, as the fake records what it was sent before
            // answering. The text is matched up to "Treatment: " because what follows differs
            // between the rows.
            if (texts > 0) {
                const QString sent = QString::fromUtf8(m_provider->requests().first().body);
                QVERIFY2(sent.contains(
                             u"Mwangaza %2 Academy Sickbay Notice: Learner ADM-001 (ADM-001) checked for "
                             "Fever. Treatment: "_s),
                         qPrintable(sent));
                QVERIFY2(sent.contains(u"0711000001"_s), qPrintable(sent));
            }
        } else {
            QCOMPARE(got.body, lanFailure(visit));
            QCOMPARE(stored, QStringList());
            QCOMPARE(notices.count(), 0);
        }
    }

    // --- what bodies may carry

    // Every number member a route reads, sent as text, null or true, and a whole-number one
    // sent as a fraction or beyond an int's range: refused with 400 naming the member before the
    // route runs, and nothing is written. The same body with a proper value is a write.
    void typedMembersOnly_data() {
        QTest::addColumn<QString>("path");
        // %V the value; %A a learner, %I a store item, %H a house, %C a case, %R a route, %K a club
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("member");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QByteArray>("proper"); // a value the route takes
        // The same body is used for the bad values and for the good one. %V stands in it without
        // quotes, so the value brings its own JSON type with it.
        const auto row = [](const char *path, const char *member, bool whole, const char *body,
                            const char *proper) {
            QTest::addRow("%s %s", path, member)
                << QString::fromLatin1(path) << QByteArray(body) << QString::fromLatin1(member) << whole
                << QByteArray(proper);
        };
        row("/api/record-assessment", "student_id", true, R"({"student_id":%V,"subject":"Maths","score":50})",
            "%A");
        row("/api/record-assessment", "score", false, R"({"student_id":%A,"subject":"Maths","score":%V})",
            "50");
        row("/api/record-expense", "amount", false, R"({"payee":"Duka","amount":%V})", "7");
        row("/api/record-bursary-or-credit", "student_id", true,
            R"({"student_id":%V,"amount":100,"mode":"credit"})", "%A");
        row("/api/record-bursary-or-credit", "amount", false,
            R"({"student_id":%A,"amount":%V,"mode":"credit"})", "100");
        // The id of an item to update. Its proper value is the seeded rice, so the good request at
        // the end is an update, and its refusals must leave the stock of 140 alone.
        row("/api/store/item", "id", true, R"({"id":%V,"item_name":"Rice"})", "%I");
        row("/api/store/item", "quantity_in_stock", true, R"({"id":%I,"quantity_in_stock":%V})", "7");
        row("/api/store/item", "min_reorder_level", true, R"({"item_name":"Beans","min_reorder_level":%V})",
            "5");
        row("/api/store/item", "unit_cost", false, R"({"id":%I,"unit_cost":%V})", "7");
        row("/api/store/tx", "item_id", true, R"({"item_id":%V,"tx_type":"IN_RESTOCK","quantity":5})", "%I");
        row("/api/store/tx", "quantity", true, R"({"item_id":%I,"tx_type":"IN_RESTOCK","quantity":%V})", "5");
        row("/api/welfare/house-points", "dorm_id", true, R"({"dorm_id":%V,"delta_points":5})", "%H");
        row("/api/welfare/house-points", "delta_points", true, R"({"dorm_id":%H,"delta_points":%V})", "5");
        row("/api/welfare/sickbay", "student_id", true, R"({"student_id":%V,"symptoms":"Fever"})", "%A");
        row("/api/welfare/discipline", "student_id", true, R"({"student_id":%V,"description":"Late"})", "%A");
        row("/api/welfare/discipline-status", "case_id", true, R"({"case_id":%V,"status":"Resolved"})", "%C");
        row("/api/welfare/bill-transport", "route_id", true, R"({"route_id":%V})", "%R");
        row("/api/mark-attendance", "student_id", true, R"({"student_id":%V,"status":"Present"})", "%A");
        row("/api/projects", "student_id", true,
            R"({"student_id":%V,"subject":"Science","project_title":"Volcano","score":10})", "%A");
        row("/api/projects", "score", false,
            R"({"student_id":%A,"subject":"Science","project_title":"Volcano","score":%V})", "7");
        // The score is left out here, so the greatest score is the one number on trial beside the
        // learner's id.
        row("/api/projects", "max_score", false,
            R"({"student_id":%A,"subject":"Science","project_title":"Volcano","max_score":%V})", "10");
        row("/api/clubs/enroll", "club_id", true, R"({"club_id":%V,"student_id":%A})", "%K");
        row("/api/clubs/enroll", "student_id", true, R"({"club_id":%K,"student_id":%V})", "%A");
        row("/api/assets", "purchase_value", false, R"({"asset_name":"Bus","purchase_value":%V})", "100");
        row("/api/pocket-money/tx", "student_id", true,
            R"({"student_id":%V,"amount":50,"tx_type":"DEPOSIT"})", "%A");
        row("/api/pocket-money/tx", "amount", false, R"({"student_id":%A,"amount":%V,"tx_type":"DEPOSIT"})",
            "50");
    }

    void typedMembersOnly() {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, member);
        QFETCH(bool, whole);
        QFETCH(QByteArray, proper);
        seedRegisters();
        // Fills in the ids and leaves %V standing, which filled does not know. The proper value is
        // filled too, since for an id it is itself a placeholder such as %A.
        body = filled(body);
        proper = filled(proper);
        const QString principal = m_school.token(u"pat"_s, u"Principal"_s);
        const QString refusal = whole ? member + u" must be a whole number from -2147483648 to 2147483647."_s
                                      : member + u" must be a number."_s;
        // The first is the right value in quotes, wrong in its type and nothing else. A route that
        // converted texts to numbers would take it.
        QList<QByteArray> values{'"' + proper + '"', "null", "true"};
        // For whole numbers a fraction, then values outside an int: 3000000000 is above
        // 2147483647, and -2147483649 is one below the least. Cut to 32 bits they could turn into
        // some other valid number.
        if (whole)
            values << "2.5"
                   << "3000000000"
                   << "-2147483649"
                   << "1e300";
        QSignalSpy notices(m_school.server(), &SchoolLanServer::lanActionExecuted);
        for (const QByteArray &value : values) {
            const QString changes = fileChanges();
            // replace works in place, so a copy is made for each value; otherwise %V would be gone
            // after the first.
            const Reply got = m_client.send("POST", path, principal, QByteArray(body).replace("%V", value));
            QVERIFY2(got.status == 400, value.constData());
            QCOMPARE(got.body, lanFailure(refusal));
            QCOMPARE(fileChanges(), changes);
        }
        QCOMPARE(notices.count(), 0);
        // The stock that seedRegisters put in, still untouched after the whole series of refusals.
        QCOMPARE(rows(u"SELECT quantity_in_stock FROM inventory_items"_s), QStringList(u"140"_s));

        // A new baseline for the one request that is to succeed. It shows that the body was sound
        // apart from the value, and that fileChanges does notice a write by this route.
        const QString changes = fileChanges();
        const Reply taken = m_client.send("POST", path, principal, QByteArray(body).replace("%V", proper));
        QVERIFY2(taken.status == 200 && taken.json().value("ok"_L1).toBool(), taken.body.constData());
        QVERIFY(fileChanges() != changes);
    }

    // The house's total is an int wherever it is shown: an award that would carry it past
    // either end is refused and the total stays.
    void housePointsStayInRange() {
        seedWelfare();
        const QString nurse = m_school.token(u"nia"_s, u"School Nurse"_s);
        const QByteArray house = rows(u"SELECT id FROM dormitories"_s).value(0).toUtf8();
        const auto award = [&](const QByteArray &points) {
            return m_client.send("POST", u"/api/welfare/house-points"_s, nurse,
                                 "{\"dorm_id\":" + house + ",\"delta_points\":" + points + "}");
        };
        // The house has 20 points, and 20 + 2147483627 = 2147483647, the greatest int. Reaching
        // the end is allowed; the award after it would go past and is refused with the total the
        // house holds.
        QCOMPARE(award("2147483627").status, 200);
        const Reply over = award("2147483647");
        QCOMPARE(over.status, 400);
        QCOMPARE(over.body, lanFailure(u"House points must stay between -2147483648 and 2147483647; the "
                                       "house holds 2147483647."_s));
        QCOMPARE(rows(u"SELECT house_points FROM dormitories"_s), QStringList(u"2147483647"_s));
        // Read through the portal as well as from the table, to see that the greatest total
        // survives the way into JSON.
        QCOMPARE(m_client.send("GET", u"/api/welfare"_s, nurse)
                     .json()
                     .value("dormitories"_L1)
                     .toArray()
                     .first()
                     .toObject()
                     .value("house_points"_L1)
                     .toInteger(),
                 2147483647);

        // Set close to the other end by SQL: -2147483600 - 48 = -2147483648 is still taken, and
        // one point less is refused.
        QVERIFY(exec(m_school.db(), u"UPDATE dormitories SET house_points = -2147483600"_s));
        QCOMPARE(award("-48").status, 200);
        QCOMPARE(award("-1").status, 400);
        QCOMPARE(rows(u"SELECT house_points FROM dormitories"_s), QStringList(u"-2147483648"_s));
    }

    // NUL, bell, escape and the direction overrides and isolates sent in texts, codes among
    // them, never reach the register, the reply or the guardian's SMS; a required text made of
    // nothing else is refused.
    void controlCharactersLeaveTexts_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("stored"); // a query giving the stored text
        QTest::addColumn<bool>("required");
        // The query is made from the member's name, which works because in these rows the column
        // has the same name as the member in the body.
        const auto row = [](const char *path, const char *member, const char *table, bool required) {
            QTest::addRow("%s %s", path, member)
                << QString::fromLatin1(path) << QString::fromLatin1(member)
                << u"SELECT %1 FROM %2"_s.arg(QLatin1String(member), QLatin1String(table)) << required;
        };
        row("/api/record-expense", "payee", "school_expenses", true);
        row("/api/store/item", "item_name", "inventory_items", true);
        row("/api/store/item", "item_code", "inventory_items", false);
        row("/api/assets", "asset_tag", "school_assets", false);
        row("/api/welfare/sickbay", "symptoms", "sickbay_visits", true);
        row("/api/welfare/discipline", "description", "discipline_records", true);
        row("/api/record-assessment", "subject", "assessments", true);
        row("/api/record-assessment", "exam_type", "assessments", false);
    }

    void controlCharactersLeaveTexts() {
        QFETCH(QString, path);
        QFETCH(QString, member);
        QFETCH(QString, stored);
        QFETCH(bool, required);
        const QString principal = m_school.token(u"pat"_s, u"Principal"_s);
        // One body for all eight rows: it holds what each of the routes needs, and the text under
        // test then replaces its member or is added. The wish to notify the guardian brings the
        // SMS into the sickbay row.
        const auto body = [&](const QString &text) {
            QJsonObject object{
                {u"student_id"_s, m_learnerA}, {u"amount"_s, 250},          {u"score"_s, 60},
                {u"notify_parent"_s, true},    {u"payee"_s, u"Duka"_s},     {u"item_name"_s, u"Rice"_s},
                {u"asset_name"_s, u"Bus"_s},   {u"symptoms"_s, u"Fever"_s}, {u"description"_s, u"Late"_s},
                {u"subject"_s, u"Maths"_s}};
            object.insert(member, text);
            return QJsonDocument(object).toJson(QJsonDocument::Compact);
        };
        // The length of 19 is given because the NUL would otherwise end the text after the X. Tab
        // and line break are among the characters that have to stay, and "[2J" stays as plain text
        // once the escape before it is gone.
        const QString hostile = QString::fromUtf8("X\0Y\a\x1b[2JZ\tline\nnext", 19) +
                                u"\u202Efdp\u2066.\u2069exe\u202A\u202B\u202C\u202D\u2067\u2068"_s;
        // A mark goes only under the school's subjects: the school holds the subject the hostile
        // text leaves once its characters are removed.
        if (member == u"subject"_s)
            QVERIFY(holdSchoolSubjects(m_school.db(), {QString::fromUtf8("XY[2JZ\tline\nnextfdp.exe")}));
        const Reply got = m_client.send("POST", path, principal, body(hostile));
        QCOMPARE(got.status, 200);
        // A control character can stand in JSON as an escape, so the escapes are looked for; the
        // override is looked for as its own bytes.
        QVERIFY2(!got.body.contains("\\u0000") && !got.body.contains("\\u0007") &&
                     !got.body.contains("\\u001b") && !got.body.contains("\u202E"),
                 got.body.constData());
        // Compared as hex, so that a character which does not print would show in the failure
        // message.
        QCOMPARE(rows(stored).join(u'|').toUtf8().toHex(), QByteArray("XY[2JZ\tline\nnextfdp.exe").toHex());
        // In most rows the provider was not asked and there is nothing to go through. Where it
        // was, the text may be in JSON or encoded as in a web address, and %E2%80%AE is the
        // override U+202E in that form.
        for (const auto &request : m_provider->requests()) {
            const QByteArray sent = request.body;
            QVERIFY2(!sent.contains('\0') && !sent.contains('\a') && !sent.contains('\x1b') &&
                         !sent.contains("\\u0000") && !sent.contains("\\u0007") &&
                         !sent.contains("\\u001b") && !sent.contains("\u202E") &&
                         !QString::fromUtf8(sent).contains(u"%E2%80%AE"_s, Qt::CaseInsensitive),
                     sent.constData());
        }
        if (!required) return;

        // The second request sends nothing but characters that are taken out, so an empty text is
        // left, and a required member then counts as missing. The one record from the first
        // request has to be the only one.
        const QString before = fileChanges();
        const Reply empty = m_client.send("POST", path, principal,
                                          body(QString::fromUtf8("\0\a\x1b", 3) + u"\u202E\u2066"_s));
        QCOMPARE(empty.status, 400);
        QCOMPARE(fileChanges(), before);
        QCOMPARE(rows(stored).size(), 1);
    }

    // Gateway settings whose save failed are not put in force: the guardian's text still goes
    // with the stored key, as it would after a restart.
    void unsavedGatewaySettingsAreNotUsed() {
        // Two values are changed at once. The trigger below refuses one of them, and neither may
        // be in use afterwards.
        GatewayConfig changed = CommunicationGatewayManager::instance()->config();
        changed.sms_api_key = u"unsaved-key-93d1"_s;
        changed.sms_sender_id = u"UNSAVED"_s;
        // The file refuses the change, as a full or read-only disk would.
        QVERIFY(exec(m_school.db(), u"CREATE TEMP TRIGGER refuse_gateway BEFORE UPDATE ON school_settings "
                                    "WHEN NEW.key = 'sms_sender_id' BEGIN SELECT RAISE(ABORT, 'disk is "
                                    "full'); END"_s));
        QString error;
        QVERIFY(!CommunicationGatewayManager::instance()->setConfig(changed, &error));
        QVERIFY2(error.contains(u"not saved"_s), qPrintable(error));
        QVERIFY(exec(m_school.db(), u"DROP TRIGGER temp.refuse_gateway"_s));
        // What the manager holds in memory is looked at first, then what really goes out with a
        // text.
        QCOMPARE(CommunicationGatewayManager::instance()->config().sms_sender_id, u"SHULE"_s);

        const Reply got =
            m_client.send("POST", u"/api/welfare/sickbay"_s, m_school.token(u"nia"_s, u"School Nurse"_s),
                          "{\"student_id\":" + QByteArray::number(m_learnerA) +
                              R"(,"symptoms":"Fever","notify_parent":true})");
        QCOMPARE(got.status, 200);
        QCOMPARE(m_provider->requests().size(), 1);
        const LoopbackHttpPeer::Request &sent = m_provider->requests().first();
        // A key can travel in the address, the body or a header, so the three are put together and
        // searched as one. That way the check does not depend on how the provider wants it sent.
        QByteArray everything = sent.target + sent.body;
        for (const auto &header : sent.headers)
            everything += header.second;
        QVERIFY2(everything.contains("sms-key-7c1f9e2b44d0a8") && everything.contains("SHULE"),
                 everything.constData());
        QVERIFY(!everything.contains("unsaved-key-93d1") && !everything.contains("UNSAVED"));
    }

    void billTransport() {
        seedWelfare();
        QVERIFY(DatabaseManager::instance()->setSetting(u"current_term"_s, u"Term 2"_s));
        const QString bursar = m_school.token(u"bea"_s, u"Bursar"_s);
        // The one route made by seedWelfare, on which both learners ride, so a first billing makes
        // two invoices.
        const QByteArray route =
            "{\"route_id\":" + rows(u"SELECT id FROM transport_routes"_s).value(0).toUtf8() + "}";
        QSignalSpy notices(m_school.server(), &SchoolLanServer::lanActionExecuted);
        const Reply first = m_client.send("POST", u"/api/welfare/bill-transport"_s, bursar, route);
        QCOMPARE(first.status, 200);
        QCOMPARE(first.json(), QJsonObject({{u"ok"_s, true},
                                            {u"billed"_s, 2},
                                            {u"message"_s, u"Billed 2 rider(s) for Term 2 2026."_s}}));
        // A second billing of the same route in the same term finds both riders billed and still
        // says ok, with a count of 0. Nothing in the request marks it as a repeat; it is the
        // ledger that shows it.
        const Reply again = m_client.send("POST", u"/api/welfare/bill-transport"_s, bursar, route);
        QCOMPARE(again.json(),
                 QJsonObject({{u"ok"_s, true},
                              {u"billed"_s, 0},
                              {u"message"_s, u"All riders on this route are already billed."_s}}));
        // An unknown route is answered with 200 and ok false, unlike other writes here that name a
        // missing row and get 400.
        const Reply unknown =
            m_client.send("POST", u"/api/welfare/bill-transport"_s, bursar, R"({"route_id":999})");
        QCOMPARE(unknown.status, 200);
        QCOMPARE(unknown.json(),
                 QJsonObject(
                     {{u"ok"_s, false}, {u"billed"_s, 0}, {u"message"_s, u"Transport route not found."_s}}));
        // Two invoices in all, from the three requests: the repeat and the unknown route added
        // none. They carry the route's fee of 4500.5, the term from the settings and the bursar's
        // name.
        QCOMPARE(
            rows(
                u"SELECT tx_type || '|' || amount || '|' || term || '|' || recorded_by FROM fee_transactions"_s),
            QStringList({u"INVOICE|4500.5|Term 2|bea"_s, u"INVOICE|4500.5|Term 2|bea"_s}));
        QCOMPARE(notices.count(), 0);
    }

private:
    // Every register a write names: the welfare registers, a store item, a discipline case, a club.
    void seedRegisters() {
        // The welfare registers come first; what follows adds one row to each of the other tables,
        // so filled can take the first id it finds.
        seedWelfare();
        DatabaseManager *db = DatabaseManager::instance();
        // The stock of 140 is a value that typedMembersOnly expects to find unchanged after its
        // refusals.
        QVERIFY(exec(m_school.db(),
                     u"INSERT INTO inventory_items (item_code, item_name, category, unit, quantity_in_stock) "
                     "VALUES ('STK-0001', 'Rice', 'Grains', 'Kg', 140)"_s));
        DisciplineCaseRecord incident;
        incident.student_id = m_learnerA;
        incident.description = u"Late"_s;
        QVERIFY(db->recordDisciplineCase(incident));
        ClubRecord club;
        club.club_name = u"Chess"_s;
        QVERIFY(db->saveClub(club));
    }

    // A body with its rows filled in: %A a learner, %I a store item, %H a house, %C a case, %R a
    // route, %K a club.
    QByteArray filled(QByteArray text) const {
        // Works on its own copy, so the caller's text stays as it was. Each table is asked even
        // when its placeholder is absent, and an empty one would put nothing in its place, so
        // seedRegisters has to run before this.
        return text.replace("%A", QByteArray::number(m_learnerA))
            .replace("%I", rows(u"SELECT id FROM inventory_items"_s).value(0).toUtf8())
            .replace("%H", rows(u"SELECT id FROM dormitories"_s).value(0).toUtf8())
            .replace("%C", rows(u"SELECT id FROM discipline_records"_s).value(0).toUtf8())
            .replace("%R", rows(u"SELECT id FROM transport_routes"_s).value(0).toUtf8())
            .replace("%K", rows(u"SELECT id FROM cocurricular_clubs"_s).value(0).toUtf8());
    }

    // One house with one bed taken and 20 points, one route with both learners riding.
    void seedWelfare() {
        DatabaseManager *db = DatabaseManager::instance();
        DormitoryRecord house;
        house.house_name = u"Kilimanjaro"_s;
        house.gender = u"Female"_s;
        house.house_points = 20;
        QString error;
        QVERIFY2(db->saveDormitory(house, &error), qPrintable(error));
        // The id is read back without a condition, which is right as long as this is the first
        // house in a new school. The same holds for the route below.
        const int houseId = rows(u"SELECT id FROM dormitories"_s).value(0).toInt();
        QVERIFY2(db->allocateDormitory(m_learnerA, houseId, u"C1"_s, u"B4"_s, &error), qPrintable(error));
        TransportRouteRecord route;
        route.route_name = u"Route 7"_s;
        route.term_fee = Money::fromCents(450050);
        QVERIFY2(db->saveTransportRoute(route, &error), qPrintable(error));
        const int routeId = rows(u"SELECT id FROM transport_routes"_s).value(0).toInt();
        for (int learner : {m_learnerA, m_learnerB})
            QVERIFY2(db->allocateTransport(learner, routeId, u"Both Ways"_s, u"Gate"_s, &error),
                     qPrintable(error));
        // Written straight to the table so that the tests start from exactly 20. They reckon with
        // it: 20 - 5 = 15 in housePointsAndCases, and the award in housePointsStayInRange that
        // just reaches the end of the range.
        QVERIFY(exec(m_school.db(), u"UPDATE dormitories SET house_points = 20"_s));
    }

    PortalRouteSchool m_school;
    // Members are destroyed in reverse order, so m_providers, declared after this one, goes before
    // the peer whose port it was given. cleanup keeps the same order.
    std::unique_ptr<LoopbackHttpPeer> m_provider;
    std::unique_ptr<LoopbackProviders> m_providers;
    PortalClient m_client;
    // Set anew by init for each row, since the ids belong to a school file that is closed after
    // it.
    int m_learnerA = 0;
    int m_learnerB = 0;
};

// Makes the program's main, with an application object and an event loop that the client, the
// timers and the server's sockets need.
QTEST_MAIN(PortalAdminRoutesTest)
#include "tst_portal_admin_routes.moc"
