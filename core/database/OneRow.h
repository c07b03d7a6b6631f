#pragma once

#include "core/database/SqlQuery.h"

#include <QString>

#include <optional>
#include <type_traits>
#include <utility>

namespace quellora {

// Runs a statement that finds at most one row (a record by its id) and reads that row into
// record through read; found tells whether there was one. False, with the driver's text in
// error, when the run or its step failed: a row that could not be read is never taken for no
// row.
template <typename Record, typename Read>
bool readOneRow(SqlQuery &query, Read read, Record *record, bool *found, QString *error = nullptr) {
    if (!query.exec(error)) return false;
    *found = query.next();
    if (query.failed()) {
        if (error) *error = query.errorText();
        return false;
    }
    if (*found) *record = read(std::as_const(query));
    return true;
}

// readOneRow as a Fetched: the row, nothing when there is none, or why it could not be read.
template <typename Read>
Fetched<std::optional<std::invoke_result_t<Read, const SqlQuery &>>> fetchOneRow(SqlQuery &query, Read read) {
    using Record = std::invoke_result_t<Read, const SqlQuery &>;
    using Found = Fetched<std::optional<Record>>;
    Record record{};
    bool found = false;
    QString error;
    if (!readOneRow(query, read, &record, &found, &error)) return Found::failed(error);
    if (!found) return Found::rows(std::nullopt);
    return Found::rows(std::move(record));
}

} // namespace quellora
