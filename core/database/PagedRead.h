#pragma once

#include "core/database/RecordPage.h"
#include "core/database/SqlQuery.h"

#include <QVariantList>

#include <algorithm>
#include <type_traits>

namespace quellora {

// One page of a register read in SQL: first how many rows pass its filters (countStatement,
// which selects "COUNT(*) AS total" and whatever sums the page gives over all of them, read by
// readTotals into the page), then the window of rowsStatement, whose last two "?" take the
// window's limit and offset (usually a closing " LIMIT ? OFFSET ?"). Both take the same values
// first, so the total and the rows never disagree on what passes. A failed read, of the count
// or of any row, is a failure with its sentence: never a page of nothing or a shorter one.
template <typename Page, typename Read, typename ReadTotals>
Fetched<Page> fetchPageWithTotals(const QSqlDatabase &db, const QString &countStatement,
                                  const QString &rowsStatement, const QVariantList &values,
                                  const PageWindow &window, Read read, ReadTotals readTotals) {
    Page page;
    SqlQuery count(db, countStatement);
    for (const QVariant &value : values)
        count.add(value);
    if (!count.exec()) return Fetched<Page>::failed(count.failure());
    if (!count.next()) return Fetched<Page>::failed(count.failure());
    const int total = count.integer("total");
    readTotals(std::as_const(count), page);
    page.total = total;
    if (total == 0 || window.limit <= 0 || window.offset >= total)
        return Fetched<Page>::rows(std::move(page));
    SqlQuery rows(db, rowsStatement);
    for (const QVariant &value : values)
        rows.add(value);
    rows.add(window.limit).add(std::max(0, window.offset));
    auto fetched = fetchRows(rows, read);
    if (!fetched.ok()) return failedAs<Page>(fetched);
    page.rows = std::move(fetched).value();
    return Fetched<Page>::rows(std::move(page));
}

// fetchPageWithTotals for a register whose page gives only its total.
template <typename Read>
Fetched<RecordPage<std::invoke_result_t<Read, const SqlQuery &>>>
fetchRecordPage(const QSqlDatabase &db, const QString &countStatement, const QString &rowsStatement,
                const QVariantList &values, const PageWindow &window, Read read) {
    using Page = RecordPage<std::invoke_result_t<Read, const SqlQuery &>>;
    return fetchPageWithTotals<Page>(db, countStatement, rowsStatement, values, window, read,
                                     [](const SqlQuery &, Page &) {});
}

} // namespace quellora
