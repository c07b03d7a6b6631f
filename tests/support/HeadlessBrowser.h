#pragma once

// The Debian Chromium, headless, driven through its DevTools protocol on a pipe (relayed by
// cdp_pipe.py beside this file), for pages served by the program on 127.0.0.1. Every wait
// runs the test's event loop, so a server on the test's own thread answers the browser.
//
// The browser gets a fresh profile in a temporary folder, no background networking, and a
// host resolver that leaves only 127.0.0.1 reachable. Starting it costs seconds on a busy
// machine, so a test program keeps one and gives each test a browser context of its own
// (`freshContext`): its tabs share no storage, cache or cookie with another test's.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace quellora::test {

class HeadlessBrowser {
public:
    // The browser's program, or empty when it is not installed.
    static QString executable() { return QStandardPaths::findExecutable(QStringLiteral("chromium")); }

    // What every run of the browser is given: headless, a profile of its own, nothing
    // reached but loopback.
    static QStringList baseArguments(const QString &profile) {
        return {QStringLiteral("--headless"),
                QStringLiteral("--no-sandbox"),
                QStringLiteral("--user-data-dir=") + profile,
                QStringLiteral("--no-first-run"),
                QStringLiteral("--no-default-browser-check"),
                QStringLiteral("--disable-background-networking"),
                QStringLiteral("--disable-component-update"),
                QStringLiteral("--disable-sync"),
                QStringLiteral("--disable-default-apps"),
                QStringLiteral("--disable-extensions"),
                QStringLiteral("--disable-breakpad"),
                QStringLiteral("--disable-gpu"),
                QStringLiteral("--hide-scrollbars"),
                QStringLiteral("--mute-audio"),
                QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1")};
    }

    HeadlessBrowser() {
        if (!m_dir.isValid()) return;
        m_bridge.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_bridge, &QProcess::readyReadStandardOutput, [this] { readMessages(); });
        m_bridge.start(
            QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral(QUELLORA_TESTS_DIR "/support/cdp_pipe.py"), executable()} +
                baseArguments(m_dir.filePath(QStringLiteral("profile"))) +
                QStringList{QStringLiteral("--remote-debugging-pipe"), QStringLiteral("about:blank")});
        m_started = m_bridge.waitForStarted(10000);
    }

    ~HeadlessBrowser() {
        if (!m_started) return;
        // Closing the pipe ends the browser; the bridge kills one that lingers.
        m_bridge.closeWriteChannel();
        if (!m_bridge.waitForFinished(10000)) {
            m_bridge.kill();
            m_bridge.waitForFinished(5000);
        }
        m_bridge.disconnect();
    }

    HeadlessBrowser(const HeadlessBrowser &) = delete;
    HeadlessBrowser &operator=(const HeadlessBrowser &) = delete;

    bool started() const { return m_started; }

    // Whether the browser is still there to be driven.
    bool running() const { return m_started && m_bridge.state() == QProcess::Running; }

    // A browser context of its own (storage, cache, cookies), in which the tabs opened from now
    // on open; the one before it is closed with its tabs, and the events so far are forgotten.
    // False when the browser made none, and tabs are then refused. Each context is made one
    // test ahead, with a blank tab whose page process starts while the test before runs: that
    // start, a second or more on a busy machine, is most of what a tab costs.
    bool freshContext() {
        closeContext();
        Blank next = m_spare.context.isEmpty() ? blankInNewContext() : m_spare;
        m_spare = blankInNewContext();
        m_context = next.context;
        m_blank = next;
        m_contextFailed = m_context.isEmpty();
        return !m_contextFailed;
    }

    // Closes the context and its tabs, so that none polls on into the next test.
    void closeContext() {
        if (m_context.isEmpty()) return;
        call(QStringLiteral("Target.disposeBrowserContext"),
             {{QStringLiteral("browserContextId"), m_context}});
        m_context.clear();
        m_blank = {};
        m_events.clear();
    }

    // The command's result; on a protocol error or no reply, an object holding "error".
    QJsonObject call(const QString &method, const QJsonObject &params = {}, const QString &session = {},
                     int timeoutMs = 60000) {
        const int id = send(method, params, session);
        const bool answered = QTest::qWaitFor([this, id] { return m_replies.contains(id); }, timeoutMs);
        if (!answered) return {{QStringLiteral("error"), QStringLiteral("no reply to %1").arg(method)}};
        const QJsonObject reply = m_replies.take(id);
        if (reply.contains(QStringLiteral("error")))
            return {{QStringLiteral("error"), reply.value(QStringLiteral("error"))}};
        return reply.value(QStringLiteral("result")).toObject();
    }

    // A new tab (its own session storage) showing the address in a viewport of that size; the
    // session id its commands go to, empty on failure.
    QString openTab(const QString &url, const QSize &viewport) {
        if (m_contextFailed) return {};
        Blank tab = m_blank.session.isEmpty() ? blankTab(m_context) : m_blank;
        m_blank = {};
        if (tab.session.isEmpty() || !ready(tab)) return {};
        setViewport(tab.session, viewport);
        if (!navigate(tab.session, url)) return {};
        return tab.session;
    }

    void setViewport(const QString &session, const QSize &viewport) {
        call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
             {{QStringLiteral("width"), viewport.width()},
              {QStringLiteral("height"), viewport.height()},
              {QStringLiteral("deviceScaleFactor"), 1},
              {QStringLiteral("mobile"), viewport.width() < 600}},
             session);
    }

    // Loads the address in the tab and waits for the document to be complete.
    bool navigate(const QString &session, const QString &url) {
        const qsizetype loadsBefore = events(QStringLiteral("Page.loadEventFired"), session).size();
        if (call(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), url}}, session)
                .contains(QStringLiteral("error")))
            return false;
        return waitForLoad(session, loadsBefore);
    }

    bool reload(const QString &session) {
        const qsizetype loadsBefore = events(QStringLiteral("Page.loadEventFired"), session).size();
        call(QStringLiteral("Page.reload"), {}, session);
        return waitForLoad(session, loadsBefore);
    }

    // The expression's value (awaited when it is a promise); a thrown error comes back as an
    // object holding "exception".
    QJsonValue evaluate(const QString &session, const QString &expression) {
        const QJsonObject result = call(QStringLiteral("Runtime.evaluate"),
                                        {{QStringLiteral("expression"), expression},
                                         {QStringLiteral("returnByValue"), true},
                                         {QStringLiteral("awaitPromise"), true}},
                                        session);
        if (result.contains(QStringLiteral("exceptionDetails")))
            return QJsonObject{
                {QStringLiteral("exception"), result.value(QStringLiteral("exceptionDetails"))}};
        if (result.contains(QStringLiteral("error")))
            return QJsonObject{{QStringLiteral("exception"), result}};
        return result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
    }

    QString text(const QString &session, const QString &expression) {
        return evaluate(session, expression).toString();
    }

    // Whether the expression became true within the time, asked every 50 ms. The time is a
    // bound on a hang, not a measure: a sanitized page server on a busy machine can take many
    // seconds over one answer.
    bool waitUntil(const QString &session, const QString &expression, int timeoutMs = 30000) {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (evaluate(session, expression).toBool()) return true;
            QTest::qWait(50);
        }
        return evaluate(session, expression).toBool();
    }

    // The whole page, or only what the viewport shows, as rendered now.
    QImage screenshot(const QString &session, bool wholePage = true) {
        const QJsonObject shot = call(QStringLiteral("Page.captureScreenshot"),
                                      {{QStringLiteral("format"), QStringLiteral("png")},
                                       {QStringLiteral("captureBeyondViewport"), wholePage}},
                                      session);
        return QImage::fromData(
            QByteArray::fromBase64(shot.value(QStringLiteral("data")).toString().toLatin1()), "PNG");
    }

    // The events of that name the tab (or, without a session, the browser) has sent so far.
    QList<QJsonObject> events(const QString &method, const QString &session = {}) const {
        QList<QJsonObject> found;
        for (const QJsonObject &event : m_events)
            if (event.value(QStringLiteral("method")).toString() == method &&
                (session.isEmpty() || event.value(QStringLiteral("sessionId")).toString() == session))
                found << event.value(QStringLiteral("params")).toObject();
        return found;
    }

private:
    void readMessages() {
        while (m_bridge.canReadLine()) {
            const QJsonObject message = QJsonDocument::fromJson(m_bridge.readLine()).object();
            if (message.contains(QStringLiteral("id")))
                m_replies.insert(message.value(QStringLiteral("id")).toInt(), message);
            else if (message.contains(QStringLiteral("method")))
                m_events << message;
            // An alert or confirm would hold the page's script, and every later command with
            // it, until answered: it is dismissed at once and stays on record as an event.
            if (message.value(QStringLiteral("method")).toString() ==
                QLatin1String("Page.javascriptDialogOpening"))
                send(QStringLiteral("Page.handleJavaScriptDialog"), {{QStringLiteral("accept"), false}},
                     message.value(QStringLiteral("sessionId")).toString());
        }
    }

    int send(const QString &method, const QJsonObject &params, const QString &session) {
        const int id = ++m_lastId;
        QJsonObject command{{QStringLiteral("id"), id},
                            {QStringLiteral("method"), method},
                            {QStringLiteral("params"), params}};
        if (!session.isEmpty()) command.insert(QStringLiteral("sessionId"), session);
        m_bridge.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        return id;
    }

    // A tab showing about:blank, attached, its domains asked to report but not yet answered.
    struct Blank {
        QString context;
        QString session;
        QList<int> asked;
    };

    Blank blankTab(const QString &context) {
        Blank blank{context, {}, {}};
        QJsonObject params{{QStringLiteral("url"), QStringLiteral("about:blank")}};
        if (!context.isEmpty()) params.insert(QStringLiteral("browserContextId"), context);
        const QString target =
            call(QStringLiteral("Target.createTarget"), params).value(QStringLiteral("targetId")).toString();
        if (target.isEmpty()) return blank;
        blank.session = call(QStringLiteral("Target.attachToTarget"),
                             {{QStringLiteral("targetId"), target}, {QStringLiteral("flatten"), true}})
                            .value(QStringLiteral("sessionId"))
                            .toString();
        if (blank.session.isEmpty()) return blank;
        for (const char *domain : {"Page.enable", "Runtime.enable", "Network.enable"})
            blank.asked << send(QLatin1String(domain), {}, blank.session);
        return blank;
    }

    Blank blankInNewContext() {
        const QString context = call(QStringLiteral("Target.createBrowserContext"))
                                    .value(QStringLiteral("browserContextId"))
                                    .toString();
        return context.isEmpty() ? Blank{} : blankTab(context);
    }

    // Whether the tab's domains have all answered without an error, waiting for them.
    bool ready(const Blank &tab) {
        for (const int id : tab.asked) {
            if (!QTest::qWaitFor([this, id] { return m_replies.contains(id); }, 60000) ||
                m_replies.take(id).contains(QStringLiteral("error")))
                return false;
        }
        return true;
    }

    bool waitForLoad(const QString &session, qsizetype loadsBefore) {
        return QTest::qWaitFor(
            [&] { return events(QStringLiteral("Page.loadEventFired"), session).size() > loadsBefore; },
            20000);
    }

    QTemporaryDir m_dir;
    QProcess m_bridge;
    bool m_started = false;
    QString m_context;
    bool m_contextFailed = false;
    Blank m_blank; // the context's tab made ahead, not yet used
    Blank m_spare; // the next test's context, made ahead
    int m_lastId = 0;
    QHash<int, QJsonObject> m_replies;
    QList<QJsonObject> m_events;
};

} // namespace quellora::test
