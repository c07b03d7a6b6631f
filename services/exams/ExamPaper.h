#pragma once

#include <QList>
#include <QString>

namespace quellora {

// One question of a paper as the builder, the generators and the painters share it.
struct ExamQuestion {
    int questionNo = 1;
    QString section;
    QString strandTopic;
    QString competencyLevel;
    QString questionText;
    int marks = 4;
    int answerLines = 3;
    QString markingScheme;

    bool operator==(const ExamQuestion &) const = default;
};

// A question paper in memory. Nothing here checks that question numbers run on or that marks
// are positive: a paper holds what its author or a generator gave it.
struct ExamPaper {
    QString paperCode;
    QString title;
    QString gradeLevel;
    QString subject;
    QString term;
    QString academicYear;
    // Free text such as "2 Hours".
    QString duration;
    QString examinerName;
    QString instructions;
    QList<ExamQuestion> questions;

    // Summed wide, so a paper read from a hostile row cannot overflow it.
    qint64 totalMarks() const;

    bool operator==(const ExamPaper &) const = default;
};

// The questions as the bank stores them: one compact JSON array of objects whose members come
// in ascending key order, so the same paper always gives the same text.
QString examQuestionsToJson(const QList<ExamQuestion> &questions);

// Whatever the stored text holds: anything but an array gives no questions, an element that is
// no object reads as an empty one, and a member missing or of the wrong kind takes its default
// (the question's 1-based position for its number, 4 marks, 3 answer lines, empty texts).
QList<ExamQuestion> examQuestionsFromJson(const QString &json);

} // namespace quellora
