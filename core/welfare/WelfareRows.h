#pragma once

// What the welfare readers share when they build their records.

#include "core/database/OneRow.h"
#include "core/database/SqlQuery.h"

#include <optional>

namespace quellora::welfare {

// Whether no other row of a named register (houses, routes, clubs) goes by the name, the same
// in any letter case and with runs of blanks as one: two that differ only so would be two
// rosters of one. Otherwise error receives `taken` with the other row's name, or why the
// register could not be read. Asked inside the writer's transaction; table and column are the
// register's own words, never a caller's text.
inline bool nameIsFree(const QSqlDatabase &db, QLatin1StringView table, QLatin1StringView column,
                       const QString &name, int rowId, const QString &taken, QString *error) {
    SqlQuery namesake(
        db, QStringLiteral("SELECT %2 AS name FROM %1 WHERE quellora_name_fold(%2) = quellora_name_fold(?) "
                           "AND id <> ? LIMIT 1")
                .arg(table, column));
    namesake.add(name).add(rowId);
    const Fetched<std::optional<QString>> other =
        fetchOneRow(namesake, [](const SqlQuery &row) { return row.text("name"); });
    if (other.ok() && !other.value()) return true;
    if (error) *error = other.ok() ? taken.arg(*other.value()) : other.why();
    return false;
}

// Every welfare list names its learner by the same students columns, selected as
// "s.id AS student_id, s.admission_no, s.full_name, s.grade_level".
template <typename Record> void readLearnerColumns(const SqlQuery &q, Record &r) {
    r.student_id = q.integer("student_id");
    r.admission_no = q.text("admission_no");
    r.student_name = q.text("full_name");
    r.grade_level = q.text("grade_level");
}

} // namespace quellora::welfare
