#pragma once

// Another user signing in at the desk while something waits in a nested loop (a gateway, a
// printer, the AI, a terminal, the TeX engine): once the wait has begun (begun() answers true,
// asked every turn of the loop's timers), the desk's user becomes a teacher as a switch of user
// makes it, and then() runs (a provider let answer). The desk's user from before is back when it
// goes.

#include "core/database/DatabaseManager.h"

#include <QTimer>

#include <functional>
#include <utility>

namespace quellora::test {

class DeskSwitchDuringWait {
public:
    explicit DeskSwitchDuringWait(std::function<bool()> begun, std::function<void()> then = nullptr)
        : m_before(DatabaseManager::instance()->currentUser()) {
        m_poll.setInterval(1);
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll,
                         [this, begun = std::move(begun), then = std::move(then)] {
                             if (!begun()) return;
                             m_poll.stop();
                             DatabaseManager::instance()->setCurrentUser(nextUser());
                             m_switched = true;
                             if (then) then();
                         });
        m_poll.start();
    }
    ~DeskSwitchDuringWait() { DatabaseManager::instance()->setCurrentUser(m_before); }
    DeskSwitchDuringWait(const DeskSwitchDuringWait &) = delete;
    DeskSwitchDuringWait &operator=(const DeskSwitchDuringWait &) = delete;

    // Whether the teacher signed in while the wait ran and is still at the desk.
    bool switchedDuringTheWait() const {
        return m_switched && DatabaseManager::instance()->currentUser().username == nextUser().username;
    }

    // Who signs in meanwhile.
    static UserRecord nextUser() {
        UserRecord teacher;
        teacher.id = 7002;
        teacher.username = QStringLiteral("teacher");
        teacher.role = QStringLiteral("Teacher");
        return teacher;
    }

private:
    UserRecord m_before;
    QTimer m_poll;
    bool m_switched = false;
};

} // namespace quellora::test
