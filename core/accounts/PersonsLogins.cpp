/*
 * Settles which login a person uses when several accounts match the one login named in their staff
 * record, and builds the notices about it. personsWithSeveralLogins finds such people and picks
 * the login to keep; gatherPersonsLogins switches off the rest in one transaction and leaves a
 * setting for each, which loginJoinedTo and joinedLoginsNotice read back. So gatherPersonsLogins
 * has to run before accountsNoticeAtOpen for its joins to show in that notice. Names are compared
 * through usernameKey, sameUsername and canonicalUsername rather than as typed, and a failed read
 * is returned as a failure, so it cannot pass for an empty result.
 */
#include "core/accounts/UserStore.h"

#include "core/accounts/UserStoreRows.h"

#include "core/accounts/ActingUser.h"
#include "core/accounts/PortalLocks.h"
#include "core/database/DataHelpers.h"
#include "core/database/OneRow.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/demo/DemoSeed.h"
#include "core/learners/TeacherScopes.h"
#include "core/security/AccessPolicy.h"
#include "core/security/Crypto.h"
#include "core/security/PasswordHash.h"
#include "core/security/PasswordQuality.h"
#include "core/staff/StaffStore.h"
#include "core/util/Clock.h"

#include <QCryptographicHash>
#include <QSet>
#include <QStringList>

namespace quellora {

// Lists, under the id of a staff row, the accounts bound to it though no staff row names their
// login. It first gathers the named logins, then drops the accounts that match one, then asks
// TeacherScopeResolver about the rest. A row with no such account has no entry in the result.
Fetched<QHash<int, QList<UserRecord>>> UserStore::accountsBoundToRows() const {
    using Read = Fetched<QHash<int, QList<UserRecord>>>;
    QSet<QString> named;
    {
        SqlQuery rows(m_db, QStringLiteral("SELECT trim(network_username) AS login FROM staff "
                                           "WHERE trim(network_username) <> ''"));
        if (!rows.exec()) return Read::failed(accountsUnreadText());
        while (rows.next())
            named.insert(usernameKey(rows.text("login")));
        // next() also returns false when reading breaks off, so the end of the loop proves nothing
        // by itself. Without this check a login missed here would make its account look unnamed
        // below.
        if (rows.failed()) return Read::failed(accountsUnreadText());
    }
    QList<UserRecord> accounts;
    {
        SqlQuery read(m_db,
                      QStringLiteral("SELECT id, username, full_name, role, active FROM users ORDER BY id"));
        if (!read.exec()) return Read::failed(accountsUnreadText());
        while (read.next()) {
            const UserRecord account = accountOf(read);
            // Both sides go through usernameKey, so an account is left out even where the staff
            // row spells its login differently.
            if (!named.contains(usernameKey(account.username))) accounts.append(account);
        }
        if (read.failed()) return Read::failed(accountsUnreadText());
    }
    // Each account's row as the one binding gives it; an account a row names is that row's.
    QHash<int, QList<UserRecord>> byRow;
    const TeacherScopeResolver binding(m_db);
    for (const UserRecord &account : std::as_const(accounts)) {
        const Fetched<int> row = binding.boundStaffId(account);
        if (!row.ok()) return Read::failed(accountsUnreadText());
        // Zero or less means no row is bound, and the account is left out. Accounts were read by
        // id, so each row's list runs from the oldest id to the newest.
        if (row.value() > 0) byRow[row.value()].append(account);
    }
    return Read::rows(std::move(byRow));
}

// Scores each account on whether it is active and on the state of its password, and returns the
// highest. It is asked only when the staff row's spelling matches none of the accounts exactly. An
// empty list ends as a failure, since nothing is ever chosen.
Fetched<UserRecord> UserStore::loginItsOwnerUses(const QList<UserRecord> &held) const {
    using Read = Fetched<UserRecord>;
    if (held.size() == 1) return Read::rows(held.first());
    const Fetched<QString> defaultPassword = defaultStaffPassword();
    if (!defaultPassword.ok()) return Read::failed(defaultPassword.failure());
    // A password of the person's own tells the login they sign in with; a passwordless one (a
    // second login an earlier version made) or one still on the default staff password was never
    // theirs to use. Among equals, the oldest: the login they had first.
    std::optional<UserRecord> best;
    int bestRank = -1;
    SqlQuery read(m_db, QStringLiteral("SELECT password_salt, password_hash, must_choose_password FROM users "
                                       "WHERE id = ?"));
    for (const UserRecord &account : held) {
        read.add(account.id);
        if (!read.exec()) return Read::failed(accountsUnreadText());
        if (!read.next()) {
            if (read.failed()) return Read::failed(accountsUnreadText());
            // An account no longer in the table is passed over; the others can still be chosen.
            continue;
        }
        const QString hash = read.text("password_hash");
        // The password counts as the person's own only if there is one, no new choice is still
        // required, and it is not the default. The hash check comes last, so it is skipped when a
        // cheaper test has already decided.
        const bool own = !hash.isEmpty() && !read.flag("must_choose_password") &&
                         !verifyPasswordHash(defaultPassword.value(), hash, read.text("password_salt"));
        // Being active outweighs everything else: an active account without a password scores 4, a
        // switched-off one with its owner's password 2 + 1 = 3. Among active accounts, an own
        // password gives 7 and the default one 5.
        const int rank = (account.active ? 4 : 0) + (own ? 2 : 0) + (hash.isEmpty() ? 0 : 1);
        // The id settles a tie here, so the result does not depend on the order of the list.
        if (!best || rank > bestRank || (rank == bestRank && account.id < best->id)) {
            best = account;
            bestRank = rank;
        }
    }
    // Reached when none of the accounts could be found any more; the caller gets a failure instead
    // of an empty record.
    if (!best) return Read::failed(accountsUnreadText());
    return Read::rows(*best);
}

// Works in two passes, because the namings must be complete before any row is judged: a later row
// may name the same login as an earlier one. It only reads; gatherPersonsLogins makes the changes.
Fetched<QList<PersonsLogins>> UserStore::personsWithSeveralLogins() const {
    using Read = Fetched<QList<PersonsLogins>>;
    // Each row naming a login, and how many rows name that login in any spelling.
    QList<StaffRecord> rows;
    QHash<QString, int> namings;
    {
        SqlQuery read(m_db, QStringLiteral("SELECT id, full_name, staff_no, trim(network_username) AS login "
                                           "FROM staff WHERE trim(network_username) <> '' ORDER BY id"));
        if (!read.exec()) return Read::failed(accountsUnreadText());
        while (read.next()) {
            StaffRecord member;
            member.id = read.integer("id");
            member.full_name = read.text("full_name");
            member.staff_no = read.text("staff_no");
            member.network_username = read.text("login");
            ++namings[usernameKey(member.network_username)];
            rows.append(member);
        }
        if (read.failed()) return Read::failed(accountsUnreadText());
    }
    QList<PersonsLogins> people;
    // One prepared query serves every row, with the login bound afresh each time. What it returns
    // is tested again with sameUsername before it counts.
    SqlQuery alike(m_db, QStringLiteral("SELECT id, username, full_name, role, active FROM users WHERE %1 "
                                        "ORDER BY id")
                             .arg(alikeRows(QStringLiteral("users"), QStringLiteral("username"))));
    for (const StaffRecord &member : std::as_const(rows)) {
        // A login two rows name is neither person's alone to keep or lose: each spelling may be
        // the other's.
        if (namings.value(usernameKey(member.network_username)) > 1) continue;
        const QString named = canonicalUsername(member.network_username);
        alike.add(named);
        if (!alike.exec()) return Read::failed(accountsUnreadText());
        // The accounts the row's login names in any case or way of typing an accent: the one it
        // spells and the teacher logins an earlier version's timetable made beside it under the
        // same name, which it compared letter for letter. Never a head's, never one switched off.
        QList<UserRecord> held;
        std::optional<UserRecord> spelt;
        while (alike.next()) {
            const UserRecord account = accountOf(alike);
            if (!sameUsername(account.username, named) || !account.active ||
                AccessPolicy::isPrincipalOrAdmin(account.role))
                continue;
            const bool exact = account.username == named;
            // The account spelt exactly as the row has it may hold another role, but one that is
            // merely alike must be a teacher's. This keeps a different kind of account with a
            // similar name from being taken for a second login.
            if (!exact && account.role != QLatin1String("Teacher")) continue;
            held.append(account);
            if (exact) spelt = account;
        }
        if (alike.failed()) return Read::failed(accountsUnreadText());
        // With one account or none there is nothing to join, so the person is not reported.
        if (held.size() < 2) continue;
        // The row's own login stays; where the row spells none of them, the one whose owner chose
        // its password.
        const Fetched<UserRecord> kept = spelt ? Fetched<UserRecord>::rows(*spelt) : loginItsOwnerUses(held);
        if (!kept.ok()) return Read::failed(kept.failure());
        PersonsLogins person;
        person.member = member;
        person.kept = kept.value();
        for (const UserRecord &account : std::as_const(held))
            if (account.id != person.kept.id) person.others.append(account);
        people.append(person);
    }
    return Read::rows(std::move(people));
}

// Account 12 gives login_joined_to_12. joinedLoginsNotice builds the same text inside its SQL, so
// the prefix has to be changed in both places.
QString UserStore::joinedLoginKey(int accountId) {
    return QStringLiteral("login_joined_to_") + QString::number(accountId);
}

// Switches off the extra logins, notes where each went, audits it and corrects the staff row. A
// failure returns before the commit, so no person is left half joined by a committed change.
// Running it again is harmless: accounts already switched off are no longer counted, so the same
// person is not found twice.
bool UserStore::gatherPersonsLogins(QString *error) {
    const Fetched<QList<PersonsLogins>> people = personsWithSeveralLogins();
    if (!people.ok()) return refuse(error, people.why());
    // With nobody to join, no transaction is opened and nothing is written.
    if (people.value().isEmpty()) return true;
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    SqlQuery off(m_db, QStringLiteral("UPDATE users SET active = 0 WHERE id = ? AND active <> 0"));
    SqlQuery name(m_db, QStringLiteral("UPDATE staff SET network_username = ? WHERE id = ?"));
    // Kept by id, so the owner is told the login's name as it is when they next sign in.
    SqlQuery joined(m_db, QStringLiteral("INSERT INTO school_settings (key, value) VALUES (?, ?) "
                                         "ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
    for (const PersonsLogins &person : people.value()) {
        for (const UserRecord &other : person.others) {
            off.add(other.id);
            if (!off.exec(error)) return false;
            // The key holds the login switched off and the value the id of the one kept, as text;
            // readers cast it back to a number. A login joined again has its old value replaced.
            joined.add(joinedLoginKey(other.id)).add(QString::number(person.kept.id));
            if (!joined.exec(error)) return false;
            // All four values go into one arg call, so a percent sign and digit inside a name is
            // not taken for a placeholder.
            if (!audit().append(
                    QStringLiteral("USER_DISABLED"),
                    QStringLiteral("Disabled user account %1: a second login of %2 (%3), who signs "
                                   "in as %4")
                        .arg(other.username, person.member.full_name.trimmed(),
                             person.member.staff_no.trimmed(), person.kept.username),
                    error))
                return false;
        }
        // The row names the login its person keeps, so a removal or departure finds it.
        if (person.member.network_username != person.kept.username) {
            name.add(person.kept.username).add(person.member.id);
            if (!name.exec(error)) return false;
        }
    }
    return transaction.commit(error);
}

// An empty name means no join is recorded, or the kept account no longer exists; a failed read is
// reported apart from both. Whether the account asked about is switched off is not looked at here.
Fetched<QString> UserStore::loginJoinedTo(int accountId) const {
    SqlQuery read(m_db,
                  QStringLiteral("SELECT kept.username AS kept FROM school_settings joined JOIN users "
                                 "kept ON kept.id = CAST(joined.value AS INTEGER) WHERE joined.key = ?"));
    read.add(joinedLoginKey(accountId));
    if (!read.exec()) return Fetched<QString>::failed(accountsUnreadText());
    if (!read.next())
        return read.failed() ? Fetched<QString>::failed(accountsUnreadText())
                             : Fetched<QString>::rows(QString());
    return Fetched<QString>::rows(read.text("kept"));
}

// The placeholder stands twice in the text, and the single arg fills both.
QString UserStore::joinedLoginText(const QString &kept) {
    return QStringLiteral("This login was joined to %1, which is yours: sign in as %1").arg(kept);
}

// Lists joins whose two accounts both still exist and whose extra login is still off, so a login
// switched on again drops out of the notice. GLOB reads the underscores in the prefix literally,
// where LIKE would let each match any character.
Fetched<QStringList> UserStore::joinedLoginsNotice() const {
    using Read = Fetched<QStringList>;
    SqlQuery read(m_db,
                  QStringLiteral("SELECT other.username AS other, kept.username AS kept FROM "
                                 "school_settings joined JOIN users other ON joined.key = "
                                 "'login_joined_to_' || other.id JOIN users kept ON kept.id = "
                                 "CAST(joined.value AS INTEGER) WHERE joined.key GLOB 'login_joined_to_*' "
                                 "AND other.active = 0 ORDER BY other.id"));
    if (!read.exec()) return Read::failed(accountsUnreadText());
    QStringList lines;
    while (read.next())
        lines << QStringLiteral("\u2022 \u201c%1\u201d, joined to \u201c%2\u201d")
                     .arg(read.text("other"), read.text("kept"));
    if (read.failed()) return Read::failed(accountsUnreadText());
    // No heading is added to an empty list, because accountsNoticeAtOpen takes emptiness to mean
    // there is nothing to tell.
    if (lines.isEmpty()) return Read::rows(lines);
    lines.prepend(QStringLiteral("Opening this school switched off these logins, each a second login of a "
                                 "person whose staff record names another; each owner is told at the desk "
                                 "which login is theirs:"));
    return Read::rows(lines);
}

// Groups usernames by their key and returns the groups with more than one. Switched-off accounts
// are included, so a pair just joined can appear here as well as in joinedLoginsNotice.
Fetched<QList<QStringList>> UserStore::namesAlikeButForCase() const {
    using Read = Fetched<QList<QStringList>>;
    QHash<QString, QStringList> byKey;
    QStringList order;
    SqlQuery read(m_db, QStringLiteral("SELECT username FROM users ORDER BY id"));
    if (!read.exec()) return Read::failed(accountsUnreadText());
    while (read.next()) {
        const QString name = read.text("username");
        const QString key = usernameKey(name);
        // A QHash has no dependable order, so keys are noted as first met and groups come out by
        // their oldest account. Names read as Ama, Kofi, ama give the one group Ama, ama.
        if (!byKey.contains(key)) order.append(key);
        byKey[key].append(name);
    }
    if (read.failed()) return Read::failed(accountsUnreadText());
    QList<QStringList> alike;
    for (const QString &key : std::as_const(order))
        if (byKey.value(key).size() > 1) alike.append(byKey.value(key));
    return Read::rows(std::move(alike));
}

// Puts the joined logins first and the names alike after them, as one text with a line for each
// entry. The text is empty when there is neither.
Fetched<QString> UserStore::accountsNoticeAtOpen() const {
    const Fetched<QStringList> joined = joinedLoginsNotice();
    if (!joined.ok()) return Fetched<QString>::failed(joined.failure());
    const Fetched<QList<QStringList>> alike = namesAlikeButForCase();
    if (!alike.ok()) return Fetched<QString>::failed(alike.failure());
    if (alike.value().isEmpty()) return Fetched<QString>::rows(joined.value().join(QLatin1Char('\n')));
    QStringList lines = joined.value();
    // A blank line parts the two notices, and is left out when the first has nothing to say.
    if (!lines.isEmpty()) lines << QString();
    lines << QStringLiteral("Some user accounts have names that differ only in capital letters (or in how an "
                            "accented letter was typed). Each is a separate account with its own password, "
                            "role and AI key; nothing of one was given to the other:");
    SqlQuery leftover(m_db, QStringLiteral("SELECT COUNT(*) AS kept FROM school_settings WHERE key = ?"));
    for (const QStringList &names : alike.value()) {
        QStringList quoted;
        for (const QString &name : names)
            quoted << QStringLiteral("\u201c%1\u201d").arg(name);
        QString line = QStringLiteral("\u2022 %1").arg(quoted.join(QStringLiteral(" and ")));
        // An earlier version kept a personal AI key under the name in lower case, which both
        // accounts shared: whose it was cannot be told, so it went to neither.
        leftover.add(
            QString(QStringLiteral("ai_personal_key_") + canonicalUsername(names.first()).toLower()));
        // COUNT gives one row even when nothing matches, so a missing row can only be a failure.
        if (!leftover.exec() || !leftover.next()) return Fetched<QString>::failed(accountsUnreadText());
        if (leftover.integer("kept") > 0)
            line +=
                QStringLiteral(": the personal AI key an earlier version kept for these names was given to "
                               "neither; its owner saves it again");
        // Ends this result before the same query is bound for the next group of names.
        leftover.finish();
        lines << line;
    }
    lines << QStringLiteral("Where one of them is nobody's, disable it in File \u2192 User Accounts\u2026 so "
                            "nobody signs in to it by mistake.");
    return Fetched<QString>::rows(lines.join(QLatin1Char('\n')));
}

} // namespace quellora
