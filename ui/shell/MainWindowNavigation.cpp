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
    return AccessPolicy::canAccessPage(
        page->access, role, [db](const QString &module) { return db->isModuleEnabled(module, true); });
}

bool MainWindow::switchToPage(int index) {
    if (!pageStack || index < 0 || index >= pageStack->count()) return false;
    const QString role = DatabaseManager::instance()->currentUser().role;
    if (!canAccessPage(index, role)) {
        Prompts::instance()->warning(this, AccessPolicy::refusalTitle(), AccessPolicy::pageRefusal(role));
        return false;
    }
    const int highlight = highlightGroupOf(index);
    for (const NavGroupItem &group : navGroupItems)
        if (group.button) group.button->setChecked(group.id == highlight);
    for (const NavSubItem &entry : navSubItems) {
        const bool match = entry.pageIndex == index && entry.parentId == highlight;
        if (entry.button) entry.button->setChecked(match);
        if (match && breadcrumbLabel)
            breadcrumbLabel->setText(entry.groupTitle + QStringLiteral(" / ") + entry.subTitle);
    }
    refreshNavigationStyles();
    pageStack->setCurrentIndex(index);
    refreshPage(index);
    return true;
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
    for (const NavSubItem &entry : navSubItems) {
        const bool match = entry.parentId == parentId && entry.pageIndex == pageIndex &&
                           entry.tabIndex == tabIndex && entry.targetAction == targetAction;
        if (entry.button) entry.button->setChecked(match);
        if (match && breadcrumbLabel)
            breadcrumbLabel->setText(entry.groupTitle + QStringLiteral(" / ") + entry.subTitle);
    }
    refreshNavigationStyles();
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
    if (collapsed) {
        for (const auto &section : std::as_const(sectionHeaders))
            if (section.second) section.second->hide();
    } else {
        refreshSectionHeaders();
    }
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
    if (offlineChip) offlineChip->setVisible(w > 1259);
    if (saveStatusChip) saveStatusChip->setVisible(w > 1139);
    if (classesChip) classesChip->setVisible(w > 979);
}

void MainWindow::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    applyResponsiveLayout();
}

} // namespace quellora
