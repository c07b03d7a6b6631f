#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>

namespace quellora {

// One print queue as the print system lists it.
struct PrintQueueInfo {
    QString name;
    QString makeAndModel;
    QString description;
    QString location;
    bool isDefault = false;
    bool inError = false;
};

// One serial port as the serial-port library lists it; the ids only when it reports them.
struct SerialPortEntry {
    QString portName;
    QString systemLocation;
    QString description;
    QString manufacturer;
    bool hasVendorId = false;
    quint16 vendorId = 0;
    bool hasProductId = false;
    quint16 productId = 0;
};

// One network interface with what the LAN probe asks of it.
struct NetworkInterfaceEntry {
    QString name;
    bool up = false;
    bool loopback = false;
    bool pointToPoint = false;
    QList<QHostAddress> addresses;
};

// Where the device scan and the LAN probe look. The defaults are this machine's own: the root
// "/" under which /sys, /dev and /proc are read, the print system's queues, the serial ports and
// the network interfaces. Tests put a fixture tree and lists of their own in their place, so
// that no test reads this machine's devices or probes its real networks.
struct HardwareSources {
    QString systemRoot;
    std::function<QList<PrintQueueInfo>()> printQueues;
    std::function<QList<SerialPortEntry>()> serialPorts;
    std::function<QList<NetworkInterfaceEntry>()> networkInterfaces;

    static HardwareSources system();
    // The path under the system root: systemPath("/sys/bus/usb/devices").
    QString path(const QString &absolute) const;
};

// What the scan uses now; a source left empty by setHardwareSources falls back to the system's.
const HardwareSources &hardwareSources();
void setHardwareSources(const HardwareSources &sources);

} // namespace quellora
