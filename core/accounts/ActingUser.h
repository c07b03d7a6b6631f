#pragma once

#include "core/accounts/UserRecord.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

namespace quellora {

// Whether the session an operation was started by still stands as the file holds it (the
// account active, the same role, no change counted since), asked on the connection a write runs
// on, inside that write's own transaction: empty while it stands, else why nothing is saved.
using SessionCheck = std::function<QString(const QSqlDatabase &db)>;

// The session an operation carries from where it started to wherever it writes (a worker's
// connection, a nested wait's return): who acts, and what each of its writes asks at its commit.
// No check: a user the file holds no session for (a test's made-up user), or the program's own.
struct ActingSession {
    UserRecord user;
    SessionCheck check;
};

// Who an operation acts for while the scope lives: the audit actor, the recorded-by and
// approved-by names and the role checks. A portal request or a sign-in check sets it for
// its own work without touching the desktop's signed-in user. Scopes nest and belong to the
// thread that made them.
class ActingUserScope {
public:
    // Another name for the same operation (a route naming its caller in full): the session of
    // the scope around it, if any, is still the one its writes answer to.
    explicit ActingUserScope(const UserRecord &user);
    // An operation's own session, carried to the thread it runs on.
    explicit ActingUserScope(const ActingSession &session);
    ~ActingUserScope();
    ActingUserScope(const ActingUserScope &) = delete;
    ActingUserScope &operator=(const ActingUserScope &) = delete;

    // The innermost scope's user on this thread, or nullptr outside every scope.
    static const UserRecord *current();
    // The innermost scope's user and session check; nothing outside every scope.
    static std::optional<ActingSession> currentSession();
    // Why the innermost scope's session may no longer write on db, or empty while it may (and
    // when it carries no check).
    static QString sessionRefusal(const QSqlDatabase &db);

private:
    UserRecord m_user;
    SessionCheck m_check;
    const ActingUserScope *m_previous;
    friend class ActingUserPause;
};

// While it lives no scope acts on this thread: whatever a nested event loop runs meanwhile
// (a desktop click, another portal request) acts for its own user, not for the request that
// is waiting. The scopes come back when it goes.
class ActingUserPause {
public:
    ActingUserPause();
    ~ActingUserPause();
    ActingUserPause(const ActingUserPause &) = delete;
    ActingUserPause &operator=(const ActingUserPause &) = delete;

private:
    const ActingUserScope *m_paused;
};

// The check of a session nobody is signed in to: every write refuses.
SessionCheck nobodySignedIn();

// The program itself, acting for nobody in what it writes of its own (the demonstration
// school's operations seeded with nobody signed in): its entries name the system, never a person.
UserRecord programItself();

} // namespace quellora
