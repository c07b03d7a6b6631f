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

void readWhenFirstShown(QWidget *page, const bool &read, const std::function<void()> &refresh) {
    if (read) return;
    QMetaObject::invokeMethod(
        page,
        [&read, refresh] {
            if (!read) refresh();
        },
        Qt::QueuedConnection);
}

} // namespace quellora
