#include "services/portal/StatusFeed.h"

#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/dashboards/DashboardSummary.h"
#include "core/database/DatabaseManager.h"
#include "core/devices/DeviceRecords.h"
#include "core/gatepasses/GatePassRecords.h"
#include "core/learners/LearnerRecords.h"
#include "core/learners/StudentStore.h"
#include "core/security/AccessPolicy.h"
#include "core/timetable/TimetableRecords.h"
#include "core/util/Clock.h"
#include "services/portal/SchoolLanServer.h"
#include "services/timetable/SmartTimetableEngine.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>

namespace quellora {

namespace {

QJsonObject feedMetrics(const DashboardSummary &summary, bool feeFigures) {
    QJsonObject metrics{
        {QStringLiteral("total_students"), summary.activeStudents},
        {QStringLiteral("active_staff"), summary.activeStaff},
        {QStringLiteral("teachers_present"), summary.staffClockedInToday},
        {QStringLiteral("attendance_percent"), summary.todayAttendancePct},
        {QStringLiteral("active_exeat_count"), summary.activeGatePasses},
        {QStringLiteral("total_boys"), summary.male},
        {QStringLiteral("total_girls"), summary.female},
        {QStringLiteral("total_boarders"), summary.boarders},
        {QStringLiteral("total_day_scholars"), summary.dayScholars},
        {QStringLiteral("tod_roster"), summary.dutyNote},
    };
    const LocalizationManager *money = LocalizationManager::instance();
    if (feeFigures) {
        metrics.insert(QStringLiteral("total_collected"), summary.feesCollected.toDouble());
        metrics.insert(QStringLiteral("total_invoiced"), summary.feesBilled.toDouble());
        metrics.insert(QStringLiteral("outstanding_balance"), summary.feesPending.toDouble());
        metrics.insert(QStringLiteral("total_collected_formatted"),
                       money->formatCurrency(summary.feesCollected));
        metrics.insert(QStringLiteral("total_invoiced_formatted"), money->formatCurrency(summary.feesBilled));
        metrics.insert(QStringLiteral("outstanding_formatted"), money->formatCurrency(summary.feesPending));
        metrics.insert(QStringLiteral("collection_rate"),
                       feeCollectionRate(summary.feesCollected, summary.feesBilled));
    } else {
        const QString restricted = QStringLiteral("Restricted");
        metrics.insert(QStringLiteral("total_collected_formatted"), restricted);
        metrics.insert(QStringLiteral("outstanding_formatted"), restricted);
        metrics.insert(QStringLiteral("collection_rate"), 0);
    }
    metrics.insert(QStringLiteral("currency_code"), money->currencyCode());
    metrics.insert(QStringLiteral("currency_symbol"), money->currencySymbol());
    return metrics;
}

QJsonArray facultyOf(const QList<StaffStatusRow> &rows) {
    QJsonArray list;
    for (const StaffStatusRow &row : rows)
        list.append(QJsonObject{{QStringLiteral("staff_no"), row.staffNo},
                                {QStringLiteral("name"), row.name},
                                {QStringLiteral("department"), row.department},
                                {QStringLiteral("homeroom"), row.homeroom},
                                {QStringLiteral("clock_in"), row.clockIn},
                                {QStringLiteral("current_room"), row.currentRoom},
                                {QStringLiteral("weekly_periods"), row.weeklyPeriods},
                                {QStringLiteral("duty"), row.duty},
                                {QStringLiteral("status"), row.status}});
    return list;
}

QJsonArray subjectsOf(const QList<SubjectMeanRow> &rows) {
    QJsonArray list;
    for (const SubjectMeanRow &row : rows)
        list.append(QJsonObject{{QStringLiteral("subject"), row.subject},
                                {QStringLiteral("average"), row.meanScore},
                                {QStringLiteral("rubric"), row.band},
                                {QStringLiteral("count"), row.assessmentCount}});
    return list;
}

QJsonArray gatePassesOf(const QList<GatePassRecord> &passes) {
    QJsonArray list;
    for (const GatePassRecord &pass : passes)
        list.append(QJsonObject{
            {QStringLiteral("id"), pass.id},
            {QStringLiteral("adm"), pass.admission_no},
            {QStringLiteral("name"), pass.student_name},
            {QStringLiteral("grade"), QString(pass.grade_level + u' ' + pass.stream)},
            {QStringLiteral("reason"), QString(pass.pass_type + QStringLiteral(" \u2014 ") + pass.reason)},
            {QStringLiteral("dep_time"), pass.departure_time},
            {QStringLiteral("exp_return"), pass.expected_return_time},
            {QStringLiteral("status"), pass.status}});
    return list;
}

QJsonArray teachersOf(const QList<TeacherLiveStatus> &statuses, int teacherId) {
    QJsonArray list;
    for (const TeacherLiveStatus &status : statuses) {
        if (teacherId >= 1 && status.teacher_id != teacherId) continue;
        list.append(QJsonObject{{QStringLiteral("teacher_id"), status.teacher_id},
                                {QStringLiteral("name"), status.name},
                                {QStringLiteral("homeroom"), status.homeroom},
                                {QStringLiteral("next_subject"), status.next_subject},
                                {QStringLiteral("next_grade"), status.next_grade},
                                {QStringLiteral("next_slot"), status.next_slot},
                                {QStringLiteral("next_room"), status.next_room},
                                {QStringLiteral("day"), status.day},
                                {QStringLiteral("minutes_until"), status.minutes_until},
                                {QStringLiteral("duty_area"), status.duty_area},
                                {QStringLiteral("banner"), status.banner}});
    }
    return list;
}

QJsonArray dutiesOf(const QList<TeacherDutyRecord> &duties) {
    QJsonArray list;
    for (const TeacherDutyRecord &duty : duties)
        list.append(QJsonObject{{QStringLiteral("id"), duty.id},
                                {QStringLiteral("teacher_id"), duty.teacher_id},
                                {QStringLiteral("teacher_name"), duty.teacher_name},
                                {QStringLiteral("week"), duty.week_label},
                                {QStringLiteral("area"), duty.duty_area},
                                {QStringLiteral("report"), duty.occurrence_report},
                                {QStringLiteral("status"), duty.status}});
    return list;
}

QJsonArray studentsOf(const QList<StudentRecord> &learners) {
    QJsonArray list;
    for (const StudentRecord &learner : learners)
        list.append(QJsonObject{{QStringLiteral("id"), learner.id},
                                {QStringLiteral("adm"), learner.admission_no},
                                {QStringLiteral("name"), learner.full_name},
                                {QStringLiteral("grade"), learner.grade_level}});
    return list;
}

QJsonArray devicesOf(const QList<HardwareDeviceRecord> &devices) {
    QJsonArray list;
    for (const HardwareDeviceRecord &device : devices)
        list.append(QJsonObject{{QStringLiteral("name"), device.name},
                                {QStringLiteral("category"), device.category},
                                {QStringLiteral("endpoint"), device.endpoint},
                                {QStringLiteral("status"), device.status}});
    return list;
}

void statusRoute(LanExchange &exchange) {
    if (exchange.caller.rights.isParent()) {
        QJsonObject reply{{QStringLiteral("ok"), true}, {QStringLiteral("role"), QStringLiteral("Parent")}};
        SchoolLanServer::appendSchoolInfo(reply);
        exchange.server->writeHttpResponse(exchange, 200, "OK", kLanJsonType, lanJson(reply));
        return;
    }
    const int teacherId = statusTeacherId(exchange.request.queryValue(QStringLiteral("teacher_id")));
    exchange.server->writeHttpResponse(exchange, 200, "OK", kLanJsonType,
                                       exchange.server->buildStatusJson(teacherId, exchange.caller.role));
}

} // namespace

void attachStatusRoute() {
    setLanRouteHandler("/api/status", nullptr, statusRoute);
}

int statusTeacherId(const QString &text) {
    bool ok = false;
    const int id = text.toInt(&ok, 10);
    return ok ? id : 0;
}

double feeCollectionRate(Money collected, Money billed) {
    if (!billed.isPositive()) return 0.0;
    const double rate = double(collected.cents()) * 100.0 / double(std::max<qint64>(billed.cents(), 100));
    return std::min(rate, 100.0);
}

QByteArray SchoolLanServer::buildStatusJson(int teacherId, const QString &viewerRole) const {
    DatabaseManager *db = DatabaseManager::instance();
    const QString schoolName =
        db->getSetting(QStringLiteral("school_name"), QStringLiteral("Registered School"));
    const QString campusName = db->getSetting(QStringLiteral("campus_name"), QStringLiteral("Main Campus"));
    const DashboardSummary summary = db->fetchDashboardSummary();

    QJsonObject feed{
        {QStringLiteral("school_name"), schoolName},
        {QStringLiteral("campus_name"), campusName},
        {QStringLiteral("portal_url"), portalUrl()},
        {QStringLiteral("server_time"),
         QLocale::c().toString(Clock::currentDateTime(), QStringLiteral("hh:mm AP, dd MMM yyyy"))},
        {QStringLiteral("viewer_role"), viewerRole},
        {QStringLiteral("active_curricula"),
         QJsonArray::fromStringList(CurriculumRegistry::instance()->selectedCurriculumIds())},
    };
    feed.insert(QStringLiteral("metrics"),
                feedMetrics(summary, AccessPolicy::seesPortalFeeFigures(viewerRole)));
    feed.insert(QStringLiteral("faculty"), facultyOf(summary.staffStatusBoard));
    feed.insert(QStringLiteral("subject_diagnostics"), subjectsOf(summary.subjectMeans));
    feed.insert(QStringLiteral("gate_passes"), gatePassesOf(db->fetchGatePasses(QString(), QString())));
    feed.insert(QStringLiteral("teachers"),
                teachersOf(SmartTimetableEngine::instance()->liveTeacherStatuses(), teacherId));
    feed.insert(QStringLiteral("duties"), dutiesOf(db->fetchTeacherDuties(QString())));
    // The register without the balances fetchStudents works out for every learner: the feed
    // shows none of them, and it is read at every phone's every poll.
    feed.insert(QStringLiteral("students"), studentsOf(db->learners().fetchLearnerChoices()));
    feed.insert(QStringLiteral("hardware"), devicesOf(db->fetchHardwareDevices(QString())));
    return lanJson(feed);
}

} // namespace quellora
