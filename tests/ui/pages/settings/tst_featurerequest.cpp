// The feature request dialog against a feedback service faked on 127.0.0.1 over HTTPS: what
// counts as delivered, that the local copy and the audit entry are kept whatever happens, what
// the request carries, a title of blanks refused, and a dialog closed while it waits.

#include "core/accounts/UserRecord.h"
#include "core/database/DatabaseManager.h"
#include "core/util/LoopbackGuard.h"
#include "services/feedback/FeedbackService.h"
#include "support/DeskSwitch.h"
#include "support/LoopbackHttpPeer.h"
#include "support/TestCertificates.h"
#include "support/TextCases.h"
#include "ui/pages/PageTest.h"
#include "ui/pages/ThemedLook.h"
#include "ui/pages/settings/FeatureRequestDialog.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Both texts are compared whole and quote the title without the blanks that outcomeOfTheService
// types around it, so they also check the trimming.
const QString kOffline =
    u"Your request 'Bus tracking' has been saved on your computer. We could not reach the online "
    "feedback server right now (check your internet connection)."_s;
const QString kDelivered =
    u"Thank you! Your request 'Bus tracking' has been sent directly to the Tavori Code team."_s;

class RequestFixture : public PageFixture {
public:
    RequestFixture() { m_ok = m_scratch.ok(); }
    int auditCount() const {
        return scalar(db(), u"SELECT COUNT(*) FROM audit_logs WHERE action = 'FEATURE_REQUEST_SUBMITTED'"_s)
            .toInt();
    }
    // Reads a single value, so it speaks for the entry only when auditCount() is 1; the caller
    // checks that first.
    QString auditDetails() const {
        return scalar(db(), u"SELECT details FROM audit_logs WHERE action = 'FEATURE_REQUEST_SUBMITTED'"_s)
            .toString();
    }
    // The kept rows, or nothing when the table was never made.
    QStringList keptRows() const {
        // Selecting from a missing table would be an SQL error. Returning an empty list lets a
        // refused request be checked the same way whether or not the table exists.
        if (!db().tables().contains(u"feature_requests"_s)) return {};
        return queryRows(db(), u"SELECT title, category, priority, description, contact_name, contact_email, "
                               "contact_phone, status FROM feature_requests ORDER BY id"_s);
    }
};

// Sets the text exactly as given, blanks included, so any trimming seen later was done by the
// dialog. The fields are found by object name; renaming one in the dialog makes findChild return
// null and the call here crash.
void fill(FeatureRequestDialog &dialog, const QString &title, const QString &description) {
    dialog.findChild<QLineEdit *>(u"requestTitle"_s)->setText(title);
    dialog.findChild<QTextEdit *>(u"requestDescription"_s)->setPlainText(description);
}

QPushButton *submitButton(const FeatureRequestDialog &dialog) {
    return dialog.findChild<QPushButton *>(u"requestSubmit"_s);
}

} // namespace

class TestFeatureRequest : public PageTest<RequestFixture> {
    Q_OBJECT

public:
    TestFeatureRequest() {
        // Set before any test runs, along with trust in the test authority: without that trust,
        // even the ordinary faked service would fail its HTTPS handshake.
        setLoopbackOnly(true);
        m_certificates.trustAuthority();
    }
    ~TestFeatureRequest() override {
        // The origin override and the time limit are kept outside this object and carry over from
        // one test to the next, so they are reset when the tests end.
        clearFeedbackServiceOriginOverride();
        setFeatureRequestTimeLimitMs(0);
    }

private slots:
    void outcomeOfTheService_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("rogue");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("201 created") << 201 << u"answer"_s << false << true;
        QTest::newRow("404") << 404 << u"answer"_s << false << false;
        QTest::newRow("500") << 500 << u"answer"_s << false << false;
        // Status 200 here and in the next row shows that a good status is not enough: the whole
        // reply must arrive, and in time.
        QTest::newRow("connection closed mid-reply") << 200 << u"reset"_s << false << false;
        QTest::newRow("no answer before the deadline") << 200 << u"silent"_s << false << false;
        // The service would answer 201, so only the certificate can make this row fail.
        QTest::newRow("certificate nobody trusts") << 201 << u"answer"_s << true << false;
    }
    void outcomeOfTheService() {
        QFETCH(int, status);
        QFETCH(QString, mode);
        QFETCH(bool, rogue);
        QFETCH(bool, delivered);
        QVERIFY(m_certificates.ok());
        LoopbackHttpPeer::Reply reply;
        reply.status = status;
        // The reason phrase is meaningless and the body says ok for 404 and 500 too, so delivery
        // can only be judged by the status and a complete reply.
        reply.reason = "Whatever";
        reply.body = "{\"ok\":true}";
        reply.resetMidBody = mode == u"reset"_s;
        if (reply.resetMidBody) reply.paddingBytes = 64;
        reply.silent = mode == u"silent"_s;
        const auto service = startService(reply, rogue);
        QVERIFY(service);
        LoopbackHttpPeer &peer = *service;
        // Keeps the row with no answer short: the click below waits until this limit runs out.
        setFeatureRequestTimeLimitMs(1500);
        UserRecord user;
        user.fullName = u"Grace Njeri"_s;
        DatabaseManager::instance()->setCurrentUser(user);
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_email"_s, u"office@hill.example"_s));

        FeatureRequestDialog dialog;
        // Blanks around the title and a newline after the description; the kept row and the sent
        // title below must come out without them.
        fill(dialog, u"  Bus tracking "_s, u"Text parents when the bus leaves.\n"_s);
        // The dialog waits for the service inside this click, so the message, the kept row and the
        // audit entry can be checked as soon as it returns.
        submitButton(dialog)->click();

        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages[0].title, u"Feedback Recorded"_s);
        QCOMPARE(m_fixture->prompts.messages[0].text, delivered ? kDelivered : kOffline);
        // Accepted even when the service failed, because the local copy was kept.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(submitButton(dialog)->text(), u"Submit Feedback"_s);
        // The name comes from the signed-in user and the address from the school_email setting. No
        // phone was given, hence the empty part between the two bars. The status is SUBMITTED
        // whether or not the request was delivered.
        QCOMPARE(
            m_fixture->keptRows(),
            QStringList{u"Bus tracking|Curriculum & Academic Assessments|Normal / Helpful Enhancement|Text "
                        "parents when the bus leaves.|Grace Njeri|office@hill.example||SUBMITTED"_s});
        // One entry for each row of the table, delivered or not; this relies on every row starting
        // with a fresh database.
        QCOMPARE(m_fixture->auditCount(), 1);
        QCOMPARE(m_fixture->auditDetails(),
                 u"Feature requested: 'Bus tracking' (Curriculum & Academic Assessments)"_s);
        if (rogue) {
            // The handshake failed: nothing was sent to a peer that could not prove who it is.
            QVERIFY(peer.requests().isEmpty());
            return;
        }

        // Exactly one request even after an error status or a broken reply: the dialog does not
        // try again by itself.
        QCOMPARE(peer.requests().size(), 1);
        const LoopbackHttpPeer::Request &request = peer.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/api/quellora/request-feature"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QVERIFY(request.header("Authorization").isEmpty());
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        // QJsonObject returns its keys sorted, so the expected list is alphabetical. It is also
        // complete: a field added to the request fails here until it is listed.
        QCOMPARE(body.keys(),
                 (QStringList{u"app_version"_s, u"campus_name"_s, u"category"_s, u"contact_email"_s,
                              u"contact_name"_s, u"contact_phone"_s, u"created_at"_s, u"curriculum"_s,
                              u"description"_s, u"priority"_s, u"school_name"_s, u"title"_s}));
        QCOMPARE(body.value(u"school_name"_s).toString(), QString()); // unset: empty, not "Your School"
        QCOMPARE(body.value(u"campus_name"_s).toString(), u"Main Campus"_s);
        QCOMPARE(body.value(u"title"_s).toString(), u"Bus tracking"_s);
        QCOMPARE(body.value(u"app_version"_s).toString(), u"1.0.0"_s);
        // The sent time must equal the stored one, so both have to come from a single reading of
        // the clock.
        QCOMPARE(body.value(u"created_at"_s).toString(),
                 scalar(m_fixture->db(), u"SELECT created_at FROM feature_requests"_s).toString());
        QVERIFY(QDateTime::fromString(body.value(u"created_at"_s).toString(), Qt::ISODate).isValid());
    }

    void theServiceLivesAtOneUnreachableAddress() {
        // An earlier test may have left the origin pointing at its faked service, which would hide
        // the built-in address.
        clearFeedbackServiceOriginOverride();
        const QUrl url = featureRequestUrl();
        QCOMPARE(url.scheme(), u"https"_s);
        // The .invalid ending is reserved and never resolves, so a request sent without an
        // override cannot reach a real server.
        QVERIFY2(url.host().endsWith(u".invalid"_s), qPrintable(url.host()));
        QCOMPARE(url.path(), u"/api/quellora/request-feature"_s);
    }

    void formStartsFromTheSchool_data() {
        QTest::addColumn<QString>("school");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("schoolField");
        QTest::addColumn<QString>("contact");
        QTest::newRow("nothing set") << QString() << QString() << u"Your School (Main Campus)"_s
                                     << u"Administrator"_s;
        QTest::newRow("named school and user")
            << u"Hill Academy"_s << u"Grace Njeri"_s << u"Hill Academy (Main Campus)"_s << u"Grace Njeri"_s;
    }
    void formStartsFromTheSchool() {
        QFETCH(QString, school);
        QFETCH(QString, fullName);
        QFETCH(QString, schoolField);
        QFETCH(QString, contact);
        // Left unset rather than stored as empty, so the first row tests a school that never
        // entered its name. The form then shows "Your School", while the request in
        // outcomeOfTheService sends an empty name.
        if (!school.isEmpty()) QVERIFY(DatabaseManager::instance()->setSetting(u"school_name"_s, school));
        UserRecord user;
        user.fullName = fullName;
        DatabaseManager::instance()->setCurrentUser(user);
        FeatureRequestDialog dialog;
        QCOMPARE(dialog.windowTitle(), u"Request New Feature & System Feedback"_s);
        QCOMPARE(dialog.findChild<QLineEdit *>(u"requestSchool"_s)->text(), schoolField);
        QVERIFY(dialog.findChild<QLineEdit *>(u"requestSchool"_s)->isReadOnly());
        QCOMPARE(dialog.findChild<QLineEdit *>(u"requestContact"_s)->text(), contact);
        QCOMPARE(dialog.findChild<QComboBox *>(u"requestCategory"_s)->count(), 8);
        QCOMPARE(dialog.findChild<QComboBox *>(u"requestPriority"_s)->currentText(),
                 u"Normal / Helpful Enhancement"_s);
    }

    void blankTitleOrDescriptionIsRefused_data() {
        // Each row leaves one field valid, so each check is tested by itself; the description also
        // tries a newline and a tab.
        addTextCases({"title", "description"}, {{"title of blanks", {u"   "_s, u"Something useful"_s}},
                                                {"description of blanks", {u"Bus tracking"_s, u" \n\t "_s}}});
    }
    void blankTitleOrDescriptionIsRefused() {
        QFETCH(QString, title);
        QFETCH(QString, description);
        // A working service is started so that the count of zero connections below means the
        // dialog never tried, not that nobody was listening.
        const auto service = startService({});
        QVERIFY(service);
        LoopbackHttpPeer &peer = *service;
        FeatureRequestDialog dialog;
        fill(dialog, title, description);
        submitButton(dialog)->click();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages[0].kind, u"warning"_s);
        QCOMPARE(m_fixture->prompts.messages[0].title, u"Incomplete Request"_s);
        QCOMPARE(m_fixture->prompts.messages[0].text,
                 u"Please provide both a Feature Title and a Detailed Description before submitting."_s);
        QVERIFY(m_fixture->keptRows().isEmpty());
        QCOMPARE(m_fixture->auditCount(), 0);
        QCOMPARE(peer.connections(), 0);
        // Rejected is also the result of a dialog that has not been finished, so this shows that
        // it was not accepted and stays open.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The title is still there with its blanks: a refusal does not rewrite what was typed.
        QCOMPARE(dialog.findChild<QLineEdit *>(u"requestTitle"_s)->text(), title);
        QVERIFY(submitButton(dialog)->isEnabled());
    }

    void neitherKeptNorSentIsNotCalledSaved() {
        // A table of another shape: the copy cannot be kept.
        QVERIFY(
            exec(m_fixture->db(), u"CREATE TABLE feature_requests (id INTEGER PRIMARY KEY, note TEXT)"_s));
        LoopbackHttpPeer::Reply failing;
        // The service has to fail as well, so that the request ends up neither kept nor delivered.
        failing.status = 500;
        const auto service = startService(failing);
        QVERIFY(service);
        FeatureRequestDialog dialog;
        fill(dialog, u"Bus tracking"_s, u"Text parents."_s);
        submitButton(dialog)->click();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages[0].kind, u"warning"_s);
        QCOMPARE(m_fixture->prompts.messages[0].title, u"Request Not Saved"_s);
        QVERIFY(m_fixture->prompts.messages[0].text.startsWith(
            u"Your request 'Bus tracking' could not be saved on your computer"_s));
        // Still open with what was typed, to be sent again.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.findChild<QLineEdit *>(u"requestTitle"_s)->text(), u"Bus tracking"_s);
        QVERIFY(submitButton(dialog)->isEnabled());
    }

    void closingWhileItWaitsIsSafe() {
        LoopbackHttpPeer::Reply silent;
        silent.silent = true;
        const auto service = startService(silent);
        QVERIFY(service);
        LoopbackHttpPeer &peer = *service;
        setFeatureRequestTimeLimitMs(3000);

        // On the heap because the timer below deletes it during the click; a dialog on the stack
        // would be destroyed a second time. QPointer turns null on deletion, which the checks rely
        // on.
        QPointer<FeatureRequestDialog> dialog = new FeatureRequestDialog;
        dialog->show();
        fill(*dialog, u"Bus tracking"_s, u"Text parents."_s);
        QPushButton *submit = submitButton(*dialog);
        bool disabledWhileWaiting = false;
        QString textWhileWaiting;
        // Queued before the click, this runs only once the dialog's wait spins the event loop, so
        // it acts in the middle of the submission. It captures by reference, which holds because
        // the click returns before these locals go away.
        QTimer::singleShot(0, [&] {
            // Once the request is on its way, the person closes the dialog.
            QVERIFY(peer.waitForRequests(1));
            // A failed QVERIFY above leaves only this lambda, so the findings go into locals for
            // the test itself to check. If the request never came, the flag stays false and the
            // test still fails.
            disabledWhileWaiting = dialog && !submitButton(*dialog)->isEnabled();
            textWhileWaiting = dialog ? submitButton(*dialog)->text() : QString();
            if (dialog) {
                // click() on a disabled button does nothing, so the count of one request below
                // holds only while the button stays disabled.
                submitButton(*dialog)->click(); // a second click must not send again
                delete dialog.data();
            }
        });
        // The submit pointer dangles once this returns, since the button was deleted with its
        // dialog; do not use it below.
        submit->click();
        QVERIFY(dialog.isNull());
        QVERIFY(disabledWhileWaiting);
        QCOMPARE(textWhileWaiting, u"Submitting..."_s);
        QCOMPARE(peer.requests().size(), 1);
        // The copy and the audit entry exist although the dialog is gone, but no message is shown,
        // as nobody is left waiting for it.
        QCOMPARE(m_fixture->keptRows().size(), 1);
        QCOMPARE(m_fixture->auditCount(), 1);
        QVERIFY(m_fixture->prompts.messages.isEmpty());
    }

    // Another user signed in at the desk while the service was waited for: the request is not
    // recorded under them, and nothing of it is shown to them.
    void answeredAfterTheSessionEnded() {
        LoopbackHttpPeer::Reply silent;
        silent.silent = true;
        const auto service = startService(silent);
        QVERIFY(service);
        LoopbackHttpPeer &peer = *service;
        // Long enough for the request to arrive, the user to change and the held reply to be
        // released before the deadline; otherwise the timeout would be tested instead.
        setFeatureRequestTimeLimitMs(10000);
        FeatureRequestDialog dialog;
        fill(dialog, u"Bus tracking"_s, u"Text parents."_s);
        LoopbackHttpPeer::Reply accepted;
        accepted.body = "{\"ok\":true}";
        // Must exist before the click, since the switch happens while the click waits. The first
        // function tells when the request has arrived, the second lets the held reply go as an
        // accepted one.
        const DeskSwitchDuringWait desk([&peer] { return !peer.requests().isEmpty(); },
                                        [&peer, accepted] { peer.answerHeld(accepted); });
        submitButton(dialog)->click();
        QVERIFY(desk.switchedDuringTheWait());
        QCOMPARE(peer.requests().size(), 1);
        // Unlike a dialog closed by the same user, which leaves one entry, a changed session
        // leaves none, even though the service accepted the request.
        QCOMPARE(m_fixture->auditCount(), 0);
        QVERIFY(m_fixture->prompts.messages.isEmpty());
    }

    void dialogReadsInBothThemes() {
        FeatureRequestDialog dialog;
        fill(dialog, u"Bus tracking"_s, u"Text parents when the bus leaves."_s);
        // A fixed size, so both themes are checked on the same layout.
        dialog.setFixedSize(680, 660);
        const QString faults = faultsInBothThemes(&dialog, u"feature-request-dialog"_s);
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
    }

private:
    // The feedback service, faked over HTTPS on 127.0.0.1 with the reply given; null when it
    // could not listen.
    std::unique_ptr<LoopbackHttpPeer> startService(const LoopbackHttpPeer::Reply &reply, bool rogue = false) {
        // The caller must hold the returned pointer for as long as the dialog may send: the peer
        // goes away with it, while the override keeps pointing at its port.
        auto peer = std::make_unique<LoopbackHttpPeer>(m_certificates.serverConfiguration(rogue));
        if (!m_certificates.ok() || !peer->listen()) return nullptr;
        peer->setReply(reply);
        // Comes after listen(), because the address is built from the port the peer is listening
        // on.
        setFeedbackServiceOriginOverride(QUrl(u"https://127.0.0.1:%1"_s.arg(peer->port())));
        return peer;
    }

    // Shared by all the tests. As a member it is built before the constructor body runs, so
    // trustAuthority() can be called there.
    TestCertificates m_certificates;
};

QTEST_MAIN(TestFeatureRequest)
#include "tst_featurerequest.moc"
