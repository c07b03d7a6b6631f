#include "core/database/SqlQuery.h"

#include "core/database/EngineWords.h"
#include "core/database/SqliteHandle.h"
#include "core/util/Amounts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace quellora {

Q_LOGGING_CATEGORY(lcSql, "quellora.sql")

bool isDatabaseFault(const QSqlError &error) {
    // The driver files most run-time errors under ConnectionError, so only SQLite's own result
    // code tells the database's trouble from a refused row.
    return isDatabaseFault(engineTrouble(error));
}

bool isConstraintClash(const QSqlError &error) {
    return engineTrouble(error) == EngineTrouble::Clash;
}

namespace {

// How deep the calling thread is inside a desk admission's ask.
thread_local int t_admissionDepth = 0;

// The innermost failure watch standing on the calling thread.
thread_local FailureWatch *t_watch = nullptr;

} // namespace

FailureWatch::FailureWatch() : m_outer(t_watch) {
    t_watch = this;
}

FailureWatch::~FailureWatch() {
    t_watch = m_outer;
}

void FailureWatch::note(EngineTrouble trouble, const QString &sentence) {
    if (sentence.isEmpty()) return;
    for (FailureWatch *watch = t_watch; watch; watch = watch->m_outer) {
        const bool known = std::any_of(watch->m_failed.cbegin(), watch->m_failed.cend(),
                                       [&sentence](const auto &failed) { return failed.second == sentence; });
        if (!known) watch->m_failed.append({trouble, sentence});
    }
}

Failure FailureWatch::failure(const QString &text) const {
    for (const auto &[trouble, sentence] : m_failed)
        if (text.contains(sentence)) return {text, trouble};
    return {text, std::nullopt};
}

bool insideDeskAdmission() {
    return t_admissionDepth > 0;
}

// The desk's admission on one connection: asked before the statements that begin an action,
// which are every statement outside a transaction (a read as much as a write) and, inside one,
// its first write. Its answer, when not empty, refuses the statement with that sentence and
// nothing of it runs. Kept apart from the statements the shelf keeps: it decides whether a
// statement runs, the shelf only how cheaply.
class DeskAdmission {
public:
    void set(std::function<QString()> admission) {
        m_ask = std::move(admission);
        m_admitted = false;
        m_refusal.clear();
    }

    // The refusal of a statement that is about to run, or empty. A transaction is asked at its
    // BEGIN (or a SAVEPOINT that opens one) and, once, at its first write: the connection is
    // outside every transaction whenever one begins.
    QString admit(sqlite3 *connection, sqlite3_stmt *statement) {
        if (!m_ask || m_asking) return {};
        const bool outside = sqlite3_get_autocommit(connection) != 0;
        if (outside) m_admitted = false;
        // Inside a transaction its reads and its control (COMMIT, ROLLBACK) run as they are: the
        // transaction was asked when it began, and a rollback is never refused.
        if (m_admitted || (!outside && sqlite3_stmt_readonly(statement))) return {};
        // A pragma sets up the connection (the bulk writer's checkpoints) or reads its state; it
        // neither reads nor writes the school's records, and one left undone would outlast the
        // session.
        const char *sql = sqlite3_sql(statement);
        if (qstrnicmp(sql, "PRAGMA", 6) == 0) return {};
        const QString refusal = ask();
        // A transaction's BEGIN is never refused itself, so the transaction's own checks speak
        // first; admitted, it admits the statements it encloses; refused, its first write is.
        const bool begins =
            outside && (qstrnicmp(sql, "BEGIN", 5) == 0 || qstrnicmp(sql, "SAVEPOINT", 9) == 0);
        m_admitted = !outside && refusal.isEmpty();
        if (begins) {
            m_admitted = refusal.isEmpty();
            return {};
        }
        return refusal;
    }

    // Asked now, outside any statement: the desk's timer and page switches.
    QString askNow() { return m_ask && !m_asking ? ask() : QString(); }

    // The last refusal, until the admission is set again: whether the desk's statements are
    // being refused, for a run of rows that must stop at the first.
    const QString &refusal() const { return m_refusal; }

private:
    QString ask() {
        m_asking = true;
        ++t_admissionDepth;
        // A copy: the admission may replace itself while it runs.
        const std::function<QString()> admission = m_ask;
        QString refusal = admission();
        --t_admissionDepth;
        m_asking = false;
        if (!refusal.isEmpty()) m_refusal = refusal;
        return refusal;
    }

    std::function<QString()> m_ask;
    QString m_refusal;
    bool m_admitted = false;
    bool m_asking = false;
};

// The statements of one connection that no query is using, kept prepared for the next query
// with the same text, and the queries alive on it, which must let go of their statements
// before the connection can close (SQLite refuses to close a connection with statements
// left, and Qt's driver then leaves it open for good). Used only by the connection's thread.
class StatementShelf {
public:
    StatementShelf() : m_thread(QThread::currentThread()) {}
    StatementShelf(const StatementShelf &) = delete;
    StatementShelf &operator=(const StatementShelf &) = delete;

    QThread *thread() const { return m_thread; }

    sqlite3_stmt *take(const QString &text) {
        const auto kept = m_idle.find(text);
        if (kept == m_idle.end()) return nullptr;
        sqlite3_stmt *statement = kept->statement;
        m_idle.erase(kept);
        return statement;
    }

    // Keeps a statement a query is done with; the one used longest ago goes when the shelf is
    // full, so statements built from changing texts cannot pile up.
    void put(const QString &text, sqlite3_stmt *statement) {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (m_idle.contains(text)) {
            sqlite3_finalize(statement);
            return;
        }
        if (m_idle.size() >= kKept) {
            auto oldest = m_idle.begin();
            for (auto entry = m_idle.begin(); entry != m_idle.end(); ++entry)
                if (entry->lastUse < oldest->lastUse) oldest = entry;
            sqlite3_finalize(oldest->statement);
            m_idle.erase(oldest);
        }
        m_idle.insert(text, {statement, ++m_clock});
    }

    void enter(SqlQuery *query) {
        query->m_nextLive = m_live;
        if (m_live) m_live->m_previousLive = query;
        m_live = query;
    }

    void leave(SqlQuery *query) {
        if (query->m_previousLive)
            query->m_previousLive->m_nextLive = query->m_nextLive;
        else
            m_live = query->m_nextLive;
        if (query->m_nextLive) query->m_nextLive->m_previousLive = query->m_previousLive;
        query->m_previousLive = query->m_nextLive = nullptr;
    }

    DeskAdmission &admission() { return m_admission; }

    void release() {
        m_admission.set(nullptr);
        for (const Idle &idle : std::as_const(m_idle))
            sqlite3_finalize(idle.statement);
        m_idle.clear();
        while (m_live)
            m_live->detach();
    }

private:
    // Enough for every statement a page and its dialogs run in turn, a few hundred kilobytes.
    static constexpr qsizetype kKept = 128;

    struct Idle {
        sqlite3_stmt *statement = nullptr;
        quint64 lastUse = 0;
    };

    QThread *m_thread = nullptr;
    DeskAdmission m_admission;
    QHash<QString, Idle> m_idle;
    quint64 m_clock = 0;
    SqlQuery *m_live = nullptr;
};

namespace {

// The shelves by connection. Never destroyed: a connection still open when the program ends
// keeps its statements reachable until the end rather than leaked.
struct ShelfRegistry {
    QMutex mutex;
    QHash<sqlite3 *, StatementShelf *> shelves;
};

ShelfRegistry &registry() {
    static auto *shelves = new ShelfRegistry;
    return *shelves;
}

void releaseShelf(StatementShelf *shelf) {
    shelf->release();
    delete shelf;
}

// When the application object goes, the connections of its thread let go of their statements,
// so that Qt's driver can still close them cleanly (and fold the write-ahead log) at the end.
void releaseApplicationThreadShelves() {
    QList<StatementShelf *> released;
    {
        ShelfRegistry &shelves = registry();
        QMutexLocker lock(&shelves.mutex);
        for (auto entry = shelves.shelves.begin(); entry != shelves.shelves.end();) {
            if (entry.value()->thread() == QThread::currentThread()) {
                released.append(entry.value());
                entry = shelves.shelves.erase(entry);
            } else {
                ++entry;
            }
        }
    }
    for (StatementShelf *shelf : std::as_const(released))
        releaseShelf(shelf);
}

StatementShelf *shelfFor(sqlite3 *connection) {
    static std::atomic_bool postRoutineAdded = false;
    ShelfRegistry &shelves = registry();
    QMutexLocker lock(&shelves.mutex);
    StatementShelf *&shelf = shelves.shelves[connection];
    if (!shelf) {
        shelf = new StatementShelf;
        if (QCoreApplication::instance() && !postRoutineAdded.exchange(true))
            qAddPostRoutine(releaseApplicationThreadShelves);
    }
    return shelf;
}

// Whether a bound value stands for NULL, as Qt's driver decides it: no value at all, or a null
// text, bytes, date or time.
bool isNullValue(const QVariant &value) {
    if (value.isNull()) return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString *>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(value.constData())->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate *>(value.constData())->isNull();
    case QMetaType::QTime:
        return static_cast<const QTime *>(value.constData())->isNull();
    case QMetaType::QDateTime:
        return static_cast<const QDateTime *>(value.constData())->isNull();
    case QMetaType::QUuid:
        return static_cast<const QUuid *>(value.constData())->isNull();
    default:
        return false;
    }
}

// The text as UTF-8 in the parameter's own buffer, which keeps its room from run to run: an
// import binds dozens of texts for each of thousands of rows, and a fresh array for each, copied
// again by SQLite, cost nearly as much as the row's insert. ASCII (nearly every name and code)
// is copied as it stands; anything else takes QString's own conversion, so the bytes stored
// never change.
int bindText(sqlite3_stmt *statement, int index, const QString &text, QByteArray &buffer) {
    if (text.isEmpty()) return sqlite3_bind_text(statement, index, "", 0, SQLITE_STATIC);
    buffer.resize(text.size());
    char *out = buffer.data();
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            buffer = text.toUtf8();
            break;
        }
        *out++ = char(c.unicode());
    }
    // The buffer outlives the binding: it is only rewritten just before this parameter is bound
    // again, and the query clears its bindings before it lets go of its statement.
    return sqlite3_bind_text(statement, index, buffer.constData(), int(buffer.size()), SQLITE_STATIC);
}

// Binds a value as Qt's driver stores it: whole numbers and booleans as integers, doubles as
// reals, bytes as a blob, times and date-times as ISO text with milliseconds, and anything else
// as its text.
int bindValue(sqlite3_stmt *statement, int index, const QVariant &value, QByteArray &buffer) {
    if (isNullValue(value)) return sqlite3_bind_null(statement, index);
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        const auto *bytes = static_cast<const QByteArray *>(value.constData());
        return sqlite3_bind_blob(statement, index, bytes->constData(), int(bytes->size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(statement, index, value.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::QDateTime:
        return bindText(statement, index, value.toDateTime().toString(Qt::ISODateWithMs), buffer);
    case QMetaType::QTime:
        return bindText(statement, index, value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")), buffer);
    case QMetaType::QString:
        return bindText(statement, index, *static_cast<const QString *>(value.constData()), buffer);
    default:
        return bindText(statement, index, value.toString(), buffer);
    }
}

// A stored '' reads as an empty text that is not null, as through Qt's driver: a null QString
// would bind as NULL when written back.
QString emptyText() {
    return QString(QLatin1String(""));
}

// A column's name as the statement gives it, double quotes aside, against a name a reader
// asks for; letters compare without regard to case, as QSqlRecord::indexOf compares them.
bool sameColumnName(const char *statementName, const char *wanted) {
    if (!statementName) return false;
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    const auto *name = reinterpret_cast<const unsigned char *>(statementName);
    const auto *asked = reinterpret_cast<const unsigned char *>(wanted);
    while (true) {
        while (*name == '"')
            ++name;
        if (!*name || !*asked) return !*name && !*asked;
        if (lower(*name) != lower(*asked)) return false;
        ++name;
        ++asked;
    }
}

bool onlySpaceLeft(const char *tail) {
    for (; tail && *tail; ++tail)
        if (!QChar::isSpace(uchar(*tail))) return false;
    return true;
}

} // namespace

SqlQuery::SqlQuery(const QSqlDatabase &db, const QString &statement)
    : m_connection(sqliteConnection(db)), m_statementText(statement) {
    if (!m_connection) {
        fail(QSqlError(QStringLiteral("Unable to execute statement"), QStringLiteral("database not open"),
                       QSqlError::ConnectionError),
             "prepare");
        return;
    }
    m_shelf = shelfFor(m_connection);
    m_statement = m_shelf->take(statement);
    if (!m_statement) {
        const QByteArray utf8 = statement.toUtf8();
        const char *tail = nullptr;
        const int code = sqlite3_prepare_v3(m_connection, utf8.constData(), int(utf8.size()) + 1,
                                            SQLITE_PREPARE_PERSISTENT, &m_statement, &tail);
        if (code != SQLITE_OK) {
            m_statement = nullptr;
            m_shelf = nullptr;
            fail(sqliteError(QStringLiteral("Unable to execute statement"), QSqlError::StatementError, code),
                 "prepare");
            return;
        }
        if (!onlySpaceLeft(tail)) {
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
            m_shelf = nullptr;
            fail(sqliteError(QStringLiteral("Unable to execute multiple statements at a time"),
                             QSqlError::StatementError, SQLITE_MISUSE),
                 "prepare");
            return;
        }
    }
    m_shelf->enter(this);
    m_prepared = true;
}

SqlQuery::~SqlQuery() {
    if (!m_shelf) return;
    m_shelf->leave(this);
    // A statement of nothing but comments has no statement to keep.
    if (m_statement) m_shelf->put(m_statementText, m_statement);
}

void SqlQuery::detach() {
    m_shelf->leave(this);
    if (m_statement) sqlite3_finalize(m_statement);
    m_statement = nullptr;
    m_connection = nullptr;
    m_shelf = nullptr;
    m_rowWaiting = m_onRow = m_active = false;
}

SqlQuery &SqlQuery::bind(const QString &placeholder, const QVariant &value) {
    m_named = true;
    if (!m_statement) return *this;
    const int index = sqlite3_bind_parameter_index(m_statement, placeholder.toUtf8().constData());
    if (index <= 0) return *this;
    while (m_values.size() < index)
        m_values.append(QVariant());
    m_values[index - 1] = value;
    return *this;
}

QSqlError SqlQuery::sqliteError(const QString &driverText, QSqlError::ErrorType type, int code) const {
    return QSqlError(driverText, QString::fromUtf8(sqlite3_errmsg(m_connection)), type,
                     QString::number(code));
}

bool SqlQuery::bindValues() {
    const int parameters = sqlite3_bind_parameter_count(m_statement);
    // Named values leave the names not given NULL; positional ones must cover every "?".
    if (m_values.size() > parameters || (!m_named && m_values.size() < parameters)) {
        fail(QSqlError(QStringLiteral("Parameter count mismatch"), QString(), QSqlError::StatementError),
             "run");
        return false;
    }
    if (m_texts.size() < size_t(parameters)) m_texts.resize(size_t(parameters));
    for (int index = 0; index < parameters; ++index) {
        const int code = index < m_values.size()
                             ? bindValue(m_statement, index + 1, m_values.at(index), m_texts[size_t(index)])
                             : sqlite3_bind_null(m_statement, index + 1);
        if (code != SQLITE_OK) {
            fail(sqliteError(QStringLiteral("Unable to bind parameters"), QSqlError::StatementError, code),
                 "run");
            return false;
        }
    }
    return true;
}

bool SqlQuery::step() {
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW) return true;
    // At the end the statement is reset at once, so it holds no read lock while it waits.
    if (code == SQLITE_DONE) {
        sqlite3_reset(m_statement);
        return false;
    }
    const QSqlError error =
        sqliteError(QStringLiteral("Unable to fetch row"), QSqlError::ConnectionError, code);
    sqlite3_reset(m_statement);
    fail(error, "run");
    return false;
}

bool SqlQuery::exec(QString *error) {
    m_columnCount = 0;
    m_rowWaiting = m_onRow = m_active = false;
    bool done = false;
    if (!m_prepared) {
        // The prepare's failure is already logged and stays the error.
    } else if (!m_connection) {
        fail(QSqlError(QStringLiteral("Unable to fetch row"), QStringLiteral("database not open"),
                       QSqlError::ConnectionError),
             "run");
    } else if (!m_statement) {
        fail(QSqlError(QStringLiteral("Unable to fetch row"), QStringLiteral("No query"),
                       QSqlError::ConnectionError),
             "run");
    } else {
        sqlite3_reset(m_statement);
        if (const QString refusal = m_shelf->admission().admit(m_connection, m_statement);
            !refusal.isEmpty()) {
            fail(deskRefusalError(refusal), "run", refusal);
        } else if (bindValues()) {
            m_failed = false;
            m_rowWaiting = step();
            done = !m_failed;
        }
    }
    m_nextValue = 0;
    m_active = done;
    if (!done && error) *error = m_error.text();
    return done;
}

bool SqlQuery::next() {
    if (m_rowWaiting) {
        m_rowWaiting = false;
        m_onRow = true;
        return true;
    }
    if (!m_onRow) return false;
    m_onRow = step();
    return m_onRow;
}

void SqlQuery::finish() {
    if (m_statement) sqlite3_reset(m_statement);
    m_rowWaiting = m_onRow = m_active = false;
}

int SqlQuery::rowsAffected() const {
    return m_active ? sqlite3_changes(m_connection) : -1;
}

QVariant SqlQuery::lastInsertId() const {
    if (!m_active) return {};
    const qint64 id = sqlite3_last_insert_rowid(m_connection);
    return id ? QVariant(qlonglong(id)) : QVariant();
}

void SqlQuery::fail(const QSqlError &error, const char *stage, const QString &sentence) {
    m_error = QSqlError(QString(), sentence.isEmpty() ? engineSentence(error) : sentence, error.type(),
                        error.nativeErrorCode());
    m_failed = true;
    FailureWatch::note(trouble(), m_error.text());
    qCWarning(lcSql).noquote() << "Statement failed to" << stage << ":" << error.text() << "|"
                               << m_statementText.simplified();
}

int SqlQuery::columnIndex(const char *column) const {
    // Readers ask for the columns in the same order on every row, so the search starts after
    // the one asked last.
    for (int n = 0; n < m_columnCount; ++n) {
        const int i = (m_lastColumn + 1 + n) % m_columnCount;
        if (m_columns[size_t(i)].first == column) {
            m_lastColumn = i;
            return m_columns[size_t(i)].second;
        }
    }
    int index = -1;
    const int columns = m_statement ? sqlite3_column_count(m_statement) : 0;
    for (int i = 0; i < columns && index < 0; ++i)
        if (sameColumnName(sqlite3_column_name(m_statement, i), column)) index = i;
    if (index < 0)
        qCWarning(lcSql).noquote() << "No column" << column << "in" << m_statementText.simplified();
    if (m_columnCount < int(m_columns.size())) {
        m_lastColumn = m_columnCount;
        m_columns[size_t(m_columnCount++)] = {column, index};
    }
    return index;
}

// The column's storage class on the current row; NULL off a row or for a name not found.
int SqlQuery::columnType(int index) const {
    return index >= 0 && m_onRow ? sqlite3_column_type(m_statement, index) : SQLITE_NULL;
}

// How many new texts in a row make a column one of distinct values.
constexpr int kDistinctAfter = 16;

// A text the column held on the row before (a status, a grade, a date) is handed out again
// rather than decoded into a new string: a register's repeats then share one string, and most
// of a long read's allocations go.
QString SqlQuery::columnText(int index) const {
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, index));
    const int size = sqlite3_column_bytes(m_statement, index);
    if (size <= 0) return emptyText();
    if (m_lastTexts.size() <= size_t(index)) m_lastTexts.resize(size_t(sqlite3_column_count(m_statement)));
    LastText &last = m_lastTexts[size_t(index)];
    if (last.distinct) return QString::fromUtf8(text, size);
    // Compared as Latin-1 only when the last text was all ASCII: its characters then stand for
    // its bytes one for one, and no byte of a longer UTF-8 character can match one of them.
    if (last.ascii && last.text.size() == size && last.text == QLatin1StringView(text, size)) {
        last.misses = 0;
        return last.text;
    }
    last.text = QString::fromUtf8(text, size);
    last.ascii = last.text.size() == size;
    // A column of names or codes repeats nothing: it stops being compared.
    if (++last.misses >= kDistinctAfter) {
        last.distinct = true;
        return std::exchange(last.text, QString());
    }
    return last.text;
}

QVariant SqlQuery::valueAt(int index) const {
    switch (columnType(index)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_statement, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_statement, index));
    case SQLITE_TEXT:
        return QVariant(columnText(index));
    case SQLITE_BLOB: {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_statement, index));
        return QVariant(QByteArray(bytes, sqlite3_column_bytes(m_statement, index)));
    }
    default:
        return {};
    }
}

QVariant SqlQuery::value(const char *column) const {
    return valueAt(columnIndex(column));
}

QString SqlQuery::text(const char *column) const {
    const int index = columnIndex(column);
    switch (columnType(index)) {
    case SQLITE_TEXT:
        return columnText(index);
    case SQLITE_NULL:
        return emptyText();
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(m_statement, index));
    default: {
        const QString text = valueAt(index).toString();
        return text.isNull() ? emptyText() : text;
    }
    }
}

bool SqlQuery::textEquals(const char *column, const QString &expected) const {
    const int index = columnIndex(column);
    if (columnType(index) != SQLITE_TEXT) return text(column) == expected;
    const auto *stored = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, index));
    return QAnyStringView::equal(QUtf8StringView(stored, sqlite3_column_bytes(m_statement, index)), expected);
}

// Whole numbers, the bulk of what a register reads, and a REAL read as a real (every amount of
// a payroll or a ledger) go straight from SQLite; anything else converts as QVariant converts
// it (a REAL rounds to the nearest whole number, a text parses).
template <typename Number>
Number SqlQuery::number(const char *column, Number (*fromValue)(const QVariant &)) const {
    const int index = columnIndex(column);
    switch (columnType(index)) {
    case SQLITE_INTEGER:
        return Number(sqlite3_column_int64(m_statement, index));
    case SQLITE_NULL:
        return Number();
    case SQLITE_FLOAT:
        if constexpr (std::is_floating_point_v<Number>)
            return Number(sqlite3_column_double(m_statement, index));
        return fromValue(valueAt(index));
    default:
        return fromValue(valueAt(index));
    }
}

qint64 SqlQuery::int64(const char *column) const {
    return number<qint64>(column, [](const QVariant &value) { return qint64(value.toLongLong()); });
}

int SqlQuery::integer(const char *column) const {
    return number<int>(column, [](const QVariant &value) { return value.toInt(); });
}

double SqlQuery::real(const char *column) const {
    return number<double>(column, [](const QVariant &value) { return value.toDouble(); });
}

Money SqlQuery::centsTotal(const char *column) const {
    const double cents = real(column);
    if (!std::isfinite(cents)) return {};
    constexpr double limit = 9.0e18;
    return Money::fromCents(qint64(std::llround(std::clamp(cents, -limit, limit))));
}

QString centsTotalSql(const QString &amountExpression) {
    return QStringLiteral("TOTAL(%1)").arg(boundedCentsSql(amountExpression));
}

QString boundedCentsSql(const QString &amountExpression) {
    return QStringLiteral("MIN(MAX(ROUND((%1) * 100), -%2), %2)")
        .arg(amountExpression, amountCeilingCentsSql());
}

QString beyondCentsBoundSql(const QString &amountColumn) {
    // Text and blobs sort above every number, so the first half holds them too.
    return QStringLiteral("%1 > %2 OR %1 < -%2").arg(amountColumn, amountCeilingSql());
}

QString unboundCentsTotalSql(const QString &amountExpression) {
    return QStringLiteral("TOTAL(ROUND((%1) * 100))").arg(amountExpression);
}

Fetched<Money> readCentsTotal(SqlQuery &query, const char *column) {
    if (!query.exec()) return Fetched<Money>::failed(query.failure());
    if (!query.next())
        return query.failed() ? Fetched<Money>::failed(query.failure())
                              : Fetched<Money>::failed(QStringLiteral("The total could not be read."));
    return Fetched<Money>::rows(query.centsTotal(column));
}

bool execStatement(const QSqlDatabase &db, const QString &statement, QString *error) {
    SqlQuery query(db, statement);
    return query.exec(error);
}

void setDeskAdmission(const QSqlDatabase &db, std::function<QString()> admission) {
    sqlite3 *connection = sqliteConnection(db);
    if (connection) shelfFor(connection)->admission().set(std::move(admission));
}

QString askDeskAdmission(const QSqlDatabase &db) {
    sqlite3 *connection = sqliteConnection(db);
    return connection ? shelfFor(connection)->admission().askNow() : QString();
}

QString deskRefusalOn(const QSqlDatabase &db) {
    sqlite3 *connection = sqliteConnection(db);
    return connection ? shelfFor(connection)->admission().refusal() : QString();
}

ChangeMark changeMarkOf(const QSqlDatabase &db) {
    ChangeMark mark;
    sqlite3 *connection = sqliteConnection(db);
    if (!connection) return mark;
    // Moves when another connection (another desk, the portal's thread) commits; this
    // connection's own changes are counted apart.
    SqlQuery version(db, QStringLiteral("PRAGMA data_version"));
    if (version.exec() && version.next()) mark.fileVersion = version.int64("data_version");
    mark.ownChanges = sqlite3_total_changes64(connection);
    return mark;
}

void releaseStatements(const QSqlDatabase &db) {
    sqlite3 *connection = sqliteConnection(db);
    if (!connection) return;
    StatementShelf *shelf = nullptr;
    {
        ShelfRegistry &shelves = registry();
        QMutexLocker lock(&shelves.mutex);
        shelf = shelves.shelves.take(connection);
    }
    if (shelf) releaseShelf(shelf);
}

} // namespace quellora
