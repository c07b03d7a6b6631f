// The fee notices dialog as the bursar uses it from the fee desk: the reminder broadcast to the
// guardians of learners in arrears (the texts, who is reminded and who is not, what reaches the
// SMS provider and the mail server on loopback, each reminder logged after the sends with what
// became of it, a provider that fails or stalls, the dialog guarded while it waits and closed
// meanwhile), the notices of the chosen learners at 2, 3 or 4 to a sheet, and how the dialog
// looks in both themes.

#include "FinancePageFixture.h"
#include "core/learners/FeeLock.h"
#include "core/security/AccessPolicy.h"
#include "services/messaging/GatewayTimeLimits.h"
#include "support/ContrastCheck.h"
#include "support/DeskSwitch.h"
#include "support/LoopbackGateway.h"
#include "support/LoopbackSmtpPeer.h"
#include "support/PdfProbe.h"
#include "support/PreviewCapture.h"
#include "support/QueryPlans.h"
#include "support/ScreenTestMain.h"
#include "support/UnreadableColumn.h"
#include "ui/pages/finance/FeeNoticesDialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

using Script = std::function<void(FeeNoticesDialog *)>;

const QString kNotices = u"A4 Fee Notices (Multi-Up)"_s;
const QString kSmsText = u"Fee reminder notices dispatched to parents."_s;
const QString kSmtpUser = u"bursar@shule.example.org"_s;
const QString kSmtpPassword = u"smtp-pass-9f3e"_s;

// A learner owing balance cents (below 0: in credit) whose guardian has the phone and address
// given.
int addGuardedLearner(const QString &admission, const QString &name, qint64 balance, const QString &phone,
                      const QString &email = QString()) {
    const int id = WelfarePageFixture::addLearner(admission, name, u"Day"_s, u"Active"_s, phone);
    QSqlQuery update(DatabaseManager::instance()->database());
    update.prepare(u"UPDATE students SET guardian_email = ? WHERE id = ?"_s);
    update.addBindValue(email.isNull() ? u""_s : email);
    update.addBindValue(id);
    if (id <= 0 || !update.exec()) return 0;
    if (balance > 0 && FinancePageFixture::addLedgerRow(id, u"INVOICE"_s, balance).isEmpty()) return 0;
    if (balance < 0 && FinancePageFixture::addLedgerRow(id, u"PAYMENT"_s, -balance).isEmpty()) return 0;
    return id;
}

// "admission|status|contact|text" of each reminder logged, oldest first.
QStringList reminders() {
    return queryRows(DatabaseManager::instance()->database(),
                     u"SELECT student_admission, status, recipient_contact, message_text FROM parent_notices "
                     "WHERE notice_type = 'FEE_REMINDER' ORDER BY id"_s);
}

QString summary(int processed, int phones, int emails, const QString &status) {
    return u"information|Broadcast Notices Processed|Processed %1 fee reminder notices.\n• %2 Parent "
           u"SMS/WhatsApp "
           "contacts queued/dispatched.\n• %3 Parent Email addresses queued/dispatched.\n\nGateway status: %4"_s
               .arg(QString::number(processed), QString::number(phones), QString::number(emails), status);
}

const QString kSmsQueued =
    u"SMS gateway credentials are not configured. Go to Settings -> Gateways to configure your provider."_s;

// The gateways with no credentials at all: everything is queued.
bool useUnconfiguredGateways() {
    GatewayConfig config = CommunicationGatewayManager::instance()->config();
    config.sms_api_key.clear();
    config.sms_username.clear();
    config.email_api_key.clear();
    config.email_delivery_mode.clear();
    config.smtp_host.clear();
    config.smtp_username.clear();
    config.smtp_password.clear();
    return CommunicationGatewayManager::instance()->setConfig(config);
}

bool useLoopbackSmtp(quint16 port) {
    GatewayConfig config = CommunicationGatewayManager::instance()->config();
    config.email_provider = u"custom_smtp"_s;
    config.email_delivery_mode = u"smtp"_s;
    config.email_api_key.clear();
    config.smtp_host = u"127.0.0.1"_s;
    config.smtp_port = port;
    config.smtp_ssl = false;
    config.smtp_username = kSmtpUser;
    config.smtp_password = kSmtpPassword;
    config.sender_email = u"office@shule.example.org"_s;
    return CommunicationGatewayManager::instance()->setConfig(config);
}

// The HTML bodies the mail server received, decoded from the transfer encoding.
QStringList mailedBodies(const QStringList &transcript) {
    QStringList bodies;
    bool inBody = false;
    bool afterHeaders = false;
    QByteArray encoded;
    for (const QString &line : transcript) {
        if (line == u"C: DATA"_s) {
            inBody = true;
            afterHeaders = false;
            encoded.clear();
        } else if (inBody && line == u"C: ."_s) {
            bodies << QString::fromUtf8(QByteArray::fromBase64(encoded));
            inBody = false;
        } else if (inBody && line == u"C: "_s) {
            afterHeaders = true;
        } else if (inBody && afterHeaders) {
            encoded += line.mid(3).toLatin1();
        }
    }
    return bodies;
}

} // namespace

class FeeNoticesTest : public PageTest<FinancePageFixture> {
    Q_OBJECT

    QTemporaryDir m_files;

    int runNotices(FinancePage *page, const Script &script) {
        return runDeskDialog<FeeNoticesDialog>(m_fixture->prompts, page, kNotices, script);
    }

    // Opens the dialog from the desk, sets the channels and broadcasts.
    void broadcast(const QString &channels = u"Paybill 247247 Acc ADM"_s) {
        const auto page = FinancePageFixture::openPage();
        runNotices(page.get(), [&](FeeNoticesDialog *dialog) {
            dialog->channelsEdit()->setText(channels);
            buttonWithText(dialog, u"📱 Broadcast SMS / Email"_s)->click();
        });
    }

    QStringList messages() const { return shownMessages(m_fixture->prompts); }

    // Answers the notices dialog with script and its preview with a capture of the notices.
    int runNoticesWithPreview(FinancePage *page, PreviewCapture &capture, const Script &script) {
        capture.answer(m_fixture->prompts, m_files.path());
        const std::function<int(QDialog *)> preview = m_fixture->prompts.onDialog;
        int result = -1;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            auto *notices = qobject_cast<FeeNoticesDialog *>(dialog);
            if (!notices) return preview(dialog);
            script(notices);
            result = notices->result() == QDialog::Accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
            return result;
        };
        buttonWithText(page, kNotices)->click();
        return result;
    }

protected:
    void setUpFixture() override {
        PageTest::setUpFixture();
        if (QTest::currentTestFailed()) return;
        QVERIFY(useUnconfiguredGateways());
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_name"_s, u"Shule <Mfano> & Co"_s));
    }

private slots:
    // The reminder ends with the due date and the channels, trimmed, or with the date alone when
    // the channels are blank; channels are stored for next time only when not blank, yet the
    // e-mail shows them as typed, escaped with the school's name.
    void reminderTexts_data() {
        QTest::addColumn<QString>("channels");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("settleVia");
        QTest::newRow("channels") << u"  Paybill 247247 <Acc ADM>  "_s
                                  << u"by 2026-03-15 via Paybill 247247 <Acc ADM>."_s
                                  << u"Paybill 247247 <Acc ADM>"_s
                                  << u"Settle via   Paybill 247247 &lt;Acc ADM&gt;  ."_s;
        QTest::newRow("none") << QString() << u"by 2026-03-15."_s << u"Earlier Paybill"_s
                              << u"Settle via ."_s;
        QTest::newRow("blanks only") << u"   "_s << u"by 2026-03-15."_s << u"Earlier Paybill"_s
                                     << u"Settle via    ."_s;
    }
    void reminderTexts() {
        QFETCH(QString, channels);
        QFETCH(QString, ending);
        QFETCH(QString, stored);
        QFETCH(QString, settleVia);
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSetting(u"payment_instructions"_s, u"Earlier Paybill"_s));
        QVERIFY(addGuardedLearner(u"ADM-001"_s, u"Amina Otieno"_s, 1250050, u"0712000001"_s,
                                  u"mama.amina@example.org"_s) > 0);
        broadcast(channels);
        QCOMPARE(reminders(),
                 QStringList{u"ADM-001|QUEUED_AWAITING_CONFIG|0712000001 / mama.amina@example.org|"
                             "Dear Parent, Amina Otieno (Adm: ADM-001) has an outstanding fee balance "
                             "of KES 12,500.50 at Shule <Mfano> & Co. Please clear "_s +
                             ending});
        QCOMPARE(scalar(m_fixture->db(),
                        u"SELECT sent_at FROM parent_notices WHERE notice_type = 'FEE_REMINDER'"_s)
                     .toString(),
                 u"2026-03-01T09:30:00"_s);
        QCOMPARE(dbm->getSetting(u"payment_instructions"_s, QString()).value(), stored);
        const QString body =
            scalar(m_fixture->db(), u"SELECT message_text FROM parent_notices WHERE notice_type = "
                                    "'EMAIL_NOTIFICATION'"_s)
                .toString();
        QVERIFY2(body.contains(settleVia), qPrintable(body));
        QVERIFY2(body.contains(u"<b>Shule &lt;Mfano&gt; &amp; Co</b>"_s), qPrintable(body));
        QVERIFY(body.contains(u"due by 2026-03-15."_s));
    }

    // Only balances above one cent are reminded, compared in cents; siblings of one guardian
    // give the number twice; a learner without contact is logged but reaches nobody; nobody in
    // arrears gives no reminder and the gateway's empty-list answer.
    void whoIsReminded_data() {
        QTest::addColumn<bool>("anyoneOwes");
        QTest::addColumn<QStringList>("logged");
        QTest::addColumn<QString>("said");
        QTest::newRow("some owe") << true
                                  << QStringList{u"ADM-002|QUEUED_AWAITING_CONFIG"_s,
                                                 u"ADM-003|QUEUED_AWAITING_CONFIG"_s, u"ADM-004|FAILED"_s}
                                  << summary(3, 2, 1, kSmsQueued);
        QTest::newRow("nobody owes") << false << QStringList()
                                     << summary(0, 0, 0, u"Recipient list or message content is empty."_s);
    }
    void whoIsReminded() {
        QFETCH(bool, anyoneOwes);
        QFETCH(QStringList, logged);
        QFETCH(QString, said);
        QVERIFY(addGuardedLearner(u"ADM-001"_s, u"Amina Otieno"_s, 1, u"0712000001"_s, u"a@example.org"_s) >
                0);
        QVERIFY(addGuardedLearner(u"ADM-005"_s, u"Esther Wanjiru"_s, -50000, u"0712000005"_s) > 0);
        if (anyoneOwes) {
            QVERIFY(addGuardedLearner(u"ADM-002"_s, u"Brian Kamau"_s, 2, u"0712000002"_s,
                                      u"b@example.org"_s) > 0);
            QVERIFY(addGuardedLearner(u"ADM-003"_s, u"Chebet Kamau"_s, 500000, u"0712000002"_s) > 0);
            QVERIFY(addGuardedLearner(u"ADM-004"_s, u"Daudi Kiprop"_s, 100000, u""_s) > 0);
        }
        broadcast();
        QStringList shown;
        for (const QString &row : reminders())
            shown << row.section(u'|', 0, 1);
        QCOMPARE(shown, logged);
        QCOMPARE(messages(), QStringList{said});
    }

    // Through the gateways on loopback: one SMS of the fixed text to the guardians' numbers at the
    // provider, one e-mail per address at the mail server with the channels and the school's name
    // escaped; an address that could break out of its header is refused before anything is sent.
    // Each reminder is logged with what its contacts got, and no reminder twice.
    void deliveredThroughLoopback() {
        LoopbackGateway gateway;
        QVERIFY(gateway.start());
        QVERIFY(useKeyedMspaceGateways());
        LoopbackSmtpPeer mail({u"--password"_s, kSmtpPassword, u"--user"_s, kSmtpUser});
        QVERIFY(mail.ok());
        QVERIFY(useLoopbackSmtp(mail.port()));
        QVERIFY(addGuardedLearner(u"ADM-001"_s, u"Amina Otieno"_s, 100000, u"0712000001"_s,
                                  u"mama.amina@example.org"_s) > 0);
        QVERIFY(addGuardedLearner(u"ADM-002"_s, u"Brian Kamau"_s, 100000, u""_s,
                                  u"baba@example.org>\r\nBcc: all@example.org"_s) > 0);
        QVERIFY(addGuardedLearner(u"ADM-003"_s, u"Chebet Mutai"_s, 100000, u""_s, u"mama <c>@example.org"_s) >
                0);
        broadcast(u"Paybill <247247>"_s);
        QCOMPARE(gateway.peer().requests().size(), 1);
        const QByteArray request = gateway.peer().requests().first().body;
        QVERIFY2(request.contains(kSmsText.toUtf8()), request.constData());
        QVERIFY(request.contains("0712000001"));
        QTRY_VERIFY(mail.transcript().value(mail.transcript().size() - 1).startsWith(u"S: 221"_s));
        const QStringList transcript = mail.transcript();
        QCOMPARE(transcript.filter(u"RCPT TO"_s), QStringList{u"C: RCPT TO:<mama.amina@example.org>"_s});
        QVERIFY(transcript.filter(u"Bcc"_s).isEmpty());
        QVERIFY(transcript.contains(u"C: Subject: =?UTF-8?B?%1?="_s.arg(
            QString::fromLatin1(u"Official Term Fee Payment Reminder"_s.toUtf8().toBase64()))));
        const QStringList bodies = mailedBodies(transcript);
        QCOMPARE(bodies.size(), 1);
        QVERIFY2(bodies.first().contains(
                     u"Settle via Paybill &lt;247247&gt;.</p><p>Regards,<br><b>Shule &lt;Mfano&gt; "
                     "&amp; Co</b></p>"_s),
                 qPrintable(bodies.first()));
        QStringList shown;
        for (const QString &row : reminders())
            shown << row.section(u'|', 0, 1);
        QCOMPARE(shown, (QStringList{u"ADM-001|SENT"_s, u"ADM-002|FAILED"_s, u"ADM-003|FAILED"_s}));
        QCOMPARE(messages(), QStringList{summary(3, 1, 1, u"Dispatched via active gateways."_s)});
        // The gateways' own rows, one per number and address, beside the three reminders.
        QCOMPARE(scalar(m_fixture->db(), u"SELECT COUNT(*) FROM parent_notices"_s).toInt(), 5);
    }

    // A notice log that cannot be read sends no reminder and says so: the gateways' rows of the
    // send could not be told from older ones, and every reminder would be logged as failed.
    void unreadLogSendsNothing() {
        LoopbackGateway gateway;
        QVERIFY(gateway.start());
        QVERIFY(useKeyedMspaceGateways());
        QVERIFY(addGuardedLearner(u"ADM-001"_s, u"Amina Otieno"_s, 100000, u"0712000001"_s) > 0);
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE parent_notices RENAME TO away"_s));
        broadcast();
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE away RENAME TO parent_notices"_s));
        QVERIFY(gateway.peer().requests().isEmpty());
        const QStringList said = messages();
        QCOMPARE(said.size(), 1);
        QVERIFY2(
            said.first().startsWith(u"warning|Records Not Read|The parent notice log could not be read"_s),
            qPrintable(said.first()));
        QVERIFY(reminders().isEmpty());
    }

    // The gateways' rows of the send that cannot be read back would log every reminder as
    // failed, whatever went out: the reminders go out, none is logged under a guessed status,
    // and the desk is told; the gateway's own row stands for what was sent.
    void unreadSendsAreNotLogged() {
        LoopbackGateway gateway;
        QVERIFY(gateway.start());
        QVERIFY(useKeyedMspaceGateways());
        QVERIFY(addGuardedLearner(u"ADM-001"_s, u"Amina Otieno"_s, 100000, u"0712000001"_s) > 0);
        UnreadableColumn statuses(m_fixture->db(), u"parent_notices"_s, u"status"_s);
        QVERIFY(statuses.ok());
        broadcast();
        QVERIFY(statuses.putBack());
        QCOMPARE(gateway.peer().requests().size(), 1);
        QVERIFY(reminders().isEmpty());
        QCOMPARE(scalar(m_fixture->db(), u"SELECT COUNT(*) FROM parent_notices"_s).toInt(), 1);
        const QStringList said = messages();
        QCOMPARE(said.size(), 2);
        QCOMPARE(said.first(), summary(1, 1, 0, u"Dispatched via active gateways."_s));
        QVERIFY2(said.last().startsWith(u"warning|Reminders Not Logged|The reminders were handed to the "
                                        "gateways, but what became of them could not be read back ("_s),
                 qPrintable(said.last()));
    }

    // A provider answering 500, or never answering within its time limit: the reminders are
    // logged as failed and the summary says what the gateway said.
    void providerFails_data() {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("status");
        QTest::newRow("HTTP 500") << false << u"SMS API HTTP 500 error"_s;
        QTest::newRow("stalls") << true << u"Network timeout communicating with SMS API."_s;
    }
    void providerFails() {
        QFETCH(bool, silent);
        QFETCH(QString, status);
        LoopbackGateway gateway;
        QVERIFY(gateway.start());
        QVERIFY(useKeyedMspaceGateways());
        LoopbackHttpPeer::Reply reply;
        reply.status = 500;
        reply.reason = "Internal Server Error";
        reply.silent = silent;
        gateway.peer().setReply(reply);
        const GatewayTimeLimits saved = gatewayTimeLimits();
        GatewayTimeLimits limits = saved;
        // Short only for the peer that is to stall; the 500 ends by its answer, however slow.
        limits.providerReplyMs = silent ? 500 : 120000;
        setGatewayTimeLimits(limits);
        QVERIFY(addGuardedLearner(u"ADM-001"_s, u"Amina Otieno"_s, 100000, u"0712000001"_s) > 0);
        broadcast();
        setGatewayTimeLimits(saved);
        QCOMPARE(reminders().size(), 1);
        QCOMPARE(reminders().first().section(u'|', 1, 1), u"FAILED"_s);
        QCOMPARE(messages().size(), 1);
        QVERIFY2(messages().first().contains(u"Gateway status: "_s + status), qPrintable(messages().first()));
    }

    // A provider that sends number by number gives no text of its own when it refuses them: a
    // broadcast that reached nobody must not be summed up as dispatched. One taken of two is.
    void perNumberProviderRefusesAll_data() {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QStringList>("logged");
        QTest::addColumn<QString>("status");
        QTest::newRow("all refused") << QList<int>{401, 401}
                                     << QStringList{u"ADM-001|FAILED"_s, u"ADM-002|FAILED"_s}
                                     << u"SMS gateway accepted none of the numbers."_s;
        QTest::newRow("one of two taken")
            << QList<int>{201, 401} << QStringList{u"ADM-001|SENT"_s, u"ADM-002|FAILED"_s}
            << u"Dispatched via active gateways."_s;
    }
    void perNumberProviderRefusesAll() {
        QFETCH(QList<int>, statuses);
        QFETCH(QStringList, logged);
        QFETCH(QString, status);
        LoopbackGateway gateway;
        QVERIFY(gateway.start());
        GatewayConfig config = CommunicationGatewayManager::instance()->config();
        config.sms_provider = u"twilio"_s;
        config.sms_username = u"AC0f3e9d2c1b"_s;
        config.sms_api_key = u"twilio-token-4b8e2a"_s;
        config.sms_sender_id = u"SHULE"_s;
        QVERIFY(CommunicationGatewayManager::instance()->setConfig(config));
        QList<LoopbackHttpPeer::Reply> replies;
        for (const int code : statuses) {
            LoopbackHttpPeer::Reply reply;
            reply.status = code;
            reply.reason = code == 201 ? "Created" : "Unauthorized";
            replies << reply;
        }
        gateway.peer().scriptReplies(replies);
        QVERIFY(addGuardedLearner(u"ADM-001"_s, u"Amina Otieno"_s, 100000, u"0712000001"_s) > 0);
        QVERIFY(addGuardedLearner(u"ADM-002"_s, u"Brian Kamau"_s, 100000, u"0712000002"_s) > 0);
        broadcast();
        QCOMPARE(gateway.peer().requests().size(), 2);
        QStringList shown;
        for (const QString &row : reminders())
            shown << row.section(u'|', 0, 1);
        QCOMPARE(shown, logged);
        QCOMPARE(messages(), QStringList{summary(2, 2, 0, status)});
    }

    // While the gateways are waited for, neither the broadcast nor the notices can be started
    // again; once they answer both come back. Closing the window meanwhile leaves the reminders
    // logged and nothing shown over a dialog that is gone.
    // Another user signed in at the desk while the SMS gateway was waited for: no e-mail goes
    // out after it, no reminder is logged, and no summary opens for the one signed in now.
    void broadcastAnsweredAfterTheSessionEnded() {
        LoopbackGateway gateway;
        QVERIFY(gateway.start());
        QVERIFY(useKeyedMspaceGateways());
        gateway.peer().holdAnswers();
        QVERIFY(addGuardedLearner(u"ADM-001"_s, u"Amina Otieno"_s, 100000, u"0712000001"_s) > 0);
        const int noticesBefore = scalar(m_fixture->db(), u"SELECT COUNT(*) FROM parent_notices"_s).toInt();
        const DeskSwitchDuringWait desk([&gateway] { return !gateway.peer().requests().isEmpty(); },
                                        [&gateway] { gateway.peer().answerHeld({}); });
        broadcast();
        QVERIFY(desk.switchedDuringTheWait());
        QCOMPARE(messages(), QStringList());
        QCOMPARE(reminders(), QStringList());
        QCOMPARE(scalar(m_fixture->db(), u"SELECT COUNT(*) FROM parent_notices"_s).toInt(), noticesBefore);
    }

    void waitGuardsTheDialog_data() {
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("waits") << false;
        QTest::newRow("window closed meanwhile") << true;
    }
    void waitGuardsTheDialog() {
        QFETCH(bool, closeWindow);
        LoopbackGateway gateway;
        QVERIFY(gateway.start());
        QVERIFY(useKeyedMspaceGateways());
        LoopbackHttpPeer::Reply reply;
        reply.delayMs = 400;
        gateway.peer().setReply(reply);
        QVERIFY(addGuardedLearner(u"ADM-001"_s, u"Amina Otieno"_s, 100000, u"0712000001"_s) > 0);
        auto page = FinancePageFixture::openPage();
        QPointer<FeeNoticesDialog> dialog = new FeeNoticesDialog(page->feesTab(), FeeLockPolicy().threshold);
        QPushButton *print =
            qobject_cast<QPushButton *>(buttonWithText(dialog, u"🖨️ Preview / Print A4 Notices"_s));
        QList<bool> enabledMeanwhile;
        QTimer::singleShot(150, [&] {
            if (!dialog) return;
            enabledMeanwhile << dialog->broadcastButton()->isEnabled() << print->isEnabled();
            if (closeWindow) page.reset();
        });
        dialog->broadcastReminders();
        QCOMPARE(enabledMeanwhile, (QList<bool>{false, false}));
        QCOMPARE(reminders().size(), 1);
        if (closeWindow) {
            QVERIFY(dialog.isNull());
            QVERIFY(messages().isEmpty());
            return;
        }
        QVERIFY(dialog->broadcastButton()->isEnabled());
        QVERIFY(print->isEnabled());
        QCOMPARE(messages().size(), 1);
        delete dialog.data();
    }

    // The target picks the learners, in admission order (above one cent; at least the fee-lock
    // threshold, 0 taking every balance of 0 or more; everyone), and the slips choice how many
    // notices go on a sheet; channels that are not blank are kept for next time.
    void noticeTargets_data() {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("slips");
        QTest::addColumn<qint64>("threshold");
        QTest::addColumn<QString>("channels");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<int>("perSheet");
        QTest::addColumn<QString>("stored");
        QTest::newRow("in arrears, 3 a sheet")
            << 0 << 0 << qint64(2000000) << u"  Paybill 247247  "_s
            << QStringList{u"ADM-004"_s, u"ADM-005"_s, u"ADM-006"_s} << 3 << u"Paybill 247247"_s;
        QTest::newRow("at the fee lock, 2 a sheet")
            << 1 << 1 << qint64(2000000) << u"   "_s << QStringList{u"ADM-004"_s, u"ADM-005"_s} << 2
            << u"Earlier Paybill"_s;
        QTest::newRow("fee lock at 0, 4 a sheet")
            << 1 << 2 << qint64(0) << QString()
            << QStringList{u"ADM-001"_s, u"ADM-002"_s, u"ADM-004"_s, u"ADM-005"_s, u"ADM-006"_s} << 4
            << u"Earlier Paybill"_s;
        QTest::newRow("everyone, 4 a sheet")
            << 2 << 2 << qint64(2000000) << QString()
            << QStringList{u"ADM-001"_s, u"ADM-002"_s, u"ADM-003"_s, u"ADM-004"_s, u"ADM-005"_s, u"ADM-006"_s}
            << 4 << u"Earlier Paybill"_s;
    }
    void noticeTargets() {
        QFETCH(int, target);
        QFETCH(int, slips);
        QFETCH(qint64, threshold);
        QFETCH(QString, channels);
        QFETCH(QStringList, chosen);
        QFETCH(int, perSheet);
        QFETCH(QString, stored);
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSetting(u"payment_instructions"_s, u"Earlier Paybill"_s));
        QVERIFY(dbm->setFeeLockThreshold(Money::fromCents(threshold)));
        const QList<std::pair<QString, qint64>> learners = {{u"ADM-001"_s, 1},       {u"ADM-002"_s, 0},
                                                            {u"ADM-003"_s, -500},    {u"ADM-004"_s, 2000000},
                                                            {u"ADM-005"_s, 3000000}, {u"ADM-006"_s, 10000}};
        for (const auto &[admission, balance] : learners)
            QVERIFY(addGuardedLearner(admission, u"Learner "_s + admission, balance, u"0712000001"_s) > 0);
        const auto page = FinancePageFixture::openPage();
        PreviewCapture capture;
        QStringList targets;
        QDate due;
        const int result = runNoticesWithPreview(page.get(), capture, [&](FeeNoticesDialog *dialog) {
            for (int i = 0; i < dialog->targetBox()->count(); ++i)
                targets << dialog->targetBox()->itemText(i);
            due = dialog->dueDateEdit()->date();
            QCOMPARE(dialog->channelsEdit()->text(), u"Earlier Paybill"_s);
            dialog->targetBox()->setCurrentIndex(target);
            dialog->slipsBox()->setCurrentIndex(slips);
            dialog->channelsEdit()->setText(channels);
            buttonWithText(dialog, u"🖨️ Preview / Print A4 Notices"_s)->click();
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(targets, (QStringList{u"All Students with Outstanding Balance (> KES 0.00)"_s,
                                       u"Students Exceeding Fee Lock Policy (Balance > KES %1)"_s.arg(
                                           threshold ? u"20,000.00"_s : u"0.00"_s),
                                       u"All Enrolled Students"_s}));
        QCOMPARE(due, QDate(2026, 3, 15));
        QCOMPARE(capture.files.size(), 1);
        const PdfProbe pdf(capture.files.first());
        const int sheets = int((chosen.size() + perSheet - 1) / perSheet);
        QCOMPARE(pdf.info().pages, sheets);
        QStringList printed;
        for (int sheet = 1; sheet <= sheets; ++sheet) {
            const QString text = pdf.text(sheet);
            QCOMPARE(int(text.count(u"FEE PAYMENT NOTICE"_s)),
                     std::min<int>(perSheet, int(chosen.size()) - (sheet - 1) * perSheet));
            for (const auto &[admission, balance] : learners)
                if (text.contains(admission)) printed << admission;
        }
        QCOMPARE(printed, chosen);
        QCOMPARE(dbm->getSetting(u"payment_instructions"_s, QString()).value(), stored);
        QVERIFY(reminders().isEmpty());
    }

    // The notices read the whole register with every balance, which grows with the school: it is
    // read on a worker of its own with a progress window, never on the window's connection, and
    // the notices are of the learners it holds.
    void theRegisterIsReadOffTheWindow() {
        QVERIFY(addGuardedLearner(u"ADM-004"_s, u"Learner ADM-004"_s, 2000000, u"0712000001"_s) > 0);
        const auto page = FinancePageFixture::openPage();
        PreviewCapture capture;
        QStringList onTheWindow;
        const int result = runNoticesWithPreview(page.get(), capture, [&](FeeNoticesDialog *dialog) {
            onTheWindow = statementsRunBy(m_fixture->db(), [&] {
                buttonWithText(dialog, u"🖨️ Preview / Print A4 Notices"_s)->click();
            });
        });
        QCOMPARE(result, int(QDialog::Accepted));
        for (const QString &statement : onTheWindow)
            QVERIFY2(!statement.contains(u"FROM students s"_s) || statement.contains(u"s.id = "_s),
                     qPrintable(u"read on the window: "_s + statement));
        QVERIFY(
            m_fixture->prompts.progressLabels.contains(u"Fee Notices\nReading the learner register\u2026"_s));
        QCOMPARE(capture.files.size(), 1);
        QVERIFY(PdfProbe(capture.files.first()).text(1).contains(u"ADM-004"_s));
    }

    // Nobody the target takes: said so, and the dialog stays open with its choices.
    void noStudentsMatch() {
        QVERIFY(addGuardedLearner(u"ADM-001"_s, u"Amina Otieno"_s, 1, u"0712000001"_s) > 0);
        const auto page = FinancePageFixture::openPage();
        bool open = false;
        QString channels;
        const int result = runNotices(page.get(), [&](FeeNoticesDialog *dialog) {
            dialog->channelsEdit()->setText(u"Till 5555"_s);
            buttonWithText(dialog, u"🖨️ Preview / Print A4 Notices"_s)->click();
            open = dialog->result() != QDialog::Accepted;
            channels = dialog->channelsEdit()->text();
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(open);
        QCOMPARE(channels, u"Till 5555"_s);
        QCOMPARE(messages(),
                 QStringList{u"information|No Students Match|No students found matching the selected "
                             "balance criteria."_s});
        QCOMPARE(m_fixture->prompts.dialogTitles,
                 QStringList{u"Multi-Up Printable Fee Reminder Notices & Broadcast"_s});
    }

    // A store-only user opening the dialog some other way is still refused both actions.
    void storeOnlyRefused() {
        QVERIFY(addGuardedLearner(u"ADM-001"_s, u"Amina Otieno"_s, 100000, u"0712000001"_s) > 0);
        const auto page = FinancePageFixture::openPage();
        DatabaseManager::instance()->setCurrentUser(
            userWith(u"Storekeeper"_s, u"store"_s, u"Store Keeper"_s));
        FeeNoticesDialog dialog(page->feesTab(), FeeLockPolicy().threshold);
        dialog.broadcastReminders();
        dialog.previewNotices();
        QCOMPARE(m_fixture->prompts.messages.size(), 2);
        for (const ScriptedPrompts::Message &m : m_fixture->prompts.messages)
            QCOMPARE(m.text, AccessPolicy::feesRefusal(u"Storekeeper"_s));
        QVERIFY(reminders().isEmpty());
        QVERIFY(m_fixture->prompts.dialogTitles.isEmpty());
    }

    // The dialog on a laptop in both themes, kept as pictures with every text readable; and one
    // sheet of notices as printed, kept to be looked at.
    void dialogLooks() {
        for (int n = 1; n <= 4; ++n)
            QVERIFY(addGuardedLearner(u"ADM-2026-%1"_s.arg(n, 5, 10, QLatin1Char('0')),
                                      u"Learner Number %1"_s.arg(n), 4567890 + n, u"0712000001"_s) > 0);
        QVERIFY(
            DatabaseManager::instance()->setSetting(u"payment_instructions"_s, u"M-Pesa Paybill 247247"_s));
        const auto page = FinancePageFixture::openPage();
        QStringList faults;
        bool kept = true;
        for (const bool dark : {false, true}) {
            dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
            const QString theme = dark ? u"dark"_s : u"light"_s;
            runNotices(page.get(), [&](FeeNoticesDialog *dialog) {
                dialog->show();
                if (!QTest::qWaitForWindowExposed(dialog)) return;
                QApplication::processEvents();
                kept = kept && keepPicture(dialog->grab().toImage(), u"finance-fee-notices-"_s + theme);
                const QList<ContrastFault> found = contrastFaults(dialog);
                if (!found.isEmpty()) faults << theme + u": "_s + describe(found);
                dialog->hide();
            });
        }
        applyLightTheme(qApp);
        QVERIFY(kept);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        PreviewCapture capture;
        runNoticesWithPreview(page.get(), capture, [](FeeNoticesDialog *dialog) {
            dialog->slipsBox()->setCurrentIndex(2);
            buttonWithText(dialog, u"🖨️ Preview / Print A4 Notices"_s)->click();
        });
        QCOMPARE(capture.files.size(), 1);
        const QImage sheet = PdfProbe(capture.files.first()).render(1, 60);
        QVERIFY(!sheet.isNull());
        QVERIFY(keepPicture(sheet, u"finance-fee-notices-sheet"_s));
    }
};

QUELLORA_SCREENS_TEST_MAIN(FeeNoticesTest, QUELLORA_TESTS_DIR "/ui/pages/finance/laptop-screen.json")
#include "tst_feenotices.moc"
