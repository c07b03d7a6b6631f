#pragma once

#include "core/util/Money.h"

#include <QList>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <array>
#include <memory>
#include <type_traits>
#include <utility>

namespace quellora {

Q_DECLARE_LOGGING_CATEGORY(lcSql)

// Whether an error is the database's own trouble (busy or locked past the timeout, full,
// read-only, unreadable, damaged) rather than a refusal of one row's values. A bulk writer
// stops at the first such error: every later row would meet the same wall.
bool isDatabaseFault(const QSqlError &error);

// One prepared statement: values bound by position or name, columns read by name, and every
// failure written to the "quellora.sql" log with its statement, so a failed read is told
// apart from an empty one instead of passing for an empty register. Bound values are never
// logged: some of them are secrets or personal details.
class SqlQuery {
public:
    // How the rows of a reading statement are taken. Qt's driver asks SQLite for every text in
    // UTF-16, which SQLite makes from the stored UTF-8 one character at a time, copies it again
    // and wraps each value in a QVariant: on a register of thousands of rows that costs as much
    // as running the statement. Straight, the texts are decoded once from their UTF-8 on the
    // same connection (same transaction, same statement log); a list read on every keystroke
    // asks for it. Only column reads are served this way: query() has no rows then.
    enum class Rows { ThroughDriver, Straight };

    SqlQuery(const QSqlDatabase &db, const QString &statement, Rows rows = Rows::ThroughDriver);
    ~SqlQuery();
    SqlQuery(const SqlQuery &) = delete;
    SqlQuery &operator=(const SqlQuery &) = delete;

    // Positional "?" values, in order; reset after each exec so a statement prepared once can
    // run for every row of a loop.
    SqlQuery &add(const QVariant &value);
    SqlQuery &bind(const QString &placeholder, const QVariant &value);

    // False when the statement could not be prepared or run; error receives the driver's text.
    bool exec(QString *error = nullptr);
    bool next();
    // True after a failed prepare or run, until the next successful run.
    bool failed() const { return m_failed; }
    QSqlError lastError() const { return m_failed ? m_error : QSqlError(); }
    QString errorText() const { return m_failed ? m_error.text() : QString(); }
    bool databaseFault() const { return m_failed && isDatabaseFault(m_error); }

    // Columns of the current row by their name in the statement (an alias counts). NULL
    // reads as the empty text, 0 or zero money; a name the statement lacks is a programming
    // error, logged once and read as NULL.
    QVariant value(const char *column) const;
    QString text(const char *column) const;
    int integer(const char *column) const { return value(column).toInt(); }
    qint64 int64(const char *column) const { return value(column).toLongLong(); }
    double real(const char *column) const { return value(column).toDouble(); }
    bool flag(const char *column) const { return value(column).toInt() != 0; }
    Money money(const char *column) const { return Money::fromDouble(real(column)); }

    int rowsAffected() const;
    QVariant lastInsertId() const;
    void finish();
    QSqlQuery &query() { return m_query; }

private:
    struct Straight;

    int columnIndex(const char *column) const;
    void fail(const QSqlError &error, const char *stage);
    bool execStraight(QString *error);
    // The SQLite error of the connection now, as the driver would report it.
    QSqlError straightError(const char *stage) const;

    QSqlQuery m_query;
    std::unique_ptr<Straight> m_straight;
    QString m_statement;
    QSqlError m_error;
    bool m_prepared = false;
    bool m_failed = false;
    // Column names are string literals: their addresses identify them, so a row of a long
    // list costs a pointer comparison per column instead of a search of the record by name.
    mutable std::array<std::pair<const char *, int>, 48> m_columns{};
    mutable int m_columnCount = 0;
    mutable int m_lastColumn = 0;
};

// Runs the statement and turns every row into a record through read; a failed run (already
// logged) gives an empty list, as a list reader's callers expect.
template <typename Read>
QList<std::invoke_result_t<Read, const SqlQuery &>> readRows(SqlQuery &query, Read read) {
    QList<std::invoke_result_t<Read, const SqlQuery &>> rows;
    if (!query.exec()) return rows;
    while (query.next())
        rows.append(read(std::as_const(query)));
    return rows;
}

// A scalar of a one-row, one-column statement; invalid when it failed or found no row.
QVariant queryScalar(const QSqlDatabase &db, const QString &statement);

// Runs a statement that needs no values (DDL, pragmas, clean-ups), logging a failure.
bool execStatement(const QSqlDatabase &db, const QString &statement, QString *error = nullptr);

} // namespace quellora
