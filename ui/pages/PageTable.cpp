/*
 * Ties each page number to the function that builds the page, its side-menu group and the access
 * page that guards it. The helpers entry, group and sectionGroup nest inside one another to spell
 * out a menu group within a single table row. The list is put together on the first call of
 * pageTable and does not change afterwards; pageEntry searches it by page number. Rows follow the
 * side menu and not the numbers, so a position in the list must not be used as a page index.
 */
#include "ui/pages/PageTable.h"

#include "ui/pages/assessments/AssessmentsPage.h"
#include "ui/pages/attendance/AttendancePage.h"
#include "ui/pages/audit/AuditTrailPage.h"
#include "ui/pages/backup/BackupAndPeriodPage.h"
#include "ui/pages/dashboards/AcademicDiagnosticsPage.h"
#include "ui/pages/dashboards/DashboardPage.h"
#include "ui/pages/dashboards/FacultyTelemetryPage.h"
#include "ui/pages/devices/HardwareBiometricsPage.h"
#include "ui/pages/exams/ExamStudioPage.h"
#include "ui/pages/finance/FinancePage.h"
#include "ui/pages/library/LibraryPage.h"
#include "ui/pages/reports/ReportStudioPage.h"
#include "ui/pages/settings/SettingsPage.h"
#include "ui/pages/staff/StaffPage.h"
#include "ui/pages/students/StudentsPage.h"
#include "ui/pages/timetable/TimetablePage.h"
#include "ui/pages/welfare/CampusWelfarePage.h"

namespace quellora {

// PageIndex and AccessPolicy::Page are separate enums, so a page added to only one of them stops
// the build here. The counts alone are compared: when pages are added or moved, the order of the
// two enums has to be kept equal by hand.
static_assert(int(PageCount) == int(AccessPolicy::PageCount),
              "the window's pages and the access policy's pages are numbered alike");

namespace {

// Gives a page class a plain function whose address fits PageEntry::create, since a constructor
// has no address to store. P must derive from Page and accept the parent alone; when it first
// reads is then left to its own constructor.
template <class P> Page *build(QWidget *parent) {
    return new P(parent);
}

// The window opens on the dashboard: the pages that read many records read them when first
// shown.
template <class P> Page *buildReadingWhenShown(QWidget *parent) {
    // P needs a constructor that takes the first-read choice as its second argument. A page class
    // without one fails to compile in the table and has to use build instead.
    return new P(parent, Page::FirstRead::WhenShown);
}

// The defaults mean no particular tab and no action. An entry that runs an action without choosing
// a tab must still write the -1, as "Enroll New Student" does, because the action comes after the
// tab.
NavSubEntry entry(const char *title, int page, int tab = -1, const char *action = "") {
    return NavSubEntry{QString::fromUtf8(title), page, tab, QString::fromUtf8(action)};
}

// Fills NavGroup by position, leaving the section header and its pages empty for sectionGroup to
// set. Section, title and shortcut are all QStrings, so reordering those fields in the struct
// would still compile here and put texts in the wrong places.
NavGroup group(int id, char16_t icon, const char *title, const char *shortcut, QList<NavSubEntry> subs) {
    return NavGroup{
        id, QString(), {}, icon, QString::fromUtf8(title), QString::fromUtf8(shortcut), std::move(subs)};
}

// Wraps the group that opens a section and stamps the header on it; the groups that follow carry
// no header of their own. The page list is written out, not derived from the rows below: Boarding
// & Welfare stands after Library in the table but is not among the MANAGEMENT pages, so access to
// it alone does not bring up that header.
NavGroup sectionGroup(const char *section, QList<int> sectionPages, NavGroup first) {
    first.section = QString::fromUtf8(section);
    first.sectionPages = std::move(sectionPages);
    return first;
}

// A page whose side-menu entries sit in another page's group.
NavGroup noGroup() {
    // Such a row is known by its empty title. The id is no test for it, because the default 0 is
    // also DashboardPageIndex.
    return NavGroup{};
}

} // namespace

// The static list is built once, on the first call, and lives until the program ends, so
// references and pointers into it stay valid. Tab numbers in the entries are those of the target
// page, not the order in the menu: "Staff Directory" comes first in its group yet opens tab 2. An
// entry may also lead to a page outside its group's own, as "Activity Log" under Settings does.
const QList<PageEntry> &pageTable() {
    static const QList<PageEntry> table = {
        {DashboardPageIndex, buildReadingWhenShown<DashboardPage>,
         sectionGroup("DAILY OPERATIONS",
                      {DashboardPageIndex, StudentsPageIndex, AssessmentsPageIndex, FinancePageIndex},
                      group(DashboardPageIndex, 0xF080, "Overview", "F1",
                            {entry("School Overview", DashboardPageIndex),
                             entry("Staff Attendance & Duty", FacultyTelemetryPageIndex),
                             entry("Academic Summary", AcademicDiagnosticsPageIndex)})),
         AccessPolicy::DashboardPage},
        {StudentsPageIndex, buildReadingWhenShown<StudentsPage>,
         group(StudentsPageIndex, 0xF0C0, "Students", "F2",
               {entry("Student Directory", StudentsPageIndex),
                entry("Enroll New Student", StudentsPageIndex, -1, PageAction::kEnrolLearner)}),
         AccessPolicy::StudentsPage},
        {AssessmentsPageIndex, buildReadingWhenShown<AssessmentsPage>,
         group(AssessmentsPageIndex, 0xF46C, "Assessments & Grades", "",
               {entry("Marks & Rubric Entry", AssessmentsPageIndex),
                entry("Class Broadsheet", AssessmentsPageIndex)}),
         AccessPolicy::AssessmentsPage},
        {FinancePageIndex, buildReadingWhenShown<FinancePage>,
         group(FinancePageIndex, 0xF09D, "Finance & Fees", "",
               {entry("Fee Collection & Receipts", FinancePageIndex, 0),
                entry("Expenses & Cashbook", FinancePageIndex, 1),
                entry("Store, Rations & Uniforms", FinancePageIndex, 2)}),
         AccessPolicy::FinancePage},
        {AttendancePageIndex, buildReadingWhenShown<AttendancePage>,
         sectionGroup("MANAGEMENT",
                      {AttendancePageIndex, StaffPageIndex, TimetablePageIndex, LibraryPageIndex},
                      group(AttendancePageIndex, 0xF017, "Daily Attendance", "",
                            {entry("Class Register & Roll-Call", AttendancePageIndex, 0),
                             entry("Gate Passes & Exeat", AttendancePageIndex, 1)})),
         AccessPolicy::AttendancePage},
        {StaffPageIndex, buildReadingWhenShown<StaffPage>,
         group(StaffPageIndex, 0xF51C, "Staff & Classes", "",
               {entry("Staff Directory", StaffPageIndex, 2), entry("Classes & Streams", StaffPageIndex, 0),
                entry("Subjects & Learning Areas", StaffPageIndex, 1),
                entry("Payroll & Payslips", StaffPageIndex, 3)}),
         AccessPolicy::StaffPage},
        {TimetablePageIndex, buildReadingWhenShown<TimetablePage>,
         group(TimetablePageIndex, 0xF073, "Timetable & Duties", "",
               {entry("Class & Master Timetable", TimetablePageIndex, 0),
                entry("Teacher Duty Roster", TimetablePageIndex, 1)}),
         AccessPolicy::TimetablePage},
        {LibraryPageIndex, buildReadingWhenShown<LibraryPage>,
         group(LibraryPageIndex, 0xF02D, "Library & Books", "",
               {entry("Book Catalog & Inventory", LibraryPageIndex),
                entry("Borrowed Books", LibraryPageIndex)}),
         AccessPolicy::LibraryPage},
        {WelfarePageIndex, buildReadingWhenShown<CampusWelfarePage>,
         group(WelfarePageIndex, 0xF3ED, "Boarding & Welfare", "F9",
               {entry("Dormitories & Beds", WelfarePageIndex, 0),
                entry("School Buses & Routes", WelfarePageIndex, 1),
                entry("Sickbay / Dispensary", WelfarePageIndex, 2),
                entry("Discipline & KNEC Certs", WelfarePageIndex, 3)}),
         AccessPolicy::WelfarePage},
        {ReportStudioPageIndex, buildReadingWhenShown<ReportStudioPage>,
         sectionGroup("REPORTS & EXAMS", {ReportStudioPageIndex, ExamStudioPageIndex},
                      group(ReportStudioPageIndex, 0xF15C, "Reports Center", "F7",
                            {entry("Student Report Cards", ReportStudioPageIndex, 0),
                             entry("Document Designer", ReportStudioPageIndex, 1),
                             entry("Print Template", ReportStudioPageIndex, 2)})),
         AccessPolicy::ReportStudioPage},
        {ExamStudioPageIndex, buildReadingWhenShown<ExamStudioPage>,
         group(ExamStudioPageIndex, 0xF5DC, "Exam Studio", "",
               {entry("Exam Score Analysis", ExamStudioPageIndex, 0),
                entry("Question Paper Builder", ExamStudioPageIndex, 1),
                entry("Assistant Settings", ExamStudioPageIndex, 2)}),
         AccessPolicy::ExamStudioPage},
        {DevicesPageIndex, buildReadingWhenShown<HardwareBiometricsPage>,
         sectionGroup("WORKSPACE", {DevicesPageIndex, SettingsPageIndex},
                      group(DevicesPageIndex, 0xF02F, "Printers & Devices", "",
                            {entry("Receipt & Report Printers", DevicesPageIndex, 0),
                             entry("Attendance Devices & Sync", DevicesPageIndex, 1)})),
         AccessPolicy::DevicesPage},
        {SettingsPageIndex, build<SettingsPage>,
         group(SettingsPageIndex, 0xF013, "Settings & System", "",
               {entry("School Profile & Curricula", SettingsPageIndex),
                entry("SMS, Email & WhatsApp", SettingsPageIndex),
                entry("Activity Log", AuditTrailPageIndex)}),
         AccessPolicy::SettingsPage},
        {BackupPageIndex, build<BackupAndPeriodPage>,
         group(BackupPageIndex, 0xF3ED, "Backup & Period Closing", "F8",
               {entry("Encrypted Backups (.qlabackup)", BackupPageIndex),
                entry("Close Term / Academic Year", BackupPageIndex)}),
         AccessPolicy::BackupPage},
        {FacultyTelemetryPageIndex, buildReadingWhenShown<FacultyTelemetryPage>, noGroup(),
         AccessPolicy::FacultyTelemetryPage},
        {AcademicDiagnosticsPageIndex, buildReadingWhenShown<AcademicDiagnosticsPage>, noGroup(),
         AccessPolicy::AcademicDiagnosticsPage},
        {AuditTrailPageIndex, build<AuditTrailPage>, noGroup(), AccessPolicy::AuditTrailPage},
    };
    return table;
}

// Searches by number because row and number differ: row 5, counted from 0, is the staff page,
// whose number is 6. The returned pointer belongs to the table and must not be deleted.
const PageEntry *pageEntry(int pageIndex) {
    // The loop variable has to stay a reference: the address of a copy would dangle as soon as the
    // function returned.
    for (const PageEntry &page : pageTable())
        if (page.index == pageIndex) return &page;
    // Numbers such as -1 or PageCount end up here, so a caller with an unchecked number must test
    // for null.
    return nullptr;
}

} // namespace quellora
