#include "ui/widgets/WaitGuard.h"

#include <QAction>
#include <QWidget>

namespace quellora {

WaitGuard::WaitGuard(std::initializer_list<QWidget *> controls, std::initializer_list<QAction *> actions) {
    for (QWidget *control : controls)
        hold(control);
    for (QAction *action : actions) {
        if (!action || !action->isEnabled()) continue;
        action->setEnabled(false);
        m_actions.append(action);
    }
}

WaitGuard::WaitGuard(const QList<QWidget *> &controls) {
    for (QWidget *control : controls)
        hold(control);
}

void WaitGuard::hold(QWidget *control) {
    // Only what was enabled is held: a control the page had disabled for its own reasons
    // stays disabled afterwards.
    if (!control || !control->isEnabled()) return;
    control->setEnabled(false);
    m_controls.append(control);
}

WaitGuard::~WaitGuard() {
    for (const QPointer<QWidget> &control : std::as_const(m_controls))
        if (control) control->setEnabled(true);
    for (const QPointer<QAction> &action : std::as_const(m_actions))
        if (action) action->setEnabled(true);
}

} // namespace quellora
