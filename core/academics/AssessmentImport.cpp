#include "core/academics/AssessmentStore.h"

#include "core/database/DataHelpers.h"
#include "core/learners/StudentStore.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace quellora {

namespace {

// A score read in the C locale; "nan", "inf" and anything outside 0 to 100 are not scores.
bool readScore(const QString &text, double *score) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0.0 || value > 100.0) return false;
    *score = value;
    return true;
}

bool isNumber(const QString &text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

} // namespace

CsvImportResult AssessmentStore::importAssessmentsCsv(const QString &csvText, const QString &term,
                                                      const QString &academicYear, const QString &examType) {
    CsvImportResult result;
    QStringList lines;
    QChar delimiter;
    if (!readImportLines(csvText, &lines, &delimiter, &result)) return result;

    const QString termValue = term.trimmed().isEmpty()
                                  ? settings().value(QStringLiteral("current_term"), QStringLiteral("Term 1"))
                                  : term.trimmed();
    const QString yearValue =
        academicYear.trimmed().isEmpty() ? settings().academicYear() : academicYear.trimmed();
    const QString examValue =
        examType.trimmed().isEmpty() ? QStringLiteral("End-Term Assessment") : examType.trimmed();

    // A teacher reaches only the learners of their own scope; anyone else is reported as an
    // unknown admission number, as if the learner were not in the register.
    QHash<QString, StudentRecord> learners;
    for (const StudentRecord &learner :
         StudentStore(m_db, m_actor)
             .fetchStudentsForUser(m_actor, QString(), QString(), QString(), QString()))
        learners.insert(learner.admission_no.trimmed().toUpper(), learner);

    bool wide = false;
    bool hasHeader = false;
    QStringList subjectColumns;
    const QStringList first = splitCsvLine(lines.first(), delimiter);
    if (first.size() > 2) {
        const QString lead = first.first().toLower();
        // A line whose later fields hold numbers is data even when its admission number
        // contains "adm", as this system's own numbers do.
        bool numbersAfterLead = false;
        for (qsizetype i = 1; i < first.size(); ++i)
            numbersAfterLead = numbersAfterLead || isNumber(first.at(i));
        if ((lead.contains(QLatin1String("adm")) || lead.contains(QLatin1String("student"))) &&
            !numbersAfterLead) {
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

    const auto store = [&](const StudentRecord &learner, const QString &subject, double score,
                           const QString &remark) {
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
        if (saveAssessment(mark))
            ++result.imported;
        else
            ++result.skipped;
    };

    for (qsizetype i = hasHeader ? 1 : 0; i < lines.size(); ++i) {
        const int row = int(i + 1);
        const QStringList fields = splitCsvLine(lines.at(i), delimiter);
        if (fields.size() < 2) continue;
        const auto found = learners.constFind(fields.first().trimmed().toUpper());
        if (found == learners.constEnd()) {
            ++result.skipped;
            result.messages << QStringLiteral("Row %1: unknown Admission No '%2'.")
                                   .arg(QString::number(row), fields.first());
            continue;
        }
        if (!wide) {
            if (fields.size() == 2) {
                ++result.skipped;
                continue;
            }
            const QString subject = fields.at(1).trimmed();
            double score = 0.0;
            if (subject.isEmpty() || !readScore(fields.at(2), &score)) {
                ++result.skipped;
                result.messages << QStringLiteral("Row %1: invalid subject or score (0-100).").arg(row);
                continue;
            }
            store(found.value(), subject, score, fields.size() >= 4 ? fields.at(3).trimmed() : QString());
            continue;
        }
        for (qsizetype c = 0; c < subjectColumns.size() && c + 1 < fields.size(); ++c) {
            const QString &subject = subjectColumns.at(c);
            if (subject.isEmpty() || nameColumns.contains(subject.toLower())) continue;
            const QString cell = fields.at(c + 1).trimmed();
            if (cell.isEmpty()) continue;
            double score = 0.0;
            if (!readScore(cell, &score)) {
                ++result.skipped;
                continue;
            }
            store(found.value(), subject, score, QString());
        }
    }

    audit().append(QStringLiteral("MARKS_CSV_IMPORT"),
                   QStringLiteral("Imported %1 assessment mark(s), skipped %2")
                       .arg(result.imported)
                       .arg(result.skipped));
    return result;
}

} // namespace quellora
