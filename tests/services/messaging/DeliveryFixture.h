#pragma once

// What the delivery tests share: a scratch database, the settings a test sends with, and
// readers of what a send left behind (log rows, audit entries, requests).

#include "services/messaging/CommunicationGatewayManager.h"
#include "services/messaging/GatewayTimeLimits.h"
#include "services/messaging/ProviderExchange.h"
#include "support/DeskSwitch.h"
#include "support/Golden.h"
#include "support/LoopbackHttpPeer.h"
#include "support/LoopbackProviders.h"
#include "support/TestDatabase.h"

#include <QStringList>
#include <QTest>

#include <memory>

namespace quellora::test {

inline CommunicationGatewayManager *gateways() {
    return CommunicationGatewayManager::instance();
}

// Rows of a table added since a mark taken with lastRowId, one line each.
inline int lastRowId(const QString &table) {
    return scalar(DatabaseManager::instance()->database(),
                  QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM %1").arg(table))
        .toInt();
}

// "status|contact|type|channel|title|message" for each parent notice row after the mark.
inline QStringList noticesSince(int mark) {
    return queryRows(
        DatabaseManager::instance()->database(),
        QStringLiteral("SELECT status, recipient_contact, notice_type, channel, title, message_text "
                       "FROM parent_notices WHERE id > %1 ORDER BY id")
            .arg(mark));
}

inline QStringList noticeTimesSince(int mark) {
    return queryRows(DatabaseManager::instance()->database(),
                     QStringLiteral("SELECT DISTINCT sent_at FROM parent_notices WHERE id > %1").arg(mark));
}

// "ACTION|details" for each audit entry after the mark.
inline QStringList auditsSince(int mark) {
    return queryRows(
        DatabaseManager::instance()->database(),
        QStringLiteral("SELECT action, details FROM audit_logs WHERE id > %1 ORDER BY id").arg(mark));
}

// Requests as a golden entry shows them: the request line, the headers that carry a
// provider's meaning (those sent), the body.
inline QString requestsText(const QList<LoopbackHttpPeer::Request> &requests) {
    static const QList<QByteArray> kShown{"content-type",  "accept",    "apikey",    "authkey",
                                          "authorization", "x-api-key", "x-username"};
    QByteArray text;
    for (const LoopbackHttpPeer::Request &request : requests) {
        text += request.method + ' ' + request.target + '\n';
        for (const auto &[name, value] : request.headers)
            if (kShown.contains(name) || kShown.contains(name.toLower())) text += name + ": " + value + '\n';
        text += '\n' + request.body + "\n--\n";
    }
    return QString::fromUtf8(text);
}

// The requests the provider fake took, its port written as PORT (it changes from run to run),
// against the entry of the current data row in the golden file "<kind>-<data row>.txt": the
// differences, empty when they match.
inline QString requestsAgainstGolden(const LoopbackHttpPeer &provider, const QString &kind) {
    QString requests = requestsText(provider.requests());
    requests.replace(QString::number(provider.port()), QStringLiteral("PORT"));
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    return goldenDifferences(QStringLiteral(QUELLORA_TESTS_DIR "/services/messaging/golden/%1-%2.txt")
                                 .arg(kind, QString(tag).replace(u' ', u'-')),
                             {{tag, requests}});
}

// Holds the provider's answer until the request has arrived, then signs another user in at the
// desk and lets the provider answer: a send whose desk session ended while it waited.
class DeskChangesWhileWaiting {
public:
    explicit DeskChangesWhileWaiting(LoopbackHttpPeer &provider)
        : m_desk([&provider] { return !provider.requests().isEmpty(); },
                 [&provider] { provider.answerHeld({}); }) {
        provider.holdAnswers();
    }

    bool changed() const { return m_desk.switchedDuringTheWait(); }

private:
    DeskSwitchDuringWait m_desk;
};

// What a send call gave back; the error text shows whether it was touched.
struct Sent {
    bool ok = false;
    int count = -1;
    QString error = QStringLiteral("<untouched>");
};

// The scratch database of a test program, and per test a fresh provider fake that every
// provider host points at, with marks from which the test's log rows and audits are read.
class DeliveryScene {
public:
    bool open() {
        setApplicationIdentity();
        m_database = std::make_unique<ScratchDatabase>();
        return m_database->ok();
    }
    void close() { m_database.reset(); }

    bool startTest() {
        m_provider = std::make_unique<LoopbackHttpPeer>();
        if (!m_provider->listen()) return false;
        m_fake = std::make_unique<LoopbackProviders>(m_provider->port());
        m_notices = lastRowId(QStringLiteral("parent_notices"));
        m_audits = lastRowId(QStringLiteral("audit_logs"));
        return true;
    }
    void endTest() {
        m_fake.reset();
        m_provider.reset();
    }

    LoopbackHttpPeer &provider() { return *m_provider; }
    QStringList notices() const { return noticesSince(m_notices); }
    QStringList noticeTimes() const { return noticeTimesSince(m_notices); }
    QStringList audits() const { return auditsSince(m_audits); }

private:
    std::unique_ptr<ScratchDatabase> m_database;
    std::unique_ptr<LoopbackHttpPeer> m_provider;
    std::unique_ptr<LoopbackProviders> m_fake;
    int m_notices = 0;
    int m_audits = 0;
};

// One gateway time limit shortened for as long as it lives: a silent peer costs moments.
class ShortLimit {
public:
    ShortLimit(int GatewayTimeLimits::*limit, int ms) : m_saved(gatewayTimeLimits()) {
        GatewayTimeLimits limits = m_saved;
        limits.*limit = ms;
        setGatewayTimeLimits(limits);
    }
    ~ShortLimit() { setGatewayTimeLimits(m_saved); }
    ShortLimit(const ShortLimit &) = delete;
    ShortLimit &operator=(const ShortLimit &) = delete;

private:
    GatewayTimeLimits m_saved;
};

// What a send whose desk session ended while it waited left that it should not have: a send
// that did not refuse saying why, a request after the one that waited, a log row or an audit
// entry. Empty when it left nothing.
inline QString leftAfterTheSessionEnded(const Sent &sent, const LoopbackHttpPeer &provider,
                                        const DeliveryScene &scene) {
    QStringList left;
    if (sent.ok || sent.error != signedOutMeanwhileText()) left << QStringLiteral("said: ") + sent.error;
    if (provider.requests().size() != 1)
        left << QStringLiteral("%1 requests").arg(provider.requests().size());
    left += scene.notices();
    left += scene.audits();
    return left.join(QStringLiteral("; "));
}

} // namespace quellora::test
