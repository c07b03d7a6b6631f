#pragma once

#include "core/database/SqlQuery.h"

#include <QString>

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

} // namespace quellora
