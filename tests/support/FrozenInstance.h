#pragma once

// Stands in for a running instance that has stopped answering: it listens on the channel,
// but its queue of waiting connections is full and nothing is accepted while the test looks,
// because the test's thread runs no event loop until it asks for a connection itself.

#include <QLocalServer>
#include <QLocalSocket>

#include <memory>
#include <vector>

namespace quellora::test {

class FrozenInstance {
public:
    // Listens on the path and fills the queue; false when either failed.
    bool freeze(const QString &path) {
        m_server.setMaxPendingConnections(1);
        if (!m_server.listen(path)) return false;
        for (int i = 0; i < 64; ++i) {
            auto client = std::make_unique<QLocalSocket>();
            client->connectToServer(path);
            const bool queued = client->state() == QLocalSocket::ConnectedState;
            m_waiting.push_back(std::move(client));
            if (!queued) return true;
        }
        return false;
    }

    // Whether it still listens and takes one of the connections queued before: its socket was
    // neither closed nor replaced.
    bool stillListening() { return m_server.isListening() && m_server.waitForNewConnection(1000); }

private:
    QLocalServer m_server;
    std::vector<std::unique_ptr<QLocalSocket>> m_waiting;
};

} // namespace quellora::test
