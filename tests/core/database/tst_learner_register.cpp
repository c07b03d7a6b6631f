/*
 * Checks how DatabaseManager stores, reads, filters, locks, deletes and exports learners. Each
 * test opens its own ScratchDatabase before it calls the DatabaseManager singleton, fills it
 * through the fixture helpers or saveStudent, and then compares both the returned records and the
 * raw table rows. The balance and fee lock on a record are worked out from fee transactions,
 * settings and a stored flag, so several tests set those inputs and read the result back by more
 * than one route. The pinned clock and the signed-in user outlive a single test: the clock holds
 * for the whole run, while the user is reset after every test row.
 */
#include "AcademicFixture.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DataHelpers.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Clock.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

// Qt Test runs the private slots as tests, apart from the init and cleanup hooks and the slots
// ending in _data. A slot named X_data supplies the rows for X, which then runs once per row, so
// the two names must stay in step and the column names must match the QFETCH names.
class LearnerRegisterTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test. The pinned time is what lets saveFillsDefaultsAndAudits
    // compare the default admission date and the creation stamp with fixed text.
    void initTestCase() {
        setApplicationIdentity();
        Clock::pin(QDateTime(QDate(2026, 3, 14), QTime(9, 30, 0)));
    }
    void cleanupTestCase() { Clock::unpin(); }
    // Runs after every test row, even when a check has failed and returned early. Without it the
    // role set by reportCardRelease would still be signed in when the next row starts.
    void cleanup() { DatabaseManager::instance()->setCurrentUser(UserRecord()); }

    // Amounts in the rows are in shillings-and-cents style decimals, while balanceCents is in
    // whole cents. Where the threshold and enabled columns are empty the settings are not written,
    // so those rows also pin the defaults: the lock is on and the threshold is 5000.
    void balanceAndLock_data() {
        QTest::addColumn<QStringList>("transactions"); // "TYPE:amount"
        QTest::addColumn<QString>("threshold");        // empty: setting left unset
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<int>("storedFlag");
        QTest::addColumn<qint64>("balanceCents");
        QTest::addColumn<bool>("locked");
        // 12000 + 3000 - 9500 leaves 5500 owing, or 550000 cents, which is 500 above the default
        // threshold. Most later rows start from this list and change one thing.
        const QStringList owes5500 = {u"INVOICE:12000"_s, u"INVOICE:3000"_s, u"PAYMENT:9500"_s};
        QTest::newRow("owes above threshold") << owes5500 << ""
                                              << "" << 0 << qint64(550000) << true;
        // 5500 - 500 is exactly 5000, and the learner is locked: the comparison is "at or above",
        // not "above". The next row pays one cent more, owes 499999 cents and goes free.
        QTest::newRow("exactly at threshold") << (QStringList(owes5500) << u"PAYMENT:500"_s) << ""
                                              << "" << 0 << qint64(500000) << true;
        QTest::newRow("a cent below") << (QStringList(owes5500) << u"PAYMENT:500.01"_s) << ""
                                      << "" << 0 << qint64(499999) << false;
        QTest::newRow("credit note lowers") << (QStringList(owes5500) << u"CREDIT_NOTE:600"_s) << ""
                                            << "" << 0 << qint64(490000) << false;
        // Switching the lock off stops the balance from locking anyone, however much is owed. The
        // next row shows that it does not lift a lock stored in the student row itself, which
        // holds with no debt at all.
        QTest::newRow("lock off, large balance") << owes5500 << ""
                                                 << "0" << 0 << qint64(550000) << false;
        QTest::newRow("lock off, stored lock") << QStringList() << ""
                                               << "0" << 1 << qint64(0) << true;
        // Only a stored value of 1 counts as a lock. A test for "not zero" would lock this
        // learner.
        QTest::newRow("stored 2 is not a lock") << QStringList() << ""
                                                << "0" << 2 << qint64(0) << false;
        // A threshold of zero or less means the balance never locks. Read literally, "balance at
        // or above 0" would lock even a learner who owes nothing.
        QTest::newRow("threshold 0 never locks") << owes5500 << "0"
                                                 << "1" << 0 << qint64(550000) << false;
        QTest::newRow("negative threshold") << owes5500 << "-10"
                                            << "1" << 0 << qint64(550000) << false;
        // Text that is not a number falls back to 5000 instead of to 0, which would have turned
        // the lock off. The 5500 owing is then above it and locks.
        QTest::newRow("unreadable threshold is 5000") << owes5500 << "lots"
                                                      << "1" << 0 << qint64(550000) << true;
        QTest::newRow("nan threshold is 5000") << owes5500 << "nan"
                                               << "1" << 0 << qint64(550000) << true;
        QTest::newRow("infinite threshold is 5000") << owes5500 << "inf"
                                                    << "1" << 0 << qint64(550000) << true;
        QTest::newRow("own threshold") << owes5500 << "6000"
                                       << "1" << 0 << qint64(550000) << false;
        // A payment with no invoice gives a negative balance, so money held in credit is kept as
        // such and not cut off at zero.
        QTest::newRow("credit only") << QStringList{u"PAYMENT:3000"_s} << ""
                                     << "" << 0 << qint64(-300000) << false;
        // Three payments of 0.10 leave exactly the threshold owing; summed as binary fractions
        // they came to 4999.9999999999991 and escaped the lock.
        QTest::newRow("small payments sum to the cent")
            << QStringList{u"INVOICE:5000.30"_s, u"PAYMENT:0.10"_s, u"PAYMENT:0.10"_s, u"PAYMENT:0.10"_s}
            << ""
            << "" << 0 << qint64(500000) << true;
        // The threshold keeps its cents: 4999.99 owing meets a threshold of 4999.99 and locks.
        // Rounding the setting to 5000 would let the learner through.
        QTest::newRow("threshold with cents") << QStringList{u"INVOICE:4999.99"_s} << "4999.99"
                                              << "1" << 0 << qint64(499999) << true;
        // The setting must be the text "1" to switch the lock on. Any other stored text, here
        // "yes", leaves it off, unlike an absent setting, which leaves it on.
        QTest::newRow("enabled must be exactly 1") << owes5500 << ""
                                                   << "yes" << 0 << qint64(550000) << false;
    }

    // Builds one learner from the row's settings, flag and transactions, then asks for the balance
    // and the lock through the list read, the single read, the lock query and the report card
    // check. All four have to agree, so a change to the lock rule in one place only is caught
    // here.
    void balanceAndLock() {
        QFETCH(QStringList, transactions);
        QFETCH(QString, threshold);
        QFETCH(QString, enabled);
        QFETCH(int, storedFlag);
        QFETCH(qint64, balanceCents);
        QFETCH(bool, locked);

        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        // An empty column must skip the write altogether. Storing an empty string would test an
        // unreadable setting, not a missing one.
        if (!threshold.isEmpty()) dbm->setSetting(QStringLiteral("fee_lock_threshold"), threshold);
        if (!enabled.isEmpty()) dbm->setSetting(QStringLiteral("fee_lock_enabled"), enabled);
        const int id = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Wanjiru Kamau"));
        const int other = addLearner(QStringLiteral("ADM-002"), QStringLiteral("Otieno Baraka"));
        QVERIFY(id > 0 && other > 0);
        // The flag is written with plain SQL because the fee_locked field of a record is a bool
        // and could not carry the 2 that one row needs.
        QVERIFY(exec(
            scratch.db(),
            QStringLiteral("UPDATE students SET fee_locked = %1 WHERE id = %2").arg(storedFlag).arg(id)));
        // Each entry splits at the colon: "PAYMENT:500.01" gives the type PAYMENT and the amount
        // 500.01.
        for (const QString &entry : transactions)
            QVERIFY(addFee(id, entry.section(u':', 0, 0), entry.section(u':', 1).toDouble()));
        QVERIFY(addFee(other, QStringLiteral("INVOICE"), 99999.0)); // never leaks into the first learner

        const QList<StudentRecord> all = dbm->fetchStudents(QString(), QString(), QString()).value();
        QCOMPARE(all.size(), 2);
        // The list is ordered by admission number, so ADM-001 comes before ADM-002 and first() is
        // the learner under test.
        QCOMPARE(all.first().id, id);
        QCOMPARE(all.first().balance.cents(), balanceCents);
        QCOMPARE(all.first().fee_locked, locked);
        const StudentRecord one = dbm->fetchStudentById(id).value();
        QCOMPARE(one.balance.cents(), balanceCents);
        QCOMPARE(one.fee_locked, locked);
        QCOMPARE(dbm->isStudentFeeLocked(id).value(), locked);
        // A teacher has no right to override the lock, so for this role release is simply the
        // opposite of locked. The roles that can override it are covered by reportCardRelease.
        QCOMPARE(dbm->canReleaseReportCard(id, QStringLiteral("Teacher")).value(), !locked);
    }

    // Compares the record read by id with the same learner's entry in the full list, field by
    // field. The two reads must fill the same fields in the same way; a column added to one and
    // forgotten in the other shows up as a difference.
    void oneLearnerReadEqualsRegisterRow() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        StudentRecord full;
        full.admission_no = QStringLiteral("ADM-100");
        full.full_name = QStringLiteral("Achieng Odhiambo");
        full.gender = QStringLiteral("Female");
        full.dob = QStringLiteral("2013-05-02");
        full.nemis_upi = QStringLiteral("UPI-9");
        full.grade_level = QStringLiteral("Form 2");
        full.stream = QStringLiteral("East");
        full.pathway = QStringLiteral("STEM");
        full.boarding_status = QStringLiteral("Boarding");
        full.guardian_name = QStringLiteral("Mary Odhiambo");
        full.guardian_phone = QStringLiteral("0712000111");
        full.guardian_email = QStringLiteral("mary@example.org");
        full.previous_school = QStringLiteral("Hill School");
        full.transfer_letter_no = QStringLiteral("TL-4");
        full.transfer_notes = QStringLiteral("notes");
        full.curriculum = QStringLiteral("8-4-4");
        // With the id empty, the save has to work it out from the text "8-4-4". The check further
        // down expects kenyan_844, not the kenyan_cbc that a fresh record carries.
        full.curriculum_id.clear();
        full.medical_conditions = QStringLiteral("Asthma");
        full.blood_group = QStringLiteral("O+");
        full.allergies_notes = QStringLiteral("Peanuts");
        full.emergency_phone = QStringLiteral("0722000111");
        full.birth_cert_no = QStringLiteral("BC-1");
        full.knec_assessment_no = QStringLiteral("KN-1");
        QVERIFY(dbm->saveStudent(full));
        // ADM-050 sorts ahead of ADM-100, so a read that just took the first row of the list would
        // return the wrong learner.
        addLearner(QStringLiteral("ADM-050"), QStringLiteral("Other Learner"));
        const int id =
            scalar(scratch.db(), QStringLiteral("SELECT id FROM students WHERE admission_no = 'ADM-100'"))
                .toInt();
        // 8000 is over the default threshold of 5000, so both reads must also report a lock that
        // comes from the balance and is not stored.
        QVERIFY(addFee(id, QStringLiteral("INVOICE"), 8000.0));

        // If the id is not in the list this stays a default record, and the comparison of the two
        // string lists then fails.
        StudentRecord fromList;
        for (const StudentRecord &r : dbm->fetchStudents(QString(), QString(), QString()).value())
            if (r.id == id) fromList = r;
        const StudentRecord one = dbm->fetchStudentById(id).value();
        QCOMPARE(one.id, id);
        // Both lists must name the fields in the same order, because QCOMPARE reports a mismatch
        // by its index. A new text field on the record belongs at the same place in each.
        const QStringList a = {
            one.admission_no,    one.full_name,         one.gender,          one.dob,
            one.nemis_upi,       one.grade_level,       one.stream,          one.pathway,
            one.boarding_status, one.guardian_name,     one.guardian_phone,  one.guardian_email,
            one.status,          one.enrollment_type,   one.previous_school, one.transfer_letter_no,
            one.transfer_notes,  one.curriculum,        one.curriculum_id,   one.medical_conditions,
            one.blood_group,     one.allergies_notes,   one.admission_date,  one.emergency_phone,
            one.birth_cert_no,   one.knec_assessment_no};
        const QStringList b = {fromList.admission_no,    fromList.full_name,
                               fromList.gender,          fromList.dob,
                               fromList.nemis_upi,       fromList.grade_level,
                               fromList.stream,          fromList.pathway,
                               fromList.boarding_status, fromList.guardian_name,
                               fromList.guardian_phone,  fromList.guardian_email,
                               fromList.status,          fromList.enrollment_type,
                               fromList.previous_school, fromList.transfer_letter_no,
                               fromList.transfer_notes,  fromList.curriculum,
                               fromList.curriculum_id,   fromList.medical_conditions,
                               fromList.blood_group,     fromList.allergies_notes,
                               fromList.admission_date,  fromList.emergency_phone,
                               fromList.birth_cert_no,   fromList.knec_assessment_no};
        QCOMPARE(a, b);
        QCOMPARE(one.balance.cents(), qint64(800000));
        QCOMPARE(one.fee_locked, fromList.fee_locked);
        QVERIFY(one.fee_locked);
        QCOMPARE(one.curriculum_id, QStringLiteral("kenyan_844"));
        QCOMPARE(one.curriculum, QStringLiteral("8-4-4"));
        // An id that matches no learner gives a default record with id 0, so callers tell "not
        // found" by the id. Its curriculum_id is still filled in, which means a non-empty field is
        // no proof that a learner was found.
        QCOMPARE(dbm->fetchStudentById(0).value().id, 0);
        QCOMPARE(dbm->fetchStudentById(id + 100).value().id, 0);
        QCOMPARE(dbm->fetchStudentById(id + 100).value().curriculum_id, QStringLiteral("kenyan_cbc"));
    }

    // Expected lists are in the order the query must return. The learners themselves are set up in
    // filters(), so a change to one of them can affect several rows here.
    void filters_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("expected");
        const QStringList everyone = {u"ADM-1"_s, u"ADM-10"_s, u"ADM-2"_s, u"ADM-3"_s, u"ADM-4"_s};
        QTest::newRow("nothing set") << ""
                                     << ""
                                     << "" << everyone;
        // "All Grades" and "All Statuses" mean no filter, but only in exactly this spelling. In
        // lower case they are taken as ordinary values, match no learner and give an empty list,
        // as the next two rows show.
        QTest::newRow("sentinels") << ""
                                   << "All Grades"
                                   << "All Statuses" << everyone;
        QTest::newRow("sentinel in other case is a grade") << ""
                                                           << "all grades"
                                                           << "" << QStringList();
        QTest::newRow("status sentinel in other case") << ""
                                                       << ""
                                                       << "all statuses" << QStringList();
        QTest::newRow("grade") << ""
                               << "Grade 8"
                               << "" << QStringList{u"ADM-10"_s, u"ADM-3"_s};
        QTest::newRow("status") << ""
                                << ""
                                << "Graduated" << QStringList{u"ADM-4"_s};
        // Both filters must hold together. Grade 8 has ADM-10 and ADM-3, but ADM-10 is
        // Transferred, which leaves ADM-3.
        QTest::newRow("grade and status") << ""
                                          << "Grade 8"
                                          << "Active" << QStringList{u"ADM-3"_s};
        // The search text is cut to "Kam" and matched without regard to case, in more than the
        // name: ADM-2, ADM-3 and ADM-4 match by name (Kamau, Kamotho, KAMAU), and ADM-1 by its
        // stream, Kamili.
        QTest::newRow("search trimmed, any column")
            << "  Kam "
            << ""
            << "" << QStringList{u"ADM-1"_s, u"ADM-2"_s, u"ADM-3"_s, u"ADM-4"_s};
        QTest::newRow("search by phone") << "0799"
                                         << ""
                                         << "" << QStringList{u"ADM-10"_s};
        // A typed % or _ still works as an SQL LIKE wildcard. Here % matches any text and _ any
        // single character, so both find every learner; escaping them in the query would change
        // these two results.
        QTest::newRow("percent keeps wildcard") << "%"
                                                << ""
                                                << "" << everyone;
        QTest::newRow("underscore keeps wildcard") << "_"
                                                   << ""
                                                   << "" << everyone;
        QTest::newRow("quote is text") << "O'Brien"
                                       << ""
                                       << "" << QStringList{u"ADM-10"_s};
        // The text is searched for as it stands and matches nobody. That the table survived is
        // shown by the row count at the end of filters().
        QTest::newRow("injection is text") << "'; DROP TABLE students;--"
                                           << ""
                                           << "" << QStringList();
    }

    void filters() {
        QFETCH(QString, search);
        QFETCH(QString, grade);
        QFETCH(QString, status);
        QFETCH(QStringList, expected);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        // Admission numbers sort as plain text: ADM-10 comes before ADM-2.
        addLearner(QStringLiteral("ADM-2"), QStringLiteral("Juma Kamau"), QStringLiteral("Grade 7"));
        // Learners are added out of order on purpose, so that the expected lists can only come
        // from sorting in the query and not from the order of insertion.
        addLearner(QStringLiteral("ADM-1"), QStringLiteral("Amina Hassan"), QStringLiteral("Grade 7"),
                   QStringLiteral("Kamili"));
        addLearner(QStringLiteral("ADM-3"), QStringLiteral("Peter Kamotho"), QStringLiteral("Grade 8"));
        addLearner(QStringLiteral("ADM-4"), QStringLiteral("KAMAU Grace"), QStringLiteral("Grade 9"),
                   QStringLiteral("West"), QStringLiteral("Graduated"));
        addLearner(QStringLiteral("ADM-10"), QStringLiteral("Sean O'Brien"), QStringLiteral("Grade 8"),
                   QStringLiteral("East"), QStringLiteral("Transferred"));
        QVERIFY(exec(scratch.db(), QStringLiteral("UPDATE students SET guardian_phone = '0799123' "
                                                  "WHERE admission_no = 'ADM-10'")));
        const QList<StudentRecord> found =
            DatabaseManager::instance()->fetchStudents(search, grade, status).value();
        QCOMPARE(admissionNumbers(found), expected);
        QCOMPARE(countTableRows(scratch.db(), QStringLiteral("students")).value(), 5);
    }

    // The class list takes only active learners, which leaves out A3 (Graduated) in every call.
    // Grade and stream narrow it further unless they hold their "all" value or, for the stream,
    // are empty.
    void activeLearnersOfAClass() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        addLearner(QStringLiteral("A1"), QStringLiteral("One"), QStringLiteral("Grade 5"),
                   QStringLiteral("North"));
        addLearner(QStringLiteral("A2"), QStringLiteral("Two"), QStringLiteral("Grade 5"),
                   QStringLiteral("South"));
        addLearner(QStringLiteral("A3"), QStringLiteral("Three"), QStringLiteral("Grade 5"),
                   QStringLiteral("North"), QStringLiteral("Graduated"));
        addLearner(QStringLiteral("A4"), QStringLiteral("Four"), QStringLiteral("Grade 6"),
                   QStringLiteral("North"));
        DatabaseManager *dbm = DatabaseManager::instance();
        // The stream is matched without regard to case: "north" finds A1 in "North". A2 is in
        // another stream and A4 in another grade.
        QCOMPARE(
            admissionNumbers(
                dbm->fetchActiveStudentsForClass(QStringLiteral("Grade 5"), QStringLiteral("north")).value()),
            QStringList{u"A1"_s});
        QCOMPARE(admissionNumbers(dbm->fetchActiveStudentsForClass(QStringLiteral("Grade 5"),
                                                                   QStringLiteral("All Streams"))
                                      .value()),
                 (QStringList{u"A1"_s, u"A2"_s}));
        QCOMPARE(admissionNumbers(
                     dbm->fetchActiveStudentsForClass(QStringLiteral("All Grades"), QString()).value()),
                 (QStringList{u"A1"_s, u"A2"_s, u"A4"_s}));
        QCOMPARE(dbm->countActiveStudents().value(), 3);
    }

    // Saves a record with padded and blank fields, then reads the columns directly from the table,
    // so the check does not depend on how the read methods might fill or tidy them.
    void saveFillsDefaultsAndAudits() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        StudentRecord learner;
        learner.admission_no = QStringLiteral("  ADM-7 ");
        learner.full_name = QStringLiteral(" Faith Njeri ");
        learner.grade_level = QStringLiteral("Form 1");
        learner.stream = QStringLiteral(" Blue ");
        // An enrolment type of spaces only counts as missing and is replaced by NEW_ADMISSION. A
        // check for an empty string alone would store the spaces.
        learner.enrollment_type = QStringLiteral("  ");
        learner.curriculum = QStringLiteral("Kenyan 8-4-4 System");
        learner.curriculum_id.clear();
        QString error;
        QVERIFY2(dbm->saveStudent(learner, &error), qPrintable(error));

        QSqlQuery row(scratch.db());
        QVERIFY(row.exec(QStringLiteral("SELECT admission_no, full_name, stream, status, enrollment_type, "
                                        "admission_date, curriculum, curriculum_id, created_at, fee_locked "
                                        "FROM students")));
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toString(), QStringLiteral("ADM-7"));
        QCOMPARE(row.value(1).toString(), QStringLiteral("Faith Njeri"));
        QCOMPARE(row.value(2).toString(), QStringLiteral("Blue"));
        QCOMPARE(row.value(3).toString(), QStringLiteral("Active"));
        QCOMPARE(row.value(4).toString(), QStringLiteral("NEW_ADMISSION"));
        QCOMPARE(row.value(5).toString(), QStringLiteral("2026-03-14"));
        // The curriculum text is kept as it was entered; only the id beside it is derived from
        // that text.
        QCOMPARE(row.value(6).toString(), QStringLiteral("Kenyan 8-4-4 System"));
        QCOMPARE(row.value(7).toString(), QStringLiteral("kenyan_844"));
        QCOMPARE(row.value(8).toString(), QStringLiteral("2026-03-14T09:30:00"));
        QCOMPARE(row.value(9).toInt(), 0);
        // The audit line uses the values as typed, spaces included, although the row holds them
        // trimmed. The curriculum id in brackets is the derived one, so the line must be built
        // after that id is known.
        QCOMPARE(lastAuditDetails(QStringLiteral("STUDENT_ENROLL")),
                 QStringLiteral(" Faith Njeri  (  ADM-7  - Form 1 -  Blue  [kenyan_844])"));

        // A curriculum text the catalogue cannot place, with an empty name, takes the catalogue's name.
        StudentRecord unnamed;
        unnamed.admission_no = QStringLiteral("ADM-8");
        unnamed.full_name = QStringLiteral("Brian Mwangi");
        unnamed.curriculum.clear();
        unnamed.curriculum_id = QStringLiteral("kenyan_cbc");
        QVERIFY(dbm->saveStudent(unnamed));
        QCOMPARE(
            scalar(scratch.db(), QStringLiteral("SELECT curriculum FROM students WHERE admission_no='ADM-8'"))
                .toString(),
            CurriculumRegistry::instance()->findCurriculum(QStringLiteral("kenyan_cbc")).name);
    }

    void refusedSavesLeaveNothing_data() {
        QTest::addColumn<QString>("admission");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // The number is looked up before the insert, so the desk reads who holds it, not the
        // engine's constraint text.
        const QString held = QStringLiteral(
            "Admission No ADM-1 is already held by First (ADM-1); each learner needs a number of "
            "their own.");
        QTest::newRow("duplicate admission") << "ADM-1"
                                             << "Someone Else" << held;
        // The number is trimmed before the lookup, so " ADM-1 " collides with ADM-1 and the
        // message shows it without the spaces.
        QTest::newRow("duplicate after trimming") << " ADM-1 "
                                                  << "Someone Else" << held;
        QTest::newRow("empty name") << "ADM-9"
                                    << "   "
                                    << "Student name is required.";
    }

    // Besides the false result and the exact message, a refused save must leave no trace: still
    // one student row and no further enrolment entry in the audit log.
    void refusedSavesLeaveNothing() {
        QFETCH(QString, admission);
        QFETCH(QString, name);
        QFETCH(QString, message);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(addLearner(QStringLiteral("ADM-1"), QStringLiteral("First")) > 0);
        // Adding the first learner may itself write an audit entry, so the count is taken after it
        // and compared, not assumed to be zero.
        const int audits = auditCount(QStringLiteral("STUDENT_ENROLL"));
        StudentRecord learner;
        learner.admission_no = admission;
        learner.full_name = name;
        QString error;
        QVERIFY(!DatabaseManager::instance()->saveStudent(learner, &error));
        QCOMPARE(error, message);
        QCOMPARE(countTableRows(scratch.db(), QStringLiteral("students")).value(), 1);
        QCOMPARE(auditCount(QStringLiteral("STUDENT_ENROLL")), audits);
    }

    // A record read from the register carries the lock the balance gave it; saving it back
    // must not turn that into a lock that outlives the debt.
    void updateKeepsStoredLock() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int id = addLearner(QStringLiteral("ADM-1"), QStringLiteral("Debtor"));
        QVERIFY(addFee(id, QStringLiteral("INVOICE"), 9000.0));
        StudentRecord read = dbm->fetchStudentById(id).value();
        QVERIFY(read.fee_locked);
        read.pathway = QStringLiteral("STEM");
        QVERIFY(dbm->saveStudent(read));
        QCOMPARE(lastAuditDetails(QStringLiteral("STUDENT_UPDATE")),
                 QStringLiteral("Debtor (ADM-1 - Grade 7 - North [kenyan_cbc])"));
        // The record went back with fee_locked set to true, yet the column is still 0: an update
        // leaves the stored flag alone. Had it become 1, the learner would stay locked after the
        // 9000 payment that follows.
        QCOMPARE(scalar(scratch.db(), QStringLiteral("SELECT fee_locked FROM students")).toInt(), 0);
        QCOMPARE(scalar(scratch.db(), QStringLiteral("SELECT pathway FROM students")).toString(),
                 QStringLiteral("STEM"));
        QVERIFY(addFee(id, QStringLiteral("PAYMENT"), 9000.0));
        QVERIFY(!dbm->isStudentFeeLocked(id).value());
        // An explicit lock set at enrolment stays.
        StudentRecord locked;
        locked.admission_no = QStringLiteral("ADM-2");
        locked.full_name = QStringLiteral("Held");
        locked.fee_locked = true;
        QVERIFY(dbm->saveStudent(locked));
        QCOMPARE(
            scalar(scratch.db(), QStringLiteral("SELECT fee_locked FROM students WHERE admission_no='ADM-2'"))
                .toInt(),
            1);
    }

    void deleteCascadesAndAudits() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int id = addLearner(QStringLiteral("ADM-1"), QStringLiteral("Leaving"));
        // A learner with a fee transaction is kept with it (the ledger's own tests hold why).
        const int billed = addLearner(QStringLiteral("ADM-3"), QStringLiteral("Billed"));
        QVERIFY(addFee(billed, QStringLiteral("INVOICE"), 100.0));
        {
            // The mark is saved as a Principal, and the inner block ends that role before the
            // deletes, so these do not run under it.
            const ActingUserScope principal(userOfRole(QStringLiteral("Principal")));
            QVERIFY(dbm->saveAssessment(assessmentMark(id, QStringLiteral("Mathematics"), 50)));
        }
        QVERIFY(dbm->deleteStudent(id));
        // The refused delete must not be logged either: the last STUDENT_DELETE entry checked
        // below still names the first learner.
        QVERIFY(!dbm->deleteStudent(billed));
        QCOMPARE(countTableRows(scratch.db(), QStringLiteral("students")).value(), 1);
        QCOMPARE(countTableRows(scratch.db(), QStringLiteral("fee_transactions")).value(), 1);
        // The mark goes with its learner. A row left behind would point to a student id that no
        // longer exists.
        QCOMPARE(countTableRows(scratch.db(), QStringLiteral("assessments")).value(), 0);
        QCOMPARE(lastAuditDetails(QStringLiteral("STUDENT_DELETE")),
                 QStringLiteral("Deleted student ID %1").arg(id));
        // Deleting an id that does not exist counts as a success and is logged like any other, so
        // a true result does not prove that a row was removed.
        QVERIFY(dbm->deleteStudent(4242));
        QCOMPARE(lastAuditDetails(QStringLiteral("STUDENT_DELETE")),
                 QStringLiteral("Deleted student ID 4242"));
    }

    // An empty role means the role of the signed-in user decides. Administrator, Admin, Principal
    // in either case and Deputy Principal may release a locked learner's card; Teacher, Bursar and
    // an empty role may not. With no lock, a teacher may release it too.
    void reportCardRelease_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("signedInRole");
        QTest::addColumn<bool>("lockedLearner");
        QTest::addColumn<bool>("released");
        QTest::newRow("administrator, locked") << "Administrator"
                                               << "" << true << true;
        QTest::newRow("principal lower case, locked") << "principal"
                                                      << "" << true << true;
        QTest::newRow("deputy principal, locked") << "Deputy Principal"
                                                  << "" << true << true;
        QTest::newRow("teacher, locked") << "Teacher"
                                         << "" << true << false;
        QTest::newRow("bursar, locked") << "Bursar"
                                        << "" << true << false;
        QTest::newRow("teacher, cleared") << "Teacher"
                                          << "" << false << true;
        QTest::newRow("signed-in admin") << ""
                                         << "Admin" << true << true;
        QTest::newRow("signed-in teacher") << ""
                                           << "Teacher" << true << false;
        QTest::newRow("nobody signed in") << ""
                                          << "" << true << false;
    }

    void reportCardRelease() {
        QFETCH(QString, role);
        QFETCH(QString, signedInRole);
        QFETCH(bool, lockedLearner);
        QFETCH(bool, released);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const int id = addLearner(QStringLiteral("ADM-1"), QStringLiteral("Learner"));
        // 20000 is well over the default threshold of 5000, so the lock comes from the balance.
        // Without the invoice the learner is clear.
        if (lockedLearner) QVERIFY(addFee(id, QStringLiteral("INVOICE"), 20000.0));
        dbm->setCurrentUser(userWith(signedInRole));
        QCOMPARE(dbm->canReleaseReportCard(id, role).value(), released);
    }

    // Compares the exported file byte for byte with a stored reference, so any change to columns,
    // quoting, order or line ends needs a matching change to candidates.golden.csv.
    void candidateExportMatchesGolden() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        dbm->setSetting(QStringLiteral("knec_centre_code"), QStringLiteral("KE-41701"));
        StudentRecord a;
        a.admission_no = QStringLiteral("ADM-10");
        // The quotes in the name and the comma in the pathway are there to exercise CSV quoting;
        // unquoted, the comma would shift every later column.
        a.full_name = QStringLiteral("Grace \"Gigi\" Wambui");
        a.gender = QStringLiteral("Female");
        a.dob = QStringLiteral("2012-01-09");
        a.nemis_upi = QStringLiteral("UPI-10");
        a.grade_level = QStringLiteral("Grade 9 (JSS)");
        a.stream = QStringLiteral("North");
        a.pathway = QStringLiteral("General, CBC");
        a.guardian_phone = QStringLiteral("0711 000 000");
        a.birth_cert_no = QStringLiteral("BC-10");
        a.knec_assessment_no = QStringLiteral("KNEC-10");
        QVERIFY(dbm->saveStudent(a));
        // The copy keeps the values both candidates share, then clears the assessment number,
        // birth certificate and pathway to cover empty columns.
        StudentRecord b = a;
        b.admission_no = QStringLiteral("ADM-2");
        b.full_name = QStringLiteral("Kevin Otieno");
        b.gender = QStringLiteral("Male");
        b.nemis_upi = QStringLiteral("UPI-2");
        b.knec_assessment_no.clear();
        b.birth_cert_no.clear();
        b.pathway.clear();
        QVERIFY(dbm->saveStudent(b));
        // The last two learners must not be exported: one has left and the other is in Grade 6.
        // That leaves a count of 2 from four saved learners.
        StudentRecord gone = b;
        gone.admission_no = QStringLiteral("ADM-3");
        gone.status = QStringLiteral("Transferred");
        QVERIFY(dbm->saveStudent(gone));
        StudentRecord otherGrade = b;
        otherGrade.admission_no = QStringLiteral("ADM-4");
        otherGrade.grade_level = QStringLiteral("Grade 6");
        QVERIFY(dbm->saveStudent(otherGrade));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("candidates.csv"));
        // The file already has content, so an export that wrote over the start without truncating
        // would leave old text at the end and fail the comparison.
        QVERIFY(writeFileBytes(path, "an older, longer file that must be replaced entirely\n\n\n\n"));
        int count = -1;
        QString error;
        QVERIFY2(dbm->exportKnecCandidatesCsv(QStringLiteral("  KJSEA 2026 "),
                                              QStringLiteral("Grade 9 (JSS)"), path, &count, &error),
                 qPrintable(error));
        QCOMPARE(count, 2);
        const QByteArray golden =
            readFileBytes(QStringLiteral(QUELLORA_TESTS_DIR "/core/database/candidates.golden.csv"));
        // Stops here if the reference could not be read, since an empty reference would match an
        // empty export.
        QVERIFY(!golden.isEmpty());
        QCOMPARE(readFileBytes(path), golden);
        // The total number of audit entries equals the number of enrolments, so neither the
        // setting nor the export has added one.
        QCOMPARE(countTableRows(scratch.db(), QStringLiteral("audit_logs")).value(),
                 auditCount(QStringLiteral("STUDENT_ENROLL")));

        // Blank series, no learner in the grade: header only, still a success.
        QVERIFY(dbm->exportKnecCandidatesCsv(QStringLiteral("   "), QStringLiteral("Grade 1"), path, &count));
        QCOMPARE(count, 0);
        QCOMPARE(readFileBytes(path),
                 QByteArray("CentreCode,ExamSeries,AdmissionNo,NEMIS_UPI,KNEC_AssessmentNo,"
                            "BirthCertNo,CandidateName,Gender,DOB,GradeLevel,Stream,Pathway,"
                            "GuardianPhone\n"));
    }

    void candidateExportFailures_data() {
        QTest::addColumn<QString>("path");
        // The target cannot be opened because its folder does not exist; in the other row it is
        // itself a folder.
        QTest::newRow("missing folder") << QStringLiteral("/no/such/folder/c.csv");
        QTest::newRow("a folder") << QStringLiteral("%DIR%");
    }

    void candidateExportFailures() {
        QFETCH(QString, path);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        addLearner(QStringLiteral("ADM-1"), QStringLiteral("Learner"));
        // The rows are built before any scratch database exists, so its folder can only be put in
        // for the %DIR% marker here.
        if (path == QLatin1String("%DIR%")) path = scratch.folder();
        int count = 77;
        QString error;
        QVERIFY(!DatabaseManager::instance()->exportKnecCandidatesCsv(QString(), QString(), path, &count,
                                                                      &error));
        QCOMPARE(error, QStringLiteral("Cannot open %1 for writing.").arg(path));
        // A failed export leaves the caller's count as it was. The odd starting value of 77 makes
        // a reset to 0 visible.
        QCOMPARE(count, 77);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because a class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(LearnerRegisterTest)
#include "tst_learner_register.moc"
