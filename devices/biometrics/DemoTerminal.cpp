/*
 * Answers attendance-terminal packets over a loopback socket. The server is made on the first
 * listen, accept wires each admitted socket to answer, and answer parses one packet and writes one
 * back. The server and the client count belong to the object's own thread, while the punch lines
 * sit behind a mutex and the listening flag is atomic, so those can be used from other threads.
 */
#include "devices/biometrics/DemoTerminal.h"

#include "devices/biometrics/TerminalProtocol.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace quellora {

namespace {

constexpr quint16 kSessionId = 19248;
// Idle clients beyond this are turned away, so a flood of connections cannot use up the
// process's files.
constexpr int kMaxClients = 32;

} // namespace

quint16 DemoTerminal::listen(quint16 port) {
    if (!m_server) {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, &DemoTerminal::accept);
    }
    if (m_server->isListening()) return m_server->serverPort();
    // Port 0 asks the system for a free port, so a port already taken still gives a working
    // server. The caller must therefore use the port returned, not the one it asked for.
    if (!m_server->listen(QHostAddress::LocalHost, port) && !m_server->listen(QHostAddress::LocalHost, 0))
        return 0;
    m_listening = true;
    return m_server->serverPort();
}

void DemoTerminal::close() {
    if (m_server) m_server->close();
    m_listening = false;
}

bool DemoTerminal::hasLines() const {
    QMutexLocker lock(&m_mutex);
    return !m_lines.isEmpty();
}

void DemoTerminal::appendLine(const QString &line) {
    QMutexLocker lock(&m_mutex);
    m_lines << line;
}

QStringList DemoTerminal::lines() const {
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

void DemoTerminal::accept() {
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // A refused socket is dropped before its disconnected signal is connected, so it cannot
        // lower a count it never raised.
        if (m_clients >= kMaxClients) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_clients;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            --m_clients;
            socket->deleteLater();
        });
    }
}

void DemoTerminal::answer(QTcpSocket *socket) {
    quint16 command = 0;
    quint16 session = 0;
    quint16 reply = 0;
    // Each read is one request; a request split over two reads goes unanswered, as on the
    // terminal this stands in for.
    if (!parseTerminalPacket(socket->readAll(), &command, &session, &reply)) return;
    QByteArray payload;
    // Command 1000 is answered with the fixed session id; other commands get back the id they came
    // with. Only 1000 and 13 carry a payload.
    if (command == 1000) {
        session = kSessionId;
        payload = QByteArrayLiteral("ZKTECO-K40-PRO-READY");
    } else if (command == 13) {
        payload = lines().join(QLatin1Char('\n')).toUtf8();
    }
    socket->write(buildTerminalPacket(2000, session, reply, payload));
    // disconnectFromHost waits until pending bytes are written, so the reply above still goes out.
    if (command == 1001) socket->disconnectFromHost();
}

} // namespace quellora
