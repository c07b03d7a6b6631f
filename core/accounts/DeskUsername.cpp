/*
 * Keeps one username as trimmed UTF-8 text in a per-user configuration file, which the reader and
 * the writer find through the same path helper.
 */
#include "core/accounts/DeskUsername.h"

#include "core/util/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace quellora {

namespace {

// A username is short: anything longer is no name this program kept.
constexpr qint64 kLongestKept = 1024;

QString memoryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/desk_username");
}

} // namespace

QString rememberedDeskUsername() {
    QFile file;
    if (openRegularFile(file, memoryPath()) != RegularFileOpen::Opened) return QString();
    // Counted in bytes and checked before reading: 1024 still passes, 1025 gives an empty name.
    if (file.size() > kLongestKept) return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

bool rememberDeskUsername(const QString &username) {
    const QString path = memoryPath();
    // The folder may not exist yet; mkpath also succeeds when it does.
    if (!QDir().mkpath(QFileInfo(path).path())) return false;
    // An empty name leaves an empty file, which reads back as no name.
    return writeFileAtomically(path, username.trimmed().toUtf8());
}

} // namespace quellora
