#pragma once

// The scene of the tests of the portal's page and feed: the program's one LAN server listening on
// a free loopback port for the whole run, and for each test function a fresh school with the clock
// pinned; and the words the page's tests drive it by in a headless browser, one for the whole run
// (its start costs more than most tests' own work), each test function in a context of its own.

#include "core/util/Clock.h"
#include "core/util/LoopbackGuard.h"
#include "services/portal/SchoolLanServer.h"
#include "support/HeadlessBrowser.h"
#include "support/TestDatabase.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSize>
#include <QString>

#include <memory>

namespace quellora::test {

inline const QSize kPhone(390, 844);

inline const char *const kNoBrowser =
    "chromium is not installed (scripts/install-deps.sh installs it): the page is not run in a browser";

inline bool browserMissing() {
    return HeadlessBrowser::executable().isEmpty();
}

// The session the page keeps for its tab.
inline const QString kStoredToken = QStringLiteral("sessionStorage.getItem('quellora_lan_token')");

// The toast shown last, and its text ('' when none is shown).
inline const QString kNewestToast = QStringLiteral("document.querySelector('#toast .toast:last-child')");
inline const QString kNewestToastText =
    QStringLiteral("(%1 || {textContent: ''}).textContent").arg(kNewestToast);

// The text as a JavaScript string literal.
inline QString js(const QString &text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

inline QString byId(const char *id) {
    return QStringLiteral("document.getElementById('%1')").arg(QLatin1String(id));
}

inline QString textOf(const char *id) {
    return byId(id) + QStringLiteral(".textContent");
}

// True while the element is laid out on the page.
inline QString shown(const char *id) {
    return QStringLiteral("getComputedStyle(%1).display !== 'none'").arg(byId(id));
}

// The sign-in card filled in as typed (an empty access code leaves the field empty), and sent.
inline void typeSignIn(HeadlessBrowser &browser, const QString &tab, const QString &username,
                       const QString &password, const QString &accessCode = QString()) {
    browser.evaluate(tab, QStringLiteral("%1.value = %2; %3.value = %4; %5.value = %6; %7.click(); true")
                              .arg(byId("loginUser"), js(username), byId("loginPass"), js(password),
                                   byId("loginCode"), js(accessCode), byId("loginBtn")));
}

// Taken by a test object next to QObject; its slots call listen, open and close.
class PortalPageScene {
protected:
    // For initTestCase: empty when the server listens on loopback alone, otherwise what failed.
    QString listen() {
        setApplicationIdentity();
        if (!loopbackOnly()) return QStringLiteral("the test is not on loopback alone");
        if (!m_server->start(0)) return QStringLiteral("the server did not start");
        m_port = m_server->port();
        m_origin = QStringLiteral("http://127.0.0.1:%1").arg(m_port);
        return QString();
    }

    // For init: the clock standing at now over a fresh school; empty when it opened.
    QString open(const QDateTime &now) {
        Clock::pin(now);
        m_database = std::make_unique<ScratchDatabase>();
        return m_database->ok() ? QString() : QStringLiteral("the scratch school did not open");
    }

    // For cleanup: the test's tabs closed first, so none asks the server of a school that is gone.
    void close() {
        if (m_browser) m_browser->closeContext();
        m_database.reset();
        Clock::unpin();
    }

    // For a test function: the run's browser (started at the first asking, and again if it has
    // ended), its tabs from now on in a context no earlier test touched. A browser that failed
    // to start, or to make the context, opens no tab.
    HeadlessBrowser &freshBrowser() {
        if (!m_browser || !m_browser->running()) {
            m_browser.reset();
            m_browser = std::make_unique<HeadlessBrowser>();
        }
        if (m_browser->started()) m_browser->freshContext();
        return *m_browser;
    }

    SchoolLanServer *m_server = SchoolLanServer::instance();
    quint16 m_port = 0;
    QString m_origin;
    std::unique_ptr<ScratchDatabase> m_database;

private:
    std::unique_ptr<HeadlessBrowser> m_browser;
};

} // namespace quellora::test
