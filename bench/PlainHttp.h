#pragma once

// What the portal benches set a route against: a reply's JSON written the plain way, a value at
// a time into one byte array, and a bare QTcpServer that answers each request once its head is
// in and closes, as the portal does.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

namespace quellora::bench {

inline void appendPlainString(QByteArray &out, const QString &text) {
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\')
            escaped += QLatin1Char('\\') + c;
        else if (u == u'\n')
            escaped += QLatin1String("\\n");
        else if (u == u'\r')
            escaped += QLatin1String("\\r");
        else if (u == u'\t')
            escaped += QLatin1String("\\t");
        else if (u == u'\b')
            escaped += QLatin1String("\\b");
        else if (u == u'\f')
            escaped += QLatin1String("\\f");
        else if (u < 0x20)
            escaped += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    out += '"' + escaped.toUtf8() + '"';
}

// The same for text already in UTF-8, as SQLite hands it out: escaped byte by byte, never
// decoded.
inline void appendPlainUtf8(QByteArray &out, const char *text, qsizetype size) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    qsizetype plain = 0;
    for (qsizetype n = 0; n < size; ++n) {
        const unsigned char c = static_cast<unsigned char>(text[n]);
        if (c != '"' && c != '\\' && c >= 0x20) continue;
        out.append(text + plain, n - plain);
        plain = n + 1;
        if (c < 0x20) {
            const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            out.append(escape, 6);
        } else {
            const char escape[] = {'\\', char(c)};
            out.append(escape, 2);
        }
    }
    out.append(text + plain, size - plain);
    out += '"';
}

// Answers every request with what reply() gives at the time, once the request's head is in.
class BareHttpServer : public QObject {
public:
    explicit BareHttpServer(std::function<QByteArray()> reply) : m_reply(std::move(reply)) {
        m_server.setListenBacklogSize(1024);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                auto *head = new QByteArray;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
                    *head += socket->readAll();
                    if (!head->contains("\r\n\r\n")) return;
                    socket->write(m_reply());
                    socket->flush();
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, [socket, head] {
                    delete head;
                    socket->deleteLater();
                });
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    std::function<QByteArray()> m_reply;
};

} // namespace quellora::bench
