/*
 * Carries out one provider request and waits for its result, and holds the small helpers that the
 * gateways build requests and log values with. exchangeWithProvider posts through the gateway
 * manager, runs a local event loop until the reply finishes or the time limit passes, and reduces
 * the outcome to a ProviderReply. A status of 0 there means that no reliable HTTP answer came. The
 * desk session is checked before the request and again after the wait, since the user may sign out
 * while the loop runs.
 */
#include "services/messaging/ProviderExchange.h"

#include "core/accounts/ActingUser.h"
#include "core/util/Clock.h"
#include "services/messaging/CommunicationGatewayManager.h"
#include "services/messaging/GatewayTimeLimits.h"
#include "services/messaging/PhoneNumber.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSslError>
#include <QTimer>
#include <QUrl>

namespace quellora {

using namespace Qt::StringLiterals;

namespace {

// The one set of limits that the getter and the setter below share, created with the defaults on
// first use. The getter hands out a reference to it, so a later change shows through references
// already taken.
GatewayTimeLimits &heldLimits() {
    static GatewayTimeLimits limits;
    return limits;
}

// The body length the reply's head announced; 0 when it announced none or a compressed body,
// which the network layer hands over unpacked.
qint64 declaredLength(const QNetworkReply *reply) {
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    // The announced length counts compressed bytes while the received count is of unpacked ones,
    // so comparing them would be meaningless; 0 switches the length check off.
    if (!encoding.isEmpty() && encoding != "identity") return 0;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? length.toLongLong() : 0;
}

} // namespace

// Used when no HTTP status arrived. The certificate text matters only for a failed handshake, and
// error codes without wording of their own show their number.
QString networkFailureText(QNetworkReply::NetworkError error, const QString &certificateProblem) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return u"connection refused"_s;
    case QNetworkReply::RemoteHostClosedError:
        return u"connection closed before a reply"_s;
    case QNetworkReply::HostNotFoundError:
        return u"host not found"_s;
    case QNetworkReply::TimeoutError:
        return u"connection timed out"_s;
    case QNetworkReply::SslHandshakeFailedError:
        return certificateProblem.isEmpty() ? u"TLS handshake failed"_s
                                            : u"TLS handshake failed: %1"_s.arg(certificateProblem);
    default:
        return u"no HTTP reply (network error %1)"_s.arg(int(error));
    }
}

const GatewayTimeLimits &gatewayTimeLimits() {
    return heldLimits();
}

void setGatewayTimeLimits(const GatewayTimeLimits &limits) {
    heldLimits() = limits;
}

QString signedOutMeanwhileText() {
    return u"The desk was signed out before the provider answered; nothing of the send is recorded."_s;
}

ProviderReply exchangeWithProvider(const QNetworkRequest &request, const QByteArray &body, bool keepBody,
                                   const DeskSessionMark &session) {
    ProviderReply result;
    // Gives both session checks the same result. The body and status gathered so far stay in it,
    // so callers must test sessionEnded first.
    const auto ended = [&result] {
        result.sessionEnded = true;
        result.failure = signedOutMeanwhileText();
        return result;
    };
    // Tested before anything is posted, so a send whose session is already over puts no request on
    // the network.
    if (!session.live()) return ended();
    if (!request.url().isValid() || request.url().host().isEmpty()) {
        result.failure = u"the endpoint has no host"_s;
        return result;
    }

    QNetworkReply *reply = CommunicationGatewayManager::instance()->postRequest(request, body);
    // Drained as it arrives, so that a body of any size costs no more than what is kept.
    qint64 received = 0;
    const auto drain = [reply, keepBody, &result, &received] {
        while (reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(64 * 1024);
            received += chunk.size();
            // Bytes past the cap are still read and counted, because received must reach the
            // declared length even when the text is not kept.
            const qsizetype room = ProviderReply::kKeptReplyBytes - result.body.size();
            if (keepBody && room > 0) result.body += chunk.left(room);
        }
    };
    QString certificateProblem;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, drain);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::sslErrors, &loop,
                     [&certificateProblem](const QList<QSslError> &errors) {
                         // Keeps only the first problem reported, for the failure text; the errors
                         // are not ignored, so the handshake still fails.
                         if (!errors.isEmpty() && certificateProblem.isEmpty())
                             certificateProblem = errors.first().errorString();
                     });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    const int limitMs = gatewayTimeLimits().providerReplyMs;
    // A reply that has already finished will not signal again, so entering the loop would wait out
    // the whole limit for nothing.
    if (!reply->isFinished()) {
        limit.start(limitMs);
        // A portal request waiting here must not lend its caller to what the loop runs meanwhile.
        const ActingUserPause pause;
        loop.exec();
    }
    // Picks up bytes that no readyRead delivered, including the whole body when the loop was
    // skipped.
    drain();
    // With no HTTP head the attribute is empty and converts to 0, the value that callers read as
    // "no answer".
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Still running after the loop means that the limit ended it. 10000 ms reads "timed out after
    // 10 s", 1500 ms reads "1500 ms".
    if (reply->isRunning()) {
        result.timedOut = true;
        result.failure = u"timed out after %1"_s.arg(limitMs % 1000 == 0 ? u"%1 s"_s.arg(limitMs / 1000)
                                                                         : u"%1 ms"_s.arg(limitMs));
        // Must come before abort, which emits finished and could call back into the drain and the
        // loop of a wait that is over.
        QObject::disconnect(reply, nullptr, &loop, nullptr);
        reply->abort();
    } else if (result.status == 0) {
        result.failure = networkFailureText(reply->error(), certificateProblem);
    } else if (result.status >= 200 && result.status <= 299 &&
               (reply->error() != QNetworkReply::NoError || received < declaredLength(reply))) {
        // A success head whose body never arrived whole is no answer the send can rely on; the
        // network layer does not always call a cut-off body an error.
        result.status = 0;
        result.failure = u"connection closed before the whole reply"_s;
    }
    // Deferred because the reply may still have events pending; nothing may use it after this
    // function returns.
    reply->deleteLater();
    // Overrides even a successful reply, so the caller does not log a delivery under a session
    // that has ended.
    if (!session.live()) return ended();
    return result;
}

QNetworkRequest providerRequest(const QString &url, const QByteArray &contentType,
                                const QList<QPair<QByteArray, QByteArray>> &headers) {
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Content-Type", contentType);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    return request;
}

QByteArray formEncoded(const QList<QPair<QString, QString>> &fields) {
    QByteArray encoded;
    for (const auto &[name, value] : fields) {
        if (!encoded.isEmpty()) encoded += '&';
        // Names and values are both encoded, so "a&b" becomes "a%26b" and a plus sign "%2B", and
        // neither can be misread as a separator or a space.
        encoded += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return encoded;
}

QString gatewayTimeStamp() {
    // Whole seconds and no zone offset; the fixed field widths make the texts sort in time order.
    return Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

QStringList distinctPhoneNumbers(const QStringList &recipients) {
    QStringList numbers;
    for (const QString &recipient : recipients) {
        // Normalised before comparing, so one number written with different spacing is messaged
        // once. Text without any digit or plus sign becomes empty and is dropped; the first
        // occurrence sets the order.
        const QString number = normalisePhone(recipient);
        if (!number.isEmpty() && !numbers.contains(number)) numbers << number;
    }
    return numbers;
}

QByteArray compactJson(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The result is false whatever the arguments, so a caller can set the reason and leave in one
// return statement; a null error pointer is allowed.
bool refuseSend(QString *error, const QString &text) {
    if (error) *error = text;
    return false;
}

} // namespace quellora
