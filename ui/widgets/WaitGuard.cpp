#include "ui/widgets/WaitGuard.h"

#include <QAction>
#include <QWidget>

namespace quellora {

WaitGuard::WaitGuard(std::initializer_list<QWidget *> controls, std::initializer_list<QAction *> actions) {
    // Only what was enabled is held: a control the page had disabled for its own reasons
    // stays disabled afterwards.
    for (QWidget *control : controls) {
        if (!control || !control->isEnabled()) continue;
        control->setEnabled(false);
        m_controls.append(control);
    }
    for (QAction *action : actions) {
        if (!action || !action->isEnabled()) continue;
        action->setEnabled(false);
        m_actions.append(action);
    }
}

WaitGuard::~WaitGuard() {
    for (const QPointer<QWidget> &control : std::as_const(m_controls))
        if (control) control->setEnabled(true);
    for (const QPointer<QAction> &action : std::as_const(m_actions))
        if (action) action->setEnabled(true);
}

} // namespace quellora
