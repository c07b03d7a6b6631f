#pragma once

#include "core/accounts/UserRecord.h"
#include "core/staff/StaffRecords.h"

#include <optional>

class QWidget;

namespace quellora::staff {

// Runs the form that adds a member of staff (a record with id 0) or edits one; listedRows is how
// many members the register shows, which numbers a new member's proposed staff number and login.
// The member is saved before the form closes: a missing name or staff number, or a save the
// database refuses, says why over the form and keeps it open with what was typed. A saved member
// with a homeroom class becomes the class teacher of the first stream of that name. The member as
// stored (with the login they sign in with), or nothing when the form was cancelled; login, when
// given, receives what the save did with the login.
std::optional<StaffRecord> editStaffMember(QWidget *parent, const StaffRecord &record, int listedRows,
                                           StaffLoginSaved *login = nullptr);

} // namespace quellora::staff
