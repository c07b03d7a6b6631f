#include "core/database/LearnerRowDeletion.h"

#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"

#include <QSqlQuery>
#include <QVariant>

namespace quellora {

bool deleteLearnerRowWithTrace(DatabaseManager &dbm, const QString &table, const QString &label,
                               const QString &action, int id, QString *error) {
    // The name is formatted into the statement, so only the schema's own tables may pass.
    if (!isSchemaTable(table)) {
        if (error) *error = QStringLiteral("Unknown table: %1").arg(table);
        return false;
    }
    QSqlQuery query(dbm.database());
    query.prepare(
        QStringLiteral("DELETE FROM %1 WHERE id = ? RETURNING id, student_id, subject, score").arg(table));
    query.addBindValue(id);
    if (!runStatement(query, error)) return false;
    // Removing a mark or a project changes the learner's record as much as saving one does,
    // so it leaves the same kind of trace.
    if (query.next()) {
        const QString details =
            QStringLiteral("%1 #%2 deleted: Student #%3 %4: %5")
                .arg(label, query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                     QString::number(query.value(3).toDouble(), 'g', 6));
        query.finish();
        dbm.logAudit(action, details);
    }
    return true;
}

} // namespace quellora
