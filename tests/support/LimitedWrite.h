#pragma once

// A write that runs out of space part-way, for real: the test program runs itself as a child
// under a file-size limit, which the kernel enforces on every write as it would a full disk.
// SIGXFSZ is ignored there, so the write fails with EFBIG instead of killing the child.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

namespace quellora::test {

inline constexpr char kLimitedWriteFlag[] = "--write-limited";

struct LimitedWrite {
    bool finished = false;
    int exitCode = -1;
    QString message; // what the writer reported
};

// Who the child writes as: the test's own rights, or held to the files' mode bits, which root is
// not unless it gives up the capabilities that override them (a read-only folder then refuses
// root as it would anyone).
enum class ChildRights { Own, HeldToFileModes };

// The command as run with those rights: under root, without the capabilities that override the
// files' modes.
inline QStringList commandWithRights(const QStringList &command, ChildRights rights) {
    if (rights != ChildRights::HeldToFileModes || ::geteuid() != 0) return command;
    return QStringList{QStringLiteral("setpriv"),
                       QStringLiteral("--bounding-set=-dac_override,-dac_read_search")} +
           command;
}

// The parent's side: runs this program's child mode on path under a limit of limitBytes, in the
// environment given.
inline LimitedWrite
writeUnderFileSizeLimit(const QString &path, qint64 limitBytes, ChildRights rights = ChildRights::Own,
                        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment()) {
    const QStringList command =
        commandWithRights({QCoreApplication::applicationFilePath(), QString::fromLatin1(kLimitedWriteFlag),
                           path, QString::number(limitBytes)},
                          rights);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(command.first(), command.mid(1));
    LimitedWrite result;
    result.finished = child.waitForFinished(60000);
    if (!result.finished) {
        child.kill();
        child.waitForFinished();
        return result;
    }
    result.exitCode = child.exitCode();
    result.message = QString::fromUtf8(child.readAllStandardOutput());
    return result;
}

// A folder that refuses the write: read-only (the child held to the files' modes), or full
// after 4 KiB. The folder's rights are given back before this returns.
enum class FolderObstacle { ReadOnly, Full };
inline LimitedWrite writeIntoObstructedFolder(const QString &path, const QString &folder,
                                              FolderObstacle obstacle) {
    const bool readOnly = obstacle == FolderObstacle::ReadOnly;
    const QFile::Permissions rights = QFile::permissions(folder);
    if (readOnly) QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    const LimitedWrite child = writeUnderFileSizeLimit(
        path, readOnly ? (1LL << 30) : 4096, readOnly ? ChildRights::HeldToFileModes : ChildRights::Own);
    QFile::setPermissions(folder, rights);
    return child;
}

// The child's side, called first from main(): when the arguments ask for the child mode, runs
// prepare() (when given) before the limit is set, then write(path, message) under the limit, and
// prints the message. The exit code is 0 when the write reported a failure, 1 when it claimed
// success and 3 when the limit could not be set; nothing happens (false) for any other arguments.
template <typename Write>
bool runLimitedWriteChild(int argc, char **argv, Write write, int *exitCode,
                          const std::function<void()> &prepare = {}) {
    if (argc != 4 || std::strcmp(argv[1], kLimitedWriteFlag) != 0) return false;
    if (prepare) prepare();
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit cap {};
    cap.rlim_cur = cap.rlim_max = rlim_t(QByteArray(argv[3]).toLongLong());
    if (setrlimit(RLIMIT_FSIZE, &cap) != 0) {
        *exitCode = 3;
        return true;
    }
    QString message;
    const bool written = write(QString::fromLocal8Bit(argv[2]), &message);
    std::fputs(message.toUtf8().constData(), stdout);
    *exitCode = written ? 1 : 0;
    return true;
}

} // namespace quellora::test
