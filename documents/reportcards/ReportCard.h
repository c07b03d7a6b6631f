#pragma once

// The learner's one-page term report, graded under the learner's own curriculum, and the
// writers that put one card, or a whole list of cards, into a PDF file.

#include "core/academics/AcademicRecords.h"
#include "core/academics/ReportCardStore.h"
#include "core/curriculum/CurriculumDefinition.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/learners/LearnerRecords.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

namespace quellora {

// What the card prints: its rows, one a subject as the broadsheet's cells (marksShownBySubject),
// and under them the figures of exactly those rows.
struct ReportCardFigures {
    QString curriculumId;
    CurriculumDefinition curriculum;
    QList<AssessmentRecord> rows;
    int count = 0;
    double mean = 0.0;
    double totalPoints = 0.0;
    double maximumPoints = 0.0;
    GradeResult overall;
};

ReportCardFigures reportCardFigures(const StudentRecord &learner, const QList<AssessmentRecord> &assessments);
// A mark's score as a card prints it (a whole percentage, halves away from zero) and its points
// as a card prints them (those stored with the mark, else those of its grade): the figures the
// card's mean and total points add up.
double reportCardMarkScore(const AssessmentRecord &mark);
double reportCardMarkPoints(const ReportCardFigures &figures, const AssessmentRecord &mark);

// "QUELLORA|REPORT|<admission no>|<curriculum id>|<term>|<year>|<mean, one decimal>".
QString reportCardPayload(const StudentRecord &learner, const ReportCardFigures &figures, const QString &term,
                          const QString &academicYear);

// How full the bar of the k-th competency is (0 to 1): around the mean, three points lower,
// level and higher in turn, held between 0.25 and 0.99; empty when there are no marks.
double competencyLevel(const ReportCardFigures &figures, int k);

// One of the learner panel's six particulars: the grey label and the dark value beside it, in a
// box valueWidth wide. A value that may wrap takes two lines of its box before it shrinks.
void drawLabelValuePair(QPainter *painter, const QString &label, const QString &value, qreal x, qreal y,
                        qreal valueWidth = 218, bool wraps = false);

// The card names the class of card.periodClass, the learner's in the card's term and year, and
// says so when that is not known: never the learner's current class in its place.
void paintReportCard(QPainter *painter, const QRectF &target, const ReportCardData &card, const QString &term,
                     const QString &academicYear, const QString &classTeacherRemarks,
                     const QString &principalEndorsement, const QString &nextTermOpening);

bool writeReportCardPdf(const ReportCardData &card, const QString &term, const QString &academicYear,
                        const QString &path, QString *error = nullptr,
                        const QString &classTeacherRemarks = QString(),
                        const QString &principalEndorsement = QString(),
                        const QString &nextTermOpening = QString());

// Hands out the cards of a batch a few at a time, so the batch never holds more than one
// stretch of the school in memory; an empty list means there are no more, a failed read fails
// the batch with its reason.
using ReportCardSource = std::function<Fetched<QList<ReportCardData>>()>;
// Told after each page (done of total); answering false stops the batch.
using ReportCardProgress = std::function<bool(int done, int total)>;

// Every card of the source, one page each, in one PDF. A cancelled batch writes nothing and
// leaves an earlier file as it was; cancelled, when given, tells it from a failed write.
bool writeReportCardsPdf(const ReportCardSource &source, int total, const QString &term,
                         const QString &academicYear, const QString &path, QString *error = nullptr,
                         const ReportCardProgress &progress = {}, bool *cancelled = nullptr);

} // namespace quellora
