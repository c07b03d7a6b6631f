#pragma once

#include <QString>

#include <functional>

namespace quellora {

// Where random document numbers are drawn. Production draws from the cryptographic generator;
// a test scripts the draws, so that a collision the real generator makes only now and then
// can be made to happen on purpose.
class Randomness {
public:
    // 2n upper- or lower-case hexadecimal digits as the script or the generator gives them;
    // empty when the generator fails.
    static QString hex(int bytes);

    // Every later draw answers draw(bytes) until unscript().
    static void script(std::function<QString(int bytes)> draw);
    static void unscript();
};

} // namespace quellora
