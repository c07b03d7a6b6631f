#include "support/ScriptedPrompts.h"
#include "ui/widgets/LongWorkRunner.h"

#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <utility>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

class LongWorkRunnerTest : public QObject {
    Q_OBJECT

private slots:
    void init() { Prompts::install(&m_prompts); }
    void cleanup() { Prompts::install(nullptr); }

    // A part runs on a thread of its own while the window's thread turns its events: a timer of
    // the window fires before the part is done. What a person does meanwhile reaches nothing but
    // the progress window; afterwards the window answers again.
    void aPartRunsOffTheWindowsThreadWithTheWindowHeld() {
        QPushButton button(u"Restore"_s);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        int clicks = 0;
        connect(&button, &QPushButton::clicked, this, [&] { ++clicks; });
        QSemaphore clicked;
        QTimer::singleShot(0, this, [&] {
            QTest::mouseClick(&button, Qt::LeftButton);
            clicked.release();
        });
        const LongWorkRunner running(nullptr, u"Restoring"_s, u"Restoring the school's records"_s);
        std::atomic<bool> offTheWindowsThread = false;
        running.work().run([&] {
            offTheWindowsThread = QThread::currentThread() != qApp->thread();
            // Done only once the window's thread has turned its events.
            clicked.acquire();
        });
        QVERIFY(offTheWindowsThread);
        QCOMPARE(clicks, 0);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }

    // The progress window's Cancel reaches the work, and its steps were shown.
    void theProgressWindowsCancelReachesTheWork() {
        m_prompts.cancelProgressAt = 40;
        const LongWorkRunner running(nullptr, u"Restoring"_s, u"Restoring"_s);
        running.work().run([&] { running.work().reach(50, u"Reading the backup"_s); });
        QVERIFY(running.work().cancelled());
        QVERIFY(m_prompts.progressSteps.contains(std::pair{50, 100}));
    }

    // What waits for no long work (a sign-in window after the desk was signed out) runs only once
    // the part has ended: opened while the part holds every other window's keys, it would take none.
    void whatWaitsRunsOnceThePartHasEnded() {
        QObject context;
        int ran = 0;
        bool ranUnderway = true;
        bool askedUnderway = false;
        QSemaphore asked;
        QTimer::singleShot(0, this, [&] {
            askedUnderway = longWorkUnderway();
            whenNoLongWork(&context, [&] {
                ++ran;
                ranUnderway = longWorkUnderway();
            });
            asked.release();
        });
        {
            const LongWorkRunner running(nullptr, u"Closing"_s, u"Closing the period"_s);
            running.work().run([&] {
                asked.acquire();
                // Time for anything queued meanwhile to have been run, were it not held.
                QThread::msleep(100);
            });
            QVERIFY(askedUnderway);
        }
        QTRY_COMPARE(ran, 1);
        QVERIFY(!ranUnderway);
        // With no long work, at the next turn of the events.
        whenNoLongWork(&context, [&] { ++ran; });
        QTRY_COMPARE(ran, 2);
    }

    // A modal progress window turns the window's events as it is told how far the work is, its
    // last word included. What waited for the part (the sign-in window of a sign-out that fell
    // while the part ran) runs after it, and takes a person's clicks and keys.
    void whatWaitedTakesInputAfterThePart() {
        EventsTurningProgress turning;
        Prompts::install(&turning);
        QPushButton signIn(u"Sign In"_s);
        signIn.show();
        QVERIFY(QTest::qWaitForWindowExposed(&signIn));
        int pressed = 0;
        connect(&signIn, &QPushButton::clicked, this, [&] { ++pressed; });
        QObject context;
        bool ran = false;
        QSemaphore asked;
        QTimer::singleShot(0, this, [&] {
            whenNoLongWork(&context, [&] {
                ran = true;
                QTest::mouseClick(&signIn, Qt::LeftButton);
                QTest::keyClick(&signIn, Qt::Key_Space);
            });
            asked.release();
        });
        {
            const LongWorkRunner running(nullptr, u"Closing"_s, u"Closing the period"_s);
            running.work().run([&] { asked.acquire(); });
        }
        QTRY_VERIFY(ran);
        QVERIFY2(
            pressed == 2,
            qPrintable(u"what waited for the long part took %1 of 2 presses: its input was still held"_s.arg(
                pressed)));
    }

private:
    // The desk's progress window as a modal one behaves: shown once the work has lasted a moment,
    // each word to it turns the events.
    class EventsTurningProgress : public ScriptedPrompts {
    public:
        std::function<bool(int, int)> progress(QWidget *, const QString &, const QString &) override {
            return [shown = std::make_shared<bool>(false)](int, int) {
                if (std::exchange(*shown, true)) QCoreApplication::processEvents();
                return true;
            };
        }
    };

    ScriptedPrompts m_prompts;
};

QTEST_MAIN(LongWorkRunnerTest)
#include "tst_longworkrunner.moc"
