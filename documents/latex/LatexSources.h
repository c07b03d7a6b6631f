#pragma once

#include "core/academics/AcademicRecords.h"
#include "core/academics/ExamPaper.h"
#include "core/academics/ReportCardStore.h"
#include "core/database/Fetched.h"
#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"

#include <QList>
#include <QString>

namespace quellora {

// Complete LaTeX sources of the typeset documents, ready for compileLatexToPdf. Each reads the
// school's settings and the curriculum catalogue and nothing else; every record or setting text
// is escaped once, so nothing a user typed can act as LaTeX. Each is a failure, with its
// sentence, when the school's settings could not be read.

// A source as an editor shows it: the source, or why it could not be made as a LaTeX comment.
QString shownLatexSource(const Fetched<QString> &source);

// One learner's report card for one term: the subject rows in the order given.
Fetched<QString> buildReportCardLatex(const ReportCardData &card, const QString &term,
                                      const QString &academicYear, const QString &classTeacherRemarks,
                                      const QString &principalRemarks, const QString &nextTermOpens);

// The proof of one learner's CR-80 identity card, front and back side by side.
Fetched<QString> buildIdCardLatex(const StudentRecord &learner);

// The A4 official receipt of one fee transaction; the learner's particulars come from learner.
Fetched<QString> buildFeeReceiptLatex(const FeeTransactionRecord &transaction, const StudentRecord &learner);

// An exam paper as the question paper candidates write on, or as its marking scheme. Line breaks
// inside a question pass through unchanged.
Fetched<QString> exportExamLatex(const ExamPaper &paper, bool markingSchemeMode);

} // namespace quellora
