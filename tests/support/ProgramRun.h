#pragma once

// The built program run as a user would start it, with an environment of the test's own, and
// what it left on its two streams.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace quellora::test {

struct RunResult {
    bool finished = false;
    int exitCode = -1; // -1 when the program crashed or was stopped
    QString out;
    QString err;
};

// Stopped after timeoutMs, then reported as not finished.
inline RunResult runBuiltProgram(const QProcessEnvironment &env, const QStringList &arguments,
                                 int timeoutMs) {
    RunResult result;
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QUELLORA_EXE), arguments);
    if (!process.waitForStarted(10000)) return result;
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(10000);
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace quellora::test
