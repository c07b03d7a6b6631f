#include "ui/pages/PageTab.h"

#include "ui/pages/FreshRead.h"
#include "ui/pages/Page.h"
#include "ui/widgets/RegisterFilters.h"

#include <QVBoxLayout>

namespace quellora {

PageTab::PageTab(QWidget *parent)
    : QWidget(parent), m_fresh(new FreshRead(
                           this, [this] { refreshTab(); }, [this] { return m_page && m_page->isStale(); })) {
    // Built for a page that reads when shown; a tab never reads before it is asked to.
    m_fresh->readWhenShown();
}

void PageTab::refresh() {
    refreshTab();
    m_fresh->noteRead();
}

void PageTab::markStale() {
    m_fresh->markStale();
}

void PageTab::refreshWhereShown() {
    if (isVisible())
        refresh();
    else
        markStale();
}

void PageTab::refreshAfterPosting() {
    if (m_tabs)
        m_tabs->refreshAfterPosting(this);
    else
        refresh();
}

void PageTab::signedInUserChanged() {
    resetRegisterFilters(this);
    dropUserResults();
    markStale();
}

bool PageTab::isStale() const {
    return m_fresh->isStale();
}

PageTabs::PageTabs(Page *page) : QTabWidget(page), m_page(page) {
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        PageTab *tab = builtTab(index);
        if (tab && tab->isStale() && tab->isVisible()) tab->refresh();
    });
}

void PageTabs::adopt(PageTab *tab) {
    tab->m_page = m_page;
    tab->m_tabs = this;
    connect(tab, &PageTab::navigateRequested, m_page, &Page::navigateRequested);
    connect(tab, &PageTab::pageTabRequested, m_page, &Page::pageTabRequested);
    connect(tab, &PageTab::schoolDataChanged, m_page, &Page::schoolDataChanged);
}

int PageTabs::addPageTab(PageTab *tab, const QString &title) {
    adopt(tab);
    return addTab(tab, title);
}

int PageTabs::addPageTab(const TabBuilder &build, const QString &title) {
    auto *holder = new QWidget(this);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    m_later.insert(holder, {build, nullptr});
    return addTab(holder, title);
}

PageTab *PageTabs::pageTab(int index) const {
    QWidget *shown = widget(index);
    if (auto *tab = qobject_cast<PageTab *>(shown)) return tab;
    const auto later = m_later.constFind(shown);
    return later == m_later.cend() ? nullptr : later->built;
}

PageTab *PageTabs::builtTab(int index) {
    QWidget *holder = widget(index);
    const auto later = m_later.find(holder);
    if (later == m_later.end() || later->built) return pageTab(index);
    PageTab *tab = later->build(holder);
    later->built = tab;
    adopt(tab);
    holder->layout()->addWidget(tab);
    // Shown with its holder at once, not when the layout's queued show comes round: the tab
    // reads when it is shown, before it is painted.
    if (holder->isVisible()) tab->show();
    return tab;
}

void PageTabs::refreshShown() {
    for (int index = 0; index < count(); ++index) {
        PageTab *tab = index == currentIndex() ? builtTab(index) : pageTab(index);
        if (!tab) continue;
        if (index == currentIndex())
            tab->refresh();
        else
            tab->markStale();
    }
}

void PageTabs::markAllStale() {
    for (int index = 0; index < count(); ++index)
        if (PageTab *tab = pageTab(index)) tab->markStale();
}

void PageTabs::refreshAfterPosting(PageTab *posted) {
    for (int index = 0; index < count(); ++index) {
        PageTab *tab = pageTab(index);
        if (!tab) continue;
        if (tab == posted || (index == currentIndex() && tab->isVisible()))
            tab->refresh();
        else
            tab->markStale();
    }
}

void PageTabs::selectTab(int tabIndex) {
    selectTabOrLast(this, tabIndex);
}

PageTabs::Placing PageTabs::placing() const {
    return {size(), tabBar()->isVisible() ? tabBar()->sizeHint() : QSize()};
}

bool PageTabs::event(QEvent *event) {
    // A tab whose contents change their size asks the tab widget to lay itself out again, and
    // the tab widget then draws itself whole though its bar and its tab stay where they were:
    // a page's first showing was drawn a second time once its tab's layouts had settled. The
    // bar and the tab move only with the widget's size or the bar's; otherwise the sizes it
    // offers the page are told again and nothing is drawn.
    if (event->type() == QEvent::LayoutRequest && isVisible()) {
        const Placing now = placing();
        if (m_placed == now) {
            updateGeometry();
            return true;
        }
        m_placed = now;
    }
    return QTabWidget::event(event);
}

} // namespace quellora
