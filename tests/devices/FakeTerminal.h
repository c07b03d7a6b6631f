#pragma once

// A scripted attendance terminal on 127.0.0.1, on a thread of its own (the sync waits for it in
// blocking calls). For each request it has framed, the script says what to send back: a list of
// pieces written one after another (so a reply can arrive split or several replies merged), or
// nothing at all.

#include "devices/biometrics/TerminalProtocol.h"

#include <QHostAddress>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>

#include <functional>

namespace quellora::test {

struct TerminalRequest {
    quint16 command = 0;
    quint16 session = 0;
    quint16 replyId = 0;
    QByteArray payload;
};

using TerminalScript = std::function<QList<QByteArray>(const TerminalRequest &)>;

// As the last piece of an answer: then send data chunks without end, until the client hangs up.
inline const QByteArray kEndlessChunks = QByteArrayLiteral("\x01endless");
// As a piece of an answer: close the connection there.
inline const QByteArray kHangUp = QByteArrayLiteral("\x01hang up");

inline QByteArray reply(quint16 command, quint16 session, const TerminalRequest &to,
                        const QByteArray &payload = {}) {
    return buildTerminalPacket(command, session, to.replyId, payload);
}

// Every byte of the data as its own piece.
inline QList<QByteArray> bytewise(const QByteArray &data) {
    QList<QByteArray> pieces;
    for (char c : data)
        pieces << QByteArray(1, c);
    return pieces;
}

class FakeTerminalServer : public QObject {
public:
    explicit FakeTerminalServer(TerminalScript script) : m_script(std::move(script)) {}

    void start() {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_server->listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return m_server->serverPort(); }

    QList<TerminalRequest> requests() const {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }

private:
    void serve(QTcpSocket *socket) {
        m_pending += socket->readAll();
        quint16 command = 0, session = 0, replyId = 0;
        QByteArray payload;
        while (m_pending.size() >= 16) {
            const qsizetype frame = qsizetype(qFromLittleEndian<quint32>(m_pending.constData() + 4)) + 8;
            if (m_pending.size() < frame) return;
            const bool ok =
                parseTerminalPacket(m_pending.left(frame), &command, &session, &replyId, &payload);
            m_pending.remove(0, frame);
            if (!ok) continue;
            const TerminalRequest request{command, session, replyId, payload};
            {
                QMutexLocker lock(&m_mutex);
                m_requests << request;
            }
            const QList<QByteArray> pieces = m_script(request);
            for (const QByteArray &piece : pieces) {
                if (piece == kEndlessChunks) {
                    for (int i = 0; i < 1000000 && socket->state() == QAbstractSocket::ConnectedState; ++i) {
                        socket->write(buildTerminalPacket(1501, session, 0, QByteArray(256, 'z')));
                        socket->waitForBytesWritten(50);
                    }
                    return;
                }
                if (piece == kHangUp) {
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(piece);
                socket->flush();
                if (pieces.size() > 1) QThread::usleep(200);
            }
        }
    }

    TerminalScript m_script;
    QTcpServer *m_server = nullptr;
    QByteArray m_pending;
    mutable QMutex m_mutex;
    QList<TerminalRequest> m_requests;
};

// The server and its thread; gone, with the thread stopped, when this goes.
class FakeTerminal {
public:
    explicit FakeTerminal(TerminalScript script) : m_server(new FakeTerminalServer(std::move(script))) {
        m_server->moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            m_server, [this] { m_server->start(); }, Qt::BlockingQueuedConnection);
    }
    ~FakeTerminal() {
        QMetaObject::invokeMethod(
            m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    quint16 port() const { return m_server->port(); }
    QList<TerminalRequest> requests() const { return m_server->requests(); }
    // "command/replyId" of each request, in order.
    QStringList sequence() const {
        QStringList steps;
        for (const TerminalRequest &r : requests())
            steps << QStringLiteral("%1/%2").arg(r.command).arg(r.replyId);
        return steps;
    }

private:
    QThread m_thread;
    FakeTerminalServer *m_server;
};

} // namespace quellora::test
