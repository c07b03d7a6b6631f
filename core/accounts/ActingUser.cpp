#include "core/accounts/ActingUser.h"

namespace quellora {

namespace {

thread_local const ActingUserScope *t_innermost = nullptr;

} // namespace

ActingUserScope::ActingUserScope(const UserRecord &user)
    : m_user(user), m_check(t_innermost ? t_innermost->m_check : SessionCheck()), m_previous(t_innermost) {
    t_innermost = this;
}

ActingUserScope::ActingUserScope(const ActingSession &session)
    : m_user(session.user), m_check(session.check), m_previous(t_innermost) {
    t_innermost = this;
}

ActingUserScope::~ActingUserScope() {
    t_innermost = m_previous;
}

ActingUserPause::ActingUserPause() : m_paused(t_innermost) {
    t_innermost = nullptr;
}

ActingUserPause::~ActingUserPause() {
    t_innermost = m_paused;
}

const UserRecord *ActingUserScope::current() {
    return t_innermost ? &t_innermost->m_user : nullptr;
}

std::optional<ActingSession> ActingUserScope::currentSession() {
    if (!t_innermost) return std::nullopt;
    return ActingSession{t_innermost->m_user, t_innermost->m_check};
}

QString ActingUserScope::sessionRefusal(const QSqlDatabase &db) {
    if (!t_innermost || !t_innermost->m_check) return {};
    // A copy: the check reads the file, and whatever it runs may open a scope of its own.
    const SessionCheck check = t_innermost->m_check;
    return check(db);
}

SessionCheck nobodySignedIn() {
    return [](const QSqlDatabase &) {
        return QStringLiteral("Nobody is signed in, so nothing was saved. Sign in and try again.");
    };
}

UserRecord programItself() {
    UserRecord system;
    system.username = QStringLiteral("system");
    // No person's name: a writer that files a name of whoever acted files its own default.
    system.role = QStringLiteral("Administrator");
    return system;
}

} // namespace quellora
