// Requests from hostile or slow clients: read whole, answered or refused with a status, never
// reset; an address's share of the places, deadlines and a busy desk.

#include "LanServerFixture.h"

using namespace quellora;
using namespace quellora::test;

class LanClientsTest : public LanServerTestBase {
    Q_OBJECT

private slots:
    // --- hostile and slow clients (B10)

    void requestsAreReadWhole_data() {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QByteArray>("statusLine");
        QTest::addColumn<int>("routeRuns");
        const QByteArray write =
            postRequest("/api/record-assessment", R"({"score": 75})", QStringLiteral("TOKEN"));
        const qsizetype headEnd = write.indexOf("\r\n\r\n");
        QTest::newRow("head and body split with pauses")
            << QList<QByteArray>{write.left(20), write.mid(20, headEnd - 18), write.mid(headEnd + 2, 6),
                                 write.mid(headEnd + 8)}
            << QByteArray("HTTP/1.1 200 OK") << 1;
        QTest::newRow("head ended by bare line feeds")
            << QList<QByteArray>{"GET /api/status HTTP/1.1\nAuthorization: Bearer TOKEN\n\n"}
            << QByteArray("HTTP/1.1 200 OK") << 0;
        QTest::newRow("repeated authorization, last one counts")
            << QList<QByteArray>{"GET /api/status HTTP/1.1\r\nAuthorization: Bearer "
                                 "nothing\r\nauthorization: bEARER   TOKEN  \r\n\r\n"}
            << QByteArray("HTTP/1.1 200 OK") << 0;
        QTest::newRow("another scheme gives no token")
            << QList<QByteArray>{"GET /api/status HTTP/1.1\r\nAuthorization: Basic TOKEN\r\n\r\n"}
            << QByteArray("HTTP/1.1 401 Unauthorized") << 0;
        QTest::newRow("bearer without token")
            << QList<QByteArray>{"GET /api/status HTTP/1.1\r\nAuthorization: Bearer\r\n\r\n"}
            << QByteArray("HTTP/1.1 401 Unauthorized") << 0;
        QTest::newRow("token of many dots")
            << QList<QByteArray>{"GET /api/status HTTP/1.1\r\nAuthorization: Bearer a.b.c.d.e\r\n\r\n"}
            << QByteArray("HTTP/1.1 401 Unauthorized") << 0;
        QTest::newRow("oversize head")
            << QList<QByteArray>{"GET /api/status HTTP/1.1\r\nX-Filler: " + QByteArray(1024 * 1024, 'a')}
            << QByteArray("HTTP/1.1 400 Bad Request") << 0;
        QTest::newRow("oversize declared body")
            << QList<QByteArray>{"POST /api/record-assessment HTTP/1.1\r\nAuthorization: Bearer "
                                 "TOKEN\r\nContent-Length: 10485760\r\n\r\n"}
            << QByteArray("HTTP/1.1 413 Payload Too Large") << 0;
        QTest::newRow("length that is no number")
            << QList<QByteArray>{"POST /api/record-assessment HTTP/1.1\r\nAuthorization: Bearer "
                                 "TOKEN\r\nContent-Length: -5\r\n\r\n{}"}
            << QByteArray("HTTP/1.1 400 Bad Request") << 0;
        QTest::newRow("two lengths that disagree")
            << QList<QByteArray>{"POST /api/record-assessment HTTP/1.1\r\nAuthorization: Bearer "
                                 "TOKEN\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}"}
            << QByteArray("HTTP/1.1 400 Bad Request") << 0;
        QTest::newRow("chunked body")
            << QList<QByteArray>{"POST /api/record-assessment HTTP/1.1\r\nAuthorization: Bearer "
                                 "TOKEN\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n"}
            << QByteArray("HTTP/1.1 400 Bad Request") << 0;
    }

    void requestsAreReadWhole() {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QByteArray, statusLine);
        QFETCH(int, routeRuns);
        addAccount(QStringLiteral("amina"), QStringLiteral("Teacher"));
        const QByteArray token =
            m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Teacher")).toLatin1();
        for (QByteArray &chunk : chunks)
            chunk.replace("TOKEN", token);
        const int writes = auditCount(QStringLiteral("PORTAL_TEST_WRITE"));
        const RawReply got = rawExchange(m_port, chunks, 200);
        QCOMPARE(got.statusLine(), statusLine);
        QCOMPARE(got.bytes.count("HTTP/1.1 "), 1);
        QVERIFY(got.closedByServer);
        QCOMPARE(g_routeRuns, routeRuns);
        QCOMPARE(auditCount(QStringLiteral("PORTAL_TEST_WRITE")) - writes, routeRuns);
    }

    // A request answered inside another request's wait gets its own reply, and so does the
    // waiting one afterwards, each as its own caller.
    void requestsNestInsideAWait() {
        addAccount(QStringLiteral("amina"), QStringLiteral("Principal"));
        addAccount(QStringLiteral("tom"), QStringLiteral("Teacher"));
        g_innerToken = m_server->issueSessionToken(QStringLiteral("tom"), QStringLiteral("Teacher"));
        const RawReply outer = rawExchange(
            m_port,
            {postRequest("/api/send-digest", "{}",
                         m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Principal")))});
        QCOMPARE(outer.statusLine(), QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(outer.body(), QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(outer.bytes.count("\r\nContent-Length: "), 1);
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // A phone's request that takes its time is answered off the window: meanwhile the desk's
    // timers run, another phone's poll and a third's sign-in are answered, and so is a second
    // request of the first phone's session once its first is answered, in the order sent.
    void aSlowRequestHoldsNeitherTheWindowNorOtherPhones() {
        addAccount(QStringLiteral("tom"), QStringLiteral("Teacher"), QStringLiteral("tom-pass-1"));
        addAccount(QStringLiteral("ada"), QStringLiteral("Teacher"));
        const QString slowToken =
            m_server->issueSessionToken(QStringLiteral("ada"), QStringLiteral("Teacher"));
        const QString otherToken =
            m_server->issueSessionToken(QStringLiteral("ada"), QStringLiteral("Teacher"));
        QVERIFY(setLanRouteHandler("/api/status", nullptr, heldRoute));
        const auto restore = qScopeGuard([] {
            g_heldRelease.release(8);
            attachStatusRoute();
        });
        g_heldRuns = 0;
        g_heldRanOut = false;
        g_heldRelease.tryAcquire(g_heldRelease.available());
        const auto slow = sentFrom(m_port, QStringLiteral("127.0.0.1"), getRequest("/api/status", slowToken));
        QVERIFY(slow);
        QTRY_COMPARE_WITH_TIMEOUT(g_heldRuns.load(), 1, kEventWaitMs);
        const auto behind =
            sentFrom(m_port, QStringLiteral("127.0.0.1"), getRequest("/api/finance-ops", slowToken));
        QVERIFY(behind);
        // Held on its worker; a route answered on the window would hold this thread's timers and
        // every other phone until it ends, some seconds from now.
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
        tick.start(5);
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, kEventWaitMs);
        const RawReply signedIn = staffSignIn("tom", "tom-pass-1", QStringLiteral("127.0.0.2"));
        QCOMPARE(signedIn.statusLine(), QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(rawExchange(m_port, {getRequest("/api/finance-ops", otherToken)}).statusLine(),
                 QByteArray("HTTP/1.1 403 Forbidden"));
        QVERIFY2(!g_heldRanOut, "the slow request held the window");
        // The session's second request waits for its first.
        QCOMPARE(behind->bytesAvailable(), 0);
        QCOMPARE(g_heldRuns.load(), 1);
        g_heldRelease.release();
        waitUntilClosed(*slow);
        QVERIFY(slow->readAll().startsWith("HTTP/1.1 200 OK"));
        waitUntilClosed(*behind);
        QVERIFY(behind->readAll().startsWith("HTTP/1.1 403 Forbidden"));
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // Two phones' requests read at once are answered one per turn of the event loop: a timer
    // of the desktop's that falls due while the first is answered fires before the second.
    void dueTimersRunBetweenQueuedRequests() {
        addAccount(QStringLiteral("tom"), QStringLiteral("Teacher"));
        const QByteArray request = getRequest(
            "/api/status", m_server->issueSessionToken(QStringLiteral("tom"), QStringLiteral("Teacher")));
        // Taken in turns are the requests the window answers: those of the routes kept on it.
        QVERIFY(setLanRouteHandler("/api/status", nullptr, turnTakingRoute));
        QVERIFY(keepLanRouteOnWindow("/api/status", nullptr));
        const auto restore = qScopeGuard([] {
            attachStatusRoute();
            keepLanRouteOnWindow("/api/status", nullptr, false);
        });
        g_turns.clear();
        // Connected and sent without this thread's event loop running, so the server finds both
        // requests whole in the same pass and queues them together.
        QTcpSocket first, second;
        for (QTcpSocket *socket : {&first, &second}) {
            socket->connectToHost(QHostAddress::LocalHost, m_port);
            QVERIFY(socket->waitForConnected(30000));
            socket->write(request);
            QVERIFY(socket->waitForBytesWritten(30000));
        }
        QTRY_COMPARE_WITH_TIMEOUT(g_turns.size(), 3, kEventWaitMs);
        QCOMPARE(g_turns, QStringList({QStringLiteral("request"), QStringLiteral("timer"),
                                       QStringLiteral("request")}));
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // A client that says nothing, one that trickles its request and one that leaves before
    // the reply: the first is closed after ten seconds, the second answered 408 then, and no
    // route runs on what they sent.
    void slowClientsAreClosed() {
        addAccount(QStringLiteral("amina"), QStringLiteral("Teacher"));
        const QByteArray request =
            postRequest("/api/record-assessment", R"({"score": 75})",
                        m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Teacher")));
        QTcpSocket silent, trickling, leaving;
        // Started before the connections, so that however long a loaded machine takes to set
        // them up, the server's deadline cannot have begun before it.
        QElapsedTimer clock;
        clock.start();
        for (QTcpSocket *socket : {&silent, &trickling, &leaving})
            socket->connectToHost(QHostAddress::LocalHost, m_port);
        QTRY_VERIFY_WITH_TIMEOUT(silent.state() == QAbstractSocket::ConnectedState &&
                                     trickling.state() == QAbstractSocket::ConnectedState &&
                                     leaving.state() == QAbstractSocket::ConnectedState,
                                 kEventWaitMs);
        leaving.write(request.left(request.size() - 3));
        leaving.flush();
        QTest::qWait(100);
        leaving.abort();

        qsizetype sent = 0;
        // One byte every 50 ms: the whole request would need longer than ten seconds. The bound
        // only ends a test whose server never closes.
        while (trickling.state() == QAbstractSocket::ConnectedState &&
               clock.elapsed() < 3 * SchoolLanServer::kRequestDeadlineMs) {
            if (sent < request.size() - 1) {
                trickling.write(request.mid(sent++, 1));
                trickling.flush();
            }
            QTest::qWait(50);
        }
        // Answered 408 and closed at its deadline, however slowly a loaded machine got there,
        // and before the request was whole.
        QVERIFY2(clock.elapsed() >= 9500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(trickling.state(), QAbstractSocket::UnconnectedState);
        QVERIFY(sent < request.size() - 1);
        QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QAbstractSocket::UnconnectedState, kEventWaitMs);
        QVERIFY(silent.readAll().isEmpty());
        const RawReply timedOut{trickling.readAll()};
        QCOMPARE(timedOut.statusLine(), QByteArray("HTTP/1.1 408 Request Timeout"));
        QCOMPARE(timedOut.body(),
                 lanFailure(QStringLiteral("The request took too long to arrive. Try again.")));
        QCOMPARE(g_routeRuns, 0);
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // Ten thousand idle connections: a good request is still answered, the server never holds
    // more than its cap, and its descriptors come back once the idle ones time out.
    void crowdOfIdleConnections() {
        QVERIFY(raiseOpenFileLimit());
        QCOMPARE(rawExchange(m_port, {getRequest("/")}).statusLine(), QByteArray("HTTP/1.1 200 OK"));
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const int baseline = openDescriptors();

        QProcess crowd;
        QSignalSpy spoke(&crowd, &QProcess::readyReadStandardOutput);
        crowd.start(QStringLiteral("python3"),
                    {QStringLiteral(QUELLORA_TESTS_DIR "/services/portal/idle_clients.py"),
                     QString::number(m_port), QStringLiteral("10000")});
        QVERIFY(crowd.waitForStarted());
        // A real event loop, not qWait's sleeps: the listener must keep taking connections.
        int peak = 0;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] { peak = qMax(peak, openDescriptors() - baseline); });
        sampler.start(5);
        QByteArray said;
        QDeadlineTimer ready(120000);
        while (!said.contains('\n') && !ready.hasExpired()) {
            spoke.wait(1000);
            said += crowd.readAllStandardOutput();
        }
        sampler.stop();
        QVERIFY2(said.startsWith("ready "), said.constData());
        QVERIFY2(said.mid(6).trimmed().toInt() > 5000, said.constData());

        const RawReply good = rawExchange(m_port, {getRequest("/api/status")});
        QCOMPARE(good.statusLine(), QByteArray("HTTP/1.1 401 Unauthorized"));
        QVERIFY(opened() <= SchoolLanServer::kMaxConnections);
        QVERIFY2(peak <= SchoolLanServer::kMaxConnections + 8, qPrintable(QString::number(peak)));

        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
        crowd.closeWriteChannel();
        QVERIFY(crowd.waitForFinished(120000));
        QTRY_COMPARE_WITH_TIMEOUT(openDescriptors(), baseline, kEventWaitMs);
    }

    // At the cap, the connections that have sent nothing make room, longest silent first; a
    // request part-way through arriving is never cut off, and when every place holds one the
    // newcomer waits for a place. The crowds come from many addresses, none past its share.
    void capSparesRequestsUnderWay() {
        QVERIFY(raiseOpenFileLimit());
        holdConnectionsAsLongAsTheTestTakes();
        const QByteArray request = getRequest("/");
        // `count` connections from 127.0.<net>.1, .2, ..., `perAddress` from each.
        const auto connectAll = [this](std::vector<std::unique_ptr<QTcpSocket>> &sockets, int count, int net,
                                       int perAddress) {
            for (int i = 0; i < count; ++i) {
                sockets.push_back(std::make_unique<QTcpSocket>());
                sockets.back()->bind(
                    QHostAddress(QStringLiteral("127.0.%1.%2").arg(net).arg(1 + i / perAddress)));
                sockets.back()->connectToHost(QHostAddress::LocalHost, m_port);
            }
            QTRY_VERIFY_WITH_TIMEOUT(
                std::all_of(sockets.cbegin(), sockets.cend(),
                            [](const auto &socket) {
                                return socket->state() != QAbstractSocket::ConnectingState &&
                                       socket->state() != QAbstractSocket::HostLookupState;
                            }),
                kEventWaitMs);
        };

        QTcpSocket halfway;
        halfway.connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(halfway.waitForConnected(30000));
        halfway.write(request.left(12));
        halfway.flush();
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 1, kEventWaitMs);
        QTest::qWait(100);

        std::vector<std::unique_ptr<QTcpSocket>> silent;
        connectAll(silent, 300, 1, 30);
        if (QTest::currentTestFailed()) return;
        QTest::qWait(200);
        QVERIFY(opened() <= SchoolLanServer::kMaxConnections);
        halfway.write(request.mid(12));
        halfway.flush();
        QTRY_COMPARE_WITH_TIMEOUT(halfway.state(), QAbstractSocket::UnconnectedState, kEventWaitMs);
        QVERIFY(halfway.readAll().startsWith("HTTP/1.1 200 OK"));
        silent.clear();
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);

        std::vector<std::unique_ptr<QTcpSocket>> arriving;
        connectAll(arriving, SchoolLanServer::kMaxConnections, 2, SchoolLanServer::kMaxConnectionsPerAddress);
        if (QTest::currentTestFailed()) return;
        for (const auto &socket : arriving) {
            socket->write(request.left(12));
            socket->flush();
        }
        QTRY_COMPARE_WITH_TIMEOUT(opened(), SchoolLanServer::kMaxConnections, kEventWaitMs);
        QTest::qWait(200);
        std::unique_ptr<QTcpSocket> newcomer = sentFrom(m_port, QStringLiteral("127.0.3.1"), request);
        QVERIFY(newcomer);
        QTRY_COMPARE_WITH_TIMEOUT(opened(), SchoolLanServer::kMaxConnections + 1, kEventWaitMs);
        QTest::qWait(200);
        QCOMPARE(newcomer->state(), QAbstractSocket::ConnectedState);
        QVERIFY(newcomer->readAll().isEmpty());
        for (const auto &socket : arriving) {
            socket->write(request.mid(12));
            socket->flush();
        }
        arriving.push_back(std::move(newcomer));
        const QString failure = unanswered(arriving, QStringLiteral("127.0.2.1-8 and 127.0.3.1"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // One laptop holding three hundred half-sent requests keeps no more than its share of the
    // places and its waiting room, never another address's: a phone's request under way
    // meanwhile is answered, and so are fifty more. No request of the laptop's that was taken in
    // is cut off for a newer one: its newest are refused instead, with a 503 and a sentence.
    void oneAddressHoldsOnlyItsShare() {
        QVERIFY(raiseOpenFileLimit());
        holdConnectionsAsLongAsTheTestTakes();
        const QByteArray request = getRequest("/");
        const QString phone = QStringLiteral("127.0.0.1");
        const QString laptop = QStringLiteral("127.0.0.2");
        const int held = SchoolLanServer::kMaxConnectionsPerAddress + SchoolLanServer::kMaxWaitingPerAddress;

        const std::unique_ptr<QTcpSocket> underWay = sentFrom(m_port, phone, request.left(12));
        QVERIFY(underWay);
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 1, kEventWaitMs);

        std::vector<std::unique_ptr<QTcpSocket>> laptops;
        const auto holdOneMore = [&] {
            laptops.push_back(sentFrom(m_port, laptop, request.left(12)));
            return laptops.back() != nullptr;
        };
        for (int i = 0; i < 300; ++i) {
            QVERIFY(holdOneMore());
            // Now and then the server takes what has arrived, as it would from a real laptop.
            if (i % 16 == 15) QTest::qWait(5);
        }
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 1 + held, kEventWaitMs);

        underWay->write(request.mid(12));
        waitUntilClosed(*underWay);
        QVERIFY(underWay->readAll().startsWith("HTTP/1.1 200 OK"));
        for (int i = 0; i < 50; ++i) {
            QVERIFY(holdOneMore() && holdOneMore());
            QTest::qWait(5);
            const RawReply reply = rawExchange(m_port, {request}, 0, phone);
            QVERIFY2(reply.statusLine() == "HTTP/1.1 200 OK", qPrintable(QString::number(i)));
        }
        // The refused close as their refusals are read.
        QTRY_COMPARE_WITH_TIMEOUT(opened(), held, kEventWaitMs);

        // What the laptop kept are its oldest connections, the first of them in places and the
        // next waiting for one, which they get as places come free.
        // What went wrong with the laptop's request, empty when it was answered.
        const auto finish = [&](int i) -> QString {
            QTcpSocket &kept = *laptops.at(i);
            const QString which = QStringLiteral("the laptop's request %1 ").arg(i + 1);
            if (kept.state() != QAbstractSocket::ConnectedState) return which + QStringLiteral("was closed");
            kept.write(request.mid(12));
            kept.flush();
            waitUntilClosed(kept);
            if (kept.state() != QAbstractSocket::UnconnectedState)
                return which + QStringLiteral("got no answer");
            const QByteArray reply = kept.readAll();
            return reply.startsWith("HTTP/1.1 200 OK")
                       ? QString()
                       : which + QStringLiteral("got \"%1\"")
                                     .arg(QString::fromLatin1(reply.left(reply.indexOf("\r\n"))));
        };
        QString failure = finish(0);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        for (int i = 1; i < SchoolLanServer::kMaxConnectionsPerAddress; ++i)
            laptops.at(i)->abort();
        failure = finish(held - 1);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        waitUntilClosed(*laptops.back());
        QVERIFY(laptops.back()->readAll().startsWith("HTTP/1.1 503 Service Unavailable"));
        laptops.clear();
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // Phones behind one router share its address. Their requests sent while the desk is busy
    // (here: while this thread, the server's, runs no event loop) have all arrived before the
    // server takes in the first connection, more of them than the address has places: every
    // one is answered and every write is made.
    void burstFromOneAddressLosesNoRequest_data() {
        QTest::addColumn<int>("phones");
        QTest::addColumn<bool>("writes");
        QTest::newRow("40 polls") << 40 << false;
        QTest::newRow("60 polls") << 60 << false;
        QTest::newRow("40 writes") << 40 << true;
    }

    void burstFromOneAddressLosesNoRequest() {
        QFETCH(int, phones);
        QFETCH(bool, writes);
        QVERIFY(raiseOpenFileLimit());
        holdConnectionsAsLongAsTheTestTakes();
        addAccount(QStringLiteral("amina"), QStringLiteral("Teacher"));
        const QString token = m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Teacher"));
        const QByteArray request =
            writes ? postRequest("/api/record-assessment", "{}", token) : getRequest("/api/status", token);
        const QString address = QStringLiteral("127.0.0.1");
        Sockets sockets;
        for (int i = 0; i < phones; ++i) {
            sockets.push_back(sentFrom(m_port, address, request));
            QVERIFY(sockets.back());
        }
        const QString failure = unanswered(sockets, address);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(g_routeRuns, writes ? phones : 0);
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // A phone's request half-sent outlasts three hundred connections opened from its own
    // address, each sending half a request too: those that find the address's places and
    // waiting room taken are refused 503 with a sentence, never reset; none already taken in is
    // cut off, the phone's least of all.
    void halfSentRequestOutlastsABurstFromItsAddress() {
        QVERIFY(raiseOpenFileLimit());
        holdConnectionsAsLongAsTheTestTakes();
        const QByteArray request = getRequest("/");
        const QString address = QStringLiteral("127.0.0.1");
        const std::unique_ptr<QTcpSocket> phone = sentFrom(m_port, address, request.left(12));
        QVERIFY(phone);
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 1, kEventWaitMs);

        Sockets burst;
        for (int i = 0; i < 300; ++i) {
            burst.push_back(sentFrom(m_port, address, request.left(12)));
            QVERIFY(burst.back());
            if (i % 16 == 15) QTest::qWait(5);
        }
        const int held = SchoolLanServer::kMaxConnectionsPerAddress + SchoolLanServer::kMaxWaitingPerAddress;
        QTRY_COMPARE_WITH_TIMEOUT(opened(), held, kEventWaitMs);
        // The refused are the newest, each told why; the others still wait, connected.
        const Sockets refused(std::make_move_iterator(burst.begin() + held - 1),
                              std::make_move_iterator(burst.end()));
        burst.resize(held - 1);
        const QString lost = awaitAnswers(refused, address);
        QVERIFY2(lost.isEmpty(), qPrintable(lost));
        const QList<QByteArray> replies = repliesOf(refused);
        const QString wrong = unexpectedReply(replies, {"HTTP/1.1 503 Service Unavailable"}, address);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(RawReply{replies.constLast()}.body(),
                 lanFailure(QStringLiteral("The school's computer is busy. Try again in a moment.")));
        QVERIFY(std::all_of(burst.cbegin(), burst.cend(), [](const auto &socket) {
            return socket->state() == QAbstractSocket::ConnectedState;
        }));

        QCOMPARE(phone->state(), QAbstractSocket::ConnectedState);
        phone->write(request.mid(12));
        waitUntilClosed(*phone);
        QVERIFY(phone->readAll().startsWith("HTTP/1.1 200 OK"));
        burst.clear();
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // Fifty phones behind one router poll every five seconds without waiting for their last
    // poll, and ten of them post a write, while the desk is busy for twelve seconds (this
    // thread, the server's, runs no event loop): every request gets a status, 200 or, past the
    // address's places and waiting room, 503; none is reset, the refused are polls, and every
    // write was answered and ran.
    void fiftyPhonesPollingThroughABusyDesk() {
        QVERIFY(raiseOpenFileLimit());
        addAccount(QStringLiteral("amina"), QStringLiteral("Teacher"));
        const QString token = m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Teacher"));
        constexpr int kHeldMs = 12000;
        QProcess phones;
        phones.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        phones.start(QStringLiteral("python3"),
                     {QStringLiteral(QUELLORA_TESTS_DIR "/services/portal/polling_phones.py"),
                      QString::number(m_port), token, QStringLiteral("50"), QStringLiteral("10"),
                      QString::number(kHeldMs / 1000 + 1)});
        QVERIFY(phones.waitForStarted(30000));
        QVERIFY(phones.waitForReadyRead(30000));
        QByteArray said = phones.readAllStandardOutput();
        QVERIFY2(said.startsWith("started"), said.constData());
        // The desk at work: nothing of the server runs.
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < kHeldMs)
            QThread::msleep(50);
        // The phones end on their own once every request has an end, each within 30 s of
        // being sent (the desk held it for twelve of them).
        const bool ended = QTest::qWaitFor([&] { return phones.state() == QProcess::NotRunning; }, 60000);
        said += phones.readAllStandardOutput();
        QVERIFY2(ended, said.constData());
        const QByteArray done = said.mid(said.lastIndexOf("done "));
        QVERIFY2(said.count("\nlost ") == 0 && done.startsWith("done "), said.constData());
        const QList<QByteArray> figures = done.trimmed().split(' ');
        QCOMPARE(figures.size(), 7);
        const int requests = figures.at(1).toInt(), answered = figures.at(2).toInt(),
                  refused = figures.at(3).toInt(), writes = figures.at(5).toInt(),
                  writesAnswered = figures.at(6).toInt();
        QCOMPARE(answered + refused, requests);
        // Past the places and the waiting room, as the page polled: some were refused.
        QVERIFY2(refused > 0, done.constData());
        QCOMPARE(writes, 10);
        // The refusals fell on polls, which the page makes again at its next turn.
        QVERIFY2(writesAnswered == writes, done.constData());
        QCOMPARE(g_routeRuns, writesAnswered);
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // An address's places are held by requests under way and its waiting room is full when one
    // more request comes: a write takes the place of the newest waiting status poll, which is
    // refused 503 (the page polls again at its next turn), and is answered and made once. A poll
    // coming then is refused itself, and so is a write where only writes wait: none of those is
    // taken for another.
    void writeTakesTheWaitingPlaceOfAPoll_data() {
        QTest::addColumn<bool>("waitingWrites");
        QTest::addColumn<bool>("newcomerWrites");
        QTest::newRow("write after waiting polls") << false << true;
        QTest::newRow("poll after waiting polls") << false << false;
        QTest::newRow("write after waiting writes") << true << true;
    }

    void writeTakesTheWaitingPlaceOfAPoll() {
        QFETCH(bool, waitingWrites);
        QFETCH(bool, newcomerWrites);
        QVERIFY(raiseOpenFileLimit());
        holdConnectionsAsLongAsTheTestTakes();
        addAccount(QStringLiteral("amina"), QStringLiteral("Teacher"));
        const QString token = m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Teacher"));
        const QByteArray poll = getRequest("/api/status", token);
        const QByteArray write = postRequest("/api/record-assessment", "{}", token);
        const QByteArray page = getRequest("/");
        const QString address = QStringLiteral("127.0.0.1");
        Sockets underWay;
        for (int i = 0; i < SchoolLanServer::kMaxConnectionsPerAddress; ++i) {
            underWay.push_back(sentFrom(m_port, address, page.left(12)));
            QVERIFY(underWay.back());
        }
        QTRY_COMPARE_WITH_TIMEOUT(opened(), SchoolLanServer::kMaxConnectionsPerAddress, kEventWaitMs);
        Sockets waiting;
        for (int i = 0; i < SchoolLanServer::kMaxWaitingPerAddress; ++i) {
            waiting.push_back(sentFrom(m_port, address, waitingWrites ? write : poll));
            QVERIFY(waiting.back());
        }
        const int held = SchoolLanServer::kMaxConnectionsPerAddress + SchoolLanServer::kMaxWaitingPerAddress;
        QTRY_COMPARE_WITH_TIMEOUT(opened(), held, kEventWaitMs);

        Sockets newcomer;
        newcomer.push_back(sentFrom(m_port, address, newcomerWrites ? write : poll));
        QVERIFY(newcomer.back());
        // One refusal, whoever it is for, before the places come free.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return std::any_of(waiting.cbegin(), waiting.cend(),
                                   [](const auto &socket) { return socket->bytesAvailable() > 0; }) ||
                       newcomer.back()->bytesAvailable() > 0;
            },
            kEventWaitMs));
        for (const auto &socket : underWay) {
            socket->write(page.mid(12));
            socket->flush();
        }
        QString failure = unanswered(underWay, address);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString lost = awaitAnswers(waiting, address) + awaitAnswers(newcomer, address);
        QVERIFY2(lost.isEmpty(), qPrintable(lost));
        const QList<QByteArray> waited = repliesOf(waiting);
        const QByteArray came = newcomer.back()->readAll();
        const QByteArray refused = "HTTP/1.1 503 Service Unavailable";
        if (newcomerWrites && !waitingWrites) {
            QVERIFY2(came.startsWith("HTTP/1.1 200 OK"),
                     qPrintable(QStringLiteral("the write was refused for a waiting poll: \"%1\"")
                                    .arg(QString::fromLatin1(came.left(came.indexOf("\r\n"))))));
            // The newest poll made way, told why; the others were answered.
            QVERIFY(waited.constLast().startsWith(refused));
            failure = unexpectedReply(waited.first(waited.size() - 1), {"HTTP/1.1 200 OK"}, address);
        } else {
            QVERIFY2(came.startsWith(refused), came.left(came.indexOf("\r\n")).constData());
            failure = unexpectedReply(waited, {"HTTP/1.1 200 OK"}, address);
        }
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const int writesAnswered =
            (waitingWrites ? int(waited.size()) : 0) + (newcomerWrites && !waitingWrites ? 1 : 0);
        QCOMPARE(g_routeRuns, writesAnswered);
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // Past the cap of refused connections still draining, the one refused first is closed to make
    // room: after its refusal was written and once what its client sent since is read, so the
    // client gets its 503 and the end of the connection, never a reset.
    void refusedAtTheCapAreClosedNotReset() {
        QVERIFY(raiseOpenFileLimit());
        holdConnectionsAsLongAsTheTestTakes();
        const QByteArray request = getRequest("/");
        const QString address = QStringLiteral("127.0.0.1");
        Sockets held;
        const int full = SchoolLanServer::kMaxConnectionsPerAddress + SchoolLanServer::kMaxWaitingPerAddress;
        for (int i = 0; i < full; ++i) {
            held.push_back(sentFrom(m_port, address, request.left(12)));
            QVERIFY(held.back());
            if (i % 16 == 15) QTest::qWait(5);
        }
        QTRY_COMPARE_WITH_TIMEOUT(opened(), full, kEventWaitMs);
        // Clients that read nothing and stay, so their refusals keep draining.
        std::vector<std::unique_ptr<RawClient>> refused;
        const auto refuseOneMore = [&] {
            refused.push_back(std::make_unique<RawClient>(m_port, address, request));
            return refused.back()->valid();
        };
        QVERIFY(refuseOneMore());
        RawClient &first = *refused.front();
        QVERIFY(QTest::qWaitFor([&] { return first.heardFrom(); }, kEventWaitMs));
        while (int(refused.size()) < SchoolLanServer::kMaxRefused) {
            QVERIFY(refuseOneMore());
            if (refused.size() % 16 == 0) QTest::qWait(5);
        }
        QTRY_COMPARE_WITH_TIMEOUT(opened(), full + SchoolLanServer::kMaxRefused, kEventWaitMs);

        // The first client sends on after its refusal, and one more is refused before the server
        // has read that.
        QVERIFY(first.send(QByteArray(2048, 'x')));
        QVERIFY(refuseOneMore());
        const RawClient &last = *refused.back();
        QVERIFY(QTest::qWaitFor([&] { return last.heardFrom(); }, kEventWaitMs));
        QVERIFY(
            QTest::qWaitFor([&] { return opened() == full + SchoolLanServer::kMaxRefused; }, kEventWaitMs));
        const QByteArray told = first.readToEnd();
        QVERIFY2(told.startsWith("HTTP/1.1 503 Service Unavailable") &&
                     told.endsWith(lanFailure(QStringLiteral("The school's computer is busy. "
                                                             "Try again in a moment."))),
                 told.right(80).constData());
        refused.clear();
        held.clear();
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // A client that closes its sending side after a whole request still gets its answer, and
    // its write is made, whether its request found a place or waited for one.
    void halfClosedRequestsAreAnswered_data() {
        QTest::addColumn<int>("requests");
        QTest::newRow("ten writes") << 10;
        QTest::newRow("forty writes from one address") << SchoolLanServer::kMaxConnectionsPerAddress + 8;
    }

    void halfClosedRequestsAreAnswered() {
        QFETCH(int, requests);
        QVERIFY(raiseOpenFileLimit());
        holdConnectionsAsLongAsTheTestTakes();
        addAccount(QStringLiteral("amina"), QStringLiteral("Teacher"));
        const QByteArray request =
            postRequest("/api/record-assessment", "{}",
                        m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Teacher")));
        const QString address = QStringLiteral("127.0.0.1");
        Sockets sockets;
        for (int i = 0; i < requests; ++i) {
            sockets.push_back(sentFrom(m_port, address, request, true));
            QVERIFY(sockets.back());
        }
        const QString failure = unanswered(sockets, address);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(g_routeRuns, requests);
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // A whole request that waits for a place longer than a request has to arrive is answered
    // once it has one: its time ran out waiting, not arriving.
    void wholeRequestWaitsPastTheDeadline() {
        QVERIFY(raiseOpenFileLimit());
        constexpr int kDeadlineMs = 1000;
        m_server->setRequestDeadlineMs(kDeadlineMs);
        g_holdMs = 3 * kDeadlineMs;
        QVERIFY(setLanRouteHandler("/api/send-digest", "POST", holdingRoute));
        const auto restore =
            qScopeGuard([] { setLanRouteHandler("/api/send-digest", "POST", waitingRoute); });
        addAccount(QStringLiteral("amina"), QStringLiteral("Principal"));
        const QByteArray request =
            postRequest("/api/send-digest", "{}",
                        m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Principal")));
        const QString address = QStringLiteral("127.0.0.1");
        // The address's places all held by requests being answered, and one more that waits.
        Sockets sockets;
        for (int i = 0; i < SchoolLanServer::kMaxConnectionsPerAddress; ++i) {
            sockets.push_back(sentFrom(m_port, address, request));
            QVERIFY(sockets.back());
        }
        sockets.push_back(sentFrom(m_port, address, getRequest("/")));
        QVERIFY(sockets.back());
        const QString failure = unanswered(sockets, address);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // An address holding its share of places, all with requests under way, while every place
    // is taken: its newcomer waits for one of its own places rather than closing another
    // address's silent connection, and is answered once its address's requests are.
    void fullAddressDropsOnlyItsOwn() {
        QVERIFY(raiseOpenFileLimit());
        holdConnectionsAsLongAsTheTestTakes();
        const QByteArray request = getRequest("/");
        const int share = SchoolLanServer::kMaxConnectionsPerAddress;
        Sockets others;
        for (int i = 0; i < SchoolLanServer::kMaxConnections - share; ++i) {
            others.push_back(std::make_unique<QTcpSocket>());
            others.back()->bind(QHostAddress(QStringLiteral("127.0.5.%1").arg(1 + i / share)));
            others.back()->connectToHost(QHostAddress::LocalHost, m_port);
        }
        QTRY_COMPARE_WITH_TIMEOUT(opened(), SchoolLanServer::kMaxConnections - share, kEventWaitMs);
        const QString full = QStringLiteral("127.0.4.1");
        Sockets own;
        for (int i = 0; i < share; ++i) {
            own.push_back(sentFrom(m_port, full, request.left(12)));
            QVERIFY(own.back());
        }
        QTRY_COMPARE_WITH_TIMEOUT(opened(), SchoolLanServer::kMaxConnections, kEventWaitMs);
        own.push_back(sentFrom(m_port, full, request));
        QVERIFY(own.back());
        const auto anotherClosed = [&] {
            return std::any_of(others.cbegin(), others.cend(), [](const auto &socket) {
                return socket->state() != QAbstractSocket::ConnectedState;
            });
        };
        // Taken in: waiting, or (the fault) in the place of another address's connection.
        QTRY_VERIFY_WITH_TIMEOUT(opened() == SchoolLanServer::kMaxConnections + 1 || anotherClosed(),
                                 kEventWaitMs);
        QVERIFY2(!anotherClosed(), "another address's silent connection was closed for a full address");
        for (int i = 0; i < share; ++i) {
            own.at(i)->write(request.mid(12));
            own.at(i)->flush();
        }
        const QString failure = unanswered(own, full);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(!anotherClosed());
        others.clear();
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }

    // Eight addresses trickle requests a byte at a time into every place and waiting room
    // they can get, and reconnect as soon as one is closed. Each trickle is answered 408 at its
    // deadline, and a phone at a ninth address has every poll answered as places come free.
    void tricklingAddressesLeaveRoomForAnother() {
        QVERIFY(raiseOpenFileLimit());
        // Short, so the trickles time out within the test; each takes longer than it to arrive.
        m_server->setRequestDeadlineMs(2000);
        addAccount(QStringLiteral("amina"), QStringLiteral("Teacher"));
        const QByteArray poll = getRequest(
            "/api/status", m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Teacher")));
        const int addresses = SchoolLanServer::kMaxConnections / SchoolLanServer::kMaxConnectionsPerAddress;
        struct Trickle {
            std::unique_ptr<QTcpSocket> socket;
            QString address;
            qsizetype sent = 0;
            // Connections of this trickle the server has closed so far.
            int closed = 0;
        };
        std::vector<Trickle> trickles;
        QList<QByteArray> told;
        // The first byte goes with the connection: one that has sent nothing may be closed to
        // make room, and the phone would take its place rather than wait for a trickle's.
        const auto connectTrickle = [&](Trickle &trickle) {
            trickle.socket = sentFrom(m_port, trickle.address, poll.left(1));
            trickle.sent = 1;
            return trickle.socket != nullptr;
        };
        // Every place taken, and every waiting room.
        const int perAddress =
            SchoolLanServer::kMaxConnectionsPerAddress + SchoolLanServer::kMaxWaitingPerAddress;
        for (int i = 0; i < addresses * perAddress; ++i) {
            trickles.push_back({nullptr, QStringLiteral("127.0.6.%1").arg(1 + i % addresses)});
            QVERIFY(connectTrickle(trickles.back()));
        }
        QTimer drip;
        connect(&drip, &QTimer::timeout, this, [&] {
            for (Trickle &trickle : trickles) {
                if (!trickle.socket) continue;
                QTcpSocket &socket = *trickle.socket;
                if (socket.state() == QAbstractSocket::UnconnectedState) {
                    told.append(socket.readAll());
                    ++trickle.closed;
                    connectTrickle(trickle);
                } else if (socket.state() == QAbstractSocket::ConnectedState &&
                           trickle.sent < poll.size() - 1) {
                    socket.write(poll.mid(trickle.sent++, 1));
                }
            }
        });
        drip.start(100);
        QTRY_VERIFY_WITH_TIMEOUT(opened() >= addresses * perAddress, kHangMs);

        // The phone's poll takes the first place that comes free, so it is answered before every
        // trickle holding a place or waiting when it came has been closed, and its successor
        // after it: counted in the server's own events, not in seconds a loaded machine stretches.
        // The bound on the wait is for a hang alone.
        const QString phone = QStringLiteral("127.0.7.1");
        for (int i = 0; i < 5; ++i) {
            std::vector<int> closedBefore;
            for (const Trickle &trickle : trickles)
                closedBefore.push_back(trickle.closed);
            Sockets polls;
            polls.push_back(sentFrom(m_port, phone, poll));
            QVERIFY(polls.back());
            const auto answered = [&] { return polls.back()->state() == QAbstractSocket::UnconnectedState; };
            const auto everyTrickleClosedTwice = [&] {
                for (std::size_t t = 0; t < trickles.size(); ++t)
                    if (trickles[t].socket && trickles[t].closed < closedBefore[t] + 2) return false;
                return true;
            };
            QVERIFY2(
                QTest::qWaitFor([&] { return answered() || everyTrickleClosedTwice(); }, kHangMs) &&
                    answered(),
                qPrintable(QStringLiteral("poll %1 from %2 got no answer while every trickle's connection "
                                          "was closed twice")
                               .arg(i + 1)
                               .arg(phone)));
            const QString wrongReply = unexpectedReply(repliesOf(polls), {"HTTP/1.1 200 OK"}, phone);
            QVERIFY2(wrongReply.isEmpty(), qPrintable(QStringLiteral("poll %1: ").arg(i + 1) + wrongReply));
        }
        drip.stop();
        // The trickles closed so far were told why, 408 at their deadline or 503 past the
        // waiting room; only one that had not yet sent its first byte when the server took it in
        // may have been closed without a word, to make room.
        told.removeAll(QByteArray());
        const QString wrong =
            unexpectedReply(told, {"HTTP/1.1 408 Request Timeout", "HTTP/1.1 503 Service Unavailable"},
                            QStringLiteral("127.0.6.*"));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        const QByteArray timedOut =
            lanFailure(QStringLiteral("The request took too long to arrive. Try again."));
        QVERIFY(std::any_of(told.cbegin(), told.cend(), [&](const QByteArray &reply) {
            return reply.startsWith("HTTP/1.1 408 Request Timeout") && reply.endsWith(timedOut);
        }));
        trickles.clear();
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kHangMs);
    }

    // A request being answered is never closed to make room, however many silent connections
    // of its own address arrive while its route waits.
    void requestBeingAnsweredIsNeverDropped() {
        QVERIFY(raiseOpenFileLimit());
        QVERIFY(setLanRouteHandler("/api/send-digest", "POST", crowdedRoute));
        const auto restore =
            qScopeGuard([] { setLanRouteHandler("/api/send-digest", "POST", waitingRoute); });
        addAccount(QStringLiteral("amina"), QStringLiteral("Principal"));
        const RawReply answered = rawExchange(
            m_port,
            {postRequest("/api/send-digest", "{}",
                         m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Principal")))},
            0, QStringLiteral("127.0.0.1"));
        QCOMPARE(answered.statusLine(), QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(answered.body(), QByteArray(R"({"ok":true})"));
        QTRY_COMPARE_WITH_TIMEOUT(opened(), 0, kEventWaitMs);
    }
};

QTEST_MAIN(LanClientsTest)
#include "tst_lan_clients.moc"
