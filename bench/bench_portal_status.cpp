// The portal's status feed on a generated school of a year (20,000 learners by default,
// QUELLORA_BENCH_PORTAL_LEARNERS otherwise; 120 staff, nine marks and three ledger rows a
// learner, a fortnight of register marks, 300 gate passes, 40 devices) whose ledger also holds
// four earlier years, as a school's file does, with the clock pinned.
//
// First the head's feed built alone, against an anchor doing the same work the plainest sound
// way: the reads the feed needs, written here by hand (never recorded from the program, so a read
// the program doubles or a walk of the ledger it adds shows), run raw on the same connection,
// every value made a Qt value, and the same bytes written from the feed's values by a plain
// string builder. Goal: within 1.25 times it, on the pairs of interleaved rounds.
//
// Then fifty phones asking at once, each with its own session and connection, against one phone
// alone, in turn, each right after a write to the file: the last of the fifty answered is held to
// two seconds.
//
// Then 50 phones, as a class of staff leaves the page open: in another process 50 clients,
// each with its own session token and a new connection per request, poll every five seconds
// from staggered starts for a minute. The same clients ask, half a poll later each time, a bare
// QTcpServer in a process of its own that answers a canned reply of the same bytes: what the
// loopback and the clients cost without any feed built. Prints the phones' p50 and p95 on both
// sides and their ratios. Meanwhile a 10 ms timer on the portal's thread (the desktop's) notes
// how late each of its ticks runs; goal: p99 within 1.5 times one feed build, since a request
// is handled in one go but the event loop runs the desktop's events between two requests. The
// build it is held against is timed in the same stretch, on the same thread, once a second: the
// machine's speed under the phones' load is then the same on both sides, where a build timed
// alone beforehand may have run on a quicker or slower patch of the host. Each tick is held
// against the builds timed within a second or two of it; the minute is cut into five windows,
// the p99 of those ratios taken in each, and the median of the five decides.

#include "bench/BenchSupport.h"
#include "bench/PlainHttp.h"
#include "bench/PortalSchool.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "core/util/Clock.h"
#include "services/portal/SchoolLanServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QProcess>
#include <QSocketNotifier>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

#include <unistd.h>

using namespace quellora;
using namespace quellora::bench;

namespace {

constexpr int kPhones = 50;

// The canned side in a process of its own, so its replies never wait behind a feed being built:
// serves the bytes of the file named, prints its port, and ends when its standard input closes.
int serveCanned(const QString &replyFile) {
    QFile file(replyFile);
    if (!file.open(QIODevice::ReadOnly)) return 1;
    const QByteArray reply = file.readAll();
    BareHttpServer server([&reply] { return reply; });
    if (!server.listen()) return 1;
    QTextStream(stdout) << server.port() << Qt::endl;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return QCoreApplication::exec();
}

// What a feed for the school's head shows, read the plainest sound way, written here by hand
// rather than recorded from the program, so that a read the program doubles or a walk it adds
// shows against it: the school's names, the learners counted by grade, gender and boarding, the
// staff, the ledger's bills, payments by method and month, the owing learners' balances as the
// file settles them, the loans, the register of today and the week, the marks by level and this
// year's counted marks by subject, the latest activity, the passes, the staff with today's punches
// and the week's, the roster and today's lessons, the learners, and the devices.
QStringList plainFeedStatements(const QDate &today, const QString &year) {
    const QString date = today.toString(Qt::ISODate);
    const QString next = today.addDays(1).toString(Qt::ISODate);
    QStringList statements = {
        QStringLiteral("SELECT key, value FROM school_settings WHERE key IN ('school_name', 'campus_name', "
                       "'academic_year')"),
        QStringLiteral("SELECT grade_level, gender, boarding_status, COUNT(*) FROM students WHERE status = "
                       "'Active' GROUP BY grade_level, gender, boarding_status"),
        QStringLiteral("SELECT COUNT(*) FROM staff WHERE status = 'Active'"),
        QStringLiteral("SELECT tx_type, SUM(amount) FROM fee_transactions WHERE tx_type IN ('INVOICE', "
                       "'CREDIT_NOTE') GROUP BY tx_type"),
        QStringLiteral("SELECT payment_method, SUM(amount) FROM fee_transactions WHERE tx_type = 'PAYMENT' "
                       "GROUP BY payment_method"),
        QStringLiteral(
            "SELECT substr(tx_date, 1, 7) AS ym, SUM(amount) FROM fee_transactions WHERE tx_type = "
            "'PAYMENT' GROUP BY ym ORDER BY ym DESC LIMIT 6"),
        QStringLiteral("SELECT TOTAL(balance_cents) FROM learner_balances WHERE balance_cents > 0"),
        QStringLiteral("SELECT COUNT(*) FROM book_loans WHERE status = 'Borrowed'"),
        QStringLiteral("SELECT rubric_level, COUNT(*) FROM assessments GROUP BY rubric_level"),
        QStringLiteral("SELECT subject, AVG(score), COUNT(*), MAX(curriculum_id) FROM assessments WHERE "
                       "academic_year = '%1' AND superseded = 0 GROUP BY subject")
            .arg(year),
        QStringLiteral("SELECT created_at, actor, action, details FROM audit_logs ORDER BY id DESC LIMIT 15"),
        QStringLiteral("SELECT COUNT(*) FROM gate_passes WHERE status = 'ACTIVE'"),
        QStringLiteral("SELECT * FROM gate_passes ORDER BY id DESC"),
        QStringLiteral("SELECT * FROM staff ORDER BY staff_no"),
        QStringLiteral(
            "SELECT d.*, s.full_name FROM teacher_duties d LEFT JOIN staff s ON s.id = d.teacher_id "
            "ORDER BY d.id"),
        QStringLiteral("SELECT t.*, s.full_name FROM timetable_entries t LEFT JOIN staff s ON s.id = "
                       "t.teacher_id WHERE t.day_of_week = '%1' ORDER BY t.teacher_id, t.slot_label")
            .arg(QLocale::c().dayName(today.dayOfWeek())),
        QStringLiteral(
            "SELECT mapped_person_id, device_user_id, MIN(punch_timestamp) FROM "
            "biometric_punch_logs WHERE mapped_person_type = 'STAFF' AND punch_timestamp >= '%1' AND "
            "punch_timestamp < '%2' GROUP BY mapped_person_id, device_user_id")
            .arg(date, next),
        QStringLiteral(
            "SELECT id, admission_no, full_name, grade_level, stream, status FROM students ORDER BY "
            "admission_no"),
        QStringLiteral("SELECT * FROM hardware_devices ORDER BY is_default DESC, category, name"),
    };
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    for (int day = 0; day < 5; ++day) {
        const QString on = monday.addDays(day).toString(Qt::ISODate);
        const QString after = monday.addDays(day + 1).toString(Qt::ISODate);
        statements << QStringLiteral("SELECT status, COUNT(*) FROM attendance WHERE att_date = '%1' GROUP BY "
                                     "status")
                          .arg(on)
                   << QStringLiteral(
                          "SELECT COUNT(DISTINCT CASE WHEN mapped_person_id > 0 THEN "
                          "CAST(mapped_person_id AS TEXT) ELSE NULLIF(device_user_id, '') END) FROM "
                          "biometric_punch_logs WHERE mapped_person_type = 'STAFF' AND "
                          "punch_timestamp >= '%1' AND punch_timestamp < '%2'")
                          .arg(on, after);
    }
    statements << QStringLiteral(
                      "SELECT status, COUNT(*) FROM attendance WHERE att_date = '%1' GROUP BY status")
                      .arg(date);
    return statements;
}

// Learners of the bench's school: QUELLORA_BENCH_PORTAL_LEARNERS when set, else 20,000.
int portalLearners() {
    bool ok = false;
    const int learners = qEnvironmentVariableIntValue("QUELLORA_BENCH_PORTAL_LEARNERS", &ok);
    return ok && learners > 0 ? learners : 20000;
}

// JSON text the plain way: a value at a time into one byte array, keys in the object's order.
void appendPlainJson(QByteArray &out, const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        out += '{';
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it != object.begin()) out += ',';
            appendPlainString(out, it.key());
            out += ':';
            appendPlainJson(out, it.value());
        }
        out += '}';
        break;
    }
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        out += '[';
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0) out += ',';
            appendPlainJson(out, array.at(i));
        }
        out += ']';
        break;
    }
    case QJsonValue::String:
        appendPlainString(out, value.toString());
        break;
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (number == std::trunc(number) && std::fabs(number) <= 9007199254740992.0)
            out += QByteArray::number(qint64(number));
        else
            out += QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
        break;
    }
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        break;
    default:
        out += "null";
    }
}

double percentile(std::vector<double> ms, double share) {
    if (ms.empty()) return 0.0;
    std::sort(ms.begin(), ms.end());
    const std::size_t rank = std::size_t(std::ceil(share * double(ms.size())));
    return ms[std::min(ms.size() - 1, rank == 0 ? 0 : rank - 1)];
}

// A figure and when it was taken, in seconds from the phones' start.
struct Timed {
    double at = 0.0;
    double ms = 0.0;
};

// The figures taken from `from` up to, not including, `to`.
std::vector<double> valuesOf(const std::vector<Timed> &timed, double from, double to) {
    std::vector<double> ms;
    for (const Timed &t : timed)
        if (t.at >= from && t.at < to) ms.push_back(t.ms);
    return ms;
}

// One feed build as the machine ran it around `at`: the median of the builds timed within 1.5 s
// either side (three or so, one a second), so that one build caught by the scheduler does not
// set it alone; 0 when none was.
double buildAround(const std::vector<Timed> &builds, double at) {
    return medianMs(valuesOf(builds, at - 1.5, at + 1.5));
}

std::vector<double> samplesOf(const QJsonArray &array) {
    std::vector<double> ms;
    for (const QJsonValue &value : array)
        ms.push_back(value.toDouble());
    return ms;
}

// Each phone asks the feed once, all at the same moment (portal_clients.py --at-once): the
// milliseconds each waited for its answer, none when any failed.
std::vector<double> askAtOnce(quint16 port, const QStringList &tokens) {
    QProcess phones;
    phones.start(QStringLiteral("python3"), {QStringLiteral(QUELLORA_BENCH_DIR "/portal_clients.py"),
                                             QString::number(port), QStringLiteral("--at-once")});
    if (!phones.waitForStarted(10000)) return {};
    phones.write(tokens.join(QLatin1Char('\n')).toLatin1());
    phones.closeWriteChannel();
    // The portal answers on this thread's event loop.
    QEventLoop loop;
    QObject::connect(&phones, &QProcess::finished, &loop, &QEventLoop::quit);
    if (phones.state() != QProcess::NotRunning) loop.exec();
    const QByteArray out = phones.readAllStandardOutput();
    const QJsonObject results = QJsonDocument::fromJson(out).object();
    if (results.value(QStringLiteral("failures")).toInt(-1) != 0) {
        qWarning("phones asking at once: %s %s", out.constData(), phones.readAllStandardError().constData());
        return {};
    }
    return samplesOf(results.value(QStringLiteral("portal")).toArray());
}

// One phone account for each client: most of them teachers, every tenth the principal's office.
QStringList phoneTokens() {
    QSqlQuery insert(DatabaseManager::instance()->database());
    insert.prepare(
        QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, password_hash, active, "
                       "created_at) VALUES (?, ?, ?, 'pbkdf2_v1', 'x', 1, '2026-01-01T08:00:00')"));
    QStringList tokens;
    for (int n = 0; n < kPhones; ++n) {
        const QString user = QStringLiteral("phone%1").arg(n);
        const QString role = n % 10 ? QStringLiteral("Teacher") : QStringLiteral("Principal");
        insert.addBindValue(user);
        insert.addBindValue(QStringLiteral("Phone %1").arg(n));
        insert.addBindValue(role);
        if (!insert.exec()) return {};
        tokens << SchoolLanServer::instance()->issueSessionToken(user, role);
    }
    return tokens;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    nameBenchApplication();
    if (argc == 3 && qstrcmp(argv[1], "--canned") == 0) return serveCanned(QString::fromLocal8Bit(argv[2]));
    Report report(QStringLiteral("portal_status"));
    const int seconds = intArgument(argc, argv, 1, 65);
    QTemporaryDir dir;
    DatabaseManager *dbm = DatabaseManager::instance();
    Clock::pin(QDateTime(kToday, kNow));
    // As a school of that size holds a year: nine marks and three ledger rows a learner, a
    // fortnight of register marks (the feed reads today's and the week's), on top of the earlier
    // years' ledger.
    Shape shape = kPortalSchool;
    shape.active = portalLearners();
    shape.marks = 9 * shape.active;
    shape.ledger = 3 * shape.active;
    shape.audit = shape.active;
    shape.schoolDays = 10;
    shape.name = QStringLiteral("%1-learner school").arg(QLocale(QLocale::English).toString(shape.active));
    {
        QElapsedTimer seeding;
        seeding.start();
        if (!dbm->openDatabase(dir.filePath(QStringLiteral("portal.sqlite3"))) || !seedPortalSchool(shape)) {
            report.note(QStringLiteral("cannot seed the portal school"));
            return 1;
        }
        report.note(QStringLiteral("%1 seeded in %2 s, its ledger with %3 earlier years")
                        .arg(shape.name)
                        .arg(seeding.elapsed() / 1000.0)
                        .arg(shape.earlierLedgerYears));
    }
    const QStringList tokens = phoneTokens();
    SchoolLanServer *portal = SchoolLanServer::instance();
    if (tokens.size() != kPhones || !portal->start(0)) {
        report.note(QStringLiteral("cannot start the portal"));
        return 1;
    }
    // The head's feed, which shows the school's money: its pending fees among them.
    dbm->setCurrentUser(benchPrincipal());
    const QString role = QStringLiteral("Principal");
    const Fetched<QByteArray> built = portal->buildStatusJson(0, role);
    if (!built.ok()) {
        report.note(QStringLiteral("the feed could not be built: %1").arg(built.why()));
        return 1;
    }
    const QByteArray feed = built.value();

    // The build against the same reads done the plainest sound way and its bytes written plainly.
    sqlite3 *handle = sqliteHandle(dbm->database());
    const QString year = dbm->getSetting(QStringLiteral("academic_year"), QString()).value();
    RawStatements plainReads(handle, plainFeedStatements(kToday, year));
    if (!plainReads.ok()) {
        report.note(QStringLiteral("cannot prepare the plain reads"));
        return 1;
    }
    const QJsonObject feedValues = QJsonDocument::fromJson(feed).object();
    if (!feedValues.value(QStringLiteral("metrics"))
             .toObject()
             .contains(QStringLiteral("outstanding_balance")) ||
        feedValues.value(QStringLiteral("students")).toArray().size() < shape.active) {
        report.note(QStringLiteral("the head's feed shows no pending fees or not every learner"));
        return 1;
    }
    QByteArray plain;
    int plainFailures = 0;
    const auto bareBuild = [&] {
        plainFailures += plainReads.run() < 0;
        plain.clear();
        appendPlainJson(plain, feedValues);
    };
    bareBuild();
    if (plain != feed) {
        report.note(QStringLiteral("the plain builder does not write the feed's bytes"));
        return 1;
    }
    const int buildRounds = intArgument(argc, argv, 2, 15);
    const Paired build =
        interleave(buildRounds, bareBuild, [&] { (void)portal->buildStatusJson(0, role).value(); });
    if (plainFailures > 0) {
        report.note(QStringLiteral("the plain reads failed %1 times").arg(plainFailures));
        return 1;
    }
    report.compare(
        QStringLiteral("feed build, %1").arg(shape.name),
        QStringLiteral("its %1 reads done plainly, the same bytes written plainly").arg(plainReads.size()),
        build, Goal::ratioAtMost(1.25).onPairs());

    // Fifty phones asking at once, against one phone alone, in turn: the last of the fifty to be
    // answered is what the slowest phone waits. Each asks after a write to the file, as a desk's
    // posting makes every phone's next poll read the school again.
    const int burstRounds = intArgument(argc, argv, 3, 5);
    Paired bursts;
    QSqlQuery touch(dbm->database());
    int touches = 0;
    const auto written = [&] {
        touch.prepare(
            QStringLiteral("INSERT INTO school_settings (key, value) VALUES ('bench_written', ?) ON "
                           "CONFLICT(key) DO UPDATE SET value = excluded.value"));
        touch.addBindValue(QString::number(++touches));
        return touch.exec();
    };
    for (int round = 0; round < burstRounds; ++round) {
        const std::vector<double> alone =
            written() ? askAtOnce(portal->port(), tokens.mid(0, 1)) : std::vector<double>();
        const std::vector<double> fifty =
            written() ? askAtOnce(portal->port(), tokens) : std::vector<double>();
        if (alone.size() != 1 || fifty.size() != std::size_t(kPhones)) {
            report.note(QStringLiteral("the phones asking at once failed"));
            return 1;
        }
        bursts.anchor.ms.push_back(alone.front());
        bursts.path.ms.push_back(*std::max_element(fifty.begin(), fifty.end()));
    }
    report.compare(QStringLiteral("last of 50 phones asking at once, %1").arg(shape.name),
                   QStringLiteral("one phone alone"), bursts, Goal::none());
    report.value(QStringLiteral("last of 50 phones asking at once, median"), bursts.path.median(),
                 QStringLiteral("ms"), 2000.0);

    QTemporaryDir cannedDir;
    QFile cannedReply(cannedDir.filePath(QStringLiteral("reply")));
    if (!cannedReply.open(QIODevice::WriteOnly) ||
        cannedReply.write(lanResponseBytes(200, "OK", kLanJsonType, feed)) < 0 || !cannedReply.flush())
        return 1;
    cannedReply.close();
    QProcess anchor;
    anchor.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--canned"), cannedReply.fileName()});
    if (!anchor.waitForStarted(10000) || !anchor.waitForReadyRead(10000)) {
        report.note(QStringLiteral("cannot start the canned server"));
        return 1;
    }
    const quint16 anchorPort = quint16(anchor.readLine().trimmed().toUInt());
    report.note(QStringLiteral("feed of %1 bytes; %2 phones polling every 5 s for %3 s")
                    .arg(feed.size())
                    .arg(kPhones)
                    .arg(seconds));

    // How late the desktop's own timer runs while the phones are served, tick by tick, and when.
    constexpr int kTickMs = 10;
    QElapsedTimer sinceStart;
    QElapsedTimer sinceTick;
    std::vector<Timed> lateness;
    // A tick held up by the bench's own feed build below says nothing of the portal: those ticks
    // are kept apart. With one build a second against a hundred ticks, they are exactly the one
    // tick in a hundred that a p99 stands on, so counted in they would decide it alone (a build
    // landing on a request's heels is late by two builds).
    std::vector<double> heldByBench;
    bool benchBuilt = false;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(kTickMs);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double late = std::max(0.0, double(sinceTick.nsecsElapsed()) / 1e6 - kTickMs);
        sinceTick.restart();
        if (std::exchange(benchBuilt, false))
            heldByBench.push_back(late);
        else
            lateness.push_back({sinceStart.elapsed() / 1000.0, late});
    });

    // One feed build a second on the same thread, timed, while the phones poll.
    std::vector<Timed> loadedBuilds;
    QTimer builder;
    builder.setInterval(1000);
    QObject::connect(&builder, &QTimer::timeout, [&] {
        QElapsedTimer timing;
        timing.start();
        (void)portal->buildStatusJson(0, role).value();
        loadedBuilds.push_back({sinceStart.elapsed() / 1000.0, double(timing.nsecsElapsed()) / 1e6});
        benchBuilt = true;
    });

    QProcess phones;
    phones.setProcessChannelMode(QProcess::SeparateChannels);
    phones.start(QStringLiteral("python3"),
                 {QStringLiteral(QUELLORA_BENCH_DIR "/portal_clients.py"), QString::number(portal->port()),
                  QString::number(anchorPort), QString::number(seconds), QStringLiteral("5")});
    if (!phones.waitForStarted(10000)) {
        report.note(QStringLiteral("cannot start python3 for the phones"));
        return 1;
    }
    phones.write(tokens.join(QLatin1Char('\n')).toLatin1());
    phones.closeWriteChannel();
    sinceStart.start();
    sinceTick.start();
    ticker.start();
    builder.start();
    QObject::connect(&phones, &QProcess::finished, &app, &QCoreApplication::quit);
    app.exec();
    ticker.stop();
    builder.stop();
    const double ranSeconds = sinceStart.elapsed() / 1000.0;

    const QJsonObject results = QJsonDocument::fromJson(phones.readAllStandardOutput()).object();
    const int failures = results.value(QStringLiteral("failures")).toInt(-1);
    Paired paired;
    paired.path.ms = samplesOf(results.value(QStringLiteral("portal")).toArray());
    paired.anchor.ms = samplesOf(results.value(QStringLiteral("anchor")).toArray());
    if (paired.path.ms.empty() || paired.anchor.ms.empty() || failures != 0 || loadedBuilds.empty()) {
        report.note(QStringLiteral("the phones failed (%1 failures): %2")
                        .arg(failures)
                        .arg(QString::fromLocal8Bit(phones.readAllStandardError())));
        return 1;
    }
    const auto line = [](const char *side, const std::vector<double> &ms) {
        return QStringLiteral("%1: %2 requests, p50 %3 ms, p95 %4 ms, max %5 ms")
            .arg(QLatin1String(side))
            .arg(ms.size())
            .arg(percentile(ms, 0.50), 0, 'f', 2)
            .arg(percentile(ms, 0.95), 0, 'f', 2)
            .arg(*std::max_element(ms.begin(), ms.end()), 0, 'f', 2);
    };
    report.note(line("portal /api/status", paired.path.ms));
    report.note(line("canned reply, own process", paired.anchor.ms));
    const double portalP95 = percentile(paired.path.ms, 0.95);
    const double anchorP95 = percentile(paired.anchor.ms, 0.95);
    report.note(
        QStringLiteral("phones: p50 %1 ms against %2 ms (ratio %3), p95 %4 ms against %5 ms (ratio %6)")
            .arg(percentile(paired.path.ms, 0.50), 0, 'f', 2)
            .arg(percentile(paired.anchor.ms, 0.50), 0, 'f', 2)
            .arg(paired.ratio(), 0, 'f', 2)
            .arg(portalP95, 0, 'f', 2)
            .arg(anchorP95, 0, 'f', 2)
            .arg(anchorP95 > 0.0 ? portalP95 / anchorP95 : 0.0, 0, 'f', 2));
    report.compare(QStringLiteral("status feed, 50 phones"), QStringLiteral("canned reply, own process"),
                   paired, Goal::none());
    report.value(QStringLiteral("status feed p95, 50 phones"), portalP95, QStringLiteral("ms"), 0.0);
    report.value(QStringLiteral("canned reply p95, 50 phones"), anchorP95, QStringLiteral("ms"), 0.0);
    const std::vector<double> ticks = valuesOf(lateness, 0.0, ranSeconds + 1.0);
    const std::vector<double> builds = valuesOf(loadedBuilds, 0.0, ranSeconds + 1.0);
    report.note(QStringLiteral("feed builds meanwhile: %1, min %2 ms, median %3 ms, p90 %4 ms; alone before: "
                               "min %5 ms, median %6 ms")
                    .arg(builds.size())
                    .arg(*std::min_element(builds.begin(), builds.end()), 0, 'f', 2)
                    .arg(percentile(builds, 0.50), 0, 'f', 2)
                    .arg(percentile(builds, 0.90), 0, 'f', 2)
                    .arg(build.path.min(), 0, 'f', 2)
                    .arg(build.path.median(), 0, 'f', 2));
    report.note(
        QStringLiteral("desk: %1 ticks of the 10 ms timer late by p50 %2 ms, p99 %3 ms, max %4 ms; %5 "
                       "ticks held by the bench's own builds kept apart (p50 %6 ms, max %7 ms)")
            .arg(ticks.size())
            .arg(percentile(ticks, 0.50), 0, 'f', 2)
            .arg(percentile(ticks, 0.99), 0, 'f', 2)
            .arg(percentile(ticks, 1.0), 0, 'f', 2)
            .arg(heldByBench.size())
            .arg(percentile(heldByBench, 0.50), 0, 'f', 2)
            .arg(percentile(heldByBench, 1.0), 0, 'f', 2));

    // Each tick's lateness is held against the feed build as the machine ran it at that moment
    // (the builds timed within a second or two of the tick), and the p99 is taken of those
    // ratios, window by window; the median of the windows' p99s decides. The machine's pace moves
    // in spells of seconds: within one quiet run the builds swung from 23 to 35 ms, and a p99 of
    // milliseconds set against the window's median build missed at 1.51 where the same bench
    // alone read 1.15, its hundredth-worst ticks falling in the slow spells and the divisor in
    // the quick ones. A p99 of one run also stands on its hundredth-worst tick, which one burst of
    // another process's work can supply; a burst lands in one window or two, while the phones'
    // load, and a desk the portal holds up, is the same in every window, so a slower portal lifts
    // the median where a busy host lifts only its own window. Not the minimum of the windows: that
    // would also pass a portal that stalls the desk now and then, every twenty seconds say, in all
    // but one window.
    constexpr int kWindows = 5;
    const double windowSeconds = ranSeconds / kWindows;
    std::vector<double> windowRatios;
    for (int w = 0; w < kWindows; ++w) {
        const double from = w * windowSeconds;
        const double to = w + 1 == kWindows ? ranSeconds + 1.0 : from + windowSeconds;
        std::vector<double> inTicks;
        std::vector<double> inBuildsOfTicks;
        for (const Timed &tick : lateness) {
            if (tick.at < from || tick.at >= to) continue;
            const double around = buildAround(loadedBuilds, tick.at);
            if (around <= 0.0) continue;
            inTicks.push_back(tick.ms);
            inBuildsOfTicks.push_back(tick.ms / around);
        }
        const std::vector<double> inBuilds = valuesOf(loadedBuilds, from, to);
        if (inTicks.empty() || inBuilds.empty()) continue;
        windowRatios.push_back(percentile(inBuildsOfTicks, 0.99));
        report.note(QStringLiteral("window %1 (from %2 s): %3 ticks late by p99 %4 ms; %5 builds, median "
                                   "%6 ms, from %7 to %8 ms; p99 %9 builds, each tick against the builds "
                                   "around it")
                        .arg(w + 1)
                        .arg(from, 0, 'f', 0)
                        .arg(inTicks.size())
                        .arg(percentile(inTicks, 0.99), 0, 'f', 2)
                        .arg(inBuilds.size())
                        .arg(percentile(inBuilds, 0.50), 0, 'f', 2)
                        .arg(*std::min_element(inBuilds.begin(), inBuilds.end()), 0, 'f', 2)
                        .arg(*std::max_element(inBuilds.begin(), inBuilds.end()), 0, 'f', 2)
                        .arg(windowRatios.back(), 0, 'f', 2));
    }
    report.value(QStringLiteral("10 ms timer lateness p50, 50 phones"), percentile(ticks, 0.50),
                 QStringLiteral("ms"), 0.0);
    report.value(QStringLiteral("10 ms timer lateness p99, 50 phones, whole run"), percentile(ticks, 0.99),
                 QStringLiteral("ms"), 0.0);
    report.value(QStringLiteral("10 ms timer lateness p99 in feed builds timed meanwhile, 50 phones, "
                                "median of %1 windows")
                     .arg(windowRatios.size()),
                 windowRatios.empty() ? 1e9 : medianMs(windowRatios), QStringLiteral("builds"), 1.5);
    report.value(QStringLiteral("10 ms timer lateness max, 50 phones"), percentile(ticks, 1.0),
                 QStringLiteral("ms"), 0.0);
    anchor.closeWriteChannel();
    if (!anchor.waitForFinished(5000)) anchor.kill();
    dbm->closeDatabase();
    return report.exitCode();
}
