#pragma once

// A paper whose questions can be told apart on a page: question n reads "Item n body" and is
// numbered n, so a page's text shows which questions it drew.

#include "core/academics/ExamPaper.h"

#include <QStringList>

namespace quellora::test {

// count questions of 4 marks with answerLines lines; sections[i], when given, is question i's.
inline ExamPaper sampleExamPaper(int count, int answerLines = 2, const QStringList &sections = {}) {
    ExamPaper paper;
    paper.paperCode = QStringLiteral("SCH-EXAM-2026/1");
    paper.title = QStringLiteral("End Term Examination");
    paper.gradeLevel = QStringLiteral("Grade 7");
    paper.subject = QStringLiteral("Mathematics");
    paper.term = QStringLiteral("Term 1");
    paper.academicYear = QStringLiteral("2026");
    paper.duration = QStringLiteral("2 Hours");
    paper.examinerName = QStringLiteral("Mr. Otieno");
    paper.instructions = QStringLiteral("Answer all questions in the spaces provided.");
    for (int i = 1; i <= count; ++i) {
        ExamQuestion question;
        question.questionNo = i;
        question.section = sections.value(i - 1);
        question.strandTopic = QStringLiteral("Strand %1").arg(i);
        question.questionText = QStringLiteral("Item %1 body").arg(i);
        question.marks = 4;
        question.answerLines = answerLines;
        question.markingScheme = QStringLiteral("Award %1 for method").arg(i);
        paper.questions << question;
    }
    return paper;
}

} // namespace quellora::test
