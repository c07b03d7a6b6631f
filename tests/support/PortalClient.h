#pragma once

// A phone on loopback for the portal tests: requests with a session token through a real HTTP
// client, answered by the program's own server.

#include "services/portal/SchoolLanServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>

#include <memory>

namespace quellora::test {

struct PortalReply {
    int status = 0;
    QByteArray reason;
    QByteArray body;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QString message() const { return json().value(QLatin1String("message")).toString(); }
};

class PortalClient {
public:
    PortalClient() { m_network.setProxy(QNetworkProxy::NoProxy); }

    // The request on its way; its reply is the caller's. A press, when given, goes as the
    // request id the page makes for one press of a button.
    QNetworkReply *start(const QByteArray &method, const QString &path, const QString &token,
                         const QByteArray &body = QByteArray(), const QByteArray &press = QByteArray()) {
        QNetworkRequest request(
            QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(SchoolLanServer::instance()->port()).arg(path)));
        request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
        if (!press.isEmpty()) request.setRawHeader("X-Request-Id", press);
        if (!m_device.isEmpty()) request.setRawHeader("X-Device-Id", m_device);
        if (method == "POST")
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        return m_network.sendCustomRequest(request, method, body);
    }

    static PortalReply finished(QNetworkReply *reply) {
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray(), reply->readAll()};
    }

    // The whole exchange; an empty reply when none came within 30 s.
    PortalReply send(const QByteArray &method, const QString &path, const QString &token,
                     const QByteArray &body = QByteArray(), const QByteArray &press = QByteArray()) {
        std::unique_ptr<QNetworkReply> reply(start(method, path, token, body, press));
        QSignalSpy done(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished() && !done.wait(30000)) return {};
        return finished(reply.get());
    }

    // The device every request names from now on, as the page names its browser; empty: none.
    void setDevice(const QByteArray &device) { m_device = device; }

private:
    QNetworkAccessManager m_network;
    QByteArray m_device;
};

} // namespace quellora::test
