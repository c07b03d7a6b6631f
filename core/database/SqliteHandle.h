#pragma once

#include <QSqlDatabase>

struct sqlite3;

namespace quellora {

// The SQLite handle under an open connection of Qt's SQLite driver; null when the connection
// is not an open SQLite one.
sqlite3 *sqliteConnection(const QSqlDatabase &db);

// Questions only SQLite itself can answer about a connection; false when the connection is
// not an open SQLite one.
bool sqliteInTransaction(const QSqlDatabase &db);
// Whether the main database can only be read (a file or folder without write permission,
// a read-only mount): SQLite then opens it read-only without a word, and every save would fail.
bool sqliteIsReadOnly(const QSqlDatabase &db);

// Makes every database file opened from now on meet the disk faults a test sets
// (core/util/DiskFaults.h); without a fault set, each file is the system's own, untouched.
// Called before the first connection opens.
void routeSqliteThroughDiskFaults();

// Teaches the connection the text functions the list readers filter with, so that a search
// run in SQL matches exactly what QString's case-insensitive comparison matches (SQLite's own
// LIKE and NOCASE fold only ASCII letters):
//   quellora_contains(needle, field, ...)  1 when any field contains the needle
//   quellora_fold(text)                    the text case-folded, for equality with folded values
//   quellora_name_fold(text)               the text as nameFold folds it (NFKC, case-folded, blanks
//                                          as one, trimmed)
// False when the connection is not an open SQLite one.
bool registerTextFunctions(const QSqlDatabase &db);

// For a writer that commits one small transaction for each row of a long list (an import):
// while it lives, the connection folds its write-ahead log into the file every 10,000 pages
// instead of every 1,000. Every fold flushes the log to the disk, and at a thousand pages the
// flush costs more than the rows written between two folds. Each row is still committed as it
// goes; when the scope ends the next commit folds what is left.
// A run whose commits write the same pages over again (term billing, a grade after another, each
// touching the learner-keyed index pages of the whole ledger) may instead put the fold off until
// the log holds as many pages as the file: folded at a fixed count, a school whose run outgrows
// it folds those pages twice, and a larger school more often still.
enum class BulkFolds { Every10000Pages, AtTheFilesSize };

class SqliteBulkCommits {
public:
    explicit SqliteBulkCommits(const QSqlDatabase &db, BulkFolds folds = BulkFolds::Every10000Pages);
    ~SqliteBulkCommits();
    SqliteBulkCommits(const SqliteBulkCommits &) = delete;
    SqliteBulkCommits &operator=(const SqliteBulkCommits &) = delete;

private:
    QSqlDatabase m_db;
    int m_previousPages = 0;
};

// For a change that must land whole or not at all while it runs through writers of their own
// (a period closing): SQLite rolls a transaction back by itself when the disk fills in the
// middle of a statement, and every writer after that point would then commit on its own.
// While the fence stands, no commit lands on the connection but the one announced by
// allowCommit(); any other turns into a rollback and its statement fails.
class SqliteCommitFence {
public:
    explicit SqliteCommitFence(const QSqlDatabase &db);
    ~SqliteCommitFence();
    SqliteCommitFence(const SqliteCommitFence &) = delete;
    SqliteCommitFence &operator=(const SqliteCommitFence &) = delete;

    void allowCommit() { m_allowed = true; }

private:
    static int veto(void *context);

    void *m_connection = nullptr;
    bool m_allowed = false;
};

// Whether the calling thread is inside the desk's admission (see setDeskAdmission), whose own
// statements look at the desk's account.
bool insideDeskAdmission();

// Counts the statements the connection starts while the counter lives, for the tests and
// benches that prove a burst of work runs a bounded number of them; the desk admission's own
// look at the account is the desk's watch, not the work's, and is not counted. One counter per
// connection at a time; statements() is -1 when the connection is not an open SQLite one.
class SqliteStatementCounter {
public:
    explicit SqliteStatementCounter(const QSqlDatabase &db);
    ~SqliteStatementCounter();
    SqliteStatementCounter(const SqliteStatementCounter &) = delete;
    SqliteStatementCounter &operator=(const SqliteStatementCounter &) = delete;

    int statements() const { return m_statements; }

private:
    static int count(unsigned, void *context, void *, void *);

    void *m_connection = nullptr;
    int m_statements = -1;
};

} // namespace quellora
