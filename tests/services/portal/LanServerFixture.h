#pragma once

// What the portal server's tests share: a server listening on loopback over a scratch school,
// raw clients that send exactly the bytes given, the routes a test puts in place of the real ones,
// and the helpers that make accounts, learners and sign-ins.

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
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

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

namespace quellora::test {

// Every QTRY wait ends as soon as its condition holds; the bound only ends a test that would
// hang, soon enough that the test program fails on the check that names the fault, not by its
// time limit. A loaded machine running the sanitizers needs far more than Qt's default five
// seconds.
constexpr int kEventWaitMs = 20000;

inline const QDateTime kBaseTime(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC);
inline const QByteArray kCors =
    "\r\nAccess-Control-Allow-Origin: *\r\nAccess-Control-Allow-Headers: Authorization, "
    "Content-Type, X-Request-Id\r\nAccess-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
    "Cache-Control: no-store\r\nConnection: close\r\n\r\n";

inline QByteArray expectedReply(const QByteArray &statusLine, const QByteArray &body) {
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
// answers fails then, naming the first request still open, however many are due. A machine at
// load 40 running the sanitizers has taken over ten seconds to answer a sign-in, whose password
// derivation is slow by design.
constexpr int kStallMs = 60000;
// Reached only by a server that has stopped answering: a wait bounded so names a hang, and every
// slower machine still passes.
constexpr int kHangMs = 120000;

using Sockets = std::vector<std::unique_ptr<QTcpSocket>>;

// Runs the event loop until the socket is closed, by the server or by a failure, or nothing
// came for the stall's time.
inline void waitUntilClosed(QTcpSocket &socket) {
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
inline QString awaitAnswers(const Sockets &sockets, const QString &from) {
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
inline QList<QByteArray> repliesOf(const Sockets &sockets) {
    QList<QByteArray> replies;
    for (const auto &socket : sockets)
        replies.append(socket->readAll());
    return replies;
}

// Names the first reply that does not begin with one of the status lines allowed, empty when
// none.
inline QString unexpectedReply(const QList<QByteArray> &replies, const QList<QByteArray> &allowed,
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
inline QString unanswered(const Sockets &sockets, const QString &from,
                          const QList<QByteArray> &allowed = {"HTTP/1.1 200 OK"}) {
    const QString lost = awaitAnswers(sockets, from);
    return lost.isEmpty() ? unexpectedReply(repliesOf(sockets), allowed, from) : lost;
}

// One connection from the given loopback address: the chunks written with a pause between
// them, then everything the server sends until it closes.
inline RawReply rawExchange(quint16 port, const QList<QByteArray> &chunks, int pauseMs = 0,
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
inline std::unique_ptr<QTcpSocket> sentFrom(quint16 port, const QString &address, const QByteArray &bytes,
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

inline QByteArray getRequest(const QByteArray &path, const QString &token = QString(),
                             const QByteArray &method = "GET") {
    QByteArray head = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!token.isEmpty()) head += "Authorization: Bearer " + token.toLatin1() + "\r\n";
    return head + "\r\n";
}

inline QByteArray postRequest(const QByteArray &path, const QByteArray &body,
                              const QString &token = QString()) {
    QByteArray head = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    if (!token.isEmpty()) head += "Authorization: Bearer " + token.toLatin1() + "\r\n";
    return head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// A sign-in body from member names and values.
inline QByteArray loginBody(std::initializer_list<std::pair<const char *, QByteArray>> members) {
    QJsonObject object;
    for (const auto &[key, value] : members)
        object.insert(QLatin1String(key), QString::fromUtf8(value));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

inline QString member(const QJsonObject &object, const char *key) {
    return object.value(QLatin1String(key)).toString();
}

// The session token a sign-in's answer hands out.
inline QString tokenIn(const QByteArray &reply) {
    return member(QJsonDocument::fromJson(reply).object(), "token");
}

inline QByteArray keysOf(const QJsonObject &object) {
    return object.keys().join(u',').toUtf8();
}

inline int openDescriptors() {
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// Lets the test hold hundreds of connections at once.
inline bool raiseOpenFileLimit() {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    limit.rlim_cur = limit.rlim_max;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

inline int auditCount(const QString &action = QString()) {
    const QString sql =
        action.isEmpty() ? QStringLiteral("SELECT COUNT(*) FROM audit_logs")
                         : QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE action = '%1'").arg(action);
    return scalar(DatabaseManager::instance()->database(), sql).toInt();
}

// What the test route saw of the acting user, and how often it ran.
inline int g_routeRuns = 0;
inline QString g_actingUser;

inline void auditingRoute(LanExchange &exchange) {
    ++g_routeRuns;
    g_actingUser = DatabaseManager::instance()->actingUser().username;
    DatabaseManager::instance()->logAudit(QStringLiteral("PORTAL_TEST_WRITE"), QStringLiteral("one write"));
    exchange.server->writeHttpResponse(exchange, 200, "OK", kLanJsonType,
                                       QByteArrayLiteral(R"({"ok":true})"));
}

// Waits in a nested event loop, as a route sending a message does, while another phone's
// request is answered in full; replies with what that request got.
inline quint16 g_port = 0;
inline QString g_innerToken;

inline void waitingRoute(LanExchange &exchange) {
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
inline void crowdedRoute(LanExchange &exchange) {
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
inline QStringList g_turns;

inline void turnTakingRoute(LanExchange &exchange) {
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

// Holds its request until the test releases it, or kHeldRouteMs have passed (a server that answers
// it on the window would otherwise hold the test's own thread for good). Running out of time says
// so: the test could not release it, so whatever the test did meanwhile waited on the route.
inline constexpr int kHeldRouteMs = 60000;
inline QSemaphore g_heldRelease;
inline std::atomic<int> g_heldRuns{0};
inline std::atomic<bool> g_heldRanOut{false};

inline void heldRoute(LanExchange &exchange) {
    ++g_heldRuns;
    if (!g_heldRelease.tryAcquire(1, kHeldRouteMs)) g_heldRanOut = true;
    exchange.server->writeHttpResponse(exchange, 200, "OK", kLanJsonType,
                                       QByteArrayLiteral(R"({"ok":true})"));
}

// Sends its own press again while it runs, then waits until a status poll sent after that
// repeat is answered: the server takes requests in the order they came, so the repeat has been
// taken in by then. The repeat's own reply is kept as it arrives, whenever that is.
inline QByteArray g_repeat;
inline QByteArray g_repeatReply;
inline int g_repeatRuns = 0;

inline void repeatingRoute(LanExchange &exchange) {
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
inline int g_holdMs = 0;

inline void holdingRoute(LanExchange &exchange) {
    QEventLoop loop;
    QTimer::singleShot(g_holdMs, &loop, &QEventLoop::quit);
    loop.exec();
    exchange.server->writeHttpResponse(exchange, 200, "OK", kLanJsonType,
                                       QByteArrayLiteral(R"({"ok":true})"));
}

// The server and its scratch school, set up once for a test program and made anew for each test
// function; the helpers every family of the portal's tests uses.
class LanServerTestBase : public QObject {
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

protected:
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

} // namespace quellora::test
