/*
 * Adds up a paper's marks and carries its questions to and from the JSON text the bank stores.
 * Writing takes the questions as they are; reading goes member by member through two small helpers
 * that put a default in place of anything missing or of the wrong type, so damaged text still
 * yields a list. Both directions must use the same member names.
 */
#include "services/exams/ExamPaper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace quellora {

namespace {

// An integral JSON number that fits an int; a number written as a string, a fraction or one
// beyond int's range counts as missing.
int integralMember(const QJsonObject &object, QLatin1String key, int fallback) {
    // A missing key gives an undefined value, which fails the type test just as a string does.
    const QJsonValue value = object.value(key);
    if (!value.isDouble()) return fallback;
    const double number = value.toDouble();
    // The range is tested before the cast because converting a double outside int's range is
    // undefined. 4.0 passes as 4, while 4.5 and 3000000000 give the fallback.
    if (!std::isfinite(number) || std::trunc(number) != number ||
        number < double(std::numeric_limits<int>::min()) || number > double(std::numeric_limits<int>::max()))
        return fallback;
    return int(number);
}

QString textMember(const QJsonObject &object, QLatin1String key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

} // namespace

qint64 ExamPaper::totalMarks() const {
    qint64 total = 0;
    for (const ExamQuestion &question : questions)
        total += question.marks;
    return total;
}

QString examQuestionsToJson(const QList<ExamQuestion> &questions) {
    QJsonArray array;
    for (const ExamQuestion &question : questions) {
        // QJsonObject keeps its members sorted by key, which is the order the bank stores.
        QJsonObject object;
        object.insert(QLatin1String("questionNo"), question.questionNo);
        object.insert(QLatin1String("section"), question.section);
        object.insert(QLatin1String("strandTopic"), question.strandTopic);
        object.insert(QLatin1String("competencyLevel"), question.competencyLevel);
        object.insert(QLatin1String("questionText"), question.questionText);
        object.insert(QLatin1String("marks"), question.marks);
        object.insert(QLatin1String("answerLines"), question.answerLines);
        object.insert(QLatin1String("markingScheme"), question.markingScheme);
        array.append(object);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<ExamQuestion> examQuestionsFromJson(const QString &json) {
    QList<ExamQuestion> questions;
    // Text that does not parse, an empty one included, gives a null document, which is no array
    // and so ends in an empty list.
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isArray()) return questions;
    const QJsonArray array = document.array();
    questions.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonObject object = array.at(i).toObject();
        ExamQuestion question;
        // A third element without a usable number becomes question 3.
        question.questionNo = integralMember(object, QLatin1String("questionNo"), int(i) + 1);
        question.section = textMember(object, QLatin1String("section"));
        question.strandTopic = textMember(object, QLatin1String("strandTopic"));
        question.competencyLevel = textMember(object, QLatin1String("competencyLevel"));
        question.questionText = textMember(object, QLatin1String("questionText"));
        // The fallback is the struct's own default, read before the assignment replaces it.
        question.marks = integralMember(object, QLatin1String("marks"), question.marks);
        question.answerLines = integralMember(object, QLatin1String("answerLines"), question.answerLines);
        question.markingScheme = textMember(object, QLatin1String("markingScheme"));
        questions.append(question);
    }
    return questions;
}

} // namespace quellora
