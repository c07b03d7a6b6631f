// The portal's learner list (/api/students) asked over loopback HTTP, as a phone asks it, on a
// one-year school of 2,000 learners (120 staff, 60,000 marks, 380,000 register marks, 20,000
// ledger rows) and on one of 500. The principal's list is timed against the reads it makes
// run bare through SQLite on the same connection, sample by sample; a parent's list against
// the principal's, and the principal's against the whole request done the plain way: the same
// rows read bare, written out as JSON a value at a time and answered by a bare QTcpServer.
// Every learner of the benchmark school shares one guardian phone, so the parent's list is the
// whole school: the case where reading the parent's own learner once per listed learner cost the
// most. Goals: the principal's list within twice its reads run bare (the same reads, in the same
// run, side by side: a bound in milliseconds never held on this machine whatever the program did,
// as its reads alone take most of it) and within 1.3 times, and 20 ms, of the plain request; the
// parent's within 1.2 times the principal's; the 2,000-learner list within 5 times the
// 500-learner one (four times the learners: roughly linear). The ratios are the median of the
// ratios of samples taken side by side: the machine's pace moves in spells of seconds, and a
// spell that covered the larger school's visit once stretched its median by half (5.51 of
// medians, 3.86 of minimums, one quiet run).

#include "bench/BenchSupport.h"
#include "bench/DashboardSchool.h"
#include "bench/PlainHttp.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "core/util/Clock.h"
#include "services/portal/SchoolLanServer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <array>

using namespace quellora;
using namespace quellora::bench;

namespace {

const Shape k500{QStringLiteral("500-learner school"), 500, 0, 30, 6, 10, 15000, 190, 5000, 10, 2000};
const Shape k2000{QStringLiteral("2,000-learner school"), 2000, 0, 120, 15, 40, 60000, 190, 20000, 50, 5000};

struct School {
    Shape shape;
    QString path;
    Paired principal;
    // The principal's list against the same rows read bare, written out plainly and answered by a
    // bare QTcpServer: the whole request done the plain way.
    Paired whole;
    // The parent's list against the principal's, each sample of the one next to one of the other.
    Paired parent;
};

// One whole request on a fresh connection, answered by the server on this thread; the reply's
// size, 0 when none came.
qsizetype askStudents(quint16 port, const QString &token) {
    QTcpSocket socket;
    QByteArray reply;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::connected, &socket, [&] {
        socket.write("GET /api/students HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                     token.toLatin1() + "\r\n\r\n");
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { reply += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    socket.connectToHost(QHostAddress::LocalHost, port);
    loop.exec();
    return reply.startsWith("HTTP/1.1 200") ? reply.size() : 0;
}

// The list's reads as the route makes them: the register with balances, each learner's sum and
// number of marks (each sitting's newest once), the newest 90 register marks and today's of every listed
// learner, subjects and grades.
class BareList {
public:
    explicit BareList(sqlite3 *db)
        : m_learners(
              db, QStringLiteral("SELECT s.*, COALESCE((SELECT SUM(CAST(ROUND(f.amount * 100) AS INTEGER) * "
                                 "CASE WHEN f.tx_type = 'INVOICE' THEN 1 ELSE -1 END) FROM fee_transactions "
                                 "f WHERE f.student_id = s.id), 0) AS balance_cents FROM students s ORDER BY "
                                 "s.admission_no ASC")),
          // Each sitting's newest mark once, as the list reads it: the marks its writers left counted.
          m_marks(db, QStringLiteral("SELECT a.student_id, SUM(a.score), COUNT(*) FROM assessments a JOIN "
                                     "students s ON s.id = a.student_id WHERE 1=1 AND a.superseded = 0 GROUP "
                                     "BY a.student_id")),
          m_attendance(
              db,
              QStringLiteral(
                  "SELECT l.value, (SELECT COALESCE(SUM(CASE n.status WHEN 'Present' THEN 4294967297 WHEN "
                  "'Late' THEN 4294967297 WHEN 'Absent' THEN 4294967296 WHEN 'Excused' THEN 4294967296 "
                  "ELSE 4294967296 + (quellora_fold(n.status) IN ('present', 'late')) END), 0) FROM "
                  "(SELECT a.status FROM attendance a WHERE a.student_id = l.value ORDER BY a.att_date "
                  "DESC LIMIT 90) n), (SELECT t.status FROM attendance t WHERE t.student_id = l.value AND "
                  "t.att_date >= ?1 AND t.att_date <= ?1) FROM json_each(?2) l")),
          m_subjects(
              db, QStringLiteral(
                      "SELECT name FROM school_subjects WHERE status = 'Active' ORDER BY sort_order, name")),
          m_grades(db, QStringLiteral(
                           "SELECT DISTINCT grade_level FROM classes_and_streams ORDER BY grade_level")) {}

    bool ok() const {
        return m_learners.ok() && m_marks.ok() && m_attendance.ok() && m_subjects.ok() && m_grades.ok();
    }

    // Failed statements.
    int run() {
        m_failures = 0;
        read(nullptr);
        return m_failures;
    }

    // The same reads, every row written out as a JSON object of its columns the plain way, under
    // an HTTP head: the whole reply a bare server would send. Failed statements add to failures().
    QByteArray reply() {
        QByteArray body;
        body.reserve(2 * 1024 * 1024);
        body += R"({"ok":true,)";
        read(&body);
        body += '}';
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    int failures() const { return m_failures; }

private:
    // Each row's columns, or only their text when there is nowhere to write them.
    static void readRow(sqlite3_stmt *row, QByteArray *out) {
        const int columns = sqlite3_column_count(row);
        if (!out) {
            for (int column = 0; column < columns; ++column)
                sqlite3_column_text(row, column);
            return;
        }
        *out += '{';
        for (int column = 0; column < columns; ++column) {
            if (column > 0) *out += ',';
            const char *name = sqlite3_column_name(row, column);
            appendPlainUtf8(*out, name, qsizetype(qstrlen(name)));
            *out += ':';
            switch (sqlite3_column_type(row, column)) {
            case SQLITE_INTEGER:
                *out += QByteArray::number(sqlite3_column_int64(row, column));
                break;
            case SQLITE_FLOAT:
                *out += QByteArray::number(sqlite3_column_double(row, column), 'g', 17);
                break;
            case SQLITE_TEXT:
                appendPlainUtf8(*out, reinterpret_cast<const char *>(sqlite3_column_text(row, column)),
                                sqlite3_column_bytes(row, column));
                break;
            default:
                *out += "null";
            }
        }
        *out += '}';
    }

    void readRows(const char *name, RawStatement &statement, QByteArray *out) {
        if (!out) {
            m_failures += statement.run(RawValues::QtValues) < 0;
            return;
        }
        if (out) *out += QByteArray(",\"") + name + "\":[";
        bool first = true;
        const int rows = statement.each([&](sqlite3_stmt *row) {
            if (out && !first) *out += ',';
            first = false;
            readRow(row, out);
        });
        if (out) *out += ']';
        m_failures += rows < 0;
    }

    void read(QByteArray *out) {
        QStringList ids;
        if (out) *out += R"("students":[)";
        bool first = true;
        const int learners = m_learners.each([&](sqlite3_stmt *row) {
            if (out && !first) *out += ',';
            first = false;
            readRow(row, out);
            ids << QString::number(sqlite3_column_int(row, 0));
        });
        if (out) *out += ']';
        m_failures += learners < 0;
        m_attendance.bind(1, kToday.toString(Qt::ISODate))
            .bind(2, QString(QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']')));
        readRows("marks", m_marks, out);
        readRows("attendance", m_attendance, out);
        readRows("subjects", m_subjects, out);
        readRows("grades", m_grades, out);
    }

    RawStatement m_learners, m_marks, m_attendance, m_subjects, m_grades;
    int m_failures = 0;
};

bool addAccounts() {
    QSqlQuery insert(DatabaseManager::instance()->database());
    return insert.exec(
        QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, password_hash, "
                       "active, created_at) VALUES ('principal', 'Bench Principal', 'Principal', "
                       "'pbkdf2_v1', 'unused', 1, '2026-01-01T00:00:00')"));
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    nameBenchApplication();
    Report report(QStringLiteral("portal_students"));
    QTemporaryDir dir;
    DatabaseManager *dbm = DatabaseManager::instance();
    dbm->setCurrentUser(benchPrincipal());
    SchoolLanServer *server = SchoolLanServer::instance();
    if (!server->start(0)) {
        report.note(QStringLiteral("the portal does not listen"));
        return 1;
    }

    std::array<School, 2> schools = {
        School{k500, dir.filePath(QStringLiteral("small.sqlite3")), {}, {}, {}},
        School{k2000, dir.filePath(QStringLiteral("large.sqlite3")), {}, {}, {}}};
    if (!fillSchoolFiles(report, schools,
                         [](const Shape &shape) { return seedSchool(shape) && addAccounts(); }))
        return 1;

    Clock::pin(QDateTime(kToday, kNow));
    int failures = 0;
    const int rounds = intArgument(argc, argv, 1, 5);
    for (int round = 0; round < rounds; ++round) {
        for (int visit = 0; visit < 2; ++visit) {
            School &school = schools.at(std::size_t((round + visit) % 2));
            if (!dbm->openDatabase(school.path)) return 1;
            BareList bare(sqliteHandle(dbm->database()));
            if (!bare.ok()) {
                report.note(QStringLiteral("cannot prepare the bare statements"));
                return 1;
            }
            BareHttpServer bareServer([&bare] { return bare.reply(); });
            if (!bareServer.listen()) {
                report.note(QStringLiteral("the bare server does not listen"));
                return 1;
            }
            // Sessions end when the school file changes: each visit signs in afresh.
            const QString principal =
                server->issueSessionToken(QStringLiteral("principal"), QStringLiteral("Principal"));
            const QString parent =
                server->issueSessionToken(QStringLiteral("ADM-00001"), QStringLiteral("Parent:1"));
            // A file just opened starts cold; every side is timed warm.
            failures += bare.run();
            failures += askStudents(server->port(), principal) == 0;
            askStudents(server->port(), parent);
            failures += askStudents(bareServer.port(), principal) == 0;
            const auto askPrincipal = [&] { failures += askStudents(server->port(), principal) == 0; };
            for (int sample = 0; sample < 3; ++sample) {
                sampleInTurn(
                    round + sample, school.principal, [&] { failures += bare.run(); }, askPrincipal);
                sampleInTurn(round + sample, school.parent, askPrincipal,
                             [&] { failures += askStudents(server->port(), parent) == 0; });
                sampleInTurn(
                    round + sample, school.whole,
                    [&] { failures += askStudents(bareServer.port(), principal) == 0; }, askPrincipal);
            }
            failures += bare.failures();
            dbm->closeDatabase();
        }
    }
    Clock::unpin();

    const School &small = schools.front();
    const School &large = schools.back();
    const QString measure = QStringLiteral("/api/students for a principal, %1");
    const QString bareName = QStringLiteral("its reads run bare");
    report.compare(measure.arg(small.shape.name), bareName, small.principal, Goal::none());
    report.compare(measure.arg(large.shape.name), bareName, large.principal,
                   Goal::ratioAtMost(2.0).onPairs());
    const QString wholeName =
        QStringLiteral("the same rows read bare, written plainly, from a bare QTcpServer");
    report.compare(measure.arg(small.shape.name) + QStringLiteral(", whole request"), wholeName, small.whole,
                   Goal::none());
    // The list is held to its own rows read and written the plain way, where the 150 ms bound
    // alone let a list twice as slow through. It read 1.02 to 1.05 of paired samples at load 15
    // to 18, a few milliseconds beyond the bare side; a fixed cost added to every request is held
    // in milliseconds too, since a busy spell that doubles both sides halves what it adds to the
    // ratio (30 ms more read 1.23 with the bare side at 118 ms).
    report.compare(measure.arg(large.shape.name) + QStringLiteral(", whole request"), wholeName, large.whole,
                   Goal::ratioAtMost(1.3).andExtraAtMostMs(20.0).onPairs());
    // Taken in turn with a principal's list of their own, sample by sample: the principal's
    // samples above follow the bare reads, which leave the same pages warm, and a parent's list
    // compared with them measured its place in the order (1.3 of minimums one quiet run, 1.0 of
    // medians the same run).
    report.compare(QStringLiteral("/api/students for a parent, %1").arg(large.shape.name),
                   QStringLiteral("the principal's list"), large.parent, Goal::ratioAtMost(1.2).onPairs());
    report.compare(measure.arg(large.shape.name + QStringLiteral(" against 500")),
                   measure.arg(small.shape.name), Paired{small.principal.path, large.principal.path},
                   Goal::ratioAtMost(5.0).onPairs());
    if (failures > 0) {
        report.note(QStringLiteral("%1 requests or bare reads failed").arg(failures));
        return 1;
    }
    return report.exitCode();
}
