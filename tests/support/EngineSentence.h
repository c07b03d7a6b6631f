#pragma once

#include "core/database/EngineWords.h"

#include <QString>

namespace quellora::test {

// The sentence the desk is handed for a failure the engine tells in these words, as the tests'
// obstacles make them: another program's lock, a constraint refusing the values, and the rest (a
// table away, a column unreadable, a read interrupted, a trigger's refusal). A text with none of
// the engine's words (a store's own refusal) is handed on as it is.
inline QString sentenceForEngineWords(const QString &words) {
    if (words.contains(QLatin1String("locked"))) return engineSentence(EngineTrouble::Busy);
    if (words.contains(QLatin1String("constraint failed"))) return engineSentence(EngineTrouble::Clash);
    for (const char *other : {"no such ", "interrupted", "malformed JSON", "disk I/O error",
                              "database or disk is full", "integer overflow", "Unable to "})
        if (words.contains(QLatin1String(other))) return engineSentence(EngineTrouble::Other);
    return words;
}

} // namespace quellora::test
