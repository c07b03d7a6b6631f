#pragma once

// A real SMTP server (aiosmtpd, from smtp_peer.py beside this file) on 127.0.0.1 for as long
// as the object lives, in a process of its own: the SMTP client waits in blocking socket
// calls, which a server on the test's own thread could never answer.

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace quellora::test {

class LoopbackSmtpPeer {
public:
    // arguments: "--mode", "tls" and so on; the transcript file is added here.
    explicit LoopbackSmtpPeer(const QStringList &arguments) {
        if (!m_dir.isValid()) return;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        QStringList{QStringLiteral(QUELLORA_TESTS_DIR "/support/smtp_peer.py"),
                                    QStringLiteral("--transcript"), transcriptPath()} +
                            arguments);
        // Until the server names its port or ends: Python's start takes its time on a busy machine.
        if (!m_process.waitForStarted(-1)) return;
        while (m_process.waitForReadyRead(-1)) {
            if (!m_process.canReadLine()) continue;
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("PORT ")) m_port = quint16(line.mid(5).toUInt());
            break;
        }
    }
    ~LoopbackSmtpPeer() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    LoopbackSmtpPeer(const LoopbackSmtpPeer &) = delete;
    LoopbackSmtpPeer &operator=(const LoopbackSmtpPeer &) = delete;

    bool ok() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    // Every line of every session so far: "C: " from the client, "S: " from the server.
    QStringList transcript() const {
        QFile file(transcriptPath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QString transcriptPath() const { return m_dir.filePath(QStringLiteral("transcript.txt")); }

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace quellora::test
