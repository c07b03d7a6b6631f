#pragma once

#include "core/database/SqlQuery.h"

#include <QString>

#include <optional>
#include <type_traits>
#include <utility>

namespace quellora {

// Runs a statement that finds at most one row (a record by its id) and reads that row through
// read: the row, nothing when there is none, or why it could not be read. A row that could not be
// read is never taken for no row.
template <typename Read>
Fetched<std::optional<std::invoke_result_t<Read, const SqlQuery &>>> fetchOneRow(SqlQuery &query, Read read) {
    using Found = Fetched<std::optional<std::invoke_result_t<Read, const SqlQuery &>>>;
    if (!query.exec()) return Found::failed(query.failure());
    const bool found = query.next();
    if (query.failed()) return Found::failed(query.failure());
    if (!found) return Found::rows(std::nullopt);
    return Found::rows(read(std::as_const(query)));
}

} // namespace quellora
