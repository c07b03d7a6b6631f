// The anchor of the database benches: the same statement run through SQLite's own interface
// on the program's connection (the same file, page cache and pragmas), every column of every
// row read as text, as a reader that shows the rows would.
#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <sqlite3.h>

namespace quellora::bench {

inline sqlite3 *sqliteHandle(const QSqlDatabase &db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// How a raw run reads each value: as SQLite's UTF-8 text, or as what a Qt page must make of it
// before it can show it, the plain way: a text becomes a QString (decoded once from its UTF-8),
// a number a number.
enum class RawValues { Utf8, QtValues };

class RawStatement {
public:
    RawStatement(sqlite3 *db, const QString &sql) {
        const QByteArray text = sql.toUtf8();
        m_ok = db &&
               sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_statement, nullptr) == SQLITE_OK;
    }
    ~RawStatement() { sqlite3_finalize(m_statement); }
    RawStatement(const RawStatement &) = delete;
    RawStatement &operator=(const RawStatement &) = delete;

    bool ok() const { return m_ok; }
    // For a reader that takes a value out of the row itself.
    sqlite3_stmt *handle() const { return m_statement; }

    // Values by position (from 1) or by name (":name"); they stay bound from run to run.
    RawStatement &bind(int index, const QString &text) {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    RawStatement &bind(int index, qint64 value) {
        sqlite3_bind_int64(m_statement, index, value);
        return *this;
    }
    RawStatement &bind(int index, double value) {
        sqlite3_bind_double(m_statement, index, value);
        return *this;
    }
    template <typename T> RawStatement &bind(const char *name, const T &value) {
        return bind(sqlite3_bind_parameter_index(m_statement, name), value);
    }

    // Runs to the end, reading every column; the rows read, or -1 when the statement failed.
    int run(RawValues values = RawValues::Utf8) {
        if (!m_ok) return -1;
        int rows = 0;
        int code = SQLITE_ROW;
        const int columns = sqlite3_column_count(m_statement);
        while ((code = sqlite3_step(m_statement)) == SQLITE_ROW) {
            for (int column = 0; column < columns; ++column) {
                if (values == RawValues::Utf8)
                    sqlite3_column_text(m_statement, column);
                else
                    readQtValue(column);
            }
            ++rows;
        }
        sqlite3_reset(m_statement);
        return code == SQLITE_DONE ? rows : -1;
    }

    // Runs to the end, handing each row to visit, which reads the columns it wants; the rows
    // read, or -1 when the statement failed.
    template <typename Visit> int each(Visit &&visit) {
        if (!m_ok) return -1;
        int rows = 0;
        int code = SQLITE_ROW;
        while ((code = sqlite3_step(m_statement)) == SQLITE_ROW) {
            visit(m_statement);
            ++rows;
        }
        sqlite3_reset(m_statement);
        return code == SQLITE_DONE ? rows : -1;
    }

private:
    void readQtValue(int column) {
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER:
            m_numbers += double(sqlite3_column_int64(m_statement, column));
            break;
        case SQLITE_FLOAT:
            m_numbers += sqlite3_column_double(m_statement, column);
            break;
        case SQLITE_TEXT: {
            const QString text =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column)),
                                  sqlite3_column_bytes(m_statement, column));
            m_texts += text.size();
            break;
        }
        default:
            break;
        }
    }

    sqlite3_stmt *m_statement = nullptr;
    bool m_ok = false;
    // What was read, so that the reads are not optimised away.
    double m_numbers = 0.0;
    qsizetype m_texts = 0;
};

// The register statement as the learner store runs it, every balance summed in it (each amount
// held within bounds only when the ledger holds one beyond them); a bench adds its WHERE and
// ORDER BY.
inline QString registerStatement() {
    return QStringLiteral(
        "SELECT s.id, s.admission_no, s.full_name, s.gender, s.dob, s.nemis_upi, s.grade_level, s.stream, "
        "s.pathway, s.boarding_status, s.guardian_name, s.guardian_phone, s.guardian_email, s.status, "
        "CASE WHEN (SELECT EXISTS (SELECT 1 FROM fee_transactions WHERE amount > 1e13 OR amount < -1e13)) "
        "THEN (SELECT TOTAL(MIN(MAX(ROUND((CASE WHEN f.tx_type = 'INVOICE' THEN f.amount ELSE -f.amount "
        "END) * 100), -1e15), 1e15)) FROM fee_transactions f WHERE f.student_id = s.id) "
        "ELSE (SELECT TOTAL(ROUND((CASE WHEN f.tx_type = 'INVOICE' THEN f.amount ELSE -f.amount END) * "
        "100)) FROM fee_transactions f WHERE f.student_id = s.id) END AS balance_cents, "
        "COALESCE(s.enrollment_type, 'NEW_ADMISSION') AS enrollment_type, "
        "COALESCE(s.previous_school, '') AS previous_school, "
        "COALESCE(s.transfer_letter_no, '') AS transfer_letter_no, "
        "COALESCE(s.curriculum, 'Kenyan CBC (2-6-3-3-3)') AS curriculum, "
        "COALESCE(s.medical_conditions, '') AS medical_conditions, "
        "COALESCE(s.emergency_phone, '') AS emergency_phone, COALESCE(s.fee_locked, 0) AS fee_locked, "
        "COALESCE(NULLIF(s.curriculum_id, ''), 'kenyan_cbc') AS curriculum_id, "
        "COALESCE(s.transfer_notes, '') AS transfer_notes, COALESCE(s.blood_group, '') AS blood_group, "
        "COALESCE(s.allergies_notes, '') AS allergies_notes, "
        "COALESCE(s.admission_date, '') AS admission_date, COALESCE(s.birth_cert_no, '') AS birth_cert_no, "
        "COALESCE(s.knec_assessment_no, '') AS knec_assessment_no FROM students s WHERE 1=1");
}

// The reads a piece of the program's work runs on a connection, in its order, each with the
// values it bound written into it: recorded while the work runs once, so that an anchor running
// them bare reads exactly what the program reads, and changes when the program's reads change.
// Statements that write are left out, as are the trigger steps a statement runs.
inline QStringList recordedReads(const QSqlDatabase &db, const std::function<void()> &work) {
    sqlite3 *handle = sqliteHandle(db);
    QStringList reads;
    const auto note = [](unsigned type, void *context, void *statement, void *text) -> int {
        auto *run = static_cast<sqlite3_stmt *>(statement);
        if (type != SQLITE_TRACE_STMT || qstrncmp(static_cast<const char *>(text), "--", 2) == 0 ||
            !sqlite3_stmt_readonly(run))
            return 0;
        if (char *expanded = sqlite3_expanded_sql(run)) {
            static_cast<QStringList *>(context)->append(QString::fromUtf8(expanded));
            sqlite3_free(expanded);
        }
        return 0;
    };
    if (handle) sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, note, &reads);
    work();
    if (handle) sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    return reads;
}

// Statements run bare one after another, every value of every row made a Qt value, as the
// program must before it can use them.
class RawStatements {
public:
    RawStatements(sqlite3 *db, const QStringList &statements) {
        for (const QString &statement : statements)
            m_statements.push_back(std::make_unique<RawStatement>(db, statement));
    }

    bool ok() const {
        return !m_statements.empty() &&
               std::all_of(m_statements.begin(), m_statements.end(), [](const auto &s) { return s->ok(); });
    }
    std::size_t size() const { return m_statements.size(); }

    // The rows read, or -1 when a statement failed.
    int run() {
        int rows = 0;
        for (const auto &statement : m_statements) {
            const int read = statement->run(RawValues::QtValues);
            if (read < 0) return -1;
            rows += read;
        }
        return rows;
    }

private:
    std::vector<std::unique_ptr<RawStatement>> m_statements;
};

// Runs one statement that needs no values (a BEGIN, a COMMIT).
inline bool rawExec(sqlite3 *db, const char *sql) {
    return db && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A second connection to a school's file, read-only, set up as the program sets up its own with
// a page cache of cacheKiB.
class ReadOnlyConnection {
public:
    ReadOnlyConnection(const QString &path, int cacheKiB) {
        const QByteArray file = path.toUtf8();
        m_ok = sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
               rawExec(m_db, QStringLiteral("PRAGMA busy_timeout = 5000; PRAGMA temp_store = MEMORY; PRAGMA "
                                            "cache_size = -%1")
                                 .arg(cacheKiB)
                                 .toUtf8()
                                 .constData());
    }
    ~ReadOnlyConnection() { sqlite3_close(m_db); }
    ReadOnlyConnection(const ReadOnlyConnection &) = delete;
    ReadOnlyConnection &operator=(const ReadOnlyConnection &) = delete;

    bool ok() const { return m_ok; }
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
    bool m_ok = false;
};

} // namespace quellora::bench
