#pragma once

#include "core/database/SqlQuery.h"

#include <QHash>
#include <QList>

#include <algorithm>

namespace quellora {

// readRowsInto for a register whose rows keep one order whatever narrows it (a list searched as
// it is typed): a record held further down is found by its id (the statement's "id" column) and
// moved up rather than read again, so a search typed letter by letter makes no row's texts
// twice. A record stays only where same(query, held) says the row reads as it. Whether the list
// changed, or why it could not be read (the list then empty), as readRowsInto.
template <typename Record, typename Read, typename Same>
[[nodiscard]] Fetched<bool> readRowsKeepingOrder(SqlQuery &query, QList<Record> *held, Read read, Same same) {
    QHash<int, qsizetype> heldRowOfId;
    bool indexed = false;
    // The first held record not yet passed over; the ones before it are taken or dropped.
    qsizetype next = 0;
    const auto place = [&](const SqlQuery &q, qsizetype row) {
        qsizetype at = -1;
        if (next < held->size() && same(q, std::as_const(*held)[next])) {
            at = next;
        } else if (next < held->size()) {
            if (!indexed) {
                for (qsizetype i = 0; i < held->size(); ++i)
                    heldRowOfId.insert(std::as_const(*held)[i].id, i);
                indexed = true;
            }
            const qsizetype found = heldRowOfId.value(q.integer("id"), -1);
            if (found > next && same(q, std::as_const(*held)[found])) at = found;
        }
        if (at < 0) {
            if (row < held->size())
                (*held)[row] = read(q);
            else
                held->append(read(q));
            next = std::max(next, row + 1);
            return true;
        }
        next = at + 1;
        if (at == row) return false;
        (*held)[row] = std::move((*held)[at]);
        return true;
    };
    return placeRowsInto(query, held, place);
}

} // namespace quellora
