#include "core/security/Vault.h"

#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "core/security/Crypto.h"
#include "core/security/MachineKey.h"
#include "core/util/Clock.h"
#include "core/util/Files.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutex>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

namespace quellora {

namespace {

Q_LOGGING_CATEGORY(lcVault, "quellora.vault")

const QByteArray kCurrentMagic("QLAVLT2\0", 8);
const QByteArray kLegacyMagic("QLABK1\0\0", 8);
const QLatin1String kCurrentFormat("QLAVLT2");
const QLatin1String kLegacyFormat("QLABK1");
const QLatin1String kFullBackup("FULL_BACKUP");

constexpr qint64 kMaxHeaderBytes = 65536;
constexpr int kMagicBytes = 8;
constexpr int kPrefixBytes = 12;     // magic and header length
constexpr int kCurrentOverhead = 56; // prefix, salt, IV and tag, without the header
constexpr int kLegacyOverhead = 52;
constexpr int kSaltBytes = 16;
constexpr int kVaultIterations = 210000;

const QByteArray kCurrentLabel("QuelloraVaultKeyDerivation-v2:");
const QByteArray kLegacyLabel("QLABK1-LOCAL");

// The HMAC key of the current layout's key derivation. Every installation must use the same
// value, or a vault written without a password would open nowhere else; it is a setting so
// that it is not a key built into the program.
const QLatin1String kKeyMaterialSetting("vault_key_material");
const QLatin1String kDefaultKeyMaterial("918398384217777f51ec24aad52230898596f389003c5a10f0e30f62e3bd7d2c");

const QLatin1String kNotAVault("This file is not a recognized encrypted Tavori Code Quellora backup.");
const QLatin1String kBadHeader("Invalid or corrupted Quellora backup header.");
const QLatin1String kKeyDerivationFailed("Key derivation failed.");
const QLatin1String kCannotWriteVault("Cannot write encrypted backup file.");
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

std::atomic<int> g_iterations{kVaultIterations};

bool fail(QString *error, const QString &text) {
    if (error) *error = text;
    return false;
}

// The material a VaultKeyHold lends while it lasts.
QMutex g_heldKeyMutex;
std::optional<QByteArray> g_heldKey;

// The school's key material. One that could not be read is a failure, never the built-in
// value: a vault sealed under it would not open with the school's own.
Fetched<QByteArray> readKeyMaterial() {
    auto *dbm = DatabaseManager::instance();
    if (dbm->isOpen()) {
        const Fetched<QString> stored = dbm->getSetting(kKeyMaterialSetting, kDefaultKeyMaterial);
        if (!stored.ok())
            return Fetched<QByteArray>::failed(
                unreadSettingText(QStringLiteral("school's backup key"),
                                  QStringLiteral("no backup or package was made or opened")));
        const QByteArray bytes = QByteArray::fromHex(stored.value().trimmed().toLatin1());
        if (bytes.size() == 32) return Fetched<QByteArray>::rows(bytes);
    }
    return Fetched<QByteArray>::rows(
        QByteArray::fromHex(QByteArray(kDefaultKeyMaterial.data(), kDefaultKeyMaterial.size())));
}

Fetched<QByteArray> keyMaterial() {
    {
        const QMutexLocker lock(&g_heldKeyMutex);
        if (g_heldKey) return Fetched<QByteArray>::rows(*g_heldKey);
    }
    return readKeyMaterial();
}

// The key of the current layout, or why there is none.
Fetched<QByteArray> deriveCurrentKey(const QString &password, const QByteArray &salt) {
    const Fetched<QByteArray> material = keyMaterial();
    if (!material.ok()) return material;
    const QByteArray stretched = hmacSha256(material.value(), kCurrentLabel + password.trimmed().toUtf8());
    QByteArray key;
    if (stretched.isEmpty() || !pbkdf2Sha256(stretched, salt, g_iterations, 32, &key))
        return Fetched<QByteArray>::failed(kKeyDerivationFailed);
    return Fetched<QByteArray>::rows(key);
}

bool deriveLegacyKey(const QString &password, const QByteArray &salt, QByteArray *key) {
    if (!password.trimmed().isEmpty()) return pbkdf2Sha256(password.toUtf8(), salt, g_iterations, 32, key);
    const QByteArray machineKey = workstationKey();
    if (machineKey.isEmpty()) return false;
    *key = hmacSha256(machineKey, kLegacyLabel + salt);
    return key->size() == 32;
}

QJsonValue jsonText(const QString &text) {
    return QJsonValue(text.isNull() ? QString(QLatin1String("")) : text);
}

QByteArray headerJson(const VaultHeader &header, const QString &password) {
    QJsonObject object;
    object.insert(QStringLiteral("academic_year"), jsonText(header.academic_year));
    object.insert(QStringLiteral("app_version"), jsonText(header.app_version));
    object.insert(QStringLiteral("campus_name"), jsonText(header.campus_name));
    object.insert(QStringLiteral("created_at"), jsonText(header.created_at));
    object.insert(QStringLiteral("current_term"), jsonText(header.current_term));
    object.insert(QStringLiteral("package_kind"),
                  header.package_kind.isEmpty() ? QString(kFullBackup) : header.package_kind);
    object.insert(QStringLiteral("password_protected"), !password.trimmed().isEmpty());
    object.insert(QStringLiteral("school_name"), jsonText(header.school_name));
    object.insert(QStringLiteral("student_count"),
                  header.student_count < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(header.student_count));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

VaultHeader parseHeader(const QByteArray &json) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) return {};
    const QJsonObject object = document.object();
    VaultHeader header;
    header.valid = true;
    header.format = kCurrentFormat;
    const QJsonValue kind = object.value(QStringLiteral("package_kind"));
    header.package_kind = kind.isString() ? kind.toString() : QString(kFullBackup);
    header.school_name = object.value(QStringLiteral("school_name")).toString();
    header.campus_name = object.value(QStringLiteral("campus_name")).toString();
    header.academic_year = object.value(QStringLiteral("academic_year")).toString();
    header.current_term = object.value(QStringLiteral("current_term")).toString();
    const QJsonValue learners = object.value(QStringLiteral("student_count"));
    header.student_count = learners.isNull() ? kUnknownStudentCount : learners.toInt(0);
    header.created_at = object.value(QStringLiteral("created_at")).toString();
    header.app_version = object.value(QStringLiteral("app_version")).toString();
    header.password_protected = object.value(QStringLiteral("password_protected")).toBool(false);
    return header;
}

VaultHeader legacyHeader(bool passwordProtected) {
    VaultHeader header;
    header.valid = true;
    header.format = kLegacyFormat;
    header.package_kind = kFullBackup;
    header.password_protected = passwordProtected;
    return header;
}

quint32 headerLength(const QByteArray &prefix) {
    return qFromBigEndian<quint32>(prefix.constData() + kMagicBytes);
}

// Payloads move through the cipher a chunk at a time: a backup of a large school costs this
// much memory rather than its own size, twice.
constexpr qint64 kChunkBytes = qint64(1) << 20;

// Fills a buffer with up to max bytes of payload: the count, 0 at the end, -1 when reading failed.
using PayloadSource = std::function<qint64(char *buffer, qint64 max)>;
// Takes decrypted bytes that are not yet authenticated; false when they could not be kept.
using PayloadSink = std::function<bool(const char *data, qint64 size)>;

enum class SealFailure { None, Source, Cipher, Write };

// The one writer of the current layout. The tag precedes the ciphertext in the file but is
// known only at its end, so its place is held and filled in before the file is renamed into
// place.
SealFailure sealVault(const PayloadSource &source, const VaultHeader &header, const QString &path,
                      const QString &password, QString *error, const ConfirmPlaced &confirmPlaced = {}) {
    const QByteArray json = headerJson(header, password);
    // A header the readers would refuse must not be written as if the backup had succeeded.
    if (json.size() > kMaxHeaderBytes) {
        fail(error, kCannotWriteVault);
        return SealFailure::Write;
    }
    QByteArray authenticated = kCurrentMagic;
    authenticated.resize(kPrefixBytes);
    qToBigEndian<quint32>(quint32(json.size()), authenticated.data() + kMagicBytes);
    authenticated += json;

    const QByteArray salt = randomBytes(kSaltBytes);
    if (salt.size() != kSaltBytes) {
        fail(error, QStringLiteral("Failed to generate cryptographic salt."));
        return SealFailure::Cipher;
    }
    const Fetched<QByteArray> derived = deriveCurrentKey(password, salt);
    if (!derived.ok()) {
        fail(error, derived.why());
        return SealFailure::Cipher;
    }
    const QByteArray key = derived.value();
    AesGcmStream cipher;
    SealFailure failure = SealFailure::None;
    const auto write = [&](QFileDevice &file) {
        if (!cipher.startSealing(key, authenticated)) {
            failure = SealFailure::Cipher;
            return false;
        }
        const qint64 tagOffset = authenticated.size() + kSaltBytes + kGcmIvBytes;
        if (!writeWhole(file, authenticated) || !writeWhole(file, salt) || !writeWhole(file, cipher.iv()) ||
            !writeWhole(file, QByteArray(kGcmTagBytes, '\0')))
            return false;
        QByteArray buffer(kChunkBytes, Qt::Uninitialized);
        for (;;) {
            const qint64 got = source(buffer.data(), kChunkBytes);
            if (got < 0) {
                failure = SealFailure::Source;
                return false;
            }
            if (got == 0) break;
            if (!cipher.update(buffer.constData(), got, buffer.data())) {
                failure = SealFailure::Cipher;
                return false;
            }
            if (!writeWhole(file, QByteArray::fromRawData(buffer.constData(), got))) return false;
        }
        QByteArray tag;
        if (!cipher.finishSealing(&tag)) {
            failure = SealFailure::Cipher;
            return false;
        }
        return file.seek(tagOffset) && writeWhole(file, tag);
    };
    // Written beside the target and renamed over it only when complete, so a full disk or a
    // failing device never leaves a damaged backup where a good one stood.
    if (writeFileAtomically(path, kOwnerOnly, write, nullptr, confirmPlaced)) return SealFailure::None;
    if (failure == SealFailure::None) failure = SealFailure::Write;
    if (failure == SealFailure::Cipher) fail(error, QStringLiteral("AES-256-GCM encryption failed."));
    if (failure == SealFailure::Write) fail(error, kCannotWriteVault);
    return failure;
}

// Opens path as a regular file (a pipe or a device is never waited on or read for ever) and reads
// up to count bytes from its start: fewer for a shorter file, or why it could not be opened or
// read, in the system's words. The file stays open at the byte after them.
Fetched<QByteArray> openHead(QFile &file, const QString &path, qint64 count) {
    switch (openRegularFile(file, path, QIODevice::Unbuffered)) {
    case RegularFileOpen::Opened:
        break;
    case RegularFileOpen::Missing:
        return Fetched<QByteArray>::failed(qt_error_string(ENOENT));
    case RegularFileOpen::NotRegular:
        return Fetched<QByteArray>::failed(QStringLiteral("not a regular file"));
    case RegularFileOpen::Failed: {
        const int why = errno;
        return Fetched<QByteArray>::failed(why != 0 ? qt_error_string(why)
                                                    : QStringLiteral("cannot be opened"));
    }
    }
    QByteArray head = file.read(count);
    if (file.error() != QFileDevice::NoError) return Fetched<QByteArray>::failed(file.errorString());
    return Fetched<QByteArray>::rows(std::move(head));
}

// Reads exactly size bytes, or fails.
bool readExactly(QFile &file, char *buffer, qint64 size) {
    for (qint64 done = 0; done < size;) {
        const qint64 got = file.read(buffer + done, size - done);
        if (got <= 0) return false;
        done += got;
    }
    return true;
}

// Streams the ciphertext that follows the file's current position through the cipher into the sink.
enum class OpenFailure { None, Read, Sink, Cipher };
OpenFailure streamOpen(QFile &file, qint64 remaining, AesGcmStream &cipher, const PayloadSink &sink) {
    QByteArray buffer(std::min(remaining, kChunkBytes), Qt::Uninitialized);
    while (remaining > 0) {
        const qint64 piece = std::min(remaining, kChunkBytes);
        if (!readExactly(file, buffer.data(), piece)) return OpenFailure::Read;
        if (!cipher.update(buffer.constData(), piece, buffer.data())) return OpenFailure::Cipher;
        if (!sink(buffer.constData(), piece)) return OpenFailure::Sink;
        remaining -= piece;
    }
    return OpenFailure::None;
}

const QLatin1String kCurrentUnlockFailed(
    "Unable to unlock backup file (wrong password, modified file, or not a valid Quellora vault).");
const QLatin1String
    kLegacyUnlockFailed("Backup authentication verification failed (wrong password or modified file).");

Fetched<VaultHeader> refused(const QString &why) {
    return Fetched<VaultHeader>::failed(why);
}

// The one reader of both layouts: the header authenticated with the payload, or why the file
// would not open. What reaches the sink counts only when a header is answered; a caller that
// keeps it discards it otherwise. A sink that refuses ends the read; its owner knows why.
Fetched<VaultHeader> openVault(const QString &path, const QString &password, const PayloadSink &sink) {
    QFile file;
    // The magic is checked before anything else is read (unbuffered, so no read-ahead), and
    // a large file that is not a vault costs nothing.
    const Fetched<QByteArray> read = openHead(file, path, kPrefixBytes);
    if (!read.ok()) return Fetched<VaultHeader>::failed(vaultUnreadText(path, read.why()));
    const QByteArray &head = read.value();
    const qint64 size = file.size();
    if (head.size() < kPrefixBytes) return refused(kNotAVault);

    const bool current = head.startsWith(kCurrentMagic);
    if (!current && (size < kLegacyOverhead || !head.startsWith(kLegacyMagic))) return refused(kNotAVault);
    // A read the disk refused part-way is no sign of a damaged file.
    const auto damaged = [&file, &path, current] {
        if (file.error() != QFileDevice::NoError) return refused(vaultUnreadText(path, file.errorString()));
        return refused(current ? QString(kBadHeader) : QString(kNotAVault));
    };
    const qint64 length = current ? headerLength(head) : 0;
    if (current && (length > kMaxHeaderBytes || size < kCurrentOverhead + length)) return refused(kBadHeader);

    QByteArray authenticated;
    QByteArray keys(kSaltBytes + kGcmIvBytes + kGcmTagBytes, Qt::Uninitialized);
    if (current) {
        authenticated = head;
        authenticated.resize(kPrefixBytes + length);
        if (!readExactly(file, authenticated.data() + kPrefixBytes, length)) return damaged();
        if (!readExactly(file, keys.data(), keys.size())) return damaged();
    } else {
        // The legacy layout has no header: its salt began inside the prefix just read.
        std::memcpy(keys.data(), head.constData() + kMagicBytes, kPrefixBytes - kMagicBytes);
        if (!readExactly(file, keys.data() + kPrefixBytes - kMagicBytes,
                         keys.size() - (kPrefixBytes - kMagicBytes)))
            return damaged();
    }
    const QByteArray salt = keys.left(kSaltBytes);
    const QByteArray iv = keys.mid(kSaltBytes, kGcmIvBytes);
    const QByteArray tag = keys.mid(kSaltBytes + kGcmIvBytes, kGcmTagBytes);

    QByteArray key;
    if (current) {
        const Fetched<QByteArray> derived = deriveCurrentKey(password, salt);
        if (!derived.ok()) return refused(derived.why());
        key = derived.value();
    } else if (!deriveLegacyKey(password, salt, &key)) {
        return refused(kKeyDerivationFailed);
    }
    const QString unlockFailed = current ? QString(kCurrentUnlockFailed) : QString(kLegacyUnlockFailed);
    AesGcmStream cipher;
    if (!cipher.startOpening(key, iv, current ? authenticated : QByteArray())) return refused(unlockFailed);
    const qint64 ciphertext = size - (current ? kCurrentOverhead + length : kLegacyOverhead);
    switch (streamOpen(file, ciphertext, cipher, sink)) {
    case OpenFailure::None:
        break;
    case OpenFailure::Read:
        return damaged();
    case OpenFailure::Sink:
        return refused(QStringLiteral("The opened payload could not be kept."));
    case OpenFailure::Cipher:
        return refused(unlockFailed);
    }
    if (!cipher.finishOpening(tag)) return refused(unlockFailed);
    // Parsed from the bytes just authenticated, not read again from a file that may have
    // changed since.
    return Fetched<VaultHeader>::rows(current ? parseHeader(authenticated.mid(kPrefixBytes))
                                              : legacyHeader(false));
}

} // namespace

QString vaultUnreadText(const QString &path, const QString &reason) {
    qCWarning(lcVault).noquote() << "Could not read" << path << ":" << reason;
    return QStringLiteral("Quellora could not read the file %1. Check that it is still there (a removed "
                          "disk or a moved file) and that you are allowed to open it, then try again.")
        .arg(QDir::toNativeSeparators(path));
}

Fetched<QByteArray> readFileHead(const QString &path, qint64 count) {
    QFile file;
    return openHead(file, path, count);
}

Fetched<bool> isEncryptedVaultFile(const QString &path) {
    QFile file;
    const Fetched<QByteArray> magic = openHead(file, path, kMagicBytes);
    if (!magic.ok()) return Fetched<bool>::failed(vaultUnreadText(path, magic.why()));
    return Fetched<bool>::rows(magic.value() == kCurrentMagic || magic.value() == kLegacyMagic);
}

Fetched<VaultHeader> readBackupHeader(const QString &path) {
    QFile file;
    const auto unread = [&path](const QString &reason) {
        return Fetched<VaultHeader>::failed(vaultUnreadText(path, reason));
    };
    const auto notAVault = [] { return Fetched<VaultHeader>::rows({}); };
    const Fetched<QByteArray> read = openHead(file, path, kPrefixBytes);
    if (!read.ok()) return unread(read.why());
    const QByteArray &prefix = read.value();
    if (prefix.size() < kMagicBytes) return notAVault();
    if (prefix.startsWith(kCurrentMagic)) {
        if (prefix.size() != kPrefixBytes) return notAVault();
        const qint64 length = headerLength(prefix);
        if (length > kMaxHeaderBytes) return notAVault();
        const QByteArray json = file.read(length);
        if (file.error() != QFileDevice::NoError) return unread(file.errorString());
        if (json.size() != length) return notAVault();
        return Fetched<VaultHeader>::rows(parseHeader(json));
    }
    if (prefix.startsWith(kLegacyMagic)) return Fetched<VaultHeader>::rows(legacyHeader(true));
    return notAVault();
}

VaultKeyHold::VaultKeyHold() {
    const Fetched<QByteArray> material = readKeyMaterial();
    if (!material.ok()) {
        m_why = material.why();
        return;
    }
    const QMutexLocker lock(&g_heldKeyMutex);
    g_heldKey = material.value();
}

VaultKeyHold::~VaultKeyHold() {
    const QMutexLocker lock(&g_heldKeyMutex);
    g_heldKey.reset();
}

bool writeEncryptedVault(const QByteArray &payload, const VaultHeader &header, const QString &path,
                         const QString &password, QString *error) {
    qint64 offered = 0;
    const PayloadSource source = [&](char *buffer, qint64 max) {
        const qint64 piece = std::min(max, payload.size() - offered);
        std::memcpy(buffer, payload.constData() + offered, size_t(piece));
        offered += piece;
        return piece;
    };
    return sealVault(source, header, path, password, error) == SealFailure::None;
}

QString vaultTooLargeText() {
    return QStringLiteral("This file is larger than a file of its kind can be, so it was not read.");
}

Fetched<OpenedVault> openEncryptedVault(const QString &path, const QString &password, qint64 largestPayload) {
    QByteArray plaintext;
    bool tooLarge = false;
    const PayloadSink sink = [&plaintext, &tooLarge, largestPayload](const char *data, qint64 size) {
        tooLarge = largestPayload > 0 && plaintext.size() + size > largestPayload;
        if (!tooLarge) plaintext.append(data, size);
        return !tooLarge;
    };
    Fetched<VaultHeader> opened = openVault(path, password, sink);
    if (tooLarge) return Fetched<OpenedVault>::failed(vaultTooLargeText());
    if (!opened.ok()) return failedAs<OpenedVault>(opened);
    return Fetched<OpenedVault>::rows({std::move(plaintext), std::move(opened).value()});
}

void setVaultKeyIterations(int iterations) {
    g_iterations = iterations > 0 ? iterations : kVaultIterations;
}

QString vaultStoppedText() {
    return QStringLiteral("Stopped before it was done, so nothing was changed.");
}

bool decryptVaultToFile(const QString &vaultPath, const QString &outputPath, const QString &password,
                        QString *error, bool *outputFailed, const StreamWatch &watch) {
    bool sinkFailed = false;
    bool stopped = false;
    bool opened = false;
    bool started = false;
    qint64 streamed = 0;
    const auto write = [&](QFileDevice &file) {
        started = true;
        const PayloadSink sink = [&](const char *data, qint64 size) {
            sinkFailed = !writeWhole(file, QByteArray::fromRawData(data, size));
            streamed += size;
            stopped = !sinkFailed && watch && !watch(streamed);
            return !sinkFailed && !stopped;
        };
        const Fetched<VaultHeader> read = openVault(vaultPath, password, sink);
        opened = read.ok();
        if (!opened && !sinkFailed && !stopped) fail(error, read.why());
        return opened;
    };
    // Only an authenticated payload is renamed into place; anything else is removed unseen.
    if (writeFileAtomically(outputPath, kOwnerOnly, write)) return true;
    if (stopped) return fail(error, vaultStoppedText());
    // Otherwise the vault refused, and said why.
    if (started && !opened && !sinkFailed) return false;
    if (outputFailed) *outputFailed = true;
    return fail(error, QStringLiteral("Cannot write decrypted snapshot."));
}

bool encryptFileToVault(const QString &inputPath, const QString &outputPath, const QString &password,
                        QString *error) {
    VaultHeader header;
    header.package_kind = kFullBackup;
    header.created_at = Clock::currentDateTime().toString(Qt::ISODate);
    return encryptFileToVault(inputPath, header, outputPath, password, error);
}

bool encryptFileToVault(const QString &inputPath, const VaultHeader &header, const QString &outputPath,
                        const QString &password, QString *error, const ConfirmPlaced &confirmPlaced,
                        const StreamWatch &watch) {
    const QString cannotRead = QStringLiteral("Cannot read input snapshot file.");
    QFile in;
    if (openRegularFile(in, inputPath) != RegularFileOpen::Opened) return fail(error, cannotRead);
    bool stopped = false;
    qint64 streamed = 0;
    const PayloadSource source = [&](char *buffer, qint64 max) {
        if (watch && !watch(streamed)) {
            stopped = true;
            return qint64(-1);
        }
        const qint64 got = in.read(buffer, max);
        if (got > 0) streamed += got;
        return got < 0 || (got == 0 && in.error() != QFileDevice::NoError) ? qint64(-1) : got;
    };
    const SealFailure failure = sealVault(source, header, outputPath, password, error, confirmPlaced);
    if (failure == SealFailure::Source) return fail(error, stopped ? vaultStoppedText() : cannotRead);
    return failure == SealFailure::None;
}

} // namespace quellora
