/*
 * Reads, saves and deletes question papers in the exam_papers table, where a paper is found by its
 * id or by its code. The search and the single lookup share one column list and one row mapper,
 * while the list query reads fewer columns. A save first settles the code, drawing one if none is
 * given and moving a new paper to a suffixed code when the wanted one belongs to another grade or
 * subject. It then writes the row and its audit entry and commits. The code checks keep a failed
 * read apart from a plain no, and a save stops on the former.
 */
#include "core/academics/ExamPaperStore.h"

#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/AuditedChange.h"
#include "core/database/DataHelpers.h"
#include "core/database/OneRow.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/security/Crypto.h"
#include "core/util/Clock.h"

namespace quellora {

namespace {

// Whether a paper holds the code. A failed look is no answer: a code taken for free on it would
// file the new paper over the one that holds it.
Fetched<bool> paperCodeTaken(const QSqlDatabase &db, const QString &code) {
    SqlQuery query(db, QStringLiteral("SELECT 1 FROM exam_papers WHERE paper_code = ?"));
    query.add(code);
    if (!query.exec()) return Fetched<bool>::failed(query.failure());
    // next() is false both when no row matches and when the read breaks, so failed() has to be
    // asked before the false is taken for a free code.
    const bool taken = query.next();
    if (query.failed()) return Fetched<bool>::failed(query.failure());
    return Fetched<bool>::rows(taken);
}

// Whether a paper holds the code and belongs to another grade or subject than the one given.
Fetched<bool> ownerOtherThan(const QSqlDatabase &db, const QString &code, const QString &grade,
                             const QString &subject) {
    SqlQuery query(db, QStringLiteral("SELECT grade_level, subject FROM exam_papers WHERE paper_code = ?"));
    query.add(code);
    if (!query.exec()) return Fetched<bool>::failed(query.failure());
    // No row means nobody holds the code, which gives the same false as a row of the same grade
    // and subject. Either way the caller may save under the code.
    if (!query.next()) {
        if (query.failed()) return Fetched<bool>::failed(query.failure());
        return Fetched<bool>::rows(false);
    }
    // Blanks around the text and letter case do not make another paper: "grade 4 " and "Grade 4"
    // are the same grade here. Without this a corrected version typed slightly differently would
    // be filed beside the old one rather than replace it.
    const auto same = [](const QString &a, const QString &b) {
        return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
    };
    return Fetched<bool>::rows(!same(query.text("grade_level"), grade) ||
                               !same(query.text("subject"), subject));
}

// The sentence a save is refused with when the codes already filed could not be read.
QString unreadCodesText(const QString &why) {
    return QStringLiteral("Could not check the paper codes already filed, so nothing was saved: %1").arg(why);
}

// The highest "/n" a new paper is given. The suffixes start at 2, so a base code has the 998
// alternatives "/2" to "/999" before a save is refused.
constexpr int kMaxCodeSuffix = 999;

// Ends before any WHERE, so each query adds its own condition. wholePaperRow reads these columns
// by name: a field added there needs its column here too.
const QString kPaperColumns = QStringLiteral(
    "SELECT id, paper_code, title, curriculum_id, grade_level, subject, term, academic_year, "
    "duration_minutes, examiner_name, instructions, questions_json, created_at FROM exam_papers");

ExamPaperRecord wholePaperRow(const SqlQuery &query) {
    ExamPaperRecord r;
    r.id = query.integer("id");
    r.paper_code = query.text("paper_code");
    r.title = query.text("title");
    r.curriculum_id = query.text("curriculum_id");
    r.grade_level = query.text("grade_level");
    r.subject = query.text("subject");
    r.term = query.text("term");
    r.academic_year = query.text("academic_year");
    r.duration_minutes = query.integer("duration_minutes");
    r.examiner_name = query.text("examiner_name");
    r.instructions = query.text("instructions");
    r.questions_json = query.text("questions_json");
    r.created_at = query.text("created_at");
    return r;
}

} // namespace

Fetched<QList<ExamPaperRecord>> ExamPaperStore::fetchExamPapers(const QString &search) const {
    const QString needle = search.trimmed();
    // "WHERE 1=1" holds for each row, so the search condition can be added with a plain AND or
    // left out. A blank search therefore lists all papers.
    SqlQuery query(m_db,
                   kPaperColumns + QStringLiteral(" WHERE 1=1") +
                       (needle.isEmpty()
                            ? QString()
                            : QStringLiteral(" AND (paper_code LIKE :f OR title LIKE :f OR subject LIKE :f "
                                             "OR grade_level LIKE :f)")) +
                       QLatin1String(" ORDER BY id DESC"));
    // One bound value serves the four :f places. The search "math" becomes "%math%", which matches
    // the text anywhere in a column.
    if (!needle.isEmpty()) query.bind(QStringLiteral(":f"), QStringLiteral("%%1%").arg(needle));
    return fetchRows(query, [](const SqlQuery &row) { return wholePaperRow(row); });
}

Fetched<QList<ExamPaperRecord>> ExamPaperStore::fetchExamPaperList() const {
    // The curriculum, duration, examiner, instructions, questions and creation time are not read
    // and stay at the record's defaults. Do not pass such a record to saveExamPaper: its empty
    // questions_json would be stored as "[]" over the real questions. Read the paper with
    // fetchExamPaper first.
    SqlQuery query(m_db,
                   QStringLiteral("SELECT id, paper_code, title, grade_level, subject, term, academic_year "
                                  "FROM exam_papers ORDER BY id DESC"));
    return fetchRows(query, [](const SqlQuery &row) {
        ExamPaperRecord r;
        r.id = row.integer("id");
        r.paper_code = row.text("paper_code");
        r.title = row.text("title");
        r.grade_level = row.text("grade_level");
        r.subject = row.text("subject");
        r.term = row.text("term");
        r.academic_year = row.text("academic_year");
        return r;
    });
}

Fetched<std::optional<ExamPaperRecord>> ExamPaperStore::fetchExamPaper(int id) const {
    SqlQuery query(m_db, kPaperColumns + QStringLiteral(" WHERE id = ?"));
    query.add(id);
    return fetchOneRow(query, wholePaperRow);
}

bool ExamPaperStore::saveExamPaper(const ExamPaperRecord &paper, QString *error) {
    const QString curriculumId =
        CurriculumRegistry::instance()->normalizeCurriculumId(paper.curriculum_id, paper.grade_level);
    const QString now = Clock::currentDateTime().toString(Qt::ISODate);

    // Codes are stored trimmed and in capitals, so " exm-7" and "EXM-7" lead to the same paper.
    // The lookups below compare against this form, and a code written any other way would slip
    // past them.
    QString code = paper.paper_code.trimmed().toUpper();
    if (code.isEmpty()) {
        // A new paper saved under a code that already exists replaces that paper, so a drawn
        // code must be one nobody holds yet.
        const QString prefix =
            QStringLiteral("EXM-%1-").arg(Clock::currentDate().toString(QStringLiteral("yyyyMMdd")));
        // A draw that is already taken is thrown away and another is made, eight at most. If all
        // eight are taken, code stays empty and the save is refused below. A failed look ends the
        // save at once.
        for (int attempt = 0; attempt < 8; ++attempt) {
            const QString drawn = prefix + randomHex(3).toUpper();
            const Fetched<bool> taken = paperCodeTaken(m_db, drawn);
            if (!taken.ok()) return refuse(error, unreadCodesText(taken.why()));
            if (!taken.value()) {
                code = drawn;
                break;
            }
        }
        if (code.isEmpty())
            return refuse(error, QStringLiteral("Could not draw an unused paper code; please save again."));
    }

    // An id below 1 marks a paper that has no row yet. It decides between the insert and the
    // update, and only a new paper goes through the search for a free code; an edited one keeps
    // the code it was given.
    const bool isNew = paper.id < 1;
    // The check of the code and the save are one change, so no other writer can take the code
    // between them.
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    if (isNew) {
        // A new paper under a stored code replaces that paper only when it is the same grade's
        // paper of the same subject (a corrected version); another grade's or subject's paper
        // is never overwritten: the new one takes the next free "/n" code instead.
        const QString base = code;
        // Each round tests the current code and, if another grade or subject holds it, moves on to
        // the next suffix. Say "MATH-1" is a Grade 5 paper and a Grade 4 one is saved under it: n
        // = 2 gives "MATH-1/2", which the next round tests. If that is free, or is already this
        // Grade 4 subject's paper, the loop ends and the save uses it. The suffix is put on base,
        // not on code, so it never grows into "/2/3".
        for (int n = 2;; ++n) {
            const Fetched<bool> other = ownerOtherThan(m_db, code, paper.grade_level, paper.subject);
            if (!other.ok()) return refuse(error, unreadCodesText(other.why()));
            if (!other.value()) break;
            if (n > kMaxCodeSuffix)
                return refuse(error, QStringLiteral("Could not find a free paper code for %1.").arg(base));
            code = base + QLatin1Char('/') + QString::number(n);
        }
    }
    // The conflict branch leaves created_at out, so a replaced paper keeps the creation time it
    // was first stored with, and the update does not touch it either. Both statements take twelve
    // values in the same order and differ only in the last one.
    const QString statement =
        isNew
            ? QStringLiteral(
                  "INSERT INTO exam_papers (paper_code, title, curriculum_id, grade_level, subject, term, "
                  "academic_year, duration_minutes, examiner_name, instructions, questions_json, created_at) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(paper_code) DO UPDATE SET title = "
                  "excluded.title, curriculum_id = excluded.curriculum_id, grade_level = "
                  "excluded.grade_level, "
                  "subject = excluded.subject, term = excluded.term, academic_year = excluded.academic_year, "
                  "duration_minutes = excluded.duration_minutes, examiner_name = excluded.examiner_name, "
                  "instructions = excluded.instructions, questions_json = excluded.questions_json")
            : QStringLiteral(
                  "UPDATE exam_papers SET paper_code = ?, title = ?, curriculum_id = ?, grade_level = "
                  "?, subject = ?, term = ?, academic_year = ?, duration_minutes = ?, examiner_name "
                  "= ?, instructions = ?, questions_json = ? WHERE id = ?");
    // The order must follow the placeholders of both statements. The last value is the creation
    // time for the insert and the row's id for the update. A duration below 1 is stored as 90
    // minutes, and empty questions as "[]", so that the column holds a JSON list.
    const QVariantList values = {code,
                                 trimmedOrEmpty(paper.title),
                                 curriculumId,
                                 trimmedOrEmpty(paper.grade_level),
                                 trimmedOrEmpty(paper.subject),
                                 trimmedOrEmpty(paper.term),
                                 trimmedOrEmpty(paper.academic_year),
                                 paper.duration_minutes < 1 ? 90 : paper.duration_minutes,
                                 trimmedOrEmpty(paper.examiner_name),
                                 trimmedOrEmpty(paper.instructions),
                                 paper.questions_json.isEmpty() ? QStringLiteral("[]") : paper.questions_json,
                                 isNew ? QVariant(paper.created_at.isEmpty() ? now : paper.created_at)
                                       : QVariant(paper.id)};
    // The audit text uses the settled code, so a paper moved to "MATH-1/2" is logged under that
    // name. The commit is tried only after the audited change succeeds, and the save is true only
    // when both do.
    return runAuditedChange(m_db, audit(), statement, values, QStringLiteral("EXAM_PAPER_SAVED"),
                            QStringLiteral("%1 (%2 - %3)").arg(code, paper.subject, paper.grade_level),
                            error) &&
           transaction.commit(error);
}

bool ExamPaperStore::deleteExamPaper(int id, QString *error) {
    // Needs no guard of its own, unlike the save: there is no earlier check that has to hold until
    // the write.
    return runAuditedChange(m_db, audit(), QStringLiteral("DELETE FROM exam_papers WHERE id = ?"), {id},
                            QStringLiteral("EXAM_PAPER_DELETED"),
                            QStringLiteral("Deleted exam paper #%1").arg(id), error);
}

} // namespace quellora
