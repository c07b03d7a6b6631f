// The order in which the phones' threads take what waits: an address's first sign-in takes the next
// free thread of the sign-ins ahead of every address's later tries, whatever came before it, and a
// try is an address's first only while none of its tries is under way or was refused lately.

#include "services/portal/PortalWorkers.h"

#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <QTest>

using namespace quellora;
using namespace Qt::StringLiterals;

class PortalWorkersTest : public QObject {
    Q_OBJECT

private slots:
    // With the one sign-in thread busy, fifty addresses' later tries wait, then a newcomer's first
    // try comes: the newcomer is served next, the later tries after it in the order they came.
    void firstTryIsServedAheadOfLaterOnes() {
        // Two threads: one for the sign-ins, one for the other requests.
        PortalWorkers workers(2);
        QSemaphore running;
        QSemaphore goOn;
        workers.run(u"address busy"_s, PortalWorkers::Kind::SignIn, [&] {
            running.release();
            goOn.acquire();
        });
        QVERIFY2(running.tryAcquire(1, 30000), "the busy try never ran");
        QMutex served;
        QStringList order;
        const auto tryFrom = [&](const QString &address) {
            return [&, address] {
                const QMutexLocker lock(&served);
                order << address;
            };
        };
        QStringList later;
        for (int i = 1; i <= 50; ++i) {
            const QString address = u"10.0.0.%1"_s.arg(i);
            later << address;
            workers.run(u"address "_s + address, PortalWorkers::Kind::SignIn, tryFrom(address));
        }
        workers.run(u"address newcomer"_s, PortalWorkers::Kind::FirstSignIn, tryFrom(u"newcomer"_s));
        goOn.release();
        QVERIFY2(QTest::qWaitFor([&] { return workers.pending() == 0; }, 30000),
                 "the tries were not all served");
        QCOMPARE(order, QStringList(u"newcomer"_s) + later);
    }

    // Whether each try, in turn, is its address's first.
    void firstTriesOfAnAddress_data() {
        QTest::addColumn<QStringList>("steps");  // "begin A", "end A 401", "wait" (a refusal's time passes)
        QTest::addColumn<QList<bool>>("firsts"); // for each "begin", in turn
        QTest::newRow("a newcomer") << QStringList{u"begin A"_s} << QList<bool>{true};
        QTest::newRow("a second try while the first is under way")
            << QStringList{u"begin A"_s, u"begin A"_s} << QList<bool>{true, false};
        QTest::newRow("after a refusal")
            << QStringList{u"begin A"_s, u"end A 401"_s, u"begin A"_s} << QList<bool>{true, false};
        QTest::newRow("after a refusal, another address")
            << QStringList{u"begin A"_s, u"end A 401"_s, u"begin B"_s} << QList<bool>{true, true};
        QTest::newRow("after a sign-in")
            << QStringList{u"begin A"_s, u"end A 401"_s, u"begin A"_s, u"end A 200"_s, u"begin A"_s}
            << QList<bool>{true, false, true};
        QTest::newRow("after a fault, nothing counted")
            << QStringList{u"begin A"_s, u"end A 500"_s, u"begin A"_s} << QList<bool>{true, true};
        QTest::newRow("a fault after a refusal")
            << QStringList{u"begin A"_s, u"end A 401"_s, u"begin A"_s, u"end A 500"_s, u"begin A"_s}
            << QList<bool>{true, false, false};
        QTest::newRow("a refusal long past")
            << QStringList{u"begin A"_s, u"end A 401"_s, u"wait"_s, u"begin A"_s} << QList<bool>{true, true};
    }

    void firstTriesOfAnAddress() {
        QFETCH(QStringList, steps);
        QFETCH(QList<bool>, firsts);
        SignInTries tries;
        SignInTries::Moment now{};
        QList<bool> seen;
        for (const QString &step : std::as_const(steps)) {
            const QStringList words = step.split(u' ');
            if (words.first() == "wait"_L1)
                now += SignInTries::kRecent + std::chrono::seconds(1);
            else if (words.first() == "begin"_L1)
                seen << tries.begin(words.at(1), now);
            else
                tries.end(words.at(1), words.at(2).toInt(), now);
        }
        QCOMPARE(seen, firsts);
    }
};

QTEST_GUILESS_MAIN(PortalWorkersTest)
#include "tst_portal_workers.moc"
