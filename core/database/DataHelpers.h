#pragma once

#include <QString>

namespace quellora {

// The SQL layer binds a null QString as SQL NULL, which NOT NULL text columns refuse;
// every writer passes its text values through one of these two.
QString trimmedOrEmpty(const QString &text);
QString textOrEmpty(const QString &text);

qint64 databaseFileSize(const QString &path);

} // namespace quellora
