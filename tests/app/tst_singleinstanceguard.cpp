// The single-instance channel inside one process: two guards, raw clients and leftovers
// on the socket path, each test on a channel name of its own.

#include "app/SingleInstanceGuard.h"
#include "support/FrozenInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quellora;
using namespace quellora::test;

namespace {

// Twelve random hex digits keep tests that run side by side, or after an aborted run, from meeting
// on one socket. A test that needs two guards on one channel must store the name, because a second
// call gives a different one. The name holds no folder, so the guard places it in the runtime
// folder.
QString uniqueName() {
    return QStringLiteral("quellora-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12) +
           QStringLiteral(".ipc.v1");
}

// What a crashed instance leaves behind: a socket file nobody listens on.
bool leaveStaleSocket(const QString &path) {
    // Raw socket calls are used because closing a bound Unix socket does not remove its file,
    // whereas a QLocalServer removes its own when it closes.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    // The limit leaves one byte for the closing zero: where sun_path has 108 bytes, as on Linux, a
    // path of 107 bytes passes and one of 108 is refused. The copy below writes no terminator and
    // relies on the struct having been zeroed.
    if (encoded.size() >= qsizetype(sizeof(address.sun_path))) {
        ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path, encoded.constData(), encoded.size());
    // Binding creates the file, but listen() is never called, so a client that tries the path is
    // refused. Binding fails if something already exists there.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}

} // namespace

// Running and starting guards live in one thread here. A later start can connect and send while
// the running guard does nothing; the kernel holds the connection and its text until an event loop
// runs, usually inside spy.wait(). That wait counts only signals emitted after it begins, so these
// tests depend on tryBecomePrimary() not delivering to the running guard by itself.
class SingleInstanceGuardTest : public QObject {
    Q_OBJECT

private slots:
    // Pins both ways of naming a channel: a bare name is joined to the runtime folder, an absolute
    // path is taken as it stands. Other tests rely on the second form to put a channel into a
    // temporary folder.
    void channelLivesInTheRuntimeFolder() {
        QCOMPARE(SingleInstanceGuard::channelName(), QStringLiteral(QUELLORA_APP_ID ".ipc.v1"));
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        // Qt returns an empty string when it finds no such location; the expected path would then
        // be "/x.ipc.v1", directly under the root.
        QVERIFY(!runtime.isEmpty());
        QCOMPARE(SingleInstanceGuard(QStringLiteral("x.ipc.v1")).socketPath(),
                 runtime + QStringLiteral("/x.ipc.v1"));
        QCOMPARE(SingleInstanceGuard(QStringLiteral("/elsewhere/x")).socketPath(),
                 QStringLiteral("/elsewhere/x"));
    }

    void secondStartHandsOver_data() {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("received");
        QTest::newRow("link") << "quellora://finance/payment"
                              << "quellora://finance/payment";
        QTest::newRow("link with blanks and line end") << "  quellora://finance/payment\n"
                                                       << "quellora://finance/payment";
        QTest::newRow("no target") << ""
                                   << "ACTIVATE";
        // Blanks are not the same as no target: the text is trimmed to nothing and arrives empty,
        // not as ACTIVATE, so a receiver of the signal must cope with an empty string.
        QTest::newRow("only blanks") << "   "
                                     << "";
        // The letter with the tilde takes two bytes in UTF-8, so an encoding that differs between
        // sender and receiver would show here.
        QTest::newRow("non-ASCII") << "quellora://students/new?name=Wanjirũ Njoroge"
                                   << "quellora://students/new?name=Wanjirũ Njoroge";
    }

    void secondStartHandsOver() {
        QFETCH(QString, sent);
        QFETCH(QString, received);
        QStringList messages;
        handOver(sent, &messages);
        // A failed check inside handOver() returns only from that helper, so the caller has to
        // stop itself before comparing an incomplete list.
        if (QTest::currentTestFailed()) return;
        QCOMPARE(messages, QStringList{received});
    }

    // The running instance has a working folder of its own, so a second start names a file by
    // its absolute path; links and the plain activation go as they are.
    void fileTargetsTravelAsAbsolutePaths_data() {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("received"); // "<here>" stands for the sender's working folder
        QTest::newRow("file in the folder") << "term2.qlabackup"
                                            << "<here>/term2.qlabackup";
        // The leading "./" is cleaned away while the upper-case ending keeps its case.
        QTest::newRow("file below, with a dot") << "./backups/term2.QLACLOSE"
                                                << "<here>/backups/term2.QLACLOSE";
        QTest::newRow("file with blanks around") << "  term2.qlabackup\n"
                                                 << "<here>/term2.qlabackup";
        // This file is never created, yet its path arrives. Only names with a vault ending are
        // tested for existence on the receiving side.
        QTest::newRow("missing file, still a path") << "notes.txt"
                                                    << "<here>/notes.txt";
        QTest::newRow("absolute path") << "<here>/term2.qlabackup"
                                       << "<here>/term2.qlabackup";
        // The scheme decides before the ending does: this text ends like a backup file but must
        // not be joined to the working folder.
        QTest::newRow("link") << "quellora://backup/term2.qlabackup"
                              << "quellora://backup/term2.qlabackup";
        QTest::newRow("link in capitals") << "QUELLORA://Studio"
                                          << "QUELLORA://Studio";
        QTest::newRow("other URL") << "https://example.org/finance/payment"
                                   << "https://example.org/finance/payment";
        QTest::newRow("no target") << ""
                                   << "ACTIVATE";
        QTest::newRow("activation") << "ACTIVATE"
                                    << "ACTIVATE";
    }

    void fileTargetsTravelAsAbsolutePaths() {
        QFETCH(QString, sent);
        QFETCH(QString, received);
        QTemporaryDir here;
        QVERIFY(here.isValid());
        QVERIFY(QDir(here.path()).mkpath(QStringLiteral("backups")));
        // These files must really exist, because the running guard turns a vault path that is not
        // a regular file into ACTIVATE, and the rows would then fail for the wrong reason.
        for (const char *file : {"term2.qlabackup", "backups/term2.QLACLOSE"}) {
            QFile vault(here.filePath(QString::fromLatin1(file)));
            QVERIFY(vault.open(QIODevice::WriteOnly));
            vault.write("QLAVLT2");
        }
        // The current folder is reported with symbolic links resolved. Where the temporary folder
        // is reached through a link, the unresolved path would not match what the sender builds.
        const QString folder = QDir(here.path()).canonicalPath();
        sent.replace(QLatin1String("<here>"), folder);
        received.replace(QLatin1String("<here>"), folder);
        // The working folder belongs to the whole process, so it has to be put back even when a
        // check returns early. The scope guard is declared after the temporary folder and
        // therefore runs first, leaving that folder before it is deleted.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder));
        const auto restore = qScopeGuard([&previous] { QDir::setCurrent(previous); });

        QStringList messages;
        handOver(sent, &messages);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(messages, QStringList{received});
    }

    void socketIsTheUsersOnly() {
        SingleInstanceGuard primary(uniqueName());
        QVERIFY(primary.tryBecomePrimary(QString()));
        const QFileInfo socket(primary.socketPath());
        QVERIFY(socket.exists());
        // The owner's bits are left out of the mask: the test demands only that group and others
        // have no rights at all.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(socket.permissions() & others, QFile::Permissions());
    }

    void silentClientActivates() {
        SingleInstanceGuard primary(uniqueName());
        QVERIFY(primary.tryBecomePrimary(QString()));
        QSignalSpy spy(&primary, &SingleInstanceGuard::secondaryInstanceMessageReceived);

        QLocalSocket silent;
        silent.connectToServer(primary.socketPath());
        QVERIFY(silent.waitForConnected(1000));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(spy.wait(2000));
        // The client never writes, so only the guard's own time limit can end the wait. The lower
        // bound shows that it gives a slow client time to send and does not activate as soon as a
        // connection arrives.
        QVERIFY(clock.elapsed() >= 200);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("ACTIVATE"));
    }

    void clientsQueuedBeforeTheLoopRunInOrder() {
        SingleInstanceGuard primary(uniqueName());
        QVERIFY(primary.tryBecomePrimary(QString()));
        QSignalSpy spy(&primary, &SingleInstanceGuard::secondaryInstanceMessageReceived);

        QStringList expected;
        std::vector<std::unique_ptr<QLocalSocket>> clients;
        // No event loop runs during this loop. The connections succeed because the kernel
        // completes them into the listening queue, so twenty must fit there.
        for (int i = 0; i < 20; ++i) {
            auto client = std::make_unique<QLocalSocket>();
            client->connectToServer(primary.socketPath());
            QVERIFY(client->waitForConnected(1000));
            expected << QStringLiteral("quellora://attendance/%1").arg(i);
            client->write(expected.last().toUtf8());
            QVERIFY(client->waitForBytesWritten(1000));
            // Keeps the connections open together; a client owned by the loop body would close at
            // the end of its pass.
            clients.push_back(std::move(client));
        }
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 20, 5000);
        QStringList received;
        for (const QList<QVariant> &call : spy)
            received << call.at(0).toString();
        QCOMPARE(received, expected);
    }

    // Start-up connects the window only after the sign-in, which runs the event loop: what
    // arrives before is kept, the latest target winning, and handed over once on connecting.
    void handOversBeforeAReceiverAreKept_data() {
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("delivered");
        const QString activate = QStringLiteral("ACTIVATE"),
                      payment = QStringLiteral("quellora://finance/payment"),
                      studio = QStringLiteral("quellora://studio");
        // Traced: payment is held, ACTIVATE does not displace it, studio replaces it, so one
        // message with studio comes out.
        QTest::newRow("latest link wins") << QStringList{payment, activate, studio} << QStringList{studio};
        QTest::newRow("activation keeps the link") << QStringList{payment, activate} << QStringList{payment};
        // The empty entry sends no bytes, so the guard treats that client as silent and counts it
        // as one more activation; three activations merge into one.
        QTest::newRow("activations only")
            << QStringList{activate, QString(), activate} << QStringList{activate};
        QTest::newRow("nothing") << QStringList{} << QStringList{};
    }

    void handOversBeforeAReceiverAreKept() {
        QFETCH(QStringList, sent);
        QFETCH(QStringList, delivered);
        const QString name = uniqueName();
        SingleInstanceGuard primary(name);
        QVERIFY(primary.tryBecomePrimary(QString()));
        // No spy exists yet on purpose: it would count as a receiver and the messages would be
        // passed on at once instead of being held.
        for (const QString &message : sent) {
            QLocalSocket client;
            client.connectToServer(primary.socketPath());
            QVERIFY(client.waitForConnected(1000));
            client.write(message.toUtf8());
            // With nothing written, waitForBytesWritten() returns false, so the empty message has
            // to skip that check.
            QVERIFY(message.isEmpty() || client.waitForBytesWritten(1000));
            // The guard closes the connection once it has read the message.
            QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, 5000);
        }

        // Creating the spy connects to the signal, and that connection is what releases the held
        // message.
        QSignalSpy spy(&primary, &SingleInstanceGuard::secondaryInstanceMessageReceived);
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), delivered.size(), 2000);
        // For the "nothing" row the count matches immediately at 0, so only this extra wait would
        // reveal a stray message. In the other rows it would reveal a duplicate.
        QTest::qWait(100);
        QStringList received;
        for (const QList<QVariant> &call : std::as_const(spy))
            received << call.at(0).toString();
        QCOMPARE(received, delivered);

        // Once taken, nothing is held any more: the next hand-over arrives alone.
        QVERIFY(!SingleInstanceGuard(name).tryBecomePrimary(QStringLiteral("quellora://backup")));
        QVERIFY(spy.wait(2000));
        QCOMPARE(spy.last().at(0).toString(), QStringLiteral("quellora://backup"));
        // One more than before: the held message was not repeated along with the new one.
        QCOMPARE(spy.count(), delivered.size() + 1);
    }

    void readIsBounded_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("kept");
        QTest::newRow("exactly 4 KiB") << 4096 << true;
        // An oversized text is dropped whole and becomes ACTIVATE; it is not cut to 4096 bytes,
        // which would deliver a damaged link.
        QTest::newRow("one byte more") << 4097 << false;
        QTest::newRow("one megabyte") << 1024 * 1024 << false;
    }

    void readIsBounded() {
        QFETCH(int, size);
        QFETCH(bool, kept);
        SingleInstanceGuard primary(uniqueName());
        QVERIFY(primary.tryBecomePrimary(QString()));
        QSignalSpy spy(&primary, &SingleInstanceGuard::secondaryInstanceMessageReceived);

        // The prefix has 18 characters, so size 4096 gets 4078 letters after it.
        const QByteArray link = "quellora://studio/" + QByteArray(size - 18, 'a');
        QCOMPARE(link.size(), size);
        QLocalSocket client;
        client.connectToServer(primary.socketPath());
        QVERIFY(client.waitForConnected(1000));
        client.write(link);
        // flush() sends only what the socket takes without blocking. The rest of the megabyte goes
        // out during spy.wait(), whose event loop serves the writer and the reader alike.
        client.flush();
        QVERIFY(spy.wait(2000));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), kept ? QString::fromLatin1(link) : QStringLiteral("ACTIVATE"));
    }

    void vaultPathsMustBeRegularFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("kept");
        QTest::newRow("regular backup") << "file.qlabackup" << true;
        QTest::newRow("regular package, upper case") << "file.QLACLOSE" << true;
        QTest::newRow("folder") << "folder.qlabackup" << false;
        QTest::newRow("missing") << "missing.qlaclose" << false;
        // Links are judged by what they lead to: this one ends at a device and is refused, while
        // the next row ends at a regular file and is kept, under the link's own path.
        QTest::newRow("link to a device") << "device.qlabackup" << false;
        QTest::newRow("link to a regular file") << "linked.qlabackup" << true;
    }

    void vaultPathsMustBeRegularFiles() {
        QFETCH(QString, kind);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(kind);
        QFile regular(dir.filePath(QStringLiteral("real.bin")));
        QVERIFY(regular.open(QIODevice::WriteOnly));
        regular.write("QLAVLT2");
        regular.close();
        // The start of the file name selects what is created. "missing" matches no branch, so
        // nothing exists at its path.
        if (kind.startsWith(QLatin1String("file")))
            QVERIFY(QFile::copy(regular.fileName(), path));
        else if (kind.startsWith(QLatin1String("folder")))
            QVERIFY(QDir().mkpath(path));
        else if (kind.startsWith(QLatin1String("device")))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else if (kind.startsWith(QLatin1String("linked")))
            QVERIFY(QFile::link(regular.fileName(), path));

        const QString expected = kept ? path : QStringLiteral("ACTIVATE");
        // Checks the screening by itself first; the part below shows that the same result comes
        // out of the channel.
        QCOMPARE(SingleInstanceGuard::screenedMessage(path), expected);

        const QString name = uniqueName();
        SingleInstanceGuard primary(name);
        QVERIFY(primary.tryBecomePrimary(QString()));
        QSignalSpy spy(&primary, &SingleInstanceGuard::secondaryInstanceMessageReceived);
        // The sending guard is a temporary and is gone after this statement, before the running
        // one has read anything. The text must survive its sender.
        QVERIFY(!SingleInstanceGuard(name).tryBecomePrimary(path));
        QVERIFY(spy.wait(2000));
        QCOMPARE(spy.at(0).at(0).toString(), expected);
    }

    void otherTextsPassUnchanged() {
        // Screening does not trim, and it does not turn an empty text into ACTIVATE. The missing
        // PDF passes because its ending is not a vault one.
        for (const QString &text :
             {QStringLiteral("ACTIVATE"), QString(), QStringLiteral("quellora://backup"),
              QStringLiteral("/no/such/report.pdf"),
              // A link is no path, whatever its ending: the window reads its parts.
              QStringLiteral("quellora://backup/term2.qlabackup"),
              QStringLiteral("QUELLORA://studio.qlaclose")})
            QCOMPARE(SingleInstanceGuard::screenedMessage(text), text);
    }

    void staleSocketIsCleared() {
        const QString name = uniqueName();
        const QString path = SingleInstanceGuard(name).socketPath();
        QVERIFY(leaveStaleSocket(path));

        SingleInstanceGuard primary(name);
        // A start that becomes the running instance keeps its own target to itself: the first
        // message seen below is the ACTIVATE of the next start, not this link.
        QVERIFY(primary.tryBecomePrimary(QStringLiteral("quellora://studio")));
        QVERIFY(primary.isListening());
        QSignalSpy spy(&primary, &SingleInstanceGuard::secondaryInstanceMessageReceived);
        QVERIFY(!SingleInstanceGuard(name).tryBecomePrimary(QString()));
        QVERIFY(spy.wait(2000));
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("ACTIVATE"));
    }

    // A running instance too busy to take connections (its queue full) is still running: the
    // new start ends instead of clearing its socket and opening the same school a second time.
    void unansweringInstanceIsNotReplaced_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("no target") << QString();
        QTest::newRow("link") << QStringLiteral("quellora://finance/payment");
    }

    void unansweringInstanceIsNotReplaced() {
        QFETCH(QString, target);
        const QString name = uniqueName();
        const QString path = SingleInstanceGuard(name).socketPath();
        FrozenInstance frozen;
        QVERIFY(frozen.freeze(path));

        SingleInstanceGuard second(name);
        // False alone means only that this start must not carry on. handedOver() tells a delivered
        // target from an instance that did not answer, and errorString() then holds the reason.
        QVERIFY(!second.tryBecomePrimary(target));
        QVERIFY(!second.handedOver());
        QVERIFY(!second.isListening());
        QVERIFY(!second.errorString().isEmpty());
        // The running instance's socket was left where it was: neither removed nor replaced.
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(frozen.stillListening());
    }

    void endingTheGuardFreesTheChannel() {
        const QString name = uniqueName();
        {
            // The inner scope destroys this guard before the next one starts. Were it still alive,
            // the next start would hand over to it and get false.
            SingleInstanceGuard first(name);
            QVERIFY(first.tryBecomePrimary(QString()));
        }
        SingleInstanceGuard next(name);
        QVERIFY(next.tryBecomePrimary(QString()));
        QVERIFY(next.isListening());
    }

    void failedListenCarriesOnWithoutGuard_data() {
        QTest::addColumn<bool>("missingFolder");
        QTest::newRow("folder of the path missing") << true;
        QTest::newRow("path taken by a folder") << false;
    }

    void failedListenCarriesOnWithoutGuard() {
        QFETCH(bool, missingFolder);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString path;
        if (missingFolder) {
            // The folder "gone" is never created, so the socket cannot be bound there.
            path = dir.filePath(QStringLiteral("gone/channel"));
        } else {
            // A folder with content at the path: nothing answers, nothing can remove it.
            path = dir.filePath(QStringLiteral("channel"));
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        }
        SingleInstanceGuard guard(path);
        // True means "go on starting", not "the channel is open". Callers have to ask
        // isListening() to know whether later starts can reach them.
        QVERIFY(guard.tryBecomePrimary(QStringLiteral("quellora://finance/payment")));
        QVERIFY(!guard.isListening());
        QVERIFY(!guard.errorString().isEmpty());
    }

private:
    // A second start hands `sent` to a running guard of its own channel; `received` gets what
    // the running one emitted.
    void handOver(const QString &sent, QStringList *received) {
        const QString name = uniqueName();
        SingleInstanceGuard primary(name);
        QVERIFY(primary.tryBecomePrimary(QString()));
        QVERIFY(primary.isListening());
        QSignalSpy spy(&primary, &SingleInstanceGuard::secondaryInstanceMessageReceived);

        SingleInstanceGuard second(name);
        QVERIFY(!second.tryBecomePrimary(sent));
        QVERIFY(second.handedOver());
        QVERIFY(!second.isListening());
        QVERIFY(spy.wait(2000));
        // Gives a second, unwanted message time to arrive; the callers compare the whole list, so
        // a duplicate fails them.
        QTest::qWait(50);
        for (const QList<QVariant> &call : std::as_const(spy))
            *received << call.at(0).toString();
    }
};

// The guards and sockets need an event loop but no display, so a core application is enough.
QTEST_GUILESS_MAIN(SingleInstanceGuardTest)
#include "tst_singleinstanceguard.moc"
