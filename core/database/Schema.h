#pragma once

#include <QSqlDatabase>
#include <QString>

namespace quellora {

// Brings a file to the current schema at every open, without a stored version: creates what
// is missing, adds the columns older files lack, rebuilds the class list's key and fills in
// the learners' curriculum ids. Any step that fails for a reason other than its work being
// done already (a locked or full disk, a read-only or damaged file) stops the open, and
// error names the step and the reason, so the program never runs on a half-migrated file.
bool applySchema(const QSqlDatabase &db, QString *error);

// What earlier versions of the program made in a school file that this one makes otherwise or no
// more, as SQLite keeps it there: an image an earlier version wrote holds them. The indexes its
// migrations drop, by name; the triggers this version makes anew at the open, and the indexes it
// keeps as they were made, as earlier versions defined them.
const QStringList &retiredIndexes();
const QStringList &earlierDefinitions();

// The register marks neither present nor late, as the partial index of them is made: a count
// of them must use this condition word for word for SQLite to walk that index.
QString missedMarkCondition();

} // namespace quellora
