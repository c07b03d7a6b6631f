#pragma once

#include <QHash>
#include <QTabWidget>
#include <QWidget>

#include <functional>
#include <optional>

namespace quellora {

class FreshRead;
class Page;
class PageTabs;

// One tab of a page: its own widgets, records and refresh. The page that holds it reads only
// the tab on screen; the others are marked stale and read when next shown (see PageTabs).
class PageTab : public QWidget {
    Q_OBJECT

public:
    explicit PageTab(QWidget *parent = nullptr);

    // Reads what the tab shows, now. A tab's own actions call it after their change.
    void refresh();
    // The school's data changed: the tab reads at once when on screen, else when next shown.
    void markStale();
    bool isStale() const;
    // Another user signed in: the tab drops the results it keeps across refreshes and reads
    // again (see Page::signedInUserChanged).
    void signedInUserChanged();
    // A change of what the tab is asked to show (a search, a filter): read now when on screen,
    // else when next shown.
    void refreshWhereShown();
    // The tab's own posting moved figures that other tabs show (a payment, a voucher, a stock
    // movement): this tab and the one on screen read now; every other tab of the page reads
    // before it is next shown (other pages read whenever they are shown).
    void refreshAfterPosting();

signals:
    // What a tab asks of the main window, passed on by its page (see Page).
    void navigateRequested(int pageIndex);
    void pageTabRequested(int pageIndex, int tabIndex);
    void schoolDataChanged();

protected:
    virtual void refreshTab() = 0;
    // Drops what the tab keeps across its refreshes, so that its next read starts from nothing.
    virtual void dropUserResults() {}

private:
    friend class PageTabs;
    FreshRead *m_fresh;
    // The page holding the tab: while it is stale, its own read reads the tab on screen.
    Page *m_page = nullptr;
    PageTabs *m_tabs = nullptr;
};

// The tab widget of a page made of tabs. The page's refresh reads the tab on screen and marks
// the others stale; choosing another tab reads it if it is stale, before it is painted.
class PageTabs : public QTabWidget {
    Q_OBJECT

public:
    // A child of the page, whose signals carry its tabs' requests to the main window.
    explicit PageTabs(Page *page);

    int addPageTab(PageTab *tab, const QString &title);
    // A tab built when it is first shown or asked for (builtTab): a page opens without building
    // tabs nobody may look at. build makes the tab as a child of the holder it is given.
    using TabBuilder = std::function<PageTab *(QWidget *holder)>;
    int addPageTab(const TabBuilder &build, const QString &title);
    // The tab at index; nullptr for a tab not built yet.
    PageTab *pageTab(int index) const;
    // The tab at index, built now if it was not.
    PageTab *builtTab(int index);

    // Reads the tab on screen now; the others read when next shown.
    void refreshShown();
    // Marks every tab stale; the one on screen reads at once.
    void markAllStale();
    // After a posting on the tab given: it and the tab on screen read now, the others are
    // marked stale.
    void refreshAfterPosting(PageTab *posted);
    // Shows the tab as the side menu numbers them: the last one for an index beyond them,
    // nothing for a negative one.
    void selectTab(int tabIndex);

protected:
    bool event(QEvent *event) override;

private:
    void adopt(PageTab *tab);
    // What places the bar and the tab: the widget's size and the bar's (see event).
    struct Placing {
        QSize size;
        QSize bar;
        bool operator==(const Placing &) const = default;
    };
    Placing placing() const;

    Page *m_page;
    struct LaterTab {
        TabBuilder build;
        PageTab *built = nullptr;
    };
    // Keyed by the holder that stands in the tab widget for the tab.
    QHash<QWidget *, LaterTab> m_later;
    // Where the bar and the tab were last placed on a tab's asking, while shown.
    std::optional<Placing> m_placed;
};

} // namespace quellora
