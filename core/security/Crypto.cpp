/*
 * Runs HMAC, random bytes, PBKDF2 and AES-256-GCM through libcrypto, turning OpenSSL status codes
 * into an empty result or false. The one-shot encrypt and decrypt functions each drive a local
 * AesGcmStream, which needs its calls in order: a start, then updates, then the matching finish. A
 * stream holds one cipher context, its IV and its direction, so it handles one message at a time.
 * The only process-wide state here is an atomic count of derivations.
 */
#include "core/security/Crypto.h"

#include <QAtomicInteger>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>

namespace quellora {

namespace {

const unsigned char *bytes(const QByteArray &data) {
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// OpenSSL counts in int; anything larger is refused rather than truncated.
bool fitsInt(const QByteArray &data, int reserve = 0) {
    return data.size() <= qsizetype(INT_MAX) - reserve;
}

} // namespace

QByteArray hmacSha256(const QByteArray &key, const QByteArray &message) {
    if (!fitsInt(key) || !fitsInt(message)) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The buffer has room for the largest OpenSSL digest; only the 32 bytes that SHA-256 reports
    // are copied out.
    if (!HMAC(EVP_sha256(), key.constData(), int(key.size()), bytes(message), size_t(message.size()), digest,
              &length) ||
        length != 32)
        return {};
    return QByteArray(reinterpret_cast<const char *>(digest), int(length));
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size()) return false;
    // Both are empty here, since the sizes already match, so there is nothing to compare.
    if (a.isEmpty()) return true;
    return CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QByteArray randomBytes(int n) {
    if (n <= 0) return {};
    QByteArray out(n, Qt::Uninitialized);
    // The buffer starts uninitialized and counts as filled only when RAND_bytes returns 1; on any
    // other result it is dropped, so its contents never reach the caller.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), n) != 1) return {};
    return out;
}

QString randomHex(int n) {
    const QByteArray raw = randomBytes(n);
    if (raw.isEmpty()) return {};
    return QString::fromLatin1(raw.toHex());
}

namespace {
QAtomicInteger<quint64> g_derivations;
} // namespace

quint64 pbkdf2DerivationCount() {
    return g_derivations.loadRelaxed();
}

bool pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int keyLength,
                  QByteArray *outKey) {
    if (!outKey || salt.isEmpty() || iterations < kPbkdf2MinIterations || keyLength < 1) return false;
    if (!fitsInt(password) || !fitsInt(salt)) return false;
    // Counted after the argument checks and before the derivation: a refused call leaves the
    // number unchanged, while one that OpenSSL fails still adds one.
    ++g_derivations;
    QByteArray key(keyLength, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), bytes(salt), int(salt.size()),
                          iterations, EVP_sha256(), keyLength,
                          reinterpret_cast<unsigned char *>(key.data())) != 1)
        return false;
    *outKey = key;
    return true;
}

AesGcmStream::AesGcmStream() : m_ctx(EVP_CIPHER_CTX_new()) {}

AesGcmStream::~AesGcmStream() {
    EVP_CIPHER_CTX_free(m_ctx);
}

bool AesGcmStream::startSealing(const QByteArray &key, const QByteArray &additionalData) {
    m_iv = randomBytes(kGcmIvBytes);
    // A failed draw leaves m_iv empty, and the size check stops before start would read 12 bytes
    // from it.
    return m_iv.size() == kGcmIvBytes && start(true, key, additionalData);
}

bool AesGcmStream::startOpening(const QByteArray &key, const QByteArray &iv,
                                const QByteArray &additionalData) {
    m_iv = iv;
    return iv.size() == kGcmIvBytes && start(false, key, additionalData);
}

bool AesGcmStream::start(bool sealing, const QByteArray &key, const QByteArray &additionalData) {
    m_sealing = sealing;
    if (!m_ctx || key.size() != kAesKeyBytes || !fitsInt(additionalData)) return false;
    const int enc = sealing ? 1 : 0;
    // Order matters: the cipher is chosen first, then the IV length, and the key and IV go in last
    // because the IV is read using that length.
    if (EVP_CipherInit_ex(m_ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, enc) != 1 ||
        EVP_CIPHER_CTX_ctrl(m_ctx, EVP_CTRL_GCM_SET_IVLEN, kGcmIvBytes, nullptr) != 1 ||
        EVP_CipherInit_ex(m_ctx, nullptr, nullptr, bytes(key), bytes(m_iv), enc) != 1)
        return false;
    // The null output in the call below tells OpenSSL that these bytes are authenticated but not
    // encrypted; they must go in before the first update.
    int written = 0;
    // Empty additional data is not passed at all, as the files written so far were made.
    return additionalData.isEmpty() ||
           EVP_CipherUpdate(m_ctx, nullptr, &written, bytes(additionalData), int(additionalData.size())) == 1;
}

bool AesGcmStream::update(const char *input, qint64 size, char *output) {
    // OpenSSL counts in int, so a large piece goes through in slices.
    constexpr qint64 kSlice = 1 << 30;
    // A piece of 2.5 GiB goes through as 1 GiB, 1 GiB and 0.5 GiB. A size of zero skips the loop
    // and succeeds, so empty data can still be given a tag by the finish call.
    for (qint64 done = 0; done < size;) {
        const int slice = int(std::min(kSlice, size - done));
        int written = 0;
        if (EVP_CipherUpdate(m_ctx, reinterpret_cast<unsigned char *>(output + done), &written,
                             reinterpret_cast<const unsigned char *>(input + done), slice) != 1 ||
            written != slice)
            return false;
        done += slice;
    }
    return true;
}

bool AesGcmStream::finishSealing(QByteArray *outTag) {
    unsigned char rest[16];
    int written = 0;
    // The tag can be read only after the final call. GCM has no padding, so that call must write
    // nothing into rest.
    if (!m_sealing || !outTag || EVP_CipherFinal_ex(m_ctx, rest, &written) != 1 || written != 0) return false;
    QByteArray tag(kGcmTagBytes, Qt::Uninitialized);
    if (EVP_CIPHER_CTX_ctrl(m_ctx, EVP_CTRL_GCM_GET_TAG, kGcmTagBytes, tag.data()) != 1) return false;
    *outTag = tag;
    return true;
}

bool AesGcmStream::finishOpening(const QByteArray &tag) {
    if (m_sealing || tag.size() != kGcmTagBytes) return false;
    // OpenSSL wants a writable tag buffer even though it only reads it.
    QByteArray expectedTag = tag;
    unsigned char rest[16];
    int written = 0;
    // The expected tag is set before the final call, because that call does the comparison and its
    // result is the verdict.
    return EVP_CIPHER_CTX_ctrl(m_ctx, EVP_CTRL_GCM_SET_TAG, kGcmTagBytes, expectedTag.data()) == 1 &&
           EVP_CipherFinal_ex(m_ctx, rest, &written) == 1 && written == 0;
}

bool aesGcmEncrypt(const QByteArray &key, const QByteArray &plaintext, QByteArray *outIv, QByteArray *outTag,
                   QByteArray *outCiphertext, const QByteArray &additionalData) {
    if (!outIv || !outTag || !outCiphertext) return false;
    AesGcmStream stream;
    QByteArray ciphertext(plaintext.size(), Qt::Uninitialized);
    QByteArray tag;
    if (!stream.startSealing(key, additionalData) ||
        !stream.update(plaintext.constData(), plaintext.size(), ciphertext.data()) ||
        !stream.finishSealing(&tag))
        return false;
    *outIv = stream.iv();
    *outTag = tag;
    *outCiphertext = std::move(ciphertext);
    return true;
}

bool aesGcmDecrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &tag,
                   const QByteArray &ciphertext, QByteArray *outPlaintext, const QByteArray &additionalData) {
    if (!outPlaintext) return false;
    AesGcmStream stream;
    // Decrypted bytes stay in this local until finishOpening accepts the tag, so the caller never
    // receives text that failed authentication.
    QByteArray plaintext(ciphertext.size(), Qt::Uninitialized);
    if (!stream.startOpening(key, iv, additionalData) ||
        !stream.update(ciphertext.constData(), ciphertext.size(), plaintext.data()) ||
        !stream.finishOpening(tag))
        return false;
    *outPlaintext = std::move(plaintext);
    return true;
}

} // namespace quellora
