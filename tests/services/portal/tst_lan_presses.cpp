// One tap is one press, and no phone holds the desk: the request id of a press names that press
// only (its route, its body, its account and device), the answers kept for repeats stay few per
// device and one device's never push out another's, a press sent again after a restart is answered as it was
// the first time, a terminal that never answers holds only the reply of the phone that asked for the sync,
// and a batch beyond a register's worth is refused whole.

#include "core/database/DatabaseManager.h"
#include "devices/FakeTerminal.h"
#include "devices/biometrics/BiometricDeviceManager.h"
#include "services/portal/PortalRouteSchool.h"
#include "services/portal/RequestAnswers.h"
#include "services/portal/SchoolLanServer.h"
#include "support/PortalClient.h"
#include "support/PortalFixtures.h"
#include "support/SilentPeer.h"
#include "support/TestDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// A weekday morning before the late mark, in the test's pinned local time zone.
const QDateTime kMorning(QDate(2026, 3, 2), QTime(7, 30));

QStringList rows(const QString &sql) {
    return queryRows(DatabaseManager::instance()->database(), sql);
}

// The request's bytes as sent, on a connection of its own; the status of the reply, 0 when none
// came whole.
int rawStatus(const QByteArray &request) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), SchoolLanServer::instance()->port());
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 30000)) return 0;
    socket.write(request);
    QByteArray reply;
    const bool closed = QTest::qWaitFor(
        [&] {
            reply += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        30000);
    reply += socket.readAll();
    if (!closed) return 0;
    const QList<QByteArray> statusLine = reply.left(reply.indexOf('\r')).split(' ');
    return statusLine.size() > 1 ? statusLine.at(1).toInt() : 0;
}

QByteArray markBody(int learner, const char *status) {
    return "{\"student_id\":" + QByteArray::number(learner) + ",\"status\":\"" + status + "\"}";
}

} // namespace

class LanPressesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_school.listen()); }

    void init() {
        QVERIFY(m_school.open(kMorning));
        m_learnerA = addPortalLearner(m_school.db(), u"ADM-001"_s, u"Grade 5"_s, u"East"_s, u"0711000000"_s);
        m_learnerB = addPortalLearner(m_school.db(), u"ADM-002"_s, u"Grade 5"_s, u"East"_s, u"0711000000"_s);
        QVERIFY(m_learnerA > 0 && m_learnerB > 0);
        QCOMPARE(addPortalAccount(m_school.db(), u"pat"_s, u"Principal"_s), QString());
        QCOMPARE(addPortalAccount(m_school.db(), u"tina"_s, u"Teacher"_s), QString());
    }

    void cleanup() { m_school.close(); }
    void cleanupTestCase() { m_school.close(); }

    // An id sent again for another request (another body, route or query) is refused and stores
    // nothing: it is never given the first request's answer.
    void idOfAnotherRequestIsRefused_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("idInBody");
        QTest::newRow("another body") << u"/api/mark-attendance"_s << QByteArray("{\"records\":%B}") << false;
        QTest::newRow("another body, id in the body")
            << u"/api/mark-attendance"_s << QByteArray("{\"records\":%B}") << true;
        QTest::newRow("another route") << u"/api/mark-gate-return?pass_id=1"_s << QByteArray() << false;
        QTest::newRow("another query")
            << u"/api/mark-attendance?date=2026-03-01"_s << QByteArray("{\"records\":%A}") << false;
    }

    void idOfAnotherRequestIsRefused() {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, idInBody);
        const QString token = m_school.token(u"pat"_s, u"Principal"_s);
        const QByteArray first = "{\"records\":[" + markBody(m_learnerA, "Present") + "]}";
        const PortalReply done = m_client.send("POST", u"/api/mark-attendance"_s, token, first, "press-1");
        QCOMPARE(done.status, 200);
        const QString before = m_school.schoolRecords();
        body.replace("%A", QByteArray("[" + markBody(m_learnerA, "Present") + "]"));
        body.replace("%B", QByteArray("[" + markBody(m_learnerB, "Late") + "]"));
        QByteArray press = "press-1";
        if (idInBody) {
            QJsonObject withId = QJsonDocument::fromJson(body).object();
            withId.insert(u"request_id"_s, u"press-1"_s);
            body = QJsonDocument(withId).toJson(QJsonDocument::Compact);
            press.clear();
        }
        const PortalReply other = m_client.send("POST", path, token, body, press);
        QCOMPARE(other.status, 409);
        QCOMPARE(other.message(), u"This request id belongs to another request. Nothing was stored; send "
                                  u"the request with an id of its own."_s);
        QCOMPARE(m_school.schoolRecords(), before);
        // The press itself, sent again, still gets its own answer.
        const PortalReply again = m_client.send("POST", u"/api/mark-attendance"_s, token, first, "press-1");
        QCOMPARE(again.body, done.body);
    }

    // An id holding control characters is refused, never read as the id without them.
    void idWithControlCharactersIsRefused_data() {
        QTest::addColumn<QByteArray>("header"); // the X-Request-Id header's value; empty: none
        QTest::addColumn<QByteArray>("bodyId"); // the body's request_id member, as JSON text
        QTest::newRow("header with SOH and STX") << QByteArray("ab\x01\x02"
                                                               "cd")
                                                 << QByteArray();
        QTest::newRow("header with escape") << QByteArray("ab\x1b"
                                                          "cd")
                                            << QByteArray();
        QTest::newRow("header with DEL") << QByteArray("abcd\x7f") << QByteArray();
        QTest::newRow("body member with SOH") << QByteArray() << QByteArray("\"ab\\u0001cd\"");
        QTest::newRow("body member with NUL") << QByteArray() << QByteArray("\"abcd\\u0000\"");
        QTest::newRow("body member with a C1 control") << QByteArray() << QByteArray("\"ab\\u0085cd\"");
    }

    void idWithControlCharactersIsRefused() {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, bodyId);
        const QString token = m_school.token(u"pat"_s, u"Principal"_s);
        // The press "abcd", done: a repeat of it would get its answer and store nothing, which
        // would hide that the id was taken for it.
        const QByteArray mark = markBody(m_learnerA, "Present");
        QCOMPARE(m_client.send("POST", u"/api/mark-attendance"_s, token, mark, "abcd").status, 200);
        const QString before = m_school.schoolRecords();
        QByteArray body = markBody(m_learnerB, "Late");
        if (!bodyId.isEmpty()) body.insert(body.size() - 1, ",\"request_id\":" + bodyId);
        QByteArray request =
            "POST /api/mark-attendance HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
            token.toLatin1() + "\r\nContent-Type: application/json\r\n";
        if (!header.isEmpty()) request += "X-Request-Id: " + header + "\r\n";
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        QCOMPARE(rawStatus(request), 400);
        QCOMPARE(m_school.schoolRecords(), before);
        QCOMPARE(rows(u"SELECT COUNT(*) FROM attendance WHERE student_id = %1"_s.arg(m_learnerB)),
                 QStringList(u"0"_s));
    }

    // Phones paired with the Staff Access Code are one account; each keeps its own presses, and
    // one sending an id the other used gets its own request done, not the other's answer.
    void pairedPhonesKeepTheirOwnPresses() {
        const QString first = m_school.token(u"lan_paired_admin"_s, u"Principal"_s);
        const QString second = m_school.token(u"lan_paired_admin"_s, u"Principal"_s);
        QVERIFY(first != second);
        const PortalReply mine =
            m_client.send("POST", u"/api/mark-attendance"_s, first, markBody(m_learnerA, "Present"), "tap-1");
        QCOMPARE(mine.status, 200);
        const QByteArray theirsBody = markBody(m_learnerB, "Late");
        const PortalReply theirs =
            m_client.send("POST", u"/api/mark-attendance"_s, second, theirsBody, "tap-1");
        QCOMPARE(theirs.status, 200);
        QVERIFY2(theirs.json().value("ok"_L1).toBool(), theirs.body.constData());
        QCOMPARE(rows(u"SELECT student_id || ':' || status FROM attendance ORDER BY student_id"_s),
                 QStringList({u"%1:Present"_s.arg(m_learnerA), u"%1:Late"_s.arg(m_learnerB)}));
        // Each phone's repeat is answered from its own presses.
        QCOMPARE(m_client.send("POST", u"/api/mark-attendance"_s, second, theirsBody, "tap-1").body,
                 theirs.body);
    }

    // A device's presses leave only its latest answers in the school file, however many sessions
    // it sends them from; the newest are still answered once, another account's are untouched.
    void answersKeptAreBoundedPerDevice() {
        QCOMPARE(addPortalAccount(m_school.db(), u"pam"_s, u"Principal"_s), QString());
        QCOMPARE(m_client
                     .send("POST", u"/api/mark-attendance"_s, m_school.token(u"pam"_s, u"Principal"_s),
                           markBody(m_learnerB, "Late"), "kept")
                     .status,
                 200);
        const int presses = RequestAnswers::kKeptPerDevice + 30;
        QString busy;
        PortalReply last;
        m_client.setDevice("the-tablet");
        for (int i = 0; i < presses; ++i) {
            // A sign-in again every ten presses.
            if (i % 10 == 0) busy = m_school.token(u"pat"_s, u"Principal"_s);
            last = m_client.send("POST", u"/api/mark-attendance"_s, busy,
                                 markBody(m_learnerA, i % 2 ? "Present" : "Absent"),
                                 "press-" + QByteArray::number(i));
            QCOMPARE(last.status, 200);
        }
        QCOMPARE(rows(u"SELECT COUNT(*) FROM portal_request_answers"_s),
                 QStringList(QString::number(RequestAnswers::kKeptPerDevice + 1)));
        QCOMPARE(
            rows(u"SELECT COUNT(*) FROM portal_request_answers WHERE request_id IN ('press-0', 'kept')"_s),
            QStringList(u"1"_s));
        // The newest press again, after a sign-in again: its kept answer, nothing marked again.
        QVERIFY(exec(m_school.db(),
                     u"UPDATE attendance SET status = 'Excused' WHERE student_id = %1"_s.arg(m_learnerA)));
        const PortalReply repeat =
            m_client.send("POST", u"/api/mark-attendance"_s, m_school.token(u"pat"_s, u"Principal"_s),
                          markBody(m_learnerA, "Present"), "press-" + QByteArray::number(presses - 1));
        QCOMPARE(repeat.body, last.body);
        QCOMPARE(rows(u"SELECT status FROM attendance WHERE student_id = %1"_s.arg(m_learnerA)),
                 QStringList(u"Excused"_s));
    }

    // Two tablets of one account (every phone paired with the Staff Access Code is one): the
    // second's presses, however many, never push the first's answers out, so the first's retry
    // stores nothing twice.
    void oneDevicesPressesKeepAnothersAnswers() {
        const QString account = m_school.token(u"pat"_s, u"Principal"_s);
        m_client.setDevice("tablet-a");
        const PortalReply first = m_client.send("POST", u"/api/mark-attendance"_s, account,
                                                markBody(m_learnerA, "Present"), "a-press");
        QCOMPARE(first.status, 200);
        m_client.setDevice("tablet-b");
        const QString other = m_school.token(u"pat"_s, u"Principal"_s);
        for (int i = 0; i < RequestAnswers::kKeptPerDevice; ++i)
            QCOMPARE(m_client
                         .send("POST", u"/api/mark-attendance"_s, other,
                               markBody(m_learnerB, i % 2 ? "Present" : "Late"), "b-" + QByteArray::number(i))
                         .status,
                     200);
        QVERIFY(exec(m_school.db(),
                     u"UPDATE attendance SET status = 'Excused' WHERE student_id = %1"_s.arg(m_learnerA)));
        m_client.setDevice("tablet-a");
        const PortalReply retry = m_client.send("POST", u"/api/mark-attendance"_s, account,
                                                markBody(m_learnerA, "Present"), "a-press");
        QCOMPARE(retry.body, first.body);
        QVERIFY2(rows(u"SELECT status FROM attendance WHERE student_id = %1"_s.arg(m_learnerA)) ==
                     QStringList(u"Excused"_s),
                 "the first tablet's retry was stored again");
    }

    // A hundred sign-ins of one account, each from a device of its own and each pressing 101
    // times, keep the answers of no more devices than one account may.
    void aHundredSignInsKeepABoundedNumber() {
        const RequestAnswers answers(m_school.db());
        const LanReply done{200, "OK", QByteArrayLiteral(R"({"ok":true})")};
        const QString route = u"/api/mark-attendance"_s;
        for (int signIn = 0; signIn < 100; ++signIn) {
            const QString n = QString::number(signIn);
            const PressOwner owner =
                pressOwner(u"pat"_s, u"Principal"_s, u"device-"_s + n, u"session-"_s + n, false);
            for (int press = 0; press < 101; ++press) {
                const QString id = n + u'-' + QString::number(press);
                const Fetched<RequestAnswers::Claim> claim =
                    answers.claim(owner, route, id, "digest", nullptr);
                QVERIFY2(claim.ok() && claim.value() == RequestAnswers::Claim::Taken, qPrintable(id));
                QVERIFY(answers.settle(owner, route, id, done));
            }
        }
        QCOMPARE(rows(u"SELECT COUNT(*) FROM portal_request_answers"_s),
                 QStringList(QString::number(RequestAnswers::kKeptDevicesPerAccount * 101)));
        // The devices that pressed last.
        QCOMPARE(rows(u"SELECT COUNT(*) FROM portal_request_answers WHERE request_id = '99-100'"_s),
                 QStringList(u"1"_s));
    }

    // A press whose answer was lost to a restart (every session ends with it), sent again with its
    // id after signing in again, gets its first answer and stores nothing more: a press is its
    // account's and device's. One the restart cut off before its answer was kept is refused, and
    // stores nothing; another phone of an account phones share has presses of its own.
    void pressSentAgainAfterARestart_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("device");      // what the press named; empty: none
        QTest::addColumn<QByteArray>("deviceAgain"); // what the press sent again names
        QTest::addColumn<bool>("cutOff");
        QTest::addColumn<QString>("expected"); // "first answer", "conflict" or "a press of its own"
        const QString first = u"first answer"_s;
        QTest::newRow("account, no device") << u"pat"_s << QByteArray() << QByteArray() << false << first;
        QTest::newRow("account and device")
            << u"pat"_s << QByteArray("tablet-1") << QByteArray("tablet-1") << false << first;
        QTest::newRow("paired phone and its device")
            << u"lan_paired_admin"_s << QByteArray("tablet-1") << QByteArray("tablet-1") << false << first;
        QTest::newRow("cut off before its answer")
            << u"pat"_s << QByteArray("tablet-1") << QByteArray("tablet-1") << true << u"conflict"_s;
        QTest::newRow("another paired phone") << u"lan_paired_admin"_s << QByteArray("tablet-1")
                                              << QByteArray("tablet-2") << false << u"a press of its own"_s;
    }

    void pressSentAgainAfterARestart() {
        QFETCH(QString, user);
        QFETCH(QByteArray, device);
        QFETCH(QByteArray, deviceAgain);
        QFETCH(bool, cutOff);
        QFETCH(QString, expected);
        const QByteArray body = markBody(m_learnerA, "Present");
        PortalReply answered;
        m_client.setDevice(device);
        if (cutOff) {
            // What a run killed between its write and its answer leaves: the press taken, no answer.
            const LanRequest request = parseLanRequest(
                "POST /api/mark-attendance HTTP/1.1\r\nContent-Length: " + QByteArray::number(body.size()) +
                "\r\n\r\n" + body);
            QVERIFY(
                RequestAnswers(m_school.db())
                    .claim(pressOwner(user, u"Principal"_s, QString::fromLatin1(device), u"gone"_s, false),
                           u"/api/mark-attendance"_s, u"restart-1"_s, request.pressDigest(), nullptr)
                    .ok());
        } else {
            answered = m_client.send("POST", u"/api/mark-attendance"_s, m_school.token(user, u"Principal"_s),
                                     body, "restart-1");
            QCOMPARE(answered.status, 200);
        }
        // The desk corrects the mark meanwhile: a press run again would mark the learner present.
        QVERIFY(exec(m_school.db(), u"UPDATE attendance SET status = 'Excused'"_s));
        const QString before = m_school.schoolRecords();
        m_school.server()->renewSessionKey();
        m_client.setDevice(deviceAgain);
        // Another phone's press marks the learner late: from the same phone, the id sent with
        // another body would be refused.
        const bool own = expected == u"a press of its own"_s;
        const PortalReply again =
            m_client.send("POST", u"/api/mark-attendance"_s, m_school.token(user, u"Principal"_s),
                          own ? markBody(m_learnerA, "Late") : body, "restart-1");
        m_client.setDevice({});
        if (expected == u"first answer"_s) {
            QCOMPARE(again.body, answered.body);
            QCOMPARE(m_school.schoolRecords(), before);
        } else if (expected == u"conflict"_s) {
            QCOMPARE(again.status, 409);
            QCOMPARE(again.message(), u"This request was received before and its answer is not known yet. "
                                      u"Check the records before sending it again."_s);
            QCOMPARE(m_school.schoolRecords(), before);
        } else {
            QCOMPARE(again.status, 200);
            QCOMPARE(rows(u"SELECT status FROM attendance WHERE student_id = %1"_s.arg(m_learnerA)),
                     QStringList(u"Late"_s));
        }
    }

    // A terminal that takes the connection and never says a word holds the reply of the phone
    // that asked for the sync, and nothing else: another phone's requests are answered while
    // it waits, and the desk's own events run.
    void silentTerminalHoldsNoOtherPhone() {
        SilentPeer silent;
        QVERIFY(silent.ok());
        DatabaseManager *db = DatabaseManager::instance();
        QVERIFY(db->setSetting(u"biometric_terminal_host"_s, u"127.0.0.1"_s));
        QVERIFY(db->setSetting(u"biometric_terminal_port"_s, QString::number(silent.port())));
        QStringList finished;
        std::unique_ptr<QNetworkReply> sync(m_client.start(
            "POST", u"/api/sync-zkteco"_s, m_school.token(u"pat"_s, u"Principal"_s), {}, "sync-1"));
        QObject::connect(sync.get(), &QNetworkReply::finished, sync.get(), [&] { finished << u"sync"_s; });
        // The others start once the sync is with the terminal: its press is taken and unanswered.
        std::unique_ptr<QNetworkReply> status, mark;
        bool deskRan = false;
        QTimer underWay;
        underWay.setInterval(5);
        QObject::connect(&underWay, &QTimer::timeout, [&] {
            if (rows(
                    u"SELECT COUNT(*) FROM portal_request_answers WHERE request_id = 'sync-1' AND answered = 0"_s) !=
                QStringList(u"1"_s))
                return;
            underWay.stop();
            status.reset(m_client.start("GET", u"/api/status"_s, m_school.token(u"tina"_s, u"Teacher"_s)));
            mark.reset(m_client.start("POST", u"/api/mark-attendance"_s,
                                      m_school.token(u"pat"_s, u"Principal"_s), markBody(m_learnerA, "Late"),
                                      "mark-1"));
            for (QNetworkReply *reply : {status.get(), mark.get()})
                QObject::connect(reply, &QNetworkReply::finished, reply, [&] { finished << u"other"_s; });
            QTimer::singleShot(0, [&] { deskRan = !sync->isFinished(); });
        });
        underWay.start();
        QVERIFY(QTest::qWaitFor([&] { return sync->isFinished(); }, 60000));
        QVERIFY2(status && mark, "the sync held every other request until it was done");
        QVERIFY(QTest::qWaitFor([&] { return finished.size() == 3; }, 30000));
        QCOMPARE(finished, QStringList({u"other"_s, u"other"_s, u"sync"_s}));
        QVERIFY(deskRan);
        QCOMPARE(PortalClient::finished(status.get()).status, 200);
        QCOMPARE(PortalClient::finished(mark.get()).status, 200);
        QCOMPARE(rows(u"SELECT status FROM attendance"_s), QStringList(u"Late"_s));
        const PortalReply synced = PortalClient::finished(sync.get());
        QCOMPARE(synced.status, 200);
        QCOMPARE(synced.json(),
                 QJsonObject(
                     {{u"ok"_s, false},
                      {u"message"_s,
                       u"Attendance terminal handshake timed out on 127.0.0.1:%1."_s.arg(silent.port())}}));
        // Its answer said nothing was done: the press is not kept, and may be sent again.
        QCOMPARE(rows(u"SELECT COUNT(*) FROM portal_request_answers WHERE request_id = 'sync-1'"_s),
                 QStringList(u"0"_s));
    }

    // The desk's own sync waits for a silent terminal with its events running: a phone's request
    // that comes meanwhile is answered before the sync is over.
    void deskSyncLetsPhonesIn() {
        SilentPeer silent;
        QVERIFY(silent.ok());
        std::unique_ptr<QNetworkReply> status;
        bool answeredDuringSync = false;
        QTimer::singleShot(0, [&] {
            status.reset(m_client.start("GET", u"/api/status"_s, m_school.token(u"pat"_s, u"Principal"_s)));
            QObject::connect(status.get(), &QNetworkReply::finished, status.get(),
                             [&] { answeredDuringSync = true; });
        });
        QString message;
        QCOMPARE(BiometricDeviceManager::instance()->syncAttendanceTerminal(u"127.0.0.1"_s, silent.port(),
                                                                            &message),
                 0);
        QCOMPARE(message, u"Attendance terminal handshake timed out on 127.0.0.1:%1."_s.arg(silent.port()));
        QVERIFY2(status, "the sync held the desk's events until it was over");
        QVERIFY2(answeredDuringSync, "the phone's request waited for the desk's sync");
        QCOMPARE(PortalClient::finished(status.get()).status, 200);
    }

    // A second press for the sync while the terminal is being asked starts no second session
    // with it: both phones get the one sync's outcome.
    void syncPressedAgainWhileItRunsAsksTheTerminalOnce() {
        FakeTerminal terminal([](const TerminalRequest &) { return QList<QByteArray>(); });
        DatabaseManager *db = DatabaseManager::instance();
        QVERIFY(db->setSetting(u"biometric_terminal_host"_s, u"127.0.0.1"_s));
        QVERIFY(db->setSetting(u"biometric_terminal_port"_s, QString::number(terminal.port())));
        const QString pat = m_school.token(u"pat"_s, u"Principal"_s);
        std::unique_ptr<QNetworkReply> first(m_client.start("POST", u"/api/sync-zkteco"_s, pat, {}, "a"));
        // Another phone's press, and the first phone's own press arriving again.
        std::unique_ptr<QNetworkReply> other, again;
        QTimer asked;
        asked.setInterval(5);
        QObject::connect(&asked, &QTimer::timeout, [&] {
            if (terminal.requests().isEmpty()) return;
            asked.stop();
            other.reset(m_client.start("POST", u"/api/sync-zkteco"_s, m_school.token(u"tina"_s, u"Teacher"_s),
                                       {}, "b"));
            again.reset(m_client.start("POST", u"/api/sync-zkteco"_s, pat, {}, "a"));
        });
        asked.start();
        QVERIFY(QTest::qWaitFor(
            [&] { return first->isFinished() && other && other->isFinished() && again->isFinished(); },
            60000));
        const PortalReply one = PortalClient::finished(first.get());
        QCOMPARE(one.status, 200);
        QCOMPARE(PortalClient::finished(other.get()).body, one.body);
        QCOMPARE(PortalClient::finished(again.get()).body, one.body);
        QCOMPARE(terminal.sequence(), QStringList(u"1000/1"_s));
    }

    // A batch of marks beyond what one request may carry is refused whole with a sentence; the
    // largest one allowed is worked.
    void attendanceBatchBeyondARegisterIsRefused_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("status");
        QTest::newRow("a register's worth") << 1000 << 200;
        QTest::newRow("one more") << 1001 << 413;
        QTest::newRow("twelve thousand") << 12000 << 413;
    }

    void attendanceBatchBeyondARegisterIsRefused() {
        QFETCH(int, records);
        QFETCH(int, status);
        QJsonArray marks;
        for (int i = 0; i < records; ++i)
            marks.append(
                QJsonObject{{u"student_id"_s, i % 2 ? m_learnerA : m_learnerB}, {u"status"_s, u"Present"_s}});
        const QByteArray body =
            QJsonDocument(QJsonObject{{u"records"_s, marks}}).toJson(QJsonDocument::Compact);
        const PortalReply got =
            m_client.send("POST", u"/api/mark-attendance"_s, m_school.token(u"pat"_s, u"Principal"_s), body);
        QCOMPARE(got.status, status);
        if (status == 200) return;
        QCOMPARE(got.message(), u"%1 attendance records are more than one request may carry (at most 1000). "
                                u"Nothing was marked; send the register in parts."_s.arg(records));
        QCOMPARE(rows(u"SELECT COUNT(*) FROM attendance"_s), QStringList(u"0"_s));
    }

    // A press whose claim in the school file is held up (the write lock held elsewhere, here a
    // claim held at its start) holds no other account's press: that one is stored and answered
    // meanwhile, and the first is answered once its claim goes on.
    void pressIsNotHeldBehindAnotherAccountsClaim() {
        QCOMPARE(addPortalAccount(m_school.db(), u"pam"_s, u"Principal"_s), QString());
        QSemaphore entered;
        QSemaphore goOn;
        std::atomic<bool> holdNext{true};
        setPressClaimHook([&](const QString &) {
            if (!holdNext.exchange(false)) return;
            entered.release();
            goOn.acquire();
        });
        std::unique_ptr<QNetworkReply> held(m_client.start("POST", u"/api/mark-attendance"_s,
                                                           m_school.token(u"pat"_s, u"Principal"_s),
                                                           markBody(m_learnerA, "Present"), "pat-1"));
        // Whatever the outcome, the held claim goes on and is over before the hook goes.
        const auto unhook = qScopeGuard([&] {
            goOn.release(1);
            if (!QTest::qWaitFor([&] { return held->isFinished(); }, 30000))
                qWarning("the held press was never answered");
            setPressClaimHook({});
        });
        QVERIFY2(QTest::qWaitFor([&] { return entered.tryAcquire(); }, 30000),
                 "the first press never claimed");
        std::unique_ptr<QNetworkReply> other(m_client.start("POST", u"/api/mark-attendance"_s,
                                                            m_school.token(u"pam"_s, u"Principal"_s),
                                                            markBody(m_learnerB, "Late"), "pam-1"));
        QVERIFY2(QTest::qWaitFor([&] { return other->isFinished(); }, 20000),
                 "another account's press waited for a claim held up elsewhere");
        QCOMPARE(PortalClient::finished(other.get()).status, 200);
        QVERIFY(!held->isFinished());
        QCOMPARE(rows(u"SELECT student_id || ':' || status FROM attendance ORDER BY student_id"_s),
                 QStringList(u"%1:Late"_s.arg(m_learnerB)));
        goOn.release();
        QVERIFY(QTest::qWaitFor([&] { return held->isFinished(); }, 30000));
        QCOMPARE(PortalClient::finished(held.get()).status, 200);
        QCOMPARE(rows(u"SELECT student_id || ':' || status FROM attendance ORDER BY student_id"_s),
                 QStringList({u"%1:Present"_s.arg(m_learnerA), u"%1:Late"_s.arg(m_learnerB)}));
    }

private:
    PortalRouteSchool m_school;
    PortalClient m_client;
    int m_learnerA = 0;
    int m_learnerB = 0;
};

QTEST_MAIN(LanPressesTest)
#include "tst_lan_presses.moc"
