#pragma once

// A stand-in for an outside HTTP provider on 127.0.0.1: it records every request (method,
// target, headers, body) and answers each with the scripted reply, then closes.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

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
    };

    LoopbackHttpPeer() {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
    }
    LoopbackHttpPeer(const LoopbackHttpPeer &) = delete;
    LoopbackHttpPeer &operator=(const LoopbackHttpPeer &) = delete;

    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return m_server.serverPort(); }
    QByteArray url(const QByteArray &path) const {
        return "http://127.0.0.1:" + QByteArray::number(port()) + path;
    }

    void setReply(const Reply &reply) { m_reply = reply; }
    const QList<Request> &requests() const { return m_requests; }
    int connections() const { return m_connections; }
    bool waitForRequests(int count) {
        return QTest::qWaitFor([&] { return m_requests.size() >= count; }, 10000);
    }

private:
    void accept() {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            ++m_connections;
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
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

        QByteArray answer = "HTTP/1.1 " + QByteArray::number(m_reply.status) + ' ' + m_reply.reason + "\r\n";
        for (const auto &[name, value] : std::as_const(m_reply.headers))
            answer += name + ": " + value + "\r\n";
        answer +=
            "Content-Length: " + QByteArray::number(m_reply.body.size()) + "\r\nConnection: close\r\n\r\n";
        socket->write(answer + m_reply.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
    Reply m_reply;
    int m_connections = 0;
};

} // namespace quellora::test
