// The clubs and assets tab and the pocket-money tab: a membership replaced in the same term,
// asset tags made from the clock, deleting with a question, and wallets whose withdrawals are
// held to the balance in whole cents.

#include "WelfarePageFixture.h"
#include "core/database/DatabaseManager.h"
#include "core/util/Money.h"
#include "core/welfare/ClubAssetStore.h"
#include "core/welfare/WelfareRecords.h"
#include "support/LearnerTyping.h"
#include "ui/pages/welfare/CampusWelfarePage.h"
#include "ui/pages/welfare/ClubsAssetsTab.h"
#include "ui/pages/welfare/PocketMoneyTab.h"
#include "ui/widgets/RegisterPager.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <limits>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// The values are copied into the returned script, since it runs later, when a button opens the
// dialog and the arguments of this call are gone. The learner is fixed to ADM-001, so a test that
// uses it must add that learner first. The club box is left as the dialog opened it.
std::function<int(QDialog *)> enrol(const QString &role, const QString &achievement) {
    return [=](QDialog *dialog) {
        chooseLearnerOf(dialog, u"ADM-001"_s);
        field<QComboBox>(dialog, "roleBox")->setCurrentText(role);
        field<QLineEdit>(dialog, "achievementEdit")->setText(achievement);
        return pressSave(dialog);
    };
}

// Fills three fields and saves, leaving the dialog's other fields at their defaults. The script
// keeps no state, so one assignment to onDialog can serve several presses of the button; the tag
// test depends on that when it sends the microscope twice.
std::function<int(QDialog *)> asset(const QString &tag, const QString &name, double value) {
    return [=](QDialog *dialog) {
        field<QLineEdit>(dialog, "assetTagEdit")->setText(tag);
        field<QLineEdit>(dialog, "assetNameEdit")->setText(name);
        field<QDoubleSpinBox>(dialog, "valueSpin")->setValue(value);
        return pressSave(dialog);
    };
}

// The learner box is left alone, so the entry goes to whoever the dialog opened on, or to the
// learner the caller chose before handing the dialog over. An empty reference stands for an entry
// without a payment code.
std::function<int(QDialog *)> walletTx(const QString &type, double amount,
                                       const QString &reference = QString()) {
    return [=](QDialog *dialog) {
        auto *types = field<QComboBox>(dialog, "typeBox");
        // The type is looked up by the item's data, not its visible label. An unknown type gives
        // -1 from findData, which would leave the box with nothing chosen.
        types->setCurrentIndex(types->findData(type));
        field<QDoubleSpinBox>(dialog, "amountSpin")->setValue(amount);
        field<QLineEdit>(dialog, "referenceEdit")->setText(reference);
        return pressSave(dialog);
    };
}

} // namespace

// The tests add the same admission numbers again and count messages from zero, so each test, and
// each data row, relies on m_fixture starting with an empty school and an empty message list.
// Prompts never wait for a person: onDialog answers forms, answers holds the replies to questions,
// and messages records what was said.
class ClubsWalletsTest : public PageTest<WelfarePageFixture> {
    Q_OBJECT

private slots:
    // The steps build on each other: assigning without a club is refused, then a club is added,
    // then the same learner is enrolled twice. The second enrolment must change the first one's
    // role and achievement, not add a row.
    void membershipReplacedInTheSameTerm() {
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s));
        // This learner is here to be missing: the learner box checked further down offers Achieng
        // alone, so a transferred learner cannot be enrolled.
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-002"_s, u"Left Already"_s, u"Day"_s, u"Transferred"_s));
        ClubsAssetsTab tab;
        tab.refresh();
        buttonWithText(&tab, u"Assign Learner to Club"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.at(0).text, u"Create a club or sports team first."_s);

        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            DIALOG_COMPARE(field<QLineEdit>(dialog, "scheduleEdit")->text(), u"Thursday 3:45 PM"_s);
            // The spaces around the name must be gone once saved; the club box and both tables
            // below are compared with the bare name.
            field<QLineEdit>(dialog, "clubNameEdit")->setText(u" Debate & Journalism Club "_s);
            return pressSave(dialog);
        };
        buttonWithText(&tab, u"+ Add Club / Sports Team"_s)->click();
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            DIALOG_COMPARE(comboTexts(field<QComboBox>(dialog, "learnerBox")),
                           QStringList{u"Achieng Otieno (ADM-001 - Grade 8 (JSS))"_s});
            DIALOG_COMPARE(comboTexts(field<QComboBox>(dialog, "clubBox")),
                           QStringList{u"Debate & Journalism Club [Academic Club]"_s});
            // enrol() builds a script and the second pair of brackets runs it on this dialog at
            // once, so the checks above and the shared typing answer one and the same dialog.
            return enrol(u"Member"_s, u"Active"_s)(dialog);
        };
        buttonWithText(&tab, u"Assign Learner to Club"_s)->click();
        // Same learner, same club, new role. The padded role must come back as "Captain", with one
        // membership row left and the club's count still at 1.
        m_fixture->prompts.onDialog = enrol(u" Captain "_s, u"County debate winner"_s);
        buttonWithText(&tab, u"Assign Learner to Club"_s)->click();

        QCOMPARE(tab.membershipTable()->rowCount(), 1);
        QCOMPARE(rowTexts(tab.membershipTable(), 0),
                 (QStringList{u"Debate & Journalism Club"_s, u"Achieng Otieno (Grade 8 (JSS))"_s,
                              u"Captain"_s, u"County debate winner"_s}));
        QCOMPARE(rowTexts(tab.clubTable(), 0), (QStringList{u"Debate & Journalism Club"_s, u"Academic Club"_s,
                                                            QString(), u"Thursday 3:45 PM"_s, u"1"_s}));

        // The same name again: the register's refusal, nothing added.
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            field<QLineEdit>(dialog, "clubNameEdit")->setText(u"Debate & Journalism Club"_s);
            return pressSave(dialog);
        };
        buttonWithText(&tab, u"+ Add Club / Sports Team"_s)->click();
        // last() is used because the list already holds the earlier request to create a club
        // first.
        QCOMPARE(m_fixture->prompts.messages.last().title, u"Save Failed"_s);
        QCOMPARE(tab.clubTable()->rowCount(), 1);
    }

    // A blank tag is made from the clock; a second one in the same second collides and is refused.
    void assetTagsFromTheClock() {
        ClubsAssetsTab tab;
        tab.refresh();
        QCOMPARE(
            tab.summary()->text(),
            u"Active Clubs & Teams: 0 (0 Learner Memberships)  •  BOM Registered Assets: 0  •  Total Asset "
            "Valuation: KES 0.00"_s);
        // The clock is pinned, so the tag worked out here is the one the tab must make when the
        // button is pressed, however long the test takes to get there.
        const QString made = madeAssetTag(Clock::currentDateTimeUtc());
        QVERIFY(made.startsWith(u"BOM-"_s));
        m_fixture->prompts.onDialog = asset(QString(), u"HP LaserJet Pro Printer"_s, 0);
        buttonWithText(&tab, u"+ Register BOM Asset"_s)->click();
        QCOMPARE(cellText(tab.assetTable(), 0, 0), made);
        // A tag of spaces counts as blank, so it is made from the clock as well. The pinned time
        // has not moved since the printer was saved, which gives the same tag twice.
        m_fixture->prompts.onDialog = asset(u"  "_s, u"Lab Microscope"_s, 48000.5);
        buttonWithText(&tab, u"+ Register BOM Asset"_s)->click();
        // Exactly one message also proves that the printer, with its value of 0, was saved without
        // complaint.
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.at(0).title, u"Save Failed"_s);
        // The text carries the database's own reason, SQLite's unique constraint, so the refusal
        // comes from the stored tags and not from a check on the form.
        QVERIFY2(m_fixture->prompts.messages.at(0).text.contains(u"UNIQUE"_s, Qt::CaseInsensitive),
                 qPrintable(m_fixture->prompts.messages.at(0).text));

        // One second later the made tag differs. onDialog still holds the microscope script, so
        // pressing the button again sends the same asset and this time it is stored.
        Clock::pin(QDateTime(QDate(2026, 3, 1), QTime(9, 30, 1)));
        buttonWithText(&tab, u"+ Register BOM Asset"_s)->click();
        QCOMPARE(tab.assetTable()->rowCount(), 2);
        // The tag is given and the name is only spaces, so the refusal can only be about the
        // description. Nothing is added: the summary stays at two assets worth 0 + 48,000.50.
        m_fixture->prompts.onDialog = asset(u"BOM-LAB-022"_s, u"  "_s, 100);
        buttonWithText(&tab, u"+ Register BOM Asset"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.last().text, u"Asset description is required."_s);
        QVERIFY(tab.summary()->text().endsWith(u"BOM Registered Assets: 2  •  Total Asset Valuation: "
                                               "KES 48,000.50"_s));

        // With no row chosen the button says so, as every tab's does, and asks nothing.
        const qsizetype told = m_fixture->prompts.messages.size();
        buttonWithText(&tab, u"Delete Asset"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.size(), told + 1);
        QCOMPARE(m_fixture->prompts.messages.last().kind + u'|' + m_fixture->prompts.messages.last().title +
                     u'|' + m_fixture->prompts.messages.last().text,
                 u"information|Select Asset|Select an asset row to delete."_s);
        QCOMPARE(tab.assetTable()->rowCount(), 2);

        // Deleting asks each time; No keeps the asset.
        tab.assetTable()->setCurrentCell(0, 1);
        // The replies are queued before the press because the question is answered from the queue
        // while click() is still running.
        m_fixture->prompts.answers.enqueue(false);
        buttonWithText(&tab, u"Delete Asset"_s)->click();
        QCOMPARE(tab.assetTable()->rowCount(), 2);
        // The row is chosen again so that the second press does not depend on the table keeping
        // its current row after a No.
        tab.assetTable()->setCurrentCell(0, 1);
        m_fixture->prompts.answers.enqueue(true);
        buttonWithText(&tab, u"Delete Asset"_s)->click();
        QCOMPARE(tab.assetTable()->rowCount(), 1);
        // Questions are recorded among the messages too, which lets the wording be checked after
        // the answer was given.
        QCOMPARE(m_fixture->prompts.messages.last().text, u"Remove selected BOM asset record?"_s);
    }

    // The asset register is read a page at a time by tag; the summary counts and values every
    // asset, and the delete action takes the asset of the row on the page shown.
    void assetRegisterIsReadAPageAtATime() {
        DatabaseManager *dbm = DatabaseManager::instance();
        // With 100 rows to a page, 105 assets leave five on the second. The tags are padded to
        // three digits so that their order as text is their order as numbers; unpadded, BOM-99
        // would sort after BOM-101.
        for (int i = 1; i <= 105; ++i) {
            SchoolAssetRecord record;
            record.asset_tag = u"BOM-%1"_s.arg(i, 3, 10, QLatin1Char('0'));
            record.asset_name = u"Desk %1"_s.arg(i);
            // 1010 cents is 10.10, so 105 assets come to 1,060.50 and the 104 left after the
            // delete to 1,050.40. A sum over the page shown would give 1,010.00 instead.
            record.purchase_value = Money::fromCents(1010);
            QVERIFY(dbm->saveSchoolAsset(record));
        }
        ClubsAssetsTab tab;
        tab.refresh();
        QCOMPARE(tab.assetTable()->rowCount(), 100);
        QCOMPARE(tab.assetPager()->pageLabel()->text(), u"Page 1 of 2"_s);
        QVERIFY2(tab.summary()->text().endsWith(u"BOM Registered Assets: 105  •  Total Asset Valuation: "
                                                "KES 1,060.50"_s),
                 qPrintable(tab.summary()->text()));
        tab.assetPager()->nextButton()->click();
        QCOMPARE(tab.assetTable()->rowCount(), 5);
        QCOMPARE(cellText(tab.assetTable(), 0, 0), u"BOM-101"_s);

        // Row 4 of the second page is BOM-105. Row 4 of the first page is BOM-005, so a delete
        // that ignored the page would leave five rows here and BOM-105 still last.
        tab.assetTable()->setCurrentCell(4, 1);
        m_fixture->prompts.answers.enqueue(true);
        buttonWithText(&tab, u"Delete Asset"_s)->click();
        QCOMPARE(tab.assetTable()->rowCount(), 4);
        QCOMPARE(cellText(tab.assetTable(), 3, 0), u"BOM-104"_s);
        QVERIFY(tab.summary()->text().endsWith(u"BOM Registered Assets: 104  •  Total Asset Valuation: "
                                               "KES 1,050.40"_s));
    }

    // Deposits of 100.10 and 200.20 sum to 300.29999… in floating point; the whole balance can
    // still be drawn, a cent more cannot.
    void withdrawalsHeldToTheBalance() {
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s));
        // The id is kept for the direct writes at the end, which need a real learner so that only
        // the amount can be at fault.
        const int day = WelfarePageFixture::addLearner(u"ADM-002"_s, u"Brian Kamau"_s, u"Day Scholar"_s);
        PocketMoneyTab tab;
        tab.refresh();
        // The boarder is listed before any entry, the day learner not yet.
        QCOMPARE(tab.walletTable()->rowCount(), 1);
        // Column 4 is the balance. Its ink is grey at zero, turns green while there is money in
        // the wallet, and must be grey again once the wallet is emptied below.
        QCOMPARE(cellInk(tab.walletTable(), 0, 4), QColor(u"#64748b"_s));

        // The chosen row decides which learner the dialog opens on, which the script checks before
        // it enters an amount. The scripts built by walletTx alone depend on this too.
        tab.walletTable()->setCurrentCell(0, 0);
        for (double amount : {100.10, 200.20}) {
            // The script is replaced on each pass and takes amount by value: 100.10 goes in under
            // QX12 and 200.20 under QX13.
            m_fixture->prompts.onDialog = [amount](QDialog *dialog) {
                DIALOG_COMPARE(field<QComboBox>(dialog, "learnerBox")->currentText(),
                               u"Achieng Otieno (ADM-001 - Grade 8 (JSS))"_s);
                // Each deposit its own payment code: one code is one payment.
                return walletTx(u"DEPOSIT"_s, amount, amount < 150 ? u"QX12"_s : u"QX13"_s)(dialog);
            };
            buttonWithText(&tab, u"+ Deposit / Canteen Withdrawal"_s)->click();
            // Chosen again after each save, so that the next dialog opens on the same learner.
            tab.walletTable()->setCurrentCell(0, 0);
        }
        // In cents this is 10010 + 20020 = 30030, with nothing lost to rounding.
        QCOMPARE(cellText(tab.walletTable(), 0, 4), u"KES 300.30"_s);
        QCOMPARE(cellInk(tab.walletTable(), 0, 4), QColor(u"#166534"_s));

        // 30031 cents against 30030 held: one cent too many, the smallest overdraft there is.
        m_fixture->prompts.onDialog = walletTx(u"WITHDRAWAL"_s, 300.31);
        buttonWithText(&tab, u"+ Deposit / Canteen Withdrawal"_s)->click();
        // The single message is the refusal, so both deposits went through silently.
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.at(0).title, u"Transaction Declined"_s);
        QCOMPARE(m_fixture->prompts.messages.at(0).text,
                 u"Insufficient pocket money wallet balance (Available: 300.30)."_s);

        tab.walletTable()->setCurrentCell(0, 0);
        // Exactly the balance must pass. Compared as doubles, 300.30 could come out above the sum
        // of the two deposits and be declined.
        m_fixture->prompts.onDialog = walletTx(u"WITHDRAWAL"_s, 300.30);
        buttonWithText(&tab, u"+ Deposit / Canteen Withdrawal"_s)->click();
        // Still the one earlier message: the withdrawal was accepted without a word.
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(cellText(tab.walletTable(), 0, 4), u"KES 0.00"_s);
        QCOMPARE(cellInk(tab.walletTable(), 0, 4), QColor(u"#64748b"_s));
        // The latest entry is at the top, so row 0 is the withdrawal and row 1 the 200.20 deposit.
        // Without a reference the description is the standard wording; with one, the code follows
        // it in brackets.
        QCOMPARE(cellText(tab.ledgerTable(), 0, 3), u"WITHDRAWAL"_s);
        QCOMPARE(cellInk(tab.ledgerTable(), 0, 3), QColor(u"#b91c1c"_s));
        QCOMPARE(cellText(tab.ledgerTable(), 0, 5), u"Tuckshop / Canteen Withdrawal"_s);
        QCOMPARE(cellText(tab.ledgerTable(), 1, 5), u"Parent Pocket Money Deposit (QX13)"_s);
        QCOMPARE(cellInk(tab.ledgerTable(), 1, 3), QColor(u"#166534"_s));
        // The day learner has no entry yet and is not counted. The three entries are two deposits
        // and one withdrawal; the declined attempt left none.
        QCOMPARE(
            tab.summary()->text(),
            u"Student Wallets Tracked: 1  •  Total Pocket Money Trust Held: KES 0.00  •  Ledger Entries: 3"_s);

        // An empty wallet declines with 0.00; amounts that are no number are refused outright.
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            auto *learners = field<QComboBox>(dialog, "learnerBox");
            // The learner is set before walletTx takes over, as walletTx does not touch this box.
            learners->setCurrentIndex(1);
            // A spin box pulls a value outside its range to the nearest limit. 50 lies well inside
            // 1 to 200,000, so the refusal that follows is about the balance and not about a
            // changed amount.
            DIALOG_COMPARE(field<QDoubleSpinBox>(dialog, "amountSpin")->minimum(), 1.0);
            DIALOG_COMPARE(field<QDoubleSpinBox>(dialog, "amountSpin")->maximum(), 200000.0);
            return walletTx(u"WITHDRAWAL"_s, 50)(dialog);
        };
        buttonWithText(&tab, u"+ Deposit / Canteen Withdrawal"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.last().text,
                 u"Insufficient pocket money wallet balance (Available: 0.00)."_s);
        // The form's spin box keeps such values out, so these records go straight to the writer.
        // The error text covers learner and amount together; the learner is real, so it is the
        // amount that is refused.
        for (double amount :
             {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
            PocketMoneyTxRecord tx;
            tx.student_id = day;
            tx.tx_type = u"DEPOSIT"_s;
            tx.amount = Money::fromDouble(amount);
            QString error;
            QVERIFY(!DatabaseManager::instance()->recordPocketMoney(tx, nullptr, &error));
            QCOMPARE(error, u"Learner and positive amount are required."_s);
        }
        // Counted in the table itself: neither the declined withdrawals nor the two refused
        // deposits left a row.
        QCOMPARE(scalar(m_fixture->db(), u"SELECT COUNT(*) FROM pocket_money_ledger"_s).toInt(), 3);
    }

    // A typical learner's name shows whole in the deposit box beside the admission number and
    // grade, as in Record Payment, not cut to "Amani …"; found by admission number as well.
    void aTypicalNameShowsWhole() {
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-2026-001"_s, u"Amani Wanjiku Njoroge"_s));
        // The first learner's number, ADM-2026-001, is the beginning of this one. Typing the
        // longer number must therefore move on from the first learner to the second.
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-2026-0010"_s, u"Brian Kamau"_s));
        PocketMoneyTab tab;
        tab.refresh();
        for (const bool dark : {false, true}) {
            dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
            QString shown, whole, found;
            // The script writes to these locals by reference, which works because the dialog is
            // opened and answered inside click(), while they still exist.
            m_fixture->prompts.onDialog = [&](QDialog *dialog) {
                dialog->show();
                // Typing and painting need a window that is really on screen. If it never appears,
                // the strings stay empty and the comparisons after the click fail.
                if (!QTest::qWaitForWindowExposed(dialog)) return int(QDialog::Rejected);
                auto *learners = field<QComboBox>(dialog, "learnerBox");
                learners->setFocus();
                // Typed in lower case on purpose: the search must not depend on capitals.
                QTest::keyClicks(learners, u"adm-2026-0010"_s);
                found = learners->currentText();
                learners->setCurrentIndex(0);
                // repaint() draws at once, so shownText is read for the learner just set and not
                // for the one found by typing.
                learners->repaint();
                whole = learners->currentText();
                shown = learners->property("shownText").toString();
                keepPicture(dialog->grab().toImage(),
                            u"pocket-money-learner-box-%1"_s.arg(dark ? u"dark"_s : u"light"_s));
                // Rejecting stores nothing, so the second theme starts from the same wallets as
                // the first.
                return int(QDialog::Rejected);
            };
            buttonWithText(&tab, u"+ Deposit / Canteen Withdrawal"_s)->click();
            QCOMPARE(whole, u"Amani Wanjiku Njoroge (ADM-2026-001 - Grade 8 (JSS))"_s);
            QCOMPARE(shown, whole);
            QCOMPARE(found, u"Brian Kamau (ADM-2026-0010 - Grade 8 (JSS))"_s);
        }
        // The theme belongs to the whole application, so it is put back for the tests that follow.
        applyLightTheme(qApp);
    }

    // The list dropped down by a click, the admission number typed into it and Enter choose that
    // learner, not the first; the deposit is hers. A text no learner has chooses nobody: Save
    // says so and nothing is recorded.
    void typedIntoTheOpenList_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("credited");
        // The number belongs to the third learner added, so falling back to the first entry in the
        // list would credit the wrong one. An empty credited, as in the next row, means that
        // nobody may be credited.
        QTest::newRow("whole number") << u"ADM-2026-005"_s << u"ADM-2026-005"_s;
        QTest::newRow("no such learner") << u"ADM-2026-999"_s << QString();
    }
    void typedIntoTheOpenList() {
        QFETCH(QString, typed);
        QFETCH(QString, credited);
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-2026-001"_s, u"Amani Wanjiku Njoroge"_s));
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-2026-002"_s, u"Brian Otieno Kamau"_s));
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-2026-005"_s, u"Esther Atieno Owino"_s));
        PocketMoneyTab tab;
        tab.refresh();
        // -1 is neither Accepted nor Rejected, so both branches below fail if the script never got
        // as far as pressing Save.
        int press = -1;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            dialog->show();
            if (!QTest::qWaitForWindowExposed(dialog)) return int(QDialog::Rejected);
            // The learner comes first and the amount after, as in use; walletTx leaves the box as
            // the typing left it, so the stored entry shows whom the typing chose.
            typeLearner(field<QComboBox>(dialog, "learnerBox"), typed, LearnerTyping::OpenList);
            press = walletTx(u"DEPOSIT"_s, 500)(dialog);
            return press;
        };
        buttonWithText(&tab, u"+ Deposit / Canteen Withdrawal"_s)->click();
        // The join turns each ledger row into its learner's admission number, so one comparison
        // checks both that there is a single entry and whose it is.
        const QStringList stored =
            queryRows(m_fixture->db(), u"SELECT s.admission_no FROM pocket_money_ledger l JOIN students s ON "
                                       "s.id = l.student_id"_s);
        if (credited.isEmpty()) {
            QCOMPARE(press, int(QDialog::Rejected));
            QCOMPARE(stored, QStringList());
            QCOMPARE(m_fixture->prompts.messages.size(), 1);
            QCOMPARE(m_fixture->prompts.messages.first().title, u"No Learner Chosen"_s);
        } else {
            QCOMPARE(press, int(QDialog::Accepted));
            QCOMPARE(stored, QStringList{credited});
        }
    }

    // Every learner of the demonstration school shows whole in the pocket-money form, in both
    // themes: the widest ("Chebet Nasimiyu Wekesa (ADM-2026-003 - Grade 9 (JSS))") had its grade
    // ended in "…" for want of the fraction of a pixel its shaped width rounds down by.
    void everyTypicalLearnerShowsWhole_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void everyTypicalLearnerShowsWhole() {
        QFETCH(bool, dark);
        // Each pair is a name and its grade. The grades differ in length, which changes how much
        // room the entry needs.
        const QList<std::pair<QString, QString>> school = {{u"Amani Wanjiku Njoroge"_s, u"Grade 8 (JSS)"_s},
                                                           {u"Brian Kipchumba Rotich"_s, u"Grade 8 (JSS)"_s},
                                                           {u"Chebet Nasimiyu Wekesa"_s, u"Grade 9 (JSS)"_s},
                                                           {u"David Mwenda Kirimi"_s, u"Grade 9 (JSS)"_s},
                                                           {u"Esther Atieno Owino"_s, u"Grade 7 (JSS)"_s},
                                                           {u"Felix Kamau Gitau"_s, u"Grade 7 (JSS)"_s},
                                                           {u"Gladys Moraa Nyaboke"_s, u"Grade 6"_s},
                                                           {u"Hassan Abdi Omar"_s, u"Grade 6"_s}};
        for (int n = 0; n < school.size(); ++n) {
            QVERIFY(WelfarePageFixture::addLearner(u"ADM-2026-00%1"_s.arg(n + 1), school.at(n).first));
            // addLearner writes the same grade for everyone, so the listed one is set afterwards,
            // before the tab is built and reads the learners. n + 1 runs from 1 to 8, one digit,
            // which keeps the numbers at the form ADM-2026-001.
            QVERIFY(exec(m_fixture->db(),
                         u"UPDATE students SET grade_level = '%1' WHERE admission_no = '%2'"_s.arg(
                             school.at(n).second, u"ADM-2026-00%1"_s.arg(n + 1))));
        }
        // The theme is applied before the tab and its dialog exist, so both are built and measured
        // under it.
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        PocketMoneyTab tab;
        tab.refresh();
        QStringList cut;
        int shownAll = 0;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            dialog->show();
            if (!QTest::qWaitForWindowExposed(dialog)) return int(QDialog::Rejected);
            auto *learners = field<QComboBox>(dialog, "learnerBox");
            // shownAll counts the entries looked at. Without it, an empty box would leave cut
            // empty and the test would pass having checked nothing.
            for (int row = 0; row < learners->count(); ++row, ++shownAll) {
                learners->setCurrentIndex(row);
                learners->repaint();
                if (learners->property("shownText").toString() != learners->currentText())
                    cut << learners->property("shownText").toString();
            }
            return int(QDialog::Rejected);
        };
        buttonWithText(&tab, u"+ Deposit / Canteen Withdrawal"_s)->click();
        // Put back before the comparisons, because a failing QCOMPARE leaves the function at once.
        applyLightTheme(qApp);
        QCOMPARE(shownAll, int(school.size()));
        QCOMPARE(cut, QStringList());
    }

    // A learner's long name ends in "…" where the form is narrow, the admission number and grade
    // kept in view, not in a letter cut in half; the whole entry is the box's tooltip.
    void aLongLearnerEndsInAnEllipsis() {
        const QString name = u"Wanjiku Nyambura Achieng-Odhiambo Chepkoech Wairimu Njeri"_s;
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-2026-00042-B"_s, name));
        PocketMoneyTab tab;
        tab.refresh();
        QString shown, tip, whole;
        bool narrower = false;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            // A fixed width makes the box too narrow for this name whatever size the dialog would
            // choose for itself; the height is kept.
            dialog->resize(560, dialog->height());
            dialog->show();
            if (!QTest::qWaitForWindowExposed(dialog)) return int(QDialog::Rejected);
            chooseLearnerOf(dialog, u"ADM-2026-00042-B"_s);
            auto *learners = field<QComboBox>(dialog, "learnerBox");
            learners->repaint();
            whole = learners->currentText();
            shown = learners->property("shownText").toString();
            tip = learners->toolTip();
            // Shows that the case is a real one: the full text is wider than the entire box, even
            // before its frame and arrow take their share.
            narrower = learners->fontMetrics().horizontalAdvance(whole) > learners->width();
            return int(QDialog::Rejected);
        };
        buttonWithText(&tab, u"+ Deposit / Canteen Withdrawal"_s)->click();
        QCOMPARE(whole, name + u" (ADM-2026-00042-B - Grade 8 (JSS))"_s);
        QVERIFY(narrower);
        // The cut must fall inside the name: its start, the ellipsis and the complete bracketed
        // part all have to be there.
        QVERIFY2(shown.startsWith(u"Wanjiku"_s) && shown.contains(u'…') &&
                     shown.endsWith(u" (ADM-2026-00042-B - Grade 8 (JSS))"_s),
                 qPrintable(shown));
        QCOMPARE(tip, whole);
    }

    // The data is written through the database manager before the page is built, so the pictures
    // show filled tables without any dialog being scripted.
    void screenshots() {
        const int a = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s);
        const int b = WelfarePageFixture::addLearner(u"ADM-002"_s, u"Brian Kamau"_s);
        DatabaseManager *dbm = DatabaseManager::instance();
        ClubRecord club;
        club.club_name = u"Debate & Journalism Club"_s;
        club.category = u"Academic Club"_s;
        club.patron_name = u"Mr. Otieno"_s;
        QVERIFY(dbm->saveClub(club));
        // The same record is changed and saved as a second club, so the patron's name carries over
        // to it.
        club.club_name = u"Football First XI"_s;
        club.category = u"Games & Sports"_s;
        QVERIFY(dbm->saveClub(club));
        // The clubs are picked by position. Debate comes before Football both by name and by order
        // of saving, so 0 and 1 match the roles given here.
        QVERIFY(dbm->addClubMembership(a, dbm->fetchClubs().value().at(0).id, u"Chairperson"_s, u"Active"_s));
        QVERIFY(dbm->addClubMembership(b, dbm->fetchClubs().value().at(1).id, u"Captain"_s,
                                       u"County finalist"_s));
        // Each asset has a different condition, so the picture shows three of them side by side;
        // category and location are the same for all three.
        const QList<std::tuple<QString, QString, double, QString>> assets = {
            {u"BOM-ICT-001"_s, u"HP LaserJet Pro Printer"_s, 38500, u"Good"_s},
            {u"BOM-LAB-022"_s, u"Lab Microscope"_s, 48000, u"Needs Repair"_s},
            {u"BOM-BUS-003"_s, u"Isuzu School Bus"_s, 6500000, u"Fair"_s}};
        for (const auto &[tag, name, value, condition] : assets) {
            SchoolAssetRecord record;
            record.asset_tag = tag;
            record.asset_name = name;
            record.category = u"ICT & Tablets"_s;
            record.location = u"Admin Block"_s;
            record.purchase_value = Money::fromDouble(value);
            record.condition_status = condition;
            QVERIFY(dbm->saveSchoolAsset(record));
        }
        // The deposit has to come before the withdrawal, since a wallet cannot be overdrawn. The
        // balances end at 1,500 - 250 = 1,250 and 800.
        for (const auto &[learner, type, amount] : QList<std::tuple<int, QString, double>>{
                 {a, u"DEPOSIT"_s, 1500}, {a, u"WITHDRAWAL"_s, 250}, {b, u"DEPOSIT"_s, 800}}) {
            PocketMoneyTxRecord tx;
            tx.student_id = learner;
            tx.tx_type = type;
            tx.amount = Money::fromDouble(amount);
            QVERIFY(dbm->recordPocketMoney(tx));
        }
        CampusWelfarePage page;
        page.resize(kLaptopPage);
        // One list gathers the cut codes of both tabs in both themes. It is compared only at the
        // end, so the pictures are already kept when a cut code fails the test.
        QStringList cut;
        // Tabs are opened by position: 4 is clubs and assets, 5 is pocket money. Moving a tab on
        // the page means changing these numbers.
        page.openTab(4);
        QVERIFY(keepBothThemes(
            &page, u"welfare-clubs-assets"_s, [&page] { page.refreshAllTabs(); }, &cut));
        page.openTab(5);
        QVERIFY(keepBothThemes(
            &page, u"welfare-pocket-money"_s, [&page] { page.refreshAllTabs(); }, &cut));
        QCOMPARE(cut, QStringList());
    }
};

// Supplies main() with a QApplication and runs the private slots as tests. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ClubsWalletsTest)
#include "tst_clubswallets.moc"
