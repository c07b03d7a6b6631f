// The portal's learner, mark-book and co-curricular routes over real loopback HTTP: who sees
// which learners, the detail and its fees, recording a mark, and the projects, clubs, assets
// and pocket-money routes with their role gates.

#include "core/academics/AcademicRecords.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SqliteHandle.h"
#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"
#include "core/security/AccessPolicy.h"
#include "core/staff/StaffRecords.h"
#include "core/util/Clock.h"
#include "services/portal/SchoolLanServer.h"
#include "support/PortalFixtures.h"
#include "support/TeacherBindingTable.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace quellora;
using namespace quellora::test;

namespace {

// Pinned as the current time by init(). Expectations rest on it: wallet receipts carry the date as
// 260304, and the attendance row seeded for 2026-03-04 counts as today's. Moving it means changing
// those as well.
const QDateTime kNow(QDate(2026, 3, 4), QTime(9, 30), Qt::UTC);

// The status stays 0 when exchange() gives up waiting, so a request without an answer fails a
// status check and cannot pass for an empty reply. json() gives an empty object when the body is
// not a JSON object, which makes later look-ups yield defaults.
struct Reply {
    int status = 0;
    QByteArray body;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// Keeps the order of the reply, so comparing the result checks the sorting of the list as well as
// its members. A reply without a "students" array gives an empty list too, which is why the
// callers check for status 200 first.
QStringList admissionNumbers(const QJsonObject &reply) {
    QStringList numbers;
    for (const QJsonValue &learner : reply.value(QStringLiteral("students")).toArray())
        numbers << learner.toObject().value(QStringLiteral("admission_no")).toString();
    return numbers;
}

// The role gates' refusals, compared byte for byte. Here "ok" comes before "message", while a body
// printed from a QJsonObject has its keys sorted and so starts with "message". Both orders occur
// in the expectations below and are not interchangeable.
const QByteArray kStaffOnly = R"({"ok":false,"message":"Staff access required."})";
const QByteArray kFinanceOnly = R"({"ok":false,"message":"Principal or Bursar access required."})";
const QByteArray kMarksOnly =
    R"({"ok":false,"message":"Only Principals, Deans, or Teachers can record marks."})";

} // namespace

// Drives the portal over loopback with one server for the whole run and a new database for each
// test and data row. A test posts or gets with a user and a role, compares the reply, then reads
// the tables directly to see what was written or left alone. Because init() reseeds the school
// each time, rows can name learners by fixed ids and do not depend on the order they run in.
class PortalLearnerRoutesTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first init(). A database is opened before the server starts, so the
    // server does not come up without one; init() then replaces it for each test.
    void initTestCase() {
        setApplicationIdentity();
        // A proxy configured on the machine could otherwise take the loopback requests, and the
        // tests would fail for a reason outside the portal.
        m_network.setProxy(QNetworkProxy::NoProxy);
        m_database = std::make_unique<ScratchDatabase>();
        QVERIFY(m_database->ok());
        // Port 0 asks the system for a free port, so test programs running side by side do not
        // collide. The number is known after the start, hence the read on the next line.
        QVERIFY(m_server->start(0));
        m_port = m_server->port();
    }

    // Qt Test calls this before each test function and again before each data row, so a row that
    // writes leaves nothing for the next one. The clock is pinned first, so that the seeding
    // already runs at the fixed time.
    void init() {
        Clock::pin(kNow);
        // The old database has to be gone before the new one is opened. Assigning straight from
        // make_unique would build the new object first and destroy the old one afterwards, with
        // both alive in between.
        m_database.reset();
        m_database = std::make_unique<ScratchDatabase>();
        QVERIFY(m_database->ok());
        // Nobody is signed in at the desktop. recordAssessmentSaves relies on it: it checks that a
        // mark sent by phone leaves the desktop's user empty.
        DatabaseManager::instance()->setCurrentUser(UserRecord());
        seedSchool();
    }

    // Runs after each test or data row, also after a failed one. The database goes while the clock
    // is still pinned, the reverse of the order in init().
    void cleanup() {
        m_database.reset();
        Clock::unpin();
    }

    // --- the learner list

    // The whole reply, byte for byte: a principal's list of every learner, and a parent's of the
    // own learner and the one registered with the same guardian phone.
    void studentsListGolden_data() {
        // The parent signs in with the admission number as the user name and a role of the form
        // "Parent:1", where 1 is the id of ADM-1. The same pair is used for the parent rows of the
        // other tests.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("file");
        QTest::newRow("principal") << QStringLiteral("pat") << QStringLiteral("Principal")
                                   << QStringLiteral("students_principal.json");
        QTest::newRow("parent") << QStringLiteral("ADM-1") << QStringLiteral("Parent:1")
                                << QStringLiteral("students_parent.json");
    }

    // Compares the whole body with a stored file, so an added, dropped or renamed member shows
    // even when no other test reads it. Setting QUELLORA_UPDATE_GOLDEN makes the run write the
    // file from the reply and then read it back.
    void studentsListGolden() {
        QFETCH(QString, user);
        QFETCH(QString, role);
        QFETCH(QString, file);
        const Reply reply = get("/api/students", user, role);
        QCOMPARE(reply.status, 200);
        // The path is built from a directory set at compile time, so the test finds its files
        // whatever directory it is started from.
        QFile golden(QStringLiteral(QUELLORA_TESTS_DIR "/services/portal/golden/") + file);
        // Rewrites the expected reply after a deliberate change; review the difference before committing.
        if (qEnvironmentVariableIsSet("QUELLORA_UPDATE_GOLDEN") && golden.open(QIODevice::WriteOnly))
            golden.write(QJsonDocument::fromJson(reply.body).toJson(QJsonDocument::Indented));
        // The file may still be open for writing after an update, and a QFile that is open cannot
        // be opened again. On a file that was not opened the call does nothing.
        golden.close();
        QVERIFY(golden.open(QIODevice::ReadOnly));
        // The stored file is indented for reading and is compacted here before the comparison. Its
        // layout is therefore free, while the reply itself must be exactly the compact form with
        // sorted keys.
        QCOMPARE(reply.body, QJsonDocument::fromJson(golden.readAll()).toJson(QJsonDocument::Compact));
    }

    // Covers who sees which learners and how filters combine with that. A filter is applied inside
    // the caller's own reach, so it can shorten a list but not add a learner to it.
    void studentsListNarrowed_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QStringList>("expected");
        // The order is that of the admission number as text, where "ADM-10" sorts between "ADM-1"
        // and "ADM-2". In order of id the same learners would read ADM-1, ADM-2, ADM-10, ADM-3,
        // ADM-4. ADM-10 is seeded as Transferred and is still listed.
        const QStringList all{QStringLiteral("ADM-1"), QStringLiteral("ADM-10"), QStringLiteral("ADM-2"),
                              QStringLiteral("ADM-3"), QStringLiteral("ADM-4")};
        QTest::newRow("principal, everyone of every status")
            << QStringLiteral("pat") << QStringLiteral("Principal") << QByteArray() << all;
        QTest::newRow("accountant, everyone")
            << QStringLiteral("acc") << QStringLiteral("Accountant") << QByteArray() << all;
        // The query is sent already percent-encoded: "Grade%203" reaches the route as "Grade 3",
        // the grade of ADM-2 alone.
        QTest::newRow("grade filter")
            << QStringLiteral("pat") << QStringLiteral("Principal") << QByteArray("?grade=Grade%203")
            << QStringList{QStringLiteral("ADM-2")};
        // Decodes to " ADM-1 " with a blank at both ends. Once trimmed it matches part of a
        // number, so ADM-10 is found along with ADM-1; with the blanks kept it would match
        // neither.
        QTest::newRow("search, trimmed")
            << QStringLiteral("pat") << QStringLiteral("Principal") << QByteArray("?q=%20ADM-1%20")
            << QStringList{QStringLiteral("ADM-1"), QStringLiteral("ADM-10")};
        // The account tkamau belongs to staff row TSC-1, assigned "Grade 7 (East)". ADM-3 is the
        // near miss: the same grade but the West stream, so a match on the grade alone would show
        // up here.
        QTest::newRow("teacher: own class only")
            << QStringLiteral("tkamau") << QStringLiteral("Teacher") << QByteArray()
            << QStringList{QStringLiteral("ADM-1"), QStringLiteral("ADM-10")};
        // This account holds the role "teacher" in lower case and has a staff row for the same
        // class. If the narrowing compared the role exactly, the caller would pass for other staff
        // and get all five learners.
        QTest::newRow("role written teacher is narrowed too")
            << QStringLiteral("tlower") << QStringLiteral("teacher") << QByteArray()
            << QStringList{QStringLiteral("ADM-1"), QStringLiteral("ADM-10")};
        // The account exists but no staff row goes with it. The right outcome is status 200 with
        // an empty list: neither a refusal nor the whole school.
        QTest::newRow("teacher bound to no staff row sees nobody")
            << QStringLiteral("tnobody") << QStringLiteral("Teacher") << QByteArray() << QStringList();
        // The guardian phones are stored as "+254 712-345 678" for ADM-1 and "0712345678" for
        // ADM-2, the same number written in two ways. ADM-4's phone "45678" is the tail of that
        // number and must not make it a sibling.
        QTest::newRow("parent: own and sibling by phone")
            << QStringLiteral("ADM-1") << QStringLiteral("Parent:1") << QByteArray()
            << QStringList{QStringLiteral("ADM-1"), QStringLiteral("ADM-2")};
        // The parent reaches ADM-1 in Grade 7 and ADM-2 in Grade 3; the filter drops the second.
        // ADM-10 and ADM-3 are in Grade 7 too and stay out, being another family's.
        QTest::newRow("parent with a grade filter")
            << QStringLiteral("ADM-1") << QStringLiteral("Parent:1") << QByteArray("?grade=Grade%207")
            << QStringList{QStringLiteral("ADM-1")};
        // ADM-3 exists, so an empty list here shows that the search runs within the parent's
        // learners and does not replace that limit.
        QTest::newRow("parent search cannot widen") << QStringLiteral("ADM-1") << QStringLiteral("Parent:1")
                                                    << QByteArray("?q=ADM-3") << QStringList();
        // Decodes to '; DROP TABLE students;-- and has to be handled as plain search text. The row
        // count at the end of the test shows that the table is still whole.
        QTest::newRow("quote and comment in the search")
            << QStringLiteral("pat") << QStringLiteral("Principal")
            << QByteArray("?q=%27%3B%20DROP%20TABLE%20students%3B--") << QStringList();
        // Decodes to "%_". Used unescaped in a LIKE pattern it would match any text of at least
        // one character, so the whole school would come back where nobody is expected.
        QTest::newRow("LIKE wildcards are literal")
            << QStringLiteral("pat") << QStringLiteral("Principal") << QByteArray("?q=%25_") << QStringList();
        QTest::newRow("underscore is literal")
            << QStringLiteral("pat") << QStringLiteral("Principal") << QByteArray("?q=_") << QStringList();
    }

    // One body serves all callers and filters. The status is 200 in each case, also for an empty
    // list: a caller who reaches nobody is answered, not refused.
    void studentsListNarrowed() {
        QFETCH(QString, user);
        QFETCH(QString, role);
        QFETCH(QByteArray, query);
        QFETCH(QStringList, expected);
        // The query is joined to the path as it stands, so a row must supply its own question mark
        // and percent-encoding, or be empty.
        const Reply reply = get("/api/students" + query, user, role);
        QCOMPARE(reply.status, 200);
        QCOMPARE(admissionNumbers(reply.json()), expected);
        // The seed holds five learners, and a read must leave five, whatever text was put in the
        // search.
        QCOMPARE(scalar(m_database->db(), QStringLiteral("SELECT COUNT(*) FROM students")).toInt(), 5);
    }

    // The list's statements do not grow with the learners listed: attendance and marks are
    // read for the whole list at once, and a parent's own learner once per request.
    void studentsListStatementsDoNotGrowWithLearners() {
        // Both callers are measured since their lists are narrowed in different ways: the
        // principal's has no limit, while the parent's goes by the own learner and the guardian
        // phone.
        for (const auto &[user, role] : {std::pair{QStringLiteral("pat"), QStringLiteral("Principal")},
                                         std::pair{QStringLiteral("ADM-1"), QStringLiteral("Parent:1")}}) {
            // Measured on the five seeded learners, before any are added. The caller and role stay
            // the same for the second measurement, so the number of learners is what differs.
            const int before = statementsFor(user, role);
            // Adds ADM-900 to ADM-939. The odd ones get the parent's phone number, so the list
            // grows for both callers: from 5 to 45 for the principal, and from 2 to 22 for the
            // parent. Without the shared phone the parent's half would measure the same list
            // twice.
            for (int n = 0; n < 40; ++n)
                addLearner(QStringLiteral("ADM-9%1").arg(n, 2, 10, QLatin1Char('0')),
                           QStringLiteral("Grade 5"), QStringLiteral("East"),
                           n % 2 ? QStringLiteral("0712345678") : QStringLiteral("0733111222"));
            const int after = statementsFor(user, role);
            // statementsFor() gives -1 for a failed request, and two failures would be equal.
            // Asking for a count above 0 keeps them from passing as a steady figure.
            QVERIFY2(
                before > 0 && after == before,
                qPrintable(QStringLiteral("%1: %2 statements, then %3").arg(role).arg(before).arg(after)));
            // Puts the school back to its five learners for the second caller. The pattern is safe
            // to use here because no seeded admission number starts with ADM-9.
            exec(m_database->db(), QStringLiteral("DELETE FROM students WHERE admission_no LIKE 'ADM-9%'"));
        }
    }

    // --- one learner's record

    void studentDetailReplies_data() {
        // An id that is not a positive 32-bit number gets 400, and one that names no learner
        // within the caller's reach gets 404. The two bodies are shared by the rows so that cases
        // meant to look alike are held to the same bytes.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("literal");
        const QByteArray noId = R"({"ok":false,"message":"Learner ID is required."})";
        const QByteArray notFound = R"({"ok":false,"message":"Learner not found."})";
        QTest::newRow("no id") << QStringLiteral("pat") << QStringLiteral("Principal") << QByteArray() << 400
                               << noId;
        QTest::newRow("text") << QStringLiteral("pat") << QStringLiteral("Principal") << QByteArray("abc")
                              << 400 << noId;
        QTest::newRow("zero") << QStringLiteral("pat") << QStringLiteral("Principal") << QByteArray("0")
                              << 400 << noId;
        QTest::newRow("negative") << QStringLiteral("pat") << QStringLiteral("Principal") << QByteArray("-4")
                                  << 400 << noId;
        // 4294967297 is 2^32 + 1. Cut down to 32 bits it would become 1, the id of ADM-1, and the
        // request would return a learner nobody asked for. It has to be refused as no id at all.
        QTest::newRow("beyond 32 bits") << QStringLiteral("pat") << QStringLiteral("Principal")
                                        << QByteArray("4294967297") << 400 << noId;
        // The seed gives ids 1 to 5, so 999 is well formed but held by nobody. The rows that
        // follow expect the very same body for learners who do exist.
        QTest::newRow("no such learner")
            << QStringLiteral("pat") << QStringLiteral("Principal") << QByteArray("999") << 404 << notFound;
        // A learner the caller may not reach reads as one the school does not hold.
        QTest::newRow("parent, a stranger")
            << QStringLiteral("ADM-1") << QStringLiteral("Parent:1") << QByteArray("4") << 404 << notFound;
        // Id 4 is ADM-3, in Grade 7 West. The teacher has Grade 7 East, so the stream alone
        // decides this case.
        QTest::newRow("teacher, another class")
            << QStringLiteral("tkamau") << QStringLiteral("Teacher") << QByteArray("4") << 404 << notFound;
        // Id 1 is a learner another teacher does reach. What makes it 404 here is the caller's
        // missing staff row, not the learner.
        QTest::newRow("teacher without staff row")
            << QStringLiteral("tnobody") << QStringLiteral("Teacher") << QByteArray("1") << 404 << notFound;
    }

    // Comparing whole bodies matters for the 404 rows: any difference in wording between an
    // unknown learner and one out of reach would tell the caller that the learner exists.
    void studentDetailReplies() {
        QFETCH(QString, user);
        QFETCH(QString, role);
        QFETCH(QByteArray, id);
        QFETCH(int, status);
        QFETCH(QByteArray, literal);
        const Reply reply = get("/api/student-detail?id=" + id, user, role);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.body, literal);
    }

    // The accountant is the row to watch: admitted to the asset and pocket-money routes in
    // routeRoleTable, yet shown no fees here. Fee visibility has a rule of its own and cannot be
    // read off the finance gate.
    void studentDetailFees_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("visible");
        QTest::newRow("principal") << QStringLiteral("pat") << QStringLiteral("Principal") << true;
        QTest::newRow("dean") << QStringLiteral("dean") << QStringLiteral("Academic Dean") << true;
        QTest::newRow("bursar") << QStringLiteral("bursar") << QStringLiteral("Bursar") << true;
        QTest::newRow("secretary") << QStringLiteral("sec") << QStringLiteral("Secretary") << true;
        QTest::newRow("parent") << QStringLiteral("ADM-1") << QStringLiteral("Parent:1") << true;
        QTest::newRow("accountant") << QStringLiteral("acc") << QStringLiteral("Accountant") << false;
        QTest::newRow("teacher") << QStringLiteral("tkamau") << QStringLiteral("Teacher") << false;
    }

    // A caller without the right to the fees is not refused. The reply is still 200 with
    // attendance and marks in full, "fees_visible" is false and the transactions are an empty
    // list.
    void studentDetailFees() {
        QFETCH(QString, user);
        QFETCH(QString, role);
        QFETCH(bool, visible);
        const Reply reply = get("/api/student-detail?id=1", user, role);
        QCOMPARE(reply.status, 200);
        const QJsonObject json = reply.json();
        QCOMPARE(json.value(QStringLiteral("fees_visible")).toBool(), visible);
        const QJsonArray transactions = json.value(QStringLiteral("transactions")).toArray();
        // ADM-10's payment mentions "ADM-1" in its admission number and is not this learner's.
        QCOMPARE(transactions.size(), visible ? 1 : 0);
        if (visible) {
            const QJsonObject tx = transactions.first().toObject();
            QCOMPARE(tx.value(QStringLiteral("reference_code")).toString(), QStringLiteral("REF-OWN"));
            QCOMPARE(tx.value(QStringLiteral("amount")).toDouble(), 1500.5);
        }
        // The counts sit in the "student" object, while the rows they are counted from are
        // separate arrays beside it. The checks below tie the two together for learner 1.
        const QJsonObject student = json.value(QStringLiteral("student")).toObject();
        // Present, "late", "ABSENT", "Sick" (counted nowhere) and today's "Present".
        QCOMPARE(json.value(QStringLiteral("attendance")).toArray().size(), 5);
        // Of the five seeded statuses two are "Present", one "late" and one "ABSENT", so the
        // counting has to ignore case. "Sick" raises none of the four counts but is still one of
        // the five rows.
        QCOMPARE(student.value(QStringLiteral("present_count")).toInt(), 2);
        QCOMPARE(student.value(QStringLiteral("late_count")).toInt(), 1);
        QCOMPARE(student.value(QStringLiteral("absent_count")).toInt(), 1);
        QCOMPARE(student.value(QStringLiteral("excused_count")).toInt(), 0);
        // Two present and one late make 3 of 5 days, which is 60 per cent. Leaving out the late
        // day would give 40, and leaving the "Sick" day out of the total would give 75.
        QCOMPARE(student.value(QStringLiteral("attendance_pct")).toDouble(), 60.0);
        // The mean of the two seeded marks: 60 in Mathematics and 80 in English give 70.
        QCOMPARE(student.value(QStringLiteral("mean_score")).toDouble(), 70.0);
        QCOMPARE(json.value(QStringLiteral("assessments")).toArray().size(), 2);
    }

    // Id 4 is ADM-3, for whom the seed files neither marks nor attendance. Such a learner has to
    // read as not yet assessed, with a dash for the grade, and not as one with a mean of 0 and the
    // grade that goes with it.
    void studentDetailWithoutMarks() {
        const QJsonObject student =
            get("/api/student-detail?id=4", QStringLiteral("pat"), QStringLiteral("Principal"))
                .json()
                .value(QStringLiteral("student"))
                .toObject();
        QCOMPARE(student.value(QStringLiteral("has_assessments")).toBool(), false);
        QCOMPARE(student.value(QStringLiteral("mean_grade")).toString(), QStringLiteral("—"));
        QCOMPARE(student.value(QStringLiteral("mean_band")).toString(),
                 QStringLiteral("No marks recorded yet"));
        QCOMPARE(student.value(QStringLiteral("has_attendance")).toBool(), false);
    }

    // ADM-1's Mathematics of Term 1 filed again by an earlier version (50, after the 60 filed
    // first), the exam type in another case: the phone's list and the learner's record each count
    // the newest once, beside English's 80.
    void aSittingFiledTwiceCountsOnceOnThePhone_data() {
        // The same learner is read through two routes whose replies differ in shape: "students" is
        // an array of learners and "student" a single object. One expected mean for both keeps the
        // list and the record in step.
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("member"); // the learner's object within the reply
        QTest::newRow("learner list") << QByteArray("/api/students") << QStringLiteral("students");
        QTest::newRow("learner's record")
            << QByteArray("/api/student-detail?id=1") << QStringLiteral("student");
    }

    void aSittingFiledTwiceCountsOnceOnThePhone() {
        QFETCH(QByteArray, path);
        QFETCH(QString, member);
        // Written by SQL because the recording route would correct the mark already held and leave
        // no second row. The exam type differs from the seeded one in its capitals alone, which
        // must still count as the same sitting.
        QVERIFY(
            exec(m_database->db(),
                 QStringLiteral("INSERT INTO assessments (student_id, curriculum_id, subject, term, "
                                "academic_year, exam_type, score, rubric_level, points, competency_summary, "
                                "teacher_remarks, assessed_at) VALUES (1, 'kenyan_cbc', 'Mathematics', "
                                "'Term 1', '2026', 'end-term assessment', 50, 'AE1', 3, '', '', "
                                "'2026-03-01')")));
        const Reply reply = get(path, QStringLiteral("pat"), QStringLiteral("Principal"));
        QCOMPARE(reply.status, 200);
        // A QJsonValue holding an array gives an empty object from toObject(), and one holding an
        // object gives an empty array from toArray(). Both readings can therefore be tried without
        // asking which route answered.
        const QJsonValue found = reply.json().value(member);
        QJsonObject learner = found.toObject();
        for (const QJsonValue &listed : found.toArray())
            if (listed.toObject().value(QStringLiteral("admission_no")).toString() == QStringLiteral("ADM-1"))
                learner = listed.toObject();
        // Makes sure a learner was found at all; otherwise a wrong member name would show up below
        // as a puzzling mean of 0.
        QCOMPARE(learner.value(QStringLiteral("admission_no")).toString(), QStringLiteral("ADM-1"));
        // The newer 50 and English's 80 give 65. Counting the older 60 instead would give 70, and
        // counting all three marks would give about 63.3.
        QCOMPARE(learner.value(QStringLiteral("mean_score")).toDouble(), 65.0);
    }

    // --- recording a mark

    void recordAssessmentRefusals_data() {
        // The rows also fix the order of the checks: the role before the body is read, the needed
        // fields before the range, and the range before the learner is looked up. Reordering the
        // route's checks changes which message a caller with two mistakes gets.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("literal");
        // One sentence covers a missing learner, subject or score. A member that is present but of
        // the wrong type is answered by a different message that names it.
        const QByteArray required =
            R"({"ok":false,"message":"Learner, subject, and numeric score (0-100) are required."})";
        const QByteArray range = R"({"ok":false,"message":"Score must be between 0 and 100."})";
        QTest::newRow("empty body") << QStringLiteral("pat") << QStringLiteral("Principal") << QByteArray()
                                    << 400 << required;
        QTest::newRow("no subject") << QStringLiteral("pat") << QStringLiteral("Principal")
                                    << QByteArray(R"({"student_id":1,"score":50})") << 400 << required;
        // A subject of blanks counts as none at all, so the trimming has to come before the test
        // for empty.
        QTest::newRow("blank subject")
            << QStringLiteral("pat") << QStringLiteral("Principal")
            << QByteArray(R"({"student_id":1,"subject":"  ","score":50})") << 400 << required;
        QTest::newRow("no score") << QStringLiteral("pat") << QStringLiteral("Principal")
                                  << QByteArray(R"({"student_id":1,"subject":"Math"})") << 400 << required;
        // Text is not turned into a number, even where it would read as one. The reply names the
        // member, so the sender can tell a wrong type from a missing score.
        QTest::newRow("score in quotes")
            << QStringLiteral("pat") << QStringLiteral("Principal")
            << QByteArray(R"({"student_id":1,"subject":"Math","score":"75"})") << 400
            << QByteArray(R"({"message":"score must be a number.","ok":false})");
        // A learner id in quotes is refused in the same way as a score in quotes. The limits in
        // the message are those of a signed 32-bit integer.
        QTest::newRow("learner id in quotes")
            << QStringLiteral("pat") << QStringLiteral("Principal")
            << QByteArray(R"({"student_id":"1","subject":"Math","score":75})") << 400
            << QByteArray(
                   R"({"message":"student_id must be a whole number from -2147483648 to 2147483647.","ok":false})");
        // Just below the range. The bounds 0 and 100 themselves are accepted, as
        // recordAssessmentSaves shows.
        QTest::newRow("-1") << QStringLiteral("pat") << QStringLiteral("Principal")
                            << QByteArray(R"({"student_id":1,"subject":"Math","score":-1})") << 400 << range;
        // A fraction over the top. Rounding or cutting to a whole number before the comparison
        // could let it through as 100.
        QTest::newRow("100.5") << QStringLiteral("pat") << QStringLiteral("Principal")
                               << QByteArray(R"({"student_id":1,"subject":"Math","score":100.5})") << 400
                               << range;
        // Close to the largest finite double, so it parses as a number and has to be caught by the
        // range check and not by the type check.
        QTest::newRow("1e308") << QStringLiteral("pat") << QStringLiteral("Principal")
                               << QByteArray(R"({"student_id":1,"subject":"Math","score":1e308})") << 400
                               << range;
        // Only the school's terms: another would file the mark where no report looks for it.
        const QByteArray unknownTerm =
            R"({"message":"term must be one of Term 1, Term 2, Term 3.","ok":false})";
        QTest::newRow("term 99") << QStringLiteral("pat") << QStringLiteral("Principal")
                                 << QByteArray(
                                        R"({"student_id":1,"subject":"Math","score":50,"term":"Term 99"})")
                                 << 400 << unknownTerm;
        // The answer is the same fixed sentence as for "Term 99", so nothing of the 5,000
        // characters comes back in the reply.
        QTest::newRow("a term of 5,000 characters")
            << QStringLiteral("pat") << QStringLiteral("Principal")
            << QByteArray(R"({"student_id":1,"subject":"Math","score":50,"term":")") + QByteArray(5000, 'T') +
                   QByteArray(R"("})")
            << 400 << unknownTerm;
        // Unlike the term, the exam type is not taken from a fixed list, so its length is limited
        // instead. The correction tests send "CAT 1" as another type and it is stored.
        QTest::newRow("an exam type of 5,000 characters")
            << QStringLiteral("pat") << QStringLiteral("Principal")
            << QByteArray(R"({"student_id":1,"subject":"Math","score":50,"exam_type":")") +
                   QByteArray(5000, 'E') + QByteArray(R"("})")
            << 400
            << QByteArray(R"({"message":"The exam type can be at most 60 characters long.","ok":false})");
        // A misspelling of a real subject is refused, not filed as a new one. The seed gives the
        // school English, Math, Art and Science.
        QTest::newRow("a subject the school does not have")
            << QStringLiteral("pat") << QStringLiteral("Principal")
            << QByteArray(R"({"student_id":1,"subject":"Mathmatics","score":50})") << 400
            << QByteArray("{\"message\":\"subject must be one of the school's subjects.\",\"ok\":false}");
        // Wrong in two ways: learner 999 does not exist and 101 is out of range. The range is
        // answered, so the learner has not been looked up by then.
        QTest::newRow("range before lookup")
            << QStringLiteral("pat") << QStringLiteral("Principal")
            << QByteArray(R"({"student_id":999,"subject":"Math","score":101})") << 400 << range;
        QTest::newRow("no such learner")
            << QStringLiteral("pat") << QStringLiteral("Principal")
            << QByteArray(R"({"student_id":999,"subject":"Math","score":50})") << 404
            << QByteArray(R"({"ok":false,"message":"Learner not found."})");
        // Outside the teacher's classes reads as no such learner.
        QTest::newRow("teacher, another class")
            << QStringLiteral("tkamau") << QStringLiteral("Teacher")
            << QByteArray(R"({"student_id":4,"subject":"Math","score":50})") << 404
            << QByteArray(R"({"ok":false,"message":"Learner not found."})");
        // This caller has a staff row and teaches learner 1, so the refusal rests on the role's
        // spelling alone. Recording goes by the exact "Teacher", while the narrowing of the list
        // also catches the lower-case form.
        QTest::newRow("role teacher may not record")
            << QStringLiteral("tlower") << QStringLiteral("teacher")
            << QByteArray(R"({"student_id":1,"subject":"Math","score":50})") << 403 << kMarksOnly;
        // The body is not JSON, yet the answer is about the role. A caller without the right
        // learns nothing about how the body was read.
        QTest::newRow("right before body") << QStringLiteral("acc") << QStringLiteral("Accountant")
                                           << QByteArray("not json") << 403 << kMarksOnly;
        // The learner is the parent's own, so reaching a learner is not enough to record a mark
        // for one.
        QTest::newRow("parent") << QStringLiteral("ADM-1") << QStringLiteral("Parent:1")
                                << QByteArray(R"({"student_id":1,"subject":"Math","score":50})") << 403
                                << kMarksOnly;
    }

    void recordAssessmentRefusals() {
        QFETCH(QString, user);
        QFETCH(QString, role);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, literal);
        // Whole rows are kept and not a count, so a refused mark that altered one already stored
        // would show as well as one that was added.
        const QStringList before = tableRows(m_database->db(), QStringLiteral("assessments"));
        const Reply reply = post("/api/record-assessment", body, user, role);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.body, literal);
        QCOMPARE(tableRows(m_database->db(), QStringLiteral("assessments")), before);
    }

    // The bounds 0 and 100 belong to the range and are saved. A score of 0 is also the case where
    // a check for a missing score could take it for none. The second column is the figure as the
    // message prints it, with one decimal.
    void recordAssessmentSaves_data() {
        QTest::addColumn<double>("score");
        QTest::addColumn<QString>("shown");
        QTest::newRow("75") << 75.0 << QStringLiteral("75.0");
        QTest::newRow("0") << 0.0 << QStringLiteral("0.0");
        QTest::newRow("100") << 100.0 << QStringLiteral("100.0");
    }

    void recordAssessmentSaves() {
        QFETCH(double, score);
        QFETCH(QString, shown);
        // Has to exist before the request is sent, since a spy records just the signals emitted
        // after it was made.
        QSignalSpy notices(m_server, &SchoolLanServer::lanActionExecuted);
        // Term, year and exam type are left out, so the stored row shows what they default to. The
        // blanks around the subject and the remarks are there to be trimmed.
        const QByteArray body =
            QJsonDocument(QJsonObject{{QStringLiteral("student_id"), 1},
                                      {QStringLiteral("subject"), QStringLiteral(" Science ")},
                                      {QStringLiteral("score"), score},
                                      {QStringLiteral("remarks"), QStringLiteral(" Good ")}})
                .toJson(QJsonDocument::Compact);
        const Reply reply =
            post("/api/record-assessment", body, QStringLiteral("tkamau"), QStringLiteral("Teacher"));
        QCOMPARE(reply.status, 200);
        const QJsonObject json = reply.json();
        // The grade code is taken from the reply and not written out, so a change of the grading
        // scale does not break this test. The notice and the message must then agree on the full
        // sentence.
        const QString expected =
            QStringLiteral("Recorded Science (%1%: %2) for Learner ADM-1 via Mobile App (tkamau)")
                .arg(shown, json.value(QStringLiteral("grade_code")).toString());
        QCOMPARE(json.value(QStringLiteral("message")).toString(), expected);
        // Without this an empty grade code would go into both sides of the comparison above and
        // match itself.
        QVERIFY(!json.value(QStringLiteral("grade_code")).toString().isEmpty());
        // One mark gives exactly one notice, and its first argument is the sentence the phone was
        // sent, so desktop and phone tell the same story.
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), expected);
        // The term and year are the school's current settings, Term 2 and 2026, and the exam type
        // is the route's default. The score prints without decimals here, 75.0 as "75", unlike in
        // the message.
        QCOMPARE(
            queryRows(m_database->db(),
                      QStringLiteral("SELECT subject, score, term, academic_year, exam_type, teacher_remarks "
                                     "FROM assessments WHERE subject = 'Science'")),
            QStringList{QStringLiteral("Science|%1|Term 2|2026|End-Term Assessment|Good").arg(score)});
        // The entry names the phone's teacher, not whoever sits at the desktop.
        QCOMPARE(queryRows(m_database->db(), QStringLiteral("SELECT actor FROM audit_logs WHERE action = "
                                                            "'ASSESSMENT_SAVED'")),
                 QStringList{QStringLiteral("tkamau")});
        // init() left nobody signed in at the desktop. Serving the phone's teacher must not leave
        // that teacher behind as the desktop's current user.
        QCOMPARE(DatabaseManager::instance()->currentUser().username, QString());
    }

    // A phone's mark of a learner, subject, term, year and exam type that already holds one
    // corrects it and says so; marks an earlier version filed twice under that key become the one
    // mark of the new figure, the others deleted with an entry naming them. Another exam type is
    // another mark.
    void recordAssessmentCorrectsTheMarkHeld_data() {
        // The rows differ in what is already filed, how the exam type is written and what must
        // remain. In the stored rows a correction keeps the exam type as first filed, not as the
        // phone spelled it.
        QTest::addColumn<QList<double>>("doubled"); // marks of the key filed before the phone's
        QTest::addColumn<QString>("examType");
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<int>("merged");
        QTest::newRow("nothing held") << QList<double>{} << QString() << QStringLiteral("Recorded")
                                      << QStringList{QStringLiteral("End-Term Assessment|80")} << 0;
        // The 40 already held becomes 80 in the same row, so the table still has one mark and
        // nothing is reported as merged.
        QTest::newRow("a correction") << QList<double>{40} << QString() << QStringLiteral("Updated")
                                      << QStringList{QStringLiteral("End-Term Assessment|80")} << 0;
        QTest::newRow("the exam type in another case")
            << QList<double>{40} << QStringLiteral(" end-term assessment ") << QStringLiteral("Updated")
            << QStringList{QStringLiteral("End-Term Assessment|80")} << 0;
        // An exam type is compared as names are: blanks of any kind, doubled, and invisible
        // format characters aside.
        QTest::newRow("the exam type with a doubled blank")
            << QList<double>{40} << QStringLiteral("End-Term  Assessment") << QStringLiteral("Updated")
            << QStringList{QStringLiteral("End-Term Assessment|80")} << 0;
        QTest::newRow("the exam type with a no-break blank")
            << QList<double>{40} << QStringLiteral("End-Term\u00a0Assessment") << QStringLiteral("Updated")
            << QStringList{QStringLiteral("End-Term Assessment|80")} << 0;
        QTest::newRow("the exam type with a zero-width space inside")
            << QList<double>{40} << QStringLiteral("End-\u200bTerm Assessment") << QStringLiteral("Updated")
            << QStringList{QStringLiteral("End-Term Assessment|80")} << 0;
        // Three marks under one key: the newest row, the 40, is kept and given the new 80, and the
        // other two are deleted. That makes two merged.
        QTest::newRow("doubles an earlier version left")
            << QList<double>{50, 65, 40} << QString() << QStringLiteral("Updated")
            << QStringList{QStringLiteral("End-Term Assessment|80")} << 2;
        // "CAT 1" is a different key, so the End-Term mark keeps its 40 and a second row is added.
        // The message says "Recorded" because nothing was corrected.
        QTest::newRow("another exam type")
            << QList<double>{40} << QStringLiteral("CAT 1") << QStringLiteral("Recorded")
            << QStringList{QStringLiteral("End-Term Assessment|40"), QStringLiteral("CAT 1|80")} << 0;
    }

    void recordAssessmentCorrectsTheMarkHeld() {
        QFETCH(QList<double>, doubled);
        QFETCH(QString, examType);
        QFETCH(QString, verb);
        QFETCH(QStringList, stored);
        QFETCH(int, merged);
        // Filed as the previous version filed a sheet imported twice: one row a time, no look-up.
        QStringList ids;
        for (const double score : std::as_const(doubled)) {
            // The term and year match the school's current settings and the exam type matches the
            // route's default, so a phone's mark that leaves them out falls on exactly this key.
            QVERIFY(exec(m_database->db(),
                         QStringLiteral("INSERT INTO assessments (student_id, curriculum_id, subject, term, "
                                        "academic_year, exam_type, score, rubric_level, points, "
                                        "competency_summary, teacher_remarks, assessed_at) VALUES (1, "
                                        "'kenyan_cbc', 'Science', 'Term 2', '2026', 'End-Term Assessment', "
                                        "%1, 'ME1', 6, '', '', '2026-03-01')")
                             .arg(score)));
            // Within this test the row just inserted has the highest id, so the list runs from the
            // oldest mark to the newest. The checks on which row survives depend on that order.
            ids << scalar(m_database->db(), QStringLiteral("SELECT MAX(id) FROM assessments")).toString();
        }
        // The subject is sent as "science" while the stored rows and the message say "Science".
        // The match ignores case and the school's own spelling is what gets used.
        QJsonObject mark{{QStringLiteral("student_id"), 1},
                         {QStringLiteral("subject"), QStringLiteral("science")},
                         {QStringLiteral("score"), 80}};
        // An empty column means that the member is left out altogether, which is how a phone asks
        // for the default exam type. Sending it as empty text would be a different request.
        if (!examType.isEmpty()) mark.insert(QStringLiteral("exam_type"), examType);
        const Reply reply = post("/api/record-assessment", QJsonDocument(mark).toJson(QJsonDocument::Compact),
                                 QStringLiteral("tkamau"), QStringLiteral("Teacher"));
        QCOMPARE(reply.status, 200);
        const QJsonObject json = reply.json();
        QCOMPARE(json.value(QStringLiteral("message")).toString(),
                 QStringLiteral("%1 Science (80.0%: %2) for Learner ADM-1 via Mobile App (tkamau)")
                     .arg(verb, json.value(QStringLiteral("grade_code")).toString()));
        // Ordered by id, so a corrected row keeps its place and an added one comes last, as the
        // expected lists are written.
        QCOMPARE(
            queryRows(m_database->db(), QStringLiteral("SELECT exam_type, score FROM assessments WHERE "
                                                       "student_id = 1 AND subject = 'Science' ORDER BY id")),
            stored);
        // The newest of the doubles is the one kept, with the new figure.
        if (merged > 0)
            QCOMPARE(
                scalar(m_database->db(), QStringLiteral("SELECT id FROM assessments WHERE student_id = 1 "
                                                        "AND subject = 'Science'"))
                    .toString(),
                ids.constLast());
        // The merge has an audit action of its own. The seed clears the audit log after filing its
        // marks, so what is found here comes from this request.
        const QStringList entries =
            queryRows(m_database->db(),
                      QStringLiteral("SELECT details FROM audit_logs WHERE action = 'ASSESSMENTS_MERGED'"));
        // A plain correction or a first mark deletes nothing, so it must leave no merge entry
        // either.
        if (merged == 0) {
            QCOMPARE(entries, QStringList());
        } else {
            // The entry names the deleted marks from the newest to the oldest. With 50, 65 and 40
            // filed in that order it reads 65, then 50, merged into the id of the third row.
            QCOMPARE(entries, QStringList{QStringLiteral(
                                              "Student #1 Science, Term 2 2026, End-Term Assessment: mark(s) "
                                              "#%1 (65), #%2 (50) merged into #%3")
                                              .arg(ids.at(1), ids.at(0), ids.at(2))});
        }
    }

    // --- projects, clubs, assets and wallets

    void tierTwoOnAnEmptySchool() {
        // Clubs and assets are cleared by hand so that the exact reply below does not depend on
        // what a new scratch database already holds in those tables.
        exec(m_database->db(), QStringLiteral("DELETE FROM cocurricular_clubs"));
        exec(m_database->db(), QStringLiteral("DELETE FROM school_assets"));
        const Reply reply = get("/api/tier2", QStringLiteral("lib"), QStringLiteral("Librarian"));
        QCOMPARE(reply.status, 200);
        // Each list is present and empty and each total is 0, so a phone need not handle missing
        // members. The caller is a librarian, who may read here though the write routes refuse
        // that role.
        QCOMPARE(reply.body, QByteArray(R"({"assets":[],"clubs":[],"memberships":[],"ok":true,"projects":[],)"
                                        R"("total_asset_value":0,"total_wallet_held":0,"wallet_balances":[],)"
                                        R"("wallet_ledger":[]})"));
    }

    void tierTwoTotalsInCents() {
        // Uses amounts that binary fractions cannot hold exactly. The asset table is emptied
        // first, so the total is the sum of the three values posted below.
        exec(m_database->db(), QStringLiteral("DELETE FROM school_assets"));
        // The value is pasted in as text twice, once in the tag and once as the number. The three
        // assets get the distinct tags T-0.1, T-0.2 and T-1000000.07, and the server reads the
        // digits just as written.
        for (const char *value : {"0.1", "0.2", "1000000.07"})
            QCOMPARE(post("/api/assets",
                          QByteArray(R"({"asset_name":"Desk","asset_tag":"T-)") + value +
                              "\",\"purchase_value\":" + value + "}",
                          QStringLiteral("bursar"), QStringLiteral("Bursar"))
                         .status,
                     200);
        for (const char *amount : {"0.1", "0.2"})
            QCOMPARE(post("/api/pocket-money/tx",
                          QByteArray(R"({"tx_type":"DEPOSIT","student_id":1,"amount":)") + amount + "}",
                          QStringLiteral("bursar"), QStringLiteral("Bursar"))
                         .status,
                     200);
        const QJsonObject json = get("/api/tier2", QStringLiteral("pat"), QStringLiteral("Principal")).json();
        // 0.1 + 0.2 + 1000000.07 is 1000000.37, and the two deposits come to 0.3. A sum rounded to
        // whole units would lose both fractions.
        QCOMPARE(json.value(QStringLiteral("total_asset_value")).toDouble(), 1000000.37);
        QCOMPARE(json.value(QStringLiteral("total_wallet_held")).toDouble(), 0.3);
        // Two deposits for the same learner stay two lines of the ledger; the balance is a sum
        // over them and does not replace them.
        QCOMPARE(json.value(QStringLiteral("wallet_ledger")).toArray().size(), 2);
    }

    // The requests are sent by a principal, whom these four routes admit, so the replies come from
    // the routes' own checks and not from a role gate. Learner 1 starts each row with 200.25 in
    // the wallet.
    void tierTwoWrites_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        const QByteArray saved = R"({"ok":true,"message":"CBC project rubric saved."})";
        const QByteArray roster = R"({"ok":true,"message":"Club roster updated."})";
        const QByteArray noClub = R"({"ok":false,"message":"Provide club or club name."})";
        QTest::newRow("project") << QByteArray("/api/projects")
                                 << QByteArray(
                                        R"({"student_id":1,"subject":"Science","project_title":"Water"})")
                                 << 200 << saved;
        // The learner and the subject are given, so the missing title alone brings the refusal,
        // though the message lists all three needed fields.
        QTest::newRow("project without title")
            << QByteArray("/api/projects") << QByteArray(R"({"student_id":1,"subject":"Science"})") << 400
            << QByteArray(
                   R"({"message":"Learner, learning area, and project title are required.","ok":false})");
        // An absent maximum is out of 20; one sent must be above 0, named when it is not.
        for (const char *maximum : {"0", "-1"})
            QTest::addRow("project out of %s", maximum)
                << QByteArray("/api/projects")
                << QByteArray(R"({"student_id":1,"subject":"Science","project_title":"Water","max_score":)") +
                       maximum + '}'
                << 400 << QByteArray(R"({"message":"max_score must be greater than 0.","ok":false})");
        // The message quotes both figures back. \x27 is an apostrophe; the escape ends before the
        // "s" because that letter is not a hexadecimal digit.
        QTest::newRow("project scored above its maximum")
            << QByteArray("/api/projects")
            << QByteArray(
                   R"({"student_id":1,"subject":"Science","project_title":"Water","score":30,"max_score":20})")
            << 400
            << QByteArray("{\"message\":\"The obtained score (30) is above the project\x27s maximum marks "
                          "(20).\",\"ok\":false}");
        // The message holds double quotes around the subject, so the expected body is printed by
        // QJsonDocument, which escapes them the way the reply has them.
        QTest::newRow("project under a subject the school does not have")
            << QByteArray("/api/projects")
            << QByteArray(R"({"student_id":1,"subject":"Mathmatics","project_title":"Water"})") << 400
            << QJsonDocument(
                   QJsonObject{{QStringLiteral("message"),
                                QStringLiteral("\"Mathmatics\" is not one of the school's subjects. A "
                                               "project is recorded only under a learning area of "
                                               "the school.")},
                               {QStringLiteral("ok"), false}})
                   .toJson(QJsonDocument::Compact);
        // A name without a learner is a complete request: it makes the club and enrols nobody. The
        // reply is the same as for an enrolment, so clubBranches looks at the tables.
        QTest::newRow("club by name only") << QByteArray("/api/clubs/enroll")
                                           << QByteArray(R"({"new_club_name":" Chess "})") << 200 << roster;
        QTest::newRow("neither club nor learner")
            << QByteArray("/api/clubs/enroll") << QByteArray("{}") << 400 << noClub;
        // A learner alone does not say which club is meant, so the answer is the same as for an
        // empty request.
        QTest::newRow("learner without club")
            << QByteArray("/api/clubs/enroll") << QByteArray(R"({"student_id":1})") << 400 << noClub;
        QTest::newRow("asset without name")
            << QByteArray("/api/assets") << QByteArray(R"({"asset_tag":"T-1"})") << 400
            << QByteArray(R"({"message":"Asset description is required.","ok":false})");
        // A finite number, but far too large to be held as an amount in cents, so it is refused
        // before anything is stored.
        QTest::newRow("asset value 1e308")
            << QByteArray("/api/assets") << QByteArray(R"({"asset_name":"Bus","purchase_value":1e308})")
            << 400 << QByteArray(R"({"message":"Amount is out of range.","ok":false})");
        QTest::newRow("zero amount")
            << QByteArray("/api/pocket-money/tx")
            << QByteArray(R"({"student_id":1,"amount":0,"tx_type":"DEPOSIT"})") << 400
            << QByteArray(R"({"message":"Learner and positive amount are required.","ok":false})");
        // The transaction type is missing here too. The wrong type of the amount is what gets
        // reported.
        QTest::newRow("amount in quotes")
            << QByteArray("/api/pocket-money/tx") << QByteArray(R"({"student_id":1,"amount":"50"})") << 400
            << QByteArray(R"({"message":"amount must be a number.","ok":false})");
        QTest::newRow("amount 1e308")
            << QByteArray("/api/pocket-money/tx") << QByteArray(R"({"student_id":1,"amount":1e308})") << 400
            << QByteArray(R"({"message":"Amount is out of range.","ok":false})");
        // 50.005 is 5000.5 cents. Rounding it either way would book an amount nobody entered, so
        // it is refused, as is the asset value below that comes to 100000.5 cents.
        QTest::newRow("amount with a part of a cent")
            << QByteArray("/api/pocket-money/tx")
            << QByteArray(R"({"student_id":1,"amount":50.005,"tx_type":"DEPOSIT"})") << 400
            << QByteArray(R"({"message":"Amount is out of range.","ok":false})");
        QTest::newRow("asset value with a part of a cent")
            << QByteArray("/api/assets") << QByteArray(R"({"asset_name":"Bus","purchase_value":1000.005})")
            << 400 << QByteArray(R"({"message":"Amount is out of range.","ok":false})");
        // 250.5 is more than the 200.25 deposited at the start of the test, and the message states
        // what is available. The type is in lower case and is still understood as a withdrawal.
        QTest::newRow("withdrawal above the balance")
            << QByteArray("/api/pocket-money/tx")
            << QByteArray(R"({"student_id":1,"amount":250.5,"tx_type":"withdrawal"})") << 400
            << QByteArray(
                   R"({"message":"Insufficient pocket money wallet balance (Available: 200.25).","ok":false})");
    }

    void tierTwoWrites() {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        // Gives the wallet a known balance before the row's own request. The withdrawal row needs
        // it: its message must show 200.25.
        QCOMPARE(post("/api/pocket-money/tx", R"({"tx_type":"DEPOSIT","student_id":1,"amount":200.25})",
                      QStringLiteral("bursar"), QStringLiteral("Bursar"))
                     .status,
                 200);
        const Reply answer = post(path, body, QStringLiteral("pat"), QStringLiteral("Principal"));
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.body, reply);
    }

    // Covers what a project gets when just the needed members are sent, and that the subject is
    // trimmed.
    void projectDefaults() {
        QCOMPARE(post("/api/projects", R"({"student_id":1,"subject":" Art ","project_title":"Clay"})",
                      QStringLiteral("tkamau"), QStringLiteral("Teacher"))
                     .status,
                 200);
        // Reads as subject, score, maximum and kind of evidence. No score counts as 0 and no
        // maximum as 20. An explicit 0 for the maximum is refused instead, as tierTwoWrites shows.
        QCOMPARE(
            queryRows(m_database->db(),
                      QStringLiteral("SELECT subject, score, max_score, evidence_type FROM cbc_projects")),
            QStringList{QStringLiteral("Art|0|20|Portfolio Artifact")});
    }

    // Walks the three ways to call the route: a name alone, an id with a learner, and a name with
    // a learner. The steps build on one another, since the club made first is the one enrolled
    // into later.
    void clubBranches() {
        const QString club = QStringLiteral("SELECT COUNT(*) FROM cocurricular_clubs WHERE club_name = '%1'");
        // A new club, nobody enrolled; the category defaults only when none is sent.
        QCOMPARE(post("/api/clubs/enroll",
                      R"({"new_club_name":" Chess ","category":" Board ","patron_name":" Mr K "})",
                      QStringLiteral("tkamau"), QStringLiteral("Teacher"))
                     .status,
                 200);
        // The category and the patron were sent with blanks around them and are stored without.
        // The category sent wins over the default.
        QCOMPARE(queryRows(m_database->db(),
                           QStringLiteral("SELECT category, patron_name FROM cocurricular_clubs WHERE "
                                          "club_name = 'Chess'")),
                 QStringList{QStringLiteral("Board|Mr K")});
        // Sends no category, so the club gets the default one, checked next.
        QCOMPARE(post("/api/clubs/enroll", R"({"new_club_name":"Scouts"})", QStringLiteral("tkamau"),
                      QStringLiteral("Teacher"))
                     .status,
                 200);
        QCOMPARE(queryRows(m_database->db(), QStringLiteral("SELECT category FROM cocurricular_clubs WHERE "
                                                            "club_name = 'Scouts'")),
                 QStringList{QStringLiteral("Academic Club")});
        // The id is read back from the table because the route's reply does not contain it.
        const int chess =
            scalar(m_database->db(),
                   QStringLiteral("SELECT id FROM cocurricular_clubs WHERE club_name = 'Chess'"))
                .toInt();
        // A club id wins over a name, which then creates nothing; role and achievement default.
        const QByteArray enrol =
            QStringLiteral(R"({"club_id":%1,"new_club_name":"Drama","student_id":2})").arg(chess).toUtf8();
        // The request names two clubs at once, Chess by id and Drama by name. The reply alone does
        // not say which was used, so the checks after it look for both outcomes.
        QCOMPARE(post("/api/clubs/enroll", enrol, QStringLiteral("pat"), QStringLiteral("Principal")).body,
                 QByteArray(R"({"ok":true,"message":"Club roster updated."})"));
        // No club called Drama may appear: once an id is given, the name is ignored altogether.
        QCOMPARE(scalar(m_database->db(), club.arg(QStringLiteral("Drama"))).toInt(), 0);
        QCOMPARE(queryRows(m_database->db(),
                           QStringLiteral("SELECT role_in_club, achievement FROM club_memberships "
                                          "WHERE student_id = 2")),
                 QStringList{QStringLiteral("Member|Active")});
        // A name and a learner in one request: the club is made and the learner enrolled.
        QCOMPARE(post("/api/clubs/enroll",
                      R"({"new_club_name":"Debate","student_id":3,"role_in_club":"Captain"})",
                      QStringLiteral("pat"), QStringLiteral("Principal"))
                     .status,
                 200);
        // The join shows that the membership points at the club made in the same request, so the
        // new id was carried from the one step to the other.
        QCOMPARE(queryRows(m_database->db(),
                           QStringLiteral(
                               "SELECT c.club_name, m.role_in_club FROM club_memberships "
                               "m JOIN cocurricular_clubs c ON c.id = m.club_id WHERE m.student_id = 3")),
                 QStringList{QStringLiteral("Debate|Captain")});
    }

    // Covers the numbers the server makes up itself, asset tags and receipt numbers. They vary
    // from run to run, so they are matched by pattern and then reused in the exact comparison.
    void generatedNumbers() {
        QCOMPARE(post("/api/assets", R"({"asset_name":"Projector"})", QStringLiteral("pat"),
                      QStringLiteral("Principal"))
                     .body,
                 QByteArray(R"({"ok":true,"message":"BOM asset registered."})"));
        const QString tag =
            scalar(m_database->db(),
                   QStringLiteral("SELECT asset_tag FROM school_assets WHERE asset_name = 'Projector'"))
                .toString();
        // No asset_tag was sent, so one is made: "BOM-" and six digits. The tag is printed when
        // the pattern does not match.
        QVERIFY2(QRegularExpression(QStringLiteral("^BOM-\\d{6}$")).match(tag).hasMatch(), qPrintable(tag));

        // A wallet is the learner's, kept at the welfare desk: a matron's phone posts to it as
        // the bursar's does.
        const Reply matrons =
            post("/api/pocket-money/tx", R"({"student_id":1,"amount":30,"tx_type":"deposit"})",
                 QStringLiteral("matron"), QStringLiteral("Boarding Matron"));
        // Her 30 also counts towards the balance, so the wallet holds 80 once the bursar's 50 has
        // been added.
        QCOMPARE(matrons.status, 200);
        const Reply deposit = post("/api/pocket-money/tx",
                                   R"({"student_id":1,"amount":50,"tx_type":" deposit ","ref_code":" R1 "})",
                                   QStringLiteral("bursar"), QStringLiteral("Bursar"));
        QCOMPARE(deposit.status, 200);
        const QString receipt = deposit.json().value(QStringLiteral("receipt_no")).toString();
        // The middle part is the pinned date, 4 March 2026 written as yymmdd. The four characters
        // after it are hexadecimal digits in upper case and differ from one receipt to the next.
        QVERIFY2(QRegularExpression(QStringLiteral("^PKT-260304-[0-9A-F]{4}$")).match(receipt).hasMatch(),
                 qPrintable(receipt));
        // The receipt number appears twice, in the sentence and as a member of its own. One arg()
        // call fills both places, so the two must be the same number.
        QCOMPARE(deposit.body,
                 QStringLiteral(R"({"message":"Wallet receipt %1 recorded.","ok":true,"receipt_no":"%1"})")
                     .arg(receipt)
                     .toUtf8());
        // Taking 20 from a balance of 80 is allowed. The odd capitals show that the type is
        // matched without regard to case.
        const Reply withdrawal =
            post("/api/pocket-money/tx", R"({"student_id":1,"amount":20,"tx_type":"wItHdRaWaL"})",
                 QStringLiteral("bursar"), QStringLiteral("Bursar"));
        QCOMPARE(withdrawal.status, 200);
        // Whatever case or blanks were sent, the stored type is trimmed and in upper case, and the
        // reference is trimmed. The last column is the user of the token that posted the line,
        // which tells the matron's entry from the bursar's.
        QCOMPARE(
            queryRows(m_database->db(), QStringLiteral("SELECT tx_type, amount, ref_code, recorded_by FROM "
                                                       "pocket_money_ledger ORDER BY id")),
            (QStringList{QStringLiteral("DEPOSIT|30||matron"), QStringLiteral("DEPOSIT|50|R1|bursar"),
                         QStringLiteral("WITHDRAWAL|20||bursar")}));
    }

    // Every route against every kind of caller: a refused caller gets the route's own literal
    // and changes nothing; an admitted one reaches the route (an empty body is then refused by
    // the route itself, so nothing is written either way).
    void routeRoleTable_data() {
        // Each string has eight characters, one for each route in the order given below. X, s and
        // S stand for the staff refusal, F for the finance one and M for the marks one. So
        // "-sSFS--M" admits the tier-two read, the learner list and the detail, and refuses the
        // other five.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QByteArray>("refused");
        // Refused routes in the order: tier2, projects, clubs, assets, pocket money, students,
        // detail, record-assessment; "-" admitted.
        QTest::newRow("Principal") << QStringLiteral("pat") << QStringLiteral("Principal")
                                   << QByteArray("--------");
        QTest::newRow("Academic Dean")
            << QStringLiteral("dean") << QStringLiteral("Academic Dean") << QByteArray("--------");
        // The seed makes no account of this name, so the role carried by the token is enough to be
        // admitted everywhere.
        QTest::newRow("paired workstation")
            << QStringLiteral("lan_paired_admin") << QStringLiteral("Principal") << QByteArray("--------");
        // The write routes compare the role exactly, so "principal" opens the reads and nothing
        // else. Folding the case in a gate would widen what such an account may do.
        QTest::newRow("principal, lower case")
            << QStringLiteral("lowpat") << QStringLiteral("principal") << QByteArray("-sSFS--M");
        // Reaches everything but the recording of marks, and is one of the few roles admitted to
        // the asset route.
        QTest::newRow("Bursar") << QStringLiteral("bursar") << QStringLiteral("Bursar")
                                << QByteArray("-------M");
        QTest::newRow("Accountant") << QStringLiteral("acc") << QStringLiteral("Accountant")
                                    << QByteArray("-------M");
        // The asset route is the one closed to a teacher. How far the open ones reach is limited
        // further by class, which other tests cover.
        QTest::newRow("Teacher") << QStringLiteral("tkamau") << QStringLiteral("Teacher")
                                 << QByteArray("---F----");
        QTest::newRow("teacher, lower case")
            << QStringLiteral("tlower") << QStringLiteral("teacher") << QByteArray("-sSFS--M");
        QTest::newRow("Secretary") << QStringLiteral("sec") << QStringLiteral("Secretary")
                                   << QByteArray("---F---M");
        QTest::newRow("Clerk") << QStringLiteral("clerk") << QStringLiteral("Clerk")
                               << QByteArray("---F---M");
        QTest::newRow("Boarding Matron")
            << QStringLiteral("matron") << QStringLiteral("Boarding Matron") << QByteArray("---F---M");
        // The role here is "School nurse" with a small n and has the same access as the clerk and
        // the matron, so this gate is not tied to a single spelling of the word.
        QTest::newRow("Nurse") << QStringLiteral("nurse") << QStringLiteral("School nurse")
                               << QByteArray("---F---M");
        // Storekeeper and Librarian are staff enough for the tier-two read, but may not write to
        // any of these routes.
        QTest::newRow("Storekeeper") << QStringLiteral("store") << QStringLiteral("Storekeeper")
                                     << QByteArray("-sSFS--M");
        QTest::newRow("Librarian") << QStringLiteral("lib") << QStringLiteral("Librarian")
                                   << QByteArray("-sSFS--M");
        // The strictest row: a parent is refused even the tier-two read. The learner list and the
        // detail stay open, narrowed to the family.
        QTest::newRow("Parent") << QStringLiteral("ADM-1") << QStringLiteral("Parent:1")
                                << QByteArray("XsSFS--M");
    }

    // Sends eight requests as one caller and compares the tables once at the end, so a write by
    // any of them is caught.
    void routeRoleTable() {
        QFETCH(QString, user);
        QFETCH(QString, role);
        QFETCH(QByteArray, refused);
        struct Route {
            QByteArray path;
            bool post;
        };
        // The order must match the letters in the role table. Learner 1 is in the teachers' class
        // and is the parent's own, so the detail route is reachable for all the callers listed.
        const QList<Route> routes{{"/api/tier2", false},
                                  {"/api/projects", true},
                                  {"/api/clubs/enroll", true},
                                  {"/api/assets", true},
                                  {"/api/pocket-money/tx", true},
                                  {"/api/students", false},
                                  {"/api/student-detail?id=1", false},
                                  {"/api/record-assessment", true}};
        // The tables the write routes among these could change. They are dumped before the first
        // request and again after the last.
        const QStringList tables{QStringLiteral("cbc_projects"),        QStringLiteral("cocurricular_clubs"),
                                 QStringLiteral("club_memberships"),    QStringLiteral("school_assets"),
                                 QStringLiteral("pocket_money_ledger"), QStringLiteral("assessments")};
        const QString before = dumpTables(m_database->db(), tables);
        // The body of a post is an empty object. A caller who passes the gate is then stopped by
        // the route's own checks, which makes it possible to probe the write routes without
        // writing.
        for (qsizetype i = 0; i < routes.size(); ++i) {
            const Reply reply =
                routes[i].post ? post(routes[i].path, "{}", user, role) : get(routes[i].path, user, role);
            // Read by position, so a role string shorter than the list of routes would run past
            // its end.
            const char mark = refused.at(i);
            QByteArray literal;
            if (mark == 'X' || mark == 's') literal = kStaffOnly;
            if (mark == 'F') literal = kFinanceOnly;
            if (mark == 'M') literal = kMarksOnly;
            if (mark == 'S') literal = kStaffOnly;
            // Either status will do for an admitted caller: 200 from the reads, and 400 from a
            // write route complaining about the empty body. What counts is that it is not the
            // gate's 403.
            if (literal.isEmpty()) {
                QVERIFY2(
                    reply.status == 200 || reply.status == 400,
                    qPrintable(
                        QStringLiteral("%1: %2").arg(QString::fromLatin1(routes[i].path)).arg(reply.status)));
            } else {
                QVERIFY2(reply.status == 403, routes[i].path.constData());
                QCOMPARE(reply.body, literal);
            }
        }
        QCOMPARE(dumpTables(m_database->db(), tables), before);
    }

    // The phone binds a teacher as the desktop does: the account's username names no full name,
    // so the stored account's is read, and the same table of rules gives the same staff row.
    void teacherBindingOnThePhone_data() { addTeacherBindingRows(); }
    // Each row brings a user name, a full name and the learners expected. The school's own seed is
    // present as well, with the staff of the binding table added to it.
    void teacherBindingOnThePhone() {
        QFETCH(QString, username);
        QFETCH(QString, fullName);
        QFETCH(QStringList, learners);
        // The helper returns the text of an error, empty when it worked. QVERIFY2 then prints the
        // reason, which a plain true or false would lose.
        const QString seeded = seedBindingStaffRoom(m_database->db());
        QVERIFY2(seeded.isEmpty(), qPrintable(seeded));
        const QString added = addBindingAccount(m_database->db(), username, fullName);
        QVERIFY2(added.isEmpty(), qPrintable(added));
        // The request carries the user name and the role but no full name, so a right answer shows
        // that the full name was read from the stored account.
        const Reply reply = get("/api/students", username, QStringLiteral("Teacher"));
        QCOMPARE(reply.status, 200);
        QCOMPARE(admissionNumbers(reply.json()), learners);
    }

    // The demonstration teacher's account is named "Grace Wanjiru Mwangi (CBC Coordinator)":
    // signed in on the desktop and on the phone, it reaches Grace's classes, the same learners.
    void demonstrationTeacherSeesGracesClasses() {
        // Starts over on a fresh database, because the school seeded by init() would mix its
        // learners and accounts with the demonstration data.
        m_database.reset();
        m_database = std::make_unique<ScratchDatabase>();
        QVERIFY(m_database->ok());
        DatabaseManager *db = DatabaseManager::instance();
        db->seedDemoData();
        // Clears whatever user the seeding may have left current, so the sign-in below starts from
        // nobody.
        db->setCurrentUser(UserRecord());

        UserRecord desk;
        QVERIFY(db->authenticateUser(QStringLiteral("teacher"), QStringLiteral("teacher123"), &desk));
        // Checks the staff row itself before comparing learners, so a wrong binding is reported as
        // such and not just as a different list.
        QCOMPARE(db->resolveTeacherScope(desk).value().staff_name, QStringLiteral("Grace Wanjiru Mwangi"));
        QStringList atTheDesk;
        // The four empty texts are filters left open, so the list is limited by the user alone, as
        // the phone's request without a query is.
        for (const StudentRecord &learner :
             db->fetchStudentsForUser(desk, QString(), QString(), QString(), QString()).value())
            atTheDesk << learner.admission_no;
        // Two empty lists would be equal, and the comparison at the end would then prove nothing.
        QVERIFY(!atTheDesk.isEmpty());

        // A real sign-in, unlike the other tests, which have tokens issued to them. The user and
        // the role passed here are empty because the credentials are in the body.
        const Reply signedIn =
            post("/api/login", R"({"username":"teacher","password":"teacher123"})", QString(), QString());
        QCOMPARE(signedIn.status, 200);
        const QString token = signedIn.json().value(QStringLiteral("token")).toString();
        QString user, role;
        // Takes the user and the role out of the token that the sign-in gave. get() issues its own
        // token from them, so the list is read as exactly the caller the server signed in.
        QVERIFY(m_server->verifySessionToken(token, &user, &role));
        const Reply onThePhone = get("/api/students", user, role);
        QCOMPARE(onThePhone.status, 200);
        // Compared in order as well, so the desktop and the phone must also sort the learners
        // alike.
        QCOMPARE(admissionNumbers(onThePhone.json()), atTheDesk);
    }

    // A teacher's tier-two read holds only their own learners' projects, memberships and
    // wallets; the principal's holds everyone's, and a teacher bound to no staff row reads none.
    void tierTwoReadNarrowedForTeachers_data() {
        // The expected ids are the same for projects, memberships and wallets, because the test
        // gives learners 1 and 2 one of each.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QList<int>>("learners");
        QTest::newRow("principal") << QStringLiteral("pat") << QStringLiteral("Principal")
                                   << QList<int>{1, 2};
        QTest::newRow("teacher of learner 1")
            << QStringLiteral("tkamau") << QStringLiteral("Teacher") << QList<int>{1};
        // The lower-case role still counts as a teacher when reading. This account's staff row has
        // the same class as the row above, so the expected learner is the same.
        QTest::newRow("role written teacher")
            << QStringLiteral("tlower") << QStringLiteral("teacher") << QList<int>{1};
        QTest::newRow("teacher bound to nobody")
            << QStringLiteral("tnobody") << QStringLiteral("Teacher") << QList<int>{};
    }
    void tierTwoReadNarrowedForTeachers() {
        QFETCH(QString, user);
        QFETCH(QString, role);
        QFETCH(QList<int>, learners);
        const int club = addClub(QStringLiteral("Chess"));
        QVERIFY(club > 0);
        // Learner 1 is in Grade 7 East and learner 2 in Grade 3, so a teacher of the first class
        // must see exactly half of what is written here. The writes go through the routes as
        // principal and bursar, whose reach is not limited by class.
        for (int learner : {1, 2}) {
            const QByteArray id = QByteArray::number(learner);
            QCOMPARE(post("/api/projects",
                          R"({"student_id":)" + id + R"(,"subject":"Art","project_title":"Clay"})",
                          QStringLiteral("pat"), QStringLiteral("Principal"))
                         .status,
                     200);
            QCOMPARE(post("/api/clubs/enroll",
                          R"({"club_id":)" + QByteArray::number(club) + R"(,"student_id":)" + id + "}",
                          QStringLiteral("pat"), QStringLiteral("Principal"))
                         .status,
                     200);
            QCOMPARE(post("/api/pocket-money/tx",
                          R"({"tx_type":"DEPOSIT","student_id":)" + id + R"(,"amount":50})",
                          QStringLiteral("bursar"), QStringLiteral("Bursar"))
                         .status,
                     200);
        }
        const Reply reply = get("/api/tier2", user, role);
        QCOMPARE(reply.status, 200);
        const QJsonObject json = reply.json();
        // The four lists that hold rows about a learner. Clubs and assets belong to the school and
        // carry no learner to narrow by.
        for (const char *list : {"projects", "memberships", "wallet_balances", "wallet_ledger"}) {
            QList<int> shown;
            for (const QJsonValue &row : json.value(QLatin1String(list)).toArray())
                shown << row.toObject().value(QStringLiteral("student_id")).toInt();
            // The order of the rows is not what is tested here, so the ids are sorted before they
            // are compared with the expected ones.
            std::sort(shown.begin(), shown.end());
            QVERIFY2(shown == learners, list);
        }
    }

    // A teacher records a project for their own learner only: another's is refused as a learner
    // the school does not hold is, and nothing is written.
    void projectWriteNarrowedForTeachers() {
        // The snapshot shows that the refused project left no row. The accepted one at the end
        // shows that the limit goes by learner and does not shut the teacher out.
        const QStringList before = tableRows(m_database->db(), QStringLiteral("cbc_projects"));
        const Reply refused =
            post("/api/projects", R"({"student_id":2,"subject":"Art","project_title":"Clay"})",
                 QStringLiteral("tkamau"), QStringLiteral("Teacher"));
        // A refused write gives 400 here, while reading the detail of a learner out of reach gives
        // 404. The sentence is the same in both.
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.body, QByteArray(R"({"message":"Learner not found.","ok":false})"));
        QCOMPARE(tableRows(m_database->db(), QStringLiteral("cbc_projects")), before);

        QCOMPARE(post("/api/projects", R"({"student_id":1,"subject":"Art","project_title":"Clay"})",
                      QStringLiteral("tkamau"), QStringLiteral("Teacher"))
                     .status,
                 200);
        QCOMPARE(
            queryRows(m_database->db(), QStringLiteral("SELECT student_id, project_title FROM cbc_projects")),
            QStringList{QStringLiteral("1|Clay")});
    }

    // A teacher's writes about a learner (projects, club enrolments, pocket money, sickbay visits,
    // discipline cases) reach only their own learners, as their reads do: another's is refused
    // exactly as a learner the school does not hold is, naming nobody, and nothing is written,
    // not even the club the enrolment would have made. Other staff reach every learner.
    void learnerWritesNarrowedForTeachers_data() {
        // Learner 2 is in Grade 3, outside the class of tkamau, and learner 1 is inside it. Most
        // refused rows have an accepted counterpart, so a route that refused everything would not
        // pass.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body"); // %K: the club Chess
        QTest::addColumn<bool>("refused");
        // Converts the plain literals to the exact types of the columns. QFETCH needs the fetched
        // type to be the declared one, so the conversion cannot be left to chance in each row.
        const auto row = [](const char *name, const char *user, const char *role, const char *path,
                            const char *body, bool refused) {
            QTest::newRow(name) << QString::fromLatin1(user) << QString::fromLatin1(role) << QByteArray(path)
                                << QByteArray(body) << refused;
        };
        row("project for another's learner", "tkamau", "Teacher", "/api/projects",
            R"({"student_id":2,"subject":"Art","project_title":"Clay"})", true);
        row("enrol another's learner", "tkamau", "Teacher", "/api/clubs/enroll",
            R"({"club_id":%K,"student_id":2})", true);
        // The name would make a new club before anyone is enrolled. The learner has to be checked
        // first, or the refusal would leave an empty club called Drama behind.
        row("new club for another's learner", "tkamau", "Teacher", "/api/clubs/enroll",
            R"({"new_club_name":"Drama","student_id":2})", true);
        row("deposit for another's learner", "tkamau", "Teacher", "/api/pocket-money/tx",
            R"({"student_id":2,"amount":50,"tx_type":"DEPOSIT"})", true);
        row("withdraw from another's learner", "tkamau", "Teacher", "/api/pocket-money/tx",
            R"({"student_id":2,"amount":5,"tx_type":"WITHDRAWAL"})", true);
        row("sickbay visit of another's learner", "tkamau", "Teacher", "/api/welfare/sickbay",
            R"({"student_id":2,"symptoms":"Cough"})", true);
        row("discipline case of another's learner", "tkamau", "Teacher", "/api/welfare/discipline",
            R"({"student_id":2,"description":"Late"})", true);
        // Learner 1 is reachable for tkamau, so the refusal comes from this teacher having no
        // staff row.
        row("teacher bound to nobody", "tnobody", "Teacher", "/api/pocket-money/tx",
            R"({"student_id":1,"amount":50,"tx_type":"DEPOSIT"})", true);
        // From here on the writes must go through, beginning with the teacher's own learner.
        row("enrol own learner", "tkamau", "Teacher", "/api/clubs/enroll", R"({"club_id":%K,"student_id":1})",
            false);
        row("new club for own learner", "tkamau", "Teacher", "/api/clubs/enroll",
            R"({"new_club_name":"Drama","student_id":1})", false);
        row("sickbay visit of own learner", "tkamau", "Teacher", "/api/welfare/sickbay",
            R"({"student_id":1,"symptoms":"Cough"})", false);
        // A wallet is the learner's, kept by any staff: a teacher's deposit for her own learner
        // goes in; the matron and the bursar reach every learner.
        row("deposit for own learner", "tkamau", "Teacher", "/api/pocket-money/tx",
            R"({"student_id":1,"amount":50,"tx_type":"DEPOSIT"})", false);
        // Learner 2 is refused to the teacher but not to the matron, so the limit applies to
        // teachers and not to staff in general.
        row("matron, any learner", "matron", "Boarding Matron", "/api/pocket-money/tx",
            R"({"student_id":2,"amount":50,"tx_type":"DEPOSIT"})", false);
        row("bursar, any learner", "bursar", "Bursar", "/api/pocket-money/tx",
            R"({"student_id":2,"amount":50,"tx_type":"DEPOSIT"})", false);
        row("principal, any learner", "pat", "Principal", "/api/clubs/enroll",
            R"({"club_id":%K,"student_id":2})", false);
    }

    void learnerWritesNarrowedForTeachers() {
        QFETCH(QString, user);
        QFETCH(QString, role);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, refused);
        // Made through the route before the snapshot is taken, so the club and its traces in the
        // audit log do not count as a change.
        const int chess = addClub(QStringLiteral("Chess"));
        QVERIFY(chess > 0);
        // Something to withdraw, so a withdrawal is refused for its learner and not its balance.
        QCOMPARE(post("/api/pocket-money/tx", R"({"tx_type":"DEPOSIT","student_id":2,"amount":100})",
                      QStringLiteral("bursar"), QStringLiteral("Bursar"))
                     .status,
                 200);
        // The id of the club is known just now, so the rows carry %K in its place. A body without
        // the mark is left as it is.
        body.replace("%K", QByteArray::number(chess));
        // The audit log is one of the tables, so a refused write may not leave an entry either.
        // Read as a whole, the rows also show an altered line and not just a new one.
        const auto everything = [this] {
            return tablesRows({QStringLiteral("cbc_projects"), QStringLiteral("cocurricular_clubs"),
                               QStringLiteral("club_memberships"), QStringLiteral("pocket_money_ledger"),
                               QStringLiteral("sickbay_visits"), QStringLiteral("discipline_records"),
                               QStringLiteral("audit_logs")});
        };
        const QStringList before = everything();
        const Reply reply = post(path, body, user, role);
        // For an accepted write it is enough that the status is 200 and that something in these
        // tables changed. What exactly is stored is checked by the tests of the single routes.
        if (!refused) {
            QVERIFY2(reply.status == 200, reply.body.constData());
            QVERIFY(everything() != before);
            return;
        }
        QCOMPARE(everything(), before);
        // The same write about a learner the school does not hold.
        const QByteArray nobody = QString::fromUtf8(body)
                                      .replace(QRegularExpression(QStringLiteral("\"student_id\":\\d+")),
                                               QStringLiteral("\"student_id\":999"))
                                      .toUtf8();
        // Repeats the request with just the learner's id changed to 999. The two answers are
        // compared below, so the expected sentence cannot drift apart for the two cases.
        const Reply unknown = post(path, nobody, user, role);
        // The request for the unknown learner must not write anything either, and the first
        // snapshot still serves to show it.
        QCOMPARE(everything(), before);
        QCOMPARE(reply.status, 400);
        QCOMPARE(reply.body, QByteArray(R"({"message":"Learner not found.","ok":false})"));
        QCOMPARE(reply.status, unknown.status);
        QCOMPARE(reply.body, unknown.body);
    }

    // A teacher's class binding that cannot be read is a fault the phone is told of, on every
    // route that asks it, never "not in a class you teach" or no permission; nothing is written.
    void teacherRoutesWithTheBindingUnread_data() {
        // One row for each route that asks which class the teacher has. An empty body stands for a
        // GET, so a post without content is sent as an empty object instead.
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body"); // empty: a GET
        QTest::addColumn<QString>("message"); // empty: the route's own sentence
        const QString unread = QStringLiteral("The school's records could not be read. Please try again.");
        QTest::newRow("learner list") << QByteArray("/api/students") << QByteArray() << unread;
        QTest::newRow("learner detail") << QByteArray("/api/student-detail?id=1") << QByteArray() << unread;
        QTest::newRow("mark") << QByteArray("/api/record-assessment")
                              << QByteArray(R"({"student_id":1,"subject":"Art","score":50})") << unread;
        QTest::newRow("project") << QByteArray("/api/projects")
                                 << QByteArray(R"({"student_id":1,"subject":"Art","project_title":"Clay"})")
                                 << unread;
        QTest::newRow("club") << QByteArray("/api/clubs/enroll")
                              << QByteArray(R"({"new_club_name":"Drama","student_id":1})") << unread;
        QTest::newRow("pocket money")
            << QByteArray("/api/pocket-money/tx")
            << QByteArray(R"({"student_id":1,"amount":50,"tx_type":"DEPOSIT"})") << unread;
        QTest::newRow("tier two") << QByteArray("/api/tier2") << QByteArray() << unread;
        QTest::newRow("punch") << QByteArray("/api/attendance-punch?code=ADM-1") << QByteArray("{}")
                               << unread;
        // The register answers with a sentence of its own. The column is left empty, and the test
        // then checks just that something is said and that it does not blame the teacher's class.
        QTest::newRow("register")
            << QByteArray("/api/mark-attendance")
            << QByteArray(R"({"date":"2026-03-04","records":[{"student_id":1,"status":"Present"}]})")
            << QString();
        // Pass 1, and case 1 in the next row, are seeded for learner 1, whom this teacher does
        // teach. With the binding readable they would be found, so the error cannot come from a
        // missing row.
        QTest::newRow("gate return") << QByteArray("/api/mark-gate-return?pass_id=1") << QByteArray("{}")
                                     << unread;
        QTest::newRow("discipline status") << QByteArray("/api/welfare/discipline-status")
                                           << QByteArray(R"({"case_id":1,"status":"Resolved"})") << unread;
        QTest::newRow("sickbay visit") << QByteArray("/api/welfare/sickbay")
                                       << QByteArray(R"({"student_id":1,"symptoms":"Cough"})") << unread;
        QTest::newRow("discipline case") << QByteArray("/api/welfare/discipline")
                                         << QByteArray(R"({"student_id":1,"description":"Late"})") << unread;
        QTest::newRow("welfare registers") << QByteArray("/api/welfare") << QByteArray() << unread;
    }

    void teacherRoutesWithTheBindingUnread() {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // Covers the marks, the co-curricular tables, the wallet, the attendance and the passes
        // and cases that these requests are about.
        const auto everything = [this] {
            return tablesRows({QStringLiteral("assessments"), QStringLiteral("cbc_projects"),
                               QStringLiteral("cocurricular_clubs"), QStringLiteral("club_memberships"),
                               QStringLiteral("pocket_money_ledger"), QStringLiteral("attendance"),
                               QStringLiteral("biometric_punch_logs"), QStringLiteral("gate_passes"),
                               QStringLiteral("discipline_records")});
        };
        // Goes before the snapshot, so the seeded rows belong to the state that must stay the
        // same.
        seedWelfareRows();
        const QStringList before = everything();
        // The teacher's lessons are the last part of the binding read.
        QVERIFY(exec(m_database->db(), QStringLiteral("ALTER TABLE timetable_entries RENAME TO away")));
        const Reply reply = body.isEmpty()
                                ? get(path, QStringLiteral("tkamau"), QStringLiteral("Teacher"))
                                : post(path, body, QStringLiteral("tkamau"), QStringLiteral("Teacher"));
        // Put back before the reply is judged, since a failed check leaves the test at once. The
        // snapshot at the end is then taken from a complete database.
        QVERIFY(exec(m_database->db(), QStringLiteral("ALTER TABLE away RENAME TO timetable_entries")));
        // A 500 tells the phone that the fault is the school's. With 403, 404 or an empty list the
        // teacher would believe that the learner is not theirs.
        QVERIFY2(reply.status == 500, reply.body.constData());
        // The default of true makes a reply without an "ok" member fail, since the missing member
        // would otherwise read as false and pass.
        QCOMPARE(reply.json().value(QStringLiteral("ok")).toBool(true), false);
        const QString said = reply.json().value(QStringLiteral("message")).toString();
        if (!message.isEmpty()) QCOMPARE(said, message);
        // Holds for the rows with a fixed sentence and for the register alike: there must be a
        // message, and it must not say that the learner is in no class the teacher has.
        QVERIFY2(!said.isEmpty() && !said.contains(QStringLiteral("class you teach")), qPrintable(said));
        QCOMPARE(everything(), before);
    }

    // A teacher reads the welfare registers of their own classes' learners only, and checks in
    // or resolves only their rows: a pass or a case of another class is refused and stays as it
    // was. A teacher bound to no staff row reads none of them; a principal reads all.
    void teacherReachesOnlyOwnWelfareRows_data() {
        // The column of admission numbers also decides whether the caller may act on the second
        // pass and case, which belong to ADM-3.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("seen"); // admission numbers in every learner register
        const QStringList both{QStringLiteral("ADM-1"), QStringLiteral("ADM-3")};
        QTest::newRow("principal") << QStringLiteral("pat") << QStringLiteral("Principal") << both;
        QTest::newRow("teacher") << QStringLiteral("tkamau") << QStringLiteral("Teacher")
                                 << QStringList{QStringLiteral("ADM-1")};
        QTest::newRow("teacher of no class")
            << QStringLiteral("tnobody") << QStringLiteral("Teacher") << QStringList();
    }
    // Reads the registers first and then tries to change rows of another class, so reading and
    // writing are held to the same limit for the same caller.
    void teacherReachesOnlyOwnWelfareRows() {
        QFETCH(QString, user);
        QFETCH(QString, role);
        QFETCH(QStringList, seen);
        seedWelfareRows();
        const Reply read = get("/api/welfare", user, role);
        QCOMPARE(read.status, 200);
        // Both lists carry the admission number of the learner in each row. The variable ends in
        // an underscore because "register" is a reserved word.
        for (const char *register_ : {"sickbay", "discipline"}) {
            QStringList numbers;
            for (const QJsonValue row : read.json().value(QLatin1String(register_)).toArray())
                numbers << row.toObject().value(QStringLiteral("admission_no")).toString();
            // The registers may come in an order of their own, and the expected numbers are listed
            // sorted.
            numbers.sort();
            QCOMPARE(numbers, seen);
        }
        // Learner 4 (ADM-3) is in Grade 7 West, outside the teacher's Grade 7 East.
        const QStringList before =
            tablesRows({QStringLiteral("gate_passes"), QStringLiteral("discipline_records")});
        // Pass 2 and case 2 were both seeded for learner 4, so one expectation serves the two
        // writes.
        const Reply returned = post("/api/mark-gate-return?pass_id=2", "{}", user, role);
        const Reply resolved =
            post("/api/welfare/discipline-status", R"({"case_id":2,"status":"Resolved"})", user, role);
        // Derived from the expected list and not given as a further column, so a row cannot claim
        // that a caller sees a learner but may not act, or the reverse.
        const bool reaches = seen.contains(QStringLiteral("ADM-3"));
        QCOMPARE(returned.json().value(QStringLiteral("ok")).toBool(), reaches);
        QCOMPARE(resolved.json().value(QStringLiteral("ok")).toBool(), reaches);
        if (!reaches) {
            // Read as a pass or a case that is not there: nothing of whose it is.
            QCOMPARE(returned.status, 200);
            // The refusal of a pass comes with status 200 and "ok" false, while a case gives 400.
            // The phone has to look at "ok" for the gate and may not go by the status.
            QCOMPARE(returned.json(), QJsonObject({{QStringLiteral("ok"), false},
                                                   {QStringLiteral("message"),
                                                    QStringLiteral("Gate pass #2 was not found.")}}));
            // Case 99 does not exist. Its answer must match the one for case 2 byte for byte, so a
            // teacher cannot find out that another class has a case of that number.
            const Reply unknown =
                post("/api/welfare/discipline-status", R"({"case_id":99,"status":"Resolved"})", user, role);
            QCOMPARE(resolved.status, 400);
            QCOMPARE(resolved.body, QByteArray(R"({"message":"Discipline case not found.","ok":false})"));
            QCOMPARE(resolved.body, unknown.body);
            QCOMPARE(tablesRows({QStringLiteral("gate_passes"), QStringLiteral("discipline_records")}),
                     before);
        }
    }

private:
    // A gate pass still out, an open discipline case and a sickbay visit for learner 1 (ADM-1,
    // Grade 7 East) and learner 4 (ADM-3, Grade 7 West), ids 1 and 2 in that order.
    void seedWelfareRows() {
        // A QSqlDatabase is a handle to the connection and copying it opens nothing new.
        QSqlDatabase sql = m_database->db();
        // The first number is the id of the row in all three tables and the second the learner.
        // Learner id 4 has the admission number ADM-3, so the two must not be taken for one
        // another.
        for (const auto &[id, learner, number] : {std::tuple{1, 1, "ADM-1"}, std::tuple{2, 4, "ADM-3"}}) {
            QVERIFY(exec(
                sql, QStringLiteral("INSERT INTO gate_passes (id, student_id, admission_no, student_name, "
                                    "grade_level, stream, pass_type, reason, authorized_by, "
                                    "departure_time, expected_return_time, status, created_at) VALUES "
                                    "(%1, %2, '%3', 'Learner %3', 'Grade 7', '', 'Day Pass', 'Clinic', "
                                    "'Head', '2026-03-04 09:00', '2026-03-04 16:00', 'ACTIVE', "
                                    "'2026-03-04T09:00:00')")
                         .arg(id)
                         .arg(learner)
                         .arg(QLatin1String(number))));
            QVERIFY(
                exec(sql, QStringLiteral("INSERT INTO discipline_records (id, student_id, incident_date, "
                                         "category, description) VALUES (%1, %2, '2026-03-04', 'Conduct', "
                                         "'Late')")
                              .arg(id)
                              .arg(learner)));
            QVERIFY(
                exec(sql, QStringLiteral("INSERT INTO sickbay_visits (id, student_id, visit_date, symptoms) "
                                         "VALUES (%1, %2, '2026-03-04', 'Cough')")
                              .arg(id)
                              .arg(learner)));
        }
    }

    // The rows of each table, one after another.
    QStringList tablesRows(const QStringList &tables) const {
        // The rows are joined into one list without a mark between the tables, so two snapshots
        // are comparable when they name the same tables in the same order.
        QStringList all;
        for (const QString &table : tables)
            all << tableRows(m_database->db(), table);
        return all;
    }

    // Makes the club through the route as a principal and gives its id, or 0 when the route
    // refuses. Callers check that the id is above 0 before using it. The request writes to the
    // tables, so it belongs before any snapshot.
    int addClub(const QString &name) {
        if (post("/api/clubs/enroll",
                 QJsonDocument(QJsonObject{{QStringLiteral("new_club_name"), name}})
                     .toJson(QJsonDocument::Compact),
                 QStringLiteral("pat"), QStringLiteral("Principal"))
                .status != 200)
            return 0;
        return scalar(m_database->db(),
                      QStringLiteral("SELECT id FROM cocurricular_clubs WHERE club_name = '%1'").arg(name))
            .toInt();
    }

    // Builds the school the tests count on. A failed check in here records the failure and returns
    // from this helper, leaving the rest of the school unseeded.
    void seedSchool() {
        DatabaseManager *db = DatabaseManager::instance();
        db->setSetting(QStringLiteral("school_name"), QStringLiteral("Hillside Academy"));
        // The current term is Term 2 while the seeded marks are filed under Term 1, so a mark sent
        // without a term does not fall on one of them.
        db->setSetting(QStringLiteral("current_term"), QStringLiteral("Term 2"));
        db->setSetting(QStringLiteral("academic_year"), QStringLiteral("2026"));
        db->setSetting(QStringLiteral("currency"), QStringLiteral("KES"));
        // The ids are checked because the tests write them out. In order they are 1 for ADM-1, 2
        // for ADM-2, 3 for ADM-10, 4 for ADM-3 and 5 for ADM-4. Adding a learner in the middle
        // would shift the later ones.
        QCOMPARE(addLearner(QStringLiteral("ADM-1"), QStringLiteral("Grade 7"), QStringLiteral("East"),
                            QStringLiteral("+254 712-345 678")),
                 1);
        QCOMPARE(addLearner(QStringLiteral("ADM-2"), QStringLiteral("Grade 3"), QString(),
                            QStringLiteral("0712345678")),
                 2);
        // Shares its first five characters with ADM-1 and is in the same class, but has another
        // guardian and the status Transferred. It catches matches made on part of an admission
        // number.
        QCOMPARE(addLearner(QStringLiteral("ADM-10"), QStringLiteral("Grade 7"), QStringLiteral("East"),
                            QStringLiteral("0799000111"), QStringLiteral("Transferred")),
                 3);
        QCOMPARE(addLearner(QStringLiteral("ADM-3"), QStringLiteral("Grade 7"), QStringLiteral("West"),
                            QStringLiteral("0799000222")),
                 4);
        // The short phone is made of the last five digits of the number of ADM-1's guardian. A
        // comparison by ending without a least length would make this learner a sibling.
        QCOMPARE(addLearner(QStringLiteral("ADM-4"), QStringLiteral("Grade 9"), QStringLiteral("West"),
                            QStringLiteral("45678")),
                 5);
        // Both teachers get the same class, one account with the role "Teacher" and the other with
        // "teacher", so a different result for the two comes from the spelling of the role. The
        // account tnobody has no staff row on purpose.
        for (const auto &[staffNo, name, username] :
             {std::tuple{"TSC-1", "Tom Kamau", "tkamau"}, std::tuple{"TSC-2", "Tess Lower", "tlower"}}) {
            const QString refusal =
                addPortalTeacher(QLatin1String(staffNo), QLatin1String(name), QLatin1String(username),
                                 QStringLiteral("Grade 7 (East)"));
            QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        }
        // One account for each kind of caller in the role table, apart from the parent and the
        // paired workstation, which are known by their token alone.
        for (const auto &[user, role] : {std::pair{"pat", "Principal"},
                                         {"lowpat", "principal"},
                                         {"dean", "Academic Dean"},
                                         {"bursar", "Bursar"},
                                         {"acc", "Accountant"},
                                         {"sec", "Secretary"},
                                         {"clerk", "Clerk"},
                                         {"tkamau", "Teacher"},
                                         {"tlower", "teacher"},
                                         {"tnobody", "Teacher"},
                                         {"matron", "Boarding Matron"},
                                         {"nurse", "School nurse"},
                                         {"store", "Storekeeper"},
                                         {"lib", "Librarian"}})
            addAccount(QLatin1String(user), QLatin1String(role));

        QSqlDatabase sql = m_database->db();
        // Five days for learner 1 in mixed spelling, one of them a status that none of the counts
        // knows. The excused day belongs to learner 2 and must not show in learner 1's count,
        // which is expected to be 0.
        for (const char *row : {"(1, '2026-02-26', 'Present', '')", "(1, '2026-02-27', 'late', 'bus')",
                                "(1, '2026-03-02', 'ABSENT', '')", "(1, '2026-03-03', 'Sick', 'flu')",
                                "(1, '2026-03-04', 'Present', '')", "(2, '2026-03-03', 'Excused', '')"})
            QVERIFY(exec(sql, QStringLiteral(
                                  "INSERT INTO attendance (student_id, att_date, status, remarks) VALUES ") +
                                  QLatin1String(row)));
        // The subjects the school teaches; the phone's marks and projects are filed under them.
        QVERIFY(holdSchoolSubjects(sql, {QStringLiteral("English"), QStringLiteral("Math"),
                                         QStringLiteral("Art"), QStringLiteral("Science")}));
        // The means follow from these: 60 and 80 give learner 1 a mean of 70. Learner 4 is left
        // without marks for studentDetailWithoutMarks. The marks are saved through the database
        // manager and not by SQL.
        for (const auto &[learner, subject, score] :
             {std::tuple{1, "Mathematics", 60.0}, {1, "English", 80.0}, {3, "Mathematics", 45.5}}) {
            AssessmentRecord mark;
            mark.student_id = learner;
            mark.grade_level = QStringLiteral("Grade 7");
            mark.curriculum_id = QStringLiteral("kenyan_cbc");
            mark.subject = QLatin1String(subject);
            mark.term = QStringLiteral("Term 1");
            mark.academic_year = QStringLiteral("2026");
            mark.exam_type = QStringLiteral("End-Term Assessment");
            mark.score = score;
            QString error;
            // Filed by a role that records marks.
            const ActingUserScope recorder(userOfRole(QStringLiteral("Principal")));
            QVERIFY2(db->saveAssessment(mark, &error), qPrintable(error));
        }
        // Saving the marks leaves entries in the audit log. They are cleared so that a test
        // reading ASSESSMENT_SAVED finds its own entry alone.
        exec(sql, QStringLiteral("DELETE FROM audit_logs"));
        // One payment each for ADM-1 and for ADM-10, whose number begins with the other's. In the
        // statement %1 stands twice, so learner 1 gets the receipt number RCT-1 and the learner id
        // 1 from the same argument.
        for (const auto &[learner, ref, amount] : {std::tuple{1, "REF-OWN", 1500.5}, {3, "REF-OTHER", 700.0}})
            QVERIFY(exec(sql, QStringLiteral(
                                  "INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, "
                                  "payment_method, reference_code, amount, term, academic_year, tx_date, "
                                  "recorded_by) VALUES ('RCT-%1', %1, 'PAYMENT', 'Tuition', 'Cash', '%2', "
                                  "%3, 'Term 1', '2026', '2026-02-01', 'bursar')")
                                  .arg(learner)
                                  .arg(QLatin1String(ref))
                                  .arg(amount)));
    }

    // QVERIFY2 returns from the function it stands in, so a failure here is recorded and the
    // calling seedSchool() goes on with the next account.
    void addAccount(const QString &username, const QString &role) {
        const QString error = addPortalAccount(m_database->db(), username, role);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Gives the id of the new learner, which seedSchool() checks. The status is Active unless
    // stated, and the same guardian text goes in for each learner, so the phone is what ties
    // siblings together.
    int addLearner(const QString &admissionNo, const QString &grade, const QString &stream,
                   const QString &phone, const QString &status = QStringLiteral("Active")) {
        return addPortalLearner(m_database->db(), admissionNo, grade, stream, phone,
                                QStringLiteral("Guardian"), status);
    }

    // Counts the statements run on the scratch database's connection while the counter is in
    // scope, so the one request is what is measured. A failed request gives -1, a number that no
    // real count can be.
    int statementsFor(const QString &user, const QString &role) {
        const SqliteStatementCounter counter(m_database->db());
        if (get("/api/students", user, role).status != 200) return -1;
        return counter.statements();
    }

    // Sends one request and waits for its reply. A null body means GET and any other means POST,
    // so an empty body can still be posted; the empty-body row of recordAssessmentRefusals needs
    // that.
    Reply exchange(const QByteArray &path, const QByteArray *body, const QString &user, const QString &role) {
        QNetworkRequest request(
            QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port) + QString::fromLatin1(path)));
        // The server issues a token for whatever user and role the test names, so no sign-in is
        // needed and roles can be tried that belong to no account.
        request.setRawHeader("Authorization", "Bearer " + m_server->issueSessionToken(user, role).toLatin1());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // The caller owns the reply that the network manager returns. Held in a unique_ptr, it is
        // freed on the early return as well.
        std::unique_ptr<QNetworkReply> reply(body ? m_network.post(request, *body) : m_network.get(request));
        // Attached after the request has been started. No signal is lost by that, since the reply
        // finishes later, while wait() runs the event loop.
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // Ends when the reply does; the bound only ends a test whose server never answers.
        if (!finished.wait(120000)) return {};
        // A reply with an error status still has its body, which is what the refusal tests
        // compare, so the reply's error code is not looked at.
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    }
    // The path goes into the address as given, so a query has to be percent-encoded by the caller.
    Reply get(const QByteArray &path, const QString &user, const QString &role) {
        return exchange(path, nullptr, user, role);
    }
    Reply post(const QByteArray &path, const QByteArray &body, const QString &user, const QString &role) {
        return exchange(path, &body, user, role);
    }

    // The one server of the program, not owned here. It keeps running while the database under it
    // is replaced between tests.
    SchoolLanServer *m_server = SchoolLanServer::instance();
    // Replaced before each test and empty after cleanup(), so it is valid just between the two.
    std::unique_ptr<ScratchDatabase> m_database;
    QNetworkAccessManager m_network;
    quint16 m_port = 0;
};

// Provides main() and runs the private slots as tests. The moc output is included below because
// the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(PortalLearnerRoutesTest)
#include "tst_portal_learner_routes.moc"
