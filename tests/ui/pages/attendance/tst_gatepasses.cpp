// The boarding gate-pass desk offscreen: the register's cells and their colours, issuing a pass
// (the dialog, what is stored, the administrator's alert at a fake provider on loopback),
// checking learners back in, printing the slip, deleting, reading a page at a time, and the
// buttons held while the alert waits.

#include "AttendanceFixture.h"
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"
#include "core/gatepasses/GatePassRecords.h"
#include "services/messaging/CommunicationGatewayManager.h"
#include "support/EngineSentence.h"
#include "support/LearnerTyping.h"
#include "support/LoopbackGateway.h"
#include "support/PdfProbe.h"
#include "support/PreviewCapture.h"
#include "ui/pages/attendance/AttendancePage.h"
#include "ui/pages/attendance/GatePassTab.h"
#include "ui/widgets/RegisterPager.h"
#include "ui/widgets/ThemeTokens.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

const QString kIssue = u"+ Issue Gate Pass / Exeat"_s;
const QString kCheckIn = u"✅ Check-In Return"_s;
const QString kPrint = u"🖨️ Print Exeat Slip"_s;
const QString kDelete = u"Delete"_s;

// A pass stored as the register holds it, with the id given.
bool storePass(int id, int learner, const QString &name, const QString &status,
               const QString &stream = u"North"_s, const QString &returned = QString()) {
    QSqlQuery query(DatabaseManager::instance()->database());
    query.prepare(
        u"INSERT INTO gate_passes (id, student_id, admission_no, student_name, grade_level, stream, "
        "pass_type, reason, authorized_by, departure_time, expected_return_time, actual_return_time, "
        "status, created_at) VALUES (?, ?, ?, ?, 'Grade 8', ?, 'Day Exeat', 'Clinic visit', 'Deputy', "
        "'2026-03-02 08:00', '2026-03-02 15:00', ?, ?, '2026-03-02T08:00:00')"_s);
    for (const QVariant &value : QVariantList{id, learner, u"ADM-%1"_s.arg(id), name, stream,
                                              returned.isNull() ? u""_s : returned, status})
        query.addBindValue(value);
    return query.exec();
}

QStringList rowTexts(const QTableView *table, int row) {
    QStringList texts;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        texts << table->model()->index(row, column).data().toString();
    return texts;
}

struct IssueInput {
    QString reason = u"  Dental appointment  "_s;
    bool sms = true;
    int learnerRow = 0;
};

// The choices a pass has no safe default for, made as the clerk makes them: the first pass type,
// a return seven hours on typed in, and whether the guardian gets an SMS.
void choosePass(QDialog *dialog, bool sms = true) {
    field<QComboBox>(dialog, "passTypeBox")->setCurrentIndex(0);
    typeIntoBox(field<QDateTimeEdit>(dialog, "expectedReturnEdit"),
                kAttendanceNow.addSecs(7 * 3600).toString(u"yyyy-MM-dd HH:mm"_s));
    field<QCheckBox>(dialog, "smsBox")->setChecked(sms);
}

std::function<int(QDialog *)> issue(const IssueInput &input) {
    return [input](QDialog *dialog) {
        field<QComboBox>(dialog, "learnerBox")->setCurrentIndex(input.learnerRow);
        field<QLineEdit>(dialog, "reasonEdit")->setText(input.reason);
        field<QLineEdit>(dialog, "accompaniedEdit")->setText(u" Mary Otieno "_s);
        choosePass(dialog, input.sms);
        return pressSave(dialog);
    };
}

} // namespace

class GatePassesTest : public PageTest<AttendanceFixture> {
    Q_OBJECT

    std::unique_ptr<LoopbackGateway> m_gateway;

    // Each box's kind and title; a box that would read its text as markup is named as such, since
    // record text in it could then turn into markup.
    QStringList titles() const {
        QStringList shown;
        for (const ScriptedPrompts::Message &m : m_fixture->prompts.messages)
            shown << m.kind + u'|' + m.title + (m.format == Qt::PlainText ? QString() : u" (markup)"_s);
        return shown;
    }
    QString lastText() const {
        return m_fixture->prompts.messages.value(m_fixture->prompts.messages.size() - 1).text;
    }

protected:
    void setUpFixture() override {
        PageTest::setUpFixture();
        if (QTest::currentTestFailed()) return;
        m_gateway = std::make_unique<LoopbackGateway>();
        QVERIFY(m_gateway->start());
        QVERIFY(useKeyedMspaceGateways());
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_phone"_s, u"0712345678"_s));
    }
    void tearDownFixture() override {
        m_gateway.reset();
        PageTest::tearDownFixture();
    }

private slots:
    // Pass numbers padded to four digits and grown beyond, "---" for a learner not back yet,
    // empty brackets for a learner without a stream, and each status on its own colours.
    void registerCells() {
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Otieno"_s);
        QVERIFY(storePass(7, learner, u"Amina Otieno"_s, u"ACTIVE"_s));
        QVERIFY(storePass(12345, learner, u"Baraka Njoroge"_s, u"RETURNED"_s, u""_s, u"2026-03-02 16:05"_s));
        QVERIFY(storePass(40, learner, u"Chebet <b>Kirui</b>"_s, u"ON HOLD"_s));
        GatePassTab tab;
        tab.refresh();
        QTableView *table = tab.passTable();
        QCOMPARE(rowTexts(table, 0),
                 (QStringList{u"EXEAT-12345"_s, u"Baraka Njoroge"_s, u"ADM-12345"_s, u"Grade 8 ()"_s,
                              u"Day Exeat"_s, u"Clinic visit"_s, u"Deputy"_s, u"2026-03-02 08:00"_s,
                              u"2026-03-02 15:00"_s, u"2026-03-02 16:05"_s, u"RETURNED"_s}));
        QCOMPARE(rowTexts(table, 1).mid(0, 4),
                 (QStringList{u"EXEAT-0040"_s, u"Chebet <b>Kirui</b>"_s, u"ADM-40"_s, u"Grade 8 (North)"_s}));
        QCOMPARE(rowTexts(table, 2).at(0), u"EXEAT-0007"_s);
        QCOMPARE(rowTexts(table, 2).at(9), u"---"_s);
        const QList<std::tuple<int, const char *, const char *>> colours = {
            {0, "pass-returned", "pass-returned-ink"},
            {1, "pass-other", "pass-other-ink"},
            {2, "pass-active", "pass-active-ink"}};
        for (const auto &[row, ground, ink] : colours) {
            const QModelIndex status = table->model()->index(row, 10);
            QCOMPARE(status.data(Qt::BackgroundRole).value<QColor>(), themeColour(ground));
            QCOMPARE(status.data(Qt::ForegroundRole).value<QColor>(), themeColour(ink));
            const QFont font = status.data(Qt::FontRole).value<QFont>();
            QVERIFY(font.bold());
            QCOMPARE(font.pointSize(), 9);
        }
        QCOMPARE(themeColour("pass-active", false), QColor(u"#fffbeb"_s));
        QCOMPARE(themeColour("pass-active-ink", false), QColor(u"#b45309"_s));
        QCOMPARE(themeColour("pass-returned", false), QColor(u"#ecfdf5"_s));
        QCOMPARE(themeColour("pass-other-ink", false), QColor(u"#b91c1c"_s));
        // The name and the reason read from the left; everything else is centred.
        for (int column = 0; column < 11; ++column) {
            const auto alignment =
                Qt::Alignment(table->model()->index(0, column).data(Qt::TextAlignmentRole).toInt());
            QCOMPARE(alignment,
                     column == 1 || column == 5 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        }
    }

    // Each issued pass is stored "ACTIVE" and alerts the administrator by WhatsApp and SMS,
    // whatever the check box says; with no administrator or school phone nothing is sent, and
    // the pass stands all the same.
    void issuePass_data() {
        QTest::addColumn<bool>("sms");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<int>("requests");
        QTest::newRow("box ticked") << true << u"0712345678"_s << 2;
        QTest::newRow("box unticked") << false << u"0712345678"_s << 2;
        QTest::newRow("no phone on record") << true << u""_s << 0;
    }
    void issuePass() {
        QFETCH(bool, sms);
        QFETCH(QString, phone);
        QFETCH(int, requests);
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_phone"_s, phone));
        QVERIFY(
            exec(m_fixture->db(), u"DELETE FROM school_settings WHERE key = 'admin_notification_phone'"_s));
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Otieno"_s, u"Boarding"_s, u"Active"_s,
                                               u"+254 712 000 001"_s));
        GatePassTab tab;
        tab.refresh();
        m_fixture->prompts.onDialog = issue({.sms = sms});
        buttonWithText(&tab, kIssue)->click();

        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList{u"Issue Official Gate Pass / Exeat Permit"_s});
        QCOMPARE(titles(), QStringList{u"question|Gate Pass Issued"_s});
        QCOMPARE(lastText(),
                 u"Gate Pass EXEAT-0001 issued successfully for Amina Otieno.\n\nWould you like to "
                 "print the official gate pass slip now?"_s);
        QCOMPARE(
            queryRows(
                m_fixture->db(),
                u"SELECT id, admission_no, student_name, grade_level, stream, pass_type, reason, "
                "authorized_by, accompanied_by, departure_time, expected_return_time, actual_return_time, "
                "status, guardian_phone, sms_sent FROM gate_passes"_s),
            QStringList{
                u"1|ADM-001|Amina Otieno|Grade 8 (JSS)|East|Medical / Hospital|Dental appointment|"
                "Wanjiru Kamau|Mary Otieno|2026-03-02 09:30|2026-03-02 16:30||ACTIVE|0712000001|%1"_s.arg(
                    sms ? 1 : 0)});
        QCOMPARE(rowTexts(tab.passTable(), 0).at(0), u"EXEAT-0001"_s);
        QCOMPARE(m_gateway->peer().requests().size(), requests);
        const QString alert =
            u"[Campus Gate Exeat] Alert to 0712345678: Learner Amina Otieno (ADM-001, Grade 8 "
            "(JSS)) departed campus. Reason: Dental appointment. Expected Return: 2026-03-02 16:30. "
            "Authorized By: Wanjiru Kamau"_s;
        QCOMPARE(lastAuditDetails(u"ADMIN_PHONE_ALERT"_s), requests ? alert : QString());
        // Nothing goes to the guardian: the box only records the choice.
        QCOMPARE(scalar(m_fixture->db(),
                        u"SELECT COUNT(*) FROM parent_notices WHERE recipient_contact LIKE '%712000001%'"_s)
                     .toInt(),
                 0);
    }

    // The dialog: every learner whatever their status, the guardian phone following the learner
    // chosen (over what was typed), the principal's name as signatory. A blank reason is refused
    // and the dialog stays with everything typed; a write the database refuses says why and
    // keeps it too.
    void issueDialog() {
        m_fixture->prompts.onDialog = [](QDialog *) { return int(QDialog::Rejected); };
        GatePassTab tab;
        tab.refresh();
        buttonWithText(&tab, kIssue)->click();
        QCOMPARE(titles(), QStringList{u"warning|No Students"_s});
        QCOMPARE(lastText(), u"No students enrolled yet."_s);
        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList());

        QVERIFY(WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Otieno"_s, u"Boarding"_s, u"Active"_s,
                                               u"0711000001"_s));
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-002"_s, u"Baraka Njoroge"_s, u"Day"_s, u"Transferred"_s,
                                               u"0711000002"_s));
        QVERIFY(DatabaseManager::instance()->setSetting(u"principal_name"_s, u"Dr. Jane Karanja"_s));
        std::unique_ptr<WriteObstacle> lock;
        QStringList seen;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            auto *learners = field<QComboBox>(dialog, "learnerBox");
            DIALOG_COMPARE(comboTexts(learners),
                           (QStringList{u"Amina Otieno (ADM-001) — Grade 8 (JSS) East"_s,
                                        u"Baraka Njoroge (ADM-002) — Grade 8 (JSS) East"_s}));
            chooseLearnerOf(dialog, u"ADM-001"_s);
            auto *phone = field<QLineEdit>(dialog, "guardianPhoneEdit");
            DIALOG_COMPARE(phone->text(), u"0711000001"_s);
            DIALOG_COMPARE(field<QLineEdit>(dialog, "authorizedEdit")->text(), u"Dr. Jane Karanja"_s);
            // A return nobody chose is not shown as if someone had.
            DIALOG_COMPARE(field<QDateTimeEdit>(dialog, "expectedReturnEdit")->text(), QString());
            choosePass(dialog);
            phone->setText(u"0799 typed"_s);
            learners->setCurrentIndex(1);
            DIALOG_COMPARE(phone->text(), u"0711000002"_s);
            field<QLineEdit>(dialog, "accompaniedEdit")->setText(u"Uncle Tom"_s);
            field<QLineEdit>(dialog, "reasonEdit")->setText(u"   "_s);
            DIALOG_COMPARE(pressSave(dialog), int(QDialog::Rejected));
            seen << field<QLineEdit>(dialog, "accompaniedEdit")->text() + u'|' + phone->text();
            field<QLineEdit>(dialog, "reasonEdit")->setText(u"Funeral"_s);
            lock = m_fixture->holdWriteLock();
            DIALOG_COMPARE(pressSave(dialog), int(QDialog::Rejected));
            seen << field<QLineEdit>(dialog, "reasonEdit")->text();
            DIALOG_COMPARE(lock->lift(), true);
            return pressSave(dialog);
        };
        m_fixture->prompts.messages.clear();
        buttonWithText(&tab, kIssue)->click();
        QCOMPARE(seen, (QStringList{u"Uncle Tom|0711000002"_s, u"Funeral"_s}));
        QCOMPARE(titles(), (QStringList{u"warning|Validation"_s, u"critical|Save Error"_s,
                                        u"question|Gate Pass Issued"_s}));
        QCOMPARE(m_fixture->prompts.messages.at(0).text, u"Please enter a valid reason for the gate pass."_s);
        QVERIFY2(
            m_fixture->prompts.messages.at(1).text.contains(sentenceForEngineWords(u"database is locked"_s)),
            qPrintable(m_fixture->prompts.messages.at(1).text));
        QCOMPARE(queryRows(m_fixture->db(),
                           u"SELECT student_name, reason, accompanied_by, guardian_phone, authorized_by "
                           "FROM gate_passes"_s),
                 QStringList{u"Baraka Njoroge|Funeral|Uncle Tom|0711000002|Dr. Jane Karanja"_s});
    }

    // The departure typed is the departure stored, its hour of one digit too ("7:45" at the gate);
    // a text that is no such time is refused with what is wrong in it, and nothing is stored.
    void departureTypedIsStored_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("one-digit hour") << u"2026-03-02 7:45"_s << u"2026-03-02 07:45"_s << QString();
        QTest::newRow("two-digit hour") << u"2026-03-02 07:45"_s << u"2026-03-02 07:45"_s << QString();
        QTest::newRow("no such hour") << u"2026-03-02 25:00"_s << QString()
                                      << u"\"2026-03-02 25:00\" is no such date: there is no hour 25."_s;
        QTest::newRow("no such day")
            << u"2026-02-30 7:45"_s << QString()
            << u"\"2026-02-30 7:45\" is no such date: February 2026 has no day 30."_s;
        QTest::newRow("no time") << u"2026-03-02"_s << QString()
                                 << u"\"2026-03-02\" is no such date: it is not written that way."_s;
    }
    void departureTypedIsStored() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, refusal);
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Otieno"_s));
        GatePassTab tab;
        tab.refresh();
        int firstSave = -1;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            dialog->show();
            chooseLearnerOf(dialog, u"ADM-001"_s);
            field<QLineEdit>(dialog, "reasonEdit")->setText(u"Dental appointment"_s);
            choosePass(dialog);
            auto *departure = field<QDateTimeEdit>(dialog, "departureEdit");
            departure->setFocus(Qt::TabFocusReason);
            // Typed over the whole text, as a box entered by Tab takes it.
            departure->findChild<QLineEdit *>()->selectAll();
            QTest::keyClicks(departure, typed);
            firstSave = pressSave(dialog);
            return firstSave;
        };
        buttonWithText(&tab, kIssue)->click();
        QCOMPARE(queryRows(m_fixture->db(), u"SELECT departure_time FROM gate_passes"_s),
                 stored.isEmpty() ? QStringList() : QStringList{stored});
        if (refusal.isEmpty()) {
            QCOMPARE(firstSave, int(QDialog::Accepted));
            return;
        }
        QCOMPARE(firstSave, int(QDialog::Rejected));
        QCOMPARE(titles().value(0), u"warning|Date Not Accepted"_s);
        QVERIFY2(m_fixture->prompts.messages.value(0).text.contains(refusal),
                 qPrintable(m_fixture->prompts.messages.value(0).text));
    }

    // Check-in needs a row; it stamps the time and "RETURNED" once, and refuses a second time;
    // a status of another kind can be checked in; a refused write changes nothing.
    void checkIn() {
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Otieno"_s);
        QVERIFY(storePass(1, learner, u"Amina Otieno"_s, u"ON HOLD"_s));
        QVERIFY(storePass(2, learner, u"Baraka Njoroge"_s, u"ACTIVE"_s));
        GatePassTab tab;
        tab.refresh();
        buttonWithText(&tab, kCheckIn)->click();
        QCOMPARE(titles(), QStringList{u"information|Selection Required"_s});
        QCOMPARE(lastText(), u"Please select an active gate pass from the table."_s);

        tab.passTable()->setCurrentIndex(tab.passTable()->model()->index(0, 0));
        auto lock = m_fixture->holdWriteLock();
        QVERIFY(lock->ok());
        buttonWithText(&tab, kCheckIn)->click();
        QCOMPARE(titles().last(), u"critical|Error"_s);
        QVERIFY2(lastText().contains(lock->shownReason()), qPrintable(lastText()));
        QVERIFY(lock->lift());
        QCOMPARE(rowTexts(tab.passTable(), 0).at(10), u"ACTIVE"_s);

        Clock::pin(kAttendanceNow.addSecs(6 * 3600 + 5 * 60));
        buttonWithText(&tab, kCheckIn)->click();
        QCOMPARE(titles().last(), u"information|Check-In Complete"_s);
        QCOMPARE(lastText(),
                 u"Learner Baraka Njoroge (ADM-2) successfully checked in safely at 2026-03-02 15:35."_s);
        QCOMPARE(rowTexts(tab.passTable(), 0).mid(9), (QStringList{u"2026-03-02 15:35"_s, u"RETURNED"_s}));
        QCOMPARE(tab.passTable()->currentIndex().row(), 0);
        buttonWithText(&tab, kCheckIn)->click();
        QCOMPARE(titles().last(), u"information|Already Returned"_s);
        QCOMPARE(lastText(), u"This learner has already been marked as returned to the compound."_s);

        tab.passTable()->setCurrentIndex(tab.passTable()->model()->index(1, 0));
        buttonWithText(&tab, kCheckIn)->click();
        QCOMPARE(titles().last(), u"information|Check-In Complete"_s);
        QCOMPARE(queryRows(m_fixture->db(),
                           u"SELECT id, status, actual_return_time FROM gate_passes ORDER BY id"_s),
                 (QStringList{u"1|RETURNED|2026-03-02 15:35"_s, u"2|RETURNED|2026-03-02 15:35"_s}));
    }

    // A pass checked in under "ACTIVE" leaves the list and the next pass takes its row: a second
    // press finds no pass chosen and checks nobody in, where it checked in the learner whose pass
    // moved up into the row.
    void checkInTwiceChecksInNobodyElse() {
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Otieno"_s);
        QVERIFY(storePass(1, learner, u"Amina Otieno"_s, u"ACTIVE"_s));
        QVERIFY(storePass(2, learner, u"Baraka Njoroge"_s, u"ACTIVE"_s));
        GatePassTab tab;
        tab.statusFilter()->setCurrentText(u"ACTIVE"_s);
        tab.refresh();
        QCOMPARE(tab.passes().size(), 2);
        tab.passTable()->setCurrentIndex(tab.passTable()->model()->index(0, 0));
        const int first = tab.passes().at(0).id;
        buttonWithText(&tab, kCheckIn)->click();
        QCOMPARE(titles().last(), u"information|Check-In Complete"_s);
        QCOMPARE(tab.passes().size(), 1);
        buttonWithText(&tab, kCheckIn)->click();
        QCOMPARE(titles().last(), u"information|Selection Required"_s);
        QCOMPARE(queryRows(m_fixture->db(), u"SELECT id, status FROM gate_passes ORDER BY id"_s),
                 (QStringList{u"1|%1"_s.arg(first == 1 ? u"RETURNED"_s : u"ACTIVE"_s),
                              u"2|%1"_s.arg(first == 2 ? u"RETURNED"_s : u"ACTIVE"_s)}));
    }

    // The slip of the row chosen; none chosen: "Selection Required" (the newest pass listed was
    // printed, for a learner nobody chose); none at all: "No Passes". A pass issued under a
    // filter that hides it is still the one previewed after "Yes".
    void printSlip() {
        GatePassTab tab;
        tab.refresh();
        buttonWithText(&tab, kPrint)->click();
        QCOMPARE(titles(), QStringList{u"information|No Passes"_s});
        QCOMPARE(lastText(), u"No gate passes available to print."_s);

        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Otieno"_s);
        QVERIFY(storePass(7, learner, u"Amina Otieno"_s, u"ACTIVE"_s));
        QVERIFY(storePass(8, learner, u"Baraka Njoroge"_s, u"RETURNED"_s));
        tab.refresh();
        buttonWithText(&tab, kPrint)->click();
        QCOMPARE(titles().last(), u"information|Selection Required"_s);
        QCOMPARE(lastText(), u"Please select a gate pass to print."_s);
        QVERIFY(m_fixture->prompts.dialogTitles.isEmpty());
        QTemporaryDir dir;
        PreviewCapture preview;
        preview.answer(m_fixture->prompts, dir.path());
        tab.passTable()->setCurrentIndex(tab.passTable()->model()->index(0, 0));
        buttonWithText(&tab, kPrint)->click();
        tab.passTable()->setCurrentIndex(tab.passTable()->model()->index(1, 0));
        preview.answer(m_fixture->prompts, dir.path());
        buttonWithText(&tab, kPrint)->click();

        tab.statusFilter()->setCurrentText(u"RETURNED"_s);
        m_fixture->prompts.answers.enqueue(true);
        QTemporaryDir issuedDir;
        PreviewCapture issued;
        issued.answer(m_fixture->prompts, issuedDir.path());
        const auto capture = m_fixture->prompts.onDialog;
        m_fixture->prompts.onDialog = [capture](QDialog *dialog) {
            if (dialog->windowTitle().startsWith(u"Issue"_s)) return issue({})(dialog);
            return capture(dialog);
        };
        buttonWithText(&tab, kIssue)->click();
        QCOMPARE(tab.passes().size(), 1);
        QCOMPARE(issued.files.size(), 1);
        preview.files << issued.files;

        QCOMPARE(m_fixture->prompts.dialogTitles,
                 (QStringList{u"Print Official Gate Pass Slip — EXEAT-0008"_s,
                              u"Print Official Gate Pass Slip — EXEAT-0007"_s,
                              u"Issue Official Gate Pass / Exeat Permit"_s,
                              u"Print Official Gate Pass Slip — EXEAT-0009"_s}));
        QCOMPARE(preview.orientation, QPageLayout::Landscape);
        QCOMPARE(preview.files.size(), 3);
        for (const auto &[file, name] :
             {std::pair{0, u"Baraka Njoroge"_s}, {1, u"Amina Otieno"_s}, {2, u"Amina Otieno"_s}}) {
            const PdfProbe pdf(preview.files.at(file));
            QCOMPARE(pdf.info().pages, 1);
            const QString text = pdf.text().simplified();
            QVERIFY2(text.contains(u"Learner Full Name: "_s + name), qPrintable(text));
        }
        QVERIFY(PdfProbe(preview.files.at(2)).text().simplified().contains(u"PASS SERIAL: EXEAT-0009"_s));
        // A5 on its side.
        const QSizeF size = PdfProbe(preview.files.at(2)).info().pageSizePoints;
        QVERIFY2(qAbs(size.width() - 595.3) < 1.5 && qAbs(size.height() - 419.5) < 1.5,
                 qPrintable(u"%1 x %2"_s.arg(size.width()).arg(size.height())));
    }

    // Delete asks first; "No" keeps the pass, "Yes" removes it whatever its status.
    void deletePass() {
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Otieno"_s);
        QVERIFY(storePass(3, learner, u"Amina <i>Otieno</i>"_s, u"RETURNED"_s));
        GatePassTab tab;
        tab.refresh();
        buttonWithText(&tab, kDelete)->click();
        QCOMPARE(titles(), QStringList{u"information|Selection Required"_s});
        QCOMPARE(lastText(), u"Please select a gate pass to delete."_s);
        tab.passTable()->setCurrentIndex(tab.passTable()->model()->index(0, 0));
        buttonWithText(&tab, kDelete)->click();
        QCOMPARE(titles().last(), u"question|Confirm Delete"_s);
        QCOMPARE(lastText(),
                 u"Are you sure you want to delete gate pass record EXEAT-0003 for Amina <i>Otieno</i>?"_s);
        QCOMPARE(tab.passes().size(), 1);
        m_fixture->prompts.answers.enqueue(true);
        buttonWithText(&tab, kDelete)->click();
        QCOMPARE(tab.passes().size(), 0);
        QCOMPARE(countTableRows(m_fixture->db(), u"gate_passes"_s).value(), 0);
        QCOMPARE(auditCount(u"GATE_PASS_DELETED"_s), 0);
    }

    // A delete that fails or is refused is told as a failure, with why, and the pass stays in the
    // register: a write lock held elsewhere, or a user who may not delete (here signed in as a
    // bursar after the register was listed).
    void failedDeleteIsToldAndKeepsThePass_data() {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("told");
        QTest::newRow("write lock") << true << u"Another program is using the school's database"_s;
        QTest::newRow("bursar") << false << u"does not have authorization to delete gate passes"_s;
    }
    void failedDeleteIsToldAndKeepsThePass() {
        QFETCH(bool, locked);
        QFETCH(QString, told);
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Otieno"_s);
        QVERIFY(storePass(3, learner, u"Amina Otieno"_s, u"ACTIVE"_s));
        GatePassTab tab;
        tab.refresh();
        tab.passTable()->setCurrentIndex(tab.passTable()->model()->index(0, 0));
        std::unique_ptr<WriteObstacle> lock;
        if (locked)
            lock = m_fixture->holdWriteLock();
        else
            DatabaseManager::instance()->setCurrentUser(
                userWith(u"Bursar"_s, u"bursar"_s, u"Bella Bursar"_s));
        m_fixture->prompts.answers.enqueue(true);
        buttonWithText(&tab, kDelete)->click();
        lock.reset();
        QCOMPARE(titles().last(), u"critical|Error"_s);
        QVERIFY2(lastText().contains(told), qPrintable(lastText()));
        QCOMPARE(countTableRows(m_fixture->db(), u"gate_passes"_s).value(), 1);
    }

    // The register is read a page at a time, newest first; a search or a filter starts on its
    // first page and narrows the total.
    void registerReadAPageAtATime() {
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Otieno"_s);
        QVERIFY(exec(
            m_fixture->db(),
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 130) "
            "INSERT INTO gate_passes (student_id, admission_no, student_name, grade_level, stream, "
            "pass_type, "
            "reason, authorized_by, departure_time, expected_return_time, status, created_at) SELECT %1, "
            "'ADM-001', 'Amina Otieno', 'Grade 8', 'East', 'Day Exeat', 'trip ' || i, 'Deputy', "
            "'2026-03-01 08:00', '2026-03-01 17:00', CASE WHEN i % 10 = 0 THEN 'RETURNED' ELSE 'ACTIVE' END, "
            "'2026-03-01T08:00:00' FROM n"_s.arg(learner)));
        GatePassTab tab;
        tab.refresh();
        const auto shows = [&tab](int rows, const QString &first, const QString &page) {
            return tab.passes().size() == rows && tab.passTable()->model()->rowCount() == rows &&
                   rowTexts(tab.passTable(), 0).at(5) == first && tab.pager()->pageLabel()->text() == page;
        };
        QVERIFY(shows(100, u"trip 130"_s, u"Page 1 of 2"_s));
        tab.pager()->nextButton()->click();
        QVERIFY(shows(30, u"trip 30"_s, u"Page 2 of 2"_s));
        tab.statusFilter()->setCurrentText(u"RETURNED"_s);
        QVERIFY(shows(13, u"trip 130"_s, u"Page 1 of 1"_s));
        tab.search()->setText(u"TRIP 12"_s);
        QTRY_VERIFY(shows(1, u"trip 120"_s, u"Page 1 of 1"_s));
        // The search covers the whole register, not the page that was shown: the oldest passes
        // are found from the first page.
        tab.statusFilter()->setCurrentIndex(0);
        tab.search()->setText(u"trip 3"_s);
        QTRY_VERIFY(shows(11, u"trip 39"_s, u"Page 1 of 1"_s));
        QCOMPARE(rowTexts(tab.passTable(), 10).at(5), u"trip 3"_s);
    }

    // A register that could not be read says so, never shows a school with nobody out on a
    // pass; read again, its passes are back.
    void unreadRegisterIsSaidSo() {
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Otieno"_s);
        QVERIFY(storePass(1, learner, u"Amina Otieno"_s, u"ACTIVE"_s));
        GatePassTab tab;
        tab.refresh();
        QCOMPARE(tab.passes().size(), 1);
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE gate_passes RENAME TO away"_s));
        tab.refresh();
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE away RENAME TO gate_passes"_s));
        QCOMPARE(tab.passTable()->model()->rowCount(), 0);
        QCOMPARE(titles(), QStringList{u"warning|Records Not Read"_s});
        QVERIFY2(lastText().startsWith(u"The gate-pass register could not be read ("_s),
                 qPrintable(lastText()));
        tab.refresh();
        QCOMPARE(tab.passes().size(), 1);
    }

    // While the alert waits on a slow provider the desk's buttons are disabled; closing the page
    // meanwhile ends the issue there, with no question and no crash.
    void alertWaitGuardsButtons() {
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Otieno"_s));
        LoopbackHttpPeer::Reply slow;
        slow.delayMs = 400;
        m_gateway->peer().setReply(slow);
        auto *page = new AttendancePage;
        page->selectTab(1);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        GatePassTab *tab = page->gatePassTab();
        const QList<QAbstractButton *> buttons = {buttonWithText(tab, kIssue), buttonWithText(tab, kCheckIn),
                                                  buttonWithText(tab, kPrint), buttonWithText(tab, kDelete)};
        const QPointer<AttendancePage> watched(page);
        QStringList seen;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            QTimer::singleShot(150, this, [&] {
                for (QAbstractButton *button : buttons)
                    seen << (button->isEnabled() ? u"enabled"_s : u"disabled"_s);
                delete watched.data();
            });
            return issue({})(dialog);
        };
        buttons.first()->click();
        QVERIFY(!watched);
        QCOMPARE(seen, QStringList(4, u"disabled"_s));
        QCOMPARE(titles(), QStringList());
        QCOMPARE(countTableRows(m_fixture->db(), u"gate_passes"_s).value(), 1);
    }
};

QTEST_MAIN(GatePassesTest)
#include "tst_gatepasses.moc"
