// Vault write and open time and peak memory for a 50 MB and a 200 MB payload, against bare
// OpenSSL doing the same work (the key derivation, then AES-256-GCM sealing and opening the
// payload). Each sample runs in a child process of its own, so that its peak resident size is
// its own; the sizes take turns, seven samples each. The fixed cost is one key derivation per
// write and per open, the rest should grow with the data.

#include "bench/BenchSupport.h"
#include "core/security/Vault.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QTemporaryDir>

#include <openssl/evp.h>

#include <optional>

using namespace quellora;
using namespace quellora::bench;

namespace {

// What the vault is made of, called directly: the derivation at the vault's cost, then the
// payload sealed and opened in one pass each.
bool bareOpenSsl(const QByteArray &payload) {
    const QByteArray password("bench password");
    unsigned char salt[16] = {1, 2, 3}, key[32], iv[12] = {4, 5, 6}, tag[16];
    QByteArray sealed(payload.size() + 16, Qt::Uninitialized), opened(payload.size() + 16, Qt::Uninitialized);
    bool ok = true;
    for (int pass = 0; pass < 2 && ok; ++pass) {
        ok = PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), salt, sizeof salt, 210000,
                               EVP_sha256(), sizeof key, key) == 1;
        EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
        int length = 0;
        const bool encrypt = pass == 0;
        const QByteArray &input = encrypt ? payload : sealed;
        QByteArray &output = encrypt ? sealed : opened;
        ok = ok && EVP_CipherInit_ex(context, EVP_aes_256_gcm(), nullptr, key, iv, encrypt ? 1 : 0) == 1;
        if (!encrypt) EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, sizeof tag, tag);
        ok = ok && EVP_CipherUpdate(context, reinterpret_cast<unsigned char *>(output.data()), &length,
                                    reinterpret_cast<const unsigned char *>(input.constData()),
                                    int(payload.size())) == 1;
        ok = ok && EVP_CipherFinal_ex(context, reinterpret_cast<unsigned char *>(output.data()) + length,
                                      &length) == 1;
        if (encrypt) EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, sizeof tag, tag);
        EVP_CIPHER_CTX_free(context);
    }
    return ok && opened.left(payload.size()) == payload;
}

// One sample: "<vault ms> <bare ms> <peak kB after the vault> <baseline kB>" on standard output.
int runOne(int megabytes) {
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.qlabackup"));
    const long baselineKb = peakRssKb();

    // The payload is let go before the open, as a restore that reads a vault written earlier
    // holds only what it opens.
    QByteArray digest;
    double vaultMs = 0;
    QString error;
    {
        QByteArray payload(qsizetype(megabytes) * 1024 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < payload.size(); ++i)
            payload[i] = char((i * 131) ^ (i >> 13));
        digest = QCryptographicHash::hash(payload, QCryptographicHash::Sha256);
        VaultHeader header;
        header.school_name = QStringLiteral("Bench School");
        bool written = false;
        vaultMs += elapsedMs([&] {
            written = writeEncryptedVault(payload, header, path, QStringLiteral("bench password"), &error);
        });
        if (!written) {
            out << "write failed: " << error << Qt::endl;
            return 1;
        }
    }
    {
        std::optional<Fetched<OpenedVault>> opened;
        vaultMs += elapsedMs([&] { opened = openEncryptedVault(path, QStringLiteral("bench password")); });
        if (!opened->ok()) {
            out << "open failed: " << opened->why() << Qt::endl;
            return 1;
        }
        if (QCryptographicHash::hash(opened->value().payload, QCryptographicHash::Sha256) != digest) {
            out << "open gave another payload" << Qt::endl;
            return 1;
        }
    }
    const long peakKb = peakRssKb();

    QByteArray payload(qsizetype(megabytes) * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < payload.size(); ++i)
        payload[i] = char((i * 131) ^ (i >> 13));
    bool bareOk = false;
    const double bareMs = elapsedMs([&] { bareOk = bareOpenSsl(payload); });
    if (!bareOk) return 1;
    out << vaultMs << ' ' << bareMs << ' ' << peakKb << ' ' << baselineKb << Qt::endl;
    return 0;
}

struct Sample {
    double vaultMs = 0, bareMs = 0;
    long peakKb = 0, baselineKb = 0;
};

bool measure(int megabytes, Sample *sample) {
    const QStringList fields = childSampleFields({QStringLiteral("--size"), QString::number(megabytes)}, 4);
    if (fields.isEmpty()) return false;
    *sample = {fields[0].toDouble(), fields[1].toDouble(), fields[2].toLong(), fields[3].toLong()};
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--size") == 0) return runOne(QByteArray(argv[2]).toInt());

    Report report(QStringLiteral("vault"));
    const int sizes[] = {50, 200};
    Paired bySize[2];
    double worstPeak[2] = {0, 0};
    bool failed = false;
    const auto sampleSize = [&](int index) {
        Sample sample;
        if (failed || !measure(sizes[index], &sample)) {
            failed = true;
            return;
        }
        bySize[index].path.ms.push_back(sample.vaultMs);
        bySize[index].anchor.ms.push_back(sample.bareMs);
        worstPeak[index] = std::max(worstPeak[index], sample.peakKb / (sizes[index] * 1024.0));
    };
    // The sizes take turns going first, as interleave() takes a path and its anchor.
    for (int round = 0; round < 7; ++round)
        inTurn(
            round, [&] { sampleSize(0); }, [&] { sampleSize(1); });
    if (failed) {
        report.note(QStringLiteral("a run of the vault failed"));
        return 1;
    }
    for (int i = 0; i < 2; ++i) {
        report.compare(QStringLiteral("vault write and open, %1 MB").arg(sizes[i]),
                       QStringLiteral("bare OpenSSL: derivation, AES-256-GCM seal and open"), bySize[i],
                       Goal::none());
        report.value(QStringLiteral("peak memory, %1 MB, worst of 7").arg(sizes[i]), worstPeak[i],
                     QStringLiteral("x payload"), 3.5);
    }
    const Paired growth{bySize[0].path, bySize[1].path};
    report.compare(QStringLiteral("vault time, 200 MB"), QStringLiteral("vault time, 50 MB"), growth,
                   Goal::ratioAtMost(4.5));
    return report.exitCode();
}
