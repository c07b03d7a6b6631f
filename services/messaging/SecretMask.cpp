#include "services/messaging/SecretMask.h"

namespace quellora {

namespace {

constexpr qsizetype kShownFromLength = 20;
constexpr qsizetype kShownPrefix = 6;
constexpr qsizetype kShownSuffix = 4;

} // namespace

QString maskSecret(const QString &secret) {
    const QString key = secret.trimmed();
    if (key.isEmpty()) return QString();
    const QString bullets(8, QChar(0x2022));
    if (key.size() < kShownFromLength) return bullets;
    return key.left(kShownPrefix) + bullets + key.right(kShownSuffix);
}

} // namespace quellora
