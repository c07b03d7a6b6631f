#pragma once

// What the files of UserStore share: the few helpers every concern of the accounts reads rows
// with. Not for callers outside core/accounts.

#include "core/accounts/UserRecord.h"
#include "core/database/SqlQuery.h"

#include <QLatin1String>
#include <QString>

namespace quellora {

inline const QLatin1String kDefaultStaffPassword("plimbow804");

// The account a row of users names: its id, names, role and state.
UserRecord accountOf(const SqlQuery &row);

// Whether two typed or stored usernames name one account: case, surrounding blanks and the way
// an accented letter was typed (one character or a letter and its mark) aside.
bool sameUsername(const QString &a, const QString &b);

// One key for every spelling sameUsername takes as one.
QString usernameKey(const QString &name);

// The rows whose text SQLite itself finds equal without regard to case (COLLATE NOCASE folds
// ASCII letters only), and every row whose text holds a letter beyond ASCII, which QString
// compares: what a statement finds by a username is narrowed by this and decided by
// sameUsername. Written as two look-ups, each answered by an index of its own (see the schema),
// where one condition joining them with OR read every account and every staff row.
QString alikeRows(const QString &table, const QString &column);

// The desk's lock of an account among the locks a desk has seen (PortalLocks::lockLeft).
inline QString deskLockKey(int accountId) {
    return QStringLiteral("desk-lock:") + QString::number(accountId);
}

} // namespace quellora
