// The hardware page's refresh on a school of 3,000 learners, every one enrolled on the
// terminal, 60,000 fee rows and 20,000 punches in the log, drawn offscreen, with each of its tabs
// on screen in turn, against raw SQLite reading what that tab shows on the same connection: the
// device register and the barcode samples; the terminal's settings, the check-in samples and the
// newest page of punches with the log's length; the learners' codes and the first page of
// enrolments with their number. The raw reads make each text a QString, as the tab must before
// it shows it (RawValues::QtValues), so the ratio weighs the tab's own work and not the decoding
// every page does; a line of its own shows what that adds to the anchor. A refresh reads only
// the tab on screen, lists learners by their codes and reads one page of the log and of the
// enrolments, so neither the ledger nor the length of either register weighs on it; and with
// devices on record it never scans for more.

#include "bench/BenchSupport.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "core/devices/DeviceRecords.h"
#include "core/devices/DeviceStore.h"
#include "devices/discovery/LanProbe.h"
#include "ui/pages/devices/HardwareBiometricsPage.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <functional>

using namespace quellora;
using namespace quellora::bench;

namespace {

bool seed(QSqlDatabase db, int learners, int punches) {
    SchoolSeeder seeder(db);
    for (int id = 1; id <= learners; ++id)
        if (!seeder.addLearner({.id = id,
                                .admissionNo = QStringLiteral("ADM-%1").arg(id, 5, 10, QLatin1Char('0')),
                                .fullName = QStringLiteral("Learner %1").arg(id),
                                .grade = QStringLiteral("Grade %1").arg(1 + id % 9),
                                .stream = QStringLiteral("East")}))
            return false;
    if (!seeder.addFeeLedger(60000, learners)) return false;
    QSqlQuery enrol(db);
    enrol.prepare(QStringLiteral(
        "INSERT INTO biometric_enrollments (person_type, person_id, person_code, person_name, "
        "device_user_id, "
        "card_uid, finger_index, template_hash, enrolled_at) VALUES ('STUDENT', ?, ?, ?, ?, ?, 6, ?, "
        "'2026-01-01 08:00:00')"));
    for (int id = 1; id <= learners; ++id) {
        enrol.addBindValue(id);
        enrol.addBindValue(QStringLiteral("ADM-%1").arg(id, 5, 10, QLatin1Char('0')));
        enrol.addBindValue(QStringLiteral("Learner %1").arg(id));
        enrol.addBindValue(QString::number(id + 1000));
        enrol.addBindValue(QStringLiteral("CARD-%1").arg(id + 9000));
        enrol.addBindValue(QStringLiteral("FP-%1").arg(id, 4, 10, QLatin1Char('0')));
        if (!enrol.exec()) return false;
    }
    QSqlQuery punch(db);
    punch.prepare(QStringLiteral(
        "INSERT INTO biometric_punch_logs (device_name, device_endpoint, device_user_id, verify_mode, "
        "punch_timestamp, mapped_person_type, mapped_person_id, mapped_code, mapped_name, match_strategy, "
        "confidence_pct, attendance_action, notes) VALUES ('ZKTeco Terminal', '10.0.0.5:4370', ?, "
        "'FINGERPRINT', ?, 'STUDENT', ?, 'ADM', 'Learner', 'EXACT_ENROLLMENT', 100, ?, 'Arrived')"));
    const QStringList actions = {QStringLiteral("MARKED_PRESENT"), QStringLiteral("MARKED_LATE"),
                                 QStringLiteral("CORRECTED_ABSENT_TO_PRESENT"),
                                 QStringLiteral("DUPLICATE_IGNORED")};
    for (int n = 0; n < punches; ++n) {
        punch.addBindValue(QString::number(1001 + n % learners));
        punch.addBindValue(QStringLiteral("2026-03-%1 07:%2:00")
                               .arg(1 + n / learners % 28, 2, 10, QLatin1Char('0'))
                               .arg(n % 60, 2, 10, QLatin1Char('0')));
        punch.addBindValue(1 + n % learners);
        punch.addBindValue(actions.at(n % actions.size()));
        if (!punch.exec()) return false;
    }
    QSqlQuery device(db);
    device.prepare(QStringLiteral(
        "INSERT INTO hardware_devices (device_uid, name, category, transport, endpoint, vendor_product_id, "
        "role_assignment, is_default, status, last_seen) VALUES (?, ?, ?, 'NETWORK_RAW_9100', ?, 'MANUAL', "
        "'GENERAL_OFFICE', 0, 'Online', '2026-03-01 08:00:00')"));
    const QStringList categories = {QStringLiteral("RECEIPT_PRINTER"), QStringLiteral("REPORT_PRINTER"),
                                    QStringLiteral("ZKTECO_TERMINAL"), QStringLiteral("BARCODE_SCANNER")};
    for (int n = 0; n < 40; ++n) {
        device.addBindValue(QStringLiteral("MANUAL:%1").arg(n));
        device.addBindValue(QStringLiteral("Device %1").arg(n));
        device.addBindValue(categories.at(n % categories.size()));
        device.addBindValue(QStringLiteral("10.0.0.%1:9100").arg(n + 10));
        if (!device.exec()) return false;
    }
    return seeder.commit() && analyzeSchool(db);
}

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    const int learners = intArgument(argc, argv, 1, 3000);
    const int punches = intArgument(argc, argv, 2, 20000);
    Report report(QStringLiteral("hardware_page"));

    QTemporaryDir dir;
    auto *dbm = DatabaseManager::instance();
    if (!openSeededSchool(report, dir.filePath(QStringLiteral("school.sqlite3")),
                          [&] { return learners >= 1 && seed(dbm->database(), learners, punches); }))
        return 1;
    dbm->setCurrentUser(benchPrincipal());
    sqlite3 *raw = sqliteHandle(dbm->database());

    applyLightTheme(&app);
    HardwareBiometricsPage page;
    page.resize(1366, 760);
    page.show();
    QApplication::processEvents();

    const QString learnerCodes =
        QStringLiteral("SELECT id, admission_no, full_name, nemis_upi, grade_level FROM students ORDER BY "
                       "admission_no ASC");
    const QString enrolmentRows = QStringLiteral(
        "SELECT id, person_type, person_id, person_code, person_name, device_user_id, card_uid, "
        "finger_index, template_hash, enrolled_at FROM biometric_enrollments ORDER BY "
        "person_code ASC");
    const QString enrolmentCount = QStringLiteral("SELECT COUNT(*) FROM biometric_enrollments");
    const QString firstEnrolments = enrolmentRows + QStringLiteral(" LIMIT 100 OFFSET 0");
    RawStatement devices(raw,
                         QStringLiteral("SELECT * FROM hardware_devices ORDER BY is_default DESC, category "
                                        "ASC, name ASC"));
    RawStatement learnerSamples(raw, learnerCodes + QStringLiteral(" LIMIT 5"));
    RawStatement terminalHost(raw, QStringLiteral("SELECT value FROM school_settings WHERE key = "
                                                  "'biometric_terminal_host'"));
    RawStatement terminalPort(raw, QStringLiteral("SELECT value FROM school_settings WHERE key = "
                                                  "'biometric_terminal_port'"));
    RawStatement enrolmentSamples(raw, enrolmentRows + QStringLiteral(" LIMIT 5"));
    RawStatement punchCount(raw, QStringLiteral("SELECT COUNT(*) FROM biometric_punch_logs"));
    RawStatement newest(raw, QStringLiteral("SELECT * FROM biometric_punch_logs ORDER BY id DESC LIMIT 100 "
                                            "OFFSET 0"));
    RawStatement codes(raw, learnerCodes);
    RawStatement enrolmentTotal(raw, enrolmentCount);
    RawStatement enrolments(raw, firstEnrolments);
    struct TabMeasure {
        QString name;
        QString anchor;
        // What the tab shows read raw; the goal's anchor makes every text a QString, as the tab
        // must before it can show it.
        std::function<void(RawValues)> raw;
        // The same reads through the stores, as the tab's refresh asks for them.
        std::function<void()> storeReads;
    };
    DeviceStore store = dbm->devices();
    // The learners' codes as the enrolment tab holds them between refreshes.
    QList<LearnerCode> listedCodes = store.fetchLearnerCodes().value();
    const QList<TabMeasure> tabs = {
        {QStringLiteral("devices tab"),
         QStringLiteral("raw SQLite as Qt values, the devices and five learners"),
         [&](RawValues values) {
             devices.run(values);
             learnerSamples.run(values);
         },
         [&] {
             store.fetchHardwareDevices(QString()).value();
             store.fetchLearnerCodes(5).value();
         }},
        {QStringLiteral("terminal tab"),
         QStringLiteral("raw SQLite as Qt values, two settings, five learners and enrolments, the log's "
                        "count and newest 100"),
         [&](RawValues values) {
             terminalHost.run(values);
             terminalPort.run(values);
             learnerSamples.run(values);
             enrolmentSamples.run(values);
             punchCount.run(values);
             newest.run(values);
         },
         [&] {
             dbm->getSetting(QStringLiteral("biometric_terminal_host"), QString()).value();
             dbm->getSetting(QStringLiteral("biometric_terminal_port"), QString()).value();
             store.fetchLearnerCodes(5).value();
             store.fetchBiometricEnrollments(QString(), 5).value();
             store.fetchBiometricPunchLogPage({0, 100}).value();
         }},
        {QStringLiteral("enrolment tab"),
         QStringLiteral("raw SQLite as Qt values, the learners' codes and a page of enrolments with their "
                        "number"),
         [&](RawValues values) {
             codes.run(values);
             enrolmentTotal.run(values);
             enrolments.run(values);
         },
         [&] {
             store.refreshLearnerCodes(&listedCodes).value();
             store.fetchBiometricEnrollmentPage({0, 100}).value();
         }},
    };
    const int probesBefore = lastLanProbeReport().probes;
    for (int tab = 0; tab < tabs.size(); ++tab) {
        page.selectTab(tab);
        QApplication::processEvents();
        const auto anchor = [&] { tabs.at(tab).raw(RawValues::QtValues); };
        // What making the texts QStrings adds to the anchor: the raw figure the tab was held to
        // before, against the one it is held to now.
        const Paired texts = interleave(
            9, [&] { tabs.at(tab).raw(RawValues::Utf8); }, anchor);
        report.compare(QStringLiteral("anchor of the %1 with its texts as QStrings").arg(tabs.at(tab).name),
                       QStringLiteral("the same as UTF-8"), texts, Goal::none());
        // The read into the tab's widgets against the anchor; the repaint that follows on a line
        // of its own, as the screen costs what it costs whatever was read.
        const Paired refresh = interleave(9, anchor, [&] { page.refreshHardwarePage(); });
        report.compare(QStringLiteral("refreshHardwarePage on the %1, %2 learners, %3 punches")
                           .arg(tabs.at(tab).name)
                           .arg(learners)
                           .arg(punches),
                       tabs.at(tab).anchor, refresh, Goal::underMs(300.0).andRatioAtMost(3.0));
        const Paired drawn = interleave(9, anchor, [&] {
            page.refreshHardwarePage();
            QApplication::processEvents();
        });
        report.compare(QStringLiteral("refresh and repaint on the %1").arg(tabs.at(tab).name),
                       tabs.at(tab).anchor, drawn, Goal::underMs(300.0));
        // Where a refresh's time goes: the store's reads alone.
        const Paired reads = interleave(9, anchor, tabs.at(tab).storeReads);
        report.compare(QStringLiteral("store reads alone, %1").arg(tabs.at(tab).name), tabs.at(tab).anchor,
                       reads, Goal::none());
    }
    // What Qt's SQLite driver alone cost the enrolment tab's rows before the stores read through
    // SQLite itself: every cell a QString made from UTF-16, which the raw anchor never builds.
    const Paired driver = interleave(
        9, [&] { tabs.at(2).raw(RawValues::QtValues); },
        [&] {
            for (const QString &statement : {learnerCodes, enrolmentCount, firstEnrolments}) {
                QSqlQuery rows(dbm->database());
                rows.setForwardOnly(true);
                if (!rows.exec(statement)) return;
                const int columns = rows.record().count();
                while (rows.next())
                    for (int column = 0; column < columns; ++column)
                        rows.value(column).toString();
            }
        });
    report.compare(QStringLiteral("bare QSqlQuery, the enrolment tab's rows as text"), tabs.at(2).anchor,
                   driver, Goal::none());
    report.value(QStringLiteral("network probes during the refreshes"),
                 double(lastLanProbeReport().probes - probesBefore), QStringLiteral("probes"), 0.0);
    const int probes = lastLanProbeReport().probes - probesBefore;
    dbm->closeDatabase();
    if (probes != 0) return 1;
    return report.exitCode();
}
