#pragma once

// Stand-ins for the desktop's cache tools (update-desktop-database, update-mime-database,
// xdg-mime): put first on PATH, they append each call to a log and touch nothing of the
// machine's own desktop databases.

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace quellora::test {

class DesktopToolStubs {
public:
    // Tools named in `hanging` log their call and then sleep far past any sensible limit.
    explicit DesktopToolStubs(const QStringList &hanging = {},
                              const QStringList &tools = {QStringLiteral("update-desktop-database"),
                                                          QStringLiteral("update-mime-database"),
                                                          QStringLiteral("xdg-mime")}) {
        m_ok = m_dir.isValid();
        for (const QString &tool : tools) {
            QString script =
                QStringLiteral("#!/bin/sh\n"
                               "{ printf '%s' '%1'; for a in \"$@\"; do printf '\\t%s' \"$a\"; done; "
                               "printf '\\n'; } >> '%2'\n")
                    .arg(tool, logPath());
            if (hanging.contains(tool)) script += QStringLiteral("exec /bin/sleep 60\n");
            QFile file(m_dir.filePath(tool));
            m_ok = m_ok && file.open(QIODevice::WriteOnly) && file.write(script.toUtf8()) > 0;
            file.close();
            m_ok = m_ok && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner);
        }
    }

    bool ok() const { return m_ok; }
    QString folder() const { return m_dir.path(); }
    QString logPath() const { return m_dir.filePath(QStringLiteral("calls.log")); }

    // PATH with the stubs first, so every other program is still found.
    QString pathValue() const { return folder() + u':' + qEnvironmentVariable("PATH"); }

    // One entry per call: the tool's name followed by its arguments.
    QList<QStringList> calls() const {
        QList<QStringList> result;
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly)) return result;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines)
            result.append(line.split(u'\t'));
        return result;
    }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

} // namespace quellora::test
