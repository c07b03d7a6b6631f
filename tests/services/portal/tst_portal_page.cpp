// The portal's web page: the names the program fills in, and the page itself run in a real
// headless browser against the server on 127.0.0.1 with a small school.

#include "PortalPageScene.h"
#include "core/database/DatabaseManager.h"
#include "services/portal/LanRoutes.h"
#include "services/portal/PortalPage.h"
#include "services/portal/PortalRouteSets.h"
#include "services/portal/SchoolDayRoutes.h"
#include "services/portal/StatusFeed.h"
#include "support/PortalFixtures.h"
#include "support/UnreadableColumn.h"

#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// A Wednesday mid-morning: the register is taken and three of eight staff have clocked in.
const QDateTime kNow(QDate(2026, 3, 4), QTime(10, 15));
const QSize kLaptop(1366, 768);

// Record texts that would become elements, attributes or script if the page took them as
// markup; a name holding "%2" would take the campus if the names were filled in one by one.
const QString kSchool = u"St. Anne's <b>Girls</b> & \"Boys\" %2"_s;
const QString kCampus = u"Hill & Vale"_s;
const QString kLearner = u"<img src=x onerror=alert(1)>"_s;
const QString kTeacher = u"Peter \"Pete\" O'Neil <b>&</b>"_s;
const QString kReason = u"Clinic & 'check' <script>alert(3)</script>"_s;
const QString kDevice = u"Gate <img src=y onerror=alert(4)>"_s;

const QString kPrincipalPassword = u"Amina#2026"_s;
const QString kTeacherPassword = u"Tom#2026"_s;

bool keepScreenshot(const QImage &image, const QString &name) {
    const QString folder = qEnvironmentVariable("QUELLORA_SCREENSHOT_DIR");
    if (folder.isEmpty()) return true;
    return QDir().mkpath(folder) && image.save(folder + u'/' + name + u".png"_s);
}

// Text whose colour against the first solid background behind it is below 4.5:1, named with
// its ratio. Text over a gradient is left out.
const QString kLowContrastTexts = uR"JS((() => {
  const channels = c => c.match(/[\d.]+/g).map(Number);
  const luminance = c => {
    const f = v => { v /= 255; return v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); };
    const [r, g, b] = channels(c);
    return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
  };
  const backgroundOf = e => {
    for (; e; e = e.parentElement) {
      const style = getComputedStyle(e);
      if (style.backgroundImage !== 'none') return null;
      const c = channels(style.backgroundColor);
      if (c.length < 4 || c[3] > 0.99) return style.backgroundColor;
    }
    return 'rgb(255, 255, 255)';
  };
  const low = [];
  document.querySelectorAll('button, .badge, .kpi-label, .kpi-sub, .note, .sub, .faculty-meta, ' +
      '.faculty-where, .faculty-duty, th, td, .error, .or, .field-label, .device, .roster').forEach(e => {
    if (!e.offsetParent || !e.textContent.trim()) return;
    const background = backgroundOf(e);
    if (!background) return;
    const a = luminance(getComputedStyle(e).color), b = luminance(background);
    const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
    if (ratio < 4.5) low.push(e.textContent.trim().slice(0, 40) + ' ' + ratio.toFixed(2));
  });
  return low;
})())JS"_s;

// The status feed as a busy school computer serves it: the first poll is answered only after
// more than one of the page's five-second turns; polls that come meanwhile are counted and
// answered at once.
constexpr int kHeldPollMs = 6500;
int g_polls = 0;
int g_pollsWhileHeld = 0;
bool g_holding = false;

void heldStatusRoute(LanExchange &exchange) {
    ++g_polls;
    if (g_holding) {
        ++g_pollsWhileHeld;
    } else if (g_polls == 1) {
        g_holding = true;
        QEventLoop loop;
        QTimer::singleShot(kHeldPollMs, &loop, &QEventLoop::quit);
        loop.exec();
        g_holding = false;
    }
    exchange.server->writeHttpResponse(exchange, 200, "OK", kLanJsonType, QByteArrayLiteral("{}"));
}

// A request held by a busy school computer until the page has said it waits (or, for a page that
// never says so, a bound that fails the test), then answered by the route's own work once g_answer
// has put it back or, without one, refused as a busy server refuses it. g_heldSaw tells whether the
// page said so.
const QString kBusyFeed = u"The school's computer is busy. Waiting..."_s;
const QString kBusyTap = u"The school's computer is busy. Your request is waiting for it..."_s;
const QString kBusyRefusal = u"The school's computer is busy. Try again in a moment."_s;
HeadlessBrowser *g_browser = nullptr;
QString g_tab;
QString g_waitShown;
QString g_shotName;
void (*g_answer)() = nullptr;
bool g_holdUntilShown = false;
bool g_heldSaw = false;
int g_heldAnswers = 0;

void heldUntilTheWaitShows(LanExchange &exchange) {
    if (g_holdUntilShown) {
        g_heldSaw = g_browser->waitUntil(g_tab, g_waitShown, 30000);
        if (!g_heldSaw) qWarning("the page never said it waits: %s", qPrintable(g_waitShown));
        // What the page shows while it waits.
        if (g_heldSaw && !keepScreenshot(g_browser->screenshot(g_tab), g_shotName))
            qWarning("no picture kept");
    }
    if (g_answer) {
        // The route's own work back in place, and the request answered by it.
        g_answer();
        findLanRoute(exchange.request.path, exchange.request.method)->handler(exchange);
    } else {
        exchange.server->writeHttpResponse(exchange, 503, "Service Unavailable", kLanJsonType,
                                           lanFailure(kBusyRefusal));
    }
    ++g_heldAnswers;
}

} // namespace

class PortalPageTest : public QObject, PortalPageScene {
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(listen(), QString()); }
    void init() { QCOMPARE(open(kNow), QString()); }
    void cleanup() { close(); }

    // --- the page the program builds

    void namesAreFilledInAsTyped_data() {
        QTest::addColumn<QString>("school");
        QTest::addColumn<QString>("campus");
        QTest::addColumn<QString>("schoolHtml");
        QTest::addColumn<QString>("campusHtml");
        // A null name is a setting never stored.
        QTest::newRow("neither stored")
            << QString() << QString() << u"Registered School"_s << u"Main Campus"_s;
        QTest::newRow("markup, ampersand and quotes")
            << u"St. Anne's <Girls> & \"Boys\""_s << u"Hill & Vale"_s
            << u"St. Anne's &lt;Girls&gt; &amp; &quot;Boys&quot;"_s << u"Hill &amp; Vale"_s;
        QTest::newRow("placeholders in the names")
            << u"Top %2 School %1"_s << u"East %1%2"_s << u"Top %2 School %1"_s << u"East %1%2"_s;
        QTest::newRow("stored empty stays empty") << u""_s << u""_s << u""_s << u""_s;
    }

    void namesAreFilledInAsTyped() {
        QFETCH(QString, school);
        QFETCH(QString, campus);
        QFETCH(QString, schoolHtml);
        QFETCH(QString, campusHtml);
        if (!school.isNull()) DatabaseManager::instance()->setSetting(u"school_name"_s, school);
        if (!campus.isNull()) DatabaseManager::instance()->setSetting(u"campus_name"_s, campus);
        const QString page = QString::fromUtf8(m_server->portalHtml());
        QVERIFY(page.contains(u"<title>"_s + schoolHtml + u" — Staff &amp; School Portal</title>"_s));
        QVERIFY(page.contains(u"id=\"schoolName\">"_s + schoolHtml + u"</span>"_s));
        QVERIFY(page.contains(u"id=\"campusName\">"_s + campusHtml + u"</span>"_s));
        // Nothing else of the page moved: the names account for the whole difference in length.
        QCOMPARE(page.size(),
                 portalPageTemplate().size() + 2 * (schoolHtml.size() - 2) + campusHtml.size() - 2);
    }

    // Names that could not be read head the page as "—", never as a made-up "Registered School"
    // or "Main Campus"; read again, the school's own.
    void unreadNamesShowADash() {
        DatabaseManager::instance()->setSetting(u"school_name"_s, u"Mlima Academy"_s);
        DatabaseManager::instance()->setSetting(u"campus_name"_s, u"Hill Campus"_s);
        QString page;
        {
            UnreadableColumn names(m_database->db(), u"school_settings"_s, u"value"_s,
                                   u"key IN ('school_name', 'campus_name')"_s);
            QVERIFY(names.ok());
            page = QString::fromUtf8(m_server->portalHtml());
            QVERIFY(names.putBack());
        }
        QVERIFY(page.contains(u"<title>— — Staff &amp; School Portal</title>"_s));
        QVERIFY(page.contains(u"id=\"schoolName\">—</span>"_s));
        QVERIFY(page.contains(u"id=\"campusName\">—</span>"_s));
        for (const QString &madeUp : {u"Registered School"_s, u"Main Campus"_s})
            QVERIFY2(!page.contains(madeUp), qPrintable(madeUp));
        page = QString::fromUtf8(m_server->portalHtml());
        QVERIFY(page.contains(u"<title>Mlima Academy — Staff &amp; School Portal</title>"_s));
        QVERIFY(page.contains(u"id=\"campusName\">Hill Campus</span>"_s));
    }

    // One document that reaches for nothing: no other file, no outside address, and no "%n"
    // but the two names, so the one-pass fill cannot touch the script or the style sheet.
    void pageIsOneSelfContainedDocument() {
        const QString page = portalPageTemplate();
        QVERIFY(page.startsWith(u"<!DOCTYPE html>"_s));
        QStringList placeholders;
        for (const QRegularExpressionMatch &match : QRegularExpression(u"%\\d+"_s).globalMatch(page))
            placeholders << match.captured();
        QCOMPARE(placeholders, (QStringList{u"%1"_s, u"%1"_s, u"%2"_s}));
        for (const char *outside :
             {"http:", "https:", "//cdn", "src=", "href=", "url(", "@import", "<link", "<iframe", "srcset"})
            QVERIFY2(!page.contains(QLatin1String(outside), Qt::CaseInsensitive), outside);
        QCOMPARE(page.count(u"<script>"_s), 1);
        QCOMPARE(page.count(u"<style>"_s), 1);
    }

    // --- the page in a browser

    // Straight from the address, before anything is typed: the sign-in card under the header,
    // at a phone's width and a laptop's.
    void signInCardAtPhoneAndLaptopWidths() {
        if (browserMissing()) QSKIP(kNoBrowser);
        HeadlessBrowser &browser = freshBrowser();
        for (const auto &[name, size] : {std::pair{"phone", kPhone}, std::pair{"laptop", kLaptop}}) {
            const QString tab = openPortal(browser, size);
            QVERIFY2(!tab.isEmpty(), name);
            const QImage image = browser.screenshot(tab, false);
            QVERIFY2(!image.isNull(), name);
            QCOMPARE(image.size(), size);
            QVERIFY(keepScreenshot(image, u"portal-signin-"_s + QLatin1String(name)));
            // The header's navy corner, and the card's blue sign-in button across most of the
            // card's width.
            QCOMPARE(image.pixelColor(1, 1), QColor(u"#0f172a"_s));
            int buttonRows = 0;
            for (int y = 0; y < image.height(); ++y) {
                int blue = 0;
                for (int x = 0; x < image.width(); ++x)
                    blue += image.pixel(x, y) == QColor(u"#2563eb"_s).rgb() ? 1 : 0;
                buttonRows += blue > std::min(image.width(), 440) / 2 ? 1 : 0;
            }
            QVERIFY2(buttonRows >= 30,
                     qPrintable(u"%1: %2 rows of button"_s.arg(QLatin1String(name)).arg(buttonRows)));
        }
    }

    void signIn_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("accessCode");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("fees");
        QTest::addColumn<QString>("settled");
        // "<code>" is the workstation's own Staff Access Code.
        QTest::newRow("principal by password") << u"  amina "_s << kPrincipalPassword << QString()
                                               << QString() << u"KES 30,000.00"_s << u"75.0% Settled"_s;
        QTest::newRow("staff access code") << QString() << QString() << u" <code> "_s << QString()
                                           << u"KES 30,000.00"_s << u"75.0% Settled"_s;
        QTest::newRow("teacher sees no fee figures")
            << u"tom"_s << kTeacherPassword << QString() << QString() << u"Restricted"_s << u"— Settled"_s;
        QTest::newRow("wrong password") << u"amina"_s << u"amina#2026"_s << QString()
                                        << u"Invalid username or password."_s << QString() << QString();
        QTest::newRow("wrong access code")
            << QString() << QString() << u"0000000000000000"_s << u"Invalid workstation pairing token."_s
            << QString() << QString();
    }

    void signIn() {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, accessCode);
        QFETCH(QString, refusal);
        QFETCH(QString, fees);
        QFETCH(QString, settled);
        if (browserMissing()) QSKIP(kNoBrowser);
        seedSchool();
        if (QTest::currentTestFailed()) return;
        HeadlessBrowser &browser = freshBrowser();
        const QString tab = openPortal(browser, kPhone);
        QVERIFY(!tab.isEmpty());
        accessCode.replace(u"<code>"_s, m_server->pairingToken().value());
        typeSignIn(browser, tab, username, password, accessCode);
        if (!refusal.isEmpty()) {
            QVERIFY2(browser.waitUntil(tab, textOf("loginError") + u" !== ''"_s), "no refusal shown");
            QCOMPARE(browser.text(tab, textOf("loginError")), refusal);
            QVERIFY(browser.evaluate(tab, shown("loginCard")).toBool());
            QVERIFY(!browser.evaluate(tab, shown("app")).toBool());
            QVERIFY(browser.evaluate(tab, kStoredToken).isNull());
            return;
        }
        QVERIFY2(browser.waitUntil(tab, textOf("kpiStaff") + u" === '3 / 8'"_s),
                 qPrintable(browser.text(tab, textOf("kpiStaff") + u" + ' | ' + "_s + textOf("loginError"))));
        QVERIFY(!browser.evaluate(tab, shown("loginCard")).toBool());
        QCOMPARE(browser.text(tab, textOf("kpiStaffSub")), u"38% Clocked In"_s);
        // A teacher's overview counts her own classes' learners: Tom keeps none.
        QCOMPARE(browser.text(tab, textOf("kpiStudents")), username == u"tom"_s ? u"0"_s : u"3"_s);
        QCOMPARE(browser.text(tab, textOf("kpiFees")), fees);
        QCOMPARE(browser.text(tab, textOf("kpiFeesSub")), settled);
        QCOMPARE(browser.text(tab, textOf("feeCollected")), fees);
        QCOMPARE(browser.text(tab, textOf("syncLine")), u"10:15 AM, 04 Mar 2026"_s);
        QVERIFY(!browser.text(tab, kStoredToken).isEmpty());
        if (fees == QLatin1String("Restricted")) {
            // The route's own refusal, not a text of the page's.
            QCOMPARE(runAction(browser, tab, "ops", u"[data-action=timetable]"_s, "/api/generate-timetable",
                               u"Done."_s),
                     u"Principal authorization required."_s);
        }
    }

    // The page keeps polling, keeps its session over a reload, starts a new tab signed out,
    // and drops a session the server no longer honours.
    void sessionFollowsTheServer() {
        if (browserMissing()) QSKIP(kNoBrowser);
        HeadlessBrowser &browser = freshBrowser();
        const QString tab = signedInTab(browser, kPhone, u"amina"_s, kPrincipalPassword, QString());
        QVERIFY(!tab.isEmpty());

        // A fourth clock-in shows without anything done on the page: the next poll.
        punch(4);
        QVERIFY2(browser.waitUntil(tab, textOf("kpiStaff") + u" === '4 / 8'"_s, 30000), "no second poll");
        QCOMPARE(browser.text(tab, textOf("kpiStaffSub")), u"50% Clocked In"_s);

        const QString token = browser.text(tab, kStoredToken);
        QVERIFY(!token.isEmpty());
        QVERIFY(browser.reload(tab));
        QVERIFY(browser.waitUntil(tab, textOf("kpiStaff") + u" === '4 / 8'"_s));
        QVERIFY(!browser.evaluate(tab, shown("loginCard")).toBool());
        QCOMPARE(browser.text(tab, kStoredToken), token);

        const QString other = openPortal(browser, kPhone);
        QVERIFY(!other.isEmpty());
        QVERIFY(browser.evaluate(other, shown("loginCard")).toBool());
        QVERIFY(!browser.evaluate(other, shown("app")).toBool());
        QVERIFY(browser.evaluate(other, kStoredToken).isNull());
        // What it shows before any feed has come.
        QCOMPARE(
            browser
                .evaluate(other,
                          u"['kpiStudents', 'kpiStudentsSub', 'kpiStaff', 'kpiStaffSub', 'kpiFeesSub', "
                          u"'barAttendanceText', 'barFeesText', 'todRoster', 'facultyList', "
                          u"'hardwareList', 'syncLine'].map(id => document.getElementById(id)"
                          u".textContent)"_s)
                .toArray(),
            (QJsonArray{u"0"_s, u"0.0% attendance"_s, u"0 / 0"_s, u"No biometric punches yet"_s,
                        u"0.0% Settled"_s, u"0.0%"_s, u"0.0%"_s, u"Loading duty roster..."_s,
                        u"Loading faculty deployment..."_s, u"Loading registered hardware peripherals..."_s,
                        u"Live Executive Command Hub"_s}));

        // The account is switched off on the desktop: its next poll is refused.
        QVERIFY(exec(m_database->db(), u"UPDATE users SET active = 0 WHERE username = 'amina'"_s));
        QVERIFY2(browser.waitUntil(tab, shown("loginCard"), 30000), "still signed in");
        QVERIFY(!browser.evaluate(tab, shown("app")).toBool());
        QVERIFY(browser.evaluate(tab, kStoredToken).isNull());
        assertOnlyThePortalWasAsked(browser);
    }

    // A tablet handed on: every pane names who is signed in; Sign Out leaves the next person the
    // sign-in card and nothing of the last (figures, lists, learners, the tab's session), and the
    // next sign-in is named as its own.
    void signOutLeavesNothingForTheNext() {
        if (browserMissing()) QSKIP(kNoBrowser);
        HeadlessBrowser &browser = freshBrowser();
        const QString tab = signedInTab(browser, kPhone, u"amina"_s, kPrincipalPassword, QString());
        QVERIFY(!tab.isEmpty());
        for (const char *pane : {"overview", "faculty", "fees", "gate", "ops"}) {
            showPane(browser, tab, pane);
            QVERIFY2(browser.evaluate(tab, shown("whoBar") + u" && "_s + shown("signOutBtn")).toBool(), pane);
            QCOMPARE(browser.text(tab, textOf("whoBar")), u"Signed in as amina Full (amina)Sign Out"_s);
        }
        // Named over a reload too, from the tab's own session.
        QVERIFY(browser.reload(tab));
        QVERIFY(browser.waitUntil(tab, textOf("kpiStaff") + u" === '3 / 8'"_s));
        QCOMPARE(browser.text(tab, textOf("whoName")), u"amina Full (amina)"_s);
        QVERIFY(browser.waitUntil(tab, byId("learnerSelect") + u".options.length === 3"_s));

        browser.evaluate(tab, byId("signOutBtn") + u".click(); true"_s);
        QVERIFY(browser.waitUntil(tab, shown("loginCard")));
        QVERIFY(!browser.evaluate(tab, shown("app")).toBool());
        QVERIFY(browser.evaluate(tab, kStoredToken).isNull());
        QVERIFY(browser.evaluate(tab, u"sessionStorage.getItem('quellora_lan_who')"_s).isNull());
        // Nothing of the last session is left in the page, shown or hidden.
        const QString left = browser.text(tab, u"document.body.textContent"_s);
        for (const QString &trace : {u"amina"_s, u"30,000"_s, u"ADM-00"_s, u"Teacher 3"_s, u"Main Gate"_s,
                                     u"Clinic"_s, u"Mathematics"_s, u"Gate <img"_s})
            QVERIFY2(!left.contains(trace), qPrintable(trace));
        QCOMPARE(browser.evaluate(tab, byId("learnerSelect") + u".options.length"_s).toInt(), 0);

        typeSignIn(browser, tab, u"tom"_s, kTeacherPassword);
        QVERIFY(browser.waitUntil(tab, textOf("kpiStaff") + u" === '3 / 8'"_s));
        QCOMPARE(browser.text(tab, textOf("whoName")), u"tom Full (tom)"_s);
        QCOMPARE(browser.text(tab, textOf("kpiFees")), u"Restricted"_s);
        assertOnlyThePortalWasAsked(browser);
    }

    // The page starts no poll while its last is unanswered, and polls on once it is.
    void pollsWaitForTheirAnswer() {
        if (browserMissing()) QSKIP(kNoBrowser);
        HeadlessBrowser &browser = freshBrowser();
        const QString tab = signedInTab(browser, kPhone, u"amina"_s, kPrincipalPassword, QString());
        QVERIFY(!tab.isEmpty());
        // Without its cache the browser sends a poll while an earlier one to the same address
        // is still out, as browsers other than this one do anyway.
        QVERIFY(!browser.call(u"Network.setCacheDisabled"_s, {{u"cacheDisabled"_s, true}}, tab)
                     .contains(u"error"_s));
        g_polls = 0;
        g_pollsWhileHeld = 0;
        QVERIFY(setLanRouteHandler("/api/status", nullptr, heldStatusRoute));
        const auto restore = qScopeGuard([] { attachStatusRoute(); });
        // The held poll at once, rather than at the page's next turn.
        QVERIFY(browser.evaluate(tab, byId("refreshBtn") + u".click(); true"_s).toBool());
        QVERIFY2(QTest::qWaitFor([] { return g_polls >= 2; }, 30000), "no poll after the held one");
        QCOMPARE(g_pollsWhileHeld, 0);
    }

    // With the ledger or the attendance unreadable the feed is refused: every figure of the page
    // reads "—" (never the last one read, nor the page's starting zeros), each sub-line and list
    // says why, and the sync dot is no longer green; readable again, the next poll brings it all
    // back. One page through both faults, as a phone left open meets them.
    void failedFeedShowsNoFigure() {
        if (browserMissing()) QSKIP(kNoBrowser);
        HeadlessBrowser &browser = freshBrowser();
        const QString tab = signedInTab(browser, kPhone, u"amina"_s, kPrincipalPassword, QString());
        QVERIFY(!tab.isEmpty());
        QVERIFY(browser.waitUntil(tab, textOf("syncLine") + u" === '10:15 AM, 04 Mar 2026'"_s));
        const QString figures = u"['kpiStudents', 'kpiStaff', 'kpiFees', 'kpiExeats', 'feeCollected', "
                                u"'feeArrears', 'barAttendanceText', 'barFeesText'].map(id => "
                                u"document.getElementById(id).textContent)"_s;
        const QString sayings =
            u"['kpiStudentsSub', 'kpiStaffSub', 'kpiFeesSub', 'todRoster', 'facultyList', "
            u"'hardwareList', 'subjectRows', 'gateRows', 'syncLine'].map(id => "
            u"document.getElementById(id).textContent)"_s;
        const QString dot =
            u"getComputedStyle(document.querySelector('.live-dot')).backgroundColor + ' ' + "_s +
            textOf("liveText");
        const QJsonArray before = browser.evaluate(tab, figures).toArray();
        const QJsonArray beforeSaid = browser.evaluate(tab, sayings).toArray();
        QCOMPARE(browser.text(tab, dot), u"rgb(34, 197, 94) LIVE SYNC"_s);

        const struct {
            QString table;
            QString unread;
            QString picture;
        } faults[] = {
            {u"fee_transactions"_s, u"The totals could not be read."_s, u"portal-phone-totals-unread"_s},
            {u"attendance"_s, u"The school's records could not be read. Please try again."_s,
             u"portal-phone-feed-failed"_s},
        };
        for (const auto &fault : faults) {
            QVERIFY(exec(m_database->db(), u"ALTER TABLE %1 RENAME TO away"_s.arg(fault.table)));
            QVERIFY(browser.evaluate(tab, byId("refreshBtn") + u".click(); true"_s).toBool());
            QVERIFY2(browser.waitUntil(tab, textOf("kpiFees") + u" === '—'"_s), qPrintable(fault.table));
            QJsonArray dashes;
            for (qsizetype i = 0; i < before.size(); ++i)
                dashes.append(u"—"_s);
            QCOMPARE(browser.evaluate(tab, figures).toArray(), dashes);
            QJsonArray said;
            for (qsizetype i = 0; i < beforeSaid.size(); ++i)
                said.append(fault.unread);
            QCOMPARE(browser.evaluate(tab, sayings).toArray(), said);
            QVERIFY(barsHaveGrown(browser, tab));
            QCOMPARE(browser.text(tab, dot), u"rgb(225, 29, 72) SYNC FAILED"_s);
            QCOMPARE(browser
                         .evaluate(tab, u"[%1.style.width, %2.style.width]"_s.arg(byId("barAttendance"),
                                                                                  byId("barFees")))
                         .toArray(),
                     (QJsonArray{u"0%"_s, u"0%"_s}));
            QVERIFY(keepScreenshot(browser.screenshot(tab), fault.picture));

            QVERIFY(exec(m_database->db(), u"ALTER TABLE away RENAME TO %1"_s.arg(fault.table)));
            QVERIFY(browser.evaluate(tab, byId("refreshBtn") + u".click(); true"_s).toBool());
            QVERIFY2(browser.waitUntil(tab, textOf("kpiFees") + u" !== '—'"_s), "figures not back");
            QVERIFY(barsHaveGrown(browser, tab));
            QCOMPARE(browser.evaluate(tab, figures).toArray(), before);
            QCOMPARE(browser.evaluate(tab, sayings).toArray(), beforeSaid);
            QCOMPARE(browser.text(tab, dot), u"rgb(34, 197, 94) LIVE SYNC"_s);
        }
    }

    // Names, reasons and devices with markup in them are shown as typed and add nothing to
    // the page; the leaderboard's tones and the gate's return marks follow the feed.
    void recordTextsStayText() {
        if (browserMissing()) QSKIP(kNoBrowser);
        HeadlessBrowser &browser = freshBrowser();
        const QString tab =
            signedInTab(browser, kLaptop, QString(), QString(), m_server->pairingToken().value());
        QVERIFY(!tab.isEmpty());
        QVERIFY2(browser.events(u"Page.javascriptDialogOpening"_s).isEmpty(),
                 "a record's text ran as script");

        QCOMPARE(browser.text(tab, u"document.title"_s), kSchool + u" — Staff & School Portal"_s);
        QCOMPARE(browser.text(tab, textOf("schoolName")), kSchool);
        QCOMPARE(browser.text(tab, textOf("campusName")), kCampus);
        for (const auto &[where, text] :
             {std::pair{"gateRows", kLearner}, std::pair{"gateRows", kReason},
              std::pair{"facultyList", kTeacher}, std::pair{"hardwareList", kDevice},
              std::pair{"learnerSelect", kLearner}, std::pair{"todRoster", kTeacher}})
            QVERIFY2(browser.text(tab, textOf(where)).contains(text),
                     qPrintable(QLatin1String(where) + u' ' + text));
        QCOMPARE(browser.text(tab, u"[...%1.options].find(o => o.text.startsWith('ADM-001')).value"_s.arg(
                                       byId("learnerSelect"))),
                 u"ADM-001"_s);

        // Nothing the records hold became an element or a handler: the page's one script, no
        // image, and in the faculty list the two bold texts of each of the eight rows.
        QCOMPARE(browser.text(tab,
                              u"document.querySelectorAll('img, script, iframe, object').length + ' ' + "
                              u"[...document.querySelectorAll('*')].filter(e => [...e.attributes].some(a => "
                              u"a.name.startsWith('on'))).length + ' ' + "
                              u"document.querySelectorAll('#facultyList b').length + ' ' + "
                              u"(document.getElementById('schoolName').childElementCount + "
                              u"document.getElementById('gateRows').querySelectorAll('b, i').length)"_s),
                 u"1 0 16 2"_s);

        const QJsonArray tones =
            browser
                .evaluate(tab, u"[...document.querySelectorAll('#subjectRows tr')].map(r => "
                               u"r.cells[2].textContent + ' ' + r.cells[3].firstChild.className)"_s)
                .toArray();
        QCOMPARE(tones, (QJsonArray{u"80.0% badge green"_s, u"60.0% badge blue"_s, u"59.9% badge amber"_s}));
        const QJsonArray marks =
            browser
                .evaluate(tab, u"[...document.querySelectorAll('#gateRows tr')].map(r => "
                               u"r.cells[4].textContent)"_s)
                .toArray();
        QCOMPARE(marks, (QJsonArray{u"Mark Return"_s, u"✓ Returned"_s}));
    }

    // A school with nobody in it yet: each list says it is empty, and a punch with no learner
    // to pick sends nothing and says so.
    void emptySchoolSaysSo() {
        if (browserMissing()) QSKIP(kNoBrowser);
        QVERIFY(exec(m_database->db(), u"DELETE FROM hardware_devices"_s));
        HeadlessBrowser &browser = freshBrowser();
        const QString tab = openPortal(browser, kPhone);
        QVERIFY(!tab.isEmpty());
        typeSignIn(browser, tab, QString(), QString(), m_server->pairingToken().value());
        QVERIFY(browser.waitUntil(tab, textOf("syncLine") + u" === '10:15 AM, 04 Mar 2026'"_s));
        QCOMPARE(
            browser
                .evaluate(tab,
                          u"['kpiStaff', 'kpiStaffSub', 'todRoster', 'facultyList', 'subjectYear', "
                          u"'subjectRows', 'gateRows', 'hardwareList'].map(id => document.getElementById(id)"
                          u".textContent)"_s)
                .toArray(),
            // The subject averages are of the school's year, which the board names.
            (QJsonArray{u"0 / 0"_s, u"No staff registered"_s, u"No duty roster assigned yet"_s,
                        u"No active teaching staff registered yet."_s, u"— 2026"_s,
                        u"No assessment rubrics recorded for 2026 yet."_s,
                        u"No gate exeat passes recorded yet."_s,
                        u"No biometric clocks or counter printers connected yet. Scan for connected devices "
                        u"from Hardware & Printers."_s}));
        QCOMPARE(browser.evaluate(tab, byId("learnerSelect") + u".options.length"_s).toInt(), 0);
        showPane(browser, tab, "ops");
        QVERIFY(browser.evaluate(tab, u"document.querySelector('[data-action=present]').click(); true"_s)
                    .toBool());
        QVERIFY(browser.waitUntil(tab, kNewestToastText + u" === 'No learner is chosen to mark.'"_s));
        for (const QJsonObject &sent : browser.events(u"Network.requestWillBeSent"_s, tab))
            QVERIFY(!sent.value(u"request"_s)
                         .toObject()
                         .value(u"url"_s)
                         .toString()
                         .contains(u"/api/attendance-punch"_s));
    }

    // Each action posts to its route and shows what the route answered, its refusal or its
    // "Endpoint not found." as well; the gate return and the punch name their pass and learner.
    void actionsShowTheRoutesMessage() {
        if (browserMissing()) QSKIP(kNoBrowser);
        HeadlessBrowser &browser = freshBrowser();
        const QString tab = signedInTab(browser, kPhone, u"amina"_s, kPrincipalPassword, QString());
        QVERIFY(!tab.isEmpty());
        QVERIFY(browser.evaluate(tab, byId("learnerSelect") + u".value = 'ADM-002'"_s).isString());

        struct Action {
            const char *pane;
            QString button;
            const char *route;
            QString fallback;
        };
        const QList<Action> actions = {
            {"overview", u"#pane-overview [data-action=digest]"_s, "/api/send-digest",
             u"Digest dispatched."_s},
            {"ops", u"#pane-ops [data-action=digest]"_s, "/api/send-digest", u"Digest dispatched."_s},
            {"ops", u"[data-action=duties]"_s, "/api/generate-duties", u"Done."_s},
            {"ops", u"[data-action=zkteco]"_s, "/api/sync-zkteco", u"Done."_s},
            {"ops", u"[data-action=present]"_s, "/api/attendance-punch?code=ADM-002&mode=FINGERPRINT",
             u"Attendance registered."_s},
            {"ops", u"[data-action=scan]"_s, "/api/attendance-punch?code=ADM-002&mode=QR_BARCODE",
             u"Attendance registered."_s},
            {"gate", u"[data-pass='2']"_s, "/api/mark-gate-return?pass_id=2", u"Updated."_s},
            {"ops", u"[data-action=timetable]"_s, "/api/generate-timetable", u"Done."_s},
        };
        for (const Action &action : actions) {
            const QString shownText =
                runAction(browser, tab, action.pane, action.button, action.route, action.fallback);
            QVERIFY2(!shownText.startsWith(u"<"_s),
                     qPrintable(QLatin1String(action.route) + u": "_s + shownText));
            const QString path = QUrl(QLatin1String(action.route)).path();
            const LanRoute *route = findLanRoute(path, u"POST"_s);
            QVERIFY(route);
            if (!route->handler) QCOMPARE(shownText, u"Endpoint not found."_s);
        }
        QVERIFY(keepScreenshot(browser.screenshot(tab), u"portal-phone-toast"_s));
        // The feed was read again after the return: the pass is back.
        QVERIFY(browser.waitUntil(tab, u"!document.querySelector('#gateRows [data-pass]')"_s));
        QCOMPARE(scalar(m_database->db(), u"SELECT status FROM gate_passes WHERE id = 2"_s).toString(),
                 u"RETURNED"_s);
        assertOnlyThePortalWasAsked(browser);
        // Each press went with an id of its own, by which the school answers a repeat of it once;
        // the digest's two buttons are one button, and the second tap soon after the first's answer
        // is the same press.
        QStringList presses;
        for (const QJsonObject &sent : browser.events(u"Network.requestWillBeSent"_s, tab)) {
            const QJsonObject request = sent.value(u"request"_s).toObject();
            const QString url = request.value(u"url"_s).toString();
            if (request.value(u"method"_s).toString() != u"POST"_s || url.endsWith(u"/api/login"_s)) continue;
            const QJsonObject headers = request.value(u"headers"_s).toObject();
            QString press;
            for (auto header = headers.constBegin(); header != headers.constEnd(); ++header)
                if (header.key().compare(u"X-Request-Id"_s, Qt::CaseInsensitive) == 0)
                    press = header.value().toString();
            QVERIFY2(press.size() >= 16, qPrintable(url));
            QVERIFY2(!presses.contains(press) || url.endsWith(u"/api/send-digest"_s), qPrintable(url));
            presses << press;
        }
        QCOMPARE(presses.size(), actions.size());
        QCOMPARE(QSet<QString>(presses.cbegin(), presses.cend()).size(), actions.size() - 1);
        QCOMPARE(presses.at(1), presses.at(0));
    }

    // Every tab, signed in, at a phone's width and a laptop's: one pane at a time, nothing
    // wider than the phone, every text readable against its background. One row each, so that a
    // slow machine meets each row's own time limit and a failure names its tab.
    void everyTabAtPhoneAndLaptopWidths_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("pane");
        for (const auto &[width, size] : {std::pair{"phone", kPhone}, std::pair{"laptop", kLaptop}})
            for (const char *pane : {"overview", "faculty", "fees", "gate", "ops"})
                QTest::addRow("%s-%s", width, pane) << size << QString::fromLatin1(pane);
    }

    void everyTabAtPhoneAndLaptopWidths() {
        QFETCH(QSize, size);
        QFETCH(QString, pane);
        if (browserMissing()) QSKIP(kNoBrowser);
        HeadlessBrowser &browser = freshBrowser();
        const QString tab =
            signedInTab(browser, size, QString(), QString(), m_server->pairingToken().value());
        QVERIFY(!tab.isEmpty());
        // The bars grow to their figures; the pictures show where they end.
        QVERIFY(barsHaveGrown(browser, tab));
        showPane(browser, tab, pane.toLatin1().constData());
        QCOMPARE(browser.text(tab, u"[...document.querySelectorAll('.pane')].filter(p => "
                                   u"getComputedStyle(p).display !== 'none').map(p => p.id).join()"_s),
                 u"pane-"_s + pane);
        QCOMPARE(browser.text(tab, u"document.querySelector('.pill.active').getAttribute('data-pane')"_s),
                 pane);
        QVERIFY(
            browser.evaluate(tab, u"document.documentElement.scrollWidth <= window.innerWidth"_s).toBool());
        const QJsonArray low = browser.evaluate(tab, kLowContrastTexts).toArray();
        QVERIFY2(low.isEmpty(), QJsonDocument(low).toJson(QJsonDocument::Compact).constData());
        const QImage image = browser.screenshot(tab);
        QCOMPARE(image.width(), size.width());
        QVERIFY(keepScreenshot(image, u"portal-%1"_s.arg(QString::fromLatin1(QTest::currentDataTag()))));
    }

    // A poll the school's computer holds: after a few seconds the badge and the line under the
    // title say the computer is busy and the figures are the last ones read; once the answer
    // comes the page is live again with the new figures.
    void overduePollSaysTheComputerIsBusy() {
        if (browserMissing()) QSKIP(kNoBrowser);
        HeadlessBrowser &browser = freshBrowser();
        const QString tab = signedInTab(browser, kPhone, u"amina"_s, kPrincipalPassword, QString());
        QVERIFY(!tab.isEmpty());
        QVERIFY(browser.waitUntil(tab, textOf("syncLine") + u" === '10:15 AM, 04 Mar 2026'"_s));
        // The badge at the header's right, its words and whether it shows the wait.
        const QString badge = u"document.querySelector('header .live')"_s;
        const QString live = badge + u".textContent.trim() === 'LIVE SYNC' && !"_s + badge +
                             u".classList.contains('waiting')"_s;
        QVERIFY(browser.evaluate(tab, live).toBool());
        holdRequests(browser, tab,
                     badge + u".textContent.trim() === 'WAITING' && "_s + badge +
                         u".classList.contains('waiting') && "_s + textOf("syncLine") + u" === "_s +
                         js(kBusyFeed),
                     attachStatusRoute);
        // Held on the window, where the browser is driven: as a desk too busy to answer.
        QVERIFY(setLanRouteHandler("/api/status", nullptr, heldUntilTheWaitShows));
        QVERIFY(keepLanRouteOnWindow("/api/status", nullptr));
        const auto restore = qScopeGuard([] {
            attachStatusRoute();
            keepLanRouteOnWindow("/api/status", nullptr, false);
        });

        punch(4);
        QVERIFY(browser.evaluate(tab, byId("refreshBtn") + u".click(); true"_s).toBool());
        QVERIFY2(QTest::qWaitFor([] { return g_heldAnswers > 0; }, 60000), "the held poll was never made");
        QVERIFY2(g_heldSaw, "while its poll waited the page still showed the last figures as live");
        QVERIFY2(browser.waitUntil(tab, live + u" && "_s + textOf("kpiStaff") + u" === '4 / 8'"_s),
                 "the page did not come back live with the answer");
        QCOMPARE(browser.text(tab, textOf("syncLine")), u"10:15 AM, 04 Mar 2026"_s);
    }

    // A tap the school's computer holds: after a few seconds the page says the request waits;
    // the answer, a refusal, then stays on screen until it is tapped away, and a second refusal
    // shows beside it instead of hiding it. An answer that is no refusal goes by itself.
    void overdueTapWaitsAndRefusalsStayUntilRead() {
        if (browserMissing()) QSKIP(kNoBrowser);
        HeadlessBrowser &browser = freshBrowser();
        const QString tab = signedInTab(browser, kPhone, u"amina"_s, kPrincipalPassword, QString());
        QVERIFY(!tab.isEmpty());
        const QString toasts = u"[...document.querySelectorAll('#toast .toast')].map(t => t.textContent)"_s;
        holdRequests(browser, tab, kNewestToastText + u" === "_s + js(kBusyTap), nullptr);
        // Held on the window, where the browser is driven: as a desk too busy to answer.
        for (const char *route : {"/api/generate-duties", "/api/sync-zkteco"})
            QVERIFY(setLanRouteHandler(route, "POST", heldUntilTheWaitShows));
        QVERIFY(keepLanRouteOnWindow("/api/generate-duties", "POST"));
        const auto restore = qScopeGuard([] {
            installSchoolDayRoutes();
            attachFinanceRoutes();
            keepLanRouteOnWindow("/api/generate-duties", "POST", false);
        });

        showPane(browser, tab, "ops");
        QVERIFY(browser.evaluate(tab, u"document.querySelector('[data-action=duties]').click(); true"_s)
                    .toBool());
        QVERIFY2(QTest::qWaitFor([] { return g_heldAnswers > 0; }, 60000), "the held tap was never sent");
        QVERIFY2(g_heldSaw, "a tap the computer held showed nothing while it waited");
        QVERIFY(browser.waitUntil(tab, toasts + u".join('|') === "_s + js(kBusyRefusal)));

        g_holdUntilShown = false;
        QVERIFY(browser.evaluate(tab, u"document.querySelector('[data-action=zkteco]').click(); true"_s)
                    .toBool());
        const QString both = js(kBusyRefusal + u'|' + kBusyRefusal);
        QVERIFY2(browser.waitUntil(tab, toasts + u".join('|') === "_s + both),
                 qPrintable(u"a refusal was hidden by the next: "_s +
                            browser.text(tab, toasts + u".join('|')"_s)));
        QVERIFY(keepScreenshot(browser.screenshot(tab), u"portal-phone-refusals"_s));

        // A note comes and goes by itself; the refusals stay until read.
        QVERIFY(browser.evaluate(tab, byId("learnerSelect") + u".value = 'ADM-002'"_s).isString());
        QVERIFY(browser.evaluate(tab, u"document.querySelector('[data-action=present]').click(); true"_s)
                    .toBool());
        QVERIFY(browser.waitUntil(tab, toasts + u".length === 3"_s));
        QVERIFY2(browser.waitUntil(tab, toasts + u".length === 2"_s, 30000), "the note stayed");
        QCOMPARE(browser.text(tab, toasts + u".join('|')"_s), kBusyRefusal + u'|' + kBusyRefusal);
        QVERIFY(browser.evaluate(tab, u"document.querySelector('#toast .toast.refusal').click(); true"_s)
                    .toBool());
        QVERIFY(browser.waitUntil(tab, toasts + u".length === 1"_s));
    }

    // A record text of 120 characters without a blank, in every place the feed shows one:
    // on a phone each wraps inside its card and the page never grows wider than the screen.
    void longWordsWrapInTheirCards() {
        if (browserMissing()) QSKIP(kNoBrowser);
        seedSchool();
        const QString word = QString(120, u'W');
        const QSqlDatabase db = m_database->db();
        for (
            const QString &statement :
            {u"UPDATE students SET full_name = :w, stream = :w WHERE admission_no = 'ADM-002'"_s,
             u"UPDATE gate_passes SET reason = :w, student_name = :w, pass_type = :w, stream = :w WHERE id = 1"_s,
             u"UPDATE staff SET full_name = :w, assigned_class = :w, role_department = :w, staff_no = :w "
             "WHERE id = 3"_s,
             u"UPDATE school_settings SET value = :w WHERE key = 'campus_name'"_s,
             u"UPDATE assessments SET subject = :w WHERE subject = 'English'"_s,
             u"UPDATE teacher_duties SET duty_area = :w"_s, u"UPDATE hardware_devices SET name = :w"_s}) {
            QSqlQuery update(db);
            update.prepare(statement);
            update.bindValue(u":w"_s, word);
            QVERIFY2(update.exec(), qPrintable(update.lastError().text()));
        }
        HeadlessBrowser &browser = freshBrowser();
        const QString tab = openPortal(browser, kPhone);
        QVERIFY(!tab.isEmpty());
        typeSignIn(browser, tab, QString(), QString(), m_server->pairingToken().value());
        QVERIFY(browser.waitUntil(tab, textOf("kpiStaff") + u" === '3 / 8'"_s));
        QVERIFY(barsHaveGrown(browser, tab));
        for (const char *pane : {"overview", "faculty", "fees", "gate", "ops"}) {
            showPane(browser, tab, pane);
            QVERIFY2(
                browser.evaluate(tab, u"document.body.textContent.includes(%1)"_s.arg(js(word))).toBool(),
                pane);
            // What sticks out past the screen's edge, outside the strips that scroll sideways.
            const QString wider =
                browser.text(tab, uR"JS([...document.querySelectorAll('body *')].filter(e => {
                       const r = e.getBoundingClientRect();
                       if (r.width === 0 || r.right <= innerWidth + 0.5) return false;
                       for (let a = e.parentElement; a; a = a.parentElement)
                         if (getComputedStyle(a).overflowX !== 'visible') return false;
                       return true;
                     }).map(e => e.tagName.toLowerCase() + '.' + e.className).join(' '))JS"_s);
            QVERIFY2(wider.isEmpty(), qPrintable(QLatin1String(pane) + u": "_s + wider));
            QCOMPARE(browser.evaluate(tab, u"document.documentElement.scrollWidth"_s).toInt(),
                     kPhone.width());
            const QImage image = browser.screenshot(tab);
            QCOMPARE(image.width(), kPhone.width());
            QVERIFY(keepScreenshot(image, u"portal-phone-long-word-"_s + QLatin1String(pane)));
        }

        // The toast that tells of the learner's punch names them: the name wraps inside it.
        QVERIFY(browser.evaluate(tab, byId("learnerSelect") + u".value = 'ADM-002'"_s).isString());
        const QString told = runAction(browser, tab, "ops", u"[data-action=present]"_s,
                                       "/api/attendance-punch?code=ADM-002&mode=FINGERPRINT", QString());
        QVERIFY2(told.startsWith(word), qPrintable(told));
        const QJsonObject toast =
            browser
                .evaluate(tab, u"(() => { const t = %1, r = t.getBoundingClientRect(); return {left: r.left, "
                               u"right: r.right, scroll: t.scrollWidth, client: t.clientWidth}; })()"_s.arg(
                                   kNewestToast))
                .toObject();
        QVERIFY2(toast.value(u"left"_s).toDouble() >= 0 &&
                     toast.value(u"right"_s).toDouble() <= kPhone.width() &&
                     toast.value(u"scroll"_s).toInt() <= toast.value(u"client"_s).toInt(),
                 QJsonDocument(toast).toJson(QJsonDocument::Compact).constData());
        QVERIFY(keepScreenshot(browser.screenshot(tab), u"portal-phone-long-word-toast"_s));
    }

private:
    // The requests of the routes given heldUntilTheWaitShows from now on are held until the tab
    // shows waitShown, then answered by the route's work that answer attaches again (null: refused
    // as busy).
    static void holdRequests(HeadlessBrowser &browser, const QString &tab, const QString &waitShown,
                             void (*answer)()) {
        g_browser = &browser;
        g_tab = tab;
        g_waitShown = waitShown;
        g_shotName = u"portal-phone-waiting-"_s + QString::fromLatin1(QTest::currentTestFunction());
        g_answer = answer;
        g_holdUntilShown = true;
        g_heldSaw = false;
        g_heldAnswers = 0;
    }

    QString openPortal(HeadlessBrowser &browser, const QSize &viewport) {
        if (!browser.started()) return {};
        return browser.openTab(m_origin + u'/', viewport);
    }

    // The school seeded, a tab of the portal signed in and its first feed shown; the tab's
    // session, empty on failure.
    QString signedInTab(HeadlessBrowser &browser, const QSize &viewport, const QString &username,
                        const QString &password, const QString &accessCode) {
        seedSchool();
        if (QTest::currentTestFailed()) return {};
        const QString tab = openPortal(browser, viewport);
        if (tab.isEmpty()) return {};
        typeSignIn(browser, tab, username, password, accessCode);
        return browser.waitUntil(tab, textOf("kpiStaff") + u" === '3 / 8'"_s) ? tab : QString();
    }

    // Waits until no bar is still growing to its figure (the status dot pulses for ever and is
    // left out), however slowly a loaded machine draws.
    static bool barsHaveGrown(HeadlessBrowser &browser, const QString &tab) {
        return browser.waitUntil(
            tab,
            u"document.getAnimations().every(a => a.playState !== 'running' || "
            u"(a.effect && a.effect.target && a.effect.target.classList.contains('live-dot')))"_s,
            60000);
    }

    void showPane(HeadlessBrowser &browser, const QString &tab, const char *pane) {
        browser.evaluate(
            tab, u"document.querySelector('.pill[data-pane=%1]').click(); true"_s.arg(QLatin1String(pane)));
    }

    // Taps the button and waits for the toast; the toast's text, which must be the message
    // of the route's reply (or the fallback when it has none). A text starting with "<"
    // names what went wrong.
    QString runAction(HeadlessBrowser &browser, const QString &tab, const char *pane, const QString &button,
                      const char *route, const QString &fallback) {
        showPane(browser, tab, pane);
        const QString url = m_origin + QLatin1String(route);
        const qsizetype before = browser.events(u"Network.loadingFinished"_s, tab).size();
        browser.evaluate(tab, u"document.getElementById('toast').textContent = ''; "
                              u"document.querySelector(%1).click(); true"_s.arg(js(button)));
        QString requestId;
        const bool answered = QTest::qWaitFor(
            [&] {
                const QList<QJsonObject> finished = browser.events(u"Network.loadingFinished"_s, tab);
                for (qsizetype i = before; i < finished.size() && requestId.isEmpty(); ++i)
                    for (const QJsonObject &sent : browser.events(u"Network.requestWillBeSent"_s, tab))
                        if (sent.value(u"requestId"_s) == finished.at(i).value(u"requestId"_s) &&
                            sent.value(u"request"_s).toObject().value(u"url"_s).toString() == url)
                            requestId = sent.value(u"requestId"_s).toString();
                return !requestId.isEmpty();
            },
            30000);
        if (!answered) return u"<no request to "_s + url;
        const QJsonObject body =
            browser.call(u"Network.getResponseBody"_s, {{u"requestId"_s, requestId}}, tab);
        const QString message = QJsonDocument::fromJson(body.value(u"body"_s).toString().toUtf8())
                                    .object()
                                    .value(u"message"_s)
                                    .toString();
        const QString expected = message.isEmpty() ? fallback : message;
        if (!browser.waitUntil(tab, kNewestToastText + u" === "_s + js(expected)))
            return u"<toast shows \""_s + browser.text(tab, kNewestToastText) + u"\", the reply says \""_s +
                   expected;
        return expected;
    }

    // The page fetched nothing but its own server's addresses.
    void assertOnlyThePortalWasAsked(const HeadlessBrowser &browser) {
        const QList<QJsonObject> requests = browser.events(u"Network.requestWillBeSent"_s);
        QVERIFY(!requests.isEmpty());
        for (const QJsonObject &request : requests) {
            const QString url = request.value(u"request"_s).toObject().value(u"url"_s).toString();
            QVERIFY2(url.startsWith(m_origin + u'/'), qPrintable(url));
        }
    }

    void punch(int staffId) {
        QSqlQuery insert(m_database->db());
        insert.prepare(
            u"INSERT INTO biometric_punch_logs (device_name, device_endpoint, device_user_id, verify_mode, "
            "punch_timestamp, mapped_person_type, mapped_person_id, mapped_code, mapped_name, "
            "match_strategy, attendance_action) VALUES ('Staff Room', '10.0.0.20:4370', ?, "
            "'FINGERPRINT', '2026-03-04T07:1' || ? || ':00', 'STAFF', ?, '', '', "
            "'EXACT_ENROLLMENT', 'STAFF_CLOCK_IN')"_s);
        insert.addBindValue(900 + staffId);
        insert.addBindValue(staffId);
        insert.addBindValue(staffId);
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    }

    // Eight staff of whom three have clocked in, three learners on the register, a pass out
    // and one back, three subjects scored at the tone boundaries, fees 30,000 of 40,000.
    void seedSchool() {
        const QSqlDatabase db = m_database->db();
        DatabaseManager *dm = DatabaseManager::instance();
        dm->setSetting(u"school_name"_s, kSchool);
        dm->setSetting(u"campus_name"_s, kCampus);
        QCOMPARE(addPortalAccount(db, u"amina"_s, u"Principal"_s, kPrincipalPassword), QString());
        QCOMPARE(addPortalAccount(db, u"tom"_s, u"Teacher"_s, kTeacherPassword), QString());
        QSqlQuery insertStaff(db);
        insertStaff.prepare(
            u"INSERT INTO staff (id, staff_no, full_name, tsc_number, role_department, phone, email, "
            "qualification, assigned_class) VALUES (?, ?, ?, '', 'Sciences', '', '', 'B.Ed', ?)"_s);
        for (int id = 1; id <= 8; ++id) {
            insertStaff.addBindValue(id);
            insertStaff.addBindValue(u"T-00%1"_s.arg(id));
            insertStaff.addBindValue(id == 2 ? kTeacher : u"Teacher %1"_s.arg(id));
            insertStaff.addBindValue(id == 1 ? u"Grade 7 East"_s : u""_s);
            QVERIFY2(insertStaff.exec(), qPrintable(insertStaff.lastError().text()));
        }
        for (int id = 1; id <= 3; ++id)
            punch(id);
        QVERIFY(addPortalLearner(db, u"ADM-001"_s, u"Grade 7"_s, u"East"_s, u"0711000001"_s) > 0);
        QVERIFY(addPortalLearner(db, u"ADM-002"_s, u"Grade 7"_s, u"East"_s, u"0711000002"_s) > 0);
        QVERIFY(addPortalLearner(db, u"ADM-003"_s, u"Grade 8"_s, QString(), u"0711000003"_s) > 0);
        QSqlQuery rename(db);
        rename.prepare(u"UPDATE students SET full_name = ? WHERE admission_no = 'ADM-001'"_s);
        rename.addBindValue(kLearner);
        QVERIFY2(rename.exec(), qPrintable(rename.lastError().text()));

        QSqlQuery pass(db);
        pass.prepare(
            u"INSERT INTO gate_passes (id, student_id, admission_no, student_name, grade_level, stream, "
            "pass_type, reason, authorized_by, departure_time, expected_return_time, status, created_at) "
            "SELECT ?, id, admission_no, full_name, grade_level, stream, 'Medical', ?, 'Deputy', ?, ?, ?, '' "
            "FROM students WHERE admission_no = ?"_s);
        for (const QVariantList &row : {QVariantList{1, u"Clinic visit"_s, u"2026-03-03 09:00"_s,
                                                     u"2026-03-03 12:00"_s, u"RETURNED"_s, u"ADM-002"_s},
                                        QVariantList{2, kReason, u"2026-03-04 08:00"_s, u"2026-03-06 17:00"_s,
                                                     u"ACTIVE"_s, u"ADM-001"_s}}) {
            for (const QVariant &value : row)
                pass.addBindValue(value);
            QVERIFY2(pass.exec(), qPrintable(pass.lastError().text()));
        }

        const QStringList statements = {
            u"INSERT INTO teacher_duties (teacher_id, week_label, duty_area, duty_days, occurrence_report, "
            u"status) "
            "VALUES (2, 'Week 9', 'Main Gate', 'Mon-Fri', '', 'Active')"_s,
            u"DELETE FROM hardware_devices"_s,
            u"INSERT INTO attendance (student_id, att_date, status, remarks) SELECT id, '2026-03-04', "
            u"'Present', '' "
            "FROM students"_s,
            u"INSERT INTO assessments (student_id, curriculum_id, subject, term, academic_year, exam_type, "
            u"score, "
            "rubric_level, points, competency_summary, teacher_remarks, assessed_at) SELECT id, "
            "'kenyan_cbc', "
            "subject, 'Term 1', '2026', 'End Term', score, 'ME1', 5, '', '', '2026-03-01' FROM students, "
            "(SELECT 'Mathematics' AS subject, 80 AS score UNION ALL SELECT 'English', 60 UNION ALL "
            "SELECT 'Kiswahili', 59.9) WHERE admission_no = 'ADM-002'"_s,
            u"INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, payment_method, "
            "reference_code, amount, term, academic_year, tx_date, recorded_by) SELECT 'INV-1', id, "
            "'INVOICE', "
            "'Tuition', 'System Billing', '', 40000, 'Term 1', '2026', '2026-01-10', 'Bursar' FROM students "
            "WHERE admission_no = 'ADM-002' UNION ALL SELECT 'RCT-1', id, 'PAYMENT', 'Tuition', 'Cash', '', "
            "30000, 'Term 1', '2026', '2026-02-10', 'Bursar' FROM students WHERE admission_no = 'ADM-002'"_s,
        };
        for (const QString &statement : statements) {
            QSqlQuery query(db);
            QVERIFY2(query.exec(statement), qPrintable(query.lastError().text() + u' ' + statement.left(60)));
        }
        QSqlQuery device(db);
        device.prepare(
            u"INSERT INTO hardware_devices (device_uid, name, category, transport, endpoint, is_default, "
            "status, last_seen) VALUES ('net-1', ?, 'BIOMETRIC', 'TCP', '127.0.0.1:4370', 1, "
            "'Offline', '')"_s);
        device.addBindValue(kDevice);
        QVERIFY2(device.exec(), qPrintable(device.lastError().text()));
    }
};

QTEST_MAIN(PortalPageTest)
#include "tst_portal_page.moc"
