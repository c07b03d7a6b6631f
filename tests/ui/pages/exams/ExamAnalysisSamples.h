#pragma once

// Analyses the report and the analyzer tab are tried on, built by hand so each case names its
// own figures.

#include "core/academics/ExamAnalysisResult.h"

namespace quellora::test {

// "Grade 8 (JSS)", Term 3 of 2026, a mean of 61.4, with areas learning areas named "Area n"
// and learners learners named "Learner n" (ADM-n), ranked in that order.
inline ExamAnalysisResult sampleAnalysis(int areas = 3, int learners = 4) {
    ExamAnalysisResult a;
    a.cohortLabel = QStringLiteral("Grade 8 (JSS)");
    a.term = QStringLiteral("Term 3");
    a.academicYear = QStringLiteral("2026");
    a.learnerCount = learners;
    a.entryCount = learners * areas;
    a.meanScore = 61.43;
    a.medianScore = 62.2;
    a.standardDeviation = 11.84;
    a.highestLearnerMean = 88.4;
    a.lowestLearnerMean = 39.6;
    a.meanPoints = 5.125;
    a.grade = QStringLiteral("ME1");
    a.gradeColor = QStringLiteral("#2563eb");
    a.masteryRate = 58.3;
    a.exceedingRate = 12.5;
    a.targetMean = 75;
    a.valueAdded = -13.57;
    a.girlsMean = 63.1;
    a.boysMean = 59.8;
    for (int i = 1; i <= areas; ++i) {
        LearningAreaAnalysis area;
        area.rank = i;
        area.learningArea = QStringLiteral("Area %1").arg(i);
        area.meanScore = 80 - i;
        area.rubric = QStringLiteral("ME2");
        area.rubricColor = QStringLiteral("#0d9488");
        area.eeCount = i;
        area.meCount = 2;
        area.aeCount = 1;
        area.beCount = 0;
        area.difficultyIndex = 0.79;
        area.discriminationIndex = 0.31;
        area.recommendation = QStringLiteral("Recommendation %1").arg(i);
        a.learningAreas << area;
    }
    for (int i = 1; i <= learners; ++i) {
        LearnerAnalysis learner;
        learner.rank = i;
        learner.studentId = i;
        learner.admissionNo = QStringLiteral("ADM-%1").arg(i, 4, 10, QLatin1Char('0'));
        learner.learnerName = QStringLiteral("Learner %1").arg(i);
        learner.meanScore = 90 - i;
        learner.rubric = QStringLiteral("EE2");
        learner.rubricColor = QStringLiteral("#16a34a");
        learner.weakestArea = QStringLiteral("Kiswahili");
        learner.weakestScore = 48.6;
        learner.supportPlan = QStringLiteral("Plan %1").arg(i);
        a.learners << learner;
    }
    return a;
}

} // namespace quellora::test
