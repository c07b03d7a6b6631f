#include "ui/shell/SideNavigation.h"

namespace quellora {

namespace {

NavSubEntry entry(const char *title, int page, int tab = -1, const char *action = "") {
    return NavSubEntry{QString::fromUtf8(title), page, tab, QString::fromUtf8(action)};
}

NavGroup group(int id, const char *section, char16_t icon, const char *title, const char *shortcut,
               QList<NavSubEntry> subs) {
    return NavGroup{id,
                    QString::fromUtf8(section),
                    icon,
                    QString::fromUtf8(title),
                    QString::fromUtf8(shortcut),
                    std::move(subs)};
}

} // namespace

const QList<NavGroup> &sideNavigationTable() {
    static const QList<NavGroup> table = {
        group(0, "DAILY OPERATIONS", 0xF080, "Overview", "F1",
              {entry("School Overview", 0), entry("Staff Attendance & Duty", 12),
               entry("Academic Summary", 13)}),
        group(1, "", 0xF0C0, "Students", "F2",
              {entry("Student Directory", 1), entry("Enroll New Student", 1, -1, "openEnroll")}),
        group(2, "", 0xF46C, "Assessments & Grades", "",
              {entry("Marks & Rubric Entry", 2), entry("Class Broadsheet", 2)}),
        group(3, "", 0xF09D, "Finance & Fees", "",
              {entry("Fee Collection & Receipts", 3, 0), entry("Expenses & Cashbook", 3, 1),
               entry("Store, Rations & Uniforms", 3, 2)}),
        group(5, "MANAGEMENT", 0xF017, "Daily Attendance", "",
              {entry("Class Register & Roll-Call", 5, 0), entry("Gate Passes & Exeat", 5, 1)}),
        group(6, "", 0xF51C, "Staff & Classes", "",
              {entry("Staff Directory", 6, 2), entry("Classes & Streams", 6, 0),
               entry("Subjects & Learning Areas", 6, 1), entry("Payroll & Payslips", 6, 3)}),
        group(7, "", 0xF073, "Timetable & Duties", "",
              {entry("Class & Master Timetable", 7, 0), entry("Teacher Duty Roster", 7, 1)}),
        group(8, "", 0xF02D, "Library & Books", "",
              {entry("Book Catalog & Inventory", 8), entry("Borrowed Books", 8)}),
        group(16, "", 0xF3ED, "Boarding & Welfare", "F9",
              {entry("Dormitories & Beds", 16, 0), entry("School Buses & Routes", 16, 1),
               entry("Sickbay / Dispensary", 16, 2), entry("Discipline & KNEC Certs", 16, 3)}),
        group(4, "REPORTS & EXAMS", 0xF15C, "Reports Center", "F7",
              {entry("Student Report Cards", 4, 0), entry("Document Designer", 4, 1),
               entry("Print Template", 4, 2)}),
        group(11, "", 0xF5DC, "Exam Studio", "",
              {entry("Exam Score Analysis", 11, 0), entry("Question Paper Builder", 11, 1),
               entry("Assistant Settings", 11, 2)}),
        group(9, "WORKSPACE", 0xF02F, "Printers & Devices", "",
              {entry("Receipt & Report Printers", 9, 0), entry("Attendance Devices & Sync", 9, 1)}),
        group(10, "", 0xF013, "Settings & System", "",
              {entry("School Profile & Curricula", 10), entry("SMS, Email & WhatsApp", 10),
               entry("Activity Log", 14)}),
        group(15, "", 0xF3ED, "Backup & Period Closing", "F8",
              {entry("Encrypted Backups (.qlabackup)", 15), entry("Close Term / Academic Year", 15)}),
    };
    return table;
}

} // namespace quellora
