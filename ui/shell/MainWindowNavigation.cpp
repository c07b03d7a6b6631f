// Page access, switching between pages, tabs and sub-entries, and the sidebar's two widths.

#include "core/database/DatabaseManager.h"
#include "core/security/AccessPolicy.h"
#include "ui/pages/Page.h"
#include "ui/pages/PageTable.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SideNavigation.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

namespace quellora {

namespace {

// The side-menu group that lights up for a page.
int highlightGroupOf(int pageIndex) {
    if (pageIndex == FacultyTelemetryPageIndex || pageIndex == AcademicDiagnosticsPageIndex)
        return DashboardPageIndex;
    if (pageIndex == AuditTrailPageIndex) return SettingsPageIndex;
    return pageIndex;
}

} // namespace

bool MainWindow::canAccessPage(int pageIndex, const QString &role) {
    const PageEntry *page = pageEntry(pageIndex);
    if (!page) return false;
    const DatabaseManager *db = DatabaseManager::instance();
    // A module whose switch could not be read stays closed: it is not known to be on.
    return AccessPolicy::canAccessPage(page->access, role, [db](const QString &module) {
        const Fetched<bool> enabled = db->isModuleEnabled(module, true);
        return enabled.ok() && enabled.value();
    });
}

bool MainWindow::switchToPage(int index) {
    // A page already read would show what it holds without reading again: the desk's account is
    // asked first, and a desk signed out shows nothing more (the handler signs it out).
    if (!DatabaseManager::instance()->checkDeskSession().isEmpty()) return false;
    return showPage(index);
}

bool MainWindow::showPage(int index) {
    if (!pageStack || index < 0 || index >= pageStack->count()) return false;
    const QString role = DatabaseManager::instance()->currentUser().role;
    if (!canAccessPage(index, role)) {
        Prompts::instance()->warning(this, AccessPolicy::refusalTitle(), AccessPolicy::pageRefusal(role));
        return false;
    }
    const int highlight = highlightGroupOf(index);
    for (const NavGroupItem &group : navGroupItems)
        if (group.button) group.button->setChecked(group.id == highlight);
    pageAt(index); // built before it is shown, so the stand-in never is
    pageStack->setCurrentIndex(index);
    refreshPage(index);
    // After the refresh, which may turn the page to the one tab a role works in.
    markSubEntry(entryForPage(index), index);
    return true;
}

int MainWindow::entryForPage(int pageIndex) const {
    const int group = highlightGroupOf(pageIndex);
    const QTabWidget *tabs = menuTabsOf(builtPageAt(pageIndex));
    const int shownTab = tabs ? tabs->currentIndex() : -1;
    int found = -1;
    for (int position = 0; position < navSubItems.size(); ++position) {
        const NavSubItem &entry = navSubItems.at(position);
        if (entry.pageIndex != pageIndex || entry.parentId != group) continue;
        if (shownTab >= 0 && entry.tabIndex == shownTab) return position;
        // An entry for another tab names what is not shown. Of those that lead to the page as a
        // whole, the first; one that also runs an action (the admission form) names something
        // the page is not showing either.
        if (entry.tabIndex >= 0) continue;
        if (found < 0 || (!navSubItems.at(found).targetAction.isEmpty() && entry.targetAction.isEmpty()))
            found = position;
    }
    return found;
}

QTabWidget *MainWindow::menuTabsOf(Page *page) {
    // A page's tabs, as its side-menu entries number them, are its own tab widget; a tab widget
    // further down belongs to something inside one of them.
    return page ? page->findChild<QTabWidget *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void MainWindow::markSubEntry(int position, int pageIndex) {
    // Entries that share a page light one at a time, so the breadcrumb names what is shown.
    for (int other = 0; other < navSubItems.size(); ++other) {
        const NavSubItem &entry = navSubItems.at(other);
        if (entry.button) entry.button->setChecked(other == position);
        if (other == position && breadcrumbLabel)
            breadcrumbLabel->setText(entry.groupTitle + QStringLiteral(" / ") + entry.subTitle);
    }
    // A tab the menu has no entry for is named by its group alone.
    if (position < 0 && breadcrumbLabel)
        for (const NavGroupItem &group : navGroupItems)
            if (group.id == highlightGroupOf(pageIndex)) breadcrumbLabel->setText(group.title);
    refreshNavigationStyles();
    showSandboxState();
}

void MainWindow::openFinanceTab(int tabIndex) {
    if (switchToPage(FinancePageIndex)) selectPageTab(FinancePageIndex, tabIndex);
}

void MainWindow::openWelfareTab(int tabIndex) {
    if (switchToPage(WelfarePageIndex)) selectPageTab(WelfarePageIndex, tabIndex);
}

void MainWindow::selectPageTab(int pageIndex, int tabIndex) {
    if (Page *page = pageAt(pageIndex)) page->selectTab(tabIndex);
}

void MainWindow::switchToSubMenu(int parentId, int pageIndex, int tabIndex, const QString &targetAction) {
    int first = -1;
    for (int position = 0; position < navSubItems.size() && first < 0; ++position) {
        const NavSubItem &entry = navSubItems.at(position);
        if (entry.parentId == parentId && entry.pageIndex == pageIndex && entry.tabIndex == tabIndex &&
            entry.targetAction == targetAction)
            first = position;
    }
    openSubEntry(parentId, pageIndex, tabIndex, targetAction, first);
}

void MainWindow::openSubEntry(int parentId, int pageIndex, int tabIndex, const QString &targetAction,
                              int position) {
    if (!pageStack || pageIndex < 0 || pageIndex >= pageStack->count() ||
        !canAccessPage(pageIndex, DatabaseManager::instance()->currentUser().role)) {
        switchToPage(pageIndex);
        return;
    }
    for (const NavGroupItem &group : navGroupItems) {
        if (group.id != parentId) {
            if (group.button) group.button->setChecked(false);
            continue;
        }
        if (group.subMenu && !sidebarCollapsed) group.subMenu->show();
        if (group.chevronLabel) group.chevronLabel->setText(iconGlyph(sidebarCollapsed ? 0xF054 : 0xF078));
        if (group.button) group.button->setChecked(true);
    }
    switchToPage(pageIndex);
    if (tabIndex >= 0) selectPageTab(pageIndex, tabIndex);
    if (!targetAction.isEmpty()) pageAt(pageIndex)->runAction(targetAction);
    // A page may keep a role off the chosen tab (the store's keeper stays on the store); the mark
    // then names what is shown.
    const QTabWidget *tabs = menuTabsOf(pageAt(pageIndex));
    const bool chosenTabShown = tabIndex < 0 || !tabs || tabs->currentIndex() == tabIndex;
    markSubEntry(position >= 0 && chosenTabShown ? position : entryForPage(pageIndex), pageIndex);
}

void MainWindow::toggleParentMenu(int parentId) {
    if (sidebarCollapsed) {
        switchToPage(parentId);
        return;
    }
    const auto group = std::find_if(navGroupItems.cbegin(), navGroupItems.cend(),
                                    [parentId](const NavGroupItem &item) { return item.id == parentId; });
    if (group == navGroupItems.cend()) {
        refreshNavigationStyles();
        return;
    }
    const bool wasOpen = group->subMenu && group->subMenu->isVisibleTo(this);
    if (group->subMenu) group->subMenu->setVisible(!wasOpen);
    if (group->chevronLabel) group->chevronLabel->setText(iconGlyph(wasOpen ? 0xF054 : 0xF078));
    if (wasOpen) {
        switchToPage(parentId);
    } else if (!group->subItems.isEmpty()) {
        const NavSubItem first = group->subItems.first();
        switchToSubMenu(parentId, first.pageIndex, first.tabIndex, first.targetAction);
    }
    refreshNavigationStyles();
}

void MainWindow::enrolNewLearner() {
    if (switchToPage(StudentsPageIndex))
        pageAt(StudentsPageIndex)->runAction(QLatin1String(PageAction::kEnrolLearner));
}

void MainWindow::recordFeePayment() {
    if (switchToPage(FinancePageIndex))
        pageAt(FinancePageIndex)->runAction(QLatin1String(PageAction::kRecordFeePayment));
}

void MainWindow::setSidebarCollapsed(bool collapsed, bool byUser) {
    if (byUser) sidebarUserToggled = true;
    sidebarCollapsed = collapsed;
    if (sidebarFrame) sidebarFrame->setFixedWidth(collapsed ? 64 : 244);
    if (brandTextBlock) brandTextBlock->setVisible(!collapsed);
    if (profileTextBlock) profileTextBlock->setVisible(!collapsed);
    const auto direction = collapsed ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (profileCardLayout) profileCardLayout->setDirection(direction);
    if (profileActionsLayout) profileActionsLayout->setDirection(direction);
    // Widening brings back only the headers of sections the signed-in role has pages in.
    refreshSectionHeaders();
    for (const NavGroupItem &group : navGroupItems) {
        for (QLabel *label : {group.titleLabel, group.shortcutBadge, group.chevronLabel})
            if (label) label->setVisible(!collapsed);
        if (collapsed && group.subMenu) group.subMenu->hide();
    }
}

void MainWindow::applyResponsiveLayout() {
    const int w = width();
    const bool narrow = w <= 1079;
    if (!sidebarUserToggled && sidebarCollapsed != narrow) setSidebarCollapsed(narrow, false);
    fitHeaderChips();
}

void MainWindow::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    applyResponsiveLayout();
}

} // namespace quellora
