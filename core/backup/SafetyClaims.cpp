#include "core/backup/SafetyClaims.h"

#include "core/util/Files.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quellora {

namespace {

const QLatin1String kNotePrefix(".quellora-claim-");
const QLatin1String kRestoreNotePrefix(".quellora-restore-");
constexpr int kNoteRandomChars = 10;
// A file name and a path, with room to spare; a larger note is none of ours.
constexpr qsizetype kNoteMaxBytes = 8192;

QString freshNoteName(QLatin1String prefix) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString name = prefix;
    for (int i = 0; i < kNoteRandomChars; ++i)
        name += QLatin1Char(kDigits[QRandomGenerator::global()->bounded(36)]);
    return name;
}

bool isNoteName(QLatin1String prefix, const QString &fileName) {
    return fileName.size() == prefix.size() + kNoteRandomChars && fileName.startsWith(prefix) &&
           std::all_of(fileName.cbegin() + prefix.size(), fileName.cend(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z'); });
}

// A new note in folder holding content; empty when none could be made.
QString writeNote(const QString &folder, QLatin1String prefix, const QByteArray &content) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString note = folder + u'/' + freshNoteName(prefix);
        const int fd = ::open(QFile::encodeName(note).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return {};
        }
        const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
        ::close(fd);
        if (written) return note;
        ::unlink(QFile::encodeName(note).constData());
        return {};
    }
    return {};
}

// What a note holds, read only as the regular file it was made: a link is not followed, a pipe
// not waited on. Empty when it is none of that.
QByteArray readNote(const QByteArray &note) {
    const int fd = ::open(note.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    QByteArray content;
    if (fd < 0) return content;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kNoteMaxBytes) {
        content.resize(qsizetype(info.st_size));
        const ssize_t got = ::read(fd, content.data(), size_t(content.size()));
        content.truncate(got < 0 ? 0 : qsizetype(got));
    }
    ::close(fd);
    return content;
}

// The path of a file a note names in its folder: a name, nothing that leads out of it.
QByteArray namedInFolder(const QString &folder, const QByteArray &name) {
    if (name.isEmpty() || name.contains('/') || name.contains('\0') || name == "." || name == "..") return {};
    return QFile::encodeName(folder) + '/' + name;
}

bool isEmptyRegularFile(const QByteArray &native) {
    struct stat info {};
    return ::lstat(native.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
}

// The file's identity on the disk, as "device:inode"; empty when it cannot be looked at.
QByteArray identityOf(const QByteArray &native) {
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) return {};
    return QByteArray::number(quint64(info.st_dev)) + ':' + QByteArray::number(quint64(info.st_ino));
}

bool removeNote(const QByteArray &note) {
    return ::unlink(note.constData()) == 0 || errno == ENOENT;
}

} // namespace

SafetyNameClaim::~SafetyNameClaim() {
    if (!m_note.isEmpty()) ::unlink(QFile::encodeName(m_note).constData());
}

bool SafetyNameClaim::claim(const QString &path) {
    const QFileInfo target(path);
    // The folder is in the write record before anything is left in it, so the next start looks
    // there wherever the backup was to go.
    noteWriteFolderOf(path);
    const QString note = writeNote(target.absolutePath(), kNotePrefix, QFile::encodeName(target.fileName()));
    if (note.isEmpty()) return false;
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        ::unlink(QFile::encodeName(note).constData());
        return false;
    }
    ::close(fd);
    if (!m_note.isEmpty()) ::unlink(QFile::encodeName(m_note).constData());
    m_path = path;
    m_note = note;
    return true;
}

void SafetyNameClaim::dropIfEmpty() {
    if (m_path.isEmpty()) return;
    const QByteArray native = QFile::encodeName(m_path);
    if (isEmptyRegularFile(native)) ::unlink(native.constData());
    m_path.clear();
}

bool isSafetyClaimNote(const QString &fileName) {
    return isNoteName(kNotePrefix, fileName);
}

bool settleSafetyClaimNote(const QString &folder, const QString &noteName) {
    const QByteArray note = QFile::encodeName(folder + u'/' + noteName);
    const QByteArray claimed = namedInFolder(folder, readNote(note));
    bool settled = true;
    if (!claimed.isEmpty() && isEmptyRegularFile(claimed) && ::unlink(claimed.constData()) != 0 &&
        errno != ENOENT)
        settled = false;
    return removeNote(note) && settled;
}

RestoreCopyNote::~RestoreCopyNote() {
    release();
}

bool RestoreCopyNote::write(const QString &copyPath, const QString &schoolPath) {
    release();
    const QByteArray school = QFile::encodeName(QFileInfo(schoolPath).absoluteFilePath());
    const QByteArray identity = identityOf(school);
    if (identity.isEmpty()) return false;
    const QFileInfo copy(copyPath);
    m_note = writeNote(copy.absolutePath(), kRestoreNotePrefix,
                       QFile::encodeName(copy.fileName()) + '\n' + identity + '\n' + school);
    return !m_note.isEmpty();
}

void RestoreCopyNote::release() {
    if (m_note.isEmpty()) return;
    ::unlink(QFile::encodeName(m_note).constData());
    m_note.clear();
}

bool isRestoreCopyNote(const QString &fileName) {
    return isNoteName(kRestoreNotePrefix, fileName);
}

bool settleRestoreCopyNote(const QString &folder, const QString &noteName) {
    const QByteArray note = QFile::encodeName(folder + u'/' + noteName);
    // The copy's name, the school file's identity, and its path (which may hold any byte but NUL).
    const QByteArray content = readNote(note);
    const qsizetype first = content.indexOf('\n');
    const qsizetype second = first < 0 ? -1 : content.indexOf('\n', first + 1);
    bool settled = true;
    if (second > first + 1) {
        const QByteArray copy = namedInFolder(folder, content.left(first));
        const QByteArray identity = content.mid(first + 1, second - first - 1);
        struct stat info {};
        // The school's file still the one copied: the image never took its place (or was taken
        // back out), and the copy is of a school that is still there as it was.
        if (!copy.isEmpty() && identityOf(content.mid(second + 1)) == identity &&
            ::lstat(copy.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::unlink(copy.constData()) != 0 && errno != ENOENT)
            settled = false;
    }
    return removeNote(note) && settled;
}

} // namespace quellora
