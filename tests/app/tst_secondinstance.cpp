// Second starts of the real program: hand-over to a running instance, a stale channel
// left by a killed one, and a channel that cannot be opened. Each test runs the program
// in an account of its own.

#include "app/SingleInstanceGuard.h"
#include "support/DesktopToolStubs.h"
#include "support/FrozenInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quellora;
using namespace quellora::test;

class SecondInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_account = std::make_unique<QTemporaryDir>();
        QVERIFY(m_account->isValid());
        for (const char *sub : {"home", "data", "config", "runtime"})
            QVERIFY(QDir(m_account->path()).mkpath(QString::fromLatin1(sub)));
        QVERIFY(
            QFile::setPermissions(runtimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_stubs = std::make_unique<DesktopToolStubs>();
        QVERIFY(m_stubs->ok());
    }

    void cleanup() {
        for (auto &process : m_running) {
            process->kill();
            process->waitForFinished(10000);
        }
        m_running.clear();
        m_stubs.reset();
        m_account.reset();
    }

    // "<home>" in a received text stands for the account's home folder, the second start's
    // working folder, where "term2.qlabackup" is a backup file.
    void handsItsTargetToTheRunningInstance_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("received");
        QTest::newRow("payment link") << QStringList{QStringLiteral("quellora://finance/payment")}
                                      << QStringLiteral("quellora://finance/payment");
        QTest::newRow("no target") << QStringList{} << QStringLiteral("ACTIVATE");
        QTest::newRow("only the first target")
            << QStringList{QStringLiteral("quellora://studio"), QStringLiteral("quellora://backup")}
            << QStringLiteral("quellora://studio");
        QTest::newRow("backup named from the working folder")
            << QStringList{QStringLiteral("term2.qlabackup")} << QStringLiteral("<home>/term2.qlabackup");
    }

    void handsItsTargetToTheRunningInstance() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, received);
        const QString home = QDir(m_account->filePath(QStringLiteral("home"))).canonicalPath();
        QFile backup(home + QStringLiteral("/term2.qlabackup"));
        QVERIFY(backup.open(QIODevice::WriteOnly));
        backup.write("QLAVLT2");
        backup.close();
        received.replace(QLatin1String("<home>"), home);
        // This test stands in for the running instance on the program's own channel.
        SingleInstanceGuard running(channelPath());
        QVERIFY(running.tryBecomePrimary(QString()));
        QVERIFY(running.isListening());
        QSignalSpy spy(&running, &SingleInstanceGuard::secondaryInstanceMessageReceived);

        QProcess second;
        second.setProcessEnvironment(environment());
        second.setWorkingDirectory(home);
        second.start(QStringLiteral(QUELLORA_EXE), arguments);
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(second.readAllStandardOutput(), QByteArray());
        QCOMPARE(second.readAllStandardError(), QByteArray());

        QVERIFY(spy.wait(5000));
        QTest::qWait(100);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), received);
        // It opened (and so created) the school database before handing over.
        QVERIFY(QFileInfo::exists(m_account->filePath(
            QStringLiteral("data/Tavori Code Solutions/Quellora/quellora_standalone.sqlite3"))));
    }

    void twoRealInstances() {
        QProcess *first = startProgram({QStringLiteral("--auto-login")});
        QTRY_VERIFY_WITH_TIMEOUT(channelAnswers(), 30000);

        QProcess second;
        second.setProcessEnvironment(environment());
        second.start(QStringLiteral(QUELLORA_EXE), {QStringLiteral("quellora://finance/payment")});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);

        // Killed without a chance to clean up, the first leaves its channel file behind;
        // the next start clears it and becomes the running instance.
        first->kill();
        QVERIFY(first->waitForFinished(10000));
        QVERIFY(QFileInfo::exists(channelPath()));
        QVERIFY(!channelAnswers());

        QProcess *third = startProgram({QStringLiteral("--auto-login")});
        QTRY_VERIFY_WITH_TIMEOUT(channelAnswers(), 30000);
        QCOMPARE(third->state(), QProcess::Running);
    }

    // A running instance that has stopped taking connections (frozen, its queue full) keeps its
    // channel: the new start says so and ends rather than opening the school a second time.
    void unansweringInstanceIsNotReplaced_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("plain start") << QStringList{};
        QTest::newRow("with a link") << QStringList{QStringLiteral("quellora://finance/payment")};
    }

    void unansweringInstanceIsNotReplaced() {
        QFETCH(QStringList, arguments);
        // Waiting for the program runs no event loop here, so nothing is accepted meanwhile.
        FrozenInstance frozen;
        QVERIFY(frozen.freeze(channelPath()));

        QProcess second;
        second.setProcessEnvironment(environment());
        second.start(QStringLiteral(QUELLORA_EXE), arguments);
        const bool ended = second.waitForFinished(30000);
        if (!ended) {
            second.kill();
            second.waitForFinished(10000);
        }
        const QByteArray err = second.readAllStandardError();
        QVERIFY2(ended, err.constData());
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        QVERIFY2(err.startsWith("Error: Quellora is already running but did not answer"), err.constData());
        QCOMPARE(second.readAllStandardOutput(), QByteArray());
        QVERIFY(QFileInfo::exists(channelPath()));
        QVERIFY(frozen.stillListening());
    }

    void unusableChannelStartsWithoutGuard() {
        // A folder with content where the channel belongs: nobody answers and listening fails.
        QVERIFY(QDir().mkpath(channelPath() + QStringLiteral("/occupied")));
        QProcess *program = startProgram({QStringLiteral("--auto-login")});
        QTRY_VERIFY_WITH_TIMEOUT(m_stderr.contains("single-instance channel unavailable"), 30000);
        QTest::qWait(500);
        QCOMPARE(program->state(), QProcess::Running);
        QVERIFY2(m_stderr.contains("Warning: single-instance channel unavailable ("), m_stderr.constData());
    }

private:
    QString runtimeFolder() const { return m_account->filePath(QStringLiteral("runtime")); }
    QString channelPath() const { return runtimeFolder() + u'/' + SingleInstanceGuard::channelName(); }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_account->filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_account->filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_account->filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
        env.insert(QStringLiteral("PATH"), m_stubs->pathValue());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    QProcess *startProgram(const QStringList &arguments) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment());
        connect(process.get(), &QProcess::readyReadStandardError, this,
                [this, p = process.get()] { m_stderr += p->readAllStandardError(); });
        process->start(QStringLiteral(QUELLORA_EXE), arguments);
        m_running.push_back(std::move(process));
        return m_running.back().get();
    }

    // Connecting hands the instance a plain activation, which only raises its window.
    bool channelAnswers() const {
        QLocalSocket probe;
        probe.connectToServer(channelPath(), QIODevice::WriteOnly);
        if (!probe.waitForConnected(250)) return false;
        probe.disconnectFromServer();
        return true;
    }

    std::unique_ptr<QTemporaryDir> m_account;
    std::unique_ptr<DesktopToolStubs> m_stubs;
    std::vector<std::unique_ptr<QProcess>> m_running;
    QByteArray m_stderr;
};

QTEST_GUILESS_MAIN(SecondInstanceTest)
#include "tst_secondinstance.moc"
