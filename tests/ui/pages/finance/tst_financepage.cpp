// The finance page offscreen: which tabs each role sees, tab selection, the splitters at the
// width where they turn, the fee ledger (its rows, type inks, search, type filter, pages and
// scanned codes), the receipt printer's banner, and how the fee desk looks in both themes.

#include "FinancePageFixture.h"
#include "core/database/SqliteHandle.h"
#include "core/devices/DeviceRecords.h"
#include "devices/scanner/BarcodeScannerService.h"
#include "support/ContrastCheck.h"
#include "support/DialogScript.h"
#include "support/ElidedCells.h"
#include "support/LearnerTyping.h"
#include "support/QueryPlans.h"
#include "support/ReceiptSamples.h"
#include "support/TextCases.h"
#include "ui/pages/finance/SchoolStoreTab.h"
#include "ui/widgets/ReadOffTheWindow.h"
#include "ui/widgets/RegisterPager.h"
#include "ui/widgets/RegisterPanes.h"
#include "ui/widgets/ThemeTokens.h"

#include <QAbstractSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// The learners and ledger rows most tests read: newest first, the ledger shows RCT-2026-0004
// (ADM-002's payment), CRN-2026-0003, RCT-2026-0002 and INV-2026-0001.
bool seedLedger() {
    const int amina = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Otieno"_s);
    const int brian = WelfarePageFixture::addLearner(u"ADM-002"_s, u"Brian Kamau"_s);
    return amina > 0 && brian > 0 &&
           !FinancePageFixture::addLedgerRow(amina, u"INVOICE"_s, 4000000, u"Invoice"_s, u"BILL-T1-001"_s)
                .isEmpty() &&
           !FinancePageFixture::addLedgerRow(amina, u"PAYMENT"_s, 1000000, u"Mobile Money"_s, u"QAB12CD34"_s)
                .isEmpty() &&
           !FinancePageFixture::addLedgerRow(amina, u"CREDIT_NOTE"_s, 50000, u"Credit Note"_s, u"WAIVER-7"_s)
                .isEmpty() &&
           !FinancePageFixture::addLedgerRow(brian, u"PAYMENT"_s, 1500035, u"Mobile Money"_s, QString(),
                                             u"Term 1 Tuition & Fees"_s)
                .isEmpty();
}

} // namespace

class FinancePageTest : public PageTest<FinancePageFixture> {
    Q_OBJECT

private slots:
    // Store-only roles see the store alone, and in front; a store role that also keeps books,
    // and nobody signed in, see all three.
    void roleDecidesTheTabs_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("feeTabs");
        QTest::newRow("storekeeper") << u"Storekeeper"_s << false;
        QTest::newRow("inventory clerk") << u" INVENTORY Clerk "_s << false;
        QTest::newRow("storekeeper and bursar") << u"Storekeeper & Bursar"_s << true;
        QTest::newRow("inventory admin") << u"Inventory Admin"_s << true;
        QTest::newRow("store accountant") << u"Store Accountant"_s << true;
        QTest::newRow("nobody signed in") << QString() << true;
    }
    void roleDecidesTheTabs() {
        QFETCH(QString, role);
        QFETCH(bool, feeTabs);
        DatabaseManager::instance()->setCurrentUser(userWith(role, u"user"_s, u"Desk User"_s));
        const auto page = FinancePageFixture::openPage();
        QTabWidget *tabs = page->tabWidget();
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->isTabVisible(0), feeTabs);
        QCOMPARE(tabs->isTabVisible(1), feeTabs);
        QVERIFY(tabs->isTabVisible(2));
        QCOMPARE(tabs->currentIndex(), feeTabs ? 0 : 2);
    }

    // A tab that exists and shows is chosen; any other index changes nothing. Either way the
    // page refreshes: the role rule again, and the tab on screen reads (here, a row added since).
    void showTab_data() {
        QTest::addColumn<QString>("roleBefore");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("ledgerRead");
        QTest::newRow("store tab") << u"Bursar"_s << 2 << 2 << false;
        QTest::newRow("expenses tab") << u"Bursar"_s << 1 << 1 << false;
        QTest::newRow("beyond the tabs") << u"Bursar"_s << 5 << 0 << true;
        QTest::newRow("negative") << u"Bursar"_s << -1 << 0 << true;
        // Hidden from the storekeeper who was signed in when the page last read; the bursar who
        // signs in after sees the fee tabs again, but the store stays in front.
        QTest::newRow("hidden tab") << u"Storekeeper"_s << 0 << 2 << false;
    }
    void showTab() {
        QFETCH(QString, roleBefore);
        QFETCH(int, index);
        QFETCH(int, shown);
        QFETCH(bool, ledgerRead);
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Otieno"_s);
        QVERIFY(!FinancePageFixture::addLedgerRow(learner, u"INVOICE"_s, 100000).isEmpty());
        DatabaseManager::instance()->setCurrentUser(userWith(roleBefore, u"user"_s, u"Desk User"_s));
        const auto page = FinancePageFixture::openPage();
        DatabaseManager::instance()->setCurrentUser(userWith(u"Bursar"_s, u"jbursar"_s, u"Jane Bursar"_s));
        const QString added = FinancePageFixture::addLedgerRow(learner, u"PAYMENT"_s, 50000);

        page->showTab(index);
        QCOMPARE(page->tabWidget()->currentIndex(), shown);
        QVERIFY(page->tabWidget()->isTabVisible(0));
        QVERIFY(!page->isStale());
        QCOMPARE(shownReceipts(page->feesTab()).contains(added), ledgerRead);
        // A fee tab off screen reads when it is chosen.
        QCOMPARE(page->feesTab()->isStale(), !ledgerRead);
        page->tabWidget()->setCurrentIndex(0);
        QVERIFY(shownReceipts(page->feesTab()).contains(added));
    }

    // The panes of a tab's splitter (the ledger and the structures, the store's items and
    // movements) stack, with the sizes stacking starts with, where the page is too narrow for
    // their registers to show their columns whole side by side. A change of width that does not
    // turn them leaves the sizes the user gave.
    void splittersTurnWhenTheRegistersNeedTheRoom_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QList<int>>("stacked");
        QTest::newRow("fees") << 0 << QList<int>{290, 66};
        QTest::newRow("store") << 2 << QList<int>{300, 240};
    }
    void splittersTurnWhenTheRegistersNeedTheRoom() {
        QFETCH(int, tab);
        QFETCH(QList<int>, stacked);
        const auto page = FinancePageFixture::openPage(QSize(1600, 700));
        page->showTab(tab);
        QSplitter *splitter = tab == 0 ? page->feesTab()->splitter() : page->storeTab()->splitter();
        QCOMPARE(splitter->orientation(), Qt::Horizontal);

        const auto turnsTo = [&](int width, Qt::Orientation orientation, QList<int> sizes) {
            page->resize(width, 700);
            QApplication::processEvents();
            QCOMPARE(splitter->orientation(), orientation);
            const QList<int> shown = splitter->sizes();
            if (orientation == Qt::Vertical) {
                // The sizes stacked panes start with, shared out over the room the splitter has.
                QVERIFY2(qAbs(shown.at(0) * sizes.at(1) - shown.at(1) * sizes.at(0)) <=
                             sizes.at(0) + sizes.at(1),
                         qPrintable(u"%1/%2"_s.arg(shown.at(0)).arg(shown.at(1))));
                return;
            }
            // Side by side, each pane has what its register needs to show its columns whole.
            for (int pane = 0; pane < 2; ++pane)
                QVERIFY2(shown.at(pane) >= paneWholeWidth(splitter->widget(pane)),
                         qPrintable(u"%1: %2 of %3"_s.arg(pane)
                                        .arg(shown.at(pane))
                                        .arg(paneWholeWidth(splitter->widget(pane)))));
        };
        turnsTo(700, Qt::Vertical, stacked);
        turnsTo(1600, Qt::Horizontal, {});

        // Half and half, as the user left it: wider, the two keep nearly even, where a fresh
        // start would give the first pane half as much room again as the second, or more.
        const int room = splitter->sizes().at(0) + splitter->sizes().at(1);
        splitter->setSizes({room / 2, room - room / 2});
        page->resize(1900, 700);
        QApplication::processEvents();
        QCOMPARE(splitter->orientation(), Qt::Horizontal);
        QVERIFY2(splitter->sizes().at(1) * 10 > splitter->sizes().at(0) * 8,
                 qPrintable(u"%1/%2"_s.arg(splitter->sizes().at(0)).arg(splitter->sizes().at(1))));
    }

    // The ledger's columns, newest row first and selected, the method and reference together
    // (an empty reference still in brackets), the amount in the school's money to the cent.
    void ledgerRows() {
        QVERIFY(seedLedger());
        const auto page = FinancePageFixture::openPage();
        FeeCollectionTab *fees = page->feesTab();
        QCOMPARE(headerTexts(fees->ledgerTable()),
                 (QStringList{u"Voucher / Receipt"_s, u"Date"_s, u"Learner Name"_s, u"Grade"_s, u"Type"_s,
                              u"Channel & Ref"_s, u"Votehead"_s, u"Amount (KES)"_s}));
        QCOMPARE(fees->ledgerTable()->rowCount(), 4);
        QCOMPARE(
            rowTexts(fees->ledgerTable(), 0),
            (QStringList{u"RCT-2026-0004"_s, u"2026-03-01"_s, u"Brian Kamau (ADM-002)"_s, u"Grade 8 (JSS)"_s,
                         u"PAYMENT"_s, u"Mobile Money"_s, u"Term 1 Tuition & Fees"_s, u"KES 15,000.35"_s}));
        QCOMPARE(rowTexts(fees->ledgerTable(), 3).at(5), u"Invoice (BILL-T1-001)"_s);
        // A read chooses no row: a receipt is printed only for the row the bursar chose.
        QCOMPARE(fees->ledgerTable()->currentRow(), -1);
        QCOMPARE(headerTexts(fees->structureTable()),
                 (QStringList{u"Grade Level"_s, u"Term"_s, u"Votehead"_s, u"Amount (KES)"_s}));
    }

    // A payment's type reads green, an invoice's and a credit note's blue, each as near the
    // colour the desk was designed with as reads clearly on the table's rows in either theme.
    void typeInks_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("designed");
        QTest::newRow("payment") << 0 << u"#059669"_s;
        QTest::newRow("credit note") << 1 << u"#0284c7"_s;
        QTest::newRow("invoice") << 3 << u"#0284c7"_s;
    }
    void typeInks() {
        QFETCH(int, row);
        QFETCH(QString, designed);
        QVERIFY(seedLedger());
        const auto page = FinancePageFixture::openPage();
        const QStringList faults = inkFaults(QColor(designed), [&] {
            page->refreshNow();
            return cellInk(page->feesTab()->ledgerTable(), row, 4);
        });
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // Typed key by key, the search narrows the ledger at every key to the rows whose learner
    // name, admission number, receipt number or reference holds it; the type narrows it too.
    void searchAndTypeNarrowTheLedger_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("receipts");
        const QStringList all{u"RCT-2026-0004"_s, u"CRN-2026-0003"_s, u"RCT-2026-0002"_s, u"INV-2026-0001"_s};
        QTest::newRow("nothing") << QString() << u"All Types"_s << all;
        QTest::newRow("admission number") << u"ADM-002"_s << u"All Types"_s << QStringList{all.at(0)};
        QTest::newRow("part of a name in small letters") << u"amina"_s << u"All Types"_s << all.mid(1);
        QTest::newRow("receipt number") << u"CRN-2026"_s << u"All Types"_s << QStringList{all.at(1)};
        QTest::newRow("reference") << u"QAB12"_s << u"All Types"_s << QStringList{all.at(2)};
        QTest::newRow("payments") << QString() << u"PAYMENT"_s << QStringList{all.at(0), all.at(2)};
        QTest::newRow("one learner's invoices") << u"Amina"_s << u"INVOICE"_s << QStringList{all.at(3)};
        QTest::newRow("nothing matches") << u"ZZZ"_s << u"All Types"_s << QStringList();
    }
    void searchAndTypeNarrowTheLedger() {
        QFETCH(QString, typed);
        QFETCH(QString, type);
        QFETCH(QStringList, receipts);
        QVERIFY(seedLedger());
        const auto page = FinancePageFixture::openPage();
        FeeCollectionTab *fees = page->feesTab();
        fees->typeFilter()->setCurrentText(type);
        // The word typed is read once typing pauses: what shows then answers all of it.
        QTest::keyClicks(fees->search(), typed);
        QTRY_COMPARE(shownReceipts(fees), receipts);
        for (const FeeTransactionRecord &row : fees->ledgerRows())
            QVERIFY(row.receipt_no.contains(typed, Qt::CaseInsensitive) ||
                    row.admission_no.contains(typed, Qt::CaseInsensitive) ||
                    row.student_name.contains(typed, Qt::CaseInsensitive) ||
                    row.reference_code.contains(typed, Qt::CaseInsensitive));
        QCOMPARE(fees->ledgerTable()->rowCount(), receipts.size());
    }

    // A learner's ID card scanned into the search itself (its QR, ended by the scanner's Return)
    // searches the admission number it names; the Return presses nothing.
    void cardScannedIntoTheSearch() {
        QVERIFY(seedLedger());
        const auto page = FinancePageFixture::openPage();
        FeeCollectionTab *fees = page->feesTab();
        QSignalSpy returns(fees->search(), &QLineEdit::returnPressed);
        fees->search()->setFocus();
        QTest::keyClicks(fees->search(), u"QUELLORA|ID|ADM-002|UPI-2|2026"_s);
        QTest::keyClick(fees->search(), Qt::Key_Return);
        QCOMPARE(fees->search()->text(), u"ADM-002"_s);
        QCOMPARE(returns.size(), 0);
        // Read once the typing of the scan pauses.
        QTRY_COMPARE(shownReceipts(fees), QStringList{u"RCT-2026-0004"_s});
    }

    // A learner's card or a receipt scanned on another page puts its code in the search; the
    // ledger narrows to it when the page is next shown, without coming forward by itself.
    void scannedCodesNarrowTheLedger() {
        QVERIFY(seedLedger());
        auto page = std::make_unique<FinancePage>(nullptr, Page::FirstRead::WhenShown);
        page->resize(kLaptopPage);
        FeeCollectionTab *fees = page->feesTab();

        BarcodeScannerService::instance()->processScan(u"adm-002"_s, false);
        QCOMPARE(fees->search()->text(), u"ADM-002"_s);
        QVERIFY(!page->isVisible());
        QVERIFY(!fees->ledgerReadPending());
        page->show();
        page->refreshNow();
        QTRY_COMPARE(shownReceipts(fees), QStringList{u"RCT-2026-0004"_s});

        BarcodeScannerService::instance()->processScan(u"RCT-2026-0002"_s, false);
        QCOMPARE(fees->search()->text(), u"RCT-2026-0002"_s);
        QTRY_COMPARE(shownReceipts(fees), QStringList{u"RCT-2026-0002"_s});
    }

    // A ledger or fee structure that could not be read is said so once, in a notice on the tab, never
    // shown as a school with no payments or no fee lines, nor as a first page of nothing: a box at
    // each of a refresh's reads said it two or three times, then "Page 1 of 1". Read again, both
    // are back and the notice is gone.
    void unreadRegistersAreSaid_data() {
        addTextCases({"table", "said"},
                     {{"ledger", {u"fee_transactions"_s, u"The fee ledger could not be read"_s}},
                      {"fee structure", {u"fee_structures"_s, u"The fee structure could not be read"_s}}});
    }
    void unreadRegistersAreSaid() {
        QFETCH(QString, table);
        QFETCH(QString, said);
        QVERIFY(seedLedger());
        const auto page = FinancePageFixture::openPage();
        FeeCollectionTab *fees = page->feesTab();
        m_fixture->prompts.messages.clear();
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE %1 RENAME TO away"_s.arg(table)));
        fees->refresh();
        fees->refresh();
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE away RENAME TO %1"_s.arg(table)));
        QCOMPARE(shownMessages(m_fixture->prompts), QStringList());
        auto *notice = fees->findChild<QLabel *>(u"feesUnread"_s);
        QVERIFY(notice && notice->isVisibleTo(fees));
        QVERIFY2(notice->text().startsWith(said), qPrintable(notice->text()));
        auto *pager = fees->findChild<QWidget *>(u"ledgerPager"_s);
        QVERIFY(pager);
        QCOMPARE(pager->isVisibleTo(fees), table != u"fee_transactions"_s);
        if (table == u"fee_transactions"_s) QCOMPARE(fees->ledgerTable()->rowCount(), 0);
        fees->refresh();
        QVERIFY(m_fixture->prompts.messages.isEmpty());
        QVERIFY(!notice->isVisibleTo(fees));
        QVERIFY(pager->isVisibleTo(fees));
        QVERIFY(!fees->ledgerRows().isEmpty());
    }

    // A ledger longer than a page is read a page at a time, newest first; a new search starts
    // again on the first page.
    void ledgerReadsAPageAtATime() {
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Otieno"_s);
        for (int row = 1; row <= 130; ++row)
            QVERIFY(!FinancePageFixture::addLedgerRow(learner, u"PAYMENT"_s, 100 * row).isEmpty());
        const auto page = FinancePageFixture::openPage();
        FeeCollectionTab *fees = page->feesTab();
        QCOMPARE(fees->ledgerTable()->rowCount(), 100);
        QCOMPARE(fees->ledgerRows().first().receipt_no, u"RCT-2026-0130"_s);
        QCOMPARE(fees->pager()->pageLabel()->text(), u"Page 1 of 2"_s);
        fees->pager()->nextButton()->click();
        QCOMPARE(shownReceipts(fees).size(), 30);
        QCOMPARE(shownReceipts(fees).first(), u"RCT-2026-0030"_s);
        QCOMPARE(fees->ledgerTable()->currentRow(), -1);
        fees->search()->setText(u"RCT-2026-01"_s);
        QTRY_VERIFY(!fees->ledgerReadPending());
        QCOMPARE(fees->pager()->pageLabel()->text(), u"Page 1 of 1"_s);
        QCOMPARE(shownReceipts(fees).first(), u"RCT-2026-0130"_s);
    }

    // A word typed in a burst reads the ledger once, when typing pauses, never once a letter.
    void aTypedWordReadsTheLedgerOnce() {
        const int amina = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Otieno"_s);
        const int brian = WelfarePageFixture::addLearner(u"ADM-002"_s, u"Brian Kamau"_s);
        QVERIFY(!FinancePageFixture::addLedgerRow(amina, u"PAYMENT"_s, 4000).isEmpty());
        QVERIFY(!FinancePageFixture::addLedgerRow(brian, u"PAYMENT"_s, 150000).isEmpty());
        const auto page = FinancePageFixture::openPage();
        FeeCollectionTab *fees = page->feesTab();
        QCOMPARE(shownReceipts(fees).size(), 2);
        int burst = 0;
        bool readMeanwhile = false;
        {
            const SqliteStatementCounter counter(m_fixture->db());
            QTest::keyClicks(fees->search(), u"ADM-002"_s);
            burst = counter.statements();
            readMeanwhile = fees->ledgerReadPending();
            QTRY_COMPARE(shownReceipts(fees), QStringList{u"RCT-2026-0002"_s});
        }
        QCOMPARE(burst, 0);
        QVERIFY(!readMeanwhile);
        // Set by the program, the same word is read at once: one read is what the burst cost.
        fees->search()->clear();
        QVERIFY(!fees->ledgerReadPending());
        fees->search()->setText(u"ADM-002"_s);
        QVERIFY(fees->ledgerReadPending());
        QTRY_COMPARE(shownReceipts(fees), QStringList{u"RCT-2026-0002"_s});
    }

    // A search compares every row of a ledger that grows with the years, so it is read on a
    // thread of its own: none of its statements runs on the window's connection, the ledger says
    // it is searching and shows no rows it has not read for the words, and only the newest
    // search's answer is shown, never one read for the user signed in before.
    void aSearchIsReadOffTheWindow() {
        QVERIFY(seedLedger());
        const auto page = FinancePageFixture::openPage();
        FeeCollectionTab *fees = page->feesTab();
        auto *searching = fees->findChild<QLabel *>(u"ledgerSearching"_s);
        QVERIFY(searching);
        const QStringList onTheWindow = statementsRunBy(m_fixture->db(), [&] {
            fees->search()->setText(u"amina"_s);
            QVERIFY(fees->ledgerReadPending());
            QVERIFY(searching->isVisibleTo(fees));
            QCOMPARE(searching->text(), u"Searching the fee ledger for \"amina\"\u2026"_s);
            QCOMPARE(fees->ledgerTable()->rowCount(), 0);
            QVERIFY(fees->ledgerRows().isEmpty());
            QTRY_VERIFY(!fees->ledgerReadPending());
        });
        for (const QString &statement : onTheWindow)
            QVERIFY2(!statement.contains(u"fee_transactions"_s), qPrintable(statement));
        QVERIFY(!searching->isVisibleTo(fees));
        QCOMPARE(shownReceipts(fees),
                 (QStringList{u"CRN-2026-0003"_s, u"RCT-2026-0002"_s, u"INV-2026-0001"_s}));

        // A word typed over one still being read: the first answer is dropped.
        fees->search()->setText(u"amina"_s + u" "_s);
        fees->search()->setText(u"ADM-002"_s);
        QTRY_COMPARE(offthewindow::running(), 0);
        QTRY_VERIFY(!fees->ledgerReadPending());
        QCoreApplication::processEvents();
        QCOMPARE(shownReceipts(fees), QStringList{u"RCT-2026-0004"_s});

        // Another user signed in before the answer came: it is not shown to them, and the ledger
        // reads again as the page is for them.
        fees->search()->setText(u"CRN"_s);
        fees->signedInUserChanged();
        QTRY_COMPARE(offthewindow::running(), 0);
        QTRY_VERIFY(!fees->ledgerReadPending());
        QCoreApplication::processEvents();
        QVERIFY(fees->search()->text().isEmpty());
        QCOMPARE(shownReceipts(fees).size(), 4);
    }

    // The ledger shows a page of its rows, but its search, its type filter and a scanned code
    // cover the whole register: the oldest rows, far beyond the first page, are found. A payment
    // recorded through the desk while a later page is shown heads the ledger at once.
    void searchReachesBeyondTheFirstPage_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("receipts");
        QTest::newRow("search by receipt")
            << u"search"_s << u"RCT-2026-0002"_s << QStringList{u"RCT-2026-0002"_s};
        QTest::newRow("search by learner") << u"search"_s << u"ADM-002"_s << QStringList{u"RCT-2026-0002"_s};
        QTest::newRow("type filter") << u"type"_s << u"INVOICE"_s << QStringList{u"INV-2026-0001"_s};
        QTest::newRow("scanned card") << u"scan"_s << u"adm-002"_s << QStringList{u"RCT-2026-0002"_s};
        QTest::newRow("scanned receipt")
            << u"scan"_s << u"INV-2026-0001"_s << QStringList{u"INV-2026-0001"_s};
    }
    void searchReachesBeyondTheFirstPage() {
        QFETCH(QString, how);
        QFETCH(QString, code);
        QFETCH(QStringList, receipts);
        const int amina = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Otieno"_s);
        const int brian = WelfarePageFixture::addLearner(u"ADM-002"_s, u"Brian Kamau"_s);
        QVERIFY(!FinancePageFixture::addLedgerRow(amina, u"INVOICE"_s, 4000000).isEmpty());
        QVERIFY(!FinancePageFixture::addLedgerRow(brian, u"PAYMENT"_s, 150000).isEmpty());
        for (int row = 3; row <= 250; ++row)
            QVERIFY(!FinancePageFixture::addLedgerRow(amina, u"PAYMENT"_s, 100 * row).isEmpty());
        const auto page = FinancePageFixture::openPage();
        FeeCollectionTab *fees = page->feesTab();
        QVERIFY(!shownReceipts(fees).contains(receipts.first()));
        if (how == u"search"_s)
            fees->search()->setText(code);
        else if (how == u"type"_s)
            fees->typeFilter()->setCurrentText(code);
        else
            BarcodeScannerService::instance()->processScan(code, false);
        QTRY_COMPARE(shownReceipts(fees), receipts);

        fees->search()->clear();
        fees->typeFilter()->setCurrentText(u"All Types"_s);
        fees->pager()->nextButton()->click();
        fees->pager()->nextButton()->click();
        QCOMPARE(fees->pager()->pageLabel()->text(), u"Page 3 of 3"_s);
        m_fixture->prompts.onDialog =
            answersInTurn({fillAndSave([](QDialog *dialog) {
                               chooseLearnerOf(dialog, u"ADM-001"_s);
                               dialogField<QDoubleSpinBox>(dialog, "amountSpin")->setValue(15000);
                           }),
                           [](QDialog *) { return int(QDialog::Rejected); }});
        buttonWithText(page.get(), u"+ Record Payment"_s)->click();
        QCOMPARE(fees->pager()->pageLabel()->text(), u"Page 1 of 3"_s);
        QCOMPARE(shownReceipts(fees).first(), u"RCT-2026-0251"_s);
    }

    // The banner names the receipt printer the counter receipt goes to: the default one stored,
    // else the first, else the program's own spooler, which is ready too.
    void bannerNamesTheReceiptPrinter_data() {
        QTest::addColumn<QStringList>("stored"); // name, default flag "1" or "0", in turn
        QTest::addColumn<QString>("named");
        QTest::newRow("none stored") << QStringList() << u"Bursar 80mm Thermal POS & ESC/POS Engine"_s;
        QTest::newRow("the default") << QStringList{u"Alpha POS"_s, u"0"_s, u"Beta POS"_s, u"1"_s}
                                     << u"Beta POS"_s;
        QTest::newRow("the first") << QStringList{u"Alpha POS"_s, u"0"_s, u"Beta POS"_s, u"0"_s}
                                   << u"Alpha POS"_s;
    }
    void bannerNamesTheReceiptPrinter() {
        QFETCH(QStringList, stored);
        QFETCH(QString, named);
        for (qsizetype i = 0; i + 1 < stored.size(); i += 2) {
            HardwareDeviceRecord printer =
                receiptPrinterRecord(u"NETWORK_RAW_9100"_s, u"127.0.0.1:%1"_s.arg(9100 + i), stored.at(i));
            printer.is_default = stored.at(i + 1) == u"1"_s;
            QVERIFY(DatabaseManager::instance()->saveHardwareDevice(printer));
        }
        const auto page = FinancePageFixture::openPage();
        QLabel *banner = page->feesTab()->printerBanner();
        QCOMPARE(banner->text(), iconGlyph(0xF02F) + u"  Receipt Printer Ready: "_s + named);
        QVERIFY(banner->property("ready").toBool());
    }

    // The desk's actions in the order and looks the fee desk has.
    void deskActions() {
        const auto page = FinancePageFixture::openPage();
        QCOMPARE(buttonClassMismatches(page.get(),
                                       {{u"+ Record Payment"_s, u"SuccessButton"_s},
                                        {u"Batch Invoice"_s, QString()},
                                        {u"NG-CDF / Bursary Split"_s, u"SecondaryButton"_s},
                                        {u"Credit Note / Waiver"_s, u"SecondaryButton"_s},
                                        {u"+ Fee Item"_s, u"SecondaryButton"_s},
                                        {u"Print A4 Receipt"_s, u"GoldButton"_s},
                                        {u"A4 Fee Notices (Multi-Up)"_s, u"SecondaryButton"_s},
                                        {u"Fee Lock Policy"_s, u"SecondaryButton"_s},
                                        {u"⚡ M-Pesa Statement Reconciler"_s, QString()},
                                        {iconGlyph(0xF02F) + u"  Print Counter Receipt"_s, QString()}}),
                 QStringList());
    }

    // Every figure box of the desk's forms takes the figure on screen or nothing: a figure
    // typed outside the box's range, which the box holds no value for, stays on screen as typed,
    // is refused by the box's name and range when Save is clicked, the form stays open with it,
    // and nothing is written. Text that is no figure is refused the same way, saying what is wrong.
    void formsRefuseAFigureOutsideTheRange_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        const QString outside = u"; \"%1\" is outside that range. Nothing was saved."_s;
        const QString empty = u"; the box is empty. Nothing was saved."_s;
        QTest::newRow("fee item") << u"+ Fee Item"_s << u"amountSpin"_s << u"0"_s
                                  << u"Amount (KES) takes a figure from 1.00 to 1,000,000.00"_s +
                                         outside.arg(u"0"_s);
        QTest::newRow("credit note") << u"Credit Note / Waiver"_s << u"amountSpin"_s << u"0.5"_s
                                     << u"Credit Amount takes a figure from KES 1.00 to KES 10,000,000.00"_s +
                                            outside.arg(u"0.5"_s);
        QTest::newRow("fee lock threshold")
            << u"Fee Lock Policy"_s << u"thresholdSpin"_s << QString()
            << u"Lock Threshold takes a figure from KES 0.00 to KES 500,000.00"_s + empty;
        QTest::newRow("expense voucher")
            << u"+ Record Expense Voucher"_s << u"amountSpin"_s << u"0.99"_s
            << u"Amount (KES) takes a figure from 1.00 to 50,000,000.00"_s + outside.arg(u"0.99"_s);
        QTest::newRow("store item") << u"+ Add Stock Item"_s << u"unitCostSpin"_s << QString()
                                    << u"Unit Cost (KES) takes a figure from 0.00 to 5,000,000.00"_s + empty;
        // A key the box could not take stays on screen too: a figure above the maximum, a minus
        // sign where the range starts at nought.
        QTest::newRow("expense voucher above")
            << u"+ Record Expense Voucher"_s << u"amountSpin"_s << u"60000000"_s
            << u"Amount (KES) takes a figure from 1.00 to 50,000,000.00"_s + outside.arg(u"60000000"_s);
        QTest::newRow("expense voucher minus alone")
            << u"+ Record Expense Voucher"_s << u"amountSpin"_s << u"-"_s
            << u"Amount (KES) takes a figure from 1.00 to 50,000,000.00"_s + outside.arg(u"-"_s);
        QTest::newRow("store quantity minus")
            << u"+ Add Stock Item"_s << u"quantitySpin"_s << u"-5"_s
            << u"Quantity In Stock takes a figure from 0 to 1,000,000"_s + outside.arg(u"-5"_s);
        QTest::newRow("store unit cost minus")
            << u"+ Add Stock Item"_s << u"unitCostSpin"_s << u"-120"_s
            << u"Unit Cost (KES) takes a figure from 0.00 to 5,000,000.00"_s + outside.arg(u"-120"_s);
        QTest::newRow("store reorder level above")
            << u"+ Add Stock Item"_s << u"reorderSpin"_s << u"2000000"_s
            << u"Min Reorder Level takes a figure from 0 to 100,000"_s + outside.arg(u"2000000"_s);
        QTest::newRow("bursary lump sum")
            << u"NG-CDF / Bursary Split"_s << u"lumpSumBox"_s << QString()
            << u"Cheque Lump-Sum takes a figure from KES 0.00 to KES 100,000,000.00"_s + empty;
        // Text that is no figure is refused for what it is, never read as Qt reads it: a voucher of
        // 50,000 for "5e4", a unit cost of 1,000 for "1e3", 100,000 for "10,0000", 100 for "1,00".
        const QString digitsOnly =
            u"Figure Not Accepted|Type the amount in digits only: \"%1\" in %2 holds a "
            u"letter, space or sign that is no part of a figure. Nothing was saved."_s;
        const QString loose = u"Figure Not Accepted|%2 takes a comma only between groups of three digits, as "
                              u"in 1,000,000: \"%1\" has one elsewhere. Nothing was saved."_s;
        const struct {
            const char *name, *button, *box, *field, *typed;
            bool loose;
        } unread[] = {
            {"voucher 5e4", "+ Record Expense Voucher", "amountSpin", "Amount (KES)", "5e4", false},
            {"voucher 10,0000", "+ Record Expense Voucher", "amountSpin", "Amount (KES)", "10,0000", true},
            {"voucher 1,00", "+ Record Expense Voucher", "amountSpin", "Amount (KES)", "1,00", true},
            {"voucher 1e5", "+ Record Expense Voucher", "amountSpin", "Amount (KES)", "1e5", false},
            {"store cost 1e3", "+ Add Stock Item", "unitCostSpin", "Unit Cost (KES)", "1e3", false},
            {"store cost 5e4", "+ Add Stock Item", "unitCostSpin", "Unit Cost (KES)", "5e4", false},
            {"store cost 10,0000", "+ Add Stock Item", "unitCostSpin", "Unit Cost (KES)", "10,0000", true},
            {"store cost 1,00", "+ Add Stock Item", "unitCostSpin", "Unit Cost (KES)", "1,00", true},
            {"store quantity 1e3", "+ Add Stock Item", "quantitySpin", "Quantity In Stock", "1e3", false},
        };
        for (const auto &row : unread) {
            const QString typed = QString::fromUtf8(row.typed);
            QString text = (row.loose ? loose : digitsOnly).arg(typed, QString::fromUtf8(row.field));
            if (QByteArray(row.box) == "quantitySpin") text.replace(u"the amount"_s, u"the figure"_s);
            QTest::newRow(row.name) << QString::fromUtf8(row.button) << QString::fromUtf8(row.box) << typed
                                    << text;
        }
    }
    void formsRefuseAFigureOutsideTheRange() {
        QFETCH(QString, button);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QVERIFY(seedLedger());
        const auto written = [&]() -> QString {
            return dumpTables(m_fixture->db(),
                              {u"fee_structures"_s, u"fee_transactions"_s, u"school_expenses"_s,
                               u"inventory_items"_s, u"audit_logs"_s}) +
                   queryRows(m_fixture->db(), u"SELECT key, value FROM school_settings ORDER BY key"_s)
                       .join(u'\n');
        };
        const QString before = written();
        const auto page = FinancePageFixture::openPage();

        bool found = false, open = false;
        QString shown;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            dialog->show();
            if (!QTest::qWaitForWindowActive(dialog)) return int(QDialog::Rejected);
            auto *figure = dialog->findChild<QAbstractSpinBox *>(box);
            if (!figure) return int(QDialog::Rejected);
            typeIntoBox(figure, typed);
            found = clickSave(dialog);
            open = dialog->isVisible() && dialog->result() != QDialog::Accepted;
            shown = figure->text();
            return int(QDialog::Rejected);
        };
        buttonWithText(page.get(), button)->click();

        QVERIFY(found);
        QVERIFY(open);
        QVERIFY2(shown.endsWith(typed), qPrintable(shown));
        QCOMPARE(shownMessages(m_fixture->prompts),
                 QStringList{u"warning|"_s +
                             (refusal.contains(u'|') ? refusal : u"Figure Out of Range|"_s + refusal)});
        QCOMPARE(written(), before);
    }

    // The fee desk on a laptop in both themes: no code cut to "…", every text readable.
    void looksInBothThemes() {
        QVERIFY(seedLedger());
        const auto page = FinancePageFixture::openPage();
        for (const bool dark : {false, true}) {
            dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
            page->refreshNow();
            QApplication::processEvents();
            const QString theme = dark ? u"dark"_s : u"light"_s;
            QVERIFY(keepPicture(page->grab().toImage(), u"finance-fees-"_s + theme));
            QCOMPARE(cutCodes(page.get()), QStringList());
            // The votehead is a fee item's name: shown whole, as the learner's is.
            QCOMPARE(elidedRegisterCells(page->findChild<QTableView *>(u"financeLedger"_s)), QStringList());
            const QList<ContrastFault> faults = contrastFaults(page.get());
            QVERIFY2(faults.isEmpty(), qPrintable(theme + u":\n"_s + describe(faults)));
            // The receipt printer's banner takes the theme's ground, as the desk around it does.
            const QImage banner = page->feesTab()->printerBanner()->grab().toImage();
            QCOMPARE(banner.pixelColor(banner.width() - 6, banner.height() / 2).lightness() < 128, dark);
        }
        applyLightTheme(qApp);
    }
};

QTEST_MAIN(FinancePageTest)
#include "tst_financepage.moc"
