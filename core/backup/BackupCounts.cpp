#include "core/backup/BackupCounts.h"

#include "core/database/SqlQuery.h"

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

BackupRecordCounts countBackupRecords(const QSqlDatabase &db) {
    SqlQuery query(db, backupCountsStatement());
    BackupRecordCounts counts;
    if (!query.exec() || !query.next()) return counts;
    counts.students = query.integer("students");
    counts.staff = query.integer("staff");
    counts.assessments = query.integer("assessments");
    counts.fee_transactions = query.integer("fee_transactions");
    return counts;
}

} // namespace quellora
