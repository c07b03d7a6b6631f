#pragma once

// A portal sign-in's request as a phone's browser sends it, for a connection of the caller's own
// (one bound to a chosen loopback address, say): the tests of the sign-in limits and the bench
// of a flood of them write the same bytes.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quellora::test {

inline QByteArray rawSignInRequest(const QJsonObject &body) {
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return "POST /api/login HTTP/1.1\r\nHost: school\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(json.size()) + "\r\n\r\n" + json;
}

} // namespace quellora::test
