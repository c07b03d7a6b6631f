#pragma once

#include <QtGlobal>

namespace quellora {

// The desk's session an operation began under. Whatever waits in a nested event loop (a gateway,
// a printer, the AI, a terminal) may come back after that session has ended and another user
// has signed in meanwhile: it asks live() first and then shows nothing and writes nothing, so no
// result of one user's work opens for, or is recorded under, the next. Work done for someone
// else (a portal request, on its own thread or in an ActingUserScope) is no desk session's and
// is always live here; its own checks hold it.
class DeskSessionMark {
public:
    // The desk's session as it stands now.
    DeskSessionMark();

    // False once the session this was made under has ended: the desk signed out or in again, or
    // its account found changed elsewhere.
    bool live() const;

private:
    bool m_desk = false;
    quint64 m_signIns = 0;
};

} // namespace quellora
