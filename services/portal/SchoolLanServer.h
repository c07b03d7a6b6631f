#pragma once

#include <QImage>
#include <QObject>
#include <QString>

namespace quellora {

// The IPv4 address under which this machine is reached on the school network: the first
// non-link-local address of the first interface that is up and not loopback, in the order
// the system lists them; "127.0.0.1" when there is none.
QString lanIPv4Address();

// The companion portal that phones and laptops on the school network use. One per process.
class SchoolLanServer : public QObject {
    Q_OBJECT

public:
    static SchoolLanServer *instance();

    // "http://<lan address>:<port>/", always naming the port.
    QString portalUrl() const;
    // The workstation's staff access code: 16 upper-case hexadecimal characters, made once
    // and kept encrypted in the settings.
    QString pairingToken();
    // The portal address as a square QR image; null while no code can be drawn.
    QImage portalQrImage(int side) const;

    // The port the portal serves, or last served; the standard one until it has listened.
    quint16 port() const { return m_port; }

signals:
    // After a portal request changed the school's data, with a readable account of it.
    void lanActionExecuted(QString description);

private:
    SchoolLanServer() = default;

    quint16 m_port = 8480;
    QString m_pairingToken;
};

} // namespace quellora
