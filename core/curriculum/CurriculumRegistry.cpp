#include "core/curriculum/CurriculumRegistry.h"

#include "core/curriculum/catalogue/Catalogue.h"

using namespace Qt::StringLiterals;

namespace quellora {

CurriculumRegistry *CurriculumRegistry::instance() {
    static CurriculumRegistry registry;
    return &registry;
}

CurriculumRegistry::CurriculumRegistry() {
    buildCurriculumCatalogue();
}

void CurriculumRegistry::buildCurriculumCatalogue() {
    // The order matters: the first entry answers an empty lookup and is the last resort.
    m_catalogue = {
        catalogue::kenyanCbc(),       catalogue::kenyan844(),      catalogue::britishCambridge(),
        catalogue::ibInternational(), catalogue::americanK12(),    catalogue::indianCbse(),
        catalogue::frenchBac(),       catalogue::waecWestAfrica(), catalogue::generic(),
    };
}

} // namespace quellora
