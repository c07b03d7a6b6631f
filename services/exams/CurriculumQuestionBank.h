#pragma once

#include "services/exams/ExamPaper.h"

#include <QList>
#include <QString>

namespace quellora {

// One ready question of the built-in bank, its placeholders already filled.
struct QuestionBankRow {
    QString strand;
    QString competencyLevel;
    QString questionText;
    int marks = 0;
    QString markingScheme;

    bool operator==(const QuestionBankRow &) const = default;
};

// The four groups of the built-in bank; a paper's subject picks one.
enum class QuestionBankGroup { Mathematics, Languages, TechnicalAndComputing, Sciences };

// What personalises the bank's questions for one paper.
struct QuestionBankValues {
    QString schoolName;
    QString currencyCode;
    QString term;
    QString subject;
    QString gradeLevel;
    QString curriculumShortName;
};

// The section headings and answer space of generated papers, the bank's and the AI's alike.
QString generatedSectionA();
QString generatedSectionB();
// Half a line per mark and one more, kept between two and five lines.
int generatedAnswerLines(int marks);

// The group a subject draws from: texts are tested in a fixed order, ignoring case, as plain
// substrings, so "Mathematics & English" is mathematics and "ict" inside any word is technical.
QuestionBankGroup questionBankGroupFor(const QString &subject);

// The group's rows in order, built afresh so that their placeholders take the values given.
QList<QuestionBankRow> questionBankRows(QuestionBankGroup group, const QuestionBankValues &values);

// Appends the bank's questions for the paper's subject: the count raised to at least four and
// capped at the group's size, always from the top of the group, so the same subject and count
// give the same questions; the first half (rounded up) in section A.
void fillFromQuestionBank(ExamPaper &paper, const QuestionBankValues &values, const QString &focusTopics,
                          int questionCount);

} // namespace quellora
