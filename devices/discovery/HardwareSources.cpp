/*
 * Lists print queues, serial ports and network interfaces through Qt, copies them into plain
 * structs, and keeps the one process-wide set of sources that a scan reads from. The set starts as
 * this machine's own; setHardwareSources() overwrites it in place, so replacements must be
 * installed before the scan that should see them. Nothing is listed until one of the stored
 * functions is called.
 */
#include "devices/discovery/HardwareSources.h"

#include <QDir>
#include <QNetworkInterface>
#include <QPrinterInfo>
#include <QSerialPortInfo>

namespace quellora {

namespace {

QList<PrintQueueInfo> systemPrintQueues() {
    QList<PrintQueueInfo> queues;
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    for (const QPrinterInfo &printer : printers) {
        PrintQueueInfo queue;
        queue.name = printer.printerName();
        queue.makeAndModel = printer.makeAndModel();
        queue.description = printer.description();
        queue.location = printer.location();
        // Either sign is enough. The empty check keeps a queue without a name from matching when
        // the system has no default printer.
        queue.isDefault = printer.isDefault() || (!defaultName.isEmpty() && queue.name == defaultName);
        queue.inError = printer.state() == QPrinter::Error;
        queues << queue;
    }
    return queues;
}

QList<SerialPortEntry> systemSerialPorts() {
    QList<SerialPortEntry> ports;
    const QList<QSerialPortInfo> available = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : available) {
        SerialPortEntry port;
        port.portName = info.portName();
        port.systemLocation = info.systemLocation();
        port.description = info.description();
        port.manufacturer = info.manufacturer();
        // An id that is not reported reads as 0, so the flag, not the value, tells whether there
        // is one.
        port.hasVendorId = info.hasVendorIdentifier();
        port.vendorId = info.vendorIdentifier();
        port.hasProductId = info.hasProductIdentifier();
        port.productId = info.productIdentifier();
        ports << port;
    }
    return ports;
}

QList<NetworkInterfaceEntry> systemNetworkInterfaces() {
    QList<NetworkInterfaceEntry> entries;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &networkInterface : interfaces) {
        NetworkInterfaceEntry entry;
        entry.name = networkInterface.name();
        const QNetworkInterface::InterfaceFlags flags = networkInterface.flags();
        entry.up = flags.testFlag(QNetworkInterface::IsUp);
        entry.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
        entry.pointToPoint = flags.testFlag(QNetworkInterface::IsPointToPoint);
        const QList<QNetworkAddressEntry> addresses = networkInterface.addressEntries();
        for (const QNetworkAddressEntry &address : addresses)
            entry.addresses << address.ip();
        entries << entry;
    }
    return entries;
}

// Built on first use; reads and replacements alike go through this one object.
HardwareSources &current() {
    static HardwareSources sources = HardwareSources::system();
    return sources;
}

} // namespace

HardwareSources HardwareSources::system() {
    // Filled by position, so the order must follow the fields as the struct declares them.
    return {QStringLiteral("/"), systemPrintQueues, systemSerialPorts, systemNetworkInterfaces};
}

QString HardwareSources::path(const QString &absolute) const {
    if (systemRoot.isEmpty() || systemRoot == QLatin1String("/")) return absolute;
    // cleanPath folds the doubled slash: root /tmp/tree with /sys/bus gives /tmp/tree//sys/bus,
    // then /tmp/tree/sys/bus.
    return QDir::cleanPath(systemRoot + QLatin1Char('/') + absolute);
}

const HardwareSources &hardwareSources() {
    return current();
}

// Each empty field falls back on its own to the system's source, not to the one set before, so
// passing a default-constructed HardwareSources restores this machine's.
void setHardwareSources(const HardwareSources &sources) {
    const HardwareSources fallback = HardwareSources::system();
    HardwareSources &target = current();
    target.systemRoot = sources.systemRoot.isEmpty() ? fallback.systemRoot : sources.systemRoot;
    target.printQueues = sources.printQueues ? sources.printQueues : fallback.printQueues;
    target.serialPorts = sources.serialPorts ? sources.serialPorts : fallback.serialPorts;
    target.networkInterfaces =
        sources.networkInterfaces ? sources.networkInterfaces : fallback.networkInterfaces;
}

} // namespace quellora
