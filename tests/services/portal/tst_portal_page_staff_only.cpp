// The portal's page given a parent's session: the page is the staff's, and a family's token
// opens nothing of the school there, only the sentence saying whom it is for.

#include "PortalPageScene.h"
#include "support/PortalFixtures.h"

#include <QTest>

#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

const QDateTime kNow(QDate(2026, 3, 4), QTime(10, 15));

} // namespace

class PortalPageStaffOnlyTest : public QObject, PortalPageScene {
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(listen(), QString()); }
    void init() { QCOMPARE(open(kNow), QString()); }
    void cleanup() { close(); }

    // A parent's token in the tab, as one kept from the family's own page or typed in: the page
    // shows "This page is for staff." and nothing else (no figure, no badge, no button), and
    // keeps no token; reloaded, it offers the staff's sign-in.
    void parentTokenSeesOnlyWhomThePageIsFor() {
        if (browserMissing()) QSKIP(kNoBrowser);
        const int learner =
            addPortalLearner(m_database->db(), u"ADM-001"_s, u"Grade 4"_s, u"East"_s, u"0712345678"_s);
        QVERIFY(learner > 0);
        const QString token = m_server->issueSessionToken(u"ADM-001"_s, u"Parent:%1"_s.arg(learner));
        HeadlessBrowser &browser = freshBrowser();
        QVERIFY(browser.started());
        const QString tab = browser.openTab(m_origin + u'/', kPhone);
        QVERIFY(!tab.isEmpty());
        QVERIFY(
            browser.evaluate(tab, u"sessionStorage.setItem('quellora_lan_token', '%1'); true"_s.arg(token))
                .toBool());
        QVERIFY(browser.reload(tab));
        QVERIFY2(browser.waitUntil(tab, u"document.body.innerText.trim() === 'This page is for staff.'"_s),
                 qPrintable(browser.text(tab, u"document.body.innerText"_s).left(300)));
        QVERIFY(browser.evaluate(tab, kStoredToken).isNull());
        QVERIFY(browser.reload(tab));
        QVERIFY(browser.waitUntil(tab, shown("loginCard")));
    }
};

QTEST_GUILESS_MAIN(PortalPageStaffOnlyTest)
#include "tst_portal_page_staff_only.moc"
