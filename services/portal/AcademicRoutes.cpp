// The learner register and the mark book over the portal: the list with each learner's
// attendance and marks at a glance, one learner's record, and recording a mark.

#include "core/academics/AcademicRecords.h"
#include "core/academics/AssessmentStore.h"
#include "core/attendance/AttendanceRecords.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SqlQuery.h"
#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Clock.h"
#include "services/portal/CompactJson.h"
#include "services/portal/LanBodyFields.h"
#include "services/portal/LearnerAccess.h"
#include "services/portal/PortalRouteSets.h"
#include "services/portal/SchoolLanServer.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <optional>

namespace quellora {

namespace {

const QByteArray kLearnerNotFound = QByteArrayLiteral(R"({"ok":false,"message":"Learner not found."})");

QString ruleKey(CurriculumIdMemo &memo, const StudentRecord &learner) {
    return memo.normalized(learner.curriculum_id, learner.grade_level);
}

// The learner of that id when the caller reaches it; otherwise nothing, the request answered:
// a learner the school does not hold and one outside the caller's reach alike (404), a learner
// or a reach that could not be read as a failure.
std::optional<StudentRecord> learnerInReach(LanExchange &exchange, int id) {
    const Fetched<StudentRecord> learnerRead = DatabaseManager::instance()->fetchStudentById(id);
    if (!learnerRead.ok()) {
        replyUnreadRecords(exchange);
        return std::nullopt;
    }
    const StudentRecord &learner = learnerRead.value();
    if (learner.id < 1) {
        replyJson(exchange, 404, "Not Found", kLearnerNotFound);
        return std::nullopt;
    }
    const Fetched<bool> admitted = LearnerAccess(exchange.caller).admits(learner);
    if (!admitted.ok()) {
        replyUnreadRecords(exchange);
        return std::nullopt;
    }
    if (!admitted.value()) {
        // Outside the caller's reach reads as a learner the school does not hold.
        replyJson(exchange, 404, "Not Found", kLearnerNotFound);
        return std::nullopt;
    }
    return learner;
}

// The mean mark's three members, the same in the list and the detail.
struct MeanMark {
    double score = 0.0;
    QString grade, band;
};

MeanMark meanMark(const QString &key, double sum, qsizetype count) {
    if (count <= 0) return {0.0, QStringLiteral("—"), QStringLiteral("No marks recorded yet")};
    const double mean = sum / double(count);
    const GradeResult grade = CurriculumRegistry::instance()->gradeForScore(key, mean);
    return {mean, grade.code, grade.label};
}

void insertMean(QJsonObject &object, const QString &key, double sum, qsizetype count) {
    const MeanMark mean = meanMark(key, sum, count);
    object.insert(QStringLiteral("mean_score"), mean.score);
    object.insert(QStringLiteral("mean_grade"), mean.grade);
    object.insert(QStringLiteral("mean_band"), mean.band);
}

void insertTexts(QJsonObject &object, std::initializer_list<std::pair<const char *, const QString &>> texts) {
    for (const auto &[key, value] : texts)
        object.insert(QLatin1String(key), value);
}

// The register's search reads "%" and "_" as wildcards, as the desktop's search box does; a
// phone's search text is looked for as typed, so "%_" finds no one rather than everyone.
bool containsSearch(const StudentRecord &learner, const QString &search) {
    for (const QString *field : {&learner.full_name, &learner.admission_no, &learner.nemis_upi,
                                 &learner.stream, &learner.guardian_phone})
        if (field->contains(search, Qt::CaseInsensitive)) return true;
    return false;
}

Fetched<QList<StudentRecord>> readLearners(const LanCaller &caller, const QString &search,
                                           const QString &grade) {
    using Read = Fetched<QList<StudentRecord>>;
    DatabaseManager *db = DatabaseManager::instance();
    // Narrowed whatever the letter case of the role word, so "teacher" sees no more than "Teacher".
    Read read = !caller.rights.isParent() && AccessPolicy::isScopedTeacher(caller.role)
                    ? db->fetchStudentsForUser(caller.user, search, grade, QString(), QString())
                    : db->fetchStudents(search, grade, QString());
    if (!read.ok() || !caller.rights.isParent()) return read;
    QList<StudentRecord> learners = std::move(read).value();
    LearnerAccess access(caller);
    QString unread;
    learners.removeIf([&access, &unread](const StudentRecord &learner) {
        const Fetched<bool> admitted = access.admits(learner);
        if (!admitted.ok() && unread.isEmpty()) unread = admitted.why();
        return !admitted.ok() || !admitted.value();
    });
    // The parent's own learner unread is no family without brothers or sisters.
    if (!unread.isEmpty()) return Read::failed(unread);
    return Read::rows(std::move(learners));
}

Fetched<QList<StudentRecord>> visibleLearners(const LanCaller &caller, const QString &search,
                                              const QString &grade) {
    Fetched<QList<StudentRecord>> read = readLearners(caller, search, grade);
    if (!read.ok() || search.isEmpty()) return read;
    QList<StudentRecord> learners = std::move(read).value();
    learners.removeIf([&search](const StudentRecord &learner) { return !containsSearch(learner, search); });
    return Fetched<QList<StudentRecord>>::rows(std::move(learners));
}

// One learner of the list, its members in the ascending order QJsonObject keeps.
void writeLearnerSummary(CompactJson &json, const StudentRecord &learner, const QString &key,
                         const AttendanceSummary &days, const MarkTotals &marks) {
    const MeanMark mean = meanMark(key, marks.sum, marks.count);
    json.beginObject()
        .member(QLatin1StringView("admission_no"), learner.admission_no)
        .member(QLatin1StringView("assessments_count"), marks.count)
        .member(QLatin1StringView("attendance_pct"),
                days.entries > 0 ? days.presentOrLate * 100.0 / days.entries : 0.0)
        .member(QLatin1StringView("attendance_records_count"), days.entries)
        .member(QLatin1StringView("balance"), learner.balance.toDouble())
        .member(QLatin1StringView("birth_cert_no"), learner.birth_cert_no)
        .member(QLatin1StringView("boarding_status"), learner.boarding_status)
        .member(QLatin1StringView("curriculum"), learner.curriculum)
        .member(QLatin1StringView("curriculum_id"), key)
        .member(QLatin1StringView("fee_locked"), learner.fee_locked)
        .member(QLatin1StringView("full_name"), learner.full_name)
        .member(QLatin1StringView("grade_level"), learner.grade_level)
        .member(QLatin1StringView("guardian_name"), learner.guardian_name)
        .member(QLatin1StringView("guardian_phone"), learner.guardian_phone)
        .member(QLatin1StringView("has_assessments"), marks.count > 0)
        .member(QLatin1StringView("has_attendance"), days.entries > 0)
        .member(QLatin1StringView("id"), learner.id)
        .member(QLatin1StringView("knec_assessment_no"), learner.knec_assessment_no)
        .member(QLatin1StringView("mean_band"), mean.band)
        .member(QLatin1StringView("mean_grade"), mean.grade)
        .member(QLatin1StringView("mean_score"), mean.score)
        .member(QLatin1StringView("nemis_upi"), learner.nemis_upi)
        .member(QLatin1StringView("pathway"), learner.pathway)
        .member(QLatin1StringView("status"), learner.status)
        .member(QLatin1StringView("stream"), learner.stream)
        .member(QLatin1StringView("today_attendance"),
                days.markedOnDate ? days.statusOnDate : QStringLiteral("Unmarked"))
        .endObject();
}

void listStudents(LanExchange &exchange) {
    DatabaseManager *db = DatabaseManager::instance();
    const QString search = exchange.request.queryValue(QStringLiteral("q")).trimmed();
    const QString grade = exchange.request.queryValue(QStringLiteral("grade")).trimmed();
    const Fetched<QList<StudentRecord>> visible = visibleLearners(exchange.caller, search, grade);
    if (!visible.ok()) {
        replyUnreadRecords(exchange);
        return;
    }
    const QList<StudentRecord> &learners = visible.value();

    // Only each learner's sum and number of marks is shown, so that is all that is read.
    const Fetched<QHash<int, MarkTotals>> marks = db->fetchMarkTotals(grade);
    // The subjects and grades the page offers: a list that could not be read is no school with
    // the curricula's lists.
    const Fetched<QStringList> subjects = db->fetchActiveSubjectNames(QString());
    const Fetched<QStringList> grades = db->fetchGradeLevels();
    if (!marks.ok() || !subjects.ok() || !grades.ok()) {
        replyUnreadRecords(exchange);
        return;
    }

    QList<int> ids;
    ids.reserve(learners.size());
    for (const StudentRecord &learner : learners)
        ids.append(learner.id);
    const Fetched<QHash<int, AttendanceSummary>> days =
        db->fetchAttendanceSummaries(ids, 90, Clock::currentDate().toString(Qt::ISODate));
    // A learner whose marks or days could not be read is not one with none.
    if (!days.ok()) {
        replyUnreadRecords(exchange);
        return;
    }
    const QHash<int, AttendanceSummary> &attendance = days.value();

    QJsonObject body{{QStringLiteral("ok"), true},
                     {QStringLiteral("students"), QJsonArray()},
                     {QStringLiteral("subjects"), QJsonArray::fromStringList(subjects.value())},
                     {QStringLiteral("grades"), QJsonArray::fromStringList(grades.value())}};
    const Fetched<bool> school = SchoolLanServer::appendSchoolInfo(body);
    if (!school.ok()) {
        replySchoolFailure(exchange, school.failure());
        return;
    }

    // The reply is written as QJsonDocument would write it, but straight into bytes: building a
    // tree of thousands of learners' values only to write it out took a quarter of the request.
    // The members around the list are few and are written from the object, in its order.
    CompactJson json(learners.size() * 768 + 4096);
    json.beginObject();
    for (auto member = body.constBegin(); member != body.constEnd(); ++member) {
        json.key(member.key());
        if (member.key() != QLatin1String("students")) {
            json.jsonValue(member.value());
            continue;
        }
        CurriculumIdMemo curricula;
        json.beginArray();
        for (const StudentRecord &learner : learners)
            writeLearnerSummary(json, learner, ruleKey(curricula, learner), attendance.value(learner.id),
                                marks.value().value(learner.id));
        json.endArray();
    }
    json.endObject();
    replyJson(exchange, 200, "OK", json.take());
}

bool feesVisibleTo(const LanCaller &caller) {
    return caller.rights.isPrincipal || caller.rights.isParent() || caller.role == QLatin1String("Bursar") ||
           caller.role == QLatin1String("Secretary");
}

void studentDetail(LanExchange &exchange) {
    DatabaseManager *db = DatabaseManager::instance();
    bool isNumber = false;
    const int id = exchange.request.queryValue(QStringLiteral("id")).toInt(&isNumber, 10);
    if (!isNumber || id < 1) {
        replyJson(exchange, 400, "Bad Request",
                  QByteArrayLiteral(R"({"ok":false,"message":"Learner ID is required."})"));
        return;
    }
    const std::optional<StudentRecord> found = learnerInReach(exchange, id);
    if (!found) return;
    const StudentRecord &learner = *found;
    CurriculumIdMemo curricula;
    const QString key = ruleKey(curricula, learner);

    int present = 0, absent = 0, late = 0, excused = 0;
    QJsonArray attendance;
    const Fetched<QList<AttendanceRecord>> history = db->fetchStudentAttendanceHistory(learner.id, 60);
    const Fetched<QList<AssessmentRecord>> marksRead = db->fetchAssessments(QString(), QString(), learner.id);
    if (!history.ok() || !marksRead.ok()) {
        replyUnreadRecords(exchange);
        return;
    }
    // Each sitting once, as the learner's card lists it: doubles an earlier version filed would
    // count twice in the mean.
    QList<AssessmentRecord> marks = marksRead.value();
    keepNewestOfEachSitting(marks);
    for (const AttendanceRecord &entry : history.value()) {
        const auto is = [&entry](const char *status) {
            return entry.status.compare(QLatin1String(status), Qt::CaseInsensitive) == 0;
        };
        present += is("Present");
        absent += is("Absent");
        late += is("Late");
        excused += is("Excused");
        attendance.append(QJsonObject{{QStringLiteral("date"), entry.att_date},
                                      {QStringLiteral("status"), entry.status},
                                      {QStringLiteral("remarks"), entry.remarks}});
    }

    double sum = 0.0;
    QJsonArray assessments;
    for (const AssessmentRecord &mark : marks) {
        sum += mark.score;
        QJsonObject element{
            {QStringLiteral("id"), mark.id},
            {QStringLiteral("score"), mark.score},
            {QStringLiteral("points"), mark.points_real > 0 ? mark.points_real : double(mark.points)}};
        insertTexts(element, {{"subject", mark.subject},
                              {"term", mark.term},
                              {"academic_year", mark.academic_year},
                              {"exam_type", mark.exam_type},
                              {"rubric_level", mark.rubric_level},
                              {"remarks", mark.teacher_remarks},
                              {"assessed_at", mark.assessed_at}});
        assessments.append(element);
    }

    const bool feesVisible = feesVisibleTo(exchange.caller);
    QJsonArray transactions;
    // Found by the learner's id: a text search would also catch a learner whose admission
    // number contains this one's.
    if (feesVisible) {
        // A ledger that could not be read is a failure, never a learner with no payments.
        const Fetched<QList<FeeTransactionRecord>> ledger = db->fetchLearnerFeeTransactions(learner.id);
        if (!ledger.ok()) {
            replyUnreadRecords(exchange);
            return;
        }
        for (const FeeTransactionRecord &tx : ledger.value()) {
            QJsonObject element{{QStringLiteral("id"), tx.id},
                                {QStringLiteral("amount"), tx.amount.toDouble()}};
            insertTexts(element, {{"receipt_no", tx.receipt_no},
                                  {"tx_type", tx.tx_type},
                                  {"votehead", tx.votehead},
                                  {"payment_method", tx.payment_method},
                                  {"reference_code", tx.reference_code},
                                  {"term", tx.term},
                                  {"tx_date", tx.tx_date}});
            transactions.append(element);
        }
    }

    const qsizetype entries = history.value().size();
    QJsonObject student{
        {QStringLiteral("id"), learner.id},
        {QStringLiteral("curriculum_id"), key},
        {QStringLiteral("balance"), learner.balance.toDouble()},
        {QStringLiteral("fee_locked"), learner.fee_locked},
        {QStringLiteral("has_attendance"), entries > 0},
        {QStringLiteral("attendance_pct"), entries > 0 ? (present + late) * 100.0 / double(entries) : 0.0},
        {QStringLiteral("present_count"), present},
        {QStringLiteral("absent_count"), absent},
        {QStringLiteral("late_count"), late},
        {QStringLiteral("excused_count"), excused},
        {QStringLiteral("has_assessments"), !marks.isEmpty()}};
    insertTexts(student, {{"admission_no", learner.admission_no},
                          {"full_name", learner.full_name},
                          {"gender", learner.gender},
                          {"grade_level", learner.grade_level},
                          {"stream", learner.stream},
                          {"pathway", learner.pathway},
                          {"boarding_status", learner.boarding_status},
                          {"status", learner.status},
                          {"curriculum", learner.curriculum},
                          {"guardian_name", learner.guardian_name},
                          {"guardian_phone", learner.guardian_phone}});
    insertMean(student, key, sum, marks.size());

    QJsonObject body{{QStringLiteral("ok"), true},
                     {QStringLiteral("student"), student},
                     {QStringLiteral("attendance"), attendance},
                     {QStringLiteral("assessments"), assessments},
                     {QStringLiteral("transactions"), transactions},
                     {QStringLiteral("fees_visible"), feesVisible}};
    replyWithSchoolInfo(exchange, body);
}

void recordAssessment(LanExchange &exchange) {
    DatabaseManager *db = DatabaseManager::instance();
    const QJsonObject body = exchange.request.jsonBody();
    const int studentId = lanbody::integer(body, "student_id");
    const QString subject = lanbody::trimmedText(body, "subject");
    const QJsonValue scoreValue = body.value(QLatin1String("score"));
    if (studentId < 1 || subject.isEmpty() || !scoreValue.isDouble()) {
        replyJson(
            exchange, 400, "Bad Request",
            QByteArrayLiteral(
                R"({"ok":false,"message":"Learner, subject, and numeric score (0-100) are required."})"));
        return;
    }
    const double score = scoreValue.toDouble();
    if (!std::isfinite(score) || score < 0.0 || score > 100.0) {
        replyJson(exchange, 400, "Bad Request",
                  QByteArrayLiteral(R"({"ok":false,"message":"Score must be between 0 and 100."})"));
        return;
    }
    // An empty term is the school's current one; any other must be one of its terms, or the
    // mark is filed where no report, broadsheet or analysis looks.
    const QString term = lanbody::trimmedText(body, "term");
    if (!term.isEmpty() && !schoolTermNames().contains(term)) {
        replyJson(exchange, 400, "Bad Request",
                  lanFailure(QStringLiteral("term must be one of %1.").arg(schoolTermNames().join(u", "))));
        return;
    }
    const std::optional<StudentRecord> found = learnerInReach(exchange, studentId);
    if (!found) return;
    const StudentRecord &learner = *found;
    CurriculumIdMemo curricula;
    AssessmentRecord mark;
    mark.student_id = learner.id;
    mark.grade_level = learner.grade_level;
    mark.curriculum_id = ruleKey(curricula, learner);
    // Only the school's subjects: another spelling files marks no report card finds.
    const Fetched<std::optional<QString>> named = db->schoolSubjectNamed(subject, mark.curriculum_id);
    if (!named.ok()) {
        replyUnreadRecords(exchange);
        return;
    }
    if (!named.value()) {
        replyJson(exchange, 400, "Bad Request",
                  lanFailure(QStringLiteral("subject must be one of the school's subjects.")));
        return;
    }
    mark.subject = *named.value();
    // An empty period is filed under the settings' by the store, which refuses one it cannot read.
    mark.term = term;
    mark.exam_type = lanbody::trimmedText(body, "exam_type");
    if (mark.exam_type.isEmpty()) mark.exam_type = QStringLiteral("End-Term Assessment");
    if (const QString refusal = AssessmentStore::examTypeRefusal(mark.exam_type); !refusal.isEmpty()) {
        replyJson(exchange, 400, "Bad Request", lanFailure(refusal));
        return;
    }
    mark.score = score;
    mark.teacher_remarks = lanbody::trimmedText(body, "remarks");
    QString error;
    // A teacher's correction sent again for the same sitting corrects the mark filed, as a marks
    // sheet imported again does; it never stands beside it in the learner's mean.
    MarkFiling filed;
    if (const FailureWatch filing; !db->assessments().fileMarkOverHeld(mark, &filed, &error)) {
        replyJson(exchange, 500, "Internal Server Error",
                  lanFailure(error.isEmpty() ? QStringLiteral("Failed to save assessment mark.")
                                             : lanWriteRefusal(filing.failure(error),
                                                               {learnerReference(mark.student_id)})));
        return;
    }
    const GradeResult grade = CurriculumRegistry::instance()->gradeForScore(mark.curriculum_id, score);
    const QString notice =
        QStringLiteral("%1 %2 (%3%: %4) for %5 via Mobile App (%6)")
            .arg(filed.updated ? QStringLiteral("Updated") : QStringLiteral("Recorded"), mark.subject,
                 QString::number(score, 'f', 1), grade.code, learner.full_name, exchange.caller.userName);
    announceLanAction(exchange, notice);
    const QJsonObject answer{{QStringLiteral("ok"), true},
                             {QStringLiteral("grade_code"), grade.code},
                             {QStringLiteral("band_name"), grade.label},
                             {QStringLiteral("points"), grade.points},
                             {QStringLiteral("message"), notice}};
    replyJson(exchange, 200, "OK", lanJson(answer));
}

} // namespace

void attachAcademicRoutes() {
    setLanRouteHandler("/api/students", "GET", listStudents);
    setLanRouteHandler("/api/student-detail", "GET", studentDetail);
    setLanRouteHandler("/api/record-assessment", "POST", recordAssessment);
}

} // namespace quellora
