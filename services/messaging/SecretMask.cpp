/*
 * Hides credentials behind a mask, either alone or wherever they occur in a longer text, where
 * each secret is looked for as a literal, case-sensitive string.
 */
#include "services/messaging/SecretMask.h"

namespace quellora {

namespace {

constexpr qsizetype kShownFromLength = 20;
constexpr qsizetype kShownPrefix = 6;
constexpr qsizetype kShownSuffix = 4;
// Shorter ones would mask ordinary words; no provider issues keys that short.
constexpr qsizetype kMaskedInTextFrom = 6;

} // namespace

QString maskSecret(const QString &secret) {
    const QString key = secret.trimmed();
    if (key.isEmpty()) return QString();
    const QString bullets(8, QChar(0x2022));
    if (key.size() < kShownFromLength) return bullets;
    // A 20-character key shows 6 + 4 = 10 characters, half of it; one of 19 shows none.
    return key.left(kShownPrefix) + bullets + key.right(kShownSuffix);
}

QString withSecretsMasked(QString text, const QStringList &secrets) {
    for (const QString &secret : secrets) {
        const QString key = secret.trimmed();
        if (key.size() >= kMaskedInTextFrom) text.replace(key, maskSecret(key));
    }
    return text;
}

} // namespace quellora
