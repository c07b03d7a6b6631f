#pragma once

#include "core/curriculum/CurriculumDefinition.h"
#include "core/curriculum/SchoolChoices.h"

#include <functional>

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
// Readers always receive copies, never references into the catalogue. The selection is
// published as part of the SchoolChoices, so it is read whole on any thread.
class CurriculumRegistry {
public:
    static CurriculumRegistry *instance();

    CurriculumRegistry(const CurriculumRegistry &) = delete;
    CurriculumRegistry &operator=(const CurriculumRegistry &) = delete;

    QList<CurriculumDefinition> curricula() const { return m_catalogue; }
    QString activeCurriculumId() const { return schoolChoices()->activeCurriculumId; }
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
    // Replaces the selection, stores it in the four curriculum settings as one change and then
    // emits LocalizationManager::curriculumChanged, even when nothing changed. False, with the
    // database's sentence, when a setting could not be stored: none of the four is, the
    // selection in use stays and nothing is emitted. Inside a caller's transaction, the caller
    // keeps a CurriculumSelectionUndo for its own rollback.
    bool setSelectedCurricula(const QStringList &curricula, QString *error = nullptr);
    void setActiveCurriculum(const QString &curriculum);

    GradeResult gradeForScore(const QString &curriculumKey, double score) const;

    // Stores the selection (setSelectedCurricula), then adds two streams per grade level and one
    // subject per learning area of each selected curriculum, skipping what already exists, all as
    // one change. False, with the first failure's sentence, when the classes, the subjects or the
    // academic year could not be read or a setting, class or subject could not be saved: nothing
    // is stored or added then and the selection in use stays.
    bool seedClassesAndSubjects(const QStringList &curricula, QString *error = nullptr);
    bool seedClassesAndSubjectsFor(const QString &curriculum, QString *error = nullptr);

private:
    friend class CurriculumSelectionUndo;
    CurriculumRegistry();
    // Puts a selection back without storing it and tells the pages.
    void restoreSelection(const QStringList &ids, const QString &activeId);
    void buildCurriculumCatalogue();

    QString primaryCurriculumId() const;
    const CurriculumDefinition *entryWithId(const QString &id) const;
    QStringList listFor(const QString &curriculum, QStringList CurriculumDefinition::*list) const;
    QStringList mergedList(QStringList CurriculumDefinition::*list) const;

    // Counts the selections stored, so that an undo knows whether one was stored since it began.
    quint64 m_selectionsStored = 0;
    QList<CurriculumDefinition> m_catalogue;
};

// The selection in use when it is made, put back when it is destroyed unless kept: a change that
// stores a new selection inside its own transaction holds one, declared before its
// TransactionGuard so that it acts after the rollback, and keeps it once committed. So the
// registry never holds a selection the school's file does not.
class CurriculumSelectionUndo {
public:
    CurriculumSelectionUndo();
    ~CurriculumSelectionUndo();
    CurriculumSelectionUndo(const CurriculumSelectionUndo &) = delete;
    CurriculumSelectionUndo &operator=(const CurriculumSelectionUndo &) = delete;

    void keep() { m_kept = true; }

private:
    QStringList m_ids;
    QString m_activeId;
    quint64 m_storedBefore = 0;
    bool m_kept = false;
};

// Runs change, which stores curricula, a language or a currency inside a transaction of its own
// and answers whether it committed; when it did not, the curricula, language and currency in force
// before are put back after its rollback, so that nothing stays in force that the school's file
// does not hold. Answers change's answer.
bool applySchoolChoices(const std::function<bool()> &change);

} // namespace quellora
