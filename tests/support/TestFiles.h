#pragma once

// Small file helpers for tests that check what landed on disk, bytes and mode bits included.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace quellora::test {

inline QByteArray readFileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFileBytes(const QString &path, const QByteArray &content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The permission bits as the system stores them (0600, 0700, ...); -1 when the path is missing.
inline int fileMode(const QString &path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return int(info.st_mode & 0777);
}

} // namespace quellora::test
