// The receipt printer's choice and the roads the ESC/POS bytes take: raw TCP, a serial port (a
// pseudo-terminal here), a device file and the spool, each checked byte for byte at its end,
// and each way a printer can fail reported as a failure.

#include "core/database/DatabaseManager.h"
#include "core/devices/DeviceRecords.h"
#include "core/util/Files.h"
#include "devices/discovery/HardwareDiscoveryManager.h"
#include "devices/printing/ReceiptPrinter.h"
#include "support/LimitedWrite.h"
#include "support/ReceiptSamples.h"
#include "support/SilentPeer.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Bytes that are not text: every value, the NUL and the line feed included.
QByteArray receiptBytes(int size = 1024) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + 3) % 256);
    return bytes;
}

// A raw printing port on loopback that keeps every byte it is sent.
class CapturingPrinter {
public:
    explicit CapturingPrinter(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0) {
        m_listening = m_server.listen(address, port);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { m_received += socket->readAll(); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    m_received += socket->readAll();
                    ++m_closed;
                    socket->deleteLater();
                });
            }
        });
    }
    bool listening() const { return m_listening; }
    quint16 port() const { return m_server.serverPort(); }
    QByteArray received() const { return m_received; }
    int connections() const { return m_connections; }
    int closed() const { return m_closed; }

private:
    QTcpServer m_server;
    bool m_listening = false;
    QByteArray m_received;
    int m_connections = 0;
    int m_closed = 0;
};

// A pseudo-terminal standing in for a serial printer: the program writes to its slave, the
// test reads what arrived from the master. The test keeps a slave open too, so the line is not
// hung up when the program closes its end before the test has read.
class PseudoTerminal {
public:
    PseudoTerminal() {
        char name[256] = {};
        // Raw, as a printer's device is: no line discipline turning "\n" into "\r\n".
        termios raw{};
        ::cfmakeraw(&raw);
        m_ok = ::openpty(&m_master, &m_slave, name, &raw, nullptr) == 0;
        m_slavePath = QString::fromLocal8Bit(name);
        if (m_ok) ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal() {
        ::close(m_master);
        ::close(m_slave);
    }
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;
    bool ok() const { return m_ok; }
    QString slavePath() const { return m_slavePath; }
    // Everything the master can read within a moment of the last byte.
    QByteArray drain(qsizetype expected) {
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        char buffer[4096];
        while (got.size() < expected && clock.elapsed() < 5000) {
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, n);
            else
                QTest::qWait(10);
        }
        return got;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    bool m_ok = false;
    QString m_slavePath;
};

bool transmit(const HardwareDeviceRecord &device, const QByteArray &bytes, QString *message) {
    return HardwareDiscoveryManager::transmitEscPos(device, bytes, message);
}

// What the child process of a failed spool write runs: the bytes to the virtual printer's spool.
bool spoolInChild(const QString &sizeText, QString *message) {
    return transmit(virtualReceiptPrinter(), receiptBytes(sizeText.toInt()), message);
}

QString spoolMessage(const QString &name, qsizetype size) {
    return u"Spooler '"_s + name + u"' processed "_s + QString::number(size) + u" ESC/POS bytes ("_s +
           receiptSpoolPath() + u")."_s;
}

} // namespace

class ReceiptPrinterTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> m_school;

private slots:
    void initTestCase() { setApplicationIdentity(); }

    void init() {
        m_school = std::make_unique<ScratchDatabase>();
        QVERIFY(m_school->ok());
        QFile::remove(receiptSpoolPath());
    }

    void cleanup() {
        m_school.reset();
        setReceiptPrinterWaitLimit(0);
    }

    // The marked printer, else the first registered (default first, then by name), else the
    // stand-in that spools.
    void choosingThePrinter() {
        DatabaseManager *dbm = DatabaseManager::instance();
        HardwareDiscoveryManager *manager = HardwareDiscoveryManager::instance();
        const HardwareDeviceRecord none = manager->defaultReceiptPrinter().value();
        QCOMPARE(none.device_uid, u"VIRTUAL:BURSAR_ESCPOS_80MM"_s);
        QCOMPARE(none.name, u"Bursar 80mm Thermal POS & ESC/POS Engine"_s);
        QCOMPARE(none.transport, u"OS_SPOOLER"_s);
        QCOMPARE(none.endpoint, u"ESC/POS + 80mm Roll Vector Spooler"_s);
        QCOMPARE(none.role_assignment, u"BURSAR_POS"_s);
        QCOMPARE(none.status, u"Ready"_s);
        QVERIFY(none.is_default);
        QCOMPARE(none.id, 0);
        QCOMPARE(dbm->fetchHardwareDevices(u"RECEIPT_PRINTER"_s).value().size(), 0);

        QVERIFY(dbm->saveHardwareDevice(
            receiptPrinterRecord(u"NETWORK_RAW_9100"_s, u"127.0.0.1:9100"_s, u"Beta POS"_s)));
        QVERIFY(dbm->saveHardwareDevice(
            receiptPrinterRecord(u"SERIAL_COM"_s, u"/dev/ttyUSB0"_s, u"Alpha POS"_s)));
        HardwareDeviceRecord scanner = receiptPrinterRecord(u"USB_HID"_s, u"usb:1"_s, u"Aardvark Scanner"_s);
        scanner.category = u"BARCODE_SCANNER"_s;
        scanner.is_default = true;
        QVERIFY(dbm->saveHardwareDevice(scanner));
        QCOMPARE(manager->defaultReceiptPrinter().value().name, u"Alpha POS"_s);
        QVERIFY(dbm->assignDeviceRole(u"TEST:NETWORK_RAW_9100:127.0.0.1:9100"_s, u"BURSAR_POS"_s, true));
        QCOMPARE(manager->defaultReceiptPrinter().value().name, u"Beta POS"_s);
    }

    // Each road delivers the stream whole, and says so in its own words.
    void rawPortDeliversEveryByte() {
        CapturingPrinter peer;
        QVERIFY(peer.listening());
        const QByteArray bytes = receiptBytes();
        QString message;
        QVERIFY(transmit(receiptPrinterRecord(u"NETWORK_RAW_9100"_s, u"127.0.0.1:%1"_s.arg(peer.port())),
                         bytes, &message));
        QCOMPARE(message, u"Sent 1024 ESC/POS bytes to network printer 127.0.0.1:%1."_s.arg(peer.port()));
        // Closed in an orderly way: the peer sees the end of the stream after the last byte.
        QTRY_COMPARE(peer.closed(), 1);
        QCOMPARE(peer.received(), bytes);
        QCOMPARE(peer.connections(), 1);
    }

    void bareAddressUsesPort9100() {
        const QHostAddress address(u"127.0.0.73"_s);
        CapturingPrinter peer(address, 9100);
        if (!peer.listening()) QSKIP("127.0.0.73:9100 is taken on this machine");
        QString message;
        QVERIFY(transmit(receiptPrinterRecord(u"NETWORK_RAW_9100"_s, u"127.0.0.73"_s), "\x1b@", &message));
        QCOMPARE(message, u"Sent 2 ESC/POS bytes to network printer 127.0.0.73:9100."_s);
        QTRY_COMPARE(peer.received(), QByteArray("\x1b@"));
    }

    void serialPortDeliversEveryByte() {
        PseudoTerminal line;
        QVERIFY(line.ok());
        const QByteArray bytes = receiptBytes();
        QString message;
        QVERIFY2(transmit(receiptPrinterRecord(u"SERIAL_COM"_s, line.slavePath()), bytes, &message),
                 qPrintable(message));
        QCOMPARE(message, u"Sent 1024 ESC/POS bytes over Serial Port %1."_s.arg(line.slavePath()));
        QCOMPARE(line.drain(bytes.size()), bytes);
    }

    // A character device under /dev takes the bytes directly, whatever the transport is called;
    // a serial port that will not open as one is tried as such a file.
    void deviceFileDeliversEveryByte_data() {
        QTest::addColumn<QString>("transport");
        QTest::newRow("line printer") << "USB_LINE_PRINTER";
        QTest::newRow("serial that is no port") << "SERIAL_COM";
    }
    void deviceFileDeliversEveryByte() {
        QFETCH(QString, transport);
        PseudoTerminal line;
        QVERIFY(line.ok());
        const QByteArray bytes = receiptBytes();
        QString message;
        if (transport == QLatin1String("SERIAL_COM")) {
            // /dev/null is a character device but no terminal: the port does not open.
            QVERIFY(transmit(receiptPrinterRecord(transport, u"/dev/null"_s), bytes, &message));
            QCOMPARE(message, u"Transmitted 1024 ESC/POS bytes directly to /dev/null."_s);
            QVERIFY(!QFileInfo::exists(receiptSpoolPath()));
            return;
        }
        QVERIFY(transmit(receiptPrinterRecord(transport, line.slavePath()), bytes, &message));
        QCOMPARE(message, u"Transmitted 1024 ESC/POS bytes directly to %1."_s.arg(line.slavePath()));
        QCOMPARE(line.drain(bytes.size()), bytes);
    }

    // The stand-in printer, print queues and whatever cannot be reached directly end in the
    // spool file, each receipt replacing the last.
    void spoolKeepsTheLastReceipt() {
        const QByteArray first = receiptBytes(300);
        const QByteArray second = receiptBytes(120);
        QString message;
        const HardwareDeviceRecord stand_in = virtualReceiptPrinter();
        QVERIFY(transmit(stand_in, first, &message));
        QCOMPARE(message, spoolMessage(u"Bursar 80mm Thermal POS & ESC/POS Engine"_s, 300));
        QCOMPARE(readFileBytes(receiptSpoolPath()), first);
        // A name is printed as typed, placeholders and all.
        QVERIFY(transmit(receiptPrinterRecord(u"OS_SPOOLER"_s, u"POS-80"_s, u"POS-80 %3 %1"_s), second,
                         &message));
        QCOMPARE(message, spoolMessage(u"POS-80 %3 %1"_s, 120));
        QCOMPARE(readFileBytes(receiptSpoolPath()), second);
        QVERIFY(receiptSpoolPath().endsWith(u"/pos_spool/last_thermal_receipt.escpos"_s));
        QCOMPARE(QFileInfo(receiptSpoolPath()).absolutePath(),
                 DatabaseManager::defaultDatabaseFolder() + u"/pos_spool"_s);
    }

    // What sits at a /dev path but is no character device is never opened as a printer: a
    // pipe with no reader must not hang the window, a file or a link out of /dev must not take
    // the receipt. The bytes go to the spool instead.
    void notADeviceGoesToTheSpool_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << "fifo";
        QTest::newRow("regular file") << "file";
        QTest::newRow("link out of /dev") << "link";
        QTest::newRow("missing") << "missing";
        QTest::newRow("serial port missing") << "serial";
    }
    void notADeviceGoesToTheSpool() {
        QFETCH(QString, kind);
        if (!QFileInfo(u"/dev/shm"_s).isDir()) QSKIP("no /dev/shm here");
        QTemporaryDir outside;
        const QString path = u"/dev/shm/quellora-test-%1-%2"_s.arg(::getpid()).arg(kind);
        QFile::remove(path);
        const QString target = outside.filePath(u"elsewhere"_s);
        if (kind == QLatin1String("fifo")) QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        if (kind == QLatin1String("file")) QVERIFY(writeFileBytes(path, "before"));
        if (kind == QLatin1String("link")) {
            QVERIFY(writeFileBytes(target, "before"));
            QVERIFY(QFile::link(target, path));
        }
        const QByteArray bytes = receiptBytes(64);
        QString message;
        QElapsedTimer clock;
        clock.start();
        const QString transport = kind == QLatin1String("serial") ? u"SERIAL_COM"_s : u"USB_LINE_PRINTER"_s;
        const bool sent = transmit(receiptPrinterRecord(transport, path, u"Line POS"_s), bytes, &message);
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(sent);
        QCOMPARE(message, spoolMessage(u"Line POS"_s, 64));
        QCOMPARE(readFileBytes(receiptSpoolPath()), bytes);
        if (kind == QLatin1String("file")) QCOMPARE(readFileBytes(path), QByteArray("before"));
        if (kind == QLatin1String("link")) QCOMPARE(readFileBytes(target), QByteArray("before"));
        QFile::remove(path);
    }

    // A network printer is tried and nothing else: a refusal, a port that is no number, a
    // printer that never answers, or one that stops taking the bytes or hangs up part-way is a
    // failure that says which, and the spool is left alone.
    void networkFailures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected"); // a pattern; PORT is the peer's
        const QString cut =
            u"^Sent only (\\d+) of 33554432 ESC/POS bytes to network printer 127\\.0\\.0\\.1:PORT: "_s;
        QTest::newRow("refused")
            << "refused" << u"^Could not connect to network POS printer at 127\\.0\\.0\\.1:PORT\\.$"_s;
        QTest::newRow("port is no number")
            << "letters" << u"^Could not connect to network POS printer at 127\\.0\\.0\\.1:0\\.$"_s;
        QTest::newRow("port out of range")
            << "range" << u"^Could not connect to network POS printer at 127\\.0\\.0\\.1:0\\.$"_s;
        QTest::newRow("never answers")
            << "unanswering"
            << u"^Could not connect to network POS printer at 127\\.0\\.0\\.1:PORT \\(no answer within 400 ms\\)\\.$"_s;
        QTest::newRow("never reads") << "silent" << cut + u"the printer took no more within 400 ms\\.$"_s;
        QTest::newRow("hangs up") << "hangs up" << cut + u"the printer closed the connection\\.$"_s;
    }
    void networkFailures() {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        setReceiptPrinterWaitLimit(400);
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        SilentPeer silent;
        QVERIFY(silent.ok());
        UnansweringPeer unanswering;
        QVERIFY(unanswering.ok());
        // Takes a little of the receipt, then closes the connection on the rest.
        QTcpServer hangingUp;
        QVERIFY(hangingUp.listen(QHostAddress::LocalHost));
        QObject::connect(&hangingUp, &QTcpServer::newConnection, &hangingUp, [&hangingUp] {
            while (QTcpSocket *socket = hangingUp.nextPendingConnection()) {
                socket->setParent(&hangingUp);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->read(64 * 1024);
                    socket->abort();
                });
            }
        });
        QString endpoint = u"127.0.0.1:%1"_s;
        QByteArray bytes = receiptBytes();
        if (kind == QLatin1String("letters") || kind == QLatin1String("range"))
            endpoint = kind == QLatin1String("letters") ? u"127.0.0.1:abc"_s : u"127.0.0.1:65536"_s;
        if (kind == QLatin1String("unanswering")) port = unanswering.port();
        if (kind == QLatin1String("silent") || kind == QLatin1String("hangs up")) {
            port = kind == QLatin1String("silent") ? silent.port() : hangingUp.serverPort();
            // Far more than the kernel's buffers hold for a peer that reads nothing.
            bytes = receiptBytes(32 * 1024 * 1024);
        }
        QString message;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!transmit(receiptPrinterRecord(u"NETWORK_RAW_9100"_s, endpoint.arg(port)), bytes, &message));
        QVERIFY(clock.elapsed() < 5000);
        const QRegularExpressionMatch match =
            QRegularExpression(QString(expected).replace(u"PORT"_s, QString::number(port))).match(message);
        QVERIFY2(match.hasMatch(), qPrintable(message));
        if (match.lastCapturedIndex() >= 1) QVERIFY(match.captured(1).toLongLong() < bytes.size());
        QVERIFY(!QFileInfo::exists(receiptSpoolPath()));
    }

    // A spool that cannot be written is a failure with the reason, and an earlier receipt
    // stays whole: a read-only folder, and a disk that fills part-way (a file-size limit in a
    // child process, which the kernel enforces as it would a full disk).
    void spoolFailures_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("read-only folder") << "readonly";
        QTest::newRow("full disk") << "full";
        QTest::newRow("folder cannot be made") << "blocked";
    }
    void spoolFailures() {
        QFETCH(QString, kind);
        const QString folder = QFileInfo(receiptSpoolPath()).absolutePath();
        const QByteArray earlier = receiptBytes(100);
        QString message;
        if (kind == QLatin1String("blocked")) {
            QDir(folder).removeRecursively();
            QVERIFY(writeFileBytes(folder, "a file where the folder goes"));
            QVERIFY(!transmit(virtualReceiptPrinter(), earlier, &message));
            QVERIFY(QFile::remove(folder));
            QVERIFY2(
                message.startsWith(u"Spooler 'Bursar 80mm Thermal POS & ESC/POS Engine' could not store 100 "
                                   "ESC/POS bytes (%1): "_s.arg(receiptSpoolPath())),
                qPrintable(message));
            return;
        }
        QVERIFY(transmit(virtualReceiptPrinter(), earlier, &message));
        const bool readOnly = kind == QLatin1String("readonly");
        if (readOnly) QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        const LimitedWrite child =
            writeUnderFileSizeLimit(u"65536"_s, readOnly ? (1LL << 30) : 4096,
                                    readOnly ? ChildRights::HeldToFileModes : ChildRights::Own);
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(child.finished);
        QCOMPARE(child.exitCode, 0);
        QVERIFY2(
            child.message.startsWith(u"Spooler 'Bursar 80mm Thermal POS & ESC/POS Engine' could not store "
                                     "65536 ESC/POS bytes (%1): "_s.arg(receiptSpoolPath())),
            qPrintable(child.message));
        QVERIFY(child.message.size() > 100);
        QCOMPARE(readFileBytes(receiptSpoolPath()), earlier);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"last_thermal_receipt.escpos"_s});
    }
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    setApplicationIdentity();
    int exitCode = 0;
    if (runLimitedWriteChild(argc, argv, spoolInChild, &exitCode)) return exitCode;
    ReceiptPrinterTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_receipt_printer.moc"
