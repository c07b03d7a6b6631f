#pragma once

#include "core/database/Fetched.h"

namespace quellora {

// The value of a read, or T() when it could not be read, with why in unread; a reason already
// there is kept, so after several reads unread names the first that failed. For a caller that
// makes several reads and then answers a failure once, showing none of what it read.
template <typename T> T valueOrNone(const Fetched<T> &read, QString *unread) {
    if (read.ok()) return read.value();
    if (unread->isEmpty()) *unread = read.why();
    return T();
}

} // namespace quellora
