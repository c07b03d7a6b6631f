#pragma once

#include <QtGlobal>

namespace quellora {

// Whether anything may have changed in a school file since a mark was taken on one connection:
// SQLite's data_version moves when another connection (another desk, the portal's thread)
// commits, the connection's total changes when it writes itself. Taken by changeMarkOf
// (core/database/SqlQuery.h); -1 when it could not be taken, which equals no later mark that was.
struct ChangeMark {
    qint64 fileVersion = -1;
    qint64 ownChanges = -1;
    bool operator==(const ChangeMark &) const = default;
};

} // namespace quellora
