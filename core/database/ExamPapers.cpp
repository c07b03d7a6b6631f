/*
 * Lists, saves and deletes exam papers in the exam_papers table. Saving settles the paper code
 * first, drawing an unused one when none was given, then inserts or updates by whether the record
 * already has an id. Saves and deletes report a failed statement through error and write their
 * audit entry only after it succeeds, while a listing that fails comes back as an empty list.
 */
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/Clock.h"
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"
#include "core/security/Crypto.h"

#include <QSqlQuery>
#include <QVariant>

namespace quellora {

namespace {

bool paperCodeTaken(const QSqlDatabase &db, const QString &code) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM exam_papers WHERE paper_code = ?"));
    query.addBindValue(code);
    return query.exec() && query.next();
}

} // namespace

// A blank search lists every paper; otherwise the trimmed text may stand anywhere in the code,
// title, subject or grade level. The highest id comes first.
QList<ExamPaperRecord> DatabaseManager::fetchExamPapers(const QString &search) const {
    QList<ExamPaperRecord> papers;
    const QString needle = search.trimmed();
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT id, paper_code, title, curriculum_id, grade_level, subject, term, "
                       "academic_year, duration_minutes, examiner_name, instructions, questions_json, "
                       "created_at FROM exam_papers WHERE 1=1") +
        (needle.isEmpty() ? QString()
                          : QStringLiteral(" AND (paper_code LIKE :f OR title LIKE :f OR subject LIKE :f "
                                           "OR grade_level LIKE :f)")) +
        QLatin1String(" ORDER BY id DESC"));
    // The first and last percent signs are literal and only %1 is replaced, so algebra becomes
    // %algebra%; the one :f value serves all four LIKE tests.
    if (!needle.isEmpty()) query.bindValue(QStringLiteral(":f"), QStringLiteral("%%1%").arg(needle));
    if (!query.exec()) return papers;
    while (query.next()) {
        // Columns are read by position, so these indexes must follow the order of the SELECT list.
        ExamPaperRecord r;
        r.id = query.value(0).toInt();
        r.paper_code = columnText(query, 1);
        r.title = columnText(query, 2);
        r.curriculum_id = columnText(query, 3);
        r.grade_level = columnText(query, 4);
        r.subject = columnText(query, 5);
        r.term = columnText(query, 6);
        r.academic_year = columnText(query, 7);
        r.duration_minutes = query.value(8).toInt();
        r.examiner_name = columnText(query, 9);
        r.instructions = columnText(query, 10);
        r.questions_json = columnText(query, 11);
        r.created_at = columnText(query, 12);
        papers.append(r);
    }
    return papers;
}

bool DatabaseManager::saveExamPaper(const ExamPaperRecord &paper, QString *error) {
    QSqlDatabase db = database();
    const QString curriculumId =
        CurriculumRegistry::instance()->normalizeCurriculumId(paper.curriculum_id, paper.grade_level);
    const QString now = Clock::currentDateTime().toString(Qt::ISODate);

    // Codes are stored trimmed and in capitals, so a typed " ab-1 " is saved as AB-1 and meets the
    // row already held under that code.
    QString code = paper.paper_code.trimmed().toUpper();
    if (code.isEmpty()) {
        // A new paper saved under a code that already exists replaces that paper, so a drawn
        // code must be one nobody holds yet.
        const QString prefix =
            QStringLiteral("EXM-%1-").arg(Clock::currentDate().toString(QStringLiteral("yyyyMMdd")));
        // The empty code forces a first draw, and each taken one forces another, up to eight. The
        // loop can also end on a taken code, which is why it is tested once more below.
        for (int attempt = 0; attempt < 8 && (code.isEmpty() || paperCodeTaken(db, code)); ++attempt)
            code = prefix + randomHex(3).toUpper();
        if (paperCodeTaken(db, code)) {
            if (error) *error = QStringLiteral("Could not draw an unused paper code; please save again.");
            return false;
        }
    }

    const bool isNew = paper.id < 1;
    QSqlQuery query(db);
    // The conflict branch leaves created_at out, so a paper replaced by its code keeps its id and
    // first creation time. The update by id has no such branch: changing the code to one another
    // paper holds fails, since paper_code is unique.
    if (isNew)
        query.prepare(QStringLiteral(
            "INSERT INTO exam_papers (paper_code, title, curriculum_id, grade_level, subject, term, "
            "academic_year, "
            "duration_minutes, examiner_name, instructions, questions_json, created_at) VALUES (?, ?, ?, ?, "
            "?, ?, ?, "
            "?, ?, ?, ?, ?) ON CONFLICT(paper_code) DO UPDATE SET title = excluded.title, curriculum_id = "
            "excluded.curriculum_id, grade_level = excluded.grade_level, subject = excluded.subject, term = "
            "excluded.term, academic_year = excluded.academic_year, duration_minutes = "
            "excluded.duration_minutes, "
            "examiner_name = excluded.examiner_name, instructions = excluded.instructions, questions_json = "
            "excluded.questions_json"));
    else
        query.prepare(QStringLiteral(
            "UPDATE exam_papers SET paper_code = ?, title = ?, curriculum_id = ?, grade_level = ?, subject = "
            "?, "
            "term = ?, academic_year = ?, duration_minutes = ?, examiner_name = ?, instructions = ?, "
            "questions_json = ? WHERE id = ?"));
    // Both statements take the same first eleven values in this order; only the twelfth differs,
    // created_at for an insert and the id for an update.
    query.addBindValue(code);
    query.addBindValue(trimmedOrEmpty(paper.title));
    query.addBindValue(curriculumId);
    query.addBindValue(trimmedOrEmpty(paper.grade_level));
    query.addBindValue(trimmedOrEmpty(paper.subject));
    query.addBindValue(trimmedOrEmpty(paper.term));
    query.addBindValue(trimmedOrEmpty(paper.academic_year));
    // A duration of 0 or less is stored as 90 minutes; 1 and above stay as given.
    query.addBindValue(paper.duration_minutes < 1 ? 90 : paper.duration_minutes);
    query.addBindValue(trimmedOrEmpty(paper.examiner_name));
    query.addBindValue(trimmedOrEmpty(paper.instructions));
    query.addBindValue(paper.questions_json.isEmpty() ? QStringLiteral("[]") : paper.questions_json);
    if (isNew)
        query.addBindValue(paper.created_at.isEmpty() ? now : paper.created_at);
    else
        query.addBindValue(paper.id);
    if (!runStatement(query, error)) return false;
    logAudit(QStringLiteral("EXAM_PAPER_SAVED"),
             QStringLiteral("%1 (%2 - %3)").arg(code, paper.subject, paper.grade_level));
    return true;
}

bool DatabaseManager::deleteExamPaper(int id, QString *error) {
    QSqlQuery query(database());
    query.prepare(QStringLiteral("DELETE FROM exam_papers WHERE id = ?"));
    query.addBindValue(id);
    if (!runStatement(query, error)) return false;
    logAudit(QStringLiteral("EXAM_PAPER_DELETED"), QStringLiteral("Deleted exam paper #%1").arg(id));
    return true;
}

} // namespace quellora
