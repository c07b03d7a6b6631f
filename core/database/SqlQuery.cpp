#include "core/database/SqlQuery.h"

#include <QSqlDriver>
#include <QSqlRecord>

#include <sqlite3.h>

#include <cstring>
#include <limits>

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

namespace {

sqlite3 *sqliteConnection(const QSqlDatabase &db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// Whether UTF-8 bytes spell the text; only plain ASCII is compared, anything else counts as
// different (and is decoded again), which keeps the test a byte-to-character loop.
bool sameAsciiText(const char *utf8, int size, const QString &text) {
    if (text.size() != size) return false;
    const QChar *chars = text.constData();
    for (int i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte >= 0x80 || chars[i].unicode() != byte) return false;
    }
    return true;
}

// One empty text shared by every empty column of every row read.
const QString &emptyText() {
    static const QString empty(QLatin1String(""));
    return empty;
}

int bindStraight(sqlite3_stmt *statement, int index, const QVariant &value) {
    if (value.isNull()) return sqlite3_bind_null(statement, index);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // As the driver binds them: a value past the signed range keeps its digits as text.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max())) break;
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    default:
        break;
    }
    const QByteArray text = value.toString().toUtf8();
    return sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

} // namespace

// A statement prepared on SQLite itself, with the values to bind at the next run.
struct SqlQuery::Straight {
    ~Straight() { sqlite3_finalize(statement); }

    sqlite3 *connection = nullptr;
    sqlite3_stmt *statement = nullptr;
    QVariantList positional;
    // Where the next value by position goes: back to the first after every run, the values
    // staying bound until replaced, as through the driver.
    qsizetype nextPositional = 0;
    QList<std::pair<QByteArray, QVariant>> named;
    // The text last read from each column: a list repeats a column's value from row to row (a
    // status, a curriculum, a date), and a repeat shares that text instead of a copy of its own.
    QList<QString> lastTexts;
    // The run stepped onto its first row already; next() hands that one out first.
    bool firstRowWaiting = false;
    bool onRow = false;
};

SqlQuery::SqlQuery(const QSqlDatabase &db, const QString &statement, Rows rows)
    : m_query(db), m_statement(statement) {
    sqlite3 *connection = rows == Rows::Straight ? sqliteConnection(db) : nullptr;
    if (!connection) {
        m_query.setForwardOnly(true);
        m_prepared = m_query.prepare(statement);
        if (!m_prepared) fail(m_query.lastError(), "prepare");
        return;
    }
    m_straight = std::make_unique<Straight>();
    m_straight->connection = connection;
    const QByteArray text = statement.toUtf8();
    m_prepared = sqlite3_prepare_v2(connection, text.constData(), int(text.size()), &m_straight->statement,
                                    nullptr) == SQLITE_OK;
    if (!m_prepared) {
        fail(straightError("prepare"), "prepare");
        return;
    }
    m_straight->lastTexts.resize(sqlite3_column_count(m_straight->statement));
}

SqlQuery::~SqlQuery() = default;

SqlQuery &SqlQuery::add(const QVariant &value) {
    if (!m_straight) {
        m_query.addBindValue(value);
        return *this;
    }
    Straight &s = *m_straight;
    if (s.nextPositional < s.positional.size())
        s.positional[s.nextPositional] = value;
    else
        s.positional.append(value);
    ++s.nextPositional;
    return *this;
}

SqlQuery &SqlQuery::bind(const QString &placeholder, const QVariant &value) {
    if (!m_straight) {
        m_query.bindValue(placeholder, value);
        return *this;
    }
    const QByteArray name = placeholder.toUtf8();
    for (auto &[bound, held] : m_straight->named) {
        if (bound == name) {
            held = value;
            return *this;
        }
    }
    m_straight->named.append({name, value});
    return *this;
}

QSqlError SqlQuery::straightError(const char *stage) const {
    sqlite3 *connection = m_straight->connection;
    return QSqlError(QString::fromLatin1(stage), QString::fromUtf8(sqlite3_errmsg(connection)),
                     QSqlError::StatementError, QString::number(sqlite3_extended_errcode(connection)));
}

bool SqlQuery::execStraight(QString *error) {
    Straight &s = *m_straight;
    s.firstRowWaiting = s.onRow = false;
    sqlite3_reset(s.statement);
    sqlite3_clear_bindings(s.statement);
    int code = SQLITE_OK;
    for (qsizetype i = 0; i < s.positional.size() && code == SQLITE_OK; ++i)
        code = bindStraight(s.statement, int(i + 1), s.positional.at(i));
    for (const auto &[name, value] : std::as_const(s.named)) {
        if (code != SQLITE_OK) break;
        const int index = sqlite3_bind_parameter_index(s.statement, name.constData());
        if (index > 0) code = bindStraight(s.statement, index, value);
    }
    s.nextPositional = 0;
    if (code == SQLITE_OK) code = sqlite3_step(s.statement);
    if (code == SQLITE_ROW || code == SQLITE_DONE) {
        s.firstRowWaiting = code == SQLITE_ROW;
        m_failed = false;
        return true;
    }
    fail(straightError("run"), "run");
    sqlite3_reset(s.statement);
    if (error) *error = m_error.text();
    return false;
}

bool SqlQuery::next() {
    if (!m_straight) return m_query.next();
    Straight &s = *m_straight;
    if (s.firstRowWaiting) {
        s.firstRowWaiting = false;
        s.onRow = true;
        return true;
    }
    if (!s.onRow) return false;
    const int code = sqlite3_step(s.statement);
    s.onRow = code == SQLITE_ROW;
    if (!s.onRow) {
        if (code != SQLITE_DONE) fail(straightError("fetch"), "fetch");
        // Finished, the statement holds no read of the database open.
        sqlite3_reset(s.statement);
    }
    return s.onRow;
}

int SqlQuery::rowsAffected() const {
    return m_straight ? sqlite3_changes(m_straight->connection) : m_query.numRowsAffected();
}

QVariant SqlQuery::lastInsertId() const {
    return m_straight ? QVariant(qint64(sqlite3_last_insert_rowid(m_straight->connection)))
                      : m_query.lastInsertId();
}

void SqlQuery::finish() {
    if (!m_straight) {
        m_query.finish();
        return;
    }
    m_straight->firstRowWaiting = m_straight->onRow = false;
    sqlite3_reset(m_straight->statement);
}

bool SqlQuery::exec(QString *error) {
    m_columnCount = 0;
    if (m_straight && m_prepared) return execStraight(error);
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
    // A reader takes the columns of every row in the same order: the one after the last asked
    // is tried first, so a row of thirty columns does not cost thirty searches of the list.
    if (m_columnCount > 0) {
        const int after = m_lastColumn + 1 < m_columnCount ? m_lastColumn + 1 : 0;
        if (m_columns[size_t(after)].first == column) {
            m_lastColumn = after;
            return m_columns[size_t(after)].second;
        }
    }
    for (int i = 0; i < m_columnCount; ++i) {
        if (m_columns[size_t(i)].first == column) {
            m_lastColumn = i;
            return m_columns[size_t(i)].second;
        }
    }
    int index = -1;
    if (m_straight) {
        const int count = sqlite3_column_count(m_straight->statement);
        for (int i = 0; i < count && index < 0; ++i)
            if (qstricmp(sqlite3_column_name(m_straight->statement, i), column) == 0) index = i;
    } else {
        index = m_query.record().indexOf(QLatin1String(column));
    }
    if (index < 0) qCWarning(lcSql).noquote() << "No column" << column << "in" << m_statement.simplified();
    if (m_columnCount < int(m_columns.size())) {
        m_lastColumn = m_columnCount;
        m_columns[size_t(m_columnCount++)] = {column, index};
    }
    return index;
}

QVariant SqlQuery::value(const char *column) const {
    const int index = columnIndex(column);
    if (index < 0) return QVariant();
    if (!m_straight) return m_query.value(index);
    if (!m_straight->onRow) return QVariant();
    sqlite3_stmt *statement = m_straight->statement;
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(statement, index));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, index);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, index)),
                                 sqlite3_column_bytes(statement, index));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, index)),
                          sqlite3_column_bytes(statement, index));
    default:
        return QVariant();
    }
}

QString SqlQuery::text(const char *column) const {
    if (m_straight && m_straight->onRow) {
        const int index = columnIndex(column);
        sqlite3_stmt *statement = m_straight->statement;
        if (index >= 0 && sqlite3_column_type(statement, index) == SQLITE_TEXT) {
            const auto *utf8 = reinterpret_cast<const char *>(sqlite3_column_text(statement, index));
            const int size = sqlite3_column_bytes(statement, index);
            if (size == 0) return emptyText();
            QString &last = m_straight->lastTexts[index];
            if (!sameAsciiText(utf8, size, last)) last = QString::fromUtf8(utf8, size);
            return last;
        }
    }
    const QString text = value(column).toString();
    // A stored '' comes back as a null QString, which later binds as NULL.
    return text.isNull() ? emptyText() : text;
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
