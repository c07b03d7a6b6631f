#pragma once

// A virtual X screen for tests that drive the real program's windows: Xvfb on a display it
// picks itself, its windows listed with xwininfo and typed into with xdotool. The server stops
// when the object goes, so a test stops the programs on it first.
//
// The server runs with -noreset: by default it resets whenever its last client leaves, and a
// reset drops every connection still being set up. The windows are polled with one short
// xwininfo after another, so a program starting in between lost its connection now and then
// ("could not connect to display").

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
                         QStringLiteral("tcp"), QStringLiteral("-noreset")});
        QProcess *server = m_server.get();
        if (!QTest::qWaitFor([server] { return server->canReadLine(); }, 15000)) return false;
        m_display = u':' + QString::fromLatin1(server->readLine()).trimmed();
        return true;
    }

    QString display() const { return m_display; }

    // For a failure message: whether the program on the screen and the server still run, what
    // they printed, and what xdotool reported.
    QString describe(QProcess *program) const {
        const auto state = [](const QProcess &process) {
            return process.state() == QProcess::Running
                       ? QStringLiteral("running")
                       : QStringLiteral("ended with %1").arg(process.exitCode());
        };
        return QStringLiteral("program %1: %2\nX server on %3 %4: %5\nxdotool: %6")
            .arg(state(*program), QString::fromLocal8Bit(program->readAllStandardError()), m_display,
                 state(*m_server), QString::fromLocal8Bit(m_server->readAllStandardError()), m_toolErrors);
    }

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
        const bool ok = tool.waitForFinished(15000) && tool.exitCode() == 0;
        if (!ok) m_toolErrors += QString::fromLocal8Bit(tool.readAllStandardError());
        return ok;
    }

private:
    std::unique_ptr<QProcess> m_server;
    QString m_display;
    mutable QString m_toolErrors;
};

} // namespace quellora::test
