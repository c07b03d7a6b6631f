#include "services/exams/AiQuestionService.h"

#include "core/util/Csv.h"
#include "core/util/LoopbackGuard.h"
#include "services/exams/CurriculumQuestionBank.h"
#include "services/messaging/ProviderExchange.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslError>
#include <QTimer>

#include <algorithm>

namespace quellora {

using namespace Qt::StringLiterals;

namespace {

// The vendors' published key forms. Anthropic's keys begin with OpenAI's general prefix, so
// the general test must leave them out.
const QString kOpenAiProjectKeyPrefix = u"sk-proj-"_s;
const QString kOpenAiKeyPrefix = u"sk-"_s;
const QString kAnthropicKeyPrefix = u"sk-ant-"_s;
const QString kGoogleKeyPrefix = u"AIza"_s;
constexpr qsizetype kShortestGoogleKey = 26;

constexpr quint16 kOllamaPort = 11434;
constexpr int kDefaultReplyLimitMs = 8000;
constexpr qsizetype kReadChunk = 64 * 1024;

struct AiEndpoints {
    QUrl hostedOrigin;
    quint16 ollamaPort = 0;
    int replyLimitMs = kDefaultReplyLimitMs;
};

AiEndpoints &endpoints() {
    static AiEndpoints held;
    return held;
}

// What the program knows of each service: its name in the log, its host and its default model.
struct ServiceFacts {
    QString name;
    QString host;
    QString defaultModel;
};

ServiceFacts factsOf(AiService service) {
    switch (service) {
    case AiService::OpenAi:
        return {u"OpenAI"_s, u"api.openai.com"_s, u"gpt-4o-mini"_s};
    case AiService::Anthropic:
        return {u"Anthropic"_s, u"api.anthropic.com"_s, u"claude-3-5-sonnet-latest"_s};
    case AiService::Gemini:
        return {u"Gemini"_s, u"generativelanguage.googleapis.com"_s, u"gemini-2.5-flash"_s};
    case AiService::Ollama:
        return {u"Ollama"_s, u"127.0.0.1"_s, u"llama3.1"_s};
    case AiService::None:
        break;
    }
    return {u"none"_s, QString(), QString()};
}

QUrl serviceUrl(AiService service, const QString &path) {
    QUrl url;
    if (service == AiService::Ollama) {
        url.setScheme(u"http"_s);
        url.setHost(factsOf(service).host);
        url.setPort(endpoints().ollamaPort != 0 ? endpoints().ollamaPort : kOllamaPort);
    } else if (endpoints().hostedOrigin.isValid()) {
        url = endpoints().hostedOrigin;
    } else {
        url.setScheme(u"https"_s);
        url.setHost(factsOf(service).host);
    }
    // Taken as written: a model name is a path segment here, never a query or a fragment.
    url.setPath(path, QUrl::DecodedMode);
    return url;
}

QJsonArray userMessage(const QString &prompt) {
    return QJsonArray{QJsonObject{{u"role"_s, u"user"_s}, {u"content"_s, prompt}}};
}

QJsonValue firstOf(const QJsonValue &array) {
    // at() answers an empty value past the end, where first() may assert.
    return array.toArray().at(0);
}

// A service's reply goes into the paper, its LaTeX source and the printer: escape sequences
// and NUL must not ride along.
QString memberText(const QJsonObject &object, const QString &key, const QString &fallback) {
    const QJsonValue value = object.value(key);
    return value.isString() ? withoutStrayControlCharacters(value.toString()) : fallback;
}

QString limitText(int milliseconds) {
    return milliseconds % 1000 == 0 ? u"%1 s"_s.arg(milliseconds / 1000) : u"%1 ms"_s.arg(milliseconds);
}

} // namespace

AiService routeAiService(const QString &provider, const QString &key) {
    const QString p = provider.toLower();
    const QString k = key.trimmed();
    const bool ollama = p.contains(u"ollama"_s);
    if (k.isEmpty() && !ollama) return AiService::None;
    if (p.contains(u"openai"_s)) return AiService::OpenAi;
    if (k.startsWith(kOpenAiProjectKeyPrefix)) return AiService::OpenAi;
    if (k.startsWith(kOpenAiKeyPrefix) && !k.startsWith(kAnthropicKeyPrefix)) return AiService::OpenAi;
    if (p.contains(u"anthropic"_s) || p.contains(u"claude"_s)) return AiService::Anthropic;
    if (k.startsWith(kAnthropicKeyPrefix)) return AiService::Anthropic;
    if (ollama) return AiService::Ollama;
    if (k.startsWith(kGoogleKeyPrefix) && k.size() >= kShortestGoogleKey) return AiService::Gemini;
    return AiService::None;
}

QString aiServiceName(AiService service) {
    return factsOf(service).name;
}

AiServiceRequest buildAiServiceRequest(AiService service, const QString &model, const QString &key,
                                       const QString &prompt) {
    const QString m = model.isEmpty() ? factsOf(service).defaultModel : model;
    const QByteArray keyBytes = key.trimmed().toUtf8();
    QList<QPair<QByteArray, QByteArray>> headers;
    QJsonObject body;
    QUrl url;
    switch (service) {
    case AiService::OpenAi:
        url = serviceUrl(service, u"/v1/chat/completions"_s);
        headers = {{"Authorization", "Bearer " + keyBytes}};
        body = {{u"model"_s, m}, {u"messages"_s, userMessage(prompt)}, {u"temperature"_s, 0.4}};
        break;
    case AiService::Anthropic:
        url = serviceUrl(service, u"/v1/messages"_s);
        headers = {{"x-api-key", keyBytes}, {"anthropic-version", "2023-06-01"}};
        body = {{u"model"_s, m}, {u"max_tokens"_s, 2048}, {u"messages"_s, userMessage(prompt)}};
        break;
    case AiService::Gemini:
        url = serviceUrl(service, u"/v1beta/models/"_s + m + u":generateContent"_s);
        headers = {{"x-goog-api-key", keyBytes}};
        body = {{u"contents"_s,
                 QJsonArray{QJsonObject{{u"parts"_s, QJsonArray{QJsonObject{{u"text"_s, prompt}}}}}}}};
        break;
    case AiService::Ollama:
        url = serviceUrl(service, u"/api/generate"_s);
        body = {{u"model"_s, m}, {u"prompt"_s, prompt}, {u"stream"_s, false}};
        break;
    case AiService::None:
        return {};
    }
    AiServiceRequest result;
    result.request = QNetworkRequest(url);
    result.request.setRawHeader("Content-Type", "application/json");
    for (const auto &[name, value] : headers)
        result.request.setRawHeader(name, value);
    result.body = compactJson(body);
    return result;
}

QString aiReplyText(AiService service, const QByteArray &body) {
    const QJsonObject reply = QJsonDocument::fromJson(body).object();
    switch (service) {
    case AiService::OpenAi:
        return firstOf(reply.value(u"choices"_s))[u"message"_s][u"content"_s].toString();
    case AiService::Anthropic:
        return firstOf(reply.value(u"content"_s))[u"text"_s].toString();
    case AiService::Ollama:
        return reply.value(u"response"_s).toString();
    case AiService::Gemini:
        return firstOf(firstOf(reply.value(u"candidates"_s))[u"content"_s][u"parts"_s])[u"text"_s].toString();
    case AiService::None:
        break;
    }
    return {};
}

bool parseAiQuestions(const QString &text, const QString &focusTopics, ExamPaper &paper) {
    if (text.isEmpty()) return false;
    const qsizetype open = text.indexOf(u'[');
    const qsizetype close = text.lastIndexOf(u']');
    if (open < 0 || close < 0 || close < open) return false;
    const QJsonDocument document = QJsonDocument::fromJson(text.mid(open, close - open + 1).toUtf8());
    const QJsonArray elements = document.isArray() ? document.array() : QJsonArray();
    const qsizetype count = elements.size();
    for (qsizetype i = 1; i <= count; ++i) {
        const QJsonObject element = elements.at(i - 1).toObject();
        ExamQuestion question;
        question.questionNo = int(i);
        question.section =
            memberText(element, u"section"_s, i <= count / 2 + 1 ? generatedSectionA() : generatedSectionB());
        question.strandTopic = memberText(element, u"strandTopic"_s, focusTopics);
        question.competencyLevel = memberText(element, u"competencyLevel"_s, u"Application & Analysis"_s);
        question.questionText = memberText(element, u"questionText"_s, QString());
        question.marks = int(std::clamp<qint64>(element.value(u"marks"_s).toInteger(5), 2, 15));
        question.answerLines = generatedAnswerLines(question.marks);
        question.markingScheme = memberText(element, u"markingScheme"_s, QString());
        // Skipped elements keep their numbers, so the teacher sees where the service fell short.
        if (!question.questionText.isEmpty()) paper.questions.append(question);
    }
    return !paper.questions.isEmpty();
}

AiServiceReply exchangeWithAiService(const AiServiceRequest &call) {
    AiServiceReply result;
    const QString host = call.request.url().host();
    requireLoopbackPeer(host, "AI");

    QNetworkAccessManager network;
    // Loopback traffic (the local server) never goes through a proxy that could capture it.
    if (isLoopbackHost(host)) network.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request = call.request;
    // A redirect is no answer, and following it would hand the key header to whatever host it names.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = network.post(request, call.body);

    bool tooLarge = false;
    QString certificateProblem;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    const auto abandonTooLarge = [&] {
        tooLarge = true;
        loop.quit();
    };
    const auto drain = [&] {
        while (!tooLarge && reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(kReadChunk);
            if (result.body.size() + chunk.size() > kAiReplyByteLimit) {
                abandonTooLarge();
                return;
            }
            result.body += chunk;
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > kAiReplyByteLimit)
            abandonTooLarge();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, drain);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::sslErrors, &loop, [&](const QList<QSslError> &errors) {
        if (!errors.isEmpty() && certificateProblem.isEmpty())
            certificateProblem = errors.first().errorString();
    });
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    const int limitMs = aiReplyTimeLimitMs();
    if (!reply->isFinished()) {
        deadline.start(limitMs);
        loop.exec();
    }
    drain();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (tooLarge) {
        result.failure = u"reply larger than %1 bytes"_s.arg(kAiReplyByteLimit);
    } else if (reply->isRunning()) {
        result.failure = u"timed out after %1"_s.arg(limitText(limitMs));
    } else if (status == 0) {
        result.failure = networkFailureText(reply->error(), certificateProblem);
    } else if (status < 200 || status > 299) {
        result.failure = u"HTTP %1"_s.arg(status);
    } else if (reply->error() != QNetworkReply::NoError) {
        result.failure = u"reply cut short: %1"_s.arg(networkFailureText(reply->error(), certificateProblem));
    } else if (result.body.size() < reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()) {
        // A connection reset after part of the body can reach the reply as a quiet end.
        result.failure = u"reply cut short: %1 of %2 bytes"_s.arg(
            QString::number(result.body.size()),
            QString::number(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()));
    }
    result.delivered = result.failure.isEmpty();
    if (reply->isRunning()) {
        QObject::disconnect(reply, nullptr, &loop, nullptr);
        reply->abort();
    }
    reply->deleteLater();
    return result;
}

int aiReplyTimeLimitMs() {
    return endpoints().replyLimitMs;
}

void setAiReplyTimeLimitMs(int milliseconds) {
    endpoints().replyLimitMs = milliseconds;
}

void setAiServiceOriginOverride(const QUrl &origin) {
    QUrl stripped;
    stripped.setScheme(origin.scheme());
    stripped.setHost(origin.host());
    stripped.setPort(origin.port());
    endpoints().hostedOrigin = stripped;
}

void clearAiServiceOriginOverride() {
    endpoints().hostedOrigin = QUrl();
}

void setOllamaPortOverride(quint16 port) {
    endpoints().ollamaPort = port;
}

void clearOllamaPortOverride() {
    endpoints().ollamaPort = 0;
}

} // namespace quellora
