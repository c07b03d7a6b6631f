// The companion portal's server over real loopback connections: reply bytes, dispatch, session
// tokens, the three sign-ins with their limits, and requests from hostile or slow clients.

#include "core/accounts/ActingUser.h"
#include "core/accounts/PortalLocks.h"
#include "core/accounts/UserStore.h"
#include "core/database/DatabaseManager.h"
#include "core/learners/LearnerRecords.h"
#include "core/security/AccessPolicy.h"
#include "core/security/Crypto.h"
#include "core/security/MachineKey.h"
#include "core/security/PasswordHash.h"
#include "core/staff/StaffRecords.h"
#include "core/util/Clock.h"
#include "core/util/LoopbackGuard.h"
#include "services/portal/SchoolLanServer.h"
#include "services/portal/StaffAccessCode.h"
#include "services/portal/StatusFeed.h"
#include "support/OtherConnection.h"
#include "support/PortalFixtures.h"
#include "support/TestDatabase.h"
#include "support/UnreadableColumn.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

using namespace quellora;
using namespace quellora::test;

namespace {

// Every QTRY wait ends as soon as its condition holds; the bound only ends a test that would
// hang, soon enough that the test program fails on the check that names the fault, not by its
// time limit. A loaded machine running the sanitizers needs far more than Qt's default five
// seconds.
constexpr int kEventWaitMs = 20000;

const QDateTime kBaseTime(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC);
const QByteArray kCors = "\r\nAccess-Control-Allow-Origin: *\r\nAccess-Control-Allow-Headers: Authorization, "
                         "Content-Type, X-Request-Id\r\nAccess-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
                         "Cache-Control: no-store\r\nConnection: close\r\n\r\n";

QByteArray expectedReply(const QByteArray &statusLine, const QByteArray &body) {
    return statusLine + "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(body.size()) + kCors + body;
}

struct RawReply {
    QByteArray bytes;
    bool closedByServer = false;
    QByteArray statusLine() const { return bytes.left(bytes.indexOf("\r\n")); }
    QByteArray body() const {
        const qsizetype blank = bytes.indexOf("\r\n\r\n");
        return blank < 0 ? QByteArray() : bytes.mid(blank + 4);
    }
    QJsonObject json() const { return QJsonDocument::fromJson(body()).object(); }
};

// A server that has answered nothing for this long has lost what it still owes: a wait for
// answers fails then, naming the first request still open, however many are due. A loaded
// machine running the sanitizers answers a request in well under a second.
constexpr int kStallMs = 10000;
// Reached only by a server that has stopped answering: a wait bounded so names a hang, and every
// slower machine still passes.
constexpr int kHangMs = 120000;

using Sockets = std::vector<std::unique_ptr<QTcpSocket>>;

// Runs the event loop until the socket is closed, by the server or by a failure, or nothing
// came for the stall's time.
void waitUntilClosed(QTcpSocket &socket) {
    if (socket.state() == QAbstractSocket::UnconnectedState) return;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::stateChanged, &loop, [&loop](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState) loop.quit();
    });
    QTimer::singleShot(kStallMs, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until every socket is closed, by the server or by a failure; each one
// closed gives the rest the stall's time again. Names the first request still open when none
// closed for that long, empty when none is open.
QString awaitAnswers(const Sockets &sockets, const QString &from) {
    const auto stillOpen = [&sockets] {
        return std::count_if(sockets.cbegin(), sockets.cend(), [](const auto &socket) {
            return socket->state() != QAbstractSocket::UnconnectedState;
        });
    };
    qsizetype open = stillOpen();
    while (open > 0 && QTest::qWaitFor([&] { return stillOpen() < open; }, kStallMs))
        open = stillOpen();
    if (open == 0) return QString();
    const auto first = std::find_if(sockets.cbegin(), sockets.cend(), [](const auto &socket) {
        return socket->state() != QAbstractSocket::UnconnectedState;
    });
    return QStringLiteral("request %1 of %2 from %3 got no answer (%4 unanswered, none answered for %5 s)")
        .arg(first - sockets.cbegin() + 1)
        .arg(sockets.size())
        .arg(from)
        .arg(open)
        .arg(kStallMs / 1000);
}

// What each closed socket was told, read once: its whole reply, empty for one closed unanswered
// (reset, or dropped before anything was read).
QList<QByteArray> repliesOf(const Sockets &sockets) {
    QList<QByteArray> replies;
    for (const auto &socket : sockets)
        replies.append(socket->readAll());
    return replies;
}

// Names the first reply that does not begin with one of the status lines allowed, empty when
// none.
QString unexpectedReply(const QList<QByteArray> &replies, const QList<QByteArray> &allowed,
                        const QString &from, qsizetype skip = 0) {
    for (qsizetype i = skip; i < replies.size(); ++i) {
        const QByteArray line = replies.at(i).left(replies.at(i).indexOf("\r\n"));
        if (!allowed.contains(line))
            return QStringLiteral("request %1 of %2 from %3 got \"%4\"%5")
                .arg(i + 1)
                .arg(replies.size())
                .arg(from, QString::fromLatin1(line),
                     line.isEmpty() ? QStringLiteral(" (reset, or closed unanswered)") : QString());
    }
    return QString();
}

// Waits for every socket's answer; names the first request that got none, or whose status
// line is not one of those allowed; empty when all were answered so.
QString unanswered(const Sockets &sockets, const QString &from,
                   const QList<QByteArray> &allowed = {"HTTP/1.1 200 OK"}) {
    const QString lost = awaitAnswers(sockets, from);
    return lost.isEmpty() ? unexpectedReply(repliesOf(sockets), allowed, from) : lost;
}

// One connection from the given loopback address: the chunks written with a pause between
// them, then everything the server sends until it closes.
RawReply rawExchange(quint16 port, const QList<QByteArray> &chunks, int pauseMs = 0,
                     const QString &from = QString()) {
    QTcpSocket socket;
    if (!from.isEmpty()) socket.bind(QHostAddress(from));
    socket.connectToHost(QHostAddress::LocalHost, port);
    RawReply reply;
    // Written as the connection stands: the socket sends what it holds once it is connected.
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        socket.write(chunks.at(i));
        if (pauseMs > 0 && i + 1 < chunks.size()) QTest::qWait(pauseMs);
    }
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { reply.bytes += socket.readAll(); });
    waitUntilClosed(socket);
    reply.bytes += socket.readAll();
    reply.closedByServer = socket.state() == QAbstractSocket::UnconnectedState;
    return reply;
}

// A connection from the loopback address that has handed the bytes to the system, made
// without running this thread's event loop (the server's); null when either step failed. With
// `closeSending`, the client then closes its sending side, as some clients do after a request.
std::unique_ptr<QTcpSocket> sentFrom(quint16 port, const QString &address, const QByteArray &bytes,
                                     bool closeSending = false) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->bind(QHostAddress(address));
    socket->connectToHost(QHostAddress::LocalHost, port);
    if (!socket->waitForConnected(30000)) return nullptr;
    socket->write(bytes);
    if (!socket->waitForBytesWritten(30000)) return nullptr;
    if (closeSending && ::shutdown(int(socket->socketDescriptor()), SHUT_WR) != 0) return nullptr;
    return socket;
}

// A client that never reads and never closes unless told: the system's own socket, bound to the
// loopback address given, connected and with the bytes handed over. Invalid (-1) when a step failed.
class RawClient {
public:
    RawClient(quint16 port, const QString &address, const QByteArray &bytes) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(QHostAddress(address).toIPv4Address());
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
            ::connect(m_fd, reinterpret_cast<sockaddr *>(&server), sizeof server) != 0 || !send(bytes))
            close();
    }
    ~RawClient() { close(); }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool valid() const { return m_fd >= 0; }
    bool send(const QByteArray &bytes) const {
        return ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // Whether the server has sent something, or closed, that is not read yet.
    bool heardFrom() const {
        pollfd ready{m_fd, POLLIN, 0};
        return ::poll(&ready, 1, 0) == 1;
    }
    // Everything the server sent until it closed: "reset" when the connection was reset instead,
    // read from the system's own report of the connection.
    QByteArray readToEnd() const {
        QByteArray bytes;
        char chunk[4096];
        for (;;) {
            const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got > 0) {
                bytes.append(chunk, got);
                continue;
            }
            int error = got < 0 ? errno : 0;
            if (error == EAGAIN) return bytes + "<still open>";
            socklen_t length = sizeof error;
            if (error == 0) ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length);
            return error == 0 ? bytes : bytes + "<reset: " + QByteArray(std::strerror(error)) + '>';
        }
    }
    void close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

QByteArray getRequest(const QByteArray &path, const QString &token = QString(),
                      const QByteArray &method = "GET") {
    QByteArray head = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!token.isEmpty()) head += "Authorization: Bearer " + token.toLatin1() + "\r\n";
    return head + "\r\n";
}

QByteArray postRequest(const QByteArray &path, const QByteArray &body, const QString &token = QString()) {
    QByteArray head = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    if (!token.isEmpty()) head += "Authorization: Bearer " + token.toLatin1() + "\r\n";
    return head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// A sign-in body from member names and values.
QByteArray loginBody(std::initializer_list<std::pair<const char *, QByteArray>> members) {
    QJsonObject object;
    for (const auto &[key, value] : members)
        object.insert(QLatin1String(key), QString::fromUtf8(value));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString member(const QJsonObject &object, const char *key) {
    return object.value(QLatin1String(key)).toString();
}

// The session token a sign-in's answer hands out.
QString tokenIn(const QByteArray &reply) {
    return member(QJsonDocument::fromJson(reply).object(), "token");
}

QByteArray keysOf(const QJsonObject &object) {
    return object.keys().join(u',').toUtf8();
}

int openDescriptors() {
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// Lets the test hold hundreds of connections at once.
bool raiseOpenFileLimit() {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    limit.rlim_cur = limit.rlim_max;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

int auditCount(const QString &action = QString()) {
    const QString sql =
        action.isEmpty() ? QStringLiteral("SELECT COUNT(*) FROM audit_logs")
                         : QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE action = '%1'").arg(action);
    return scalar(DatabaseManager::instance()->database(), sql).toInt();
}

// What the test route saw of the acting user, and how often it ran.
int g_routeRuns = 0;
QString g_actingUser;

void auditingRoute(LanExchange &exchange) {
    ++g_routeRuns;
    g_actingUser = DatabaseManager::instance()->actingUser().username;
    DatabaseManager::instance()->logAudit(QStringLiteral("PORTAL_TEST_WRITE"), QStringLiteral("one write"));
    exchange.server->writeHttpResponse(exchange, 200, "OK", kLanJsonType,
                                       QByteArrayLiteral(R"({"ok":true})"));
}

// Waits in a nested event loop, as a route sending a message does, while another phone's
// request is answered in full; replies with what that request got.
quint16 g_port = 0;
QString g_innerToken;

void waitingRoute(LanExchange &exchange) {
    QTcpSocket inner;
    inner.connectToHost(QHostAddress::LocalHost, g_port);
    QEventLoop loop;
    QByteArray innerReply;
    QObject::connect(&inner, &QTcpSocket::connected, &inner,
                     [&] { inner.write(getRequest("/api/status", g_innerToken)); });
    QObject::connect(&inner, &QTcpSocket::readyRead, &inner, [&] { innerReply += inner.readAll(); });
    QObject::connect(&inner, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    // Ends only a test whose inner request is never answered.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    exchange.server->writeHttpResponse(exchange, 200, "OK", kLanJsonType,
                                       innerReply.left(innerReply.indexOf("\r\n")));
}

// While it runs, forty silent connections arrive from its own caller's address, more than the
// address has places: the route waits until the server has taken every one in, each newcomer
// past the share making room by closing a silent one.
void crowdedRoute(LanExchange &exchange) {
    std::vector<std::unique_ptr<QTcpSocket>> crowd;
    for (int i = 0; i < 40; ++i) {
        crowd.push_back(std::make_unique<QTcpSocket>());
        crowd.back()->bind(QHostAddress(exchange.clientAddress));
        crowd.back()->connectToHost(QHostAddress::LocalHost, g_port);
    }
    const int closedToMakeRoom = 40 - (SchoolLanServer::kMaxConnectionsPerAddress - 1);
    const bool allTakenIn = QTest::qWaitFor(
        [&] {
            return std::count_if(crowd.cbegin(), crowd.cend(), [](const auto &socket) {
                       return socket->state() == QAbstractSocket::UnconnectedState;
                   }) >= closedToMakeRoom;
        },
        60000);
    exchange.server->writeHttpResponse(exchange, 200, "OK", kLanJsonType,
                                       allTakenIn ? QByteArrayLiteral(R"({"ok":true})")
                                                  : QByteArrayLiteral(R"({"ok":false})"));
}

// What ran, in order: each request of the turn-taking route, and the timer the first of them
// sets to fall due while it still runs.
QStringList g_turns;

void turnTakingRoute(LanExchange &exchange) {
    g_turns << QStringLiteral("request");
    if (g_turns.size() == 1) {
        QTimer::singleShot(1, exchange.server, [] { g_turns << QStringLiteral("timer"); });
        // Busy, not waiting: the event loop must not run inside the request.
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < 5) {
        }
    }
    exchange.server->writeHttpResponse(exchange, 200, "OK", kLanJsonType,
                                       QByteArrayLiteral(R"({"ok":true})"));
}

// Sends its own press again while it runs, then waits until a status poll sent after that
// repeat is answered: the server takes requests in the order they came, so the repeat has been
// taken in by then. The repeat's own reply is kept as it arrives, whenever that is.
QByteArray g_repeat;
QByteArray g_repeatReply;
int g_repeatRuns = 0;

void repeatingRoute(LanExchange &exchange) {
    const int run = ++g_repeatRuns;
    if (run == 1) {
        auto *repeat = new QTcpSocket(exchange.server);
        QObject::connect(repeat, &QTcpSocket::readyRead, repeat,
                         [repeat] { g_repeatReply += repeat->readAll(); });
        QObject::connect(repeat, &QTcpSocket::disconnected, repeat, &QObject::deleteLater);
        repeat->connectToHost(QHostAddress::LocalHost, g_port);
        repeat->write(g_repeat);
        QEventLoop written;
        QObject::connect(repeat, &QTcpSocket::bytesWritten, &written, [&] {
            if (repeat->bytesToWrite() == 0) written.quit();
        });
        QTimer::singleShot(60000, &written, &QEventLoop::quit);
        if (repeat->bytesToWrite() > 0) written.exec();
        QTcpSocket poll;
        poll.connectToHost(QHostAddress::LocalHost, g_port);
        QEventLoop answered;
        QObject::connect(&poll, &QTcpSocket::connected, &poll,
                         [&] { poll.write(getRequest("/api/status", g_innerToken)); });
        QObject::connect(&poll, &QTcpSocket::disconnected, &answered, &QEventLoop::quit);
        // Ends only a test whose poll is never answered.
        QTimer::singleShot(60000, &answered, &QEventLoop::quit);
        answered.exec();
    }
    exchange.server->writeHttpResponse(exchange, 200, "OK", kLanJsonType,
                                       QByteArrayLiteral(R"({"ok":true,"run":)") + QByteArray::number(run) +
                                           '}');
}

// Holds its place until the time given has passed, running the event loop meanwhile, as a
// route that waits on a device does; the requests behind it get their turns inside.
int g_holdMs = 0;

void holdingRoute(LanExchange &exchange) {
    QEventLoop loop;
    QTimer::singleShot(g_holdMs, &loop, &QEventLoop::quit);
    loop.exec();
    exchange.server->writeHttpResponse(exchange, 200, "OK", kLanJsonType,
                                       QByteArrayLiteral(R"({"ok":true})"));
}

} // namespace

class LanServerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setApplicationIdentity();
        QVERIFY(loopbackOnly());
        m_database = std::make_unique<ScratchDatabase>();
        QVERIFY(m_database->ok());
        m_network.setProxy(QNetworkProxy::NoProxy);
        QVERIFY(m_server->start(0));
        QVERIFY(m_server->isRunning());
        m_port = m_server->port();
        QVERIFY(m_port != 0);
        QVERIFY(setLanRouteHandler("/api/record-assessment", "POST", auditingRoute));
        QVERIFY(!setLanRouteHandler("/api/record-assessment", "GET", auditingRoute));
        QVERIFY(setLanRouteHandler("/api/send-digest", "POST", waitingRoute));
        g_port = m_port;
    }

    void init() {
        // Each test function at its own hour: sign-in refusals of one never reach the next.
        Clock::pin(kBaseTime.addSecs(3600 * ++m_hour));
        m_database.reset();
        m_database = std::make_unique<ScratchDatabase>();
        QVERIFY(m_database->ok());
        DatabaseManager::instance()->setCurrentUser(UserRecord());
        g_routeRuns = 0;
        g_actingUser.clear();
        m_leftOpen = m_server->openConnectionCount();
    }

    void cleanup() {
        // Refusals still leaving, and connections closing, end before the next test counts.
        if (!QTest::qWaitFor([this] { return m_server->openConnectionCount() == 0; }, 2000))
            qWarning("connections left open: %d", m_server->openConnectionCount());
        m_server->setRequestDeadlineMs(SchoolLanServer::kRequestDeadlineMs);
        m_database.reset();
        Clock::unpin();
    }

    // --- the exchange

    void repliesAreExactBytes_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("pre-flight, any path, no token") << getRequest("/api/students", QString(), "OPTIONS")
                                                        << expectedReply("HTTP/1.1 204 No Content", "");
        QTest::newRow("no token") << getRequest("/api/status")
                                  << expectedReply("HTTP/1.1 401 Unauthorized",
                                                   R"({"message":"Authentication required.","ok":false})");
        QTest::newRow("login read with GET needs a token")
            << getRequest("/api/login")
            << expectedReply("HTTP/1.1 401 Unauthorized",
                             R"({"message":"Authentication required.","ok":false})");
    }

    void repliesAreExactBytes() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        const RawReply got = rawExchange(m_port, {request});
        QCOMPARE(got.bytes, reply);
        QVERIFY(got.closedByServer);
    }

    // What a route reads of a request: method and path as sent, query items decoded in full
    // with a plus staying a plus, the bearer token trimmed, the body after the first blank line.
    void requestsAreParsed() {
        const LanRequest request =
            parseLanRequest("post /api/student%2Ddetail?q=a%2Bb+c&name=%25x HTTP/1.1\r\nX-Noise: 1\r\n"
                            "AUTHORIZATION:  bearer   abc.def  \r\n\r\n{\"a\":1}\r\n\r\ntail");
        QCOMPARE(request.method, QStringLiteral("post"));
        QCOMPARE(request.path, QStringLiteral("/api/student-detail"));
        QCOMPARE(request.queryValue(QStringLiteral("q")), QStringLiteral("a+b+c"));
        QCOMPARE(request.queryValue(QStringLiteral("name")), QStringLiteral("%x"));
        QCOMPARE(request.bearerToken, QStringLiteral("abc.def"));
        QCOMPARE(request.body, QByteArray("{\"a\":1}\r\n\r\ntail"));
        QVERIFY(request.jsonBody().isEmpty()); // not one JSON document

        const LanRequest bare = parseLanRequest("GET\nAuthorization: Bearer x\n\n{}");
        QCOMPARE(bare.path, QStringLiteral("/"));
        QCOMPARE(bare.bearerToken, QStringLiteral("x"));
        QVERIFY(bare.body.isEmpty());
    }

    // Anything outside "/api/" is the page, whatever it names; never a file.
    void pathsOutsideTheApiGetThePage_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("root") << getRequest("/");
        QTest::newRow("climbing out") << getRequest("/../../etc/passwd");
        QTest::newRow("climbing out, encoded") << getRequest("/%2e%2e/%2e%2e/etc/passwd");
        QTest::newRow("status in capitals") << getRequest("/API/status");
        QTest::newRow("post to root") << postRequest("/", "{}");
        QTest::newRow("broken escape") << getRequest("/%zz");
        QTest::newRow("empty request line") << QByteArray("\r\n\r\n");
        QTest::newRow("binary garbage") << QByteArray("\x01\xff\x00\x7f garbage\r\n\r\n", 16);
    }

    void pathsOutsideTheApiGetThePage() {
        QFETCH(QByteArray, request);
        const RawReply got = rawExchange(m_port, {request});
        QCOMPARE(got.statusLine(), QByteArray("HTTP/1.1 200 OK"));
        QVERIFY(got.bytes.contains("\r\nContent-Type: text/html; charset=utf-8\r\n"));
        QVERIFY(got.body().startsWith("<!DOCTYPE html>"));
        QVERIFY(!got.body().contains("root:"));
    }

    // Dispatch order and the route table's gates: which status and body each caller gets.
    void routesAndGates_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("statusLine");
        QTest::addColumn<QByteArray>("body");
        const QByteArray notFound = R"({"ok":false,"message":"Endpoint not found."})";
        const QByteArray store =
            R"({"ok":false,"message":"Storekeeper, Bursar, or Principal access required."})";
        const QByteArray marks =
            R"({"ok":false,"message":"Only Principals, Deans, or Teachers can record marks."})";
        const QByteArray principal = R"({"ok":false,"message":"Principal authorization required."})";
        const QByteArray staff = R"({"ok":false,"message":"Staff access required."})";
        QTest::newRow("login with GET and a token")
            << "Teacher" << getRequest("/api/login") << QByteArray("HTTP/1.1 404 Not Found") << notFound;
        QTest::newRow("method word in lower case") << "Principal" << getRequest("/api/students", {}, "get")
                                                   << QByteArray("HTTP/1.1 404 Not Found") << notFound;
        QTest::newRow("unknown path")
            << "Principal" << getRequest("/api/nothing") << QByteArray("HTTP/1.1 404 Not Found") << notFound;
        QTest::newRow("status takes any method") << "Teacher" << getRequest("/api/status", {}, "DELETE")
                                                 << QByteArray("HTTP/1.1 200 OK") << QByteArray();
        QTest::newRow("store tx read by a storekeeper") << "Storekeeper" << getRequest("/api/store/tx")
                                                        << QByteArray("HTTP/1.1 404 Not Found") << notFound;
        QTest::newRow("store tx by a teacher") << "Teacher" << postRequest("/api/store/tx", "{}")
                                               << QByteArray("HTTP/1.1 403 Forbidden") << store;
        QTest::newRow("principal in lower case") << "principal" << postRequest("/api/generate-duties", "{}")
                                                 << QByteArray("HTTP/1.1 403 Forbidden") << principal;
        QTest::newRow("dean generates duties") << "Academic Dean" << postRequest("/api/generate-duties", "{}")
                                               << QByteArray("HTTP/1.1 200 OK") << QByteArray();
        QTest::newRow("marks by a bursar") << "Bursar" << postRequest("/api/record-assessment", "{}")
                                           << QByteArray("HTTP/1.1 403 Forbidden") << marks;
        QTest::newRow("parent reads hardware")
            << "Parent:1" << getRequest("/api/hardware") << QByteArray("HTTP/1.1 403 Forbidden") << staff;
        QTest::newRow("store role is no staff") << "Storekeeper" << postRequest("/api/projects", "{}")
                                                << QByteArray("HTTP/1.1 403 Forbidden") << staff;
        // Admitted, the route itself refuses the empty body.
        QTest::newRow("nurse is staff") << "School Nurse" << postRequest("/api/projects", "{}")
                                        << QByteArray("HTTP/1.1 400 Bad Request") << QByteArray();
        QTest::newRow("parent of letters is nobody")
            << "Parent:abc" << getRequest("/api/tier2") << QByteArray("HTTP/1.1 200 OK") << QByteArray();
    }

    void routesAndGates() {
        QFETCH(QString, role);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, statusLine);
        QFETCH(QByteArray, body);
        const QString user = addLearnerOrAccount(role);
        // Every built-in route answers as unknown until it is built; a gate refuses first.
        const QString token = m_server->issueSessionToken(user, role);
        QByteArray authorised = request;
        authorised.replace(QByteArrayLiteral("HTTP/1.1\r\n"),
                           QByteArray("HTTP/1.1\r\nAuthorization: Bearer " + token.toLatin1() + "\r\n"));
        const RawReply got = rawExchange(m_port, {authorised});
        QCOMPARE(got.statusLine(), statusLine);
        if (statusLine.contains("403") || statusLine.contains("404")) QCOMPARE(got.body(), body);
    }

    void callerFlags_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("flags"); // P principal, F finance, S store, A attendance, M marks, T staff
        QTest::addColumn<int>("parentId");
        QTest::newRow("principal") << "Principal"
                                   << "PFSAMT" << 0;
        QTest::newRow("dean") << "Academic Dean"
                              << "PFSAMT" << 0;
        QTest::newRow("lower-case principal") << "principal"
                                              << "" << 0;
        QTest::newRow("bursar") << "Bursar"
                                << "FST" << 0;
        QTest::newRow("accountant") << "Accountant"
                                    << "FST" << 0;
        QTest::newRow("teacher") << "Teacher"
                                 << "AMT" << 0;
        QTest::newRow("secretary") << "Secretary"
                                   << "AT" << 0;
        QTest::newRow("matron") << "Head MATRON"
                                << "AT" << 0;
        QTest::newRow("storekeeper") << "Storekeeper"
                                     << "S" << 0;
        QTest::newRow("kitchen") << "kitchen manager"
                                 << "S" << 0;
        QTest::newRow("clerk") << "Clerk"
                               << "T" << 0;
        QTest::newRow("nurse") << "School Nurse"
                               << "T" << 0;
        QTest::newRow("transport") << "Transport Officer"
                                   << "T" << 0;
        QTest::newRow("boarding") << "boarding master"
                                  << "T" << 0;
        QTest::newRow("deputy") << "Deputy Principal"
                                << "" << 0;
        QTest::newRow("parent") << "Parent:42"
                                << "" << 42;
        QTest::newRow("parent of zero") << "Parent:0"
                                        << "" << 0;
        QTest::newRow("parent of letters") << "Parent:abc"
                                           << "" << 0;
        QTest::newRow("parent beyond int") << "Parent:99999999999"
                                           << "" << 0;
        QTest::newRow("parent in lower case") << "parent:4"
                                              << "" << 0;
    }

    void callerFlags() {
        QFETCH(QString, role);
        QFETCH(QString, flags);
        QFETCH(int, parentId);
        const LanCaller caller = LanCaller::fromClaims(QStringLiteral("someone"), role);
        const AccessPolicy::PortalRights &r = caller.rights;
        QString got;
        if (r.isPrincipal) got += u'P';
        if (r.canManageFinance) got += u'F';
        if (r.canManageStore) got += u'S';
        if (r.canTakeAttendance) got += u'A';
        if (r.canRecordMarks) got += u'M';
        if (r.isStaff) got += u'T';
        QCOMPARE(got, flags);
        QCOMPARE(r.parentStudentId, parentId);
        QCOMPARE(r.isParent(), parentId > 0);
        QCOMPARE(caller.user.role, parentId > 0 ? QStringLiteral("Parent") : role);
        QCOMPARE(caller.user.id, 0);
    }

    // Parents see their own and their siblings (the same guardian phone, whole, however it was
    // written), never a family whose phone ends in the same digits; teachers their
    // classes, whatever the letter case of their role; other staff everybody.
    void learnerVisibility() {
        const int own = addLearner(QStringLiteral("ADM-1"), QStringLiteral("Grade 7"), QStringLiteral("East"),
                                   QStringLiteral("+254 712-345 678"));
        const int sibling = addLearner(QStringLiteral("ADM-2"), QStringLiteral("Grade 3"), QString(),
                                       QStringLiteral("0712345678"));
        const int stranger = addLearner(QStringLiteral("ADM-3"), QStringLiteral("Grade 7"),
                                        QStringLiteral("West"), QStringLiteral("0799000111"));
        const int shortPhone = addLearner(QStringLiteral("ADM-4"), QStringLiteral("Grade 7"),
                                          QStringLiteral("East"), QStringLiteral("45678"));
        const int endsAlike = addLearner(QStringLiteral("ADM-5"), QStringLiteral("Grade 7"),
                                         QStringLiteral("East"), QStringLiteral("0799 345 678"));
        const int storedBefore = addLearner(QStringLiteral("ADM-6"), QStringLiteral("Grade 1"), QString(),
                                            QStringLiteral("254712345678"));
        const QString error = addPortalTeacher(QStringLiteral("TSC-1"), QStringLiteral("Tom Kamau"),
                                               QStringLiteral("tkamau"), QStringLiteral("Grade 7 (East)"));
        QVERIFY2(error.isEmpty(), qPrintable(error));

        const DatabaseManager *db = DatabaseManager::instance();
        const auto sees = [db](const QString &user, const QString &role, int learnerId) {
            return SchoolLanServer::canAccessStudent(LanCaller::fromClaims(user, role),
                                                     db->fetchStudentById(learnerId).value())
                .value();
        };
        const QString parent = QStringLiteral("Parent:%1").arg(own);
        QVERIFY(sees(QStringLiteral("ADM-1"), parent, own));
        QVERIFY(sees(QStringLiteral("ADM-1"), parent, sibling));
        QVERIFY(!sees(QStringLiteral("ADM-1"), parent, stranger));
        QVERIFY(!sees(QStringLiteral("ADM-1"), parent, shortPhone));
        QVERIFY(!sees(QStringLiteral("ADM-1"), parent, endsAlike));
        QVERIFY(sees(QStringLiteral("ADM-1"), parent, storedBefore));
        QVERIFY(!sees(QStringLiteral("ADM-5"), QStringLiteral("Parent:%1").arg(endsAlike), own));
        QVERIFY(!sees(QStringLiteral("ADM-1"), parent, 0));
        for (const QString &role : {QStringLiteral("Teacher"), QStringLiteral("teacher")}) {
            QVERIFY(sees(QStringLiteral("tkamau"), role, own));
            QVERIFY(!sees(QStringLiteral("tkamau"), role, stranger));
            QVERIFY(!sees(QStringLiteral("tkamau"), role, sibling));
            // A teacher bound to no staff row reaches nobody.
            QVERIFY(!sees(QStringLiteral("nobody"), role, own));
        }
        QVERIFY(sees(QStringLiteral("bursar"), QStringLiteral("Bursar"), stranger));
    }

    void schoolInfoOnAFreshFile() {
        const QJsonObject reply = SchoolLanServer::withSchoolInfo(QJsonObject{{QStringLiteral("school_name"),
                                                                               QStringLiteral("replaced")}})
                                      .value();
        QCOMPARE(reply.value(QStringLiteral("school_name")).toString(), QStringLiteral("Your School"));
        QCOMPARE(reply.value(QStringLiteral("campus_name")).toString(), QStringLiteral("Main Campus"));
        QCOMPARE(reply.value(QStringLiteral("current_term")).toString(), QStringLiteral("Term 1"));
        QCOMPARE(reply.value(QStringLiteral("academic_year")).toString(),
                 QString::number(Clock::currentDate().year()));
        QVERIFY(!reply.value(QStringLiteral("currency")).toString().isEmpty());
        QCOMPARE(reply.size(), 5);
    }

    // --- session tokens

    void tokensExpireAfterEightHours() {
        const QString token = m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Bursar"));
        const qsizetype dot = token.indexOf(u'.');
        const QByteArray claims =
            QByteArray::fromBase64(token.left(dot).toLatin1(), QByteArray::Base64UrlEncoding);
        const qint64 issued = Clock::currentDateTimeUtc().toSecsSinceEpoch();
        QCOMPARE(claims,
                 QStringLiteral(R"({"exp":%1,"r":"Bursar","u":"amina"})").arg(issued + 28800).toUtf8());
        QCOMPARE(token.size() - dot - 1, 43);
        QVERIFY(!token.contains(u'='));

        const QDateTime issuedAt = Clock::currentDateTimeUtc();
        Clock::pin(issuedAt.addSecs(28800));
        QString user, role;
        QVERIFY(m_server->verifySessionToken(token, &user, &role));
        QCOMPARE(user, QStringLiteral("amina"));
        QCOMPARE(role, QStringLiteral("Bursar"));
        Clock::pin(issuedAt.addSecs(28801));
        user = QStringLiteral("untouched");
        QVERIFY(!m_server->verifySessionToken(token, &user, &role));
        QCOMPARE(user, QStringLiteral("untouched"));
    }

    void forgedTokensAreRefused() {
        const QString token = m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Bursar"));
        const qsizetype dot = token.indexOf(u'.');
        const QString claims = token.left(dot);
        const QString signature = token.mid(dot + 1);
        QString tampered = token;
        tampered[tampered.size() - 5] = tampered.at(tampered.size() - 5) == u'A' ? u'B' : u'A';
        const QByteArray rawClaims = QByteArray::fromBase64(claims.toLatin1(), QByteArray::Base64UrlEncoding);
        const QString padded =
            QString::fromLatin1(rawClaims.toBase64(QByteArray::Base64UrlEncoding)) + u'.' + signature;
        const QString promoted = QString::fromLatin1(QByteArray(rawClaims)
                                                         .replace("Bursar", "Principal")
                                                         .toBase64(QByteArray::Base64UrlEncoding |
                                                                   QByteArray::OmitTrailingEquals)) +
                                 u'.' + signature;
        const QStringList forged{tampered,
                                 padded,
                                 promoted,
                                 u'.' + signature,
                                 claims + signature,
                                 QString(),
                                 claims + u'.',
                                 token + QStringLiteral(".x"),
                                 signature.left(10) + u'.' + claims};
        QVERIFY(rawClaims.size() % 3 != 0); // the padded form differs from the issued one
        for (const QString &candidate : forged)
            QVERIFY2(!m_server->verifySessionToken(candidate), qPrintable(candidate));
        QVERIFY(m_server->verifySessionToken(token));

        // A new run signs with a new key: the old token is refused, a new sign-in works.
        m_server->renewSessionKey();
        QVERIFY(!m_server->verifySessionToken(token));
        QVERIFY(m_server->verifySessionToken(
            m_server->issueSessionToken(QStringLiteral("a"), QStringLiteral("b"))));
    }

    // A8: a session ends with its account: deleted, switched off or given another role.
    void sessionsFollowTheirAccount_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("unchanged") << QString();
        QTest::newRow("deleted") << QStringLiteral("DELETE FROM users WHERE username = 'amina'");
        QTest::newRow("deactivated") << QStringLiteral(
            "UPDATE users SET active = 0 WHERE username = 'amina'");
        QTest::newRow("role changed")
            << QStringLiteral("UPDATE users SET role = 'Teacher' WHERE username = 'amina'");
    }

    void sessionsFollowTheirAccount() {
        QFETCH(QString, change);
        addAccount(QStringLiteral("amina"), QStringLiteral("Bursar"));
        const QString token = m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Bursar"));
        if (!change.isEmpty()) QVERIFY(exec(m_database->db(), change));
        const RawReply got = rawExchange(m_port, {getRequest("/api/finance-ops", token)});
        QCOMPARE(got.statusLine(),
                 change.isEmpty() ? QByteArray("HTTP/1.1 200 OK") : QByteArray("HTTP/1.1 401 Unauthorized"));
    }

    // A session signed in with a password ends when the account's password or role is changed
    // through the account operations, and only then.
    void accountChangesEndSessions_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("ends");
        QTest::newRow("nothing changed") << "" << false;
        QTest::newRow("own password changed") << "own" << true;
        QTest::newRow("password set by the principal") << "password" << true;
        QTest::newRow("role set by the principal") << "role" << true;
        QTest::newRow("role set and set back") << "role and back" << true;
        QTest::newRow("disabled and enabled again") << "disabled and back" << true;
        QTest::newRow("another account's password set") << "other" << false;
    }

    void accountChangesEndSessions() {
        QFETCH(QString, change);
        QFETCH(bool, ends);
        addAccount(QStringLiteral("head"), QStringLiteral("Principal"));
        addAccount(QStringLiteral("amina"), QStringLiteral("Bursar"), QStringLiteral("pass-amina"));
        addAccount(QStringLiteral("tom"), QStringLiteral("Teacher"), QStringLiteral("pass-tom"));
        const auto [status, reply] =
            postWithNetworkClient(loginBody({{"username", "amina"}, {"password", "pass-amina"}}));
        QCOMPARE(status, 200);
        const QString token = tokenIn(reply);
        QCOMPARE(rawExchange(m_port, {getRequest("/api/finance-ops", token)}).statusLine(),
                 QByteArray("HTTP/1.1 200 OK"));

        auto *dbm = DatabaseManager::instance();
        UserRecord head;
        head.id = 1;
        head.username = QStringLiteral("head");
        head.role = QStringLiteral("Principal");
        QString error;
        bool done = true;
        if (change == QLatin1String("own")) {
            UserRecord amina;
            amina.id = 2;
            amina.username = QStringLiteral("amina");
            amina.role = QStringLiteral("Bursar");
            ActingUserScope acting(amina);
            done =
                dbm->changeOwnPassword(QStringLiteral("pass-amina"), QStringLiteral("Kilima-2026!"), &error);
        } else if (change == QLatin1String("password")) {
            ActingUserScope acting(head);
            done = dbm->setUserPassword(QStringLiteral("amina"), QStringLiteral("Kilima-2026!"), &error);
        } else if (change == QLatin1String("role")) {
            ActingUserScope acting(head);
            done = dbm->setUserRole(QStringLiteral("amina"), QStringLiteral("Principal"), &error);
        } else if (change == QLatin1String("role and back")) {
            ActingUserScope acting(head);
            done = dbm->setUserRole(QStringLiteral("amina"), QStringLiteral("Teacher"), &error) &&
                   dbm->setUserRole(QStringLiteral("amina"), QStringLiteral("Bursar"), &error);
        } else if (change == QLatin1String("disabled and back")) {
            ActingUserScope acting(head);
            done = dbm->setUserActive(QStringLiteral("amina"), false, &error) &&
                   dbm->setUserActive(QStringLiteral("amina"), true, &error);
        } else if (change == QLatin1String("other")) {
            ActingUserScope acting(head);
            done = dbm->setUserPassword(QStringLiteral("tom"), QStringLiteral("Kilima-2026!"), &error);
        }
        QVERIFY2(done, qPrintable(error));
        QCOMPARE(rawExchange(m_port, {getRequest("/api/finance-ops", token)}).statusLine(),
                 ends ? QByteArray("HTTP/1.1 401 Unauthorized") : QByteArray("HTTP/1.1 200 OK"));
    }

    // The default staff password gets no session: it reads as any wrong password. A password a
    // head set gets none either until its owner has chosen their own at the desk; that refusal
    // is no failed attempt, so it never locks the phone's address out.
    void noSessionWithoutAPasswordOfOnesOwn() {
        auto *dbm = DatabaseManager::instance();
        addAccount(QStringLiteral("head"), QStringLiteral("Principal"));
        StaffRecord cook;
        cook.full_name = QStringLiteral("Joseph Mutua");
        cook.network_username = QStringLiteral("jmutua");
        QVERIFY(dbm->createUserAccount(cook, dbm->defaultStaffPassword().value()));
        addAccount(QStringLiteral("amina"), QStringLiteral("Bursar"), QStringLiteral("pass-amina"));
        auto [status, reply] = postWithNetworkClient(
            loginBody({{"username", "jmutua"}, {"password", dbm->defaultStaffPassword().value().toUtf8()}}));
        QCOMPARE(status, 401);
        QCOMPARE(reply, lanFailure(QStringLiteral("Invalid username or password.")));
        QCOMPARE(auditCount(QStringLiteral("AUTH_FAILED")), 1);

        UserRecord head;
        head.id = 1;
        head.username = QStringLiteral("head");
        head.role = QStringLiteral("Principal");
        {
            ActingUserScope acting(head);
            QString error;
            QVERIFY2(dbm->setUserPassword(QStringLiteral("jmutua"), QStringLiteral("Mwanzo#2026"), &error),
                     qPrintable(error));
        }
        const QByteArray typed = loginBody({{"username", "jmutua"}, {"password", "Mwanzo#2026"}});
        const int audits = auditCount();
        for (int attempt = 0; attempt < 6; ++attempt) {
            std::tie(status, reply) = postWithNetworkClient(typed);
            QCOMPARE(status, 403);
            QCOMPARE(reply,
                     lanFailure(QStringLiteral("Choose your own password at the school's computer first.")));
        }
        QCOMPARE(auditCount(), audits);
        std::tie(status, reply) =
            postWithNetworkClient(loginBody({{"username", "amina"}, {"password", "pass-amina"}}));
        QCOMPARE(status, 200);
    }

    // A7: a disabled account tells so only to its right password; a wrong one reads, and counts,
    // as any wrong password does.
    void disabledAccountTellsOnlyTheRightPassword() {
        addAccount(QStringLiteral("amina"), QStringLiteral("Bursar"), QStringLiteral("pass-amina"));
        QVERIFY(
            exec(m_database->db(), QStringLiteral("UPDATE users SET active = 0 WHERE username = 'amina'")));
        auto [status, reply] =
            postWithNetworkClient(loginBody({{"username", "amina"}, {"password", "nope"}}));
        QCOMPARE(status, 401);
        QCOMPARE(reply, lanFailure(QStringLiteral("Invalid username or password.")));
        std::tie(status, reply) =
            postWithNetworkClient(loginBody({{"username", "ghost"}, {"password", "nope"}}));
        QCOMPARE(reply, lanFailure(QStringLiteral("Invalid username or password.")));
        std::tie(status, reply) =
            postWithNetworkClient(loginBody({{"username", "amina"}, {"password", "pass-amina"}}));
        QCOMPARE(status, 401);
        QCOMPARE(reply, lanFailure(QStringLiteral("This user account has been disabled.")));
    }

    // A7: "Lift Lock" lifts an account's portal lock with its desk lock, and the accounts list
    // shows either as the account's lock. Its owner then gets in from any phone, the very phone
    // the wrong passwords came from included.
    void liftingTheLockLiftsThePortalLock_data() {
        QTest::addColumn<bool>("samePhone");
        QTest::newRow("guessed from several phones, then another") << false;
        QTest::newRow("mistyped on one phone, then that phone") << true;
    }

    void liftingTheLockLiftsThePortalLock() {
        QFETCH(bool, samePhone);
        addAccount(QStringLiteral("head"), QStringLiteral("Principal"), QStringLiteral("pass-head"));
        addAccount(QStringLiteral("amina"), QStringLiteral("Bursar"), QStringLiteral("pass-amina"));
        const auto attempt = [this, samePhone](const QByteArray &password, int address) {
            return rawExchange(
                m_port,
                {postRequest("/api/login", loginBody({{"username", "amina"}, {"password", password}}))}, 0,
                QStringLiteral("127.0.0.%1").arg(samePhone ? 95 : address));
        };
        for (int i = 0; i < 5; ++i)
            QCOMPARE(attempt("guess", 90 + i).statusLine(), QByteArray("HTTP/1.1 401 Unauthorized"));
        QCOMPARE(attempt("pass-amina", 100).statusLine(), QByteArray("HTTP/1.1 401 Unauthorized"));

        auto *dbm = DatabaseManager::instance();
        UserRecord head;
        head.id = 1;
        head.username = QStringLiteral("head");
        head.role = QStringLiteral("Principal");
        dbm->setCurrentUser(head);
        const auto lockOf = [dbm](const QString &username) {
            const Fetched<QList<AccountRecord>> accounts = dbm->fetchUserAccounts();
            for (const AccountRecord &account : accounts.ok() ? accounts.value() : QList<AccountRecord>())
                if (account.username == username)
                    return account.locked ? QStringLiteral("locked") : QString();
            return QString(QStringLiteral("unread: ") + accounts.why());
        };
        QCOMPARE(lockOf(QStringLiteral("amina")), QStringLiteral("locked"));
        QCOMPARE(lockOf(QStringLiteral("head")), QString());
        QString error;
        QVERIFY2(dbm->unlockUser(QStringLiteral("amina"), &error), qPrintable(error));
        QCOMPARE(lockOf(QStringLiteral("amina")), QString());
        QCOMPARE(attempt("pass-amina", 101).statusLine(), QByteArray("HTTP/1.1 200 OK"));
    }

    // A7: one's own success clears one's own count, never the phone's failures against other
    // accounts or learners: a colleague guessing other passwords, or a parent other learners'
    // guardian numbers, and signing in as themselves between guesses, is stopped at the fifth
    // guess all the same, whether or not they mistype their own first. Their own mistypes go
    // with their success.
    void ownSuccessKeepsTheCountAgainstOthers_data() {
        QTest::addColumn<bool>("parent");
        QTest::addColumn<bool>("mistypes"); // one own mistype before each own sign-in
        QTest::newRow("staff passwords") << false << false;
        QTest::newRow("guardian numbers") << true << false;
        QTest::newRow("staff passwords, own mistyped first") << false << true;
        QTest::newRow("guardian numbers, own mistyped first") << true << true;
    }

    void ownSuccessKeepsTheCountAgainstOthers() {
        QFETCH(bool, parent);
        QFETCH(bool, mistypes);
        addAccount(QStringLiteral("amina"), QStringLiteral("Bursar"), QStringLiteral("pass-amina"));
        addLearner(QStringLiteral("ADM-600"), QStringLiteral("Grade 4"), QString(),
                   QStringLiteral("0712000600"));
        for (int i = 0; i < 8; ++i) {
            addAccount(QStringLiteral("colleague%1").arg(i), QStringLiteral("Teacher"),
                       QStringLiteral("secret"));
            addLearner(QStringLiteral("ADM-7%1").arg(i), QStringLiteral("Grade 4"), QString(),
                       QStringLiteral("07130007%1").arg(i));
        }
        const QString phone = QStringLiteral("127.0.0.120");
        const auto send = [&](const QByteArray &body, const QString &from) {
            return rawExchange(m_port, {postRequest("/api/login", body)}, 0, from).statusLine();
        };
        const auto own = [&](bool right) {
            return parent
                       ? loginBody({{"mode", "parent"},
                                    {"admission_no", "ADM-600"},
                                    {"guardian_phone", right ? "0712000600" : "0700999999"}})
                       : loginBody({{"username", "amina"}, {"password", right ? "pass-amina" : "mistyped"}});
        };
        const auto guess = [&](int i) {
            const QByteArray n = QByteArray::number(i);
            return parent ? loginBody({{"mode", "parent"},
                                       {"admission_no", "ADM-7" + n},
                                       {"guardian_phone", "0700999999"}})
                          : loginBody({{"username", "colleague" + n}, {"password", "guess"}});
        };
        const QByteArray ok("HTTP/1.1 200 OK"), refused("HTTP/1.1 401 Unauthorized");
        // Four of one's own mistypes, then the right answer: those four are forgiven.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(send(own(false), phone), refused);
        QCOMPARE(send(own(true), phone), ok);
        // Guesses against others, with one's own sign-in every fourth try.
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 3 && round * 3 + i < 5; ++i)
                QCOMPARE(send(guess(round * 3 + i), phone), refused);
            if (round > 0) continue;
            if (mistypes) QCOMPARE(send(own(false), phone), refused);
            QCOMPARE(send(own(true), phone), ok);
        }
        // The fifth guess against others refused the phone, one's own right answer included,
        // while the same answer from another phone gets in.
        QCOMPARE(send(own(true), phone), refused);
        QCOMPARE(send(own(true), QStringLiteral("127.0.0.121")), ok);
    }

    // A head still on the default staff password (a school registered before registration refused
    // it) gets no session on the portal, as a password someone else set gets none: it must choose
    // its own at the desk. Its stored password is never emptied, and nothing is counted.
    void headOnTheDefaultPasswordGetsNoSession() {
        auto *dbm = DatabaseManager::instance();
        addAccount(QStringLiteral("head"), QStringLiteral("Principal"), dbm->defaultStaffPassword().value());
        const QString stored =
            scalar(m_database->db(), QStringLiteral("SELECT password_hash FROM users")).toString();
        const QByteArray typed =
            loginBody({{"username", "head"}, {"password", dbm->defaultStaffPassword().value().toUtf8()}});
        for (int attempt = 0; attempt < 6; ++attempt) {
            const auto [status, reply] = postWithNetworkClient(typed);
            QCOMPARE(status, 403);
            QCOMPARE(reply,
                     lanFailure(QStringLiteral("Choose your own password at the school's computer first.")));
        }
        QCOMPARE(scalar(m_database->db(), QStringLiteral("SELECT password_hash FROM users")).toString(),
                 stored);
        QCOMPARE(auditCount(QStringLiteral("AUTH_FAILED")), 0);
        QCOMPARE(auditCount(QStringLiteral("USER_LOGIN")), 0);
    }

    // A8: a session ended by a change made in another program on the same school file stays
    // ended when that program sets the value back: the count of changes is the file's.
    void changesFromAnotherProgramEndSessions_data() {
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<bool>("parent");
        QTest::newRow("role set and set back")
            << QStringList{QStringLiteral("UPDATE users SET role = 'Teacher' WHERE username = 'amina'"),
                           QStringLiteral("UPDATE users SET role = 'Bursar' WHERE username = 'amina'")}
            << false;
        QTest::newRow("disabled and enabled again")
            << QStringList{QStringLiteral("UPDATE users SET active = 0 WHERE username = 'amina'"),
                           QStringLiteral("UPDATE users SET active = 1 WHERE username = 'amina'")}
            << false;
        QTest::newRow("guardian phone set and set back")
            << QStringList{QStringLiteral("UPDATE students SET guardian_phone = '0733111222'"),
                           QStringLiteral("UPDATE students SET guardian_phone = '0712345678'")}
            << true;
    }

    void changesFromAnotherProgramEndSessions() {
        QFETCH(QStringList, changes);
        QFETCH(bool, parent);
        addAccount(QStringLiteral("amina"), QStringLiteral("Bursar"), QStringLiteral("pass-amina"));
        addLearner(QStringLiteral("ADM-100"), QStringLiteral("Grade 4"), QStringLiteral("East"),
                   QStringLiteral("0712345678"));
        const auto [status, reply] = postWithNetworkClient(
            parent ? loginBody(
                         {{"mode", "parent"}, {"admission_no", "ADM-100"}, {"guardian_phone", "0712345678"}})
                   : loginBody({{"username", "amina"}, {"password", "pass-amina"}}));
        QCOMPARE(status, 200);
        const QString token = tokenIn(reply);
        QCOMPARE(statusWith(token), QByteArray("HTTP/1.1 200 OK"));
        {
            // Another program's own connection to the file, with nothing of this one's memory.
            QSqlDatabase other =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other_desk"));
            other.setDatabaseName(m_database->path());
            QVERIFY(other.open());
            for (const QString &change : std::as_const(changes))
                QVERIFY2(QSqlQuery(other).exec(change), qPrintable(change));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other_desk"));
        QCOMPARE(statusWith(token), QByteArray("HTTP/1.1 401 Unauthorized"));
    }

    // A8: a head replaces the Staff Access Code, which ends every session opened with the old one;
    // nobody else can.
    void newAccessCodeEndsTheOldCodesSessions() {
        addAccount(QStringLiteral("head"), QStringLiteral("Principal"));
        addAccount(QStringLiteral("tom"), QStringLiteral("Teacher"));
        const QString oldCode = m_server->pairingToken().value();
        auto [status, reply] = postWithNetworkClient(loginBody({{"pairing_token", oldCode.toUtf8()}}));
        QCOMPARE(status, 200);
        const QString paired = tokenIn(reply);
        const QString issued =
            m_server->issueSessionToken(QStringLiteral("lan_paired_admin"), QStringLiteral("Principal"));
        for (const QString &token : {paired, issued})
            QCOMPARE(statusWith(token), QByteArray("HTTP/1.1 200 OK"));

        UserRecord teacher;
        teacher.id = 2;
        teacher.username = QStringLiteral("tom");
        teacher.role = QStringLiteral("Teacher");
        QString error;
        {
            ActingUserScope acting(teacher);
            QVERIFY(!m_server->replacePairingToken(&error));
        }
        QCOMPARE(error, AccessPolicy::accountsRefusal(QStringLiteral("Teacher")));
        QCOMPARE(m_server->pairingToken().value(), oldCode);
        QCOMPARE(statusWith(paired), QByteArray("HTTP/1.1 200 OK"));

        UserRecord head;
        head.id = 1;
        head.username = QStringLiteral("head");
        head.role = QStringLiteral("Principal");
        {
            ActingUserScope acting(head);
            QVERIFY2(m_server->replacePairingToken(&error), qPrintable(error));
        }
        const QString newCode = m_server->pairingToken().value();
        QCOMPARE(newCode.size(), 16);
        QVERIFY(newCode != oldCode);
        QCOMPARE(auditCount(QStringLiteral("STAFF_ACCESS_CODE_REPLACED")), 1);
        for (const QString &token : {paired, issued})
            QCOMPARE(statusWith(token), QByteArray("HTTP/1.1 401 Unauthorized"));
        std::tie(status, reply) = postWithNetworkClient(loginBody({{"pairing_token", oldCode.toUtf8()}}));
        QCOMPARE(status, 401);
        std::tie(status, reply) = postWithNetworkClient(loginBody({{"pairing_token", newCode.toUtf8()}}));
        QCOMPARE(status, 200);
        QCOMPARE(statusWith(tokenIn(reply)), QByteArray("HTTP/1.1 200 OK"));
    }

    // A8: a parent's session ends when the learner's guardian phone changes, as a staff session
    // ends with its password; other edits of the learner leave it.
    void parentSessionEndsWithTheGuardianPhone_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("ends");
        QTest::newRow("nothing changed") << "" << false;
        QTest::newRow("another stream") << "stream = 'West'" << false;
        QTest::newRow("another guardian phone") << "guardian_phone = '0733111222'" << true;
        QTest::newRow("a phone with the same last six digits") << "guardian_phone = '0799345678'" << true;
    }

    void parentSessionEndsWithTheGuardianPhone() {
        QFETCH(QString, change);
        QFETCH(bool, ends);
        const int id = addLearner(QStringLiteral("ADM-100"), QStringLiteral("Grade 4"),
                                  QStringLiteral("East"), QStringLiteral("0712345678"));
        const auto [status, reply] = postWithNetworkClient(
            loginBody({{"mode", "parent"}, {"admission_no", "ADM-100"}, {"guardian_phone", "0712345678"}}));
        QCOMPARE(status, 200);
        const QString token = tokenIn(reply);
        QCOMPARE(statusWith(token), QByteArray("HTTP/1.1 200 OK"));
        if (!change.isEmpty())
            QVERIFY(exec(m_database->db(),
                         QStringLiteral("UPDATE students SET %1 WHERE id = %2").arg(change).arg(id)));
        QCOMPARE(statusWith(token),
                 ends ? QByteArray("HTTP/1.1 401 Unauthorized") : QByteArray("HTTP/1.1 200 OK"));
    }

    // A8: while a consultant sandbox is open, routes that change data are refused; reading is not.
    void sandboxRefusesChanges() {
        addAccount(QStringLiteral("amina"), QStringLiteral("Principal"));
        const QString token =
            m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Principal"));
        DatabaseManager::instance()->setSandboxState(
            m_database->folder() + QStringLiteral("/primary.sqlite3"), QStringLiteral("Client School"));
        const RawReply write = rawExchange(m_port, {postRequest("/api/record-assessment", "{}", token)});
        const RawReply read = rawExchange(m_port, {getRequest("/api/students", token)});
        DatabaseManager::instance()->setSandboxState(QString(), QString());
        QCOMPARE(write.statusLine(), QByteArray("HTTP/1.1 403 Forbidden"));
        QCOMPARE(write.json().value(QLatin1String("ok")), QJsonValue(false));
        QVERIFY(!member(write.json(), "message").isEmpty());
        QCOMPARE(g_routeRuns, 0);
        QCOMPARE(read.statusLine(), QByteArray("HTTP/1.1 200 OK"));
    }

    void swappingTheSchoolFileEndsSessions() {
        const QString token =
            m_server->issueSessionToken(QStringLiteral("lan_paired_admin"), QStringLiteral("Principal"));
        QVERIFY(m_server->verifySessionToken(token));
        m_database.reset();
        m_database = std::make_unique<ScratchDatabase>();
        QVERIFY(!m_server->verifySessionToken(token));
        QVERIFY(addFixtureAccount(DatabaseManager::instance()->database()));
        signInHead();
        const auto signOut = qScopeGuard([] { DatabaseManager::instance()->setCurrentUser(UserRecord()); });

        // A restore puts another school in place at the same path: its sessions end too.
        const QString backup = m_database->folder() + QStringLiteral("/school.qlabak");
        QString error;
        QVERIFY2(
            DatabaseManager::instance()->createEncryptedBackup(backup, QStringLiteral("pass phrase"), &error),
            qPrintable(error));
        const QString before =
            m_server->issueSessionToken(QStringLiteral("lan_paired_admin"), QStringLiteral("Principal"));
        QVERIFY(m_server->verifySessionToken(before));
        QVERIFY2(DatabaseManager::instance()->restoreEncryptedBackup(backup, QStringLiteral("pass phrase"),
                                                                     &error),
                 qPrintable(error));
        QCOMPARE(DatabaseManager::instance()->databasePath(), m_database->path());
        QVERIFY(!m_server->verifySessionToken(before));
    }

    // --- sign-in

    void parentSignIn_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString noMatch =
            QStringLiteral("No learner matched that Admission No and registered guardian phone.");
        QTest::newRow("lower-case admission, the phone written another way")
            << loginBody(
                   {{"mode", " Parent "}, {"admission_no", "adm-100"}, {"guardian_phone", "(0) 712-345-678"}})
            << 200 << QString();
        QTest::newRow("username and password stand in")
            << loginBody({{"mode", "PARENT"}, {"username", "ADM-100"}, {"password", "0712 345678"}}) << 200
            << QString();
        // Phones are compared whole; another family's number that ends alike is no match.
        QTest::newRow("another family's phone ending alike")
            << loginBody({{"mode", "parent"}, {"admission_no", "ADM-100"}, {"guardian_phone", "0799345678"}})
            << 401 << noMatch;
        QTest::newRow("the last six digits alone")
            << loginBody({{"mode", "parent"}, {"admission_no", "ADM-100"}, {"guardian_phone", "345678"}})
            << 401 << noMatch;
        QTest::newRow("wrong phone") << loginBody({{"mode", "parent"},
                                                   {"admission_no", "ADM-100"},
                                                   {"guardian_phone", "0712345679"}})
                                     << 401 << noMatch;
        QTest::newRow("too few digits")
            << loginBody({{"mode", "parent"}, {"admission_no", "ADM-100"}, {"guardian_phone", "45678"}})
            << 401
            << QStringLiteral(
                   "Enter the learner Admission No and guardian phone number (at least 6 digits).");
        QTest::newRow("registered phone too short")
            << loginBody({{"mode", "parent"}, {"admission_no", "ADM-200"}, {"guardian_phone", "0700045678"}})
            << 401 << noMatch;
    }

    void parentSignIn() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        const int id = addLearner(QStringLiteral("ADM-100"), QStringLiteral("Grade 4"), QString(),
                                  QStringLiteral("+254712345678"), QStringLiteral("  "));
        addLearner(QStringLiteral("ADM-200"), QStringLiteral("Grade 4"), QString(), QStringLiteral("45678"));
        const int audits = auditCount();
        const auto [code, reply] = postWithNetworkClient(body);
        QCOMPARE(code, status);
        QCOMPARE(auditCount(), audits);
        QCOMPARE(DatabaseManager::instance()->currentUser().id, 0);
        if (status != 200) {
            QCOMPARE(reply, lanFailure(message));
            return;
        }
        const QJsonObject object = QJsonDocument::fromJson(reply).object();
        QCOMPARE(member(object, "role"), QStringLiteral("Parent"));
        QCOMPARE(member(object, "username"), QStringLiteral("ADM-100"));
        QCOMPARE(member(object, "full_name"), QStringLiteral("Learner ADM-100 Guardian"));
        QCOMPARE(object.value(QLatin1String("student_id")).toInt(), id);
        QCOMPARE(member(object, "school_name"), QStringLiteral("Your School"));
        QCOMPARE(keysOf(object),
                 QByteArray("academic_year,campus_name,currency,current_term,full_name,ok,role,"
                            "school_name,student_id,student_name,token,username"));
        QString user, role;
        QVERIFY(m_server->verifySessionToken(member(object, "token"), &user, &role));
        QCOMPARE(role, QStringLiteral("Parent:%1").arg(id));
        QCOMPARE(user, QStringLiteral("ADM-100"));
    }

    // A non-empty pairing code decides the mode, even beside a right password.
    void pairingSignIn() {
        addAccount(QStringLiteral("amina"), QStringLiteral("Bursar"), QStringLiteral("pass-amina"));
        const QString code = m_server->pairingToken().value();
        QCOMPARE(code.size(), 16);
        QCOMPARE(code, code.toUpper());
        auto [status, reply] =
            postWithNetworkClient(loginBody({{"pairing_token", " " + code.toUtf8() + " "}}));
        QCOMPARE(status, 200);
        const QJsonObject object = QJsonDocument::fromJson(reply).object();
        QCOMPARE(keysOf(object), QByteArray("ok,role,token"));
        QString user;
        QVERIFY(m_server->verifySessionToken(member(object, "token"), &user));
        QCOMPARE(user, QStringLiteral("lan_paired_admin"));
        const RawReply paired = rawExchange(m_port, {getRequest("/api/status", member(object, "token"))});
        QCOMPARE(paired.statusLine(), QByteArray("HTTP/1.1 200 OK"));

        std::tie(status, reply) = postWithNetworkClient(
            loginBody({{"pairing_token", "WRONG"}, {"username", "amina"}, {"password", "pass-amina"}}));
        QCOMPARE(status, 401);
        QCOMPARE(reply, lanFailure(QStringLiteral("Invalid workstation pairing token.")));
    }

    // A1 and B12: the portal's password sign-in is the desktop's check, lockout and entry,
    // without taking the desk; a route's writes name the caller, and the desk's user is back.
    void passwordSignInLeavesTheDesktopUser() {
        addAccount(QStringLiteral("amina"), QStringLiteral("Principal"), QStringLiteral("pass-amina"));
        UserRecord desk;
        desk.id = 77;
        desk.username = QStringLiteral("desk");
        desk.role = QStringLiteral("Secretary");
        DatabaseManager::instance()->setCurrentUser(desk);

        auto [status, reply] =
            postWithNetworkClient(loginBody({{"username", " amina "}, {"password", "nope"}}));
        QCOMPARE(status, 401);
        QCOMPARE(reply, lanFailure(QStringLiteral("Invalid username or password.")));
        QCOMPARE(scalar(m_database->db(),
                        QStringLiteral("SELECT failed_attempts FROM users WHERE username = 'amina'"))
                     .toInt(),
                 0);
        // Recorded under the account typed, not under the desk's user.
        QCOMPARE(scalar(m_database->db(),
                        QStringLiteral("SELECT actor FROM audit_logs WHERE action = 'AUTH_FAILED'"))
                     .toString(),
                 QStringLiteral("amina"));

        // B12: an unknown name costs the same derivation as a wrong password.
        const quint64 before = pbkdf2DerivationCount();
        std::tie(status, reply) =
            postWithNetworkClient(loginBody({{"username", "ghost"}, {"password", "nope"}}));
        QCOMPARE(reply, lanFailure(QStringLiteral("Invalid username or password.")));
        QCOMPARE(pbkdf2DerivationCount() - before, quint64(1));

        std::tie(status, reply) =
            postWithNetworkClient(loginBody({{"username", "amina"}, {"password", "pass-amina"}}));
        QCOMPARE(status, 200);
        const QJsonObject object = QJsonDocument::fromJson(reply).object();
        QCOMPARE(keysOf(object),
                 QByteArray("academic_year,campus_name,currency,current_term,full_name,ok,role,"
                            "school_name,token,username"));
        QCOMPARE(member(object, "role"), QStringLiteral("Principal"));
        QCOMPARE(DatabaseManager::instance()->currentUser().username, QStringLiteral("desk"));
        QCOMPARE(scalar(m_database->db(),
                        QStringLiteral("SELECT actor FROM audit_logs WHERE action = 'USER_LOGIN'"))
                     .toString(),
                 QStringLiteral("amina"));

        const RawReply written =
            rawExchange(m_port, {postRequest("/api/record-assessment", "{}", member(object, "token"))});
        QCOMPARE(written.statusLine(), QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(g_actingUser, QStringLiteral("amina"));
        QCOMPARE(scalar(m_database->db(),
                        QStringLiteral("SELECT actor FROM audit_logs WHERE action = 'PORTAL_TEST_WRITE'"))
                     .toString(),
                 QStringLiteral("amina"));
        QCOMPARE(DatabaseManager::instance()->actingUser().username, QStringLiteral("desk"));

        // A body that is no JSON is a password sign-in with nothing in it, and writes nothing.
        const int audits = auditCount();
        const RawReply garbled = rawExchange(m_port, {postRequest("/api/login", "{\"username\": ")});
        QCOMPARE(garbled.body(), lanFailure(QStringLiteral("Invalid username or password.")));
        QCOMPARE(auditCount(), audits);
    }

    // A7: five failures from one address, or against one account, admission number or code,
    // refuse it for 15 minutes with the mode's own failure reply, the right answer included.
    void signInFailuresAreLimited() {
        addLearner(QStringLiteral("ADM-500"), QStringLiteral("Grade 4"), QString(),
                   QStringLiteral("0712000500"));
        addLearner(QStringLiteral("ADM-501"), QStringLiteral("Grade 4"), QString(),
                   QStringLiteral("0712000501"));
        addAccount(QStringLiteral("amina"), QStringLiteral("Bursar"), QStringLiteral("pass-amina"));
        const QString code = m_server->pairingToken().value();
        const auto parent = [](const char *admission, const char *phone) {
            return postRequest(
                "/api/login",
                loginBody({{"mode", "parent"}, {"admission_no", admission}, {"guardian_phone", phone}}));
        };
        const auto status = [this](const QByteArray &request, const QString &from) {
            return rawExchange(m_port, {request}, 0, from).statusLine();
        };
        const QByteArray ok("HTTP/1.1 200 OK"), refused("HTTP/1.1 401 Unauthorized");
        const QByteArray noMatch =
            lanFailure(QStringLiteral("No learner matched that Admission No and registered guardian phone."));

        // Against one admission number from five addresses: refused from a sixth.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(status(parent("ADM-500", "0700000000"), QStringLiteral("127.0.0.%1").arg(10 + i)),
                     refused);
        const RawReply blocked =
            rawExchange(m_port, {parent("adm-500", "0712000500")}, 0, QStringLiteral("127.0.0.20"));
        QCOMPARE(blocked.body(), noMatch);
        QCOMPARE(status(parent("ADM-501", "0712000501"), QStringLiteral("127.0.0.20")), ok);

        // From one address against several numbers and modes: that address is refused, others not.
        const QString noisy = QStringLiteral("127.0.0.30");
        QCOMPARE(status(parent("ADM-501", "0700000000"), noisy), refused);
        QCOMPARE(status(postRequest("/api/login", loginBody({{"pairing_token", "WRONG-CODE"}})), noisy),
                 refused);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(
                status(postRequest("/api/login", loginBody({{"username", "nobody" + QByteArray::number(i)},
                                                            {"password", "x"}})),
                       noisy),
                refused);
        const RawReply password = rawExchange(
            m_port,
            {postRequest("/api/login", loginBody({{"username", "amina"}, {"password", "pass-amina"}}))}, 0,
            noisy);
        QCOMPARE(password.body(), lanFailure(QStringLiteral("Invalid username or password.")));
        QCOMPARE(status(postRequest("/api/login", loginBody({{"pairing_token", code.toUtf8()}})), noisy),
                 refused);
        QCOMPARE(status(parent("ADM-501", "0712000501"), noisy), refused);
        QCOMPARE(status(parent("ADM-501", "0712000501"), QStringLiteral("127.0.0.31")), ok);

        // Wrong codes count against the address that sent them, never against the code: five
        // from one device refuse that device, while every other phone still pairs.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(status(postRequest("/api/login", loginBody({{"pairing_token", "WRONG-CODE"}})),
                            QStringLiteral("127.0.0.40")),
                     refused);
        const RawReply pairing =
            rawExchange(m_port, {postRequest("/api/login", loginBody({{"pairing_token", code.toUtf8()}}))}, 0,
                        QStringLiteral("127.0.0.40"));
        QCOMPARE(pairing.body(), lanFailure(QStringLiteral("Invalid workstation pairing token.")));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(status(postRequest("/api/login", loginBody({{"pairing_token", "WRONG-CODE"}})),
                            QStringLiteral("127.0.0.%1").arg(41 + i)),
                     refused);
        QCOMPARE(status(postRequest("/api/login", loginBody({{"pairing_token", code.toUtf8()}})),
                        QStringLiteral("127.0.0.50")),
                 ok);

        // Fifteen minutes on, all of them sign in again.
        Clock::pin(Clock::currentDateTimeUtc().addSecs(15 * 60 + 1));
        QCOMPARE(status(parent("ADM-500", "0712000500"), QStringLiteral("127.0.0.20")), ok);
        QCOMPARE(status(postRequest("/api/login", loginBody({{"pairing_token", code.toUtf8()}})), noisy), ok);
        QCOMPARE(
            status(postRequest("/api/login", loginBody({{"username", "amina"}, {"password", "pass-amina"}})),
                   noisy),
            ok);
    }

    // A7: wrong passwords from phones lock that account's portal sign-in only. The desk still
    // signs the owner in, the stored lock and count stay untouched, and no reply tells a known
    // name from an unknown one, not even by how many attempts remain.
    void portalFailuresLockOnlyThePortal() {
        addAccount(QStringLiteral("head"), QStringLiteral("Principal"), QStringLiteral("pass-head"));
        const auto attempt = [this](const QByteArray &username, const QByteArray &password, int address) {
            return staffSignIn(username, password, QStringLiteral("127.0.0.%1").arg(address));
        };
        for (int i = 0; i < 5; ++i) {
            const RawReply known = attempt("head", "guess", 60 + i);
            const RawReply unknown = attempt("nobody", "guess", 70 + i);
            QCOMPARE(known.statusLine(), QByteArray("HTTP/1.1 401 Unauthorized"));
            QCOMPARE(known.body(), unknown.body());
            QCOMPARE(known.body(), lanFailure(QStringLiteral("Invalid username or password.")));
        }
        QCOMPARE(auditCount(QStringLiteral("AUTH_FAILED")), 5);
        QCOMPARE(scalar(m_database->db(),
                        QStringLiteral("SELECT details FROM audit_logs WHERE action = 'AUTH_FAILED' "
                                       "ORDER BY id DESC LIMIT 1"))
                     .toString(),
                 QStringLiteral("Failed password attempt #5 for user head"));
        // The portal's lock is in the trail as the desk's is; a name no account has is not.
        QCOMPARE(
            queryRows(m_database->db(), QStringLiteral("SELECT actor, details FROM audit_logs WHERE "
                                                       "action = 'USER_LOCKOUT'")),
            QStringList{QStringLiteral("head|Locked account head for 15 minutes after 5 failed attempts")});

        // The account's portal sign-in is refused from anywhere, with the failure's own reply.
        const RawReply locked = attempt("head", "pass-head", 80);
        QCOMPARE(locked.statusLine(), QByteArray("HTTP/1.1 401 Unauthorized"));
        QCOMPARE(locked.body(), lanFailure(QStringLiteral("Invalid username or password.")));
        QCOMPARE(attempt("nobody", "pass-head", 81).body(), locked.body());
        QCOMPARE(queryRows(m_database->db(), QStringLiteral("SELECT actor, details FROM audit_logs WHERE "
                                                            "action = 'AUTH_LOCKED_ATTEMPT'")),
                 QStringList{QStringLiteral("head|Blocked login attempt while locked for user head")});
        QCOMPARE(auditCount(QStringLiteral("USER_LOCKOUT")), 1);

        // The desk is not locked.
        QCOMPARE(scalar(m_database->db(),
                        QStringLiteral("SELECT failed_attempts || '|' || locked_until FROM users "
                                       "WHERE username = 'head'"))
                     .toString(),
                 QStringLiteral("0|"));
        UserRecord desk;
        QString error;
        QVERIFY2(DatabaseManager::instance()->authenticateUser(QStringLiteral("head"),
                                                               QStringLiteral("pass-head"), &desk, &error),
                 qPrintable(error));
        QCOMPARE(desk.username, QStringLiteral("head"));

        Clock::pin(Clock::currentDateTimeUtc().addSecs(15 * 60 + 1));
        QCOMPARE(attempt("head", "pass-head", 80).statusLine(), QByteArray("HTTP/1.1 200 OK"));
    }

    // A refusal while an account is locked counts against the phone like a wrong password,
    // and one phone's tries at the locked account are entered once a minute: a phone hammering
    // it is itself stopped after five and never fills the trail.
    void hammeringALockedAccountStopsThePhone() {
        addAccount(QStringLiteral("head"), QStringLiteral("Principal"), QStringLiteral("pass-head"));
        addAccount(QStringLiteral("amina"), QStringLiteral("Bursar"), QStringLiteral("pass-amina"));
        const auto attempt = [this](const QByteArray &username, const QByteArray &password,
                                    const QString &from) {
            return staffSignIn(username, password, from).statusLine();
        };
        const QByteArray ok("HTTP/1.1 200 OK"), refused("HTTP/1.1 401 Unauthorized");
        // Locked from five other phones, one wrong password each.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(attempt("head", "guess", QStringLiteral("127.0.0.%1").arg(130 + i)), refused);
        const QString hammer = QStringLiteral("127.0.0.140");
        for (int i = 0; i < 30; ++i)
            QCOMPARE(attempt(i % 2 ? "head" : "HEAD", "pass-head", hammer), refused);
        QCOMPARE(auditCount(QStringLiteral("AUTH_LOCKED_ATTEMPT")), 1);
        // Stopped itself: its own right password for another account is refused, from it only.
        QCOMPARE(attempt("amina", "pass-amina", hammer), refused);
        QCOMPARE(attempt("amina", "pass-amina", QStringLiteral("127.0.0.141")), ok);
        // A minute on, its next try is entered again, and only one.
        Clock::pin(Clock::currentDateTimeUtc().addSecs(PortalLocks::kLockedAttemptEntrySeconds));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(attempt("head", "pass-head", hammer), refused);
        QCOMPARE(auditCount(QStringLiteral("AUTH_LOCKED_ATTEMPT")), 2);
        QCOMPARE(queryRows(m_database->db(), QStringLiteral("SELECT DISTINCT actor FROM audit_logs WHERE "
                                                            "action = 'AUTH_LOCKED_ATTEMPT'")),
                 QStringList{QStringLiteral("head")});
    }

    // The same for a parent's sign-in: tries at a learner locked by other phones' wrong numbers
    // count against the phone that makes them, the right number included, and stop it after five.
    void hammeringALockedLearnerStopsThePhone() {
        addLearner(QStringLiteral("ADM-800"), QStringLiteral("Grade 4"), QString(),
                   QStringLiteral("0712000800"));
        addLearner(QStringLiteral("ADM-801"), QStringLiteral("Grade 4"), QString(),
                   QStringLiteral("0712000801"));
        const auto attempt = [this](const QByteArray &admission, const QByteArray &phone,
                                    const QString &from) {
            return rawExchange(m_port,
                               {postRequest("/api/login", loginBody({{"mode", "parent"},
                                                                     {"admission_no", admission},
                                                                     {"guardian_phone", phone}}))},
                               0, from)
                .statusLine();
        };
        const QByteArray ok("HTTP/1.1 200 OK"), refused("HTTP/1.1 401 Unauthorized");
        for (int i = 0; i < 5; ++i)
            QCOMPARE(attempt("ADM-800", "0700000000", QStringLiteral("127.0.0.%1").arg(160 + i)), refused);
        const QString hammer = QStringLiteral("127.0.0.170");
        for (int i = 0; i < 5; ++i)
            QCOMPARE(attempt("ADM-800", "0712000800", hammer), refused);
        QCOMPARE(attempt("ADM-801", "0712000801", hammer), refused);
        QCOMPARE(attempt("ADM-801", "0712000801", QStringLiteral("127.0.0.171")), ok);
    }

    // A portal lock is the school's. A lock a phone set through this desk's portal is
    // listed at the other desk on the same file and lifted there, and the reverse; lifting clears
    // that account's failures only: the phone that locked it gets its owner in, while what a
    // phone guessed against other accounts stays counted against it.
    void portalLocksAreTheSchoolsOnEveryDesk() {
        addAccount(QStringLiteral("head"), QStringLiteral("Principal"), QStringLiteral("pass-head"));
        addAccount(QStringLiteral("amina"), QStringLiteral("Bursar"), QStringLiteral("pass-amina"));
        addAccount(QStringLiteral("bob"), QStringLiteral("Teacher"), QStringLiteral("pass-bob"));
        addAccount(QStringLiteral("tom"), QStringLiteral("Teacher"), QStringLiteral("pass-tom"));
        const UserRecord head = headAccount();
        const auto attempt = [this](const QByteArray &username, const QByteArray &password,
                                    const QString &from) {
            return staffSignIn(username, password, from).statusLine();
        };
        const QByteArray ok("HTTP/1.1 200 OK"), refused("HTTP/1.1 401 Unauthorized");
        const auto lockedAt = [](const QSqlDatabase &db, const UserRecord &actor) {
            const Fetched<QList<AccountRecord>> accounts = UserStore(db, actor).fetchAccounts();
            QStringList locked;
            for (const AccountRecord &account : accounts.value())
                if (account.locked) locked << account.username;
            return locked;
        };
        const QString mistyper = QStringLiteral("127.0.0.150"), guesser = QStringLiteral("127.0.0.151");
        // The guesser tries three colleagues and amina once; the owner mistypes four times.
        for (const QByteArray &name : {QByteArray("tom"), QByteArray("tom"), QByteArray("head")})
            QCOMPARE(attempt(name, "guess", guesser), refused);
        QCOMPARE(attempt("amina", "guess", guesser), refused);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(attempt("amina", "mistyped", mistyper), refused);
        QCOMPARE(attempt("amina", "pass-amina", mistyper), refused);

        OtherConnection otherDesk(m_database->path());
        QVERIFY(otherDesk.ok());
        QCOMPARE(lockedAt(otherDesk.db(), head), QStringList{QStringLiteral("amina")});
        QString error;
        QVERIFY2(UserStore(otherDesk.db(), head).unlockAccount(QStringLiteral("amina"), &error),
                 qPrintable(error));
        QCOMPARE(lockedAt(m_database->db(), head), QStringList());
        QCOMPARE(attempt("amina", "pass-amina", mistyper), ok);
        // The guesser's three guesses at others stand: two more and it is stopped.
        QCOMPARE(attempt("tom", "guess", guesser), refused);
        QCOMPARE(attempt("tom", "guess", guesser), refused);
        QCOMPARE(attempt("tom", "pass-tom", guesser), refused);
        QCOMPARE(attempt("tom", "pass-tom", QStringLiteral("127.0.0.152")), ok);

        // A lock the other desk's portal counted is listed here, holds here, and is lifted here.
        const QString phone = QStringLiteral("127.0.0.153");
        PortalLocks otherPortal(otherDesk.db());
        for (int i = 0; i < PortalLocks::kMaxFailures; ++i)
            QVERIFY(otherPortal.recordFailure(PortalLocks::addressKey(phone),
                                              PortalLocks::accountKey(QStringLiteral("Bob"))));
        QCOMPARE(lockedAt(m_database->db(), head), QStringList{QStringLiteral("bob")});
        QCOMPARE(attempt("bob", "pass-bob", QStringLiteral("127.0.0.154")), refused);
        QVERIFY2(UserStore(m_database->db(), head).unlockAccount(QStringLiteral("bob"), &error),
                 qPrintable(error));
        QCOMPARE(lockedAt(otherDesk.db(), head), QStringList());
        QCOMPARE(attempt("bob", "pass-bob", phone), ok);
    }

    // The Staff Access Code is one code for the school, whichever desk made it. Two desks on
    // one school file, each with its own workstation key: a code replaced at either is the only
    // one this portal takes, the sessions of the old one end, and the serving desk never writes
    // its own older code back. The code is shown only at the desk that made it.
    void accessCodeIsOneForTheSchool() {
        addAccount(QStringLiteral("head"), QStringLiteral("Principal"));
        const UserRecord head = headAccount();
        QTemporaryDir deskKeys, otherKeys;
        QVERIFY(deskKeys.isValid() && otherKeys.isValid());
        const auto restoreKey = qScopeGuard([] { resetWorkstationKeySource(); });
        const auto atDesk = [&](bool serving) {
            setWorkstationKeySource(serving ? deskKeys.path() : otherKeys.path(),
                                    serving ? QByteArray("serving-desk") : QByteArray("other-desk"));
        };
        const auto pairWith = [this](const QString &code) {
            const auto [status, reply] = postWithNetworkClient(loginBody({{"pairing_token", code.toUtf8()}}));
            return std::pair{status, tokenIn(reply)};
        };
        const auto stored = [this] {
            return queryRows(m_database->db(),
                             QStringLiteral("SELECT key || '=' || value FROM school_settings "
                                            "WHERE key LIKE 'lan_pairing_token%' ORDER BY key"));
        };
        const QByteArray ok("HTTP/1.1 200 OK"), refused("HTTP/1.1 401 Unauthorized");

        atDesk(true);
        const QString first = m_server->pairingToken().value();
        QCOMPARE(first.size(), 16);
        const auto [firstStatus, firstSession] = pairWith(first);
        QCOMPARE(firstStatus, 200);

        OtherConnection otherDesk(m_database->path());
        QVERIFY(otherDesk.ok());
        atDesk(false);
        const StaffAccessCode there(otherDesk.db());
        // Made at the serving desk: shown there only, and the school's code here too.
        QCOMPARE(there.shown().value(), QString());
        QVERIFY(there.accepts(first).value());
        QString error;
        QVERIFY2(there.replace(head, &error), qPrintable(error));
        const QString second = there.shown().value();
        QCOMPARE(second.size(), 16);
        QVERIFY(second != first);

        atDesk(true);
        const QStringList kept = stored();
        QCOMPARE(m_server->pairingToken().value(), QString());
        QCOMPARE(statusWith(firstSession), refused);
        QCOMPARE(pairWith(first).first, 401);
        const auto [secondStatus, secondSession] = pairWith(second);
        QCOMPARE(secondStatus, 200);
        QCOMPARE(statusWith(secondSession), ok);
        QCOMPARE(m_server->pairingToken().value(), QString());
        QCOMPARE(stored(), kept);

        // New Code at the serving desk ends the other desk's code and its sessions as well.
        {
            ActingUserScope acting(head);
            QVERIFY2(m_server->replacePairingToken(&error), qPrintable(error));
        }
        const QString third = m_server->pairingToken().value();
        QCOMPARE(third.size(), 16);
        QVERIFY(third != second);
        QCOMPARE(statusWith(secondSession), refused);
        QCOMPARE(pairWith(second).first, 401);
        QCOMPARE(pairWith(third).first, 200);
        atDesk(false);
        QVERIFY(there.accepts(third).value());
        QVERIFY(!there.accepts(second).value());
        QCOMPARE(there.shown().value(), QString());
        QCOMPARE(auditCount(QStringLiteral("STAFF_ACCESS_CODE_REPLACED")), 2);
    }

    // A sign-in whose session stamp cannot be read (an account's count of changes, a learner's
    // count of phone changes, the access code's check) is a failure with a sentence: no token
    // that fails at its first use, no sign-in entered, nothing counted.
    void signInWithUnreadSessionStampFails_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("staff account")
            << QStringLiteral("users") << QStringLiteral("session_changes") << QStringLiteral("1")
            << loginBody({{"username", "amina"}, {"password", "pass-amina"}})
            << QStringLiteral("The user accounts could not be read. Please try again.");
        QTest::newRow("parent")
            << QStringLiteral("students") << QStringLiteral("guardian_phone_changes") << QStringLiteral("1")
            << loginBody({{"mode", "parent"}, {"admission_no", "ADM-100"}, {"guardian_phone", "0712345678"}})
            << QStringLiteral(
                   "The learner records could not be read, so nobody was signed in. Please try again.");
        QTest::newRow("access code")
            << QStringLiteral("school_settings") << QStringLiteral("value")
            << QStringLiteral("key = 'lan_pairing_token_check'") << QByteArray("code")
            << QStringLiteral("The Staff Access Code could not be read from the school's settings, so it "
                              "could not be checked. Please try again.");
    }

    void signInWithUnreadSessionStampFails() {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, rows);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        addAccount(QStringLiteral("amina"), QStringLiteral("Bursar"), QStringLiteral("pass-amina"));
        addLearner(QStringLiteral("ADM-100"), QStringLiteral("Grade 4"), QStringLiteral("East"),
                   QStringLiteral("0712345678"));
        if (body == "code") body = loginBody({{"pairing_token", m_server->pairingToken().value().toUtf8()}});
        const int audits = auditCount();
        {
            UnreadableColumn unread(m_database->db(), table, column, rows);
            QVERIFY(unread.ok());
            const auto [status, reply] = postWithNetworkClient(body);
            QCOMPARE(status, 500);
            QCOMPARE(reply, lanFailure(message));
        }
        QCOMPARE(auditCount(), audits);
        QCOMPARE(
            scalar(m_database->db(), QStringLiteral("SELECT COUNT(*) FROM portal_sign_in_failures")).toInt(),
            0);
        const auto [status, reply] = postWithNetworkClient(body);
        QCOMPARE(status, 200);
        QCOMPARE(statusWith(tokenIn(reply)), QByteArray("HTTP/1.1 200 OK"));
    }

    // --- one press, one post

    // A writing request that carries the id of a press runs once for its caller, however often
    // it arrives and on whichever connection; the repeats get the first answer byte for byte.
    // Without an id, or from another caller, or after an answer that was no success, it runs
    // again.
    void pressIsAnsweredOnce_data() {
        QTest::addColumn<QList<QByteArray>>("presses"); // per request: "caller|id|body"
        QTest::addColumn<int>("runs");
        QTest::addColumn<QList<int>>("sameAsFirst"); // requests answered byte for byte as the first
        const QByteArray mark = R"({"score":75})";
        QTest::newRow("same id thrice")
            << QList<QByteArray>{"amina|p1|" + mark, "amina|p1|" + mark, "amina|p1|" + mark} << 1
            << QList<int>{1, 2};
        QTest::newRow("id in the body")
            << QList<QByteArray>{"amina||{\"score\":75,\"request_id\":\"p1\"}", "amina|p1|" + mark,
                                 "amina||{\"request_id\":\"p1\"}"}
            << 1 << QList<int>{1, 2};
        QTest::newRow("no id") << QList<QByteArray>{"amina||" + mark, "amina||" + mark} << 2 << QList<int>{1};
        QTest::newRow("two presses") << QList<QByteArray>{"amina|p1|" + mark, "amina|p2|" + mark} << 2
                                     << QList<int>{1};
        QTest::newRow("another caller's press")
            << QList<QByteArray>{"amina|p1|" + mark, "tom|p1|" + mark} << 2 << QList<int>{};
        QTest::newRow("a refusal is not kept")
            << QList<QByteArray>{R"(amina|p1|{"score":"75"})", "amina|p1|" + mark, "amina|p1|" + mark} << 1
            << QList<int>{};
    }

    void pressIsAnsweredOnce() {
        QFETCH(QList<QByteArray>, presses);
        QFETCH(int, runs);
        QFETCH(QList<int>, sameAsFirst);
        const QByteArray mark = R"({"score":75})";
        addAccount(QStringLiteral("amina"), QStringLiteral("Teacher"));
        addAccount(QStringLiteral("tom"), QStringLiteral("Teacher"));
        QList<RawReply> replies;
        for (const QByteArray &press : std::as_const(presses)) {
            const QList<QByteArray> parts = press.split('|');
            QByteArray request = postRequest(
                "/api/record-assessment", parts.value(2),
                m_server->issueSessionToken(QString::fromLatin1(parts.value(0)), QStringLiteral("Teacher")));
            if (!parts.value(1).isEmpty())
                request.replace("Content-Type:",
                                QByteArray("X-Request-Id: " + parts.value(1) + "\r\nContent-Type:"));
            replies.append(rawExchange(m_port, {request}));
        }
        QCOMPARE(g_routeRuns, runs);
        QCOMPARE(auditCount(QStringLiteral("PORTAL_TEST_WRITE")), runs);
        for (int i : std::as_const(sameAsFirst))
            QCOMPARE(replies.at(i).bytes, replies.first().bytes);
        // An id no page makes is refused, before anything runs.
        const QByteArray tooLong =
            postRequest("/api/record-assessment", mark,
                        m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Teacher")))
                .replace("Content-Type:",
                         QByteArray("X-Request-Id: " + QByteArray(129, 'x') + "\r\nContent-Type:"));
        const RawReply refused = rawExchange(m_port, {tooLong});
        QCOMPARE(refused.statusLine(), QByteArray("HTTP/1.1 400 Bad Request"));
        QCOMPARE(refused.body(), lanFailure(QStringLiteral("The request id is longer than 128 characters.")));
        QCOMPARE(g_routeRuns, runs);
    }

    // The press arriving again while its first arrival is still being answered (its route waits,
    // as one sending a message does) gets that answer when it comes, and the route runs once.
    void pressRepeatedWhileAnsweredRunsOnce() {
        QVERIFY(setLanRouteHandler("/api/send-digest", "POST", repeatingRoute));
        const auto restore =
            qScopeGuard([] { setLanRouteHandler("/api/send-digest", "POST", waitingRoute); });
        addAccount(QStringLiteral("amina"), QStringLiteral("Principal"));
        g_innerToken = m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Principal"));
        g_repeat = postRequest("/api/send-digest", "{}", g_innerToken)
                       .replace("Content-Type:", "X-Request-Id: p1\r\nContent-Type:");
        g_repeatRuns = 0;
        g_repeatReply.clear();
        const RawReply first = rawExchange(m_port, {g_repeat});
        QCOMPARE(g_repeatRuns, 1);
        QCOMPARE(first.statusLine(), QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(first.body(), QByteArray(R"({"ok":true,"run":1})"));
        QTRY_VERIFY_WITH_TIMEOUT(!g_repeatReply.isEmpty(), kEventWaitMs);
        QCOMPARE(g_repeatReply, first.bytes);
        QCOMPARE(g_repeatRuns, 1);
    }

    // --- hostile and slow clients (B10)

    void requestsAreReadWhole_data() {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QByteArray>("statusLine");
        QTest::addColumn<int>("routeRuns");
        const QByteArray write =
            postRequest("/api/record-assessment", R"({"score": 75})", QStringLiteral("TOKEN"));
        const qsizetype headEnd = write.indexOf("\r\n\r\n");
        QTest::newRow("head and body split with pauses")
            << QList<QByteArray>{write.left(20), write.mid(20, headEnd - 18), write.mid(headEnd + 2, 6),
                                 write.mid(headEnd + 8)}
            << QByteArray("HTTP/1.1 200 OK") << 1;
        QTest::newRow("head ended by bare line feeds")
            << QList<QByteArray>{"GET /api/status HTTP/1.1\nAuthorization: Bearer TOKEN\n\n"}
            << QByteArray("HTTP/1.1 200 OK") << 0;
        QTest::newRow("repeated authorization, last one counts")
            << QList<QByteArray>{"GET /api/status HTTP/1.1\r\nAuthorization: Bearer "
                                 "nothing\r\nauthorization: bEARER   TOKEN  \r\n\r\n"}
            << QByteArray("HTTP/1.1 200 OK") << 0;
        QTest::newRow("another scheme gives no token")
            << QList<QByteArray>{"GET /api/status HTTP/1.1\r\nAuthorization: Basic TOKEN\r\n\r\n"}
            << QByteArray("HTTP/1.1 401 Unauthorized") << 0;
        QTest::newRow("bearer without token")
            << QList<QByteArray>{"GET /api/status HTTP/1.1\r\nAuthorization: Bearer\r\n\r\n"}
            << QByteArray("HTTP/1.1 401 Unauthorized") << 0;
        QTest::newRow("token of many dots")
            << QList<QByteArray>{"GET /api/status HTTP/1.1\r\nAuthorization: Bearer a.b.c.d.e\r\n\r\n"}
            << QByteArray("HTTP/1.1 401 Unauthorized") << 0;
        QTest::newRow("oversize head")
            << QList<QByteArray>{"GET /api/status HTTP/1.1\r\nX-Filler: " + QByteArray(1024 * 1024, 'a')}
            << QByteArray("HTTP/1.1 400 Bad Request") << 0;
        QTest::newRow("oversize declared body")
            << QList<QByteArray>{"POST /api/record-assessment HTTP/1.1\r\nAuthorization: Bearer "
                                 "TOKEN\r\nContent-Length: 10485760\r\n\r\n"}
            << QByteArray("HTTP/1.1 413 Payload Too Large") << 0;
        QTest::newRow("length that is no number")
            << QList<QByteArray>{"POST /api/record-assessment HTTP/1.1\r\nAuthorization: Bearer "
                                 "TOKEN\r\nContent-Length: -5\r\n\r\n{}"}
            << QByteArray("HTTP/1.1 400 Bad Request") << 0;
        QTest::newRow("two lengths that disagree")
            << QList<QByteArray>{"POST /api/record-assessment HTTP/1.1\r\nAuthorization: Bearer "
                                 "TOKEN\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}"}
            << QByteArray("HTTP/1.1 400 Bad Request") << 0;
        QTest::newRow("chunked body")
            << QList<QByteArray>{"POST /api/record-assessment HTTP/1.1\r\nAuthorization: Bearer "
                                 "TOKEN\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n"}
            << QByteArray("HTTP/1.1 400 Bad Request") << 0;
    }

    void requestsAreReadWhole() {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QByteArray, statusLine);
        QFETCH(int, routeRuns);
        addAccount(QStringLiteral("amina"), QStringLiteral("Teacher"));
        const QByteArray token =
            m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Teacher")).toLatin1();
        for (QByteArray &chunk : chunks)
            chunk.replace("TOKEN", token);
        const int writes = auditCount(QStringLiteral("PORTAL_TEST_WRITE"));
        const RawReply got = rawExchange(m_port, chunks, 200);
        QCOMPARE(got.statusLine(), statusLine);
        QCOMPARE(got.bytes.count("HTTP/1.1 "), 1);
        QVERIFY(got.closedByServer);
        QCOMPARE(g_routeRuns, routeRuns);
        QCOMPARE(auditCount(QStringLiteral("PORTAL_TEST_WRITE")) - writes, routeRuns);
    }

    // A request answered inside another request's wait gets its own reply, and so does the
    // waiting one afterwards, each as its own caller.
    void requestsNestInsideAWait() {
        addAccount(QStringLiteral("amina"), QStringLiteral("Principal"));
        addAccount(QStringLiteral("tom"), QStringLiteral("Teacher"));
        g_innerToken = m_server->issueSessionToken(QStringLiteral("tom"), QStringLiteral("Teacher"));
        const RawReply outer = rawExchange(
            m_port,
            {postRequest("/api/send-digest", "{}",
                         m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Principal")))});
        QCOMPARE(outer.statusLine(), QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(outer.body(), QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(outer.bytes.count("\r\nContent-Length: "), 1);
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // Two phones' requests read at once are answered one per turn of the event loop: a timer
    // of the desktop's that falls due while the first is answered fires before the second.
    void dueTimersRunBetweenQueuedRequests() {
        addAccount(QStringLiteral("tom"), QStringLiteral("Teacher"));
        const QByteArray request = getRequest(
            "/api/status", m_server->issueSessionToken(QStringLiteral("tom"), QStringLiteral("Teacher")));
        QVERIFY(setLanRouteHandler("/api/status", nullptr, turnTakingRoute));
        const auto restore = qScopeGuard([] { attachStatusRoute(); });
        g_turns.clear();
        // Connected and sent without this thread's event loop running, so the server finds both
        // requests whole in the same pass and queues them together.
        QTcpSocket first, second;
        for (QTcpSocket *socket : {&first, &second}) {
            socket->connectToHost(QHostAddress::LocalHost, m_port);
            QVERIFY(socket->waitForConnected(30000));
            socket->write(request);
            QVERIFY(socket->waitForBytesWritten(30000));
        }
        QTRY_COMPARE_WITH_TIMEOUT(g_turns.size(), 3, kEventWaitMs);
        QCOMPARE(g_turns, QStringList({QStringLiteral("request"), QStringLiteral("timer"),
                                       QStringLiteral("request")}));
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // A client that says nothing, one that trickles its request and one that leaves before
    // the reply: the first is closed after ten seconds, the second answered 408 then, and no
    // route runs on what they sent.
    void slowClientsAreClosed() {
        addAccount(QStringLiteral("amina"), QStringLiteral("Teacher"));
        const QByteArray request =
            postRequest("/api/record-assessment", R"({"score": 75})",
                        m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Teacher")));
        QTcpSocket silent, trickling, leaving;
        // Started before the connections, so that however long a loaded machine takes to set
        // them up, the server's deadline cannot have begun before it.
        QElapsedTimer clock;
        clock.start();
        for (QTcpSocket *socket : {&silent, &trickling, &leaving})
            socket->connectToHost(QHostAddress::LocalHost, m_port);
        QTRY_VERIFY_WITH_TIMEOUT(silent.state() == QAbstractSocket::ConnectedState &&
                                     trickling.state() == QAbstractSocket::ConnectedState &&
                                     leaving.state() == QAbstractSocket::ConnectedState,
                                 kEventWaitMs);
        leaving.write(request.left(request.size() - 3));
        leaving.flush();
        QTest::qWait(100);
        leaving.abort();

        qsizetype sent = 0;
        // One byte every 50 ms: the whole request would need longer than ten seconds. The bound
        // only ends a test whose server never closes.
        while (trickling.state() == QAbstractSocket::ConnectedState &&
               clock.elapsed() < 3 * SchoolLanServer::kRequestDeadlineMs) {
            if (sent < request.size() - 1) {
                trickling.write(request.mid(sent++, 1));
                trickling.flush();
            }
            QTest::qWait(50);
        }
        // Answered 408 and closed at its deadline, however slowly a loaded machine got there,
        // and before the request was whole.
        QVERIFY2(clock.elapsed() >= 9500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(trickling.state(), QAbstractSocket::UnconnectedState);
        QVERIFY(sent < request.size() - 1);
        QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QAbstractSocket::UnconnectedState, kEventWaitMs);
        QVERIFY(silent.readAll().isEmpty());
        const RawReply timedOut{trickling.readAll()};
        QCOMPARE(timedOut.statusLine(), QByteArray("HTTP/1.1 408 Request Timeout"));
        QCOMPARE(timedOut.body(),
                 lanFailure(QStringLiteral("The request took too long to arrive. Try again.")));
        QCOMPARE(g_routeRuns, 0);
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // Ten thousand idle connections: a good request is still answered, the server never holds
    // more than its cap, and its descriptors come back once the idle ones time out.
    void crowdOfIdleConnections() {
        QVERIFY(raiseOpenFileLimit());
        QCOMPARE(rawExchange(m_port, {getRequest("/")}).statusLine(), QByteArray("HTTP/1.1 200 OK"));
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const int baseline = openDescriptors();

        QProcess crowd;
        QSignalSpy spoke(&crowd, &QProcess::readyReadStandardOutput);
        crowd.start(QStringLiteral("python3"),
                    {QStringLiteral(QUELLORA_TESTS_DIR "/services/portal/idle_clients.py"),
                     QString::number(m_port), QStringLiteral("10000")});
        QVERIFY(crowd.waitForStarted());
        // A real event loop, not qWait's sleeps: the listener must keep taking connections.
        int peak = 0;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] { peak = qMax(peak, openDescriptors() - baseline); });
        sampler.start(5);
        QByteArray said;
        QDeadlineTimer ready(120000);
        while (!said.contains('\n') && !ready.hasExpired()) {
            spoke.wait(1000);
            said += crowd.readAllStandardOutput();
        }
        sampler.stop();
        QVERIFY2(said.startsWith("ready "), said.constData());
        QVERIFY2(said.mid(6).trimmed().toInt() > 5000, said.constData());

        const RawReply good = rawExchange(m_port, {getRequest("/api/status")});
        QCOMPARE(good.statusLine(), QByteArray("HTTP/1.1 401 Unauthorized"));
        QVERIFY(opened() <= SchoolLanServer::kMaxConnections);
        QVERIFY2(peak <= SchoolLanServer::kMaxConnections + 8, qPrintable(QString::number(peak)));

        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
        crowd.closeWriteChannel();
        QVERIFY(crowd.waitForFinished(120000));
        QTRY_COMPARE_WITH_TIMEOUT(openDescriptors(), baseline, kEventWaitMs);
    }

    // At the cap, the connections that have sent nothing make room, longest silent first; a
    // request part-way through arriving is never cut off, and when every place holds one the
    // newcomer waits for a place. The crowds come from many addresses, none past its share.
    void capSparesRequestsUnderWay() {
        QVERIFY(raiseOpenFileLimit());
        holdConnectionsAsLongAsTheTestTakes();
        const QByteArray request = getRequest("/");
        // `count` connections from 127.0.<net>.1, .2, ..., `perAddress` from each.
        const auto connectAll = [this](std::vector<std::unique_ptr<QTcpSocket>> &sockets, int count, int net,
                                       int perAddress) {
            for (int i = 0; i < count; ++i) {
                sockets.push_back(std::make_unique<QTcpSocket>());
                sockets.back()->bind(
                    QHostAddress(QStringLiteral("127.0.%1.%2").arg(net).arg(1 + i / perAddress)));
                sockets.back()->connectToHost(QHostAddress::LocalHost, m_port);
            }
            QTRY_VERIFY_WITH_TIMEOUT(
                std::all_of(sockets.cbegin(), sockets.cend(),
                            [](const auto &socket) {
                                return socket->state() != QAbstractSocket::ConnectingState &&
                                       socket->state() != QAbstractSocket::HostLookupState;
                            }),
                kEventWaitMs);
        };

        QTcpSocket halfway;
        halfway.connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(halfway.waitForConnected(30000));
        halfway.write(request.left(12));
        halfway.flush();
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 1, kEventWaitMs);
        QTest::qWait(100);

        std::vector<std::unique_ptr<QTcpSocket>> silent;
        connectAll(silent, 300, 1, 30);
        if (QTest::currentTestFailed()) return;
        QTest::qWait(200);
        QVERIFY(opened() <= SchoolLanServer::kMaxConnections);
        halfway.write(request.mid(12));
        halfway.flush();
        QTRY_COMPARE_WITH_TIMEOUT(halfway.state(), QAbstractSocket::UnconnectedState, kEventWaitMs);
        QVERIFY(halfway.readAll().startsWith("HTTP/1.1 200 OK"));
        silent.clear();
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);

        std::vector<std::unique_ptr<QTcpSocket>> arriving;
        connectAll(arriving, SchoolLanServer::kMaxConnections, 2, SchoolLanServer::kMaxConnectionsPerAddress);
        if (QTest::currentTestFailed()) return;
        for (const auto &socket : arriving) {
            socket->write(request.left(12));
            socket->flush();
        }
        QTRY_COMPARE_WITH_TIMEOUT(opened(), SchoolLanServer::kMaxConnections, kEventWaitMs);
        QTest::qWait(200);
        std::unique_ptr<QTcpSocket> newcomer = sentFrom(m_port, QStringLiteral("127.0.3.1"), request);
        QVERIFY(newcomer);
        QTRY_COMPARE_WITH_TIMEOUT(opened(), SchoolLanServer::kMaxConnections + 1, kEventWaitMs);
        QTest::qWait(200);
        QCOMPARE(newcomer->state(), QAbstractSocket::ConnectedState);
        QVERIFY(newcomer->readAll().isEmpty());
        for (const auto &socket : arriving) {
            socket->write(request.mid(12));
            socket->flush();
        }
        arriving.push_back(std::move(newcomer));
        const QString failure = unanswered(arriving, QStringLiteral("127.0.2.1-8 and 127.0.3.1"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // One laptop holding three hundred half-sent requests keeps no more than its share of the
    // places and its waiting room, never another address's: a phone's request under way
    // meanwhile is answered, and so are fifty more. No request of the laptop's that was taken in
    // is cut off for a newer one: its newest are refused instead, with a 503 and a sentence.
    void oneAddressHoldsOnlyItsShare() {
        QVERIFY(raiseOpenFileLimit());
        holdConnectionsAsLongAsTheTestTakes();
        const QByteArray request = getRequest("/");
        const QString phone = QStringLiteral("127.0.0.1");
        const QString laptop = QStringLiteral("127.0.0.2");
        const int held = SchoolLanServer::kMaxConnectionsPerAddress + SchoolLanServer::kMaxWaitingPerAddress;

        const std::unique_ptr<QTcpSocket> underWay = sentFrom(m_port, phone, request.left(12));
        QVERIFY(underWay);
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 1, kEventWaitMs);

        std::vector<std::unique_ptr<QTcpSocket>> laptops;
        const auto holdOneMore = [&] {
            laptops.push_back(sentFrom(m_port, laptop, request.left(12)));
            return laptops.back() != nullptr;
        };
        for (int i = 0; i < 300; ++i) {
            QVERIFY(holdOneMore());
            // Now and then the server takes what has arrived, as it would from a real laptop.
            if (i % 16 == 15) QTest::qWait(5);
        }
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 1 + held, kEventWaitMs);

        underWay->write(request.mid(12));
        waitUntilClosed(*underWay);
        QVERIFY(underWay->readAll().startsWith("HTTP/1.1 200 OK"));
        for (int i = 0; i < 50; ++i) {
            QVERIFY(holdOneMore() && holdOneMore());
            QTest::qWait(5);
            const RawReply reply = rawExchange(m_port, {request}, 0, phone);
            QVERIFY2(reply.statusLine() == "HTTP/1.1 200 OK", qPrintable(QString::number(i)));
        }
        // The refused close as their refusals are read.
        QTRY_COMPARE_WITH_TIMEOUT(opened(), held, kEventWaitMs);

        // What the laptop kept are its oldest connections, the first of them in places and the
        // next waiting for one, which they get as places come free.
        // What went wrong with the laptop's request, empty when it was answered.
        const auto finish = [&](int i) -> QString {
            QTcpSocket &kept = *laptops.at(i);
            const QString which = QStringLiteral("the laptop's request %1 ").arg(i + 1);
            if (kept.state() != QAbstractSocket::ConnectedState) return which + QStringLiteral("was closed");
            kept.write(request.mid(12));
            kept.flush();
            waitUntilClosed(kept);
            if (kept.state() != QAbstractSocket::UnconnectedState)
                return which + QStringLiteral("got no answer");
            const QByteArray reply = kept.readAll();
            return reply.startsWith("HTTP/1.1 200 OK")
                       ? QString()
                       : which + QStringLiteral("got \"%1\"")
                                     .arg(QString::fromLatin1(reply.left(reply.indexOf("\r\n"))));
        };
        QString failure = finish(0);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        for (int i = 1; i < SchoolLanServer::kMaxConnectionsPerAddress; ++i)
            laptops.at(i)->abort();
        failure = finish(held - 1);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        waitUntilClosed(*laptops.back());
        QVERIFY(laptops.back()->readAll().startsWith("HTTP/1.1 503 Service Unavailable"));
        laptops.clear();
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // Phones behind one router share its address. Their requests sent while the desk is busy
    // (here: while this thread, the server's, runs no event loop) have all arrived before the
    // server takes in the first connection, more of them than the address has places: every
    // one is answered and every write is made.
    void burstFromOneAddressLosesNoRequest_data() {
        QTest::addColumn<int>("phones");
        QTest::addColumn<bool>("writes");
        QTest::newRow("40 polls") << 40 << false;
        QTest::newRow("60 polls") << 60 << false;
        QTest::newRow("40 writes") << 40 << true;
    }

    void burstFromOneAddressLosesNoRequest() {
        QFETCH(int, phones);
        QFETCH(bool, writes);
        QVERIFY(raiseOpenFileLimit());
        holdConnectionsAsLongAsTheTestTakes();
        addAccount(QStringLiteral("amina"), QStringLiteral("Teacher"));
        const QString token = m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Teacher"));
        const QByteArray request =
            writes ? postRequest("/api/record-assessment", "{}", token) : getRequest("/api/status", token);
        const QString address = QStringLiteral("127.0.0.1");
        Sockets sockets;
        for (int i = 0; i < phones; ++i) {
            sockets.push_back(sentFrom(m_port, address, request));
            QVERIFY(sockets.back());
        }
        const QString failure = unanswered(sockets, address);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(g_routeRuns, writes ? phones : 0);
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // A phone's request half-sent outlasts three hundred connections opened from its own
    // address, each sending half a request too: those that find the address's places and
    // waiting room taken are refused 503 with a sentence, never reset; none already taken in is
    // cut off, the phone's least of all.
    void halfSentRequestOutlastsABurstFromItsAddress() {
        QVERIFY(raiseOpenFileLimit());
        holdConnectionsAsLongAsTheTestTakes();
        const QByteArray request = getRequest("/");
        const QString address = QStringLiteral("127.0.0.1");
        const std::unique_ptr<QTcpSocket> phone = sentFrom(m_port, address, request.left(12));
        QVERIFY(phone);
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 1, kEventWaitMs);

        Sockets burst;
        for (int i = 0; i < 300; ++i) {
            burst.push_back(sentFrom(m_port, address, request.left(12)));
            QVERIFY(burst.back());
            if (i % 16 == 15) QTest::qWait(5);
        }
        const int held = SchoolLanServer::kMaxConnectionsPerAddress + SchoolLanServer::kMaxWaitingPerAddress;
        QTRY_COMPARE_WITH_TIMEOUT(opened(), held, kEventWaitMs);
        // The refused are the newest, each told why; the others still wait, connected.
        const Sockets refused(std::make_move_iterator(burst.begin() + held - 1),
                              std::make_move_iterator(burst.end()));
        burst.resize(held - 1);
        const QString lost = awaitAnswers(refused, address);
        QVERIFY2(lost.isEmpty(), qPrintable(lost));
        const QList<QByteArray> replies = repliesOf(refused);
        const QString wrong = unexpectedReply(replies, {"HTTP/1.1 503 Service Unavailable"}, address);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(RawReply{replies.constLast()}.body(),
                 lanFailure(QStringLiteral("The school's computer is busy. Try again in a moment.")));
        QVERIFY(std::all_of(burst.cbegin(), burst.cend(), [](const auto &socket) {
            return socket->state() == QAbstractSocket::ConnectedState;
        }));

        QCOMPARE(phone->state(), QAbstractSocket::ConnectedState);
        phone->write(request.mid(12));
        waitUntilClosed(*phone);
        QVERIFY(phone->readAll().startsWith("HTTP/1.1 200 OK"));
        burst.clear();
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // Fifty phones behind one router poll every five seconds without waiting for their last
    // poll, and ten of them post a write, while the desk is busy for twelve seconds (this
    // thread, the server's, runs no event loop): every request gets a status, 200 or, past the
    // address's places and waiting room, 503; none is reset, the refused are polls, and every
    // write was answered and ran.
    void fiftyPhonesPollingThroughABusyDesk() {
        QVERIFY(raiseOpenFileLimit());
        addAccount(QStringLiteral("amina"), QStringLiteral("Teacher"));
        const QString token = m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Teacher"));
        constexpr int kHeldMs = 12000;
        QProcess phones;
        phones.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        phones.start(QStringLiteral("python3"),
                     {QStringLiteral(QUELLORA_TESTS_DIR "/services/portal/polling_phones.py"),
                      QString::number(m_port), token, QStringLiteral("50"), QStringLiteral("10"),
                      QString::number(kHeldMs / 1000 + 1)});
        QVERIFY(phones.waitForStarted(30000));
        QVERIFY(phones.waitForReadyRead(30000));
        QByteArray said = phones.readAllStandardOutput();
        QVERIFY2(said.startsWith("started"), said.constData());
        // The desk at work: nothing of the server runs.
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < kHeldMs)
            QThread::msleep(50);
        // The phones end on their own once every request has an end, each within 30 s of
        // being sent (the desk held it for twelve of them).
        const bool ended = QTest::qWaitFor([&] { return phones.state() == QProcess::NotRunning; }, 60000);
        said += phones.readAllStandardOutput();
        QVERIFY2(ended, said.constData());
        const QByteArray done = said.mid(said.lastIndexOf("done "));
        QVERIFY2(said.count("\nlost ") == 0 && done.startsWith("done "), said.constData());
        const QList<QByteArray> figures = done.trimmed().split(' ');
        QCOMPARE(figures.size(), 7);
        const int requests = figures.at(1).toInt(), answered = figures.at(2).toInt(),
                  refused = figures.at(3).toInt(), writes = figures.at(5).toInt(),
                  writesAnswered = figures.at(6).toInt();
        QCOMPARE(answered + refused, requests);
        // Past the places and the waiting room, as the page polled: some were refused.
        QVERIFY2(refused > 0, done.constData());
        QCOMPARE(writes, 10);
        // The refusals fell on polls, which the page makes again at its next turn.
        QVERIFY2(writesAnswered == writes, done.constData());
        QCOMPARE(g_routeRuns, writesAnswered);
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // An address's places are held by requests under way and its waiting room is full when one
    // more request comes: a write takes the place of the newest waiting status poll, which is
    // refused 503 (the page polls again at its next turn), and is answered and made once. A poll
    // coming then is refused itself, and so is a write where only writes wait: none of those is
    // taken for another.
    void writeTakesTheWaitingPlaceOfAPoll_data() {
        QTest::addColumn<bool>("waitingWrites");
        QTest::addColumn<bool>("newcomerWrites");
        QTest::newRow("write after waiting polls") << false << true;
        QTest::newRow("poll after waiting polls") << false << false;
        QTest::newRow("write after waiting writes") << true << true;
    }

    void writeTakesTheWaitingPlaceOfAPoll() {
        QFETCH(bool, waitingWrites);
        QFETCH(bool, newcomerWrites);
        QVERIFY(raiseOpenFileLimit());
        holdConnectionsAsLongAsTheTestTakes();
        addAccount(QStringLiteral("amina"), QStringLiteral("Teacher"));
        const QString token = m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Teacher"));
        const QByteArray poll = getRequest("/api/status", token);
        const QByteArray write = postRequest("/api/record-assessment", "{}", token);
        const QByteArray page = getRequest("/");
        const QString address = QStringLiteral("127.0.0.1");
        Sockets underWay;
        for (int i = 0; i < SchoolLanServer::kMaxConnectionsPerAddress; ++i) {
            underWay.push_back(sentFrom(m_port, address, page.left(12)));
            QVERIFY(underWay.back());
        }
        QTRY_COMPARE_WITH_TIMEOUT(opened(), SchoolLanServer::kMaxConnectionsPerAddress, kEventWaitMs);
        Sockets waiting;
        for (int i = 0; i < SchoolLanServer::kMaxWaitingPerAddress; ++i) {
            waiting.push_back(sentFrom(m_port, address, waitingWrites ? write : poll));
            QVERIFY(waiting.back());
        }
        const int held = SchoolLanServer::kMaxConnectionsPerAddress + SchoolLanServer::kMaxWaitingPerAddress;
        QTRY_COMPARE_WITH_TIMEOUT(opened(), held, kEventWaitMs);

        Sockets newcomer;
        newcomer.push_back(sentFrom(m_port, address, newcomerWrites ? write : poll));
        QVERIFY(newcomer.back());
        // One refusal, whoever it is for, before the places come free.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return std::any_of(waiting.cbegin(), waiting.cend(),
                                   [](const auto &socket) { return socket->bytesAvailable() > 0; }) ||
                       newcomer.back()->bytesAvailable() > 0;
            },
            kEventWaitMs));
        for (const auto &socket : underWay) {
            socket->write(page.mid(12));
            socket->flush();
        }
        QString failure = unanswered(underWay, address);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString lost = awaitAnswers(waiting, address) + awaitAnswers(newcomer, address);
        QVERIFY2(lost.isEmpty(), qPrintable(lost));
        const QList<QByteArray> waited = repliesOf(waiting);
        const QByteArray came = newcomer.back()->readAll();
        const QByteArray refused = "HTTP/1.1 503 Service Unavailable";
        if (newcomerWrites && !waitingWrites) {
            QVERIFY2(came.startsWith("HTTP/1.1 200 OK"),
                     qPrintable(QStringLiteral("the write was refused for a waiting poll: \"%1\"")
                                    .arg(QString::fromLatin1(came.left(came.indexOf("\r\n"))))));
            // The newest poll made way, told why; the others were answered.
            QVERIFY(waited.constLast().startsWith(refused));
            failure = unexpectedReply(waited.first(waited.size() - 1), {"HTTP/1.1 200 OK"}, address);
        } else {
            QVERIFY2(came.startsWith(refused), came.left(came.indexOf("\r\n")).constData());
            failure = unexpectedReply(waited, {"HTTP/1.1 200 OK"}, address);
        }
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const int writesAnswered =
            (waitingWrites ? int(waited.size()) : 0) + (newcomerWrites && !waitingWrites ? 1 : 0);
        QCOMPARE(g_routeRuns, writesAnswered);
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // Past the cap of refused connections still draining, the one refused first is closed to make
    // room: after its refusal was written and once what its client sent since is read, so the
    // client gets its 503 and the end of the connection, never a reset.
    void refusedAtTheCapAreClosedNotReset() {
        QVERIFY(raiseOpenFileLimit());
        holdConnectionsAsLongAsTheTestTakes();
        const QByteArray request = getRequest("/");
        const QString address = QStringLiteral("127.0.0.1");
        Sockets held;
        const int full = SchoolLanServer::kMaxConnectionsPerAddress + SchoolLanServer::kMaxWaitingPerAddress;
        for (int i = 0; i < full; ++i) {
            held.push_back(sentFrom(m_port, address, request.left(12)));
            QVERIFY(held.back());
            if (i % 16 == 15) QTest::qWait(5);
        }
        QTRY_COMPARE_WITH_TIMEOUT(opened(), full, kEventWaitMs);
        // Clients that read nothing and stay, so their refusals keep draining.
        std::vector<std::unique_ptr<RawClient>> refused;
        const auto refuseOneMore = [&] {
            refused.push_back(std::make_unique<RawClient>(m_port, address, request));
            return refused.back()->valid();
        };
        QVERIFY(refuseOneMore());
        RawClient &first = *refused.front();
        QVERIFY(QTest::qWaitFor([&] { return first.heardFrom(); }, kEventWaitMs));
        while (int(refused.size()) < SchoolLanServer::kMaxRefused) {
            QVERIFY(refuseOneMore());
            if (refused.size() % 16 == 0) QTest::qWait(5);
        }
        QTRY_COMPARE_WITH_TIMEOUT(opened(), full + SchoolLanServer::kMaxRefused, kEventWaitMs);

        // The first client sends on after its refusal, and one more is refused before the server
        // has read that.
        QVERIFY(first.send(QByteArray(2048, 'x')));
        QVERIFY(refuseOneMore());
        const RawClient &last = *refused.back();
        QVERIFY(QTest::qWaitFor([&] { return last.heardFrom(); }, kEventWaitMs));
        QVERIFY(
            QTest::qWaitFor([&] { return opened() == full + SchoolLanServer::kMaxRefused; }, kEventWaitMs));
        const QByteArray told = first.readToEnd();
        QVERIFY2(told.startsWith("HTTP/1.1 503 Service Unavailable") &&
                     told.endsWith(lanFailure(QStringLiteral("The school's computer is busy. "
                                                             "Try again in a moment."))),
                 told.right(80).constData());
        refused.clear();
        held.clear();
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // A client that closes its sending side after a whole request still gets its answer, and
    // its write is made, whether its request found a place or waited for one.
    void halfClosedRequestsAreAnswered_data() {
        QTest::addColumn<int>("requests");
        QTest::newRow("ten writes") << 10;
        QTest::newRow("forty writes from one address") << SchoolLanServer::kMaxConnectionsPerAddress + 8;
    }

    void halfClosedRequestsAreAnswered() {
        QFETCH(int, requests);
        QVERIFY(raiseOpenFileLimit());
        holdConnectionsAsLongAsTheTestTakes();
        addAccount(QStringLiteral("amina"), QStringLiteral("Teacher"));
        const QByteArray request =
            postRequest("/api/record-assessment", "{}",
                        m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Teacher")));
        const QString address = QStringLiteral("127.0.0.1");
        Sockets sockets;
        for (int i = 0; i < requests; ++i) {
            sockets.push_back(sentFrom(m_port, address, request, true));
            QVERIFY(sockets.back());
        }
        const QString failure = unanswered(sockets, address);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(g_routeRuns, requests);
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // A whole request that waits for a place longer than a request has to arrive is answered
    // once it has one: its time ran out waiting, not arriving.
    void wholeRequestWaitsPastTheDeadline() {
        QVERIFY(raiseOpenFileLimit());
        constexpr int kDeadlineMs = 1000;
        m_server->setRequestDeadlineMs(kDeadlineMs);
        g_holdMs = 3 * kDeadlineMs;
        QVERIFY(setLanRouteHandler("/api/send-digest", "POST", holdingRoute));
        const auto restore =
            qScopeGuard([] { setLanRouteHandler("/api/send-digest", "POST", waitingRoute); });
        addAccount(QStringLiteral("amina"), QStringLiteral("Principal"));
        const QByteArray request =
            postRequest("/api/send-digest", "{}",
                        m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Principal")));
        const QString address = QStringLiteral("127.0.0.1");
        // The address's places all held by requests being answered, and one more that waits.
        Sockets sockets;
        for (int i = 0; i < SchoolLanServer::kMaxConnectionsPerAddress; ++i) {
            sockets.push_back(sentFrom(m_port, address, request));
            QVERIFY(sockets.back());
        }
        sockets.push_back(sentFrom(m_port, address, getRequest("/")));
        QVERIFY(sockets.back());
        const QString failure = unanswered(sockets, address);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // An address holding its share of places, all with requests under way, while every place
    // is taken: its newcomer waits for one of its own places rather than closing another
    // address's silent connection, and is answered once its address's requests are.
    void fullAddressDropsOnlyItsOwn() {
        QVERIFY(raiseOpenFileLimit());
        holdConnectionsAsLongAsTheTestTakes();
        const QByteArray request = getRequest("/");
        const int share = SchoolLanServer::kMaxConnectionsPerAddress;
        Sockets others;
        for (int i = 0; i < SchoolLanServer::kMaxConnections - share; ++i) {
            others.push_back(std::make_unique<QTcpSocket>());
            others.back()->bind(QHostAddress(QStringLiteral("127.0.5.%1").arg(1 + i / share)));
            others.back()->connectToHost(QHostAddress::LocalHost, m_port);
        }
        QTRY_COMPARE_WITH_TIMEOUT(opened(), SchoolLanServer::kMaxConnections - share, kEventWaitMs);
        const QString full = QStringLiteral("127.0.4.1");
        Sockets own;
        for (int i = 0; i < share; ++i) {
            own.push_back(sentFrom(m_port, full, request.left(12)));
            QVERIFY(own.back());
        }
        QTRY_COMPARE_WITH_TIMEOUT(opened(), SchoolLanServer::kMaxConnections, kEventWaitMs);
        own.push_back(sentFrom(m_port, full, request));
        QVERIFY(own.back());
        const auto anotherClosed = [&] {
            return std::any_of(others.cbegin(), others.cend(), [](const auto &socket) {
                return socket->state() != QAbstractSocket::ConnectedState;
            });
        };
        // Taken in: waiting, or (the fault) in the place of another address's connection.
        QTRY_VERIFY_WITH_TIMEOUT(opened() == SchoolLanServer::kMaxConnections + 1 || anotherClosed(),
                                 kEventWaitMs);
        QVERIFY2(!anotherClosed(), "another address's silent connection was closed for a full address");
        for (int i = 0; i < share; ++i) {
            own.at(i)->write(request.mid(12));
            own.at(i)->flush();
        }
        const QString failure = unanswered(own, full);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(!anotherClosed());
        others.clear();
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // Eight addresses trickle requests a byte at a time into every place and waiting room
    // they can get, and reconnect as soon as one is closed. Each trickle is answered 408 at its
    // deadline, and a phone at a ninth address has every poll answered as places come free.
    void tricklingAddressesLeaveRoomForAnother() {
        QVERIFY(raiseOpenFileLimit());
        // Short, so the trickles time out within the test; each takes longer than it to arrive.
        m_server->setRequestDeadlineMs(2000);
        addAccount(QStringLiteral("amina"), QStringLiteral("Teacher"));
        const QByteArray poll = getRequest(
            "/api/status", m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Teacher")));
        const int addresses = SchoolLanServer::kMaxConnections / SchoolLanServer::kMaxConnectionsPerAddress;
        struct Trickle {
            std::unique_ptr<QTcpSocket> socket;
            QString address;
            qsizetype sent = 0;
            // Connections of this trickle the server has closed so far.
            int closed = 0;
        };
        std::vector<Trickle> trickles;
        QList<QByteArray> told;
        // The first byte goes with the connection: one that has sent nothing may be closed to
        // make room, and the phone would take its place rather than wait for a trickle's.
        const auto connectTrickle = [&](Trickle &trickle) {
            trickle.socket = sentFrom(m_port, trickle.address, poll.left(1));
            trickle.sent = 1;
            return trickle.socket != nullptr;
        };
        // Every place taken, and every waiting room.
        const int perAddress =
            SchoolLanServer::kMaxConnectionsPerAddress + SchoolLanServer::kMaxWaitingPerAddress;
        for (int i = 0; i < addresses * perAddress; ++i) {
            trickles.push_back({nullptr, QStringLiteral("127.0.6.%1").arg(1 + i % addresses)});
            QVERIFY(connectTrickle(trickles.back()));
        }
        QTimer drip;
        connect(&drip, &QTimer::timeout, this, [&] {
            for (Trickle &trickle : trickles) {
                if (!trickle.socket) continue;
                QTcpSocket &socket = *trickle.socket;
                if (socket.state() == QAbstractSocket::UnconnectedState) {
                    told.append(socket.readAll());
                    ++trickle.closed;
                    connectTrickle(trickle);
                } else if (socket.state() == QAbstractSocket::ConnectedState &&
                           trickle.sent < poll.size() - 1) {
                    socket.write(poll.mid(trickle.sent++, 1));
                }
            }
        });
        drip.start(100);
        QTRY_VERIFY_WITH_TIMEOUT(opened() >= addresses * perAddress, kHangMs);

        // The phone's poll takes the first place that comes free, so it is answered before every
        // trickle holding a place or waiting when it came has been closed, and its successor
        // after it: counted in the server's own events, not in seconds a loaded machine stretches.
        // The bound on the wait is for a hang alone.
        const QString phone = QStringLiteral("127.0.7.1");
        for (int i = 0; i < 5; ++i) {
            std::vector<int> closedBefore;
            for (const Trickle &trickle : trickles)
                closedBefore.push_back(trickle.closed);
            Sockets polls;
            polls.push_back(sentFrom(m_port, phone, poll));
            QVERIFY(polls.back());
            const auto answered = [&] { return polls.back()->state() == QAbstractSocket::UnconnectedState; };
            const auto everyTrickleClosedTwice = [&] {
                for (std::size_t t = 0; t < trickles.size(); ++t)
                    if (trickles[t].socket && trickles[t].closed < closedBefore[t] + 2) return false;
                return true;
            };
            QVERIFY2(
                QTest::qWaitFor([&] { return answered() || everyTrickleClosedTwice(); }, kHangMs) &&
                    answered(),
                qPrintable(QStringLiteral("poll %1 from %2 got no answer while every trickle's connection "
                                          "was closed twice")
                               .arg(i + 1)
                               .arg(phone)));
            const QString wrongReply = unexpectedReply(repliesOf(polls), {"HTTP/1.1 200 OK"}, phone);
            QVERIFY2(wrongReply.isEmpty(), qPrintable(QStringLiteral("poll %1: ").arg(i + 1) + wrongReply));
        }
        drip.stop();
        // The trickles closed so far were told why, 408 at their deadline or 503 past the
        // waiting room; only one that had not yet sent its first byte when the server took it in
        // may have been closed without a word, to make room.
        told.removeAll(QByteArray());
        const QString wrong =
            unexpectedReply(told, {"HTTP/1.1 408 Request Timeout", "HTTP/1.1 503 Service Unavailable"},
                            QStringLiteral("127.0.6.*"));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        const QByteArray timedOut =
            lanFailure(QStringLiteral("The request took too long to arrive. Try again."));
        QVERIFY(std::any_of(told.cbegin(), told.cend(), [&](const QByteArray &reply) {
            return reply.startsWith("HTTP/1.1 408 Request Timeout") && reply.endsWith(timedOut);
        }));
        trickles.clear();
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kHangMs);
    }

    // A request being answered is never closed to make room, however many silent connections
    // of its own address arrive while its route waits.
    void requestBeingAnsweredIsNeverDropped() {
        QVERIFY(raiseOpenFileLimit());
        QVERIFY(setLanRouteHandler("/api/send-digest", "POST", crowdedRoute));
        const auto restore =
            qScopeGuard([] { setLanRouteHandler("/api/send-digest", "POST", waitingRoute); });
        addAccount(QStringLiteral("amina"), QStringLiteral("Principal"));
        const RawReply answered = rawExchange(
            m_port,
            {postRequest("/api/send-digest", "{}",
                         m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Principal")))},
            0, QStringLiteral("127.0.0.1"));
        QCOMPARE(answered.statusLine(), QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(answered.body(), QByteArray(R"({"ok":true})"));
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // --- start-up

    void takenPortFallsBackToOneTheSystemGives() {
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        m_server->stop();
        QVERIFY(!m_server->isRunning());
        QVERIFY(m_server->start(holder.serverPort()));
        QVERIFY(m_server->port() != holder.serverPort());
        QCOMPARE(m_server->portalUrl(),
                 QStringLiteral("http://%1:%2/").arg(lanIPv4Address()).arg(m_server->port()));
        QVERIFY(m_server->start(holder.serverPort())); // a second start changes nothing
        m_port = m_server->port();
        QCOMPARE(rawExchange(m_port, {getRequest("/")}).statusLine(), QByteArray("HTTP/1.1 200 OK"));

        setLoopbackOnly(false);
        QCOMPARE(portalListenAddress(), QHostAddress(QHostAddress::Any));
        setLoopbackOnly(true);
        QCOMPARE(portalListenAddress(), QHostAddress(QHostAddress::LocalHost));
    }

private:
    // A user account (or, for a parent role, a learner) that a session of that role stands for.
    QString addLearnerOrAccount(const QString &role) {
        if (AccessPolicy::portalRights(role).isParent()) {
            const int id = addLearner(QStringLiteral("ADM-900"), QStringLiteral("Grade 1"), QString(),
                                      QStringLiteral("0711111111"));
            // The table's first learner has id 1, which the parent rows use.
            return id == 1 ? QStringLiteral("ADM-900") : QString();
        }
        addAccount(QStringLiteral("caller"), role);
        return QStringLiteral("caller");
    }

    // The connections this test function opened that are open now. Counted from what an
    // earlier one that failed left open, so that one failure does not fail every test after it.
    int opened() const { return m_server->openConnectionCount() - m_leftOpen; }

    // However slowly a loaded machine sets up a crowd, the connections the test holds are not
    // closed at their deadline before it is done with them.
    void holdConnectionsAsLongAsTheTestTakes() { m_server->setRequestDeadlineMs(600000); }

    void addAccount(const QString &username, const QString &role,
                    const QString &password = QStringLiteral("unused")) {
        const QString error = addPortalAccount(m_database->db(), username, role, password);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // The head account addAccount made first, as an operation acting for it names it.
    UserRecord headAccount() const {
        UserRecord head;
        head.id =
            scalar(m_database->db(), QStringLiteral("SELECT id FROM users WHERE username = 'head'")).toInt();
        head.username = QStringLiteral("head");
        head.role = QStringLiteral("Principal");
        head.active = true;
        return head;
    }

    int addLearner(const QString &admissionNo, const QString &grade, const QString &stream,
                   const QString &phone, const QString &guardian = QStringLiteral("Guardian")) {
        return addPortalLearner(m_database->db(), admissionNo, grade, stream, phone, guardian);
    }

    // The status line /api/status answers a request bearing the token with.
    QByteArray statusWith(const QString &token) const {
        return rawExchange(m_port, {getRequest("/api/status", token)}).statusLine();
    }

    // A staff sign-in from the phone at the address given, as the portal answers it.
    RawReply staffSignIn(const QByteArray &username, const QByteArray &password, const QString &from) const {
        return rawExchange(
            m_port, {postRequest("/api/login", loginBody({{"username", username}, {"password", password}}))},
            0, from);
    }

    // A sign-in through Qt's own HTTP client: the status and the body.
    std::pair<int, QByteArray> postWithNetworkClient(const QByteArray &body) {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/api/login").arg(m_port)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(m_network.post(request, body));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!finished.wait(kStallMs)) return {-1, QByteArray()};
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    }

    SchoolLanServer *m_server = SchoolLanServer::instance();
    std::unique_ptr<ScratchDatabase> m_database;
    QNetworkAccessManager m_network;
    quint16 m_port = 0;
    int m_hour = 0;
    int m_leftOpen = 0;
};

QTEST_MAIN(LanServerTest)
#include "tst_lan_server.moc"
