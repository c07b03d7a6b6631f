#pragma once

namespace quellora {

// The page indexes of the main window's page stack; the side menu, the menu bar, links
// and page signals all name pages by these numbers, as AccessPolicy::Page does.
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

} // namespace quellora
