#pragma once

#include "core/curriculum/CurriculumDefinition.h"

// The nine catalogue entries, one source file each so that every curriculum's texts
// can be read and checked in one place. Only the registry builds its catalogue from these.
namespace quellora::catalogue {

CurriculumDefinition kenyanCbc();
CurriculumDefinition kenyan844();
CurriculumDefinition britishCambridge();
CurriculumDefinition ibInternational();
CurriculumDefinition americanK12();
CurriculumDefinition indianCbse();
CurriculumDefinition frenchBac();
CurriculumDefinition waecWestAfrica();
CurriculumDefinition generic();

} // namespace quellora::catalogue
