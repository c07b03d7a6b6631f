#pragma once

#include <QByteArray>
#include <QString>

struct evp_cipher_ctx_st;

// Thin wrappers over libcrypto so that no caller touches an OpenSSL object. None of them
// throws or reports anything: a failure is an empty result or false, and the caller words
// the message. Out-parameters are left untouched on failure.
namespace quellora {

inline constexpr int kAesKeyBytes = 32;
inline constexpr int kGcmIvBytes = 12;
inline constexpr int kGcmTagBytes = 16;
inline constexpr int kPbkdf2MinIterations = 1000;

// 32-byte HMAC-SHA256 of the message under the key; empty on failure.
QByteArray hmacSha256(const QByteArray &key, const QByteArray &message);

// Lengths are compared first (a length difference answers at once), then the contents
// in time independent of where they differ.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

// n bytes from the OpenSSL generator; empty when n < 1 or the generator fails.
QByteArray randomBytes(int n);
// 2n lower-case hexadecimal digits of n random bytes; empty in the same cases.
QString randomHex(int n);

// PBKDF2-HMAC-SHA256. Refuses, without calling OpenSSL, an empty salt, fewer than
// 1000 iterations or a key length below 1. The password may be empty.
bool pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int keyLength,
                  QByteArray *outKey);
// How many derivations pbkdf2Sha256 has run in this process: lets a test see that two paths
// cost the same work without timing them.
quint64 pbkdf2DerivationCount();

// AES-256-GCM with a fresh 12-byte IV drawn here and a 16-byte tag. Empty additional
// data is not passed to the cipher at all.
bool aesGcmEncrypt(const QByteArray &key, const QByteArray &plaintext, QByteArray *outIv, QByteArray *outTag,
                   QByteArray *outCiphertext, const QByteArray &additionalData = QByteArray());
// Fails when the tag does not match key, IV, additional data and ciphertext.
bool aesGcmDecrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &tag,
                   const QByteArray &ciphertext, QByteArray *outPlaintext,
                   const QByteArray &additionalData = QByteArray());

// AES-256-GCM over data that arrives in pieces, so that a large backup is sealed and opened a
// chunk at a time instead of being held whole. GCM adds nothing to the length: each piece's
// output is exactly as long as its input. The functions above are this in one piece.
class AesGcmStream {
public:
    AesGcmStream();
    ~AesGcmStream();
    AesGcmStream(const AesGcmStream &) = delete;
    AesGcmStream &operator=(const AesGcmStream &) = delete;

    // Draws a fresh IV (read it with iv()).
    bool startSealing(const QByteArray &key, const QByteArray &additionalData = QByteArray());
    bool startOpening(const QByteArray &key, const QByteArray &iv,
                      const QByteArray &additionalData = QByteArray());
    // Any size; output has room for size bytes and may be input itself.
    bool update(const char *input, qint64 size, char *output);
    bool finishSealing(QByteArray *outTag);
    // True only when the tag matches the key, IV, additional data and everything fed in: until
    // then no output may be trusted.
    bool finishOpening(const QByteArray &tag);
    QByteArray iv() const { return m_iv; }

private:
    bool start(bool sealing, const QByteArray &key, const QByteArray &additionalData);

    evp_cipher_ctx_st *m_ctx = nullptr;
    QByteArray m_iv;
    bool m_sealing = false;
};

} // namespace quellora
