#pragma once

// What the finance tests share: a scratch school on a pinned day, learners through the
// register's own writer, and the ledger read back as stored.

#include "core/database/AcademicFixture.h"
#include "core/finance/FinanceRecords.h"
#include "core/util/Clock.h"
#include "core/util/Money.h"

#include <QSqlQuery>
#include <QTest>

namespace quellora::test {

// 1 March 2026, mid-morning in the school's zone: numbers carry "2026", dates "2026-03-01".
inline void pinSchoolDay() {
    Clock::pin(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
}

// The table's AUTOINCREMENT counter as if rows up to id had been written (and perhaps removed).
inline bool setLedgerCounter(qint64 id) {
    const QSqlDatabase db = DatabaseManager::instance()->database();
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'fee_transactions'")))
        return false;
    query.prepare(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES ('fee_transactions', ?)"));
    query.addBindValue(id);
    return query.exec();
}

// One stored ledger column of the row with that receipt number; "<none>" when there is no row.
inline QString storedLedger(const QString &receiptNo, const QString &column) {
    QSqlQuery query(DatabaseManager::instance()->database());
    query.prepare(QStringLiteral("SELECT %1 FROM fee_transactions WHERE receipt_no = ?").arg(column));
    query.addBindValue(receiptNo);
    return query.exec() && query.next() ? query.value(0).toString() : QStringLiteral("<none>");
}

// Each row of a statement on the school's connection, its columns joined by "|".
inline QStringList queryRows(const QString &sql) {
    return queryRows(DatabaseManager::instance()->database(), sql);
}

inline int ledgerRows(const QString &where = QStringLiteral("1=1")) {
    return scalar(DatabaseManager::instance()->database(),
                  QStringLiteral("SELECT COUNT(*) FROM fee_transactions WHERE %1").arg(where))
        .toInt();
}

inline QStringList receiptNumbers(const QList<FeeTransactionRecord> &rows) {
    QStringList numbers;
    for (const FeeTransactionRecord &row : rows)
        numbers << row.receipt_no;
    return numbers;
}

inline FeeTransactionRecord payment(int studentId, Money amount,
                                    const QString &type = QStringLiteral("PAYMENT")) {
    FeeTransactionRecord record;
    record.student_id = studentId;
    record.tx_type = type;
    record.amount = amount;
    record.term = QStringLiteral("Term 1");
    record.academic_year = QStringLiteral("2026");
    return record;
}

inline Money shillings(qint64 whole) {
    return Money::fromCents(whole * 100);
}

// The newest audit entry as "ACTION|details|actor".
inline QString lastAuditEntry() {
    QSqlQuery query(DatabaseManager::instance()->database());
    return query.exec(
               QStringLiteral("SELECT action, details, actor FROM audit_logs ORDER BY id DESC LIMIT 1")) &&
                   query.next()
               ? QStringList{query.value(0).toString(), query.value(1).toString(), query.value(2).toString()}
                     .join(QLatin1Char('|'))
               : QString();
}

// A fresh school file on the pinned day, with a bursar's role at the desk under no name
// (bursaryUnderNoName); made in a test's init() and deleted in its cleanup().
class FinanceSchool {
public:
    FinanceSchool() {
        pinSchoolDay();
        bursaryUnderNoName();
    }
    ~FinanceSchool() {
        DatabaseManager::instance()->setCurrentUser(UserRecord());
        Clock::unpin();
    }
    bool ok() const { return m_scratch.ok(); }
    QSqlDatabase db() const { return m_scratch.db(); }
    QString path() const { return m_scratch.path(); }

private:
    ScratchDatabase m_scratch;
};

} // namespace quellora::test
