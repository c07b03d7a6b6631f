#pragma once

// The cohort analysis lives with the other academic records, where the report that draws it
// can reach it; the engine that computes it is services/exams.

#include <QList>
#include <QString>

namespace quellora {

// One learning area of a cohort, with its item indices: p, how easy the area was (its mean
// over 100), and D, how well it told the strongest learners from the weakest.
struct LearningAreaAnalysis {
    int rank = 0;
    QString learningArea;
    int entryCount = 0;
    double meanScore = 0.0;
    double standardDeviation = 0.0;
    double lowestScore = 0.0;
    double highestScore = 0.0;
    double meanPoints = 0.0;
    QString rubric;
    QString rubricColor;
    int eeCount = 0;
    int meCount = 0;
    int aeCount = 0;
    int beCount = 0;
    double difficultyIndex = 0.0;
    double discriminationIndex = 0.0;
    QString recommendation;
};

struct LearnerAnalysis {
    int rank = 0;
    int studentId = 0;
    QString admissionNo;
    QString learnerName;
    QString gender;
    QString gradeLevel;
    QString stream;
    int entryCount = 0;
    double totalScore = 0.0;
    double meanScore = 0.0;
    double meanPoints = 0.0;
    QString rubric;
    QString rubricColor;
    QString strongestArea;
    double strongestScore = 0.0;
    QString weakestArea;
    double weakestScore = 0.0;
    QString supportCategory;
    QString supportPlan;
};

struct ExamAnalysisResult {
    QString cohortLabel;
    QString term;
    QString academicYear;
    int learnerCount = 0;
    int entryCount = 0;
    double meanScore = 0.0;
    double medianScore = 0.0;
    double standardDeviation = 0.0;
    double highestLearnerMean = 0.0;
    double lowestLearnerMean = 0.0;
    double meanPoints = 0.0;
    QString grade;
    QString gradeColor;
    double masteryRate = 0.0;
    double exceedingRate = 0.0;
    double targetMean = 75.0;
    double valueAdded = 0.0;
    double girlsMean = 0.0;
    double boysMean = 0.0;
    QList<LearningAreaAnalysis> learningAreas;
    QList<LearnerAnalysis> learners;
    QList<LearnerAnalysis> watchlist;
};

} // namespace quellora
