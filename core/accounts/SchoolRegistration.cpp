#include "core/accounts/SchoolRegistration.h"

#include "core/accounts/LookAlikeUsernames.h"
#include "core/accounts/UserStore.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DataHelpers.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/security/AccessPolicy.h"
#include "core/security/PasswordHash.h"
#include "core/util/Clock.h"

namespace quellora {

namespace {

const QLatin1String kDefaultCurriculumId("kenyan_cbc");

// The demonstration rows a new school must not inherit, children before their parents.
// Clubs and assets hold no learner key, so nothing cascades them away; they are named too.
const QStringList &demoTables() {
    static const QStringList tables = {
        QStringLiteral("certificate_collections"),
        QStringLiteral("discipline_records"),
        QStringLiteral("sickbay_visits"),
        QStringLiteral("transport_allocations"),
        QStringLiteral("transport_routes"),
        QStringLiteral("dorm_allocations"),
        QStringLiteral("dormitories"),
        QStringLiteral("assessments"),
        QStringLiteral("attendance"),
        QStringLiteral("fee_transactions"),
        // Its rows outlive the ledger rows they settled, at nothing owed.
        QStringLiteral("learner_balances"),
        QStringLiteral("fee_invoices"),
        QStringLiteral("fee_structures"),
        QStringLiteral("gate_passes"),
        QStringLiteral("book_loans"),
        QStringLiteral("library_books"),
        QStringLiteral("students"),
        QStringLiteral("teacher_duties"),
        QStringLiteral("relief_assignments"),
        QStringLiteral("timetable_entries"),
        QStringLiteral("biometric_punch_logs"),
        QStringLiteral("biometric_enrollments"),
        QStringLiteral("hardware_devices"),
        QStringLiteral("inventory_transactions"),
        QStringLiteral("inventory_items"),
        QStringLiteral("school_expenses"),
        QStringLiteral("parent_notices"),
        QStringLiteral("exam_papers"),
        QStringLiteral("classes_and_streams"),
        QStringLiteral("school_subjects"),
        QStringLiteral("staff_payslips"),
        QStringLiteral("staff"),
        QStringLiteral("users"),
        QStringLiteral("cocurricular_clubs"),
        QStringLiteral("school_assets"),
        // The demonstration's phone sign-ins and answered presses are none of the new school's.
        QStringLiteral("portal_sign_in_failures"),
        QStringLiteral("portal_request_answers"),
    };
    return tables;
}

// Trimmed, without empty entries or repeats, in the caller's order; never empty.
QStringList cleanCurriculumList(const QStringList &curricula) {
    QStringList cleaned;
    for (const QString &entry : curricula) {
        const QString id = entry.trimmed();
        if (!id.isEmpty() && !cleaned.contains(id)) cleaned << id;
    }
    if (cleaned.isEmpty()) cleaned << QString(kDefaultCurriculumId);
    return cleaned;
}

} // namespace

bool SchoolRegistration::registerSchool(const SchoolProfile &profile, bool clearDemoData,
                                        UserRecord *administrator, QString *error) {
    // Checked before anything is written: a refused registration leaves the school as it was.
    const QString typedName = canonicalUsername(profile.adminUsername);
    const QString username = typedName.isEmpty() ? QStringLiteral("admin") : typedName;
    if (const QString lookAlike = lookAlikeUsernameRefusal(username); !lookAlike.isEmpty())
        return refuse(error, lookAlike);
    UserStore accounts(m_db, m_actor);
    // Registering replaces the school's accounts and records: over a school that has accounts,
    // only a head as the file holds them now may. Accounts that could not be read may well exist.
    const Fetched<bool> accountsExist = accounts.hasUsers();
    if (!accountsExist.ok()) return refuse(error, UserStore::accountsUnreadText());
    if (accountsExist.value() &&
        !accounts.checkActingHead(error, [](const QString &) { return AccessPolicy::registrationRefusal(); }))
        return false;
    const QString breach = accounts.registrationPasswordBreach(profile.adminPassword, username);
    if (!breach.isEmpty()) return refuse(error, breach);

    const QStringList curricula = cleanCurriculumList(profile.curriculumIds);
    const QString fullName = profile.principalName.trimmed().isEmpty()
                                 ? QStringLiteral("School Administrator")
                                 : profile.principalName.trimmed();
    const QString hash = formatPasswordHash(profile.adminPassword, QByteArray(), kPasswordHashIterations);
    // An account whose hash could not be made could never sign in.
    if (hash.isEmpty())
        return refuse(error, QStringLiteral("The administrator's password could not be hashed."));

    // Declared before the transaction, so that it acts after the rollback: a refused registration
    // leaves no selection in use that the file does not hold.
    CurriculumSelectionUndo selectionUndo;
    // Everything a registration writes is one change: a write refused half-way would leave a
    // school without its demonstration rows, marked registered, with nobody who can sign in.
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    SettingsStore store = settings();
    const auto put = [&store, error](const QString &key, const QString &value) {
        return store.setValue(key, value, error);
    };

    if (clearDemoData) {
        for (const QString &table : demoTables())
            if (!execStatement(m_db, QStringLiteral("DELETE FROM ") + table, error)) return false;
        if (!put(QStringLiteral("nemis_code"), QString(QLatin1String("")))) return false;
        // The demonstration's term is none of the new school's: it starts in the first term, as a
        // fresh school file does, and moves on by its own closings.
        if (!put(QStringLiteral("current_term"), QStringLiteral("Term 1"))) return false;
    }

    const QString campus = profile.campusName.trimmed();
    const QList<QPair<QString, QString>> profileSettings = {
        {QStringLiteral("school_name"), trimmedOrEmpty(profile.schoolName)},
        {QStringLiteral("campus_name"), campus.isEmpty() ? QStringLiteral("Main Campus") : campus},
        {QStringLiteral("school_motto"), trimmedOrEmpty(profile.motto)},
        {QStringLiteral("school_address"), trimmedOrEmpty(profile.address)},
        {QStringLiteral("county"), trimmedOrEmpty(profile.county)},
        {QStringLiteral("school_phone"), trimmedOrEmpty(profile.phone)},
        {QStringLiteral("school_email"), trimmedOrEmpty(profile.email)},
        {QStringLiteral("principal_name"), trimmedOrEmpty(profile.principalName)},
        {QStringLiteral("curriculum_type"), curricula.first()},
        {QStringLiteral("curriculum_types"), curricula.join(QLatin1Char(','))},
        {QStringLiteral("school_registered"), QStringLiteral("1")},
        {QStringLiteral("setup_completed"), QStringLiteral("1")},
        {QStringLiteral("academic_year"), QString::number(Clock::currentDate().year())},
    };
    for (const auto &[key, value] : profileSettings)
        if (!put(key, value)) return false;

    CurriculumRegistry *registry = CurriculumRegistry::instance();
    // The seeding stores the selection first, in the same change.
    if (!registry->seedClassesAndSubjects(curricula, error)) return false;

    // Compared once the demonstration's accounts are gone, with the accounts that stay.
    const Fetched<QString> alike = accounts.loginLookingLike(username);
    if (!alike.ok()) return refuse(error, alike.why());
    if (!alike.value().isEmpty()) return refuse(error, lookAlikeLoginText(username, alike.value()));

    SqlQuery account(
        m_db, QStringLiteral(
                  "INSERT INTO users (username, full_name, role, password_salt, password_hash, active, "
                  "failed_attempts, locked_until, created_at) VALUES (?, ?, 'Principal', 'pbkdf2_v1', ?, 1, "
                  "0, '', ?) "
                  "ON CONFLICT(username) DO UPDATE SET full_name = excluded.full_name, role = 'Principal', "
                  "password_salt = 'pbkdf2_v1', password_hash = excluded.password_hash, active = 1, "
                  "must_choose_password = 0, failed_attempts = 0, locked_until = '' RETURNING id"));
    account.add(username).add(fullName).add(hash);
    account.add(Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    if (!account.exec(error)) return false;

    // The administrator signed in is the row just written, or nobody: another account's id
    // would sign the desk in as someone else.
    if (!account.next())
        return refuse(error, account.failed()
                                 ? account.errorText()
                                 : QStringLiteral("The administrator's account could not be read "
                                                  "back, so nothing was registered. Please try "
                                                  "again."));
    UserRecord admin;
    admin.id = account.integer("id");
    account.finish();
    admin.username = username;
    admin.fullName = fullName;
    admin.role = QStringLiteral("Principal");
    admin.active = true;

    // One pass over the template: a school name holding "%2" must stay as typed.
    if (!AuditTrail(m_db, username)
             .append(QStringLiteral("SCHOOL_REGISTERED"),
                     QStringLiteral("Registered '%1' under curriculum [%2] by %3")
                         .arg(profile.schoolName.trimmed(), curricula.join(QStringLiteral(", ")), username),
                     error) ||
        !transaction.commit(error))
        return false;
    selectionUndo.keep();
    if (administrator) *administrator = admin;
    return true;
}

} // namespace quellora
