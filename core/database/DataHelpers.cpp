#include "core/database/DataHelpers.h"

#include <QFileInfo>

namespace quellora {

QString trimmedOrEmpty(const QString &text) {
    const QString trimmed = text.trimmed();
    return trimmed.isNull() ? QString(QLatin1String("")) : trimmed;
}

QString textOrEmpty(const QString &text) {
    return text.isNull() ? QString(QLatin1String("")) : text;
}

qint64 databaseFileSize(const QString &path) {
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

} // namespace quellora
