#pragma once

#include <QList>
#include <QString>

namespace quellora {

// A class as the school holds it and a learner file names it: grade and stream.
struct LearnerClass {
    QString grade;
    QString stream;
};

// The school's classes a class cell names, however the office wrote it: "Grade 7 East",
// "Grade 7 (JSS) East", "7 East", "7 east", "7E", "Gr. 7 - E", "G7E" all name Grade 7 (JSS)
// East. The grade's figures must be there; its words ("Grade") may be left out or shortened and
// the stage in brackets left out, except a word written onto its figure ("PP1" is not "1");
// the stream may be shortened ("E", "Wst") or written as its initials ("NW" for North Wing).
// A cell that names a grade alone names each of its classes. A cell names no class when it
// names none the school holds ("7 North" where Grade 7 has East and West); never is a grade or
// stream the cell did not write made up. More than one class back means the cell is ambiguous
// ("7E" where Grade 7 has East and Emerald, "Grade 7" where it has two streams), and the caller
// refuses it as it refuses none.
QList<LearnerClass> classesNamedBy(const QString &cell, const QList<LearnerClass> &schoolClasses);

// The school's classes a grade cell and a stream cell name together (GradeLevel and Stream
// columns): the grade read as classesNamedBy reads it, the stream whole or shortened. A stream
// cell that is empty names none: no stream is taken for it.
QList<LearnerClass> classesNamedBy(const QString &grade, const QString &stream,
                                   const QList<LearnerClass> &schoolClasses);

// The one grade of the school's classes a grade box's text names, written as the school writes
// it ("7" and "grade 7 (jss)" name "Grade 7 (JSS)"); empty when it names no grade of a class or
// more than one.
QString schoolGradeNamedBy(const QString &text, const QList<LearnerClass> &schoolClasses);

// "Grade 7 (JSS) East": how a class is named to the user.
QString classText(const LearnerClass &learnerClass);

} // namespace quellora
