#include "core/security/Crypto.h"

#include <QAtomicInteger>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

namespace quellora {

namespace {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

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
    if (!HMAC(EVP_sha256(), key.constData(), int(key.size()), bytes(message), size_t(message.size()), digest,
              &length) ||
        length != 32)
        return {};
    return QByteArray(reinterpret_cast<const char *>(digest), int(length));
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size()) return false;
    if (a.isEmpty()) return true;
    return CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QByteArray randomBytes(int n) {
    if (n <= 0) return {};
    QByteArray out(n, Qt::Uninitialized);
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
    ++g_derivations;
    QByteArray key(keyLength, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), bytes(salt), int(salt.size()),
                          iterations, EVP_sha256(), keyLength,
                          reinterpret_cast<unsigned char *>(key.data())) != 1)
        return false;
    *outKey = key;
    return true;
}

bool aesGcmEncrypt(const QByteArray &key, const QByteArray &plaintext, QByteArray *outIv, QByteArray *outTag,
                   QByteArray *outCiphertext, const QByteArray &additionalData) {
    if (!outIv || !outTag || !outCiphertext || key.size() != kAesKeyBytes) return false;
    if (!fitsInt(plaintext, kGcmTagBytes) || !fitsInt(additionalData)) return false;
    const QByteArray iv = randomBytes(kGcmIvBytes);
    if (iv.size() != kGcmIvBytes) return false;

    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return false;
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kGcmIvBytes, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(iv)) != 1)
        return false;

    int written = 0;
    if (!additionalData.isEmpty() && EVP_EncryptUpdate(ctx.get(), nullptr, &written, bytes(additionalData),
                                                       int(additionalData.size())) != 1)
        return false;

    QByteArray ciphertext(plaintext.size() + kGcmTagBytes, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(ciphertext.data());
    int produced = 0;
    if (!plaintext.isEmpty()) {
        if (EVP_EncryptUpdate(ctx.get(), out, &written, bytes(plaintext), int(plaintext.size())) != 1)
            return false;
        produced = written;
    }
    if (EVP_EncryptFinal_ex(ctx.get(), out + produced, &written) != 1) return false;
    produced += written;
    ciphertext.resize(produced);

    QByteArray tag(kGcmTagBytes, Qt::Uninitialized);
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kGcmTagBytes, tag.data()) != 1) return false;
    ctx.reset();

    *outIv = iv;
    *outTag = tag;
    *outCiphertext = std::move(ciphertext);
    return true;
}

bool aesGcmDecrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &tag,
                   const QByteArray &ciphertext, QByteArray *outPlaintext, const QByteArray &additionalData) {
    if (!outPlaintext || key.size() != kAesKeyBytes || iv.size() != kGcmIvBytes || tag.size() != kGcmTagBytes)
        return false;
    if (!fitsInt(ciphertext, kGcmTagBytes) || !fitsInt(additionalData)) return false;

    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return false;
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kGcmIvBytes, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(iv)) != 1)
        return false;

    int written = 0;
    if (!additionalData.isEmpty() && EVP_DecryptUpdate(ctx.get(), nullptr, &written, bytes(additionalData),
                                                       int(additionalData.size())) != 1)
        return false;

    QByteArray plaintext(ciphertext.size() + kGcmTagBytes, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(plaintext.data());
    int produced = 0;
    if (!ciphertext.isEmpty()) {
        if (EVP_DecryptUpdate(ctx.get(), out, &written, bytes(ciphertext), int(ciphertext.size())) != 1)
            return false;
        produced = written;
    }
    // OpenSSL wants a writable tag buffer even though it only reads it.
    QByteArray expectedTag = tag;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kGcmTagBytes, expectedTag.data()) != 1)
        return false;
    if (EVP_DecryptFinal_ex(ctx.get(), out + produced, &written) != 1) return false;
    produced += written;
    ctx.reset();

    plaintext.resize(produced);
    *outPlaintext = std::move(plaintext);
    return true;
}

} // namespace quellora
