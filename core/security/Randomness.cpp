/*
 * Hex draws go through one process-wide replaceable function, and fall back to randomHex while
 * none is set.
 */
#include "core/security/Randomness.h"

#include "core/security/Crypto.h"

namespace quellora {

namespace {
std::function<QString(int)> &scriptedDraw() {
    static std::function<QString(int)> draw;
    return draw;
}
} // namespace

QString Randomness::hex(int bytes) {
    const std::function<QString(int)> &draw = scriptedDraw();
    return draw ? draw(bytes) : randomHex(bytes);
}

void Randomness::script(std::function<QString(int bytes)> draw) {
    scriptedDraw() = std::move(draw);
}

void Randomness::unscript() {
    // An emptied function tests false, which sends hex() back to the generator.
    scriptedDraw() = nullptr;
}

} // namespace quellora
