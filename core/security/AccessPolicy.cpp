/*
 * Decides from a free-text role what its holder may do, and words the refusals. Two readings of
 * the role feed the rules: a table of keyword groups gives the main window's pages, and
 * portalRights compares mostly whole role names for the portal. Most predicates ask one reading or
 * combine both, so a change to the table or to portalRights reaches many of them. Nothing is
 * remembered between calls. Where a rule takes an error pointer, it may be null, and it is written
 * only on a refusal, so a caller's earlier text survives a success.
 */
#include "core/security/AccessPolicy.h"

#include <initializer_list>

namespace quellora::AccessPolicy {

namespace {

// Matches substrings, not words: "Administrator" is found by "admin" and "Storekeeper" by "store".
// A blank role contains none of the words and gives false.
bool containsAny(const QString &role, std::initializer_list<const char *> words) {
    const QString text = role.trimmed();
    for (const char *word : words)
        if (text.contains(QLatin1String(word), Qt::CaseInsensitive)) return true;
    return false;
}

// A row of the page table: one matching word is enough, and pages holds the numeric values of
// Page. Inserting a page in the middle of that enum would shift the later numbers and silently
// change who opens what, so the lists must be revised with it.
struct RoleGroup {
    std::initializer_list<const char *> words;
    std::initializer_list<int> pages; // empty: every page
};

// Tried in order; the first group with a word the role contains decides.
const std::initializer_list<RoleGroup> kRoleGroups = {
    {{"principal", "admin"}, {}},
    {{"teacher"}, {0, 1, 2, 4, 5, 7, 11, 12, 13, 16}},
    {{"bursar", "finance", "accountant"}, {0, 1, 3, 4, 9, 15, 16}},
    {{"secretary", "receptionist", "clerk"}, {0, 1, 4, 5, 8, 16}},
    {{"matron", "nurse", "boarding", "transport"}, {0, 1, 5, 16}},
    {{"librarian"}, {0, 1, 4, 8}},
    {{"store", "inventory"}, {0, 1, 3, 4, 8}},
};

// Every refusal of a role names the role and what it may not do, with the same advice.
QString roleRefusal(const QString &role, const QString &what) {
    // No role is nobody signed in, not a role without rights.
    if (role.trimmed().isEmpty())
        return QStringLiteral("Nobody is signed in. Sign in with your own account to %1.").arg(what);
    // Both values go in with one arg call, so a "%2" inside the free-text role is shown as it is
    // and not replaced by what.
    return QStringLiteral("Your current role '%1' does not have authorization to %2.\n\nPlease contact the "
                          "School Administrator to adjust your role permissions.")
        .arg(role, what);
}

// subject holds %1 for the learner's name and %2 for the admission number, filled in one pass
// so a name holding "%2" is shown as typed.
QString scopeRefusal(const QString &subject, const QString &learnerName, const QString &admissionNo) {
    // The subject is completed first and then put in front of "not available", so it has to end
    // with its own verb: "The report card of %1 (%2) is" reads on correctly, and a plural subject
    // ends with "are".
    return QStringLiteral("%1 not available to you: the learner is not in a class you teach.")
        .arg(subject.arg(learnerName, admissionNo));
}

} // namespace

// Groups are not added together. "Teacher Librarian" matches the teacher group first, so page 8 is
// refused although the librarian group lists it; "Store Clerk" likewise gets the clerk's pages,
// without page 3.
bool roleMayOpenPage(int page, const QString &role) {
    if (page < 0 || page >= PageCount) return false;
    for (const RoleGroup &group : kRoleGroups) {
        if (!containsAny(role, group.words)) continue;
        // An empty list grants whatever passed the range check above, so a page added before
        // PageCount is open to this group at once.
        if (group.pages.size() == 0) return true;
        for (int allowed : group.pages)
            if (allowed == page) return true;
        // Stopping here is what makes the first match final; carrying on would let a later group
        // widen the role.
        return false;
    }
    // No group matched. "Academic Dean" ends here too, with the dashboard alone, which is why
    // several rules below also ask portalRights.
    return page == DashboardPage;
}

// Gives the bare name, such as "library", without the "mod_" prefix, and canAccessPage hands it to
// moduleEnabled in that form.
QString moduleOfPage(int page) {
    switch (page) {
    case LibraryPage:
        return QStringLiteral("library");
    case DevicesPage:
        return QStringLiteral("biometrics");
    case ExamStudioPage:
        return QStringLiteral("exam_studio");
    default:
        return {};
    }
}

bool canAccessPage(int page, const QString &role, const std::function<bool(const QString &)> &moduleEnabled) {
    const QString module = moduleOfPage(page);
    // The flag is asked before the role, so a module switched off is closed to principals as well.
    // An empty moduleEnabled function counts as every module being on.
    if (!module.isEmpty() && moduleEnabled && !moduleEnabled(module)) return false;
    return roleMayOpenPage(page, role);
}

QString refusalTitle() {
    return QStringLiteral("Access Restricted");
}

QString pageRefusal(const QString &role) {
    return roleRefusal(role, QStringLiteral("access this module"));
}

// Uses the same two words as the first row of kRoleGroups, so "Deputy Principal" passes both.
// Change the two together, or the roles with every page and the roles with these powers drift
// apart.
bool isPrincipalOrAdmin(const QString &role) {
    return containsAny(role, {"principal", "admin"});
}

// Wider than isPrincipalOrAdmin by "dean", found anywhere in the role, so "Academic Dean" passes
// here although the page table gives it only the dashboard.
bool mayTakeStaffAttendance(const QString &role) {
    return containsAny(role, {"principal", "admin", "dean"});
}

QString staffAttendanceRefusal(const QString &staffName, const QString &staffNo) {
    return QStringLiteral("The attendance of %1 (%2) is not yours to record: a phone clocks in its own "
                          "account's member of staff only.")
        .arg(staffName, staffNo);
}

QString registrationRefusal() {
    return QStringLiteral("Only a principal or an administrator can register the school.");
}

QString schoolSetupRefusal() {
    return QStringLiteral("Only a principal or an administrator can set up the school.");
}

QString timetableRefusal() {
    return QStringLiteral(
        "Only a principal or an administrator can generate the master timetable or rotate the duty roster.");
}

QString accountsRefusal(const QString &role) {
    return roleRefusal(role, QStringLiteral("manage user accounts"));
}

QString restoreRefusal(const QString &role) {
    return roleRefusal(role, QStringLiteral("restore a school backup, which replaces every user account"));
}

QString staffRegistryRefusal(const QString &role) {
    return roleRefusal(role, QStringLiteral("manage the staff registry"));
}

// Each of these spellings is also compared whole in portalRights. Respelling one here alone would
// leave new accounts without the portal rights that go with it.
QStringList assignableRoles() {
    return {QStringLiteral("Principal"), QStringLiteral("Bursar"), QStringLiteral("Teacher"),
            QStringLiteral("Secretary")};
}

// Exact words only: the portal reads "Bursar" and "Teacher" whole and with letter case, so a
// role written in any other form would give its holder less than it says.
bool isAssignableRole(const QString &role) {
    // The comparison neither trims nor ignores case: "bursar" and "Bursar " are both refused.
    return assignableRoles().contains(role);
}

QString schoolAiKeyRefusal() {
    return QStringLiteral(
        "Only a principal or an administrator can change the school-wide AI key or share it "
        "with teachers.");
}

bool mayChangePersonalAiKey(const QString &role, const QString &username, const QString &account) {
    if (isPrincipalOrAdmin(role)) return true;
    const QString owner = username.trimmed().toLower();
    // Without the empty test, a blank username would equal a blank account and count as its owner.
    return !owner.isEmpty() && owner == account.trimmed().toLower();
}

QString personalAiKeyRefusal() {
    return QStringLiteral(
        "A personal AI key can be changed only by its owner, a principal or an administrator.");
}

// Narrower than opening the Students page: teachers and receptionists open that page but do not
// enrol.
bool canEnrol(const QString &role) {
    return containsAny(role, {"principal", "admin", "secretary", "clerk"});
}

QString enrolmentRefusal(const QString &role) {
    return roleRefusal(role, QStringLiteral("enrol, import, edit, assign pathways to or delete learners"));
}

bool recordsMarks(const QString &role, QString *error) {
    // The two readings admit different roles: "Senior Teacher" passes through the page table only,
    // "Academic Dean" through the portal only.
    if (roleMayOpenPage(AssessmentsPage, role) || portalRights(role).canRecordMarks) return true;
    if (error) *error = marksRefusal(role);
    return false;
}

QString marksRefusal(const QString &role) {
    return roleRefusal(role, QStringLiteral("record, correct, delete or import marks"));
}

bool mayBackUpSchool(const QString &role, QString *error) {
    // The blank role needs its own test because the page table would give it the dashboard only.
    // Portal rights are not asked, so "Academic Dean" is refused.
    if (role.trimmed().isEmpty() || roleMayOpenPage(BackupPage, role)) return true;
    if (error) *error = backupRefusal(role);
    return false;
}

QString backupRefusal(const QString &role) {
    return roleRefusal(role, QStringLiteral("back up the school or close the period"));
}

bool mayKeepPocketMoney(const QString &role, QString *error) {
    const PortalRights portal = portalRights(role);
    // Nobody signed in keeps no wallet either: what runs after its session ended writes nothing.
    if (!role.trimmed().isEmpty() &&
        (roleMayOpenPage(WelfarePage, role) || portal.isStaff || portal.canManageFinance))
        return true;
    if (error) *error = pocketMoneyRefusal(role);
    return false;
}

QString pocketMoneyRefusal(const QString &role) {
    return roleRefusal(role, QStringLiteral("record pocket money"));
}

bool mayWriteSetting(const QString &role, const QString &key, bool keptForActingAccount, QString *error) {
    // Setting keys are matched from their start and with letter case, so a new key beginning with
    // one of these prefixes falls under that page's roles.
    const auto startsWithAny = [&key](std::initializer_list<const char *> prefixes) {
        for (const char *prefix : prefixes)
            if (key.startsWith(QLatin1String(prefix))) return true;
        return false;
    };
    // The texts a page keeps in the settings are its users'; the rest is the school's own set-up.
    bool pageText = false;
    if (startsWithAny({"remarks_teacher_", "remarks_principal_", "cert_title_", "cert_citation_", "report_"}))
        pageText = roleMayOpenPage(ReportStudioPage, role);
    else if (key == QLatin1String("payment_instructions"))
        pageText = mayHandleFees(role);
    else if (startsWithAny({"biometric_terminal_"}))
        pageText = roleMayOpenPage(DevicesPage, role);
    // Any one ground suffices. A "Teacher" may write a "cert_title_" key through the Report Studio
    // page, but "payment_instructions" only when keptForActingAccount is set. That flag is taken
    // as given, so the caller must have established that the key belongs to the acting account.
    if (role.trimmed().isEmpty() || isPrincipalOrAdmin(role) || keptForActingAccount || pageText) return true;
    if (error) *error = settingsRefusal(role);
    return false;
}

QString settingsRefusal(const QString &role) {
    return roleRefusal(role, QStringLiteral("change the school's settings"));
}

// A second job in the bursary or administration lifts the restriction: "Storekeeper" is
// store-only, "Storekeeper and Bursar" is not.
bool isStoreOnly(const QString &role) {
    return containsAny(role, {"store", "inventory"}) &&
           !containsAny(role, {"principal", "admin", "bursar", "accountant"});
}

bool mayHandleFees(const QString &role, QString *error) {
    // Nobody signed in keeps no money: whatever still runs once its session is gone (a leftover
    // form, a question answered after a sign-out) writes nothing.
    if (readsSchoolMoney(role) && !isStoreOnly(role)) return true;
    if (error) *error = feesRefusal(role);
    return false;
}

bool mayBillRoute(const QString &role, QString *error) {
    // Much wider than mayHandleFees, since a teacher or librarian passes, yet a refusal uses the
    // same fee wording.
    if (!role.trimmed().isEmpty() && !isStoreOnly(role)) return true;
    if (error) *error = feesRefusal(role);
    return false;
}

bool mayKeepGatePasses(const QString &role, QString *error) {
    if (roleMayOpenPage(AttendancePage, role)) return true;
    if (error) *error = roleRefusal(role, QStringLiteral("delete gate passes"));
    return false;
}

// Follows the page table alone, so a storekeeper is shown the figures although mayHandleFees
// refuses to let that role record money.
bool seesSchoolMoney(const QString &role) {
    return roleMayOpenPage(FinancePage, role);
}

bool readsSchoolMoney(const QString &role) {
    // The portal half adds "Academic Dean", whose canManageFinance follows from isPrincipal.
    return seesSchoolMoney(role) || portalRights(role).canManageFinance;
}

QString schoolMoneyRefusal(const QString &role) {
    return roleRefusal(role, QStringLiteral("see the school's fee figures"));
}

// Not the same set as the portal's canTakeAttendance: "Nurse" passes here through the page table
// but lacks that portal right.
bool mayTakeAttendance(const QString &role) {
    return roleMayOpenPage(AttendancePage, role);
}

QString feesRefusal(const QString &role) {
    return roleRefusal(role, QStringLiteral("record fees, payments or bursaries"));
}

// Compares the whole role untrimmed, unlike containsAny: "TEACHER" is narrowed, while "Senior
// Teacher" is not, though it gets the teacher's pages.
bool isScopedTeacher(const QString &role) {
    return role.compare(QLatin1String("teacher"), Qt::CaseInsensitive) == 0;
}

QString reportCardScopeRefusal(const QString &learnerName, const QString &admissionNo) {
    return scopeRefusal(QStringLiteral("The report card of %1 (%2) is"), learnerName, admissionNo);
}

QString documentsScopeRefusal(const QString &learnerName, const QString &admissionNo) {
    return scopeRefusal(QStringLiteral("The documents of %1 (%2) are"), learnerName, admissionNo);
}

QString attendanceScopeRefusal(const QString &learnerName, const QString &admissionNo) {
    return scopeRefusal(QStringLiteral("The attendance of %1 (%2) is"), learnerName, admissionNo);
}

QString projectScopeRefusal(const QString &learnerName, const QString &admissionNo) {
    return scopeRefusal(QStringLiteral("The CBC projects of %1 (%2) are"), learnerName, admissionNo);
}

QString markScopeRefusal(const QString &, const QString &) {
    // Repeats the closing words of scopeRefusal by hand, so a rewording there has to be made here
    // too.
    return QStringLiteral(
        "This learner's marks are not available to you: the learner is not in a class you teach.");
}

QString clubScopeRefusal(const QString &learnerName, const QString &admissionNo) {
    return scopeRefusal(QStringLiteral("The club memberships of %1 (%2) are"), learnerName, admissionNo);
}

QString pocketMoneyScopeRefusal(const QString &learnerName, const QString &admissionNo) {
    return scopeRefusal(QStringLiteral("The pocket-money wallet of %1 (%2) is"), learnerName, admissionNo);
}

QString transportScopeRefusal(const QString &learnerName, const QString &admissionNo) {
    return scopeRefusal(QStringLiteral("The bus route of %1 (%2) is"), learnerName, admissionNo);
}

QString boardingScopeRefusal(const QString &learnerName, const QString &admissionNo) {
    return scopeRefusal(QStringLiteral("The boarding bed of %1 (%2) is"), learnerName, admissionNo);
}

QString sickbayScopeRefusal(const QString &learnerName, const QString &admissionNo) {
    return scopeRefusal(QStringLiteral("The sickbay records of %1 (%2) are"), learnerName, admissionNo);
}

QString disciplineScopeRefusal(const QString &learnerName, const QString &admissionNo) {
    return scopeRefusal(QStringLiteral("The discipline records of %1 (%2) are"), learnerName, admissionNo);
}

QString certificateScopeRefusal(const QString &learnerName, const QString &admissionNo) {
    return scopeRefusal(QStringLiteral("The certificates of %1 (%2) are"), learnerName, admissionNo);
}

QString gatePassScopeRefusal(const QString &learnerName, const QString &admissionNo) {
    return scopeRefusal(QStringLiteral("The gate passes of %1 (%2) are"), learnerName, admissionNo);
}

// Judges the fee lock only; a teacher's class scope is a separate question (isScopedTeacher).
bool canReleaseReportCard(const QString &role, bool learnerFeeLocked) {
    return isPrincipalOrAdmin(role) || !learnerFeeLocked;
}

// The order of assignments counts: the finance, attendance and marks rights build on isPrincipal,
// the store right on finance, and isStaff on the parent id, attendance and finance. Moving one
// above what it reads would use the default false or 0.
PortalRights portalRights(const QString &role) {
    const auto contains = [&role](const char *word) {
        return role.contains(QLatin1String(word), Qt::CaseInsensitive);
    };
    PortalRights rights;
    const QLatin1String parentPrefix("Parent:");
    if (role.startsWith(parentPrefix)) {
        bool ok = false;
        const int id = role.mid(parentPrefix.size()).toInt(&ok, 10);
        // "Parent:42" gives 42. "Parent:", "Parent:abc", "Parent:0", a negative number or one too
        // large for an int gives 0, and the session is then not a parent's.
        rights.parentStudentId = ok && id > 0 ? id : 0;
    }
    // "Academic Dean" counts as principal here and so gets finance, store, attendance and marks.
    // "Deputy Principal" and "Administrator" do not match, although the page table opens every
    // page to them.
    rights.isPrincipal = role == QLatin1String("Principal") || role == QLatin1String("Academic Dean");
    rights.canManageFinance =
        rights.isPrincipal || role == QLatin1String("Bursar") || role == QLatin1String("Accountant");
    rights.canManageStore = rights.canManageFinance || contains("Store") || contains("Kitchen");
    rights.canTakeAttendance = rights.isPrincipal || role == QLatin1String("Teacher") ||
                               role == QLatin1String("Secretary") || contains("Matron");
    rights.canRecordMarks = rights.isPrincipal || role == QLatin1String("Teacher");
    // The store right does not make a role staff: "Storekeeper" has canManageStore but not
    // isStaff.
    rights.isStaff = !rights.isParent() &&
                     (rights.canTakeAttendance || rights.canManageFinance || role == QLatin1String("Clerk") ||
                      contains("Nurse") || contains("Transport") || contains("Boarding"));
    return rights;
}

bool seesPortalFeeFigures(const QString &role) {
    // canManageFinance cannot stand in for this test, as it also admits "Academic Dean" and
    // "Accountant".
    return role == QLatin1String("Principal") || role == QLatin1String("Bursar");
}

} // namespace quellora::AccessPolicy
