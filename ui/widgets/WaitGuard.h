#pragma once

#include <QList>
#include <QPointer>

class QAction;
class QWidget;

namespace quellora {

// For a slot that waits in a nested event loop (a gateway send, a printer): the controls
// that start it are disabled until the wait is over, so a second click cannot start it again
// while the first still runs, and are enabled again only if they still exist: the window may
// have been closed meanwhile. The slot itself checks a QPointer to its page before touching
// it after the wait.
class WaitGuard {
public:
    WaitGuard(std::initializer_list<QWidget *> controls, std::initializer_list<QAction *> actions = {});
    // For a page whose set of controls is kept in one list.
    explicit WaitGuard(const QList<QWidget *> &controls);
    ~WaitGuard();
    WaitGuard(const WaitGuard &) = delete;
    WaitGuard &operator=(const WaitGuard &) = delete;

private:
    void hold(QWidget *control);

    QList<QPointer<QWidget>> m_controls;
    QList<QPointer<QAction>> m_actions;
};

} // namespace quellora
