#include "ui/pages/Page.h"

#include <QTabWidget>

#include <algorithm>

namespace quellora {

void Page::selectTab(int tabIndex) {
    Q_UNUSED(tabIndex);
}

bool Page::runAction(const QString &action, const QString &argument) {
    Q_UNUSED(action);
    Q_UNUSED(argument);
    return false;
}

void selectTabOrLast(QTabWidget *tabs, int tabIndex) {
    if (!tabs || tabs->count() == 0 || tabIndex < 0) return;
    tabs->setCurrentIndex(std::min(tabIndex, int(tabs->count()) - 1));
}

void Page::readFirst(FirstRead when) {
    if (when == FirstRead::AtConstruction)
        refreshPage();
    else
        m_readOnShow = true;
}

void Page::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!m_readOnShow || m_read) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_read) refreshPage();
        },
        Qt::QueuedConnection);
}

} // namespace quellora
