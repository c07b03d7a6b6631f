#pragma once

// The vault's refusals as users read them, spelled out rather than borrowed from the code under
// test, for every test that meets them.

#include "support/TestFiles.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTest>

#include <unistd.h>

namespace quellora::test {

inline const QString kUnlockFailed = QStringLiteral(
    "Unable to unlock backup file (wrong password, modified file, or not a valid Quellora vault).");
inline const QString kLegacyFailed =
    QStringLiteral("Backup authentication verification failed (wrong password or modified file).");
inline const QString kNotAVault =
    QStringLiteral("This file is not a recognized encrypted Tavori Code Quellora backup.");
inline const QString kBadHeader = QStringLiteral("Invalid or corrupted Quellora backup header.");
inline const QString kCannotWrite = QStringLiteral("Cannot write encrypted backup file.");

// What every reader of a vault file says of one it could not open or read: the file named, no
// system words.
inline QString unreadFileText(const QString &path) {
    return QStringLiteral("Quellora could not read the file %1. Check that it is still there (a removed "
                          "disk or a moved file) and that you are allowed to open it, then try again.")
        .arg(QDir::toNativeSeparators(path));
}

// The ways a school meets a backup it cannot read: a folder where the file was, a name under a
// file, a file gone, and one without read permission (root reads that one anyway, so it is
// met only by others).
inline QStringList unreadableFileKinds() {
    QStringList kinds{QStringLiteral("folder at the name"), QStringLiteral("name under a file"),
                      QStringLiteral("vanished")};
    if (::geteuid() != 0) kinds << QStringLiteral("no read permission");
    return kinds;
}

// A data table of those ways, one row each, in a column named "kind".
inline void addUnreadableFileRows() {
    QTest::addColumn<QString>("kind");
    for (const QString &kind : unreadableFileKinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

// Makes name inside folder unreadable in the given way; bytes are what a file there holds (a
// whole vault, so only the read can fail). Answers the path, empty when it could not be made.
inline QString makeUnreadableFile(const QString &folder, const QString &name, const QString &kind,
                                  const QByteArray &bytes) {
    const QString path = folder + u'/' + name;
    bool made = false;
    if (kind == QLatin1String("folder at the name")) {
        made = QDir().mkpath(path);
    } else if (kind == QLatin1String("name under a file")) {
        made = writeFileBytes(path, bytes);
        return made ? path + u'/' + name : QString();
    } else if (kind == QLatin1String("vanished")) {
        made = !QFile::exists(path);
    } else if (kind == QLatin1String("no read permission")) {
        made = writeFileBytes(path, bytes) && ::chmod(QFile::encodeName(path).constData(), 0) == 0;
    }
    return made ? path : QString();
}

} // namespace quellora::test
