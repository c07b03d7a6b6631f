// The portal's page in a headless browser: a tap is one press (its button is off while it runs,
// a tap again soon after its answer or after a lost answer is the same press, and so is one sent
// again after the sign-in a restart of the school's computer asks for), and the next user on a
// shared tab sees nothing of the last one's.

#include "PortalPageScene.h"
#include "core/database/DatabaseManager.h"
#include "devices/FakeTerminal.h"
#include "services/messaging/CommunicationGatewayManager.h"
#include "services/portal/LanRoutes.h"
#include "services/portal/SchoolDayRoutes.h"
#include "support/PortalFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

const QDateTime kNow(QDate(2026, 3, 4), QTime(10, 15));
const QString kPrincipalPassword = u"Amina#2026"_s;
const QString kTeacherPassword = u"Tom#2026"_s;

const QString kLearnerOptions =
    u"[...document.getElementById('learnerSelect').options].map(o => o.value).join()"_s;

const QString kPresentButton = u"document.querySelector('[data-action=present]')"_s;

// Makes the page's fetch lose the answer of its first POST: the school got it and answered.
const QString kFirstAnswerLost = uR"JS((() => {
  const real = window.fetch;
  let lost = false;
  window.fetch = function (url, init) {
    const sent = real.apply(this, arguments);
    if (lost || !init || init.method !== 'POST') return sent;
    lost = true;
    return sent.then(() => { throw new TypeError('the answer was lost'); });
  };
  return true;
})())JS"_s;

// The punch route, held until the page shows what g_heldUntil asks, then run.
HeadlessBrowser *g_browser = nullptr;
QString g_tab;
QString g_heldUntil;
bool g_heldSaw = false;
int g_held = 0;

void heldPunch(LanExchange &exchange) {
    ++g_held;
    g_heldSaw = g_browser->waitUntil(g_tab, g_heldUntil, 30000);
    installSchoolDayRoutes();
    findLanRoute(exchange.request.path, exchange.request.method)->handler(exchange);
}

} // namespace

class PortalPagePressesTest : public QObject, PortalPageScene {
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(listen(), QString()); }

    void init() {
        QCOMPARE(open(kNow), QString());
        const QSqlDatabase db = m_database->db();
        // The teacher of one class first: his staff row names the username his account takes.
        QCOMPARE(addPortalTeacher(u"T-001"_s, u"Tom Teacher"_s, u"tom"_s, u"Grade 7 (East)"_s), QString());
        QCOMPARE(addPortalAccount(db, u"amina"_s, u"Principal"_s, kPrincipalPassword), QString());
        QCOMPARE(addPortalAccount(db, u"tom"_s, u"Teacher"_s, kTeacherPassword), QString());
        // The account his staff row made takes the password he signs in with.
        QSqlQuery password(db);
        password.prepare(
            u"UPDATE users SET password_hash = ?, must_choose_password = 0 WHERE username = 'tom'"_s);
        password.addBindValue(formatPasswordHash(kTeacherPassword, QByteArray(), kPbkdf2MinIterations));
        QVERIFY(password.exec());
        QVERIFY(addPortalLearner(db, u"ADM-001"_s, u"Grade 7"_s, u"East"_s, u"0711000001"_s) > 0);
        QVERIFY(addPortalLearner(db, u"ADM-002"_s, u"Grade 7"_s, u"East"_s, u"0711000002"_s) > 0);
        QVERIFY(addPortalLearner(db, u"ADM-003"_s, u"Grade 8"_s, u"West"_s, u"0711000003"_s) > 0);
    }

    void cleanup() {
        installSchoolDayRoutes();
        keepLanRouteOnWindow("/api/attendance-punch", "POST", false);
        close();
    }

    // Two taps on one button before its answer is one press: one request, one punch; the
    // button is off while it runs and on again once it is answered.
    void doubleTapIsOnePress_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("mode");
        QTest::newRow("Mark Present") << u"present"_s << u"FINGERPRINT"_s;
        QTest::newRow("Scan QR Code") << u"scan"_s << u"QR_BARCODE"_s;
    }

    void doubleTapIsOnePress() {
        QFETCH(QString, action);
        QFETCH(QString, mode);
        if (browserMissing()) QSKIP(kNoBrowser);
        HeadlessBrowser &browser = freshBrowser();
        const QString tab = signedInTab(browser, u"amina"_s, kPrincipalPassword);
        QVERIFY(!tab.isEmpty());
        const QString button = u"document.querySelector('[data-action=%1]')"_s.arg(action);
        g_browser = &browser;
        g_tab = tab;
        g_heldUntil = button + u".disabled"_s;
        g_heldSaw = false;
        g_held = 0;
        QVERIFY(setLanRouteHandler("/api/attendance-punch", "POST", heldPunch));
        // Held on the window, where the browser is driven.
        QVERIFY(keepLanRouteOnWindow("/api/attendance-punch", "POST"));
        QVERIFY(browser.evaluate(tab, byId("learnerSelect") + u".value = 'ADM-002'"_s).isString());
        QVERIFY(browser.evaluate(tab, u"%1.click(); %1.click(); true"_s.arg(button)).toBool());
        QVERIFY2(QTest::qWaitFor([] { return g_held > 0; }, 30000), "no press was sent");
        QVERIFY2(g_heldSaw, "the button stayed on while its press ran");
        // On again once the answer is shown.
        QVERIFY(browser.waitUntil(tab,
                                  u"!%1.disabled && %2.includes('ADM-002')"_s.arg(button, kNewestToastText)));
        QCOMPARE(g_held, 1);
        QCOMPARE(postsTo(browser, tab, u"/api/attendance-punch?code=ADM-002&mode="_s + mode).size(), 1);
        QCOMPARE(scalar(m_database->db(), u"SELECT COUNT(*) FROM biometric_punch_logs"_s).toInt(), 1);
    }

    // Two taps as a finger makes them, 30 ms or 150 ms apart and the second after the first's
    // answer (a school's network answers before the finger is back), on every writing button of
    // the page: one request id, one press stored.
    void tapsAfterTheAnswerAreOnePress_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("stored"); // a count of what one press stores, and a second more
        QTest::addColumn<int>("once");
        QTest::addColumn<bool>("resent"); // whether the second tap reaches the school at all
        QTest::addColumn<int>("gap");     // ms from the first tap to the second
        const QString entries = u"SELECT COUNT(*) FROM audit_logs WHERE action = '%1'"_s;
        for (const int gap : {30, 150}) {
            const auto row = [gap](const char *name, const QString &button, const QString &path,
                                   const QString &stored, int once, bool resent = true) {
                QTest::addRow("%s, %d ms", name, gap) << button << path << stored << once << resent << gap;
            };
            row("overview's digest", u"#pane-overview [data-action=digest]"_s, u"/api/send-digest"_s,
                u"SELECT COUNT(*) FROM parent_notices"_s, 2);
            row("ops digest", u"#pane-ops [data-action=digest]"_s, u"/api/send-digest"_s,
                entries.arg(u"EXECUTIVE_DIGEST_QUEUED"_s), 1);
            row("timetable", u"[data-action=timetable]"_s, u"/api/generate-timetable"_s,
                entries.arg(u"SMART_TIMETABLE"_s), 1);
            row("duties", u"[data-action=duties]"_s, u"/api/generate-duties"_s,
                entries.arg(u"DUTY_ROSTER_GEN"_s), 1);
            // A second sync asks the terminal again: its sessions are counted by the terminal.
            row("terminal sync", u"[data-action=zkteco]"_s, u"/api/sync-zkteco"_s, QString(), 1);
            row("Mark Present", u"[data-action=present]"_s,
                u"/api/attendance-punch?code=ADM-002&mode=FINGERPRINT"_s,
                u"SELECT COUNT(*) FROM biometric_punch_logs"_s, 1);
            row("Scan QR Code", u"[data-action=scan]"_s,
                u"/api/attendance-punch?code=ADM-002&mode=QR_BARCODE"_s,
                u"SELECT COUNT(*) FROM biometric_punch_logs"_s, 1);
            // The answer reads the feed again, and the pass's button may be gone before the second tap.
            row("Mark Return", u"[data-pass='1']"_s, u"/api/mark-gate-return?pass_id=1"_s,
                u"SELECT COUNT(*) FROM gate_passes WHERE status = 'RETURNED'"_s, 1, false);
        }
    }

    void tapsAfterTheAnswerAreOnePress() {
        QFETCH(QString, button);
        QFETCH(QString, path);
        QFETCH(QString, stored);
        QFETCH(int, once);
        QFETCH(bool, resent);
        QFETCH(int, gap);
        if (browserMissing()) QSKIP(kNoBrowser);
        // What the presses act on: no messaging gateway (the digest is queued), a terminal with one
        // punch, a pass out.
        const QSqlDatabase db = m_database->db();
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_phone"_s, u"0712345678"_s));
        CommunicationGatewayManager::instance()->loadConfig();
        FakeTerminal terminal([](const TerminalRequest &r) -> QList<QByteArray> {
            if (r.command == 13) return {reply(2000, 7, r, "ADM-001|FINGERPRINT|2026-03-04T07:10:00")};
            return {reply(2000, 7, r)};
        });
        QVERIFY(DatabaseManager::instance()->setSetting(u"biometric_terminal_host"_s, u"127.0.0.1"_s));
        QVERIFY(DatabaseManager::instance()->setSetting(u"biometric_terminal_port"_s,
                                                        QString::number(terminal.port())));
        QVERIFY(exec(db,
                     u"INSERT INTO gate_passes (id, student_id, admission_no, student_name, grade_level, "
                     "stream, pass_type, reason, authorized_by, departure_time, expected_return_time, "
                     "status, created_at) SELECT 1, id, admission_no, full_name, grade_level, stream, "
                     "'Medical', 'Clinic', 'Deputy', '2026-03-04 08:00', '2026-03-04 12:00', 'ACTIVE', '' "
                     "FROM students WHERE admission_no = 'ADM-002'"_s));
        HeadlessBrowser &browser = freshBrowser();
        const QString tab = signedInTab(browser, u"amina"_s, kPrincipalPassword);
        QVERIFY(!tab.isEmpty());
        QVERIFY(browser.waitUntil(tab, u"!!document.querySelector(\"[data-pass='1']\")"_s));
        QVERIFY(browser.evaluate(tab, byId("learnerSelect") + u".value = 'ADM-002'"_s).isString());
        // Counts what the page posts and what it is answered, to know when both answers are in.
        QVERIFY(browser
                    .evaluate(tab, uR"JS((() => {
  const real = window.fetch;
  window.sent = 0;
  window.answers = 0;
  window.fetch = function (url, init) {
    const answer = real.apply(this, arguments);
    if (!init || init.method !== 'POST') return answer;
    ++window.sent;
    answer.then(() => ++window.answers, () => ++window.answers);
    return answer;
  };
  return true;
})())JS"_s)
                    .toBool());
        // The second tap comes a gap after the first, and never before the first's answer is shown.
        const QJsonValue apart = browser.evaluate(tab, uR"JS((async (button, gap) => {
  const pause = ms => new Promise(done => setTimeout(done, ms));
  const first = performance.now();
  button.click();
  while (window.answers < 1 || button.disabled) await pause(1);
  while (performance.now() - first < gap) await pause(1);
  button.click();
  return performance.now() - first;
})(document.querySelector(%1), %2))JS"_s.arg(js(button))
                                                           .arg(gap));
        QVERIFY2(apart.toDouble() >= gap, qPrintable(QString::number(apart.toDouble())));
        QVERIFY(browser.waitUntil(tab, u"window.answers === window.sent"_s));
        const QStringList ids = postsTo(browser, tab, path);
        QVERIFY2(resent ? ids.size() == 2 : !ids.isEmpty() && ids.size() <= 2, qPrintable(ids.join(u", "_s)));
        QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), 1);
        if (stored.isEmpty()) {
            const QList<TerminalRequest> asked = terminal.requests();
            QCOMPARE(std::count_if(asked.cbegin(), asked.cend(),
                                   [](const TerminalRequest &r) { return r.command == 1000; }),
                     once);
        } else
            QCOMPARE(scalar(db, stored).toInt(), once);
    }

    // The answer of a press lost on its way back: a tap again sends the same press, which the
    // school answers once; a tap a while after an answer is a new press.
    void tapAfterALostAnswerIsTheSamePress() {
        if (browserMissing()) QSKIP(kNoBrowser);
        HeadlessBrowser &browser = freshBrowser();
        const QString tab = tabWhosePunchLostItsAnswer(browser);
        QVERIFY(!tab.isEmpty());
        const QString button = kPresentButton;
        for (int tap = 2; tap <= 3; ++tap) {
            // The third tap a minute after the second's answer, by the page's clock.
            if (tap == 3)
                QVERIFY(browser
                            .evaluate(tab, u"(() => { const now = Date.now; Date.now = () => now() + 60000; "
                                           u"return true; })()"_s)
                            .toBool());
            QVERIFY(browser
                        .evaluate(tab, u"document.getElementById('toast').textContent = ''; "_s + button +
                                           u".click(); true"_s)
                        .toBool());
            QVERIFY(browser.waitUntil(tab, kNewestToastText + u".includes('ADM-001')"_s));
            QVERIFY(browser.waitUntil(tab, u"!"_s + button + u".disabled"_s));
            // The tap again was the same press: answered as it was, nothing stored again.
            if (tap == 2)
                QCOMPARE(scalar(m_database->db(), u"SELECT COUNT(*) FROM biometric_punch_logs"_s).toInt(), 1);
        }
        const QStringList ids =
            postsTo(browser, tab, u"/api/attendance-punch?code=ADM-001&mode=FINGERPRINT"_s);
        QCOMPARE(ids.size(), 3);
        QCOMPARE(ids.at(1), ids.at(0));
        // Answered a while ago, the press is over: the next tap is a press of its own.
        QVERIFY(ids.at(2) != ids.at(0));
    }

    // A press whose answer was lost as the school's computer restarted: the tap again finds the
    // session over and the sign-in card back; signed in again, the tap after sends the same press,
    // which the school answers as it answered it first, storing nothing more.
    void pressSentAgainAfterTheSignInARestartAsks() {
        if (browserMissing()) QSKIP(kNoBrowser);
        HeadlessBrowser &browser = freshBrowser();
        const QString tab = tabWhosePunchLostItsAnswer(browser);
        QVERIFY(!tab.isEmpty());
        const QString button = kPresentButton;
        // The restart: every session made before it ends.
        m_server->renewSessionKey();
        QVERIFY(browser.evaluate(tab, button + u".click(); true"_s).toBool());
        QVERIFY2(browser.waitUntil(tab, shown("loginCard")), "still signed in");
        typeSignIn(browser, tab, u"amina"_s, kPrincipalPassword);
        QVERIFY(browser.waitUntil(tab, kLearnerOptions + u" !== ''"_s));
        QVERIFY(browser.evaluate(tab, byId("learnerSelect") + u".value = 'ADM-001'"_s).isString());
        QVERIFY(browser.evaluate(tab, button + u".click(); true"_s).toBool());
        QVERIFY(browser.waitUntil(tab, kNewestToastText + u".includes('ADM-001')"_s));
        QCOMPARE(scalar(m_database->db(), u"SELECT COUNT(*) FROM biometric_punch_logs"_s).toInt(), 1);
        const QStringList ids =
            postsTo(browser, tab, u"/api/attendance-punch?code=ADM-001&mode=FINGERPRINT"_s);
        QCOMPARE(ids.size(), 3);
        QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), 1);
    }

    // A teacher of no class: her overview counts nobody, so it shows no rate, and "Mark Present"
    // with no learner listed sends nothing and says why.
    void teacherWithNoLearners() {
        if (browserMissing()) QSKIP(kNoBrowser);
        QCOMPARE(addPortalAccount(m_database->db(), u"ned"_s, u"Teacher"_s, kTeacherPassword), QString());
        HeadlessBrowser &browser = freshBrowser();
        QVERIFY(browser.started());
        const QString tab = browser.openTab(m_origin + u'/', kPhone);
        QVERIFY(!tab.isEmpty());
        typeSignIn(browser, tab, u"ned"_s, kTeacherPassword);
        // The feed read: the roster no longer says it is loading.
        QVERIFY2(browser.waitUntil(tab, textOf("todRoster") + u" !== 'Loading duty roster...'"_s),
                 qPrintable(browser.text(tab, textOf("loginError"))));
        QCOMPARE(browser.text(tab, textOf("kpiStudents")), u"0"_s);
        QCOMPARE(browser.text(tab, textOf("kpiStudentsSub")), u"—"_s);
        QCOMPARE(browser.text(tab, textOf("barAttendanceText")), u"—"_s);
        QCOMPARE(browser.text(tab, kLearnerOptions), QString());
        for (const char *action : {"present", "scan"}) {
            QVERIFY(browser
                        .evaluate(tab, u"document.querySelector('[data-action=%1]').click(); true"_s.arg(
                                           QLatin1String(action)))
                        .toBool());
            QVERIFY(browser.waitUntil(tab, kNewestToastText + u" === 'No learner is chosen to mark.'"_s));
        }
        QVERIFY(browser
                    .evaluate(tab, u"performance.getEntriesByType('resource')"
                                   u".every(r => !r.name.includes('/api/attendance-punch'))"_s)
                    .toBool());
        QCOMPARE(scalar(m_database->db(), u"SELECT COUNT(*) FROM biometric_punch_logs"_s).toInt(), 0);
    }

    // After the principal's session ends, the page keeps nothing read under it, nor the name she
    // typed to sign in, nor the refusals she was shown; the teacher who signs in next on the same
    // tab is offered her own class's learners only.
    void nextUserSeesNothingOfTheLast() {
        if (browserMissing()) QSKIP(kNoBrowser);
        HeadlessBrowser &browser = freshBrowser();
        const QString tab = signedInTab(browser, u"amina"_s, kPrincipalPassword);
        QVERIFY(!tab.isEmpty());
        QCOMPARE(browser.text(tab, kLearnerOptions), u"ADM-001,ADM-002,ADM-003"_s);
        QCOMPARE(browser.text(tab, textOf("kpiStudents")), u"3"_s);

        // A refusal she has not tapped away: no school phone to send the digest to.
        QVERIFY(
            browser.evaluate(tab, u"document.querySelector('#pane-ops [data-action=digest]').click(); true"_s)
                .toBool());
        QVERIFY(browser.waitUntil(tab, u"!!document.querySelector('#toast .toast.refusal')"_s));

        QVERIFY(exec(m_database->db(), u"UPDATE users SET active = 0 WHERE username = 'amina'"_s));
        QVERIFY(browser.evaluate(tab, byId("refreshBtn") + u".click(); true"_s).toBool());
        QVERIFY2(browser.waitUntil(tab, shown("loginCard")), "still signed in");
        QCOMPARE(browser.text(tab, byId("loginUser") + u".value"_s), QString());
        QCOMPARE(browser.text(tab, textOf("toast")), QString());
        QCOMPARE(browser.text(tab, kLearnerOptions), QString());
        QCOMPARE(browser
                     .evaluate(tab, u"['kpiStudents', 'kpiStaff', 'kpiFees', 'feeCollected', 'kpiExeats']"
                                    u".map(id => document.getElementById(id).textContent)"_s)
                     .toArray(),
                 (QJsonArray{u"—"_s, u"—"_s, u"—"_s, u"—"_s, u"—"_s}));
        QCOMPARE(browser.text(tab, textOf("facultyList")), u"Loading faculty deployment..."_s);
        QVERIFY(browser.evaluate(tab, u"!document.querySelector('#gateRows [data-pass]')"_s).toBool());

        typeSignIn(browser, tab, u"tom"_s, kTeacherPassword);
        QVERIFY2(browser.waitUntil(tab, kLearnerOptions + u" !== ''"_s),
                 qPrintable(browser.text(tab, textOf("loginError"))));
        QCOMPARE(browser.text(tab, kLearnerOptions), u"ADM-001,ADM-002"_s);
    }

private:
    // A tab signed in whose Mark Present of ADM-001 reached the school and was answered there,
    // the answer lost on its way back; its session, empty on failure.
    QString tabWhosePunchLostItsAnswer(HeadlessBrowser &browser) {
        const QString tab = signedInTab(browser, u"amina"_s, kPrincipalPassword);
        if (tab.isEmpty() || !browser.evaluate(tab, kFirstAnswerLost).toBool()) return {};
        browser.evaluate(tab, byId("learnerSelect") + u".value = 'ADM-001'"_s);
        browser.evaluate(tab, kPresentButton + u".click(); true"_s);
        if (!browser.waitUntil(tab, kNewestToastText + u" === 'Error: the answer was lost' && !"_s +
                                        kPresentButton + u".disabled"_s) ||
            scalar(m_database->db(), u"SELECT COUNT(*) FROM biometric_punch_logs"_s).toInt() != 1)
            return {};
        return tab;
    }

    // A tab of the portal signed in, its first feed shown; its session, empty on failure.
    QString signedInTab(HeadlessBrowser &browser, const QString &username, const QString &password) {
        if (!browser.started()) return {};
        const QString tab = browser.openTab(m_origin + u'/', kPhone);
        if (tab.isEmpty()) return {};
        typeSignIn(browser, tab, username, password);
        if (!browser.waitUntil(tab, kLearnerOptions + u" !== ''"_s)) return {};
        browser.evaluate(tab, u"document.querySelector('.pill[data-pane=ops]').click(); true"_s);
        return tab;
    }

    // The request ids of the POSTs the tab sent to the address, in order.
    QStringList postsTo(HeadlessBrowser &browser, const QString &tab, const QString &path) const {
        QStringList ids;
        for (const QJsonObject &sent : browser.events(u"Network.requestWillBeSent"_s, tab)) {
            const QJsonObject request = sent.value(u"request"_s).toObject();
            if (request.value(u"method"_s).toString() != u"POST"_s ||
                request.value(u"url"_s).toString() != m_origin + path)
                continue;
            const QJsonObject headers = request.value(u"headers"_s).toObject();
            for (auto header = headers.constBegin(); header != headers.constEnd(); ++header)
                if (header.key().compare(u"X-Request-Id"_s, Qt::CaseInsensitive) == 0)
                    ids << header.value().toString();
        }
        return ids;
    }
};

QTEST_MAIN(PortalPagePressesTest)
#include "tst_portal_page_presses.moc"
