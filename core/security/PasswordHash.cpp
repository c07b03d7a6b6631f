/*
 * Makes and checks stored password hashes. Verification picks its path by prefix: a PBKDF2 hash
 * carries its own iteration count and salt, while anything else is treated as a legacy salted
 * SHA-256 digest whose salt is passed separately. Both paths recompute the digest, compare in
 * constant time and can ask for a rewrite after a match. A process-wide ceiling can cap the PBKDF2
 * iterations run.
 */
#include "core/security/PasswordHash.h"

#include "core/security/Crypto.h"

#include <QCryptographicHash>
#include <QStringList>

#include <algorithm>
#include <atomic>

namespace quellora {

namespace {

const QLatin1String kSchemePrefix("pbkdf2_sha256$");

// Part of every legacy digest; without it no hash from the older releases verifies.
const QLatin1String kLegacySuffix("$QlaLegacy#1");
constexpr int kLegacyRounds = 2048;

std::atomic<int> g_workCeiling{0};

// The iterations a derivation for a hash naming this count runs.
int derivationWork(int iterations) {
    const int ceiling = g_workCeiling.load(std::memory_order_relaxed);
    return ceiling > 0 ? std::min(iterations, ceiling) : iterations;
}

bool verifyCurrentForm(const QString &password, const QString &storedHash, bool *needsRewrite) {
    const QStringList fields = storedHash.split(QLatin1Char('$'), Qt::KeepEmptyParts);
    // The four fields are scheme, iterations, salt and key. Empty parts are kept, so a missing
    // salt still counts as a field and is refused below.
    if (fields.size() != 4) return false;
    bool ok = false;
    const int iterations = fields.at(1).toInt(&ok, 10);
    if (!ok || iterations < kPbkdf2MinIterations || iterations > kPasswordHashMaxIterations) return false;
    const QByteArray salt = QByteArray::fromHex(fields.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromHex(fields.at(3).toLatin1());
    if (salt.isEmpty() || expected.size() < kPasswordHashMinKeyBytes ||
        expected.size() > kPasswordHashMaxKeyBytes)
        return false;

    QByteArray derived;
    if (!pbkdf2Sha256(password.toUtf8(), salt, derivationWork(iterations), int(expected.size()), &derived))
        return false;
    const bool match = constantTimeEquals(derived, expected);
    // Tests the count named in the hash, not the capped one, so a work ceiling alone never asks
    // for a rewrite.
    if (match && needsRewrite && iterations < kPasswordHashIterations) *needsRewrite = true;
    return match;
}

bool verifyLegacyForm(const QString &password, const QString &storedHash, const QString &storedSalt,
                      bool *needsRewrite) {
    const QByteArray saltBytes = storedSalt.toUtf8();
    QByteArray digest = (storedSalt + QLatin1Char(':') + password + kLegacySuffix).toUtf8();
    QCryptographicHash sha(QCryptographicHash::Sha256);
    // The first round hashes the combined text followed by the salt; later rounds hash the
    // previous raw 32-byte digest followed by the salt.
    for (int round = 0; round < kLegacyRounds; ++round) {
        sha.reset();
        sha.addData(digest);
        sha.addData(saltBytes);
        digest = sha.result();
    }
    const bool match = constantTimeEquals(storedHash.trimmed().toLatin1(), digest.toHex());
    if (match && needsRewrite) *needsRewrite = true;
    return match;
}

} // namespace

QString formatPasswordHash(const QString &password, const QByteArray &salt, int iterations) {
    // If the random draw fails the salt stays empty, pbkdf2Sha256 refuses it and the result is an
    // empty string.
    const QByteArray useSalt = salt.isEmpty() ? randomBytes(16) : salt;
    QByteArray key;
    if (!pbkdf2Sha256(password.toUtf8(), useSalt, derivationWork(iterations), 32, &key)) return {};
    // Names the requested count even when fewer iterations ran, so verifying needs a ceiling that
    // yields the same work: 5000 under a ceiling of 1000 runs 1000 both times.
    return kSchemePrefix + QString::number(iterations) + QLatin1Char('$') +
           QString::fromLatin1(useSalt.toHex()) + QLatin1Char('$') + QString::fromLatin1(key.toHex());
}

bool verifyPasswordHash(const QString &password, const QString &storedHash, const QString &storedSalt,
                        bool *needsRewrite) {
    if (needsRewrite) *needsRewrite = false;
    if (storedHash.isEmpty()) return false;
    if (storedHash.startsWith(kSchemePrefix)) return verifyCurrentForm(password, storedHash, needsRewrite);
    return verifyLegacyForm(password, storedHash, storedSalt, needsRewrite);
}

QString hashPassword(const QString &password, const QString &saltText) {
    return formatPasswordHash(password, saltText.toUtf8(), kPasswordHashIterations);
}

void setPasswordHashWorkCeiling(int iterations) {
    // Positive values below 1000 are raised to it, since pbkdf2Sha256 refuses less: 500 becomes
    // 1000, while zero or a negative number removes the ceiling.
    g_workCeiling.store(iterations > 0 ? std::max(iterations, kPbkdf2MinIterations) : 0,
                        std::memory_order_relaxed);
}

} // namespace quellora
