#include "ui/pages/staff/StaffPage.h"

#include "ui/pages/staff/ClassStreamsTab.h"
#include "ui/pages/staff/PayrollTab.h"
#include "ui/pages/staff/StaffRegistryTab.h"
#include "ui/pages/staff/SubjectsTab.h"

#include <QTabBar>
#include <QVBoxLayout>

namespace quellora {

StaffPage::StaffPage(QWidget *parent, FirstRead firstRead) : Page(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(12);

    m_tabs = new PageTabs(this);
    m_tabs->setUsesScrollButtons(true);
    // The tabs' colours are the theme's; their size and weight are this page's.
    m_tabs->tabBar()->setStyleSheet(
        QStringLiteral("QTabBar::tab { font-size: 12px; font-weight: 700; padding: 8px 14px; }"));
    m_classes = new ClassStreamsTab(m_tabs);
    m_subjects = new SubjectsTab(m_tabs);
    m_registry = new StaffRegistryTab(m_tabs);
    m_payroll = new PayrollTab(m_tabs);
    // A tab's title reads "&" as a shortcut mark; doubled, it shows as written.
    m_tabs->addPageTab(m_classes, QStringLiteral("🏫 Classes && Streams Hub"));
    m_tabs->addPageTab(m_subjects, QStringLiteral("📚 Subjects && Curriculum"));
    m_tabs->addPageTab(m_registry, QStringLiteral("Staff && Faculty Registry"));
    m_tabs->addPageTab(m_payroll, QStringLiteral("Payroll && Payslips"));
    layout->addWidget(m_tabs, 1);
    // Streams that gained a class teacher or were loaded with the standard subjects are read
    // again when the classes tab is next shown.
    connect(m_subjects, &SubjectsTab::classStreamsChanged, m_classes, &PageTab::markStale);
    connect(m_registry, &StaffRegistryTab::classStreamsChanged, m_classes, &PageTab::markStale);

    readFirst(firstRead);
}

void StaffPage::selectTab(int tabIndex) {
    m_tabs->selectTab(tabIndex);
}

void StaffPage::showClassesTab() {
    m_tabs->setCurrentIndex(0);
}

void StaffPage::showSubjectsTab() {
    m_tabs->setCurrentIndex(1);
}

void StaffPage::showStaffRegistryTab() {
    m_tabs->setCurrentIndex(2);
}

void StaffPage::showPayrollTab() {
    m_tabs->setCurrentIndex(3);
}

void StaffPage::refreshAll() {
    noteRead();
    m_tabs->refreshShown();
}

} // namespace quellora
