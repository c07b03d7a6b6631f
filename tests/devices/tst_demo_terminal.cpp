/*
 * Drives the simulated attendance terminal over loopback sockets: first its start on a busy port,
 * then a sync into a scratch database, then broken and well-formed packets. The cases share one
 * BiometricDeviceManager instance, and the terminal started by the first case serves the other
 * two, which read its port from the manager. Qt Test runs the slots in the order they are
 * declared, so moving the first one down would leave the others without a running terminal.
 */
#include "core/database/DatabaseManager.h"
#include "devices/PunchFixture.h"
#include "devices/biometrics/BiometricDeviceManager.h"
#include "devices/biometrics/TerminalProtocol.h"
#include "support/TestDatabase.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

class TestDemoTerminal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setApplicationIdentity(); }

    // Runs first: the simulated terminal starts once a process.
    void takenPortFallsBackToAFreeOne() {
        QTcpServer holder;
        // The result is kept because another program may already own 14370; the holder then cannot
        // listen, and the check that the port differs is skipped.
        const bool holding = holder.listen(QHostAddress::LocalHost, 14370);
        BiometricDeviceManager *manager = BiometricDeviceManager::instance();
        QVERIFY(manager->startDemoTerminal(14370));
        QVERIFY(manager->isDemoTerminalListening());
        const quint16 port = manager->demoTerminalPort();
        QVERIFY(port != 0);
        if (holding) QVERIFY(port != 14370);
        // A second start has to succeed and still keep the port that the first one chose.
        QVERIFY(manager->startDemoTerminal(14370));
        QCOMPARE(manager->demoTerminalPort(), port);
    }

    void syncedEndToEnd() {
        ScratchDatabase database;
        QVERIFY(database.ok());
        QVERIFY(addLearners(database.db(), {{1, "ADM-001", "Amina Otieno", ""},
                                            {2, "ADM-002", "Brian Kamau", ""},
                                            {8, "ADM-008", "Hope Achieng", ""}}));
        BiometricDeviceManager *manager = BiometricDeviceManager::instance();
        const BiometricDeviceManager::TerminalEndpoint endpoint = manager->terminalEndpoint().value();
        QCOMPARE(endpoint.host, u"127.0.0.1"_s);
        QCOMPARE(endpoint.port, manager->demoTerminalPort());

        QString message;
        // The log gets five rows but the count is 3: 1001, 1002 and 1008 map to the learners added
        // above, while 1009 and the RFID card are stored with an empty mapped_code.
        QCOMPARE(manager->syncConfiguredTerminal(&message), 3);
        QCOMPARE(message,
                 u"Synced 3 biometric punches from 127.0.0.1:%1 (0 attendance records auto-corrected)."_s.arg(
                     endpoint.port));
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QCOMPARE(queryRows(database.db(),
                           u"SELECT device_user_id, verify_mode, punch_timestamp, mapped_code FROM "
                           "biometric_punch_logs ORDER BY id"_s),
                 QStringList({u"1001|FINGERPRINT|%1 07:42:10|ADM-001"_s.arg(today),
                              u"1002|FINGERPRINT|%1 07:48:25|ADM-002"_s.arg(today),
                              u"1008|FINGERPRINT|%1 07:54:00|ADM-008"_s.arg(today),
                              u"1009|FINGERPRINT|%1 08:19:30|"_s.arg(today),
                              u"RFID-KE-9003|RFID_CARD|%1 07:51:12|"_s.arg(today)}));

        // The padded mode must be stored trimmed, and the punch keeps its own date instead of
        // today's. The sync then counts 1, since the five punches of the first sync are not
        // counted again.
        manager->queueDemoPunch(u" 1002 "_s, u" PIN "_s, QDateTime(QDate(2026, 7, 1), QTime(7, 30)));
        QCOMPARE(manager->syncConfiguredTerminal(&message), 1);
        QCOMPARE(scalar(database.db(),
                        u"SELECT verify_mode || ' ' || punch_timestamp FROM biometric_punch_logs "
                        "ORDER BY id DESC LIMIT 1"_s)
                     .toString(),
                 u"PIN 2026-07-01 07:30:00"_s);
    }

    // Garbage, half a packet and a crowd of idle clients get no answer, and the terminal
    // still serves a proper client afterwards.
    void hostileClientsGetNoAnswer() {
        const quint16 port = BiometricDeviceManager::instance()->demoTerminalPort();
        const QByteArray open = buildTerminalPacket(1000, 0, 1);
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        for (int i = 0; i < 60; ++i) {
            clients.push_back(std::make_unique<QTcpSocket>());
            clients.back()->connectToHost(u"127.0.0.1"_s, port);
        }
        // Only the first two sockets send anything; the other 58 just take up connections.
        QVERIFY(clients.front()->waitForConnected(2000));
        QVERIFY(clients.at(1)->waitForConnected(2000));
        clients.front()->write(QByteArray(5000, '\x50'));
        clients.at(1)->write(open.left(10));
        QByteArray badSum = open;
        badSum[11] = char(badSum[11] ^ 1);
        clients.at(1)->waitForBytesWritten(1000);
        // The pause lets the first ten bytes arrive alone. Without it they could reach the
        // terminal joined to the rest, and no split packet would be tested.
        QTest::qWait(50);
        clients.at(1)->write(open.mid(10) + badSum);
        for (int i = 0; i < 2; ++i)
            QVERIFY(!clients.at(i)->waitForReadyRead(300) || clients.at(i)->bytesAvailable() == 0);
        // Destroying the sockets closes their connections, and the wait gives the terminal time to
        // notice before the proper client connects.
        clients.clear();
        QTest::qWait(100);

        QTcpSocket proper;
        proper.connectToHost(u"127.0.0.1"_s, port);
        QVERIFY(proper.waitForConnected(2000));
        proper.write(open);
        QVERIFY(proper.waitForReadyRead(2000));
        quint16 command = 0, session = 0;
        QByteArray payload;
        QVERIFY(parseTerminalPacket(proper.readAll(), &command, &session, nullptr, &payload));
        QCOMPARE(command, quint16(2000));
        QCOMPARE(session, quint16(19248));
        QCOMPARE(payload, QByteArray("ZKTECO-K40-PRO-READY"));
    }
};

QTEST_GUILESS_MAIN(TestDemoTerminal)
#include "tst_demo_terminal.moc"
