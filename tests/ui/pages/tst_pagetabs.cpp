// When pages and their tabs read: a tab reads when asked, or when shown after it went stale; a
// page of tabs reads the tab on screen and leaves the others to read when chosen; requests of a
// tab reach the window through its page; a tab may be built only when it is first chosen.

#include "support/FirstPaint.h"
#include "ui/pages/Page.h"
#include "ui/pages/PageTab.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace quellora;

namespace {

class CountingTab : public PageTab {
public:
    using PageTab::PageTab;
    int reads = 0;

protected:
    void refreshTab() override { ++reads; }
};

class TabbedPage : public Page {
public:
    explicit TabbedPage(FirstRead firstRead) : m_tabs(new PageTabs(this)) {
        for (int index = 0; index < 3; ++index) {
            auto *tab = new CountingTab(m_tabs);
            m_tabs->addPageTab(tab, QStringLiteral("Tab %1").arg(index));
            tabs.append(tab);
        }
        m_tabs->resize(400, 300);
        readFirst(firstRead);
    }
    void refreshPage() override {
        ++reads;
        m_tabs->refreshShown();
    }
    void selectTab(int tabIndex) override { m_tabs->selectTab(tabIndex); }
    PageTabs *pageTabs() const { return m_tabs; }

    QList<CountingTab *> tabs;
    int reads = 0;

private:
    PageTabs *m_tabs;
};

// A page whose second and third tabs are built when first chosen or asked for.
class LaterTabsPage : public Page {
public:
    LaterTabsPage() : m_tabs(new PageTabs(this)) {
        first = new CountingTab(m_tabs);
        m_tabs->addPageTab(first, QStringLiteral("First"));
        for (int later = 0; later < 2; ++later)
            m_tabs->addPageTab(
                [this, later](QWidget *holder) {
                    ++builds[later];
                    built[later] = new CountingTab(holder);
                    return built[later];
                },
                QStringLiteral("Later %1").arg(later));
        m_tabs->resize(400, 300);
        readFirst(FirstRead::WhenShown);
    }
    void refreshPage() override { m_tabs->refreshShown(); }
    void selectTab(int tabIndex) override { m_tabs->selectTab(tabIndex); }
    PageTabs *pageTabs() const { return m_tabs; }

    CountingTab *first = nullptr;
    CountingTab *built[2] = {nullptr, nullptr};
    int builds[2] = {0, 0};

private:
    PageTabs *m_tabs;
};

QList<int> readsOf(const TabbedPage &page) {
    QList<int> reads;
    for (const CountingTab *tab : page.tabs)
        reads << tab->reads;
    return reads;
}

} // namespace

class PageTabsTest : public QObject {
    Q_OBJECT

private slots:
    // Built for the window, nothing reads before the page is shown; shown and refreshed at once
    // by the window, the page and its tab on screen read once.
    void aPageBuiltForTheWindowReadsWhenShown() {
        TabbedPage page(Page::FirstRead::WhenShown);
        QApplication::processEvents();
        QCOMPARE(page.reads, 0);
        QCOMPARE(readsOf(page), (QList<int>{0, 0, 0}));
        page.show();
        page.refreshNow();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QApplication::processEvents();
        QCOMPARE(page.reads, 1);
        QCOMPARE(readsOf(page), (QList<int>{1, 0, 0}));
        QVERIFY(!page.isStale());
    }

    // A page that appears with its window has read, and its tab on screen, by the time the
    // window is first drawn: a frame drawn before would show what was never read.
    void aPageAppearingWithItsWindowReadsBeforeItIsDrawn() {
        TabbedPage page(Page::FirstRead::WhenShown);
        QList<int> readsAtFirstPaint;
        test::FirstPaint frame(&page, [&] { readsAtFirstPaint = QList<int>{page.reads} + readsOf(page); });
        page.show();
        QVERIFY(frame.wait());
        QApplication::processEvents();
        QCOMPARE(readsAtFirstPaint, (QList<int>{1, 1, 0, 0}));
        QCOMPARE(page.reads, 1);
    }

    // Shown on its own, with nobody reading it at once, a page reads its tab on screen once.
    void aPageShownBareReadsItsTabOnce() {
        TabbedPage page(Page::FirstRead::WhenShown);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QApplication::processEvents();
        QCOMPARE(page.reads, 1);
        QCOMPARE(readsOf(page), (QList<int>{1, 0, 0}));
        page.hide();
        page.markStale();
        page.show();
        QApplication::processEvents();
        QCOMPARE(page.reads, 2);
        QCOMPARE(readsOf(page), (QList<int>{2, 0, 0}));
    }

    // A refresh reads the tab on screen only; choosing a stale tab reads it once, and choosing
    // it again without a change reads nothing.
    void onlyTheTabOnScreenReads() {
        TabbedPage page(Page::FirstRead::AtConstruction);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QApplication::processEvents();
        QCOMPARE(readsOf(page), (QList<int>{1, 0, 0}));

        page.selectTab(2);
        QApplication::processEvents();
        QCOMPARE(readsOf(page), (QList<int>{1, 0, 1}));
        page.selectTab(0);
        page.selectTab(2);
        QApplication::processEvents();
        QCOMPARE(readsOf(page), (QList<int>{1, 0, 1}));

        page.refreshNow();
        QApplication::processEvents();
        QCOMPARE(readsOf(page), (QList<int>{1, 0, 2}));
        QVERIFY(page.tabs[0]->isStale());
        QVERIFY(!page.tabs[2]->isStale());
        page.selectTab(0);
        QApplication::processEvents();
        QCOMPARE(readsOf(page), (QList<int>{2, 0, 2}));
    }

    // A stale page that is not shown reads nothing; it reads once when shown, whether its show
    // or the window reads it first. One on screen reads at once.
    void aStalePageReadsWhenNextShown() {
        TabbedPage page(Page::FirstRead::AtConstruction);
        QCOMPARE(page.reads, 1);
        page.markStale();
        QApplication::processEvents();
        QCOMPARE(page.reads, 1);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QApplication::processEvents();
        QCOMPARE(page.reads, 2);
        QVERIFY(!page.isStale());

        page.markStale();
        QApplication::processEvents();
        QCOMPARE(page.reads, 3);

        page.hide();
        page.markStale();
        page.show();
        page.refreshNow();
        QApplication::processEvents();
        QCOMPARE(page.reads, 4);
    }

    // The side menu numbers tabs as they were when it was written: an index beyond them shows
    // the last, a negative one changes nothing.
    void tabSelectionReachesEveryTab_data() {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("shown");
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("middle") << 1 << 1;
        QTest::newRow("last") << 2 << 2;
        QTest::newRow("beyond") << 7 << 2;
        QTest::newRow("negative") << -1 << 1;
    }

    void tabSelectionReachesEveryTab() {
        QFETCH(int, asked);
        QFETCH(int, shown);
        TabbedPage page(Page::FirstRead::AtConstruction);
        page.selectTab(1);
        page.selectTab(asked);
        QCOMPARE(page.pageTabs()->currentIndex(), shown);
    }

    // A tab built when first chosen is not built with its page, nor by the page's reads; chosen,
    // it is built once, reads before it is drawn, and is a tab like the others from then on.
    // Asked for while not chosen, it is built without reading.
    void aLaterTabIsBuiltWhenFirstChosen() {
        LaterTabsPage page;
        page.show();
        page.refreshNow();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QApplication::processEvents();
        QCOMPARE(page.first->reads, 1);
        QCOMPARE((QList<int>{page.builds[0], page.builds[1]}), (QList<int>{0, 0}));
        QCOMPARE(page.pageTabs()->pageTab(1), nullptr);

        page.selectTab(1);
        QApplication::processEvents();
        QCOMPARE(page.builds[0], 1);
        QCOMPARE(page.pageTabs()->pageTab(1), page.built[0]);
        QVERIFY(page.built[0]->isVisible());
        QCOMPARE(page.built[0]->reads, 1);
        QSignalSpy navigate(&page, &Page::navigateRequested);
        emit page.built[0]->navigateRequested(4);
        QCOMPARE(navigate.size(), 1);

        page.selectTab(0);
        page.selectTab(1);
        QApplication::processEvents();
        QCOMPARE(page.builds[0], 1);
        QCOMPARE(page.built[0]->reads, 1);
        page.refreshNow();
        QApplication::processEvents();
        QCOMPARE(page.built[0]->reads, 2);
        QVERIFY(page.first->isStale());

        QCOMPARE(page.pageTabs()->builtTab(2), page.built[1]);
        QCOMPARE(page.builds[1], 1);
        QCOMPARE(page.built[1]->reads, 0);
        QCOMPARE(page.pageTabs()->builtTab(2), page.built[1]);
        QCOMPARE(page.builds[1], 1);
    }

    void aTabsRequestsReachTheWindowThroughItsPage() {
        TabbedPage page(Page::FirstRead::AtConstruction);
        QSignalSpy navigate(&page, &Page::navigateRequested);
        QSignalSpy tab(&page, &Page::pageTabRequested);
        QSignalSpy changed(&page, &Page::schoolDataChanged);
        emit page.tabs[1]->navigateRequested(7);
        emit page.tabs[2]->pageTabRequested(3, 1);
        emit page.tabs[0]->schoolDataChanged();
        QCOMPARE(navigate.size(), 1);
        QCOMPARE(navigate[0][0].toInt(), 7);
        QCOMPARE(tab.size(), 1);
        QCOMPARE(tab[0][1].toInt(), 1);
        QCOMPARE(changed.size(), 1);
    }
};

QTEST_MAIN(PageTabsTest)
#include "tst_pagetabs.moc"
