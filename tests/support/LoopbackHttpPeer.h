#pragma once

// A stand-in for an outside HTTP provider on 127.0.0.1: it records every request (method,
// target, headers, body) and answers each with the next scripted reply (or the standing
// one), then closes. A reply can come late, never, or with a body of any size; with a
// server configuration it speaks HTTPS.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>
#include <utility>

#include <sys/socket.h>

namespace quellora::test {

class LoopbackHttpPeer {
public:
    struct Request {
        QByteArray method;
        QByteArray target;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // The first header of that name, compared without regard to case.
        QByteArray header(const QByteArray &name) const {
            for (const auto &[key, value] : headers)
                if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
            return {};
        }
    };
    struct Reply {
        int status = 200;
        QByteArray reason = "OK";
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        int delayMs = 0;         // the answer waits this long
        bool silent = false;     // no answer at all; the connection stays open
        qint64 paddingBytes = 0; // this many more body bytes, streamed after body
        // The head promises body and padding, but after body the connection is reset.
        bool resetMidBody = false;
        // The request is read, then the connection is closed before any answer.
        bool closeUnanswered = false;
    };

    LoopbackHttpPeer() : m_server(std::make_unique<QTcpServer>()) { connectServer(); }
    // HTTPS with the given server certificate and key.
    explicit LoopbackHttpPeer(const QSslConfiguration &tls) {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(tls);
        QObject::connect(server.get(), &QSslServer::errorOccurred, server.get(),
                         [this](QSslSocket *, QAbstractSocket::SocketError) { ++m_failedHandshakes; });
        m_server = std::move(server);
        connectServer();
    }
    // The sockets go first, quietly: their last signals must not reach the members below.
    ~LoopbackHttpPeer() {
        for (QTcpSocket *socket : m_server->findChildren<QTcpSocket *>())
            QObject::disconnect(socket, nullptr, nullptr, nullptr);
        m_server.reset();
    }
    LoopbackHttpPeer(const LoopbackHttpPeer &) = delete;
    LoopbackHttpPeer &operator=(const LoopbackHttpPeer &) = delete;

    bool listen() { return m_server->listen(QHostAddress::LocalHost); }
    quint16 port() const { return m_server->serverPort(); }
    QByteArray url(const QByteArray &path) const {
        return "http://127.0.0.1:" + QByteArray::number(port()) + path;
    }

    void setReply(const Reply &reply) { m_reply = reply; }
    // Each request takes the next of these; once they run out, the standing reply.
    void scriptReplies(const QList<Reply> &replies) { m_script = replies; }
    // Holds every request from now on without an answer, until answerHeld.
    void holdAnswers() {
        Reply held;
        held.silent = true;
        m_reply = held;
    }
    // Answers the requests held without an answer (a silent reply) with this one, in the order
    // they came, and every later request too: a reply that arrives exactly when the test says.
    void answerHeld(const Reply &reply) {
        m_reply = reply;
        const QList<QTcpSocket *> held = std::exchange(m_waiting, {});
        for (QTcpSocket *socket : held)
            answer(socket, reply);
    }
    const QList<Request> &requests() const { return m_requests; }
    int connections() const { return m_connections; }
    int failedHandshakes() const { return m_failedHandshakes; }
    // Connections the peer saw closed by the other side before it answered.
    int abandoned() const { return m_abandoned; }
    // Padding bytes handed to the sockets so far: a client that stops reading stops this too.
    qint64 paddingStreamed() const { return *m_paddingStreamed; }
    bool waitForRequests(int count) {
        return QTest::qWaitFor([&] { return m_requests.size() >= count; }, 10000);
    }

private:
    void connectServer() {
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, m_server.get(),
                         [this] { accept(); });
    }

    void accept() {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            ++m_connections;
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                if (m_buffers.contains(socket) || m_waiting.contains(socket)) ++m_abandoned;
                m_buffers.remove(socket);
                m_waiting.removeAll(socket);
                socket->deleteLater();
            });
            if (socket->bytesAvailable() > 0) read(socket);
        }
    }

    void read(QTcpSocket *socket) {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) return;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon < 0) continue;
            const QByteArray name = lines.at(i).left(colon).trimmed();
            const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
        }
        if (buffer.size() < headEnd + 4 + length) return;
        request.body = buffer.mid(headEnd + 4, length);
        m_buffers.remove(socket);
        m_requests.append(request);

        const Reply reply = m_script.isEmpty() ? m_reply : m_script.takeFirst();
        if (reply.silent) {
            m_waiting.append(socket);
            return;
        }
        if (reply.delayMs > 0) {
            m_waiting.append(socket);
            QPointer<QTcpSocket> later(socket);
            QTimer::singleShot(reply.delayMs, socket, [this, later, reply] {
                if (!later) return;
                m_waiting.removeAll(later.data());
                answer(later, reply);
            });
            return;
        }
        answer(socket, reply);
    }

    void answer(QTcpSocket *socket, const Reply &reply) {
        if (reply.closeUnanswered) {
            socket->disconnectFromHost();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
        for (const auto &[name, value] : reply.headers)
            head += name + ": " + value + "\r\n";
        head += "Content-Length: " + QByteArray::number(reply.body.size() + reply.paddingBytes) +
                "\r\nConnection: close\r\n\r\n";
        socket->write(head + reply.body);
        if (reply.resetMidBody) {
            // Late enough for the head and body to arrive; a zero linger makes the close a reset.
            QPointer<QTcpSocket> later(socket);
            QTimer::singleShot(100, socket, [later] {
                if (!later) return;
                const linger reset{1, 0};
                ::setsockopt(int(later->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                later->abort();
            });
            return;
        }
        if (reply.paddingBytes <= 0) {
            socket->disconnectFromHost();
            return;
        }
        // Streamed as the client takes it, so the peer never holds the whole body.
        auto left = std::make_shared<qint64>(reply.paddingBytes);
        const auto more = [socket, left, streamed = m_paddingStreamed] {
            if (socket->bytesToWrite() > 256 * 1024) return;
            if (*left <= 0) {
                socket->disconnectFromHost();
                return;
            }
            const qint64 chunk = qMin<qint64>(*left, 1024 * 1024);
            socket->write(QByteArray(chunk, 'x'));
            *left -= chunk;
            *streamed += chunk;
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }

    std::unique_ptr<QTcpServer> m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QTcpSocket *> m_waiting;
    QList<Request> m_requests;
    QList<Reply> m_script;
    Reply m_reply;
    int m_connections = 0;
    int m_failedHandshakes = 0;
    int m_abandoned = 0;
    std::shared_ptr<qint64> m_paddingStreamed = std::make_shared<qint64>(0);
};

} // namespace quellora::test
