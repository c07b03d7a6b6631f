#pragma once

// A small staff room and the accounts that must bind to its rows, one rule of the binding a
// row: the same table holds the desktop's binding and the portal's, so the two cannot drift
// apart. Each member keeps one class of one learner, so the learners a teacher is shown name
// the row the account was bound to.

#include "core/database/DatabaseManager.h"
#include "core/learners/LearnerRecords.h"
#include "core/security/Crypto.h"
#include "core/security/PasswordHash.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>

namespace quellora::test {

struct BindingStaff {
    const char *staffNo;
    const char *fullName;
    const char *networkUsername;
    const char *grade;
    const char *stream;
    const char *learner; // the one learner of the member's class
};

inline constexpr BindingStaff kBindingStaffRoom[] = {
    {"B-1", "Grace Wanjiru Mwangi", "mwangi", "Grade 4", "East", "G4E-1"},
    {"B-2", "Peter Otieno", "potieno", "Grade 5", "West", "G5W-1"},
    {"B-3", "Peter Otieno Kamau", "pkamau", "Grade 6", "North", "G6N-1"},
    {"B-4", "John Mark", "jmark", "Grade 7", "South", "G7S-1"},
    {"B-5", "Mark Obura", "mobura", "Grade 8", "Central", "G8C-1"},
    // Short names that stand inside other people's names ("Joanne", "Alice", "Rosemary Anne"),
    // and a second Grace.
    {"B-6", "Ann", "ann", "Grade 3", "Blue", "G3B-1"},
    {"B-7", "Ali", "ali", "Grade 2", "Red", "G2R-1"},
    {"B-8", "Mary Ann", "maryann", "Grade 1", "Green", "G1G-1"},
    {"B-9", "Grace Akinyi", "gakinyi", "Grade 9", "East", "G9E-1"},
};

// The staff rows (written plainly: no login is made for them) and their learners; the error
// text, empty on success.
inline QString seedBindingStaffRoom(const QSqlDatabase &db) {
    for (const BindingStaff &member : kBindingStaffRoom) {
        QSqlQuery staff(db);
        staff.prepare(
            QStringLiteral("INSERT INTO staff (staff_no, full_name, tsc_number, role_department, phone, "
                           "email, qualification, assigned_class, network_username) VALUES (?, ?, '', "
                           "'Teaching', '', '', 'B.Ed', ?, ?)"));
        staff.addBindValue(QLatin1String(member.staffNo));
        staff.addBindValue(QLatin1String(member.fullName));
        staff.addBindValue(
            QStringLiteral("%1 (%2)").arg(QLatin1String(member.grade), QLatin1String(member.stream)));
        staff.addBindValue(QLatin1String(member.networkUsername));
        if (!staff.exec()) return staff.lastError().text();

        StudentRecord learner;
        learner.admission_no = QLatin1String(member.learner);
        learner.full_name = QStringLiteral("Learner ") + learner.admission_no;
        learner.gender = QStringLiteral("Female");
        learner.grade_level = QLatin1String(member.grade);
        learner.stream = QLatin1String(member.stream);
        learner.guardian_name = QStringLiteral("Guardian");
        learner.guardian_phone = QStringLiteral("0700000000");
        learner.status = QStringLiteral("Active");
        QString error;
        if (!DatabaseManager::instance()->saveStudent(learner, &error)) return error;
    }
    return QString();
}

// A teacher's account of that name, signing in with "unused".
inline QString addBindingAccount(const QSqlDatabase &db, const QString &username, const QString &fullName) {
    QSqlQuery insert(db);
    insert.prepare(
        QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, password_hash, "
                       "active, created_at) VALUES (?, ?, 'Teacher', 'pbkdf2_v1', ?, 1, "
                       "'2026-01-01T00:00:00')"));
    insert.addBindValue(username);
    insert.addBindValue(fullName);
    insert.addBindValue(formatPasswordHash(QStringLiteral("unused"), QByteArray(), kPbkdf2MinIterations));
    return insert.exec() ? QString() : insert.lastError().text();
}

// The rows of the table: an account (username, full name) and the staff row it binds to,
// empty for none, with the learners it is then shown.
inline void addTeacherBindingRows() {
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("staffName");
    QTest::addColumn<QStringList>("learners");
    QTest::newRow("network username before any name")
        << QStringLiteral("mwangi") << QStringLiteral("Peter Otieno")
        << QStringLiteral("Grace Wanjiru Mwangi") << QStringList{QStringLiteral("G4E-1")};
    QTest::newRow("exact name before a longer one")
        << QStringLiteral("pete") << QStringLiteral("Peter Otieno") << QStringLiteral("Peter Otieno")
        << QStringList{QStringLiteral("G5W-1")};
    QTest::newRow("staff name contains the account's")
        << QStringLiteral("kamau") << QStringLiteral("Otieno Kamau") << QStringLiteral("Peter Otieno Kamau")
        << QStringList{QStringLiteral("G6N-1")};
    QTest::newRow("account's name contains the staff name")
        << QStringLiteral("teacher") << QStringLiteral("Grace Wanjiru Mwangi (CBC Coordinator)")
        << QStringLiteral("Grace Wanjiru Mwangi") << QStringList{QStringLiteral("G4E-1")};
    QTest::newRow("two staff names in the account's: nobody")
        << QStringLiteral("coach") << QStringLiteral("John Mark Obura (Games Master)") << QString()
        << QStringList();
    QTest::newRow("a staff name as whole words in the account's")
        << QStringLiteral("deputy") << QStringLiteral("Ann Njeri (Deputy)") << QStringLiteral("Ann")
        << QStringList{QStringLiteral("G3B-1")};
    QTest::newRow("\"Ann\" inside \"Joanne\": nobody")
        << QStringLiteral("joanne") << QStringLiteral("Joanne Otieno") << QString() << QStringList();
    QTest::newRow("\"Ali\" inside \"Alice\": nobody")
        << QStringLiteral("alice") << QStringLiteral("Alice Wanjiku") << QString() << QStringList();
    QTest::newRow("\"Mary Ann\" inside \"Rosemary Anne\": nobody")
        << QStringLiteral("rosemary") << QStringLiteral("Rosemary Anne Otieno") << QString() << QStringList();
    QTest::newRow("two Graces contain \"Grace\": nobody")
        << QStringLiteral("grace") << QStringLiteral("Grace") << QString() << QStringList();
    QTest::newRow("no match: nobody")
        << QStringLiteral("ghost") << QStringLiteral("Nobody Known") << QString() << QStringList();
}

} // namespace quellora::test
