#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/Clock.h"
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>

namespace quellora {

namespace {

// The text's lines without a leading byte-order mark (which trimming does not remove and which
// would otherwise stick to the first admission number), split at LF, CRLF or a lone CR, empty
// lines dropped, and the delimiter its first line shows. False when there is nothing to
// import: no line, or a text above the size cap, which is refused whole with a note because
// importing row by row, with an audit entry per row, would hold the program for many minutes.
bool readImportLines(QString text, QStringList *lines, QChar *delimiter, CsvImportResult *result) {
    if (text.size() > DatabaseManager::kCsvImportMaxChars) {
        result->messages << QStringLiteral(
                                "The import text is larger than %1 MB and was not imported. Split it "
                                "into smaller files.")
                                .arg(DatabaseManager::kCsvImportMaxChars / (1024 * 1024));
        return false;
    }
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    *lines = text.split(lineBreak, Qt::SkipEmptyParts);
    // The first line ends where the split ends it: a file saved with carriage returns alone
    // would otherwise be searched whole, and a semicolon in any later name would become the
    // delimiter of every row.
    static const QRegularExpression lineEnd(QStringLiteral("[\r\n]"));
    *delimiter = detectCsvDelimiter(text.left(text.indexOf(lineEnd)));
    return !lines->isEmpty();
}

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

QString cellOr(const QStringList &fields, qsizetype index, const QString &fallback) {
    const QString cell = fields.value(index);
    return cell.isEmpty() ? fallback : cell;
}

} // namespace

CsvImportResult DatabaseManager::importStudentsCsv(const QString &csvText) {
    CsvImportResult result;
    QStringList lines;
    QChar delimiter;
    if (!readImportLines(csvText, &lines, &delimiter, &result)) return result;

    QSet<QString> known;
    {
        QSqlQuery numbers(database());
        numbers.setForwardOnly(true);
        if (numbers.exec(QStringLiteral("SELECT admission_no FROM students")))
            while (numbers.next())
                known.insert(numbers.value(0).toString().trimmed().toUpper());
    }
    int nextNumber = int(known.size()) + 1;

    CurriculumRegistry *registry = CurriculumRegistry::instance();
    const QString primaryId = registry->selectedCurriculumIds().value(0, registry->activeCurriculumId());
    const QString primaryName = registry->findCurriculum(primaryId).name;
    const QString today = Clock::currentDate().toString(Qt::ISODate);

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int row = int(i + 1);
        const QStringList fields = splitCsvLine(lines.at(i), delimiter);
        if (fields.size() < 2) {
            ++result.skipped;
            continue;
        }
        if (row == 1) {
            const QString first = fields.first().toLower();
            if (first.contains(QLatin1String("adm")) || first.contains(QLatin1String("name")) ||
                first.contains(QLatin1String("student")))
                continue;
        }
        const QString name = fields.at(1).trimmed();
        if (name.isEmpty()) {
            ++result.skipped;
            result.messages << QStringLiteral("Row %1: missing learner full name.").arg(row);
            continue;
        }
        QString admission = fields.at(0).trimmed();
        if (admission.isEmpty()) {
            // Generated numbers pass over ones already taken, so a gap-free register of
            // imported and typed numbers does not turn every blank row into a duplicate.
            do {
                admission = QStringLiteral("ADM-%1").arg(nextNumber++, 4, 10, QLatin1Char('0'));
            } while (known.contains(admission.toUpper()));
        }
        if (known.contains(admission.toUpper())) {
            ++result.skipped;
            result.messages << QStringLiteral("Row %1: duplicate Admission No %2 skipped.")
                                   .arg(QString::number(row), admission);
            continue;
        }

        StudentRecord learner;
        learner.admission_no = admission;
        learner.full_name = name;
        learner.gender = cellOr(fields, 2, QStringLiteral("Female"));
        learner.dob = fields.value(3);
        learner.nemis_upi = fields.value(4);
        learner.grade_level = cellOr(fields, 5, QStringLiteral("Grade 7 (JSS)"));
        learner.stream = cellOr(fields, 6, QStringLiteral("North"));
        learner.pathway = fields.value(7);
        learner.boarding_status = cellOr(fields, 8, QStringLiteral("Day"));
        learner.guardian_name = fields.value(9);
        learner.guardian_phone = fields.value(10);
        learner.status = QStringLiteral("Active");
        learner.enrollment_type = QStringLiteral("NEW_ADMISSION");
        learner.curriculum = primaryName;
        learner.curriculum_id = registry->normalizeCurriculumId(primaryId, learner.grade_level);
        learner.admission_date = today;

        QString error;
        if (saveStudent(learner, &error)) {
            known.insert(admission.toUpper());
            ++result.imported;
        } else {
            ++result.skipped;
            result.messages << QStringLiteral("Row %1 (%2): %3").arg(QString::number(row), admission, error);
        }
    }

    logAudit(QStringLiteral("STUDENTS_CSV_IMPORT"),
             QStringLiteral("Imported %1 learner(s), skipped %2").arg(result.imported).arg(result.skipped));
    return result;
}

CsvImportResult DatabaseManager::importAssessmentsCsv(const QString &csvText, const QString &term,
                                                      const QString &academicYear, const QString &examType) {
    CsvImportResult result;
    QStringList lines;
    QChar delimiter;
    if (!readImportLines(csvText, &lines, &delimiter, &result)) return result;

    const QString termValue = term.trimmed().isEmpty()
                                  ? getSetting(QStringLiteral("current_term"), QStringLiteral("Term 1"))
                                  : term.trimmed();
    const QString yearValue =
        academicYear.trimmed().isEmpty() ? academicYearSetting() : academicYear.trimmed();
    const QString examValue =
        examType.trimmed().isEmpty() ? QStringLiteral("End-Term Assessment") : examType.trimmed();

    // A teacher reaches only the learners of their own scope; anyone else is reported as an
    // unknown admission number, as if the learner were not in the register.
    QHash<QString, StudentRecord> learners;
    for (const StudentRecord &learner :
         fetchStudentsForUser(m_currentUser, QString(), QString(), QString(), QString()))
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

    logAudit(QStringLiteral("MARKS_CSV_IMPORT"), QStringLiteral("Imported %1 assessment mark(s), skipped %2")
                                                     .arg(result.imported)
                                                     .arg(result.skipped));
    return result;
}

} // namespace quellora
