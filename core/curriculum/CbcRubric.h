#pragma once

#include <QString>
#include <QStringList>

namespace quellora {

// One level of the eight-level CBC rubric used for project (portfolio) scores and the
// demonstration marks. Unlike a GradeResult it has whole-number points and no pass flag.
struct CbcRubricLevel {
    QString code;
    QString label;
    QString descriptor;
    int points = 0;
    QString colour;
};

// Fixed Kenyan CBC data. These lists are deliberately independent of the catalogue and
// differ from it in wording and order; each screen uses the list meant for it.
CbcRubricLevel cbcRubricForScore(double score);
QStringList cbcCoreCompetencies();
QStringList cbcGradeLevels();
QStringList cbcLearningAreas();
QStringList seniorSchoolPathways();
QStringList defaultCurriculumNames();
QStringList defaultStreamNames();
QStringList gradeLevelsForCurriculumText(const QString &curriculumText);
QStringList learningAreasForCurriculumText(const QString &curriculumText);

} // namespace quellora
