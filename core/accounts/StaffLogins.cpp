#include "core/accounts/UserStore.h"

#include "core/accounts/UserStoreRows.h"

#include "core/accounts/ActingUser.h"
#include "core/accounts/LookAlikeUsernames.h"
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

namespace {

// Bounds the search for a free username when the derived one belongs to someone else.
constexpr int kMaxUsernameSuffix = 999;

QString staffDisplayName(const StaffRecord &staff) {
    if (staff.assigned_class.isEmpty()) return staff.full_name;
    return QStringLiteral("%1 (%2)").arg(staff.full_name, staff.assigned_class);
}

// The first staff row other than exceptId whose login is that username, in any case: a row names
// its login, and a login another row names is that row's person's, whatever the names say.
Fetched<std::optional<StaffRecord>> rowNamingLogin(const QSqlDatabase &db, const QString &username,
                                                   int exceptId) {
    using Read = Fetched<std::optional<StaffRecord>>;
    SqlQuery rows(db,
                  QStringLiteral("SELECT id, full_name, staff_no, trim(network_username) AS login FROM staff "
                                 "WHERE %1 AND id <> ? ORDER BY id")
                      .arg(alikeRows(QStringLiteral("staff"), QStringLiteral("trim(network_username)"))));
    rows.add(username.trimmed()).add(exceptId);
    if (!rows.exec()) return Read::failed(rows.failure());
    while (rows.next()) {
        if (!sameUsername(rows.text("login"), username)) continue;
        StaffRecord member;
        member.id = rows.integer("id");
        member.full_name = rows.text("full_name");
        member.staff_no = rows.text("staff_no");
        return Read::rows(member);
    }
    if (rows.failed()) return Read::failed(rows.failure());
    return Read::rows(std::nullopt);
}

QString loginTakenText(const QString &username, const std::optional<StaffRecord> &byRow) {
    if (byRow)
        return QStringLiteral("The portal username \"%1\" is already the login of %2 (Staff No: %3). Type "
                              "another portal username, or leave it empty to make one from the name.")
            .arg(username, byRow->full_name, byRow->staff_no);
    return QStringLiteral("The portal username \"%1\" already belongs to another user account. Type another "
                          "portal username, or leave it empty to make one from the name.")
        .arg(username);
}

} // namespace

bool UserStore::makeStaffLogin(const QString &username, const StaffRecord &staff,
                               const QString &initialPassword) {
    // The default staff password is the same in every school: a login made with it has no
    // password until a head gives it one.
    const Fetched<QString> defaultPassword = defaultStaffPassword();
    if (!defaultPassword.ok()) return false;
    const bool given = !initialPassword.isEmpty() && initialPassword != defaultPassword.value();
    const QString hash =
        given ? formatPasswordHash(initialPassword, QByteArray(), kPasswordHashIterations) : QString();
    if (given && hash.isEmpty()) return false;
    SqlQuery insert(m_db, QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, "
                                         "password_hash, active, failed_attempts, locked_until, created_at) "
                                         "VALUES (?, ?, 'Teacher', 'pbkdf2_v1', ?, 1, 0, '', ?)"));
    insert.add(username).add(textOrEmpty(staffDisplayName(staff))).add(textOrEmpty(hash));
    insert.add(Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    return insert.exec();
}

bool UserStore::settleStaffLogin(const StaffRecord &row, const QString &former,
                                 const QString &initialPassword, StaffLoginSaved *saved, QString *error) {
    const QString unread = accountsUnreadText();
    const QString unsaved = QStringLiteral("The staff member's login could not be saved.");
    const QString typed = canonicalUsername(row.network_username).toLower();
    const QString held = canonicalUsername(former);
    StaffLoginSaved done;

    if (typed.isEmpty() && held.isEmpty()) {
        // Nothing named: a name made from the member's own, with a digit added while it is
        // taken, since a login under that name (or a row naming it) is another person's.
        StaffRecord unnamed = row;
        unnamed.network_username.clear();
        const QString base = canonicalUsername(StaffStore::loginNameFor(unnamed));
        if (base.isEmpty()) return refuse(error, unsaved);
        // The refusals speak of the name the clerk typed (or of the staff number the login was
        // made from), since no username was typed.
        const QString madeFrom = loginFromName(row.full_name).isEmpty() ? QString() : row.full_name;
        // A name written with a look-alike letter would make a login that reads as another's.
        if (const QString lookAlike =
                madeFrom.isEmpty() ? lookAlikeUsernameRefusal(base) : nameLoginRefusal(madeFrom, base);
            !lookAlike.isEmpty())
            return refuse(error, lookAlike);
        for (int suffix = 1; suffix <= kMaxUsernameSuffix && done.username.isEmpty(); ++suffix) {
            const QString candidate = suffix == 1 ? base : base + QString::number(suffix);
            const Fetched<std::optional<UserRecord>> account = findAccount(candidate);
            const Fetched<std::optional<StaffRecord>> named = rowNamingLogin(m_db, candidate, row.id);
            if (!account.ok() || !named.ok()) return refuse(error, unread);
            if (!account.value() && !named.value()) done.username = candidate;
        }
        if (done.username.isEmpty()) return refuse(error, unsaved);
        if (!refuseLookAlike(done.username, 0, madeFrom, error)) return false;
        if (!makeStaffLogin(done.username, row, initialPassword)) return refuse(error, unsaved);
        if (saved) *saved = done;
        return true;
    }

    const bool keepsHeld = typed.isEmpty() || sameUsername(typed, held);
    // A new name that reads as another, or as nothing at all where a character hides, is refused
    // before it names anyone's login.
    if (!keepsHeld) {
        const QString lookAlike = lookAlikeUsernameRefusal(row.network_username);
        if (!lookAlike.isEmpty()) return refuse(error, lookAlike);
    }
    const QString wanted = keepsHeld ? held : typed;
    const Fetched<std::optional<UserRecord>> account = findAccount(wanted);
    const Fetched<std::optional<StaffRecord>> named = rowNamingLogin(m_db, wanted, row.id);
    if (!account.ok() || !named.ok()) return refuse(error, unread);
    // The row names the account as it is stored, so every comparison finds it again.
    done.username = account.value() ? account.value()->username : wanted;
    // The account's full name follows the stored row it is the login of; not a head's, whose
    // account is theirs to keep, nor one another row names too (a file from before logins were
    // kept apart), where neither row may rename it.
    const auto followRow = [&](const UserRecord &login) {
        if (row.id <= 0 || named.value() || AccessPolicy::isPrincipalOrAdmin(login.role)) return true;
        const QString fullName = staffDisplayName(row);
        if (login.fullName == fullName) return true;
        SqlQuery rename(m_db, QStringLiteral("UPDATE users SET full_name = ? WHERE id = ?"));
        rename.add(textOrEmpty(fullName)).add(login.id);
        return rename.exec() || refuse(error, unsaved);
    };

    if (keepsHeld) {
        // The row keeps the login it names, whatever became of the member's name.
        if (account.value()) {
            done.existed = true;
            if (!followRow(*account.value())) return false;
        } else if (!refuseLookAlike(wanted, 0, QString(), error)) {
            return false;
        } else if (!makeStaffLogin(wanted, row, initialPassword)) {
            return refuse(error, unsaved);
        }
        if (saved) *saved = done;
        return true;
    }

    // A login chosen for the row: never one another row names or another person holds. The one
    // account that is known to be the member's without a row naming it is the acting head's own,
    // and only on the head's own row: the row the school's binding of accounts to staff rows
    // gives that account, as it tells a teacher's classes. On a colleague's row, or on a record
    // with no row behind it, the head's login is another person's like any other.
    if (named.value()) return refuse(error, loginTakenText(wanted, named.value()));
    if (account.value()) {
        if (account.value()->id != m_actor.id || m_actor.id <= 0 || row.id <= 0)
            return refuse(error, loginTakenText(wanted, std::nullopt));
        const Fetched<int> ownRow = TeacherScopeResolver(m_db).boundStaffId(*account.value());
        if (!ownRow.ok()) return refuse(error, unread);
        if (ownRow.value() != row.id) return refuse(error, loginTakenText(wanted, std::nullopt));
        done.existed = true;
        if (!followRow(*account.value())) return false;
        if (saved) *saved = done;
        return true;
    }

    // A new name for a login the row already has: the login is renamed, so its person keeps
    // their password and no login of theirs is left signing in for a row that no longer names
    // it. A head's login, or one another row names too, stays as it is.
    if (!held.isEmpty()) {
        const Fetched<std::optional<UserRecord>> own = findAccount(held);
        const Fetched<std::optional<StaffRecord>> sharing = rowNamingLogin(m_db, held, row.id);
        if (!own.ok() || !sharing.ok()) return refuse(error, unread);
        if (own.value() && !sharing.value() && !AccessPolicy::isPrincipalOrAdmin(own.value()->role)) {
            // The login's own name goes with the rename: only the others are compared.
            if (!refuseLookAlike(wanted, own.value()->id, QString(), error)) return false;
            SqlQuery rename(m_db,
                            QStringLiteral("UPDATE users SET username = ?, full_name = ? WHERE id = ?"));
            rename.add(wanted).add(textOrEmpty(staffDisplayName(row))).add(own.value()->id);
            if (!rename.exec() || rename.rowsAffected() < 1 ||
                !audit().append(
                    QStringLiteral("USER_RENAMED"),
                    QStringLiteral("Renamed user account %1 to %2 with the staff record of %3 (%4)")
                        .arg(own.value()->username, wanted, row.full_name.trimmed(), row.staff_no.trimmed())))
                return refuse(error, unsaved);
            done.existed = true;
            done.renamedFrom = own.value()->username;
            if (saved) *saved = done;
            return true;
        }
    }
    if (!refuseLookAlike(wanted, 0, QString(), error)) return false;
    if (!makeStaffLogin(wanted, row, initialPassword)) return refuse(error, unsaved);
    if (saved) *saved = done;
    return true;
}

bool UserStore::refuseLookAlike(const QString &username, int renamedId, const QString &madeFrom,
                                QString *error) const {
    const Fetched<QString> alike = loginLookingLike(username, renamedId);
    if (!alike.ok()) return refuse(error, alike.why());
    if (alike.value().isEmpty()) return true;
    return refuse(error, madeFrom.isEmpty() ? lookAlikeLoginText(username, alike.value())
                                            : nameLookAlikeLoginText(madeFrom, username, alike.value()));
}

bool UserStore::createUserAccount(const StaffRecord &staff, const QString &initialPassword,
                                  QString *accountUsername) {
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return false;
    // A login signs its holder in: only a head makes one, asked of the file under the write lock.
    if (!checkActingHead(nullptr)) return false;
    StaffLoginSaved login;
    // A stored row keeps the login it names; a record with no row behind it chooses one, as a
    // new row does.
    QString former;
    if (staff.id > 0) {
        const Fetched<QString> named = loginNamedBy(staff);
        if (!named.ok()) return false;
        former = named.value();
    }
    if (!settleStaffLogin(staff, former, initialPassword, &login, nullptr)) return false;
    // A row that named no login names the one made or found for it, so its removal finds it.
    if (staff.id > 0 && login.username != staff.network_username.trimmed()) {
        SqlQuery name(m_db, QStringLiteral("UPDATE staff SET network_username = ? WHERE id = ?"));
        name.add(login.username).add(staff.id);
        if (!name.exec()) return false;
    }
    if (!transaction.commit()) return false;
    if (accountUsername) *accountUsername = login.username;
    return true;
}

Fetched<StaffLoginFate> UserStore::staffLoginFate(const StaffRecord &member) const {
    using Read = Fetched<StaffLoginFate>;
    StaffLoginFate fate;
    const Fetched<QString> named =
        member.id > 0 ? loginNamedBy(member) : Fetched<QString>::rows(member.network_username.trimmed());
    if (!named.ok()) return Read::failed(named.failure());
    if (!named.value().isEmpty()) {
        const Fetched<std::optional<UserRecord>> account = findAccount(named.value());
        if (!account.ok()) return Read::failed(accountsUnreadText());
        if (account.value() && account.value()->active) {
            const QString &username = account.value()->username;
            const Fetched<std::optional<StaffRecord>> sharing = rowNamingLogin(m_db, username, member.id);
            if (!sharing.ok()) return Read::failed(accountsUnreadText());
            if (AccessPolicy::isPrincipalOrAdmin(account.value()->role))
                fate.keptAsHeads.append(username);
            else if (sharing.value())
                fate.keptShared.append(username);
            else
                fate.switchedOff.append(username);
        }
    }
    // Only the login the row names: an account whose name reads like the member's is another
    // person's until a row names it.
    return Read::rows(std::move(fate));
}

bool UserStore::deactivateStaffLogin(const StaffRecord &member, StaffLoginFate *fate, QString *error) {
    const Fetched<StaffLoginFate> leaving = staffLoginFate(member);
    if (!leaving.ok()) return refuse(error, leaving.why());
    for (const QString &username : leaving.value().switchedOff) {
        const Fetched<std::optional<UserRecord>> account = findAccount(username);
        if (!account.ok() || !account.value()) return refuse(error, accountsUnreadText());
        if (!writeAccountActive(*account.value(), false, error)) return false;
    }
    if (fate) *fate = leaving.value();
    return true;
}

Fetched<QHash<int, UserRecord>> UserStore::loginsOfUnnamedRows() const {
    using Read = Fetched<QHash<int, UserRecord>>;
    QSet<int> unnamed;
    {
        SqlQuery rows(m_db, QStringLiteral("SELECT id FROM staff WHERE trim(network_username) = ''"));
        if (!rows.exec()) return Read::failed(accountsUnreadText());
        while (rows.next())
            unnamed.insert(rows.integer("id"));
        if (rows.failed()) return Read::failed(accountsUnreadText());
    }
    QHash<int, UserRecord> logins;
    if (unnamed.isEmpty()) return Read::rows(logins);
    const Fetched<QHash<int, QList<UserRecord>>> bound = accountsBoundToRows();
    if (!bound.ok()) return Read::failed(bound.failure());
    // Several accounts bound to one row are one person's logins: the row's is the one they use,
    // so no save or timetable makes them another.
    for (auto entry = bound.value().cbegin(); entry != bound.value().cend(); ++entry) {
        if (!unnamed.contains(entry.key())) continue;
        const Fetched<UserRecord> login = loginItsOwnerUses(entry.value());
        if (!login.ok()) return Read::failed(login.failure());
        logins.insert(entry.key(), login.value());
    }
    return Read::rows(std::move(logins));
}

Fetched<QString> UserStore::loginNamedBy(const StaffRecord &stored) const {
    const QString named = stored.network_username.trimmed();
    if (!named.isEmpty()) return Fetched<QString>::rows(named);
    const Fetched<QHash<int, UserRecord>> logins = loginsOfUnnamedRows();
    if (!logins.ok()) return Fetched<QString>::failed(logins.failure());
    return Fetched<QString>::rows(logins.value().value(stored.id).username);
}

} // namespace quellora
