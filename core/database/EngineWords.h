#pragma once

#include <QSqlError>
#include <QString>

#include <optional>

namespace quellora {

// What a school can do about a failure of a statement. SignedOut is no trouble of the engine:
// the desk's admission refused the statement because the desk's account was changed elsewhere.
// Withheld is none either: a read the acting role is not shown, which ran no statement at all.
enum class EngineTrouble { Busy, Damaged, Disk, Clash, Memory, Other, SignedOut, Withheld };

// The trouble of a failure, chosen by SQLite's own result code where the failure arises; an
// error with no code (the database not open, a statement the program got wrong) is Other, the
// desk's refusal (deskRefusalError) SignedOut. The one classification every caller asks.
EngineTrouble engineTrouble(const QSqlError &error);

// Whether a trouble is the database's own (busy or locked past the timeout, damaged, a disk that
// will not take the writes, out of memory): a bulk writer stops at the first, since every later
// row would meet the same wall. A clash refuses one row's values; the desk's refusal is its own.
bool isDatabaseFault(EngineTrouble trouble);

// A failure as its caller is told it: the sentence to show, and the trouble of the statement whose
// failure it tells, carried from where the statement failed. A refusal the program put into words
// (a check of what was entered, a note a user typed) has no trouble, whatever its words, so no
// caller ever takes a sentence for the engine's by reading it.
struct Failure {
    QString text;
    std::optional<EngineTrouble> trouble;

    // No failure: a read or write that went through.
    bool isEmpty() const { return text.isEmpty(); }
    bool is(EngineTrouble kind) const { return trouble == kind; }
};

// The failure of a statement the desk's admission refused, with its reason as the sentence.
QSqlError deskRefusalError(const QString &why);

// The sentence a school can act on for each trouble (wait for the other program, restore a
// backup, free the disk, check what was entered).
QString engineSentence(EngineTrouble trouble);

// The sentence for a failure of the database engine, chosen by its result code (the desk's
// refusal gives its own reason). SqlQuery hands its callers this sentence and writes the
// engine's own words to the log.
QString engineSentence(const QSqlError &error);

// Whether a text holds any of the engine's own words (SQLite's "database is locked", Qt's
// "Unable to fetch row", "no such table: students"): what no screen or phone may show.
bool holdsEngineWords(const QString &text);

} // namespace quellora
