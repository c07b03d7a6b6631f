#include "services/portal/SchoolDayRoutes.h"

#include "core/attendance/AttendanceStore.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "core/database/SqlQuery.h"
#include "core/devices/DeviceRecords.h"
#include "core/gatepasses/GatePassStore.h"
#include "core/learners/LearnerRecords.h"
#include "core/learners/TeacherScopes.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Clock.h"
#include "core/util/Words.h"
#include "devices/biometrics/BiometricDeviceManager.h"
#include "services/portal/LanBodyFields.h"
#include "services/portal/LearnerAccess.h"
#include "services/portal/PortalRouteSets.h"
#include "services/portal/SchoolLanServer.h"
#include "services/timetable/SmartTimetableEngine.h"

#include <QJsonArray>
#include <QJsonObject>

namespace quellora {

namespace {

const QByteArray kNoRecordsBody =
    QByteArrayLiteral(R"({"ok":false,"message":"No attendance records provided."})");
// A day's register of a large school, sent from one phone in one request.
constexpr qsizetype kMaxAttendanceBatch = 1000;

void replyOk(LanExchange &exchange, const QJsonObject &reply) {
    exchange.server->writeHttpResponse(exchange, 200, "OK", kLanJsonType, lanJson(reply));
}

void replyMessage(LanExchange &exchange, bool ok, const QString &message) {
    replyOk(exchange, QJsonObject{{QStringLiteral("ok"), ok}, {QStringLiteral("message"), message}});
}

void generateDuties(LanExchange &exchange) {
    // The week is labelled with the term: one that could not be read rotates nothing.
    const Fetched<SchoolPeriod> period = DatabaseManager::instance()->settings().readPeriod();
    if (!period.ok()) {
        replySchoolFailure(exchange, period.failure());
        return;
    }
    const QString week = QStringLiteral("Week %1 (%2)")
                             .arg(QString::number(Clock::currentDate().weekNumber()), period.value().term);
    const Fetched<TimetableRun> run = SmartTimetableEngine::instance()->generateDutyRoster(week);
    if (!run.ok()) {
        replySchoolFailure(exchange, run.failure());
        return;
    }
    announceLanAction(exchange, run.value().summary);
    replyMessage(exchange, true, run.value().summary);
}

void generateTimetable(LanExchange &exchange) {
    // Grades that could not be read would generate a timetable of the curricula's grades instead.
    const Fetched<QStringList> grades = DatabaseManager::instance()->fetchGradeLevels();
    if (!grades.ok()) {
        replyUnreadRecords(exchange);
        return;
    }
    const Fetched<TimetableRun> run =
        SmartTimetableEngine::instance()->generateMasterTimetable(grades.value());
    announceLanAction(exchange, run.ok() ? run.value().summary : run.why());
    if (!run.ok()) {
        replySchoolFailure(exchange, run.failure());
        return;
    }
    replyMessage(exchange, true, run.value().summary);
}

void markAttendance(LanExchange &exchange) {
    const QJsonObject body = exchange.request.jsonBody();
    QString date = body.value(QLatin1String("date")).toString().trimmed();
    if (date.isEmpty()) date = Clock::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QJsonArray records = body.value(QLatin1String("records")).toArray();
    if (records.isEmpty() && body.contains(QLatin1String("student_id"))) records.append(body);
    if (records.isEmpty()) {
        exchange.server->writeHttpResponse(exchange, 400, "Bad Request", kLanJsonType, kNoRecordsBody);
        return;
    }
    // Each mark is a read and a write on the desk's thread: a batch beyond a register's worth
    // would hold the desk and every other phone for seconds.
    if (records.size() > kMaxAttendanceBatch) {
        exchange.server->writeHttpResponse(
            exchange, 413, "Payload Too Large", kLanJsonType,
            lanFailure(
                QStringLiteral("%1 attendance records are more than one request may carry (at most %2). "
                               "Nothing was marked; send the register in parts.")
                    .arg(records.size())
                    .arg(kMaxAttendanceBatch)));
        return;
    }
    if (const QString refusal = attendanceDateRefusal(date); !refusal.isEmpty()) {
        exchange.server->writeHttpResponse(exchange, 400, "Bad Request", kLanJsonType, lanFailure(refusal));
        return;
    }

    // A status in another case is that status; one that is none of the register's is refused
    // before any mark is written, rather than read as a learner the caller may not mark.
    for (const QJsonValue &element : std::as_const(records)) {
        const QJsonObject record = element.toObject();
        if (record.value(QLatin1String("student_id")).toInt(0) < 1) continue;
        QString wrongStatus;
        if (lanbody::word(record, "status", attendanceMarkStatuses(), &wrongStatus).isEmpty()) {
            exchange.server->writeHttpResponse(exchange, 400, "Bad Request", kLanJsonType,
                                               lanFailure(wrongStatus));
            return;
        }
    }

    DatabaseManager *db = DatabaseManager::instance();
    int saved = 0;
    // Learners whose mark was not written, and the first failure: after it no further mark is
    // tried, since each try would wait out the busy limit again while the phone waits.
    QStringList notMarked;
    Failure failure;
    bool unread = false;
    for (const QJsonValue &element : std::as_const(records)) {
        const QJsonObject record = element.toObject();
        const int studentId = record.value(QLatin1String("student_id")).toInt(0);
        const QString status = attendanceMarkStatuses().match(lanbody::trimmedText(record, "status"));
        const QString remarks = lanbody::trimmedText(record, "remarks");
        if (studentId < 1) continue;
        const Fetched<StudentRecord> read =
            unread ? Fetched<StudentRecord>::rows({}) : db->fetchStudentById(studentId);
        const StudentRecord learner = read.ok() ? read.value() : StudentRecord();
        // A learner, or the caller's classes, that could not be read is not one the caller may
        // not mark.
        const Fetched<bool> admitted = unread || !read.ok()
                                           ? Fetched<bool>::rows(false)
                                           : SchoolLanServer::canAccessStudent(exchange.caller, learner);
        if (unread || !read.ok() || !admitted.ok()) {
            if (failure.text.isEmpty()) failure = read.ok() ? admitted.failure() : read.failure();
            unread = true;
            notMarked << QStringLiteral("learner #%1").arg(studentId);
            continue;
        }
        if (!admitted.value()) continue;
        if (!failure.text.isEmpty()) {
            notMarked << learner.full_name;
            continue;
        }
        QString error;
        const FailureWatch marking;
        if (db->saveAttendanceMark(studentId, date, status, remarks, &error)) {
            ++saved;
            continue;
        }
        failure = marking.failure(error);
        notMarked << learner.full_name;
    }
    if (!notMarked.isEmpty()) {
        const QString notice =
            QStringLiteral("Marked %1 of %2 attendance record(s) for %3; not marked: %4 (%5).")
                .arg(QString::number(saved), QString::number(saved + notMarked.size()), date,
                     notMarked.join(QStringLiteral(", ")), failureReason(failure));
        if (saved > 0) announceLanAction(exchange, notice);
        replyJson(exchange, 500, "Internal Server Error",
                  lanJson(QJsonObject{{QStringLiteral("ok"), false},
                                      {QStringLiteral("updated"), saved},
                                      {QStringLiteral("date"), date},
                                      {QStringLiteral("message"), notice}}));
        return;
    }
    if (saved == 0) {
        exchange.server->writeHttpResponse(
            exchange, 400, "Bad Request", kLanJsonType,
            lanFailure(QStringLiteral("No valid authorized learner attendance entries found.")));
        return;
    }
    const QString notice = QStringLiteral("Marked %1 attendance record(s) for %2 via Mobile App (%3)")
                               .arg(QString::number(saved), date, exchange.caller.userName);
    announceLanAction(exchange, notice);
    replyOk(exchange, QJsonObject{{QStringLiteral("ok"), true},
                                  {QStringLiteral("updated"), saved},
                                  {QStringLiteral("date"), date},
                                  {QStringLiteral("message"), notice}});
}

void markGateReturn(LanExchange &exchange) {
    bool numeric = false;
    int passId = exchange.request.queryValue(QStringLiteral("pass_id")).toInt(&numeric, 10);
    if (!numeric) passId = 0;
    // A pass of a learner outside the caller's reach is one the caller does not know of.
    const Fetched<bool> reached = reachesLearnerOfRow(exchange.caller, QStringLiteral("gate_passes"), passId);
    if (!reached.ok()) {
        replyUnreadRecords(exchange);
        return;
    }
    QString error;
    bool found = false;
    // A pass already back keeps the time it came back, which the refusal names; a second tap
    // on a phone must not move it.
    const FailureWatch checking;
    const bool updated = !reached.value() || DatabaseManager::instance()->gatePasses().checkInPassOnce(
                                                 passId, nullptr, &error, &found);
    // A pass id that names no pass changed nothing: neither the phone nor the desktop is told
    // that a learner came back.
    const bool ok = updated && found;
    const Failure failure = updated ? Failure{QStringLiteral("Gate pass #%1 was not found.").arg(passId), {}}
                                    : checking.failure(error);
    if (ok)
        announceLanAction(exchange, QStringLiteral("Gate Exeat #%1 marked returned via LAN by %2")
                                        .arg(QString::number(passId), exchange.caller.userName));
    const QString refusal = ok ? QString() : lanWriteRefusal(failure);
    // A refusal (a pass already back, none of that number, a learner of another class) is told
    // as the route always told it; a failure of the database, the teacher's classes unread
    // included, is the school's, as on every other route.
    if (!ok && isDatabaseFailure(failure)) {
        replyJson(exchange, 500, "Internal Server Error", lanFailure(refusal));
        return;
    }
    replyMessage(exchange, ok, ok ? QStringLiteral("Learner marked returned safely to campus.") : refusal);
}

void attendancePunch(LanExchange &exchange) {
    const QString code = exchange.request.queryValue(QStringLiteral("code"));
    // A punch of nobody would be logged as a card nobody holds.
    if (code.trimmed().isEmpty()) {
        exchange.server->writeHttpResponse(
            exchange, 400, "Bad Request", kLanJsonType,
            lanFailure(QStringLiteral("The punch names no learner: send a learner's admission number or card "
                                      "code. Nothing was recorded.")));
        return;
    }
    // The page always names its mode; a request without one is the scan the route has always
    // taken it for, and one that names another is refused rather than stored as a mode no
    // terminal has.
    static const WordTable modes({QStringLiteral("FINGERPRINT"), QStringLiteral("RFID_CARD"),
                                  QStringLiteral("FACE"), QStringLiteral("QR_BARCODE")});
    const QString typedMode = exchange.request.queryValue(QStringLiteral("mode"));
    const QString mode =
        typedMode.trimmed().isEmpty() ? QStringLiteral("QR_BARCODE") : modes.match(typedMode);
    if (mode.isEmpty()) {
        exchange.server->writeHttpResponse(exchange, 400, "Bad Request", kLanJsonType,
                                           lanFailure(modes.refusal(QStringLiteral("mode"), typedMode)));
        return;
    }
    const LanCaller &caller = exchange.caller;
    DatabaseManager *db = DatabaseManager::instance();
    // A learner outside the caller's reach is refused as a code that names nobody it reaches is:
    // a teacher counting codes learns nothing of whom they name.
    bool outOfReach = false;
    bool refusedStaff = false;
    QString readError;
    const auto mayMark = [&caller, db, &outOfReach, &refusedStaff, &readError](const QString &personType,
                                                                               int personId) {
        if (personId < 1) {
            outOfReach = AccessPolicy::isScopedTeacher(caller.role);
            return !outOfReach;
        }
        if (personType == QLatin1String("STAFF")) {
            // A phone clocks in its own account's staff row; a colleague's only for a head.
            if (AccessPolicy::mayTakeStaffAttendance(caller.role)) return true;
            const Fetched<int> own = TeacherScopeResolver(db->database()).boundStaffId(caller.user);
            if (!own.ok()) {
                readError = own.why();
                return false;
            }
            refusedStaff = own.value() != personId;
            return !refusedStaff;
        }
        const int learnerId = personId;
        const Fetched<StudentRecord> read = db->fetchStudentById(learnerId);
        if (!read.ok()) {
            readError = read.why();
            return false;
        }
        const Fetched<bool> admitted = SchoolLanServer::canAccessStudent(caller, read.value());
        if (!admitted.ok()) {
            readError = admitted.why();
            return false;
        }
        outOfReach = !admitted.value();
        return !outOfReach;
    };
    QString failure;
    const FailureWatch punching;
    const BiometricPunchLogRecord record = BiometricDeviceManager::instance()->processBiometricPunch(
        QStringLiteral("Mobile LAN Staff App (%1)").arg(caller.userName), exchange.server->portalUrl(), code,
        mode, Clock::currentDateTime(), QString(), mayMark, &failure);
    // A learner who could not be read was neither allowed nor refused: nothing was written.
    if (!readError.isEmpty()) {
        replyUnreadRecords(exchange);
        return;
    }
    if (!failure.isEmpty()) {
        replyJson(
            exchange, 500, "Internal Server Error",
            lanFailure(BiometricDeviceManager::punchNotRecordedText(record, punching.failure(failure))));
        return;
    }
    if (refusedStaff) {
        exchange.server->writeHttpResponse(
            exchange, 403, "Forbidden", kLanJsonType,
            lanFailure(AccessPolicy::staffAttendanceRefusal(record.mapped_name, record.mapped_code)));
        return;
    }
    if (outOfReach) {
        exchange.server->writeHttpResponse(
            exchange, 404, "Not Found", kLanJsonType,
            lanFailure(QStringLiteral("No learner in your classes has the code \"%1\". Nothing was recorded.")
                           .arg(code.trimmed())));
        return;
    }
    const QString notice =
        QStringLiteral("%1 (%2): %3 [%4]")
            .arg(record.mapped_name, record.mapped_code, record.match_strategy, record.attendance_action);
    announceLanAction(exchange, notice);
    replyMessage(exchange, true, notice);
}

} // namespace

void installSchoolDayRoutes() {
    setLanRouteHandler("/api/generate-duties", "POST", generateDuties);
    setLanRouteHandler("/api/generate-timetable", "POST", generateTimetable);
    setLanRouteHandler("/api/mark-attendance", "POST", markAttendance);
    setLanRouteHandler("/api/mark-gate-return", "POST", markGateReturn);
    // A punch is written on the worker, like the register it may follow in its session; the
    // terminal's manager guards each person's last punch itself and tells the desk's pages of it
    // on their own thread.
    setLanRouteHandler("/api/attendance-punch", "POST", attendancePunch);
}

} // namespace quellora
