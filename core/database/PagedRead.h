#pragma once

#include "core/database/RecordPage.h"
#include "core/database/SqlQuery.h"

#include <QVariantList>

#include <algorithm>
#include <type_traits>

namespace quellora {

// One page of a register read in SQL: first how many rows pass its filters (countStatement,
// which selects "COUNT(*) AS total"), then the window of rowsStatement, whose last two "?" take
// the window's limit and offset (usually a closing " LIMIT ? OFFSET ?"). Both take the same
// values first, so the total and the rows never disagree on what passes. A failed read (already
// logged) is an empty page, as an empty register would be.
template <typename Read>
RecordPage<std::invoke_result_t<Read, const SqlQuery &>>
readRecordPage(const QSqlDatabase &db, const QString &countStatement, const QString &rowsStatement,
               const QVariantList &values, const PageWindow &window, Read read) {
    RecordPage<std::invoke_result_t<Read, const SqlQuery &>> page;
    SqlQuery count(db, countStatement);
    for (const QVariant &value : values)
        count.add(value);
    if (!count.exec() || !count.next()) return page;
    const int total = count.integer("total");
    if (total == 0 || window.limit <= 0 || window.offset >= total) {
        page.total = total;
        return page;
    }
    SqlQuery rows(db, rowsStatement);
    for (const QVariant &value : values)
        rows.add(value);
    rows.add(window.limit).add(std::max(0, window.offset));
    if (!rows.exec()) return page;
    while (rows.next())
        page.rows.append(read(std::as_const(rows)));
    page.total = total;
    return page;
}

} // namespace quellora
