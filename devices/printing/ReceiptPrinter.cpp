// The receipt printer's choice and the road the ESC/POS bytes take to it.

#include "devices/printing/ReceiptPrinter.h"

#include "core/database/DatabaseManager.h"
#include "core/util/Files.h"
#include "core/util/LoopbackGuard.h"
#include "devices/discovery/HardwareDiscoveryManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace quellora {

namespace {

// One limit shared by the network, serial and device-file routes, changed through
// setReceiptPrinterWaitLimit. waitOn and sendToDeviceFile read it when they run, and the failure
// messages quote it, so the text matches the wait that was really applied.
int g_waitLimitMs = kReceiptPrinterWaitMs;

// Runs a nested event loop until settled() holds or the limit has passed, waking on whatever
// the device reports; answers settled(). The loop runs every event, so the window stays drawn
// while a printer is slow.
bool waitOn(QIODevice &device, const std::function<bool()> &settled) {
    // A condition that already holds needs no loop; entering one could sit until the timer fires,
    // since no further signal has to come.
    if (settled()) return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto check = [&] {
        if (settled()) loop.quit();
    };
    // The loop is the context object of these connections, so they end when it is destroyed and no
    // later signal can reach the captured settled().
    QObject::connect(&device, &QIODevice::bytesWritten, &loop, check);
    QObject::connect(&device, &QIODevice::aboutToClose, &loop, check);
    // QIODevice has no signal for a connection made, refused or lost. Without these two a refused
    // connection would be noticed only when the timer ran out.
    if (auto *socket = qobject_cast<QAbstractSocket *>(&device)) {
        QObject::connect(socket, &QAbstractSocket::stateChanged, &loop, check);
        QObject::connect(socket, &QAbstractSocket::errorOccurred, &loop, check);
    }
    if (auto *port = qobject_cast<QSerialPort *>(&device))
        QObject::connect(port, &QSerialPort::errorOccurred, &loop, check);
    // Started once and not restarted by progress: the limit covers the whole wait, so a device
    // that is still taking bytes slowly when it ends has failed.
    timer.start(g_waitLimitMs);
    loop.exec();
    // Asked again because the loop may have ended by the timer; the answer is the condition
    // itself, not what woke the loop.
    return settled();
}

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool sendOverNetwork(const HardwareDeviceRecord &device, const QByteArray &bytes, QString &message) {
    const QStringList parts = device.endpoint.split(QLatin1Char(':'));
    const QString host = parts.first().isEmpty() ? QStringLiteral("127.0.0.1") : parts.first();
    bool isNumber = false;
    const uint number = (parts.size() >= 2 ? parts.at(1) : QStringLiteral("9100")).toUInt(&isNumber, 10);
    // Text that is no number, or one past 65535 such as "70000", becomes port 0 instead of
    // wrapping to some other valid port (70000 would wrap to 4464).
    const quint16 port = isNumber && number <= 65535 ? quint16(number) : 0;

    requireLoopbackPeer(host, "Device");
    QTcpSocket socket;
    socket.connectToHost(host, port);
    // Unconnected also settles the wait, so a refusal is reported at once. The state is then
    // checked again, because both outcomes end the wait.
    waitOn(socket, [&socket] {
        return socket.state() == QAbstractSocket::ConnectedState ||
               socket.state() == QAbstractSocket::UnconnectedState;
    });
    if (socket.state() != QAbstractSocket::ConnectedState) {
        // A refusal is the common case and has the plain text; a printer that never answered
        // or a host that does not exist is said to be that.
        QString reason;
        // Any state other than Unconnected here means the look-up or the connection attempt was
        // still under way when the limit passed.
        if (socket.state() != QAbstractSocket::UnconnectedState)
            reason = QStringLiteral(" (no answer within %1 ms)").arg(g_waitLimitMs);
        else if (socket.error() != QAbstractSocket::ConnectionRefusedError)
            reason = QStringLiteral(" (%1)").arg(socket.errorString());
        socket.abort();
        message = QStringLiteral("Could not connect to network POS printer at %1:%2%3.")
                      .arg(host, QString::number(port), reason);
        return false;
    }
    // Counted as the system takes them: a connection that drops empties the socket's queue, which
    // would then read as all sent.
    qint64 sent = 0;
    QObject::connect(&socket, &QAbstractSocket::bytesWritten, &socket,
                     [&sent](qint64 count) { sent += count; });
    socket.write(bytes);
    // An empty queue proves nothing by itself. If the printer drops the connection after 800 of
    // 2000 bytes, the queue is emptied too, so the socket must also still be connected; the
    // message then gives the 800 from the counter.
    const bool written =
        waitOn(socket,
               [&socket] {
                   return socket.bytesToWrite() == 0 || socket.state() != QAbstractSocket::ConnectedState;
               }) &&
        socket.bytesToWrite() == 0 && socket.state() == QAbstractSocket::ConnectedState;
    if (!written) {
        // A printer that stopped reading (out of paper, jammed) would otherwise hold the
        // connection open with the rest of the receipt queued behind it.
        const QString reason =
            socket.state() == QAbstractSocket::ConnectedState
                ? QStringLiteral("the printer took no more within %1 ms").arg(g_waitLimitMs)
                : QStringLiteral("the printer closed the connection");
        socket.abort();
        message = QStringLiteral("Sent only %1 of %2 ESC/POS bytes to network printer %3:%4: %5.")
                      .arg(QString::number(sent), QString::number(bytes.size()), host, QString::number(port),
                           reason);
        return false;
    }
    socket.disconnectFromHost();
    message = QStringLiteral("Sent %1 ESC/POS bytes to network printer %2:%3.")
                  .arg(QString::number(bytes.size()), host, QString::number(port));
    return true;
}

// NotOpened means no byte has left, so another route may be tried. Failed means the device was
// opened and may hold part of the receipt; trying elsewhere could print it twice.
enum class Delivery { NotOpened, Sent, Failed };

// Writes at 9600 baud, 8 data bits, no parity, one stop bit. A port that does not open leaves the
// message untouched, so the route tried next supplies it.
Delivery sendOverSerial(const HardwareDeviceRecord &device, const QByteArray &bytes, QString &message) {
    QSerialPort port;
    port.setPortName(device.endpoint);
    if (!port.open(QIODevice::WriteOnly)) return Delivery::NotOpened;
    port.setBaudRate(QSerialPort::Baud9600);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    const bool queued = port.write(bytes) == bytes.size();
    const bool written = queued &&
                         waitOn(port, [&port] { return port.bytesToWrite() == 0 || !port.isOpen(); }) &&
                         port.bytesToWrite() == 0 && port.error() == QSerialPort::NoError;
    // Taken before close(), which clears the device's error text.
    const QString reason = port.error() == QSerialPort::NoError
                               ? QStringLiteral("the port did not take the bytes in time")
                               : port.errorString();
    port.close();
    if (!written) {
        message = QStringLiteral("Could not send the ESC/POS bytes over Serial Port %1: %2.")
                      .arg(device.endpoint, reason);
        return Delivery::Failed;
    }
    message = QStringLiteral("Sent %1 ESC/POS bytes over Serial Port %2.")
                  .arg(QString::number(bytes.size()), device.endpoint);
    return Delivery::Sent;
}

// Only a character device under /dev, opened without waiting: a pipe or a regular file put
// at a printer's path would otherwise take the receipt, or hang the window until a reader came.
int openCharacterDevice(const QString &endpoint) {
    // Links are resolved first, so a link under /dev that leads to a file elsewhere is turned
    // away, while one leading to another /dev node is accepted. A path that does not exist
    // resolves to an empty string and fails the same test.
    const QString resolved = QFileInfo(endpoint).canonicalFilePath();
    if (!resolved.startsWith(QLatin1String("/dev/"))) return -1;
    const QByteArray native = QFile::encodeName(resolved);
    struct stat status {};
    if (::stat(native.constData(), &status) != 0 || !S_ISCHR(status.st_mode)) return -1;
    // O_NOCTTY keeps a terminal device from becoming the controlling terminal of the process, and
    // O_CLOEXEC keeps the descriptor out of programs it starts.
    const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    // The path may have come to name something else between stat and open, so the check is
    // repeated on what was actually opened.
    if (::fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    // The caller owns the descriptor and must close it.
    return fd;
}

// Writes straight to the descriptor and blocks in poll() rather than running an event loop. One
// clock covers the whole transfer. Endpoints outside /dev/, the virtual printer's among them,
// answer NotOpened and go on to the spool.
Delivery sendToDeviceFile(const HardwareDeviceRecord &device, const QByteArray &bytes, QString &message) {
    if (!device.endpoint.startsWith(QLatin1String("/dev/"))) return Delivery::NotOpened;
    const int fd = openCharacterDevice(device.endpoint);
    if (fd < 0) return Delivery::NotOpened;
    QElapsedTimer clock;
    clock.start();
    qsizetype sent = 0;
    int failure = 0;
    while (sent < bytes.size()) {
        // A write may take only part: if 2048 of 3000 bytes are accepted, the next call starts at
        // offset 2048 with the remaining 952.
        const ssize_t n = ::write(fd, bytes.constData() + sent, size_t(bytes.size() - sent));
        if (n > 0) {
            sent += n;
            continue;
        }
        // A signal interrupted the call before anything was written, so the same bytes are simply
        // offered again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            failure = errno;
            break;
        }
        // What remains of the limit: 1500 ms less 400 already spent leaves 1100. It is tested
        // before poll(), which takes a negative timeout as waiting without end.
        const qint64 left = g_waitLimitMs - clock.elapsed();
        pollfd ready{fd, POLLOUT, 0};
        if (left <= 0 || ::poll(&ready, 1, int(left)) <= 0 || (ready.revents & (POLLERR | POLLHUP))) {
            failure = left <= 0 ? ETIMEDOUT : (ready.revents & POLLHUP) ? EPIPE : ETIMEDOUT;
            break;
        }
    }
    ::close(fd);
    if (sent < bytes.size()) {
        message = QStringLiteral("Could not write the ESC/POS bytes to %1: %2 of %3 sent (%4).")
                      .arg(device.endpoint, QString::number(sent), QString::number(bytes.size()),
                           systemReason(failure));
        return Delivery::Failed;
    }
    message = QStringLiteral("Transmitted %1 ESC/POS bytes directly to %2.")
                  .arg(QString::number(bytes.size()), device.endpoint);
    return Delivery::Sent;
}

// Success here means the bytes were stored in the spool file, not that anything was printed.
bool sendToSpool(const HardwareDeviceRecord &device, const QByteArray &bytes, QString &message) {
    const QString path = receiptSpoolPath();
    QString reason;
    // mkpath also succeeds when the folder already exists.
    const bool folderReady = QDir().mkpath(QFileInfo(path).absolutePath());
    if (!folderReady) reason = QStringLiteral("the spool folder could not be created");
    if (folderReady && writeFileAtomically(path, bytes, &reason)) {
        message = QStringLiteral("Spooler '%1' processed %2 ESC/POS bytes (%3).")
                      .arg(device.name, QString::number(bytes.size()), path);
        return true;
    }
    message = QStringLiteral("Spooler '%1' could not store %2 ESC/POS bytes (%3): %4")
                  .arg(device.name, QString::number(bytes.size()), path, reason);
    return false;
}

} // namespace

// Neither the transport nor the endpoint matches a direct route in transmitEscPos, so receipts for
// this record end in the spool file. Changing either to a network or /dev/ value would change
// that.
HardwareDeviceRecord virtualReceiptPrinter() {
    HardwareDeviceRecord device;
    device.device_uid = QStringLiteral("VIRTUAL:BURSAR_ESCPOS_80MM");
    device.name = QStringLiteral("Bursar 80mm Thermal POS & ESC/POS Engine");
    device.category = QStringLiteral("RECEIPT_PRINTER");
    device.transport = QStringLiteral("OS_SPOOLER");
    device.endpoint = QStringLiteral("ESC/POS + 80mm Roll Vector Spooler");
    device.role_assignment = QStringLiteral("BURSAR_POS");
    device.is_default = true;
    device.status = QStringLiteral("Ready");
    return device;
}

QString receiptSpoolPath() {
    return DatabaseManager::defaultDatabaseFolder() +
           QStringLiteral("/pos_spool/last_thermal_receipt.escpos");
}

// Zero and negative values both restore the default.
void setReceiptPrinterWaitLimit(int milliseconds) {
    g_waitLimitMs = milliseconds > 0 ? milliseconds : kReceiptPrinterWaitMs;
}

Fetched<HardwareDeviceRecord> HardwareDiscoveryManager::defaultReceiptPrinter() {
    using Read = Fetched<HardwareDeviceRecord>;
    // A register that could not be read is no school without a printer: the receipt is not
    // spooled to the virtual one in its place.
    const Fetched<QList<HardwareDeviceRecord>> printers =
        DatabaseManager::instance()->fetchHardwareDevices(QStringLiteral("RECEIPT_PRINTER"));
    if (!printers.ok()) return failedAs<HardwareDeviceRecord>(printers);
    // The first printer marked default wins; failing that, the first in the list, and the virtual
    // one only when the list is empty.
    for (const HardwareDeviceRecord &printer : printers.value())
        if (printer.is_default) return Read::rows(printer);
    return Read::rows(printers.value().isEmpty() ? virtualReceiptPrinter() : printers.value().first());
}

// A network printer has one route, and its failure is final. Others go from serial (for SERIAL_COM
// only) to device file to spool, moving on only while the answer is NotOpened. A serial endpoint
// "/dev/ttyUSB0" that QSerialPort cannot open is therefore tried as a device file next.
bool HardwareDiscoveryManager::transmitEscPos(const HardwareDeviceRecord &device, const QByteArray &bytes,
                                              QString *message) {
    QString said;
    bool sent = false;
    if (device.transport == QLatin1String("NETWORK_RAW_9100")) {
        sent = sendOverNetwork(device, bytes, said);
    } else {
        Delivery delivery = Delivery::NotOpened;
        if (device.transport == QLatin1String("SERIAL_COM")) delivery = sendOverSerial(device, bytes, said);
        if (delivery == Delivery::NotOpened) delivery = sendToDeviceFile(device, bytes, said);
        // The spool is reached only through the short circuit: after Sent or Failed, sendToSpool
        // is not called and the earlier message stands.
        sent = delivery == Delivery::Sent ||
               (delivery == Delivery::NotOpened && sendToSpool(device, bytes, said));
    }
    if (message) *message = said;
    return sent;
}

} // namespace quellora
