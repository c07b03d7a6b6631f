#pragma once

// The paper model lives with the other academic records, where the documents that draw it can
// reach it; this name stays so code that still includes it from here keeps building.
#include "core/academics/ExamPaper.h"
