#include "core/backup/BackupCounts.h"

#include "core/database/OneRow.h"

namespace quellora {

QString backupCountsStatement() {
    // The marks and ledger lists join their learner: a row whose learner is gone is not listed,
    // so it is not counted either.
    return QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM students) AS students, (SELECT COUNT(*) FROM staff) AS staff, "
        "(SELECT COUNT(*) FROM assessments a JOIN students s ON s.id = a.student_id) AS assessments, "
        "(SELECT COUNT(*) FROM fee_transactions ft JOIN students s ON s.id = ft.student_id) AS "
        "fee_transactions");
}

Fetched<BackupRecordCounts> countBackupRecords(const QSqlDatabase &db) {
    SqlQuery query(db, backupCountsStatement());
    const Fetched<std::optional<BackupRecordCounts>> counted = fetchOneRow(query, [](const SqlQuery &row) {
        return BackupRecordCounts{row.integer("students"), row.integer("staff"), row.integer("assessments"),
                                  row.integer("fee_transactions")};
    });
    if (!counted.ok()) return failedAs<BackupRecordCounts>(counted);
    // A statement of sub-selects always answers its one row.
    if (!counted.value())
        return Fetched<BackupRecordCounts>::failed(QStringLiteral("The records could not be counted."));
    return Fetched<BackupRecordCounts>::rows(*counted.value());
}

} // namespace quellora
