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

// Waits for the program's end however long a loaded machine makes it take: one that never ends
// (a modal box) meets the test's own time limit. finished is false only when it did not start.
inline RunResult runBuiltProgram(const QProcessEnvironment &env, const QStringList &arguments) {
    RunResult result;
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QUELLORA_EXE), arguments);
    if (!process.waitForStarted(-1)) return result;
    result.finished = process.waitForFinished(-1);
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace quellora::test
