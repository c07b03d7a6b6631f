/*
 * Sends an SMS through the gateway manager to a loopback peer that answers late, and interferes
 * with the sending window during the wait. Each test queues a timer and then clicks Send; the
 * click returns only once the send is over, so the timer has to fire inside it, which needs the
 * send to keep handling events. One timer clicks again, the other closes the window. Database,
 * peer and gateway settings are made once and shared, so both tests compare with counts taken
 * beforehand.
 */
#include "services/messaging/CommunicationGatewayManager.h"
#include "support/LoopbackHttpPeer.h"
#include "support/LoopbackProviders.h"
#include "support/TestDatabase.h"
#include "ui/widgets/WaitGuard.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// A page whose button sends an SMS the way a page should: guarded while the send waits,
// and careful about itself afterwards.
class SendingWindow : public QWidget {
public:
    SendingWindow() {
        auto *layout = new QVBoxLayout(this);
        send = new QPushButton(u"Send"_s, this);
        other = new QPushButton(u"Disabled by the page"_s, this);
        other->setEnabled(false);
        layout->addWidget(send);
        layout->addWidget(other);
        action = new QAction(u"Send SMS"_s, this);
        addAction(action);
        connect(send, &QPushButton::clicked, this, [this] { sendNotice(); });
    }

    void sendNotice() {
        ++started;
        // Lives until the slot returns, so if the window is deleted during the send, the guard
        // outlasts the controls it was given.
        const WaitGuard guard({send, other}, {action});
        const QPointer<SendingWindow> self(this);
        QString error;
        const bool ok =
            CommunicationGatewayManager::instance()->sendSingleSms(u"0711000001"_s, u"Hello"_s, &error);
        // Up to here only locals are used after the send; the members may be touched only once the
        // window is known to exist.
        if (!self) return;
        outcome = ok ? u"sent"_s : error;
    }

    QPushButton *send = nullptr;
    QPushButton *other = nullptr;
    QAction *action = nullptr;
    int started = 0;
    QString outcome;
};

} // namespace

class WaitGuardTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScratchDatabase> m_database;
    std::unique_ptr<LoopbackHttpPeer> m_provider;
    std::unique_ptr<LoopbackProviders> m_fake;

private slots:
    void initTestCase() {
        setApplicationIdentity();
        m_database = std::make_unique<ScratchDatabase>();
        QVERIFY(m_database->ok());
        m_provider = std::make_unique<LoopbackHttpPeer>();
        QVERIFY(m_provider->listen());
        m_fake = std::make_unique<LoopbackProviders>(m_provider->port());
        LoopbackHttpPeer::Reply late;
        // The timers fire at 200 ms, which leaves about 500 ms of waiting after them.
        late.delayMs = 700;
        m_provider->setReply(late);
        GatewayConfig config = CommunicationGatewayManager::instance()->config();
        config.sms_provider = u"mspace"_s;
        config.sms_endpoint.clear();
        config.sms_api_key = u"key-0123456789"_s;
        config.sms_username = u"shule"_s;
        QVERIFY(CommunicationGatewayManager::instance()->setConfig(config));
    }
    // Released in the reverse order of creation, as m_fake was built on the port of m_provider.
    void cleanupTestCase() {
        m_fake.reset();
        m_provider.reset();
        m_database.reset();
    }

    // While the send waits the controls are off, so a second click starts nothing; after it
    // they are on again, except the one the page had switched off itself.
    void controlsAreOffWhileTheSendWaits() {
        SendingWindow window;
        window.show();
        const int before = int(m_provider->requests().size());
        bool offDuringWait = false;
        QTimer::singleShot(200, &window, [&] {
            // Kept in a flag because a failing QVERIFY here would return from the lambda only.
            offDuringWait = !window.send->isEnabled() && !window.action->isEnabled();
            // click() does nothing on a disabled button, so started stays at 1.
            window.send->click();
        });
        window.send->click();
        QVERIFY(offDuringWait);
        QCOMPARE(window.started, 1);
        QCOMPARE(m_provider->requests().size(), before + 1);
        QCOMPARE(window.outcome, u"sent"_s);
        QVERIFY(window.send->isEnabled());
        QVERIFY(window.action->isEnabled());
        // The guard was given this button too, so it must restore the earlier state rather than
        // enable everything.
        QVERIFY(!window.other->isEnabled());
    }

    // Closing the window while its send waits: the send finishes and is logged, and the slot
    // returns without touching what is gone.
    void closingTheWindowMidSendIsSafe() {
        auto *window = new SendingWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        const QPointer<SendingWindow> watched(window);
        const int notices = scalar(m_database->db(), u"SELECT COUNT(*) FROM parent_notices"_s).toInt();
        QTimer::singleShot(200, [window] { window->close(); });
        window->send->click();
        // Closing deletes the window through a deferred event, so this keeps events running until
        // it is gone.
        QTRY_VERIFY(watched.isNull());
        // Compares SENT rows with all earlier rows plus one: with 1 notice before, 2 must now be
        // SENT.
        QCOMPARE(
            scalar(m_database->db(), u"SELECT COUNT(*) FROM parent_notices WHERE status = 'SENT'"_s).toInt(),
            notices + 1);
    }
};

QTEST_MAIN(WaitGuardTest)
#include "tst_waitguard.moc"
