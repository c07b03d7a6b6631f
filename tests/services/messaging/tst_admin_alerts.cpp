#include "DeliveryFixture.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Clock.h"
#include "services/portal/SchoolLanServer.h"
#include "support/Golden.h"
#include "support/LoopbackProviders.h"
#include "support/QueryPlans.h"

#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// 16:05 on 3 March 2026, a Tuesday: the demonstration timetable's first three periods are over.
const QDateTime kNow(QDate(2026, 3, 3), QTime(16, 5, 0), Qt::LocalTime);

void setSetting(const QString &key, const QString &value) {
    // A null text would be bound as NULL; an empty setting is stored as ''.
    QVERIFY(DatabaseManager::instance()->setSetting(key, value.isNull() ? QStringLiteral("") : value));
}

// A setting with no row at all, which is not the same as a stored empty value.
void dropSetting(const QString &key) {
    QVERIFY(exec(DatabaseManager::instance()->database(),
                 u"DELETE FROM school_settings WHERE key = '%1'"_s.arg(key)));
}

QString golden(const QString &name) {
    return QStringLiteral(QUELLORA_TESTS_DIR "/services/messaging/golden/") + name;
}

// The channel and number of each message the gateways logged since the mark.
QStringList sentTo(const QStringList &notices) {
    QStringList sent;
    for (const QString &notice : notices) {
        const QStringList fields = notice.split(u'|');
        sent << fields.value(3) + u' ' + fields.value(1) + u' ' + fields.value(0);
    }
    return sent;
}

} // namespace

class AdminAlertsTest : public QObject {
    Q_OBJECT

private:
    DeliveryScene m_scene;

private slots:
    void initTestCase() {
        Clock::pin(kNow);
        QVERIFY(m_scene.open());
    }
    void cleanupTestCase() {
        m_scene.close();
        Clock::unpin();
    }
    void init() {
        // The digest is asked for from a phone by the school's head, who is shown its money.
        DatabaseManager::instance()->setCurrentUser(userOfRole(u"Principal"_s));
        QVERIFY(m_scene.startTest());
        QVERIFY(useKeyedMspaceGateways());
        setSetting(u"school_name"_s, u"Mwangaza Academy"_s);
        dropSetting(u"campus_name"_s);
        dropSetting(u"admin_notification_phone"_s);
        setSetting(u"school_phone"_s, u"0712345678"_s);
    }
    void cleanup() {
        m_scene.endTest();
        DatabaseManager::instance()->setCurrentUser(UserRecord());
    }

    // The alert as the phone receives it, and its audit entry, written before the send.
    void alertText() {
        QString error;
        QVERIFY(gateways()->sendAdminAlert(u"Fee Settlement"_s, u"KES 5,000 from ADM-2026-001 (100%)"_s,
                                           u"sms"_s, &error));
        const QStringList notices = m_scene.notices();
        QCOMPARE(notices.size(), 1);
        const QString text = notices.first().section(u'|', 5);
        const QString differences = goldenDifferences(golden(u"admin-alert.txt"_s), {{u"alert"_s, text}});
        QVERIFY2(differences.isEmpty(), qPrintable(differences));
        // Before the provider's own entry, whatever the send does: so it claims no dispatch.
        QCOMPARE(m_scene.audits().value(0), u"ADMIN_PHONE_ALERT|[Fee Settlement] Alert to 0712345678: KES "
                                            "5,000 from ADM-2026-001 (100%)"_s);
    }

    // An absent administrator phone falls back for both; a stored empty one only for the alert.
    // With no number at all nothing is sent and nothing claims a dispatch.
    void recipients_data() {
        QTest::addColumn<QString>("admin");   // "<absent>": no row
        QTest::addColumn<QString>("school");  // "<absent>": no row
        QTest::addColumn<QString>("alertTo"); // empty: not sent
        QTest::addColumn<QString>("digestTo");
        const QString absent = u"<absent>"_s;
        QTest::newRow("admin absent") << absent << u"0712345678"_s << u"0712345678"_s << u"0712345678"_s;
        QTest::newRow("admin empty") << QString() << u"0712345678"_s << u"0712345678"_s << QString();
        QTest::newRow("admin set") << u"0799000111"_s << u"0712345678"_s << u"0799000111"_s
                                   << u"0799000111"_s;
        QTest::newRow("no phone at all") << absent << absent << QString() << QString();
        QTest::newRow("school phone empty") << absent << QString() << QString() << QString();
    }

    void recipients() {
        QFETCH(QString, admin);
        QFETCH(QString, school);
        QFETCH(QString, alertTo);
        QFETCH(QString, digestTo);
        for (const auto &[key, value] :
             {std::pair{u"admin_notification_phone"_s, admin}, std::pair{u"school_phone"_s, school}}) {
            if (value == u"<absent>"_s)
                dropSetting(key);
            else
                setSetting(key, value);
        }
        QString error;
        const bool alerted =
            gateways()->sendAdminAlert(u"Campus Gate Exeat"_s, u"Pass out"_s, u"sms"_s, &error);
        QCOMPARE(alerted, !alertTo.isEmpty());
        if (alertTo.isEmpty()) QVERIFY(error.contains(u"phone number is configured"_s));
        QString digest;
        error.clear();
        const bool digested = gateways()->sendExecutiveDigest(&digest, &error);
        QCOMPARE(digested, !digestTo.isEmpty());
        QVERIFY(!digest.isEmpty());
        if (digestTo.isEmpty()) QVERIFY(error.contains(u"phone number is configured"_s));

        QStringList expected;
        if (!alertTo.isEmpty()) expected << u"SMS "_s + alertTo + u" SENT"_s;
        if (!digestTo.isEmpty())
            expected << u"WHATSAPP "_s + digestTo + u" SENT"_s << u"SMS "_s + digestTo + u" SENT"_s;
        QCOMPARE(sentTo(m_scene.notices()), expected);
        // Only what was dispatched is on record as dispatched.
        QStringList dispatches;
        for (const QString &audit : m_scene.audits())
            if (audit.startsWith(u"ADMIN_PHONE_ALERT|"_s) ||
                audit.startsWith(u"EXECUTIVE_DIGEST_DISPATCHED|"_s))
                dispatches << audit.section(u'|', 0, 0);
        QStringList expectedDispatches;
        if (!alertTo.isEmpty()) expectedDispatches << u"ADMIN_PHONE_ALERT"_s;
        if (!digestTo.isEmpty()) expectedDispatches << u"EXECUTIVE_DIGEST_DISPATCHED"_s;
        QCOMPARE(dispatches, expectedDispatches);
    }

    // Only "sms" and "whatsapp", exactly, choose one channel; anything else tries both, and the
    // SMS outcome is the answer even when the WhatsApp message went out.
    void channels_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<bool>("smsFails");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("sent");
        const QString sms = u"SMS 0712345678 SENT"_s;
        const QString whatsApp = u"WHATSAPP 0712345678 SENT"_s;
        QTest::newRow("sms") << u"sms"_s << false << true << QStringList{sms};
        QTest::newRow("whatsapp") << u"whatsapp"_s << false << true << QStringList{whatsApp};
        QTest::newRow("auto") << u"auto"_s << false << true << QStringList{whatsApp, sms};
        QTest::newRow("upper-case SMS") << u"SMS"_s << false << true << QStringList{whatsApp, sms};
        QTest::newRow("auto, SMS refused")
            << u"auto"_s << true << false << QStringList{whatsApp, u"SMS 0712345678 FAILED"_s};
    }

    void channels() {
        QFETCH(QString, channel);
        QFETCH(bool, smsFails);
        QFETCH(bool, result);
        QFETCH(QStringList, sent);
        if (smsFails) {
            const bool whatsAppFirst = channel != u"sms"_s;
            QList<LoopbackHttpPeer::Reply> replies;
            if (whatsAppFirst) replies << LoopbackHttpPeer::Reply();
            replies << LoopbackHttpPeer::Reply{500, "Server Error", {}, "telco down"};
            m_scene.provider().scriptReplies(replies);
        }
        QString error;
        const bool got = gateways()->sendAdminAlert(u"Fee Settlement"_s, u"Paid"_s, channel, &error);
        QVERIFY2(got == result, qPrintable(error));
        QCOMPARE(sentTo(m_scene.notices()), sent);
    }

    // The digest over the demonstration school: its text, the same text sent by both channels,
    // and its audit entry.
    void digestOverTheDemoSchool() {
        DatabaseManager *database = DatabaseManager::instance();
        // The demonstration school replaces the profile: a fresh file of its own.
        m_scene.endTest();
        m_scene.close();
        QVERIFY(m_scene.open());
        QVERIFY(m_scene.startTest());
        QVERIFY(useKeyedMspaceGateways());
        database->seedDemoData();
        QString digest;
        QVERIFY(gateways()->sendExecutiveDigest(&digest));
        const QString portal = SchoolLanServer::instance()->portalUrl();
        QVERIFY(digest.endsWith(portal));
        const QString differences = goldenDifferences(
            golden(u"executive-digest.txt"_s), {{u"digest"_s, digest.left(digest.size() - portal.size())}});
        QVERIFY2(differences.isEmpty(), qPrintable(differences));

        const QStringList notices = m_scene.notices();
        QCOMPARE(notices.size(), 2);
        for (const QString &notice : notices)
            QCOMPARE(notice.section(u'|', 5), digest);
        QVERIFY(m_scene.audits().contains(
            u"EXECUTIVE_DIGEST_DISPATCHED|Sent daily operations digest to +254700100200"_s));
        database->setCurrentUser(UserRecord());
    }

    // A channel without its credentials queues the digest in the message log and sends nothing;
    // the caller is told what became of it on each channel, and with neither channel able to send
    // the trail says the digest was queued, not dispatched.
    void digestWithoutGateways_data() {
        QTest::addColumn<bool>("whatsAppKeyed");
        QTest::addColumn<bool>("smsKeyed");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<int>("whatsAppWay");
        QTest::addColumn<int>("smsWay");
        QTest::addColumn<QString>("entry");
        const int sent = int(DigestWay::Sent), queued = int(DigestWay::Queued);
        const QString dispatched =
            u"EXECUTIVE_DIGEST_DISPATCHED|Sent daily operations digest to 0712345678"_s;
        QTest::newRow("no gateway")
            << false << false << false << queued << queued
            << u"EXECUTIVE_DIGEST_QUEUED|Queued daily operations digest to 0712345678: no SMS or WhatsApp "
               "gateway is configured"_s;
        QTest::newRow("WhatsApp only") << true << false << false << sent << queued << dispatched;
        QTest::newRow("SMS only") << false << true << true << queued << sent << dispatched;
        QTest::newRow("both") << true << true << true << sent << sent << dispatched;
    }

    void digestWithoutGateways() {
        QFETCH(bool, whatsAppKeyed);
        QFETCH(bool, smsKeyed);
        QFETCH(bool, sent);
        QFETCH(int, whatsAppWay);
        QFETCH(int, smsWay);
        QFETCH(QString, entry);
        GatewayConfig config = gateways()->config();
        if (!whatsAppKeyed) config.whatsapp_api_key.clear();
        if (!smsKeyed) config.sms_api_key.clear();
        QVERIFY(gateways()->setConfig(config));
        DigestDelivery delivery;
        QCOMPARE(gateways()->sendExecutiveDigest(nullptr, nullptr, &delivery), sent);
        QCOMPARE(int(delivery.whatsApp), whatsAppWay);
        QCOMPARE(int(delivery.sms), smsWay);
        QCOMPARE(m_scene.provider().requests().size(), int(whatsAppKeyed) + int(smsKeyed));
        const auto way = [](bool keyed) { return keyed ? u"SENT"_s : u"QUEUED_AWAITING_CONFIG"_s; };
        QCOMPARE(sentTo(m_scene.notices()), QStringList({u"WHATSAPP 0712345678 "_s + way(whatsAppKeyed),
                                                         u"SMS 0712345678 "_s + way(smsKeyed)}));
        QStringList digestEntries;
        for (const QString &audit : m_scene.audits())
            if (audit.startsWith(u"EXECUTIVE_DIGEST_"_s)) digestEntries << audit;
        QCOMPARE(digestEntries, QStringList(entry));
    }

    // A ledger that cannot be read gives no digest: one stating fees of 0.00 would tell the
    // administrator nothing was collected. Nothing is sent or on record as dispatched, and the
    // answer says why.
    void digestOnAnUnreadLedger() {
        QVERIFY(
            exec(DatabaseManager::instance()->database(), u"ALTER TABLE fee_transactions RENAME TO away"_s));
        QString digest = u"stale"_s, error;
        const bool sent = gateways()->sendExecutiveDigest(&digest, &error);
        QVERIFY(
            exec(DatabaseManager::instance()->database(), u"ALTER TABLE away RENAME TO fee_transactions"_s));
        QVERIFY2(!sent, qPrintable(digest));
        QCOMPARE(error, digestTotalsUnreadText());
        QCOMPARE(digest, QString());
        QCOMPARE(m_scene.notices(), QStringList());
        for (const QString &audit : m_scene.audits())
            QVERIFY2(!audit.startsWith(u"EXECUTIVE_DIGEST_DISPATCHED|"_s), qPrintable(audit));
    }

    // Any figure of the digest that cannot be read gives no digest, as the fee totals do: 0 %
    // present, no staff clocked in or no lessons would each pass for what the school holds. With
    // the settings unreadable neither the digest nor an alert goes out, and neither says that no
    // phone is configured. Nothing is sent or on record as dispatched.
    void digestOnUnreadFigures_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("digestRefusal");
        QTest::addColumn<QString>("alertRefusal"); // empty: the alert goes out
        const QString figures = digestFiguresUnreadText();
        QTest::newRow("attendance") << u"attendance"_s << figures << QString();
        QTest::newRow("enrolled learners") << u"students"_s << figures << QString();
        QTest::newRow("staff") << u"staff"_s << figures << QString();
        QTest::newRow("staff punches") << u"biometric_punch_logs"_s << figures << QString();
        QTest::newRow("teacher on duty") << u"teacher_duties"_s << figures << QString();
        QTest::newRow("lessons") << u"timetable_entries"_s << figures << QString();
        QTest::newRow("gate passes") << u"gate_passes"_s << figures << QString();
        // A figure the digest does not carry does not hold it back.
        QTest::newRow("books on loan, not in the digest") << u"book_loans"_s << QString() << QString();
        QTest::newRow("settings") << u"school_settings"_s << alertSettingsUnreadText()
                                  << alertSettingsUnreadText();
    }

    void digestOnUnreadFigures() {
        QFETCH(QString, table);
        QFETCH(QString, digestRefusal);
        QFETCH(QString, alertRefusal);
        const QSqlDatabase db = DatabaseManager::instance()->database();
        QVERIFY(exec(db, u"ALTER TABLE %1 RENAME TO away"_s.arg(table)));
        QString digest = u"stale"_s, digestError, alertError;
        const bool digested = gateways()->sendExecutiveDigest(&digest, &digestError);
        const bool alerted =
            gateways()->sendAdminAlert(u"Fee Settlement"_s, u"Paid"_s, u"sms"_s, &alertError);
        QVERIFY(exec(db, u"ALTER TABLE away RENAME TO %1"_s.arg(table)));
        QCOMPARE(digested, digestRefusal.isEmpty());
        QCOMPARE(digestError, digestRefusal);
        QCOMPARE(digest.isEmpty(), !digestRefusal.isEmpty());
        QCOMPARE(alerted, alertRefusal.isEmpty());
        QCOMPARE(alertError, alertRefusal);
        QStringList expected;
        if (digestRefusal.isEmpty()) expected << u"WHATSAPP 0712345678 SENT"_s << u"SMS 0712345678 SENT"_s;
        if (alertRefusal.isEmpty()) expected << u"SMS 0712345678 SENT"_s;
        QCOMPARE(sentTo(m_scene.notices()), expected);
        if (!digestRefusal.isEmpty())
            for (const QString &audit : m_scene.audits())
                QVERIFY2(!audit.startsWith(u"EXECUTIVE_DIGEST_DISPATCHED|"_s), qPrintable(audit));
    }

    // The digest carries the school's money, and its text goes back to whoever asked for it: for
    // a role the money is not read for the ledger is not read, and no digest is made, sent or on
    // record as dispatched.
    void digestForARoleNotShownMoney_data() {
        QTest::addColumn<QString>("role");
        QTest::newRow("teacher") << u"Teacher"_s;
        QTest::newRow("secretary") << u"Secretary"_s;
        QTest::newRow("nobody signed in") << QString();
    }
    void digestForARoleNotShownMoney() {
        QFETCH(QString, role);
        QVERIFY(!AccessPolicy::readsSchoolMoney(role));
        DatabaseManager::instance()->setCurrentUser(userOfRole(role));
        QString digest = u"stale"_s, error;
        bool sent = true;
        const QStringList statements = statementsRunBy(DatabaseManager::instance()->database(), [&] {
            sent = gateways()->sendExecutiveDigest(&digest, &error);
        });
        QVERIFY(!sent);
        QCOMPARE(error, digestMoneyWithheldText());
        QCOMPARE(digest, QString());
        QCOMPARE(statements.filter(u"fee_transactions"_s), QStringList());
        QCOMPARE(m_scene.notices(), QStringList());
        for (const QString &audit : m_scene.audits())
            QVERIFY2(!audit.startsWith(u"EXECUTIVE_DIGEST_DISPATCHED|"_s), qPrintable(audit));
    }

    // The collection pace is capped at 100 and never divides by less than one unit; the teacher
    // on duty is the first duty only.
    void digestFigures_data() {
        QTest::addColumn<int>("billed");
        QTest::addColumn<int>("collected");
        QTest::addColumn<QString>("pace");
        QTest::newRow("nothing billed") << 0 << 50 << u"100.0"_s;
        QTest::newRow("a quarter") << 2000 << 500 << u"25.0"_s;
        QTest::newRow("overpaid") << 1000 << 1500 << u"100.0"_s;
        QTest::newRow("nothing at all") << 0 << 0 << u"0.0"_s;
    }

    void digestFigures() {
        QFETCH(int, billed);
        QFETCH(int, collected);
        QFETCH(QString, pace);
        m_scene.endTest();
        m_scene.close();
        QVERIFY(m_scene.open());
        QVERIFY(m_scene.startTest());
        QVERIFY(useKeyedMspaceGateways());
        const QSqlDatabase db = DatabaseManager::instance()->database();
        QVERIFY(exec(db,
                     u"INSERT INTO students (admission_no, full_name, gender, dob, nemis_upi, grade_level, "
                     "stream, pathway, boarding_status, guardian_name, guardian_phone, guardian_email, "
                     "created_at) VALUES ('A1', 'Learner', 'Female', '', '', 'Grade 6', 'Green', '', "
                     "'Day', '', '', '', '')"_s));
        int receipt = 0;
        for (const auto &[type, amount] :
             {std::pair{u"INVOICE"_s, billed}, std::pair{u"PAYMENT"_s, collected}})
            if (amount > 0)
                QVERIFY(exec(db, u"INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, "
                                 "payment_method, reference_code, amount, term, academic_year, tx_date, "
                                 "recorded_by) VALUES ('R%1', 1, '%2', 'Fees', 'Cash', '', %3, 'Term 1', "
                                 "'2026', '2026-03-01', 'Bursar')"_s.arg(++receipt)
                                     .arg(type)
                                     .arg(amount)));
        QVERIFY(exec(db,
                     u"INSERT INTO staff (staff_no, full_name, tsc_number, role_department, phone, email, "
                     "qualification) VALUES ('S1', 'Aisha Noor', '', '', '', '', '')"_s));
        QVERIFY(exec(db, u"INSERT INTO teacher_duties (teacher_id, week_label, duty_area, duty_days) VALUES "
                         "(1, 'W', 'Gate', 'Mon'), (1, 'W', 'Dining', 'Wed')"_s));
        // A name that looks like a placeholder is kept as typed, not filled with a figure.
        setSetting(u"school_name"_s, u"Shule ya %5"_s);
        QString digest;
        gateways()->sendExecutiveDigest(&digest);
        QVERIFY2(digest.contains(u"[Shule ya %5 (Main Campus) \u2014"_s), qPrintable(digest));
        QVERIFY2(digest.contains(u"(Term Collection Pace: %1%)"_s.arg(pace)), qPrintable(digest));
        QVERIFY2(digest.contains(u"(TOD: Aisha Noor (Gate))"_s), qPrintable(digest));
    }
};

QTEST_GUILESS_MAIN(AdminAlertsTest)
#include "tst_admin_alerts.moc"
