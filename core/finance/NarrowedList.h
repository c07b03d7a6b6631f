#pragma once

#include "core/database/PagedRead.h"
#include "core/database/SqlQuery.h"

#include <QLatin1String>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <initializer_list>

namespace quellora {

// How the finance lists narrow a statement: a search text, trimmed, found anywhere in any of
// some columns (LIKE, so ASCII letters in any case), and columns that must equal a filter unless
// the filter is empty or the list's "All ..." entry. Values are bound, never formatted in.
class NarrowedList {
public:
    explicit NarrowedList(const QString &select) : m_select(select) {}

    NarrowedList &search(const QString &text, std::initializer_list<const char *> columns) {
        const QString needle = text.trimmed();
        if (needle.isEmpty()) return *this;
        QString any;
        for (const char *column : columns) {
            any += (any.isEmpty() ? QLatin1String(" AND (") : QLatin1String(" OR ")) + QLatin1String(column) +
                   QLatin1String(" LIKE ?");
            m_values << QStringLiteral("%%1%").arg(needle);
        }
        m_where += any + QLatin1Char(')');
        return *this;
    }

    NarrowedList &equal(const char *column, const QString &filter, QLatin1String allEntry) {
        if (filter.isEmpty() || filter == allEntry) return *this;
        m_where += QLatin1String(" AND ") + QLatin1String(column) + QLatin1String(" = ?");
        m_values << filter;
        return *this;
    }

    // The rows, or why they could not be read.
    template <typename Read> auto fetched(const QSqlDatabase &db, const char *orderBy, Read read) const {
        return withQuery(db, orderBy, [&](SqlQuery &query) { return fetchRows(query, read); });
    }

    // A window of the same rows, and how many pass in all (countSelect is the list's statement
    // selecting "COUNT(*) AS total" from the same tables), or why they could not be read.
    template <typename Read>
    auto fetchedPage(const QSqlDatabase &db, const QString &countSelect, const char *orderBy,
                     const PageWindow &window, Read read) const {
        using Page = RecordPage<std::invoke_result_t<Read, const SqlQuery &>>;
        return fetchPageWithTotals<Page>(db, countSelect + where(),
                                         ordered(orderBy) + QLatin1String(" LIMIT ? OFFSET ?"), m_values,
                                         window, read, [](const SqlQuery &, Page &) {});
    }

    // The same rows read into a list already held (see readRowsInto): whether it changed, or why
    // it could not be read.
    template <typename Record, typename Read, typename Same>
    Fetched<bool> rowsInto(const QSqlDatabase &db, const char *orderBy, QList<Record> *held, Read read,
                           Same same) const {
        return withQuery(db, orderBy, [&](SqlQuery &query) { return readRowsInto(query, held, read, same); });
    }

private:
    // The ordered statement with its values bound, handed to use.
    template <typename Use> auto withQuery(const QSqlDatabase &db, const char *orderBy, Use use) const {
        SqlQuery query(db, ordered(orderBy));
        for (const QVariant &value : m_values)
            query.add(value);
        return use(query);
    }

    QString where() const { return QLatin1String(" WHERE 1=1") + m_where; }
    QString ordered(const char *orderBy) const {
        return m_select + where() + QLatin1String(" ORDER BY ") + QLatin1String(orderBy);
    }

    QString m_select;
    QString m_where;
    QVariantList m_values;
};

} // namespace quellora
