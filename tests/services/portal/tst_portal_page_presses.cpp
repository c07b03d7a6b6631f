// The portal's page in a headless browser: a tap is one press (its button is off while it runs,
// and a tap again after a lost answer is the same press), and the next user on a shared tab sees
// nothing of the last one's.

#include "PortalPageScene.h"
#include "core/database/DatabaseManager.h"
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
        HeadlessBrowser browser;
        const QString tab = signedInTab(browser, u"amina"_s, kPrincipalPassword);
        QVERIFY(!tab.isEmpty());
        const QString button = u"document.querySelector('[data-action=%1]')"_s.arg(action);
        g_browser = &browser;
        g_tab = tab;
        g_heldUntil = button + u".disabled"_s;
        g_heldSaw = false;
        g_held = 0;
        QVERIFY(setLanRouteHandler("/api/attendance-punch", "POST", heldPunch));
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

    // The answer of a press lost on its way back: a tap again sends the same press, which the
    // school answers once; the tap after an answer is a new press.
    void tapAfterALostAnswerIsTheSamePress() {
        if (browserMissing()) QSKIP(kNoBrowser);
        HeadlessBrowser browser;
        const QString tab = signedInTab(browser, u"amina"_s, kPrincipalPassword);
        QVERIFY(!tab.isEmpty());
        // The first POST reaches the school and is answered there; the page never gets the answer.
        QVERIFY(browser
                    .evaluate(tab, uR"JS((() => {
  const real = window.fetch;
  let lost = false;
  window.fetch = function (url, init) {
    const sent = real.apply(this, arguments);
    if (lost || !init || init.method !== 'POST') return sent;
    lost = true;
    return sent.then(() => { throw new TypeError('the answer was lost'); });
  };
  return true;
})())JS"_s)
                    .toBool());
        QVERIFY(browser.evaluate(tab, byId("learnerSelect") + u".value = 'ADM-001'"_s).isString());
        const QString button = u"document.querySelector('[data-action=present]')"_s;
        QVERIFY(browser.evaluate(tab, button + u".click(); true"_s).toBool());
        QVERIFY(browser.waitUntil(tab, kNewestToastText + u" === 'Error: the answer was lost'"_s));
        QVERIFY(browser.waitUntil(tab, u"!"_s + button + u".disabled"_s));
        QCOMPARE(scalar(m_database->db(), u"SELECT COUNT(*) FROM biometric_punch_logs"_s).toInt(), 1);
        for (int tap = 2; tap <= 3; ++tap) {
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
        // Answered, the press is over: the next tap is a press of its own.
        QVERIFY(ids.at(2) != ids.at(0));
    }

    // After the principal's session ends, the page keeps nothing read under it; the teacher who
    // signs in next on the same tab is offered her own class's learners only.
    void nextUserSeesNothingOfTheLast() {
        if (browserMissing()) QSKIP(kNoBrowser);
        HeadlessBrowser browser;
        const QString tab = signedInTab(browser, u"amina"_s, kPrincipalPassword);
        QVERIFY(!tab.isEmpty());
        QCOMPARE(browser.text(tab, kLearnerOptions), u"ADM-001,ADM-002,ADM-003"_s);
        QCOMPARE(browser.text(tab, textOf("kpiStudents")), u"3"_s);

        QVERIFY(exec(m_database->db(), u"UPDATE users SET active = 0 WHERE username = 'amina'"_s));
        QVERIFY(browser.evaluate(tab, byId("refreshBtn") + u".click(); true"_s).toBool());
        QVERIFY2(browser.waitUntil(tab, shown("loginCard")), "still signed in");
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
