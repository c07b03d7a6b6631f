#include "core/util/Files.h"

#include "core/util/Csv.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quellora {

qint64 databaseFileSize(const QString &path) {
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

namespace {

// A write that stops short (the disk filled part-way) reports only how much it wrote; the
// rest is written again until it is all there or a write fails, which is the one that
// records the system's reason.
bool writeWhole(QIODevice &file, const QByteArray &bytes) {
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) return false;
        done += written;
    }
    return true;
}

} // namespace

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *reason) {
    return writeFileAtomically(path, QByteArrayList{bytes}, {}, reason);
}

bool writeFileAtomically(const QString &path, const QByteArrayList &pieces,
                         QFileDevice::Permissions permissions, QString *reason) {
    return writeFileAtomically(
        path, permissions,
        [&pieces](QFileDevice &file) {
            for (const QByteArray &piece : pieces)
                if (!writeWhole(file, piece)) return false;
            return true;
        },
        reason);
}

bool writeFileAtomically(const QString &path, QFileDevice::Permissions permissions,
                         const std::function<bool(QFileDevice &file)> &write, QString *reason) {
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        if (reason) *reason = QStringLiteral("Not a regular file");
        return false;
    }
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) &&
                         (!permissions || file.setPermissions(permissions)) && write(file) &&
                         file.error() == QFileDevice::NoError;
    if (written && file.commit()) return true;
    if (reason) *reason = file.errorString();
    return false;
}

QString fileNamePart(const QString &text) {
    QString part = text;
    for (QChar &c : part) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                          u == u'.' || u == u'_' || u == u'-';
        if (!kept) c = u'_';
    }
    if (part.startsWith(u'.')) part[0] = u'_';
    return part;
}

RegularFileOpen openRegularFile(QFile &file, const QString &path, QIODevice::OpenMode extraMode) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) return RegularFileOpen::Failed;
        return ::lstat(native.constData(), &info) == 0 ? RegularFileOpen::NotRegular
                                                       : RegularFileOpen::Missing;
    }
    if (!S_ISREG(info.st_mode)) return RegularFileOpen::NotRegular;
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? RegularFileOpen::Missing : RegularFileOpen::Failed;
    RegularFileOpen state = RegularFileOpen::Opened;
    if (::fstat(fd, &info) != 0)
        state = RegularFileOpen::Failed;
    else if (!S_ISREG(info.st_mode))
        state = RegularFileOpen::NotRegular;
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
             !file.open(fd, QIODevice::ReadOnly | extraMode, QFileDevice::AutoCloseHandle))
        state = RegularFileOpen::Failed;
    if (state != RegularFileOpen::Opened) ::close(fd);
    return state;
}

ImportFileRead readImportFile(const QString &path, QString *text, QString *reason) {
    QFile file;
    switch (openRegularFile(file, path, QIODevice::Text)) {
    case RegularFileOpen::Opened:
        break;
    case RegularFileOpen::NotRegular:
        return ImportFileRead::NotRegular;
    case RegularFileOpen::Missing:
        if (reason) *reason = qt_error_string(ENOENT);
        return ImportFileRead::Failed;
    case RegularFileOpen::Failed:
        // A regular file that would not open: asking again gives the system's own words.
        if (reason) {
            file.setFileName(path);
            *reason = file.open(QIODevice::ReadOnly) ? QStringLiteral("Cannot read %1").arg(path)
                                                     : file.errorString();
        }
        return ImportFileRead::Failed;
    }
    if (file.size() > kCsvImportMaxChars) return ImportFileRead::TooLarge;
    // One byte past the cap, in case the file grew after its size was read.
    const QByteArray bytes = file.read(kCsvImportMaxChars + 1);
    if (bytes.size() > kCsvImportMaxChars) return ImportFileRead::TooLarge;
    if (file.error() != QFileDevice::NoError) {
        if (reason) *reason = file.errorString();
        return ImportFileRead::Failed;
    }
    *text = QString::fromUtf8(bytes);
    if (text->startsWith(QChar(0xFEFF))) text->remove(0, 1);
    return ImportFileRead::Read;
}

} // namespace quellora
