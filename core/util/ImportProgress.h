#pragma once

#include <functional>

namespace quellora {

// Told how far an import has got (rows done of all rows); answering false cancels it.
using ImportProgress = std::function<bool(int done, int total)>;

} // namespace quellora
