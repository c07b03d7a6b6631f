#pragma once

#include "core/accounts/UserRecord.h"

namespace quellora {

// Who an operation acts for while the scope lives: the audit actor, the recorded-by and
// approved-by names and the role checks. A portal request or a sign-in check sets it for
// its own work without touching the desktop's signed-in user. Scopes nest and belong to the
// thread that made them.
class ActingUserScope {
public:
    explicit ActingUserScope(const UserRecord &user);
    ~ActingUserScope();
    ActingUserScope(const ActingUserScope &) = delete;
    ActingUserScope &operator=(const ActingUserScope &) = delete;

    // The innermost scope's user on this thread, or nullptr outside every scope.
    static const UserRecord *current();

private:
    UserRecord m_user;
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

} // namespace quellora
