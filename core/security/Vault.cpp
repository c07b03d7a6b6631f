#include "core/security/Vault.h"

#include "core/database/DatabaseManager.h"
#include "core/security/Crypto.h"
#include "core/security/MachineKey.h"
#include "core/util/Clock.h"
#include "core/util/Files.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <atomic>
#include <cstring>

namespace quellora {

namespace {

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

QByteArray keyMaterial() {
    auto *dbm = DatabaseManager::instance();
    if (dbm->isOpen()) {
        const QByteArray stored = QByteArray::fromHex(
            dbm->getSetting(kKeyMaterialSetting, kDefaultKeyMaterial).trimmed().toLatin1());
        if (stored.size() == 32) return stored;
    }
    return QByteArray::fromHex(QByteArray(kDefaultKeyMaterial.data(), kDefaultKeyMaterial.size()));
}

bool deriveCurrentKey(const QString &password, const QByteArray &salt, QByteArray *key) {
    const QByteArray stretched = hmacSha256(keyMaterial(), kCurrentLabel + password.trimmed().toUtf8());
    return !stretched.isEmpty() && pbkdf2Sha256(stretched, salt, g_iterations, 32, key);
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
    object.insert(QStringLiteral("student_count"), header.student_count);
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
    header.student_count = object.value(QStringLiteral("student_count")).toInt(0);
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

// Reads the rest of an open file behind the bytes already read, into one buffer of the
// file's size, so a large vault is held once rather than copied while being assembled.
bool readRemainder(QFile &file, const QByteArray &head, qint64 size, QByteArray *whole) {
    QByteArray data(size, Qt::Uninitialized);
    std::memcpy(data.data(), head.constData(), size_t(head.size()));
    const qint64 wanted = size - head.size();
    if (file.read(data.data() + head.size(), wanted) != wanted) return false;
    *whole = std::move(data);
    return true;
}

} // namespace

bool isEncryptedVaultFile(const QString &path) {
    QFile file;
    if (openRegularFile(file, path, QIODevice::Unbuffered) != RegularFileOpen::Opened) return false;
    const QByteArray magic = file.read(kMagicBytes);
    return magic == kCurrentMagic || magic == kLegacyMagic;
}

VaultHeader readBackupHeader(const QString &path) {
    QFile file;
    if (openRegularFile(file, path, QIODevice::Unbuffered) != RegularFileOpen::Opened) return {};
    const QByteArray prefix = file.read(kPrefixBytes);
    if (prefix.size() < kMagicBytes) return {};
    if (prefix.startsWith(kCurrentMagic)) {
        if (prefix.size() != kPrefixBytes) return {};
        const qint64 length = headerLength(prefix);
        if (length > kMaxHeaderBytes) return {};
        const QByteArray json = file.read(length);
        if (json.size() != length) return {};
        return parseHeader(json);
    }
    if (prefix.startsWith(kLegacyMagic)) return legacyHeader(true);
    return {};
}

bool writeEncryptedVault(const QByteArray &payload, const VaultHeader &header, const QString &path,
                         const QString &password, QString *error) {
    const QByteArray json = headerJson(header, password);
    // A header the readers would refuse must not be written as if the backup had succeeded.
    if (json.size() > kMaxHeaderBytes) return fail(error, kCannotWriteVault);
    QByteArray authenticated = kCurrentMagic;
    authenticated.resize(kPrefixBytes);
    qToBigEndian<quint32>(quint32(json.size()), authenticated.data() + kMagicBytes);
    authenticated += json;

    const QByteArray salt = randomBytes(kSaltBytes);
    if (salt.size() != kSaltBytes)
        return fail(error, QStringLiteral("Failed to generate cryptographic salt."));
    QByteArray key;
    if (!deriveCurrentKey(password, salt, &key)) return fail(error, kKeyDerivationFailed);
    QByteArray iv, tag, ciphertext;
    if (!aesGcmEncrypt(key, payload, &iv, &tag, &ciphertext, authenticated))
        return fail(error, QStringLiteral("AES-256-GCM encryption failed."));

    // Written beside the target and renamed over it only when complete, so a full disk or a
    // failing device never leaves a damaged backup where a good one stood.
    if (!writeFileAtomically(path, {authenticated, salt, iv, tag, ciphertext}, kOwnerOnly))
        return fail(error, kCannotWriteVault);
    return true;
}

bool openEncryptedVault(const QString &path, const QString &password, QByteArray *payload,
                        VaultHeader *header, QString *error) {
    if (!payload) return false;
    QFile file;
    if (openRegularFile(file, path, QIODevice::Unbuffered) != RegularFileOpen::Opened)
        return fail(error, QStringLiteral("Cannot open encrypted backup file."));
    // The magic is checked before anything else is read (unbuffered, so no read-ahead), and
    // a large file that is not a vault costs nothing.
    const QByteArray head = file.read(kPrefixBytes);
    const qint64 size = file.size();
    if (head.size() < kPrefixBytes) return fail(error, kNotAVault);

    if (head.startsWith(kCurrentMagic)) {
        const qint64 length = headerLength(head);
        if (length > kMaxHeaderBytes || size < kCurrentOverhead + length) return fail(error, kBadHeader);
        QByteArray data;
        if (!readRemainder(file, head, size, &data)) return fail(error, kBadHeader);
        file.close();

        const qint64 body = kPrefixBytes + length;
        const QByteArray authenticated = QByteArray::fromRawData(data.constData(), body);
        const QByteArray salt = data.mid(body, kSaltBytes);
        const QByteArray iv = data.mid(body + kSaltBytes, kGcmIvBytes);
        const QByteArray tag = data.mid(body + kSaltBytes + kGcmIvBytes, kGcmTagBytes);
        const QByteArray ciphertext = QByteArray::fromRawData(data.constData() + kCurrentOverhead + length,
                                                              size - kCurrentOverhead - length);

        QByteArray key;
        if (!deriveCurrentKey(password, salt, &key)) return fail(error, kKeyDerivationFailed);
        QByteArray plaintext;
        if (!aesGcmDecrypt(key, iv, tag, ciphertext, &plaintext, authenticated))
            return fail(error,
                        QStringLiteral("Unable to unlock backup file (wrong password, modified file, or "
                                       "not a valid Quellora vault)."));
        // Parsed from the bytes just authenticated, not read again from a file that may
        // have changed since.
        if (header) *header = parseHeader(QByteArray(data.constData() + kPrefixBytes, length));
        *payload = std::move(plaintext);
        return true;
    }

    if (size < kLegacyOverhead || !head.startsWith(kLegacyMagic)) return fail(error, kNotAVault);
    QByteArray data;
    if (!readRemainder(file, head, size, &data)) return fail(error, kNotAVault);
    file.close();

    const QByteArray salt = data.mid(kMagicBytes, kSaltBytes);
    const QByteArray iv = data.mid(kMagicBytes + kSaltBytes, kGcmIvBytes);
    const QByteArray tag = data.mid(kMagicBytes + kSaltBytes + kGcmIvBytes, kGcmTagBytes);
    const QByteArray ciphertext =
        QByteArray::fromRawData(data.constData() + kLegacyOverhead, size - kLegacyOverhead);
    QByteArray key;
    if (!deriveLegacyKey(password, salt, &key)) return fail(error, kKeyDerivationFailed);
    QByteArray plaintext;
    if (!aesGcmDecrypt(key, iv, tag, ciphertext, &plaintext))
        return fail(
            error,
            QStringLiteral("Backup authentication verification failed (wrong password or modified file)."));
    if (header) *header = legacyHeader(false);
    *payload = std::move(plaintext);
    return true;
}

void setVaultKeyIterations(int iterations) {
    g_iterations = iterations > 0 ? iterations : kVaultIterations;
}

bool decryptVaultToFile(const QString &vaultPath, const QString &outputPath, const QString &password,
                        QString *error) {
    QByteArray payload;
    if (!openEncryptedVault(vaultPath, password, &payload, nullptr, error)) return false;
    if (!writeFileAtomically(outputPath, {payload}, kOwnerOnly))
        return fail(error, QStringLiteral("Cannot write decrypted snapshot."));
    return true;
}

bool encryptFileToVault(const QString &inputPath, const QString &outputPath, const QString &password,
                        QString *error) {
    QFile in;
    if (openRegularFile(in, inputPath) != RegularFileOpen::Opened)
        return fail(error, QStringLiteral("Cannot read input snapshot file."));
    const QByteArray payload = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return fail(error, QStringLiteral("Cannot read input snapshot file."));
    in.close();

    VaultHeader header;
    header.package_kind = kFullBackup;
    header.created_at = Clock::currentDateTime().toString(Qt::ISODate);
    return writeEncryptedVault(payload, header, outputPath, password, error);
}

} // namespace quellora
