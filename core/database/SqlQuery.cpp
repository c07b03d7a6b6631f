#include "core/database/SqlQuery.h"

#include <QSqlRecord>

#include <cstring>

namespace quellora {

Q_LOGGING_CATEGORY(lcSql, "quellora.sql")

bool isDatabaseFault(const QSqlError &error) {
    // The driver files most run-time errors under ConnectionError, so only SQLite's own result
    // code tells the database's trouble from a refused row. Extended codes carry the primary
    // code in their low byte.
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    if (!ok) return false;
    switch (code) {
    case 5:  // busy
    case 6:  // locked
    case 7:  // out of memory
    case 8:  // read-only
    case 10: // I/O error
    case 11: // damaged file
    case 13: // disk full
    case 14: // cannot open
    case 26: // not a database
        return true;
    default:
        return false;
    }
}

SqlQuery::SqlQuery(const QSqlDatabase &db, const QString &statement) : m_query(db), m_statement(statement) {
    m_query.setForwardOnly(true);
    m_prepared = m_query.prepare(statement);
    if (!m_prepared) fail(m_query.lastError(), "prepare");
}

bool SqlQuery::exec(QString *error) {
    m_columnCount = 0;
    if (m_prepared && m_query.exec()) {
        m_failed = false;
        return true;
    }
    if (m_prepared) fail(m_query.lastError(), "run");
    if (error) *error = m_error.text();
    return false;
}

void SqlQuery::fail(const QSqlError &error, const char *stage) {
    m_error = error;
    m_failed = true;
    qCWarning(lcSql).noquote() << "Statement failed to" << stage << ":" << error.text() << "|"
                               << m_statement.simplified();
}

int SqlQuery::columnIndex(const char *column) const {
    for (int i = 0; i < m_columnCount; ++i)
        if (m_columns[size_t(i)].first == column) return m_columns[size_t(i)].second;
    const int index = m_query.record().indexOf(QLatin1String(column));
    if (index < 0) qCWarning(lcSql).noquote() << "No column" << column << "in" << m_statement.simplified();
    if (m_columnCount < int(m_columns.size())) m_columns[size_t(m_columnCount++)] = {column, index};
    return index;
}

QVariant SqlQuery::value(const char *column) const {
    const int index = columnIndex(column);
    return index < 0 ? QVariant() : m_query.value(index);
}

QString SqlQuery::text(const char *column) const {
    const QString text = value(column).toString();
    // A stored '' comes back as a null QString, which later binds as NULL.
    return text.isNull() ? QString(QLatin1String("")) : text;
}

QVariant queryScalar(const QSqlDatabase &db, const QString &statement) {
    SqlQuery query(db, statement);
    if (!query.exec() || !query.next()) return {};
    return query.query().value(0);
}

bool execStatement(const QSqlDatabase &db, const QString &statement, QString *error) {
    SqlQuery query(db, statement);
    return query.exec(error);
}

} // namespace quellora
