#pragma once

// Shared set-up for tests that need the real database: the application identity that
// decides the default file location, and a fresh file per test in a temporary folder.

#include "core/accounts/ActingUser.h"
#include "core/database/DatabaseManager.h"
#include "core/staff/StaffRecords.h"
#include "core/util/Clock.h"
#include "support/OtherConnection.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

namespace quellora::test {

inline void setApplicationIdentity() {
    QCoreApplication::setApplicationName(QStringLiteral("Quellora"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tavori Code Solutions"));
    QCoreApplication::setOrganizationDomain(QStringLiteral(QUELLORA_ORG_DOMAIN));
}

// Opens a new database file in its own temporary folder through the production open.
class ScratchDatabase {
public:
    ScratchDatabase() { m_ok = m_dir.isValid() && DatabaseManager::instance()->openDatabase(path()); }
    ~ScratchDatabase() { DatabaseManager::instance()->closeDatabase(); }
    bool ok() const { return m_ok; }
    QString path() const { return m_dir.filePath(QStringLiteral("school.sqlite3")); }
    QString folder() const { return m_dir.path(); }
    QSqlDatabase db() const { return DatabaseManager::instance()->database(); }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

// The demonstration school in the scratch file, as seedDemoData makes it, its administrator
// signed in. Seeded once a program (and again when the clock's date has moved) and copied for
// every later test: seeding, its accounts' password hashes above all, costs more than most
// screen tests' own work.
inline bool seedDemoSchoolCopy(const ScratchDatabase &scratch) {
    struct Seeded {
        QTemporaryDir dir;
        QDate date;
        UserRecord administrator;
    };
    static Seeded seeded;
    DatabaseManager *dbm = DatabaseManager::instance();
    const QString copy = seeded.dir.filePath(QStringLiteral("demonstration.sqlite3"));
    if (!seeded.date.isValid() || seeded.date != Clock::currentDate()) {
        dbm->seedDemoData();
        QFile::remove(copy);
        QSqlQuery vacuum(dbm->database());
        if (seeded.dir.isValid() && vacuum.prepare(QStringLiteral("VACUUM INTO ?"))) {
            vacuum.addBindValue(copy);
            seeded.date = vacuum.exec() ? Clock::currentDate() : QDate();
        }
        seeded.administrator = dbm->currentUser();
        return true;
    }
    dbm->closeDatabase();
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(scratch.path() + suffix);
    if (!QFile::copy(copy, scratch.path()) || !dbm->openDatabase(scratch.path())) return false;
    dbm->setCurrentUser(seeded.administrator);
    return true;
}

// The single value of a one-row, one-column query; an invalid QVariant on failure.
inline QVariant scalar(const QSqlDatabase &db, const QString &sql) {
    QSqlQuery query(db);
    if (query.exec(sql) && query.next()) return query.value(0);
    return {};
}

inline bool exec(const QSqlDatabase &db, const QString &sql) {
    QSqlQuery query(db);
    return query.exec(sql);
}

// The principal of a fixture school that nobody signs in to (a school is restored only with an
// active head who has a password), so its password, which no typed one matches, is no concern.
inline bool addFixtureAccount(const QSqlDatabase &db) {
    return exec(db,
                QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, password_hash, "
                               "active, failed_attempts, locked_until, created_at) VALUES ('head', 'Head "
                               "Teacher', 'Principal', 'pbkdf2_v1', 'fixture-no-password-matches', 1, 0, '', "
                               "'2026-01-01T08:00:00')"));
}

// The user as the school's accounts hold them: their account written, or given the user's role
// and switched on, and its id taken, so an operation that asks the file who is acting finds
// them as the test means. Nobody (no username) stays nobody.
inline UserRecord onTheAccounts(UserRecord user) {
    const QSqlDatabase db = DatabaseManager::instance()->database();
    if (user.username.isEmpty() || !db.isOpen()) return user;
    QSqlQuery account(db);
    account.prepare(QStringLiteral(
        "INSERT INTO users (username, full_name, role, password_salt, password_hash, active, created_at) "
        "VALUES (?, ?, ?, 'pbkdf2_v1', '', 1, '2026-01-01T08:00:00') "
        "ON CONFLICT(username) DO UPDATE SET role = excluded.role, active = 1"));
    account.addBindValue(user.username);
    account.addBindValue(user.fullName.isNull() ? QStringLiteral("") : user.fullName);
    account.addBindValue(user.role);
    if (!account.exec()) return user;
    QSqlQuery id(db);
    id.prepare(QStringLiteral("SELECT id FROM users WHERE username = ?"));
    id.addBindValue(user.username);
    if (id.exec() && id.next()) user.id = id.value(0).toInt();
    return user;
}

// Someone of this role, on no account of the file, for an operation that asks only the acting
// role; nobody (no username) for no role.
inline UserRecord userOfRole(const QString &role) {
    UserRecord user;
    if (role.isEmpty()) return user;
    user.username = QStringLiteral("acting");
    user.fullName = QStringLiteral("Acting User");
    user.role = role;
    user.active = true;
    return user;
}

// A bursar's role at the desk under no name and on no account: nobody keeps no money, and the
// entries a test's money writers make name nobody, so what they are compared with stays.
inline void bursaryUnderNoName() {
    UserRecord bursary;
    bursary.role = QStringLiteral("Bursar");
    DatabaseManager::instance()->setCurrentUser(bursary);
}

// A setting written as the school's own set-up, whoever the case has signed in: settings are a
// head's to change, and a case's set-up is no signed-in user's action.
inline bool schoolSetting(const QString &key, const QString &value) {
    DatabaseManager *dbm = DatabaseManager::instance();
    const UserRecord acting = dbm->currentUser();
    dbm->setCurrentUser(UserRecord());
    const bool written = dbm->setSetting(key, value);
    dbm->setCurrentUser(acting);
    return written;
}

// A principal signed in at the desk, on the school's accounts as "head": the head's operations
// (the staff registry, the timetable, the set-up) ask the file who is acting.
inline UserRecord signInHead() {
    UserRecord head;
    head.username = QStringLiteral("head");
    head.fullName = QStringLiteral("Head Teacher");
    head.role = QStringLiteral("Principal");
    head = onTheAccounts(head);
    DatabaseManager::instance()->setCurrentUser(head);
    return head;
}

// Makes a member's login as a head does, since only a head makes one: acting for the file's first
// active principal or administrator, or for a head put on the accounts for the purpose and taken
// off again when it holds none; the desk's sign-in is left as it was. username receives the login
// made or found.
inline bool makeLoginAsHead(const StaffRecord &member, const QString &initialPassword,
                            QString *username = nullptr) {
    DatabaseManager *dbm = DatabaseManager::instance();
    UserRecord head;
    QSqlQuery held(dbm->database());
    if (held.exec(QStringLiteral("SELECT id, username, full_name, role FROM users WHERE active <> 0 AND "
                                 "(role LIKE '%principal%' OR role LIKE '%admin%') ORDER BY id LIMIT 1")) &&
        held.next()) {
        head.id = held.value(0).toInt();
        head.username = held.value(1).toString();
        head.fullName = held.value(2).toString();
        head.role = held.value(3).toString();
        head.active = true;
    }
    const bool borrowed = head.username.isEmpty();
    if (borrowed) {
        head.username = QStringLiteral("login-maker");
        head.fullName = QStringLiteral("Login Maker");
        head.role = QStringLiteral("Principal");
        head = onTheAccounts(head);
    }
    bool made = false;
    {
        const ActingUserScope asHead(head);
        made = dbm->createUserAccount(member, initialPassword, username);
    }
    if (borrowed) {
        QSqlQuery gone(dbm->database());
        gone.prepare(QStringLiteral("DELETE FROM users WHERE username = ?"));
        gone.addBindValue(head.username);
        made = gone.exec() && made;
    }
    return made;
}

// The school's catalogue holding these subjects, active, so a mark or project filed under one
// is filed under a subject of the school. Once the catalogue holds any subject, only its own and
// the learner's curriculum's learning areas count: a test names every other subject it files.
// They are listed in the order given, after any the school already holds.
inline bool holdSchoolSubjects(const QSqlDatabase &db, const QStringList &names) {
    for (const QString &name : names) {
        QSqlQuery row(db);
        row.prepare(QStringLiteral(
            "INSERT INTO school_subjects (code, name, department, status, sort_order, created_at) SELECT ?, "
            "?, 'General', 'Active', (SELECT COALESCE(MAX(sort_order), 0) + 1 FROM school_subjects), "
            "'2026-01-01T08:00:00' WHERE NOT EXISTS (SELECT 1 FROM school_subjects WHERE name = ?)"));
        row.addBindValue(QStringLiteral("HELD-%1").arg(name.trimmed().toUpper()));
        row.addBindValue(name);
        row.addBindValue(name);
        if (!row.exec()) return false;
    }
    return true;
}

// A second mark of the sitting of mark id, with this score, filed as an earlier version filed
// them (today's writers refuse a second mark of one sitting): the id of the new row, 0 on failure.
inline int fileAgainAsAnEarlierVersionDid(const QSqlDatabase &db, int id, double score) {
    QStringList columns;
    QSqlQuery info(db);
    if (!info.exec(QStringLiteral("PRAGMA table_info(assessments)"))) return 0;
    while (info.next()) {
        const QString name = info.value(1).toString();
        if (name != QLatin1String("id") && name != QLatin1String("superseded") &&
            name != QLatin1String("score"))
            columns << name;
    }
    const QString list = columns.join(QStringLiteral(", "));
    QSqlQuery copy(db);
    copy.prepare(
        QStringLiteral("INSERT INTO assessments (%1, score) SELECT %1, ? FROM assessments WHERE id = ?")
            .arg(list));
    copy.addBindValue(score);
    copy.addBindValue(id);
    if (!copy.exec() || copy.numRowsAffected() != 1) return 0;
    return copy.lastInsertId().toInt();
}

// Each row of a statement as its columns joined by "|", in the statement's order.
inline QStringList queryRows(const QSqlDatabase &db, const QString &sql) {
    QStringList rows;
    QSqlQuery query(db);
    if (!query.exec(sql)) return {QStringLiteral("<unreadable>")};
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < query.record().count(); ++i)
            fields << query.value(i).toString();
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

// Every row of a table, every column, in id order: what "nothing changed" is compared by.
inline QStringList tableRows(const QSqlDatabase &db, const QString &table) {
    return queryRows(db, QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table));
}

// Every row of the tables, in id order, one line a row: equal dumps, equal contents.
inline QString dumpTables(const QSqlDatabase &db, const QStringList &tables) {
    QString dump;
    for (const QString &table : tables)
        dump += table + QLatin1Char('\n') + tableRows(db, table).join(QLatin1Char('\n')) + QLatin1Char('\n');
    return dump;
}

// A stored setting, or "<missing>" when the key is absent, so that an empty stored value
// and no value at all compare differently.
inline QString storedSetting(const QString &key) {
    return DatabaseManager::instance()->getSetting(key, QStringLiteral("<missing>")).value();
}

} // namespace quellora::test
