// Result slips to guardians: the slip texts of a small class, what a teacher may compose, when the
// slips are composed again, sending them by SMS and WhatsApp to a provider on loopback (what it
// receives, what is logged, what the summary says when some fail), the page guarded while it
// waits, and how the review looks in both themes.

#include "AssessmentsFixture.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/SqliteHandle.h"
#include "services/messaging/GatewayTimeLimits.h"
#include "support/ContrastCheck.h"
#include "support/ElidedCells.h"
#include "support/LoopbackGateway.h"
#include "support/QueryPlans.h"
#include "support/ScreenTestMain.h"
#include "ui/pages/assessments/AssessmentsPage.h"
#include "ui/pages/assessments/ResultSlipsDialog.h"

#include <QCheckBox>
#include <QPointer>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

const QString kGrade7 = u"Grade 7 (JSS)"_s;
const QString kTitle = u"Send 1-Click Parent SMS / WhatsApp Exam Result Slips"_s;

bool setLearner(int id, const QString &column, const QVariant &value) {
    QSqlQuery update(DatabaseManager::instance()->database());
    update.prepare(u"UPDATE students SET %1 = ? WHERE id = ?"_s.arg(column));
    update.addBindValue(value);
    update.addBindValue(id);
    return update.exec();
}

// A class of six in Grade 7 East and one learner of Grade 8. Amina has eight subjects and a
// balance; Brian no phone; Chebet no marks; Dalia a stored fee lock; Esther a balance of one cent;
// Faith of the West stream the best mean. The school's name is longer than a slip takes and its
// currency is not the shilling.
void seedClass() {
    DatabaseManager *dbm = DatabaseManager::instance();
    dbm->setSetting(u"school_name"_s, u"Mwangaza Academy of Excellence"_s);
    dbm->setSetting(u"fee_lock_threshold"_s, u"50000"_s);
    LocalizationManager::instance()->setCurrency(u"UGX"_s, u"USh"_s);
    const int amina = addLearner(u"ADM-001"_s, u"Amina Hassan"_s, kGrade7, u"East"_s);
    const int brian = addLearner(u"ADM-002"_s, u"Brian Otieno"_s, kGrade7, u"East"_s);
    const int chebet = addLearner(u"ADM-003"_s, u"Chebet Mutai"_s, kGrade7, u"East"_s);
    const int dalia = addLearner(u"ADM-004"_s, u"Dalia Wanjiru"_s, kGrade7, u"East"_s);
    const int esther = addLearner(u"ADM-005"_s, u"Esther Njeri"_s, kGrade7, u"East"_s);
    const int faith = addLearner(u"ADM-006"_s, u"Faith 100% Akinyi"_s, kGrade7, u"West"_s);
    const int other = addLearner(u"ADM-007"_s, u"George Kiprop"_s, u"Grade 8 (JSS)"_s, u"East"_s);
    setLearner(amina, u"guardian_phone"_s, u"  0712000001 "_s);
    setLearner(brian, u"guardian_phone"_s, u""_s);
    setLearner(chebet, u"guardian_phone"_s, u"0712000003"_s);
    setLearner(dalia, u"guardian_phone"_s, u"0712000004"_s);
    setLearner(dalia, u"fee_locked"_s, 1);
    setLearner(esther, u"guardian_phone"_s, u"0712000005"_s);
    setLearner(faith, u"guardian_phone"_s, u"0712000006"_s);
    setLearner(other, u"guardian_phone"_s, u"0712000007"_s);
    const QList<QPair<QString, double>> aminaMarks = {
        {u"Mathematics"_s, 80},   {u"CRE"_s, 70},     {u"English"_s, 65},   {u"Kiswahili"_s, 50},
        {u"Agriculture"_s, 60.4}, {u"Biology"_s, 55}, {u"Chemistry"_s, 45}, {u"Physics"_s, 40}};
    for (const auto &[subject, score] : aminaMarks)
        addMark(amina, subject, score);
    addFee(amina, u"INVOICE"_s, 12345.60);
    addMark(brian, u"Mathematics"_s, 90);
    addMark(dalia, u"Mathematics"_s, 30);
    addMark(esther, u"English"_s, 20);
    addFee(esther, u"INVOICE"_s, 0.01);
    addMark(faith, u"Mathematics"_s, 95);
    addMark(other, u"Mathematics"_s, 99);
    addMark(amina, u"Mathematics"_s, 10, u"Term 2"_s);
}

ResultSlipsDialog *slipsOf(QDialog *dialog) {
    return qobject_cast<ResultSlipsDialog *>(dialog);
}

const ResultSlipRow *slipOf(const ResultSlipsDialog &dialog, const QString &admission) {
    for (const ResultSlipRow &slip : dialog.slips())
        if (slip.admission_no == admission) return &slip;
    return nullptr;
}

// "ticked/enabled" of a learner's send box, "missing" when the learner has no row.
QString boxOf(const ResultSlipsDialog &dialog, const QString &admission) {
    for (int row = 0; row < dialog.slips().size(); ++row) {
        if (dialog.slips().at(row).admission_no != admission) continue;
        return u"%1/%2"_s.arg(dialog.isTicked(row) ? u"ticked"_s : u"unticked"_s,
                              dialog.mayTick(row) ? u"enabled"_s : u"disabled"_s);
    }
    return u"missing"_s;
}

QStringList admissions(const ResultSlipsDialog &dialog) {
    QStringList shown;
    for (const ResultSlipRow &slip : dialog.slips())
        shown << slip.admission_no;
    return shown;
}

// "type|channel|name|contact|admission|title|status" of every notice logged, oldest first.
QStringList notices() {
    return queryRows(
        DatabaseManager::instance()->database(),
        u"SELECT notice_type || '|' || channel || '|' || recipient_name || '|' || recipient_contact "
        "|| '|' || student_admission || '|' || title || '|' || status FROM parent_notices "
        "ORDER BY id"_s);
}

} // namespace

class TestResultSlips : public PageTest<AssessmentsFixture> {
    Q_OBJECT

    QStringList messages() const {
        QStringList said;
        for (const ScriptedPrompts::Message &m : m_fixture->prompts.messages)
            said << m.kind + u'|' + m.title + u'|' + m.text;
        return said;
    }

    // Opens the page's slips on Grade 7, lets the script choose, and accepts.
    void sendFromPage(AssessmentsPage *page, const std::function<void(ResultSlipsDialog *)> &choose) {
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            ResultSlipsDialog *slips = slipsOf(dialog);
            if (!slips) return int(QDialog::Rejected);
            child<QComboBox>(slips, u"gradeBox"_s)->setCurrentText(kGrade7);
            choose(slips);
            return int(QDialog::Accepted);
        };
        buttonWithText(page, u"SMS Result Slips"_s)->click();
    }

private slots:
    // Each learner's slip as composed with both options ticked: the texts, the phone column and
    // the send box.
    void slipTexts_data() {
        QTest::addColumn<QString>("admission");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("box");
        QTest::newRow("eight subjects, first six, balance in the school's currency")
            << u"ADM-001"_s
            << u"Mwangaza Academy o Term 1 Results: Amina Hassan (ADM-001) Mean 58.1% (AE1) Pos 3/5. "
               "AGRI:60ME2 BIOL:55AE1 CRE:70ME1 CHEM:45AE2 ENGL:65ME2 KISW:50AE1 | Fee Bal: UGX 12,346"_s
            << u"0712000001"_s << QString() << u"ticked/enabled"_s;
        QTest::newRow("no phone")
            << u"ADM-002"_s
            << u"Mwangaza Academy o Term 1 Results: Brian Otieno (ADM-002) Mean 90.0% (EE1) Pos 2/5. MATH:90EE1"_s
            << u"Missing Phone"_s << QString() << u"unticked/disabled"_s;
        // A learner who sat nothing is not ranked: her slip says she has no marks, and the
        // others' positions are out of the learners ranked.
        QTest::newRow("no score")
            << u"ADM-003"_s
            << u"Mwangaza Academy o Term 1 Results: Chebet Mutai (ADM-003) has no marks recorded for Term 1."_s
            << u"0712000003"_s << QString() << u"unticked/enabled"_s;
        QTest::newRow("fee-locked skipped")
            << u"ADM-004"_s
            << u"Mwangaza Academy o Term 1 Results: Dalia Wanjiru (ADM-004) Mean 30.0% (BE1) Pos 4/5. MATH:30BE1"_s
            << u"0712000004"_s << u"🔒 Skipped (Fee-Locked Learner)"_s << u"unticked/disabled"_s;
        QTest::newRow("a cent owed is no balance")
            << u"ADM-005"_s
            << u"Mwangaza Academy o Term 1 Results: Esther Njeri (ADM-005) Mean 20.0% (BE2) Pos 5/5. ENGL:20BE2"_s
            << u"0712000005"_s << QString() << u"ticked/enabled"_s;
    }
    void slipTexts() {
        QFETCH(QString, admission);
        QFETCH(QString, message);
        QFETCH(QString, mobile);
        QFETCH(QString, preview);
        QFETCH(QString, box);
        seedClass();
        ResultSlipsDialog dialog(kGrade7, u"All Terms"_s);
        const ResultSlipRow *slip = slipOf(dialog, admission);
        QVERIFY(slip);
        QCOMPARE(slip->message, message);
        QCOMPARE(boxOf(dialog, admission), box);
        const int row = int(slip - dialog.slips().constData());
        const QAbstractItemModel *model = dialog.table()->model();
        QCOMPARE(model->index(row, 3).data().toString(), mobile);
        QCOMPARE(model->index(row, 5).data().toString(), preview.isEmpty() ? message : preview);
    }

    // The whole class in the order of the results, the grade chosen from the page's filter and the
    // term from the setting; Grade 8 and Term 2 marks stay out. Clearing the options brings the
    // locked learner back like any other and drops the balance text.
    void classAndOptions() {
        seedClass();
        ResultSlipsDialog dialog(kGrade7, u"All Terms"_s);
        QCOMPARE(child<QComboBox>(&dialog, u"gradeBox"_s)->currentText(), kGrade7);
        QCOMPARE(dialog.term(), u"Term 1"_s);
        QCOMPARE(admissions(dialog), (QStringList{u"ADM-006"_s, u"ADM-002"_s, u"ADM-001"_s, u"ADM-004"_s,
                                                  u"ADM-005"_s, u"ADM-003"_s}));
        QCOMPARE(dialog.table()->model()->index(2, 4).data().toString(), u"58.1% • Pos 3"_s);
        QCOMPARE(dialog.table()->model()->index(5, 4).data().toString(), u"No marks"_s);
        QVERIFY(slipOf(dialog, u"ADM-006"_s)->message.contains(u"(ADM-006) Mean 95.0%"_s));
        child<QCheckBox>(&dialog, u"skipFeeLocked"_s)->setChecked(false);
        QCOMPARE(boxOf(dialog, u"ADM-004"_s), u"ticked/enabled"_s);
        QVERIFY(slipOf(dialog, u"ADM-004"_s)->sendable);
        child<QCheckBox>(&dialog, u"includeFeeBalance"_s)->setChecked(false);
        QVERIFY(!slipOf(dialog, u"ADM-001"_s)->message.contains(u"Fee Bal"_s));
    }

    // A grade's results grow with the school and its years of marks: they are read on a worker of
    // their own, with a progress window, while the window's thread goes on turning its events; none
    // of the marks is read on the window's connection, and the slips are those of the results. A
    // read the person cancels composes nothing.
    void theClassResultsAreReadOffTheWindow() {
        seedClass();
        bool turned = false;
        QTimer::singleShot(0, this, [&] { turned = true; });
        QStringList shown;
        const QStringList onTheWindow = statementsRunBy(m_fixture->db(), [&] {
            ResultSlipsDialog dialog(kGrade7, u"All Terms"_s);
            QVERIFY2(turned, "the window's events waited for the class results");
            shown = admissions(dialog);
        });
        for (const QString &statement : onTheWindow)
            QVERIFY2(!statement.contains(u"FROM assessments a WHERE"_s),
                     qPrintable(u"read on the window: "_s + statement));
        QCOMPARE(m_fixture->prompts.progressLabels,
                 QStringList{u"Composing Result Slips\nReading the class's results\u2026"_s});
        QCOMPARE(shown, (QStringList{u"ADM-006"_s, u"ADM-002"_s, u"ADM-001"_s, u"ADM-004"_s, u"ADM-005"_s,
                                     u"ADM-003"_s}));

        // Another user signed in at the desk while the results were read: nothing read for the
        // first is composed for them.
        bool switched = false;
        m_fixture->prompts.whileProgressing = [&](int, int) {
            if (!std::exchange(switched, true)) AssessmentsFixture::signIn(u"Principal"_s);
        };
        ResultSlipsDialog afterSwitch(kGrade7, u"All Terms"_s);
        m_fixture->prompts.whileProgressing = {};
        QVERIFY(switched);
        QVERIFY(afterSwitch.slips().isEmpty());
        QCOMPARE(afterSwitch.table()->model()->rowCount(), 0);

        m_fixture->prompts.cancelProgressAt = 0;
        ResultSlipsDialog cancelled(kGrade7, u"All Terms"_s);
        QVERIFY(cancelled.slips().isEmpty());
        QCOMPARE(cancelled.table()->model()->rowCount(), 0);
        QVERIFY(messages().isEmpty());
    }

    // Each row is as tall as its message wrapped in its column, as the view measures it, at the
    // width the column has once shown; a slip may be ticked and unticked in its row as a click
    // does, except one that may not be sent.
    void rowsFitTheirMessages() {
        seedClass();
        ResultSlipsDialog dialog(kGrade7, u"All Terms"_s);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTableView *table = dialog.table();
        // The view's own measure of a row, as its header's fit to contents takes it.
        const QAbstractItemView *view = table;
        const auto fits = [&] {
            for (int row = 0; row < table->model()->rowCount(); ++row)
                if (table->rowHeight(row) < view->sizeHintForRow(row)) return false;
            return true;
        };
        QTRY_VERIFY(fits());
        const int amina = admissions(dialog).indexOf(u"ADM-001"_s);
        const int dalia = admissions(dialog).indexOf(u"ADM-004"_s);
        QAbstractItemModel *model = table->model();
        QVERIFY(model->setData(model->index(amina, 0), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(!dialog.isTicked(amina));
        QVERIFY(!model->setData(model->index(dalia, 0), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(!dialog.isTicked(dalia));
        QVERIFY(!(model->flags(model->index(dalia, 0)) & Qt::ItemIsEnabled));
        QVERIFY(!dialog.tickedSlips().isEmpty());
        for (const ResultSlipRow &slip : dialog.tickedSlips())
            QVERIFY(slip.admission_no != u"ADM-001"_s && slip.admission_no != u"ADM-004"_s);
    }

    // Composing reads the results, balances and fee locks in the same few statements however many
    // learners the class has.
    void composingReadsNotPerLearner() {
        seedClass();
        ResultSlipsDialog dialog(kGrade7, u"Term 1"_s);
        const auto statementsToCompose = [&] {
            const SqliteStatementCounter counter(m_fixture->db());
            dialog.composeResultSlips();
            return counter.statements();
        };
        const int small = statementsToCompose();
        for (int n = 10; n < 40; ++n) {
            const int id = addLearner(u"ADM-%1"_s.arg(n, 3, 10, QLatin1Char('0')), u"Learner %1"_s.arg(n),
                                      kGrade7, u"East"_s);
            setLearner(id, u"guardian_phone"_s, u"07120000%1"_s.arg(n));
            addMark(id, u"Mathematics"_s, n);
            addFee(id, u"INVOICE"_s, 100.0 * n);
        }
        QCOMPARE(statementsToCompose(), small);
        QCOMPARE(dialog.slips().size(), 36);
    }

    // A teacher composes for the learners of the teacher's own classes only, ranked among
    // themselves; a teacher with no class composes nothing.
    void teacherScope() {
        seedClass();
        addStaff(u"STF-01"_s, u"Jane Achieng"_s, u"jachieng"_s, u"Grade 7 (JSS) (West)"_s);
        AssessmentsFixture::signIn(u"Teacher"_s, u"Jane Achieng"_s, u"jachieng"_s);
        ResultSlipsDialog scoped(kGrade7, u"Term 1"_s);
        QCOMPARE(admissions(scoped), QStringList{u"ADM-006"_s});
        QVERIFY(slipOf(scoped, u"ADM-006"_s)->message.contains(u"Pos 1/1."_s));
        AssessmentsFixture::signIn(u"teacher"_s, u"Nobody Here"_s, u"nobody"_s);
        ResultSlipsDialog empty(kGrade7, u"Term 1"_s);
        QVERIFY(empty.slips().isEmpty());
        QCOMPARE(empty.table()->model()->rowCount(), 0);
    }

    // Every filter and option change composes again (ticks set by hand are lost); the channel
    // does not.
    void recomposing() {
        seedClass();
        ResultSlipsDialog dialog(kGrade7, u"Term 1"_s);
        QVERIFY(dialog.isTicked(0));
        dialog.setTicked(0, false);
        child<QComboBox>(&dialog, u"channelBox"_s)->setCurrentIndex(1);
        QVERIFY(!dialog.isTicked(0));
        QCOMPARE(dialog.channel(), ResultSlipChannel::WhatsApp);
        // Composed again, the first slip is ticked afresh; it is unticked by hand for the next.
        const auto recomposed = [&] {
            const bool fresh = dialog.isTicked(0);
            dialog.setTicked(0, false);
            return fresh;
        };
        child<QCheckBox>(&dialog, u"includeFeeBalance"_s)->setChecked(false);
        QVERIFY(recomposed());
        child<QCheckBox>(&dialog, u"skipFeeLocked"_s)->setChecked(false);
        QVERIFY(recomposed());
        child<QComboBox>(&dialog, u"streamBox"_s)->setCurrentText(u"West"_s);
        QCOMPARE(admissions(dialog), QStringList{u"ADM-006"_s});
        QVERIFY(recomposed());
        child<QComboBox>(&dialog, u"termBox"_s)->setCurrentText(u"Term 2"_s);
        QCOMPARE(dialog.slips().size(), 1);
        // Faith sat nothing in Term 2: her slip says so, with no mean or position.
        QCOMPARE(
            dialog.slips().first().message,
            u"Mwangaza Academy o Term 2 Results: Faith 100% Akinyi (ADM-006) has no marks recorded for Term 2."_s);
        child<QComboBox>(&dialog, u"streamBox"_s)->setCurrentText(u"All Streams"_s);
        child<QComboBox>(&dialog, u"gradeBox"_s)->setCurrentText(u"Grade 8 (JSS)"_s);
        QCOMPARE(admissions(dialog), QStringList{u"ADM-007"_s});
    }

    // A grade's slips go out with a progress window told before each slip (each word to it lets
    // the window's events turn, so the window answers between slips even with no gateway to wait
    // on), and its Cancel stops the sending before the next slip: the summary says how many were
    // not sent.
    void sendingShowsProgressAndStops() {
        seedClass();
        LoopbackGateway gateway;
        QVERIFY(gateway.start());
        QVERIFY(useKeyedMspaceGateways());
        m_fixture->prompts.cancelProgressAt = 2;
        AssessmentsPage page;
        sendFromPage(&page, [](ResultSlipsDialog *) {});
        QVERIFY(m_fixture->prompts.progressLabels.contains(
            u"Sending Result Slips\nSending the result slips\u2026"_s));
        QVERIFY(m_fixture->prompts.progressSteps.contains(std::pair{1, 3}));
        QCOMPARE(gateway.peer().requests().size(), 2);
        QCOMPARE(notices().filter(u"EXAM_RESULT_SLIP|"_s).size(), 2);
        QCOMPARE(messages(), QStringList{u"information|Result Slip Dispatch Summary|Result Slips Sent: 2\n"
                                         "Failed / Gateway Unconfigured: 0\nNot Sent (Stopped): 1"_s});
    }

    // The ticked slips go out one request each, by SMS or WhatsApp, as the provider expects them;
    // each delivered slip is one "EXAM_RESULT_SLIP" row of the log, the gateway's own row of the
    // delivery turned into it.
    void sends_data() {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("SMS")
            << 0 << u"SMS"_s << QByteArray("/smsapi/v2/sendtext")
            << QByteArray("{\"message\":\"Mwangaza Academy o Term 1 Results: Amina Hassan (ADM-001) "
                          "Mean 58.1% (AE1) Pos 3/5. AGRI:60ME2 BIOL:55AE1 CRE:70ME1 CHEM:45AE2 "
                          "ENGL:65ME2 KISW:50AE1 | Fee Bal: UGX 12,346\",\"recipient\":\"0712000001\","
                          "\"senderId\":\"SHULE\",\"username\":\"shule_sms\"}");
        QTest::newRow("WhatsApp")
            << 1 << u"WHATSAPP"_s << QByteArray("/newSMS/WhatsAppAPI?action=send")
            << QByteArray(
                   "to=0712000001&message=Mwangaza%20Academy%20o%20Term%201%20Results%3A%20Amina%20Hassan%20"
                   "%28ADM-001%29%20Mean%2058.1%25%20%28AE1%29%20Pos%203%2F5.%20AGRI%3A60ME2%20BIOL%3A55AE1%"
                   "20"
                   "CRE%3A70ME1%20CHEM%3A45AE2%20ENGL%3A65ME2%20KISW%3A50AE1%20%7C%20Fee%20Bal%3A%20UGX%2012%"
                   "2C346");
    }
    void sends() {
        QFETCH(int, channel);
        QFETCH(QString, logged);
        seedClass();
        LoopbackGateway gateway;
        QVERIFY(gateway.start());
        QVERIFY(useKeyedMspaceGateways());
        AssessmentsPage page;
        sendFromPage(&page, [&](ResultSlipsDialog *dialog) {
            child<QComboBox>(dialog, u"channelBox"_s)->setCurrentIndex(channel);
            for (int row = 0; row < dialog->slips().size(); ++row)
                dialog->setTicked(row, dialog->slips().at(row).admission_no == u"ADM-001"_s ||
                                           dialog->slips().at(row).admission_no == u"ADM-006"_s);
        });
        QCOMPARE(gateway.peer().requests().size(), 2);
        QVERIFY(gateway.peer().requests().at(0).body.contains("0712000006"));
        const LoopbackHttpPeer::Request &request = gateway.peer().requests().at(1);
        QCOMPARE(request.method, QByteArray("POST"));
        QTEST(request.target, "target");
        QTEST(request.body, "body");
        QCOMPARE(messages(), QStringList{u"information|Result Slip Dispatch Summary|Result Slips Sent: 2\n"
                                         "Failed / Gateway Unconfigured: 0"_s});
        const QString title = u"Term 1 Exam Result Slip"_s;
        QCOMPARE(notices(),
                 (QStringList{
                     u"EXAM_RESULT_SLIP|%1|Faith 100% Akinyi|0712000006|ADM-006|%2|SENT"_s.arg(logged, title),
                     u"EXAM_RESULT_SLIP|%1|Amina Hassan|0712000001|ADM-001|%2|SENT"_s.arg(logged, title)}));
    }

    // One slip delivered, the other refused, stalled past the one deadline of its exchange, or cut
    // off mid-reply: counted failed with the gateway's last note, and only the delivered slip is
    // logged as a result slip.
    void someFail_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("note");
        QTest::newRow("HTTP 500") << 500 << false << false << u"SMS API HTTP 500 error: "_s;
        QTest::newRow("hangs") << 200 << true << false << u"Network timeout communicating with SMS API."_s;
        QTest::newRow("closed mid-exchange")
            << 200 << false << true << u"SMS API HTTP 0 error: connection closed before a reply"_s;
    }
    void someFail() {
        QFETCH(int, status);
        QFETCH(bool, silent);
        QFETCH(bool, closed);
        QFETCH(QString, note);
        seedClass();
        LoopbackGateway gateway;
        QVERIFY(gateway.start());
        QVERIFY(useKeyedMspaceGateways());
        LoopbackHttpPeer::Reply failing;
        failing.status = status;
        failing.reason = status == 500 ? QByteArray("Internal Server Error") : QByteArray("OK");
        failing.silent = silent;
        failing.closeUnanswered = closed;
        gateway.peer().scriptReplies({LoopbackHttpPeer::Reply()});
        gateway.peer().setReply(failing);
        const GatewayTimeLimits saved = gatewayTimeLimits();
        GatewayTimeLimits limits = saved;
        limits.providerReplyMs = 400;
        setGatewayTimeLimits(limits);
        AssessmentsPage page;
        sendFromPage(&page, [](ResultSlipsDialog *) {});
        setGatewayTimeLimits(saved);
        QCOMPARE(messages(), QStringList{u"information|Result Slip Dispatch Summary|Result Slips Sent: 1\n"
                                         "Failed / Gateway Unconfigured: 2\nLast Gateway Note: "_s +
                                         note});
        const QStringList logged = notices();
        QCOMPARE(logged.filter(u"EXAM_RESULT_SLIP|"_s).size(), 1);
        QVERIFY(logged.first().startsWith(u"EXAM_RESULT_SLIP|SMS|Faith 100% Akinyi|"_s));
        QVERIFY(logged.filter(u"|SENT"_s).size() == 1);
    }

    // A notice log whose last row cannot be read sends no slip: the gateway's row of the delivery
    // could not be told from an older one of the same text, which the slip's notice would take.
    void unreadLogSendsNothing() {
        LoopbackGateway gateway;
        QVERIFY(gateway.start());
        QVERIFY(useKeyedMspaceGateways());
        ResultSlipRow slip;
        slip.full_name = u"Amina Hassan"_s;
        slip.admission_no = u"ADM-001"_s;
        slip.phone = u"0712000001"_s;
        slip.message = u"Term 1 Results: Amina Hassan"_s;
        slip.sendable = true;
        const QSqlDatabase db = DatabaseManager::instance()->database();
        QVERIFY(exec(db, u"ALTER TABLE parent_notices RENAME TO away"_s));
        const ResultSlipDispatch dispatch = sendResultSlips({slip}, ResultSlipChannel::Sms, u"Term 1"_s);
        QVERIFY(exec(db, u"ALTER TABLE away RENAME TO parent_notices"_s));
        QVERIFY(gateway.peer().requests().isEmpty());
        QCOMPARE(dispatch.sent, 0);
        QCOMPARE(dispatch.failed, 1);
        QVERIFY2(dispatch.lastNote.startsWith(u"The parent notice log could not be read"_s),
                 qPrintable(dispatch.lastNote));
    }

    // Accepting with nothing ticked says so with both counts 0 and sends nothing.
    void nothingTicked() {
        seedClass();
        LoopbackGateway gateway;
        QVERIFY(gateway.start());
        QVERIFY(useKeyedMspaceGateways());
        AssessmentsPage page;
        sendFromPage(&page, [](ResultSlipsDialog *dialog) {
            for (int row = 0; row < dialog->slips().size(); ++row)
                dialog->setTicked(row, false);
        });
        QVERIFY(gateway.peer().requests().isEmpty());
        QVERIFY(notices().isEmpty());
        QCOMPARE(messages(), QStringList{u"information|Result Slip Dispatch Summary|Result Slips Sent: 0\n"
                                         "Failed / Gateway Unconfigured: 0"_s});
    }

    // While the provider is waited for, the slips button cannot start another run; closing the
    // page meanwhile leaves the delivered slip logged and nothing shown over a page that is gone.
    void waitGuardsThePage_data() {
        QTest::addColumn<bool>("closePage");
        QTest::newRow("waits") << false;
        QTest::newRow("page closed meanwhile") << true;
    }
    void waitGuardsThePage() {
        QFETCH(bool, closePage);
        seedClass();
        LoopbackGateway gateway;
        QVERIFY(gateway.start());
        QVERIFY(useKeyedMspaceGateways());
        LoopbackHttpPeer::Reply slow;
        slow.delayMs = 400;
        gateway.peer().setReply(slow);
        QPointer<AssessmentsPage> page = new AssessmentsPage;
        page->setAttribute(Qt::WA_DeleteOnClose);
        page->show();
        QAbstractButton *button = buttonWithText(page, u"SMS Result Slips"_s);
        QList<bool> enabledMeanwhile;
        QTimer::singleShot(150, [&] {
            if (!page) return;
            enabledMeanwhile << button->isEnabled();
            if (closePage) page->close();
        });
        sendFromPage(page, [](ResultSlipsDialog *dialog) {
            for (int row = 0; row < dialog->slips().size(); ++row)
                dialog->setTicked(row, row == 0);
        });
        QCOMPARE(enabledMeanwhile, QList<bool>{false});
        QCOMPARE(notices().filter(u"EXAM_RESULT_SLIP|"_s).size(), 1);
        if (closePage) {
            QTRY_VERIFY(page.isNull());
            QVERIFY(messages().isEmpty());
            return;
        }
        QVERIFY(button->isEnabled());
        QCOMPARE(messages().size(), 1);
        delete page.data();
    }

    // The review with a class in it, at its own size on a 1366x768 laptop screen in both themes,
    // every text readable.
    void looks() {
        seedClass();
        QStringList faults;
        for (const bool dark : {false, true}) {
            dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
            ResultSlipsDialog dialog(kGrade7, u"Term 1"_s);
            QVERIFY(keepScreenshot(&dialog, dark ? u"result-slips-dark"_s : u"result-slips-light"_s));
            // Codes and names whole, and each message whole on its wrapped lines.
            const auto *table = dialog.findChild<QTableView *>(u"slipTable"_s);
            QVERIFY(table->model()->rowCount() > 0);
            faults << elidedRegisterCells(table);
            const int width = table->columnWidth(5);
            for (int row = 0; row < table->model()->rowCount(); ++row) {
                const QString message = table->model()->index(row, 5).data().toString();
                const int needed =
                    table->fontMetrics()
                        .boundingRect(QRect(0, 0, width - 12, 10000), Qt::TextWordWrap, message)
                        .height();
                if (needed > table->rowHeight(row))
                    faults << u"row %1: a message of %2 px in a row of %3 px"_s.arg(row).arg(needed).arg(
                        table->rowHeight(row));
            }
            const QList<ContrastFault> found = contrastFaults(&dialog);
            if (!found.isEmpty()) faults << describe(found);
        }
        applyLightTheme(qApp);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

// The laptop screen the finance dialogs are looked at on.
QUELLORA_SCREENS_TEST_MAIN(TestResultSlips, QUELLORA_TESTS_DIR "/ui/pages/finance/laptop-screen.json")
#include "tst_resultslips.moc"
