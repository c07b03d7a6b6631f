// Every form of the boarding and welfare tabs, each on its tab built alone: a refused save (a
// check that fails, or the writer's refusal) keeps the form open with what was typed and says
// why; the same form, put right, saves and closes.

#include "WelfarePageFixture.h"
#include "core/database/DatabaseManager.h"
#include "support/EngineSentence.h"
#include "support/LearnerTyping.h"
#include "support/TextCases.h"
#include "ui/pages/welfare/ClubsAssetsTab.h"
#include "ui/pages/welfare/DisciplineTab.h"
#include "ui/pages/welfare/DormitoriesTab.h"
#include "ui/pages/welfare/PocketMoneyTab.h"
#include "ui/pages/welfare/SickbayTab.h"
#include "ui/pages/welfare/TransportTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// What the scripted person does in a form before pressing Save.
using Typing = std::function<void(QDialog *)>;

// Lets a data row name its tab as a plain value. The rows are made before the test body runs,
// while a tab should be built only after the school has been filled.
enum class WelfareTab { Dormitories, Transport, Sickbay, Discipline, ClubsAssets, PocketMoney };

// Builds the one tab asked for and hands it over as its base class, so the tests can refresh and
// search any of them alike. There is no default case, so a compiler can warn when a new enum value
// is not handled.
std::unique_ptr<PageTab> buildTab(WelfareTab which) {
    switch (which) {
    case WelfareTab::Dormitories:
        return std::make_unique<DormitoriesTab>();
    case WelfareTab::Transport:
        return std::make_unique<TransportTab>();
    case WelfareTab::Sickbay:
        return std::make_unique<SickbayTab>();
    case WelfareTab::Discipline:
        return std::make_unique<DisciplineTab>();
    case WelfareTab::ClubsAssets:
        return std::make_unique<ClubsAssetsTab>();
    case WelfareTab::PocketMoney:
        return std::make_unique<PocketMoneyTab>();
    }
    return nullptr;
}

// The text a field of a form holds, whatever kind of field it is.
QString fieldText(QDialog *dialog, const QString &name) {
    // Fields are found by object name. Each cast gives null for another kind of widget, so the
    // first one that fits decides how the text is read.
    QObject *field = dialog->findChild<QObject *>(name);
    if (auto *line = qobject_cast<QLineEdit *>(field)) return line->text();
    if (auto *box = qobject_cast<QComboBox *>(field)) return box->currentText();
    if (auto *text = qobject_cast<QPlainTextEdit *>(field)) return text->toPlainText();
    // The text on screen and not the value, prefix included: an emptied fee box reads "KES ".
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(field)) return spin->text();
    // A missing field gives a text no row expects, so the comparison fails and names the field.
    return u"<no field %1>"_s.arg(name);
}

// Returns the typing as a closure to be run once the form exists. The name is kept as a bare
// pointer, so it must be a string literal or something that lives as long. The text replaces what
// the field held, and a form without such a field is left alone.
Typing type(const char *name, const QString &text) {
    return [name, text](QDialog *dialog) {
        QObject *target = dialog->findChild<QObject *>(QString::fromLatin1(name));
        if (auto *line = qobject_cast<QLineEdit *>(target)) line->setText(text);
        // On a list that cannot be edited this selects the entry with that exact text and changes
        // nothing when there is none.
        if (auto *box = qobject_cast<QComboBox *>(target)) box->setCurrentText(text);
        if (auto *plain = qobject_cast<QPlainTextEdit *>(target)) plain->setPlainText(text);
    };
}

// A figure typed key by key into a number box emptied down to its prefix; a box holds every key
// on screen even when the figure is outside its range, where the box has no value for it.
Typing typeFigure(const char *name, const QString &figure) {
    // Keys are used because setValue() would pull the figure into range: 250000 in a box that ends
    // at 200,000 would become 200000, and the refusal could never be seen.
    return [name, figure](QDialog *dialog) {
        auto *box = dialog->findChild<QAbstractSpinBox *>(QString::fromLatin1(name));
        if (!box) return;
        // The prefix belongs to the box's text, so it is put back before the keys. "KES " and the
        // keys 9500 give "KES 9500", while an empty figure leaves just "KES ".
        QString prefix;
        if (auto *decimal = qobject_cast<QDoubleSpinBox *>(box)) prefix = decimal->prefix();
        if (auto *whole = qobject_cast<QSpinBox *>(box)) prefix = whole->prefix();
        // Writes to the line edit inside the spin box, the one place where its text can be set
        // without a value.
        box->findChild<QLineEdit *>()->setText(prefix);
        QTest::keyClicks(box, figure);
    };
}

// Runs the two in the order given. Calls can be nested when a form needs three fields.
Typing both(Typing first, Typing second) {
    return [first, second](QDialog *dialog) {
        first(dialog);
        second(dialog);
    };
}

// Chooses an entry by the data behind it, not by its label, so a reworded label does not matter.
// Data that no entry carries gives index -1, which leaves the box unchosen.
Typing chooseData(const char *name, const QVariant &data) {
    return [name, data](QDialog *dialog) {
        auto *box = field<QComboBox>(dialog, name);
        box->setCurrentIndex(box->findData(data));
    };
}

} // namespace

// Test columns travel through QVariant, so both types are declared to Qt's meta-type system. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Typing)
Q_DECLARE_METATYPE(WelfareTab)

class WelfareDialogsTest : public PageTest<WelfarePageFixture> {
    Q_OBJECT

    // A school where every form has what it needs: two learners, a house, a route, a club and
    // a discipline case.
    void fillSchool() {
        // ADM-001 is the learner that the form scripts below choose, so this number must stay in
        // step with them.
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s));
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-002"_s, u"Brian Kamau"_s));
        DatabaseManager *dbm = DatabaseManager::instance();
        // The one house in the school. The points rows expect totals of exactly 10 and 15, and so
        // rely on it starting from none.
        DormitoryRecord house;
        house.house_name = u"Elgon"_s;
        QVERIFY(dbm->saveDormitory(house));
        TransportRouteRecord route;
        route.route_name = u"RT-01 Thika Road"_s;
        route.vehicle_reg = u"KDL 412B"_s;
        route.term_fee = Money::fromDouble(9500);
        QVERIFY(dbm->saveTransportRoute(route));
        ClubRecord club;
        // The "club" row types this same name to be refused as a duplicate, so the two must stay
        // the same.
        club.club_name = u"Chess Club"_s;
        QVERIFY(dbm->saveClub(club));
        DisciplineCaseRecord record;
        // The case needs some learner's id, and either of the two will do, so the first in the
        // list is taken.
        record.student_id = dbm->fetchStudents(QString(), QString(), QString()).value().value(0).id;
        record.description = u"Late for prep"_s;
        QVERIFY(dbm->recordDisciplineCase(record));
    }

private slots:
    // Each row is one form's story: open it on the tab, run "refused" and press Save, expect the
    // title and reason with the kept field still holding its text, run "putRight", press Save
    // again. The last column is a count that must then be exactly 1, so it has to match the new
    // record and nothing fillSchool() stored.
    void refusedSaveKeepsTheForm_data() {
        QTest::addColumn<WelfareTab>("tab");
        QTest::addColumn<QString>("button");
        // The table whose first row the action works on; empty: none.
        QTest::addColumn<QString>("selectIn");
        // Another program holds the write lock until the refusal has been seen.
        QTest::addColumn<bool>("locked");
        QTest::addColumn<Typing>("refused");
        // The object name of one field, and the text it must still show after the refusal.
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("keptText");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<Typing>("putRight");
        QTest::addColumn<QString>("saved");

        // The engine's own words. The test passes every reason through sentenceForEngineWords()
        // before comparing, so the rows give the raw text and not what the clerk reads.
        const QString lockReason = u"database is locked"_s;
        // A name of spaces counts as missing. The notes typed beside it are what must survive the
        // refusal.
        QTest::newRow("house") << WelfareTab::Dormitories << u"+ Add Dormitory / House"_s << QString()
                               << false
                               << both(type("houseNameEdit", u"  "_s), type("notesEdit", u"East wing"_s))
                               << u"notesEdit"_s << u"East wing"_s << u"Validation"_s
                               << u"Dormitory name is required."_s << type("houseNameEdit", u"Aberdare"_s)
                               << u"SELECT COUNT(*) FROM dormitories WHERE notes = 'East wing'"_s;
        // Nothing is wrong with this form; only the held write lock stops it. Putting it right
        // therefore types nothing, and the same form must save once the lock is lifted. The other
        // locked rows work the same way.
        QTest::newRow("bed") << WelfareTab::Dormitories << u"Assign Boarder to Bed"_s << u"houseTable"_s
                             << true << type("bedEdit", u"Bed B-04"_s) << u"bedEdit"_s << u"Bed B-04"_s
                             << u"Bed Assignment Failed"_s << lockReason << Typing([](QDialog *) {})
                             << u"SELECT COUNT(*) FROM dorm_allocations WHERE bed_no = 'Bed B-04'"_s;
        // Ten points on a house that had none: the total must be 10, which would be 20 if the
        // refused save had counted as well.
        QTest::newRow("house points")
            << WelfareTab::Dormitories << u"Award House Points"_s << QString() << true
            << both(type("reasonEdit", u"Inter-house athletics"_s), typeFigure("pointsSpin", u"10"_s))
            << u"reasonEdit"_s << u"Inter-house athletics"_s << u"Update Failed"_s << lockReason
            << Typing([](QDialog *) {}) << u"SELECT COUNT(*) FROM dormitories WHERE house_points = 10"_s;
        // The plate is the missing part. It is then typed in small letters and must be stored in
        // capitals.
        QTest::newRow("route") << WelfareTab::Transport << u"+ Add Bus Route"_s << QString() << false
                               << both(type("routeNameEdit", u"RT-02 Ruiru"_s),
                                       typeFigure("termFeeSpin", u"9500"_s))
                               << u"routeNameEdit"_s << u"RT-02 Ruiru"_s << u"Validation"_s
                               << u"Route name and bus registration plate are required."_s
                               << type("vehicleRegEdit", u"kcx 100a"_s)
                               << u"SELECT COUNT(*) FROM transport_routes WHERE vehicle_reg = 'KCX 100A'"_s;
        QTest::newRow("rider")
            << WelfareTab::Transport << u"Assign Learner to Bus"_s << QString() << true
            << type("stageEdit", u"Membley Gate B"_s) << u"stageEdit"_s << u"Membley Gate B"_s
            << u"Route Assignment Failed"_s << lockReason << Typing([](QDialog *) {})
            << u"SELECT COUNT(*) FROM transport_allocations WHERE stop_point = 'Membley Gate B'"_s;
        QTest::newRow("sickbay visit")
            << WelfareTab::Sickbay << u"+ Log Sickbay Clinic Visit"_s << QString() << false
            << Typing([](QDialog *dialog) {
                   field<QCheckBox>(dialog, "smsBox")->setChecked(false);
                   // type() only returns a closure, so it is called at once with the dialog.
                   // Symptoms stay empty, which is what the form must refuse.
                   type("diagnosisEdit", u"Suspected malaria"_s)(dialog);
               })
            << u"diagnosisEdit"_s << u"Suspected malaria"_s << u"Validation"_s
            << u"Presenting symptoms are required."_s << type("symptomsEdit", u"Fever"_s)
            << u"SELECT COUNT(*) FROM sickbay_visits WHERE diagnosis = 'Suspected malaria'"_s;
        // Here the field that must keep its content is a choice box, not a line of text.
        QTest::newRow("discipline case")
            << WelfareTab::Discipline << u"+ Log Discipline / Conduct Case"_s << QString() << false
            << type("actionBox", u"Restitution / Property Repair"_s) << u"actionBox"_s
            << u"Restitution / Property Repair"_s << u"Validation"_s << u"Incident summary is required."_s
            << type("detailsEdit", u"Broke a window"_s)
            << u"SELECT COUNT(*) FROM discipline_records WHERE action_taken = 'Restitution / Property Repair'"_s;
        // Works on the case fillSchool() recorded, which is the first row of the table. The save
        // changes that case, so the count looks for the new action text.
        QTest::newRow("case status")
            << WelfareTab::Discipline << u"Resolve / Update Status"_s << u"caseTable"_s << true
            << type("actionEdit", u"Parents met the committee"_s) << u"actionEdit"_s
            << u"Parents met the committee"_s << u"Update Failed"_s << lockReason << Typing([](QDialog *) {})
            << u"SELECT COUNT(*) FROM discipline_records WHERE action_taken = 'Parents "
               "met the committee'"_s;
        // The serial number is text: the zero in front must still be there on screen after the
        // refusal and in the stored row.
        QTest::newRow("certificate")
            << WelfareTab::Discipline << u"+ Record Certificate Handover"_s << QString() << false
            << type("serialEdit", u"0412345"_s) << u"serialEdit"_s << u"0412345"_s << u"Validation"_s
            << u"Certificate serial number and collector name are required."_s
            << type("collectorEdit", u"Mary Otieno"_s)
            << u"SELECT COUNT(*) FROM certificate_collections WHERE cert_serial_no = "
               "'0412345'"_s;
        // The name is filled in and well formed, but fillSchool() already stored a Chess Club. The
        // patron's name is what must be kept while the club is renamed.
        QTest::newRow("club")
            << WelfareTab::ClubsAssets << u"+ Add Club / Sports Team"_s << QString() << false
            << both(type("clubNameEdit", u"Chess Club"_s), type("patronEdit", u"Mr. Otieno"_s))
            << u"patronEdit"_s << u"Mr. Otieno"_s << u"Save Failed"_s
            << u"A club named Chess Club already exists."_s << type("clubNameEdit", u"Debate Club"_s)
            << u"SELECT COUNT(*) FROM cocurricular_clubs WHERE patron_name = 'Mr. Otieno'"_s;
        QTest::newRow("club member") << WelfareTab::ClubsAssets << u"Assign Learner to Club"_s << QString()
                                     << true << type("achievementEdit", u"County finalist"_s)
                                     << u"achievementEdit"_s << u"County finalist"_s << u"Enroll Failed"_s
                                     << lockReason << Typing([](QDialog *) {})
                                     << u"SELECT COUNT(*) FROM club_memberships WHERE achievement = 'County "
                                        "finalist'"_s;
        // The tag and the value are typed and the description is left out. This refusal comes
        // under "Save Failed", not "Validation".
        QTest::newRow("asset") << WelfareTab::ClubsAssets << u"+ Register BOM Asset"_s << QString() << false
                               << both(type("assetTagEdit", u"BOM-LAB-022"_s),
                                       typeFigure("valueSpin", u"25000"_s))
                               << u"assetTagEdit"_s << u"BOM-LAB-022"_s << u"Save Failed"_s
                               << u"Asset description is required."_s
                               << type("assetNameEdit", u"Lab Microscope"_s)
                               << u"SELECT COUNT(*) FROM school_assets WHERE asset_tag = 'BOM-LAB-022'"_s;
        // The learner's wallet is empty, so taking out 500 is declined with 0.00 available.
        // Turning the same entry into a deposit makes it valid, and the count asks for the DEPOSIT
        // type so that a withdrawal cannot pass for it.
        QTest::newRow("pocket money")
            << WelfareTab::PocketMoney << u"+ Deposit / Canteen Withdrawal"_s << QString() << false
            << both(both(chooseData("typeBox", u"WITHDRAWAL"_s), type("referenceEdit", u"QX12"_s)),
                    typeFigure("amountSpin", u"500"_s))
            << u"referenceEdit"_s << u"QX12"_s << u"Transaction Declined"_s
            << u"Insufficient pocket money wallet balance (Available: 0.00)."_s
            << chooseData("typeBox", u"DEPOSIT"_s)
            << u"SELECT COUNT(*) FROM pocket_money_ledger WHERE ref_code = 'QX12' AND tx_type = 'DEPOSIT'"_s;

        // A figure outside a box's range is refused by the box's name and range, never posted as
        // the box's last value.
        const QString outside = u"Figure Out of Range"_s;
        // The box lets 0 be typed although its range starts at 1, and must still show it after the
        // refusal.
        QTest::newRow("house capacity")
            << WelfareTab::Dormitories << u"+ Add Dormitory / House"_s << QString() << false
            << both(type("houseNameEdit", u"Aberdare"_s), typeFigure("capacitySpin", u"0"_s))
            << u"capacitySpin"_s << u"0"_s << outside
            << u"Bed Capacity takes a figure from 1 to 1,000; \"0\" is outside that range."_s
            << typeFigure("capacitySpin", u"64"_s)
            << u"SELECT COUNT(*) FROM dormitories WHERE house_name = 'Aberdare' AND bed_capacity = 64"_s;
        // A minus sign alone is allowed while typing, since points may be taken away down to -500,
        // but it is not yet a figure and must be refused as one.
        QTest::newRow("house points figure")
            << WelfareTab::Dormitories << u"Award House Points"_s << QString() << false
            << typeFigure("pointsSpin", u"-"_s) << u"pointsSpin"_s << u"-"_s << outside
            << u"Points (+/-) takes a figure from -500 to 1,000; \"-\" is outside that range."_s
            << typeFigure("pointsSpin", u"15"_s)
            << u"SELECT COUNT(*) FROM dormitories WHERE house_points = 15"_s;
        // An empty figure leaves the prefix alone in the box. Zero lies within the range, yet an
        // empty box must be refused and not taken as 0.
        QTest::newRow("route fee")
            << WelfareTab::Transport << u"+ Add Bus Route"_s << QString() << false
            << both(both(type("routeNameEdit", u"RT-02 Ruiru"_s), type("vehicleRegEdit", u"KCX 100A"_s)),
                    typeFigure("termFeeSpin", QString()))
            << u"termFeeSpin"_s << u"KES "_s << outside
            << u"Term Fee takes a figure from KES 0.00 to KES 500,000.00; the box is empty."_s
            << typeFigure("termFeeSpin", u"8800"_s)
            << u"SELECT COUNT(*) FROM transport_routes WHERE vehicle_reg = 'KCX 100A' AND term_fee = 8800"_s;
        // This box has no prefix, so emptied it holds no text at all, and the range in the message
        // carries no currency.
        QTest::newRow("asset value")
            << WelfareTab::ClubsAssets << u"+ Register BOM Asset"_s << QString() << false
            << both(both(type("assetTagEdit", u"BOM-LAB-022"_s), type("assetNameEdit", u"Lab Microscope"_s)),
                    typeFigure("valueSpin", QString()))
            << u"valueSpin"_s << QString() << outside
            << u"Purchase Value takes a figure from 0.00 to 500,000,000.00; the box is empty."_s
            << typeFigure("valueSpin", u"31000"_s)
            << u"SELECT COUNT(*) FROM school_assets WHERE asset_tag = 'BOM-LAB-022'"_s;
        // Zero is below the smallest amount of 1.00. The row chooses no entry type, so the shared
        // script takes the first one where none is set, and it must be one that an empty wallet
        // accepts.
        QTest::newRow("pocket money figure")
            << WelfareTab::PocketMoney << u"+ Deposit / Canteen Withdrawal"_s << QString() << false
            << both(type("referenceEdit", u"QX13"_s), typeFigure("amountSpin", u"0"_s)) << u"amountSpin"_s
            << u"0"_s << outside
            << u"Amount takes a figure from 1.00 to 200,000.00; \"0\" is outside that range."_s
            << typeFigure("amountSpin", u"250"_s)
            << u"SELECT COUNT(*) FROM pocket_money_ledger WHERE ref_code = 'QX13' AND amount = 250"_s;
        // 250,000 is above the limit of 200,000. The text must stay as typed, and no entry of
        // 200,000 may be posted in its place.
        QTest::newRow("pocket money above the maximum")
            << WelfareTab::PocketMoney << u"+ Deposit / Canteen Withdrawal"_s << QString() << false
            << both(type("referenceEdit", u"QX14"_s), typeFigure("amountSpin", u"250000"_s))
            << u"amountSpin"_s << u"250000"_s << outside
            << u"Amount takes a figure from 1.00 to 200,000.00; \"250000\" is outside that range."_s
            << typeFigure("amountSpin", u"25000"_s)
            << u"SELECT COUNT(*) FROM pocket_money_ledger WHERE ref_code = 'QX14' AND amount = 25000"_s;
    }

    // A choice nobody made is none: the house a bed or points go to, and a house's gender
    // allocation, start unchosen, and Save names the box and stores nothing.
    void choicesNobodyMadeAreNone_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("stored");
        // The learner and the bed number are filled in by the test, so the house is all that is
        // missing.
        QTest::newRow("bed") << u"Assign Boarder to Bed"_s << u"houseBox"_s
                             << u"Choose the dormitory or house from the list."_s
                             << u"SELECT COUNT(*) FROM dorm_allocations"_s;
        // Counts houses with any points other than 0, so a house that was given the 10 points
        // unasked would show.
        QTest::newRow("house points")
            << u"Award House Points"_s << u"houseBox"_s << u"Choose the dormitory or house from the list."_s
            << u"SELECT COUNT(*) FROM dormitories WHERE house_points <> 0"_s;
        QTest::newRow("house gender")
            << u"+ Add Dormitory / House"_s << u"genderBox"_s << u"Choose the house's Gender Allocation."_s
            << u"SELECT COUNT(*) FROM dormitories WHERE house_name = 'Aberdare'"_s;
    }
    // Reads the named box as the form opens, fills in everything around it and presses Save once.
    // The box is left alone throughout, so the refusal can be put down to it.
    void choicesNobodyMadeAreNone() {
        QFETCH(QString, button);
        QFETCH(QString, box);
        QFETCH(QString, said);
        QFETCH(QString, stored);
        fillSchool();
        const std::unique_ptr<PageTab> shown = buildTab(WelfareTab::Dormitories);
        shown->refresh();
        // An unchosen box has index -1, so the start value is -2: a handler that never ran cannot
        // pass for an empty choice.
        int index = -2;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            // Read before any field is touched, since this is about how the form opens.
            index = dialog->findChild<QComboBox *>(box)->currentIndex();
            chooseLearnerOf(dialog, u"ADM-001"_s);
            // One script serves all three forms: whichever of these fields the open form has is
            // filled, and the others are skipped.
            for (const auto &[name, text] :
                 {std::pair{"bedEdit", u"Bed B-04"_s}, std::pair{"houseNameEdit", u"Aberdare"_s},
                  std::pair{"reasonEdit", u"Athletics"_s}})
                if (auto *line = dialog->findChild<QLineEdit *>(QString::fromLatin1(name)))
                    line->setText(text);
            if (auto *points = dialog->findChild<QSpinBox *>(u"pointsSpin"_s)) points->setValue(10);
            return pressSave(dialog);
        };
        // click() returns after the dialog has closed, so the locals captured by reference are
        // still alive while the handler runs.
        buttonWithText(shown.get(), button)->click();
        QCOMPARE(index, -1);
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        // Only the opening of the message is compared, so it may go on after the sentence.
        QVERIFY2(m_fixture->prompts.messages.at(0).text.startsWith(said),
                 qPrintable(m_fixture->prompts.messages.at(0).text));
        QCOMPARE(scalar(m_fixture->db(), stored).toInt(), 0);
    }

    // Runs one row: fill the school, open the form, have the first Save refused, read the kept
    // field, put the form right and save. What the handler sees is stored in locals and checked
    // after the click, when the dialog is gone.
    void refusedSaveKeepsTheForm() {
        QFETCH(WelfareTab, tab);
        QFETCH(QString, button);
        QFETCH(QString, selectIn);
        QFETCH(bool, locked);
        QFETCH(Typing, refused);
        QFETCH(QString, kept);
        QFETCH(QString, keptText);
        QFETCH(QString, title);
        QFETCH(QString, reason);
        QFETCH(Typing, putRight);
        QFETCH(QString, saved);
        fillSchool();
        const std::unique_ptr<PageTab> shown = buildTab(tab);
        shown->refresh();
        // Has to follow refresh(), which loads the rows, and come before the click, because the
        // action works on the current row.
        if (!selectIn.isEmpty()) shown->findChild<QTableWidget *>(selectIn)->setCurrentCell(0, 0);
        // Taken only after the school is filled and the tab loaded, since the lock would stop the
        // fixture's own writes too. Rows without a lock leave this null.
        std::unique_ptr<WriteObstacle> lock = locked ? m_fixture->holdWriteLock() : nullptr;
        QVERIFY(!lock || lock->ok());

        // Stays -1 if no dialog opened, so the check for 0 below also proves that the script ran.
        int closedOnRefusal = -1;
        QString typedAfterRefusal;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            // Watches the form from before the first Save, so that closing by any route is
            // noticed, not just an accepted result.
            const QSignalSpy finished(dialog, &QDialog::finished);
            // The learner forms' learner, and the choices no form makes for the clerk (a house,
            // its gender allocation, a bus route, a case's severity, a wallet entry's type, a
            // route's expiry dates, whether an SMS goes out), as the clerk makes them first.
            chooseLearnerOf(dialog, u"ADM-001"_s);
            if (auto *sms = dialog->findChild<QCheckBox *>(u"smsBox"_s)) sms->setChecked(false);
            // Only boxes with nothing chosen are set, so a form's own default stays. The row's
            // typing runs later and can still choose something else.
            for (const char *name : {"houseBox", "genderBox", "routeBox", "severityBox", "typeBox"})
                if (auto *box = dialog->findChild<QComboBox *>(QString::fromLatin1(name));
                    box && box->currentIndex() < 0)
                    box->setCurrentIndex(0);
            // The route form refuses a blank expiry, so without these dates the route rows would
            // be stopped for a reason other than the one they expect.
            for (const char *name : {"insuranceEdit", "inspectionEdit"})
                if (auto *date = dialog->findChild<QLineEdit *>(QString::fromLatin1(name));
                    date && date->text().isEmpty())
                    date->setText(u"2027-06-30"_s);
            refused(dialog);
            const int result = pressSave(dialog);
            // Adds the two signs of closing, the signal and the accepted result. The form stayed
            // open only if the sum is 0.
            closedOnRefusal = int(finished.size()) + (result == QDialog::Accepted ? 1 : 0);
            typedAfterRefusal = fieldText(dialog, kept);
            // A form that has closed cannot be typed into again, so the script ends here and the
            // check for 0 reports it.
            if (closedOnRefusal != 0) return int(QDialog::Rejected);
            // The lock goes between the two saves. If it cannot be lifted the form is given up,
            // and the count at the end fails.
            if (lock && !lock->lift()) return int(QDialog::Rejected);
            putRight(dialog);
            return pressSave(dialog);
        };
        buttonWithText(shown.get(), button)->click();

        QCOMPARE(closedOnRefusal, 0);
        QCOMPARE(typedAfterRefusal, keptText);
        // Exactly one message: the refusal. The second Save must go through without a word.
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.at(0).title, title);
        // Compared as a part of the message, because an engine's reason may stand inside a longer
        // sentence.
        QVERIFY2(m_fixture->prompts.messages.at(0).text.contains(sentenceForEngineWords(reason)),
                 qPrintable(m_fixture->prompts.messages.at(0).text));
        // One record and no more, so the refused Save stored nothing and the second one stored the
        // form once.
        QCOMPARE(scalar(m_fixture->db(), saved).toInt(), 1);
    }

    // Points awarded from the portal while the tab shows an older total survive an edit of the
    // house's name and notes, which do not show the points at all. Points that cannot be read
    // again at the save would put back the total the tab showed: the edit then saves nothing and
    // says what could not be read. The houses are read with their boarders, so unread boarders
    // fail the houses' read while the houses' own table takes the edit.
    void houseEditKeepsPointsAwardedMeanwhile_data() {
        // "unread" is the table hidden during the save, empty for none. "stored" is the house's
        // notes and points joined by a bar: "East wing|25" after an edit that went through, "|25"
        // when the notes stayed empty and only the award is there.
        addTextCases({"unread", "stored", "said"},
                     {{"points read again", {QString(), u"East wing|25"_s, QString()}},
                      {"points unread at the save",
                       {u"dorm_allocations"_s, u"|25"_s, u"The boarding houses could not be read ("_s}}});
    }
    void houseEditKeepsPointsAwardedMeanwhile() {
        QFETCH(QString, unread);
        QFETCH(QString, stored);
        QFETCH(QString, said);
        fillSchool();
        DormitoriesTab tab;
        tab.refresh();
        // Chosen while the tab still holds the total from before the award. The tab is not
        // refreshed again, so its points stay out of date when the edit opens.
        tab.findChild<QTableWidget *>(u"houseTable"_s)->setCurrentCell(0, 0);
        const int house = scalar(m_fixture->db(), u"SELECT id FROM dormitories"_s).toInt();
        // Goes straight to the database, as an award from elsewhere would: 25 points are stored
        // while the tab knows of none.
        QVERIFY(DatabaseManager::instance()->awardHousePoints(house, 25));
        // True from the start, because the row that hides no table never sets it.
        bool putBack = true;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            type("notesEdit", u"East wing"_s)(dialog);
            if (unread.isEmpty()) return pressSave(dialog);
            // Renamed only once the form is open, so that opening it reads the houses as usual and
            // just the save meets the missing table.
            if (!exec(m_fixture->db(), u"ALTER TABLE %1 RENAME TO away"_s.arg(unread)))
                return int(QDialog::Rejected);
            pressSave(dialog);
            // Put back before the handler returns, so whatever the tab reads after the dialog
            // closes finds its table again. The result is checked after the click.
            putBack = exec(m_fixture->db(), u"ALTER TABLE away RENAME TO %1"_s.arg(unread));
            return int(QDialog::Rejected);
        };
        buttonWithText(&tab, u"Edit Selected House"_s)->click();
        QVERIFY(putBack);
        // In SQL, joining with NULL gives NULL, so the expected "|25" also needs the untouched
        // notes to be an empty text.
        QCOMPARE(
            scalar(m_fixture->db(), u"SELECT notes || '|' || house_points FROM dormitories"_s).toString(),
            stored);
        // The edit that went through must say nothing, and the one that could not read the houses
        // must speak exactly once.
        QCOMPARE(m_fixture->prompts.messages.size(), said.isEmpty() ? 0 : 1);
        if (said.isEmpty()) return;
        QCOMPARE(m_fixture->prompts.messages.at(0).title, u"Records Not Read"_s);
        QVERIFY2(m_fixture->prompts.messages.at(0).text.startsWith(said),
                 qPrintable(m_fixture->prompts.messages.at(0).text));
    }
};

QTEST_MAIN(WelfareDialogsTest)
#include "tst_welfaredialogs.moc"
