/*
 * Checks which hosts the LAN probe tries, which listeners it reports and how many sockets it holds
 * open. Interfaces and the ARP table come from a SystemTree, and the listeners sit on 127.x
 * addresses, which Linux accepts without any setup. The counts are read from lastLanProbeReport(),
 * which describes the latest probe, so they must be checked before the next one starts.
 */
#include "devices/SystemTree.h"
#include "devices/discovery/HardwareDiscoveryManager.h"
#include "devices/discovery/LanProbe.h"

#include <QTcpServer>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Unless told otherwise an interface is up and neither loopback nor point-to-point, so the flags
// in a test mark just the exceptions.
NetworkInterfaceEntry networkInterface(const QString &name, std::initializer_list<const char *> addresses,
                                       bool up = true, bool loopback = false, bool pointToPoint = false) {
    NetworkInterfaceEntry entry{name, up, loopback, pointToPoint, {}};
    for (const char *address : addresses)
        entry.addresses << QHostAddress(QString::fromLatin1(address));
    return entry;
}

// Device uids found, leaving out the machine's own 127.0.0.1: other programs may listen there.
QStringList uids(const QList<HardwareDeviceRecord> &devices) {
    QStringList found;
    for (const HardwareDeviceRecord &d : devices)
        if (!d.device_uid.contains(u":127.0.0.1:"_s)) found << d.device_uid;
    return found;
}

bool listenOn(QTcpServer &server, const char *address, quint16 port) {
    return server.listen(QHostAddress(QString::fromLatin1(address)), port);
}

} // namespace

class TestLanProbe : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qunsetenv("QUELLORA_DEMO_HARDWARE"); }

    // Only the injected interfaces and the fixture ARP table, every address of them on this
    // machine's loopback: the probe gathers its hosts as on a school LAN and reaches nothing else.
    void gathersHostsAndFindsListeners() {
        // The docker0 and ppp0 interfaces, the eth1 that is down and the IPv6-only wlan6 add no
        // hosts; the probe count below would rise if one did.
        SystemTree tree(
            {}, {},
            {networkInterface(u"lo"_s, {"127.0.0.1"}, true, true),
             networkInterface(u"docker0"_s, {"127.7.0.1"}),
             networkInterface(u"ppp0"_s, {"127.8.0.1"}, true, false, true),
             networkInterface(u"eth1"_s, {"127.12.0.1"}, false), networkInterface(u"wlan6"_s, {"fe80::1"}),
             networkInterface(u"eth0"_s, {"127.5.0.1"}), networkInterface(u"wlan0"_s, {"127.6.0.1"}),
             networkInterface(u"eth2"_s, {"127.9.0.5"})});
        tree.file("proc/net/arp",
                  "IP address       HW type     Flags       HW address            Mask     Device\n"
                  "127.5.0.77       0x1         0x2         aa:bb:cc:dd:ee:ff     *        eth0\n"
                  "127.10.0.3       0x1         0x2         aa:bb:cc:dd:ee:01     *        eth0\n"
                  "127.11.0.4       0x1         0x0         00:00:00:00:00:00     *        eth0\n"
                  "garbage line\n\n");
        QTcpServer terminal, printer, lpd, neighbour;
        QVERIFY(listenOn(terminal, "127.5.0.201", 4370));
        QVERIFY(listenOn(printer, "127.5.0.201", 9100));
        QVERIFY(listenOn(lpd, "127.6.0.9", 515));
        // This address lies outside the networks of the interfaces, so it can only be found
        // through the ARP table.
        QVERIFY(listenOn(neighbour, "127.10.0.3", 9100));

        const QList<HardwareDeviceRecord> devices = HardwareDiscoveryManager::instance()->probeLanDevices({});
        // ARP neighbours come first, then the networks in interface order, and port 4370 before
        // 9100 on the same host.
        QCOMPARE(uids(devices), QStringList({u"NET_RAW:127.10.0.3:9100"_s, u"ZKTECO:127.5.0.201:4370"_s,
                                             u"NET_RAW:127.5.0.201:9100"_s, u"NET_LPD:127.6.0.9:515"_s}));
        // 127.0.0.1, two complete ARP neighbours, two whole /24 networks (the neighbour in
        // the first counted once) and the third interface's own address: four ports each.
        QCOMPARE(lastLanProbeReport().probes, (1 + 2 + 253 + 254 + 1) * 4);
        QVERIFY(lastLanProbeReport().peakSockets <= kLanProbeBatchSize);
        const HardwareDeviceRecord &lpdRecord = devices.last();
        QCOMPARE(lpdRecord.endpoint, u"lpd://127.6.0.9:515"_s);
        QCOMPARE(lpdRecord.name, u"LPD / Network Line Printer (127.6.0.9:515)"_s);
    }

    void callerHostsAndTheDemoProbe() {
        SystemTree tree;
        HardwareDiscoveryManager *manager = HardwareDiscoveryManager::instance();
        // Trimming, removing duplicates and dropping the blank entry leave one host, hence four
        // probes.
        manager->probeLanDevices({u"127.13.0.1"_s, u" 127.13.0.1 "_s, u""_s});
        QCOMPARE(lastLanProbeReport().probes, 4);
        qputenv("QUELLORA_DEMO_HARDWARE", "");
        manager->probeLanDevices({u"127.13.0.1"_s});
        QCOMPARE(lastLanProbeReport().probes, 4);
        manager->probeLanDevices({u"127.13.0.1"_s, u"127.0.0.1"_s});
        // Two hosts with four ports each give 8, and the flag adds one more for 127.0.0.1. The
        // probe before, without that address, stayed at 4.
        QCOMPARE(lastLanProbeReport().probes, 9);
        qunsetenv("QUELLORA_DEMO_HARDWARE");
    }

    void tenThousandHostsStayWithinOneBatchOfSockets() {
        SystemTree tree;
        QStringList hosts;
        for (int i = 0; i < 10000; ++i)
            hosts << u"127.93.%1.%2"_s.arg(i / 250).arg(1 + i % 250);
        QVERIFY(HardwareDiscoveryManager::instance()->probeLanDevices(hosts).isEmpty());
        QCOMPARE(lastLanProbeReport().probes, 40000);
        // Equality shows that the limit is both reached and kept.
        QCOMPARE(lastLanProbeReport().peakSockets, kLanProbeBatchSize);
    }

    void reachability() {
        QTcpServer open;
        // Port 0 lets the system choose a free port, which is read back with serverPort().
        QVERIFY(listenOn(open, "127.14.0.1", 0));
        QVERIFY(tcpReachable(u"127.14.0.1"_s, open.serverPort(), 2000));
        // Saved before closing, since a closed server reports port 0.
        const quint16 closed = open.serverPort();
        open.close();
        QVERIFY(!tcpReachable(u"127.14.0.1"_s, closed, 2000));
    }
};

QTEST_GUILESS_MAIN(TestLanProbe)
#include "tst_lan_probe.moc"
