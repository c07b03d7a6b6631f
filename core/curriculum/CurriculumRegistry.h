#pragma once

#include "core/curriculum/CurriculumDefinition.h"

namespace quellora {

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

private:
    CurriculumRegistry();
    void buildCurriculumCatalogue();

    QString m_activeCurriculumId;
    QStringList m_selectedIds;
    QList<CurriculumDefinition> m_catalogue;
};

} // namespace quellora
