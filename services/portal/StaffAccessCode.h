#pragma once

#include "core/accounts/UserRecord.h"
#include "core/database/Fetched.h"

#include <QSqlDatabase>
#include <QString>

namespace quellora {

// The Staff Access Code that pairs a phone with the school as its principal: one code for the
// school, whichever desk on the school file made it. The file keeps a check of the code that
// every desk tests a typed code against, and the code itself only encrypted under the key of the
// workstation that made it, the one desk that can show it; so a code replaced at any desk is the
// only one every portal accepts from then on, and no desk writes an older code back.
class StaffAccessCode {
public:
    explicit StaffAccessCode(QSqlDatabase db) : m_db(std::move(db)) {}

    // Makes and keeps a code when the file holds none that a desk could check: a new school, or
    // a file from an earlier version whose code was made on a machine that cannot be asked. A
    // code an earlier version kept, readable here, stays the school's, checked from now on.
    bool ensure(QString *error = nullptr) const;
    // The code as this desk can show it; empty when another workstation made it, or the file
    // holds none. A failure when the settings could not be read.
    Fetched<QString> shown() const;
    // The code as shown(), read only for a principal or administrator as the file holds the
    // account now, each time it is shown: a window left open to a demoted or signed-out desk
    // shows nothing. Made first when the file holds none, as ensure() does. A failure names why.
    Fetched<QString> shownTo(const UserRecord &actor) const;
    // Whether a typed code is the school's.
    Fetched<bool> accepts(const QString &typed) const;
    // What a session opened with the code stands on: the same at every desk, and another with
    // every new code. A failure when the settings could not be read.
    Fetched<QString> stamp() const;
    // A head's, checked against the acting account as the file holds it: a new code with its
    // audit entry. Every session opened with the old code ends at its next request, on every desk.
    bool replace(const UserRecord &actor, QString *error = nullptr) const;

private:
    // A new code, kept encrypted for this desk with the check every desk reads; in the caller's
    // transaction.
    bool keep(const QString &code, QString *error) const;

    QSqlDatabase m_db;
};

} // namespace quellora
