/*
 * Finds network devices by trying TCP connections to a few fixed ports and turning each port that
 * opens into a device record. The candidate hosts, given by the caller or gathered from the ARP
 * table and the interfaces, are multiplied by the ports into one flat list, which runs batch by
 * batch. The batches share a set of "host:port" keys, and the records are built from that set only
 * after the last batch has ended. An open port is the sole evidence: no protocol is spoken, so
 * category and role follow from the port number.
 */
#include "devices/discovery/LanProbe.h"

#include "core/util/Clock.h"
#include "core/util/LoopbackGuard.h"
#include "devices/biometrics/BiometricDeviceManager.h"
#include "devices/discovery/HardwareDiscoveryManager.h"
#include "devices/discovery/HardwareSources.h"

#include <QAbstractSocket>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <vector>

namespace quellora {

namespace {

// Tried on every candidate host. A port added here also needs its own isOpen branch in
// probeLanDevices, or its result is dropped.
constexpr quint16 kProbePorts[] = {4370, 9100, 631, 515};
constexpr quint16 kDemoTerminalPort = 14370;
// The ARP table of a busy LAN is a few hundred lines; a file far past that is not one.
constexpr qint64 kMaxArpBytes = 1024 * 1024;

// Counts of the latest probe: cleared when probeLanDevices starts, raised while batches run, and
// copied out by lastLanProbeReport.
LanProbeReport &report() {
    static LanProbeReport last;
    return last;
}

// Keeps hosts in the order first added; the set beside the list makes the repeat check cheap.
// Probes and records both follow this order, so a host added earlier is tried earlier.
class HostList {
public:
    void add(const QString &host) {
        const QString trimmed = host.trimmed();
        if (trimmed.isEmpty() || m_seen.contains(trimmed)) return;
        m_seen.insert(trimmed);
        m_hosts << trimmed;
    }
    const QStringList &hosts() const { return m_hosts; }
    bool contains(const QString &host) const { return m_seen.contains(host); }

private:
    QStringList m_hosts;
    QSet<QString> m_seen;
};

void addArpNeighbours(HostList &hosts) {
    QFile arp(hardwareSources().path(QStringLiteral("/proc/net/arp")));
    if (!arp.open(QIODevice::ReadOnly)) return;
    const QStringList lines =
        QString::fromUtf8(arp.read(kMaxArpBytes)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() < 2) return;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Starts at 1 because the first line of the table holds the column titles.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields =
            QString(lines.at(i)).replace(blanks, QStringLiteral(" ")).trimmed().split(QLatin1Char(' '));
        // The third column holds the entry's flags; 0x0 marks an address that was not resolved, so
        // it is no sign of a live neighbour.
        if (fields.size() >= 4 && fields.at(2) != QLatin1String("0x0")) hosts.add(fields.at(0));
    }
}

void addOwnNetworks(HostList &hosts) {
    int expanded = 0;
    const QList<NetworkInterfaceEntry> interfaces = hardwareSources().networkInterfaces();
    for (const NetworkInterfaceEntry &entry : interfaces) {
        if (!entry.up || entry.loopback || entry.pointToPoint) continue;
        const QString name = entry.name.toLower();
        // Container and virtual-machine interfaces are passed over, so they do not use up the two
        // networks expanded below.
        if (name.startsWith(QLatin1String("docker")) || name.startsWith(QLatin1String("veth")) ||
            name.startsWith(QLatin1String("br-")) || name.startsWith(QLatin1String("virbr")))
            continue;
        for (const QHostAddress &address : entry.addresses) {
            if (address.protocol() != QAbstractSocket::IPv4Protocol) continue;
            const QString dotted = address.toString();
            hosts.add(dotted);
            const QStringList parts = dotted.split(QLatin1Char('.'));
            // Past two expansions an address still adds itself, but no longer its neighbours. This
            // bounds the sweep to 2 x 254 hosts besides such single addresses.
            if (parts.size() != 4 || expanded >= 2) continue;
            const QString prefix = parts.mid(0, 3).join(QLatin1Char('.')) + QLatin1Char('.');
            hosts.add(prefix + QStringLiteral("201"));
            for (int last = 1; last <= 254; ++last)
                hosts.add(prefix + QString::number(last));
            ++expanded;
        }
    }
}

struct Probe {
    QString host;
    quint16 port = 0;
    QString key() const { return QStringLiteral("%1:%2").arg(host).arg(port); }
};

// One batch: every attempt started, then one wait of at most the batch time that ends early
// once each attempt has opened or failed. Returns with every socket of the batch gone.
void runBatch(const std::vector<Probe> &probes, size_t first, size_t count, QSet<QString> &open) {
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    std::vector<bool> settled(count, false);
    sockets.reserve(count);
    int pending = int(count);
    // Records the outcome of one attempt, once; the flag keeps a second signal from lowering
    // pending again. The socket stays in the vector so that the indexes of the others hold.
    const auto settle = [&](size_t index, bool connected) {
        if (settled[index]) return;
        settled[index] = true;
        QTcpSocket *socket = sockets[index].get();
        if (connected) open.insert(probes[first + index].key());
        // Cut before abort(), so that closing the socket cannot call back into this lambda.
        QObject::disconnect(socket, nullptr, &loop, nullptr);
        socket->abort();
        if (--pending == 0) loop.quit();
    };
    for (size_t i = 0; i < count; ++i) {
        const Probe &probe = probes[first + i];
        requireLoopbackPeer(probe.host, "Device");
        sockets.push_back(std::make_unique<QTcpSocket>());
        // The socket is stored before connecting starts, since an attempt that fails at once calls
        // settle, which looks it up by index.
        QTcpSocket *socket = sockets.back().get();
        QObject::connect(socket, &QTcpSocket::connected, &loop, [&settle, i] { settle(i, true); });
        QObject::connect(socket, &QTcpSocket::errorOccurred, &loop, [&settle, i] { settle(i, false); });
        socket->connectToHost(probe.host, probe.port);
        report().peakSockets = qMax(report().peakSockets, int(sockets.size()));
    }
    timer.start(kLanProbeBatchWaitMs);
    // When every attempt has already settled, quit() came before the loop ran and would have no
    // effect, so entering it would wait out the whole timer. User input is held back during the
    // wait, while socket and timer events still arrive.
    if (pending > 0) loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Attempts still open at the timeout count as closed. Their connections must go first, because
    // settle is destroyed before the sockets and they hold a reference to it.
    for (const std::unique_ptr<QTcpSocket> &socket : sockets) {
        QObject::disconnect(socket.get(), nullptr, &loop, nullptr);
        socket->abort();
    }
}

HardwareDeviceRecord networkDevice(const QString &uid, const QString &name, const char *category,
                                   const char *transport, const QString &endpoint, const char *vendorProduct,
                                   const char *role, bool isDefault, const QString &timestamp) {
    HardwareDeviceRecord record;
    record.device_uid = uid;
    record.name = name;
    record.category = QLatin1String(category);
    record.transport = QLatin1String(transport);
    record.endpoint = endpoint;
    record.vendor_product_id = QLatin1String(vendorProduct);
    record.role_assignment = QLatin1String(role);
    record.is_default = isDefault;
    // Fixed, because a record is made only for a port that has just opened.
    record.status = QStringLiteral("Online");
    record.last_seen = timestamp;
    return record;
}

} // namespace

LanProbeReport lastLanProbeReport() {
    return report();
}

QList<HardwareDeviceRecord> HardwareDiscoveryManager::probeLanDevices(const QStringList &callerHosts) {
    const QString timestamp = Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    report() = {};

    HostList hosts;
    // A caller's list replaces the gathered one entirely. If it holds nothing but blank strings,
    // no host is left and the result is empty; there is no fallback to gathering.
    if (!callerHosts.isEmpty()) {
        for (const QString &host : callerHosts)
            hosts.add(host);
    } else {
        hosts.add(QStringLiteral("127.0.0.1"));
        addArpNeighbours(hosts);
        addOwnNetworks(hosts);
    }

    std::vector<Probe> probes;
    probes.reserve(size_t(hosts.hosts().size()) * 4 + 1);
    for (const QString &host : hosts.hosts())
        for (const quint16 port : kProbePorts)
            probes.push_back({host, port});
    const QString loopback = QStringLiteral("127.0.0.1");
    const bool demo =
        hosts.contains(loopback) &&
        (BiometricDeviceManager::instance()->isDemoTerminalListening() || demoHardwareEnabled());
    if (demo) probes.push_back({loopback, kDemoTerminalPort});
    report().probes = int(probes.size());

    QSet<QString> open;
    // The last batch takes just the remainder. Batches run one after another, so the longest wait
    // is about the number of batches times kLanProbeBatchWaitMs.
    for (size_t first = 0; first < probes.size(); first += kLanProbeBatchSize)
        runBatch(probes, first, qMin(size_t(kLanProbeBatchSize), probes.size() - first), open);

    QList<HardwareDeviceRecord> devices;
    for (const QString &host : hosts.hosts()) {
        const auto isOpen = [&](quint16 port) {
            return open.contains(QStringLiteral("%1:%2").arg(host).arg(port));
        };
        if (isOpen(4370))
            devices << networkDevice(QStringLiteral("ZKTECO:%1:4370").arg(host),
                                     QStringLiteral("ZKTeco K40 / iClock Biometric Terminal (%1)").arg(host),
                                     "ZKTECO_TERMINAL", "ZKTECO_TCP_4370",
                                     QStringLiteral("%1:4370").arg(host), "ZK-4370", "ATTENDANCE_GATE", true,
                                     timestamp);
        // Carries the same transport text as a terminal on 4370; the port really used, 14370,
        // stands only in the uid, name and endpoint.
        if (demo && host == loopback && isOpen(kDemoTerminalPort))
            devices << networkDevice(QStringLiteral("ZKTECO:127.0.0.1:14370"),
                                     QStringLiteral("ZKTeco K40 Pro Biometric Terminal (127.0.0.1:14370)"),
                                     "ZKTECO_TERMINAL", "ZKTECO_TCP_4370", QStringLiteral("127.0.0.1:14370"),
                                     "ZK-4370", "ATTENDANCE_GATE", true, timestamp);
        if (isOpen(9100))
            devices << networkDevice(
                QStringLiteral("NET_RAW:%1:9100").arg(host),
                QStringLiteral("Network JetDirect / Thermal POS Printer (%1:9100)").arg(host),
                "RECEIPT_PRINTER", "NETWORK_RAW_9100", QStringLiteral("%1:9100").arg(host), "TCP:9100",
                "BURSAR_POS", false, timestamp);
        if (isOpen(631))
            devices << networkDevice(QStringLiteral("NET_IPP:%1:631").arg(host),
                                     QStringLiteral("IPP / CUPS Print Server (%1:631)").arg(host),
                                     "REPORT_PRINTER", "NETWORK_IPP_631",
                                     QStringLiteral("ipp://%1:631/printers").arg(host), "IPP:631",
                                     "GENERAL_OFFICE", false, timestamp);
        if (isOpen(515))
            devices << networkDevice(QStringLiteral("NET_LPD:%1:515").arg(host),
                                     QStringLiteral("LPD / Network Line Printer (%1:515)").arg(host),
                                     "REPORT_PRINTER", "NETWORK_LPD_515",
                                     QStringLiteral("lpd://%1:515").arg(host), "LPD:515", "GENERAL_OFFICE",
                                     false, timestamp);
    }
    return devices;
}

// Blocks the calling thread for up to timeoutMs, unlike the batches, which wait in an event loop.
bool tcpReachable(const QString &host, quint16 port, int timeoutMs) {
    requireLoopbackPeer(host, "Device");
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.disconnectFromHost();
    // Allows up to 100 ms more for an orderly close; the answer is true however that ends.
    if (socket.state() != QAbstractSocket::UnconnectedState) socket.waitForDisconnected(100);
    return true;
}

} // namespace quellora
