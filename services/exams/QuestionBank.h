#pragma once

#include "core/academics/AcademicRecords.h"
#include "core/academics/ExamPaper.h"
#include "core/database/Fetched.h"

#include <QString>

namespace quellora {

// What a saved row takes from outside the paper itself.
struct PaperRowContext {
    // The row the paper was loaded from; 0 for a new row.
    int rowId = 0;
    // The analyzer's chosen term and the school's academic year: a paper is filed under the
    // term being worked in, not the one it was first written for.
    QString term;
    QString academicYear;
    QString curriculumId;
    // The examiner named when the paper names none.
    QString signedInFullName;
    qint64 secondsSinceEpoch = 0;
};

// The row the bank stores for a paper. Every saved paper is filed as a two-hour paper; a paper
// without a code is filed under "EXAM-<year>-<seconds mod 10000>", a code that stays with the row.
ExamPaperRecord examPaperRow(const ExamPaper &paper, const PaperRowContext &context);
// The paper a stored row holds; the duration reads "<minutes> Minutes".
ExamPaper examPaperFromRow(const ExamPaperRecord &row);

// The builder's paper and the saved row it was last loaded from. Only a load ties the two
// together and only deleting that very row unties them, so after a load every save of
// whatever the builder then holds writes over that row.
class QuestionBankSession {
public:
    ExamPaper currentPaper;

    int loadedPaperId() const { return m_loadedPaperId; }

    struct SaveResult {
        bool saved = false;
        // The database's words when the save failed.
        QString error;
        ExamPaperRecord row;
    };
    // Files currentPaper in the school's question bank under the analyzer's term and the school's
    // year; nothing is filed when the year could not be read. Neither the paper nor the loaded
    // row changes, whatever happens.
    SaveResult save(const QString &analyzerTerm) const;
    // Replaces currentPaper with the saved row; false, changing nothing, when no row has the id,
    // and a failure, changing nothing, when the row could not be read.
    Fetched<bool> load(int rowId);
    // Deletes the saved row; the paper stays and can be saved again as a new row.
    bool remove(int rowId, QString *error = nullptr);

private:
    int m_loadedPaperId = 0;
};

} // namespace quellora
