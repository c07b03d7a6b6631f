#include "core/util/Files.h"

#include "core/util/Csv.h"
#include "core/util/DiskFaults.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStringConverter>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quellora {

qint64 databaseFileSize(const QString &path) {
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

namespace {

mode_t modeBits(QFileDevice::Permissions permissions) {
    mode_t mode = 0;
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        {QFileDevice::ReadOwner, S_IRUSR},  {QFileDevice::WriteOwner, S_IWUSR},
        {QFileDevice::ExeOwner, S_IXUSR},   {QFileDevice::ReadGroup, S_IRGRP},
        {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH},  {QFileDevice::WriteOther, S_IWOTH},
        {QFileDevice::ExeOther, S_IXOTH}};
    for (const auto &[permission, bit] : bits)
        if (permissions.testFlag(permission)) mode |= bit;
    return mode;
}

// How much of a target's name its temporary's name carries, and what follows it.
constexpr qsizetype kTemporaryNameChars = 64;
const QLatin1String kTemporaryMark(".quellora-tmp-");
constexpr int kTemporaryRandomChars = 10;

// A fresh file beside the target, made by this call alone: O_EXCL refuses a name that exists
// (a link planted there included), so nothing but the new file is ever opened for writing.
int createBeside(const QString &path, mode_t mode, QString *temporary) {
    const QFileInfo target(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = target.absolutePath() + u'/' + atomicWriteTemporaryName(target.fileName());
        const int fd = ::open(QFile::encodeName(name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            *temporary = name;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

// A second name beside path for the file it holds now, shaped as the writer's temporaries are;
// empty when the folder cannot give one (a file system without hard links).
QByteArray linkBeside(const QString &path) {
    const QFileInfo target(path);
    const QByteArray native = QFile::encodeName(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name =
            QFile::encodeName(target.absolutePath() + u'/' + atomicWriteTemporaryName(target.fileName()));
        if (linkFile(native.constData(), name.constData()) == 0) return name;
        if (errno != EEXIST) return {};
    }
    return {};
}

// The file path holds now, copied whole and flushed under a temporary's name beside it, for a
// folder that cannot give it a second name. Empty, with errno set, when the copy failed.
QByteArray copyBeside(const QString &path, mode_t mode) {
    const int source = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (source < 0) return {};
    QString copy;
    const int fd = createBeside(path, mode & 0700, &copy);
    if (fd < 0) {
        const int error = errno;
        ::close(source);
        errno = error;
        return {};
    }
    const QByteArray name = QFile::encodeName(copy);
    bool copied = ::fchmod(fd, mode) == 0;
    char buffer[64 * 1024];
    while (copied) {
        const ssize_t got = ::read(source, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        for (ssize_t put = 0; copied && put < got;) {
            const ssize_t wrote = ::write(fd, buffer + put, size_t(got - put));
            if (wrote < 0 && errno == EINTR) continue;
            copied = wrote > 0 && takeDiskRoom(wrote);
            put += wrote;
        }
    }
    copied = copied && flushToDisk(fd);
    const int error = errno;
    ::close(fd);
    ::close(source);
    if (copied) return name;
    ::unlink(name.constData());
    errno = error;
    return {};
}

// A second name beside path for the earlier file, so that a failure after the rename can put it
// back: a hard link, else (a FAT stick has none) a copy. Empty, with errno set, when neither
// could be made.
QByteArray keepBeside(const QString &path, mode_t mode) {
    const QByteArray linked = linkBeside(path);
    if (!linked.isEmpty()) return linked;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS) return {};
    return copyBeside(path, mode);
}

struct WriteFolderNotes {
    QMutex mutex;
    QString record;
    QSet<QString> noted;
};

WriteFolderNotes &writeFolderNotes() {
    static WriteFolderNotes notes;
    return notes;
}

// What a start reads of the record at most: a few thousand folders. Anything larger is no
// record of ours, and no write makes it larger.
constexpr qsizetype kWriteRecordMaxBytes = 1024 * 1024;

// Removes whatever stands at the record's name that is no record: a link (never followed), a
// pipe (never waited on), a device, a folder. Only the name goes, never what a link points at.
bool removeNonRecord(const QByteArray &native) {
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) return errno == ENOENT;
    if (S_ISDIR(info.st_mode)) return QDir(QFile::decodeName(native)).removeRecursively();
    return ::unlink(native.constData()) == 0 || errno == ENOENT;
}

// The record opened for appending: a pipe there cannot block the write (O_NONBLOCK), a link is
// not followed (O_NOFOLLOW), and anything but a regular file is replaced by a new record.
int openRecordForAppend(const QByteArray &native) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(native.constData(),
                              O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        struct stat info {};
        if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) return fd;
        const int error = errno;
        if (fd >= 0) ::close(fd);
        // A file that would not open for its own reasons (a read-only disk) is no file to replace.
        else if (error != ELOOP && error != EISDIR && error != ENXIO && error != EWOULDBLOCK)
            return -1;
        if (!removeNonRecord(native)) return -1;
    }
    return -1;
}

// Once a folder for each record: NUL ends each entry, as no path can hold one. A note that
// cannot be written costs the write nothing but the sweep of that folder.
void noteWriteFolder(const QString &folder) {
    WriteFolderNotes &notes = writeFolderNotes();
    const QMutexLocker lock(&notes.mutex);
    if (notes.record.isEmpty() || notes.noted.contains(folder)) return;
    const int fd = openRecordForAppend(QFile::encodeName(notes.record));
    if (fd < 0) return;
    const QByteArray entry = QFile::encodeName(folder) + '\0';
    struct stat info {};
    const bool noted = ::fstat(fd, &info) == 0 && info.st_size + entry.size() <= kWriteRecordMaxBytes &&
                       ::write(fd, entry.constData(), size_t(entry.size())) == entry.size() &&
                       ::fdatasync(fd) == 0;
    ::close(fd);
    if (noted) notes.noted.insert(folder);
}

} // namespace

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

namespace {

std::atomic<FileWriteCheck> g_fileWriteCheck{nullptr};

} // namespace

void setFileWriteCheck(FileWriteCheck check) {
    g_fileWriteCheck.store(check);
}

bool writeFileAtomically(const QString &path, QFileDevice::Permissions permissions,
                         const std::function<bool(QFileDevice &file)> &write, QString *reason,
                         const ConfirmPlaced &confirmPlaced) {
    const auto refuse = [reason](const QString &why) {
        if (reason) *reason = why;
        return false;
    };
    if (const FileWriteCheck check = g_fileWriteCheck.load())
        if (const QString refusal = check(); !refusal.isEmpty()) return refuse(refusal);
    const QByteArray native = QFile::encodeName(path);
    struct stat existing {};
    const bool exists = ::lstat(native.constData(), &existing) == 0;
    // A link is refused, not followed: whoever could place it in the chosen folder would
    // otherwise choose which file elsewhere the program overwrites.
    if (exists && S_ISLNK(existing.st_mode)) return refuse(QStringLiteral("Is a symbolic link"));
    if (exists && !S_ISREG(existing.st_mode)) return refuse(QStringLiteral("Not a regular file"));

    noteWriteFolder(QFileInfo(path).absolutePath());
    // The new file keeps an earlier file's mode unless it was given one; a first file is made
    // as any other the user saves (the umask applies).
    const mode_t wanted = permissions ? modeBits(permissions) : exists ? (existing.st_mode & 07777) : 0666;
    QString temporary;
    const int fd = createBeside(path, permissions || exists ? (wanted & 0700) : wanted, &temporary);
    if (fd < 0) return refuse(qt_error_string(errno));
    const QByteArray temporaryNative = QFile::encodeName(temporary);
    if ((permissions || exists) && ::fchmod(fd, wanted) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporaryNative.constData());
        return refuse(qt_error_string(error));
    }

    QFile file;
    bool written = file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    if (!written) ::close(fd);
    written = written && write(file) && file.flush() && file.error() == QFileDevice::NoError;
    QString why = file.errorString();
    if (written && !takeDiskRoom(file.size())) {
        written = false;
        why = qt_error_string(errno);
    }
    // Flushed to the disk before the rename, so a crash cannot leave the new name on an empty
    // file. A device that refuses the flush may have lost what it took: the write has failed
    // and the earlier file stays.
    if (written && !flushToDisk(fd)) {
        written = false;
        why = qt_error_string(errno);
    }
    file.close();
    if (!written) {
        ::unlink(temporaryNative.constData());
        return refuse(why);
    }

    // The earlier file keeps a second name until the new one has its name for good, so a
    // failure after the rename can put it back; killed meanwhile, that name is a temporary the
    // next start removes. Without one the rename would be the earlier file's end whatever
    // happened after it: the write is refused first.
    const QByteArray kept = exists ? keepBeside(path, existing.st_mode & 07777) : QByteArray();
    if (exists && kept.isEmpty()) {
        why = qt_error_string(errno);
        ::unlink(temporaryNative.constData());
        return refuse(why);
    }
    if (::rename(temporaryNative.constData(), native.constData()) != 0) {
        why = qt_error_string(errno);
        ::unlink(temporaryNative.constData());
        if (!kept.isEmpty()) ::unlink(kept.constData());
        return refuse(why);
    }
    const auto putBack = [&](const QString &failure) {
        if (!kept.isEmpty()) {
            if (::rename(kept.constData(), native.constData()) == 0) flushFolderOf(path);
        } else if (!exists) {
            ::unlink(native.constData());
            flushFolderOf(path);
        }
        return refuse(failure);
    };
    // Until its folder is on the disk too, a power cut may bring back the earlier file, or
    // none, after the write was reported made.
    if (!flushFolderOf(path)) return putBack(qt_error_string(errno));
    if (confirmPlaced) {
        QString declined;
        if (!confirmPlaced(&declined)) return putBack(declined);
    }
    if (!kept.isEmpty()) ::unlink(kept.constData());
    return true;
}

QString atomicWriteTemporaryName(const QString &targetFileName) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString random(kTemporaryRandomChars, Qt::Uninitialized);
    for (QChar &c : random)
        c = QLatin1Char(kDigits[QRandomGenerator::global()->bounded(36)]);
    return u'.' + targetFileName.left(kTemporaryNameChars) + kTemporaryMark + random;
}

bool isAtomicWriteTemporary(const QString &fileName) {
    // The older shape, a bare number after the name, is not recognised: it is also the shape of
    // a user's ".notes.sqlite3.bak" or ".fees.qlabackup.1".
    static const QRegularExpression pattern(QStringLiteral("^\\..{1,%1}%2[0-9a-z]{%3}$")
                                                .arg(kTemporaryNameChars)
                                                .arg(QRegularExpression::escape(kTemporaryMark))
                                                .arg(kTemporaryRandomChars),
                                            QRegularExpression::DotMatchesEverythingOption);
    return pattern.match(fileName).hasMatch();
}

bool flushFolderOf(const QString &path) {
    if (folderFlushWillFail()) {
        errno = EIO;
        return false;
    }
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    const bool flushed = flushToDisk(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return flushed;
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

namespace {

// Windows-1252 where it is not Latin-1: the bytes 0x80 to 0x9F. The five it leaves undefined
// stand for the control characters of the same number, which the readers remove with a note.
constexpr char16_t kWindows1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString fromWindows1252(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        *out++ =
            value >= 0x80 && value <= 0x9F ? QChar(kWindows1252High[value - 0x80]) : QChar(char16_t(value));
    }
    return text;
}

// How many bytes a character takes at least in the encoding a byte-order mark names.
qint64 bytesPerCharacter(std::optional<QStringConverter::Encoding> marked) {
    if (!marked) return 1;
    switch (*marked) {
    case QStringConverter::Utf16:
    case QStringConverter::Utf16LE:
    case QStringConverter::Utf16BE:
        return 2;
    case QStringConverter::Utf32:
    case QStringConverter::Utf32LE:
    case QStringConverter::Utf32BE:
        return 4;
    default:
        return 1;
    }
}

} // namespace

namespace {

// A UTF-16 file saved without its byte-order mark: its Latin letters leave a zero byte beside
// each, all on one side of the pair. Text in UTF-8 or a code page holds no zero byte at all, so
// a file whose zeros fall that way is read as UTF-16 of that order; a file with zeros that fall
// both ways is binary noise, left to the readers that refuse it.
std::optional<QStringConverter::Encoding> unmarkedUtf16(QByteArrayView bytes) {
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\0') continue;
        (i % 2 == 0 ? evenZeros : oddZeros) += 1;
    }
    const qsizetype zeros = evenZeros + oddZeros;
    if (zeros == 0) return std::nullopt;
    const qsizetype units = bytes.size() / 2;
    const qsizetype leading = std::max(evenZeros, oddZeros);
    if (leading * 10 < zeros * 9 || leading * 4 < units) return std::nullopt;
    return oddZeros > evenZeros ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
}

// Qt's decoder passes a surrogate without its partner through as it is: no letter of any name.
bool pairedSurrogates(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (text.at(i).isSurrogate()) return false;
    }
    return true;
}

} // namespace

namespace {

// The length of the well-formed UTF-8 character that starts at bytes[at], 0 when none does:
// an overlong form, a surrogate or a code point past U+10FFFF is none.
int utf8CharacterAt(QByteArrayView bytes, qsizetype at, char32_t *point) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes.at(i)); };
    const unsigned char lead = byte(at);
    const int length = lead >= 0xC2 && lead <= 0xDF   ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
    if (length == 0 || at + length > bytes.size()) return 0;
    char32_t code = lead & (0xFF >> (length + 1));
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    *point = code;
    return length;
}

// How the bytes of one line beyond ASCII read.
enum class LineBytes {
    Ascii,
    // UTF-8 beyond doubt: read in the code page, its letters would be mojibake ("Ã©" for "é").
    Utf8,
    // UTF-8, and as much a Windows-1252 line: an accented capital before a quote or a dash
    // ("É”") makes a well-formed pair that reads as a rare letter ("ɔ") in UTF-8.
    Either,
    CodePage,
    // UTF-8 letters beside bytes that are no UTF-8: two encodings in one row.
    Both,
};

// Whether a UTF-8 character of length bytes is mojibake beyond doubt when read in the code
// page: three or four bytes, which a code page forms only from a letter and two symbols, or two
// that make a letter or sign of Latin-1 or of Latin Extended-A, what schools write ("é", "ũ",
// "£"), and in the code page an "Â", "Ã", "Ä" or "Å" before a symbol ("Ã©", "Å©").
bool plainlyUtf8(int length, char32_t point) {
    return length > 2 || (point >= 0xA0 && point <= 0x17F);
}

LineBytes judgeLine(QByteArrayView text) {
    bool beyond = false, broken = false, plain = false;
    qsizetype previousEnd = -1;
    for (qsizetype at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text.at(at)) < 0x80) {
            ++at;
            continue;
        }
        beyond = true;
        char32_t point = 0;
        const int length = utf8CharacterAt(text, at, &point);
        if (length == 0) {
            broken = true;
            ++at;
            continue;
        }
        // Two characters beyond ASCII side by side are a word of another alphabet, never the odd
        // pair a code page makes by chance.
        plain = plain || plainlyUtf8(length, point) || previousEnd == at;
        at += length;
        previousEnd = at;
    }
    if (!beyond) return LineBytes::Ascii;
    if (broken) return plain ? LineBytes::Both : LineBytes::CodePage;
    return plain ? LineBytes::Utf8 : LineBytes::Either;
}

// Each line of the bytes judged, in order; a line ends as readCsvText counts it (LF, CRLF, a
// lone CR), so a line is named as a spreadsheet shows it.
QList<LineBytes> judgeLines(QByteArrayView bytes) {
    QList<LineBytes> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char byte = bytes.at(i);
        if (byte != '\n' && byte != '\r') continue;
        lines << judgeLine(bytes.sliced(start, i - start));
        if (byte == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n') ++i;
        start = i + 1;
    }
    lines << judgeLine(bytes.sliced(start));
    return lines;
}

// The UTF-8 text of bytes without a byte-order mark (marked: a UTF-8 one was taken off), or their
// Windows-1252 text; nothing when no one of them reads every line, brokenLine then the number
// (from 1) of the first line that breaks the file's UTF-8. A line of both encodings breaks it;
// so does a code-page line where the mark or another line is UTF-8 beyond doubt. A code-page
// file a line of which also reads as UTF-8 is read in the code page.
std::optional<QString> decodeUtf8OrCodePage(QByteArrayView bytes, bool marked, int *brokenLine) {
    const QList<LineBytes> lines = judgeLines(bytes);
    const bool utf8 = marked || lines.contains(LineBytes::Utf8);
    const qsizetype codePage = lines.indexOf(LineBytes::CodePage);
    const qsizetype both = lines.indexOf(LineBytes::Both);
    const auto refuse = [brokenLine](qsizetype index) -> std::optional<QString> {
        if (brokenLine) *brokenLine = int(index + 1);
        return std::nullopt;
    };
    if (both >= 0) return refuse(utf8 && codePage >= 0 ? std::min(both, codePage) : both);
    if (codePage >= 0 && utf8) return refuse(codePage);
    if (codePage >= 0) return fromWindows1252(bytes);
    // Stateless: a stateful decoder holds back a lead byte at the very end as the start of a
    // character still to come.
    QStringDecoder decoder(QStringConverter::Utf8, QStringDecoder::Flag::Stateless);
    return QString(decoder(bytes));
}

} // namespace

std::optional<QString> decodeImportText(QByteArrayView bytes, int *brokenLine) {
    QString text;
    const QByteArrayView utf8Mark("\xEF\xBB\xBF");
    if (bytes.startsWith(utf8Mark)) {
        // The mark says UTF-8, yet a spreadsheet keeps it on a file one row of which was saved
        // again in the code page: every line is judged as in a file without one.
        std::optional<QString> read = decodeUtf8OrCodePage(bytes.sliced(utf8Mark.size()), true, brokenLine);
        if (!read) return std::nullopt;
        text = std::move(*read);
    } else if (const std::optional<QStringConverter::Encoding> marked =
                   QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*marked);
        text = decoder(bytes);
    } else if (const std::optional<QStringConverter::Encoding> wide = unmarkedUtf16(bytes)) {
        // Stateless, so a lone byte or surrogate at the end is an error rather than held back.
        QStringDecoder decoder(*wide, QStringDecoder::Flag::Stateless);
        text = decoder(bytes);
        // An odd length, a broken surrogate or a character that is still zero: the guess of the
        // order could be wrong, and a mangled name is worse than a refusal.
        if (decoder.hasError() || bytes.size() % 2 != 0 || text.contains(QChar(0)) || !pairedSurrogates(text))
            return std::nullopt;
    } else {
        // Bytes that are not UTF-8 were saved in the spreadsheet's own code page, unless other
        // lines are UTF-8: then no one reading of the file keeps every name.
        std::optional<QString> read = decodeUtf8OrCodePage(bytes, false, brokenLine);
        if (!read) return std::nullopt;
        text = std::move(*read);
    }
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    // A lone CR ends a line as LF and CRLF do (files saved on older Macs and by some programs).
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

namespace {

// What a school is told when a file reads as ImportFileRead::Undecodable.
QString undecodableImportText(const QString &path, int brokenLine) {
    if (brokenLine > 0)
        return QStringLiteral("Line %1 of %2 is not written in UTF-8 as other lines of the file are, so the "
                              "file reads whole in no one encoding and nothing was taken from it. Save it "
                              "again as \"CSV UTF-8\" and choose it again.")
            .arg(QString::number(brokenLine), path);
    return QStringLiteral(
               "%1 looks like UTF-16 text saved without its byte-order mark, and it does not read "
               "as such, so nothing was taken from it. Save it again as \"CSV UTF-8\" and choose it "
               "again.")
        .arg(path);
}

} // namespace

ImportFileRead readImportFile(const QString &path, QString *text, QString *reason) {
    QFile file;
    // Read as bytes: a text mode would take every CR out, joining the lines of a file that ends
    // them with a lone CR into one, and break the characters of a UTF-16 file.
    switch (openRegularFile(file, path)) {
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
    // The cap is on characters: a UTF-16 file takes two bytes for each, and its mark two more.
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(file.peek(4));
    const qint64 cap = kCsvImportMaxChars * bytesPerCharacter(marked) + (marked ? 4 : 0);
    if (file.size() > cap) return ImportFileRead::TooLarge;
    // One byte past the cap, in case the file grew after its size was read.
    const QByteArray bytes = file.read(cap + 1);
    if (bytes.size() > cap) return ImportFileRead::TooLarge;
    if (file.error() != QFileDevice::NoError) {
        if (reason) *reason = file.errorString();
        return ImportFileRead::Failed;
    }
    int brokenLine = 0;
    std::optional<QString> decoded = decodeImportText(bytes, &brokenLine);
    if (!decoded) {
        if (reason) *reason = undecodableImportText(path, brokenLine);
        return ImportFileRead::Undecodable;
    }
    *text = std::move(*decoded);
    if (text->size() > kCsvImportMaxChars) {
        text->clear();
        return ImportFileRead::TooLarge;
    }
    return ImportFileRead::Read;
}

void noteWriteFoldersIn(const QString &recordFile) {
    WriteFolderNotes &notes = writeFolderNotes();
    const QMutexLocker lock(&notes.mutex);
    notes.record = recordFile;
    notes.noted.clear();
}

void noteWriteFolderOf(const QString &path) {
    noteWriteFolder(QFileInfo(path).absolutePath());
}

QStringList notedWriteFolders(const QString &recordFile) {
    QStringList folders;
    const int fd =
        ::open(QFile::encodeName(recordFile).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return folders;
    struct stat info {};
    QByteArray bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kWriteRecordMaxBytes) {
        bytes.resize(qsizetype(info.st_size));
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (got <= 0) break;
            done += got;
        }
        bytes.truncate(done);
    }
    ::close(fd);
    for (const QByteArray &entry : bytes.split('\0'))
        if (!entry.isEmpty()) folders << QFile::decodeName(entry);
    folders.removeDuplicates();
    return folders;
}

bool keepNotedWriteFolders(const QString &recordFile, const QStringList &folders) {
    {
        WriteFolderNotes &notes = writeFolderNotes();
        const QMutexLocker lock(&notes.mutex);
        if (notes.record == recordFile) notes.noted.clear();
    }
    const QByteArray native = QFile::encodeName(recordFile);
    struct stat info {};
    const bool regular = ::lstat(native.constData(), &info) == 0 && S_ISREG(info.st_mode);
    if (!regular && !removeNonRecord(native)) return false;
    if (folders.isEmpty()) return ::unlink(native.constData()) == 0 || errno == ENOENT;
    QByteArray entries;
    for (const QString &folder : folders)
        entries += QFile::encodeName(folder) + '\0';
    return writeFileAtomically(recordFile, QByteArrayList{entries}, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace quellora
