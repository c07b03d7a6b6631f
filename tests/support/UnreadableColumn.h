#pragma once

// One column of a table that cannot be read, as a damaged page fails the read that reaches it,
// while the table's other columns read as before and rows are still added to it: the table is
// put aside under another name and a view takes its name, computing the column as an error for
// the rows `when` picks (every row unless given) and passing inserts, and updates by the table's
// key, on to the table. A read that never touches the column, or meets no picked row, succeeds;
// a write that would read the column back cannot tell, and an update of a picked row fails as
// its read would. Put back, the table holds every row added or changed meanwhile.

#include "support/TestDatabase.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

namespace quellora::test {

class UnreadableColumn {
public:
    UnreadableColumn(const QSqlDatabase &db, const QString &table, const QString &column,
                     const QString &when = QStringLiteral("1"))
        : m_db(db), m_table(table), m_kept(table + QStringLiteral("_unread")) {
        QStringList columns;
        QStringList readAs;
        QStringList added;
        QStringList changed;
        QString key;
        int keyColumns = 0;
        QSqlQuery info(db);
        if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table))) return;
        while (info.next()) {
            const QString name = info.value(1).toString();
            const QVariant fallback = info.value(4);
            columns << name;
            changed << QStringLiteral("%1 = NEW.%1").arg(name);
            if (info.value(5).toInt() > 0) {
                key = name;
                ++keyColumns;
            }
            readAs << (name == column
                           ? QStringLiteral("CASE WHEN %1 THEN json('{' || rowid) ELSE %2 END AS %2")
                                 .arg(when, name)
                           : name);
            added << (fallback.isNull()
                          ? QStringLiteral("NEW.%1").arg(name)
                          : QStringLiteral("COALESCE(NEW.%1, %2)").arg(name, fallback.toString()));
        }
        if (!columns.contains(column)) return;
        m_aside = exec(db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(table, m_kept));
        m_ok = m_aside &&
               exec(db, QStringLiteral("CREATE VIEW %1 AS SELECT %2 FROM %3")
                            .arg(table, readAs.join(u", "), m_kept)) &&
               exec(db, QStringLiteral(
                            "CREATE TRIGGER %1_added INSTEAD OF INSERT ON %1 BEGIN INSERT INTO %2 (%3) "
                            "VALUES (%4); END")
                            .arg(table, m_kept, columns.join(u", "), added.join(u", "))) &&
               // A key of several columns, or none, names no row alone: no update then.
               (keyColumns != 1 ||
                exec(db, QStringLiteral("CREATE TRIGGER %1_changed INSTEAD OF UPDATE ON %1 BEGIN UPDATE %2 "
                                        "SET %3 WHERE %4 = OLD.%4; END")
                             .arg(table, m_kept, changed.join(u", "), key)));
    }
    ~UnreadableColumn() { putBack(); }
    UnreadableColumn(const UnreadableColumn &) = delete;
    UnreadableColumn &operator=(const UnreadableColumn &) = delete;

    bool ok() const { return m_ok; }
    // The table under its own name again, the view gone; true when it is (or already was).
    bool putBack() {
        m_ok = false;
        if (!m_aside) return true;
        m_aside = false;
        return exec(m_db, QStringLiteral("DROP VIEW IF EXISTS %1").arg(m_table)) &&
               exec(m_db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(m_kept, m_table));
    }

private:
    QSqlDatabase m_db;
    QString m_table;
    QString m_kept;
    bool m_aside = false;
    bool m_ok = false;
};

} // namespace quellora::test
