#pragma once

#include "core/database/EngineWords.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrlQuery>

namespace quellora {

// One portal request as the routes read it. Built from the whole request only: the server
// holds a connection's bytes until its head and declared body are in.
struct LanRequest {
    QString method;
    QString path;
    QUrlQuery query;
    QString bearerToken;
    // The X-Request-Id header, as sent: the page makes one for each press of a button.
    QString requestIdHeader;
    // The X-Device-Id header, as sent: the page makes one once for its browser and keeps it.
    QString deviceIdHeader;
    QByteArray body;

    // The id of the press this request is, from the X-Request-Id header or, for clients that
    // cannot set headers, the body's "request_id" member; empty when it carries none. Left as
    // sent, control characters included: an id cleaned of them would be another press's id.
    QString requestId() const;
    // What the press asks, apart from its id: the method, the path, the query and the body as
    // the routes read it, without its "request_id" member and in one member order. Two arrivals
    // of one press have the same; an id sent again with another body has another.
    QByteArray pressDigest() const;

    // A query item percent-decoded in full, a plus sign staying a plus sign, less its control
    // characters.
    QString queryValue(const QString &key) const;
    // The body's top-level JSON object; empty when the body is empty, not JSON or no object.
    QJsonObject jsonBody() const;
};

LanRequest parseLanRequest(const QByteArray &bytes);

// Whether a request id holds a control character (NUL, escape, line breaks, DEL and the like).
bool holdsControlCharacters(const QString &id);

// A JSON reply as a route gave it.
struct LanReply {
    int status = 0;
    QByteArray reason;
    QByteArray body;
    // Whether it says the request was done: a success status and "ok" true.
    bool saysDone() const;
};

// How far a connection's buffered bytes make up one request.
struct LanFrame {
    enum Status {
        Incomplete,   // keep reading
        Complete,     // `size` bytes are the request
        HeadTooLarge, // no end of head within the cap
        BodyTooLarge, // the declared body is beyond the cap
        BadFraming    // a Content-Length that is no number, two that disagree, or chunked transfer
    };
    Status status = Incomplete;
    qsizetype size = 0;
};

inline constexpr qsizetype kLanMaxHeadBytes = 32 * 1024;
inline constexpr qsizetype kLanMaxBodyBytes = 1024 * 1024;

// The head ends at the first blank line, CR LF or bare LF; the body is as long as the one
// Content-Length says (none means none).
LanFrame frameLanRequest(const QByteArray &buffer, qsizetype maxHead = kLanMaxHeadBytes,
                         qsizetype maxBody = kLanMaxBodyBytes);

// A whole reply: status line, content type and length, the fixed CORS block, the body.
QByteArray lanResponseBytes(int status, const QByteArray &reason, const QByteArray &contentType,
                            const QByteArray &body);

inline const QByteArray kLanJsonType = QByteArrayLiteral("application/json; charset=utf-8");
inline const QByteArray kLanHtmlType = QByteArrayLiteral("text/html; charset=utf-8");

// A built reply object: compact, members in ascending key order.
QByteArray lanJson(const QJsonObject &object);
// Whether a failure is the database's (a statement failed under it: its trouble is carried), which
// no phone is shown: the phone reads lanDatabaseFailureText(). A refusal in the program's words is
// none, whatever it quotes.
bool isDatabaseFailure(const Failure &failure);
// What a phone reads for a failure of the database that no route put into words.
QString lanDatabaseFailureText();
// What a phone reads when records a route needs could not be read.
QString lanReadFailureText();
// The built failure object: {"message":...,"ok":false}, the message as given (a route's own
// sentence).
QByteArray lanFailure(const QString &message);
// The same for a failure a store or a read handed on: a failure of the database goes out as
// lanDatabaseFailureText(); routes name what failed (lanWriteRefusal), this is the net under any
// that did not.
QByteArray lanFailure(const Failure &failure);

} // namespace quellora
