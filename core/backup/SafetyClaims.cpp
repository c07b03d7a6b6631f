#include "core/backup/SafetyClaims.h"

#include "core/util/Files.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quellora {

namespace {

const QLatin1String kNotePrefix(".quellora-claim-");
constexpr int kNoteRandomChars = 10;
// A file name, with room to spare; a larger note is none of ours.
constexpr qsizetype kNoteMaxBytes = 4096;

QString freshNoteName() {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString name = kNotePrefix;
    for (int i = 0; i < kNoteRandomChars; ++i)
        name += QLatin1Char(kDigits[QRandomGenerator::global()->bounded(36)]);
    return name;
}

// A new note in folder naming fileName; empty when none could be made.
QString writeNote(const QString &folder, const QString &fileName) {
    const QByteArray content = QFile::encodeName(fileName);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString note = folder + u'/' + freshNoteName();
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

bool isEmptyRegularFile(const QByteArray &native) {
    struct stat info {};
    return ::lstat(native.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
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
    const QString note = writeNote(target.absolutePath(), target.fileName());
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
    static const QRegularExpression pattern(QStringLiteral("^%1[0-9a-z]{%2}$")
                                                .arg(QRegularExpression::escape(kNotePrefix))
                                                .arg(kNoteRandomChars));
    return pattern.match(fileName).hasMatch();
}

bool settleSafetyClaimNote(const QString &folder, const QString &noteName) {
    const QByteArray note = QFile::encodeName(folder + u'/' + noteName);
    // Read only as the regular file it was made: a link is not followed, a pipe not waited on.
    const int fd = ::open(note.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    QByteArray claimed;
    if (fd >= 0) {
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kNoteMaxBytes) {
            claimed.resize(qsizetype(info.st_size));
            const ssize_t got = ::read(fd, claimed.data(), size_t(claimed.size()));
            claimed.truncate(got < 0 ? 0 : qsizetype(got));
        }
        ::close(fd);
    }
    bool settled = true;
    // A name of a file in that folder, nothing that leads out of it.
    if (!claimed.isEmpty() && !claimed.contains('/') && !claimed.contains('\0') && claimed != "." &&
        claimed != "..") {
        const QByteArray path = QFile::encodeName(folder) + '/' + claimed;
        if (isEmptyRegularFile(path) && ::unlink(path.constData()) != 0 && errno != ENOENT) settled = false;
    }
    if (::unlink(note.constData()) != 0 && errno != ENOENT) settled = false;
    return settled;
}

} // namespace quellora
