// The window's reads run on threads that keep their connection between reads, and hand it back
// while the program needs the school file alone.

#include "core/database/DatabaseManager.h"
#include "core/database/FileAlone.h"
#include "core/database/SqlQuery.h"
#include "support/TestDatabase.h"
#include "ui/widgets/ReadOffTheWindow.h"

#include <QCoreApplication>
#include <QObject>
#include <QSqlQuery>
#include <QTest>

using namespace quellora;
using namespace quellora::test;

namespace {

constexpr int kWaitMs = 60000;

// A read of the school file on a reading thread; how many learners it counted, -1 unread.
int countLearners() {
    QSqlQuery query(DatabaseManager::instance()->database());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM students")) || !query.next()) return -1;
    return query.value(0).toInt();
}

} // namespace

class ReadOffTheWindowTest : public QObject {
    Q_OBJECT

private slots:
    // A read leaves its thread's connection open for the next, so a page read every few seconds
    // reads warm; a restore or a sandbox swap closes it, holds the reads asked meanwhile, and
    // runs them once the file is given back.
    void readsKeepTheirConnectionUntilTheFileIsNeededAlone() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QObject receiver;
        int answer = -2;
        readOffTheWindow<int>(&receiver, countLearners, [&answer](int counted) { answer = counted; });
        QTRY_COMPARE_WITH_TIMEOUT(answer, 0, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(offthewindow::running(), 0, kWaitMs);
        QVERIFY2(threadConnectionsOpen() >= 1, "the reading thread closed its connection after one read");
        answer = -2;
        {
            const FileAlone alone;
            QCOMPARE(threadConnectionsOpen(), 0);
            readOffTheWindow<int>(&receiver, countLearners, [&answer](int counted) { answer = counted; });
            QCoreApplication::processEvents();
            QCOMPARE(offthewindow::running(), 1);
            QCOMPARE(answer, -2);
            QCOMPARE(threadConnectionsOpen(), 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(answer, 0, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(offthewindow::running(), 0, kWaitMs);
    }

    // An answer whose receiver is gone is dropped, and the read still counts as ended.
    void answerOfAGoneReceiverIsDropped() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        bool answered = false;
        {
            QObject receiver;
            readOffTheWindow<int>(&receiver, countLearners, [&answered](int) { answered = true; });
        }
        QTRY_COMPARE_WITH_TIMEOUT(offthewindow::running(), 0, kWaitMs);
        QVERIFY(!answered);
    }
};

QTEST_MAIN(ReadOffTheWindowTest)
#include "tst_readofthewindow.moc"
