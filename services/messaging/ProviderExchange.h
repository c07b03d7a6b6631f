#pragma once

#include "core/database/DeskSessionMark.h"
#include <QByteArray>
#include <QList>

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QStringList>

class QJsonObject;

namespace quellora {

// What came back from one provider request. A provider that is slow, silent or chatty costs
// the caller at most the time limit and kKeptReplyBytes of memory.
struct ProviderReply {
    // A reply body longer than this is read to its end but kept only in part: it goes into an
    // error text, and a provider (or anything posing as one) could send without end.
    static constexpr qsizetype kKeptReplyBytes = 16 * 1024;

    int status = 0; // 0 when no HTTP status arrived
    bool timedOut = false;
    QByteArray body; // the first kKeptReplyBytes, when asked for
    // What happened when no whole reply came: the time limit ran out, the connection was refused,
    // TLS failed. Never the network layer's own text, which can quote the URL and a key in it.
    QString failure;
    // The desk's session that asked ended before the answer came: whatever the provider did,
    // nothing of it is shown or recorded for whoever is at the desk now.
    bool sessionEnded = false;

    bool delivered() const { return !sessionEnded && !timedOut && status >= 200 && status <= 299; }
    QString bodyText() const { return QString::fromUtf8(body); }
    // The body of a whole reply, else what happened instead.
    QString outcomeText() const { return status == 0 || timedOut ? failure : bodyText(); }
};

// What went wrong with a request that got no HTTP reply, in the program's own words: the
// network layer's texts can quote the URL, and with it a key.
QString networkFailureText(QNetworkReply::NetworkError error, const QString &certificateProblem);

// Posts through the gateway manager and waits for the answer in a nested event loop, up to
// the provider time limit for the whole exchange, however the reply trickles in; a request
// still running then is aborted. A URL without a host is never posted: it fails at once, as a
// connection to nowhere would. Nothing is posted for a desk session that has ended, and a reply
// that comes after it ended is no delivery (sessionEnded); a send of many requests passes the
// session it began under.
ProviderReply exchangeWithProvider(const QNetworkRequest &request, const QByteArray &body, bool keepBody,
                                   const DeskSessionMark &session = DeskSessionMark());

// A request for a provider: the URL, then each header as given (UTF-8 values).
QNetworkRequest providerRequest(const QString &url, const QByteArray &contentType,
                                const QList<QPair<QByteArray, QByteArray>> &headers = {});

// "name=value&..." with names and values fully percent-encoded, "+" included: a "+" left as
// it is reads as a blank at the provider, and phone numbers and messages carry them.
QByteArray formEncoded(const QList<QPair<QString, QString>> &fields);

// Local time as the communication log keeps it: "yyyy-MM-ddTHH:mm:ss".
QString gatewayTimeStamp();

// The recipients as the phone senders address them: normalised, without empty or repeated
// numbers, in the order first seen.
QStringList distinctPhoneNumbers(const QStringList &recipients);

QByteArray compactJson(const QJsonObject &object);

// What a send says when the desk's session that began it ended while it waited.
QString signedOutMeanwhileText();

// A send's refusal: the error text, when the caller asked for one, and false.
bool refuseSend(QString *error, const QString &text);

} // namespace quellora
