#include "core/academics/AcademicRecords.h"
#include "core/accounts/UserStore.h"
#include "core/database/DatabaseManager.h"
#include "core/database/EngineWords.h"
#include "core/learners/TeacherScopes.h"
#include "core/security/PasswordHash.h"
#include "core/staff/StaffRecords.h"
#include "core/staff/StaffStore.h"
#include "core/util/Clock.h"
#include "core/util/Money.h"
#include "support/SqliteSteps.h"
#include "support/TestDatabase.h"
#include "support/UnreadableColumn.h"

#include <QRegularExpression>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

StaffRecord member(const QString &staffNo, const QString &name, const QString &username = QString()) {
    StaffRecord r;
    r.staff_no = staffNo;
    r.full_name = name;
    r.network_username = username;
    r.role_department = u"Languages"_s;
    r.phone = u"0712000111"_s;
    r.email = u"teacher@example.org"_s;
    return r;
}

// Every login but the signed-in head's, in the order made.
QStringList logins(const QSqlDatabase &db) {
    return queryRows(db, u"SELECT username || ' ' || full_name || ' ' || role || ' ' || active FROM users "
                         "WHERE username <> 'head' ORDER BY id"_s);
}

// Every field of a member, to compare two reads whole.
QStringList fields(const StaffRecord &r) {
    return {QString::number(r.id),
            r.staff_no,
            r.full_name,
            r.tsc_number,
            r.role_department,
            r.phone,
            r.email,
            r.qualification,
            QString::number(r.tpad_score),
            QString::number(r.basic_salary.cents()),
            r.status,
            r.assigned_class,
            r.network_username,
            r.teaching_subjects};
}

// Whether the login signs in with the password; the head stays the one signed in.
bool signsIn(const QString &username, const QString &password) {
    DatabaseManager *dbm = DatabaseManager::instance();
    const UserRecord before = dbm->currentUser();
    UserRecord user;
    QString error;
    const bool in = dbm->authenticateUser(username, password, &user, &error);
    dbm->setCurrentUser(before);
    return in;
}

// Whether the login is switched on; a login the registry made has no password to sign in with.
bool active(const QString &username) {
    return scalar(DatabaseManager::instance()->database(),
                  u"SELECT active FROM users WHERE username = '%1'"_s.arg(username))
               .toInt() == 1;
}

// The scratch school open with a head signed in: the registry is a head's, as the school's
// accounts hold them.
bool openAsHead(const ScratchDatabase &scratch) {
    return scratch.ok() && signInHead().id > 0;
}

// A principal on the school's accounts, not signed in.
UserRecord principalAccount(const QString &username, const QString &fullName) {
    UserRecord head;
    head.username = username;
    head.fullName = fullName;
    head.role = u"Principal"_s;
    return onTheAccounts(head);
}

// A login written straight, with no password, as an earlier file or another desk holds it.
bool addAccount(const QSqlDatabase &db, const QString &username, const QString &fullName, const QString &role,
                const QString &createdAt) {
    return exec(db, u"INSERT INTO users (username, full_name, role, password_salt, password_hash, active, "
                    "created_at) VALUES ('%1', '%2', '%3', 'pbkdf2_v1', '', 1, '%4')"_s.arg(
                        username, fullName, role, createdAt));
}

// A registry row written straight, as a file from before rows named their logins holds it: no
// login made, the portal name as given (empty names none).
bool addPlainRow(const QSqlDatabase &db, const QString &staffNo, const QString &fullName,
                 const QString &username = QString(), const QString &assignedClass = QString()) {
    return exec(db, u"INSERT INTO staff (staff_no, full_name, tsc_number, role_department, phone, email, "
                    "qualification, assigned_class, network_username) VALUES ('%1', '%2', '', 'Languages', "
                    "'', '', 'B.Ed', '%3', '%4')"_s.arg(staffNo, fullName, assignedClass, username));
}

// The file as an earlier version left it: its persons' logins not gathered yet.
bool asAnEarlierVersionLeftIt(const QSqlDatabase &db) {
    return exec(db, u"DELETE FROM school_settings WHERE key = 'persons_logins_gathered'"_s);
}

// Every field of every member of a list, in its order.
QList<QStringList> fieldsOf(const QList<StaffRecord> &records) {
    QList<QStringList> all;
    for (const StaffRecord &r : records)
        all << fields(r);
    return all;
}

} // namespace

class StaffRegistryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setApplicationIdentity();
        Clock::pin(QDateTime(QDate(2026, 3, 2), QTime(10, 15, 0)));
    }
    void cleanupTestCase() { Clock::unpin(); }
    void cleanup() { DatabaseManager::instance()->setCurrentUser(UserRecord()); }

    // The login name: the typed one in lower case, else the name's last word, else the staff
    // number; stored in the registry and made into a Teacher login that has no password: the
    // default staff password signs nobody in.
    void loginNames_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("staffNo");
        QTest::addColumn<QString>("login");
        QTest::newRow("last word of a padded name")
            << u""_s << u"  Grace   Achieng  Otieno "_s << u"TSC-1"_s << u"otieno"_s;
        QTest::newRow("typed with capitals")
            << u"  GOtieno "_s << u"Grace Otieno"_s << u"TSC-1"_s << u"gotieno"_s;
        QTest::newRow("no name at all") << QString() << u"   "_s << u"TSC-9A"_s << u"tsc-9a"_s;
        // Words part at any blank, and what a name holds that a login may not is left out.
        QTest::newRow("a no-break space between words")
            << QString() << u"Grace\u00A0Achieng"_s << u"TSC-2"_s << u"achieng"_s;
        QTest::newRow("a tab between words")
            << QString() << u"Grace\tAchieng"_s << u"TSC-2"_s << u"achieng"_s;
        QTest::newRow("a modifier letter as the apostrophe")
            << QString() << u"Peter Ng\u02BCang\u02BCa"_s << u"TSC-3"_s << u"nganga"_s;
        QTest::newRow("a zero-width joiner in the name")
            << QString() << u"Peter Ka\u200Dmau"_s << u"TSC-3"_s << u"kamau"_s;
        QTest::newRow("an apostrophe") << QString() << u"Sean O'Brien"_s << u"TSC-4"_s << u"o'brien"_s;
        QTest::newRow("a Kikuyu tilde")
            << QString() << u"Mary Wanjir\u0169"_s << u"TSC-5"_s << u"wanjir\u0169"_s;
        QTest::newRow("accented Latin") << QString() << u"Zoé Müller"_s << u"TSC-6"_s << u"müller"_s;
    }
    void loginNames() {
        QFETCH(QString, username);
        QFETCH(QString, fullName);
        QFETCH(QString, staffNo);
        QFETCH(QString, login);
        ScratchDatabase scratch;
        QVERIFY(openAsHead(scratch));
        DatabaseManager *dbm = DatabaseManager::instance();
        int id = 0;
        QVERIFY(dbm->saveStaff(member(staffNo, fullName, username), nullptr, &id));
        QVERIFY(id > 0);
        QCOMPARE(dbm->fetchStaff(QString()).value().value(0).network_username, login);
        // Quoted for the statement: "o'brien" holds a quote.
        const QString quoted = QString(login).replace(u"'"_s, u"''"_s);
        QCOMPARE(
            scalar(scratch.db(), u"SELECT role FROM users WHERE username = '%1'"_s.arg(quoted)).toString(),
            u"Teacher"_s);
        QCOMPARE(scalar(scratch.db(), u"SELECT password_hash FROM users WHERE username = '%1'"_s.arg(quoted))
                     .toString(),
                 QString());
        QVERIFY(!signsIn(login, u"plimbow804"_s));
    }

    // A login is found by its name through the indexes kept for it, not by reading every account
    // and every staff row: a member saved takes the same steps whether the school holds a few
    // logins or hundreds, a name beyond ASCII among them; the look-up still finds a login typed
    // in another case, or beyond ASCII in another case.
    void loginLookUpsReadNoWholeTable() {
        ScratchDatabase scratch;
        QVERIFY(openAsHead(scratch));
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->saveStaff(member(u"S-1"_s, u"Wanjirũ Achieng"_s, u"Wanjirũ"_s)));
        SqliteSteps steps(scratch.db());
        QVERIFY(steps.ok());
        const auto stepsOfSaving = [&](const QString &staffNo) {
            steps.take();
            const bool saved = dbm->saveStaff(member(staffNo, u"Teacher "_s + staffNo, QString()));
            return saved ? steps.take() : -1;
        };
        const int few = stepsOfSaving(u"S-2"_s);
        QVERIFY(few > 0);
        QVERIFY(
            exec(scratch.db(),
                 u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) INSERT "
                 "INTO users (username, full_name, role, password_salt, password_hash, active, created_at) "
                 "SELECT 'login' || i, 'Member ' || i, 'Teacher', 'pbkdf2_v1', '', 1, '2026-01-01T08:00:00' "
                 "FROM n"_s));
        QVERIFY(exec(scratch.db(),
                     u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) INSERT "
                     "INTO staff (staff_no, full_name, tsc_number, role_department, phone, email, "
                     "qualification, network_username) SELECT 'M-' || i, 'Member ' || i, '', '', '', '', "
                     "'B.Ed', 'login' || i FROM n"_s));
        const int many = stepsOfSaving(u"S-3"_s);
        QVERIFY2(many - few < 100,
                 qPrintable(u"%1 steps among a few logins, %2 among 400"_s.arg(few).arg(many)));

        UserStore accounts(scratch.db(), dbm->currentUser());
        for (const QString &typed : {u"LOGIN217"_s, u" Login217 "_s})
            QCOMPARE(accounts.findAccount(typed).value().value_or(UserRecord()).username, u"login217"_s);
        QCOMPARE(accounts.findAccount(u"WANJIRŨ"_s).value().value_or(UserRecord()).username, u"wanjirũ"_s);
    }

    // Status and qualification defaults, on insert and on update.
    void defaultsOnInsertAndUpdate() {
        ScratchDatabase scratch;
        QVERIFY(openAsHead(scratch));
        DatabaseManager *dbm = DatabaseManager::instance();
        StaffRecord r = member(u"S1"_s, u"Amina Wanjiru"_s);
        r.basic_salary = Money::fromCents(4500050);
        QVERIFY(dbm->saveStaff(r, nullptr, &r.id));
        StaffRecord stored = dbm->fetchStaff(QString()).value().value(0);
        QCOMPARE(stored.status, u"Active"_s);
        QCOMPARE(stored.qualification, u"B.Ed"_s);
        QCOMPARE(stored.basic_salary, Money::fromCents(4500050));
        stored.status.clear();
        stored.qualification = u"  "_s;
        int sameId = 0;
        QVERIFY(dbm->saveStaff(stored, nullptr, &sameId));
        QCOMPARE(sameId, r.id);
        stored = dbm->fetchStaff(QString()).value().value(0);
        QCOMPARE(stored.status, u""_s);
        QCOMPARE(stored.qualification, u"B.Ed"_s);
    }

    // One login per member: saving again makes none, a changed user name renames the member's
    // login (its password kept) rather than leave it signing in for no row; a derived name that
    // is someone else's login gets a number, and the registry keeps the name the member really
    // signs in with.
    void oneLoginPerMember() {
        ScratchDatabase scratch;
        QVERIFY(openAsHead(scratch));
        DatabaseManager *dbm = DatabaseManager::instance();
        StaffRecord grace = member(u"S1"_s, u"Grace Otieno"_s);
        QVERIFY(dbm->saveStaff(grace, nullptr, &grace.id));
        QVERIFY(dbm->saveStaff(grace));
        QCOMPARE(logins(scratch.db()), QStringList{u"otieno Grace Otieno Teacher 1"_s});

        StaffRecord peter = member(u"S2"_s, u"Peter Otieno"_s);
        QVERIFY(dbm->saveStaff(peter, nullptr, &peter.id));
        QCOMPARE(logins(scratch.db()),
                 (QStringList{u"otieno Grace Otieno Teacher 1"_s, u"otieno2 Peter Otieno Teacher 1"_s}));
        QCOMPARE(scalar(scratch.db(), u"SELECT network_username FROM staff WHERE id = %1"_s.arg(peter.id))
                     .toString(),
                 u"otieno2"_s);
        peter = dbm->fetchStaff(u"Peter"_s).value().value(0);
        QVERIFY(dbm->saveStaff(peter));
        QCOMPARE(logins(scratch.db()).size(), 2);

        QVERIFY(dbm->setUserPassword(u"otieno"_s, u"Mwanzo#2026"_s, nullptr));
        grace.network_username = u"gotieno"_s;
        StaffLoginSaved saved;
        QVERIFY(dbm->saveStaff(grace, nullptr, nullptr, &saved));
        QCOMPARE(saved.username, u"gotieno"_s);
        QCOMPARE(saved.renamedFrom, u"otieno"_s);
        QCOMPARE(logins(scratch.db()),
                 (QStringList{u"gotieno Grace Otieno Teacher 1"_s, u"otieno2 Peter Otieno Teacher 1"_s}));
        QVERIFY(dbm->verifyDeskUser(u"gotieno"_s, u"Mwanzo#2026"_s));
        QCOMPARE(queryRows(scratch.db(), u"SELECT action, details FROM audit_logs WHERE action = "
                                         "'USER_RENAMED'"_s),
                 QStringList{u"USER_RENAMED|Renamed user account otieno to gotieno with the staff record of "
                             "Grace Otieno (S1)"_s});
    }

    // Correcting a member's name keeps the login their row names, password and all: no second
    // login is made, the account's full name follows the row, and removing the member switches
    // that login off so it signs in nowhere. An edit that leaves the portal name empty keeps it
    // too.
    // A member's homeroom and the class's class teacher are one fact: choosing "None" takes her off
    // the class, and her scope no longer reaches its learners; a class given to a colleague, or
    // left without a class teacher from the class form, is no longer her homeroom either.
    void homeroomAndClassTeacherAreOneFact() {
        ScratchDatabase scratch;
        QVERIFY(openAsHead(scratch));
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(exec(scratch.db(),
                     u"INSERT INTO classes_and_streams (curriculum_id, grade_level, stream_name, "
                     "academic_year, created_at) VALUES ('kenyan_cbc', 'Grade 5', 'Blue', '2026', "
                     "'2026-01-01'), ('kenyan_cbc', 'Grade 6', 'Red', '2026', '2026-01-01')"_s));
        const auto classTeachers = [&scratch] {
            return queryRows(scratch.db(),
                             u"SELECT grade_level || ' ' || stream_name || ' ' || class_teacher_id || "
                             "' ' || class_teacher_name FROM classes_and_streams ORDER BY id"_s);
        };
        const auto homerooms = [&scratch] {
            return queryRows(scratch.db(),
                             u"SELECT full_name || ': ' || assigned_class FROM staff ORDER BY id"_s);
        };
        const auto reach = [](const QString &username) {
            UserRecord user;
            user.username = username;
            user.role = u"Teacher"_s;
            const Fetched<TeacherScope> scope =
                TeacherScopeResolver(DatabaseManager::instance()->database()).resolve(onTheAccounts(user));
            return scope.ok() ? scope.value().grade_level + u"|"_s + scope.value().stream : u"unread"_s;
        };
        StaffRecord grace = member(u"S1"_s, u"Grace Wanjiru"_s, u"grace"_s);
        grace.assigned_class = u"Grade 5 (Blue)"_s;
        QString error;
        QVERIFY2(dbm->saveStaff(grace, &error, &grace.id), qPrintable(error));
        QCOMPARE(classTeachers(),
                 (QStringList{u"Grade 5 Blue %1 Grace Wanjiru"_s.arg(grace.id), u"Grade 6 Red 0 "_s}));
        QCOMPARE(reach(u"grace"_s), u"Grade 5|Blue"_s);

        grace.assigned_class.clear();
        QVERIFY2(dbm->saveStaff(grace, &error), qPrintable(error));
        QCOMPARE(classTeachers(), (QStringList{u"Grade 5 Blue 0 "_s, u"Grade 6 Red 0 "_s}));
        QCOMPARE(homerooms(), QStringList{u"Grace Wanjiru: "_s});
        QCOMPARE(reach(u"grace"_s), u"|"_s);
        // Each change of the class list is in the trail with the save that made it.
        QCOMPARE(queryRows(scratch.db(), u"SELECT details FROM audit_logs WHERE action = 'CLASS_TEACHER_SET' "
                                         "ORDER BY id"_s),
                 (QStringList{u"Grace Wanjiru is class teacher of Grade 5 (Blue)"_s,
                              u"Grace Wanjiru is class teacher of no class"_s}));

        // A colleague given her class takes it from her row too.
        grace.assigned_class = u"Grade 5 (Blue)"_s;
        QVERIFY2(dbm->saveStaff(grace, &error), qPrintable(error));
        StaffRecord ann = member(u"S2"_s, u"Ann Mutua"_s, u"ann"_s);
        ann.assigned_class = u"Grade 5 (Blue)"_s;
        QVERIFY2(dbm->saveStaff(ann, &error, &ann.id), qPrintable(error));
        QCOMPARE(classTeachers(),
                 (QStringList{u"Grade 5 Blue %1 Ann Mutua"_s.arg(ann.id), u"Grade 6 Red 0 "_s}));
        QCOMPARE(homerooms(), (QStringList{u"Grace Wanjiru: "_s, u"Ann Mutua: Grade 5 (Blue)"_s}));
        QCOMPARE(reach(u"grace"_s), u"|"_s);

        // The class form leaving the class without a class teacher clears her homeroom.
        ClassStreamRecord blue = dbm->fetchClassStreams(QString(), QString()).value().value(0);
        QCOMPARE(blue.stream_name, u"Blue"_s);
        blue.class_teacher_id = 0;
        blue.class_teacher_name.clear();
        QVERIFY2(dbm->saveClassStream(blue, &error), qPrintable(error));
        QCOMPARE(homerooms(), (QStringList{u"Grace Wanjiru: "_s, u"Ann Mutua: "_s}));
        QCOMPARE(reach(u"ann"_s), u"|"_s);
    }

    void renameKeepsTheLogin_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("the login as the form shows it") << u"ochieng"_s;
        QTest::newRow("the portal name cleared") << QString();
    }
    void renameKeepsTheLogin() {
        QFETCH(QString, typed);
        ScratchDatabase scratch;
        QVERIFY(openAsHead(scratch));
        DatabaseManager *dbm = DatabaseManager::instance();
        StaffRecord peter = member(u"S1"_s, u"Peter Otieno Ochieng"_s);
        peter.assigned_class = u"Grade 7 (North)"_s;
        QVERIFY(dbm->saveStaff(peter, nullptr, &peter.id));
        QVERIFY(dbm->setUserPassword(u"ochieng"_s, u"Mwanzo#2026"_s, nullptr));

        peter.full_name = u"Peter Otieno Ochieng-Wekesa"_s;
        peter.network_username = typed;
        StaffLoginSaved saved;
        QString error;
        QVERIFY2(dbm->saveStaff(peter, &error, nullptr, &saved), qPrintable(error));
        QCOMPARE(saved.username, u"ochieng"_s);
        QVERIFY(saved.existed);
        QCOMPARE(logins(scratch.db()),
                 QStringList{u"ochieng Peter Otieno Ochieng-Wekesa (Grade 7 (North)) Teacher 1"_s});
        QCOMPARE(dbm->fetchStaff(QString()).value().value(0).network_username, u"ochieng"_s);
        QVERIFY(dbm->verifyDeskUser(u"ochieng"_s, u"Mwanzo#2026"_s));

        QVERIFY2(dbm->staff().deleteStaff(peter.id, &error), qPrintable(error));
        QCOMPARE(logins(scratch.db()),
                 QStringList{u"ochieng Peter Otieno Ochieng-Wekesa (Grade 7 (North)) Teacher 0"_s});
        QVERIFY(!dbm->verifyDeskUser(u"ochieng"_s, u"Mwanzo#2026"_s));
    }

    // A new row never takes a login another row names or another person holds: a namesake saved
    // with no portal name gets a numbered login of their own, a colleague's login typed is
    // refused with a sentence and nothing is stored, and so is an account no row names, the
    // acting head's own included: a colleague's new row is not the head's. Removing the namesake
    // switches off only the namesake's login.
    void newRowNeverTakesAnotherPersonsLogin_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("login"); // empty: refused
        QTest::addColumn<QString>("refusal");
        QTest::newRow("a namesake, no portal name") << QString() << u"kamau2"_s << QString();
        QTest::newRow("a colleague's login typed")
            << u" Kamau "_s << QString()
            << u"The portal username \"kamau\" is already the login of Peter Kamau (Staff No: S1). Type "
               u"another "
               "portal username, or leave it empty to make one from the name."_s;
        QTest::newRow("another person's account typed")
            << u"bursar"_s << QString()
            << u"The portal username \"bursar\" already belongs to another user account. Type another portal "
               "username, or leave it empty to make one from the name."_s;
        QTest::newRow("the acting head's own login on a colleague's row")
            << u"head"_s << QString()
            << u"The portal username \"head\" already belongs to another user account. Type another portal "
               "username, or leave it empty to make one from the name."_s;
    }
    void newRowNeverTakesAnotherPersonsLogin() {
        QFETCH(QString, typed);
        QFETCH(QString, login);
        QFETCH(QString, refusal);
        ScratchDatabase scratch;
        QVERIFY(openAsHead(scratch));
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(
            addAccount(scratch.db(), u"bursar"_s, u"Peter Kamau"_s, u"Bursar"_s, u"2026-01-01T08:00:00"_s));
        StaffRecord first = member(u"S1"_s, u"Peter Kamau"_s);
        QVERIFY(dbm->saveStaff(first, nullptr, &first.id));
        QVERIFY(dbm->setUserPassword(u"kamau"_s, u"Mwanzo#2026"_s, nullptr));
        const QStringList staffBefore = queryRows(scratch.db(), u"SELECT * FROM staff"_s);
        const QString accountsBefore = dumpTables(scratch.db(), {u"users"_s});

        StaffRecord second = member(u"S2"_s, u"Peter Kamau"_s, typed);
        StaffLoginSaved saved;
        QString error;
        const bool stored = dbm->saveStaff(second, &error, &second.id, &saved);
        if (login.isEmpty()) {
            QVERIFY(!stored);
            QCOMPARE(error, refusal);
            QCOMPARE(queryRows(scratch.db(), u"SELECT * FROM staff"_s), staffBefore);
            QCOMPARE(dumpTables(scratch.db(), {u"users"_s}), accountsBefore);
            return;
        }
        QVERIFY2(stored, qPrintable(error));
        QCOMPARE(saved.username, login);
        QVERIFY(!saved.existed);
        QCOMPARE(dbm->fetchStaff(u"S2"_s).value().value(0).network_username, login);
        QVERIFY2(dbm->staff().deleteStaff(second.id, &error), qPrintable(error));
        QCOMPARE(logins(scratch.db()),
                 (QStringList{u"bursar Peter Kamau Bursar 1"_s, u"kamau Peter Kamau Teacher 1"_s,
                              u"kamau2 Peter Kamau Teacher 0"_s}));
        QVERIFY(dbm->verifyDeskUser(u"kamau"_s, u"Mwanzo#2026"_s));
    }

    // A head's account is taken only by the head's own row: the row the binding of accounts to
    // staff rows gives it (the same that tells a teacher's classes), saved by that head. Typed on
    // a colleague's row, stored or new, in any case, it is refused like any other person's login
    // and nothing changes; the colleague's own login stays theirs, and after the colleague is
    // removed it signs in nowhere.
    void headsLoginOnlyOnTheHeadsOwnRow_data() {
        QTest::addColumn<QString>("rowName");
        QTest::addColumn<bool>("colleagueStored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a colleague's stored row") << u"Peter Ochieng"_s << true << u"head"_s << false;
        QTest::newRow("a colleague's stored row, in capitals")
            << u"Peter Ochieng"_s << true << u" HEAD "_s << false;
        QTest::newRow("a colleague's new row") << u"Peter Ochieng"_s << false << u"head"_s << false;
        QTest::newRow("the head's own new row") << u"Head Teacher"_s << false << u"Head"_s << true;
    }
    void headsLoginOnlyOnTheHeadsOwnRow() {
        QFETCH(QString, rowName);
        QFETCH(bool, colleagueStored);
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        ScratchDatabase scratch;
        QVERIFY(openAsHead(scratch));
        DatabaseManager *dbm = DatabaseManager::instance();
        StaffRecord row = member(u"S2"_s, rowName);
        if (colleagueStored) {
            QVERIFY(dbm->saveStaff(row, nullptr, &row.id));
            QVERIFY(dbm->setUserPassword(u"ochieng"_s, u"Mwanzo#2026"_s, nullptr));
        }
        const QString before = dumpTables(scratch.db(), {u"staff"_s, u"users"_s});

        row.network_username = typed;
        StaffLoginSaved saved;
        QString error;
        const bool stored = dbm->saveStaff(row, &error, &row.id, &saved);

        if (taken) {
            QVERIFY2(stored, qPrintable(error));
            QCOMPARE(saved.username, u"head"_s);
            QVERIFY(saved.existed);
            QCOMPARE(dbm->fetchStaff(u"S2"_s).value().value(0).network_username, u"head"_s);
            QCOMPARE(scalar(scratch.db(), u"SELECT COUNT(*) FROM users"_s).toInt(), 1);
            return;
        }
        QVERIFY(!stored);
        QCOMPARE(error, u"The portal username \"head\" already belongs to another user account. Type another "
                        "portal username, or leave it empty to make one from the name."_s);
        QCOMPARE(dumpTables(scratch.db(), {u"staff"_s, u"users"_s}), before);
        if (!colleagueStored) return;
        QVERIFY2(dbm->staff().deleteStaff(row.id, &error), qPrintable(error));
        QVERIFY(!active(u"ochieng"_s));
        QVERIFY(!dbm->verifyDeskUser(u"ochieng"_s, u"Mwanzo#2026"_s));
        QCOMPARE(scalar(scratch.db(), u"SELECT role || ' ' || active FROM users WHERE username = 'head'"_s)
                     .toString(),
                 u"Principal 1"_s);
    }

    // A head registered with capitals ("AOtieno") who adds their own staff row typed as they sign
    // in keeps one account, bound to that row as it is stored: names are compared without regard
    // to case wherever an account is found. Leaving the registry keeps the head's account.
    void headRegisteredWithCapitalsKeepsOneAccount_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("typed as registered") << u"AOtieno"_s;
        QTest::newRow("typed in lower case") << u"aotieno"_s;
    }
    void headRegisteredWithCapitalsKeepsOneAccount() {
        QFETCH(QString, typed);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QString error;
        QVERIFY2(dbm->registerSchool(u"Mwangaza Academy"_s, u"Main Campus"_s, QStringList{u"kenyan_cbc"_s},
                                     u"Agnes Otieno"_s, u"AOtieno"_s, u"Mwanzo#2026"_s, QString(), QString(),
                                     QString(), QString(), QString(), true, &error),
                 qPrintable(error));
        StaffRecord agnes = member(u"S1"_s, u"Agnes Otieno"_s, typed);
        StaffLoginSaved saved;
        QVERIFY2(dbm->saveStaff(agnes, &error, &agnes.id, &saved), qPrintable(error));
        QCOMPARE(saved.username, u"AOtieno"_s);
        QVERIFY(saved.existed);
        QCOMPARE(queryRows(scratch.db(), u"SELECT username, role FROM users"_s),
                 QStringList{u"AOtieno|Principal"_s});
        QCOMPARE(dbm->fetchStaff(QString()).value().value(0).network_username, u"AOtieno"_s);
        // The desk and the portal find the head's row by the one binding.
        QCOMPARE(TeacherScopeResolver(scratch.db()).boundStaffId(dbm->currentUser()).value(), agnes.id);
        const Fetched<StaffLoginFate> fate = dbm->accounts().staffLoginFate(agnes);
        QVERIFY2(fate.ok(), qPrintable(fate.why()));
        QCOMPARE(fate.value().keptAsHeads, QStringList{u"AOtieno"_s});
        QVERIFY2(dbm->staff().deleteStaff(agnes.id, &error), qPrintable(error));
        QVERIFY(dbm->verifyDeskUser(u"AOtieno"_s, u"Mwanzo#2026"_s));
    }

    // A head's own row given a new portal name makes no new name of the head's login: renamed, the
    // principal could no longer sign in under the name they know, nor anyone else manage the
    // school. The head keeps signing in as before.
    void headsOwnRowRenamesNoHeadsLogin() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const UserRecord jane = principalAccount(u"principal"_s, u"Jane Achieng"_s);
        dbm->setCurrentUser(jane);
        QVERIFY(exec(scratch.db(),
                     u"UPDATE users SET password_hash = '%1' WHERE username = 'principal'"_s.arg(
                         formatPasswordHash(u"Mwanzo#2026"_s, QByteArray(), kPasswordHashIterations))));
        StaffRecord own = member(u"S1"_s, u"Jane Achieng"_s, u"principal"_s);
        QString error;
        QVERIFY2(dbm->saveStaff(own, &error, &own.id), qPrintable(error));

        own.network_username = u"jachieng"_s;
        StaffLoginSaved saved;
        QVERIFY2(dbm->saveStaff(own, &error, nullptr, &saved), qPrintable(error));
        QVERIFY(saved.renamedFrom.isEmpty());
        QCOMPARE(scalar(scratch.db(), u"SELECT role || ' ' || active FROM users WHERE id = %1"_s.arg(jane.id))
                     .toString(),
                 u"Principal 1"_s);
        QCOMPARE(scalar(scratch.db(), u"SELECT username FROM users WHERE id = %1"_s.arg(jane.id)).toString(),
                 u"principal"_s);
        QVERIFY(dbm->verifyDeskUser(u"principal"_s, u"Mwanzo#2026"_s));
        QCOMPARE(
            scalar(scratch.db(), u"SELECT COUNT(*) FROM audit_logs WHERE action = 'USER_RENAMED'"_s).toInt(),
            0);
    }

    // A teacher whose name gives a login a head holds (a principal on no staff row) gets the
    // name with a digit: the head's account is another person's, whoever saves the row and
    // whatever the names say.
    void derivedLoginHeldByAHeadGetsADigit_data() {
        QTest::addColumn<QString>("teacher");
        QTest::addColumn<bool>("savedByThatHead");
        QTest::newRow("saved by the head holding the name") << u"Peter Kamau"_s << true;
        QTest::newRow("saved by another head") << u"Peter Kamau"_s << false;
        QTest::newRow("the head's namesake, saved by that head") << u"Jane Kamau"_s << true;
    }
    void derivedLoginHeldByAHeadGetsADigit() {
        QFETCH(QString, teacher);
        QFETCH(bool, savedByThatHead);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const UserRecord otherHead = signInHead();
        const UserRecord kamau = principalAccount(u"kamau"_s, u"Jane Kamau"_s);
        dbm->setCurrentUser(savedByThatHead ? kamau : otherHead);
        const QString headBefore =
            queryRows(scratch.db(), u"SELECT * FROM users WHERE username = 'kamau'"_s).join(u'\n');

        StaffRecord row = member(u"S1"_s, teacher);
        StaffLoginSaved saved;
        QString error;
        QVERIFY2(dbm->saveStaff(row, &error, &row.id, &saved), qPrintable(error));
        QCOMPARE(saved.username, u"kamau2"_s);
        QVERIFY(!saved.existed);
        QCOMPARE(dbm->fetchStaff(QString()).value().value(0).network_username, u"kamau2"_s);
        QCOMPARE(queryRows(scratch.db(), u"SELECT * FROM users WHERE username = 'kamau'"_s).join(u'\n'),
                 headBefore);
        QCOMPARE(logins(scratch.db()),
                 (QStringList{u"kamau Jane Kamau Principal 1"_s, u"kamau2 %1 Teacher 1"_s.arg(teacher)}));
    }

    // A row of a file from before rows named their logins stands for the account the binding of
    // accounts to staff rows gives it: every road that settles or ends a row's login (a save with
    // the name left empty or the member's own username typed, the timetable, a removal, a
    // departure) reaches that login, and none makes a second one for the member.
    void unnamedRowsKeepTheirLoginOnEveryRoad_data() {
        QTest::addColumn<QString>("road");
        QTest::newRow("saved, portal name empty") << u"save"_s;
        QTest::newRow("saved, her own username typed") << u"save Kamau"_s;
        QTest::newRow("the timetable") << u"timetable"_s;
        QTest::newRow("removed") << u"remove"_s;
        QTest::newRow("marked as left") << u"left"_s;
    }
    void unnamedRowsKeepTheirLoginOnEveryRoad() {
        QFETCH(QString, road);
        ScratchDatabase scratch;
        QVERIFY(openAsHead(scratch));
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(addAccount(scratch.db(), u"kamau"_s, u"Jane Kamau (Grade 7 (North))"_s, u"Teacher"_s,
                           u"2025-01-01T08:00:00"_s));
        QVERIFY(dbm->setUserPassword(u"kamau"_s, u"Mwanzo#2026"_s, nullptr));
        QVERIFY(addPlainRow(scratch.db(), u"S7"_s, u"Jane Kamau"_s, QString(), u"Grade 7 (North)"_s));
        StaffRecord jane = dbm->fetchStaff(u"Jane"_s).value().value(0);
        QVERIFY(jane.network_username.isEmpty());

        QString error;
        bool leaves = false;
        if (road.startsWith(u"save"_s)) {
            jane.network_username = road.section(u' ', 1);
            StaffLoginSaved saved;
            QVERIFY2(dbm->saveStaff(jane, &error, nullptr, &saved), qPrintable(error));
            QCOMPARE(saved.username, u"kamau"_s);
            QVERIFY(saved.existed);
        } else if (road == u"timetable"_s) {
            QString made;
            QVERIFY(dbm->createUserAccount(jane, dbm->defaultStaffPassword().value(), &made));
            QCOMPARE(made, u"kamau"_s);
        } else {
            leaves = true;
            QVERIFY2(road == u"left"_s ? dbm->staff().markStaffLeft(jane.id, &error)
                                       : dbm->staff().deleteStaff(jane.id, &error),
                     qPrintable(error));
        }
        QCOMPARE(scalar(scratch.db(), u"SELECT COUNT(*) FROM users"_s).toInt(), 2);
        QCOMPARE(dbm->verifyDeskUser(u"kamau"_s, u"Mwanzo#2026"_s), !leaves);
        if (!leaves) QCOMPARE(dbm->fetchStaff(u"Jane"_s).value().value(0).network_username, u"kamau"_s);
    }

    // Opening a file from before rows named their logins writes each row's login onto it: the
    // account the binding gives that row that no other row names. Where two accounts are bound
    // to a row it names the one its person uses: the one whose owner chose its password (not one
    // a head set), else the oldest. The other is no login of the row's, so nothing switches it
    // off; opening again changes nothing more.
    void openingCarriesLoginsOntoEarlierRows() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const QString earlier = u"2025-01-01T08:00:00"_s;
        QVERIFY(
            addAccount(scratch.db(), u"kamau"_s, u"Jane Kamau (Grade 7 (North))"_s, u"Teacher"_s, earlier));
        QVERIFY(addAccount(scratch.db(), u"AOtieno"_s, u"Agnes Otieno"_s, u"Principal"_s, earlier));
        QVERIFY(addAccount(scratch.db(), u"mwangi"_s, u"Paul Mwangi"_s, u"Teacher"_s, earlier));
        QVERIFY(addAccount(scratch.db(), u"pmwangi"_s, u"Paul Mwangi"_s, u"Teacher"_s, earlier));
        QVERIFY(addAccount(scratch.db(), u"ochieng"_s, u"Peter Ochieng"_s, u"Teacher"_s, earlier));
        QVERIFY(addPlainRow(scratch.db(), u"S1"_s, u"Jane Kamau"_s));
        QVERIFY(addPlainRow(scratch.db(), u"S2"_s, u"Agnes Otieno"_s));
        QVERIFY(addPlainRow(scratch.db(), u"S3"_s, u"Paul Mwangi"_s));
        QVERIFY(addPlainRow(scratch.db(), u"S4"_s, u"Peter Ochieng"_s, u"ochieng"_s));
        QVERIFY(addPlainRow(scratch.db(), u"S5"_s, u"Mary Wanjiru"_s));
        QVERIFY(addAccount(scratch.db(), u"njeri"_s, u"Ruth Njeri"_s, u"Teacher"_s, earlier));
        QVERIFY(
            addAccount(scratch.db(), u"rnjeri"_s, u"Ruth Njeri"_s, u"Teacher"_s, u"2025-06-01T08:00:00"_s));
        const QString hash = formatPasswordHash(u"Mwanzo#2026"_s, QByteArray(), kPasswordHashIterations);
        QVERIFY(exec(
            scratch.db(),
            u"UPDATE users SET password_hash = '%1', must_choose_password = 1 WHERE username = 'njeri'"_s.arg(
                hash)));
        QVERIFY(exec(scratch.db(),
                     u"UPDATE users SET password_hash = '%1' WHERE username = 'rnjeri'"_s.arg(hash)));
        QVERIFY(addPlainRow(scratch.db(), u"S6"_s, u"Ruth Njeri"_s));
        QVERIFY(asAnEarlierVersionLeftIt(scratch.db()));
        const QStringList carried{u"S1|kamau"_s,   u"S2|AOtieno"_s, u"S3|mwangi"_s,
                                  u"S4|ochieng"_s, u"S5|"_s,        u"S6|rnjeri"_s};
        const QStringList accounts{u"kamau|1"_s,   u"AOtieno|1"_s, u"mwangi|1"_s, u"pmwangi|1"_s,
                                   u"ochieng|1"_s, u"njeri|1"_s,   u"rnjeri|1"_s};
        for (int open = 0; open < 2; ++open) {
            dbm->closeDatabase();
            QVERIFY(dbm->openDatabase(scratch.path()));
            QCOMPARE(
                queryRows(scratch.db(), u"SELECT staff_no, network_username FROM staff ORDER BY staff_no"_s),
                carried);
            QCOMPARE(queryRows(scratch.db(), u"SELECT username, active FROM users ORDER BY id"_s), accounts);
            QCOMPARE(queryRows(scratch.db(), u"SELECT actor, action, details FROM audit_logs"_s),
                     QStringList());
        }
    }

    // The school's own default staff password signs a new login in no more than the built-in one.
    void loginsUseTheDefaultPasswordSetting() {
        ScratchDatabase scratch;
        QVERIFY(openAsHead(scratch));
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSecretSetting(u"default_staff_password"_s, u"Kilima-2026!"_s));
        QVERIFY(dbm->saveStaff(member(u"S1"_s, u"Amina Wanjiru"_s)));
        QVERIFY(!signsIn(u"wanjiru"_s, u"Kilima-2026!"_s));
        QVERIFY(!signsIn(u"wanjiru"_s, u"plimbow804"_s));
        QVERIFY(active(u"wanjiru"_s));
    }

    // Removing a member switches off the login their row names (they can no longer sign in), and
    // only when no other row names it: two rows of an older file that name one login keep it for
    // the one who stays. The login the member's own save made, which their row no longer names,
    // is no row's login: nothing but a row ties a login to a person, so it stays as it is.
    void removalSwitchesOffTheLogin() {
        ScratchDatabase scratch;
        QVERIFY(openAsHead(scratch));
        DatabaseManager *dbm = DatabaseManager::instance();
        StaffRecord grace = member(u"S1"_s, u"Grace Otieno"_s);
        StaffRecord peter = member(u"S2"_s, u"Peter Otieno"_s);
        QVERIFY(dbm->saveStaff(grace, nullptr, &grace.id));
        QVERIFY(dbm->saveStaff(peter, nullptr, &peter.id));
        // An older registry row that names Grace's login although it is not Peter's.
        QVERIFY(exec(scratch.db(),
                     u"UPDATE staff SET network_username = 'otieno' WHERE id = %1"_s.arg(peter.id)));
        peter = dbm->fetchStaff(u"Peter"_s).value().value(0);
        const Fetched<StaffLoginFate> fate = dbm->accounts().staffLoginFate(peter);
        QVERIFY2(fate.ok(), qPrintable(fate.why()));
        QCOMPARE(StaffStore::loginFateText(fate.value()),
                 u"The login \"otieno\" is also the login of another staff record and stays active."_s);
        QVERIFY(dbm->deleteStaff(peter.id));
        QCOMPARE(logins(scratch.db()),
                 (QStringList{u"otieno Grace Otieno Teacher 1"_s, u"otieno2 Peter Otieno Teacher 1"_s}));
        QCOMPARE(
            queryRows(scratch.db(), u"SELECT details FROM audit_logs WHERE action = 'STAFF_REMOVED'"_s),
            QStringList{u"Removed Peter Otieno (S2) from the staff registry; login otieno kept active for "
                        "another staff record"_s});
        QVERIFY(dbm->deleteStaff(grace.id));
        QCOMPARE(logins(scratch.db()),
                 (QStringList{u"otieno Grace Otieno Teacher 0"_s, u"otieno2 Peter Otieno Teacher 1"_s}));
        QVERIFY(!signsIn(u"otieno"_s, u"plimbow804"_s));
        QVERIFY(dbm->fetchStaff(QString()).value().isEmpty());
    }

    // Opening a file gathers a person's logins through the login their staff row names, never
    // by a name: an earlier version's timetable made a second Teacher login under the row's login
    // in another case beside the one the row named ("Kamau" and "kamau"). The login kept is the
    // one the row spells; where it spells neither, the one whose owner chose its password (not one
    // a head set, nor none), else the oldest. The other is switched off once, with an entry naming
    // both: its owner is told at the desk which login is theirs, the head hears of it at open, and
    // a head's enable of it stands at every later open. Removing the member then switches off the
    // login the row names, and only that.
    void personsLoginsGatherByTheRowsLogin_data() {
        QTest::addColumn<QString>("rowNames");
        QTest::addColumn<QString>("older"); // "Kamau"'s password: "own", "set" by a head, or none
        QTest::addColumn<QString>("newer"); // "kamau"'s
        QTest::addColumn<QString>("kept");
        QTest::newRow("the row spells the newer") << u"kamau"_s << u"own"_s << QString() << u"kamau"_s;
        QTest::newRow("the row spells the older") << u"Kamau"_s << QString() << u"own"_s << u"Kamau"_s;
        QTest::newRow("spelt as neither, the older set by a head")
            << u"KAMAU"_s << u"set"_s << u"own"_s << u"kamau"_s;
        QTest::newRow("spelt as neither, the older with none")
            << u"KAMAU"_s << QString() << u"own"_s << u"kamau"_s;
        QTest::newRow("spelt as neither, the older its owner's")
            << u"KAMAU"_s << u"own"_s << u"set"_s << u"Kamau"_s;
    }
    void personsLoginsGatherByTheRowsLogin() {
        QFETCH(QString, rowNames);
        QFETCH(QString, older);
        QFETCH(QString, newer);
        QFETCH(QString, kept);
        ScratchDatabase scratch;
        QVERIFY(openAsHead(scratch));
        DatabaseManager *dbm = DatabaseManager::instance();
        const QSqlDatabase db = scratch.db();
        const QString password = u"Mwanzo#2026"_s;
        const auto withPassword = [&](const QString &username, const QString &at, const QString &kind) {
            QVERIFY(addAccount(db, username, u"Jane Kamau (Grade 7 (North))"_s, u"Teacher"_s, at));
            if (!kind.isEmpty())
                QVERIFY(exec(db, u"UPDATE users SET password_hash = '%1', must_choose_password = %2 WHERE "
                                 "username = '%3'"_s
                                     .arg(formatPasswordHash(password, QByteArray(), kPasswordHashIterations))
                                     .arg(kind == u"set"_s ? 1 : 0)
                                     .arg(username)));
        };
        withPassword(u"Kamau"_s, u"2025-01-01T08:00:00"_s, older);
        withPassword(u"kamau"_s, u"2025-06-01T08:00:00"_s, newer);
        QVERIFY(addPlainRow(db, u"S1"_s, u"Jane Kamau"_s, rowNames, u"Grade 7 (North)"_s));
        QVERIFY(asAnEarlierVersionLeftIt(db));
        const QString other = kept == u"kamau"_s ? u"Kamau"_s : u"kamau"_s;
        const QString othersPassword = kept == u"kamau"_s ? older : newer;
        const auto reopen = [&] {
            dbm->closeDatabase();
            QVERIFY(dbm->openDatabase(scratch.path()));
            QVERIFY(signInHead().id > 0);
        };

        reopen();
        QVERIFY(active(kept));
        QVERIFY(!active(other));
        QCOMPARE(dbm->fetchStaff(u"Jane"_s).value().value(0).network_username, kept);
        QCOMPARE(
            queryRows(scratch.db(), u"SELECT details FROM audit_logs WHERE details LIKE '%second login%'"_s),
            QStringList{
                u"Disabled user account %1: a second login of Jane Kamau (S1), who signs in as %2"_s.arg(
                    other, kept)});
        if (!othersPassword.isEmpty()) {
            const UserRecord head = dbm->currentUser();
            QString error;
            QVERIFY(!dbm->authenticateUser(other, password, nullptr, &error));
            dbm->setCurrentUser(head);
            QCOMPARE(error, u"This login was joined to %1, which is yours: sign in as %1"_s.arg(kept));
        }
        const Fetched<QString> notice = dbm->accounts().accountsNoticeAtOpen();
        QVERIFY2(notice.ok(), qPrintable(notice.why()));
        QVERIFY2(notice.value().contains(u"\u201c%1\u201d, joined to \u201c%2\u201d"_s.arg(other, kept)),
                 qPrintable(notice.value()));

        // Switched on again by a head, it stays on.
        QString error;
        QVERIFY2(dbm->accounts().setAccountActive(other, true, &error), qPrintable(error));
        reopen();
        QVERIFY(active(other));
        QVERIFY(active(kept));

        QVERIFY2(dbm->staff().deleteStaff(dbm->fetchStaff(u"Jane"_s).value().value(0).id, &error),
                 qPrintable(error));
        QVERIFY(!active(kept));
        QVERIFY(active(other));
    }

    // Opening gathers a person's logins through the rows, and keeps the login the person uses:
    // an account of another role is another person's whatever its name's case (the bursar
    // "Kiptoo" beside the teacher "kiptoo"); a head's enable stands at every later open, also
    // while a row names no login (so the file is carried over at each open); a login still on
    // the default staff password is no password of its owner's; a login a head switched off
    // stays off and is never kept in place of the person's active one; a login two rows name in
    // two cases is neither row's to keep or switch off. Each case with a row that spells the
    // login, and with one that spells it otherwise or names none. Accounts are
    // "username|role|password|active|full name" in the order made (password: none, own, set by a
    // head, default); rows are "staff no|name|login".
    void gatheringKeepsTheLoginThePersonUses_data() {
        QTest::addColumn<QStringList>("accounts");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("enabled"); // switched on by a head after the first open
        QTest::addColumn<QStringList>("firstOpen");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("rowLogins");
        // Opening changes nothing more after the first time, and nothing a head does between.
        const auto settled = [](const char *name, const QStringList &accounts, const QStringList &rows,
                                const QStringList &after, const QStringList &rowLogins) {
            QTest::newRow(name) << accounts << rows << QString() << after << after << rowLogins;
        };
        const QStringList teacherAndBursar{u"kiptoo|Teacher|own|1|John Kiptoo"_s,
                                           u"Kiptoo|Bursar|own|1|Grace Kiptoo"_s};
        const QStringList bothOn{u"kiptoo|1"_s, u"Kiptoo|1"_s};
        settled("a bursar of the name, the row spells the teacher's", teacherAndBursar,
                {u"S1|John Kiptoo|kiptoo"_s}, bothOn, {u"S1|kiptoo"_s});
        settled("a bursar of the name, the row spells neither", teacherAndBursar,
                {u"S1|John Kiptoo|KIPTOO"_s}, bothOn, {u"S1|KIPTOO"_s});

        const QStringList twoOfJane{u"Kamau|Teacher|none|1|Jane Kamau"_s,
                                    u"kamau|Teacher|own|1|Jane Kamau"_s};
        for (const QString &named : {u"kamau"_s, QString()})
            QTest::newRow(named.isEmpty() ? "a head's enable stands, the person's row named none"
                                          : "a head's enable stands while a row names no login")
                << twoOfJane << QStringList{u"S1|Jane Kamau|"_s + named, u"S2|Peter Ouma|"_s} << u"Kamau"_s
                << QStringList{u"Kamau|0"_s, u"kamau|1"_s} << QStringList{u"Kamau|1"_s, u"kamau|1"_s}
                << QStringList{u"S1|kamau"_s, u"S2|"_s};

        settled("the older on the default password, the row spells neither",
                {u"Kamau|Teacher|default|1|Jane Kamau"_s, u"kamau|Teacher|own|1|Jane Kamau"_s},
                {u"S1|Jane Kamau|KAMAU"_s}, {u"Kamau|0"_s, u"kamau|1"_s}, {u"S1|kamau"_s});
        settled("the older on the default password, the row names none",
                {u"njeri|Teacher|default|1|Ruth Njeri"_s, u"rnjeri|Teacher|own|1|Ruth Njeri"_s},
                {u"S1|Ruth Njeri|"_s}, {u"njeri|1"_s, u"rnjeri|1"_s}, {u"S1|rnjeri"_s});

        settled("a login a head switched off, the row spells it",
                {u"kamau|Teacher|own|0|Jane Kamau"_s, u"Kamau|Teacher|own|1|Jane Kamau"_s},
                {u"S1|Jane Kamau|kamau"_s}, {u"kamau|0"_s, u"Kamau|1"_s}, {u"S1|kamau"_s});
        settled("a login a head switched off, the row names none",
                {u"kamau|Teacher|own|0|Jane Kamau"_s, u"jkamau|Teacher|none|1|Jane Kamau"_s},
                {u"S1|Jane Kamau|"_s}, {u"kamau|0"_s, u"jkamau|1"_s}, {u"S1|jkamau"_s});

        const QStringList twoTeachers{u"kiptoo|Teacher|own|1|John Kiptoo"_s,
                                      u"Kiptoo|Teacher|own|1|James Kiptoo"_s};
        settled("two teachers of one name, each row spells its own", twoTeachers,
                {u"S1|John Kiptoo|kiptoo"_s, u"S2|James Kiptoo|Kiptoo"_s}, bothOn,
                {u"S1|kiptoo"_s, u"S2|Kiptoo"_s});
        settled("two teachers of one name, a row spells neither", twoTeachers,
                {u"S1|John Kiptoo|KIPTOO"_s, u"S2|James Kiptoo|Kiptoo"_s}, bothOn,
                {u"S1|KIPTOO"_s, u"S2|Kiptoo"_s});
    }
    void gatheringKeepsTheLoginThePersonUses() {
        QFETCH(QStringList, accounts);
        QFETCH(QStringList, rows);
        QFETCH(QString, enabled);
        QFETCH(QStringList, firstOpen);
        QFETCH(QStringList, after);
        QFETCH(QStringList, rowLogins);
        ScratchDatabase scratch;
        QVERIFY(openAsHead(scratch));
        DatabaseManager *dbm = DatabaseManager::instance();
        const QSqlDatabase db = scratch.db();
        const QHash<QString, QString> passwords{
            {u"own"_s, u"Mwanzo#2026"_s}, {u"set"_s, u"Mwanzo#2026"_s}, {u"default"_s, u"plimbow804"_s}};
        for (const QString &line : accounts) {
            const QStringList a = line.split(u'|');
            QVERIFY(addAccount(db, a[0], a[4], a[1], u"2025-01-01T08:00:00"_s));
            if (passwords.contains(a[2]))
                QVERIFY(exec(db, u"UPDATE users SET password_hash = '%1', must_choose_password = %2 WHERE "
                                 "username = '%3'"_s
                                     .arg(formatPasswordHash(passwords.value(a[2]), QByteArray(),
                                                             kPasswordHashIterations))
                                     .arg(a[2] == u"set"_s ? 1 : 0)
                                     .arg(a[0])));
            QVERIFY(exec(db, u"UPDATE users SET active = %1 WHERE username = '%2'"_s.arg(a[3], a[0])));
        }
        for (const QString &line : rows) {
            const QStringList r = line.split(u'|');
            QVERIFY(addPlainRow(db, r[0], r[1], r[2]));
        }
        QVERIFY(asAnEarlierVersionLeftIt(db));
        const QString accountsNow =
            u"SELECT username, active FROM users WHERE username <> 'head' ORDER BY id"_s;
        const auto reopen = [&] {
            dbm->closeDatabase();
            QVERIFY(dbm->openDatabase(scratch.path()));
            QVERIFY(signInHead().id > 0);
        };

        reopen();
        QCOMPARE(queryRows(scratch.db(), accountsNow), firstOpen);
        if (!enabled.isEmpty()) {
            QString error;
            QVERIFY2(dbm->accounts().setAccountActive(enabled, true, &error), qPrintable(error));
        }
        for (int open = 0; open < 2; ++open) {
            reopen();
            QCOMPARE(queryRows(scratch.db(), accountsNow), after);
            QCOMPARE(queryRows(scratch.db(), u"SELECT staff_no, network_username FROM staff ORDER BY id"_s),
                     rowLogins);
        }
    }

    // No name ties an account to a person: a Bursar and a Secretary whose full names are staff
    // members' (the teacher who also keeps the books; another person of a teacher's name) stay
    // active however often the file is opened, the rows keep naming their own logins, and
    // removing the namesake's row switches off the row's login only.
    void namesakesKeepTheirLogins() {
        ScratchDatabase scratch;
        QVERIFY(openAsHead(scratch));
        DatabaseManager *dbm = DatabaseManager::instance();
        const QSqlDatabase db = scratch.db();
        StaffRecord mary = member(u"S1"_s, u"Mary Wanjiku"_s);
        StaffRecord john = member(u"S2"_s, u"John Otieno"_s);
        QVERIFY(dbm->saveStaff(mary, nullptr, &mary.id));
        QVERIFY(dbm->saveStaff(john, nullptr, &john.id));
        QVERIFY(addAccount(db, u"mwbooks"_s, u"Mary Wanjiku"_s, u"Bursar"_s, u"2025-01-01T08:00:00"_s));
        QVERIFY(addAccount(db, u"jotieno"_s, u"John Otieno"_s, u"Secretary"_s, u"2025-01-01T08:00:00"_s));
        QVERIFY(
            exec(db, u"UPDATE users SET password_hash = '%1' WHERE username IN ('mwbooks', 'jotieno')"_s.arg(
                         formatPasswordHash(u"Mwanzo#2026"_s, QByteArray(), kPasswordHashIterations))));
        const QString accounts =
            u"SELECT username || ' ' || active FROM users WHERE username <> 'head' ORDER BY id"_s;
        const QStringList everyone{u"wanjiku 1"_s, u"otieno 1"_s, u"mwbooks 1"_s, u"jotieno 1"_s};
        QVERIFY(asAnEarlierVersionLeftIt(db));
        for (int open = 0; open < 2; ++open) {
            dbm->closeDatabase();
            QVERIFY(dbm->openDatabase(scratch.path()));
            QVERIFY(signInHead().id > 0);
            QCOMPARE(queryRows(scratch.db(), accounts), everyone);
            QCOMPARE(queryRows(scratch.db(), u"SELECT network_username FROM staff ORDER BY id"_s),
                     (QStringList{u"wanjiku"_s, u"otieno"_s}));
        }
        QString error;
        QVERIFY2(dbm->staff().deleteStaff(john.id, &error), qPrintable(error));
        QCOMPARE(queryRows(scratch.db(), accounts),
                 (QStringList{u"wanjiku 1"_s, u"otieno 0"_s, u"mwbooks 1"_s, u"jotieno 1"_s}));
    }

    // A portal username that reads as another, or hides a character, is refused where the row is
    // saved, naming the character; nothing is stored. So is one made from a name written so, the
    // refusal speaking of the name.
    void lookAlikeUsernamesAreRefused_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("named");
        QTest::newRow("a Cyrillic letter among Latin ones")
            << u"k\u0430mau"_s << u"Jane Kamau"_s << u"\"\u0430\" (U+0430)"_s;
        QTest::newRow("a zero-width space") << u"ka\u200Bmau"_s << u"Jane Kamau"_s << u"(U+200B)"_s;
        QTest::newRow("a blank inside") << u"ka mau"_s << u"Jane Kamau"_s << u"(U+0020)"_s;
        QTest::newRow("made from a name with a Cyrillic letter")
            << QString() << u"Jane K\u0430mau"_s << u"\"\u0430\" (U+0430)"_s;
    }
    void lookAlikeUsernamesAreRefused() {
        QFETCH(QString, typed);
        QFETCH(QString, fullName);
        QFETCH(QString, named);
        ScratchDatabase scratch;
        QVERIFY(openAsHead(scratch));
        DatabaseManager *dbm = DatabaseManager::instance();
        QString error;
        QVERIFY(!dbm->saveStaff(member(u"S1"_s, fullName, typed), &error));
        QVERIFY2(error.contains(named) && error.contains(u"nothing was saved"_s), qPrintable(error));
        // A login made from the name is no username the clerk typed: the refusal speaks of the name.
        if (typed.isEmpty())
            QVERIFY2(error.startsWith(u"The name \"%1\""_s.arg(fullName)), qPrintable(error));
        QVERIFY(dbm->fetchStaff(QString()).value().isEmpty());
        QCOMPARE(logins(scratch.db()), QStringList());
        // Written in plain Latin letters it is saved.
        QVERIFY(dbm->saveStaff(member(u"S1"_s, u"Jane Kamau"_s, u"kamau"_s), &error));
    }

    // A login that looks like one already in use is refused where it is saved, naming that
    // login, whatever alphabet or form of letters makes it look so (Unicode's confusable
    // skeleton): typed for a new row, typed to rename a row's login, made from a member's name,
    // or made by the timetable. Ordinary names written in their own letters are saved.
    void lookAlikeLoginsAreRefusedNamingTheLogin_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("looksLike"); // empty: saved
        QTest::newRow("all Cyrillic")
            << u"new"_s << u"\u0458\u043E\u0455\u0435"_s << u"Ana Jose"_s << u"jose"_s;
        QTest::newRow("a Latin alpha") << u"new"_s << u"k\u0251mau"_s << u"Ann Kamau"_s << u"kamau"_s;
        QTest::newRow("a dotless i") << u"new"_s << u"k\u0131ptoo"_s << u"Ann Kiptoo"_s << u"kiptoo"_s;
        QTest::newRow("full-width letters")
            << u"new"_s << u"\uFF4B\uFF41\uFF4D\uFF41\uFF55"_s << u"Ann Kamau"_s << u"kamau"_s;
        QTest::newRow("a small capital") << u"new"_s << u"\u1D0Bamau"_s << u"Ann Kamau"_s << u"kamau"_s;
        QTest::newRow("mathematical bold")
            << u"new"_s << u"\U0001D424\U0001D41A\U0001D426\U0001D41A\U0001D42E"_s << u"Ann Kamau"_s
            << u"kamau"_s;
        QTest::newRow("Greek capitals")
            << u"new"_s << u"\u039A\u0399\u03A1\u03A4\u039F\u039F"_s << u"Ann Kiptoo"_s << u"kiptoo"_s;
        QTest::newRow("Cherokee letters")
            << u"new"_s << u"\u13DF\u13BB\u13AC\u13C0\u13AC"_s << u"Ann Chege"_s << u"chege"_s;
        QTest::newRow("a renamed login") << u"rename"_s << u"k\u0251mau"_s << u"Ann Otieno"_s << u"kamau"_s;
        QTest::newRow("renamed to look like its own old name")
            << u"rename"_s << u"0tieno"_s << u"Ann Otieno"_s << QString();
        QTest::newRow("made from the name") << u"new"_s << QString() << u"Ann K\u0251mau"_s << u"kamau"_s;
        QTest::newRow("made by the timetable")
            << u"timetable"_s << QString() << u"Ann K\u0251mau"_s << u"kamau"_s;
        QTest::newRow("a Kikuyu tilde") << u"new"_s << u"wanjir\u0169"_s << u"Mary Wanjiru"_s << QString();
        QTest::newRow("a modifier apostrophe in the name")
            << u"new"_s << QString() << u"Peter Ng\u02BCang\u02BCa"_s << QString();
        QTest::newRow("an apostrophe") << u"new"_s << u"o'brien"_s << u"Sean O'Brien"_s << QString();
        QTest::newRow("accented Latin") << u"new"_s << u"jos\u00E9"_s << u"Ana Jos\u00E9"_s << QString();
    }
    void lookAlikeLoginsAreRefusedNamingTheLogin() {
        QFETCH(QString, road);
        QFETCH(QString, typed);
        QFETCH(QString, fullName);
        QFETCH(QString, looksLike);
        ScratchDatabase scratch;
        QVERIFY(openAsHead(scratch));
        DatabaseManager *dbm = DatabaseManager::instance();
        int staffNo = 0;
        for (const QString &name : {u"Jane Kamau"_s, u"John Kiptoo"_s, u"Jose Jose"_s, u"Paul Chege"_s,
                                    u"Ruth Wanjiru"_s, u"Peter Nganga"_s}) {
            QString error;
            QVERIFY2(dbm->saveStaff(member(u"S%1"_s.arg(++staffNo), name), &error), qPrintable(error));
        }
        const QStringList before = logins(scratch.db());
        QCOMPARE(before.size(), 6);

        StaffRecord row = member(u"N1"_s, fullName, road == u"new"_s ? typed : QString());
        QString error;
        bool saved = false;
        if (road == u"rename"_s) {
            QVERIFY2(dbm->saveStaff(row, &error, &row.id), qPrintable(error));
            row.network_username = typed;
            saved = dbm->saveStaff(row, &error);
        } else if (road == u"timetable"_s) {
            QVERIFY(addPlainRow(scratch.db(), u"N1"_s, fullName));
            row = dbm->fetchStaff(u"N1"_s).value().value(0);
            QVERIFY(row.id > 0);
            saved = dbm->createUserAccount(row, QString());
        } else {
            saved = dbm->saveStaff(row, &error);
        }
        if (looksLike.isEmpty()) {
            QVERIFY2(saved, qPrintable(error));
            return;
        }
        QVERIFY(!saved);
        if (road != u"timetable"_s) {
            QVERIFY2(error.contains(u"looks like the login \"%1\""_s.arg(looksLike)) &&
                         error.contains(u"nothing was saved"_s),
                     qPrintable(error));
            if (typed.isEmpty()) QVERIFY2(error.contains(fullName), qPrintable(error));
        }
        QCOMPARE(logins(scratch.db()).mid(0, 6), before);
        if (road != u"rename"_s) QCOMPARE(logins(scratch.db()).size(), 6);
        if (road == u"new"_s) QVERIFY(dbm->fetchStaff(u"N1"_s).value().isEmpty());
    }

    // A row from an older file names no login; the timetable still makes one from the name.
    // Removing the member, or marking them as left, must switch that login off too, and only
    // that one.
    void removalReachesALoginTheRowDoesNotName_data() {
        QTest::addColumn<bool>("nameTaken");
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("markedLeft");
        QTest::newRow("derived name") << false << u"otieno"_s << false;
        QTest::newRow("derived name was another person's") << true << u"otieno2"_s << false;
        QTest::newRow("derived name, marked as left") << false << u"otieno"_s << true;
        QTest::newRow("another person's name, marked as left") << true << u"otieno2"_s << true;
    }
    void removalReachesALoginTheRowDoesNotName() {
        QFETCH(bool, nameTaken);
        QFETCH(QString, login);
        QFETCH(bool, markedLeft);
        ScratchDatabase scratch;
        QVERIFY(openAsHead(scratch));
        DatabaseManager *dbm = DatabaseManager::instance();
        if (nameTaken) QVERIFY(dbm->saveStaff(member(u"S2"_s, u"Peter Otieno"_s)));
        QVERIFY(addPlainRow(scratch.db(), u"S1"_s, u"Mary Otieno"_s));
        const StaffRecord mary = dbm->fetchStaff(u"Mary"_s).value().value(0);
        QVERIFY(mary.network_username.isEmpty());
        QString made;
        QVERIFY(dbm->createUserAccount(mary, u"Kilima-2026!"_s, &made));
        QCOMPARE(made, login);
        QVERIFY(signsIn(login, u"Kilima-2026!"_s));

        QVERIFY(markedLeft ? dbm->staff().markStaffLeft(mary.id) : dbm->deleteStaff(mary.id));
        QVERIFY(!signsIn(login, u"Kilima-2026!"_s));
        if (nameTaken) QVERIFY(active(u"otieno"_s));
    }

    // The login a removal reaches is the one the row names, and only that: a login renamed with
    // the row's portal name goes under its new name; a row of an older file that names another
    // person's login is given no login of its own by the timetable, and removing it leaves that
    // person's login to them.
    void removalReachesEveryLoginOfTheMember_data() {
        QTest::addColumn<bool>("renamed");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("login renamed in the registry")
            << true << QStringList{u"otieno Peter Otieno Teacher 1"_s, u"mary Mary Otieno Teacher 1"_s}
            << QStringList{u"otieno Peter Otieno Teacher 1"_s, u"mary Mary Otieno Teacher 0"_s};
        QTest::newRow("a row naming another person's login")
            << false << QStringList{u"otieno Peter Otieno Teacher 1"_s}
            << QStringList{u"otieno Peter Otieno Teacher 1"_s};
    }
    void removalReachesEveryLoginOfTheMember() {
        QFETCH(bool, renamed);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        ScratchDatabase scratch;
        QVERIFY(openAsHead(scratch));
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->saveStaff(member(u"S1"_s, u"Peter Otieno"_s)));
        StaffRecord mary;
        if (renamed) {
            mary = member(u"S2"_s, u"Mary Otieno"_s, u"motieno"_s);
            QVERIFY(dbm->saveStaff(mary, nullptr, &mary.id));
            mary.network_username = u"mary"_s;
            QVERIFY(dbm->saveStaff(mary));
        } else {
            // A row that names Peter's login, as an older file may hold: the timetable finds the
            // login the row names and makes none.
            QVERIFY(addPlainRow(scratch.db(), u"S2"_s, u"Mary Otieno"_s, u"otieno"_s));
            mary = dbm->fetchStaff(u"Mary"_s).value().value(0);
            QString made;
            QVERIFY(dbm->createUserAccount(mary, u"plimbow804"_s, &made));
            QCOMPARE(made, u"otieno"_s);
            QCOMPARE(dbm->fetchStaff(u"Mary"_s).value().value(0).network_username, u"otieno"_s);
        }
        QCOMPARE(logins(scratch.db()), before);
        QVERIFY(dbm->deleteStaff(mary.id));
        QCOMPARE(logins(scratch.db()), after);
        QVERIFY(active(u"otieno"_s));
    }

    // A principal on the payroll is also on the registry. Removing that row, or marking it as
    // left, switches off only the row's own login, never a principal's or administrator's, so
    // the school keeps its head; the box says which login goes and the entry records it.
    void headLoginsOutliveTheRegistry_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<bool>("markedLeft");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("boxSays");
        QTest::addColumn<QString>("entry");
        const QString head = u"principal Jane Achieng Principal 1"_s;
        QTest::newRow("own portal login, removed")
            << u"staff5"_s << false << QStringList{head, u"staff5 Jane Achieng Teacher 0"_s}
            << u"Their login \"staff5\" will be switched off."_s
            << u"STAFF_REMOVED|Removed Jane Achieng (S5) from the staff registry; login staff5 switched off"_s;
        QTest::newRow("own portal login, marked as left")
            << u"staff5"_s << true << QStringList{head, u"staff5 Jane Achieng Teacher 0"_s}
            << u"Their login \"staff5\" will be switched off."_s
            << u"STAFF_LEFT|Marked Jane Achieng (S5) as Inactive; payslips kept, login staff5 switched off"_s;
        QTest::newRow("the row names the principal's login, removed")
            << u"principal"_s << false << QStringList{head}
            << u"The login \"principal\" is a principal's or administrator's account and stays active."_s
            << u"STAFF_REMOVED|Removed Jane Achieng (S5) from the staff registry; head's login principal "
               u"kept "
               "active"_s;
        QTest::newRow("the row names the principal's login, marked as left")
            << u"principal"_s << true << QStringList{head}
            << u"A head leaves by making another account a principal or administrator first"_s
            << u"STAFF_LEFT|Marked Jane Achieng (S5) as Inactive; payslips kept, head's login principal kept "
               "active"_s;
    }
    void headLoginsOutliveTheRegistry() {
        QFETCH(QString, username);
        QFETCH(bool, markedLeft);
        QFETCH(QStringList, after);
        QFETCH(QString, boxSays);
        QFETCH(QString, entry);
        ScratchDatabase scratch;
        QVERIFY(openAsHead(scratch));
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(addAccount(scratch.db(), u"principal"_s, u"Jane Achieng"_s, u"Principal"_s,
                           u"2026-01-01T08:00:00"_s));
        // Jane, the principal, saves her own row: her own login is one she may name.
        UserRecord principal = dbm->currentUser();
        principal.id = scalar(scratch.db(), u"SELECT id FROM users WHERE username = 'principal'"_s).toInt();
        principal.username = u"principal"_s;
        dbm->setCurrentUser(principal);
        StaffRecord jane = member(u"S5"_s, u"Jane Achieng"_s, username);
        QVERIFY(dbm->saveStaff(jane, nullptr, &jane.id));
        jane = dbm->fetchStaff(u"Jane"_s).value().value(0);

        const Fetched<StaffLoginFate> fate = dbm->accounts().staffLoginFate(jane);
        QVERIFY2(fate.ok(), qPrintable(fate.why()));
        const QString box = StaffStore::loginFateText(fate.value());
        QString error;
        QVERIFY2(box.contains(boxSays), qPrintable(box));

        QVERIFY2(markedLeft ? dbm->staff().markStaffLeft(jane.id, &error)
                            : dbm->staff().deleteStaff(jane.id, &error),
                 qPrintable(error));
        QCOMPARE(logins(scratch.db()), after);
        QCOMPARE(queryRows(scratch.db(),
                           u"SELECT action, details FROM audit_logs WHERE action LIKE 'STAFF_%' "
                           "ORDER BY id DESC LIMIT 1"_s),
                 QStringList{entry});
    }

    // A departure whose login cannot be read is refused and says so: the member stays on the
    // registry and the login stays active, rather than the member leaving with a login that
    // still signs in.
    void departureWithAnUnreadableLoginIsRefused_data() {
        QTest::addColumn<bool>("markedLeft");
        QTest::newRow("removed") << false;
        QTest::newRow("marked as left") << true;
    }
    void departureWithAnUnreadableLoginIsRefused() {
        QFETCH(bool, markedLeft);
        ScratchDatabase scratch;
        QVERIFY(openAsHead(scratch));
        DatabaseManager *dbm = DatabaseManager::instance();
        StaffRecord mary = member(u"S2"_s, u"Mary Otieno"_s);
        QVERIFY(dbm->saveStaff(mary, nullptr, &mary.id));
        const QString before = dumpTables(scratch.db(), {u"staff"_s, u"users"_s, u"audit_logs"_s});
        QString error;
        {
            UnreadableColumn roles(scratch.db(), u"users"_s, u"role"_s, u"username = 'otieno'"_s);
            QVERIFY(roles.ok());
            QVERIFY(markedLeft ? !dbm->staff().markStaffLeft(mary.id, &error)
                               : !dbm->staff().deleteStaff(mary.id, &error));
            QVERIFY(roles.putBack());
        }
        QCOMPARE(error, UserStore::accountsUnreadText());
        QCOMPARE(dumpTables(scratch.db(), {u"staff"_s, u"users"_s, u"audit_logs"_s}), before);
        QVERIFY(active(u"otieno"_s));
    }

    // Switching a login off is the one account operation's: its entry is written with it, and
    // a refused entry leaves the member, the login and the registry as they were.
    void loginSwitchedOffWithItsEntry() {
        ScratchDatabase scratch;
        QVERIFY(openAsHead(scratch));
        DatabaseManager *dbm = DatabaseManager::instance();
        StaffRecord mary = member(u"S2"_s, u"Mary Otieno"_s);
        QVERIFY(dbm->saveStaff(mary, nullptr, &mary.id));
        QVERIFY(dbm->deleteStaff(mary.id));
        QCOMPARE(queryRows(scratch.db(), u"SELECT action, details FROM audit_logs WHERE action IN "
                                         "('USER_DISABLED', 'STAFF_REMOVED') ORDER BY id"_s),
                 (QStringList{u"USER_DISABLED|Disabled user account otieno"_s,
                              u"STAFF_REMOVED|Removed Mary Otieno (S2) from the staff registry; login otieno "
                              "switched off"_s}));

        StaffRecord peter = member(u"S3"_s, u"Peter Kamau"_s);
        QVERIFY(dbm->saveStaff(peter, nullptr, &peter.id));
        QVERIFY(exec(scratch.db(), u"CREATE TRIGGER refuse BEFORE INSERT ON audit_logs WHEN "
                                   "NEW.action = 'STAFF_REMOVED' BEGIN SELECT RAISE(ABORT, 'no'); END"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"no"_s));
        QString error;
        QVERIFY(!dbm->staff().deleteStaff(peter.id, &error));
        QCOMPARE(dbm->fetchStaff(u"Peter"_s).value().size(), 1);
        QCOMPARE(logins(scratch.db()).last(), u"kamau Peter Kamau Teacher 1"_s);
    }

    // A duplicate staff number is the database's refusal, handed back; no login is made.
    void duplicateStaffNumberIsRefused() {
        ScratchDatabase scratch;
        QVERIFY(openAsHead(scratch));
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->saveStaff(member(u"S1"_s, u"Grace Otieno"_s)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"UNIQUE"_s));
        QString error;
        QVERIFY(!dbm->saveStaff(member(u"S1"_s, u"Amina Wanjiru"_s), &error));
        QVERIFY2(error.contains(engineSentence(EngineTrouble::Clash)), qPrintable(error));
        QCOMPARE(logins(scratch.db()).size(), 1);
    }

    // The search reads names, numbers, department, class and subjects, never phone, e-mail
    // or user name; the list goes by staff number as text.
    void searchAndOrder_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("found");
        const QStringList all{u"S10"_s, u"S2"_s, u"S3"_s};
        QTest::newRow("blanks list everyone") << u"   "_s << all;
        QTest::newRow("part of a subject") << u"chem"_s << QStringList{u"S10"_s, u"S3"_s};
        QTest::newRow("class") << u"Grade 7 North"_s << QStringList{u"S2"_s};
        QTest::newRow("registration number") << u"TSC-55"_s << QStringList{u"S10"_s};
        QTest::newRow("not the phone") << u"0712"_s << QStringList{};
        QTest::newRow("not the e-mail") << u"example.org"_s << QStringList{};
        QTest::newRow("not the user name") << u"bkip"_s << QStringList{};
    }
    void searchAndOrder() {
        QFETCH(QString, search);
        QFETCH(QStringList, found);
        ScratchDatabase scratch;
        QVERIFY(openAsHead(scratch));
        // Plain rows: the search does not need logins, and they cost a key derivation each.
        QVERIFY(exec(scratch.db(),
                     u"INSERT INTO staff (staff_no, full_name, tsc_number, role_department, phone, "
                     "email, qualification, assigned_class, network_username, teaching_subjects) "
                     "VALUES ('S2', 'Brian Kiprono', 'TSC-1', 'Maths', '0712000111', "
                     "'b@example.org', 'B.Ed', 'Grade 7 North', 'bkip', 'Mathematics'), "
                     "('S10', 'Amina Wanjiru', 'TSC-55', 'Sciences', '0712000222', "
                     "'a@example.org', 'B.Ed', '', 'wanjiru', 'Chemistry, Biology'), "
                     "('S3', 'Carol Njeri', 'TSC-3', 'Sciences', '0712000333', "
                     "'c@example.org', 'B.Sc', '', 'njeri', 'Physics; Chemistry')"_s));
        QStringList numbers;
        for (const StaffRecord &r : DatabaseManager::instance()->fetchStaff(search).value())
            numbers << r.staff_no;
        QCOMPARE(numbers, found);
    }

    // The registry's list read again in place holds what a fresh read gives, whichever field
    // changed, and says whether anything did.
    void refreshInPlace_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("nothing") << QString();
        QTest::newRow("staff number") << u"staff_no = 'S4'"_s;
        QTest::newRow("name") << u"full_name = 'Carol Wambui'"_s;
        QTest::newRow("registration number") << u"tsc_number = 'TSC-9'"_s;
        QTest::newRow("department") << u"role_department = 'Humanities'"_s;
        QTest::newRow("phone") << u"phone = '0712000999'"_s;
        QTest::newRow("e-mail") << u"email = 'carol@example.org'"_s;
        QTest::newRow("qualification") << u"qualification = 'M.Ed'"_s;
        QTest::newRow("appraisal") << u"tpad_score = 91.5"_s;
        QTest::newRow("salary") << u"basic_salary = 45000.5"_s;
        QTest::newRow("status") << u"status = 'Inactive'"_s;
        QTest::newRow("class") << u"assigned_class = 'Grade 8 East'"_s;
        QTest::newRow("user name") << u"network_username = 'cwambui'"_s;
        QTest::newRow("subjects") << u"teaching_subjects = 'History'"_s;
        QTest::newRow("removed") << u"DELETE"_s;
    }
    void refreshInPlace() {
        QFETCH(QString, change);
        ScratchDatabase scratch;
        QVERIFY(openAsHead(scratch));
        QVERIFY(exec(scratch.db(),
                     u"INSERT INTO staff (staff_no, full_name, tsc_number, role_department, phone, "
                     "email, qualification, tpad_score, basic_salary, status, assigned_class, "
                     "network_username, teaching_subjects) VALUES "
                     "('S1', 'Brian Kiprono', 'TSC-1', 'Maths', '0712000111', 'b@example.org', 'B.Ed', "
                     "80, 30000, 'Active', 'Grade 7 North', 'bkip', 'Mathematics'), "
                     "('S3', 'Carol Njeri', 'TSC-3', 'Sciences', '0712000333', 'c@example.org', 'B.Sc', "
                     "85, 40000, 'Active', '', 'njeri', 'Physics')"_s));
        const StaffStore store = DatabaseManager::instance()->staff();
        QList<StaffRecord> held = store.fetchStaff(QString()).value();
        QCOMPARE(held.size(), 2);
        if (change == u"DELETE"_s)
            QVERIFY(exec(scratch.db(), u"DELETE FROM staff WHERE staff_no = 'S3'"_s));
        else if (!change.isEmpty())
            QVERIFY(exec(scratch.db(), u"UPDATE staff SET %1 WHERE staff_no = 'S3'"_s.arg(change)));
        QCOMPARE(store.refreshStaff(&held, QString()).value(), !change.isEmpty());
        const QList<StaffRecord> fresh = store.fetchStaff(QString()).value();
        QCOMPARE(fieldsOf(held), fieldsOf(fresh));
    }

    // A list held under one search and read again under another holds what a fresh read of the
    // new search gives, in its order, whether the search narrows, widens or moves.
    void refreshUnderAnotherSearch_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("narrowed") << QString() << u"Sciences"_s << QStringList{u"S10"_s, u"S3"_s};
        QTest::newRow("narrowed to the last") << u"Sciences"_s << u"Njeri"_s << QStringList{u"S3"_s};
        QTest::newRow("widened") << u"Njeri"_s << QString()
                                 << QStringList{u"S10"_s, u"S2"_s, u"S3"_s, u"S4"_s};
        QTest::newRow("moved") << u"Maths"_s << u"Sciences"_s << QStringList{u"S10"_s, u"S3"_s};
        QTest::newRow("every other") << u"Grade"_s << u"TSC"_s << QStringList{u"S10"_s, u"S2"_s, u"S3"_s};
        QTest::newRow("none") << QString() << u"nobody"_s << QStringList{};
    }
    void refreshUnderAnotherSearch() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, found);
        ScratchDatabase scratch;
        QVERIFY(openAsHead(scratch));
        QVERIFY(exec(scratch.db(),
                     u"INSERT INTO staff (staff_no, full_name, tsc_number, role_department, phone, "
                     "email, qualification, assigned_class, network_username, teaching_subjects) VALUES "
                     "('S2', 'Brian Kiprono', 'TSC-1', 'Maths', '1', 'b@example.org', 'B.Ed', 'Grade 7', "
                     "'bkip', 'Mathematics'), "
                     "('S10', 'Amina Wanjiru', 'TSC-55', 'Sciences', '2', 'a@example.org', 'B.Ed', '', "
                     "'wanjiru', 'Chemistry'), "
                     "('S3', 'Carol Njeri', 'TSC-3', 'Sciences', '3', 'c@example.org', 'B.Sc', 'Grade 8', "
                     "'njeri', 'Physics'), "
                     "('S4', 'David Mutua', '', 'Maths', '4', 'd@example.org', 'B.Ed', 'Grade 9', "
                     "'mutua', 'Mathematics')"_s));
        const StaffStore store = DatabaseManager::instance()->staff();
        QList<StaffRecord> held = store.fetchStaff(before).value();
        store.refreshStaff(&held, after).value();
        const QList<StaffRecord> fresh = store.fetchStaff(after).value();
        QStringList numbers;
        for (const StaffRecord &r : std::as_const(held))
            numbers << r.staff_no;
        QCOMPARE(numbers, found);
        QCOMPARE(fieldsOf(held), fieldsOf(fresh));
    }
};

QTEST_GUILESS_MAIN(StaffRegistryTest)
#include "tst_staff_registry.moc"
