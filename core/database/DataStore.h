#pragma once

#include "core/accounts/UserRecord.h"
#include "core/audit/AuditTrail.h"
#include "core/database/SettingsStore.h"

#include <QSqlDatabase>

namespace quellora {

// What every area's store holds: the connection it works on (the window's, or a worker
// thread's own) and the user it acts for, who signs its audit entries and whose role its
// checks ask about. Stores are cheap values made per call.
class DataStore {
public:
    QSqlDatabase database() const { return m_db; }
    const UserRecord &actor() const { return m_actor; }

protected:
    DataStore(QSqlDatabase db, UserRecord actor) : m_db(std::move(db)), m_actor(std::move(actor)) {}

    AuditTrail audit() const { return AuditTrail(m_db, m_actor.username); }
    SettingsStore settings() const { return SettingsStore(m_db); }

    // Sets error (when asked for) and returns false, for the validation refusals of writers.
    static bool refuse(QString *error, const QString &message) {
        if (error) *error = message;
        return false;
    }

    QSqlDatabase m_db;
    UserRecord m_actor;
};

} // namespace quellora
