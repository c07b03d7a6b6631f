#pragma once

#include "core/database/Fetched.h"
#include "core/devices/DeviceRecords.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace quellora {

// The peripherals this workstation reaches: print queues, the local buses, and (when asked)
// printers and attendance terminals on the school network. Each scan stores what it finds in
// the device register, which keeps the role and default a user gave a device. One per process.
class HardwareDiscoveryManager : public QObject {
    Q_OBJECT

public:
    static HardwareDiscoveryManager *instance();

    // Every row of the register after the scan; what the register holds whatever went wrong.
    QList<HardwareDeviceRecord> scanHardware(bool includeNetwork);
    // The scan in its two parts. The probes go through this object, on its thread, and touch no
    // file; storing what they found and reading the register back needs none of the desk's
    // objects, and runs on whatever thread asks (its own connection), so a caller may keep the
    // window from waiting on the file for it. The second tells hardwareScanCompleted.
    QList<HardwareDeviceRecord> probeHardware(bool includeNetwork);
    QList<HardwareDeviceRecord> registerScanned(const QList<HardwareDeviceRecord> &found);
    // For a process that must reach nothing on the school's network (the screenshot mode): the
    // scans that ask for the network then look at this machine only. On by default.
    void setNetworkProbeAllowed(bool allowed) { m_networkProbeAllowed = allowed; }

    static QList<HardwareDeviceRecord> scanOsPrinters();
    QList<HardwareDeviceRecord> scanLocalBuses();
    // An empty list gathers the candidate hosts itself: loopback, the ARP neighbours and the
    // first two /24 networks of the machine's interfaces.
    QList<HardwareDeviceRecord> probeLanDevices(const QStringList &hosts);

    // The bursar's receipt printer (devices/printing): the registered one marked default, else
    // the first registered, else an unregistered stand-in that spools to a file.
    Fetched<HardwareDeviceRecord> defaultReceiptPrinter();
    // Sends an ESC/POS stream over the device's transport (raw TCP, a serial port, a device
    // file) or into the spool file, and says what happened in message; false when the bytes did
    // not all reach their end. Waits, in a nested event loop, at most 1500 ms to connect and
    // 1500 ms to write: whatever starts it must hold off a second send until it returns.
    static bool transmitEscPos(const HardwareDeviceRecord &device, const QByteArray &bytes,
                               QString *message = nullptr);

signals:
    void hardwareScanCompleted(int totalDevicesFound);

private:
    explicit HardwareDiscoveryManager(QObject *parent = nullptr) : QObject(parent) {}

    bool m_networkProbeAllowed = true;
};

// Set when the variable is present at all, the empty value included.
bool demoHardwareEnabled();

// Category and role of a USB or serial device from its vendor id, its label and the class of
// its first interface; false, leaving both as they were, for a device of no known kind.
bool classifyUsbDevice(const QString &vendorId, const QString &label, const QString &interfaceClass,
                       QString &category, QString &role);
// The whole file as UTF-8, trimmed; empty when it cannot be opened.
QString readSysfsText(const QString &path);
// Cameras, built-in fingerprint sensors and Bluetooth devices, each added only when the list
// does not hold its uid yet.
void scanSysfsPeripherals(QList<HardwareDeviceRecord> &devices, const QString &timestamp);
void addInbuiltFingerprintSensor(QList<HardwareDeviceRecord> &devices, const QString &bus,
                                 const QString &entry, const QString &identification,
                                 const QString &timestamp);

// Whether a TCP connection to the host opens within the time; nothing is sent.
bool tcpReachable(const QString &host, quint16 port, int timeoutMs);

} // namespace quellora
