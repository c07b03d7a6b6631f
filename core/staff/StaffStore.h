#pragma once

#include "core/database/DataStore.h"
#include "core/staff/StaffRecords.h"

#include <QList>

#include <optional>

namespace quellora {

// The status of a member who has left: payroll passes over it.
inline constexpr char kStaffLeftStatus[] = "Inactive";

// The staff registry: members of staff and the login each one signs in with.
class StaffStore : public DataStore {
public:
    StaffStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // Stores the member (id 0 or less adds one, newId then receives the new row's id) with the
    // login the row names (UserStore::settleStaffLogin), in one transaction: a login refused
    // stores nothing. login, when given, receives what became of it. Only a head as the file
    // holds them now saves a member.
    bool saveStaff(const StaffRecord &record, QString *error = nullptr, int *newId = nullptr,
                   StaffLoginSaved *login = nullptr);
    // Removes the member and switches off their login (UserStore::staffLoginFate), with its
    // audit entry; only a head as the file holds them now removes or retires a member. A member with payslips
    // is refused (payslipsKeptText), whoever asks: the schema would take the payslips with the member.
    bool deleteStaff(int id, QString *error = nullptr);
    // How many payslips the member has.
    Fetched<int> countPayslips(int id) const;
    // Gives the member the leaver's status and switches off their login, with its audit entry,
    // in one transaction: their payslips stay.
    bool markStaffLeft(int id, QString *error = nullptr);
    // What leaving does to the member's login, in words for the desk's boxes.
    static QString loginFateText(const StaffLoginFate &fate);
    // Why a member with payslips is kept, in words for the desk.
    static QString payslipsKeptText(const StaffRecord &member, int payslips);
    // Ordered by staff number as text. The search looks in name, staff and registration
    // numbers, department, class and subjects; never in phone, e-mail or user name.
    Fetched<QList<StaffRecord>> fetchStaff(const QString &search) const;
    // fetchStaff read again into the list held, as the registry refreshes: a member who reads as
    // the one held on that row keeps the record, texts and all. Whether the list changed; a
    // failed read empties the list.
    Fetched<bool> refreshStaff(QList<StaffRecord> *staff, const QString &search) const;

    // The login user name the registry gives a member: the typed user name, else the one the
    // name gives (loginFromName: its last word, parted at any blank), else the staff number;
    // lower case.
    static QString loginNameFor(const StaffRecord &record);
};

} // namespace quellora
