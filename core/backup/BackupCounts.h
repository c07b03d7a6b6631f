#pragma once

#include "core/database/Fetched.h"

#include <QSqlDatabase>
#include <QString>

namespace quellora {

// The records a full backup carries, as the backup page states them before one is made.
struct BackupRecordCounts {
    int students = 0;
    int staff = 0;
    int assessments = 0;
    int fee_transactions = 0;
};

// Counted as the register, staff, marks and ledger lists read them (every learner of every status,
// the marks and ledger rows of learners on the register), in one statement rather than by loading
// those lists.
Fetched<BackupRecordCounts> countBackupRecords(const QSqlDatabase &db);
// The one statement behind it, columns students, staff, assessments and fee_transactions.
QString backupCountsStatement();

// What was done in an open consultant sandbox since it was opened.
struct SandboxActivity {
    // Rows added, changed or removed, activity entries among them, other than what the two
    // below record of themselves; a failure when they could not be counted, never a count of
    // fewer changes than were made.
    Fetched<int> changes = Fetched<int>::rows(0);
    int backups = 0;  // updated backups the user saved from it, not a closing's safety backups
    int packages = 0; // period-closing packages exported from it
};

} // namespace quellora
