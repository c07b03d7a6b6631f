#pragma once

// A second connection to a test's database file, as another program (the sqlite3 tool, a
// backup running in another window) would hold one, and a dump of tables to show that a
// refused change left nothing behind.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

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

// Every row of the tables, in id order, one line a row: equal dumps, equal contents.
inline QString dumpTables(const QSqlDatabase &db, const QStringList &tables) {
    QString dump;
    for (const QString &table : tables) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table)))
            return QStringLiteral("<failed>");
        dump += table + QLatin1Char('\n');
        while (query.next()) {
            QStringList cells;
            for (int i = 0; i < query.record().count(); ++i)
                cells << query.value(i).toString();
            dump += cells.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
    }
    return dump;
}

} // namespace quellora::test
