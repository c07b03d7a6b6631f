// The school bus tab: the insurance and inspection alert window against today, the route
// dialog's defaults and what it stores, and billing a route's term fees into the fee ledger,
// twice.

#include "WelfarePageFixture.h"
#include "core/database/DatabaseManager.h"
#include "core/util/Money.h"
#include "core/welfare/WelfareRecords.h"
#include "support/LearnerTyping.h"
#include "support/SettingMovedWhileAsked.h"
#include "ui/pages/welfare/CampusWelfarePage.h"
#include "ui/pages/welfare/TransportTab.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QTabWidget>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Builds an unsaved route with a fixed plate, driver and phone, so a case states only what it
// varies. The expiry dates go in as given, and {} leaves them empty, which the database writer
// accepts even though the route form refuses a blank date. Expected texts below repeat the plate,
// the driver and the default fee of 9,500, so changing one here means changing them there too.
TransportRouteRecord route(const QString &name, const QString &insurance, const QString &inspection,
                           double fee = 9500) {
    TransportRouteRecord r;
    r.route_name = name;
    r.vehicle_reg = u"KDL 412B"_s;
    r.driver_name = u"Juma Mwangi"_s;
    r.driver_phone = u"0711222333"_s;
    r.term_fee = Money::fromDouble(fee);
    r.insurance_expiry = insurance;
    r.inspection_expiry = inspection;
    return r;
}

// Looks a saved route up again by its exact name, because the cases build their records without an
// id and allocateTransport needs one. It returns 0 when no route has the name, so the route must
// be saved before this is called.
int routeId(const QString &name) {
    for (const TransportRouteRecord &r : DatabaseManager::instance()->fetchTransportRoutes().value())
        if (r.route_name == name) return r.id;
    return 0;
}

// Counts the transport invoices in the ledger itself, so the billing cases check what was posted
// and not just what the tab said. Rows of another type, or under a votehead that does not begin
// with Transport, are left out.
int invoiceRows() {
    return scalar(
               DatabaseManager::instance()->database(),
               u"SELECT COUNT(*) FROM fee_transactions WHERE tx_type = 'INVOICE' AND votehead LIKE 'Transport%'"_s)
        .toInt();
}

} // namespace

// Each case saves its records through DatabaseManager, builds the tab, calls refresh() to load
// them, then presses buttons by their text while m_fixture->prompts answers questions and drives
// dialogs. The alert rows each save RT-01 and expect a count of exactly one route, so every case
// relies on starting from an empty database.
class TransportTabTest : public PageTest<WelfarePageFixture> {
    Q_OBJECT

private slots:
    // Today is 1 March 2026 (the fixture's clock): the window closes on 31 March.
    void alertWindow_data() {
        // The column names must match the QFETCH names in alertWindow(), since Qt Test pairs them
        // by text at run time.
        QTest::addColumn<QString>("insurance");
        QTest::addColumn<QString>("inspection");
        QTest::addColumn<bool>("alert");
        // 1 March plus 30 days is 31 March, and that last day still counts. The next row, one day
        // later, must not alert, so the two together pin the edge of the window.
        QTest::newRow("insurance on the last day") << u"2026-03-31"_s << u"2027-01-10"_s << true;
        QTest::newRow("insurance a day later") << u"2026-04-01"_s << u"2027-01-10"_s << false;
        // The same edge through the other date: either one alone is enough to raise the alert.
        QTest::newRow("inspection on the last day") << u"2027-01-10"_s << u"2026-03-31"_s << true;
        // The window has no lower end, so a date before today alerts just as one about to expire
        // does.
        QTest::newRow("already past") << u"2025-12-31"_s << u"2027-01-10"_s << true;
        // Read as a day this would fall on the window's last day, yet it must not alert: only
        // YYYY-MM-DD text is taken as a date. The cell still shows it as stored.
        QTest::newRow("not an ISO date") << u"31/03/2026"_s << u"2027-01-10"_s << false;
        // With no dates at all the cell keeps its wording and leaves the places of the dates
        // blank.
        QTest::newRow("empty") << QString() << QString() << false;
        QTest::newRow("both far") << u"2027-01-10"_s << u"2026-12-01"_s << false;
    }
    void alertWindow() {
        QFETCH(QString, insurance);
        QFETCH(QString, inspection);
        QFETCH(bool, alert);
        // The record goes in through the writer and not through the form, because the form would
        // refuse the empty and non-ISO dates that some rows need.
        QVERIFY(DatabaseManager::instance()->saveTransportRoute(route(u"RT-01"_s, insurance, inspection)));
        TransportTab tab;
        tab.refresh();
        // Both dates are shown whichever of them caused the alert, so the expected text depends on
        // the flag alone. Column 5 of the route table holds it.
        const QString text = alert ? u"⚠ Renew: Ins %1 / Insp %2"_s.arg(insurance, inspection)
                                   : u"✓ Ins %1 • Insp %2"_s.arg(insurance, inspection);
        QCOMPARE(cellText(tab.routeTable(), 0, 5), text);
        QCOMPARE(cellInk(tab.routeTable(), 0, 5), QColor(alert ? u"#dc2626"_s : u"#047857"_s));
        // The summary must agree with the cell: one route, no riders, and an alert count of 1 or
        // 0.
        QCOMPARE(
            tab.summary()->text(),
            u"Active School Bus Routes: 1   •   Enrolled Learners: 0   •   NTSA/Insurance Alerts (30d): %1"_s
                .arg(alert ? 1 : 0));
    }

    void routeRows() {
        // Two routes cover the optional parts of a row: this one has zones, a phone and a fee
        // large enough to show the thousands separator, while the second has neither zones nor
        // phone.
        TransportRouteRecord zoned = route(u"RT-01"_s, u"2027-01-10"_s, u"2027-01-10"_s, 12500);
        zoned.pickup_zones = u"Kahawa, Kimbo"_s;
        TransportRouteRecord bare = route(u"RT-02"_s, u"2027-01-10"_s, u"2027-01-10"_s);
        bare.driver_phone.clear();
        bare.status = u"Suspended"_s;
        QVERIFY(DatabaseManager::instance()->saveTransportRoute(zoned));
        QVERIFY(DatabaseManager::instance()->saveTransportRoute(bare));
        // addLearner gives back the learner's id, which the allocation needs together with the
        // route's id.
        const int rider = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s);
        QVERIFY(DatabaseManager::instance()->allocateTransport(rider, routeId(u"RT-01"_s),
                                                               u"Morning Pickup"_s, u"Kimbo Stage"_s));
        TransportTab tab;
        tab.refresh();
        // The fifth cell is the rider count, 1 from the allocation above. The zones follow the
        // route name in brackets.
        QCOMPARE(rowTexts(tab.routeTable(), 0),
                 (QStringList{u"RT-01 (Kahawa, Kimbo)"_s, u"KDL 412B"_s, u"Juma Mwangi (0711222333)"_s,
                              u"KES 12,500.00"_s, u"1"_s, u"✓ Ins 2027-01-10 • Insp 2027-01-10"_s}));
        // Without zones the brackets are dropped from the route name, but the driver cell keeps an
        // empty pair when there is no phone.
        QCOMPARE(cellText(tab.routeTable(), 1, 0), u"RT-02"_s);
        QCOMPARE(cellText(tab.routeTable(), 1, 2), u"Juma Mwangi ()"_s);
        QCOMPARE(rowTexts(tab.riderTable(), 0),
                 (QStringList{u"ADM-001"_s, u"Achieng Otieno"_s, u"Grade 8 (JSS)"_s, u"RT-01"_s,
                              u"Kimbo Stage"_s, u"Morning Pickup"_s}));
        // Only the start is compared, since the alert count that follows is the business of
        // alertWindow().
        QVERIFY(tab.summary()->text().startsWith(
            u"Active School Bus Routes: 2   •   Enrolled Learners: 1   •   "_s));
    }

    // Works through one stored route in four stages: adding it, editing it with a stored fee of 0,
    // blanking its plate, and mistyping each expiry date. Every stage edits the row the first one
    // stored, so their order matters. The handler in onDialog runs while click() is still waiting
    // on the dialog, so the checks after a click see the finished result.
    void routeDialog() {
        TransportTab tab;
        tab.refresh();
        // Neither dialog result is -1 (Rejected is 0, Accepted is 1), so the check after the click
        // also fails if the handler never reached the first Save.
        int undated = -1;
        m_fixture->prompts.onDialog = [&undated](QDialog *dialog) {
            DIALOG_COMPARE(dialog->windowTitle(), u"Add School Bus Route"_s);
            auto *fee = field<QDoubleSpinBox>(dialog, "termFeeSpin");
            // The fee is typed: 9,500 is only its placeholder.
            DIALOG_COMPARE(fee->text(), u"KES "_s);
            DIALOG_COMPARE(fee->findChild<QLineEdit *>()->placeholderText(), u"e.g. 9,500.00"_s);
            DIALOG_COMPARE(fee->prefix(), u"KES "_s);
            fee->setValue(9500);
            // The expiry dates are typed: a date six months on was stored though nobody typed it.
            DIALOG_COMPARE(field<QLineEdit>(dialog, "insuranceEdit")->text(), QString());
            DIALOG_COMPARE(field<QLineEdit>(dialog, "inspectionEdit")->text(), QString());
            // The spaces around the name and the small letters of the plate are deliberate: the
            // stored row below must be trimmed, with the plate in capitals.
            field<QLineEdit>(dialog, "routeNameEdit")->setText(u" RT-05 Thika Road "_s);
            field<QLineEdit>(dialog, "vehicleRegEdit")->setText(u"kdl 412b "_s);
            // This first Save comes before the dates are typed and must be refused. Its result is
            // kept aside because the handler goes on to use the same open form.
            undated = pressSave(dialog);
            field<QLineEdit>(dialog, "insuranceEdit")->setText(u"2026-09-01"_s);
            field<QLineEdit>(dialog, "inspectionEdit")->setText(u"2026-10-15"_s);
            return pressSave(dialog);
        };
        buttonWithText(&tab, u"+ Add Bus Route"_s)->click();
        QCOMPARE(undated, int(QDialog::Rejected));
        // One message for two presses of Save: the first was refused and the second had nothing to
        // say.
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QVERIFY2(m_fixture->prompts.messages.first().text.startsWith(u"Type the PSV insurance expiry"_s),
                 qPrintable(m_fixture->prompts.messages.first().text));
        // Emptied so that the next stage can again expect exactly one message.
        m_fixture->prompts.messages.clear();
        QCOMPARE(queryRows(m_fixture->db(),
                           u"SELECT route_name, vehicle_reg, term_fee, status, insurance_expiry "
                           "FROM transport_routes"_s),
                 QStringList{u"RT-05 Thika Road|KDL 412B|9500|Active|2026-09-01"_s});

        // A stored fee of 0 opens empty, never as a 9,500 nobody typed: Save is refused by the
        // box's name and nothing changes until a fee is typed.
        QVERIFY(exec(m_fixture->db(), u"UPDATE transport_routes SET term_fee = 0"_s));
        // The update above went straight to the database, so the tab has to load the route again
        // before it is opened for editing.
        tab.refresh();
        // The edit works on the table's current row, so one must be set before the button is
        // pressed.
        tab.routeTable()->setCurrentCell(0, 0);
        int untouched = -1;
        m_fixture->prompts.onDialog = [&untouched](QDialog *dialog) {
            DIALOG_COMPARE(dialog->windowTitle(), u"Edit School Bus Route"_s);
            DIALOG_COMPARE(field<QDoubleSpinBox>(dialog, "termFeeSpin")->text(), u"KES "_s);
            untouched = pressSave(dialog);
            // The refused form is still open and takes the fee here, so the second Save is
            // expected to store 9,500 over the 0.
            field<QDoubleSpinBox>(dialog, "termFeeSpin")->setValue(9500);
            return pressSave(dialog);
        };
        buttonWithText(&tab, u"Edit Selected Route"_s)->click();
        QCOMPARE(untouched, int(QDialog::Rejected));
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QVERIFY2(m_fixture->prompts.messages.first().text.startsWith(u"Term Fee takes a figure from "_s),
                 qPrintable(m_fixture->prompts.messages.first().text));
        m_fixture->prompts.messages.clear();
        QCOMPARE(scalar(m_fixture->db(), u"SELECT term_fee FROM transport_routes"_s).toDouble(), 9500.0);

        // The row is chosen again after each save, so that no stage depends on the selection
        // outliving it.
        tab.routeTable()->setCurrentCell(0, 0);
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            // Two spaces count as no plate, because the text is trimmed before it is checked.
            field<QLineEdit>(dialog, "vehicleRegEdit")->setText(u"  "_s);
            return pressSave(dialog);
        };
        buttonWithText(&tab, u"Edit Selected Route"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.at(0).title, u"Validation"_s);
        QCOMPARE(m_fixture->prompts.messages.at(0).text,
                 u"Route name and bus registration plate are required."_s);
        // The refused edit must leave the table as it was, with the plate from the first stage.
        QCOMPARE(cellText(tab.routeTable(), 0, 1), u"KDL 412B"_s);

        // An expiry typed another way than YYYY-MM-DD is refused with the form kept, never
        // stored as text no alert reads.
        for (const char *box : {"insuranceEdit", "inspectionEdit"}) {
            tab.routeTable()->setCurrentCell(0, 0);
            // Messages are not cleared in this loop, so the count is taken before each click. The
            // blank plate left one, which makes it 1 on the first pass and 2 on the second.
            const qsizetype told = m_fixture->prompts.messages.size();
            m_fixture->prompts.onDialog = [box](QDialog *dialog) {
                // 30 June 2026 is a real day, so it is the way it is written that must be refused.
                field<QLineEdit>(dialog, box)->setText(u"30/06/2026"_s);
                // The form stays open on the refusal.
                DIALOG_COMPARE(pressSave(dialog), int(QDialog::Rejected));
                // Closes the form without another Save once the refusal has been seen.
                return int(QDialog::Rejected);
            };
            buttonWithText(&tab, u"Edit Selected Route"_s)->click();
            QCOMPARE(m_fixture->prompts.messages.size(), told + 1);
            QVERIFY2(m_fixture->prompts.messages.last().text.contains(u"\"30/06/2026\" is no such date"_s),
                     qPrintable(m_fixture->prompts.messages.last().text));
            // Both dates are read for either box, so a refusal that changed the other one would
            // show as well.
            QCOMPARE(queryRows(m_fixture->db(),
                               u"SELECT insurance_expiry, inspection_expiry FROM transport_routes"_s),
                     QStringList{u"2026-09-01|2026-10-15"_s});
        }
    }

    // With no row selected no route is billed (the first route by name was, for riders nobody
    // chose); the route chosen is billed once, and a second run posts nothing.
    void billingTwice() {
        // Saved out of name order on purpose: RT-02 goes in first, yet the table sorts by name and
        // RT-01 Kimbo is expected on row 0.
        QVERIFY(DatabaseManager::instance()->saveTransportRoute(route(u"RT-02 Ruiru"_s, {}, {}, 8000)));
        QVERIFY(DatabaseManager::instance()->saveTransportRoute(route(u"RT-01 Kimbo"_s, {}, {}, 9500)));
        // Both learners ride RT-01 Kimbo and nobody rides RT-02, so billing the chosen route must
        // post exactly two invoices.
        for (const auto &[adm, name] : QList<QPair<QString, QString>>{{u"ADM-001"_s, u"Achieng Otieno"_s},
                                                                      {u"ADM-002"_s, u"Brian Kamau"_s}})
            QVERIFY(DatabaseManager::instance()->allocateTransport(WelfarePageFixture::addLearner(adm, name),
                                                                   routeId(u"RT-01 Kimbo"_s), u"Both Ways"_s,
                                                                   u"Gate B"_s));
        // Term and year together make the "Term 2 2026" that the question and the closing message
        // must name.
        QVERIFY(DatabaseManager::instance()->setSetting(u"current_term"_s, u"Term 2"_s));
        QVERIFY(DatabaseManager::instance()->setSetting(u"academic_year"_s, u"2026"_s));
        TransportTab tab;
        tab.refresh();
        // A reference, so the positions used below follow the live list as it grows.
        auto &messages = m_fixture->prompts.messages;

        // A yes is ready although no question should come: had the tab asked, it would have gone
        // on to bill and the invoice count would show it.
        m_fixture->prompts.answers.enqueue(true);
        buttonWithText(&tab, u"Bill Selected Route Term Fees"_s)->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).title, u"Select Route"_s);
        QCOMPARE(messages.at(0).text, u"Select a bus route row to bill."_s);
        QCOMPARE(invoiceRows(), 0);
        messages.clear();
        // The unused yes must go, or it would answer the next question in place of the no queued
        // for it.
        m_fixture->prompts.answers.clear();

        tab.routeTable()->setCurrentCell(0, 0);
        // The clerk says no. The question itself is recorded as a message, which is how its
        // wording can be checked, and nothing may be posted.
        m_fixture->prompts.answers.enqueue(false);
        buttonWithText(&tab, u"Bill Selected Route Term Fees"_s)->click();
        QCOMPARE(messages.at(0).title, u"Bill School Transport Term Fees"_s);
        QCOMPARE(messages.at(0).text,
                 u"Post transport fee invoices to fee accounts for unbilled riders on:\nRT-01 Kimbo (KDL "
                 u"412B)\nTerm: "
                 "Term 2 2026\n\nAlready-billed riders for this term are skipped automatically."_s);
        QCOMPARE(invoiceRows(), 0);

        // Two yeses, one for this run and one for the repeat below. Each run adds its question and
        // then its outcome: 0 is the declined question, 1 and 2 belong to this run, 3 and 4 to the
        // repeat, 5 and 6 to the route without a fee.
        m_fixture->prompts.answers << true << true;
        buttonWithText(&tab, u"Bill Selected Route Term Fees"_s)->click();
        QCOMPARE(messages.at(2).title, u"Transport Billing Complete"_s);
        QCOMPARE(messages.at(2).text, u"Posted 2 transport fee invoice(s) for Term 2 2026."_s);
        QCOMPARE(invoiceRows(), 2);
        tab.routeTable()->setCurrentCell(0, 0);
        buttonWithText(&tab, u"Bill Selected Route Term Fees"_s)->click();
        QCOMPARE(messages.at(4).title, u"No Pending Transport Bills"_s);
        QCOMPARE(messages.at(4).text,
                 u"All assigned riders on this route are already billed for this term."_s);
        // Still two after the repeat, so the riders already billed were skipped and not charged
        // again.
        QCOMPARE(invoiceRows(), 2);

        // A route without a fee: the writer's reason.
        QVERIFY(exec(m_fixture->db(),
                     u"UPDATE transport_routes SET term_fee = 0 WHERE route_name = 'RT-02 Ruiru'"_s));
        tab.refresh();
        // Row 1 is RT-02 Ruiru in name order. It has no riders either, but the expected reason
        // speaks of the fee, so the fee has to be checked ahead of the riders.
        tab.routeTable()->setCurrentCell(1, 0);
        m_fixture->prompts.answers.enqueue(true);
        buttonWithText(&tab, u"Bill Selected Route Term Fees"_s)->click();
        QCOMPARE(messages.at(6).title, u"No Pending Transport Bills"_s);
        QCOMPARE(messages.at(6).text, u"Route term fee must be greater than zero."_s);
    }

    // Another desk's closing moves the school to Term 2 while the bursar is asked about billing Term
    // 1: nothing is billed under the closed term, and the desk says so.
    void termMovedWhileAsked() {
        QVERIFY(DatabaseManager::instance()->saveTransportRoute(route(u"RT-01 Kimbo"_s, {}, {}, 9500)));
        QVERIFY(DatabaseManager::instance()->allocateTransport(
            WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s), routeId(u"RT-01 Kimbo"_s),
            u"Both Ways"_s, u"Gate B"_s));
        // The term must be stored before the question is asked, as billing compares what it asked
        // about with what holds afterwards.
        QVERIFY(DatabaseManager::instance()->setSetting(u"current_term"_s, u"Term 1"_s));
        QVERIFY(DatabaseManager::instance()->setSetting(u"academic_year"_s, u"2026"_s));
        TransportTab tab;
        tab.refresh();
        tab.routeTable()->setCurrentCell(0, 0);
        // Set up before the click, because the change has to land between the question about Term
        // 1 and the posting.
        SettingMovedWhileAsked closing(m_fixture->prompts, m_fixture->db().databaseName(), u"current_term"_s,
                                       u"Term 2"_s);
        // ready() here and moved() after the click keep the case from passing when the term never
        // changed.
        QVERIFY(closing.ready());
        // The clerk agrees, so the moved term is the one reason left for nothing being posted.
        m_fixture->prompts.answers.enqueue(true);
        buttonWithText(&tab, u"Bill Selected Route Term Fees"_s)->click();
        QVERIFY(closing.moved());
        QCOMPARE(invoiceRows(), 0);
        const auto &messages = m_fixture->prompts.messages;
        // The question comes first and the notice second, with no message claiming a completed
        // billing.
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(1).title, u"Term Changed"_s);
        QVERIFY2(messages.at(1).text.contains(u"moved to Term 2 2026"_s) &&
                     messages.at(1).text.contains(u"nothing was billed"_s),
                 qPrintable(messages.at(1).text));
    }

    // Presses the buttons in a school without routes, then in one with a route but no learners.
    // The refusals are compared in the order of the clicks. Billing says "No Routes" here, while
    // billingTwice(), where routes exist, gets "Select Route" from the same button.
    void preconditions() {
        TransportTab tab;
        tab.refresh();
        buttonWithText(&tab, u"Assign Learner to Bus"_s)->click();
        buttonWithText(&tab, u"Bill Selected Route Term Fees"_s)->click();
        buttonWithText(&tab, u"Edit Selected Route"_s)->click();
        QVERIFY(DatabaseManager::instance()->saveTransportRoute(route(u"RT-01"_s, {}, {})));
        tab.refresh();
        buttonWithText(&tab, u"Assign Learner to Bus"_s)->click();
        QStringList texts;
        for (const auto &message : std::as_const(m_fixture->prompts.messages))
            texts << message.title + u": "_s + message.text;
        QCOMPARE(texts, (QStringList{u"No Bus Routes: Add a school bus route first."_s,
                                     u"No Routes: Create a bus route and assign learners first."_s,
                                     u"Select Route: Select a bus route row to edit."_s,
                                     u"No Learners: Enroll learners before assigning bus routes."_s}));
        // Each refusal comes before a form opens, so the clerk never fills in one that cannot be
        // saved.
        QVERIFY(m_fixture->prompts.dialogTitles.isEmpty());
    }

    // Assigns a learner through the form and expects both tables to show it without the test
    // calling refresh() again.
    void assignRider() {
        QVERIFY(DatabaseManager::instance()->saveTransportRoute(route(u"RT-01"_s, {}, {}, 12500)));
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s));
        TransportTab tab;
        tab.refresh();
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            chooseLearnerOf(dialog, u"ADM-001"_s);
            // The fee in this list has no cents, unlike the route table, which shows two decimals.
            DIALOG_COMPARE(comboTexts(field<QComboBox>(dialog, "routeBox")),
                           QStringList{u"RT-01 (KDL 412B • KES 12,500)"_s});
            DIALOG_COMPARE(comboTexts(field<QComboBox>(dialog, "learnerBox")),
                           QStringList{u"Achieng Otieno (ADM-001) — Grade 8 (JSS)"_s});
            // Typed with spaces around it; the rider table must show the stage trimmed.
            field<QLineEdit>(dialog, "stageEdit")->setText(u" Membley Gate B "_s);
            field<QComboBox>(dialog, "tripBox")->setCurrentText(u"Evening Dropoff"_s);
            field<QComboBox>(dialog, "routeBox")->setCurrentIndex(0);
            return pressSave(dialog);
        };
        buttonWithText(&tab, u"Assign Learner to Bus"_s)->click();
        QCOMPARE(rowTexts(tab.riderTable(), 0),
                 (QStringList{u"ADM-001"_s, u"Achieng Otieno"_s, u"Grade 8 (JSS)"_s, u"RT-01"_s,
                              u"Membley Gate B"_s, u"Evening Dropoff"_s}));
        // The route's rider count must follow the new assignment too, not just the rider table.
        QCOMPARE(cellText(tab.routeTable(), 0, 4), u"1"_s);
    }

    void screenshots() {
        // Insurance ending on 20 March lies inside the 30 days from 1 March and the second route's
        // dates lie outside, so the pictures show both the alert and the normal cell.
        TransportRouteRecord thika = route(u"RT-01 Thika Road"_s, u"2026-03-20"_s, u"2026-11-02"_s, 9500);
        thika.pickup_zones = u"Kahawa Sukari, Membley"_s;
        QVERIFY(DatabaseManager::instance()->saveTransportRoute(thika));
        QVERIFY(DatabaseManager::instance()->saveTransportRoute(
            route(u"RT-02 Ruiru Bypass"_s, u"2027-01-10"_s, u"2026-12-01"_s, 11000)));
        const QStringList names{u"Achieng Otieno"_s, u"Brian Kamau"_s, u"Cheruto Kiprono"_s,
                                u"David Mwangi"_s};
        // Even positions go to RT-01 and odd ones to RT-02, two riders each. The number is padded
        // to three digits, so i = 0 gives ADM-001.
        for (int i = 0; i < names.size(); ++i)
            QVERIFY(DatabaseManager::instance()->allocateTransport(
                WelfarePageFixture::addLearner(u"ADM-%1"_s.arg(i + 1, 3, 10, QLatin1Char('0')), names.at(i)),
                routeId(i % 2 ? u"RT-02 Ruiru Bypass"_s : u"RT-01 Thika Road"_s), u"Both Ways"_s,
                u"Stage %1"_s.arg(i)));
        // The whole page is used here, not the tab alone, so that the tab is pictured at the size
        // and in the frame it has in use.
        CampusWelfarePage page;
        page.openTab(1);
        page.resize(kLaptopPage);
        QStringList cut;
        // The callback lets the helper reload the tabs as it goes. Anything it puts in cut fails
        // the case below, and the comparison prints what it was.
        QVERIFY(keepBothThemes(
            &page, u"welfare-transport"_s, [&page] { page.refreshAllTabs(); }, &cut));
        QCOMPARE(cut, QStringList());
    }
};

// The test class is declared in this .cpp, so its moc output has to be included after it, or the
// Q_OBJECT members would have no definitions.
QTEST_MAIN(TransportTabTest)
#include "tst_transporttab.moc"
