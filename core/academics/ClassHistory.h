#pragma once

#include "core/database/DataStore.h"
#include "core/database/Fetched.h"
#include "core/learners/LearnerRecords.h"

#include <QHash>
#include <QList>
#include <QString>

namespace quellora {

// The class a learner was in during a term and year. Not known for a year whose closing filed
// no classes (one made before closings kept them, or by a desk on an earlier version): the
// current class would then be another year's, and is never put in its place.
struct PeriodClass {
    bool known = false;
    QString grade_level;
    QString stream;
    // Read from what a closing filed, not from the learner's class now.
    bool filed = false;
    bool operator==(const PeriodClass &) const = default;
};

// "Grade 7 (JSS) (East)", or the sentence a card prints in its place when the class is not
// known: "Not on record for 2025".
QString periodClassText(const PeriodClass &held, const QString &academicYear);

// One class a closing filed for a learner, under the period it closed.
struct FiledClass {
    QString year;
    QString term;
    QString grade;
    QString stream;
};

// What the class of one learner in any period is worked out from, read once: the classes the
// closings filed for the learner, and the school's current year.
struct ClassRecord {
    QList<FiledClass> filed;
    QString currentYear;
};

// The learner's class during the term and year, from the record alone (see classesDuring).
PeriodClass classDuring(const StudentRecord &learner, const ClassRecord &record, const QString &term,
                        const QString &academicYear);

// The classes the learners held, kept by each closing that promotes: the class every active
// learner ends the period in, filed under that period, before anyone is moved.
class ClassHistory : public DataStore {
public:
    ClassHistory(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // Files every active learner's class under the term and year being closed, inside the
    // closing's transaction; a period filed already keeps what it holds.
    bool keepClasses(const QString &term, const QString &academicYear, QString *error) const;

    // The class of each learner during the term and year, by id: the one filed by the first
    // closing of that year at or after the term, else, for the school's current year, the
    // learner's class now (no closing has moved them since); otherwise not known. A failed read
    // is a failure, never a class.
    Fetched<QHash<int, PeriodClass>> classesDuring(const QList<StudentRecord> &learners, const QString &term,
                                                   const QString &academicYear) const;
    // The one learner's record, for a page that works the class out again as its term and year
    // are typed, without reading.
    Fetched<ClassRecord> classRecordOf(const StudentRecord &learner) const;

private:
    // The school's current year; filed left empty.
    Fetched<ClassRecord> schoolRecord() const;
};

} // namespace quellora
