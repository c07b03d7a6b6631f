#pragma once

// What makes the next write to a test's database fail the way a real one can:
// - "lock": another program holds the write lock past the busy timeout;
// - "commit": the database refuses the commit itself, through a deferred foreign key that
//   every row written to the gated table (by default every audit entry) breaks and that only
//   the commit checks: every statement of the write succeeds, and only its commit is refused.
// Writers that keep an audit entry meet both; one that writes none (a punch) is gated at a
// table it writes. Lifting the obstacle lets the same write through.

#include "support/EngineSentence.h"
#include "support/OtherConnection.h"
#include "support/TestDatabase.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace quellora::test {

// The statements that leave a change's statements going through and refuse its commit alone:
// each row the events write to table breaks a deferred foreign key that only the commit checks.
inline QStringList commitGate(const QString &table, const QStringList &events = {QStringLiteral("INSERT")}) {
    QStringList statements{QStringLiteral("CREATE TABLE IF NOT EXISTS commit_gate (student_id INTEGER "
                                          "REFERENCES students(id) DEFERRABLE INITIALLY DEFERRED)")};
    for (const QString &event : events)
        statements << QStringLiteral("CREATE TRIGGER gate_%1_%2 AFTER %1 ON %2 BEGIN INSERT INTO commit_gate "
                                     "VALUES (-1); END")
                          .arg(event, table);
    return statements;
}

class WriteObstacle {
public:
    WriteObstacle(const QString &kind, const QString &path, const QSqlDatabase &db,
                  const QString &gatedTable = QStringLiteral("audit_logs"))
        : m_lock(kind == QLatin1String("lock")), m_db(db), m_other(path), m_gatedTable(gatedTable) {
        m_ok = m_other.ok();
        if (m_lock)
            m_ok = m_ok && m_other.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        else
            for (const QString &statement : commitGate(gatedTable))
                m_ok = m_ok && exec(db, statement);
    }
    WriteObstacle(const WriteObstacle &) = delete;
    WriteObstacle &operator=(const WriteObstacle &) = delete;

    bool ok() const { return m_ok; }
    // The driver's words for the refusal this obstacle causes.
    QString reason() const {
        return m_lock ? QStringLiteral("database is locked")
                      : QStringLiteral("FOREIGN KEY constraint failed");
    }
    // The refusal as the desk shows it: the driver's words put as a sentence.
    QString shownReason() const { return sentenceForEngineWords(reason()); }
    bool lift() {
        return m_lock ? m_other.exec(QStringLiteral("ROLLBACK"))
                      : exec(m_db, QStringLiteral("DROP TRIGGER gate_INSERT_%1").arg(m_gatedTable));
    }

private:
    bool m_lock;
    QSqlDatabase m_db;
    OtherConnection m_other;
    QString m_gatedTable;
    bool m_ok = false;
};

} // namespace quellora::test
