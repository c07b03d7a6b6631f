#pragma once

// Shared set-up for tests that need the real database: the application identity that
// decides the default file location, and a fresh file per test in a temporary folder.

#include "core/database/DatabaseManager.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

namespace quellora::test {

inline void setApplicationIdentity() {
    QCoreApplication::setApplicationName(QStringLiteral("Quellora"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tavori Code Solutions"));
    QCoreApplication::setOrganizationDomain(QStringLiteral(QUELLORA_ORG_DOMAIN));
}

// Opens a new database file in its own temporary folder through the production open.
class ScratchDatabase {
public:
    ScratchDatabase() { m_ok = m_dir.isValid() && DatabaseManager::instance()->openDatabase(path()); }
    ~ScratchDatabase() { DatabaseManager::instance()->closeDatabase(); }
    bool ok() const { return m_ok; }
    QString path() const { return m_dir.filePath(QStringLiteral("school.sqlite3")); }
    QString folder() const { return m_dir.path(); }
    QSqlDatabase db() const { return DatabaseManager::instance()->database(); }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

// The single value of a one-row, one-column query; an invalid QVariant on failure.
inline QVariant scalar(const QSqlDatabase &db, const QString &sql) {
    QSqlQuery query(db);
    if (query.exec(sql) && query.next()) return query.value(0);
    return {};
}

inline bool exec(const QSqlDatabase &db, const QString &sql) {
    QSqlQuery query(db);
    return query.exec(sql);
}

// Each row of a statement as its columns joined by "|", in the statement's order.
inline QStringList queryRows(const QSqlDatabase &db, const QString &sql) {
    QStringList rows;
    QSqlQuery query(db);
    if (!query.exec(sql)) return {QStringLiteral("<unreadable>")};
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < query.record().count(); ++i)
            fields << query.value(i).toString();
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

// Every row of a table, every column, in id order: what "nothing changed" is compared by.
inline QStringList tableRows(const QSqlDatabase &db, const QString &table) {
    return queryRows(db, QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table));
}

// A second connection to the same file, as another program (the sqlite3 tool, a backup
// running in another window) would hold one.
class OtherConnection {
public:
    explicit OtherConnection(const QString &path) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        m_ok = db.open();
    }
    ~OtherConnection() {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen()) db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    OtherConnection(const OtherConnection &) = delete;
    OtherConnection &operator=(const OtherConnection &) = delete;
    bool ok() const { return m_ok; }
    bool exec(const QString &sql) { return QSqlQuery(QSqlDatabase::database(m_name)).exec(sql); }

private:
    const QString m_name = QStringLiteral("other_program");
    bool m_ok = false;
};

// A stored setting, or "<missing>" when the key is absent, so that an empty stored value
// and no value at all compare differently.
inline QString storedSetting(const QString &key) {
    return DatabaseManager::instance()->getSetting(key, QStringLiteral("<missing>"));
}

} // namespace quellora::test
