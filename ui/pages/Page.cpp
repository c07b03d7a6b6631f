#include "ui/pages/Page.h"

#include "ui/pages/FreshRead.h"
#include "ui/pages/PageTab.h"
#include "ui/widgets/RegisterFilters.h"

#include <QTabWidget>

#include <algorithm>

namespace quellora {

Page::Page(QWidget *parent) : QWidget(parent), m_fresh(new FreshRead(this, [this] { refreshPage(); })) {}

void Page::refreshNow() {
    refreshPage();
    m_fresh->noteRead();
}

void Page::markStale() {
    m_fresh->markStale();
}

void Page::signedInUserChanged() {
    // Every filter of the page and its tabs is the previous user's choice.
    resetRegisterFilters(this);
    // The page first, so that a tab on screen leaves its read to the page's own.
    dropUserResults();
    markStale();
    for (PageTab *tab : findChildren<PageTab *>())
        tab->signedInUserChanged();
}

bool Page::isStale() const {
    return m_fresh->isStale();
}

void Page::noteRead() {
    m_fresh->noteRead();
}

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
        refreshNow();
    else
        m_fresh->readWhenShown();
}

} // namespace quellora
