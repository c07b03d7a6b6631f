#include "core/backup/SandboxChanges.h"

#include "core/database/DataHelpers.h"
#include "core/database/OneRow.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"

#include <QStringList>

namespace quellora {

namespace {

const QLatin1String kCounter("quellora_sandbox_changes");

// Names come from the open file's own schema; quoted, none can end the statement.
QString quoted(const QString &name) {
    return u'"' + QString(name).replace(QLatin1String("\""), QLatin1String("\"\"")) + u'"';
}

// The rows a backup, a package export or a restore writes to record itself, in the row named
// (NEW, OLD).
QString ownRecord(const QString &table, const QString &row) {
    if (table == QLatin1String("audit_logs"))
        return row + QLatin1String(".action IN ('DB_BACKUP', 'PERIOD_PACKAGE_EXPORT')");
    // A restore's entry waiting in its image is written, and its note removed, as the entry.
    if (table == QLatin1String("school_settings"))
        return row + QLatin1String(".key IN ('last_backup_at', 'last_backup_path', 'pending_restore_entry')");
    return {};
}

// The table's columns, none when the file lacks the table, or why they could not all be read:
// triggers comparing some of the columns would miss a change made to the others.
Fetched<QStringList> columnsOf(const QSqlDatabase &db, const QString &table) {
    SqlQuery columns(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    columns.add(table);
    return fetchRows(columns, [](const SqlQuery &row) { return row.text("name"); });
}

// The three triggers that count the table's inserts, deletes and updates; an update that leaves
// every column as it was (a setting saved again unchanged) changes nothing and is not counted.
QStringList countingTriggers(const QString &table, const QStringList &columns) {
    const QString count = QStringLiteral(" BEGIN UPDATE %1 SET changed = changed + 1; END").arg(kCounter);
    const auto trigger = [&](const char *event, const QString &condition) {
        return QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER %2 ON %3%4%5")
            .arg(quoted(QStringLiteral("%1_%2_%3").arg(kCounter, QLatin1String(event), table)),
                 QLatin1String(event), quoted(table),
                 condition.isEmpty() ? QString() : QStringLiteral(" WHEN ") + condition, count);
    };
    const auto notOwn = [&](const QString &row) {
        const QString own = ownRecord(table, row);
        return own.isEmpty() ? QString() : QStringLiteral("NOT (%1)").arg(own);
    };
    QStringList differs;
    for (const QString &column : columns)
        differs << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(quoted(column));
    QString updated = QLatin1Char('(') + differs.join(QLatin1String(" OR ")) + QLatin1Char(')');
    if (const QString own = notOwn(QStringLiteral("NEW")); !own.isEmpty())
        updated += QLatin1String(" AND ") + own;
    return {trigger("INSERT", notOwn(QStringLiteral("NEW"))),
            trigger("DELETE", notOwn(QStringLiteral("OLD"))), trigger("UPDATE", updated)};
}

} // namespace

bool watchSandboxChanges(const QSqlDatabase &db, QString *error) {
    TransactionGuard transaction(db);
    if (!transaction.isOpen()) {
        if (error) *error = transaction.openError();
        return false;
    }
    QStringList statements = {
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (changed INTEGER NOT NULL)").arg(kCounter),
        QStringLiteral("DELETE FROM temp.%1").arg(kCounter),
        QStringLiteral("INSERT INTO temp.%1 (changed) VALUES (0)").arg(kCounter)};
    for (const QString &table : schemaTables()) {
        // Settled by the file from the ledger: a payment is one change to discard, not two.
        if (table == QLatin1String("learner_balances")) continue;
        const Fetched<QStringList> columns = columnsOf(db, table);
        if (!columns.ok()) {
            if (error) *error = columns.why();
            return false;
        }
        if (columns.value().isEmpty()) continue;
        statements << countingTriggers(table, columns.value());
    }
    for (const QString &statement : std::as_const(statements))
        if (!execStatement(db, statement, error)) return false;
    return transaction.commit(error);
}

Fetched<std::optional<int>> sandboxChangeCount(const QSqlDatabase &db) {
    using Count = Fetched<std::optional<int>>;
    SqlQuery counter(db,
                     QStringLiteral("SELECT COUNT(*) AS present FROM sqlite_temp_master WHERE type = 'table' "
                                    "AND name = ?"));
    counter.add(QString(kCounter));
    const Count present = fetchOneRow(counter, [](const SqlQuery &row) { return row.integer("present"); });
    if (!present.ok()) return present;
    if (present.value().value_or(0) < 1) return Count::rows(std::nullopt);
    SqlQuery changed(db, QStringLiteral("SELECT changed FROM temp.%1").arg(kCounter));
    const Count count = fetchOneRow(changed, [](const SqlQuery &row) { return row.integer("changed"); });
    // The counter holds its one row from the start: without it the count is lost, not zero.
    if (count.ok() && !count.value())
        return Count::failed(QStringLiteral("The sandbox's count of changes is missing."));
    return count;
}

} // namespace quellora
