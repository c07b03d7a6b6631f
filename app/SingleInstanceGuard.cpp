#include "app/SingleInstanceGuard.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QStandardPaths>

namespace quellora {

namespace {

constexpr int kWaitMs = 250;
const QString kActivate = QStringLiteral("ACTIVATE");

QString resolveSocketPath(const QString &name) {
    if (name.contains(QLatin1Char('/'))) return name;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? name : runtime + QLatin1Char('/') + name;
}

bool isLink(const QString &text) {
    return text.startsWith(QLatin1String("quellora://"), Qt::CaseInsensitive);
}

// What a second start sends for its target. The running instance has a working folder of its
// own, so a file goes as an absolute path made here; links, other URLs and the activation go
// as they are, and the receiver's trimming decides what a blank or padded target means.
QString handOverText(const QString &target) {
    const QString text = target.trimmed();
    if (text.isEmpty()) return target.isEmpty() ? kActivate : target;
    static const QRegularExpression urlScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (text == kActivate || isLink(text) || urlScheme.match(text).hasMatch()) return target;
    return QFileInfo(text).absoluteFilePath();
}

} // namespace

QString SingleInstanceGuard::channelName() {
    return QStringLiteral(QUELLORA_APP_ID ".ipc.v1");
}

SingleInstanceGuard::SingleInstanceGuard(const QString &name, QObject *parent)
    : QObject(parent), serverName(name), m_socketPath(resolveSocketPath(name)) {
    connect(&server, &QLocalServer::newConnection, this, &SingleInstanceGuard::onNewConnection);
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

bool SingleInstanceGuard::tryBecomePrimary(const QString &message) {
    m_handedOver = false;
    QLocalSocket socket;
    socket.connectToServer(m_socketPath, QIODevice::WriteOnly);
    if (socket.waitForConnected(kWaitMs)) {
        socket.write(handOverText(message).toUtf8());
        socket.waitForBytesWritten(kWaitMs);
        socket.disconnectFromServer();
        m_handedOver = true;
        return false;
    }

    // Only a refused connection or a missing socket shows that nobody is there. A connection
    // still pending is an instance too busy to take it (frozen, its queue full): clearing its
    // socket would start a second instance on the same school file.
    const QLocalSocket::LocalSocketError refusal = socket.error();
    if (socket.state() != QLocalSocket::UnconnectedState || refusal == QLocalSocket::SocketTimeoutError) {
        socket.abort();
        m_error = QStringLiteral("the running instance did not answer within %1 ms").arg(kWaitMs);
        return false;
    }
    if (refusal == QLocalSocket::ServerNotFoundError || refusal == QLocalSocket::ConnectionRefusedError)
        QLocalServer::removeServer(m_socketPath);
    server.setSocketOptions(QLocalServer::UserAccessOption);
    if (server.listen(m_socketPath)) {
        m_error.clear();
        return true;
    }
    m_error = server.errorString();
    return true;
}

QString SingleInstanceGuard::screenedMessage(const QString &message) {
    if (isLink(message)) return message;
    const bool namesVaultFile = message.endsWith(QLatin1String(".qlabackup"), Qt::CaseInsensitive) ||
                                message.endsWith(QLatin1String(".qlaclose"), Qt::CaseInsensitive);
    if (namesVaultFile && !QFileInfo(message).isFile()) return kActivate;
    return message;
}

void SingleInstanceGuard::onNewConnection() {
    while (QLocalSocket *connection = server.nextPendingConnection()) {
        // Bounded, so a sender cannot make this instance buffer without limit.
        connection->setReadBufferSize(kMaxMessageBytes + 1);
        QString message = kActivate;
        if (connection->bytesAvailable() > 0 || connection->waitForReadyRead(kWaitMs)) {
            const QByteArray bytes = connection->read(kMaxMessageBytes + 1);
            if (bytes.size() <= kMaxMessageBytes)
                message = screenedMessage(QString::fromUtf8(bytes).trimmed());
        }
        deliver(message);
        connection->disconnectFromServer();
        connection->deleteLater();
    }
}

void SingleInstanceGuard::deliver(const QString &message) {
    if (isSignalConnected(QMetaMethod::fromSignal(&SingleInstanceGuard::secondaryInstanceMessageReceived))) {
        emit secondaryInstanceMessageReceived(message);
        return;
    }
    if (message.isEmpty() || message == kActivate)
        m_activationHeld = true;
    else
        m_heldTarget = message;
}

void SingleInstanceGuard::connectNotify(const QMetaMethod &signal) {
    QObject::connectNotify(signal);
    if (signal != QMetaMethod::fromSignal(&SingleInstanceGuard::secondaryInstanceMessageReceived)) return;
    // Queued: whoever connects finishes its own start first (the window shows itself and opens
    // its start target), and a hand-over that came later is then acted on after it.
    if (m_activationHeld || !m_heldTarget.isEmpty())
        QMetaObject::invokeMethod(this, &SingleInstanceGuard::deliverHeld, Qt::QueuedConnection);
}

void SingleInstanceGuard::deliverHeld() {
    if (!m_activationHeld && m_heldTarget.isEmpty()) return;
    if (!isSignalConnected(QMetaMethod::fromSignal(&SingleInstanceGuard::secondaryInstanceMessageReceived)))
        return;
    const QString message = m_heldTarget.isEmpty() ? kActivate : m_heldTarget;
    m_heldTarget.clear();
    m_activationHeld = false;
    emit secondaryInstanceMessageReceived(message);
}

} // namespace quellora
