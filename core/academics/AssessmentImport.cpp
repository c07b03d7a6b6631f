#include "core/academics/AssessmentStore.h"

#include "core/database/AuditedChange.h"
#include "core/database/DataHelpers.h"
#include "core/database/SqliteHandle.h"
#include "core/learners/StudentStore.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Csv.h"
#include "core/util/Figures.h"

#include <QHash>
#include <QLocale>
#include <QSet>

#include <cmath>
#include <optional>

namespace quellora {

namespace {

// A score read as the mark form's box reads one, in the C locale: digits with at most two
// decimals from 0 to 100. "1e2", "nan" or "12.5.3" is no score a teacher typed, and "70.555" no
// score the form takes.
bool readScore(const QString &text, double *score) {
    const FigureReading reading = readFigureText(text, QLocale::c(), 2);
    if (!reading.value || *reading.value < 0.0 || *reading.value > 100.0) return false;
    *score = *reading.value;
    return true;
}

bool isNumber(const QString &text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

} // namespace

CsvImportResult AssessmentStore::importAssessmentsCsv(const QString &csvText, const QString &term,
                                                      const QString &academicYear, const QString &examType,
                                                      const ImportProgress &progress) {
    CsvImportResult result;
    if (const QString why = deskSignedOut(m_db); !why.isEmpty()) {
        result.messages << signedOutBeforeImport(why);
        result.refused = true;
        return result;
    }
    // Asked of whoever imports, before a row is read: each row's own check would refuse every row.
    if (QString refusal; !AccessPolicy::recordsMarks(m_actor.role, &refusal)) {
        result.messages << refusal;
        result.refused = true;
        return result;
    }
    CsvText csv;
    if (!readCsvForImport(csvText, &csv, &result.messages)) return result;

    const Fetched<SchoolPeriod> period = settings().readPeriod(term, academicYear);
    if (!period.ok()) {
        result.messages << period.why();
        return result;
    }
    const QString &termValue = period.value().term;
    const QString &yearValue = period.value().year;
    const QString examValue =
        examType.trimmed().isEmpty() ? QStringLiteral("End-Term Assessment") : examType.trimmed();

    // A teacher reaches only the learners of their own scope. An empty number is nobody's.
    const StudentStore roll(m_db, m_actor);
    QHash<QString, StudentRecord> learners;
    // A register that could not be read would name every row an unknown admission number. A
    // sheet needs each learner's number, grade and curriculum, not the balances of the register.
    const Fetched<QList<StudentRecord>> register_ = roll.fetchLearnerChoicesForUser(m_actor);
    if (!register_.ok()) {
        result.messages << QStringLiteral(
                               "The learner register could not be read, so no mark was imported (%1).")
                               .arg(register_.why());
        return result;
    }
    for (const StudentRecord &learner : register_.value()) {
        const QString code = normalizedCode(learner.admission_no);
        if (!code.isEmpty()) learners.insert(code, learner);
    }
    // A number the scope does not hold may still be a learner of another class: the teacher is
    // told that, not that the number is unknown. The whole register is read once, at the first
    // such row.
    std::optional<QSet<QString>> registered;
    const auto inRegister = [&](const QString &code) {
        if (!registered) {
            registered.emplace();
            // Unread, the number is told as unknown, as before this look-up.
            const Fetched<QList<StudentRecord>> everyone = roll.fetchLearnerChoices();
            if (everyone.ok())
                for (const StudentRecord &learner : everyone.value())
                    registered->insert(normalizedCode(learner.admission_no));
        }
        return !code.isEmpty() && registered->contains(code);
    };

    // The first line that is not blank is a header only when its first field names the column without a digit
    // (this system's numbers hold digits) and none of its later fields is a number: a headerless file whose
    // first score is "absent" or blank is still data.
    bool wide = false;
    bool hasHeader = false;
    QStringList subjectColumns;
    const QStringList &first = csv.records.first().fields;
    if (first.size() > 2) {
        bool numbersAfterLead = false;
        for (qsizetype i = 1; i < first.size(); ++i)
            numbersAfterLead = numbersAfterLead || isNumber(first.at(i));
        if (isHeaderField(first.first(), {"adm", "student"}) && !numbersAfterLead) {
            hasHeader = true;
            if (!first.at(1).toLower().contains(QLatin1String("subject"))) {
                wide = true;
                for (qsizetype i = 1; i < first.size(); ++i)
                    subjectColumns << first.at(i).trimmed();
            }
        }
    }
    static const QSet<QString> nameColumns = {QStringLiteral("name"), QStringLiteral("full name"),
                                              QStringLiteral("fullname"), QStringLiteral("student name")};

    // A refused row or cell is named with what it held, for the teacher to find it in the sheet.
    const auto refused = [&result](int row, const QString &why) {
        result.messages << QStringLiteral("Row %1: %2").arg(QString::number(row), why);
    };
    const QString notAMark = QStringLiteral("a mark from 0 to 100 in digits with at most two decimals");
    // Each mark is its own change with its own audit entry, rolled back alone when refused; only
    // the statements are prepared once for the whole file. A mark the learner holds already of
    // the subject, term, year and exam type is corrected, so a sheet imported again files each
    // mark once.
    AuditedChangeRunner marks(m_db, audit(), insertStatement(), correctHeldStatement());
    std::optional<SqliteBulkCommits> bulk(std::in_place, m_db);
    // The marks are committed a run of rows at a time, each mark a savepoint of the run: a commit
    // of every mark alone wrote every page it touched to the log again, and cost the import more
    // than its rows. The session is asked at each run's start, under its write lock, so each
    // commit is still the live session's. A run ends where progress is told, so the lock is never
    // held while the caller is asked whether to go on, and a run that cannot commit takes its own
    // marks only.
    TransactionStatements runStatements(m_db);
    std::optional<TransactionGuard> run;
    CsvImportResult committed;
    const auto stopAt = [&](int row, const QString &who, const QString &error, bool signedOut) {
        result.stopped = true;
        const QString kept = QStringLiteral("%1 mark(s)").arg(result.imported + result.updated);
        result.messages.prepend(signedOut ? signedOutAtRow(row, who, error, kept)
                                          : databaseStoppedAtRow(row, who, error, kept));
    };
    // False, the import stopped, when the run's marks could not be committed.
    const auto closeRun = [&](int row, const QString &who) {
        if (!run) return true;
        QString error;
        const bool done = run->commit(&error);
        run.reset();
        if (!done) {
            result.imported = committed.imported;
            result.updated = committed.updated;
            result.merged = committed.merged;
            stopAt(row, who, error, false);
            return false;
        }
        committed = result;
        return true;
    };
    const auto openRun = [&](int row, const QString &who) {
        if (run) return true;
        run.emplace(m_db, &runStatements);
        if (run->isOpen()) return true;
        const QString error = run->openError();
        run.reset();
        const QString signedOut = deskSignedOut(m_db);
        stopAt(row, who, signedOut.isEmpty() ? error : signedOut, !signedOut.isEmpty());
        return false;
    };
    int lastRow = 0;
    QString lastWho;
    // False when the database itself failed and the import must stop there.
    const auto store = [&](int row, const StudentRecord &learner, const QString &subject, double score,
                           const QString &remark) {
        if (!openRun(row, learner.admission_no)) return false;
        lastRow = row;
        lastWho = learner.admission_no;
        AssessmentRecord mark;
        mark.student_id = learner.id;
        mark.grade_level = learner.grade_level;
        mark.curriculum_id = learner.curriculum_id;
        mark.subject = subject;
        mark.term = termValue;
        mark.academic_year = yearValue;
        mark.exam_type = examValue;
        mark.score = score;
        mark.teacher_remarks = remark;
        QString error;
        bool fault = false;
        MarkFiling filed;
        if (writeAssessment(mark, &error, &fault, &marks, &filed)) {
            ++(filed.updated ? result.updated : result.imported);
            result.merged += filed.merged;
            return true;
        }
        // Every later mark would be refused alike: no bad row of the sheet. The run's marks
        // before this one are kept.
        if (const QString why = deskSignedOut(m_db); !why.isEmpty() || fault) {
            if (closeRun(row, learner.admission_no))
                stopAt(row, learner.admission_no, why.isEmpty() ? error : why, !why.isEmpty());
            return false;
        }
        ++result.skipped;
        result.messages
            << QStringLiteral("Row %1 (%2): %3").arg(QString::number(row), learner.admission_no, error);
        return true;
    };

    const int total = int(csv.records.size());
    for (int i = hasHeader ? 1 : 0; i < total && !result.stopped; ++i) {
        const CsvRecord &record = csv.records.at(i);
        if (i % kImportProgressEvery == 0 && !closeRun(lastRow, lastWho)) break;
        if (progress && i % kImportProgressEvery == 0 && !progress(i, total)) {
            result.cancelled = true;
            result.messages.prepend(
                QStringLiteral("Import cancelled at row %1 of %2; the %3 mark(s) imported "
                               "before it were kept.")
                    .arg(QString::number(record.number), QString::number(total),
                         QString::number(result.imported + result.updated)));
            break;
        }
        const int row = record.number;
        const QStringList &fields = record.fields;
        const QString code = normalizedCode(fields.first());
        const auto found = learners.constFind(code);
        if (found == learners.constEnd()) {
            ++result.skipped;
            result.messages << (inRegister(code)
                                    ? QStringLiteral("Row %1: the learner with Admission No '%2' is not in "
                                                     "your classes; the row was not imported.")
                                    : QStringLiteral("Row %1: unknown Admission No '%2'."))
                                   .arg(QString::number(row), fields.first());
            continue;
        }
        if (!wide) {
            const QString subject = fields.value(1).trimmed();
            const QString typed = fields.value(2).trimmed();
            double score = 0.0;
            if (subject.isEmpty() || !readScore(typed, &score)) {
                ++result.skipped;
                refused(row, subject.isEmpty() ? QStringLiteral("no subject; the row was not imported.")
                             : typed.isEmpty()
                                 ? QStringLiteral("no score; the row was not imported.")
                                 : QStringLiteral("the score \"%1\" is not %2; the row was not imported.")
                                       .arg(typed, notAMark));
                continue;
            }
            store(row, found.value(), subject, score, fields.value(3).trimmed());
            continue;
        }
        // A row with a cell beyond the header's last column has shifted (an unquoted comma in a
        // name is the usual cause): its scores no longer stand under their subjects, so none of
        // them is stored under another subject's name.
        bool shifted = false;
        for (qsizetype c = subjectColumns.size() + 1; c < fields.size(); ++c)
            shifted = shifted || !fields.at(c).trimmed().isEmpty();
        if (shifted) {
            ++result.skipped;
            result.messages << QStringLiteral("Row %1: more cells than the header has columns; the row was "
                                              "not imported.")
                                   .arg(row);
            continue;
        }
        // One note per row, naming each of its cells that is not a mark.
        QStringList notMarks;
        for (qsizetype c = 0; c < subjectColumns.size() && c + 1 < fields.size() && !result.stopped; ++c) {
            const QString &subject = subjectColumns.at(c);
            if (subject.isEmpty() || nameColumns.contains(subject.toLower())) continue;
            const QString cell = fields.at(c + 1).trimmed();
            if (cell.isEmpty()) continue;
            double score = 0.0;
            if (!readScore(cell, &score)) {
                ++result.skipped;
                notMarks << QStringLiteral("%1 \"%2\"").arg(subject, cell);
                continue;
            }
            store(row, found.value(), subject, score, QString());
        }
        if (notMarks.size() == 1)
            refused(row,
                    QStringLiteral("%1 is not %2; it was not imported.").arg(notMarks.first(), notAMark));
        else if (!notMarks.isEmpty())
            refused(row, QStringLiteral("%1 are not %2; they were not imported.")
                             .arg(notMarks.join(QStringLiteral(", ")), notAMark));
    }
    if (!result.stopped) closeRun(lastRow, lastWho);
    if (progress && !result.cancelled && !result.stopped) progress(total, total);

    // The closing entry's commit folds the log the import left.
    bulk.reset();
    QString details =
        QStringLiteral("Imported %1 assessment mark(s), skipped %2").arg(result.imported).arg(result.skipped);
    if (result.updated > 0) details += QStringLiteral(", updated %1").arg(result.updated);
    if (result.merged > 0) details += QStringLiteral(", merged %1 doubled mark(s)").arg(result.merged);
    audit().append(QStringLiteral("MARKS_CSV_IMPORT"), details);
    return result;
}

} // namespace quellora
