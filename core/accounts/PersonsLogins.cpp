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

Fetched<QHash<int, QList<UserRecord>>> UserStore::accountsBoundToRows(bool activeOthersOnly) const {
    using Read = Fetched<QHash<int, QList<UserRecord>>>;
    QSet<QString> named;
    {
        SqlQuery rows(m_db, QStringLiteral("SELECT trim(network_username) AS login FROM staff "
                                           "WHERE trim(network_username) <> ''"));
        if (!rows.exec()) return Read::failed(accountsUnreadText());
        while (rows.next())
            named.insert(usernameKey(rows.text("login")));
        if (rows.failed()) return Read::failed(accountsUnreadText());
    }
    QList<UserRecord> accounts;
    {
        SqlQuery read(m_db,
                      QStringLiteral("SELECT id, username, full_name, role, active FROM users ORDER BY id"));
        if (!read.exec()) return Read::failed(accountsUnreadText());
        while (read.next()) {
            const UserRecord account = accountOf(read);
            if (named.contains(usernameKey(account.username))) continue;
            if (activeOthersOnly && (!account.active || AccessPolicy::isPrincipalOrAdmin(account.role)))
                continue;
            accounts.append(account);
        }
        if (read.failed()) return Read::failed(accountsUnreadText());
    }
    // Each account's row as the one binding gives it; an account a row names is that row's.
    QHash<int, QList<UserRecord>> byRow;
    const TeacherScopeResolver binding(m_db);
    for (const UserRecord &account : std::as_const(accounts)) {
        const Fetched<int> row = binding.boundStaffId(account);
        if (!row.ok()) return Read::failed(accountsUnreadText());
        if (row.value() > 0) byRow[row.value()].append(account);
    }
    return Read::rows(std::move(byRow));
}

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
            continue;
        }
        const QString hash = read.text("password_hash");
        const bool own = !hash.isEmpty() && !read.flag("must_choose_password") &&
                         !verifyPasswordHash(defaultPassword.value(), hash, read.text("password_salt"));
        const int rank = (account.active ? 4 : 0) + (own ? 2 : 0) + (hash.isEmpty() ? 0 : 1);
        if (!best || rank > bestRank || (rank == bestRank && account.id < best->id)) {
            best = account;
            bestRank = rank;
        }
    }
    if (!best) return Read::failed(accountsUnreadText());
    return Read::rows(*best);
}

Fetched<QList<PersonsLogins>> UserStore::personsWithSeveralLogins() const {
    using Read = Fetched<QList<PersonsLogins>>;
    const Fetched<QHash<int, QList<UserRecord>>> bound = accountsBoundToRows(true);
    if (!bound.ok()) return Read::failed(bound.failure());
    QList<PersonsLogins> people;
    if (bound.value().isEmpty()) return Read::rows(people);
    // Each row with its login named, and how many rows name that login.
    struct Row {
        StaffRecord member;
        QString key;
    };
    QList<Row> rows;
    QHash<QString, int> namings;
    {
        SqlQuery read(m_db, QStringLiteral("SELECT id, full_name, staff_no, trim(network_username) AS login "
                                           "FROM staff ORDER BY id"));
        if (!read.exec()) return Read::failed(accountsUnreadText());
        while (read.next()) {
            Row row;
            row.member.id = read.integer("id");
            row.member.full_name = read.text("full_name");
            row.member.staff_no = read.text("staff_no");
            row.member.network_username = read.text("login");
            row.key =
                row.member.network_username.isEmpty() ? QString() : usernameKey(row.member.network_username);
            if (!row.key.isEmpty()) ++namings[row.key];
            if (bound.value().contains(row.member.id)) rows.append(row);
        }
        if (read.failed()) return Read::failed(accountsUnreadText());
    }
    for (const Row &row : std::as_const(rows)) {
        QList<UserRecord> held = bound.value().value(row.member.id);
        if (!row.key.isEmpty()) {
            // A login two rows name is neither person's alone to keep or lose.
            if (namings.value(row.key) > 1) continue;
            const Fetched<std::optional<UserRecord>> named = findAccount(row.member.network_username);
            if (!named.ok()) return Read::failed(named.failure());
            if (named.value() && named.value()->active &&
                !AccessPolicy::isPrincipalOrAdmin(named.value()->role))
                held.prepend(*named.value());
        }
        if (held.size() < 2) continue;
        const Fetched<UserRecord> kept = loginItsOwnerUses(held);
        if (!kept.ok()) return Read::failed(kept.failure());
        PersonsLogins person;
        person.member = row.member;
        person.kept = kept.value();
        for (const UserRecord &account : std::as_const(held))
            if (account.id != person.kept.id) person.others.append(account);
        people.append(person);
    }
    return Read::rows(std::move(people));
}

bool UserStore::gatherPersonsLogins(QString *error) {
    const Fetched<QList<PersonsLogins>> people = personsWithSeveralLogins();
    if (!people.ok()) return refuse(error, people.why());
    if (people.value().isEmpty()) return true;
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    SqlQuery off(m_db, QStringLiteral("UPDATE users SET active = 0 WHERE id = ? AND active <> 0"));
    SqlQuery name(m_db, QStringLiteral("UPDATE staff SET network_username = ? WHERE id = ?"));
    for (const PersonsLogins &person : people.value()) {
        for (const UserRecord &other : person.others) {
            off.add(other.id);
            if (!off.exec(error)) return false;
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

Fetched<QList<QStringList>> UserStore::namesAlikeButForCase() const {
    using Read = Fetched<QList<QStringList>>;
    QHash<QString, QStringList> byKey;
    QStringList order;
    SqlQuery read(m_db, QStringLiteral("SELECT username FROM users ORDER BY id"));
    if (!read.exec()) return Read::failed(accountsUnreadText());
    while (read.next()) {
        const QString name = read.text("username");
        const QString key = usernameKey(name);
        if (!byKey.contains(key)) order.append(key);
        byKey[key].append(name);
    }
    if (read.failed()) return Read::failed(accountsUnreadText());
    QList<QStringList> alike;
    for (const QString &key : std::as_const(order))
        if (byKey.value(key).size() > 1) alike.append(byKey.value(key));
    return Read::rows(std::move(alike));
}

Fetched<QString> UserStore::accountsNoticeAtOpen() const {
    const Fetched<QList<QStringList>> alike = namesAlikeButForCase();
    if (!alike.ok()) return Fetched<QString>::failed(alike.failure());
    if (alike.value().isEmpty()) return Fetched<QString>::rows(QString());
    QStringList lines;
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
        if (!leftover.exec() || !leftover.next()) return Fetched<QString>::failed(accountsUnreadText());
        if (leftover.integer("kept") > 0)
            line +=
                QStringLiteral(": the personal AI key an earlier version kept for these names was given to "
                               "neither; its owner saves it again");
        leftover.finish();
        lines << line;
    }
    lines << QStringLiteral("Where one of them is nobody's, disable it in File \u2192 User Accounts\u2026 so "
                            "nobody signs in to it by mistake.");
    return Fetched<QString>::rows(lines.join(QLatin1Char('\n')));
}

} // namespace quellora
