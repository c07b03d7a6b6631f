// A backup's work done bare, for the anchors of the benches that write or restore one: SQLite's
// own snapshot of a file, the format's key derivation and AES-256-GCM over a file into a new
// one that is on the disk when it ends, and a copy that is on the disk when it ends.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace quellora::bench {

// SQLite's snapshot of the file at database, its log included, into target, on a connection
// of its own.
inline bool bareVacuumInto(const QString &database, const QString &target) {
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
              SQLITE_OK;
    sqlite3_stmt *statement = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &statement, nullptr) == SQLITE_OK;
    const QByteArray native = QFile::encodeName(target);
    ok = ok && sqlite3_bind_text(statement, 1, native.constData(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
         sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ok;
}

inline bool bareCopy(const QString &from, const QString &to) {
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY);
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    bool ok = in >= 0 && out >= 0;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (ok) {
        const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = ::write(out, buffer.constData(), size_t(got)) == got;
    }
    ok = ok && ::fsync(out) == 0;
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    return ok;
}

// A vault's own cost: the format's key derivation (PBKDF2-SHA256 at its iteration count), then
// AES-256-GCM over the whole file a megabyte at a time into a new file that is on the disk when
// it ends.
inline bool bareSeal(const QString &from, const QString &to, bool encrypt, const QString &password) {
    constexpr int kIterations = 210000;
    unsigned char salt[16] = {};
    unsigned char iv[12] = {};
    unsigned char key[32] = {};
    unsigned char tag[16] = {};
    const QByteArray secret = password.toUtf8();
    bool ok = RAND_bytes(salt, sizeof salt) == 1 && RAND_bytes(iv, sizeof iv) == 1 &&
              PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()), salt, sizeof salt, kIterations,
                                EVP_sha256(), sizeof key, key) == 1;
    EVP_CIPHER_CTX *cipher = EVP_CIPHER_CTX_new();
    ok = ok && cipher && EVP_CipherInit_ex(cipher, EVP_aes_256_gcm(), nullptr, key, iv, encrypt ? 1 : 0) == 1;
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY);
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ok = ok && in >= 0 && out >= 0;
    QByteArray plain(1 << 20, Qt::Uninitialized);
    QByteArray sealed(plain.size() + 16, Qt::Uninitialized);
    while (ok) {
        const ssize_t got = ::read(in, plain.data(), size_t(plain.size()));
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        int length = 0;
        ok = EVP_CipherUpdate(cipher, reinterpret_cast<unsigned char *>(sealed.data()), &length,
                              reinterpret_cast<const unsigned char *>(plain.constData()), int(got)) == 1 &&
             ::write(out, sealed.constData(), size_t(length)) == length;
    }
    int last = 0;
    // What is decrypted here was never sealed with this key, so its tag is not checked: the
    // work of checking it is the same either way.
    if (ok && encrypt)
        ok = EVP_CipherFinal_ex(cipher, reinterpret_cast<unsigned char *>(sealed.data()), &last) == 1 &&
             EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_GCM_GET_TAG, sizeof tag, tag) == 1 &&
             ::write(out, tag, sizeof tag) == ssize_t(sizeof tag);
    ok = ok && ::fsync(out) == 0;
    EVP_CIPHER_CTX_free(cipher);
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    return ok;
}

} // namespace quellora::bench
