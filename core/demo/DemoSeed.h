#pragma once

#include "core/accounts/UserRecord.h"
#include "core/database/DataStore.h"

#include <QList>
#include <QString>

namespace quellora {

// One demonstration sign-in: its account row's salt text and stored hash, made before the
// seed's transaction so the write lock is not held through the key derivations.
struct DemoAccountHash {
    QString username;
    QString salt;
    QString hash;
};

// The passwords the demonstration's sign-ins are documented with (their settings' defaults):
// published, so no school's own account may use one.
QStringList publishedDemoPasswords();

// The demonstration school that the headless modes show: a school seed that fills a new, empty
// database in one transaction, and an operations seed that adds vouchers, store movements,
// boarding, transport and welfare rows through the areas' own writers wherever their tables are
// still empty.
class DemoSeed : public DataStore {
public:
    DemoSeed(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // Whether the school seed would write: no account exists and no school is registered.
    bool schoolSeedWanted() const;

    // The nine demonstration logins (four accounts, five staff logins) with fresh salts; their
    // passwords are the "demo_*_password" settings. Empty when a key could not be derived.
    QList<DemoAccountHash> hashDemoAccounts() const;

    // Writes the demonstration school unless schoolSeedWanted() says no. True when it was
    // written and committed; administrator then receives the account to sign in.
    bool seedSchool(UserRecord *administrator);
    // The same with the logins' hashes made beforehand (hashDemoAccounts).
    bool seedSchool(const QList<DemoAccountHash> &accounts, UserRecord *administrator);

    // Each block fills its own table only while it is empty, with the school's active learners;
    // the writers keep their own numbering, defaults and audit entries.
    void seedOperations();
};

} // namespace quellora
