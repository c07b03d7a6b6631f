#pragma once

// A fixture system root for the device scan: /sys, /dev and /proc laid out in a temporary
// folder, and the scan pointed at it with the printer, serial and interface lists a test gives.

#include "devices/discovery/HardwareSources.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace quellora::test {

class SystemTree {
public:
    explicit SystemTree(QList<PrintQueueInfo> printers = {}, QList<SerialPortEntry> ports = {},
                        QList<NetworkInterfaceEntry> interfaces = {}) {
        HardwareSources sources;
        sources.systemRoot = m_dir.path();
        sources.printQueues = [printers] { return printers; };
        sources.serialPorts = [ports] { return ports; };
        sources.networkInterfaces = [interfaces] { return interfaces; };
        setHardwareSources(sources);
    }
    ~SystemTree() { setHardwareSources(HardwareSources()); }

    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    QString path(const char *relative) const { return path(QString::fromLatin1(relative)); }
    void file(const char *relative, const QByteArray &content) const {
        file(QString::fromLatin1(relative), content);
    }
    void folder(const char *relative) const { folder(QString::fromLatin1(relative)); }
    void usb(const char *entry, const QByteArray &vendor, const QByteArray &product,
             const QByteArray &manufacturer, const QByteArray &productName,
             const QByteArray &interfaceClass = {}) const {
        usb(QString::fromLatin1(entry), vendor, product, manufacturer, productName, interfaceClass);
    }

    // Writes the file, making its folders.
    void file(const QString &relative, const QByteArray &content) const {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).path());
        QFile out(full);
        if (out.open(QIODevice::WriteOnly)) out.write(content);
    }
    void folder(const QString &relative) const { QDir().mkpath(path(relative)); }

    // A USB device folder with the attribute files given (an empty value leaves the file out).
    void usb(const QString &entry, const QByteArray &vendor, const QByteArray &product,
             const QByteArray &manufacturer, const QByteArray &productName,
             const QByteArray &interfaceClass = {}) const {
        const QString base = QStringLiteral("sys/bus/usb/devices/") + entry + QLatin1Char('/');
        folder(base);
        if (!vendor.isEmpty()) file(base + QStringLiteral("idVendor"), vendor + '\n');
        if (!product.isEmpty()) file(base + QStringLiteral("idProduct"), product + '\n');
        if (!manufacturer.isEmpty()) file(base + QStringLiteral("manufacturer"), manufacturer + '\n');
        if (!productName.isEmpty()) file(base + QStringLiteral("product"), productName + '\n');
        if (!interfaceClass.isEmpty())
            file(base + entry + QStringLiteral(":1.0/bInterfaceClass"), interfaceClass + '\n');
    }

private:
    QTemporaryDir m_dir;
};

} // namespace quellora::test
