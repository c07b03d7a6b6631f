/*
 * Checks how devices, biometric enrolments, the punch log and learner codes are stored and read
 * back through DatabaseManager, using Qt Test. Most tests come in pairs: a slot ending in _data
 * supplies rows, and the slot of the same name runs once for each row on a ScratchDatabase of its
 * own. The helpers at the top build records with fixed filler, so a test sets only the fields it
 * is about. State outside the scratch file is shared by the whole run: the clock, pinned once so
 * that stamps can be compared exactly, and the busy timeout, put back after each test.
 */
#include "../database/AcademicFixture.h"
#include "core/devices/DeviceRecords.h"
#include "core/devices/DeviceStore.h"
#include "core/util/Clock.h"
#include "support/OtherConnection.h"
#include "support/TestDatabase.h"

#include <QRegularExpression>
#include <QTest>

#include <functional>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Must name the same instant initTestCase() pins, since the tests expect a device saved without a
// last-seen time to carry it. Enrolment stamps use the same instant with a T in place of the
// space, so those expectations are spelled out on their own.
const QString kNow = u"2026-03-02 10:15:07"_s;

// Vendor id, status and last-seen time are left as the record type initialises them; tests that
// care set them afterwards. Transport and endpoint are the same for each device built here, so
// only the uid keeps two of them apart.
HardwareDeviceRecord device(const QString &uid, const QString &category, const QString &name,
                            const QString &role = QString(), bool isDefault = false) {
    HardwareDeviceRecord r;
    r.device_uid = uid;
    r.name = name;
    r.category = category;
    r.transport = u"USB_DIRECT"_s;
    r.endpoint = u"/dev/usb/lp0"_s;
    r.role_assignment = role;
    r.is_default = isDefault;
    return r;
}

// Type, finger, hash and enrolment time are fixed filler here. The test of default values
// overwrites type, hash and time, because otherwise these would hide what the store fills in.
BiometricEnrollmentRecord enrolment(const QString &userId, int personId, const QString &code,
                                    const QString &name, const QString &card = u""_s) {
    BiometricEnrollmentRecord r;
    r.person_type = u"STUDENT"_s;
    r.person_id = personId;
    r.person_code = code;
    r.person_name = name;
    r.device_user_id = userId;
    r.card_uid = card;
    r.finger_index = 1;
    r.template_hash = u"sha256:abc"_s;
    r.enrolled_at = u"2026-03-01T07:00:00"_s;
    return r;
}

// The three parameters are the fields by which the log recognises a repeat. The rest is constant,
// the mapped person included, so two punches built here differ in nothing but that key, whatever
// user number is passed.
BiometricPunchLogRecord punch(const QString &endpoint, const QString &userId, const QString &time) {
    BiometricPunchLogRecord r;
    r.device_name = u"Main Gate"_s;
    r.device_endpoint = endpoint;
    r.device_user_id = userId;
    r.verify_mode = u"FINGERPRINT"_s;
    r.punch_timestamp = time;
    r.mapped_person_type = u"STUDENT"_s;
    r.mapped_person_id = 1;
    r.mapped_code = u"ADM-001"_s;
    r.mapped_name = u"Amina Wanjiru"_s;
    r.match_strategy = u"EXACT_ENROLLMENT"_s;
    r.confidence_pct = 100;
    r.attendance_action = u"MARKED_PRESENT"_s;
    r.notes = u"Present at 07:12"_s;
    return r;
}

// The table name is pasted into the SQL text, because a table name cannot be a bound parameter.
// Pass only names written in the test itself.
int rows(const QString &table) {
    return scalar(DatabaseManager::instance()->database(), u"SELECT COUNT(*) FROM %1"_s.arg(table)).toInt();
}

// "uid:role:default" of every device, by uid.
QStringList roles() {
    QStringList found;
    // An empty filter asks for the whole device list. The flag is turned into an int so that it
    // prints as 0 or 1, giving for example "P1:BURSAR_POS:1".
    for (const HardwareDeviceRecord &r : DatabaseManager::instance()->fetchHardwareDevices(QString()).value())
        found << u"%1:%2:%3"_s.arg(r.device_uid, r.role_assignment).arg(int(r.is_default));
    // The reader puts default devices first, so its order shifts when a flag moves. Sorting the
    // texts, which begin with the uid, gives an order the expected lists can rely on.
    found.sort();
    return found;
}

using DeviceWrite = std::function<bool(DatabaseManager *)>;

} // namespace

// QTest::addColumn and QFETCH carry values through Qt's meta-type system, which does not know a
// std::function type until it is declared. The macro specialises a Qt template, so it has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(DeviceWrite)

class DeviceStoreTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setApplicationIdentity();
        // Change this together with kNow and the T-form stamps in
        // enrolmentTakesItsDefaults_data(): the tests compare stored times as exact text.
        Clock::pin(QDateTime(QDate(2026, 3, 2), QTime(10, 15, 7)));
    }
    void cleanupTestCase() { Clock::unpin(); }
    // Qt Test calls this after each test row, also when a check failed and left the test early.
    // The 50 ms set by lockedFileRefusesWritersWhole() therefore cannot leak into a later test, as
    // it could if that test restored the value in its last line.
    void cleanup() { DatabaseManager::setBusyTimeout(5000); }

    // A device seen by a second scan keeps its one row, the role and default flag the user
    // gave it, and its vendor and product id unless the new scan brings another.
    void rescannedDeviceKeepsWhatTheUserSet_data() {
        // A null QString and an empty one get rows of their own because Qt tells them apart: bound
        // to a query, a null one becomes SQL NULL. Neither may wipe the id stored by the first
        // scan.
        QTest::addColumn<QString>("secondVendor");
        QTest::addColumn<QString>("storedVendor");
        QTest::newRow("same id") << u"04b8:0e15"_s << u"04b8:0e15"_s;
        QTest::newRow("no id found") << u""_s << u"04b8:0e15"_s;
        QTest::newRow("id left unset") << QString() << u"04b8:0e15"_s;
        QTest::newRow("another id") << u"04b8:0e28"_s << u"04b8:0e28"_s;
    }
    void rescannedDeviceKeepsWhatTheUserSet() {
        QFETCH(QString, secondVendor);
        QFETCH(QString, storedVendor);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        HardwareDeviceRecord first = device(u"USB-04b8"_s, u"RECEIPT_PRINTER"_s, u"Epson TM-T20"_s);
        first.vendor_product_id = u"04b8:0e15"_s;
        // Earlier than the pinned time on purpose: when the test ends by finding kNow, the stamp
        // can only have been renewed by the second save.
        first.last_seen = u"2026-02-01 08:00:00"_s;
        QVERIFY(dbm->saveHardwareDevice(first));
        // The role is given through the assignment call, as a user's choice would be, and not
        // through the scanned record. The second scan then offers a different role and no default
        // flag, so a save that overwrote either would show.
        QVERIFY(dbm->assignDeviceRole(u"USB-04b8"_s, u"BURSAR_POS"_s, true));

        HardwareDeviceRecord second =
            device(u"USB-04b8"_s, u"RECEIPT_PRINTER"_s, u"Epson TM-T20II"_s, u"GENERAL_OFFICE"_s, false);
        second.vendor_product_id = secondVendor;
        // Endpoint and status, like the name, describe what the scan found now, so the later
        // values are expected to replace the stored ones, unlike the role and the flag.
        second.endpoint = u"/dev/usb/lp1"_s;
        second.status = u"Offline"_s;
        QString error;
        QVERIFY2(dbm->saveHardwareDevice(second, &error), qPrintable(error));

        const QList<HardwareDeviceRecord> devices = dbm->fetchHardwareDevices(u"ALL"_s).value();
        // The count is checked before first() is called, which needs a list that is not empty; a
        // failed QCOMPARE returns from the test at once.
        QCOMPARE(devices.size(), 1);
        const HardwareDeviceRecord &stored = devices.first();
        QCOMPARE(stored.role_assignment, u"BURSAR_POS"_s);
        QVERIFY(stored.is_default);
        QCOMPARE(stored.vendor_product_id, storedVendor);
        QCOMPARE(stored.name, u"Epson TM-T20II"_s);
        QCOMPARE(stored.endpoint, u"/dev/usb/lp1"_s);
        QCOMPARE(stored.status, u"Offline"_s);
        QCOMPARE(stored.last_seen, kNow);
    }

    // The stored column joins role, status, last-seen time and vendor id with bars. The vendor id
    // is empty in each row, hence the bar at the end: "GENERAL_OFFICE|Online|2026-03-02
    // 10:15:07|". The last row shows that given values are not replaced by defaults.
    void newDeviceTakesItsDefaults_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("lastSeen");
        QTest::addColumn<QString>("stored");
        QTest::newRow("nothing given") << u""_s << u""_s << u""_s << u"GENERAL_OFFICE|Online|%1|"_s.arg(kNow);
        QTest::newRow("nothing set") << QString() << QString() << QString()
                                     << u"GENERAL_OFFICE|Online|%1|"_s.arg(kNow);
        QTest::newRow("all given") << u"ATTENDANCE_GATE"_s << u"Offline"_s << u"2026-01-05 06:00:00"_s
                                   << u"ATTENDANCE_GATE|Offline|2026-01-05 06:00:00|"_s;
    }
    void newDeviceTakesItsDefaults() {
        QFETCH(QString, role);
        QFETCH(QString, status);
        QFETCH(QString, lastSeen);
        QFETCH(QString, stored);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        HardwareDeviceRecord r = device(u"ZK-1"_s, u"ZKTECO_TERMINAL"_s, u"Gate terminal"_s, role);
        r.status = status;
        r.last_seen = lastSeen;
        // Set to null explicitly, so each row also shows that a device without a vendor id is
        // accepted and reads back with an empty one.
        r.vendor_product_id = QString();
        QString error;
        QVERIFY2(dbm->saveHardwareDevice(r, &error), qPrintable(error));
        // QList::value(0) returns a default-built record when the list is empty, so a missing
        // device fails the comparison below instead of reading past the end.
        const HardwareDeviceRecord saved = dbm->fetchHardwareDevices(QString()).value().value(0);
        QCOMPARE(QStringList({saved.role_assignment, saved.status, saved.last_seen, saved.vendor_product_id})
                     .join(u'|'),
                 stored);
        QVERIFY(saved.id > 0 && !saved.is_default);
    }

    // Each row starts from the same three devices: P1 is the BURSAR_POS default, P2 has that role
    // without the flag, and P3 was saved with no role and so holds GENERAL_OFFICE. The after
    // column is the full result of roles(), so a change to a device that should have been left
    // alone fails too.
    void roleAssignmentKeepsOneDefault_data() {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("isDefault");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("a new default replaces the old")
            << u"P2"_s << u"BURSAR_POS"_s << true
            << QStringList{u"P1:BURSAR_POS:0"_s, u"P2:BURSAR_POS:1"_s, u"P3:GENERAL_OFFICE:0"_s};
        // Joining a role is not the same as taking over its default: P3 gets the role, and P1
        // keeps the flag.
        QTest::newRow("without the flag the default stays")
            << u"P3"_s << u"BURSAR_POS"_s << false
            << QStringList{u"P1:BURSAR_POS:1"_s, u"P2:BURSAR_POS:0"_s, u"P3:BURSAR_POS:0"_s};
        QTest::newRow("the default made default again")
            << u"P1"_s << u"BURSAR_POS"_s << true
            << QStringList{u"P1:BURSAR_POS:1"_s, u"P2:BURSAR_POS:0"_s, u"P3:GENERAL_OFFICE:0"_s};
        // A role may end up with no default. P2 holds the same role but is not promoted when P1
        // loses the flag.
        QTest::newRow("the default loses its flag")
            << u"P1"_s << u"BURSAR_POS"_s << false
            << QStringList{u"P1:BURSAR_POS:0"_s, u"P2:BURSAR_POS:0"_s, u"P3:GENERAL_OFFICE:0"_s};
        // The limit of one default holds within a role, not across the table: P3 becomes the
        // ID_CARD_PRESS default while P1 stays the default for BURSAR_POS.
        QTest::newRow("another role's default")
            << u"P3"_s << u"ID_CARD_PRESS"_s << true
            << QStringList{u"P1:BURSAR_POS:1"_s, u"P2:BURSAR_POS:0"_s, u"P3:ID_CARD_PRESS:1"_s};
        // Guards the order of steps in the assignment: clearing the old default without the named
        // device being there to take it would leave BURSAR_POS with none.
        QTest::newRow("an unknown device changes nothing")
            << u"P9"_s << u"BURSAR_POS"_s << true
            << QStringList{u"P1:BURSAR_POS:1"_s, u"P2:BURSAR_POS:0"_s, u"P3:GENERAL_OFFICE:0"_s};
    }
    void roleAssignmentKeepsOneDefault() {
        QFETCH(QString, uid);
        QFETCH(QString, role);
        QFETCH(bool, isDefault);
        QFETCH(QStringList, after);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(
            dbm->saveHardwareDevice(device(u"P1"_s, u"RECEIPT_PRINTER"_s, u"A"_s, u"BURSAR_POS"_s, true)));
        QVERIFY(dbm->saveHardwareDevice(device(u"P2"_s, u"RECEIPT_PRINTER"_s, u"B"_s, u"BURSAR_POS"_s)));
        QVERIFY(dbm->saveHardwareDevice(device(u"P3"_s, u"CARD_PRINTER"_s, u"C"_s)));
        // Success is expected for the unknown uid as well, so a true result does not tell a caller
        // that a device was changed.
        QVERIFY(dbm->assignDeviceRole(uid, role, isDefault));
        QCOMPARE(roles(), after);
    }

    // Default devices first, then by category and name; "ALL" and an empty filter hold every
    // device, and the filter is otherwise the exact category.
    void deviceListFilter_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("uids");
        // The order traced: D-default leads by its flag although its category sorts last,
        // CARD_PRINTER comes before RECEIPT_PRINTER, and within that category the name of
        // D-receipt-a sorts before that of D-receipt-b.
        const QStringList every = {u"D-default"_s, u"D-card"_s, u"D-receipt-a"_s, u"D-receipt-b"_s};
        QTest::newRow("ALL") << u"ALL"_s << every;
        QTest::newRow("empty") << u""_s << every;
        QTest::newRow("blanks") << u"  "_s << every;
        QTest::newRow("one category")
            << u"RECEIPT_PRINTER"_s << QStringList{u"D-receipt-a"_s, u"D-receipt-b"_s};
        // Blanks around the filter are dropped before it is compared, which is also why a filter
        // of blanks alone counts as empty.
        QTest::newRow("one category with blanks") << u" CARD_PRINTER "_s << QStringList{u"D-card"_s};
        // Only the capital form is the special word. In lower case it is taken as a category, and
        // since no device has that category the list is empty.
        QTest::newRow("all in lower case") << u"all"_s << QStringList{};
        QTest::newRow("part of a category") << u"PRINTER"_s << QStringList{};
    }
    void deviceListFilter() {
        QFETCH(QString, filter);
        QFETCH(QStringList, uids);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        // Saved in an order that differs from the expected one, so a reader that merely returned
        // rows as they were inserted would fail.
        QVERIFY(dbm->saveHardwareDevice(device(u"D-receipt-b"_s, u"RECEIPT_PRINTER"_s, u"Zebra"_s)));
        QVERIFY(dbm->saveHardwareDevice(device(u"D-card"_s, u"CARD_PRINTER"_s, u"Evolis"_s)));
        QVERIFY(dbm->saveHardwareDevice(device(u"D-receipt-a"_s, u"RECEIPT_PRINTER"_s, u"Epson"_s)));
        QVERIFY(dbm->saveHardwareDevice(
            device(u"D-default"_s, u"ZKTECO_TERMINAL"_s, u"Gate"_s, u"ATTENDANCE_GATE"_s, true)));
        QStringList found;
        for (const HardwareDeviceRecord &r : dbm->fetchHardwareDevices(filter).value())
            found << r.device_uid;
        QCOMPARE(found, uids);
    }

    // The stored column joins person type, template hash and enrolment time. The time filled in is
    // the pinned instant with a T between date and time, unlike the space in a device's last-seen
    // stamp.
    void enrolmentTakesItsDefaults_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("hash");
        QTest::addColumn<QString>("enrolledAt");
        QTest::addColumn<QString>("stored");
        QTest::newRow("nothing given")
            << u""_s << u""_s << u""_s << u"STUDENT|ZKFP10-SHA256-AUTO|2026-03-02T10:15:07"_s;
        QTest::newRow("nothing set") << QString() << QString() << QString()
                                     << u"STUDENT|ZKFP10-SHA256-AUTO|2026-03-02T10:15:07"_s;
        QTest::newRow("all given") << u"STAFF"_s << u"sha256:ff"_s << u"2026-01-01T09:00:00"_s
                                   << u"STAFF|sha256:ff|2026-01-01T09:00:00"_s;
    }
    void enrolmentTakesItsDefaults() {
        QFETCH(QString, type);
        QFETCH(QString, hash);
        QFETCH(QString, enrolledAt);
        QFETCH(QString, stored);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        // The blanks around number, code and name are there to be trimmed; the checks below and
        // the audit text expect the bare values.
        BiometricEnrollmentRecord r = enrolment(u" 1001 "_s, 7, u" ADM-007 "_s, u" Amina Wanjiru "_s);
        r.person_type = type;
        r.template_hash = hash;
        r.enrolled_at = enrolledAt;
        // A null card must not make the save fail. The check further down accepts null or empty on
        // reading, because QString compares the two as equal.
        r.card_uid = QString();
        QString error;
        QVERIFY2(dbm->saveBiometricEnrollment(r, &error), qPrintable(error));
        const BiometricEnrollmentRecord saved = dbm->fetchBiometricEnrollments(QString()).value().value(0);
        QCOMPARE(QStringList({saved.person_type, saved.template_hash, saved.enrolled_at}).join(u'|'), stored);
        QCOMPARE(saved.device_user_id, u"1001"_s);
        QCOMPARE(saved.person_code, u"ADM-007"_s);
        QCOMPARE(saved.person_name, u"Amina Wanjiru"_s);
        QCOMPARE(saved.card_uid, u""_s);
        QCOMPARE(saved.person_id, 7);
        QCOMPARE(saved.finger_index, 1);
        // With no card the entry ends right after "RFID ", and that last blank is part of the
        // exact text compared.
        QCOMPARE(lastAuditDetails(u"BIOMETRIC_ENROLL"_s),
                 u"Bound Amina Wanjiru (ADM-007) -> PIN 1001 / RFID "_s);
    }

    // Enrolling a user number again moves it to the new person, with an entry of its own; an
    // empty number is no key and is refused.
    void enrolmentIsKeyedByTheUserNumber_data() {
        // The entries column counts the enrolment audit entries after both saves, so it also tells
        // the outcome of the second one: 2 when it was taken, 1 when it was refused.
        QTest::addColumn<QString>("secondUserId");
        QTest::addColumn<QStringList>("people");
        QTest::addColumn<int>("entries");
        // One row is left for number 1001, now with the second person's code, yet there are two
        // entries: the replaced binding disappears from the register but its audit entry stays.
        QTest::newRow("the same number") << u"1001"_s << QStringList{u"1001=ADM-002"_s} << 2;
        // The tab is trimmed like a blank, so this is the same key as the row above and must not
        // create a second enrolment.
        QTest::newRow("the same number with blanks") << u" 1001\t"_s << QStringList{u"1001=ADM-002"_s} << 2;
        QTest::newRow("another number")
            << u"1002"_s << QStringList{u"1001=ADM-001"_s, u"1002=ADM-002"_s} << 2;
        QTest::newRow("an empty number") << u""_s << QStringList{u"1001=ADM-001"_s} << 1;
        QTest::newRow("blanks only") << u"   "_s << QStringList{u"1001=ADM-001"_s} << 1;
    }
    void enrolmentIsKeyedByTheUserNumber() {
        QFETCH(QString, secondUserId);
        QFETCH(QStringList, people);
        QFETCH(int, entries);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->saveBiometricEnrollment(enrolment(u"1001"_s, 1, u"ADM-001"_s, u"Amina Wanjiru"_s)));
        QString error;
        // The card is given only here, so the last audit text can be told from the one the first
        // enrolment wrote.
        const bool saved = dbm->saveBiometricEnrollment(
            enrolment(secondUserId, 2, u"ADM-002"_s, u"Brian Otieno"_s, u"CARD-9"_s), &error);
        QCOMPARE(saved, entries == 2);
        if (!saved) QCOMPARE(error, u"A device user ID is required to enrol."_s);
        QStringList found;
        for (const BiometricEnrollmentRecord &r : dbm->fetchBiometricEnrollments(QString()).value())
            found << r.device_user_id + u'=' + r.person_code;
        found.sort();
        // After a refusal this still expects the first person under 1001: a rejected number must
        // not disturb the enrolment already there.
        QCOMPARE(found, people);
        QCOMPARE(auditCount(u"BIOMETRIC_ENROLL"_s), entries);
        // The entry carries the trimmed number, so the expectation trims it too. After a refusal
        // the last entry is still the first enrolment's, which is why this is checked only when
        // the save went through.
        if (saved)
            QCOMPARE(lastAuditDetails(u"BIOMETRIC_ENROLL"_s),
                     u"Bound Brian Otieno (ADM-002) -> PIN %1 / RFID CARD-9"_s.arg(secondUserId.trimmed()));
    }

    void enrolmentSearchAndRemoval_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("codes");
        // The order comes from the person code and not from the order of saving: TSC-9 is saved
        // first and listed last.
        QTest::newRow("none, by person code") << u""_s << QStringList{u"ADM-001"_s, u"ADM-002"_s, u"TSC-9"_s};
        QTest::newRow("blanks") << u" "_s << QStringList{u"ADM-001"_s, u"ADM-002"_s, u"TSC-9"_s};
        QTest::newRow("name, any case") << u"otieno"_s << QStringList{u"ADM-002"_s};
        // Part of a number is enough: "200" is found in 2001, but not in 1001 or 1002.
        QTest::newRow("user number") << u"200"_s << QStringList{u"TSC-9"_s};
        QTest::newRow("card") << u"CARD-7"_s << QStringList{u"ADM-001"_s};
        // ADM-003 would match as well, but the test removes it before searching, so its absence
        // shows the removal too.
        QTest::newRow("code") << u"ADM"_s << QStringList{u"ADM-001"_s, u"ADM-002"_s};
    }
    void enrolmentSearchAndRemoval() {
        QFETCH(QString, search);
        QFETCH(QStringList, codes);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->saveBiometricEnrollment(enrolment(u"2001"_s, 9, u"TSC-9"_s, u"Mr. Kamau"_s)));
        QVERIFY(dbm->saveBiometricEnrollment(enrolment(u"1002"_s, 2, u"ADM-002"_s, u"Brian Otieno"_s)));
        QVERIFY(dbm->saveBiometricEnrollment(
            enrolment(u"1001"_s, 1, u"ADM-001"_s, u"Amina Wanjiru"_s, u"CARD-7"_s)));
        QVERIFY(dbm->saveBiometricEnrollment(enrolment(u"1003"_s, 3, u"ADM-003"_s, u"Gone Away"_s)));
        // Removal goes by the row's id and not by the user number, so the id is first read back
        // through a search. The check that follows stops the test if nothing was found.
        const int gone = dbm->fetchBiometricEnrollments(u"ADM-003"_s).value().value(0).id;
        QVERIFY(gone > 0);
        QVERIFY(dbm->deleteBiometricEnrollment(gone));
        // Removing the same id again must also report success: a row that is already gone is not
        // an error.
        QVERIFY(dbm->deleteBiometricEnrollment(gone));
        QStringList found;
        for (const BiometricEnrollmentRecord &r : dbm->fetchBiometricEnrollments(search).value())
            found << r.person_code;
        QCOMPARE(found, codes);
    }

    // A punch the log already holds (same endpoint, user number and time) is skipped, so a
    // repeated sync does not write history twice; any other difference is a punch of its own.
    void repeatedPunchIsSkipped_data() {
        // The first row repeats the stored punch exactly, and each later row changes just one of
        // the three key fields, so a field left out of the comparison would make its row fail.
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("skipped");
        QTest::newRow("the same punch")
            << u"192.168.1.201:4370"_s << u"1001"_s << u"2026-03-02 07:12:05"_s << true;
        QTest::newRow("a second later")
            << u"192.168.1.201:4370"_s << u"1001"_s << u"2026-03-02 07:12:06"_s << false;
        QTest::newRow("another terminal")
            << u"192.168.1.202:4370"_s << u"1001"_s << u"2026-03-02 07:12:05"_s << false;
        QTest::newRow("another user")
            << u"192.168.1.201:4370"_s << u"1002"_s << u"2026-03-02 07:12:05"_s << false;
    }
    void repeatedPunchIsSkipped() {
        QFETCH(QString, endpoint);
        QFETCH(QString, userId);
        QFETCH(QString, time);
        QFETCH(bool, skipped);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        // Starts as true so that the first write has to set it to false itself; a flag left
        // untouched for a new punch would be caught by the check below.
        bool already = true;
        QVERIFY(dbm->addBiometricPunchLog(punch(u"192.168.1.201:4370"_s, u"1001"_s, u"2026-03-02 07:12:05"_s),
                                          nullptr, &already));
        QVERIFY(!already);
        BiometricPunchLogRecord again = punch(endpoint, userId, time);
        // The action is not part of the key, so changing it does not make a new punch. It serves
        // as a marker that shows below which of the two records the log holds.
        again.attendance_action = u"DUPLICATE_IGNORED"_s;
        QString error;
        // A skipped punch still returns true; only the flag tells it from one that was written.
        QVERIFY2(dbm->addBiometricPunchLog(again, &error, &already), qPrintable(error));
        QCOMPARE(already, skipped);
        QCOMPARE(rows(u"biometric_punch_logs"_s), skipped ? 1 : 2);
        // The newest entry comes first. After a skip that is the original, with its MARKED_PRESENT
        // unchanged; otherwise it is the second punch with its own action.
        QCOMPARE(dbm->fetchBiometricPunchLogs(100).value().first().attendance_action,
                 skipped ? u"MARKED_PRESENT"_s : u"DUPLICATE_IGNORED"_s);
    }

    // Every field comes back as logged; an unmatched punch with no person, name or note set
    // is logged with empty ones rather than lost.
    void punchIsLoggedAsDelivered() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const BiometricPunchLogRecord matched =
            punch(u"192.168.1.201:4370"_s, u"1001"_s, u"2026-03-02 07:12:05"_s);
        // Code, name, notes and person id are deliberately not assigned, so the strings among them
        // are null when they reach the writer.
        BiometricPunchLogRecord unmatched;
        unmatched.device_name = u"Main Gate"_s;
        unmatched.device_endpoint = u"192.168.1.201:4370"_s;
        unmatched.device_user_id = u"4040"_s;
        unmatched.verify_mode = u"RFID_CARD"_s;
        unmatched.punch_timestamp = u"2026-03-02 07:13:00"_s;
        unmatched.mapped_person_type = u"UNKNOWN"_s;
        unmatched.match_strategy = u"UNMAPPED"_s;
        unmatched.attendance_action = u"UNMAPPED_PENDING"_s;
        QString error;
        QVERIFY2(dbm->addBiometricPunchLog(matched, &error), qPrintable(error));
        QVERIFY2(dbm->addBiometricPunchLog(unmatched, &error), qPrintable(error));

        const QList<BiometricPunchLogRecord> log = dbm->fetchBiometricPunchLogs(100).value();
        QCOMPARE(log.size(), 2);
        // Logged second, therefore listed first.
        const BiometricPunchLogRecord &u = log.at(0);
        // Between number and action stand the empty code, name and notes, which gives the four
        // bars in a row.
        QCOMPARE(QStringList({u.device_user_id, u.mapped_code, u.mapped_name, u.notes, u.attendance_action})
                     .join(u'|'),
                 u"4040||||UNMAPPED_PENDING"_s);
        QCOMPARE(u.mapped_person_id, 0);
        const BiometricPunchLogRecord &m = log.at(1);
        // Ids grow in the order of logging, so the matched punch, written first, has the smaller
        // one.
        QVERIFY(m.id > 0 && m.id < u.id);
        QCOMPARE(QStringList({m.device_name, m.device_endpoint, m.device_user_id, m.verify_mode,
                              m.punch_timestamp, m.mapped_person_type, m.mapped_code, m.mapped_name,
                              m.match_strategy, m.attendance_action, m.notes}),
                 QStringList({matched.device_name, matched.device_endpoint, matched.device_user_id,
                              matched.verify_mode, matched.punch_timestamp, matched.mapped_person_type,
                              matched.mapped_code, matched.mapped_name, matched.match_strategy,
                              matched.attendance_action, matched.notes}));
        QCOMPARE(m.mapped_person_id, 1);
        QCOMPARE(m.confidence_pct, 100);
    }

    // The 150 punches are one second apart from 07:00:00, numbered 0 to 149, so the newest is at
    // 07:02:29. The newest hundred are numbers 50 to 149, which makes 07:00:50 the oldest one
    // listed.
    void punchReaderReturnsTheNewest_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("listed");
        QTest::addColumn<QString>("oldestListed");
        QTest::newRow("the page's hundred") << 100 << 100 << u"2026-03-02 07:00:50"_s;
        QTest::newRow("more than the log holds") << 500 << 150 << u"2026-03-02 07:00:00"_s;
        QTest::newRow("none") << 0 << 0 << u""_s;
        // SQLite reads a negative LIMIT as no limit, so passing the value straight through would
        // return the whole log; the reader has to give nothing instead.
        QTest::newRow("a negative limit") << -1 << 0 << u""_s;
    }
    void punchReaderReturnsTheNewest() {
        QFETCH(int, limit);
        QFETCH(int, listed);
        QFETCH(QString, oldestListed);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const QDateTime start(QDate(2026, 3, 2), QTime(7, 0, 0));
        for (int i = 0; i < 150; ++i)
            QVERIFY(dbm->addBiometricPunchLog(punch(u"192.168.1.201:4370"_s, QString::number(1000 + i),
                                                    start.addSecs(i).toString(u"yyyy-MM-dd HH:mm:ss"_s))));
        const QList<BiometricPunchLogRecord> log = dbm->fetchBiometricPunchLogs(limit).value();
        QCOMPARE(log.size(), listed);
        // Stops before first() and last(), which must not be called on an empty list.
        if (listed == 0) return;
        QCOMPARE(log.first().punch_timestamp, u"2026-03-02 07:02:29"_s);
        QCOMPARE(log.last().punch_timestamp, oldestListed);
    }

    // The log a page at a time, newest first: pages follow one another without a gap or a
    // repeat, the last one is short, and a page beyond the log is empty with the total kept.
    void punchLogIsReadAPageAtATime_data() {
        // Ten punches by users 1000 to 1009 are logged in that order, so the list runs from 1009
        // down. Offset 8 with a limit of 4 leaves only 1001 and 1000.
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("users");
        QTest::newRow("first page") << 0 << 4 << QStringList({u"1009"_s, u"1008"_s, u"1007"_s, u"1006"_s});
        QTest::newRow("second page") << 4 << 4 << QStringList({u"1005"_s, u"1004"_s, u"1003"_s, u"1002"_s});
        QTest::newRow("short last page") << 8 << 4 << QStringList({u"1001"_s, u"1000"_s});
        QTest::newRow("beyond the log") << 12 << 4 << QStringList();
        QTest::newRow("no rows asked") << 0 << 0 << QStringList();
    }
    void punchLogIsReadAPageAtATime() {
        QFETCH(int, offset);
        QFETCH(int, limit);
        QFETCH(QStringList, users);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        // Logged out of time order: newest means last logged, as a terminal delivers its log.
        for (int i = 0; i < 10; ++i)
            QVERIFY(dbm->addBiometricPunchLog(punch(u"192.168.1.201:4370"_s, QString::number(1000 + i),
                                                    u"2026-03-02 07:%1:00"_s.arg(59 - i))));
        const RecordPage<BiometricPunchLogRecord> page =
            dbm->fetchBiometricPunchLogPage({offset, limit}).value();
        // The total counts the whole log and is 10 in each row, also where the offset lies past
        // the end or no rows are asked for.
        QCOMPARE(page.total, 10);
        QStringList listed;
        for (const BiometricPunchLogRecord &p : page.rows)
            listed << p.device_user_id;
        QCOMPARE(listed, users);
    }

    // Enrolments a page at a time by person code, whatever order they were made in, with the
    // number of them all.
    void enrolmentsAreReadAPageAtATime_data() {
        // Five enrolments in pages of two: ADM-001 and ADM-002, then ADM-003 and ADM-004, then
        // TSC-9 alone at offset 4. Offset 6 is past the end.
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("first page") << 0 << 2 << QStringList({u"ADM-001"_s, u"ADM-002"_s});
        QTest::newRow("short last page") << 4 << 2 << QStringList({u"TSC-9"_s});
        QTest::newRow("beyond the register") << 6 << 2 << QStringList();
    }
    void enrolmentsAreReadAPageAtATime() {
        QFETCH(int, offset);
        QFETCH(int, limit);
        QFETCH(QStringList, codes);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        // Saved out of code order, so the pages cannot come out right by insertion order alone.
        // Each has its own user number, as a repeated one would replace the earlier enrolment; the
        // person id is 1 for all five, which is allowed.
        for (const auto &[userId, code] :
             {std::pair{u"2001"_s, u"TSC-9"_s}, std::pair{u"1003"_s, u"ADM-003"_s},
              std::pair{u"1001"_s, u"ADM-001"_s}, std::pair{u"1004"_s, u"ADM-004"_s},
              std::pair{u"1002"_s, u"ADM-002"_s}})
            QVERIFY(dbm->saveBiometricEnrollment(enrolment(userId, 1, code, u"Learner"_s)));
        const RecordPage<BiometricEnrollmentRecord> page =
            dbm->fetchBiometricEnrollmentPage({offset, limit}).value();
        QCOMPARE(page.total, 5);
        QStringList listed;
        for (const BiometricEnrollmentRecord &r : page.rows)
            listed << r.person_code;
        QCOMPARE(listed, codes);
    }

    // Read again into the list an earlier read gave, the learners' codes come out as a fresh
    // read would give them, and a learner whose codes did not change keeps the texts already
    // held rather than new copies of them.
    void learnerCodesAreReadIntoTheHeldList() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        const DeviceStore store = dbm->devices();
        // A name beyond ASCII and the empty UPI of every learner here are compared as stored.
        QVERIFY(addLearner(u"ADM-002"_s, u"Zoë Wanjirũ"_s) > 0);
        // Added after ADM-002 although it sorts before it: the positions used below, 0 for ADM-001
        // and 1 for ADM-002, rest on the list being ordered by admission number.
        QVERIFY(addLearner(u"ADM-001"_s, u"Amina Hassan"_s) > 0);
        QVERIFY(addLearner(u"ADM-003"_s, u"Brian Otieno"_s) > 0);

        QList<LearnerCode> held;
        // The returned value tells whether the held list changed: true here, where it goes from
        // empty to three learners, and false further down, where nothing was written in between.
        QVERIFY(store.refreshLearnerCodes(&held).value());
        QCOMPARE(held, store.fetchLearnerCodes().value());
        QCOMPARE(held.size(), 3);
        // Copying the list does not copy its texts, since QString shares its data until one side
        // changes. This copy therefore remembers which texts were held, for the isSharedWith()
        // checks.
        const QList<LearnerCode> before = held;
        QVERIFY(!store.refreshLearnerCodes(&held).value());
        QCOMPARE(held, before);
        // Equal contents would not be enough here: a refresh that assigned newly read strings
        // would pass the comparison above but fail this check.
        QVERIFY(held.at(1).full_name.isSharedWith(before.at(1).full_name));

        // A rename, a new learner and one gone: each shows, the others stay as held.
        QVERIFY(exec(dbm->database(), u"UPDATE students SET full_name = 'Zoë Wanjiru' WHERE admission_no = "
                                      "'ADM-002'"_s));
        QVERIFY(store.refreshLearnerCodes(&held).value());
        QCOMPARE(held, store.fetchLearnerCodes().value());
        QCOMPARE(held.at(1).full_name, u"Zoë Wanjiru"_s);
        // Only ADM-002 was renamed, so the neighbour must still hold the text from the very first
        // read, even though the list as a whole was reported as changed.
        QVERIFY(held.at(0).full_name.isSharedWith(before.at(0).full_name));
        QVERIFY(addLearner(u"ADM-004"_s, u"Chebet Kiprop"_s) > 0);
        QVERIFY(store.refreshLearnerCodes(&held).value());
        QCOMPARE(held, store.fetchLearnerCodes().value());
        // Takes away the first and the last of the four learners at once, so the two that remain
        // move up a place and must still match their own codes.
        QVERIFY(
            exec(dbm->database(), u"DELETE FROM students WHERE admission_no IN ('ADM-001', 'ADM-004')"_s));
        QVERIFY(store.refreshLearnerCodes(&held).value());
        QCOMPARE(held, store.fetchLearnerCodes().value());
        QCOMPARE(held.size(), 2);
    }

    // While another program holds the write lock the writers fail and leave nothing behind:
    // no role moved without its default, no enrolment without its entry.
    void lockedFileRefusesWritersWhole_data() {
        // Each row wraps one writer, so a single test body can run it twice, first under the lock
        // and then without it. The explicit DeviceWrite is needed because Qt Test compares the
        // type of a value with its column's type, and a bare lambda has a type of its own.
        QTest::addColumn<DeviceWrite>("write");
        QTest::newRow("assign a default") << DeviceWrite(
            [](DatabaseManager *dbm) { return dbm->assignDeviceRole(u"P2"_s, u"BURSAR_POS"_s, true); });
        // Takes over number 1001, which the test has already given to another person, so a partly
        // kept write would show as a changed binding or as a stray audit entry.
        QTest::newRow("enrol") << DeviceWrite([](DatabaseManager *dbm) {
            return dbm->saveBiometricEnrollment(enrolment(u"1001"_s, 2, u"ADM-002"_s, u"Brian Otieno"_s));
        });
        QTest::newRow("log a punch") << DeviceWrite([](DatabaseManager *dbm) {
            return dbm->addBiometricPunchLog(punch(u"10.0.0.9:4370"_s, u"1001"_s, u"2026-03-02 07:00:00"_s));
        });
        QTest::newRow("save a device") << DeviceWrite([](DatabaseManager *dbm) {
            return dbm->saveHardwareDevice(device(u"P3"_s, u"CARD_PRINTER"_s, u"C"_s));
        });
    }
    void lockedFileRefusesWritersWhole() {
        QFETCH(DeviceWrite, write);
        // Lowered before the scratch database is created, so that the refused write gives up after
        // about 50 ms instead of waiting out the usual five seconds.
        DatabaseManager::setBusyTimeout(50);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(
            dbm->saveHardwareDevice(device(u"P1"_s, u"RECEIPT_PRINTER"_s, u"A"_s, u"BURSAR_POS"_s, true)));
        QVERIFY(dbm->saveHardwareDevice(device(u"P2"_s, u"RECEIPT_PRINTER"_s, u"B"_s, u"BURSAR_POS"_s)));
        QVERIFY(dbm->saveBiometricEnrollment(enrolment(u"1001"_s, 1, u"ADM-001"_s, u"Amina Wanjiru"_s)));
        // The audit table is dumped along with the three data tables, because enrolling writes to
        // both and neither part may remain without the other.
        const QStringList tables = {u"hardware_devices"_s, u"biometric_enrollments"_s,
                                    u"biometric_punch_logs"_s, u"audit_logs"_s};
        const QString before = dumpTables(scratch.db(), tables);

        // A second connection to the same file plays the other program. It is declared after the
        // scratch database and so is destroyed before it.
        OtherConnection other(scratch.path());
        QVERIFY(other.ok());
        // BEGIN IMMEDIATE takes SQLite's write lock at once, where a plain BEGIN would wait for
        // the first write and leave the file open to the writer under test.
        QVERIFY(other.exec(u"BEGIN IMMEDIATE"_s));
        // Has to be set up before the call that logs the warning. Qt Test also fails the test if
        // no matching message arrives, so this checks that the refusal is reported as a lock.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"locked"_s));
        QVERIFY(!write(dbm));
        // The lock is released before the tables are compared and the write is tried again.
        QVERIFY(other.exec(u"ROLLBACK"_s));
        QCOMPARE(dumpTables(scratch.db(), tables), before);
        // The same write now succeeds, which shows that the lock caused the refusal and not the
        // data; the changed dump below shows that it really stored something.
        QVERIFY(write(dbm));
        QVERIFY(dumpTables(scratch.db(), tables) != before);
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc include after it is
// required because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(DeviceStoreTest)
#include "tst_device_store.moc"
