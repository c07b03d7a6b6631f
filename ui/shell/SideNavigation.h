#pragma once

#include <QList>
#include <QString>

namespace quellora {

// The page indexes of the main window's page stack; the side menu, the menu bar, links
// and page signals all name pages by these numbers.
enum PageIndex : int {
    DashboardPageIndex = 0,
    StudentsPageIndex = 1,
    AssessmentsPageIndex = 2,
    FinancePageIndex = 3,
    ReportStudioPageIndex = 4,
    AttendancePageIndex = 5,
    StaffPageIndex = 6,
    TimetablePageIndex = 7,
    LibraryPageIndex = 8,
    DevicesPageIndex = 9,
    SettingsPageIndex = 10,
    ExamStudioPageIndex = 11,
    FacultyTelemetryPageIndex = 12,
    AcademicDiagnosticsPageIndex = 13,
    AuditTrailPageIndex = 14,
    BackupPageIndex = 15,
    WelfarePageIndex = 16,
    PageCount = 17
};

// One entry of a group's fold-out menu: a page, optionally one of its tabs (-1: none) and
// optionally an action run after the switch.
struct NavSubEntry {
    QString title;
    int pageIndex = 0;
    int tabIndex = -1;
    QString targetAction;
};

// One group button of the side menu. Its id is the page it stands for.
struct NavGroup {
    int id = 0;
    QString section; // header placed before the group; empty: none
    char16_t icon = 0;
    QString title;
    QString shortcut; // badge text only; no key is bound to it
    QList<NavSubEntry> subs;
};

// The menu in display order.
const QList<NavGroup> &sideNavigationTable();

} // namespace quellora
