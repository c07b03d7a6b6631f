#pragma once

#include "core/database/Fetched.h"
#include "services/portal/LanRoutes.h"
#include "services/portal/PortalWorkers.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QImage>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace quellora {

struct StudentRecord;

// The IPv4 address under which this machine is reached on the school network: the first
// non-link-local address of the first interface that is up and not loopback, in the order
// the system lists them; "127.0.0.1" when there is none.
QString lanIPv4Address();

// Where the portal listens: every interface, or loopback alone while the program may reach
// loopback peers only (the test runner).
QHostAddress portalListenAddress();

// The companion portal that phones and laptops on the school network use: a small HTTP
// server that reads each request whole on the GUI thread, answers it on a worker thread of its
// own (with that thread's own connection to the school file and the caller as the acting user)
// and closes. The few routes that work through the desk's own objects (its devices and
// gateways) hand that part to the GUI thread once the session, the gate and the press are
// settled on the worker, and the session's next request waits for it. One per process.
class SchoolLanServer : public QObject {
    Q_OBJECT

public:
    static SchoolLanServer *instance();

    // Listens on the port, else on one the system picks; true when listening afterwards.
    bool start(quint16 port);
    // Closes the listener; connections already open finish on their own.
    void stop();
    bool isRunning() const;

    // "http://<lan address>:<port>/", always naming the port.
    QString portalUrl() const;
    // The school's staff access code as this desk can show it: 16 upper-case hexadecimal
    // characters, made when the school file holds none; empty when another workstation made it
    // (it can be read there only). Read from the file each time, so a code replaced at another
    // desk on the same school file holds here at once. A code that could not be read is a
    // failure, never replaced: a new one would end every phone's session.
    Fetched<QString> pairingToken();
    // A head's: replaces the staff access code with a new one, with its audit entry. Every
    // session opened with the old code ends at its next request.
    bool replacePairingToken(QString *error = nullptr);
    // The portal address as a square QR image with a quiet zone of three modules.
    QImage portalQrImage(int side) const;
    // The web page every path outside "/api/" answers with, the school's and campus names
    // filled in, as UTF-8.
    QByteArray portalHtml() const;
    // The status feed every signed-in phone polls: compact JSON, built afresh from the
    // database on each call. The fee figures are shown only to the roles allowed them. For such
    // a role a ledger that cannot be read gives no feed, and any other part that cannot be read
    // (the school's figures, staff, roster, timetable, passes, learners, devices) gives none for
    // every role: a failure whose reason is the sentence the phone is answered, naming the totals
    // or the records (the driver's text is in the log).
    Fetched<QByteArray> buildStatusJson(int teacherId, const QString &viewerRole) const;

    // The port the portal serves, or last served; the standard one until it has listened.
    quint16 port() const { return m_port; }

    // A session token for the two claims, valid for 8 hours of this run. A staff account's
    // token also carries the account's credential stamp, so a change of its password ends it; a
    // parent's the learner's guardian phone and a paired one the staff access code, bound by
    // the session key, so a change of either ends it.
    QString issueSessionToken(const QString &user, const QString &role);
    // Whether the token is this run's, unaltered and not expired; the claims go to the
    // outputs given, which are left alone on failure.
    bool verifySessionToken(const QString &token, QString *user = nullptr, QString *role = nullptr,
                            QString *credentialStamp = nullptr);
    // Makes every session token issued so far worthless: the school's file was swapped.
    void renewSessionKey();

    // Adds to the reply the five school members every sign-in reply (and some routes) carry; a
    // failure, with its sentence (nothingDone: what was not done), when the settings could not
    // be read, the reply left as it was: no phone is told a made-up name, term or year.
    static Fetched<bool> appendSchoolInfo(QJsonObject &reply,
                                          const QString &nothingDone = QStringLiteral("nothing was shown"));
    // Whether the caller may see the learner: a parent the own child and the children
    // registered with the same guardian phone, a teacher the own classes, other staff all. The
    // parent's own learner or the teacher's classes unread are a failure, never a refusal.
    static Fetched<bool> canAccessStudent(const LanCaller &caller, const StudentRecord &learner);

    // Writes the exchange's one reply and closes its connection; from a worker thread, the reply
    // is handed to the GUI thread, which writes it.
    void writeHttpResponse(LanExchange &exchange, int status, const QByteArray &reason,
                           const QByteArray &contentType, const QByteArray &body);
    // The JSON reply of a route that set `deferred` and kept a copy of its exchange: kept for the
    // press's repeats as any other answer, then written.
    void answerLater(LanExchange exchange, int status, const QByteArray &reason, const QByteArray &body);
    // For a route that set `deferred`: runs the rest of its answer as the caller, on whatever
    // thread calls it, and answers with what that wrote (through answerLater).
    void finishDeferred(LanExchange exchange, const std::function<void(LanExchange &)> &rest);
    // For a route answered on a worker whose work goes on through the desk's own objects (a
    // scanner, a gateway, a terminal's exchange), which live on the window's thread: `work` runs
    // there once the event loop comes round, and the session's next request waits until it
    // calls the `done` it is given (from any thread). Nothing waits for the window meanwhile.
    void handToWindow(std::function<void(std::function<void()> done)> work);
    // Runs `work` on a worker thread of its own turn: the rest of a request after the window's part,
    // whose session's next request waits for it.
    void runOffTheWindow(std::function<void()> work);

    // Connections open now (read, waiting for a place, being answered, refused or closing).
    int openConnectionCount() const { return int(m_connections.size()); }
    // Requests handed to the worker threads and not yet answered there.
    int requestsOffTheWindow() const;
    // How many worker threads answer the phones: one for each processor, at least four and at
    // most eight.
    static int workerThreads();
    // Every request answered on the GUI thread, as the routes kept there are: for tests that hook
    // the GUI thread's own connection (a statement interrupted on it, its change count).
    void answerEveryRequestOnTheWindow(bool onWindow) { m_everyRequestOnWindow = onWindow; }
    // The places: connections being read, answered or closing.
    static constexpr int kMaxConnections = 256;
    // What one client address may hold of those: one laptop holding every place with requests
    // it never finishes would otherwise shut every phone out.
    static constexpr int kMaxConnectionsPerAddress = 32;
    // Connections of an address past its share, or arriving while every place is held, wait for
    // a place: the phones behind one router share an address, and a burst of theirs that arrives
    // while the desk is busy must not lose a request. An address's waiting room, and everyone's.
    static constexpr int kMaxWaitingPerAddress = 32;
    static constexpr int kMaxWaiting = kMaxConnections;
    // Refused connections whose refusal is out while what their client still sends is read and
    // dropped, so that the refusal is not lost to a reset.
    static constexpr int kMaxRefused = kMaxConnections;
    static constexpr int kRequestDeadlineMs = 10000;
    // How long a connection may stay silent, its request has to arrive once its first byte has,
    // and its reply or refusal to leave; kRequestDeadlineMs unless a test that holds
    // connections across a crowd of others lengthens it.
    void setRequestDeadlineMs(int ms) { m_requestDeadlineMs = ms; }

signals:
    // After a portal request changed the school's data, with a readable account of it.
    void lanActionExecuted(QString description);

private:
    SchoolLanServer();
    ~SchoolLanServer() override;

    struct Connection {
        QString address;
        quint64 serial = 0;
        QTimer *deadline = nullptr;
        // Whether a byte of the request has come in; the deadline counts from the first one.
        bool heard = false;
        // Waiting: holds no place yet; its request is left unread until it has one.
        // Refused: its refusal is out and what still comes is dropped until the client closes.
        enum State { Waiting, Reading, Handling, Closing, Refused } state = Reading;
        bool holdsPlace() const { return state == Reading || state == Handling || state == Closing; }
    };
    // An address's connections that hold places, and those waiting for one.
    struct Share {
        int places = 0;
        int waiting = 0;
    };
    struct Census {
        int places = 0;
        int waiting = 0;
        int refused = 0;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void onDeadline(QTcpSocket *socket);
    void release(QTcpSocket *socket);
    // Whether the connection may be closed to make room: nothing of a request has come in on
    // it, read or still with the system, and nothing is being answered on it.
    bool hasNothingUnderWay(const QTcpSocket *socket, const Connection &connection) const;
    // Closes the longest silent connection in that state, of that address alone when one is
    // given; false when there is none.
    bool dropLongestSilent(Connection::State state, const QString &address = QString());
    // Refuses the newest waiting connection of the address with most of them (its newest poll
    // first), when it has more than one beyond `waiting`: a few addresses filling everyone's
    // waiting room must not keep another's requests out. False when none has that many.
    bool refuseWaitingOfBusiest(int waiting);
    // Refuses the address's newest waiting connection, or with pollsOnly its newest waiting status
    // poll; false when it has none.
    bool refuseNewestWaiting(const QString &address, bool pollsOnly);
    // At the cap of refused connections: closes the one whose refusal went out first, once what
    // its client sent since is dropped, so that it gets its refusal and no reset. `spared` is the
    // one being refused now.
    void closeOldestRefused(const QTcpSocket *spared);
    Share shareOf(const QString &address) const;
    Census census() const;
    // Gives free places to waiting connections: first those of the addresses holding fewest,
    // then the longest waiting.
    void admitWaiting();
    // What of a request has come in on the connection, left with the socket: it stays there
    // until the request is taken, so that a client closing its sending side after a whole
    // request is not seen as gone.
    LanFrame frameOf(QTcpSocket *socket) const;
    // Answers a request refused before it was read whole, then reads and drops what the
    // client still sends until it closes, so the refusal is not lost to a reset.
    void refuseUnread(QTcpSocket *socket, int status, const QByteArray &reason, const QString &message);
    void handleLanRequest(QTcpSocket *socket, const QByteArray &bytes);
    // Answers the exchange on a worker thread, in its session's lane (a sign-in's: its address's).
    void answerOffTheWindow(const LanExchange &exchange);
    // The bytes of a reply written to the connection, on the GUI thread; nothing when the
    // connection is gone.
    void writeOut(QTcpSocket *socket, const QByteArray &bytes);
    static void stopWorkersAtExit();
    // Requests read whole wait their turn: one is handled, from its read to its reply, each
    // pass of the event loop, so the desktop's own events run between two phones' requests
    // instead of after a crowd of them.
    void queueRequest(QTcpSocket *socket, const QByteArray &bytes);
    void handleNextRequest();
    void dispatch(LanExchange &exchange);
    // Runs the route's handler: here, or on the window's thread for a route whose work goes
    // through the desk's own objects.
    void runRoute(LanExchange &exchange, const LanRoute &route);
    // Runs a writing route for one press of a button once: a repeat of a press already answered
    // with ok gets that answer again, and one that comes while the first is being answered gets
    // it when it comes.
    void answerOnce(LanExchange &exchange, const LanRoute &route, const QString &press);
    // The press's answer: kept when it says done, then written to it and its repeats.
    void settlePress(LanExchange &exchange, const LanReply &answer);
    // The press is no longer under way: the answer goes to it and to the repeats that came meanwhile.
    void releasePress(LanExchange &exchange, const QString &key, const LanReply &answer);
    void signIn(LanExchange &exchange);
    void parentSignIn(LanExchange &exchange, const QJsonObject &body);
    void pairingSignIn(LanExchange &exchange, const QString &code);
    QString issueToken(const QString &user, const QString &role, const QString &stamp);
    // What a session of those claims stands on, as its token carries it; a failure when the
    // account, learner or code could not be read.
    Fetched<QString> sessionStamp(const QString &user, const QString &role);
    // A token for the claims, or the failure to read what it stands on: a sign-in answers that
    // failure, never a token that fails at its first use.
    Fetched<QString> signedSessionToken(const QString &user, const QString &role);
    // What a session stands on (a guardian phone, an access code) as a short digest under the
    // session key: the token carries it without telling it.
    QString bindingStamp(const QString &kind, const QString &value);
    Fetched<QString> guardianPhoneStamp(const StudentRecord &learner);
    void passwordSignIn(LanExchange &exchange, const QString &username, const QString &password);
    // Whether the session's account or learner still stands as the token names it; a failure
    // when the session's account or learner could not be read, which ends no session.
    Fetched<bool> sessionStillHolds(const LanCaller &caller, const QString &credentialStamp);
    // On the GUI thread only: a swapped school file renews the key first.
    void ensureSessionKey();
    // The key tokens are signed with, as the GUI thread last made sure of it.
    QByteArray sessionKey();

    QTcpServer *m_listener = nullptr;
    quint16 m_port = 8480;
    // Guards the session key and the file it was made for: tokens are made and checked on the
    // worker threads.
    mutable QMutex m_keyMutex;
    QByteArray m_sessionKey;
    // The school file the session key was made for; null until a token was first issued or
    // checked.
    QString m_keyDatabasePath;
    quint64 m_keyFileSwaps = 0;
    QHash<QTcpSocket *, Connection> m_connections;
    quint64 m_nextSerial = 0;
    int m_requestDeadlineMs = kRequestDeadlineMs;
    QList<std::pair<QPointer<QTcpSocket>, QByteArray>> m_waiting;
    // The presses whose routes run now, with the repeats that wait for their answers; guarded by
    // m_pressMutex, since presses run on the worker threads.
    QHash<QString, QList<LanExchange>> m_pressesUnderWay;
    QMutex m_pressMutex;
    // Held while a sign-in try is checked against the locks and counted.
    QMutex m_signInCounting;
    QTimer *m_nextTurn = nullptr;
    // Parts of requests handed to the window, each run at a turn of its own.
    QList<std::function<void()>> m_windowParts;
    QTimer *m_windowTurn = nullptr;
    // Before the workers: their jobs end the tries they began until the workers stop.
    SignInTries m_signInTries;
    std::unique_ptr<PortalWorkers> m_workers;
    bool m_everyRequestOnWindow = false;
};

} // namespace quellora
