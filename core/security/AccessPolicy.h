#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace quellora {

// Every rule of who may do what, in one place. Roles are free text: each rule names the words
// it looks for, matched in the trimmed role without regard to letter case unless it says
// otherwise. The window hides what a role cannot use, but the operations themselves ask
// these rules too, so a menu entry, shortcut, link or portal route cannot get round them.
namespace AccessPolicy {

// The main window's pages, numbered as the side menu and the links number them.
enum Page : int {
    DashboardPage = 0,
    StudentsPage,
    AssessmentsPage,
    FinancePage,
    ReportStudioPage,
    AttendancePage,
    StaffPage,
    TimetablePage,
    LibraryPage,
    DevicesPage,
    SettingsPage,
    ExamStudioPage,
    FacultyTelemetryPage,
    AcademicDiagnosticsPage,
    AuditTrailPage,
    BackupPage,
    WelfarePage,
    PageCount
};

// Whether a role may open a page: the first role group with a word the role contains
// decides; nobody signed in and unknown roles see the dashboard only.
bool roleMayOpenPage(int page, const QString &role);
// The settings module flag ("mod_<name>") that can switch a page off for everybody, or
// empty when none can.
QString moduleOfPage(int page);
// Both checks: the role's pages, and the page's module flag as moduleEnabled reads it.
bool canAccessPage(int page, const QString &role, const std::function<bool(const QString &)> &moduleEnabled);

// The title of every refusal box the rules below explain.
QString refusalTitle();
// What a role is told when canAccessPage refuses it a page.
QString pageRefusal(const QString &role);

// Principal or administrator: school-wide settings, keys, registration, the timetable
// regeneration and duty rotation, and the staff access code.
bool isPrincipalOrAdmin(const QString &role);
// What someone who is neither is told when they try to register the school.
QString registrationRefusal();
// What someone who is neither is told when they try to apply the school set-up wizard.
QString schoolSetupRefusal();
// What someone who is neither is told when they try to regenerate the timetable or rotate the
// duty roster.
QString timetableRefusal();

// The user accounts: listing them, setting a password or a role, disabling, enabling and
// lifting a lock are a principal's or administrator's (isPrincipalOrAdmin).
QString accountsRefusal(const QString &role);
// Restoring a school backup replaces every account, so it is a principal's or administrator's
// (isPrincipalOrAdmin); what anyone else is told.
QString restoreRefusal(const QString &role);
// The staff registry: saving, removing and retiring members of staff are a principal's or
// administrator's, as the staff page is theirs alone; what anyone else is told.
QString staffRegistryRefusal(const QString &role);
// The roles the program writes onto accounts, the only ones an account can be given.
QStringList assignableRoles();
bool isAssignableRole(const QString &role);

// The school-wide AI key and its sharing switch are a principal's or administrator's
// (isPrincipalOrAdmin); what anyone else is told.
QString schoolAiKeyRefusal();
// A personal AI key: its owner (the signed-in username, trimmed and without regard to letter
// case, is the key's account) or a principal or administrator; with nobody signed in, no one.
bool mayChangePersonalAiKey(const QString &role, const QString &username, const QString &account);
QString personalAiKeyRefusal();

// Enrolling, importing, editing, assigning a pathway to and deleting learners.
bool canEnrol(const QString &role);
QString enrolmentRefusal(const QString &role);

// Whether the role records marks: the roles of the Assessments page (principals,
// administrators and teachers) and those the portal lets record them (its academic dean). A
// new mark, its correction, its deletion and an import of marks are theirs, asked by every
// writer of a mark when it writes; a teacher is narrowed further to the learners of their
// classes. Nobody signed in records none. error receives marksRefusal when not.
bool recordsMarks(const QString &role, QString *error = nullptr);
QString marksRefusal(const QString &role);

// Whether the role writes a whole-school backup, closes the period or exports or applies its
// package: the roles of the Backup page, a principal's, an administrator's and the bursary's.
// Nobody signed in (no role) is let through, as the program's own runs act before anyone signs
// in. error receives backupRefusal when not.
bool mayBackUpSchool(const QString &role, QString *error = nullptr);
QString backupRefusal(const QString &role);

// Whether the role keeps the learners' pocket-money wallets: a wallet is the learner's, not the
// school's money, so its roles are those of the welfare desk (the matron among them) and the
// portal's staff and finance roles; a teacher is narrowed further to the learners of their
// classes. Nobody signed in (no role) is let through as before, the desk's own wallet writer
// naming the matron. error receives pocketMoneyRefusal when not.
bool mayKeepPocketMoney(const QString &role, QString *error = nullptr);
QString pocketMoneyRefusal(const QString &role);

// Whether the role may write the school setting under key: a principal or administrator any;
// the roles of a page the texts the page keeps (the report studio's remarks and dates, the
// fee notices' payment channels for whoever keeps the school's money, the attendance
// terminal's address for the Devices page); anyone what is kept for their own account
// (keptForActingAccount: a personal AI key and its choices); nobody else any. Nobody signed in
// (no role) is let through, as the program's own start writes its settings before anyone signs
// in. error receives settingsRefusal when not.
bool mayWriteSetting(const QString &role, const QString &key, bool keptForActingAccount,
                     QString *error = nullptr);
QString settingsRefusal(const QString &role);

// Storekeepers work in the store only; fees, expenses and payments are the bursary's.
bool isStoreOnly(const QString &role);
// Whether the role keeps the school's money: the roles the school's money figures are read for
// (readsSchoolMoney: those that open the Finance page, and the portal's finance roles), the
// store-only roles aside. Fee payments, credit notes and waivers, bursaries, invoices and the fee
// structure, expenses, the fee-lock policy and payroll are theirs, asked by every
// writer of them when it writes, so a form opened under another account, a link or a route
// cannot post money. Nobody signed in (no role) keeps no money either. error receives
// feesRefusal when not.
bool mayHandleFees(const QString &role, QString *error = nullptr);
QString feesRefusal(const QString &role);
// Whether the role may bill a bus route's term: everybody but the store-only roles, a teacher
// only the riders of their classes (the writer narrows them). error receives feesRefusal when not.
bool mayBillRoute(const QString &role, QString *error = nullptr);

// Whether the role is shown the school's money figures (fees collected and pending, collections by
// channel and month): the roles that open the Finance page. Everyone else's dashboards leave them out.
bool seesSchoolMoney(const QString &role);
// Whether the school's money figures are read for the role at all: the roles shown them on the
// desk, and those the portal's finance gate admits (its academic dean among them), whose routes
// answer with them. The screens still show them only where seesSchoolMoney admits the role.
bool readsSchoolMoney(const QString &role);
// Why a figure of the school's money was left unread for a role readsSchoolMoney does not admit.
QString schoolMoneyRefusal(const QString &role);

// Whether the role keeps the gate-pass register (deletes a pass): the roles that open the
// Attendance page where it is kept. error receives the refusal when not.
bool mayKeepGatePasses(const QString &role, QString *error = nullptr);
// Whether a card scanned at this role's desk marks the learner's attendance: the roles that
// open the Attendance page, where the register is taken.
bool mayTakeAttendance(const QString &role);

// Whether the role may record another member of staff's attendance: a principal's, an
// administrator's or a dean's, who keep the staff register. Anyone else records only the staff
// row their own account stands for, so a phone cannot clock in an absent colleague.
bool mayTakeStaffAttendance(const QString &role);
// What someone else is told when a punch names another member of staff.
QString staffAttendanceRefusal(const QString &staffName, const QString &staffNo);
// Whether the role is narrowed to a teacher's scope: exactly "teacher", letter case ignored.
bool isScopedTeacher(const QString &role);
// What a scoped teacher is told when a learner is outside their classes: for the report card,
// and for the report studio's documents.
QString reportCardScopeRefusal(const QString &learnerName, const QString &admissionNo);
QString documentsScopeRefusal(const QString &learnerName, const QString &admissionNo);
// And when a register saved holds a mark of such a learner.
QString attendanceScopeRefusal(const QString &learnerName, const QString &admissionNo);
// And when a CBC project is recorded for such a learner.
QString projectScopeRefusal(const QString &learnerName, const QString &admissionNo);
// And when a mark of such a learner is saved, corrected or deleted: it names nobody, since the
// learner is one the teacher may not reach.
QString markScopeRefusal(const QString &learnerName, const QString &admissionNo);
// And when such a learner is enrolled in a club, or pocket money is moved in their wallet.
QString clubScopeRefusal(const QString &learnerName, const QString &admissionNo);
QString pocketMoneyScopeRefusal(const QString &learnerName, const QString &admissionNo);
// And when such a learner is put on a bus route or in a boarding bed, or a sickbay visit, a
// discipline case, a certificate handover or a gate pass of theirs is recorded.
QString transportScopeRefusal(const QString &learnerName, const QString &admissionNo);
QString boardingScopeRefusal(const QString &learnerName, const QString &admissionNo);
QString sickbayScopeRefusal(const QString &learnerName, const QString &admissionNo);
QString disciplineScopeRefusal(const QString &learnerName, const QString &admissionNo);
QString certificateScopeRefusal(const QString &learnerName, const QString &admissionNo);
QString gatePassScopeRefusal(const QString &learnerName, const QString &admissionNo);
// Every report-card output (preview, print, PDF, LaTeX): principals and administrators
// release any card; everyone else only a learner the fee lock does not hold.
bool canReleaseReportCard(const QString &role, bool learnerFeeLocked);

// What a companion-portal session may do, from the role its token carries. Unlike the rules
// above, the portal compares its role words whole and with letter case ("principal" gets
// nothing), apart from the words it looks for inside the role, which match in any case.
struct PortalRights {
    bool isPrincipal = false;
    bool canManageFinance = false;
    bool canManageStore = false;
    bool canTakeAttendance = false;
    bool canRecordMarks = false;
    bool isStaff = false;
    // The learner a parent session belongs to ("Parent:<id>"); 0 for everyone else.
    int parentStudentId = 0;
    bool isParent() const { return parentStudentId > 0; }
};
PortalRights portalRights(const QString &role);
// Whether the portal's status feed shows the school's fee figures to this role claim: exactly
// "Principal" or "Bursar", so neither the dean nor the accountant.
bool seesPortalFeeFigures(const QString &role);

} // namespace AccessPolicy

} // namespace quellora
