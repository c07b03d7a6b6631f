/*
 * Posts a feature request and turns the outcome into a small delivery record. The address and the
 * time limit come from two process-wide values that the setters change, and each post reads them
 * afresh. The call holds its caller while a local event loop runs until the reply finishes or the
 * deadline fires.
 */
#include "services/feedback/FeedbackService.h"

#include "core/util/LoopbackGuard.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <optional>

namespace quellora {

namespace {

const QString kFeatureRequestPath = QStringLiteral("/api/quellora/request-feature");
constexpr int kDefaultTimeLimitMs = 12000;

// While this holds no value, the built-in origin applies.
std::optional<QUrl> &originOverride() {
    static std::optional<QUrl> origin;
    return origin;
}

int &timeLimitMs() {
    static int limit = kDefaultTimeLimitMs;
    return limit;
}

} // namespace

QUrl featureRequestUrl() {
    QUrl url = originOverride().value_or(QUrl(QStringLiteral("https://feedback.quellora.invalid")));
    // Replaces any path the override carries.
    url.setPath(kFeatureRequestPath);
    return url;
}

void setFeedbackServiceOriginOverride(const QUrl &origin) {
    originOverride() = origin;
}

void clearFeedbackServiceOriginOverride() {
    originOverride().reset();
}

void setFeatureRequestTimeLimitMs(int milliseconds) {
    // Zero or a negative value restores the 12 seconds.
    timeLimitMs() = milliseconds > 0 ? milliseconds : kDefaultTimeLimitMs;
}

FeedbackDelivery postFeatureRequest(const QByteArray &jsonBody) {
    const QUrl url = featureRequestUrl();
    requireLoopbackPeer(url.host(), "Feedback");

    // A manager for this request only: it and every reply it made go when the function returns,
    // so an abandoned reply cannot outlive the dialog that is waiting for it.
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = network.post(request, jsonBody);

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(timeLimitMs());
    loop.exec();

    FeedbackDelivery delivery;
    // Either signal ends the loop, so the reply itself is asked whether it finished.
    if (!reply->isFinished()) {
        delivery.timedOut = true;
        reply->abort();
    } else {
        delivery.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A redirect that is not followed ends as a finished reply without a network error, so the
        // status range is what keeps a 302 from counting as delivered.
        delivery.delivered =
            reply->error() == QNetworkReply::NoError && delivery.status >= 200 && delivery.status <= 299;
    }
    reply->deleteLater();
    return delivery;
}

} // namespace quellora
