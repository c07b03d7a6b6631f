#pragma once

#include "core/finance/FinanceRecords.h"

#include <QList>
#include <QString>

namespace quellora {

// An active learner a promotion leaves where they are, and why: the head places them by hand.
struct KeptBackLearner {
    QString name;
    QString admission;
    // The class as the learner's record names it ("Grade 6 Blue").
    QString from;
    QString why;
    bool operator==(const KeptBackLearner &) const = default;
};

// The learners kept back, each named with the class the record gives and the reason, grouped
// by reason; at most named of them by name when so many would not be read, the rest counted.
// Zero names every one.
QString keptBackText(const QList<KeptBackLearner> &kept, qsizetype named = 0);

// What a period closing is asked to do: filled by the backup and period page, or by the
// apply of a period-closing package from the package's own choices.
struct PeriodCloseOptions {
    // The period being closed, as the question put before the closing showed it: a school that
    // has moved on since is not closed again. Left empty, the period the school is on.
    QString source_year;
    QString source_term;
    QString target_year;
    QString target_term;
    bool promote_classes = false;
    bool batch_invoice_new_term = false;
    bool close_active_gate_passes = false;
    QString pre_close_backup_path;
    QString backup_password;
};

// What a closing did; written only when it succeeded.
struct PeriodCloseResult {
    int promoted = 0;
    int graduated = 0;
    // Active learners a promotion left where they are, each named with the reason.
    QList<KeptBackLearner> kept_back;
    int invoices_generated = 0;
    int gate_passes_closed = 0;
    QString safety_backup_path;
    // Grades of the new term left uninvoiced for want of a fee line, when it invoices at all,
    // and the term and year they were not invoiced for.
    QList<UnbilledGrade> unbilled_grades;
    QString target_term;
    QString target_year;
};

// What a closing with given options would do, counted before it runs, for the question put to
// the person who asked for it.
struct PeriodClosePreview {
    int to_promote = 0;
    int to_graduate = 0;
    // Active learners a promotion would leave where they are, each named with the reason.
    QList<KeptBackLearner> kept_back;
    int classes = 0;
    // Active learners who stay in school: the most the new term's invoicing can bill.
    int learners_to_invoice = 0;
    int gate_passes = 0;
    // Grades the closing would leave uninvoiced for want of a fee line in the new term, and
    // that term and year.
    QList<UnbilledGrade> unbilled_grades;
    QString target_term;
    QString target_year;
};

} // namespace quellora
