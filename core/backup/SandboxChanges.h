#pragma once

#include "core/database/Fetched.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace quellora {

// Counts on the connection given every row the school's tables gain, lose or change from now
// until the connection closes, whether or not an activity entry records the change (fee lines
// and report texts write none). The triggers and the counter are temporary, the connection's own
// and never in the file, so a backup saved from the sandbox carries neither; a write that is
// rolled back takes its count back with it. What a backup or a package export records of
// itself (its entry, the last-backup settings) is not counted: those are counted as what they
// are.
bool watchSandboxChanges(const QSqlDatabase &db, QString *error = nullptr);
// The rows counted since watchSandboxChanges, nothing when nothing counts on this connection, or
// why the count could not be read: a count that failed is never taken for a connection that
// counts nothing, whose changes only its activity log tells.
Fetched<std::optional<int>> sandboxChangeCount(const QSqlDatabase &db);

} // namespace quellora
