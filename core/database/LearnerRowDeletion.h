#pragma once

#include <QString>

namespace quellora {

class DatabaseManager;

// Deletes one row of a learner-keyed table that has subject and score columns (a mark, a
// project) and, when a row went, writes the audit entry "<label> #id deleted: Student #n
// subject: score". Any table name but one of the schema's own is refused.
bool deleteLearnerRowWithTrace(DatabaseManager &dbm, const QString &table, const QString &label,
                               const QString &action, int id, QString *error);

} // namespace quellora
