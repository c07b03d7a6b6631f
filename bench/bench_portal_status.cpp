// Fifty phones on the portal's status feed, as a class of staff leaves the page open: the
// program's server in this process on a generated school (2,000 learners, 120 staff, a year of
// register marks, 60,000 marks, 20,000 ledger rows, 300 gate passes, 40 devices), and in another
// process 50 clients, each with its own session token and a new connection per request, polling
// every five seconds from staggered starts for a minute. The same clients ask, half a poll
// later each time, a bare QTcpServer on the same thread that answers a canned reply of the same
// size: what the loopback, the event loop and the clients cost without any feed built. Prints
// p50, p95 and max of both, their ratio, and the longest delay of a 50 ms timer on the server's
// thread (what a desktop user would feel). Goal: portal p95 under 50 ms.

#include "bench/BenchSupport.h"
#include "bench/PortalSchool.h"
#include "core/database/DatabaseManager.h"
#include "core/util/Clock.h"
#include "services/portal/SchoolLanServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace quellora;
using namespace quellora::bench;

namespace {

constexpr int kPhones = 50;

// Answers every request with the same bytes once its head is in, and closes, as the portal does.
class CannedServer : public QObject {
public:
    explicit CannedServer(QByteArray reply) : m_reply(std::move(reply)) {
        m_server.setListenBacklogSize(1024);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                auto *head = new QByteArray;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
                    *head += socket->readAll();
                    if (!head->contains("\r\n\r\n")) return;
                    socket->write(m_reply);
                    socket->flush();
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, [socket, head] {
                    delete head;
                    socket->deleteLater();
                });
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    QByteArray m_reply;
};

double percentile(std::vector<double> ms, double share) {
    if (ms.empty()) return 0.0;
    std::sort(ms.begin(), ms.end());
    const std::size_t rank = std::size_t(std::ceil(share * double(ms.size())));
    return ms[std::min(ms.size() - 1, rank == 0 ? 0 : rank - 1)];
}

std::vector<double> samplesOf(const QJsonArray &array) {
    std::vector<double> ms;
    for (const QJsonValue &value : array)
        ms.push_back(value.toDouble());
    return ms;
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
    Report report(QStringLiteral("portal_status"));
    const int seconds = intArgument(argc, argv, 1, 65);
    QTemporaryDir dir;
    DatabaseManager *dbm = DatabaseManager::instance();
    Clock::pin(QDateTime(kToday, kNow));
    {
        QElapsedTimer seeding;
        seeding.start();
        if (!dbm->openDatabase(dir.filePath(QStringLiteral("portal.sqlite3"))) || !seedPortalSchool()) {
            report.note(QStringLiteral("cannot seed the portal school"));
            return 1;
        }
        report.note(QStringLiteral("portal school seeded in %1 s").arg(seeding.elapsed() / 1000.0));
    }
    const QStringList tokens = phoneTokens();
    SchoolLanServer *portal = SchoolLanServer::instance();
    if (tokens.size() != kPhones || !portal->start(0)) {
        report.note(QStringLiteral("cannot start the portal"));
        return 1;
    }
    const QByteArray feed = portal->buildStatusJson(0, QStringLiteral("Teacher"));
    CannedServer anchor(lanResponseBytes(200, "OK", kLanJsonType, feed));
    if (!anchor.listen()) return 1;
    report.note(QStringLiteral("feed of %1 bytes; %2 phones polling every 5 s for %3 s")
                    .arg(feed.size())
                    .arg(kPhones)
                    .arg(seconds));

    // How late the desktop's own timers run while the phones are served.
    QElapsedTimer sinceTick;
    double longestDelayMs = 0.0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(50);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestDelayMs = std::max(longestDelayMs, double(sinceTick.nsecsElapsed()) / 1e6 - 50.0);
        sinceTick.restart();
    });

    QProcess phones;
    phones.setProcessChannelMode(QProcess::SeparateChannels);
    phones.start(QStringLiteral("python3"),
                 {QStringLiteral(QUELLORA_BENCH_DIR "/portal_clients.py"), QString::number(portal->port()),
                  QString::number(anchor.port()), QString::number(seconds), QStringLiteral("5")});
    if (!phones.waitForStarted(10000)) {
        report.note(QStringLiteral("cannot start python3 for the phones"));
        return 1;
    }
    phones.write(tokens.join(QLatin1Char('\n')).toLatin1());
    phones.closeWriteChannel();
    sinceTick.start();
    ticker.start();
    QObject::connect(&phones, &QProcess::finished, &app, &QCoreApplication::quit);
    app.exec();
    ticker.stop();

    const QJsonObject results = QJsonDocument::fromJson(phones.readAllStandardOutput()).object();
    const int failures = results.value(QStringLiteral("failures")).toInt(-1);
    Paired paired;
    paired.path.ms = samplesOf(results.value(QStringLiteral("portal")).toArray());
    paired.anchor.ms = samplesOf(results.value(QStringLiteral("anchor")).toArray());
    if (paired.path.ms.empty() || paired.anchor.ms.empty() || failures != 0) {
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
    report.note(line("bare canned reply", paired.anchor.ms));
    const double portalP95 = percentile(paired.path.ms, 0.95);
    const double anchorP95 = percentile(paired.anchor.ms, 0.95);
    report.note(QStringLiteral("ratio p50 %1, p95 %2")
                    .arg(paired.ratio(), 0, 'f', 2)
                    .arg(anchorP95 > 0.0 ? portalP95 / anchorP95 : 0.0, 0, 'f', 2));
    report.compare(QStringLiteral("status feed, 50 phones"), QStringLiteral("canned reply"), paired,
                   Goal::none());
    report.value(QStringLiteral("status feed p95, 50 phones"), portalP95, QStringLiteral("ms"), 50.0);
    report.value(QStringLiteral("status feed max, 50 phones"),
                 *std::max_element(paired.path.ms.begin(), paired.path.ms.end()), QStringLiteral("ms"), 0.0);
    report.value(QStringLiteral("longest 50 ms timer delay"), longestDelayMs, QStringLiteral("ms"), 0.0);
    dbm->closeDatabase();
    return report.exitCode();
}
