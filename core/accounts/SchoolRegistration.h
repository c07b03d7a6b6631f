#pragma once

#include "core/accounts/UserRecord.h"
#include "core/database/DataStore.h"

#include <QStringList>

namespace quellora {

// The school's profile as first-run registration collects it.
struct SchoolProfile {
    QString schoolName;
    QString campusName;
    QStringList curriculumIds;
    QString principalName;
    QString adminUsername;
    QString adminPassword;
    QString phone;
    QString email;
    QString motto;
    QString address;
    QString county;
};

// First-run registration: stores the school's profile and curricula, adds their default
// classes and subjects and creates (or resets) the "Principal" account. Everything it writes (the
// demonstration rows it clears, the settings, the curricula, the classes and subjects, the account
// and its audit entry) is one change: the first write refused refuses the registration with the
// database's sentence and the file stays as it was, as does the curriculum selection in use.
// Refused before anything is written: a school that has accounts unless the acting user is a head
// as the file holds them now, and a password that is not the principal's own
// (UserStore::registrationPasswordBreach).
class SchoolRegistration : public DataStore {
public:
    SchoolRegistration(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // clearDemoData first empties every table of demonstration rows, accounts included.
    // administrator receives the account to sign in.
    bool registerSchool(const SchoolProfile &profile, bool clearDemoData, UserRecord *administrator,
                        QString *error = nullptr);
};

} // namespace quellora
