#include "core/database/SqliteHandle.h"

#include "core/database/SqlQuery.h"
#include "core/util/Csv.h"

#include <QSqlDriver>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace quellora {

namespace {

bool isAscii(const unsigned char *text, int size) {
    for (int i = 0; i < size; ++i)
        if (text[i] >= 0x80) return false;
    return true;
}

unsigned char asciiLower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// An empty needle is found at the first position, even in an empty text; a needle longer than the
// text never enters the loop and is not found.
bool asciiContains(const unsigned char *haystack, int size, const unsigned char *needle, int needleSize) {
    for (int start = 0; start + needleSize <= size; ++start) {
        int i = 0;
        while (i < needleSize && asciiLower(haystack[start + i]) == asciiLower(needle[i]))
            ++i;
        if (i == needleSize) return true;
    }
    return false;
}

QString textOf(sqlite3_value *value) {
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value)),
                             sqlite3_value_bytes(value));
}

// A search runs over every mark of a school: texts that are ASCII on both sides (nearly all of
// them) are compared byte by byte, where ASCII folding is all the folding there is; any other
// text goes through QString, whose folding the page's search has always used.
void containsFunction(sqlite3_context *context, int argc, sqlite3_value **argv) {
    const auto *needle = sqlite3_value_text(argv[0]);
    const int needleSize = sqlite3_value_bytes(argv[0]);
    // A NULL needle matches nothing, unlike an empty one, which matches the first field that is
    // not NULL.
    if (!needle) {
        sqlite3_result_int(context, 0);
        return;
    }
    const bool asciiNeedle = isAscii(needle, needleSize);
    QString wideNeedle;
    for (int i = 1; i < argc; ++i) {
        const auto *field = sqlite3_value_text(argv[i]);
        // A NULL field is passed over, so it neither matches nor turns the whole answer into NULL.
        if (!field) continue;
        const int size = sqlite3_value_bytes(argv[i]);
        bool found = false;
        if (asciiNeedle && isAscii(field, size)) {
            found = asciiContains(field, size, needle, needleSize);
        } else {
            // The needle is decoded when the first pair that is not pure ASCII comes up, then
            // reused for the remaining fields of this call.
            if (wideNeedle.isNull()) wideNeedle = textOf(argv[0]);
            found = textOf(argv[i]).contains(wideNeedle, Qt::CaseInsensitive);
        }
        if (found) {
            sqlite3_result_int(context, 1);
            return;
        }
    }
    sqlite3_result_int(context, 0);
}

void foldFunction(sqlite3_context *context, int, sqlite3_value **argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray folded = textOf(argv[0]).toCaseFolded().toUtf8();
    // SQLITE_TRANSIENT has SQLite copy the bytes at once, which it must, since the byte array dies
    // when this function returns.
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

// A name that must be unique in its register (a club, a house, a route): "Chess  Club" typed
// with a doubled blank, or with a zero-width space inside, is the "Chess Club" already there,
// so runs of blanks of any kind count as one and invisible format characters as nothing.
void nameFoldFunction(sqlite3_context *context, int, sqlite3_value **argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray folded = nameFold(textOf(argv[0])).toUtf8();
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

} // namespace

sqlite3 *sqliteConnection(const QSqlDatabase &db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The cast below holds only for a variant that stores a sqlite3 pointer, so the type name is
    // checked first.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

bool sqliteInTransaction(const QSqlDatabase &db) {
    sqlite3 *connection = sqliteConnection(db);
    // SQLite leaves autocommit mode at BEGIN and returns to it after a commit or a rollback,
    // including a rollback it makes by itself.
    return connection && sqlite3_get_autocommit(connection) == 0;
}

bool sqliteIsReadOnly(const QSqlDatabase &db) {
    sqlite3 *connection = sqliteConnection(db);
    // The call gives -1 for an unknown database name, so only an exact 1 counts as read-only.
    return connection && sqlite3_db_readonly(connection, "main") == 1;
}

bool registerTextFunctions(const QSqlDatabase &db) {
    sqlite3 *connection = sqliteConnection(db);
    if (!connection) return false;
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    // The argument count of -1 accepts any number of fields. The chain stops at the first failure,
    // and functions registered before it stay registered.
    return sqlite3_create_function_v2(connection, "quellora_contains", -1, flags, nullptr, containsFunction,
                                      nullptr, nullptr, nullptr) == SQLITE_OK &&
           sqlite3_create_function_v2(connection, "quellora_fold", 1, flags, nullptr, foldFunction, nullptr,
                                      nullptr, nullptr) == SQLITE_OK &&
           sqlite3_create_function_v2(connection, "quellora_name_fold", 1, flags, nullptr, nameFoldFunction,
                                      nullptr, nullptr, nullptr) == SQLITE_OK;
}

// If the current setting cannot be read, m_previousPages stays 0 and the destructor restores
// nothing.
SqliteBulkCommits::SqliteBulkCommits(const QSqlDatabase &db, BulkFolds folds) : m_db(db) {
    SqlQuery current(m_db, QStringLiteral("PRAGMA wal_autocheckpoint"));
    if (!current.exec() || !current.next()) return;
    m_previousPages = current.integer("wal_autocheckpoint");
    current.finish();
    // Zero or less means automatic folding is switched off on this connection, and it is left that
    // way.
    if (m_previousPages <= 0) return;
    int pages = 10000;
    if (folds == BulkFolds::AtTheFilesSize) {
        SqlQuery size(m_db, QStringLiteral("PRAGMA page_count"));
        // The fixed count is the floor: a file of 4,000 pages still gives 10,000, one of 25,000
        // gives 25,000. If the size cannot be read, 10,000 stands.
        if (size.exec() && size.next()) pages = std::max(pages, size.integer("page_count"));
        size.finish();
    }
    execStatement(m_db, QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(pages));
}

SqliteBulkCommits::~SqliteBulkCommits() {
    if (m_previousPages > 0)
        execStatement(m_db, QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(m_previousPages));
}

SqliteCommitFence::SqliteCommitFence(const QSqlDatabase &db) {
    sqlite3 *connection = sqliteConnection(db);
    if (!connection) return;
    m_connection = connection;
    // SQLite keeps one commit hook per connection, so this replaces any earlier one, and the
    // destructor clears the hook instead of bringing the earlier one back.
    sqlite3_commit_hook(connection, &SqliteCommitFence::veto, this);
}

SqliteCommitFence::~SqliteCommitFence() {
    if (m_connection) sqlite3_commit_hook(static_cast<sqlite3 *>(m_connection), nullptr, nullptr);
}

// SQLite calls this as a commit is about to happen; a non-zero answer turns the commit into a
// rollback.
int SqliteCommitFence::veto(void *context) {
    return static_cast<SqliteCommitFence *>(context)->m_allowed ? 0 : 1;
}

SqliteStatementCounter::SqliteStatementCounter(const QSqlDatabase &db) {
    sqlite3 *connection = sqliteConnection(db);
    if (connection &&
        sqlite3_trace_v2(connection, SQLITE_TRACE_STMT, &SqliteStatementCounter::count, this) == SQLITE_OK) {
        // Counting starts from 0 only once SQLite has accepted the trace; otherwise the count
        // stays at -1 and the destructor has nothing to remove.
        m_connection = connection;
        m_statements = 0;
    }
}

SqliteStatementCounter::~SqliteStatementCounter() {
    if (m_connection) sqlite3_trace_v2(static_cast<sqlite3 *>(m_connection), 0, nullptr, nullptr);
}

// SQLite reports a statement as it begins to run, and trigger programs as they begin too, so one
// statement can add more than one.
int SqliteStatementCounter::count(unsigned, void *context, void *, void *) {
    if (insideDeskAdmission()) return 0;
    ++static_cast<SqliteStatementCounter *>(context)->m_statements;
    return 0;
}

} // namespace quellora
