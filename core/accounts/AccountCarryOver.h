#pragma once

#include <QSqlDatabase>
#include <QString>

namespace quellora {

// Brings what an earlier version kept of the accounts to today's form, as a file is opened:
// each staff row that names no login names the account the binding of accounts to staff rows
// gives it (when it gives exactly one), and what was kept for an account under its username
// (a personal AI key and its choices) is filed under the account's id; what a username kept
// that no account holds any more is nobody's, and goes. Once for a file (a setting marks it),
// each person's logins are gathered (UserStore::gatherPersonsLogins), so a login a head
// switches on again stays on. In one transaction; a file with nothing to carry is only read.
// False, with the reason, when it could not be done.
bool carryAccountsOver(const QSqlDatabase &db, QString *error);

} // namespace quellora
