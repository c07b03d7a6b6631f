/*
 * Moves exam papers between the builder and the school's stored rows. Saving gathers the period,
 * curriculum, user and time into a context, from which a conversion without database access makes
 * the row; loading fetches a row and converts it back. The session remembers the id of the row
 * last loaded, and the next save carries that id, or 0 for a new row.
 */
#include "services/exams/QuestionBank.h"

#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "core/util/Clock.h"

namespace quellora {

namespace {

// The paper's free-text duration is not parsed, so a paper marked "1 Hour" is filed with 120 and
// loads again as "120 Minutes".
constexpr int kFiledDurationMinutes = 120;
// A stored duration of 0 or less reads as "90 Minutes"; 1 is kept.
constexpr int kShortestReadDuration = 1;
constexpr int kReadDurationFallback = 90;
constexpr qint64 kFallbackCodeModulus = 10000;

// The first selected curriculum wins; the active one serves only when none is selected.
QString schoolCurriculumId() {
    const CurriculumRegistry *curricula = CurriculumRegistry::instance();
    const QStringList selected = curricula->selectedCurriculumIds();
    return selected.isEmpty() ? curricula->activeCurriculumId() : selected.first();
}

} // namespace

ExamPaperRecord examPaperRow(const ExamPaper &paper, const PaperRowContext &context) {
    ExamPaperRecord row;
    row.id = context.rowId;
    // With the year 2025 and 1750012345 seconds, a blank code becomes "EXAM-2025-2345"; the
    // remainder is not padded, so 7 stays "7".
    row.paper_code = paper.paperCode.trimmed().isEmpty()
                         ? QStringLiteral("EXAM-%1-%2")
                               .arg(context.academicYear,
                                    QString::number(context.secondsSinceEpoch % kFallbackCodeModulus))
                         : paper.paperCode;
    row.title = paper.title.trimmed();
    row.curriculum_id = context.curriculumId;
    row.grade_level = paper.gradeLevel.trimmed();
    row.subject = paper.subject.trimmed();
    row.term = context.term;
    row.academic_year = context.academicYear;
    row.duration_minutes = kFiledDurationMinutes;
    row.examiner_name =
        paper.examinerName.trimmed().isEmpty() ? context.signedInFullName : paper.examinerName;
    row.instructions = paper.instructions;
    row.questions_json = examQuestionsToJson(paper.questions);
    row.created_at = QString();
    return row;
}

ExamPaper examPaperFromRow(const ExamPaperRecord &row) {
    ExamPaper paper;
    paper.paperCode = row.paper_code;
    paper.title = row.title;
    paper.gradeLevel = row.grade_level;
    paper.subject = row.subject;
    paper.term = row.term;
    paper.academicYear = row.academic_year;
    paper.duration =
        QStringLiteral("%1 Minutes")
            .arg(row.duration_minutes < kShortestReadDuration ? kReadDurationFallback : row.duration_minutes);
    paper.examinerName = row.examiner_name;
    paper.instructions = row.instructions;
    paper.questions = examQuestionsFromJson(row.questions_json);
    return paper;
}

QuestionBankSession::SaveResult QuestionBankSession::save(const QString &analyzerTerm) const {
    DatabaseManager *database = DatabaseManager::instance();
    PaperRowContext context;
    context.rowId = m_loadedPaperId;
    context.term = analyzerTerm;
    SaveResult result;
    // Never filed under a year the settings did not give.
    const Fetched<QString> year = database->readAcademicYearSetting();
    if (!year.ok()) {
        result.error = year.why();
        return result;
    }
    context.academicYear = year.value();
    context.curriculumId = schoolCurriculumId();
    context.signedInFullName = database->actingUser().fullName;
    context.secondsSinceEpoch = Clock::currentDateTimeUtc().toSecsSinceEpoch();

    // The row goes into the result before the save, so the caller gets it even when the save
    // fails.
    result.row = examPaperRow(currentPaper, context);
    result.saved = database->saveExamPaper(result.row, &result.error);
    return result;
}

Fetched<bool> QuestionBankSession::load(int rowId) {
    if (rowId < 1) return Fetched<bool>::rows(false);
    const Fetched<std::optional<ExamPaperRecord>> row = DatabaseManager::instance()->fetchExamPaper(rowId);
    if (!row.ok()) return failedAs<bool>(row);
    if (!row.value()) return Fetched<bool>::rows(false);
    // Reached only after the read succeeded and found a row, so the paper and its id change
    // together or not at all.
    currentPaper = examPaperFromRow(*row.value());
    m_loadedPaperId = rowId;
    return Fetched<bool>::rows(true);
}

bool QuestionBankSession::remove(int rowId, QString *error) {
    if (!DatabaseManager::instance()->deleteExamPaper(rowId, error)) return false;
    // Without this the next save would carry the id of a row that is gone.
    if (rowId == m_loadedPaperId) m_loadedPaperId = 0;
    return true;
}

} // namespace quellora
