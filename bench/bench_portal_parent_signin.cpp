// Parents' sign-ins on a school of 20,000 learners, the portal on this thread as the desk's.
//
// First: a learner's admission number locked by five wrong phones from other addresses, tried
// again from a fresh address, against an admission number no learner holds, tried from another
// fresh address, in turn. A phone must not tell a real number from a made-up one by how soon it
// is refused: goal, the paired ratio within 25 % either way.
//
// Second: the principal's right password alone (the anchor), and the same sign-in sent right
// after forty parents' tries from forty addresses, in turn. Each is timed from its first byte
// sent to its connection closed. Goal: the crowd delays the principal by under a second.

#include "bench/BenchSupport.h"
#include "bench/DashboardSchool.h"
#include "core/database/DatabaseManager.h"
#include "services/portal/SchoolLanServer.h"
#include "core/security/PasswordHash.h"
#include "tests/support/RawSignIn.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <vector>

using namespace quellora;
using namespace quellora::bench;
using quellora::test::rawSignInRequest;

namespace {

constexpr int kLearners = 20000;
constexpr int kParents = 40;
const QString kHeadPassword = QStringLiteral("Amina#2026");

QJsonObject parentTry(const QString &admission) {
    return {{QStringLiteral("mode"), QStringLiteral("parent")},
            {QStringLiteral("admission_no"), admission},
            {QStringLiteral("guardian_phone"), QStringLiteral("0799000000")}};
}

QJsonObject headSignIn() {
    return {{QStringLiteral("username"), QStringLiteral("head")}, {QStringLiteral("password"), kHeadPassword}};
}

// The first line of the last reply read, per sign-in kind: each timed refusal must be the refusal.
QByteArray g_lastStatus;

// A sign-in sent from the address; answered when its connection closes.
std::unique_ptr<QTcpSocket> send(const QString &address, const QJsonObject &body) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->bind(QHostAddress(address));
    QObject::connect(socket.get(), &QTcpSocket::readyRead, socket.get(), [s = socket.get()] {
        const QByteArray bytes = s->readAll();
        if (bytes.startsWith("HTTP/1.1 ")) g_lastStatus = bytes.left(bytes.indexOf('\r'));
    });
    socket->connectToHost(QHostAddress::LocalHost, SchoolLanServer::instance()->port());
    socket->write(rawSignInRequest(body));
    return socket;
}

bool closed(const QTcpSocket &socket) {
    return socket.state() == QAbstractSocket::UnconnectedState;
}

// Runs the event loop until every socket is closed; false when one got no answer in a minute.
bool awaitClosed(const std::vector<QTcpSocket *> &sockets) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        bool all = true;
        for (const QTcpSocket *socket : sockets)
            all = all && closed(*socket);
        if (all) return true;
        if (waited.elapsed() > 60000) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
}

// One sign-in from the address, its wait in milliseconds; negative when no answer came.
double signInMs(const QString &address, const QJsonObject &body) {
    QElapsedTimer timer;
    timer.start();
    const std::unique_ptr<QTcpSocket> socket = send(address, body);
    if (!awaitClosed({socket.get()})) return -1.0;
    return double(timer.nsecsElapsed()) / 1e6;
}

// The register: 20,000 learners, written as the school benches write them.
bool addLearners() {
    SchoolSeeder seeder(DatabaseManager::instance()->database());
    for (int id = 1; id <= kLearners; ++id)
        if (!seeder.addLearner(schoolLearner(id))) return false;
    return seeder.commit();
}

// The principal's account, with a password hashed at the program's own strength.
bool addHead() {
    QSqlQuery insert(DatabaseManager::instance()->database());
    insert.prepare(QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, password_hash, "
                                  "active, created_at) VALUES ('head', 'Bench Head', 'Principal', 'pbkdf2_v1', ?, "
                                  "1, '2026-01-01T08:00:00')"));
    insert.addBindValue(formatPasswordHash(kHeadPassword, QByteArray(), kPasswordHashIterations));
    return insert.exec();
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    nameBenchApplication();
    Report report(QStringLiteral("portal_parent_signin"));
    QTemporaryDir dir;
    DatabaseManager *dbm = DatabaseManager::instance();
    dbm->setCurrentUser(benchPrincipal());
    if (!dbm->openDatabase(dir.filePath(QStringLiteral("school.sqlite3"))) || !addLearners() || !addHead()) {
        report.note(QStringLiteral("cannot seed the school"));
        return 1;
    }
    if (!SchoolLanServer::instance()->start(0)) {
        report.note(QStringLiteral("the portal does not listen"));
        return 1;
    }
    const int rounds = intArgument(argc, argv, 1, 15);
    bool answered = true;

    // A real learner's number, locked by five wrong phones.
    const QString locked = schoolLearner(kLearners / 2).admissionNo;
    for (int phone = 0; phone < 5; ++phone)
        answered = answered && signInMs(QStringLiteral("127.1.0.%1").arg(10 + phone), parentTry(locked)) >= 0.0;
    Paired alike;
    for (int round = 0; round < rounds && answered; ++round)
        inTurn(
            round,
            [&] {
                const double ms = signInMs(QStringLiteral("127.2.%1.1").arg(round), parentTry(QStringLiteral("ADM-X%1").arg(round)));
                answered = answered && ms >= 0.0 && g_lastStatus == "HTTP/1.1 401 Unauthorized";
                alike.anchor.ms.push_back(ms);
            },
            [&] {
                const double ms = signInMs(QStringLiteral("127.2.%1.2").arg(round), parentTry(locked));
                answered = answered && ms >= 0.0 && g_lastStatus == "HTTP/1.1 401 Unauthorized";
                alike.path.ms.push_back(ms);
            });
    if (!answered) {
        report.note(QStringLiteral("a sign-in got no answer, or not the one it is timed for: ") +
                    QString::fromLatin1(g_lastStatus));
        return 1;
    }
    Goal within = Goal::ratioBetween(1.0 / 1.25, 1.25);
    within.pairs = true;
    report.compare(QStringLiteral("locked real admission number refused"),
                   QStringLiteral("made-up admission number refused"), alike, within);

    // The principal's sign-in, alone and behind forty parents' tries.
    Paired crowd;
    const int crowdRounds = std::max(3, rounds / 3);
    for (int round = 0; round < crowdRounds && answered; ++round)
        inTurn(
            round,
            [&] {
                const double ms = signInMs(QStringLiteral("127.3.%1.1").arg(round), headSignIn());
                answered = answered && ms >= 0.0 && g_lastStatus == "HTTP/1.1 200 OK";
                crowd.anchor.ms.push_back(ms);
            },
            [&] {
                std::vector<std::unique_ptr<QTcpSocket>> tries;
                for (int p = 0; p < kParents; ++p)
                    tries.push_back(send(QStringLiteral("127.4.%1.%2").arg(round).arg(10 + p),
                                         parentTry(schoolLearner(1 + round * kParents + p).admissionNo)));
                QElapsedTimer timer;
                timer.start();
                const std::unique_ptr<QTcpSocket> head = send(QStringLiteral("127.3.%1.2").arg(round), headSignIn());
                answered = answered && awaitClosed({head.get()});
                crowd.path.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
                std::vector<QTcpSocket *> rest;
                for (const auto &socket : tries)
                    rest.push_back(socket.get());
                answered = answered && awaitClosed(rest);
            });
    if (!answered) {
        report.note(QStringLiteral("a sign-in got no answer, or not the one it is timed for: ") +
                    QString::fromLatin1(g_lastStatus));
        return 1;
    }
    Goal underASecond;
    underASecond.maxExtraMs = 1000.0;
    report.compare(QStringLiteral("principal's sign-in behind 40 parents' tries"),
                   QStringLiteral("principal's sign-in alone"), crowd, underASecond);
    SchoolLanServer::instance()->stop();
    return report.exitCode();
}
