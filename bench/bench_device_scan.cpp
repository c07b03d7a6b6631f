// The local bus scan of a fixture system tree holding a thousand USB devices, against the
// bare reading of the same folders and attribute files; and the LAN probe of two injected /24
// networks on this machine's loopback (about 2,040 attempts in batches of 96), which must end
// well inside its bound of about 3.3 s, against every attempt started at once and awaited bare.

#include "bench/BenchSupport.h"
#include "devices/discovery/HardwareDiscoveryManager.h"
#include "devices/discovery/HardwareSources.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <vector>

using namespace quellora;
using namespace quellora::bench;

namespace {

// The parent folders are made first because opening a file for writing creates the file but not
// its folders. A file that cannot be opened is skipped silently. The data reaches the disk at the
// latest when the QFile closes at the end of the call.
void writeFile(const QString &path, const QByteArray &content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(content);
}

// Lays out one folder per device, named 1-0, 1-1 and so on, each with four attribute files and an
// interface folder beneath it.
void buildTree(const QString &root, int devices) {
    for (int n = 0; n < devices; ++n) {
        const QString base = root + QStringLiteral("/sys/bus/usb/devices/1-%1/").arg(n);
        writeFile(base + QStringLiteral("idVendor"), "04b8\n");
        // The remainder keeps the product number at four digits: device 0 gets 1000 and device
        // 8999 gets 9999, then the numbers start over. The thousand devices built here get 1000 to
        // 1999, all different.
        writeFile(base + QStringLiteral("idProduct"), QByteArray::number(n % 9000 + 1000) + '\n');
        writeFile(base + QStringLiteral("manufacturer"), "Epson\n");
        writeFile(base + QStringLiteral("product"), "TM-T20 Receipt\n");
        writeFile(base + QStringLiteral("1-%1:1.0/bInterfaceClass").arg(n), "07\n");
    }
}

// What the scan reads, read bare: the listing and every file it opens.
int readBare(const QString &root) {
    int bytes = 0;
    const QString folder = root + QStringLiteral("/sys/bus/usb/devices");
    for (const QString &entry :
         QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        for (const char *name : {"idVendor", "idProduct", "manufacturer", "product"}) {
            QFile file(folder + QLatin1Char('/') + entry + QLatin1Char('/') + QLatin1String(name));
            // A file that does not open adds nothing to the total, so a missing attribute does not
            // stop the reading.
            if (file.open(QIODevice::ReadOnly)) bytes += int(file.readAll().size());
        }
    }
    return bytes;
}

// Starts an attempt for every pair of host and port before the event loop runs, then waits in that
// loop until each has settled or the time limit ends the wait.
void probeBare(const QStringList &hosts) {
    QEventLoop loop;
    // The vector owns the sockets through pointers, so a socket keeps its address when the vector
    // grows, and all are destroyed on return, including those still connecting.
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    int pending = 0;
    for (const QString &host : hosts)
        for (const quint16 port : {4370, 9100, 631, 515}) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket *socket = sockets.back().get();
            // Counted before the connection starts, so that no attempt can settle without having
            // been counted.
            ++pending;
            const auto settle = [&pending, &loop] {
                if (--pending == 0) loop.quit();
            };
            // A refusal settles an attempt just as a connection does; only an attempt with neither
            // keeps the loop waiting.
            QObject::connect(socket, &QTcpSocket::connected, &loop, settle);
            QObject::connect(socket, &QTcpSocket::errorOccurred, &loop, settle);
            socket->connectToHost(host, port);
        }
    // Ends the wait after three seconds for hosts that give no answer at all.
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    nameBenchApplication();
    const int samples = intArgument(argc, argv, 1, 9);
    Report report(QStringLiteral("bench_device_scan"));
    QTemporaryDir dir;
    buildTree(dir.path(), 1000);

    NetworkInterfaceEntry first{
        QStringLiteral("eth0"), true, false, false, {QHostAddress(QStringLiteral("127.5.0.1"))}};
    NetworkInterfaceEntry second{
        QStringLiteral("wlan0"), true, false, false, {QHostAddress(QStringLiteral("127.6.0.1"))}};
    HardwareSources sources;
    sources.systemRoot = dir.path();
    // The empty lists keep this machine's own print queues and serial ports out of the measured
    // scan.
    sources.printQueues = [] { return QList<PrintQueueInfo>(); };
    sources.serialPorts = [] { return QList<SerialPortEntry>(); };
    sources.networkInterfaces = [first, second] { return QList<NetworkInterfaceEntry>{first, second}; };
    setHardwareSources(sources);
    HardwareDiscoveryManager *manager = HardwareDiscoveryManager::instance();

    report.compare(QStringLiteral("local bus scan, 1,000 USB devices"), QStringLiteral("bare reads"),
                   interleave(
                       samples, [&] { readBare(dir.path()); }, [&] { manager->scanLocalBuses(); }),
                   Goal::underMs(500));

    // Addresses 1 to 254 leave out each network's own and broadcast addresses: 2 x 254 = 508
    // hosts, and with four ports each 2,032 attempts.
    QStringList hosts;
    for (const char *prefix : {"127.5.0.", "127.6.0."})
        for (int last = 1; last <= 254; ++last)
            hosts << QLatin1String(prefix) + QString::number(last);
    // At most five rounds, whatever was asked for, since one bare probe alone may wait three
    // seconds.
    report.compare(QStringLiteral("LAN probe, two loopback /24 networks"),
                   QStringLiteral("all attempts at once"),
                   interleave(
                       qMin(samples, 5), [&] { probeBare(hosts); }, [&] { manager->probeLanDevices({}); }),
                   Goal::underMs(3300));
    return report.exitCode();
}
