#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <utility>

namespace quellora {

// Opens a transaction for one multi-statement writer. A failed or forgotten commit rolls
// back when the guard leaves scope, so no early return can leave half a change behind.
class TransactionGuard {
public:
    explicit TransactionGuard(QSqlDatabase db) : m_db(std::move(db)), m_open(m_db.transaction()) {}
    ~TransactionGuard() {
        if (m_open) m_db.rollback();
    }
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;

    bool isOpen() const { return m_open; }
    QString openError() const { return m_db.lastError().text(); }

    bool commit(QString *error = nullptr) {
        if (m_open && m_db.commit()) {
            m_open = false;
            return true;
        }
        if (error) *error = m_db.lastError().text();
        return false;
    }

private:
    QSqlDatabase m_db;
    bool m_open;
};

} // namespace quellora
