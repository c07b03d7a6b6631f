#pragma once

#include "core/curriculum/CurriculumDefinition.h"

namespace quellora {

// The grade of one score under a curriculum's own scale. Fields a band does not set
// stay empty, 0.0 or false.
struct GradeResult {
    QString code;
    QString label;
    QString descriptor;
    double points = 0.0;
    QString colour;
    bool passed = false;
};

// The compiled-in curriculum catalogue and the school's curriculum selection.
// A plain object: its change notification is LocalizationManager::curriculumChanged.
// Readers always receive copies, never references into the catalogue.
class CurriculumRegistry {
public:
    static CurriculumRegistry *instance();

    CurriculumRegistry(const CurriculumRegistry &) = delete;
    CurriculumRegistry &operator=(const CurriculumRegistry &) = delete;

    QList<CurriculumDefinition> curricula() const { return m_catalogue; }
    QString activeCurriculumId() const { return m_activeCurriculumId; }
    QStringList selectedCurriculumIds() const;

    // Turns free text (a typed or stored curriculum name, an imported column) into one
    // of the catalogue ids, falling back on the grade-level text and then the primary
    // curriculum. Never empty.
    QString normalizeCurriculumId(const QString &text, const QString &gradeLevel = QString()) const;
    CurriculumDefinition findCurriculum(const QString &key) const;
    CurriculumDefinition activeCurriculum() const;
    QList<CurriculumDefinition> selectedCurricula() const;

    QStringList mergedGradeLevels() const;
    QStringList mergedLearningAreas() const;
    QStringList mergedStreamNames() const;
    QStringList gradeLevelsFor(const QString &curriculum) const;
    QStringList learningAreasFor(const QString &curriculum) const;
    QStringList streamNamesFor(const QString &curriculum) const;

    // Reads the selection from the open database's settings; writes and signals nothing. False,
    // keeping the selection in use (never the default), when the settings could not be read.
    bool loadCurriculumSettings();
    // Replaces the selection, stores it in the four curriculum settings and then emits
    // LocalizationManager::curriculumChanged, even when nothing changed.
    void setSelectedCurricula(const QStringList &curricula);
    void setActiveCurriculum(const QString &curriculum);

    GradeResult gradeForScore(const QString &curriculumKey, double score) const;

    // Adds two streams per grade level and one subject per learning area of each selected
    // curriculum, skipping what already exists. True unless the subjects held or the academic
    // year could not be read (nothing is added then); the error text, when given, holds the last
    // failed save's message.
    bool seedClassesAndSubjects(const QStringList &curricula, QString *error = nullptr);
    bool seedClassesAndSubjectsFor(const QString &curriculum, QString *error = nullptr);

private:
    CurriculumRegistry();
    void buildCurriculumCatalogue();

    QString primaryCurriculumId() const;
    const CurriculumDefinition *entryWithId(const QString &id) const;
    QStringList listFor(const QString &curriculum, QStringList CurriculumDefinition::*list) const;
    QStringList mergedList(QStringList CurriculumDefinition::*list) const;

    QString m_activeCurriculumId;
    QStringList m_selectedIds;
    QList<CurriculumDefinition> m_catalogue;
};

} // namespace quellora
