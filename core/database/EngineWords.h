#pragma once

#include <QSqlError>
#include <QString>

namespace quellora {

// The desk's text for a message that may carry the database engine's own words (SQLite's
// "database is locked", Qt's "Unable to fetch row", "no such table: students"): the run of them
// is put as one sentence a school can act on (wait for the other program, restore a backup, free
// the disk) and the whole text as it was goes to the log. A text without them is given back as
// it is.
QString deskFailureText(const QString &text);

// Whether the text holds any of the engine's words.
bool holdsEngineWords(const QString &text);

// The sentence a school can act on for a failure of the database engine, chosen by SQLite's own
// result code where the failure arises (busy, damaged, disk, clash, memory, anything else): the
// same sentences deskFailureText puts in place of the engine's words, with no pattern read.
QString engineSentence(const QSqlError &error);

} // namespace quellora
