#pragma once

// A virtual X screen for tests that drive the real program's windows: Xvfb on a display it
// picks itself, its windows listed with xwininfo and typed into with xdotool. The server stops
// when the object goes, so a test stops the programs on it first.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace quellora::test {

class VirtualScreen {
public:
    ~VirtualScreen() {
        if (m_server) {
            m_server->kill();
            m_server->waitForFinished(10000);
        }
    }

    // Whether Xvfb and xwininfo are installed, and xdotool when the test types.
    static bool toolsAvailable(bool typing) {
        QStringList tools = {QStringLiteral("Xvfb"), QStringLiteral("xwininfo")};
        if (typing) tools << QStringLiteral("xdotool");
        for (const QString &tool : tools) {
            if (QStandardPaths::findExecutable(tool).isEmpty()) return false;
        }
        return true;
    }

    bool start() {
        m_server = std::make_unique<QProcess>();
        m_server->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        m_server->start(QStandardPaths::findExecutable(QStringLiteral("Xvfb")),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1366x850x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
        QProcess *server = m_server.get();
        if (!QTest::qWaitFor([server] { return server->canReadLine(); }, 15000)) return false;
        m_display = u':' + QString::fromLatin1(server->readLine()).trimmed();
        return true;
    }

    QString display() const { return m_display; }

    // The names of every window on the screen, one line each.
    QString windowNames() const {
        QProcess list;
        list.start(QStandardPaths::findExecutable(QStringLiteral("xwininfo")),
                   {QStringLiteral("-root"), QStringLiteral("-tree"), QStringLiteral("-display"), m_display});
        if (!list.waitForFinished(5000)) return {};
        return QString::fromUtf8(list.readAllStandardOutput());
    }

    bool xdotool(const QStringList &arguments) const {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("xdotool"), arguments);
        return tool.waitForFinished(15000) && tool.exitCode() == 0;
    }

private:
    std::unique_ptr<QProcess> m_server;
    QString m_display;
};

} // namespace quellora::test
