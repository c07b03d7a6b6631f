/*
 * Hands every caller the same engine, built on first use.
 */
#include "services/exams/ExamAnalyzerEngine.h"

namespace quellora {

ExamAnalyzerEngine *ExamAnalyzerEngine::instance() {
    static ExamAnalyzerEngine engine;
    return &engine;
}

} // namespace quellora
