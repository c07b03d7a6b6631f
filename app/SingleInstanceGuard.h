#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace quellora {

// Keeps one interactive instance running. The first start listens on a local socket; a
// later start hands it its link or file (a file by its absolute path, or "ACTIVATE") and ends.
//
// The socket lives in the user's private runtime folder and accepts connections from the
// same user only, so another account can neither hand this instance a target nor receive
// ours. When nobody is there (the connection refused or no socket) and listening fails all
// the same, the instance carries on without the guard rather than refusing to start; when
// something holds the socket but does not answer in time, the start ends instead.
class SingleInstanceGuard : public QObject {
    Q_OBJECT

public:
    // Longest hand-over accepted; a link or a path never comes near it.
    static constexpr qint64 kMaxMessageBytes = 4096;

    // The program's channel: the application identifier followed by ".ipc.v1".
    static QString channelName();

    // A name without a slash is placed in the user's runtime folder; a path is used as given.
    explicit SingleInstanceGuard(const QString &serverName, QObject *parent = nullptr);
    ~SingleInstanceGuard() override;

    // False when this start should end: a running instance took the message (handedOver()),
    // or one holds the channel but did not take the connection in time (errorString() says
    // so), which must not be mistaken for a leftover. True when this instance goes on,
    // listening as the primary one or, if listening failed, without a guard (isListening()
    // false, errorString() says why).
    bool tryBecomePrimary(const QString &message);
    bool handedOver() const { return m_handedOver; }

    bool isListening() const { return server.isListening(); }
    QString errorString() const { return m_error; }
    QString socketPath() const { return m_socketPath; }

    // What a hand-over may carry on: a backup or package path only when it names a regular
    // file, so a directory, a device or a missing file merely raises the window.
    static QString screenedMessage(const QString &message);

signals:
    // A hand-over that arrives while nothing is connected here (start-up connects the window
    // only after the sign-in) is kept and emitted once something connects: the latest target,
    // else "ACTIVATE" when only activations came.
    void secondaryInstanceMessageReceived(const QString &message);

protected:
    void connectNotify(const QMetaMethod &signal) override;

private slots:
    void onNewConnection();

private:
    void deliver(const QString &message);
    void deliverHeld();

    QString serverName;
    QLocalServer server;
    QString m_socketPath;
    QString m_error;
    bool m_handedOver = false;
    QString m_heldTarget;
    bool m_activationHeld = false;
};

} // namespace quellora
