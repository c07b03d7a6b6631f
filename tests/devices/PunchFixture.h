/*
 * Fills the students and staff tables by plain SQL, so a punch test gets its people without going
 * through the application's own writers. Learners keep the ids the test picks, while staff ids are
 * left to the database. Both helpers report a refused insert as false, which the caller has to
 * check.
 */
#pragma once

// A small school for punch tests: learners with admission numbers and names, one member of
// staff, written straight into a fresh database.

#include "support/TestDatabase.h"

namespace quellora::test {

struct FixtureLearner {
    int id;
    const char *admission;
    const char *name;
    const char *upi;
};

// Stops at the first refused row and undoes nothing itself: if the second of three fails, the
// first stays unless the caller rolls back.
inline bool addLearners(const QSqlDatabase &db, std::initializer_list<FixtureLearner> learners) {
    for (const FixtureLearner &l : learners) {
        QSqlQuery insert(db);
        insert.prepare(
            QStringLiteral("INSERT INTO students (id, admission_no, full_name, gender, dob, nemis_upi, "
                           "grade_level, stream, pathway, boarding_status, guardian_name, guardian_phone, "
                           "guardian_email, created_at) VALUES (?, ?, ?, 'F', '2014-01-01', ?, 'Grade 4', "
                           "'East', '', 'Day', 'G', '0700', '', '2026-01-01')"));
        // Values bind by position, in the order of the question marks: id, admission_no,
        // full_name, nemis_upi.
        insert.addBindValue(l.id);
        insert.addBindValue(QString::fromUtf8(l.admission));
        insert.addBindValue(QString::fromUtf8(l.name));
        insert.addBindValue(QString::fromUtf8(l.upi));
        if (!insert.exec()) return false;
    }
    return true;
}

inline bool addStaffMember(const QSqlDatabase &db, const char *staffNo, const char *name, const char *tsc) {
    QSqlQuery insert(db);
    insert.prepare(
        QStringLiteral("INSERT INTO staff (staff_no, full_name, tsc_number, role_department, phone, email, "
                       "qualification) VALUES (?, ?, ?, 'Maths', '', '', '')"));
    insert.addBindValue(QString::fromUtf8(staffNo));
    insert.addBindValue(QString::fromUtf8(name));
    insert.addBindValue(QString::fromUtf8(tsc));
    return insert.exec();
}

} // namespace quellora::test
