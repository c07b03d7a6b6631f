#pragma once

#include "core/accounts/UserRecord.h"
#include "core/database/DataStore.h"
#include "core/staff/StaffRecords.h"

#include <QHash>

#include <functional>
#include <optional>

namespace quellora {

// The one form a username is compared and stored in: blanks around it dropped, an accented
// letter typed as a letter and its mark made the one character (Unicode's composed form).
QString canonicalUsername(const QString &typed);

// A staff row holding more than one login: the one its person uses and the others.
struct PersonsLogins {
    StaffRecord member;
    UserRecord kept;
    QList<UserRecord> others;
};

// Accounts: password sign-in with its lockout and audit entries, password changes and the
// staff logins the staff registry makes. One class for its callers, written by concern:
// AccountSignIn.cpp (passwords, locks, sign-ins), AccountAdministration.cpp (what a head does
// with the accounts, and whether a session still stands), StaffLogins.cpp (the login a staff row
// names) and PersonsLogins.cpp (gathering one person's logins, the head's notice at open).
class UserStore : public DataStore {
public:
    UserStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // Checks the password, the account's state and its lockout; on success user receives the
    // account. No "USER_LOGIN" is written: the desk enters the sign-in (recordSignIn) once the
    // user is signed in, so a consent asked or a password choice abandoned is no sign-in. A wrong password is
    // counted and audited under the account it was typed for, whoever is signed in at the desk. Only the
    // right password learns that an account is disabled; any password for an account not yet
    // given one reads as a wrong one. The default staff password on an account still on it (an
    // earlier version's login) is refused with noOwnPasswordText, counting nothing and changing
    // nothing, except for a principal or administrator, which signs in with mustChoosePassword
    // set (and is never emptied), as does an account whose password someone else set. A name
    // typed in a case neither of two accounts alike but for case is spelt in names no account.
    // Nobody is made the signed-in user here: that is the desktop's own step.
    bool signIn(const QString &username, const QString &password, UserRecord *user, QString *error);
    // The same check for a password typed on the LAN portal, which counts its own failures
    // (attempt is the portal's number for this one, named in the audit entry): a wrong
    // password changes nothing of the account's lock at the desk, and every refusal of a
    // wrong password or a lock reads as for a name that does not exist. An account whose
    // password someone else set is refused without a sign-in or a failure: user then receives
    // it with mustChoosePassword set, so the portal does not count the refusal. A sign-in
    // writes its "USER_LOGIN" entry here.
    bool signInFromPortal(const QString &username, const QString &password, int attempt, UserRecord *user,
                          QString *error);
    // The account a typed username signs in to: found as findAccount finds it, except that a
    // name typed in a case neither of two accounts alike but for case is spelt in names none.
    // What a phone's failures are counted against (PortalLocks::accountKey of its username).
    Fetched<std::optional<UserRecord>> signInAccount(const QString &username,
                                                     QString *credentialStamp = nullptr) const;
    // The time a password check takes, spent by a refusal that checks none (a sign-in refused
    // before its password is looked at): every refusal then takes as long, for a real name and
    // a made-up one, locked or not, so its time tells nothing of which names exist.
    static void spendPasswordCheck(const QString &password);
    // The "USER_LOGIN" entry of a desk sign-in, naming the user as actor.
    bool recordSignIn(const UserRecord &user);
    // The portal's own lock of an account's portal sign-in, entered as the desk enters its
    // lock: "USER_LOCKOUT" as it is set (lockedNow), "AUTH_LOCKED_ATTEMPT" for a try while it
    // holds. A name no account has is not entered.
    bool recordPortalLock(const QString &username, bool lockedNow);
    // The refusal of either sign-in when the account could not be read at all: no verdict on
    // the password, so no caller counts it as a wrong one.
    static QString accountsUnreadText();
    // The desk's answer to a login still on the default staff password (made by an earlier
    // version) typed with it: its first password is the head's to set, and the try counted nothing.
    static QString noOwnPasswordText();
    // The refusal of a portal sign-in whose "USER_LOGIN" entry could not be written: the password
    // was right, so no caller counts it as a wrong one.
    static QString signInUnrecordedText();
    // The plain change of any account's password, for a head as the file holds them now (no
    // rule on the password itself: the operations below add theirs). The password is marked as
    // set by someone other than its owner.
    bool changePassword(const QString &username, const QString &newPassword);
    // The acting user's own password: the current one must be right (a wrong one counts as a
    // wrong sign-in) and the new one must pass passwordRuleBreach.
    bool changeOwnPassword(const QString &currentPassword, const QString &newPassword, QString *error);
    // Why a new password cannot be used, or empty when it can: shorter than 8 characters, the
    // default staff password, or among the commonly used passwords (the account's username, when
    // given, counting as one).
    QString passwordRuleBreach(const QString &newPassword, const QString &username = QString()) const;
    // Why a password cannot be the principal's a registration makes for that username, or empty
    // when it can: the rules of passwordRuleBreach, and not only blanks, not the username, not
    // a password that is published (a demonstration sign-in's, the default staff password).
    QString registrationPasswordBreach(const QString &password, const QString &username) const;
    // Refuses unless the acting user's account, as it stands in the file now, is active and a
    // principal's or administrator's: a session's remembered role may be stale, changed from
    // another desk on the same school file. Every head's operation (accounts, the staff
    // registry, the timetable and duty roster, the set-up wizard, the school-wide AI key, the
    // Staff Access Code) asks it inside its own transaction, so a change made at the other desk
    // meanwhile is seen. notHead words the refusal of a role that is no head's (the accounts'
    // refusal unless given).
    bool checkActingHead(QString *error,
                         const std::function<QString(const QString &role)> &notHead = {}) const;
    // The acting account's session counter as the file holds it now (found by its id and its
    // username), the one the portal's sessions are stamped with: it moves with every disable,
    // enable, role change, rename and password set by someone else (counted by the file itself).
    // None when the file holds no such account; an account that could not be read is a failed
    // read.
    Fetched<std::optional<qint64>> sessionChanges() const;
    // Why the desk may no longer act for the account it signed in with (the acting user, as it
    // signed in, and its session counter then): removed, disabled, renamed, given another role,
    // or its counter moved since (changed and changed back, a password set by someone else),
    // found by its id in the file; empty while it stands as it was. An account that could not be
    // read is a failed read.
    Fetched<QString> deskAccountChange(qint64 sessionChangesAtSignIn) const;

    // What a principal or administrator does with the accounts. Each change writes its audit
    // entry in the same transaction; nobody changes their own account here (their password
    // goes through changeOwnPassword), and the last active principal or administrator is
    // never disabled or given another role.
    // Each account's lock is the desk's or the portal's; lifting it lifts both.
    // Fails with the refusal when the acting user may not manage the accounts.
    Fetched<QList<AccountRecord>> fetchAccounts() const;
    bool setAccountPassword(const QString &username, const QString &newPassword, QString *error);
    bool setAccountRole(const QString &username, const QString &role, QString *error);
    bool setAccountActive(const QString &username, bool active, QString *error);
    bool unlockAccount(const QString &username, QString *error);
    // The login a staff row names, settled for a save of the row inside the save's transaction,
    // once the row's other fields are written and before its login name is. row carries the
    // portal user name typed (empty when none) and its id (0 for a record with no row); former
    // is the login the row stood for as stored (loginNamedBy; empty for a new row). A row keeps
    // the login it stands for, its account's full name
    // following the row; a name typed for it is never a login another row names or another
    // person holds (the refusal says whose): a head's own account only on the head's own row,
    // the one the binding of accounts to staff rows gives it, and only saved by that head; a new
    // name for the row's own login renames that login, password and all; nothing named makes a
    // login from the member's name, with a digit added while that is taken. Names are compared
    // without regard to case, and saved receives an existing login as it is stored. A login made
    // with the default staff password (or none) has no password: it signs in nowhere until a
    // head gives it its first one; any other initial password is stored as the owner's own. The
    // check of who may save is the caller's.
    bool settleStaffLogin(const StaffRecord &row, const QString &former, const QString &initialPassword,
                          StaffLoginSaved *saved, QString *error);
    // The login a stored member's row names, made when it is not there yet (from the name when
    // the row names none, then written onto the row), in a transaction of its own or the
    // caller's; a record with no row behind it (id 0) chooses its login as a new row does.
    // A head's (checkActingHead, inside the transaction): nobody else makes a login.
    bool createUserAccount(const StaffRecord &staff, const QString &initialPassword,
                           QString *accountUsername = nullptr);
    // What leaving the registry does to the member's login: the active account the row's
    // network_username names, switched off unless it is a principal's or administrator's (so
    // leaving the registry cannot lock the school out of its accounts) or another row names
    // it too. No other account: a name, however like the member's, ties no account to a row.
    Fetched<StaffLoginFate> staffLoginFate(const StaffRecord &member) const;
    // Switches that login off, through the one account operation with its entry, before the
    // member's row changes; fate, when given, receives what became of it. A login that could
    // not be read refuses the whole change.
    bool deactivateStaffLogin(const StaffRecord &member, StaffLoginFate *fate, QString *error);
    // The login of each staff row that names none (a row of a file from before rows named their
    // logins): of the accounts no row names that the school's binding of accounts to staff rows
    // gives that row, the one its person uses (loginItsOwnerUses). Keyed by the row's id.
    Fetched<QHash<int, UserRecord>> loginsOfUnnamedRows() const;
    // The accounts no staff row names, each under the row the binding of accounts to staff rows
    // gives it (rows given none are absent), keyed by the row's id, each list oldest first. Only
    // for naming the login of a row an earlier version left naming none: nothing is switched off
    // by it.
    Fetched<QHash<int, QList<UserRecord>>> accountsBoundToRows() const;
    // Of several accounts one person holds, the one they use: an active one before a disabled
    // one, then one with a password of its owner's own (not set by a head, not the default staff
    // password), then any password; among equals the oldest.
    Fetched<UserRecord> loginItsOwnerUses(const QList<UserRecord> &held) const;
    // The staff rows whose login names more than one active account that is no head's: the
    // accounts spelt like the row's network_username but for case or the way an accent was
    // typed (the Teacher logins an earlier version's timetable made beside the one the row
    // named, comparing names letter for letter). Kept is the one the row spells, else the one
    // its owner uses (loginItsOwnerUses). A row whose login another row names too is left out;
    // no name of a person binds anything here.
    Fetched<QList<PersonsLogins>> personsWithSeveralLogins() const;
    // Switches off every login personsWithSeveralLogins finds beside the one kept, each with an
    // entry naming both and a note of the login kept (loginJoinedTo), and makes the row name the
    // one kept; in one transaction (or the caller's). Run once for a file (carryAccountsOver).
    bool gatherPersonsLogins(QString *error);
    // The username of the login the gathering kept for a person when it switched off this one;
    // empty when it switched off none such.
    Fetched<QString> loginJoinedTo(int accountId) const;
    // What the owner of such a login is told at the desk when they sign in to it.
    static QString joinedLoginText(const QString &kept);
    // The login a stored staff row (as stored: its id and network_username) stands for: the one
    // it names, else the one loginsOfUnnamedRows gives it; empty for none.
    Fetched<QString> loginNamedBy(const StaffRecord &stored) const;
    // The usernames that are one name but for case or the way an accented letter was typed, each
    // group oldest first: separate accounts, never merged.
    Fetched<QList<QStringList>> namesAlikeButForCase() const;
    // What a head is told when the school is opened about such names, and of the logins the
    // gathering switched off that are switched off still; empty when there are none.
    Fetched<QString> accountsNoticeAtOpen() const;
    // Whether any account exists.
    Fetched<bool> hasUsers() const;
    // The account under this username, compared without regard to case and in its composed
    // form (canonicalUsername), one spelt exactly so first; none when there is none. An account that could
    // not be read is a failed read, no answer that it is not there. credentialStamp receives a short digest
    // that changes with every password change and every change of the account's role or state, counted in the
    // file by whichever program made it: a session made before can tell it is stale, even when the role was
    // set back since.
    Fetched<std::optional<UserRecord>> findAccount(const QString &username,
                                                   QString *credentialStamp = nullptr) const;
    // The default staff password (the built-in one when the setting is empty or was stored on
    // another workstation); a failure when the setting could not be read.
    Fetched<QString> defaultStaffPassword() const;
    // The login already in use that looks like the username (lookAlikeForms), the oldest when
    // several do; empty when none does. The username's own account in any case, and the account
    // exceptId (one being renamed), are not compared. Every writer of a new login or a new name
    // for one asks it inside its transaction. The accounts are found through the indexes on the
    // names, not by reading every account. A failure when the accounts could not be read or
    // compared.
    Fetched<QString> loginLookingLike(const QString &username, int exceptId = 0) const;

private:
    // Refuses, naming the login it looks like, a new login or a new name for one (renamedId,
    // whose own name is not compared) that looks like a login already in use; madeFrom is the
    // member's name the login was made from, empty for a typed one.
    bool refuseLookAlike(const QString &username, int renamedId, const QString &madeFrom,
                         QString *error) const;
    // Refuses unless the acting user may manage accounts (checkActingHead) and the target is
    // another's account that exists; target receives it. Run inside the change's transaction,
    // so that a head demoted from another desk meanwhile is refused.
    bool admitAccountChange(const QString &username, UserRecord *target, QString *error) const;
    // The setting noting the login kept for a login the gathering switched off.
    static QString joinedLoginKey(int accountId);
    // The lines of the head's notice at open about logins the gathering switched off.
    Fetched<QStringList> joinedLoginsNotice() const;
    // Inserts a Teacher login under that username for the member.
    bool makeStaffLogin(const QString &username, const StaffRecord &staff, const QString &initialPassword);
    // The one writer of an account's active flag: the last active principal or administrator
    // is never switched off, and the change writes its entry in the same transaction (a
    // savepoint inside the caller's).
    bool writeAccountActive(const UserRecord &target, bool active, QString *error);
    // Whether another active principal or administrator than the given account exists; error
    // says why not, or that the accounts could not be read.
    bool anotherHeadRemains(int exceptId, QString *error) const;
    enum class Place { Desk, Portal };
    // An account as a password check reads it.
    struct Credentials {
        int id = 0;
        QString username, fullName, role, salt, hash, lockedUntil, lockStampedBy;
        bool active = true;
        bool mustChoosePassword = false;
        int failedAttempts = 0;
    };
    // The account under exactly this name; empty when there is none.
    Fetched<std::optional<Credentials>> readCredentials(const QString &username) const;
    // The refusal for an account whose lock is in force now, its entry written; empty when no
    // lock holds.
    QString lockRefusal(const Credentials &account, Place place);
    // Whether the typed password is the account's own, or the default staff password on a
    // principal's or administrator's account. onDefault is set when it matched the default
    // staff password, which is nobody's own.
    bool passwordMatches(const Credentials &account, const QString &password, const QString &defaultPassword,
                         bool *needsRewrite, bool *onDefault) const;
    // Counts a wrong password against the account with its entry, named for the account; the
    // portal's count is its own. Answers the attempts left before the lock, 0 when this one set it.
    int countWrongPassword(const Credentials &account, Place place, int portalAttempt);
    // The lock and the password of one attempt: empty when the password is the account's own,
    // else the refusal, the lock's or wrongText's for the attempts left, a wrong one counted.
    // onDefault is set when a head got in on the default staff password.
    QString admitPassword(const Credentials &account, const QString &password, Place place, int portalAttempt,
                          bool *needsRewrite, bool *onDefault,
                          const std::function<QString(int remaining)> &wrongText);
    // The program's own rules for any new password: long enough, not the default staff password.
    QString lengthOrDefaultBreach(const QString &newPassword) const;
    bool storePassword(const QString &username, const QString &newPassword, bool ownersOwn);
    bool checkPassword(const QString &username, const QString &password, Place place, int portalAttempt,
                       UserRecord *user, QString *error);
};

} // namespace quellora
