#pragma once

#include <QMutex>
#include <QObject>
#include <QStringList>

#include <atomic>

class QTcpServer;
class QTcpSocket;

namespace quellora {

// The simulated attendance terminal: a loopback server that answers the terminal packets
// with the punch lines it holds. It runs on a thread of its own, since a sync waits for its
// answers in blocking socket calls on the thread that started it.
class DemoTerminal : public QObject {
    Q_OBJECT

public:
    DemoTerminal() = default;

    // On the terminal's own thread: listen on 127.0.0.1 at the port, else at one the system
    // chooses; the bound port, or 0.
    Q_INVOKABLE quint16 listen(quint16 port);
    Q_INVOKABLE void close();
    bool isListening() const { return m_listening.load(); }

    // Any thread.
    bool hasLines() const;
    void appendLine(const QString &line);
    QStringList lines() const;

private:
    void accept();
    void answer(QTcpSocket *socket);

    QTcpServer *m_server = nullptr;
    std::atomic<bool> m_listening{false};
    int m_clients = 0;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

} // namespace quellora
