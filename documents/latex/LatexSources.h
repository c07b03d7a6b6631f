#pragma once

#include "core/academics/AcademicRecords.h"
#include "core/academics/ExamPaper.h"
#include "core/academics/ReportCardStore.h"
#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"

#include <QList>
#include <QString>

namespace quellora {

// Complete LaTeX sources of the typeset documents, ready for compileLatexToPdf. Each reads the
// school's settings and the curriculum catalogue and nothing else; every record or setting text
// is escaped once, so nothing a user typed can act as LaTeX.

// One learner's report card for one term: the subject rows in the order given.
QString buildReportCardLatex(const ReportCardData &card, const QString &term, const QString &academicYear,
                             const QString &classTeacherRemarks, const QString &principalRemarks,
                             const QString &nextTermOpens);

// The proof of one learner's CR-80 identity card, front and back side by side.
QString buildIdCardLatex(const StudentRecord &learner);

// The A4 official receipt of one fee transaction; the learner's particulars come from learner.
QString buildFeeReceiptLatex(const FeeTransactionRecord &transaction, const StudentRecord &learner);

// An exam paper as the question paper candidates write on, or as its marking scheme. Line breaks
// inside a question pass through unchanged.
QString exportExamLatex(const ExamPaper &paper, bool markingSchemeMode);

} // namespace quellora
