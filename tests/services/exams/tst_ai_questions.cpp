#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/util/LoopbackGuard.h"
#include "services/exams/AiQuestionService.h"
#include "services/exams/CurriculumQuestionBank.h"
#include "services/exams/ExamAnalyzerEngine.h"
#include "services/messaging/SecretMask.h"
#include "support/LoopbackHttpPeer.h"
#include "support/TestCertificates.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QProcess>
#include <QTest>

#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

using Reply = LoopbackHttpPeer::Reply;
using Header = QPair<QByteArray, QByteArray>;
Q_DECLARE_METATYPE(quellora::AiService)
Q_DECLARE_METATYPE(Reply)

namespace {

// Keys of each vendor's form (made up, of realistic lengths).
const QString kOpenAiKey = u"sk-4fQ8r2Lm9Xv1Tb7Kp3Wn6Yc0Hd5Js8Ge2Ua"_s;
const QString kProjectKey = u"sk-proj-Zr81xQm2Vt5Lp0Wc7Nb4Hk9Ys3Fd6Ja"_s;
const QString kAnthropicKey = u"sk-ant-api03-7Gd2Kq9Wm4Xr1Lp8Tv5Nc0Hb6"_s;
const QString kGoogleKey = u"AIzaSyC4n9Qe2Lr7Vx0Tm5Kb8Wp3"_s; // 28 characters
const QString kLocalToken = u"ollama-local-token-8842"_s;

const QString kGrade = u"Grade 7 (JSS)"_s;

QString promptFor(const QString &focus, const QString &count) {
    return u"Generate a Kenyan CBC (Competency-Based Curriculum: 2-6-3-3-3) examination paper for Grade 7 "
           u"(JSS) "
           "in Mathematics. Focus topics: %1. Difficulty: Balanced. Return ONLY a JSON array of %2 objects "
           "with "
           "keys: section, strandTopic, competencyLevel, questionText, marks, markingScheme."_s.arg(focus,
                                                                                                    count);
}

QString compact(const QJsonValue &value) {
    return QString::fromUtf8(value.isArray()
                                 ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                 : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

// Questions as a service writes them: texts "Service question i", 4 marks, sections given.
QString questionArray(int count, bool sections = true) {
    QJsonArray array;
    for (int i = 1; i <= count; ++i) {
        QJsonObject question{{u"questionText"_s, u"Service question %1"_s.arg(i)},
                             {u"marks"_s, 4},
                             {u"strandTopic"_s, u"Fractions"_s},
                             {u"markingScheme"_s, u"Method (2 mks); Answer (2 mks)."_s}};
        if (sections) question.insert(u"section"_s, i <= 3 ? u"PART ONE"_s : u"PART TWO"_s);
        array.append(question);
    }
    return compact(array);
}

// The text inside each service's own reply envelope.
QByteArray envelope(AiService service, const QString &text) {
    QJsonObject reply;
    switch (service) {
    case AiService::OpenAi:
        reply = {{u"choices"_s, QJsonArray{QJsonObject{{u"message"_s, QJsonObject{{u"content"_s, text}}}}}}};
        break;
    case AiService::Anthropic:
        reply = {{u"content"_s, QJsonArray{QJsonObject{{u"type"_s, u"text"_s}, {u"text"_s, text}}}}};
        break;
    case AiService::Gemini:
        reply = {
            {u"candidates"_s,
             QJsonArray{QJsonObject{
                 {u"content"_s, QJsonObject{{u"parts"_s, QJsonArray{QJsonObject{{u"text"_s, text}}}}}}}}}};
        break;
    case AiService::Ollama:
        reply = {{u"response"_s, text}, {u"done"_s, true}};
        break;
    case AiService::None:
        break;
    }
    return compact(reply).toUtf8();
}

Reply okReply(const QByteArray &body) {
    Reply reply;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = body;
    return reply;
}

struct ServiceSetup {
    QString provider;
    QString key;
};

ServiceSetup setupFor(AiService service) {
    switch (service) {
    case AiService::OpenAi:
        return {u"OpenAI (GPT)"_s, kOpenAiKey};
    case AiService::Anthropic:
        return {u"Anthropic Claude"_s, kAnthropicKey};
    case AiService::Gemini:
        return {u"Google Gemini"_s, kGoogleKey};
    case AiService::Ollama:
        return {u"Local model (Ollama)"_s, kLocalToken};
    case AiService::None:
        break;
    }
    return {};
}

QStringList &capturedLog() {
    static QStringList lines;
    return lines;
}

void captureMessage(QtMsgType, const QMessageLogContext &context, const QString &message) {
    capturedLog() << QString::fromLatin1(context.category ? context.category : "default") + u": "_s + message;
}

// The school's AI settings are the leadership's to save.
void signInPrincipal() {
    UserRecord principal;
    principal.id = 1;
    principal.username = u"principal"_s;
    principal.role = u"Principal"_s;
    DatabaseManager::instance()->setCurrentUser(onTheAccounts(principal));
}

// Child mode: a school key of OpenAI's form and no test address: the request names the real host.
int runOutsideRequest(const QString &key) {
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, u"127.0.0.1"_s, 1));
    setApplicationIdentity();
    ScratchDatabase scratch;
    signInPrincipal();
    if (!scratch.ok() ||
        !ExamAnalyzerEngine::instance()->saveSchoolAiSettings(u"OpenAI (GPT)"_s, key, u"gpt-4o"_s, true))
        return 3;
    (void)ExamAnalyzerEngine::instance()->generateExamPaper(kGrade, u"Mathematics"_s, QString(), QString(), 6,
                                                            QString());
    fputs("let through", stdout);
    return 0;
}

} // namespace

class AiQuestionsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScratchDatabase> m_scratch;
    TestCertificates m_certificates;
    QtMessageHandler m_previousHandler = nullptr;

    ExamAnalyzerEngine *engine() { return ExamAnalyzerEngine::instance(); }

    void useService(const QString &provider, const QString &key, const QString &model) {
        QString error;
        QVERIFY2(engine()->saveSchoolAiSettings(provider, key, model, true, &error), qPrintable(error));
    }

    void pointAt(const LoopbackHttpPeer &peer, const QString &scheme = u"http"_s) {
        QUrl origin;
        origin.setScheme(scheme);
        origin.setHost(u"127.0.0.1"_s);
        origin.setPort(peer.port());
        setAiServiceOriginOverride(origin);
        setOllamaPortOverride(peer.port());
    }

    // An empty paper when the settings could not be read; no test here makes them unreadable.
    ExamPaper generate(int count = 6, const QString &focus = u"Fractions"_s, QString *summary = nullptr) {
        const Fetched<ExamPaper> paper = engine()->generateExamPaper(kGrade, u"Mathematics"_s, QString(),
                                                                     focus, count, u"Balanced"_s, summary);
        return paper.ok() ? paper.value() : ExamPaper();
    }

    // The paper the built-in bank writes for the same request.
    QList<ExamQuestion> bankQuestions(int count = 6, const QString &focus = u"Fractions"_s) {
        ExamPaper paper;
        paper.subject = u"Mathematics"_s;
        fillFromQuestionBank(paper,
                             {u"Our School"_s, LocalizationManager::instance()->currencyCode(), u"Term 1"_s,
                              u"Mathematics"_s, kGrade, u"CBC"_s},
                             focus, count);
        return paper.questions;
    }

    QStringList generationEntries() {
        return queryRows(m_scratch->db(),
                         u"SELECT details FROM audit_logs WHERE action = 'EXAM_TYPESET_AI' ORDER BY id"_s);
    }

    // Log lines so far that carry any of the keys: none may.
    QStringList linesWithKeys() {
        QStringList found;
        for (const QString &line : capturedLog())
            for (const QString &key : {kOpenAiKey, kProjectKey, kAnthropicKey, kGoogleKey, kLocalToken})
                if (line.contains(key)) found << line;
        return found;
    }

private slots:
    void initTestCase() {
        setApplicationIdentity();
        setLoopbackOnly(true);
        QVERIFY(m_certificates.ok());
        m_certificates.trustAuthority();
        // Nothing on loopback may go through a proxy: this one is not there.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, u"127.0.0.1"_s, 1));
    }

    void cleanupTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    void init() {
        m_scratch = std::make_unique<ScratchDatabase>();
        QVERIFY(m_scratch->ok());
        signInPrincipal();
        capturedLog().clear();
        m_previousHandler = qInstallMessageHandler(captureMessage);
    }

    void cleanup() {
        qInstallMessageHandler(m_previousHandler);
        const QStringList leaked = linesWithKeys();
        QVERIFY2(leaked.isEmpty(), qPrintable(leaked.join(u'\n')));
        clearAiServiceOriginOverride();
        clearOllamaPortOverride();
        setAiReplyTimeLimitMs(8000);
        DatabaseManager::instance()->setCurrentUser(UserRecord());
        m_scratch.reset();
    }

    // Which service a provider text and key reach; key prefixes are case-sensitive.
    void routing_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("key");
        QTest::addColumn<AiService>("service");
        QTest::newRow("1 provider openai beats an Anthropic key")
            << u"OpenAI (GPT)"_s << kAnthropicKey << AiService::OpenAi;
        QTest::newRow("1 provider compared in lower case") << u"OPENAI"_s << u"x1"_s << AiService::OpenAi;
        QTest::newRow("2 project key under any provider")
            << u"Google Gemini"_s << kProjectKey << AiService::OpenAi;
        QTest::newRow("3 general key under any provider")
            << u"Google Gemini"_s << kOpenAiKey << AiService::OpenAi;
        QTest::newRow("3 before the local server")
            << u"Local model (Ollama)"_s << kOpenAiKey << AiService::OpenAi;
        QTest::newRow("3 leaves Anthropic's extension out")
            << u"Google Gemini"_s << kAnthropicKey << AiService::Anthropic;
        QTest::newRow("4 provider anthropic") << u"Anthropic Claude"_s << kGoogleKey << AiService::Anthropic;
        QTest::newRow("4 provider claude") << u"claude"_s << u"any-key-at-all"_s << AiService::Anthropic;
        QTest::newRow("hosted service without a key")
            << u"Anthropic Claude"_s << QString() << AiService::None;
        QTest::newRow("blank key is no key") << u"OpenAI"_s << u"   "_s << AiService::None;
        QTest::newRow("6 local server needs no key")
            << u"Local model (Ollama)"_s << QString() << AiService::Ollama;
        QTest::newRow("6 before Google's form") << u"ollama"_s << kGoogleKey << AiService::Ollama;
        QTest::newRow("7 Google key of 26")
            << u"Google Gemini"_s << u"AIza"_s + QString(22, u'k') << AiService::Gemini;
        QTest::newRow("7 Google key of 25")
            << u"Google Gemini"_s << u"AIza"_s + QString(21, u'k') << AiService::None;
        QTest::newRow("7 Google key under any provider") << u"Mistral"_s << kGoogleKey << AiService::Gemini;
        QTest::newRow("Google prefix in lower case")
            << u"Google Gemini"_s << u"aiza"_s + QString(30, u'k') << AiService::None;
        QTest::newRow("OpenAI prefix in upper case")
            << u"Google Gemini"_s << u"SK-"_s + QString(40, u'k') << AiService::None;
        QTest::newRow("8 nothing matches") << u"Mistral"_s << u"mk-1234567890abcdef"_s << AiService::None;
    }

    void routing() {
        QFETCH(QString, provider);
        QFETCH(QString, key);
        QFETCH(AiService, service);
        QCOMPARE(routeAiService(provider, key), service);
    }

    // The one request each service gets: method, path, headers and body exactly; the key in
    // its own header only, and none at all to the local server.
    void goldenRequests_data() {
        QTest::addColumn<AiService>("service");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QList<Header>>("keyHeaders");
        QTest::addColumn<QString>("body"); // PROMPT stands for the prompt
        QTest::newRow("OpenAI")
            << AiService::OpenAi << u"gpt-4o"_s << 2 << u"Fractions"_s << QByteArray("/v1/chat/completions")
            << QList<Header>{{"Authorization", "Bearer " + kOpenAiKey.toUtf8()}}
            << uR"({"messages":[{"content":"PROMPT","role":"user"}],"model":"gpt-4o","temperature":0.4})"_s;
        QTest::newRow("OpenAI default model")
            << AiService::OpenAi << QString() << 6 << u"Fractions"_s << QByteArray("/v1/chat/completions")
            << QList<Header>{{"Authorization", "Bearer " + kOpenAiKey.toUtf8()}}
            << uR"({"messages":[{"content":"PROMPT","role":"user"}],"model":"gpt-4o-mini","temperature":0.4})"_s;
        QTest::newRow("Anthropic")
            << AiService::Anthropic << QString() << 20 << u"Fractions"_s << QByteArray("/v1/messages")
            << QList<Header>{{"x-api-key", kAnthropicKey.toUtf8()}, {"anthropic-version", "2023-06-01"}}
            << uR"({"max_tokens":2048,"messages":[{"content":"PROMPT","role":"user"}],"model":"claude-3-5-sonnet-latest"})"_s;
        QTest::newRow("Gemini") << AiService::Gemini << u"gemini-2.5-flash"_s << 6 << u"Ratios & %1"_s
                                << QByteArray("/v1beta/models/gemini-2.5-flash:generateContent")
                                << QList<Header>{{"x-goog-api-key", kGoogleKey.toUtf8()}}
                                << uR"({"contents":[{"parts":[{"text":"PROMPT"}]}]})"_s;
        QTest::newRow("Gemini default model") << AiService::Gemini << QString() << 6 << u"Fractions"_s
                                              << QByteArray("/v1beta/models/gemini-2.5-flash:generateContent")
                                              << QList<Header>{{"x-goog-api-key", kGoogleKey.toUtf8()}}
                                              << uR"({"contents":[{"parts":[{"text":"PROMPT"}]}]})"_s;
        QTest::newRow("Ollama") << AiService::Ollama << QString() << 6 << u"Fractions"_s
                                << QByteArray("/api/generate") << QList<Header>()
                                << uR"({"model":"llama3.1","prompt":"PROMPT","stream":false})"_s;
    }

    void goldenRequests() {
        QFETCH(AiService, service);
        QFETCH(QString, model);
        QFETCH(int, count);
        QFETCH(QString, focus);
        QFETCH(QByteArray, target);
        QFETCH(QList<Header>, keyHeaders);
        QFETCH(QString, body);
        LoopbackHttpPeer peer;
        QVERIFY(peer.listen());
        peer.setReply(okReply(envelope(service, questionArray(6))));
        pointAt(peer);
        const ServiceSetup setup = setupFor(service);
        useService(setup.provider, setup.key, model);

        QString summary;
        const ExamPaper paper = generate(count, focus, &summary);
        QCOMPARE(peer.requests().size(), 1);
        const LoopbackHttpPeer::Request &request = peer.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, target);
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        const QString prompt = promptFor(focus, QString::number(qBound(4, count, 12)));
        QCOMPARE(QString::fromUtf8(request.body), QString(body).replace(u"PROMPT"_s, prompt));
        for (const auto &[name, value] : keyHeaders)
            QCOMPARE(request.header(name), value);
        // The key nowhere but in its own header.
        const QByteArray key = setup.key.toUtf8();
        QVERIFY(!request.target.contains(key) && !request.body.contains(key));
        QList<QByteArray> keyNames;
        for (const Header &wanted : keyHeaders)
            keyNames << wanted.first.toLower();
        for (const Header &sent : request.headers)
            if (sent.second.contains(key))
                QVERIFY2(keyNames.contains(sent.first.toLower()), sent.first.constData());
        for (const char *other : {"authorization", "x-api-key", "x-goog-api-key", "anthropic-version"})
            if (!keyNames.contains(other)) QVERIFY2(request.header(other).isEmpty(), other);

        QCOMPARE(paper.questions.size(), 6);
        QCOMPARE(paper.questions.first().questionText, u"Service question 1"_s);
        const QString shownModel = model;
        QVERIFY2(summary.endsWith(
                     u"\n• Generator: %1 (%2)\n• Difficulty: Balanced"_s.arg(setup.provider, shownModel)),
                 qPrintable(summary));
        QCOMPARE(generationEntries(),
                 QStringList{
                     u"Generated Mathematics Exam (Grade 7 (JSS), 6 Qs, 24 Marks) using UNIVERSAL_SCHOOL_KEY "
                     "[%1]"_s.arg(shownModel)});
    }

    // The key of the chosen source is the one sent, to the service its own form and provider
    // reach; the other key goes nowhere.
    void chosenKeyIsSent_data() {
        QTest::addColumn<bool>("preferPersonal");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("keyHeader");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("withheld");
        QTest::addColumn<QString>("entry");
        QTest::newRow("preferred personal key")
            << true << QByteArray("/v1/messages") << QByteArray("x-api-key") << kAnthropicKey << kOpenAiKey
            << u"using PERSONAL_TEACHER_KEY [claude-own]"_s;
        QTest::newRow("shared school key")
            << false << QByteArray("/v1/chat/completions") << QByteArray("Authorization") << kOpenAiKey
            << kAnthropicKey << u"using UNIVERSAL_SCHOOL_KEY [gpt-school]"_s;
    }

    void chosenKeyIsSent() {
        QFETCH(bool, preferPersonal);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, keyHeader);
        QFETCH(QString, sent);
        QFETCH(QString, withheld);
        QFETCH(QString, entry);
        LoopbackHttpPeer peer;
        QVERIFY(peer.listen());
        peer.setReply(okReply("{}"));
        pointAt(peer);
        useService(u"OpenAI (GPT)"_s, kOpenAiKey, u"gpt-school"_s);
        QVERIFY(engine()->savePersonalAiSettings(u"principal"_s, u"Anthropic Claude"_s, kAnthropicKey,
                                                 u"claude-own"_s, preferPersonal));

        generate();
        QCOMPARE(peer.requests().size(), 1);
        const LoopbackHttpPeer::Request &request = peer.requests().first();
        QCOMPARE(request.target, target);
        QVERIFY(request.header(keyHeader).endsWith(sent.toUtf8()));
        QByteArray everything = request.target + request.body;
        for (const Header &header : request.headers)
            everything += header.second;
        QVERIFY(!everything.contains(withheld.toUtf8()));
        QVERIFY(generationEntries().value(0).endsWith(entry));
    }

    // What is taken from each service's reply, and when the bank writes the paper instead.
    void replies_data() {
        QTest::addColumn<AiService>("service");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("numbers"); // empty: the bank's paper
        QTest::addColumn<QList<int>>("marks");
        QTest::addColumn<QList<int>>("lines");
        QTest::addColumn<QStringList>("sections");
        const QString a = u"SECTION A: STRUCTURED QUESTIONS"_s;
        const QString b = u"SECTION B: EXTENDED APPLICATION & ANALYSIS"_s;
        const QString six = questionArray(6);
        const QString one = u"PART ONE"_s;
        const QString two = u"PART TWO"_s;
        const QStringList sixSections{one, one, one, two, two, two};
        QJsonArray gaps;
        for (int i = 1; i <= 4; ++i)
            gaps.append(i == 2 ? QJsonObject{{u"marks"_s, 6}}
                               : QJsonObject{{u"questionText"_s, u"Q%1"_s.arg(i)}, {u"marks"_s, 4}});
        const QString marks =
            uR"([{"questionText":"one","marks":1},{"questionText":"forty","marks":40},{"questionText":"none"},)"
            uR"({"questionText":"half","marks":4.5},{"questionText":"text","marks":"7"},{"questionText":"nine","marks":9}])"_s;
        for (const AiService service :
             {AiService::OpenAi, AiService::Anthropic, AiService::Gemini, AiService::Ollama}) {
            const QByteArray name = aiServiceName(service).toUtf8();
            QTest::addRow("%s success", name.constData())
                << service << six << QList<int>{1, 2, 3, 4, 5, 6} << QList<int>(6, 4) << QList<int>(6, 3)
                << sixSections;
            QTest::addRow("%s prose around the array", name.constData())
                << service
                << u"Here is the paper you asked for:\n```json\n%1\n```\nGood luck to the class."_s.arg(six)
                << QList<int>{1, 2, 3, 4, 5, 6} << QList<int>(6, 4) << QList<int>(6, 3) << sixSections;
            QTest::addRow("%s closing prose with ]", name.constData())
                << service << u"Paper: %1 Marks are shown in brackets]."_s.arg(six) << QList<int>()
                << QList<int>() << QList<int>() << QStringList();
            QTest::addRow("%s skipped element keeps the gap", name.constData())
                << service << compact(gaps) << QList<int>{1, 3, 4} << QList<int>{4, 4, 4}
                << QList<int>{3, 3, 3} << QStringList{a, a, b};
            QTest::addRow("%s marks 1, 40 and missing", name.constData())
                << service << marks << QList<int>{1, 2, 3, 4, 5, 6} << QList<int>{2, 15, 5, 5, 5, 9}
                << QList<int>{2, 5, 3, 3, 3, 5} << QStringList{a, a, a, a, b, b};
            QTest::addRow("%s eight without sections", name.constData())
                << service << questionArray(8, false) << QList<int>{1, 2, 3, 4, 5, 6, 7, 8}
                << QList<int>(8, 4) << QList<int>(8, 3) << QStringList{a, a, a, a, a, b, b, b};
            QTest::addRow("%s no array", name.constData())
                << service << u"I cannot write exam papers."_s << QList<int>() << QList<int>() << QList<int>()
                << QStringList();
            QTest::addRow("%s no question texts", name.constData())
                << service << uR"([{"marks":4},"text",7])"_s << QList<int>() << QList<int>() << QList<int>()
                << QStringList();
        }
    }

    void replies() {
        QFETCH(AiService, service);
        QFETCH(QString, text);
        QFETCH(QList<int>, numbers);
        QFETCH(QList<int>, marks);
        QFETCH(QList<int>, lines);
        QFETCH(QStringList, sections);
        LoopbackHttpPeer peer;
        QVERIFY(peer.listen());
        peer.setReply(okReply(envelope(service, text)));
        pointAt(peer);
        const ServiceSetup setup = setupFor(service);
        useService(setup.provider, setup.key, u"model-x"_s);

        const ExamPaper paper = generate();
        QCOMPARE(peer.requests().size(), 1);
        QCOMPARE(generationEntries().size(), 1);
        if (numbers.isEmpty()) {
            QCOMPARE(paper.questions, bankQuestions());
            return;
        }
        QList<int> gotNumbers, gotMarks, gotLines;
        QStringList gotSections;
        for (const ExamQuestion &question : paper.questions) {
            gotNumbers << question.questionNo;
            gotMarks << question.marks;
            gotLines << question.answerLines;
            gotSections << question.section;
        }
        QCOMPARE(gotNumbers, numbers);
        QCOMPARE(gotMarks, marks);
        QCOMPARE(gotLines, lines);
        QCOMPARE(gotSections, sections);
    }

    // A reply's texts go into the paper, its LaTeX source and the printer: NUL, bell and escape
    // are dropped, line breaks kept, and a question left with no text is skipped.
    void controlCharactersLeaveTheReply() {
        LoopbackHttpPeer peer;
        QVERIFY(peer.listen());
        QJsonArray questions{
            QJsonObject{{u"questionText"_s, QString::fromUtf8("Q\0one\x1b[2J\a", 10)},
                        {u"markingScheme"_s, QString::fromUtf8("a\ab\nc\td", 7)},
                        {u"strandTopic"_s, QString::fromUtf8("\x1b]0;x\aSoils", 11)},
                        {u"marks"_s, 4}},
            QJsonObject{{u"questionText"_s, QString::fromUtf8("\0\x1b\x7f", 3)}, {u"marks"_s, 4}}};
        peer.setReply(okReply(envelope(AiService::OpenAi, compact(questions))));
        pointAt(peer);
        const ServiceSetup setup = setupFor(AiService::OpenAi);
        useService(setup.provider, setup.key, u"model-x"_s);

        const ExamPaper paper = generate();
        QCOMPARE(paper.questions.size(), 1);
        QCOMPARE(paper.questions.first().questionText, u"Qone[2J"_s);
        QCOMPARE(paper.questions.first().markingScheme, u"ab\nc\td"_s);
        QCOMPARE(paper.questions.first().strandTopic, u"]0;xSoils"_s);
    }

    // Every failure of the exchange: the bank's full paper, one entry, a log line that names
    // what happened, and no key in the log.
    void failures_data() {
        QTest::addColumn<AiService>("service");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("peerKind"); // plain, trusted TLS or rogue TLS
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<bool>("fromService");
        QTest::addColumn<QString>("logged");
        const auto status = [](int code, const QByteArray &reason, const QByteArray &body) {
            Reply reply = okReply(body);
            reply.status = code;
            reply.reason = reason;
            return reply;
        };
        const QByteArray good = envelope(AiService::OpenAi, questionArray(6));
        // A refusal that quotes the key back, as services do.
        const QByteArray echo =
            "{\"error\":{\"message\":\"Incorrect API key provided: " + kOpenAiKey.toUtf8() + "\"}}";
        Reply redirect = status(302, "Found", good);
        redirect.headers.append(Header("Location", "/v1/chat/completions/elsewhere"));
        Reply nonUtf8 = okReply(
            "{\"choices\":[{\"message\":{\"content\":\"[{\\\"questionText\\\":\\\"\xff\xfe\\\"}]\"}}]}");
        Reply cut = okReply(good.left(40));
        cut.paddingBytes = 4096;
        cut.resetMidBody = true;
        Reply huge = okReply(good.left(10));
        huge.paddingBytes = 64 * 1024 * 1024;
        Reply late = okReply(good);
        late.delayMs = 3000;

        QTest::newRow("500") << AiService::OpenAi << status(500, "Internal Server Error", "{}") << u"plain"_s
                             << 8000 << false << u"OpenAI wrote no questions (HTTP 500)"_s;
        QTest::newRow("401 quoting the key")
            << AiService::OpenAi << status(401, "Unauthorized", echo) << u"plain"_s << 8000 << false
            << u"(HTTP 401): {\"error\":{\"message\":\"Incorrect API key provided: %1\"}}"_s.arg(
                   maskSecret(kOpenAiKey));
        QTest::newRow("401 from Gemini")
            << AiService::Gemini << status(401, "Unauthorized", "{}") << u"plain"_s << 8000 << false
            << u"Gemini wrote no questions (HTTP 401)"_s;
        QTest::newRow("redirect not followed") << AiService::OpenAi << redirect << u"plain"_s << 8000 << false
                                               << u"OpenAI wrote no questions (HTTP 302)"_s;
        QTest::newRow("invalid JSON") << AiService::Anthropic << okReply("{\"content\": [") << u"plain"_s
                                      << 8000 << false << u"Anthropic replied without a usable question"_s;
        QTest::newRow("no choices") << AiService::OpenAi
                                    << okReply(envelope(AiService::Anthropic, questionArray(6))) << u"plain"_s
                                    << 8000 << false << u"OpenAI replied without a usable question"_s;
        QTest::newRow("empty choices") << AiService::OpenAi << okReply("{\"choices\":[]}") << u"plain"_s
                                       << 8000 << false << u"OpenAI replied without a usable question"_s;
        QTest::newRow("non-UTF-8 bytes") << AiService::OpenAi << nonUtf8 << u"plain"_s << 8000 << false
                                         << u"OpenAI replied without a usable question"_s;
        QTest::newRow("reset mid-body")
            << AiService::OpenAi << cut << u"plain"_s << 8000 << false << u"OpenAI wrote no questions ("_s;
        QTest::newRow("body over the cap")
            << AiService::OpenAi << huge << u"plain"_s << 8000 << false
            << u"OpenAI wrote no questions (reply larger than 2097152 bytes)"_s;
        QTest::newRow("past the deadline") << AiService::Ollama << late << u"plain"_s << 300 << false
                                           << u"Ollama wrote no questions (timed out after 300 ms)"_s;
        QTest::newRow("untrusted certificate")
            << AiService::Gemini << okReply(good) << u"rogue"_s << 8000 << false
            << u"Gemini wrote no questions (TLS handshake failed"_s;
        QTest::newRow("trusted certificate serves")
            << AiService::OpenAi << okReply(good) << u"trusted"_s << 8000 << true << QString();
    }

    void failures() {
        QFETCH(AiService, service);
        QFETCH(Reply, reply);
        QFETCH(QString, peerKind);
        QFETCH(int, limitMs);
        QFETCH(bool, fromService);
        QFETCH(QString, logged);
        std::unique_ptr<LoopbackHttpPeer> peer =
            peerKind == u"plain"_s ? std::make_unique<LoopbackHttpPeer>()
                                   : std::make_unique<LoopbackHttpPeer>(
                                         m_certificates.serverConfiguration(peerKind == u"rogue"_s));
        QVERIFY(peer->listen());
        peer->setReply(reply);
        pointAt(*peer, peerKind == u"plain"_s ? u"http"_s : u"https"_s);
        setAiReplyTimeLimitMs(limitMs);
        const ServiceSetup setup = setupFor(service);
        useService(setup.provider, setup.key, QString());

        const ExamPaper paper = generate();
        QCOMPARE(generationEntries().size(), 1);
        if (fromService) {
            QCOMPARE(paper.questions.first().questionText, u"Service question 1"_s);
            return;
        }
        QCOMPARE(paper.questions, bankQuestions());
        QVERIFY2(capturedLog().join(u'\n').contains(logged), qPrintable(capturedLog().join(u'\n')));
        // One request, never a second to wherever a redirect points.
        if (peerKind == u"plain"_s) QCOMPARE(peer->requests().size(), 1);
        if (reply.paddingBytes > kAiReplyByteLimit) QVERIFY(peer->paddingStreamed() < reply.paddingBytes / 4);
    }

    // No usable key: no connection at all, and the bank's paper under the resolved generator.
    void noRequestWithoutAUsableKey_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QString>("source");
        QTest::newRow("nothing configured") << QString() << QString() << true << u"BUILTIN_CURRICULUM_AI"_s;
        QTest::newRow("school key not shared")
            << u"OpenAI (GPT)"_s << kOpenAiKey << false << u"BUILTIN_CURRICULUM_AI"_s;
        QTest::newRow("Google key of 20")
            << u"Google Gemini"_s << u"AIza"_s + QString(16, u'q') << true << u"UNIVERSAL_SCHOOL_KEY"_s;
        QTest::newRow("no service matches")
            << u"Mistral"_s << u"mk-0123456789abcdef"_s << true << u"UNIVERSAL_SCHOOL_KEY"_s;
    }

    void noRequestWithoutAUsableKey() {
        QFETCH(QString, provider);
        QFETCH(QString, key);
        QFETCH(bool, shared);
        QFETCH(QString, source);
        LoopbackHttpPeer peer;
        QVERIFY(peer.listen());
        pointAt(peer);
        if (!provider.isEmpty()) {
            QString error;
            QVERIFY2(engine()->saveSchoolAiSettings(provider, key, u"m1"_s, shared, &error),
                     qPrintable(error));
        }
        const ExamPaper paper = generate();
        QCoreApplication::processEvents();
        QCOMPARE(peer.connections(), 0);
        QCOMPARE(paper.questions, bankQuestions());
        const QStringList entries = generationEntries();
        QCOMPARE(entries.size(), 1);
        QVERIFY2(entries.first().contains(u"using %1 ["_s.arg(source)), qPrintable(entries.first()));
    }

    // Outside the test's fake, the services' real hosts are named, and with the guard on that
    // ends the program before anything is sent; the refusal names the host, never the key.
    void outsideHostEndsTheProgram() {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QUELLORA_LOOPBACK_ONLY"_s, u"1"_s);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {u"--outside"_s, kOpenAiKey});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray errors = child.readAllStandardError();
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY2(errors.contains("AI peer \"api.openai.com\" refused"), errors.constData());
        QVERIFY(!errors.contains(kOpenAiKey.toUtf8()));
        QVERIFY(child.readAllStandardOutput().isEmpty());
    }
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--outside") == 0)
        return runOutsideRequest(QString::fromLocal8Bit(argv[2]));
    AiQuestionsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ai_questions.moc"
