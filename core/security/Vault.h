#pragma once

#include "core/database/Fetched.h"
#include "core/util/Files.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The container of full backups and period-closing packages: one opaque payload encrypted
// and authenticated with AES-256-GCM behind a clear JSON header that can be shown before the
// password is asked for, and that is itself authenticated with the payload.
namespace quellora {

struct VaultHeader {
    bool valid = false;
    QString format;
    QString package_kind;
    QString school_name;
    QString campus_name;
    QString academic_year;
    QString current_term;
    // kUnknownStudentCount when the count could not be read when the file was written.
    int student_count = 0;
    QString created_at;
    QString app_version;
    bool password_protected = false;
};

// A header's learner count that could not be read: written as null, shown as "—".
inline constexpr int kUnknownStudentCount = -1;

// The header's learner count as a summary shows it.
inline QString learnerCountText(const VaultHeader &header) {
    return header.student_count < 0 ? QStringLiteral("\u2014") : QString::number(header.student_count);
}

// Whether the file begins as a vault does; only its first 8 bytes are read. A file that could not
// be opened or read (gone, not a regular file, not allowed, a disk error) is a failure, never
// "not a vault": see vaultUnreadText.
Fetched<bool> isEncryptedVaultFile(const QString &path);

// The clear header, unauthenticated: valid is false for a file that was read and is not a vault
// (or whose header is damaged); a file that could not be read is a failure, as above.
Fetched<VaultHeader> readBackupHeader(const QString &path);

// The sentence for a file that could not be opened or read: it names the file and says what a
// school can check; the system's reason goes to the log.
QString vaultUnreadText(const QString &path, const QString &reason);

// The first count bytes of the file at path (fewer for a shorter file), opened and read as the
// vault's readers do; a failure, in the system's words, when it could not be opened or read.
Fetched<QByteArray> readFileHead(const QString &path, qint64 count);

// The school's key material read once on the thread that holds this, and lent to vault work that
// thread hands to a worker while it lasts: the school's settings are read through the window's
// connection, which a worker may not use, and a worker that went without would seal and open
// under the built-in material instead of the school's. One at a time.
class VaultKeyHold {
public:
    VaultKeyHold();
    ~VaultKeyHold();
    VaultKeyHold(const VaultKeyHold &) = delete;
    VaultKeyHold &operator=(const VaultKeyHold &) = delete;

    // Whether the material could be read; why not, when it could not.
    bool ok() const { return m_why.isEmpty(); }
    QString why() const { return m_why; }

private:
    QString m_why;
};

// Writes the current layout atomically: an existing file at path is replaced only when the
// whole new file has been written.
bool writeEncryptedVault(const QByteArray &payload, const VaultHeader &header, const QString &path,
                         const QString &password, QString *error = nullptr);

// What a vault holds once opened: its payload, and the header that was authenticated with it.
struct OpenedVault {
    QByteArray payload;
    VaultHeader header;
};

// Reads and authenticates either layout: the payload and its authenticated header, or why the
// file would not open. largestPayload, when above 0, is the most a file of the kind expected can
// hold: the payload is authenticated only at its end, so a forged file claiming more is refused
// once that much is read, not held whole.
Fetched<OpenedVault> openEncryptedVault(const QString &path, const QString &password,
                                        qint64 largestPayload = 0);
// What openEncryptedVault says of a file larger than largestPayload.
QString vaultTooLargeText();

// The key derivation's iteration count for vaults written and opened from now on; 0 restores
// the format's own count. A file written under another count opens only under that count, so
// only tests change it, to check the container quickly.
void setVaultKeyIterations(int iterations);

// Both stream the payload through in chunks, so a file of any size costs about a megabyte of
// memory; the output is written atomically, owner-only, and (for the decryption) renamed into
// place only once the payload is authenticated. outputFailed tells a failure to write the
// output from a vault that would not open.
// watch, when given, is told the payload's bytes streamed so far after each chunk; answering
// false stops the stream, which then fails with vaultStoppedText and leaves nothing behind.
using StreamWatch = std::function<bool(qint64 streamed)>;
QString vaultStoppedText();
bool decryptVaultToFile(const QString &vaultPath, const QString &outputPath, const QString &password,
                        QString *error = nullptr, bool *outputFailed = nullptr,
                        const StreamWatch &watch = {});
bool encryptFileToVault(const QString &inputPath, const QString &outputPath, const QString &password,
                        QString *error = nullptr);
// The same under the caller's header. confirmPlaced, when given, is asked once the vault is whole,
// named and on the disk; when it answers false the earlier file at outputPath is put back and the
// failure is a write's.
bool encryptFileToVault(const QString &inputPath, const VaultHeader &header, const QString &outputPath,
                        const QString &password, QString *error = nullptr,
                        const ConfirmPlaced &confirmPlaced = {}, const StreamWatch &watch = {});

} // namespace quellora
