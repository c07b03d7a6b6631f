/*
 * Turns a freshly entered registration form into a working school: settings, curricula, an
 * administrator's account and an audit entry, all kept in the one database. The list form of the
 * call does the work, and the single-curriculum form only wraps its id in a list and hands over.
 * Curriculum ids are cleaned once at the start, and the settings, the registry and the audit text
 * all use that same cleaned list. Demonstration rows, when they are to go, are removed before
 * anything new is written. The administrator becomes the current user once the account row is
 * stored.
 */
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/Clock.h"
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"
#include "core/security/PasswordHash.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace quellora {

namespace {

// The same id stands as a literal in Schema.cpp, as the default of several curriculum_id columns
// and in the class list's rebuild, so a change here has to be made there as well.
const QLatin1String kDefaultCurriculumId("kenyan_cbc");

// The demonstration rows a new school must not inherit, children before their parents.
// Clubs and assets hold no learner key, so nothing cascades them away; they are named too.
const QStringList &demoTables() {
    // These names are joined straight into DELETE statements, so they must stay fixed literals. A
    // new table that refers to students goes above "students", as sickbay_visits does. Tables left
    // out, such as cbc_projects and pocket_money_ledger, lose their rows only through ON DELETE
    // CASCADE, which SQLite applies when foreign keys are switched on. audit_logs and
    // school_settings are not named, so their rows stay.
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
    };
    return tables;
}

// Trimmed, without empty entries or repeats, in the caller's order; never empty.
QStringList cleanCurriculumList(const QStringList &curricula) {
    QStringList cleaned;
    for (const QString &entry : curricula) {
        const QString id = entry.trimmed();
        // The comparison respects case and comes after trimming: " kenyan_cbc ", "" and
        // "kenyan_cbc" give one entry, while "Kenyan_CBC" would be kept as a second.
        if (!id.isEmpty() && !cleaned.contains(id)) cleaned << id;
    }
    // registerSchool calls first() on this list, which Qt does not allow on an empty one.
    if (cleaned.isEmpty()) cleaned << QString(kDefaultCurriculumId);
    return cleaned;
}

} // namespace

bool DatabaseManager::registerSchool(const QString &schoolName, const QString &campusName,
                                     const QStringList &curriculumIds, const QString &principalName,
                                     const QString &adminUsername, const QString &adminPassword,
                                     const QString &phone, const QString &email, const QString &motto,
                                     const QString &address, const QString &county, bool clearDemoData,
                                     QString *error) {
    QSqlDatabase db = database();
    const QStringList curricula = cleanCurriculumList(curriculumIds);

    // This has to come before the seeding and the account below: the list holds
    // classes_and_streams, school_subjects and users, so clearing later would delete the rows just
    // made for the new school.
    if (clearDemoData) {
        // Each table on its own: one that cannot be emptied must not keep the others full.
        for (const QString &table : demoTables()) {
            QSqlQuery clear(db);
            clear.exec(QStringLiteral("DELETE FROM ") + table);
        }
        // school_settings is not among the emptied tables, and no argument of this method supplies
        // this value, so nothing further down would overwrite the old one.
        setSetting(QStringLiteral("nemis_code"), QString(QLatin1String("")));
    }

    const QString campus = campusName.trimmed();
    setSetting(QStringLiteral("school_name"), trimmedOrEmpty(schoolName));
    setSetting(QStringLiteral("campus_name"), campus.isEmpty() ? QStringLiteral("Main Campus") : campus);
    setSetting(QStringLiteral("school_motto"), trimmedOrEmpty(motto));
    setSetting(QStringLiteral("school_address"), trimmedOrEmpty(address));
    setSetting(QStringLiteral("county"), trimmedOrEmpty(county));
    setSetting(QStringLiteral("school_phone"), trimmedOrEmpty(phone));
    setSetting(QStringLiteral("school_email"), trimmedOrEmpty(email));
    setSetting(QStringLiteral("principal_name"), trimmedOrEmpty(principalName));
    // The first id is stored alone and the whole list beside it: "a" and "b" give "a" here and
    // "a,b" in curriculum_types. An id must therefore hold no comma, or the joined text would read
    // as two.
    setSetting(QStringLiteral("curriculum_type"), curricula.first());
    setSetting(QStringLiteral("curriculum_types"), curricula.join(QLatin1Char(',')));
    setSetting(QStringLiteral("school_registered"), QStringLiteral("1"));
    setSetting(QStringLiteral("setup_completed"), QStringLiteral("1"));
    setSetting(QStringLiteral("academic_year"), QString::number(Clock::currentDate().year()));

    CurriculumRegistry *registry = CurriculumRegistry::instance();
    registry->setSelectedCurricula(curricula);
    QString seedError;
    registry->seedClassesAndSubjects(curricula, &seedError);

    const QString username =
        adminUsername.trimmed().isEmpty() ? QStringLiteral("admin") : adminUsername.trimmed();
    // A blank principal's name gets a default for the account alone; the principal_name setting
    // above stays empty.
    const QString fullName =
        principalName.trimmed().isEmpty() ? QStringLiteral("School Administrator") : principalName.trimmed();
    // The password goes in exactly as typed, unlike the username, which is trimmed.
    const QString hash = formatPasswordHash(adminPassword, QByteArray(), kPasswordHashIterations);
    if (hash.isEmpty()) {
        // An account whose hash could not be made could never sign in.
        if (error) *error = QStringLiteral("The administrator's password could not be hashed.");
        return false;
    }

    QSqlQuery account(db);
    // The UNIQUE username decides between a new row and an update. An existing account keeps its
    // id and created_at, but gets the new name and password, the Principal role, and is made
    // active with its failed attempts and lock cleared. The match respects case, so "Admin" does
    // not update "admin".
    account.prepare(QStringLiteral(
        "INSERT INTO users (username, full_name, role, password_salt, password_hash, active, "
        "failed_attempts, locked_until, created_at) VALUES (?, ?, 'Principal', 'pbkdf2_v1', ?, 1, 0, '', ?) "
        "ON CONFLICT(username) DO UPDATE SET full_name = excluded.full_name, role = 'Principal', "
        "password_salt = 'pbkdf2_v1', password_hash = excluded.password_hash, active = 1, "
        "failed_attempts = 0, locked_until = ''"));
    account.addBindValue(username);
    account.addBindValue(fullName);
    account.addBindValue(hash);
    account.addBindValue(Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    if (!runStatement(account, error)) return false;

    int id = 1;
    // The id is looked up by name because SQLite's last insert id does not point at the row when
    // the statement above took its update branch.
    QSqlQuery lookup(db);
    lookup.prepare(QStringLiteral("SELECT id FROM users WHERE username = ?"));
    lookup.addBindValue(username);
    if (lookup.exec() && lookup.next()) id = lookup.value(0).toInt();

    UserRecord administrator;
    administrator.id = id;
    administrator.username = username;
    administrator.fullName = fullName;
    administrator.role = QStringLiteral("Principal");
    administrator.active = true;
    // Reached only after the account was stored: a failed hash or insert returns earlier and
    // leaves the former current user in place.
    m_currentUser = administrator;

    // One pass over the template: a school name holding "%2" must stay as typed.
    logAudit(QStringLiteral("SCHOOL_REGISTERED"),
             QStringLiteral("Registered '%1' under curriculum [%2] by %3")
                 .arg(schoolName.trimmed(), curricula.join(QStringLiteral(", ")), username));
    return true;
}

bool DatabaseManager::registerSchool(const QString &schoolName, const QString &campusName,
                                     const QString &curriculum, const QString &principalName,
                                     const QString &adminUsername, const QString &adminPassword,
                                     const QString &phone, const QString &email, const QString &motto,
                                     const QString &address, const QString &county, bool clearDemoData,
                                     QString *error) {
    const QString id = curriculum.trimmed();
    // Building a QStringList explicitly selects the list overload; passing the plain QString would
    // call this same method again without end. A blank curriculum, say "  ", becomes a list
    // holding just "kenyan_cbc".
    return registerSchool(
        schoolName, campusName, QStringList{id.isEmpty() ? QString(kDefaultCurriculumId) : id}, principalName,
        adminUsername, adminPassword, phone, email, motto, address, county, clearDemoData, error);
}

} // namespace quellora
