// The campus welfare desk from a phone: houses and beds, bus routes and riders, the sickbay,
// discipline and certificate registers, and the writes boarding and welfare staff make.

#include "core/accounts/ActingUser.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "core/database/SqlQuery.h"
#include "core/learners/LearnerRecords.h"
#include "core/welfare/DormitoryStore.h"
#include "core/welfare/WelfareRecords.h"
#include "core/welfare/WelfareRegisterStore.h"
#include "services/messaging/CommunicationGatewayManager.h"
#include "services/portal/LanBodyFields.h"
#include "services/portal/LearnerAccess.h"
#include "services/portal/PortalRouteSets.h"
#include "services/portal/SchoolLanServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <optional>

namespace quellora {

namespace {

void refuse(LanExchange &exchange, const QString &message) {
    replyJson(exchange, 400, "Bad Request", lanFailure(message));
}

void replyMessage(LanExchange &exchange, const QString &message) {
    replyJson(exchange, 200, "OK",
              lanJson(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("message"), message}}));
}

template <typename Record, typename Convert>
QJsonArray jsonArray(const QList<Record> &records, Convert convert) {
    QJsonArray array;
    for (const Record &record : records)
        array.append(convert(record));
    return array;
}

// The registers of a reply, each read once; unread is set by the first that could not be read,
// whose array is then empty and never sent. A register of learners' rows keeps only the rows of
// the learners the caller reaches (reach: nullopt for every learner).
struct RegisterReads {
    bool unread = false;
    std::optional<QSet<int>> reach;

    template <typename Record, typename Convert>
    QJsonArray operator()(const Fetched<QList<Record>> &read, Convert convert) {
        if (!read.ok()) {
            unread = true;
            return {};
        }
        return jsonArray(read.value(), convert);
    }
    template <typename Record, typename Convert>
    QJsonArray learners(const Fetched<QList<Record>> &read, Convert convert) {
        if (!read.ok() || !reach) return (*this)(read, convert);
        QJsonArray array;
        for (const Record &record : read.value())
            if (reach->contains(record.student_id)) array.append(convert(record));
        return array;
    }
};

QJsonObject dormitoryObject(const DormitoryRecord &d) {
    return QJsonObject{{QStringLiteral("id"), d.id},
                       {QStringLiteral("house_name"), d.house_name},
                       {QStringLiteral("gender"), d.gender},
                       {QStringLiteral("bed_capacity"), d.bed_capacity},
                       {QStringLiteral("occupied_beds"), d.occupied},
                       {QStringLiteral("matron_patron"), d.matron_patron},
                       {QStringLiteral("house_points"), d.house_points}};
}

// A row about a learner: its id and the learner's, then the row's own members.
template <typename Row>
QJsonObject learnerRowObject(const Row &row, std::initializer_list<QPair<QString, QJsonValue>> own) {
    QJsonObject object{{QStringLiteral("id"), row.id},
                       {QStringLiteral("student_id"), row.student_id},
                       {QStringLiteral("admission_no"), row.admission_no},
                       {QStringLiteral("student_name"), row.student_name}};
    for (const auto &[key, value] : own)
        object.insert(key, value);
    return object;
}

QJsonObject bedObject(const DormAllocationRecord &a) {
    return learnerRowObject(a, {{QStringLiteral("grade_level"), a.grade_level},
                                {QStringLiteral("house_name"), a.house_name},
                                {QStringLiteral("cubicle"), a.cubicle},
                                {QStringLiteral("bed_no"), a.bed_no}});
}

QJsonObject routeObject(const TransportRouteRecord &r) {
    return QJsonObject{{QStringLiteral("id"), r.id},
                       {QStringLiteral("route_name"), r.route_name},
                       {QStringLiteral("vehicle_reg"), r.vehicle_reg},
                       {QStringLiteral("driver_name"), r.driver_name},
                       {QStringLiteral("driver_phone"), r.driver_phone},
                       {QStringLiteral("pickup_zones"), r.pickup_zones},
                       {QStringLiteral("term_fee"), r.term_fee.toDouble()},
                       {QStringLiteral("insurance_expiry"), r.insurance_expiry},
                       {QStringLiteral("inspection_expiry"), r.inspection_expiry},
                       {QStringLiteral("assigned_learners"), r.riders}};
}

QJsonObject riderObject(const TransportAllocationRecord &a) {
    return learnerRowObject(a, {{QStringLiteral("grade_level"), a.grade_level},
                                {QStringLiteral("route_name"), a.route_name},
                                {QStringLiteral("stop_point"), a.stop_point},
                                {QStringLiteral("trip_mode"), a.trip_mode}});
}

QJsonObject visitObject(const SickbayVisitRecord &v) {
    return learnerRowObject(v, {{QStringLiteral("grade_level"), v.grade_level},
                                {QStringLiteral("visit_date"), v.visit_date},
                                {QStringLiteral("symptoms"), v.symptoms},
                                {QStringLiteral("diagnosis"), v.diagnosis},
                                {QStringLiteral("treatment_given"), v.treatment_given},
                                {QStringLiteral("referred_hospital"), v.referred_hospital},
                                {QStringLiteral("parent_notified"), v.parent_notified},
                                {QStringLiteral("status"), v.status}});
}

QJsonObject caseObject(const DisciplineCaseRecord &c) {
    return learnerRowObject(c, {{QStringLiteral("grade_level"), c.grade_level},
                                {QStringLiteral("incident_date"), c.incident_date},
                                {QStringLiteral("category"), c.category},
                                {QStringLiteral("severity"), c.severity},
                                {QStringLiteral("description"), c.description},
                                {QStringLiteral("action_taken"), c.action_taken},
                                {QStringLiteral("status"), c.status}});
}

QJsonObject certificateObject(const CertificateCollectionRecord &c) {
    return learnerRowObject(c, {{QStringLiteral("cert_type"), c.cert_type},
                                {QStringLiteral("cert_serial_no"), c.cert_serial_no},
                                {QStringLiteral("collected_by"), c.collected_by},
                                {QStringLiteral("collector_id_no"), c.collector_id_no},
                                {QStringLiteral("collection_date"), c.collection_date}});
}

void readWelfare(LanExchange &exchange) {
    DatabaseManager *db = DatabaseManager::instance();
    // A register that could not be read is no empty house or route.
    RegisterReads read;
    // A teacher reads the beds, buses, sickbay visits, cases and certificates of their own
    // classes' learners only, as on every other learner route.
    const Fetched<std::optional<QSet<int>>> reach = learnersReached(exchange.caller);
    if (!reach.ok()) {
        replyUnreadRecords(exchange);
        return;
    }
    read.reach = reach.value();
    // The three registers of every learner: learner id 0.
    QJsonObject reply{
        {QStringLiteral("ok"), true},
        {QStringLiteral("dormitories"), read(db->fetchDormitories(), dormitoryObject)},
        {QStringLiteral("dorm_allocations"), read.learners(db->fetchDormAllocations(), bedObject)},
        {QStringLiteral("routes"), read(db->fetchTransportRoutes(), routeObject)},
        {QStringLiteral("route_allocations"), read.learners(db->fetchTransportAllocations(), riderObject)},
        {QStringLiteral("sickbay"), read.learners(db->fetchSickbayVisits(0), visitObject)},
        {QStringLiteral("discipline"), read.learners(db->fetchDisciplineRecords(0), caseObject)},
        {QStringLiteral("certificates"),
         read.learners(db->fetchCertificateCollections(0), certificateObject)}};
    if (read.unread) {
        replyUnreadRecords(exchange);
        return;
    }
    replyWithSchoolInfo(exchange, reply);
}

void awardHousePoints(LanExchange &exchange) {
    const QJsonObject body = exchange.request.jsonBody();
    QString error;
    bool found = false;
    const FailureWatch awarding;
    if (!DatabaseManager::instance()->dormitories().awardHousePoints(
            lanbody::integer(body, "dorm_id"), lanbody::integer(body, "delta_points"), &error, &found)) {
        replyRefusedWrite(exchange, awarding.failure(error));
        return;
    }
    // A house that does not exist gained nothing; the phone must not say it did.
    if (!found) {
        refuse(exchange, QStringLiteral("Dormitory not found."));
        return;
    }
    replyMessage(exchange, QStringLiteral("House points updated."));
}

// The text for the guardian of a stored visit, read off the window; none when the learner, a
// guardian phone or the school's name is not there to text with.
struct GuardianText {
    QString phone;
    QString text;
};

std::optional<GuardianText> guardianText(const SickbayVisitRecord &visit) {
    DatabaseManager *db = DatabaseManager::instance();
    const Fetched<StudentRecord> read = db->fetchStudentById(visit.student_id);
    if (!read.ok()) return std::nullopt;
    const StudentRecord &learner = read.value();
    const QString phone = learner.guardian_phone.trimmed();
    if (phone.isEmpty()) return std::nullopt;
    // A parent is never texted under a name the school did not give.
    const Fetched<QString> school =
        db->readSetting(QStringLiteral("school_name"), QStringLiteral("Quellora"));
    if (!school.ok()) return std::nullopt;
    // One pass: a name holding "%2" stays as registered.
    return GuardianText{phone, QStringLiteral("%1 Sickbay Notice: %2 (%3) checked for %4. Treatment: %5.")
                                   .arg(school.value(), learner.full_name, learner.admission_no,
                                        visit.symptoms, visit.treatment_given)};
}

void replyVisitLogged(LanExchange &exchange) {
    announceLanAction(
        exchange, QStringLiteral("Sickbay visit logged via Mobile App by %1").arg(exchange.caller.userName));
    replyMessage(exchange, QStringLiteral("Sickbay clinic visit logged."));
}

void logSickbayVisit(LanExchange &exchange) {
    DatabaseManager *db = DatabaseManager::instance();
    const QJsonObject body = exchange.request.jsonBody();
    SickbayVisitRecord visit;
    visit.student_id = lanbody::integer(body, "student_id");
    visit.symptoms = lanbody::trimmedText(body, "symptoms");
    visit.diagnosis = lanbody::trimmedText(body, "diagnosis");
    visit.treatment_given = lanbody::trimmedText(body, "treatment_given");
    visit.referred_hospital = lanbody::flag(body, "referred_hospital");
    visit.status = visit.referred_hospital ? QStringLiteral("Referred") : QStringLiteral("Treated");
    visit.recorded_by = exchange.caller.userName;
    visit.parent_notified = false;
    if (refusedOutsideReach(exchange, visit.student_id)) return;
    // The visit is stored before the guardian hears of it, so no text tells of a visit the
    // register refused.
    QString error;
    int visitId = 0;
    if (const FailureWatch recording; !db->recordSickbayVisit(visit, &error, &visitId)) {
        replyRefusedWrite(exchange, recording.failure(error), {learnerReference(visit.student_id)});
        return;
    }
    const std::optional<GuardianText> text =
        lanbody::flag(body, "notify_parent") && visit.student_id > 0 ? guardianText(visit) : std::nullopt;
    if (!text) {
        replyVisitLogged(exchange);
        return;
    }
    // The text goes out through the desk's gateways, on the window's thread; the visit is marked
    // as told back on a worker, so the window never waits on the file for it.
    exchange.deferred = true;
    SchoolLanServer *server = exchange.server;
    server->handToWindow(
        [server, later = exchange, text = *text, visitId](const std::function<void()> &done) {
            const bool sent = CommunicationGatewayManager::instance()->sendSingleSms(text.phone, text.text);
            server->runOffTheWindow([server, later, sent, visitId, done] {
                server->finishDeferred(later, [sent, visitId](LanExchange &exchange) {
                    QString error;
                    if (const FailureWatch marking;
                        sent && !DatabaseManager::instance()->markSickbayParentNotified(visitId, &error)) {
                        replyRefusedWrite(exchange, marking.failure(error));
                        return;
                    }
                    replyVisitLogged(exchange);
                });
                done();
            });
        });
}

void recordDisciplineCase(LanExchange &exchange) {
    const QJsonObject body = exchange.request.jsonBody();
    DisciplineCaseRecord record;
    record.student_id = lanbody::integer(body, "student_id");
    record.category = lanbody::trimmedText(body, "category");
    if (record.category.isEmpty()) record.category = QStringLiteral("Conduct & Behavior");
    record.severity = lanbody::trimmedText(body, "severity");
    if (record.severity.isEmpty()) record.severity = QStringLiteral("Minor");
    record.description = lanbody::trimmedText(body, "description");
    record.action_taken = lanbody::trimmedText(body, "action_taken");
    record.parent_summoned = lanbody::flag(body, "parent_summoned");
    record.status = QStringLiteral("Open");
    record.recorded_by = exchange.caller.userName;
    if (refusedOutsideReach(exchange, record.student_id)) return;
    QString error;
    if (const FailureWatch recording; !DatabaseManager::instance()->recordDisciplineCase(record, &error)) {
        replyRefusedWrite(exchange, recording.failure(error), {learnerReference(record.student_id)});
        return;
    }
    announceLanAction(
        exchange,
        QStringLiteral("Discipline case logged via Mobile App by %1").arg(exchange.caller.userName));
    replyMessage(exchange, QStringLiteral("Discipline case recorded."));
}

void updateDisciplineStatus(LanExchange &exchange) {
    const QJsonObject body = exchange.request.jsonBody();
    // Only the statuses the desk offers, in its spelling: the register's filter knows no other,
    // so a case given another text would be shown under none of them.
    QString wrongStatus;
    const QString status = lanbody::word(body, "status", disciplineCaseStatusWords(), &wrongStatus);
    if (status.isEmpty()) {
        refuse(exchange, wrongStatus);
        return;
    }
    const int caseId = lanbody::integer(body, "case_id");
    // A case of a learner outside the caller's reach is one the caller does not know of.
    const Fetched<bool> reached =
        reachesLearnerOfRow(exchange.caller, QStringLiteral("discipline_records"), caseId);
    if (!reached.ok()) {
        replyUnreadRecords(exchange);
        return;
    }
    QString error;
    bool found = false;
    const FailureWatch updating;
    if (reached.value() && !DatabaseManager::instance()->welfareRegisters().updateDisciplineStatus(
                               caseId, status, lanbody::trimmedText(body, "action_taken"), &error, &found)) {
        replyRefusedWrite(exchange, updating.failure(error));
        return;
    }
    if (!found) {
        refuse(exchange, QStringLiteral("Discipline case not found."));
        return;
    }
    replyMessage(exchange, QStringLiteral("Case status updated."));
}

void billTransport(LanExchange &exchange) {
    DatabaseManager *db = DatabaseManager::instance();
    const Fetched<SchoolPeriod> period = db->settings().readPeriod();
    if (!period.ok()) {
        replySchoolFailure(exchange, period.failure());
        return;
    }
    const QString &term = period.value().term;
    const QString &year = period.value().year;
    QString error;
    const ActingUserScope naming(recordingCaller(exchange.caller));
    const FailureWatch billing;
    const int billed =
        db->billTransportRoute(lanbody::integer(exchange.request.jsonBody(), "route_id"), term, year, &error);
    const Failure failure = billing.failure(error);
    QString message = QStringLiteral("All riders on this route are already billed.");
    if (billed > 0)
        message = QStringLiteral("Billed %1 rider(s) for %2 %3.").arg(QString::number(billed), term, year);
    else if (!error.isEmpty())
        message = lanWriteRefusal(failure);
    // A failure of the database is the school's, as on every other write; a route that was not
    // found or cannot be billed is told as the route always told it.
    if (billed <= 0 && !error.isEmpty() && isDatabaseFailure(failure)) {
        replyJson(exchange, 500, "Internal Server Error", lanFailure(message));
        return;
    }
    // A route that was not found or cannot be billed is a failure, not a run with nobody left.
    const bool ok = billed > 0 || error.isEmpty();
    const QJsonObject reply{
        {QStringLiteral("ok"), ok}, {QStringLiteral("billed"), billed}, {QStringLiteral("message"), message}};
    replyJson(exchange, 200, "OK", lanJson(reply));
}

} // namespace

void attachWelfareRoutes() {
    setLanRouteHandler("/api/welfare", "GET", readWelfare);
    setLanRouteHandler("/api/welfare/house-points", "POST", awardHousePoints);
    setLanRouteHandler("/api/welfare/sickbay", "POST", logSickbayVisit);
    setLanRouteHandler("/api/welfare/discipline", "POST", recordDisciplineCase);
    setLanRouteHandler("/api/welfare/discipline-status", "POST", updateDisciplineStatus);
    setLanRouteHandler("/api/welfare/bill-transport", "POST", billTransport);
}

} // namespace quellora
