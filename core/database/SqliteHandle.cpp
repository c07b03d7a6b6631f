#include "core/database/SqliteHandle.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace quellora {

namespace {

sqlite3 *handleOf(const QSqlDatabase &db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

} // namespace

bool sqliteInTransaction(const QSqlDatabase &db) {
    sqlite3 *connection = handleOf(db);
    return connection && sqlite3_get_autocommit(connection) == 0;
}

bool sqliteIsReadOnly(const QSqlDatabase &db) {
    sqlite3 *connection = handleOf(db);
    return connection && sqlite3_db_readonly(connection, "main") == 1;
}

} // namespace quellora
