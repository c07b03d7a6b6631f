// The desk's window while the phones are at their busiest, at 20,000 learners: ten phones polling
// the status feed, fifty wrong sign-ins from ten addresses arriving at once (each a password
// derivation against an account the school holds), and a phone's sync of a 12,000-punch terminal
// log, all under way together; a moment after the flood a teacher signs in with her own password.
// The phones are played from a thread of their own, on loopback, a connection per request as the
// page's fetch makes them; the terminal is a fake one on loopback serving its log in chunks. A 5 ms
// timer on the bench's thread (the desk's: the portal reads and writes its connections there)
// notes its longest wait from the first request sent to the last answer. A first round, not
// counted, reads the file in as a desk that has been running has it.
//
// Goals: the window's longest wait under 250 ms (absolute, since no bare program does the portal's
// work); the teacher's sign-in within four times the same sign-in with the portal idle, taken in
// turn after each round (the median of the paired ratios), and every one answered within a second. Then
// another connection holds the write lock for 3 s (a period closing at a large school) while a phone punches
// and logs a sickbay visit and another polls: the window's longest wait stays under 250 ms there too. A round
// in which a wrong sign-in was not refused, the sync did not take the whole log or a poll went unanswered
// times nothing worth showing: the bench then fails.

#include "bench/BenchSupport.h"
#include "bench/DashboardSchool.h"
#include "core/database/DatabaseManager.h"
#include "core/security/PasswordHash.h"
#include "core/util/Clock.h"
#include "services/portal/SchoolLanServer.h"
#include "tests/devices/FakeTerminal.h"
#include "tests/support/RawSignIn.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

using namespace quellora;
using namespace quellora::bench;
using quellora::test::rawSignInRequest;

namespace {

constexpr int kLearners = 20000;
constexpr int kPunches = 12000;
constexpr int kPollers = 10;
constexpr int kFloodAddresses = 10;
constexpr int kTriesPerAddress = 5;
constexpr int kFirstUserNumber = 5000;
const QString kRightPassword = QStringLiteral("Chalk-and-Board-26");

const Shape kWideSchool{
    QStringLiteral("20,000-learner school"), kLearners, 0, 120, 15, 40, 180000, 10, 60000, 50, 20000};

quint32 packed(const QDate &date, int seconds) {
    return quint32(((date.year() - 2000) * 12 + (date.month() - 1)) * 31 + (date.day() - 1)) * 86400u +
           quint32(seconds);
}

// The first 12,000 learners' fingers on the day, between 06:00 and 09:20.
QByteArray terminalLog(const QDate &day) {
    QByteArray data;
    data.reserve(kPunches * 40);
    for (int i = 0; i < kPunches; ++i) {
        QByteArray record(40, '\0');
        const QByteArray id = QByteArray::number(kFirstUserNumber + i);
        record.replace(2, id.size(), id);
        record[26] = 1;
        qToLittleEndian(packed(day, 6 * 3600 + i), record.data() + 27);
        data += record;
    }
    return data;
}

// The terminal serves the log of the day the round names, so that every round's punches are new.
quellora::test::TerminalScript chunkedTerminal(std::shared_ptr<std::atomic<int>> round) {
    using namespace quellora::test;
    return [round](const TerminalRequest &r) -> QList<QByteArray> {
        if (r.command != 13) return {reply(2000, 77, r)};
        const QByteArray data = terminalLog(kToday.addDays(-1 - round->load()));
        QByteArray size(4, '\0');
        qToLittleEndian(quint32(data.size()), size.data());
        QByteArray all = reply(1500, 77, r, size);
        for (qsizetype at = 0; at < data.size(); at += 16 * 1024)
            all += reply(1501, 77, r, data.mid(at, 16 * 1024));
        return {all + reply(2000, 77, r)};
    };
}

bool seedAccountsAndTerminal(quint16 terminalPort) {
    QSqlDatabase db = DatabaseManager::instance()->database();
    QSqlQuery query(db);
    // The school's real cost of a password: every wrong sign-in derives it once.
    const QString wrongTarget =
        formatPasswordHash(QStringLiteral("Someone-Else-26"), QByteArray(), kPasswordHashIterations);
    const QString teacher = formatPasswordHash(kRightPassword, QByteArray(), kPasswordHashIterations);
    const auto account = [&](const QString &name, const QString &role, const QString &hash) {
        query.prepare(
            QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, "
                           "password_hash, active, created_at) VALUES (?, ?, ?, 'pbkdf2_v1', ?, 1, "
                           "'2026-01-01T08:00:00') ON CONFLICT(username) DO UPDATE SET role = excluded.role, "
                           "password_hash = excluded.password_hash, active = 1"));
        query.addBindValue(name);
        query.addBindValue(QString(name + QStringLiteral(" Full")));
        query.addBindValue(role);
        query.addBindValue(hash);
        return query.exec();
    };
    if (!account(QStringLiteral("head"), QStringLiteral("Principal"), wrongTarget) ||
        !account(QStringLiteral("wanjiru"), QStringLiteral("Teacher"), teacher))
        return false;
    // An account for every wrong try of a round: none reaches its own lock, so each is derived.
    for (int n = 1; n <= kFloodAddresses * kTriesPerAddress; ++n)
        if (!account(QStringLiteral("staff%1").arg(n, 2, 10, QLatin1Char('0')), QStringLiteral("Teacher"),
                     wrongTarget))
            return false;
    return run(query,
               QStringLiteral("INSERT INTO biometric_enrollments (person_type, person_id, person_code, "
                              "person_name, device_user_id, card_uid, finger_index, template_hash, "
                              "enrolled_at) SELECT 'STUDENT', id, admission_no, full_name, "
                              "CAST(%1 + id - 1 AS TEXT), 'CARD-' || id, 6, 'T', '2026-01-01' FROM "
                              "students WHERE id <= %2")
                   .arg(kFirstUserNumber)
                   .arg(kPunches)) &&
           DatabaseManager::instance()->setSetting(QStringLiteral("biometric_terminal_host"),
                                                   QStringLiteral("127.0.0.1")) &&
           DatabaseManager::instance()->setSetting(QStringLiteral("biometric_terminal_port"),
                                                   QString::number(terminalPort));
}

QByteArray statusPoll(const QString &token) {
    return "GET /api/status HTTP/1.1\r\nHost: school\r\nAuthorization: Bearer " + token.toLatin1() +
           "\r\n\r\n";
}

QByteArray syncPress(const QString &token, int round) {
    const QByteArray body = "{}";
    return "POST /api/sync-zkteco HTTP/1.1\r\nHost: school\r\nContent-Type: "
           "application/json\r\nAuthorization: "
           "Bearer " +
           token.toLatin1() + "\r\nX-Request-Id: sync-" + QByteArray::number(round) +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// What one round saw, from the phones' side.
struct Round {
    double realSignInMs = -1.0;
    bool realSignedIn = false;
    double slowestWrongMs = 0.0;
    int wrongRefused = 0;
    double syncMs = -1.0;
    QByteArray syncReply;
    int polls = 0;
    int pollsFailed = 0;
    double slowestPollMs = 0.0;
};

// The phones, on a thread of their own: every request on a connection of its own, answered when
// the portal closes it.
class Phones : public QObject {
public:
    Phones(quint16 port, QStringList pollTokens, QString syncToken)
        : m_port(port), m_pollTokens(std::move(pollTokens)), m_syncToken(std::move(syncToken)) {}

    // Runs one round from this thread; `over` is called here once everything was answered.
    void runRound(int round, std::function<void(Round)> over) {
        m_round = Round();
        ++m_generation;
        m_over = std::move(over);
        m_outstanding = 0;
        m_polling = true;
        m_waitingFor = 1 + kFloodAddresses * kTriesPerAddress + 1;
        for (const QString &token : std::as_const(m_pollTokens))
            poll(token);
        exchange(QString(), syncPress(m_syncToken, round), [this](const QByteArray &reply, double ms) {
            m_round.syncMs = ms;
            m_round.syncReply = reply;
            settled();
        });
        int account = 0;
        for (int address = 0; address < kFloodAddresses; ++address)
            for (int i = 0; i < kTriesPerAddress; ++i) {
                const QJsonObject body{{QStringLiteral("username"),
                                        QStringLiteral("staff%1").arg(++account, 2, 10, QLatin1Char('0'))},
                                       {QStringLiteral("password"), QStringLiteral("guess-%1").arg(i)}};
                exchange(QStringLiteral("127.%1.0.%2").arg(10 + round).arg(10 + address),
                         rawSignInRequest(body), [this](const QByteArray &reply, double ms) {
                             if (reply.startsWith("HTTP/1.1 401")) ++m_round.wrongRefused;
                             m_round.slowestWrongMs = std::max(m_round.slowestWrongMs, ms);
                             settled();
                         });
            }
        // The flood is in the portal's hands by now; the teacher comes a moment after it.
        QTimer::singleShot(100, this, [this, round] {
            const QJsonObject body{{QStringLiteral("username"), QStringLiteral("wanjiru")},
                                   {QStringLiteral("password"), kRightPassword}};
            exchange(QStringLiteral("127.%1.1.1").arg(10 + round), rawSignInRequest(body),
                     [this](const QByteArray &reply, double ms) {
                         m_round.realSignInMs = ms;
                         m_round.realSignedIn =
                             reply.startsWith("HTTP/1.1 200") && reply.contains("\"token\"");
                         settled();
                     });
        });
    }

    // The teacher's same sign-in with the portal otherwise idle, from an address of its own; `over`
    // is called here with its wait, negative when she was not signed in.
    void signInAlone(int round, std::function<void(double)> over) {
        const QJsonObject body{{QStringLiteral("username"), QStringLiteral("wanjiru")},
                               {QStringLiteral("password"), kRightPassword}};
        exchange(QStringLiteral("127.%1.2.1").arg(10 + round), rawSignInRequest(body),
                 [over = std::move(over)](const QByteArray &reply, double ms) {
                     over(reply.startsWith("HTTP/1.1 200") && reply.contains("\"token\"") ? ms : -1.0);
                 });
    }

private:
    void poll(const QString &token) {
        exchange(QString(), statusPoll(token), [this, token](const QByteArray &reply, double ms) {
            ++m_round.polls;
            if (!reply.startsWith("HTTP/1.1 200")) ++m_round.pollsFailed;
            m_round.slowestPollMs = std::max(m_round.slowestPollMs, ms);
            // A page polls again once its last poll is answered; these at once, to keep the feed
            // being built throughout the round.
            if (m_polling)
                QTimer::singleShot(200, this, [this, token, generation = m_generation] {
                    if (m_polling && generation == m_generation) poll(token);
                });
            finishIfOver();
        });
    }

    void settled() {
        if (--m_waitingFor == 0) m_polling = false;
        finishIfOver();
    }

    void finishIfOver() {
        if (m_polling || m_outstanding > 0 || !m_over) return;
        const auto over = std::exchange(m_over, nullptr);
        over(m_round);
    }

    void exchange(const QString &from, const QByteArray &bytes,
                  std::function<void(const QByteArray &, double)> done) {
        auto *socket = new QTcpSocket(this);
        if (!from.isEmpty()) socket->bind(QHostAddress(from));
        const auto reply = std::make_shared<QByteArray>();
        const auto timer = std::make_shared<QElapsedTimer>();
        const auto finished = std::make_shared<bool>(false);
        ++m_outstanding;
        const auto end = [this, socket, reply, timer, finished, done] {
            if (*finished) return;
            *finished = true;
            *reply += socket->readAll();
            socket->deleteLater();
            --m_outstanding;
            done(*reply, double(timer->nsecsElapsed()) / 1e6);
        };
        connect(socket, &QTcpSocket::readyRead, socket, [socket, reply] { *reply += socket->readAll(); });
        connect(socket, &QTcpSocket::disconnected, socket, end);
        connect(socket, &QTcpSocket::errorOccurred, socket,
                [socket, end](QAbstractSocket::SocketError error) {
                    if (error != QAbstractSocket::RemoteHostClosedError ||
                        socket->state() != QAbstractSocket::ConnectedState)
                        end();
                });
        timer->start();
        socket->connectToHost(QHostAddress::LocalHost, m_port);
        socket->write(bytes);
    }

    quint16 m_port;
    QStringList m_pollTokens;
    QString m_syncToken;
    Round m_round;
    std::function<void(Round)> m_over;
    int m_outstanding = 0;
    int m_waitingFor = 0;
    bool m_polling = false;
    int m_generation = 0;
};

qint64 punchesOf(const QDate &day) {
    QSqlQuery count(DatabaseManager::instance()->database());
    count.prepare(QStringLiteral("SELECT COUNT(*) FROM biometric_punch_logs WHERE punch_timestamp LIKE ? AND "
                                 "device_name LIKE 'ZKTeco Terminal%'"));
    count.addBindValue(QString(day.toString(Qt::ISODate) + QLatin1Char('%')));
    return count.exec() && count.next() ? count.value(0).toLongLong() : -1;
}

// A phone's press on a connection of its own from the bench's thread, answered when the portal
// closes it; none of it blocks the thread.
class Press {
public:
    Press(quint16 port, const QByteArray &bytes) {
        QObject::connect(&m_socket, &QTcpSocket::connected, [this, bytes] { m_socket.write(bytes); });
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { m_reply += m_socket.readAll(); });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }
    bool answered() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }
    QByteArray statusLine() const { return m_reply.left(m_reply.indexOf("\r\n")); }

private:
    QTcpSocket m_socket;
    QByteArray m_reply;
};

QByteArray jsonPress(const QByteArray &path, const QString &token, const QByteArray &body) {
    return "POST " + path +
           " HTTP/1.1\r\nHost: school\r\nContent-Type: application/json\r\nAuthorization: Bearer " +
           token.toLatin1() + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Another connection takes the file's write lock and holds it for the time given, as a period
// closing at a large school does; true once it holds it.
bool holdWriteLock(const QString &path, int ms, QThread **holder) {
    std::atomic<int> held{0};
    *holder = QThread::create([path, ms, &held] {
        {
            QSqlDatabase other =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lock_holder"));
            other.setDatabaseName(path);
            QSqlQuery query(other);
            const bool locked = other.open() && query.exec(QStringLiteral("BEGIN EXCLUSIVE"));
            held.store(locked ? 1 : -1);
            if (locked) {
                QThread::msleep(ulong(ms));
                query.exec(QStringLiteral("ROLLBACK"));
            }
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("lock_holder"));
    });
    (*holder)->start();
    while (held.load() == 0)
        QThread::msleep(1);
    return held.load() == 1;
}

// The window's longest wait while a phone punches and another logs a sickbay visit, and a third
// polls, with the write lock held elsewhere for 3 s; -1 when a press did not get its 200.
qint64 waitWhileLockIsHeld(SchoolLanServer *server, const QString &token, const QString &poller) {
    QSqlQuery learner(DatabaseManager::instance()->database());
    if (!learner.exec(QStringLiteral("SELECT id, admission_no FROM students ORDER BY id LIMIT 1")) ||
        !learner.next())
        return -1;
    const QByteArray id = learner.value(0).toByteArray();
    const QByteArray code = learner.value(1).toByteArray();
    QThread *holder = nullptr;
    if (!holdWriteLock(DatabaseManager::instance()->databasePath(), 3000, &holder)) return -1;
    WindowTurns turns;
    Press punch(server->port(),
                jsonPress("/api/attendance-punch?code=" + code.toPercentEncoding(), token, "{}"));
    Press sickbay(server->port(), jsonPress("/api/welfare/sickbay", token,
                                            "{\"student_id\":" + id +
                                                ",\"symptoms\":\"Fever\",\"treatment_given\":\"Rest\"}"));
    Press poll(server->port(), statusPoll(poller));
    QElapsedTimer waited;
    waited.start();
    while (!(punch.answered() && sickbay.answered() && poll.answered()) && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const qint64 longest = turns.longest();
    holder->wait();
    delete holder;
    for (const Press *press : {&punch, &sickbay, &poll})
        if (!press->statusLine().startsWith("HTTP/1.1 200")) return -1;
    return longest;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    nameBenchApplication();
    Report report(QStringLiteral("portal_window"));
    const int rounds = intArgument(argc, argv, 1, 3);
    QTemporaryDir dir;
    DatabaseManager *dbm = DatabaseManager::instance();
    dbm->setCurrentUser(benchPrincipal());
    const auto round = std::make_shared<std::atomic<int>>(0);
    quellora::test::FakeTerminal terminal(chunkedTerminal(round));
    if (!dbm->openDatabase(dir.filePath(QStringLiteral("school.sqlite3"))) || !seedSchool(kWideSchool) ||
        !seedAccountsAndTerminal(terminal.port()) || !analyzeSchool(dbm->database())) {
        report.note(QStringLiteral("cannot seed the school"));
        return 1;
    }
    SchoolLanServer *server = SchoolLanServer::instance();
    if (!server->start(0)) {
        report.note(QStringLiteral("the portal does not listen"));
        return 1;
    }
    const QDateTime start(kToday, kNow);
    Clock::pin(start);
    QStringList pollTokens;
    for (int phone = 0; phone < kPollers; ++phone)
        pollTokens << server->issueSessionToken(QStringLiteral("head"), QStringLiteral("Principal"));
    const QString syncToken = server->issueSessionToken(QStringLiteral("head"), QStringLiteral("Principal"));

    QThread phonesThread;
    auto *phones = new Phones(server->port(), pollTokens, syncToken);
    phones->moveToThread(&phonesThread);
    QObject::connect(&phonesThread, &QThread::finished, phones, &QObject::deleteLater);
    phonesThread.start();

    double longestWait = 0.0;
    double slowestRealSignIn = 0.0;
    Paired realSignIns;
    bool complete = true;
    // Round 0 is not counted: the desk has been running, its file's pages read in and the
    // portal's threads each holding its connection, before the morning's crowd comes.
    for (int r = 0; r <= rounds && complete; ++r) {
        // Each round's sign-in counts are those of its own quarter hour.
        Clock::pin(start.addSecs(qint64(r) * 20 * 60));
        round->store(r);
        Round seen;
        QEventLoop loop;
        WindowTurns turns;
        QMetaObject::invokeMethod(phones, [phones, r, &seen, &loop] {
            phones->runRound(r, [&seen, &loop](Round done) {
                seen = done;
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            });
        });
        QTimer::singleShot(180000, &loop, &QEventLoop::quit);
        loop.exec();
        const qint64 longest = turns.longest();
        const qint64 taken = punchesOf(kToday.addDays(-1 - r));
        report.note(QStringLiteral("%1: window's longest wait %2 ms; teacher's sign-in %3 ms; slowest "
                                   "wrong sign-in %4 ms (%5 of %6 refused); sync %7 ms, %8 punches logged; "
                                   "%9 polls, slowest %10 ms")
                        .arg(r == 0 ? QStringLiteral("untimed round") : QStringLiteral("round %1").arg(r))
                        .arg(longest)
                        .arg(seen.realSignInMs, 0, 'f', 1)
                        .arg(seen.slowestWrongMs, 0, 'f', 1)
                        .arg(seen.wrongRefused)
                        .arg(kFloodAddresses * kTriesPerAddress)
                        .arg(seen.syncMs, 0, 'f', 1)
                        .arg(taken)
                        .arg(seen.polls)
                        .arg(seen.slowestPollMs, 0, 'f', 1));
        if (!seen.realSignedIn || seen.wrongRefused != kFloodAddresses * kTriesPerAddress ||
            !seen.syncReply.startsWith("HTTP/1.1 200") || !seen.syncReply.contains("\"ok\":true") ||
            taken != kPunches || seen.polls < kPollers || seen.pollsFailed > 0) {
            report.note(QStringLiteral("the round did not do its work: %1")
                            .arg(QString::fromUtf8(seen.syncReply.right(300))));
            complete = false;
        }
        if (r == 0) continue;
        // The same sign-in with the portal idle, in turn with the busy one.
        double alone = -1.0;
        QEventLoop quiet;
        QMetaObject::invokeMethod(phones, [phones, r, &alone, &quiet] {
            phones->signInAlone(r, [&alone, &quiet](double ms) {
                alone = ms;
                QMetaObject::invokeMethod(&quiet, &QEventLoop::quit, Qt::QueuedConnection);
            });
        });
        QTimer::singleShot(60000, &quiet, &QEventLoop::quit);
        quiet.exec();
        if (alone < 0.0) {
            report.note(QStringLiteral("the teacher's sign-in alone did not sign her in"));
            complete = false;
        }
        realSignIns.anchor.ms.push_back(alone);
        realSignIns.path.ms.push_back(seen.realSignInMs);
        longestWait = std::max(longestWait, double(longest));
        slowestRealSignIn = std::max(slowestRealSignIn, seen.realSignInMs);
    }
    phonesThread.quit();
    phonesThread.wait();
    const qint64 underLock =
        complete ? waitWhileLockIsHeld(server, syncToken, pollTokens.first()) : qint64(-1);
    if (complete && underLock < 0) {
        report.note(
            QStringLiteral("a punch, a sickbay visit or a poll under a held lock was not answered 200"));
        complete = false;
    }
    server->stop();
    if (!complete) return 1;
    report.value(QStringLiteral("window's longest wait while phones poll, sign in wrongly and sync"),
                 longestWait, QStringLiteral("ms"), 250.0);
    report.compare(QStringLiteral("a real sign-in meanwhile"), QStringLiteral("the same sign-in alone"),
                   realSignIns, Goal::ratioAtMost(4.0).onPairs());
    report.value(QStringLiteral("slowest real sign-in meanwhile"), slowestRealSignIn, QStringLiteral("ms"),
                 1000.0);
    report.value(
        QStringLiteral("window's longest wait while a punch and a sickbay visit wait 3 s for the lock"),
        double(underLock), QStringLiteral("ms"), 250.0);
    return report.exitCode();
}
