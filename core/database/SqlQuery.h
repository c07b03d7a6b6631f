#pragma once

#include "core/database/ChangeMark.h"
#include "core/database/EngineWords.h"
#include "core/database/Fetched.h"
#include "core/util/Money.h"

#include <QList>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quellora {

Q_DECLARE_LOGGING_CATEGORY(lcSql)

class StatementShelf;

// Whether an error is the database's own trouble (busy or locked past the timeout, full,
// read-only, unreadable, damaged) rather than a refusal of one row's values or the desk's
// refusal: isDatabaseFault of its engineTrouble.
bool isDatabaseFault(const QSqlError &error);

// Whether an error is a constraint's refusal of the values written (a unique number already
// held, a record referred to that is not there, a value a check refuses).
bool isConstraintClash(const QSqlError &error);

// The statements that fail on this thread while the watch stands, each with its trouble and the
// sentence it handed its caller, for a caller handed a writer's failure only as its text (the
// writers that answer through a QString*). The trouble comes from the statement's own failure,
// never from the catalogue of sentences: a text is a failure of the database only when a
// statement under the writer really failed and the writer handed that failure's sentence on (as
// it was, or within words of its own). A refusal in the writer's own words (a term it could not
// read, "so nothing was saved") has none, and nor has one that quotes an engine's sentence when
// no statement failed (a note a user typed). Watches nest, each noting what fails within it.
class FailureWatch {
public:
    FailureWatch();
    ~FailureWatch();
    FailureWatch(const FailureWatch &) = delete;
    FailureWatch &operator=(const FailureWatch &) = delete;

    // A writer's text with the trouble of the statement whose failure it hands on, if it does.
    Failure failure(const QString &text) const;

private:
    friend class SqlQuery;
    friend class TransactionGuard;
    static void note(EngineTrouble trouble, const QString &sentence);

    FailureWatch *m_outer = nullptr;
    // Each sentence once, with the trouble of the first statement that gave it.
    QList<std::pair<EngineTrouble, QString>> m_failed;
};

// One prepared statement: values bound by position or name, columns read by name, and every
// failure written to the "quellora.sql" log with its statement and the engine's own words, so a
// failed read is told apart from an empty one instead of passing for an empty register. Callers
// are handed the sentence a school can act on (engineSentence), never the engine's words, and ask
// the kind of a failure by its result code (databaseFault, clash). Bound values are never
// logged: some of them are secrets or personal details.
//
// It speaks to SQLite itself on the connection's own handle: texts are read once from UTF-8
// into a QString, with no QVariant per value on the way, and a statement is kept prepared on
// its connection when the query ends, so the next query with the same text skips the parse.
// Values, errors and types are what Qt's SQLite driver gives for the same statement; the
// connection's transactions (BEGIN through a query or QSqlDatabase::transaction()) enclose it.
class SqlQuery {
public:
    SqlQuery(const QSqlDatabase &db, const QString &statement);
    ~SqlQuery();
    SqlQuery(const SqlQuery &) = delete;
    SqlQuery &operator=(const SqlQuery &) = delete;

    // Positional "?" values, in order; reset after each exec so a statement prepared once can
    // run for every row of a loop. A value not given again keeps the one of the last run.
    SqlQuery &add(const QVariant &value) {
        if (m_nextValue < m_values.size())
            m_values[m_nextValue] = value;
        else
            m_values.append(value);
        ++m_nextValue;
        return *this;
    }
    // A ":name" value; a name the statement lacks is ignored, a name left unbound is NULL.
    SqlQuery &bind(const QString &placeholder, const QVariant &value);

    // False when the statement could not be prepared or run; error receives the failure's
    // sentence.
    bool exec(QString *error = nullptr);
    bool next();
    // True after a failed prepare or run, until the next successful run.
    bool failed() const { return m_failed; }
    // The failure with the sentence for its text and SQLite's result code kept.
    QSqlError lastError() const { return m_failed ? m_error : QSqlError(); }
    QString errorText() const { return m_failed ? m_error.text() : QString(); }
    bool databaseFault() const { return m_failed && isDatabaseFault(m_error); }
    bool clash() const { return m_failed && isConstraintClash(m_error); }
    // The kind of the last failure (meaningful only while failed()).
    EngineTrouble trouble() const { return engineTrouble(m_error); }
    // The last failure as its caller is told it, its trouble carried (no trouble while the query
    // has not failed).
    Failure failure() const { return m_failed ? Failure{m_error.text(), trouble()} : Failure{}; }
    // Whether the desk's admission refused the statement (see setDeskAdmission).
    bool signedOut() const { return m_failed && trouble() == EngineTrouble::SignedOut; }

    // Columns of the current row by their name in the statement (an alias counts, case aside).
    // value() gives INTEGER as qlonglong, REAL as double, TEXT as QString, BLOB as QByteArray
    // and NULL as an invalid QVariant. The typed readers read NULL as the empty text, 0 or zero
    // money; a name the statement lacks is a programming error, logged once and read as NULL.
    QVariant value(const char *column) const;
    QString text(const char *column) const;
    int integer(const char *column) const;
    qint64 int64(const char *column) const;
    double real(const char *column) const;
    bool flag(const char *column) const { return integer(column) != 0; }
    Money money(const char *column) const { return Money::fromDouble(real(column)); }
    // A column made by centsTotalSql, as money.
    Money centsTotal(const char *column) const;
    // Whether the column reads as text() would give it: a text compared where SQLite holds it,
    // so a reader that keeps what it read before makes no string for a value that has not changed.
    bool textEquals(const char *column, const QString &expected) const;

    // The rows the last successful run changed (-1 when it failed or has not run), and the row
    // it inserted (invalid when it inserted none, failed or has not run).
    int rowsAffected() const;
    QVariant lastInsertId() const;
    // Lets go of the current run (and the read lock it may hold); the bound values stay.
    void finish();

private:
    friend class StatementShelf;

    int columnIndex(const char *column) const;
    int columnType(int index) const;
    QVariant valueAt(int index) const;
    QString columnText(int index) const;
    template <typename Number> Number number(const char *column, Number (*fromValue)(const QVariant &)) const;
    bool bindValues();
    bool step();
    // Logs the engine's error and keeps the sentence in its place: the one given (the write
    // admission's refusal), or the one its result code chooses.
    void fail(const QSqlError &error, const char *stage, const QString &sentence = QString());
    QSqlError sqliteError(const QString &driverText, QSqlError::ErrorType type, int code) const;
    // Called by the shelf when the connection closes under a live query.
    void detach();

    sqlite3 *m_connection = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    StatementShelf *m_shelf = nullptr;
    // The shelf's list of the queries alive on its connection.
    SqlQuery *m_previousLive = nullptr;
    SqlQuery *m_nextLive = nullptr;

    QString m_statementText;
    QList<QVariant> m_values;
    // The UTF-8 of each text parameter, bound without a copy: SQLite reads it at every run
    // until the parameter is bound again or the bindings are cleared.
    std::vector<QByteArray> m_texts;
    qsizetype m_nextValue = 0;
    bool m_named = false;
    QSqlError m_error;
    bool m_prepared = false;
    bool m_failed = false;
    // A successful run since the last finish: rowsAffected and lastInsertId answer.
    bool m_active = false;
    // The run stepped onto its first row; next() hands it out before stepping again.
    bool m_rowWaiting = false;
    bool m_onRow = false;
    // Column names are string literals: their addresses identify them, so a row of a long
    // list costs a pointer comparison per column instead of a search of the record by name.
    mutable std::array<std::pair<const char *, int>, 48> m_columns{};
    mutable int m_columnCount = 0;
    mutable int m_lastColumn = 0;
    // Each column's last text, whether it was all ASCII, how many texts in a row differed from
    // the one before, and whether the column is taken to hold distinct values.
    struct LastText {
        QString text;
        bool ascii = false;
        int misses = 0;
        bool distinct = false;
    };
    mutable std::vector<LastText> m_lastTexts;
};

// Runs the statement and hands every row to use, in order: how many rows it handed out, or why
// the run failed or a step after some rows did (a value SQLite cannot compute, the database busy
// or damaged). The rows already handed out are then not the whole answer, and the caller must not
// take them for it. The failure is already logged.
template <typename Use> [[nodiscard]] Fetched<qsizetype> forEachRow(SqlQuery &query, Use use) {
    if (!query.exec()) return Fetched<qsizetype>::failed(query.failure());
    qsizetype rows = 0;
    for (; query.next(); ++rows)
        use(std::as_const(query));
    if (query.failed()) return Fetched<qsizetype>::failed(query.failure());
    return Fetched<qsizetype>::rows(rows);
}

// Runs the statement and turns every row into a record through read: the whole list, or the
// failure's sentence when the read failed at the start or part-way, never the rows before the
// failing one, which would pass for a shorter register.
template <typename Read>
Fetched<QList<std::invoke_result_t<Read, const SqlQuery &>>> fetchRows(SqlQuery &query, Read read) {
    using Rows = QList<std::invoke_result_t<Read, const SqlQuery &>>;
    Rows rows;
    const auto keep = [&](const SqlQuery &row) { rows.append(read(row)); };
    if (const Fetched<qsizetype> walked = forEachRow(query, keep); !walked.ok())
        return failedAs<Rows>(walked);
    return Fetched<Rows>::rows(std::move(rows));
}

// The frame of reading rows into a list already held: place(query, row) puts the row at that
// place in the list and says whether the list changed there. Rows held beyond the last read go.
// Whether the list changed, or why it could not be read: a failed read, at the start or
// part-way, empties the list, since the rows before the failing one would pass for a shorter
// register.
template <typename Record, typename Place>
[[nodiscard]] Fetched<bool> placeRowsInto(SqlQuery &query, QList<Record> *held, Place place) {
    qsizetype row = 0;
    bool changed = false;
    const auto keep = [&](const SqlQuery &q) { changed = place(q, row++) || changed; };
    if (const Fetched<qsizetype> walked = forEachRow(query, keep); !walked.ok()) {
        held->clear();
        return failedAs<bool>(walked);
    }
    if (row < held->size()) {
        held->resize(row);
        changed = true;
    }
    return Fetched<bool>::rows(changed);
}

// fetchRows into a list already held, as a register read again fills the list it shows: the
// list's storage is reused rather than grown anew row by row, and a row that reads as the one
// held (same(query, held)) keeps it, texts and all. Whether the list changed, or why it could not
// be read (the list then empty), as placeRowsInto.
template <typename Record, typename Read, typename Same>
[[nodiscard]] Fetched<bool> readRowsInto(SqlQuery &query, QList<Record> *held, Read read, Same same) {
    const auto place = [&](const SqlQuery &q, qsizetype row) {
        if (row >= held->size()) {
            held->append(read(q));
            return true;
        }
        if (same(q, std::as_const(*held)[row])) return false;
        (*held)[row] = read(q);
        return true;
    };
    return placeRowsInto(query, held, place);
}

// SQL adding up an amount expression (REAL, in the currency) as whole cents, which no stored
// figure can make fail: SUM over integers stops the whole statement at "integer overflow", so
// each amount is rounded to the cent and held within what the operations take (10^13), and the
// sum is TOTAL's, exact to the cent while it stays below 2^53 cents. Read with centsTotal.
QString centsTotalSql(const QString &amountExpression);
// One amount of that sum: the amount expression as whole cents, held within the same bound, so a
// figure settled row by row adds up to what centsTotalSql reads over the same rows.
QString boundedCentsSql(const QString &amountExpression);
// The rows on which that bound changes anything: an amount column beyond what the operations
// take, or holding no number. A ledger the program wrote has none, and an index made with this
// condition (see the schema) finds any in one look.
QString beyondCentsBoundSql(const QString &amountColumn);
// centsTotalSql without the bound, for a statement that has made sure no row lies beyond it:
// the same figure, without the bound's cost on every row summed.
QString unboundCentsTotalSql(const QString &amountExpression);
// Runs a one-row statement of centsTotalSql and reads the column as money, or why it could not:
// a total that could not be read is never taken for zero.
Fetched<Money> readCentsTotal(SqlQuery &query, const char *column);

// Runs a statement that needs no values (DDL, pragmas, clean-ups), logging a failure.
bool execStatement(const QSqlDatabase &db, const QString &statement, QString *error = nullptr);

// The desk's admission: asked on the connection's own thread before the statements that begin
// an action on it, which are every statement outside a transaction (reads as much as writes)
// and, inside a transaction, its first write. An answer that is not empty refuses the statement
// with that sentence (a failure of kind EngineTrouble::SignedOut, no database fault) and nothing
// of it runs; a transaction's BEGIN is asked but never refused itself, so the transaction's own
// checks speak first. The statements the admission runs itself are not asked. One admission per
// connection, gone when the connection's statements are released (it is closed); an empty
// function removes it. DatabaseManager::signInAtDesk sets it on the desk's connection.
void setDeskAdmission(const QSqlDatabase &db, std::function<QString()> admission);
// Asks the connection's admission now, outside any statement (the desk's timer, a page switch,
// an export); empty when it admits or there is none.
QString askDeskAdmission(const QSqlDatabase &db);
// The last refusal the connection's admission gave, until it is set again: a run of rows (an
// import) stops at its first row refused so rather than listing every row as skipped.
QString deskRefusalOn(const QSqlDatabase &db);

// The connection's change mark now (see ChangeMark): one pragma, no read of any table.
ChangeMark changeMarkOf(const QSqlDatabase &db);

// Finalises every statement kept prepared on the connection, and those of queries still alive
// on it (which then fail as on a closed database). SQLite refuses to close a connection that
// still has statements, so whoever closes a connection SqlQuery has run on calls this first.
void releaseStatements(const QSqlDatabase &db);

} // namespace quellora
