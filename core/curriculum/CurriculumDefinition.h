#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quellora {

// One band of a curriculum's printed grading key. Grading itself holds its own
// thresholds; these bands are the key that documents show to people.
struct RubricBand {
    QString code;
    QString scoreRange;
    QString label;
    double points = 0.0;
    QString colour;
};

// One curriculum of the compiled-in catalogue. Plain value: copies share their text.
struct CurriculumDefinition {
    QString id;
    QString name;
    QString region;
    QString flag;
    QString gradingScaleName;
    QString admissionNoLabel;
    QString streamLabel;
    QString termLabel;
    QString currencyCode;
    QString languageCode;
    QStringList gradeLevels;
    QStringList learningAreas;
    QStringList streamNames;
    QString description;
    QString shortName;
    double maxPoints = 0.0;
    QList<RubricBand> rubricBands;
    QStringList coreCompetencies;
};

} // namespace quellora
