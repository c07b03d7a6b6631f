// Strangers flooding the portal's sign-in on the portal school (2,000 learners): ten loopback
// addresses, five wrong sign-ins each, every one naming a megabyte of username, then of
// admission number; the portal on this thread, as the desk's, answering each in turn.
//
// Each sign-in is timed on the wall clock from its first byte sent to its connection closed:
// what the desk waits while the portal works it. The anchor is the same flood naming a word
// instead of a megabyte, in turn with it. Goals: the longest sign-in of every flood under a
// second; the school file less than a megabyte larger after all of them; and the first sign-in
// after the counts have gone stale, which clears them, under a second.
//
// Then a real name whose portal sign-in five phones' wrong passwords locked, tried from a sixth
// phone, against a made-up name, in turn with it: the locked name's refusal waits as long as a
// name nobody holds (the median of the paired ratios within a quarter), so its time tells no
// phone which names exist.
//
// Last, fifty addresses sending wrong passwords back to back, each on a thread of its own, every
// answer a password derivation; once each has been refused, a member of staff signs in with her
// own password from an address of her own. Timed against the same sign-in with no flood, in turn with
// it: the flooded sign-in within four times the quiet one (the median of the paired ratios) and
// every one of them under a second.

#include "bench/BenchSupport.h"
#include "bench/PortalSchool.h"
#include "core/accounts/PortalLocks.h"
#include "core/database/DatabaseManager.h"
#include "core/security/PasswordHash.h"
#include "core/util/Clock.h"
#include "services/portal/SchoolLanServer.h"
#include "tests/support/RawSignIn.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace quellora;
using namespace quellora::bench;
using quellora::test::rawSignInRequest;

namespace {

constexpr int kPhones = 10;
constexpr int kTries = 5;
constexpr qsizetype kMegabyteName = 1000 * 1000 - 200;

// One sign-in from the address, what came back into reply when given; its wait in milliseconds,
// negative when no answer came.
double signInExchangeMs(const QString &address, const QJsonObject &body, QByteArray *reply = nullptr) {
    const QByteArray request = rawSignInRequest(body);
    QTcpSocket socket;
    socket.bind(QHostAddress(address));
    QByteArray got;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { got += socket.readAll(); });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    socket.connectToHost(QHostAddress::LocalHost, SchoolLanServer::instance()->port());
    socket.write(request);
    loop.exec();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    got += socket.readAll();
    if (reply) *reply = got;
    return socket.state() == QAbstractSocket::UnconnectedState ? ms : -1.0;
}

// One wrong sign-in from the address; its wait in milliseconds, negative when no answer came.
double signInMs(const QString &address, bool parent, const QString &typed) {
    return signInExchangeMs(
        address, parent ? QJsonObject{{QStringLiteral("mode"), QStringLiteral("parent")},
                                      {QStringLiteral("admission_no"), typed},
                                      {QStringLiteral("guardian_phone"), QStringLiteral("0799000000")}}
                        : QJsonObject{{QStringLiteral("username"), typed},
                                      {QStringLiteral("password"), QStringLiteral("guess")}});
}

// One flood from ten addresses of the block; each sign-in's wait appended to waits.
bool flood(int block, bool parent, bool megabyte, Samples &waits) {
    for (int phone = 0; phone < kPhones; ++phone) {
        const QString address = QStringLiteral("127.%1.0.%2").arg(block).arg(10 + phone);
        for (int i = 0; i < kTries; ++i) {
            const QString typed = megabyte
                                      ? QString(kMegabyteName, QLatin1Char('a' + i)) + QString::number(phone)
                                      : QStringLiteral("stranger%1x%2").arg(phone).arg(i);
            const double ms = signInMs(address, parent, typed);
            if (ms < 0.0) return false;
            waits.ms.push_back(ms);
        }
    }
    return true;
}

// A portal account of the school, with its password.
bool addAccount(const QString &username, const QString &password) {
    QSqlQuery insert(DatabaseManager::instance()->database());
    insert.prepare(
        QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, password_hash, "
                       "active, created_at) VALUES (?, ?, 'Bursar', 'pbkdf2_v1', ?, 1, "
                       "'2026-01-01T00:00:00')"));
    insert.addBindValue(username);
    insert.addBindValue(username);
    insert.addBindValue(hashPassword(password, QString()));
    return insert.exec();
}

// The locked real name against a made-up one, a pair a round, each from a phone of its own.
bool lockedAgainstMadeUp(int rounds, Paired &paired) {
    for (int phone = 0; phone < PortalLocks::kMaxFailures; ++phone)
        if (signInMs(QStringLiteral("127.250.0.%1").arg(10 + phone), false, QStringLiteral("amina")) < 0.0)
            return false;
    for (int round = 0; round < rounds; ++round) {
        const double real =
            signInMs(QStringLiteral("127.251.%1.1").arg(round), false, QStringLiteral("amina"));
        const double madeUp =
            signInMs(QStringLiteral("127.251.%1.2").arg(round), false, QStringLiteral("nobody%1").arg(round));
        if (real < 0.0 || madeUp < 0.0) return false;
        paired.path.ms.push_back(real);
        paired.anchor.ms.push_back(madeUp);
    }
    return true;
}

constexpr int kFloodAddresses = 50;

// Runs this thread's event loop (the portal's) until the condition holds; false after a minute.
bool serveUntil(const std::function<bool()> &condition) {
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > 60000) return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// A sign-in with the right password from the address; its wait in milliseconds, negative when it
// was not signed in.
double rightSignInMs(const QString &address, const QString &username, const QString &password) {
    QByteArray reply;
    const double ms = signInExchangeMs(
        address, QJsonObject{{QStringLiteral("username"), username}, {QStringLiteral("password"), password}},
        &reply);
    return ms >= 0.0 && reply.startsWith("HTTP/1.1 200") ? ms : -1.0;
}

// Fifty addresses of the block sending wrong passwords back to back, each from a thread of its
// own with blocking sockets, until stopped; the portal is served by the bench's thread meanwhile.
class WrongPasswordFlood {
public:
    WrongPasswordFlood(int block, quint16 port) : m_answered(kFloodAddresses), m_running(kFloodAddresses) {
        for (int i = 0; i < kFloodAddresses; ++i) {
            m_answered[std::size_t(i)] = 0;
            m_threads.emplace_back(
                [this, i, port, address = QStringLiteral("127.%1.0.%2").arg(block).arg(10 + i)] {
                    send(i, address, port);
                });
        }
    }
    ~WrongPasswordFlood() {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }
    WrongPasswordFlood(const WrongPasswordFlood &) = delete;
    WrongPasswordFlood &operator=(const WrongPasswordFlood &) = delete;

    // Whether every address has been refused at least once: its next tries are its later ones.
    bool everyAddressRefused() const {
        return std::all_of(m_answered.begin(), m_answered.end(), [](const auto &n) { return n.load() > 0; });
    }
    // Stops the flood, serving the tries under way; false when one got no refusal.
    bool stop() {
        m_stop = true;
        const bool ended = serveUntil([this] { return m_running.load() == 0; });
        return ended && m_wrong.load() == 0;
    }

private:
    void send(int index, const QString &address, quint16 port) {
        const QByteArray request =
            rawSignInRequest(QJsonObject{{QStringLiteral("username"), QStringLiteral("guesser%1").arg(index)},
                                         {QStringLiteral("password"), QStringLiteral("guess")}});
        while (!m_stop) {
            QTcpSocket socket;
            socket.bind(QHostAddress(address));
            socket.connectToHost(QHostAddress::LocalHost, port);
            QByteArray reply;
            if (socket.waitForConnected(30000)) {
                socket.write(request);
                while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(30000))
                    reply += socket.readAll();
                reply += socket.readAll();
            }
            if (reply.startsWith("HTTP/1.1 401"))
                ++m_answered[std::size_t(index)];
            else
                ++m_wrong;
        }
        --m_running;
    }

    std::vector<std::atomic<int>> m_answered;
    std::atomic<int> m_wrong{0};
    std::atomic<int> m_running;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// The staff member's sign-in alone, then during a flood from fifty fresh addresses, a pair a round.
bool rightSignInsAgainstFlood(int rounds, Paired &paired) {
    const QString user = QStringLiteral("wanjiru");
    const QString password = QStringLiteral("Chalk-and-Board-26");
    if (!addAccount(user, password)) return false;
    for (int round = 0; round < rounds; ++round) {
        const double alone = rightSignInMs(QStringLiteral("127.252.%1.1").arg(round), user, password);
        if (alone < 0.0) return false;
        WrongPasswordFlood flood(160 + round, SchoolLanServer::instance()->port());
        if (!serveUntil([&flood] { return flood.everyAddressRefused(); })) return false;
        const double flooded = rightSignInMs(QStringLiteral("127.253.%1.1").arg(round), user, password);
        if (!flood.stop() || flooded < 0.0) return false;
        paired.anchor.ms.push_back(alone);
        paired.path.ms.push_back(flooded);
    }
    return true;
}

qint64 fileBytes() {
    QSqlQuery size(DatabaseManager::instance()->database());
    return size.exec(QStringLiteral(
               "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()")) &&
                   size.next()
               ? size.value(0).toLongLong()
               : -1;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    nameBenchApplication();
    Report report(QStringLiteral("portal_signin_flood"));
    QTemporaryDir dir;
    DatabaseManager *dbm = DatabaseManager::instance();
    dbm->setCurrentUser(benchPrincipal());
    if (!dbm->openDatabase(dir.filePath(QStringLiteral("school.sqlite3"))) || !seedPortalSchool()) {
        report.note(QStringLiteral("cannot seed the portal school"));
        return 1;
    }
    if (!SchoolLanServer::instance()->start(0)) {
        report.note(QStringLiteral("the portal does not listen"));
        return 1;
    }
    const QDateTime start(kToday, kNow);
    const int rounds = intArgument(argc, argv, 1, 3);
    const qint64 before = fileBytes();
    for (const bool parent : {false, true}) {
        Paired paired;
        Paired longest;
        for (int round = 0; round < rounds; ++round) {
            // Each round's counts are those of its own quarter hour.
            Clock::pin(start.addSecs(qint64(parent ? rounds + round : round) * 20 * 60));
            Samples words, megabytes;
            const int block = 1 + 2 * round + (parent ? 2 * rounds : 0);
            if (!flood(block, parent, false, words) || !flood(block + 1, parent, true, megabytes)) {
                report.note(QStringLiteral("a sign-in got no answer"));
                return 1;
            }
            paired.anchor.ms.insert(paired.anchor.ms.end(), words.ms.begin(), words.ms.end());
            paired.path.ms.insert(paired.path.ms.end(), megabytes.ms.begin(), megabytes.ms.end());
            longest.anchor.ms.push_back(*std::max_element(words.ms.begin(), words.ms.end()));
            longest.path.ms.push_back(*std::max_element(megabytes.ms.begin(), megabytes.ms.end()));
        }
        const QString kind = parent ? QStringLiteral("admission numbers") : QStringLiteral("usernames");
        report.compare(QStringLiteral("sign-in naming a megabyte (%1)").arg(kind),
                       QStringLiteral("naming a word"), paired, Goal::none());
        report.value(QStringLiteral("longest sign-in of a flood of megabyte %1").arg(kind),
                     *std::max_element(longest.path.ms.begin(), longest.path.ms.end()), QStringLiteral("ms"),
                     1000.0);
    }
    report.value(QStringLiteral("school file grown by the floods"), double(fileBytes() - before) / 1e6,
                 QStringLiteral("MB"), 1.0);
    // Every count stale: the next sign-in clears them as it goes.
    Clock::pin(start.addSecs(qint64(4 * rounds + 1) * 20 * 60));
    const double sweep = signInMs(QStringLiteral("127.200.0.1"), false, QStringLiteral("stranger"));
    report.value(QStringLiteral("sign-in clearing the stale counts"), sweep, QStringLiteral("ms"), 1000.0);
    Clock::pin(start.addSecs(qint64(4 * rounds + 2) * 20 * 60));
    Paired alike;
    if (!addAccount(QStringLiteral("amina"), QStringLiteral("pass-amina")) ||
        !lockedAgainstMadeUp(std::max(5, 3 * rounds), alike)) {
        report.note(QStringLiteral("the locked name's sign-ins got no answer"));
        return 1;
    }
    report.compare(QStringLiteral("sign-in of a locked real name"), QStringLiteral("a made-up name"), alike,
                   Goal::ratioBetween(0.75, 1.33).onPairs());
    Paired flooded;
    if (!rightSignInsAgainstFlood(std::max(5, 2 * rounds), flooded)) {
        report.note(
            QStringLiteral("a right sign-in, or a wrong one of the flood, was not answered as it should"));
        return 1;
    }
    report.compare(QStringLiteral("right sign-in during wrong ones from %1 addresses").arg(kFloodAddresses),
                   QStringLiteral("the same sign-in alone"), flooded, Goal::ratioAtMost(4.0).onPairs());
    report.value(QStringLiteral("longest right sign-in during the flood"),
                 *std::max_element(flooded.path.ms.begin(), flooded.path.ms.end()), QStringLiteral("ms"),
                 1000.0);
    SchoolLanServer::instance()->stop();
    return report.exitCode();
}
