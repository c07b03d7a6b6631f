// The sickbay tab: visits in the log with their outcome and the guardian's text, the search and
// the counts it narrows, and the text to the guardian, sent to a fake provider on loopback only
// once the visit is validated and stored.

#include "WelfarePageFixture.h"
#include "core/database/DatabaseManager.h"
#include "core/welfare/WelfareRecords.h"
#include "services/messaging/CommunicationGatewayManager.h"
#include "support/Golden.h"
#include "support/LearnerTyping.h"
#include "support/LoopbackHttpPeer.h"
#include "support/LoopbackProviders.h"
#include "support/UnreadableColumn.h"
#include "ui/pages/welfare/CampusWelfarePage.h"
#include "ui/pages/welfare/SickbayTab.h"
#include "ui/widgets/RegisterPager.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

struct VisitInput {
    QString symptoms;
    QString diagnosis;
    QString treatment;
    bool referred = false;
    bool sms = true;
};

std::function<int(QDialog *)> logVisit(const VisitInput &input) {
    return [input](QDialog *dialog) {
        chooseLearnerOf(dialog, u"ADM-001"_s);
        field<QLineEdit>(dialog, "symptomsEdit")->setText(input.symptoms);
        field<QLineEdit>(dialog, "diagnosisEdit")->setText(input.diagnosis);
        field<QLineEdit>(dialog, "treatmentEdit")->setText(input.treatment);
        field<QCheckBox>(dialog, "referBox")->setChecked(input.referred);
        field<QCheckBox>(dialog, "smsBox")->setChecked(input.sms);
        return pressSave(dialog);
    };
}

// The gateway as the school configured it: MSpace with a key, or nothing at all, at the
// provider's own address (an earlier test's fake is gone with that test).
bool configureSms(bool withKey) {
    GatewayConfig config = CommunicationGatewayManager::instance()->config();
    config.sms_provider = u"mspace"_s;
    config.sms_endpoint.clear();
    config.sms_api_key = withKey ? u"sms-key-7c1f9e2b44d0a8"_s : QString();
    config.sms_username = withKey ? u"shule_sms"_s : QString();
    config.sms_sender_id = u"SHULE"_s;
    return CommunicationGatewayManager::instance()->setConfig(config);
}

QString bodies(const QList<LoopbackHttpPeer::Request> &requests) {
    QStringList texts;
    for (const LoopbackHttpPeer::Request &request : requests)
        texts << QString::fromUtf8(request.method + ' ' + request.target + '\n' + request.body);
    return texts.join(u"\n--\n"_s);
}

} // namespace

class SickbayTabTest : public PageTest<WelfarePageFixture> {
    Q_OBJECT

    std::unique_ptr<LoopbackHttpPeer> m_provider;
    std::unique_ptr<LoopbackProviders> m_fake;

    // "status|number" of each outcome the gateway logged, in order.
    QStringList smsLog() const {
        return queryRows(m_fixture->db(),
                         u"SELECT status, recipient_contact FROM parent_notices ORDER BY id"_s);
    }

protected:
    void setUpFixture() override {
        PageTest::setUpFixture();
        if (QTest::currentTestFailed()) return;
        m_provider = std::make_unique<LoopbackHttpPeer>();
        QVERIFY(m_provider->listen());
        m_fake = std::make_unique<LoopbackProviders>(m_provider->port());
        QVERIFY(configureSms(true));
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_name"_s, u"Kilimani & Sons <Academy>"_s));
    }
    void tearDownFixture() override {
        m_fake.reset();
        m_provider.reset();
        PageTest::tearDownFixture();
    }

private slots:
    // The text each kind of visit sends, as the provider receives it, and the row it leaves.
    void guardianTexts() {
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s, u"Boarding"_s, u"Active"_s,
                                               u"+254 712 000 001"_s));
        struct Case {
            bool referred;
            QString treatment, outcome, status;
        };
        const QList<Case> cases = {{true, u"Paracetamol 500mg"_s, u"🏥 Referred to Hospital"_s, u"Referred"_s},
                                   {false, u"ORS, bed rest"_s, u"Treated"_s, u"Treated"_s},
                                   {false, QString(), u"Treated"_s, u"Treated"_s}};
        SickbayTab tab;
        tab.refresh();
        QStringList stored;
        for (const Case &c : cases) {
            m_fixture->prompts.onDialog =
                logVisit({u"Fever 38.4C"_s, u"Suspected malaria"_s, c.treatment, c.referred, true});
            buttonWithText(&tab, u"+ Log Sickbay Clinic Visit"_s)->click();
            QVERIFY(m_fixture->prompts.messages.isEmpty());
            QCOMPARE(rowTexts(tab.visitTable(), 0),
                     (QStringList{u"2026-03-01"_s, u"ADM-001"_s, u"Achieng Otieno"_s, u"Grade 8 (JSS)"_s,
                                  u"Fever 38.4C"_s, u"Suspected malaria — "_s + c.treatment, c.outcome,
                                  u"✓ Parent SMS (Wanjiru Kamau)"_s}));
            QCOMPARE(cellInk(tab.visitTable(), 0, 6) == QColor(u"#dc2626"_s), c.referred);
            stored.prepend(u"%1|1|%2"_s.arg(c.status).arg(c.referred ? 1 : 0));
        }
        QCOMPARE(
            queryRows(
                m_fixture->db(),
                u"SELECT status, parent_notified, referred_hospital FROM sickbay_visits ORDER BY id DESC"_s),
            stored);
        QCOMPARE(smsLog(), QStringList(3, u"SENT|0712000001"_s));
        const QString differences =
            goldenDifferences(QStringLiteral(QUELLORA_TESTS_DIR "/ui/pages/welfare/golden/sickbay-sms.txt"),
                              {{u"requests"_s, bodies(m_provider->requests())}});
        QVERIFY2(differences.isEmpty(), qPrintable(differences));
    }

    // No text goes out: the gateway is not configured, the guardian has no phone, the box is
    // unchecked; the visit is stored all the same and shows "No SMS".
    void noText_data() {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("sms");
        QTest::addColumn<QString>("attendant");
        QTest::addColumn<QString>("recorder");
        QTest::newRow("no gateway") << false << u"0712000001"_s << true << u"Nurse Atieno"_s
                                    << u"Nurse Atieno"_s;
        // Cleared, the attendant is the signed-in user, as the register fills it.
        QTest::newRow("blank phone") << true << u"   "_s << true << QString() << u"Wanjiru Kamau"_s;
        QTest::newRow("box unchecked")
            << true << u"0712000001"_s << false << u" Nurse Atieno "_s << u"Nurse Atieno"_s;
    }
    void noText() {
        QFETCH(bool, configured);
        QFETCH(QString, phone);
        QFETCH(bool, sms);
        QFETCH(QString, attendant);
        QFETCH(QString, recorder);
        QVERIFY(configureSms(configured));
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s, u"Boarding"_s, u"Active"_s,
                                               phone));
        SickbayTab tab;
        tab.refresh();
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            field<QLineEdit>(dialog, "attendantEdit")->setText(attendant);
            return logVisit({u"Headache"_s, {}, u"Rest"_s, false, sms})(dialog);
        };
        buttonWithText(&tab, u"+ Log Sickbay Clinic Visit"_s)->click();
        // Not configured, the gateway queues the text and says it was not sent.
        QCOMPARE(smsLog(), configured ? QStringList() : QStringList{u"QUEUED_AWAITING_CONFIG|0712000001"_s});
        QVERIFY(m_fixture->prompts.messages.isEmpty());
        QCOMPARE(cellText(tab.visitTable(), 0, 7), u"No SMS (%1)"_s.arg(recorder));
        QCOMPARE(scalar(m_fixture->db(), u"SELECT parent_notified FROM sickbay_visits"_s).toInt(), 0);
    }

    // The form's labels read as written: a label for a field takes a lone "&" for the mark of its
    // shortcut, so "Treatment & Medication:" showed "Treatment _Medication:".
    void formLabelsReadAsWritten() {
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s));
        SickbayTab tab;
        tab.refresh();
        QStringList shown;
        QStringList lone;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            for (const QLabel *label : dialog->findChildren<QLabel *>()) {
                if (!label->buddy()) continue;
                QString text = label->text();
                // As the label draws it: "&&" is an ampersand, a lone "&" marks the next letter.
                if (QString(text).remove(u"&&"_s).contains(u'&')) lone << text;
                shown << text.replace(u"&&"_s, u"&"_s);
            }
            return int(QDialog::Rejected);
        };
        buttonWithText(&tab, u"+ Log Sickbay Clinic Visit"_s)->click();
        QVERIFY2(lone.isEmpty(), qPrintable(lone.join(u" | "_s)));
        QVERIFY2(shown.contains(u"Treatment & Medication:"_s), qPrintable(shown.join(u" | "_s)));
    }

    // A visit the register refuses (no symptoms, a held write lock, a refused commit) sends nothing.
    void refusedVisitSendsNothing() {
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s));
        SickbayTab tab;
        tab.refresh();
        m_fixture->prompts.onDialog = logVisit({u"   "_s, {}, {}, true, true});
        buttonWithText(&tab, u"+ Log Sickbay Clinic Visit"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.at(0).title, u"Validation"_s);
        QCOMPARE(m_fixture->prompts.messages.at(0).text, u"Presenting symptoms are required."_s);

        auto lock = m_fixture->holdWriteLock();
        QVERIFY(lock->ok());
        m_fixture->prompts.onDialog = logVisit({u"Fever"_s, {}, {}, true, true});
        buttonWithText(&tab, u"+ Log Sickbay Clinic Visit"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.at(1).title, u"Save Failed"_s);
        QVERIFY2(m_fixture->prompts.messages.at(1).text.contains(lock->shownReason()),
                 qPrintable(m_fixture->prompts.messages.at(1).text));
        QVERIFY(lock->lift());

        // Every statement of the save goes through and only its commit is refused.
        WriteObstacle gate(u"commit"_s, m_fixture->folder() + u"/school.sqlite3"_s, m_fixture->db());
        QVERIFY(gate.ok());
        buttonWithText(&tab, u"+ Log Sickbay Clinic Visit"_s)->click();
        QVERIFY(gate.lift());
        QCOMPARE(m_fixture->prompts.messages.at(2).title, u"Save Failed"_s);
        QVERIFY2(m_fixture->prompts.messages.at(2).text.contains(gate.shownReason()),
                 qPrintable(m_fixture->prompts.messages.at(2).text));
        QVERIFY(smsLog().isEmpty());
        QVERIFY(m_provider->requests().isEmpty());
        QCOMPARE(scalar(m_fixture->db(), u"SELECT COUNT(*) FROM sickbay_visits"_s).toInt(), 0);
    }

    // The guardian's notice marks the visit the save stored, by the id the save gave: with the
    // learners unreadable once the visit is in, as a failing disk would leave them, the visit is
    // still marked and the nurse is not told a save failed after the guardian was texted.
    void noticeMarksTheVisitStored() {
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s, u"Boarding"_s, u"Active"_s,
                                               u"+254 712 000 001"_s));
        SickbayTab tab;
        tab.refresh();
        UnreadableColumn names(m_fixture->db(), u"students"_s, u"full_name"_s,
                               u"EXISTS (SELECT 1 FROM sickbay_visits)"_s);
        QVERIFY(names.ok());
        m_fixture->prompts.onDialog = logVisit({u"Fever 38.4C"_s, {}, u"Paracetamol"_s, false, true});
        buttonWithText(&tab, u"+ Log Sickbay Clinic Visit"_s)->click();
        QVERIFY(names.putBack());
        QCOMPARE(m_provider->requests().size(), 1);
        QCOMPARE(smsLog(), QStringList{u"SENT|0712000001"_s});
        QCOMPARE(queryRows(m_fixture->db(), u"SELECT symptoms, parent_notified FROM sickbay_visits"_s),
                 QStringList{u"Fever 38.4C|1"_s});
        for (const auto &message : std::as_const(m_fixture->prompts.messages))
            QVERIFY2(message.title != u"Save Failed"_s, qPrintable(message.text));
    }

    // The search narrows the rows and all three counts; only today's visits count as today's.
    void searchAndCounts() {
        const int a = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s);
        const int b = WelfarePageFixture::addLearner(u"ADM-002"_s, u"Brian Kamau"_s);
        DatabaseManager *dbm = DatabaseManager::instance();
        const auto visit = [](int learner, const QString &date, const QString &diagnosis, bool referred) {
            SickbayVisitRecord v;
            v.student_id = learner;
            v.visit_date = date;
            v.symptoms = u"Fever"_s;
            v.diagnosis = diagnosis;
            v.referred_hospital = referred;
            return v;
        };
        QVERIFY(dbm->recordSickbayVisit(visit(a, u"2026-02-28"_s, u"Malaria, confirmed"_s, true)));
        QVERIFY(dbm->recordSickbayVisit(visit(b, u"2026-03-01"_s, u"suspected malaria"_s, false)));
        QVERIFY(dbm->recordSickbayVisit(visit(b, u"2026-03-01"_s, u"Flu"_s, true)));
        SickbayTab tab;
        tab.refresh();
        QCOMPARE(
            tab.summary()->text(),
            u"Total Dispensary Visits: 3   •   Today's Visits: 2   •   External Hospital Referrals: 2"_s);
        tab.search()->setText(u"MALARIA"_s);
        QCOMPARE(tab.visitTable()->rowCount(), 2);
        QCOMPARE(
            tab.summary()->text(),
            u"Total Dispensary Visits: 2   •   Today's Visits: 1   •   External Hospital Referrals: 1"_s);
        tab.search()->setText(u"adm-001"_s);
        QCOMPARE(tab.visitTable()->rowCount(), 1);
        QCOMPARE(cellText(tab.visitTable(), 0, 2), u"Achieng Otieno"_s);
    }

    // The log is read a page at a time, newest first: the pager turns the pages, the counts
    // cover the whole log, a search starts again on its first page, and the visit list is
    // exactly the rows on screen.
    void logReadAPageAtATime() {
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s));
        QVERIFY(exec(
            m_fixture->db(),
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
            "INSERT INTO sickbay_visits (student_id, visit_date, symptoms, diagnosis, referred_hospital) "
            "SELECT (SELECT id FROM students), '2026-02-01', 'visit ' || i, CASE WHEN i % 10 = 0 "
            "THEN 'Malaria' ELSE 'Flu' END, i % 50 = 0 FROM n"_s));
        SickbayTab tab;
        tab.refresh();
        const auto shows = [&tab](int rows, const QString &first, const QString &page) {
            bool listed = tab.shownVisits().size() == rows;
            for (int row = 0; listed && row < rows; ++row)
                listed = tab.shownVisits().at(row).symptoms == cellText(tab.visitTable(), row, 4);
            return listed && tab.visitTable()->rowCount() == rows &&
                   cellText(tab.visitTable(), 0, 4) == first && tab.pager()->pageLabel()->text() == page;
        };
        QVERIFY(shows(100, u"visit 250"_s, u"Page 1 of 3"_s));
        QCOMPARE(
            tab.summary()->text(),
            u"Total Dispensary Visits: 250   •   Today's Visits: 0   •   External Hospital Referrals: 5"_s);
        tab.pager()->nextButton()->click();
        QVERIFY(shows(100, u"visit 150"_s, u"Page 2 of 3"_s));
        tab.pager()->lastButton()->click();
        QVERIFY(shows(50, u"visit 50"_s, u"Page 3 of 3"_s));
        tab.search()->setText(u"MALARIA"_s);
        QVERIFY(shows(25, u"visit 250"_s, u"Page 1 of 1"_s));
        QCOMPARE(
            tab.summary()->text(),
            u"Total Dispensary Visits: 25   •   Today's Visits: 0   •   External Hospital Referrals: 5"_s);
    }

    void screenshots() {
        QVERIFY(configureSms(false));
        const int a = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s);
        const int b = WelfarePageFixture::addLearner(u"ADM-002"_s, u"Brian Kamau"_s);
        DatabaseManager *dbm = DatabaseManager::instance();
        const QList<std::tuple<int, QString, QString, QString, bool>> visits = {
            {a, u"Fever 38.4C, headache"_s, u"Suspected malaria"_s, u"Paracetamol 500mg TDS"_s, true},
            {b, u"Stomach ache"_s, u"Indigestion"_s, u"ORS, bed rest"_s, false},
            {a, u"Sprained ankle"_s, u"Minor sprain"_s, u"Ice pack, crepe bandage"_s, false}};
        for (const auto &[learner, symptoms, diagnosis, treatment, referred] : visits) {
            SickbayVisitRecord v;
            v.student_id = learner;
            v.symptoms = symptoms;
            v.diagnosis = diagnosis;
            v.treatment_given = treatment;
            v.referred_hospital = referred;
            v.status = referred ? u"Referred"_s : u"Treated"_s;
            v.parent_notified = referred;
            QVERIFY(dbm->recordSickbayVisit(v));
        }
        CampusWelfarePage page;
        page.openTab(2);
        page.resize(kLaptopPage);
        QStringList cut;
        QVERIFY(keepBothThemes(
            &page, u"welfare-sickbay"_s, [&page] { page.refreshAllTabs(); }, &cut));
        QCOMPARE(cut, QStringList());
    }
};

QTEST_MAIN(SickbayTabTest)
#include "tst_sickbaytab.moc"
