#include "services/portal/StatusFeed.h"

#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/dashboards/DashboardSummary.h"
#include "core/database/ChangeMark.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "core/database/SqlQuery.h"
#include "core/devices/DeviceRecords.h"
#include "core/gatepasses/GatePassRecords.h"
#include "core/learners/LearnerRecords.h"
#include "core/learners/StudentStore.h"
#include "core/learners/TeacherScopes.h"
#include "core/security/AccessPolicy.h"
#include "core/timetable/TimetableRecords.h"
#include "core/util/Clock.h"
#include "services/portal/CompactJson.h"
#include "services/portal/PortalRouteSets.h"
#include "services/portal/SchoolLanServer.h"
#include "services/timetable/SmartTimetableEngine.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QMutex>
#include <QWaitCondition>

#include <algorithm>
#include <memory>
#include <optional>

namespace quellora {

namespace {

// The money texts and currency of the metrics, worked out before the lists are read.
struct FeeTexts {
    bool figures = false;
    QString collected;
    QString invoiced;
    QString outstanding;
    QString currencyCode;
    QString currencySymbol;
};

FeeTexts feeTextsOf(const DashboardSummary &summary, bool feeFigures) {
    const LocalizationManager *money = LocalizationManager::instance();
    FeeTexts texts;
    texts.figures = feeFigures;
    if (feeFigures) {
        const FeeSummary &fees = summary.fees.value();
        texts.collected = money->formatCurrency(fees.collected);
        texts.invoiced = money->formatCurrency(fees.billed);
        texts.outstanding = money->formatCurrency(fees.pending);
    } else {
        texts.collected = texts.outstanding = QStringLiteral("Restricted");
    }
    texts.currencyCode = money->currencyCode();
    texts.currencySymbol = money->currencySymbol();
    return texts;
}

// Every member is written in ascending key order, as the portal's other replies hold them. Only
// a summary whose every figure was read (the fee figures too, when they are shown) is written.
void writeMetrics(CompactJson &json, const DashboardSummary &summary, const FeeTexts &fees) {
    const LearnerSummary &learners = summary.learners.value();
    const FeeSummary ledger = fees.figures ? summary.fees.value() : FeeSummary();
    json.beginObject()
        .member(QLatin1StringView("active_exeat_count"), summary.activeGatePasses.value())
        .member(QLatin1StringView("active_staff"), summary.activeStaff.value())
        .member(QLatin1StringView("attendance_percent"), summary.attendance.value().todayPct);
    // A withheld rate is unknown to the phone (null), never 0 % settled.
    if (fees.figures)
        json.member(QLatin1StringView("collection_rate"), feeCollectionRate(ledger.collected, ledger.billed));
    else
        json.key(QLatin1StringView("collection_rate")).jsonValue(QJsonValue());
    json.member(QLatin1StringView("currency_code"), fees.currencyCode)
        .member(QLatin1StringView("currency_symbol"), fees.currencySymbol);
    if (fees.figures) json.member(QLatin1StringView("outstanding_balance"), ledger.pending.toDouble());
    json.member(QLatin1StringView("outstanding_formatted"), fees.outstanding)
        .member(QLatin1StringView("teachers_present"), summary.punches.value().staffClockedInToday)
        .member(QLatin1StringView("tod_roster"), summary.board.value().dutyNote)
        .member(QLatin1StringView("total_boarders"), learners.boarders)
        .member(QLatin1StringView("total_boys"), learners.male);
    if (fees.figures) json.member(QLatin1StringView("total_collected"), ledger.collected.toDouble());
    json.member(QLatin1StringView("total_collected_formatted"), fees.collected)
        .member(QLatin1StringView("total_day_scholars"), learners.dayScholars)
        .member(QLatin1StringView("total_girls"), learners.female);
    if (fees.figures)
        json.member(QLatin1StringView("total_invoiced"), ledger.billed.toDouble())
            .member(QLatin1StringView("total_invoiced_formatted"), fees.invoiced);
    json.member(QLatin1StringView("total_students"), learners.activeStudents).endObject();
}

// A list written as a JSON array, one object per item.
template <typename List, typename Write> void writeList(CompactJson &json, const List &list, Write write) {
    json.beginArray();
    for (const auto &item : list) {
        json.beginObject();
        write(item);
        json.endObject();
    }
    json.endArray();
}

void writeFaculty(CompactJson &json, const QList<StaffStatusRow> &rows) {
    writeList(json, rows, [&json](const StaffStatusRow &row) {
        json.member(QLatin1StringView("clock_in"), row.clockIn)
            .member(QLatin1StringView("current_room"), row.currentRoom)
            .member(QLatin1StringView("department"), row.department)
            .member(QLatin1StringView("duty"), row.duty)
            .member(QLatin1StringView("homeroom"), row.homeroom)
            .member(QLatin1StringView("name"), row.name)
            .member(QLatin1StringView("staff_no"), row.staffNo)
            .member(QLatin1StringView("status"), row.status)
            .member(QLatin1StringView("weekly_periods"), row.weeklyPeriods);
    });
}

void writeSubjects(CompactJson &json, const QList<SubjectMeanRow> &rows) {
    writeList(json, rows, [&json](const SubjectMeanRow &row) {
        json.member(QLatin1StringView("average"), row.meanScore)
            .member(QLatin1StringView("count"), row.assessmentCount)
            .member(QLatin1StringView("rubric"), row.band)
            .member(QLatin1StringView("subject"), row.subject);
    });
}

void writeGatePasses(CompactJson &json, const QList<GatePassRecord> &passes) {
    writeList(json, passes, [&json](const GatePassRecord &pass) {
        json.member(QLatin1StringView("adm"), pass.admission_no)
            .member(QLatin1StringView("dep_time"), pass.departure_time)
            .member(QLatin1StringView("exp_return"), pass.expected_return_time)
            .member(QLatin1StringView("grade"), QString(pass.grade_level + u' ' + pass.stream))
            .member(QLatin1StringView("id"), pass.id)
            .member(QLatin1StringView("name"), pass.student_name)
            .member(QLatin1StringView("reason"),
                    QString(pass.pass_type + QStringLiteral(" \u2014 ") + pass.reason))
            .member(QLatin1StringView("status"), pass.status);
    });
}

void writeTeachers(CompactJson &json, const QList<TeacherLiveStatus> &statuses, int teacherId) {
    json.beginArray();
    for (const TeacherLiveStatus &status : statuses) {
        if (teacherId >= 1 && status.teacher_id != teacherId) continue;
        json.beginObject()
            .member(QLatin1StringView("banner"), status.banner)
            .member(QLatin1StringView("day"), status.day)
            .member(QLatin1StringView("duty_area"), status.duty_area)
            .member(QLatin1StringView("homeroom"), status.homeroom)
            .member(QLatin1StringView("minutes_until"), status.minutes_until)
            .member(QLatin1StringView("name"), status.name)
            .member(QLatin1StringView("next_grade"), status.next_grade)
            .member(QLatin1StringView("next_room"), status.next_room)
            .member(QLatin1StringView("next_slot"), status.next_slot)
            .member(QLatin1StringView("next_subject"), status.next_subject)
            .member(QLatin1StringView("teacher_id"), status.teacher_id)
            .endObject();
    }
    json.endArray();
}

void writeDuties(CompactJson &json, const QList<TeacherDutyRecord> &duties) {
    writeList(json, duties, [&json](const TeacherDutyRecord &duty) {
        json.member(QLatin1StringView("area"), duty.duty_area)
            .member(QLatin1StringView("id"), duty.id)
            .member(QLatin1StringView("report"), duty.occurrence_report)
            .member(QLatin1StringView("status"), duty.status)
            .member(QLatin1StringView("teacher_id"), duty.teacher_id)
            .member(QLatin1StringView("teacher_name"), duty.teacher_name)
            .member(QLatin1StringView("week"), duty.week_label);
    });
}

void writeStudents(CompactJson &json, const QList<StudentRecord> &learners) {
    writeList(json, learners, [&json](const StudentRecord &learner) {
        json.member(QLatin1StringView("adm"), learner.admission_no)
            .member(QLatin1StringView("grade"), learner.grade_level)
            .member(QLatin1StringView("id"), learner.id)
            .member(QLatin1StringView("name"), learner.full_name);
    });
}

void writeDevices(CompactJson &json, const QList<HardwareDeviceRecord> &devices) {
    writeList(json, devices, [&json](const HardwareDeviceRecord &device) {
        json.member(QLatin1StringView("category"), device.category)
            .member(QLatin1StringView("endpoint"), device.endpoint)
            .member(QLatin1StringView("name"), device.name)
            .member(QLatin1StringView("status"), device.status);
    });
}

// Polls that would read the same feed share one read of the school. A view is what a feed depends
// on of its caller and its moment: the role it is shown to, the acting account's role and the
// learners it reaches, the teacher asked about, the file, and the minute the feed shows (its time
// and the teachers' next lessons are given to the minute). A poll whose thread built its view on
// the same connection with nothing written to the file since (the connection's change mark) is
// answered with those bytes; polls arriving while another thread builds their view wait for it and
// take its answer, so fifty phones asking at once read the school once a view, not once each.
class SharedFeeds {
public:
    static SharedFeeds &instance() {
        static SharedFeeds feeds;
        return feeds;
    }

    Fetched<QByteArray> feedFor(const QString &view, const QSqlDatabase &connection,
                                const std::function<Fetched<QByteArray>()> &build) {
        const QString kept = connection.connectionName() + u'\x1f' + view;
        const ChangeMark mark = changeMarkOf(connection);
        thread_local QHash<QString, std::pair<ChangeMark, QByteArray>> built;
        if (const auto found = built.constFind(kept);
            found != built.cend() && mark.fileVersion >= 0 && found->first == mark)
            return Fetched<QByteArray>::rows(found->second);
        bool builtHere = false;
        const Fetched<QByteArray> feed = sharedBuild(view, build, &builtHere);
        // Another thread's build began before this poll's mark was taken: it may not show a write
        // the mark counts, so it answers this poll only and is not kept against the mark.
        if (!feed.ok() || !builtHere) return feed;
        // A few views a thread (a school's roles, a teacher or two), and a few megabytes: a head's
        // feed of a large school is one or two.
        constexpr qsizetype kKeptBytes = 4 * 1024 * 1024;
        qsizetype bytes = feed.value().size();
        for (const auto &[keptMark, keptFeed] : std::as_const(built))
            bytes += keptFeed.size();
        if (bytes > kKeptBytes) built.clear();
        built.insert(kept, {mark, feed.value()});
        return feed;
    }

private:
    struct Flight {
        bool done = false;
        std::optional<Fetched<QByteArray>> feed;
    };

    Fetched<QByteArray> sharedBuild(const QString &view, const std::function<Fetched<QByteArray>()> &build,
                                    bool *builtHere) {
        std::shared_ptr<Flight> flight;
        {
            QMutexLocker lock(&m_mutex);
            if (const auto running = m_flights.constFind(view); running != m_flights.cend()) {
                flight = *running;
                while (!flight->done)
                    m_landed.wait(&m_mutex);
                return *flight->feed;
            }
            flight = std::make_shared<Flight>();
            m_flights.insert(view, flight);
        }
        *builtHere = true;
        const Fetched<QByteArray> feed = build();
        QMutexLocker lock(&m_mutex);
        flight->feed = feed;
        flight->done = true;
        m_flights.remove(view);
        m_landed.wakeAll();
        return feed;
    }

    QMutex m_mutex;
    QWaitCondition m_landed;
    QHash<QString, std::shared_ptr<Flight>> m_flights;
};

// The view of the feed the caller's poll reads (see SharedFeeds), or nothing when the learners
// the acting account reaches could not be read: that poll then reads its feed alone.
std::optional<QString> feedView(const LanExchange &exchange, int teacherId, const QSqlDatabase &connection) {
    DatabaseManager *db = DatabaseManager::instance();
    const UserRecord actor = db->actingUser();
    const Fetched<LearnerReach> reach = LearnerReach::of(connection, actor);
    if (!reach.ok()) return std::nullopt;
    return QStringList{exchange.caller.role,
                       actor.role,
                       reach.value().everybody() ? QStringLiteral("*") : reach.value().idsJson(),
                       QString::number(teacherId),
                       db->databasePath(),
                       Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))}
        .join(u'\x1f');
}

void statusRoute(LanExchange &exchange) {
    if (exchange.caller.rights.isParent()) {
        replyWithSchoolInfo(exchange, QJsonObject{{QStringLiteral("ok"), true},
                                                  {QStringLiteral("role"), QStringLiteral("Parent")}});
        return;
    }
    const int teacherId = statusTeacherId(exchange.request.queryValue(QStringLiteral("teacher_id")));
    const auto build = [&exchange, teacherId] {
        return exchange.server->buildStatusJson(teacherId, exchange.caller.role);
    };
    const QSqlDatabase connection = DatabaseManager::instance()->database();
    const std::optional<QString> view = feedView(exchange, teacherId, connection);
    const Fetched<QByteArray> feed =
        view ? SharedFeeds::instance().feedFor(*view, connection, build) : build();
    if (!feed.ok()) {
        replyJson(exchange, 500, "Internal Server Error", lanFailure(feed.failure()));
        return;
    }
    exchange.server->writeHttpResponse(exchange, 200, "OK", kLanJsonType, feed.value());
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

Fetched<QByteArray> SchoolLanServer::buildStatusJson(int teacherId, const QString &viewerRole) const {
    using Feed = Fetched<QByteArray>;
    DatabaseManager *db = DatabaseManager::instance();
    const Fetched<QString> schoolName =
        db->getSetting(QStringLiteral("school_name"), QStringLiteral("Registered School"));
    const Fetched<QString> campusName =
        db->getSetting(QStringLiteral("campus_name"), QStringLiteral("Main Campus"));
    // A feed is never headed with a made-up school.
    if (!schoolName.ok() || !campusName.ok())
        return Feed::failed(
            unreadSettingText(QStringLiteral("school's name"), QStringLiteral("nothing was shown")));
    const DashboardSummary summary = db->fetchDashboardSummary();
    const QString url = portalUrl();
    const QStringList curricula = CurriculumRegistry::instance()->selectedCurriculumIds();
    // The acting account's role, which the summary asked, has the last word: figures it withheld
    // make the restricted view, never a ledger that could not be read.
    const bool feeFigures = AccessPolicy::seesPortalFeeFigures(viewerRole) && !summary.moneyWithheld();
    // Zeros from a ledger that could not be read would tell a finance role nothing was taken;
    // the restricted view shows no fee figure, so it stands.
    if (feeFigures && !summary.fees.ok()) return Feed::failed(unreadTotalsText() + u'.');
    const FeeTexts fees = feeTextsOf(summary, feeFigures);
    // Any part that could not be read fails the feed: 0 % present, "0 / 0" staff, no roster, a
    // teacher's next lesson worked out without the timetable or nobody out on a pass would each
    // pass on a phone for what the school holds. The learners and passes are those the caller
    // (the acting user) reaches: a teacher's own classes', as on every other learner route, in
    // the same members; a teacher's classes that could not be read fail the feed too.
    const Fetched<QList<GatePassRecord>> passes = db->fetchGatePasses(QString(), QString());
    const Fetched<QList<TeacherLiveStatus>> teachers =
        SmartTimetableEngine::instance()->liveTeacherStatuses();
    const Fetched<QList<TeacherDutyRecord>> duties = db->fetchTeacherDuties(QString());
    // The register without the balances fetchStudents works out for every learner: the feed
    // shows none of them, and it is read at every phone's every poll.
    const Fetched<QList<StudentRecord>> learners =
        db->learners().fetchLearnerChoicesForUser(db->actingUser());
    const Fetched<QList<HardwareDeviceRecord>> devices = db->fetchHardwareDevices(QString());
    for (const QString &why :
         {summary.whyUnread(), passes.why(), teachers.why(), duties.why(), learners.why(), devices.why()}) {
        if (!why.isEmpty()) return Feed::failed(lanReadFailureText());
    }

    // Each learner takes about a hundred bytes of the reply.
    CompactJson json(64 * 1024 + 128 * learners.value().size());
    json.beginObject().key(QLatin1StringView("active_curricula")).beginArray();
    for (const QString &curriculum : curricula)
        json.value(curriculum);
    json.endArray()
        .member(QLatin1StringView("campus_name"), campusName.value())
        .key(QLatin1StringView("duties"));
    writeDuties(json, duties.value());
    json.key(QLatin1StringView("faculty"));
    writeFaculty(json, summary.board.value().staffStatusBoard);
    json.key(QLatin1StringView("gate_passes"));
    writeGatePasses(json, passes.value());
    json.key(QLatin1StringView("hardware"));
    writeDevices(json, devices.value());
    json.key(QLatin1StringView("metrics"));
    writeMetrics(json, summary, fees);
    json.member(QLatin1StringView("portal_url"), url)
        .member(QLatin1StringView("school_name"), schoolName.value())
        .member(QLatin1StringView("server_time"),
                QLocale::c().toString(Clock::currentDateTime(), QStringLiteral("hh:mm AP, dd MMM yyyy")))
        .key(QLatin1StringView("students"));
    writeStudents(json, learners.value());
    json.key(QLatin1StringView("subject_diagnostics"));
    writeSubjects(json, summary.marks.value().subjectMeans);
    // The averages are of one academic year: the page names it, and says when it has no marks yet.
    json.member(QLatin1StringView("subject_diagnostics_year"), summary.marks.value().meansYear);
    json.key(QLatin1StringView("teachers"));
    writeTeachers(json, teachers.value(), teacherId);
    json.member(QLatin1StringView("viewer_role"), viewerRole).endObject();
    return Feed::rows(json.take());
}

} // namespace quellora
