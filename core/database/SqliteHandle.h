#pragma once

#include <QSqlDatabase>

namespace quellora {

// Questions only SQLite itself can answer about a connection; false when the connection is
// not an open SQLite one.
bool sqliteInTransaction(const QSqlDatabase &db);
// Whether the main database can only be read (a file or folder without write permission,
// a read-only mount): SQLite then opens it read-only without a word, and every save would fail.
bool sqliteIsReadOnly(const QSqlDatabase &db);

} // namespace quellora
