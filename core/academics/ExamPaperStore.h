#pragma once

#include "core/academics/AcademicRecords.h"
#include "core/database/DataStore.h"

#include <QList>

#include <optional>

namespace quellora {

// The exam studio's saved question papers. Each change writes its audit entry in the same
// transaction.
class ExamPaperStore : public DataStore {
public:
    ExamPaperStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // Newest first; the search matches code, title, subject or grade.
    Fetched<QList<ExamPaperRecord>> fetchExamPapers(const QString &search) const;
    // Every paper newest first, with only what a list of them shows: id, code, title, grade,
    // subject, term and year. The questions stay in the database until one paper is opened.
    Fetched<QList<ExamPaperRecord>> fetchExamPaperList() const;
    // One whole paper; none when no row has the id.
    Fetched<std::optional<ExamPaperRecord>> fetchExamPaper(int id) const;
    // A paper without a code gets a drawn "EXM-yyyyMMdd-XXXXXX" one; a new paper under a
    // stored code replaces that paper.
    bool saveExamPaper(const ExamPaperRecord &paper, QString *error = nullptr);
    bool deleteExamPaper(int id, QString *error = nullptr);
};

} // namespace quellora
