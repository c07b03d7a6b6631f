#pragma once

#include "services/portal/LanRoutes.h"
#include "services/portal/SignInLimiter.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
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
// server on the GUI thread that reads each request whole, answers it and closes. One per
// process.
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
    // The workstation's staff access code: 16 upper-case hexadecimal characters, made once
    // and kept encrypted in the settings.
    QString pairingToken();
    // The portal address as a square QR image with a quiet zone of three modules.
    QImage portalQrImage(int side) const;
    // The web page every path outside "/api/" answers with, the school's and campus names
    // filled in, as UTF-8.
    QByteArray portalHtml() const;
    // The status feed every signed-in phone polls: compact JSON, built afresh from the
    // database on each call. The fee figures are shown only to the roles allowed them.
    QByteArray buildStatusJson(int teacherId, const QString &viewerRole) const;

    // The port the portal serves, or last served; the standard one until it has listened.
    quint16 port() const { return m_port; }

    // A session token for the two claims, valid for 8 hours of this run.
    QString issueSessionToken(const QString &user, const QString &role);
    // Whether the token is this run's, unaltered and not expired; the claims go to the
    // outputs given, which are left alone on failure.
    bool verifySessionToken(const QString &token, QString *user = nullptr, QString *role = nullptr);
    // Makes every session token issued so far worthless: the school's file was swapped.
    void renewSessionKey();

    // The five school members every sign-in reply (and some routes) carry.
    static void appendSchoolInfo(QJsonObject &reply);
    // Whether the caller may see the learner: a parent the own child and the children
    // registered with the same guardian phone, a teacher the own classes, other staff all.
    static bool canAccessStudent(const LanCaller &caller, const StudentRecord &learner);

    // Writes the exchange's one reply and closes its connection.
    void writeHttpResponse(LanExchange &exchange, int status, const QByteArray &reason,
                           const QByteArray &contentType, const QByteArray &body);

    // Connections open now (read, being answered or closing).
    int openConnectionCount() const { return int(m_connections.size()); }
    static constexpr int kMaxConnections = 256;
    // What one client address may hold of those: one laptop holding every place with requests
    // it never finishes would otherwise shut every phone out.
    static constexpr int kMaxConnectionsPerAddress = 32;
    static constexpr int kRequestDeadlineMs = 10000;

signals:
    // After a portal request changed the school's data, with a readable account of it.
    void lanActionExecuted(QString description);

private:
    SchoolLanServer();

    struct Connection {
        QByteArray buffer;
        QString address;
        quint64 serial = 0;
        QTimer *deadline = nullptr;
        enum State { Reading, Handling, Draining, Closing } state = Reading;
        // Its request is being answered now (perhaps waiting inside a route): closing it would
        // pull the connection from under the route.
        bool running = false;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void release(QTcpSocket *socket);
    // Closes the connection that has been open longest without sending a byte; false when
    // every connection has sent something.
    bool dropLongestSilent();
    // Makes room for one more connection from the address once it holds its share: closes its
    // longest silent connection, else its oldest that is not being answered right now; false
    // when there is none to close.
    bool dropOldestOf(const QString &address);
    // Closes the connection whose rank is lowest among those rankOf ranks at all; false when it
    // ranks none.
    bool
    dropFirstRanked(const std::function<std::optional<std::pair<bool, quint64>>(const Connection &)> &rankOf);
    int connectionsFrom(const QString &address) const;
    // Answers a request refused before it was read whole, then reads and drops what the
    // client still sends until it closes, so the refusal is not lost to a reset.
    void refuseUnread(QTcpSocket *socket, int status, const QByteArray &reason, const QString &message);
    void handleLanRequest(QTcpSocket *socket, const QByteArray &bytes);
    // Requests read whole wait their turn: one is handled, from its read to its reply, each
    // pass of the event loop, so the desktop's own events run between two phones' requests
    // instead of after a crowd of them.
    void queueRequest(QTcpSocket *socket, const QByteArray &bytes);
    void handleNextRequest();
    void dispatch(LanExchange &exchange);
    void signIn(LanExchange &exchange);
    void parentSignIn(LanExchange &exchange, const QJsonObject &body);
    void pairingSignIn(LanExchange &exchange, const QString &code);
    void passwordSignIn(LanExchange &exchange, const QString &username, const QString &password);
    // Whether the session's account or learner still stands as the token names it.
    bool sessionStillHolds(const LanCaller &caller) const;
    void ensureSessionKey();

    QTcpServer *m_listener = nullptr;
    quint16 m_port = 8480;
    QString m_pairingToken;
    QByteArray m_sessionKey;
    // The school file the session key was made for; null until a token was first issued or
    // checked.
    QString m_keyDatabasePath;
    quint64 m_keyFileSwaps = 0;
    SignInLimiter m_signInLimiter;
    QHash<QTcpSocket *, Connection> m_connections;
    quint64 m_nextSerial = 0;
    QList<std::pair<QPointer<QTcpSocket>, QByteArray>> m_waiting;
    QTimer *m_nextTurn = nullptr;
};

} // namespace quellora
