#pragma once

#include "core/academics/AcademicRecords.h"
#include "core/database/DataStore.h"

#include <QList>

namespace quellora {

// The exam studio's saved question papers. Each change writes its audit entry in the same
// transaction.
class ExamPaperStore : public DataStore {
public:
    ExamPaperStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // Newest first; the search matches code, title, subject or grade.
    QList<ExamPaperRecord> fetchExamPapers(const QString &search) const;
    // A paper without a code gets a drawn "EXM-yyyyMMdd-XXXXXX" one; a new paper under a
    // stored code replaces that paper.
    bool saveExamPaper(const ExamPaperRecord &paper, QString *error = nullptr);
    bool deleteExamPaper(int id, QString *error = nullptr);
};

} // namespace quellora
