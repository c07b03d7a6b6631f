#pragma once

// The paper model lives with the other academic records, so the documents that draw it can
// reach it; the exam engine's own sources keep their old include.
#include "core/academics/ExamPaper.h"
