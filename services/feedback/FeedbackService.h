#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace quellora {

// The maker's feedback service: where feature requests go and how long one may take.

// Where a feature request is posted. The built-in origin is a reserved ".invalid" host, which no
// resolver answers, so a build nobody pointed at the real service keeps requests on the
// computer instead of sending them somewhere unknown.
QUrl featureRequestUrl();

// The seams through which tests, and only tests, hand the service to a loopback fake and
// shorten its one deadline. Never a setting: a school cannot redirect its requests.
void setFeedbackServiceOriginOverride(const QUrl &origin);
void clearFeedbackServiceOriginOverride();
void setFeatureRequestTimeLimitMs(int milliseconds);

struct FeedbackDelivery {
    bool delivered = false;
    int status = 0; // 0 when no HTTP status arrived
    bool timedOut = false;
};

// Posts the JSON body and waits in a nested event loop for the whole exchange, up to one
// deadline; a reply still running then is abandoned. Delivered only on a finished reply with
// no network error and a 2xx status. Certificates are checked as for any HTTPS peer and
// redirects are not followed.
FeedbackDelivery postFeatureRequest(const QByteArray &jsonBody);

} // namespace quellora
