#pragma once

// The headless export of one sample of every main document the school prints, written from the
// demonstration school (or the school's own first learner) into a folder, without a window.

#include "core/academics/AcademicRecords.h"
#include "core/academics/ClassHistory.h"
#include "core/academics/ExamPaper.h"
#include "core/database/Fetched.h"
#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"

#include <QList>
#include <QString>

#include <cstdio>
#include <functional>
#include <optional>

namespace quellora {

// One file of the export: its name as it follows the folder (a leading "/") and its writer,
// given the whole path. A writer that fails leaves its file missing and says nothing.
struct DemoExportFile {
    QString name;
    std::function<void(const QString &path)> write;
};

// The export taken apart into its steps, so each can be timed; runDemoReportExport runs them
// in order.
class DemoReportExport {
public:
    explicit DemoReportExport(QString folder);

    // The demonstration school where the file has none, its operations only when that school
    // was written here: a registered school whose own tables are still empty is not handed
    // demonstration houses, routes and vouchers. Then the language, currency and curricula
    // again, since the seed may have written their settings.
    void seedSchool();
    // Makes the folder and reads the sample learner, their marks and newest payment; false
    // when the school has no learner or they or the academic year could not be read.
    bool readSample();
    // Once readSample answered true: the files in the order they are written, the three
    // receipts only when the sample learner has a payment, the three report cards only when
    // the learner has marks of the card's term and year. Their writers use this object.
    QList<DemoExportFile> files();
    // Why the report cards are left out (the learner has no marks of their term and year);
    // empty when they are written.
    QString reportCardRefusal() const;

    QString folder() const { return m_folder; }

private:
    // The first learner by admission number.
    const StudentRecord &sample() const { return m_learners.first(); }
    // The demonstration paper; null when it could not be generated (the settings unread).
    const ExamPaper *paper();

    QString m_folder;
    QList<StudentRecord> m_learners;
    QList<AssessmentRecord> m_marks;
    PeriodClass m_periodClass;
    QString m_academicYear;
    std::optional<FeeTransactionRecord> m_payment;
    std::optional<Fetched<QString>> m_latex;
    std::optional<ExamPaper> m_paper;
};

// The mode behind "--export-demo-reports <folder>": the folder as typed, the line printed to
// out; the process's exit code (1 when the school has no learner, else 0 whatever was written).
// Report cards left out are named on err.
int runDemoReportExport(const QString &folder, std::FILE *out = stdout, std::FILE *err = stderr);

} // namespace quellora
