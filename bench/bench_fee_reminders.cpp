// The fee reminder broadcast to the guardians of 2,000 learners in arrears, the SMS provider a
// fake on loopback that answers every request at once. Set against raw SQLite inserting the same
// 2,000 notice rows with an audit entry each in one transaction, on the same connection, in
// alternating rounds. What the provider itself costs (its round trips, measured bare beside)
// is taken off the broadcast before the two are compared.

#include "bench/BenchSupport.h"
#include "bench/RawAudit.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "core/util/LoopbackGuard.h"
#include "services/messaging/CommunicationGatewayManager.h"
#include "services/messaging/ProviderHosts.h"
#include "ui/pages/finance/FeeReminders.h"

#include <QApplication>
#include <QEventLoop>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

using namespace quellora;
using namespace quellora::bench;

namespace {

// The gateway's batches to the provider, as many numbers a request.
constexpr int kNumbersPerRequest = 100;

// A provider that answers every request with 200 as soon as its head has come.
class InstantProvider : public QTcpServer {
public:
    // One signal may stand for several waiting connections, so the loop takes them until none is
    // left. Both handlers have the socket as their context and end with it.
    InstantProvider() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    // Called again each time bytes arrive, with what came earlier kept in the socket's buffer. It
    // returns without answering until the blank line ending the head and the whole declared body
    // are in, so a request split over several reads still gets exactly one reply.
    static void answer(QTcpSocket *socket) {
        QByteArray &seen = buffers()[socket];
        seen += socket->readAll();
        const qsizetype headEnd = seen.indexOf("\r\n\r\n");
        if (headEnd < 0) return;
        qsizetype length = 0;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes along with the blank after the colon; 15 is the length of the header's name with
        // its colon. A request without the header counts as having no body.
        for (const QByteArray &line : seen.left(headEnd).split('\n'))
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
        // The 4 is the blank line's own bytes: a head of 150 bytes with a body of 1,300 is
        // complete at 1,454.
        if (seen.size() < headEnd + 4 + length) return;
        // The connection stays open after the reply, so the next request on it must start from an
        // empty buffer. This relies on the client waiting for each reply before it sends again on
        // the same socket.
        seen.clear();
        // Content-Length has to match the JSON below, 15 bytes; change one and the other must
        // follow, or the client waits for more or cuts the body short.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 15\r\n\r\n"
                      "{\"status\":\"ok\"}");
    }
    static QHash<QTcpSocket *, QByteArray> &buffers() {
        static QHash<QTcpSocket *, QByteArray> all;
        return all;
    }
};

// Each learner gets one invoice of 15,000 and no payment, so all of them owe; main counts on that
// when it expects as many reminders as learners. The first failed insert returns before the
// commit.
bool fillSchool(DatabaseManager *dbm, int learners) {
    SchoolSeeder seeder(dbm->database());
    for (int id = 1; id <= learners; ++id) {
        Learner learner = schoolLearner(id);
        // Padding to eight digits gives every learner a ten-digit number of their own: learner 42
        // has 0700000042.
        learner.guardianPhone = QStringLiteral("07%1").arg(id, 8, 10, QLatin1Char('0'));
        if (!seeder.addLearner(learner) || !seeder.addFee({.receiptNo = QStringLiteral("INV-%1").arg(id),
                                                           .studentId = id,
                                                           .type = QStringLiteral("INVOICE"),
                                                           .amount = 15000.0}))
            return false;
    }
    return seeder.commit();
}

// Changes the SMS fields on a copy of the current configuration, so the other settings are handed
// back as they were.
bool useKeyedProvider() {
    GatewayConfig config = CommunicationGatewayManager::instance()->config();
    config.sms_provider = QStringLiteral("mspace");
    config.sms_endpoint.clear();
    config.sms_api_key = QStringLiteral("bench-sms-key");
    config.sms_username = QStringLiteral("bench_sms");
    return CommunicationGatewayManager::instance()->setConfig(config);
}

// The provider's own part: the same requests, bare, one after another, each waited for.
void roundTrips(int requests, const QByteArray &body) {
    const QUrl url(providerUrl(ProviderHost::MspaceSmsApi, QStringLiteral("/smsapi/v2/sendtext")));
    for (int n = 0; n < requests; ++n) {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        QNetworkReply *reply = CommunicationGatewayManager::instance()->postRequest(request, body);
        QEventLoop wait;
        QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
        // The provider lives in this same thread, so it can answer only while an event loop runs,
        // and this wait serves both ends. A reply already finished will not signal again, and
        // waiting for it would never end.
        if (!reply->isFinished()) wait.exec();
        reply->deleteLater();
    }
}

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    const int learners = intArgument(argc, argv, 1, 2000);
    const int rounds = intArgument(argc, argv, 2, 7);
    Report report(QStringLiteral("fee_reminders"));

    auto *dbm = DatabaseManager::instance();
    QTemporaryDir dir;
    InstantProvider provider;
    // The order matters: listening comes first, and the school is filled only once its database is
    // open.
    if (learners < 1 || rounds < 1 || !provider.listen(QHostAddress::LocalHost) ||
        !dbm->openDatabase(dir.filePath(QStringLiteral("fees.sqlite3"))) || !fillSchool(dbm, learners)) {
        report.note(QStringLiteral("cannot create the bench school"));
        return 1;
    }
    setLoopbackOnly(true);
    QUrl origin;
    origin.setScheme(QStringLiteral("http"));
    origin.setHost(QStringLiteral("127.0.0.1"));
    // listen() was given no port, so the system picked one, known only now.
    origin.setPort(provider.serverPort());
    setProviderHostOverride(origin);
    dbm->setCurrentUser(benchPrincipal());
    if (!useKeyedProvider()) {
        report.note(QStringLiteral("cannot set up the provider"));
        return 1;
    }

    sqlite3 *raw = sqliteHandle(dbm->database());
    RawStatement notice(raw,
                        QStringLiteral("INSERT INTO parent_notices (notice_type, channel, recipient_name, "
                                       "recipient_contact, student_admission, title, message_text, status, "
                                       "sent_at) VALUES ('FEE_REMINDER', 'SMS_AND_EMAIL', ?, ?, ?, "
                                       "'Fee Balance Reminder', ?, 'SENT', '2026-03-01T09:30:00')"));
    RawAuditChain audit(raw, benchPrincipal().username);
    if (!notice.ok() || !audit.ok()) {
        report.note(QStringLiteral("cannot prepare the raw inserts"));
        return 1;
    }
    const auto rawInserts = [&] {
        // Taking the write lock at the start and committing once spares the baseline a commit for
        // each row.
        rawExec(raw, "BEGIN IMMEDIATE");
        for (int id = 1; id <= learners; ++id) {
            const Learner learner = schoolLearner(id);
            notice.bind(1, learner.guardian)
                .bind(2, QStringLiteral("07%1 / ").arg(id, 8, 10, QLatin1Char('0')))
                .bind(3, learner.admissionNo)
                .bind(4, QStringLiteral(
                             "Dear Parent, %1 (Adm: %2) has an outstanding fee balance of KES 15,000.00 "
                             "at School Administration. Please clear by 2026-03-15 via Paybill 247247.")
                             .arg(learner.fullName, learner.admissionNo));
            notice.run();
            audit.append(QStringLiteral("FEE_REMINDER"),
                         QStringLiteral("Reminder to the guardian of %1").arg(learner.admissionNo));
        }
        rawExec(raw, "COMMIT");
    };

    // Rounded up, so a last part-filled batch counts: 2,000 learners make 20 requests, 2,001 make
    // 21.
    const int requests = (learners + kNumbersPerRequest - 1) / kNumbersPerRequest;
    // 1,300 bytes of filler: the provider looks only at the body's length.
    QByteArray batchBody(kNumbersPerRequest * 11 + 200, 'x');
    Paired broadcast;
    Samples provided;
    int processed = 0;
    for (int round = 0; round < rounds; ++round) {
        sampleInTurn(round, broadcast, rawInserts, [&] {
            processed =
                sendFeeReminders(QStringLiteral("Paybill 247247"), QDate(2026, 3, 15)).value().processed;
        });
        provided.ms.push_back(elapsedMs([&] { roundTrips(requests, batchBody); }));
    }
    // Had fewer learners been reminded, the two sides would have done unequal work and the ratio
    // would mean nothing.
    if (processed != learners) {
        report.note(QStringLiteral("the broadcast reminded %1 of %2 learners").arg(processed).arg(learners));
        return 1;
    }
    // The provider's part taken off every sample of the broadcast.
    Paired beyondProvider = broadcast;
    const double providerMs = provided.median();
    // Only the copy is reduced, leaving the first comparison below its full times. With a provider
    // median of 12 ms, a sample of 48 becomes 36, and one of 10 stops at 0.
    for (double &ms : beyondProvider.path.ms)
        ms = std::max(0.0, ms - providerMs);
    report.note(QStringLiteral("the provider's own round trips (%1 requests): median %2 ms")
                    .arg(requests)
                    .arg(providerMs, 0, 'f', 2));
    report.compare(QStringLiteral("reminder broadcast to %L1 guardians, as sent").arg(learners),
                   QStringLiteral("raw notice rows and chained audit entries, one transaction"), broadcast,
                   Goal::none());
    // Of the two comparisons only this one carries a limit, since the first still includes the
    // provider's time.
    report.compare(QStringLiteral("reminder broadcast to %L1 guardians, beyond the provider").arg(learners),
                   QStringLiteral("raw notice rows and chained audit entries, one transaction"),
                   beyondProvider, Goal::ratioAtMost(5.0));
    clearProviderHostOverride();
    return report.exitCode();
}
