#pragma once

#include <QSqlError>
#include <QString>

#include <optional>

namespace quellora {

// What a school can do about a failure of the database engine.
enum class EngineTrouble { Busy, Damaged, Disk, Clash, Memory, Other };

// The trouble of a failure, chosen by SQLite's own result code where the failure arises; an
// error with no code (the database not open, a statement the program got wrong) is Other.
EngineTrouble engineTrouble(const QSqlError &error);

// The sentence a school can act on for each trouble (wait for the other program, restore a
// backup, free the disk, check what was entered).
QString engineSentence(EngineTrouble trouble);

// The sentence for a failure of the database engine, chosen by its result code. SqlQuery hands
// its callers this sentence and writes the engine's own words to the log.
QString engineSentence(const QSqlError &error);

// Which trouble's sentence a text carries (a failure SqlQuery handed on, maybe with the caller's
// words around it), for callers that receive only the text: none when it carries none.
std::optional<EngineTrouble> engineTroubleOf(const QString &text);

// Whether a text holds any of the engine's own words (SQLite's "database is locked", Qt's
// "Unable to fetch row", "no such table: students"): what no screen or phone may show.
bool holdsEngineWords(const QString &text);

} // namespace quellora
