#include "services/portal/HardwareRoutes.h"

#include "core/devices/DeviceRecords.h"
#include "devices/discovery/HardwareDiscoveryManager.h"
#include "services/portal/SchoolLanServer.h"

#include <QJsonArray>
#include <QJsonObject>

namespace quellora {

namespace {

QJsonObject deviceObject(const HardwareDeviceRecord &device) {
    return QJsonObject{{QStringLiteral("device_uid"), device.device_uid},
                       {QStringLiteral("name"), device.name},
                       {QStringLiteral("category"), device.category},
                       {QStringLiteral("transport"), device.transport},
                       {QStringLiteral("endpoint"), device.endpoint},
                       {QStringLiteral("vendor_product_id"), device.vendor_product_id},
                       {QStringLiteral("role_assignment"), device.role_assignment},
                       {QStringLiteral("status"), device.status},
                       {QStringLiteral("is_default"), device.is_default},
                       {QStringLiteral("last_seen"), device.last_seen}};
}

// The scan holds the request while it probes; other phones are served meanwhile from its
// waits, so this exchange's connection may be gone by the time the list is back.
QJsonObject scannedDevices(bool includeNetwork) {
    const QList<HardwareDeviceRecord> devices =
        HardwareDiscoveryManager::instance()->scanHardware(includeNetwork);
    QJsonArray list;
    for (const HardwareDeviceRecord &device : devices)
        list.append(deviceObject(device));
    return QJsonObject{{QStringLiteral("ok"), true},
                       {QStringLiteral("count"), int(list.size())},
                       {QStringLiteral("devices"), list}};
}

void listHardware(LanExchange &exchange) {
    exchange.server->writeHttpResponse(exchange, 200, "OK", kLanJsonType, lanJson(scannedDevices(false)));
}

void scanHardware(LanExchange &exchange) {
    QJsonObject reply = scannedDevices(true);
    reply.insert(QStringLiteral("message"),
                 QStringLiteral("Scanned PC inbuilt, serial/USB, Bluetooth, and LAN devices (%1 found).")
                     .arg(reply.value(QLatin1String("count")).toInt()));
    exchange.server->writeHttpResponse(exchange, 200, "OK", kLanJsonType, lanJson(reply));
}

} // namespace

void installHardwareRoutes() {
    setLanRouteHandler("/api/hardware", "GET", listHardware);
    setLanRouteHandler("/api/hardware/scan", "POST", scanHardware);
    // The scan goes through the desk's device register, which lives on its thread.
    keepLanRouteOnWindow("/api/hardware", "GET");
    keepLanRouteOnWindow("/api/hardware/scan", "POST");
}

} // namespace quellora
