#include "services/portal/LanExchange.h"

#include "core/database/EngineWords.h"
#include "core/util/Csv.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QList>
#include <QUrl>

#include <algorithm>

namespace quellora {

namespace {

QList<QByteArray> headLines(const QByteArray &head) {
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines)
        line = line.trimmed();
    return lines;
}

// The lower-cased name of a header line and its trimmed value; false for a line that is no
// header (no colon after the first character).
bool splitHeader(const QByteArray &line, QByteArray *name, QByteArray *value) {
    const qsizetype colon = line.indexOf(':');
    if (colon < 1) return false;
    *name = line.left(colon).trimmed().toLower();
    *value = line.mid(colon + 1).trimmed();
    return true;
}

bool allDigits(const QByteArray &text) {
    if (text.isEmpty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace

QString LanRequest::queryValue(const QString &key) const {
    // Decoded in full, "%00" and "%1B" are the control characters they name: peer text, cleaned
    // as a body's texts are before anything stores or shows it.
    return withoutStrayControlCharacters(query.queryItemValue(key, QUrl::FullyDecoded));
}

QJsonObject LanRequest::jsonBody() const {
    return QJsonDocument::fromJson(body).object();
}

QString LanRequest::requestId() const {
    if (!requestIdHeader.isEmpty()) return requestIdHeader;
    return jsonBody().value(QLatin1String("request_id")).toString();
}

QByteArray LanRequest::pressDigest() const {
    // The body as every route reads it (an empty body or one that is no object is an empty
    // object), without the id, which may travel in the body or the header of the same press.
    QJsonObject object = jsonBody();
    object.remove(QLatin1String("request_id"));
    const QByteArray asked = method.toUtf8() + ' ' + path.toUtf8() + '?' +
                             query.query(QUrl::FullyEncoded).toUtf8() + '\n' +
                             QJsonDocument(object).toJson(QJsonDocument::Compact);
    return QCryptographicHash::hash(asked, QCryptographicHash::Sha256).toHex();
}

bool holdsControlCharacters(const QString &id) {
    return std::any_of(id.cbegin(), id.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

LanRequest parseLanRequest(const QByteArray &bytes) {
    LanRequest request;
    const qsizetype blank = bytes.indexOf("\r\n\r\n");
    const QByteArray head = blank < 0 ? bytes : bytes.left(blank);
    if (blank >= 0) request.body = bytes.mid(blank + 4);

    const QList<QByteArray> lines = headLines(head);
    const QList<QByteArray> tokens = lines.value(0).split(' ');
    request.method = QString::fromLatin1(tokens.value(0));
    QString target = QString::fromUtf8(tokens.value(1));
    if (target.isEmpty()) target = QStringLiteral("/");
    if (!target.startsWith(QLatin1Char('/'))) target.prepend(QLatin1Char('/'));
    // Read against a fixed local host, so the target can only ever name a path and a query.
    const QUrl url(QStringLiteral("http://localhost") + target);
    request.path = url.path(QUrl::FullyDecoded);
    request.query = QUrlQuery(url);

    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray name, value;
        if (!splitHeader(lines.at(i), &name, &value)) continue;
        if (name == "x-request-id") {
            request.requestIdHeader = QString::fromUtf8(value);
            continue;
        }
        if (name == "x-device-id") {
            request.deviceIdHeader = QString::fromUtf8(value);
            continue;
        }
        if (name != "authorization") continue;
        const QString text = QString::fromUtf8(value);
        if (text.startsWith(QLatin1String("Bearer "), Qt::CaseInsensitive))
            request.bearerToken = text.mid(7).trimmed();
    }
    return request;
}

bool LanReply::saysDone() const {
    return status >= 200 && status < 300 &&
           QJsonDocument::fromJson(body).object().value(QLatin1String("ok")).toBool(false);
}

LanFrame frameLanRequest(const QByteArray &buffer, qsizetype maxHead, qsizetype maxBody) {
    LanFrame frame;
    const qsizetype crlf = buffer.indexOf("\r\n\r\n");
    const qsizetype lf = buffer.indexOf("\n\n");
    qsizetype headEnd = -1;
    if (crlf >= 0 && (lf < 0 || crlf + 2 <= lf))
        headEnd = crlf + 4;
    else if (lf >= 0)
        headEnd = lf + 2;
    if (headEnd < 0) {
        if (buffer.size() > maxHead) frame.status = LanFrame::HeadTooLarge;
        return frame;
    }
    if (headEnd > maxHead) {
        frame.status = LanFrame::HeadTooLarge;
        return frame;
    }

    QByteArray declared;
    const QList<QByteArray> lines = headLines(buffer.left(headEnd));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray name, value;
        if (!splitHeader(lines.at(i), &name, &value)) continue;
        // A chunked body has no length to wait for; reading it as empty would run the route
        // on half a request.
        if (name == "transfer-encoding" || (name == "content-length" && !allDigits(value)) ||
            (name == "content-length" && !declared.isNull() && declared != value)) {
            frame.status = LanFrame::BadFraming;
            return frame;
        }
        if (name == "content-length") declared = value;
    }
    qsizetype bodyLength = 0;
    if (!declared.isNull()) {
        // Digits only, so a failed conversion can only mean a number too large for any cap.
        bool ok = false;
        const qulonglong length = declared.toULongLong(&ok);
        if (!ok || length > qulonglong(maxBody)) {
            frame.status = LanFrame::BodyTooLarge;
            return frame;
        }
        bodyLength = qsizetype(length);
    }
    if (buffer.size() < headEnd + bodyLength) return frame;
    frame.status = LanFrame::Complete;
    frame.size = headEnd + bodyLength;
    return frame;
}

QByteArray lanResponseBytes(int status, const QByteArray &reason, const QByteArray &contentType,
                            const QByteArray &body) {
    QByteArray reply;
    reply.reserve(body.size() + 320);
    reply += "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason;
    reply += "\r\nContent-Type: " + contentType;
    reply += "\r\nContent-Length: " + QByteArray::number(body.size());
    // The page sends each press's id in X-Request-Id: a browser that asks first is allowed it.
    reply += "\r\nAccess-Control-Allow-Origin: *\r\nAccess-Control-Allow-Headers: Authorization, "
             "Content-Type, X-Request-Id\r\nAccess-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
             "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    reply += body;
    return reply;
}

QByteArray lanJson(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

bool isDatabaseFailure(const Failure &failure) {
    // The desk's refusal and a read withheld from the caller's role are no failures of the
    // database: each says itself why nothing was done.
    return failure.trouble && !failure.is(EngineTrouble::SignedOut) && !failure.is(EngineTrouble::Withheld);
}

QString lanDatabaseFailureText() {
    return QStringLiteral("The school's records could not be updated. Please try again.");
}

QString lanReadFailureText() {
    return QStringLiteral("The school's records could not be read. Please try again.");
}

QByteArray lanFailure(const QString &message) {
    return lanJson(QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("message"), message}});
}

QByteArray lanFailure(const Failure &failure) {
    return lanFailure(isDatabaseFailure(failure) ? lanDatabaseFailureText() : failure.text);
}

} // namespace quellora
