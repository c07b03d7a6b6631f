#pragma once

#include "services/exams/ExamPaper.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

namespace quellora {

// The text-generation services a paper can be written by.
enum class AiService { None, OpenAi, Anthropic, Ollama, Gemini };

// The service a provider text and key reach; None when no request should be made (no key for
// a hosted service, or a key and provider that name no service).
AiService routeAiService(const QString &provider, const QString &key);

// How the service is named in the program's own log lines.
QString aiServiceName(AiService service);

// One request for a service: the prompt in the service's own dialect, the key in its own header
// (never in the address, which proxies and logs keep), and none for the local server.
struct AiServiceRequest {
    QNetworkRequest request;
    QByteArray body;
};
AiServiceRequest buildAiServiceRequest(AiService service, const QString &model, const QString &key,
                                       const QString &prompt);

// The generated text of a service's successful reply; empty when the body is no JSON object or
// lacks the member.
QString aiReplyText(AiService service, const QByteArray &body);

// Takes the questions out of the reply's outermost JSON array, appending those with a text to
// the paper; true when the paper then holds at least one question.
bool parseAiQuestions(const QString &text, const QString &focusTopics, ExamPaper &paper);

// How one exchange with a service ended.
struct AiServiceReply {
    bool delivered = false;
    QByteArray body;
    // In the program's own words (refused, timed out, too large, the HTTP status), never the
    // network layer's text, which can quote the address.
    QString failure;
};

// Sends the request and waits in a local event loop for the whole reply, up to one overall
// deadline. Redirects are not followed, a body larger than the cap is abandoned as soon as it
// shows, and certificate checks stay on.
AiServiceReply exchangeWithAiService(const AiServiceRequest &request);

// The most of a reply body kept: a question paper is a few kilobytes, and anything posing as a
// service could send without end.
constexpr qsizetype kAiReplyByteLimit = 2 * 1024 * 1024;

// The longest an exchange may take, in milliseconds (8000 unless a test shortens it).
int aiReplyTimeLimitMs();
void setAiReplyTimeLimitMs(int milliseconds);

// The seams through which tests, and only tests, hand the services to a loopback fake: the
// hosted services' scheme, host and port, and the local server's port. Never a setting,
// environment variable or option, so nobody can send a school's keys elsewhere.
void setAiServiceOriginOverride(const QUrl &origin);
void clearAiServiceOriginOverride();
void setOllamaPortOverride(quint16 port);
void clearOllamaPortOverride();

} // namespace quellora
