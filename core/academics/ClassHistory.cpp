#include "core/academics/ClassHistory.h"

#include "core/database/DataHelpers.h"
#include "core/database/SqlQuery.h"
#include "core/util/Clock.h"

#include <optional>

namespace quellora {

namespace {

// Periods in the order a school lives them: by year (as numbers when both are), then by term
// ("Term 1" before "Term 2"). Negative, zero or positive as a is before, the same as or after b.
int comparePeriods(const QString &yearA, const QString &termA, const QString &yearB, const QString &termB) {
    bool numberA = false;
    bool numberB = false;
    const qlonglong a = yearA.trimmed().toLongLong(&numberA);
    const qlonglong b = yearB.trimmed().toLongLong(&numberB);
    const int years = numberA && numberB ? (a < b   ? -1
                                            : a > b ? 1
                                                    : 0)
                                         : yearA.trimmed().compare(yearB.trimmed(), Qt::CaseInsensitive);
    if (years != 0) return years;
    return termA.simplified().compare(termB.simplified(), Qt::CaseInsensitive);
}

} // namespace

QString periodClassText(const PeriodClass &held, const QString &academicYear) {
    if (!held.known) return QStringLiteral("Not on record for %1").arg(academicYear.trimmed());
    return QStringLiteral("%1 (%2)").arg(held.grade_level, held.stream);
}

bool ClassHistory::keepClasses(const QString &term, const QString &academicYear, QString *error) const {
    SqlQuery keep(m_db,
                  QStringLiteral("INSERT OR IGNORE INTO learner_class_history (student_id, academic_year, "
                                 "term, grade_level, stream, recorded_at) SELECT id, ?, ?, grade_level, "
                                 "stream, ? FROM students WHERE status = 'Active'"));
    keep.add(academicYear.trimmed())
        .add(term.simplified())
        .add(Clock::currentDateTime().toString(Qt::ISODate));
    return keep.exec(error);
}

PeriodClass classDuring(const StudentRecord &learner, const ClassRecord &record, const QString &term,
                        const QString &academicYear) {
    // A year's classes are known from what the closing that ended the year filed: the first
    // filing of that year at or after the term (the year closing's, or a promoting term
    // closing's). Any later filing is no evidence: a closing made between, by a desk on an
    // earlier version, may have moved the learner and filed nothing.
    std::optional<FiledClass> first;
    for (const FiledClass &row : record.filed) {
        if (comparePeriods(row.year, QString(), academicYear, QString()) != 0 ||
            comparePeriods(row.year, row.term, academicYear, term) < 0)
            continue;
        if (!first || comparePeriods(row.year, row.term, first->year, first->term) < 0) first = row;
    }
    if (first) return {true, first->grade, first->stream, true};
    // The year the school is in has not been closed, so the learner's class now is its class;
    // any year before it without a filing is not on record.
    if (comparePeriods(academicYear, QString(), record.currentYear, QString()) == 0)
        return {true, learner.grade_level, learner.stream, false};
    return {};
}

Fetched<ClassRecord> ClassHistory::schoolRecord() const {
    ClassRecord record;
    const Fetched<QString> currentYear = settings().readAcademicYear();
    if (!currentYear.ok()) return failedAs<ClassRecord>(currentYear);
    record.currentYear = currentYear.value();
    return Fetched<ClassRecord>::rows(std::move(record));
}

Fetched<ClassRecord> ClassHistory::classRecordOf(const StudentRecord &learner) const {
    Fetched<ClassRecord> read = schoolRecord();
    if (!read.ok()) return read;
    ClassRecord record = std::move(read).value();
    SqlQuery rows(m_db, QStringLiteral("SELECT academic_year, term, grade_level, stream FROM "
                                       "learner_class_history WHERE student_id = ?"));
    rows.add(learner.id);
    const Fetched<qsizetype> walked = forEachRow(rows, [&record](const SqlQuery &row) {
        record.filed.append(
            {row.text("academic_year"), row.text("term"), row.text("grade_level"), row.text("stream")});
    });
    if (!walked.ok()) return failedAs<ClassRecord>(walked);
    return Fetched<ClassRecord>::rows(std::move(record));
}

Fetched<QHash<int, PeriodClass>> ClassHistory::classesDuring(const QList<StudentRecord> &learners,
                                                             const QString &term,
                                                             const QString &academicYear) const {
    using Classes = Fetched<QHash<int, PeriodClass>>;
    QHash<int, PeriodClass> classes;
    if (learners.isEmpty()) return Classes::rows(classes);
    const Fetched<ClassRecord> school = schoolRecord();
    if (!school.ok()) return failedAs<QHash<int, PeriodClass>>(school);

    QHash<int, QList<FiledClass>> filedRows;
    // Bound values per statement stay well below SQLite's limit of variables.
    constexpr qsizetype kChunk = 400;
    for (qsizetype start = 0; start < learners.size(); start += kChunk) {
        const QList<StudentRecord> chunk = learners.mid(start, kChunk);
        QStringList placeholders;
        for (qsizetype i = 0; i < chunk.size(); ++i)
            placeholders << QStringLiteral("?");
        SqlQuery rows(m_db, QStringLiteral("SELECT student_id, academic_year, term, grade_level, stream FROM "
                                           "learner_class_history WHERE student_id IN (%1)")
                                .arg(placeholders.join(QStringLiteral(", "))));
        for (const StudentRecord &learner : chunk)
            rows.add(learner.id);
        const Fetched<qsizetype> walked = forEachRow(rows, [&filedRows](const SqlQuery &row) {
            filedRows[row.integer("student_id")].append(
                {row.text("academic_year"), row.text("term"), row.text("grade_level"), row.text("stream")});
        });
        if (!walked.ok()) return Classes::failed(walked.failure());
    }

    ClassRecord record = school.value();
    for (const StudentRecord &learner : learners) {
        record.filed = filedRows.value(learner.id);
        classes.insert(learner.id, classDuring(learner, record, term, academicYear));
    }
    return Classes::rows(std::move(classes));
}

} // namespace quellora
