// The portal's school-day and device routes through a real HTTP client on loopback: attendance
// marks, gate returns, punches, the duty roster and timetable, the device list and scan, their
// role gates, their notices to the desktop and who their writes name.

#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Clock.h"
#include "devices/SystemTree.h"
#include "devices/discovery/HardwareDiscoveryManager.h"
#include "devices/discovery/HardwareSources.h"
#include "services/portal/PortalRouteSchool.h"
#include "services/portal/SchoolDayRoutes.h"
#include "services/portal/SchoolLanServer.h"
#include "services/timetable/TimetableFixture.h"
#include "support/OtherConnection.h"
#include "support/PortalClient.h"
#include "support/PortalFixtures.h"
#include "support/TestDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// A weekday morning before the late mark, in the test's pinned local time zone.
const QDateTime kMorning(QDate(2026, 3, 2), QTime(7, 30));

using Reply = PortalReply;

// Callers join columns with || in the SQL so that one row compares as one string. In SQLite a NULL
// operand turns the whole joined string to NULL, so an expected value such as "ACTIVE|" also shows
// that the return time is stored as empty text and not as NULL.
QStringList rows(const QString &sql) {
    return queryRows(DatabaseManager::instance()->database(), sql);
}

// A listening socket whose accept queue is full and never drained: the kernel drops further
// connection attempts, so each probe of it lasts until the probe gives up on its batch.
class JammedListener {
public:
    explicit JammedListener(const QString &address) {
        // A raw socket is used because QTcpServer accepts connections by itself while the event
        // loop runs, which would drain the queue this class needs to keep full.
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(9100);
        ::inet_pton(AF_INET, address.toLatin1().constData(), &where.sin_addr);
        // The chain stops at its first failure, so a missing descriptor is not bound and an
        // unbound one is not put to listening. A caller learns of either through ok().
        m_ok = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&where), sizeof where) == 0 &&
               ::listen(m_fd, 0) == 0;
        // Fills the one place the queue has.
        m_filler.connectToHost(address, 9100);
        // The kernel completes the handshake without an accept call, so the filler connects and
        // then stays in the queue. If the listener itself failed, the short circuit skips the wait
        // of up to 30 seconds.
        m_ok = m_ok && m_filler.waitForConnected(30000);
    }
    ~JammedListener() {
        // The filler is dropped at once with abort(), with no orderly shutdown to wait for. The
        // descriptor is closed only if socket() gave one, since the constructor can leave it at
        // -1.
        m_filler.abort();
        if (m_fd >= 0) ::close(m_fd);
    }
    bool ok() const { return m_ok; }

private:
    int m_fd = -1;
    bool m_ok = false;
    QTcpSocket m_filler;
};

// A register that takes its time (a thousand records on a busy file): it marks its learner
// absent once the test lets it go.
QSemaphore g_registerRelease;
// The counter and the saved flag are atomic because the handler writes them while the test's own
// thread polls them. The handler has to run on another thread: it blocks on the semaphore, and the
// release comes from the thread that runs the test.
std::atomic<int> g_registerRuns{0};
std::atomic<bool> g_registerSaved{false};
// A plain int is enough here: the test sets it before it sends the request, and the handler only
// reads it.
int g_registerLearner = 0;

// Stands in for the real attendance handler and ignores the request body: learner, date and status
// come from the global and from fixed text. It answers ok even if the save failed, so the test has
// to check g_registerSaved as well as the reply.
void slowRegister(LanExchange &exchange) {
    // Counted before the wait, so the test can tell that the handler has started and is now
    // holding its session's turn.
    ++g_registerRuns;
    // The wait is capped at 60 seconds so that a test which fails before the release does not
    // leave this thread blocked for good. The result is not looked at: after a time-out the mark
    // is still written.
    g_registerRelease.tryAcquire(1, 60000);
    QString error;
    g_registerSaved = DatabaseManager::instance()->saveAttendanceMark(g_registerLearner, u"2026-03-02"_s,
                                                                      u"Absent"_s, QString(), &error);
    exchange.server->writeHttpResponse(exchange, 200, "OK", kLanJsonType,
                                       QByteArrayLiteral(R"({"ok":true})"));
}

} // namespace

// Qt Test runs init() and cleanup() around every data row, so each row gets its own opened school,
// learners and accounts. Many checks compare whole tables without a WHERE clause and rely on
// nothing being left over from an earlier row. The HTTP server is the exception: it starts
// listening once for the whole run.
class PortalDayRoutesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_school.listen()); }

    void init() {
        QVERIFY(m_school.open(kMorning));
        m_tree = std::make_unique<SystemTree>();
        // A and B share Grade 5 East, and C sits in Grade 7 West. That split gives the tests a
        // learner inside and one outside Tina's classes, while Ned's scope holds neither.
        m_learnerA = addPortalLearner(m_school.db(), u"ADM-001"_s, u"Grade 5"_s, u"East"_s, u"0711000000"_s);
        m_learnerB = addPortalLearner(m_school.db(), u"ADM-002"_s, u"Grade 5"_s, u"East"_s, u"0711000000"_s);
        m_learnerC = addPortalLearner(m_school.db(), u"ADM-003"_s, u"Grade 7"_s, u"West"_s, u"0711000000"_s);
        QVERIFY(m_learnerA > 0 && m_learnerB > 0 && m_learnerC > 0);
        // Tina teaches Grade 5 East; Ned has a login but no classes.
        QVERIFY(addStaffRow({u"T-01"_s, u"Tina Teacher"_s, u"Teaching"_s, u"B.Ed"_s, u"Active"_s,
                             u"Grade 5 (East)"_s, u"tina"_s}) > 0);
        // Only the logins that many tests share are made here. The gate rows and the device list
        // add their own caller when they need one.
        addAccount(u"ned"_s, u"Teacher"_s);
        addAccount(u"pat"_s, u"Principal"_s);
    }

    void cleanup() {
        // Undone in the reverse order of init(): the device tree goes before the school closes.
        // Tests that have already reset the tree are fine, as resetting an empty unique_ptr does
        // nothing.
        m_tree.reset();
        m_school.close();
    }

    void cleanupTestCase() { m_school.close(); }

    // --- gates

    void routeGates_data() {
        // The rows are the product of 14 roles and 7 routes, 98 in all, so adding a role or a
        // route covers its combinations without further code.
        QTest::addColumn<QString>("role");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("refusal"); // empty: the gate lets the caller through
        const QByteArray principal = "{\"ok\":false,\"message\":\"Principal authorization required.\"}";
        const QByteArray attendance =
            "{\"ok\":false,\"message\":\"Insufficient role permissions to mark attendance.\"}";
        const QByteArray insufficient = "{\"ok\":false,\"message\":\"Insufficient role permissions.\"}";
        const QByteArray staff = "{\"ok\":false,\"message\":\"Staff access required.\"}";
        const QByteArray scan = "{\"ok\":false,\"message\":\"Admin, Bursar, or Staff access required.\"}";
        // The letter is the route's key in the role table below. The refusal is the text that this
        // route's gate gives to a role it turns away.
        struct Route {
            char letter;
            const char *method;
            const char *path;
            QByteArray refusal;
        };
        const Route routes[] = {{'D', "POST", "/api/generate-duties", principal},
                                {'T', "POST", "/api/generate-timetable", principal},
                                {'A', "POST", "/api/mark-attendance", attendance},
                                {'G', "POST", "/api/mark-gate-return", insufficient},
                                {'P', "POST", "/api/attendance-punch", insufficient},
                                {'H', "GET", "/api/hardware", staff},
                                {'S', "POST", "/api/hardware/scan", scan}};
        // Which routes each role passes: roles are matched exactly, a few words in any case.
        const std::pair<const char *, const char *> roles[] = {{"Principal", "DTAGPHS"},
                                                               {"Academic Dean", "DTAGPHS"},
                                                               {"principal", "H"},
                                                               {"Teacher", "AGPHS"},
                                                               {"teacher", "H"},
                                                               {"Secretary", "AGPHS"},
                                                               {"Boarding Matron", "AGPHS"},
                                                               {"Bursar", "HS"},
                                                               {"Accountant", "HS"},
                                                               {"Clerk", "HS"},
                                                               {"Storekeeper", "H"},
                                                               {"School Nurse", "HS"},
                                                               {"Parent:1", ""},
                                                               {"lan_paired_admin", "DTAGPHS"}};
        // A route's letter in the role's string means admission, and its absence means that
        // route's own refusal. "Teacher" with "AGPHS" lacks D and T, so duties and timetable
        // expect the principal message; "Storekeeper" with "H" expects the scan message on S and
        // passes the device list.
        for (const auto &[role, passes] : roles) {
            for (const Route &route : routes) {
                const bool admitted = QByteArray(passes).contains(route.letter);
                QTest::addRow("%s %s", role, route.path)
                    << QString::fromLatin1(role) << QByteArray(route.method)
                    << QString::fromLatin1(route.path) << (admitted ? QByteArray() : route.refusal);
            }
        }
    }

    void routeGates() {
        QFETCH(QString, role);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, refusal);
        // A parent's session is named after the learner's admission number, so that row uses
        // ADM-001 from init() and gets no row in the users table.
        QString user = role.startsWith("Parent:"_L1) ? u"ADM-001"_s : u"caller"_s;
        if (role == "lan_paired_admin"_L1) {
            // The paired workstation's session: no account behind it.
            user = role;
            // The role column held only a label for this case. The token is issued with the role
            // Principal under the workstation's own user name, so the row tests a principal
            // without an account.
            role = u"Principal"_s;
        } else if (user == "caller"_L1) {
            addAccount(user, role);
        }
        const QString issued = m_school.token(user, role);
        // The body is an empty object, so an admitted caller can still be turned down by the route
        // itself, as a punch without a code is. checkGate is handed only the gate's refusal and
        // has to tell the two apart.
        PortalRouteSchool::checkGate(send(method, path, issued, "{}"), refusal);
    }

    // The same paths with the other method are unknown routes, even to a principal.
    void otherMethodsAreUnknown_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        // The six writing routes are asked with GET. The device list is the one GET route among
        // the seven, so it gets the opposite method in a row of its own.
        for (const char *path : {"/api/generate-duties", "/api/generate-timetable", "/api/mark-attendance",
                                 "/api/mark-gate-return", "/api/attendance-punch", "/api/hardware/scan"})
            QTest::addRow("GET %s", path) << QByteArray("GET") << QString::fromLatin1(path);
        QTest::newRow("POST /api/hardware") << QByteArray("POST") << u"/api/hardware"_s;
    }

    void otherMethodsAreUnknown() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QSignalSpy notices(m_school.server(), &SchoolLanServer::lanActionExecuted);
        // A principal passes the gate of each of these routes, so the 404 here cannot be a role
        // refusal in disguise.
        const Reply got = send(method, path, token(u"pat"_s, u"Principal"_s));
        QCOMPARE(got.status, 404);
        QCOMPARE(got.body, QByteArray("{\"ok\":false,\"message\":\"Endpoint not found.\"}"));
        QCOMPARE(notices.count(), 0);
    }

    // --- attendance

    void markAttendance_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QByteArray>("body"); // %A %B %C stand for the learners' ids
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("outcome");   // "updated@date" on success, else the message
        QTest::addColumn<QStringList>("marks"); // "ADM:date:status:remarks" afterwards

        const QString today = u"2026-03-02"_s;
        // Seven entries give a count of 4: one for A, one for B and two of C's three. "junk" is
        // not an object, and 4294967297 is 2^32 + 1, which would become learner 1 if it were cut
        // to 32 bits. The spaces around the date, " Late " and " bus " are trimmed away, and the
        // numeric remark 7 leaves the remark empty.
        QTest::newRow("records array, statuses in any case")
            << u"pat"_s << u"Principal"_s
            << QByteArray(
                   "{\"date\":\" 2026-02-27 \",\"records\":[{\"student_id\":%A,\"status\":\"Present\"},"
                   "{\"student_id\":%B,\"status\":\" Late \",\"remarks\":\" bus \"},"
                   "{\"student_id\":%C,\"status\":\"present\"},{\"student_id\":\"%C\",\"status\":\"Absent\"},"
                   "{\"student_id\":%C,\"status\":\"Absent\",\"remarks\":7},\"junk\","
                   "{\"student_id\":4294967297,\"status\":\"Absent\"}]}")
            << 200 << u"4@2026-02-27"_s
            << QStringList{u"ADM-001:2026-02-27:Present:"_s, u"ADM-002:2026-02-27:Late:bus"_s,
                           u"ADM-003:2026-02-27:Absent:"_s};
        // With no date in the body the route takes the day from the pinned clock, which is why the
        // expected date is 2026-03-02 and not the day the test runs.
        QTest::newRow("one record at the top level, today")
            << u"pat"_s << u"Principal"_s << QByteArray("{\"student_id\":%B,\"status\":\"Late\"}") << 200
            << u"1@"_s + today << QStringList{u"ADM-002:"_s + today + u":Late:"_s};
        // The count is of entries accepted, not of learners: two entries for A give 2, yet one row
        // remains, holding the later status.
        QTest::newRow("same learner twice counts twice, last one stays")
            << u"pat"_s << u"Principal"_s
            << QByteArray("{\"records\":[{\"student_id\":%A,\"status\":\"Absent\"},{\"student_id\":%A,"
                          "\"status\":\"Excused\"}]}")
            << 200 << u"2@"_s + today << QStringList{u"ADM-001:"_s + today + u":Excused:"_s};
        // An entry outside the teacher's classes is left out without failing the rest. C is
        // dropped and A is stored, so the reply is 200 with a count of 1 and the count is the only
        // hint that something was skipped.
        QTest::newRow("teacher: out-of-scope learner skipped")
            << u"tina"_s << u"Teacher"_s
            << QByteArray("{\"records\":[{\"student_id\":%C,\"status\":\"Present\"},{\"student_id\":%A,"
                          "\"status\":\"Present\"}]}")
            << 200 << u"1@"_s + today << QStringList{u"ADM-001:"_s + today + u":Present:"_s};
        // When no entry survives the scope check the whole request is a 400. An id that does not
        // exist gets the same message further down, so the reply does not reveal whether the
        // learner exists.
        QTest::newRow("teacher with an empty scope marks nobody")
            << u"ned"_s << u"Teacher"_s
            << QByteArray("{\"records\":[{\"student_id\":%A,\"status\":\"Present\"}]}") << 400
            << u"No valid authorized learner attendance entries found."_s << QStringList();
        // Statuses are matched in any case but stored in one spelling: "present" becomes Present
        // and "LATE" becomes Late. Queries that compare the stored text depend on that.
        QTest::newRow("every status in the wrong case")
            << u"pat"_s << u"Principal"_s
            << QByteArray("{\"records\":[{\"student_id\":%A,\"status\":\"present\"},{\"student_id\":%B,"
                          "\"status\":\"LATE\"}]}")
            << 200 << u"2@"_s + today
            << QStringList{u"ADM-001:"_s + today + u":Present:"_s, u"ADM-002:"_s + today + u":Late:"_s};
        QTest::newRow("unknown learner")
            << u"pat"_s << u"Principal"_s << QByteArray("{\"student_id\":999,\"status\":\"Present\"}") << 400
            << u"No valid authorized learner attendance entries found."_s << QStringList();
        // The first date has the right shape but does not exist, the second has the wrong order,
        // the third lacks its leading zeros and the last is a word. Learner and status are valid
        // in each row, so the empty register afterwards shows that the date alone stops the write
        // and is not replaced by today.
        for (const char *date : {"2026-02-30", "02/03/2026", "2026-3-2", "yesterday"})
            QTest::addRow("date %s", date)
                << u"pat"_s << u"Principal"_s
                << (QByteArray("{\"date\":\"") + date + "\",\"student_id\":%A,\"status\":\"Present\"}") << 400
                << u"The attendance date must be a real date written yyyy-MM-dd."_s << QStringList();
        // A register for a day that has not come, or for one years back, is refused whole.
        QTest::newRow("tomorrow")
            << u"pat"_s << u"Principal"_s
            << QByteArray(
                   "{\"date\":\"2026-03-03\",\"records\":[{\"student_id\":%A,\"status\":\"Present\"}]}")
            << 400
            << u"Attendance cannot be recorded for 2026-03-03: that day has not come yet (today is 2026-03-02)."_s
            << QStringList();
        // The lower limit is a year before the pinned day. This row uses the single-record form
        // and the one before it the array form, so the date check is seen to cover both.
        QTest::newRow("1990")
            << u"pat"_s << u"Principal"_s
            << QByteArray("{\"date\":\"1990-01-01\",\"student_id\":%A,\"status\":\"Present\"}") << 400
            << u"Attendance cannot be recorded for 1990-01-01: that day is more than a year ago (today is "
               "2026-03-02)."_s
            << QStringList();
    }

    void markAttendance() {
        QFETCH(QString, user);
        QFETCH(QString, role);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, outcome);
        QFETCH(QStringList, marks);
        // Ids are known only after init() has run, so the data rows carry placeholders. A
        // placeholder inside quotes, as in \"%C\", ends up as a JSON string and not as a number.
        body.replace("%A", QByteArray::number(m_learnerA))
            .replace("%B", QByteArray::number(m_learnerB))
            .replace("%C", QByteArray::number(m_learnerC));
        QSignalSpy notices(m_school.server(), &SchoolLanServer::lanActionExecuted);
        const Reply got = send("POST", u"/api/mark-attendance"_s, token(user, role), body);
        QCOMPARE(got.status, status);
        const QJsonObject reply = got.json();
        if (status == 200) {
            // The outcome packs two values: "4@2026-02-27" splits at the @ into the count 4 and
            // the date 2026-02-27. For a refusal the same column holds the message and is not
            // split.
            const QString date = outcome.section(u'@', 1);
            const int updated = outcome.section(u'@', 0, 0).toInt();
            const QString notice =
                u"Marked %1 attendance record(s) for %2 via Mobile App (%3)"_s.arg(updated).arg(date, user);
            // QJsonObject returns its keys sorted, so this exact list also fails if the reply
            // gains a field, not only if it loses one.
            QCOMPARE(reply.keys(), QStringList({u"date"_s, u"message"_s, u"ok"_s, u"updated"_s}));
            QCOMPARE(reply.value("updated"_L1).toInt(), updated);
            QCOMPARE(reply.value("date"_L1).toString(), date);
            QCOMPARE(reply.value("message"_L1).toString(), notice);
            // One request gives the desktop one notice however many learners it marks, and its
            // text is the same as the message the phone gets.
            QCOMPARE(notices.count(), 1);
            QCOMPARE(notices.first().first().toString(), notice);
        } else {
            QCOMPARE(got.body, lanFailure(outcome));
            QCOMPARE(notices.count(), 0);
        }
        // Read back after refusals as well as successes, so a request that answers 400 but still
        // writes a mark for one of the learners is caught. Sorting by admission number makes the
        // list independent of the order of writing.
        QCOMPARE(rows(u"SELECT s.admission_no || ':' || a.att_date || ':' || a.status || ':' || a.remarks "
                      "FROM attendance a JOIN students s ON s.id = a.student_id ORDER BY s.admission_no"_s),
                 marks);
        // The request ran under the phone user's name. The desktop's own session must still be
        // "desk" afterwards, or later work at the desktop would be recorded under the caller's
        // name.
        QCOMPARE(DatabaseManager::instance()->currentUser().username, u"desk"_s);
    }

    void markAttendanceWithoutRecords() {
        // No body, an array instead of an object, an empty record list and a record list that is
        // an object each count as nothing sent. Their message differs from the one for entries
        // that were sent but not accepted.
        for (const QByteArray &body : {QByteArray(), QByteArray("[1,2]"), QByteArray("{\"records\":[]}"),
                                       QByteArray("{\"records\":{\"student_id\":1}}")}) {
            const Reply got = send("POST", u"/api/mark-attendance"_s, token(u"pat"_s, u"Principal"_s), body);
            QCOMPARE(got.status, 400);
            QCOMPARE(got.reason, QByteArray("Bad Request"));
            QCOMPARE(got.body, QByteArray("{\"ok\":false,\"message\":\"No attendance records provided.\"}"));
        }
    }

    // --- gate passes

    void gateReturn_data() {
        QTest::addColumn<QString>("query"); // %P stands for the stored pass
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("notice");
        QTest::newRow("stored pass") << u"?pass_id=%P"_s << true
                                     << u"Learner marked returned safely to campus."_s
                                     << u"Gate Exeat #%P marked returned via LAN by tina"_s;
        // A pass that cannot be returned is still answered with HTTP 200; the page has to look at
        // "ok". The empty notice column means that the desktop must hear nothing.
        QTest::newRow("unknown pass")
            << u"?pass_id=999"_s << false << u"Gate pass #999 was not found."_s << QString();
        QTest::newRow("no pass id") << QString() << false << u"Gate pass #0 was not found."_s << QString();
        // The id has to parse as a whole. With a stored pass 1 the query says 1.5, and the answer
        // names pass #0: reading only the leading digits would have returned pass 1 by mistake.
        QTest::newRow("pass id not a number")
            << u"?pass_id=%P.5"_s << false << u"Gate pass #0 was not found."_s << QString();
    }

    void gateReturn() {
        QFETCH(QString, query);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(QString, notice);
        const int passId = addGatePass(m_learnerA);
        QVERIFY(passId > 0);
        const QString id = QString::number(passId);
        // The id is known only once the pass is stored, so it is filled into both the query and
        // the expected notice here.
        query.replace(u"%P"_s, id);
        notice.replace(u"%P"_s, id);
        QSignalSpy notices(m_school.server(), &SchoolLanServer::lanActionExecuted);
        const Reply got = send("POST", u"/api/mark-gate-return"_s + query, token(u"tina"_s, u"Teacher"_s));
        QCOMPARE(got.status, 200);
        QCOMPARE(got.json(), QJsonObject({{u"ok"_s, ok}, {u"message"_s, message}}));
        QCOMPARE(notices.count(), notice.isEmpty() ? 0 : 1);
        if (!notice.isEmpty()) QCOMPARE(notices.first().first().toString(), notice);
        // The return time is the pinned 07:30, to the minute. In the refused rows the stored pass
        // must still be ACTIVE with an empty time, which shows that a bad id did not fall back to
        // the only pass there is.
        QCOMPARE(rows(u"SELECT status || '|' || actual_return_time FROM gate_passes"_s),
                 QStringList(ok ? u"RETURNED|2026-03-02 07:30"_s : u"ACTIVE|"_s));
    }

    // A teacher's return of a pass of a learner outside her classes reads as a pass that is not
    // there: nothing of whose it is, and nothing moves.
    void gateReturnOutsideTheClasses() {
        // addGatePass copies ADM-001, Grade 5 and East into the pass whichever learner it is
        // given, so by its own columns this pass looks like one of Tina's. Only student_id leads
        // to learner C, so the refusal shows that the scope is judged by the learner's record and
        // not by the text on the pass.
        const int passId = addGatePass(m_learnerC);
        QVERIFY(passId > 0);
        QSignalSpy notices(m_school.server(), &SchoolLanServer::lanActionExecuted);
        const Reply got =
            send("POST", u"/api/mark-gate-return?pass_id=%1"_s.arg(passId), token(u"tina"_s, u"Teacher"_s));
        QCOMPARE(got.status, 200);
        QCOMPARE(got.json(), QJsonObject({{u"ok"_s, false},
                                          {u"message"_s, u"Gate pass #%1 was not found."_s.arg(passId)}}));
        QCOMPARE(notices.count(), 0);
        QCOMPARE(rows(u"SELECT status || '|' || actual_return_time FROM gate_passes"_s),
                 QStringList(u"ACTIVE|"_s));
    }

    // A pass already back keeps the time it came back: a second tap later says so and moves
    // nothing, and the desktop hears of no second return.
    void gateReturnTwice() {
        const int passId = addGatePass(m_learnerA);
        QVERIFY(passId > 0);
        const QString path = u"/api/mark-gate-return?pass_id=%1"_s.arg(passId);
        QCOMPARE(send("POST", path, token(u"tina"_s, u"Teacher"_s)).json().value("ok"_L1).toBool(), true);
        // Three hours later it is 10:30, so if the second tap wrote anything, the stored time
        // would no longer read 07:30.
        Clock::pin(kMorning.addSecs(3 * 3600));
        // The spy is created after the first return, so that return's notice is not counted and
        // the expected number is zero.
        QSignalSpy notices(m_school.server(), &SchoolLanServer::lanActionExecuted);
        const Reply again = send("POST", path, token(u"tina"_s, u"Teacher"_s));
        QCOMPARE(again.status, 200);
        QCOMPARE(again.json(),
                 QJsonObject({{u"ok"_s, false},
                              {u"message"_s,
                               u"Gate pass #%1 was already returned at 2026-03-02 07:30."_s.arg(passId)}}));
        QCOMPARE(notices.count(), 0);
        QCOMPARE(rows(u"SELECT status || '|' || actual_return_time FROM gate_passes"_s),
                 QStringList(u"RETURNED|2026-03-02 07:30"_s));
    }

    // --- punches

    void attendancePunch_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QStringList>("log"); // "code|mode|strategy|action"
        QTest::addColumn<QStringList>("marks");
        QTest::addColumn<int>("status"); // of a refusal; 200: the punch was taken
        QTest::addColumn<QString>("refusal");
        // Without a mode in the query the punch is logged as QR_BARCODE.
        QTest::newRow("admission number, no mode")
            << u"pat"_s << u"Principal"_s << u"?code=ADM-001"_s
            << u"Learner ADM-001 (ADM-001): QR_BARCODE_MATCH [MARKED_PRESENT]"_s
            << QStringList{u"ADM-001|QR_BARCODE|QR_BARCODE_MATCH|MARKED_PRESENT"_s}
            << QStringList{u"ADM-001:Present"_s} << 200 << QString();
        // The mode from the page is logged as sent, but it does not decide how the learner is
        // found: a FINGERPRINT punch with an admission number still has the strategy
        // QR_BARCODE_MATCH.
        QTest::newRow("teacher, own learner, page's mode")
            << u"tina"_s << u"Teacher"_s << u"?code=ADM-002&mode=FINGERPRINT"_s
            << u"Learner ADM-002 (ADM-002): QR_BARCODE_MATCH [MARKED_PRESENT]"_s
            << QStringList{u"ADM-002|FINGERPRINT|QR_BARCODE_MATCH|MARKED_PRESENT"_s}
            << QStringList{u"ADM-002:Present"_s} << 200 << QString();
        // For a principal an unknown code is accepted and logged as pending, with no attendance
        // mark. The notice starts with a space and has empty brackets because there is no name or
        // admission number to put in it. A teacher sending the same code gets a 404 below.
        QTest::newRow("code that matches nobody")
            << u"pat"_s << u"Principal"_s << u"?code=ZZ"_s << u" (): UNMAPPED [UNMAPPED_PENDING]"_s
            << QStringList{u"ZZ|QR_BARCODE|UNMAPPED|UNMAPPED_PENDING"_s} << QStringList() << 200 << QString();
        // A teacher is told of a learner outside her classes what she is told of a code that names
        // nobody: nothing of whom it names, and nothing is written.
        const QString nobody = u"No learner in your classes has the code \"%1\". Nothing was recorded."_s;
        // Builds the teacher rows, which share the role, the 404 and the empty log and register.
        // The message differs only in the code it echoes, so a learner outside the classes and a
        // code of nobody cannot be told apart.
        const auto refused = [&nobody](const char *name, const char *user, const char *code) {
            QTest::newRow(name) << QString::fromLatin1(user) << u"Teacher"_s
                                << u"?code=%1"_s.arg(QLatin1String(code)) << QString() << QStringList()
                                << QStringList() << 404 << nobody.arg(QLatin1String(code));
        };
        refused("teacher, learner outside the classes", "tina", "ADM-003");
        // 1000 is only a marker: the test replaces it with 1000 plus learner C's id, in the query
        // and in the expected message alike.
        refused("teacher, outside the classes by PIN", "tina", "1000");
        refused("teacher, code that matches nobody", "tina", "ZZ");
        // Ned has no classes, so codes that could lead to a learner, such as ADM-001, must read
        // the same to him as ZZ does.
        refused("classless teacher, 1", "ned", "1");
        refused("classless teacher, admission number", "ned", "ADM-001");
        refused("classless teacher, admission year and number", "ned", "2026001");
        refused("classless teacher, code that matches nobody", "ned", "ZZ");
        // A punch of nobody is no card nobody holds.
        const QString noCode =
            u"The punch names no learner: send a learner's admission number or card code. Nothing was recorded."_s;
        QTest::newRow("no code") << u"pat"_s << u"Principal"_s << u"?code=&mode=FINGERPRINT"_s << QString()
                                 << QStringList() << QStringList() << 400 << noCode;
        // %20%09 decodes to a space and a tab. A code of blanks counts as no code at all and gets
        // the 400, not the 404 for a code that matches nobody.
        QTest::newRow("blank code") << u"tina"_s << u"Teacher"_s << u"?code=%20%09&mode=FINGERPRINT"_s
                                    << QString() << QStringList() << QStringList() << 400 << noCode;
        QTest::newRow("code left out") << u"pat"_s << u"Principal"_s << u"?mode=QR_BARCODE"_s << QString()
                                       << QStringList() << QStringList() << 400 << noCode;
    }

    void attendancePunch() {
        QFETCH(QString, user);
        QFETCH(QString, role);
        QFETCH(QString, query);
        QFETCH(QString, notice);
        QFETCH(QStringList, log);
        QFETCH(QStringList, marks);
        QFETCH(int, status);
        QFETCH(QString, refusal);
        // The PIN row punches learner C by its id, as a terminal's numeric user id would.
        const QString pin = QString::number(1000 + m_learnerC);
        // The "=" here and the quotation marks in the next replacement limit the change to the
        // marker itself, so other rows' codes pass through untouched.
        query.replace(u"=1000"_s, u"="_s + pin);
        refusal.replace(u"\"1000\""_s, u'"' + pin + u'"');
        QSignalSpy notices(m_school.server(), &SchoolLanServer::lanActionExecuted);
        const Reply got = send("POST", u"/api/attendance-punch"_s + query, token(user, role));
        // An empty notice marks a refusal. Only then do the status and refusal columns hold what
        // is expected; the accepted rows compare the whole reply instead.
        if (notice.isEmpty()) {
            QCOMPARE(got.status, status);
            QCOMPARE(got.message(), refusal);
            QCOMPARE(notices.count(), 0);
            // A refused punch must not leave an enrolment behind either, since a stored row would
            // show that the code had been taken in.
            QCOMPARE(rows(u"SELECT COUNT(*) FROM biometric_enrollments"_s), QStringList(u"0"_s));
        } else {
            QCOMPARE(got.status, 200);
            QCOMPARE(got.json(), QJsonObject({{u"ok"_s, true}, {u"message"_s, notice}}));
            QCOMPARE(notices.count(), 1);
            QCOMPARE(notices.first().first().toString(), notice);
            // The log names the phone's user in the device name and the portal's address as the
            // endpoint, so a punch can be traced to who sent it. Its time carries seconds, unlike
            // the return time of a gate pass.
            QCOMPARE(rows(u"SELECT device_name || '|' || device_endpoint || '|' || punch_timestamp "
                          "FROM biometric_punch_logs"_s),
                     QStringList(u"Mobile LAN Staff App (%1)|%2|2026-03-02 07:30:00"_s.arg(
                         user, m_school.server()->portalUrl())));
        }
        // Checked for refusals too, where the expected list is empty: nothing may be logged when
        // the reply says nothing was recorded.
        QCOMPARE(rows(u"SELECT device_user_id || '|' || verify_mode || '|' || match_strategy || '|' || "
                      "attendance_action FROM biometric_punch_logs"_s),
                 log);
        QCOMPARE(rows(u"SELECT s.admission_no || ':' || a.status FROM attendance a "
                      "JOIN students s ON s.id = a.student_id WHERE a.att_date = '2026-03-02'"_s),
                 marks);
    }

    // One session's requests run in the order they came, whatever their route: a punch sent while
    // the session's register is still being written is stored after it, and stands.
    void punchAfterItsSessionsRegisterStands() {
        QVERIFY(setLanRouteHandler("/api/mark-attendance", "POST", slowRegister));
        // The handler is swapped in the server's route table, which outlives this test. QVERIFY
        // leaves the function when it fails, so the guard is what makes sure the real routes come
        // back for the tests after this one.
        const auto restore = qScopeGuard([] { installSchoolDayRoutes(); });
        g_registerLearner = m_learnerA;
        // The globals are set before the request goes out, because the handler may read them as
        // soon as it arrives.
        g_registerRuns = 0;
        g_registerSaved = false;
        const QString principal = token(u"pat"_s, u"Principal"_s);
        std::unique_ptr<QNetworkReply> marks(
            start("POST", u"/api/mark-attendance"_s, principal,
                  "{\"student_id\":" + QByteArray::number(m_learnerA) + ",\"status\":\"Absent\"}"));
        // The punch may be sent only once the register's handler is running; otherwise the order
        // of arrival would not be certain. The wait keeps the event loop turning, which the client
        // and the server need.
        QVERIFY(QTest::qWaitFor([] { return g_registerRuns == 1; }, 60000));
        std::unique_ptr<QNetworkReply> punch(
            start("POST", u"/api/attendance-punch?code=ADM-001"_s, principal));
        // The punch has come in: answered already, or waiting for its turn behind the register.
        QVERIFY(QTest::qWaitFor(
            [&] { return punch->isFinished() || m_school.server()->requestsOffTheWindow() == 2; }, 60000));
        // Released only after the punch is known to have arrived. Waiting for either outcome
        // matters: a punch that overtook the register is already answered, and the test then goes
        // on to the stored status instead of timing out.
        g_registerRelease.release();
        QVERIFY(QTest::qWaitFor([&] { return marks->isFinished() && punch->isFinished(); }, 60000));
        // The handler replies ok whether or not the save worked. Without this check a register
        // that was not written would leave Present standing and the test would pass for the wrong
        // reason.
        QVERIFY(g_registerSaved);
        QCOMPARE(finished(punch.get()).status, 200);
        // The register writes Absent and the punch writes Present for the same learner and day, so
        // the status left over tells which was stored last. Had the punch gone first, the register
        // would have put Absent over it.
        QVERIFY2(rows(u"SELECT status FROM attendance WHERE student_id = %1"_s.arg(m_learnerA)) ==
                     QStringList(u"Present"_s),
                 "the punch was stored before the register sent ahead of it");
    }

    // A punch's query items are peer text: NUL, escape, bell and the direction overrides they
    // carry never reach the punch log, its notes or the register.
    void punchQueryLosesControlCharacters_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("log"); // "code|mode|action"
        // %00 is NUL, %1B escape and %07 bell. With them removed, Qz90, N, E and B close up to
        // Qz90NEB; the printable characters around them are kept.
        QTest::newRow("code that matches nobody")
            << u"?code=Qz90%00N%1BE%07B"_s << u"Qz90NEB|QR_BARCODE|UNMAPPED_PENDING"_s;
        // %E2%80%AE is U+202E and %E2%81%A6 is U+2066 in UTF-8. The code has to be cleaned before
        // the lookup, since ADM-001 is found only once the NUL inside it is gone.
        QTest::newRow("learner's code and mode")
            << u"?code=ADM%00-001%E2%80%AE&mode=FINGER%1BPRINT%E2%81%A6"_s
            << u"ADM-001|FINGERPRINT|MARKED_PRESENT"_s;
    }

    void punchQueryLosesControlCharacters() {
        QFETCH(QString, query);
        QFETCH(QString, log);
        const Reply got = send("POST", u"/api/attendance-punch"_s + query, token(u"pat"_s, u"Principal"_s));
        QCOMPARE(got.status, 200);
        QCOMPARE(rows(u"SELECT device_user_id || '|' || verify_mode || '|' || attendance_action "
                      "FROM biometric_punch_logs"_s),
                 QStringList(log));
        // Gathers the text columns a punch can reach, the register and the reply's message into
        // one string for the scan below. A line feed is itself a control character, so the join
        // works only because one punch leaves one log row and at most one mark.
        const QString stored =
            rows(u"SELECT device_name || device_endpoint || device_user_id || verify_mode || mapped_code || "
                 "mapped_name || notes FROM biometric_punch_logs"_s)
                .join(u'\n') +
            rows(u"SELECT status || remarks FROM attendance"_s).join(u'\n') + got.message();
        // The two direction characters are named one by one because Unicode files them as format
        // characters, not as controls, so the category test would let them through.
        for (const QChar c : stored)
            QVERIFY2(c.category() != QChar::Other_Control && c != QChar(0x202E) && c != QChar(0x2066),
                     qPrintable(u"U+%1 in %2"_s.arg(uint(c.unicode()), 4, 16, QChar(u'0')).arg(stored)));
        // Guards against an empty pass: if the gathered text were blank, for instance because one
        // column was NULL, the loop above would have nothing to object to.
        if (log.contains(u"MARKED_PRESENT"_s))
            QVERIFY2(stored.contains(u"FINGERPRINT"_s), qPrintable(stored));
    }

    // --- roster and timetable

    void generateDuties_data() {
        QTest::addColumn<QString>("term"); // empty: no such setting
        QTest::addColumn<QString>("label");
        QTest::newRow("term set") << u"Term 3"_s << u"Week 52 (Term 3)"_s;
        QTest::newRow("no term") << QString() << u"Week 52 (Term 1)"_s;
    }

    void generateDuties() {
        QFETCH(QString, term);
        QFETCH(QString, label);
        // Thursday of ISO week 52.
        Clock::pin(QDateTime(QDate(2026, 12, 24), QTime(9, 0)));
        // The row without a term leaves the setting unwritten instead of storing an empty text, so
        // it tests the fallback to Term 1.
        if (!term.isEmpty()) DatabaseManager::instance()->setSetting(u"current_term"_s, term);
        QSignalSpy notices(m_school.server(), &SchoolLanServer::lanActionExecuted);
        const Reply got = send("POST", u"/api/generate-duties"_s, token(u"pat"_s, u"Principal"_s));
        const QString summary =
            u"Generated statutory Teacher-on-Duty (TOD) roster for '%1' (5 duty zones assigned)."_s.arg(
                label);
        QCOMPARE(got.status, 200);
        QCOMPARE(got.json(), QJsonObject({{u"ok"_s, true}, {u"message"_s, summary}}));
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().first().toString(), summary);
        // DISTINCT has to leave a single label, so no duty row may carry a different week or term
        // from the one in the summary.
        QCOMPARE(rows(u"SELECT DISTINCT week_label FROM teacher_duties"_s), QStringList(label));
        // The audit log names the phone's user, while the check below shows that the desktop
        // session is still "desk": the name has to travel with the request and not through the
        // shared current user.
        QCOMPARE(rows(u"SELECT actor FROM audit_logs WHERE action = 'DUTY_ROSTER_GEN'"_s),
                 QStringList(u"pat"_s));
        QCOMPARE(DatabaseManager::instance()->currentUser().username, u"desk"_s);
    }

    // With no classes on record the timetable covers the selected curricula's grades.
    void generateTimetable() {
        const QStringList curriculumGrades = CurriculumRegistry::instance()->mergedGradeLevels();
        QVERIFY(!curriculumGrades.isEmpty());
        // A precondition: the grades come from the curricula only while no classes are on record.
        // If the fixture ever stores classes, this fails here and not in the harder to read
        // comparisons below.
        QCOMPARE(rows(u"SELECT COUNT(*) FROM classes_and_streams"_s), QStringList(u"0"_s));
        QSignalSpy notices(m_school.server(), &SchoolLanServer::lanActionExecuted);
        const Reply got = send("POST", u"/api/generate-timetable"_s, token(u"pat"_s, u"Principal"_s));
        QCOMPARE(got.status, 200);
        QVERIFY(got.json().value("ok"_L1).toBool());
        const QString summary = got.message();
        // The number in the summary is that of the grades covered, taken from the registry, so the
        // test does not have to change when the selected curricula do.
        QVERIFY2(summary.contains(u"across %1 grades"_s.arg(curriculumGrades.size())), qPrintable(summary));
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().first().toString(), summary);
        const QStringList scheduled =
            rows(u"SELECT DISTINCT grade_level FROM timetable_entries ORDER BY 1"_s);
        QVERIFY(!scheduled.isEmpty());
        // Checks one direction only: each scheduled grade must belong to the curricula. That each
        // curriculum grade gets at least one entry is not asserted.
        for (const QString &grade : scheduled)
            QVERIFY2(curriculumGrades.contains(grade), qPrintable(grade));
        QCOMPARE(rows(u"SELECT actor FROM audit_logs WHERE action = 'SMART_TIMETABLE'"_s),
                 QStringList(u"pat"_s));
        QCOMPARE(DatabaseManager::instance()->currentUser().username, u"desk"_s);
    }

    // --- one press, one post

    // The day's writing routes, pressed once and arriving three times: the repeats get the first
    // answer and store nothing again (the other writing routes: test_portal_admin_routes).
    void pressPostsOnce_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path"); // %P the stored pass
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("duties") << QByteArray("POST") << u"/api/generate-duties"_s << QByteArray();
        QTest::newRow("timetable") << QByteArray("POST") << u"/api/generate-timetable"_s << QByteArray();
        QTest::newRow("attendance") << QByteArray("POST") << u"/api/mark-attendance"_s
                                    << QByteArray(R"({"records":[{"student_id":%A,"status":"Late"}]})");
        QTest::newRow("gate return") << QByteArray("POST") << u"/api/mark-gate-return?pass_id=%P"_s
                                     << QByteArray();
        QTest::newRow("punch") << QByteArray("POST")
                               << u"/api/attendance-punch?code=ADM-001&mode=FINGERPRINT"_s << QByteArray();
        // The device list is a GET but stands among the writing routes because it scans and stores
        // what it finds before it answers.
        QTest::newRow("device list") << QByteArray("GET") << u"/api/hardware"_s << QByteArray();
        QTest::newRow("device scan") << QByteArray("POST") << u"/api/hardware/scan"_s << QByteArray();
    }

    void pressPostsOnce() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        // Assigning alone would build the new tree before the old one is destroyed, and the two
        // would overlap. Resetting first keeps their lifetimes apart.
        m_tree.reset();
        m_tree = std::make_unique<SystemTree>(QList<PrintQueueInfo>{
            {u"Office_Laser"_s, u"HP LaserJet"_s, u"Office laser"_s, u"Office"_s, true, false}});
        // A pass is stored for each row, though only the gate return has a %P to fill; elsewhere
        // the replacement changes nothing.
        path.replace(u"%P"_s, QString::number(addGatePass(m_learnerA)));
        body.replace("%A", QByteArray::number(m_learnerA));
        const QString findings = m_school.pressArrivingThriceFindings(m_client, method, path,
                                                                      token(u"pat"_s, u"Principal"_s), body);
        // The helper reports what went wrong as text, and an empty text means that the three
        // arrivals behaved as one press.
        QVERIFY2(findings.isEmpty(), qPrintable(findings));
    }

    // --- devices

    // Both routes relay the stored register after their scan; neither tells the desktop.
    void hardwareLists() {
        m_tree.reset();
        m_tree = std::make_unique<SystemTree>(QList<PrintQueueInfo>{
            {u"Office_Laser"_s, u"HP LaserJet"_s, u"Office laser"_s, u"Office"_s, true, false}});
        QSignalSpy notices(m_school.server(), &SchoolLanServer::lanActionExecuted);
        // A storekeeper may list the devices but not scan them, so the list is read with that role
        // and the scan further down is sent by the principal. The extra argument makes the account
        // first.
        const Reply list = send("GET", u"/api/hardware"_s, token(u"caller"_s, u"Storekeeper"_s, true));
        QCOMPARE(list.status, 200);
        const QJsonObject reply = list.json();
        QCOMPARE(reply.keys(), QStringList({u"count"_s, u"devices"_s, u"ok"_s}));
        // The register in its own order, the printer just found among it.
        QStringList registered;
        // The expected order is read from the database and not written out here. Comparing the
        // lists as they stand checks that the route neither sorts nor drops devices.
        for (const HardwareDeviceRecord &record :
             DatabaseManager::instance()->fetchHardwareDevices(QString()).value())
            registered << record.device_uid;
        QStringList listed;
        const QJsonArray devices = reply.value("devices"_L1).toArray();
        for (const QJsonValue &device : devices)
            listed << device.toObject().value("device_uid"_L1).toString();
        QCOMPARE(listed, registered);
        QCOMPARE(reply.value("count"_L1).toInt(), int(registered.size()));
        // One row for the printer shows that the list request stored what its scan found. It also
        // means the array is not empty when its first element is taken next.
        QCOMPARE(rows(u"SELECT COUNT(*) FROM hardware_devices WHERE name LIKE '%Office%'"_s),
                 QStringList(u"1"_s));
        const QJsonObject device = devices.first().toObject();
        QCOMPARE(device.keys(), QStringList({u"category"_s, u"device_uid"_s, u"endpoint"_s, u"is_default"_s,
                                             u"last_seen"_s, u"name"_s, u"role_assignment"_s, u"status"_s,
                                             u"transport"_s, u"vendor_product_id"_s}));
        // The column must reach the page as a JSON true or false, not as the 0 or 1 a database
        // would give.
        QVERIFY(device.value("is_default"_L1).isBool());
        QVERIFY(list.body.startsWith("{\"count\":"));

        const Reply scan = send("POST", u"/api/hardware/scan"_s, token(u"pat"_s, u"Principal"_s));
        QCOMPARE(scan.status, 200);
        const QJsonObject scanned = scan.json();
        const int count = scanned.value("count"_L1).toInt();
        // The count is not fixed in advance, only that it is at least one. What matters is that
        // the count, the length of the array and the number in the message agree.
        QVERIFY(count >= 1);
        QCOMPARE(scanned.value("devices"_L1).toArray().size(), count);
        QCOMPARE(scanned.value("message"_L1).toString(),
                 u"Scanned PC inbuilt, serial/USB, Bluetooth, and LAN devices (%1 found)."_s.arg(count));
        QCOMPARE(notices.count(), 0);
    }

    // Another program holds the write lock while a phone lists or scans the devices: the probes
    // run on the window, the register is written on a worker, and the window's timers keep firing
    // while that write waits. Once the lock is free the devices found are stored and answered.
    void deviceScanLeavesTheWindowTurning_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("device list") << QByteArray("GET") << u"/api/hardware"_s;
        QTest::newRow("device scan") << QByteArray("POST") << u"/api/hardware/scan"_s;
    }

    void deviceScanLeavesTheWindowTurning() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        // This test installs its own device sources, so the fixture's tree must be gone before
        // they are set.
        m_tree.reset();
        QTemporaryDir root;
        // The print queue source holds a reference to this flag, so the sources must be replaced
        // before it goes out of scope. The guard below does that: it is declared later and so runs
        // earlier.
        std::atomic<bool> probed{false};
        HardwareSources sources;
        // An empty temporary folder as the system root, together with the empty port and interface
        // lists, leaves the one printer as the device to find, whatever the test machine has
        // attached.
        sources.systemRoot = root.path();
        sources.printQueues = [&probed] {
            probed = true;
            return QList<PrintQueueInfo>{
                {u"Office_Laser"_s, u"HP LaserJet"_s, u"Office laser"_s, u"Office"_s, true, false}};
        };
        sources.serialPorts = [] { return QList<SerialPortEntry>{}; };
        sources.networkInterfaces = [] { return QList<NetworkInterfaceEntry>{}; };
        setHardwareSources(sources);
        // Long enough that a write waiting on the lock outlasts the ticks below; short enough that a
        // window held by it fails this test rather than hangs it.
        DatabaseManager::setBusyTimeout(10000);
        OtherConnection otherDesk(m_school.path());
        QVERIFY(otherDesk.ok());
        // In SQLite, BEGIN IMMEDIATE takes the write lock at once, without a write of its own, so
        // the portal's write has to wait from here until the rollback.
        QVERIFY(otherDesk.exec(u"BEGIN IMMEDIATE"_s));
        std::unique_ptr<QNetworkReply> reply;
        // The order matters when the test stops early: the lock is released first, because a
        // request waiting on it could not finish before, and only then are the time-out and the
        // sources put back. After a normal run the rollback has already happened and the result of
        // the second one is ignored.
        const auto restore = qScopeGuard([&] {
            otherDesk.exec(u"ROLLBACK"_s);
            if (reply && !QTest::qWaitFor([&] { return reply->isFinished(); }, 30000))
                qWarning("the device request was never answered");
            DatabaseManager::setBusyTimeout(200);
            setHardwareSources(HardwareSources());
        });
        reply.reset(start(method, path, token(u"pat"_s, u"Principal"_s)));
        // The probe shows that the request has reached its scan. Ticks counted before that would
        // prove nothing about the write.
        QVERIFY2(QTest::qWaitFor([&] { return probed.load(); }, 30000), "the devices were never probed");
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
        tick.start(5);
        // Three ticks of 5 ms take about 15 ms, far less than the 10 seconds the write may wait
        // for the lock. A reply that arrives early also ends the wait, so the next line fails at
        // once instead of after the full time.
        QVERIFY(QTest::qWaitFor([&] { return ticks >= 3 || reply->isFinished(); }, 30000));
        QVERIFY2(!reply->isFinished(), "the window waited on the file for the device register");
        // Only now can the write go through. The reply that follows must be a success with the
        // printer in it, so the waiting write was neither given up nor skipped.
        QVERIFY(otherDesk.exec(u"ROLLBACK"_s));
        QVERIFY(QTest::qWaitFor([&] { return reply->isFinished(); }, 30000));
        const Reply got = finished(reply.get());
        QCOMPARE(got.status, 200);
        QStringList uids;
        for (const QJsonValue &device : got.json().value("devices"_L1).toArray())
            uids << device.toObject().value("device_uid"_L1).toString();
        // The uid is built from the kind of source and the queue's name, so Office_Laser becomes
        // OS_PRINTER:Office_Laser. Finding it stored once shows that the same uid is the key of
        // the row.
        QVERIFY2(uids.contains(u"OS_PRINTER:Office_Laser"_s), qPrintable(uids.join(u' ')));
        QCOMPARE(
            rows(u"SELECT COUNT(*) FROM hardware_devices WHERE device_uid = 'OS_PRINTER:Office_Laser'"_s),
            QStringList(u"1"_s));
    }

    // The scan waits on its probes; other phones are served meanwhile and every request gets its
    // own right answer. The probe reaches only the fixture's loopback network.
    void overlappingScans() {
        m_tree.reset();
        m_tree = std::make_unique<SystemTree>(
            QList<PrintQueueInfo>{}, QList<SerialPortEntry>{},
            QList<NetworkInterfaceEntry>{{u"eth0"_s, true, false, false, {QHostAddress(u"127.20.0.1"_s)}}});
        std::vector<std::unique_ptr<JammedListener>> jammed;
        // One slow host in every batch of the probe.
        for (int host = 10; host <= 250; host += 20) {
            // Held by pointer because the class contains a socket and cannot be copied or moved
            // into the vector.
            jammed.push_back(std::make_unique<JammedListener>(u"127.20.0.%1"_s.arg(host)));
            QVERIFY(jammed.back()->ok());
        }
        QTcpServer printer;
        // The one host that answers on the printer port. It lies below the first jammed address,
        // 10, so the two cannot compete for the same address.
        QVERIFY(printer.listen(QHostAddress(u"127.20.0.5"_s), 9100));

        const QString principal = token(u"pat"_s, u"Principal"_s);
        QSignalSpy scanned(HardwareDiscoveryManager::instance(),
                           &HardwareDiscoveryManager::hardwareScanCompleted);
        // The four requests are started back to back, with no wait between them, so the scans are
        // under way together with the others.
        std::unique_ptr<QNetworkReply> first(start("POST", u"/api/hardware/scan"_s, principal));
        std::unique_ptr<QNetworkReply> second(start("POST", u"/api/hardware/scan"_s, principal));
        std::unique_ptr<QNetworkReply> status(start("GET", u"/api/status"_s, principal));
        // Sent in Tina's session on purpose. Requests of one session run in the order they came,
        // so a mark sent by the principal would have to queue behind both scans and could not show
        // that other phones are served.
        std::unique_ptr<QNetworkReply> mark(
            start("POST", u"/api/mark-attendance"_s, token(u"tina"_s, u"Teacher"_s),
                  "{\"student_id\":" + QByteArray::number(m_learnerA) + ",\"status\":\"Present\"}"));
        // Collects names in the order the replies finish. "scan, mark, scan" passes the check
        // below, because the mark at 1 comes before the last scan at 2; "scan, scan, mark" fails.
        // The status request is not noted, since its place does not matter.
        QStringList order;
        const auto note = [&order](QNetworkReply *reply, const QString &name) {
            // The connection uses the reply as its context and so ends with it. The name is
            // captured by value because the caller's text is a temporary.
            QObject::connect(reply, &QNetworkReply::finished, reply, [&order, name] { order << name; });
        };
        note(first.get(), u"scan"_s);
        note(second.get(), u"scan"_s);
        note(mark.get(), u"mark"_s);
        QDeadlineTimer deadline(60000);
        // Waits in short steps that keep the event loop turning, since the client and the
        // connections it talks to need it. The deadline turns a request that is never answered
        // into a failure at the check below.
        while (!(first->isFinished() && second->isFinished() && status->isFinished() && mark->isFinished()) &&
               !deadline.hasExpired())
            QTest::qWait(10);
        QVERIFY(first->isFinished() && second->isFinished() && status->isFinished() && mark->isFinished());

        // The register answered inside the scans' waits, and correctly.
        QVERIFY2(order.indexOf(u"mark"_s) < order.lastIndexOf(u"scan"_s), qPrintable(order.join(u' ')));
        const Reply marked = finished(mark.get());
        QCOMPARE(marked.status, 200);
        QCOMPARE(marked.json().value("updated"_L1).toInt(), 1);
        QCOMPARE(rows(u"SELECT status FROM attendance"_s), QStringList(u"Present"_s));
        // Either answer will do, as the point is that this request gets a reply of its own while
        // the scans run, and not an empty one or one meant for another request.
        const Reply statusReply = finished(status.get());
        QVERIFY2(statusReply.status == 200 ||
                     statusReply.body == "{\"ok\":false,\"message\":\"Endpoint not found.\"}",
                 statusReply.body.constData());
        QVERIFY(!statusReply.body.isEmpty());
        for (QNetworkReply *scan : {first.get(), second.get()}) {
            const Reply got = finished(scan);
            QCOMPARE(got.status, 200);
            const QJsonArray devices = got.json().value("devices"_L1).toArray();
            QStringList uids;
            for (const QJsonValue &device : devices)
                uids << device.toObject().value("device_uid"_L1).toString();
            QVERIFY2(uids.contains(u"NET_RAW:127.20.0.5:9100"_s), qPrintable(uids.join(u' ')));
            // Network finds must carry a 127 address. A uid with another address would mean that
            // the probe had left the fixture's network and reached real machines.
            for (const QString &uid : std::as_const(uids))
                if (uid.startsWith(u"NET_"_s) || uid.startsWith(u"ZKTECO:"_s))
                    QVERIFY2(uid.contains(u":127."_s), qPrintable(uid));
        }
        // Two requests must complete two scans. The row count that follows shows that both stored
        // the same printer under one uid without doubling it.
        QCOMPARE(scanned.count(), 2);
        QCOMPARE(
            rows(u"SELECT COUNT(*) FROM hardware_devices WHERE device_uid = 'NET_RAW:127.20.0.5:9100'"_s),
            QStringList(u"1"_s));
    }

private:
    // With makeAccount the user row is written before the token is issued. The default leaves it
    // out, because ned and pat already have accounts from init().
    QString token(const QString &user, const QString &role, bool makeAccount = false) {
        if (makeAccount) addAccount(user, role);
        return m_school.token(user, role);
    }

    // Returns without waiting for an answer. The tests that call it keep the reply in a unique_ptr
    // and read it through finished() once it is done; send() is the form for one request at a
    // time.
    QNetworkReply *start(const QByteArray &method, const QString &path, const QString &token,
                         const QByteArray &body = QByteArray()) {
        return m_client.start(method, path, token, body);
    }

    static Reply finished(QNetworkReply *reply) { return PortalClient::finished(reply); }

    Reply send(const QByteArray &method, const QString &path, const QString &token,
               const QByteArray &body = QByteArray()) {
        return m_client.send(method, path, token, body);
    }

    // Replaces a row of the same user name, so a test can give a name another role without a
    // conflict. The password columns are filler: tests get their tokens from the fixture and do
    // not log in with them. A failed QVERIFY2 here leaves only this helper, so the calling test
    // runs on but is reported as failed.
    void addAccount(const QString &username, const QString &role) {
        QSqlQuery insert(m_school.db());
        insert.prepare(
            u"INSERT OR REPLACE INTO users (username, full_name, role, password_salt, password_hash, "
            "active, created_at) VALUES (?, ?, ?, 'pbkdf2_v1', 'x', 1, '2026-01-01T00:00:00')"_s);
        insert.addBindValue(username);
        insert.addBindValue(QString(username + u" Full"_s));
        insert.addBindValue(role);
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    }

    // Only student_id follows the argument; the copied learner details are fixed. Status and
    // actual return time are left to the table's defaults, which the tests read back as ACTIVE and
    // empty. Returns 0 on failure, so callers that need the pass check for a positive id.
    int addGatePass(int learnerId) {
        QSqlQuery insert(m_school.db());
        insert.prepare(
            u"INSERT INTO gate_passes (student_id, admission_no, student_name, grade_level, stream, "
            "pass_type, reason, authorized_by, departure_time, expected_return_time, created_at) "
            "VALUES (?, 'ADM-001', 'Learner ADM-001', 'Grade 5', 'East', 'Medical', 'Clinic', "
            "'desk', '2026-03-01 10:00', '2026-03-01 16:00', '2026-03-01 10:00')"_s);
        insert.addBindValue(learnerId);
        if (!insert.exec()) return 0;
        return insert.lastInsertId().toInt();
    }

    // Members are destroyed in reverse order, so the client and the device tree go before the
    // school that holds the server and the database.
    PortalRouteSchool m_school;
    std::unique_ptr<SystemTree> m_tree;
    PortalClient m_client;
    // Set anew by init() for each data row, so they must not be used in the _data functions; the
    // placeholders in the rows exist for that reason.
    int m_learnerA = 0;
    int m_learnerB = 0;
    int m_learnerC = 0;
};

QTEST_MAIN(PortalDayRoutesTest)
#include "tst_portal_day_routes.moc"
