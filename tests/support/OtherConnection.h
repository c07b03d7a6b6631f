#pragma once

// A second connection to a test's database file, as another program (the sqlite3 tool, a
// backup running in another window) would hold one.

#include "core/database/SqlQuery.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace quellora::test {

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
            // The program's stores keep their statements prepared on a connection they were given.
            releaseStatements(db);
            if (db.isOpen()) db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    OtherConnection(const OtherConnection &) = delete;
    OtherConnection &operator=(const OtherConnection &) = delete;

    bool ok() const { return m_ok; }
    bool exec(const QString &sql) { return QSqlQuery(QSqlDatabase::database(m_name)).exec(sql); }
    // For the program's own stores, acting as that other program would.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    const QString m_name = QStringLiteral("other_program");
    bool m_ok = false;
};

} // namespace quellora::test
