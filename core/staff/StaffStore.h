#pragma once

#include "core/database/DataStore.h"
#include "core/staff/StaffRecords.h"

#include <QList>

namespace quellora {

// The staff registry: members of staff and the login each one signs in with.
class StaffStore : public DataStore {
public:
    StaffStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // Stores the member (id 0 or less adds one, newId then receives the new row's id) and makes
    // sure the member has a login, made with the default staff password when there is none. The
    // login is best effort: the save stands whatever becomes of it.
    bool saveStaff(const StaffRecord &record, QString *error = nullptr, int *newId = nullptr);
    // Removes the member (their payslips go with them) and switches off their login.
    bool deleteStaff(int id);
    // Ordered by staff number as text. The search looks in name, staff and registration
    // numbers, department, class and subjects; never in phone, e-mail or user name.
    QList<StaffRecord> fetchStaff(const QString &search) const;
    // fetchStaff read again into the list held, as the registry refreshes: a member who reads as
    // the one held on that row keeps the record, texts and all. Whether the list changed.
    bool refreshStaff(QList<StaffRecord> *staff, const QString &search) const;

    // The login user name the registry gives a member: the typed user name, else the last word
    // of the name, else the staff number; lower case.
    static QString loginNameFor(const StaffRecord &record);
};

} // namespace quellora
