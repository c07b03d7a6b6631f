#pragma once

#include <QByteArray>
#include <QString>

// Settings secrets are encrypted under a key bound to this workstation: a random key file in
// the application data folder, mixed with the machine's identity. A copy of the database on
// another machine keeps the encrypted values but cannot read them.
namespace quellora {

inline constexpr char kSecretSettingMarker[] = "enc:v1:";

// The 32-byte per-machine key, cached for the rest of the process. Empty when no key file can
// be read or made: then nothing is encrypted, rather than using a key that dies with the process.
// A key file that is there but cannot be opened just now gives empty too, and is left alone;
// only a malformed one (or something in its place that is no file) is moved aside for a new key.
QByteArray workstationKey();

// "enc:v1:" + Base64 IV + "." + Base64 tag + "." + Base64 ciphertext. Empty text stays empty and
// an already encrypted value is returned unchanged. When the value cannot be encrypted the
// result is a null text and ok (when given) is false: a secret is never handed back in the clear
// for storage.
QString encryptSettingValue(const QString &plain, bool *ok = nullptr);

// The plain value; a value without the marker is returned unchanged (stored in the clear by an
// older release); a marked value that does not decrypt here reads as empty text.
QString decryptSettingValue(const QString &stored);

// The machine identity rule: the unique machine id, else the host name, else a fixed text.
QByteArray machineIdentityFrom(const QByteArray &uniqueId, const QString &hostName);

// Lets tests supply the key file's folder and the machine identity instead of the host's;
// both clear the cached key.
void setWorkstationKeySource(const QString &folder, const QByteArray &identity);
void resetWorkstationKeySource();

} // namespace quellora
