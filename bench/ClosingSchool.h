// The term the closing benches close and the one it opens, what the closing is asked to do, and
// what each learner did in the term being closed: the bill, two payments and twelve marks.
#pragma once

#include "bench/BenchSupport.h"
#include "core/backup/PeriodClose.h"

namespace quellora::bench {

inline const QString kSourceTerm = QStringLiteral("Term 3");
inline const QString kSourceYear = QStringLiteral("2026");
inline const QString kTargetTerm = QStringLiteral("Term 1");
inline const QString kTargetYear = QStringLiteral("2027");

// The closing as the backup and period page asks for it, from the term above to the next: the
// learners promoted, the new term invoiced and the passes out returned, with a safety backup
// into safetyBackup unless it is empty.
inline PeriodCloseOptions termClosingOptions(const QString &safetyBackup) {
    PeriodCloseOptions options;
    options.source_year = kSourceYear;
    options.source_term = kSourceTerm;
    options.target_year = kTargetYear;
    options.target_term = kTargetTerm;
    options.promote_classes = true;
    options.batch_invoice_new_term = true;
    options.close_active_gate_passes = true;
    options.pre_close_backup_path = safetyBackup;
    return options;
}

// A learner's term being closed: billed termFee at its start, paid twice, and marked in twelve
// papers (an end-term one in each subject, openers in the rest).
inline bool addClosedTermWork(SchoolSeeder &seeder, int id, double termFee) {
    if (!seeder.addFee({.receiptNo = QStringLiteral("INV-T3-%1").arg(id),
                        .studentId = id,
                        .type = QStringLiteral("INVOICE"),
                        .amount = termFee,
                        .votehead = QStringLiteral("Term 3 Consolidated Fee Invoice"),
                        .method = QStringLiteral("Invoice"),
                        .date = QStringLiteral("2026-09-01")}) ||
        !seeder.addFee({.receiptNo = QStringLiteral("RCT-T3-%1-A").arg(id),
                        .studentId = id,
                        .type = QStringLiteral("PAYMENT"),
                        .amount = 12000.0,
                        .date = QStringLiteral("2026-09-07")}) ||
        !seeder.addFee({.receiptNo = QStringLiteral("RCT-T3-%1-B").arg(id),
                        .studentId = id,
                        .type = QStringLiteral("PAYMENT"),
                        .amount = double(5000 + id % 3500),
                        .date = QStringLiteral("2026-10-12")}))
        return false;
    const QStringList &subjects = schoolSubjects();
    for (int slot = 0; slot < 12; ++slot)
        if (!seeder.addMark(
                {.studentId = id,
                 .subject = subjects.at(slot % subjects.size()),
                 .term = kSourceTerm,
                 .year = kSourceYear,
                 .examType = slot < subjects.size() ? QStringLiteral("End Term") : QStringLiteral("Opener"),
                 .score = double((id * 37 + slot * 11) % 101)}))
            return false;
    return true;
}

} // namespace quellora::bench
