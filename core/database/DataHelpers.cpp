/*
 * Prepares text for the tables, remembers repeated lookups for long lists, and answers small
 * questions about tables through SqlQuery. The table reads come back as Fetched, so a refused name
 * or a failed statement reaches the caller as a reason instead of a number. SharedTexts and
 * CurriculumIdMemo keep what they have worked out in their own members, which grow with the
 * distinct texts of the list being built.
 */
#include "core/database/DataHelpers.h"

#include "core/database/EngineWords.h"
#include "core/database/SqlQuery.h"

#include "core/curriculum/CurriculumRegistry.h"

#include <QSqlError>
#include <QVariant>

namespace quellora {

QString trimmedOrEmpty(const QString &text) {
    const QString trimmed = text.trimmed();
    return trimmed.isNull() ? QString(QLatin1String("")) : trimmed;
}

QString textOrEmpty(const QString &text) {
    return text.isNull() ? QString(QLatin1String("")) : text;
}

QString trimmedOr(const QString &text, const QString &fallback) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

QString SharedTexts::shared(const QString &text) {
    const auto found = m_texts.constFind(text);
    if (found != m_texts.cend()) return *found;
    // A copy of its own: the text given may lie among memory its caller is about to free.
    const QString own(text.constData(), text.size());
    m_texts.insert(own);
    return own;
}

QString CurriculumIdMemo::normalized(const QString &stored, const QString &grade) {
    QHash<QString, QString> &byGrade = m_ids[stored];
    auto it = byGrade.constFind(grade);
    if (it == byGrade.constEnd())
        it = byGrade.insert(grade, CurriculumRegistry::instance()->normalizeCurriculumId(stored, grade));
    return it.value();
}

bool gradeFilterSet(const QString &grade) {
    return !grade.isEmpty() && grade != QLatin1String("All Grades");
}

bool streamFilterSet(const QString &stream) {
    return !stream.isEmpty() && stream != QLatin1String("All Streams");
}

QString failureReason(const Failure &failure) {
    return failure.is(EngineTrouble::Busy)
               ? QStringLiteral("the database was busy")
               : QStringLiteral("the school's records could not be read or updated");
}

Fetched<int> countTableRows(const QSqlDatabase &db, const QString &table) {
    // The name is formatted into the statement, so only the schema's own names may pass.
    if (!isSchemaTable(table)) return Fetched<int>::failed(QStringLiteral("No such table: %1").arg(table));
    SqlQuery query(db, QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(table));
    const Fetched<QList<int>> counted =
        fetchRows(query, [](const SqlQuery &row) { return row.integer("n"); });
    if (!counted.ok()) return failedAs<int>(counted);
    // COUNT(*) gives one row even for an empty table, and value(0) takes it.
    return Fetched<int>::rows(counted.value().value(0));
}

// With a counter of 12 and a highest id of 9 the answer is 13. A table that has neither yet counts
// as 0 and 0, so its first id is 1.
Fetched<qint64> nextRowId(const QSqlDatabase &db, const QString &table) {
    if (!isSchemaTable(table)) return Fetched<qint64>::failed(QStringLiteral("No such table: %1").arg(table));
    SqlQuery query(db,
                   QStringLiteral("SELECT MAX(COALESCE((SELECT seq FROM sqlite_sequence WHERE name = ?), 0), "
                                  "COALESCE((SELECT MAX(id) FROM %1), 0)) + 1 AS next_id")
                       .arg(table));
    // The table's name serves twice: bound as a value for the counter's lookup, and formatted into
    // FROM, where SQL takes no bound value.
    query.add(table);
    if (!query.exec()) return Fetched<qint64>::failed(query.failure());
    if (!query.next()) return Fetched<qint64>::failed(query.failure());
    return Fetched<qint64>::rows(query.int64("next_id"));
}

} // namespace quellora
