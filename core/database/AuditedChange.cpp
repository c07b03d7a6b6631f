/*
 * Runs a data change and its audit entry as one transaction, for a single call or for many rows in
 * turn. Both ways lead into runChange, which opens the transaction, asks the optional check, looks
 * for a row already held, executes the statement, appends the entry and commits, in that order. A
 * failure at any step returns before the commit, with the reason and whether the database was at
 * fault. The remaining functions give an import its sentences for when it has to stop.
 */
#include "core/database/AuditedChange.h"

namespace quellora {

namespace {

// What a change may find held already: the look-up and the statement that then changes that row.
struct HeldChange {
    // Borrowed, like the other two members: runOverHeld builds this on its stack, and it is used
    // only until runChange returns.
    const HeldRow &find;
    SqlQuery &change;
    bool *updated;
};

// A null prepared means a one-off call without reusable transaction statements. The optional
// outputs may be null, and a null held skips the look-up.
bool runChange(const QSqlDatabase &db, TransactionStatements *prepared, SqlQuery &insertOrChange,
               AuditAppender &audit, const QVariantList &values, const QString &action,
               const QString &details, QString *error, bool *databaseFault, qint64 *insertedId,
               const ChangeCheck &check, const HeldChange *held = nullptr) {
    bool fault = false;
    // Captures fault by reference, so each failing step must set it before calling this; otherwise
    // a database failure would be reported as a refusal of the values.
    const auto failed = [&] {
        if (databaseFault) *databaseFault = fault;
        return false;
    };
    TransactionGuard transaction(db, prepared);
    if (!transaction.isOpen()) {
        if (error) *error = transaction.openError();
        fault = transaction.databaseFault();
        return failed();
    }
    // The check receives fault itself, so it can refuse the change as a matter of rule and leave
    // fault false.
    if (check && !check(error, &fault)) return failed();
    SqlQuery *change = &insertOrChange;
    qint64 heldId = 0;
    if (held) {
        // A look-up that fails is reported as a database fault. Going on without its answer could
        // insert a row that is already there.
        const Fetched<qint64> found = held->find();
        if (!found.ok()) {
            if (error) *error = found.why();
            fault = true;
            return failed();
        }
        heldId = found.value();
        // An id of 12 selects the held statement, which gets the values and then 12; an id of 0
        // keeps the first statement with the values alone.
        if (heldId > 0) change = &held->change;
    }
    for (const QVariant &value : values)
        change->add(value);
    // Bound last, so the row's id must be the final placeholder of the held statement.
    if (heldId > 0) change->add(heldId);
    if (!change->exec(error)) {
        fault = change->databaseFault();
        return failed();
    }
    // Read before the audit entry's own insert takes the connection's last id.
    if (insertedId) *insertedId = change->lastInsertId().toLongLong();
    if (!audit.append(action, details, error, &fault)) return failed();
    if (!transaction.commit(error)) {
        fault = transaction.databaseFault();
        return failed();
    }
    if (databaseFault) *databaseFault = false;
    // Set only after the commit, so updated does not report a change that was undone.
    if (held && held->updated) *held->updated = heldId > 0;
    return true;
}

} // namespace

QString deskSignedOut(const QSqlDatabase &db) {
    return askDeskAdmission(db);
}

QString signedOutBeforeImport(const QString &why) {
    return QStringLiteral("This desk was signed out, so nothing was imported. %1").arg(why);
}

// All four texts are filled in by one arg call, so a "%3" inside a row's name stays as it is
// instead of being taken for a placeholder.
QString signedOutAtRow(int row, const QString &rowName, const QString &why, const QString &kept) {
    return QStringLiteral("This desk was signed out at row %1 (%2), so the import stopped there. %3 The %4 "
                          "imported before it were kept.")
        .arg(QString::number(row), rowName, why, kept);
}

QString databaseStoppedAtRow(int row, const QString &rowName, const QString &why, const QString &kept) {
    // The database's sentence ends with its own full stop, and this one goes on after it.
    QString said = why.trimmed();
    // "The disk is full." loses its last character here, so that the sentence does not read
    // "full..".
    if (said.endsWith(QLatin1Char('.'))) said.chop(1);
    return QStringLiteral(
               "The database stopped the import at row %1 (%2): %3. The %4 imported before it were "
               "kept.")
        .arg(QString::number(row), rowName, said, kept);
}

// Prepares the statement and the audit appender anew on each call; for many rows
// AuditedChangeRunner keeps them prepared.
bool runAuditedChange(const QSqlDatabase &db, AuditTrail audit, const QString &statement,
                      const QVariantList &values, const QString &action, const QString &details,
                      QString *error, bool *databaseFault, qint64 *insertedId, const ChangeCheck &check) {
    SqlQuery change(db, statement);
    AuditAppender appender(db, audit);
    return runChange(db, nullptr, change, appender, values, action, details, error, databaseFault, insertedId,
                     check);
}

// Without a held statement m_held stays empty, and that is what runOverHeld tests.
AuditedChangeRunner::AuditedChangeRunner(const QSqlDatabase &db, const AuditTrail &audit,
                                         const QString &statement, const QString &heldStatement)
    : m_db(db), m_transaction(db), m_change(db, statement), m_audit(db, audit) {
    if (!heldStatement.isEmpty()) m_held.emplace(db, heldStatement);
}

bool AuditedChangeRunner::run(const QVariantList &values, const QString &action, const QString &details,
                              QString *error, bool *databaseFault, const ChangeCheck &check) {
    return runChange(m_db, &m_transaction, m_change, m_audit, values, action, details, error, databaseFault,
                     nullptr, check);
}

bool AuditedChangeRunner::runOverHeld(const QVariantList &values, const HeldRow &held, const QString &action,
                                      const QString &details, QString *error, bool *databaseFault,
                                      bool *updated) {
    // Cleared first, so every failure and the plain path below leave it false.
    if (updated) *updated = false;
    // With no held statement the look-up is not called at all, and the values go through the
    // ordinary statement.
    if (!m_held) return run(values, action, details, error, databaseFault);
    const HeldChange change{held, *m_held, updated};
    return runChange(m_db, &m_transaction, m_change, m_audit, values, action, details, error, databaseFault,
                     nullptr, {}, &change);
}

} // namespace quellora
