#include "core/accounts/ActingUser.h"

namespace quellora {

namespace {

thread_local const ActingUserScope *t_innermost = nullptr;

} // namespace

ActingUserScope::ActingUserScope(const UserRecord &user) : m_user(user), m_previous(t_innermost) {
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

} // namespace quellora
