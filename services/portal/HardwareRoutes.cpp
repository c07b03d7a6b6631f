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

QJsonObject devicesObject(const QList<HardwareDeviceRecord> &devices) {
    QJsonArray list;
    for (const HardwareDeviceRecord &device : devices)
        list.append(deviceObject(device));
    return QJsonObject{{QStringLiteral("ok"), true},
                       {QStringLiteral("count"), int(list.size())},
                       {QStringLiteral("devices"), list}};
}

// The probes go through the desk's device register, which lives on the window's thread; what
// they found is stored and the register read back on a worker, so the window never waits on the
// file (another desk's long write, say) for a phone's scan. The session's next request waits for
// the whole scan; other phones are served meanwhile.
void answerScan(LanExchange &exchange, bool includeNetwork) {
    exchange.deferred = true;
    SchoolLanServer *server = exchange.server;
    server->handToWindow([server, later = exchange, includeNetwork](const std::function<void()> &done) {
        const QList<HardwareDeviceRecord> found =
            HardwareDiscoveryManager::instance()->probeHardware(includeNetwork);
        server->runOffTheWindow([server, later, found, includeNetwork, done] {
            server->finishDeferred(later, [&found, includeNetwork](LanExchange &exchange) {
                QJsonObject reply =
                    devicesObject(HardwareDiscoveryManager::instance()->registerScanned(found));
                if (includeNetwork)
                    reply.insert(QStringLiteral("message"),
                                 QStringLiteral(
                                     "Scanned PC inbuilt, serial/USB, Bluetooth, and LAN devices (%1 found).")
                                     .arg(reply.value(QLatin1String("count")).toInt()));
                exchange.server->writeHttpResponse(exchange, 200, "OK", kLanJsonType, lanJson(reply));
            });
            done();
        });
    });
}

void listHardware(LanExchange &exchange) {
    answerScan(exchange, false);
}

void scanHardware(LanExchange &exchange) {
    answerScan(exchange, true);
}

} // namespace

void installHardwareRoutes() {
    setLanRouteHandler("/api/hardware", "GET", listHardware);
    setLanRouteHandler("/api/hardware/scan", "POST", scanHardware);
}

} // namespace quellora
