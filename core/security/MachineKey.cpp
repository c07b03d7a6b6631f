#include "core/security/MachineKey.h"

#include "core/database/DatabaseManager.h"
#include "core/security/Crypto.h"
#include "core/util/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QSysInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <unistd.h>

namespace quellora {

namespace {

const QByteArray kKeyLabel("QuelloraMachineKey");
const QByteArray kAnonymousIdentity("quellora-anonymous-host");
const QLatin1String kKeyFileName("/.workstation.key");
constexpr int kFileKeyBytes = 32;
constexpr qint64 kMaxKeyFileBytes = 64 * 1024;
constexpr QFile::Permissions kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kOwnerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

struct KeySource {
    bool overridden = false;
    QString folder;
    QByteArray identity;
    QByteArray cachedKey;
};

KeySource &keySource() {
    static KeySource source;
    return source;
}

// Only a key file that was read and found malformed, or something in its place that is
// no file at all, is Unusable and may be moved aside. One that exists but cannot be opened
// or read just now (permissions, no free descriptors, an I/O error) is Unavailable: making
// a new key then would orphan every secret made under the old one.
enum class KeyFileState { Missing, Valid, Unusable, Unavailable };

KeyFileState readKeyFile(const QString &path, QByteArray *fileKey) {
    QFile file;
    switch (openRegularFile(file, path)) {
    case RegularFileOpen::Missing:
        return KeyFileState::Missing;
    case RegularFileOpen::NotRegular:
        return KeyFileState::Unusable;
    case RegularFileOpen::Failed:
        return KeyFileState::Unavailable;
    case RegularFileOpen::Opened:
        break;
    }
    QByteArray digits(kMaxKeyFileBytes, Qt::Uninitialized);
    const qint64 length = file.read(digits.data(), digits.size());
    if (length < 0) return KeyFileState::Unavailable;
    digits.truncate(length);
    const QByteArray decoded = QByteArray::fromHex(digits.trimmed());
    if (decoded.size() != kFileKeyBytes) return KeyFileState::Unusable;
    *fileKey = decoded;
    return KeyFileState::Valid;
}

// A damaged key file may still be the only copy of something worth recovering, so it is
// renamed, never overwritten or deleted.
bool moveAside(const QString &path) {
    for (int n = 1; n <= 100; ++n) {
        const QString target = path + (n == 1 ? QStringLiteral(".bad") : QStringLiteral(".bad.%1").arg(n));
        const QFileInfo info(target);
        if (info.exists() || info.isSymLink()) continue;
        return QDir().rename(path, target);
    }
    return false;
}

bool ensureFolder(const QString &folder) {
    if (QFileInfo(folder).isDir()) return true;
    const QString parent = QFileInfo(folder).absolutePath();
    return QDir().mkpath(parent) && QDir().mkdir(folder, kOwnerOnlyFolder);
}

// The file is written completely under a temporary name (owner-only from its creation) and
// then hard-linked to its final name: unlike a rename, a link never replaces a key file that
// another process made meanwhile, and no reader ever sees a half-written one.
bool createKeyFile(const QString &folder, const QString &path, QByteArray *fileKey) {
    const QByteArray fresh = randomBytes(kFileKeyBytes);
    if (fresh.size() != kFileKeyBytes) return false;
    QTemporaryFile temp(folder + kKeyFileName + QStringLiteral(".XXXXXX"));
    if (!temp.open()) return false;
    const QByteArray digits = fresh.toHex();
    if (!temp.setPermissions(kOwnerOnlyFile) || temp.write(digits) != digits.size() || !temp.flush() ||
        ::fsync(temp.handle()) != 0)
        return false;
    if (::link(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        if (errno == EEXIST) return readKeyFile(path, fileKey) == KeyFileState::Valid;
        return false;
    }
    QFile::setPermissions(folder, kOwnerOnlyFolder);
    *fileKey = fresh;
    return true;
}

QString keyFolder() {
    const KeySource &source = keySource();
    return source.overridden ? source.folder : DatabaseManager::defaultDatabaseFolder();
}

QByteArray machineIdentity() {
    const KeySource &source = keySource();
    if (source.overridden) return source.identity;
    return machineIdentityFrom(QSysInfo::machineUniqueId(), QSysInfo::machineHostName());
}

} // namespace

QByteArray machineIdentityFrom(const QByteArray &uniqueId, const QString &hostName) {
    if (!uniqueId.isEmpty()) return uniqueId;
    if (!hostName.isEmpty()) return hostName.toUtf8();
    return kAnonymousIdentity;
}

void setWorkstationKeySource(const QString &folder, const QByteArray &identity) {
    KeySource &source = keySource();
    source.overridden = true;
    source.folder = folder;
    source.identity = identity;
    source.cachedKey.clear();
}

void resetWorkstationKeySource() {
    keySource() = KeySource();
}

QByteArray workstationKey() {
    KeySource &source = keySource();
    if (!source.cachedKey.isEmpty()) return source.cachedKey;

    const QString folder = keyFolder();
    if (!ensureFolder(folder)) return {};
    const QString path = folder + kKeyFileName;
    QByteArray fileKey;
    const KeyFileState state = readKeyFile(path, &fileKey);
    if (state == KeyFileState::Unavailable) return {};
    if (state == KeyFileState::Unusable && !moveAside(path)) return {};
    if (state != KeyFileState::Valid && !createKeyFile(folder, path, &fileKey)) return {};

    const QByteArray key = hmacSha256(fileKey, kKeyLabel + machineIdentity());
    if (!key.isEmpty()) source.cachedKey = key;
    return key;
}

QString encryptSettingValue(const QString &plain, bool *ok) {
    if (ok) *ok = true;
    if (plain.isEmpty()) return QString(QLatin1String(""));
    if (plain.startsWith(QLatin1String(kSecretSettingMarker))) return plain;

    const QByteArray key = workstationKey();
    QByteArray iv, tag, ciphertext;
    if (key.isEmpty() || !aesGcmEncrypt(key, plain.toUtf8(), &iv, &tag, &ciphertext)) {
        if (ok) *ok = false;
        return QString();
    }
    return QLatin1String(kSecretSettingMarker) + QString::fromLatin1(iv.toBase64()) + QLatin1Char('.') +
           QString::fromLatin1(tag.toBase64()) + QLatin1Char('.') +
           QString::fromLatin1(ciphertext.toBase64());
}

QString decryptSettingValue(const QString &stored) {
    if (stored.isEmpty() || !stored.startsWith(QLatin1String(kSecretSettingMarker))) return stored;
    const QStringList pieces =
        stored.mid(int(qstrlen(kSecretSettingMarker))).split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (pieces.size() != 3) return {};
    const QByteArray iv = QByteArray::fromBase64(pieces.at(0).toLatin1());
    const QByteArray tag = QByteArray::fromBase64(pieces.at(1).toLatin1());
    const QByteArray ciphertext = QByteArray::fromBase64(pieces.at(2).toLatin1());
    const QByteArray key = workstationKey();
    QByteArray plain;
    if (key.isEmpty() || !aesGcmDecrypt(key, iv, tag, ciphertext, &plain)) return {};
    return QString::fromUtf8(plain);
}

} // namespace quellora
