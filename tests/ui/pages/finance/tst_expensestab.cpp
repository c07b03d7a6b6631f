// The expenses tab offscreen: its register (columns, the search over four texts only, the
// votehead filter, status inks), the voucher dialog with its refusals and its preview, cancelling
// and printing the chosen voucher, what a store-only role gets from every action, and how the
// tab and its dialog look in both themes.

#include "ExpensesFixture.h"
#include "core/security/AccessPolicy.h"
#include "support/ContrastCheck.h"
#include "support/EngineSentence.h"
#include "support/InterruptedReads.h"
#include "support/PdfProbe.h"
#include "support/PreviewCapture.h"
#include "support/UrlCatcher.h"
#include "ui/widgets/ThemeTokens.h"

#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Register order, newest first, so row 0 is VCH-2026-0004 and row 2 is VCH-2026-0002. The tests
// address rows by these positions. storedVouchers() runs the other way, with VCH-2026-0002 at
// index 1, so an index must not be carried from one list to the other.
const QStringList kAllShown{u"VCH-2026-0004"_s, u"VCH-2026-0003"_s, u"VCH-2026-0002"_s, u"VCH-2026-0001"_s};

} // namespace

// Tests that need vouchers seed them before openPage(), so the tab's first read already finds
// them. Prompts are scripted through m_fixture->prompts: answers, file names and dialog handlers
// must be queued before the click, because the click returns only once its dialogs are over.
class ExpensesTabTest : public PageTest<FinancePageFixture> {
    Q_OBJECT

    QTemporaryDir m_previews;

    // Reads the first captured preview back as text. Without a capture it returns an empty string,
    // so a caller's contains() check fails plainly instead of first() being called on an empty
    // list.
    static QString previewText(const PreviewCapture &preview) {
        return preview.files.isEmpty() ? QString() : foldBlanks(PdfProbe(preview.files.first()).text());
    }

private slots:
    // Qt Test runs no test function when this one fails, so a missing PDF tool or an unusable
    // preview folder is reported once here rather than as a string of unrelated preview failures.
    void initTestCase() {
        QVERIFY2(PdfProbe::missingTools().isEmpty(), qPrintable(PdfProbe::missingTools().join(u' ')));
        QVERIFY(m_previews.isValid());
    }

    // The register's columns and rows, newest first with the first selected: a channel alone
    // without a reference, with its reference in brackets otherwise, amounts in the school's
    // money. The actions and the filter are the desk's.
    void registerRows() {
        QVERIFY(seedVouchers());
        const auto page = FinancePageFixture::openPage();
        ExpensesTab *tab = showExpenses(page.get());
        QVERIFY(tab && tab->isVisible());
        QTableView *table = tab->expenseTable();
        // The order matters beyond this test: others address cells by number, with 3 for the
        // payee, 4 for the channel and reference and 7 for the status. A column moved or inserted
        // here means changing those numbers too.
        QCOMPARE(
            headerTexts(table),
            (QStringList{u"Voucher No"_s, u"Date"_s, u"Votehead / Category"_s, u"Payee / Supplier"_s,
                         u"Channel & Ref"_s, u"Amount (KES)"_s, u"Approved By"_s, u"Status"_s, u"Notes"_s}));
        QCOMPARE(shownVouchers(tab), kAllShown);
        // Row 1 is the voucher that has a reference, so it shows the channel with brackets and
        // also the grouping and cents of the amount.
        QCOMPARE(rowTexts(table, 1),
                 (QStringList{u"VCH-2026-0003"_s, u"2026-02-14"_s, u"Repairs"_s, u"BuildRight Contractors"_s,
                              u"Petty Cash Voucher (CHQ-004512)"_s, u"KES 14,600.50"_s, u"Otieno Bursar"_s,
                              u"Cancelled"_s, u"Roof gutters, dormitory B"_s}));
        // Row 2 has no reference; its channel must stand alone, without empty brackets after it.
        QCOMPARE(rowTexts(table, 2).at(4), u"Bank EFT / Cheque"_s);
        // A read chooses no voucher for the bursar: printing or cancelling one needs a row chosen.
        QVERIFY(!table->currentIndex().isValid());

        // The doubled ampersand is how Qt writes a literal one in a button's text, where a single
        // one would mark a shortcut key. The cashbook PDF button is expected without a class of
        // its own; its object name is checked next instead.
        QCOMPARE(buttonClassMismatches(tab, {{u"+ Record Expense Voucher"_s, u"SuccessButton"_s},
                                             {u"Print Payment Voucher PDF"_s, u"GoldButton"_s},
                                             {u"Cashbook && Income/Expense PDF"_s, QString()},
                                             {u"Export Cashbook CSV"_s, u"SecondaryButton"_s},
                                             {u"Cancel Selected Voucher"_s, u"DangerButton"_s}}),
                 QStringList());
        QCOMPARE(buttonWithText(tab, u"Cashbook && Income/Expense PDF"_s)->objectName(), u"PrimaryButton"_s);
        // "All Categories" has to stay first: recordThroughTheDialog drops the first entry of this
        // list and expects the rest to equal the dialog's voteheads, in the same order.
        QCOMPARE(
            comboTexts(tab->categoryFilter()),
            (QStringList{u"All Categories"_s, u"Food & Dining"_s, u"Teacher & Staff Salary"_s, u"Utilities"_s,
                         u"Lab & Science"_s, u"Repairs"_s, u"Fuel & Transport"_s, u"Stationery"_s, u"ICT"_s,
                         u"BOM & Governance"_s, u"Co-Curricular & Sports"_s}));
        // The hint names the four texts that searchAndVoteheadNarrowTheVouchers lets the search
        // look in, so the two change together.
        QCOMPARE(tab->search()->placeholderText(),
                 u"Search by voucher no, payee/supplier, reference, or notes..."_s);
    }

    // Typed key by key, the search reads the vouchers again at every key and keeps those whose
    // number, payee, reference or notes hold it, in any case; a text found only in another
    // column finds nothing, and blanks search nothing. The votehead narrows too. Neither moves
    // the cashbook's position.
    void searchAndVoteheadNarrowTheVouchers_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("nothing") << QString() << u"All Categories"_s << kAllShown;
        // Three blanks trim to an empty needle, which must list the same four vouchers as no
        // typing at all.
        QTest::newRow("blanks") << u"   "_s << u"All Categories"_s << kAllShown;
        QTest::newRow("voucher number, small letters")
            << u"vch-2026-0003"_s << u"All Categories"_s << QStringList{u"VCH-2026-0003"_s};
        QTest::newRow("payee") << u"KENYA"_s << u"All Categories"_s << QStringList{u"VCH-2026-0002"_s};
        // Only part of the reference CHQ-004512 and in small letters, so this row covers both a
        // partial match and the ignored case.
        QTest::newRow("reference") << u"chq-0045"_s << u"All Categories"_s << QStringList{u"VCH-2026-0003"_s};
        QTest::newRow("notes") << u"Maize"_s << u"All Categories"_s << QStringList{u"VCH-2026-0001"_s};
        // From here to "status only" the typed text does occur in the register, but in a column
        // outside the search. Utilities, for one, is the votehead of VCH-2026-0002, yet typing it
        // must list nothing.
        QTest::newRow("category only") << u"utilities"_s << u"All Categories"_s << QStringList();
        QTest::newRow("approver only") << u"Wanjiru"_s << u"All Categories"_s << QStringList();
        QTest::newRow("date only") << u"2026-02-10"_s << u"All Categories"_s << QStringList();
        QTest::newRow("amount only") << u"18,200"_s << u"All Categories"_s << QStringList();
        QTest::newRow("status only") << u"approved"_s << u"All Categories"_s << QStringList();
        QTest::newRow("a votehead") << QString() << u"Repairs"_s << QStringList{u"VCH-2026-0003"_s};
        QTest::newRow("a votehead and a payee")
            << u"kenya"_s << u"Utilities"_s << QStringList{u"VCH-2026-0002"_s};
        // The payee alone would find VCH-2026-0002, whose votehead is Utilities. Under Food &
        // Dining the list is empty, which shows that both conditions must hold together.
        QTest::newRow("another votehead's payee") << u"kenya"_s << u"Food & Dining"_s << QStringList();
    }
    // The votehead is set before the typing, so each key is tried on a list that is already
    // narrowed.
    void searchAndVoteheadNarrowTheVouchers() {
        QFETCH(QString, typed);
        QFETCH(QString, category);
        QFETCH(QStringList, shown);
        QVERIFY(seedVouchers());
        const auto page = FinancePageFixture::openPage();
        ExpensesTab *tab = showExpenses(page.get());
        // Taken while nothing is narrowed yet; the comparison at the end needs this reading from
        // before the filter and the search.
        const QString position = tab->cashbookPosition()->text();
        tab->categoryFilter()->setCurrentText(category);
        QString sofar;
        // keyClick takes a plain char, so the typed texts of the table have to stay within
        // Latin-1.
        for (const QChar key : typed) {
            QTest::keyClick(tab->search(), key.toLatin1());
            sofar += key;
            const QString needle = sofar.trimmed().toLower();
            // This catches a list left over from an earlier key: after "ken" each listed row must
            // hold "ken" in one of the four texts. An empty list passes the loop unnoticed, so
            // vouchers wrongly left out are caught only by the comparison with the expected
            // numbers below.
            for (const ExpenseRecord &row : tab->vouchers())
                QVERIFY(needle.isEmpty() || row.voucher_no.toLower().contains(needle) ||
                        row.payee.toLower().contains(needle) || row.ref_code.toLower().contains(needle) ||
                        row.notes.toLower().contains(needle));
        }
        QCOMPARE(shownVouchers(tab), shown);
        QCOMPARE(tab->expenseTable()->model()->rowCount(), shown.size());
        QCOMPARE(tab->cashbookPosition()->text(), position);
    }

    // "Cancelled" exactly reads red, any other status (also "cancelled") green, each near the
    // colour the desk was designed with and readable on the rows in either theme.
    void statusInks_data() {
        // The row numbers follow the newest-first order of the seeded vouchers: 0 is VCH-2026-0004
        // with "cancelled", 1 is VCH-2026-0003 with "Cancelled" and 2 is VCH-2026-0002 with
        // "Approved".
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("designed");
        QTest::newRow("cancelled in small letters") << 0 << u"#047857"_s;
        QTest::newRow("Cancelled") << 1 << u"#b91c1c"_s;
        QTest::newRow("Approved") << 2 << u"#047857"_s;
    }
    void statusInks() {
        QFETCH(int, row);
        QFETCH(QString, designed);
        QVERIFY(seedVouchers());
        const auto page = FinancePageFixture::openPage();
        ExpensesTab *tab = showExpenses(page.get());
        // A function rather than a stored colour, because the ink can change with the theme: each
        // call asks the model again for the foreground of the status cell, and inkFaults is handed
        // the function itself.
        const auto inkNow = [&] {
            return tab->expenseTable()->model()->index(row, 7).data(Qt::ForegroundRole).value<QColor>();
        };
        // In the theme the test starts with, the ink has to equal the designed colour exactly;
        // nearness to it is left to inkFaults.
        QCOMPARE(inkNow().name(), designed);
        const QStringList faults = inkFaults(QColor(designed), inkNow);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // With no voucher listed, printing and cancelling each ask for a row and do nothing else.
    void nothingChosen_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("print") << u"Print Payment Voucher PDF"_s << u"Payment Voucher"_s
                               << u"Select an expense voucher row first."_s;
        QTest::newRow("cancel") << u"Cancel Selected Voucher"_s << u"Cancel Voucher"_s
                                << u"Select an expense voucher row to cancel."_s;
    }
    void nothingChosen() {
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // No vouchers are seeded here, so the register is empty and there is no row that could be
        // current.
        const auto page = FinancePageFixture::openPage();
        ExpensesTab *tab = showExpenses(page.get());
        QCOMPARE(tab->expenseTable()->model()->rowCount(), 0);
        QVERIFY(!tab->expenseTable()->currentIndex().isValid());
        buttonWithText(tab, button)->click();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().kind, u"information"_s);
        QCOMPARE(m_fixture->prompts.messages.first().title, title);
        QCOMPARE(m_fixture->prompts.messages.first().text, text);
        // The recorded dialog titles would include a print preview, so an empty list shows that
        // printing stopped at the message.
        QVERIFY(m_fixture->prompts.dialogTitles.isEmpty());
    }

    // The dialog as the bursar fills it: its rows and what they start with, the voucher stored
    // with its audit entry, listed first before its preview opens, and the preview showing the
    // dialog's values, approved by the signed-in name or, with no name, "Principal". The amount
    // starts empty, 5,000.00 its placeholder only. A number
    // left blank is stored under the next number, and the preview carries that number.
    void recordThroughTheDialog_data() {
        // The stored text has ten fields split by bars: number, date, votehead, amount, payee,
        // channel, reference, approver, status and notes. The test picks the number as field 0 and
        // the approver as field 7, counting from 0.
        QTest::addColumn<QString>("signedIn");
        QTest::addColumn<QString>("typedNumber"); // "<proposed>": left as proposed
        QTest::addColumn<QString>("stored");
        QTest::newRow("as proposed, a named bursar")
            << u"Wanjiru Kamau"_s << u"<proposed>"_s
            << u"VCH-2026-0005|2026-02-27|Utilities|12345.67|Nairobi Water|Bank EFT / Cheque|CHQ-7781|"
               "Wanjiru Kamau|Approved|Meter 22 February"_s;
        // A signed-in name of blanks counts as no name, so field 7 becomes "Principal". The typed
        // number has a blank at each end and must be stored without them.
        QTest::newRow("typed number, nobody named")
            << u"   "_s << u" PV-ROOF-77 "_s
            << u"PV-ROOF-77|2026-02-27|Utilities|12345.67|Nairobi Water|Bank EFT / Cheque|CHQ-7781|"
               "Principal|Approved|Meter 22 February"_s;
        // An empty typedNumber really empties the box, which is why leaving the proposal alone
        // needs the separate marker "<proposed>".
        QTest::newRow("number left blank")
            << u"Wanjiru Kamau"_s << QString()
            << u"VCH-2026-0005|2026-02-27|Utilities|12345.67|Nairobi Water|Bank EFT / Cheque|CHQ-7781|"
               "Wanjiru Kamau|Approved|Meter 22 February"_s;
    }
    void recordThroughTheDialog() {
        QFETCH(QString, signedIn);
        QFETCH(QString, typedNumber);
        QFETCH(QString, stored);
        QVERIFY(seedVouchers());
        DatabaseManager::instance()->setCurrentUser(userWith(u"Bursar"_s, u"bursar"_s, signedIn));
        const auto page = FinancePageFixture::openPage();
        ExpensesTab *tab = showExpenses(page.get());

        // The handlers below fill these by reference while the click is still running, so they
        // have to be declared out here, where they outlive both dialogs.
        QStringList labels, categories, channels, proposed;
        QList<double> amountRange;
        QStringList listedAtPreview;
        PreviewCapture preview;
        preview.answer(m_fixture->prompts, m_previews.path());
        // preview.answer() has just put its own handler into onDialog. It is copied out before the
        // next statement replaces onDialog, then played as the second answer; with the order
        // changed, the preview would not be captured.
        const DialogAnswer showPreview = m_fixture->prompts.onDialog;
        // Two dialogs follow each other within one click: the first handler gets the voucher form,
        // the second the print preview that a successful save opens.
        m_fixture->prompts.onDialog =
            answersInTurn({fillAndSave([&](QDialog *dialog) {
                               labels = formLabels(dialog);
                               auto *category = dialogField<QComboBox>(dialog, "categoryBox");
                               auto *channel = dialogField<QComboBox>(dialog, "channelBox");
                               auto *amount = dialogField<QDoubleSpinBox>(dialog, "amountSpin");
                               auto *date = dialogField<QDateEdit>(dialog, "expenseDateEdit");
                               categories = comboTexts(category);
                               channels = comboTexts(channel);
                               // The starting values have to be read before the setters below run,
                               // otherwise the test would compare what it typed itself.
                               proposed = {dialogField<QLineEdit>(dialog, "voucherNumberEdit")->text(),
                                           date->date().toString(Qt::ISODate),
                                           date->displayFormat(),
                                           date->calendarPopup() ? u"popup"_s : u"no popup"_s,
                                           category->currentText(),
                                           channel->currentText(),
                                           amount->text(),
                                           amount->findChild<QLineEdit *>()->placeholderText()};
                               // The number of decimals is an int and is converted so that it fits
                               // in the same list as the limits and the step.
                               amountRange = {amount->minimum(), amount->maximum(), amount->singleStep(),
                                              double(amount->decimals())};
                               if (typedNumber != u"<proposed>"_s)
                                   dialogField<QLineEdit>(dialog, "voucherNumberEdit")->setText(typedNumber);
                               // Differs on purpose from the proposed 2026-03-01, so the stored
                               // date shows that the chosen day was saved and not the default.
                               date->setDate(QDate(2026, 2, 27));
                               category->setCurrentText(u"Utilities"_s);
                               // Payee, reference and notes are typed with blanks at their ends,
                               // while the expected record has none: the save has to trim them.
                               dialogField<QLineEdit>(dialog, "payeeEdit")->setText(u"  Nairobi Water "_s);
                               channel->setCurrentText(u"Bank EFT / Cheque"_s);
                               dialogField<QLineEdit>(dialog, "referenceEdit")->setText(u" CHQ-7781"_s);
                               amount->setValue(12345.67);
                               dialogField<QLineEdit>(dialog, "notesEdit")->setText(u"Meter 22 February "_s);
                           }),
                           [&](QDialog *dialog) {
                               // Read at the moment the preview opens, not after the click. This
                               // is what proves that the register was refreshed first; afterwards
                               // a late refresh would look the same.
                               listedAtPreview = shownVouchers(tab);
                               return showPreview(dialog);
                           }});
        buttonWithText(tab, u"+ Record Expense Voucher"_s)->click();

        QCOMPARE(labels,
                 (QStringList{u"Voucher Number:"_s, u"Expense Date:"_s, u"Votehead / Category:"_s,
                              u"Payee / Supplier *:"_s, u"Payment Channel:"_s, u"Transaction Reference:"_s,
                              u"Amount (KES) *:"_s, u"Particulars / Notes:"_s}));
        // mid(1) leaves out "All Categories", which is a choice of the filter and not a votehead a
        // voucher can have.
        QCOMPARE(categories, comboTexts(tab->categoryFilter()).mid(1));
        QCOMPARE(channels,
                 (QStringList{u"M-Pesa B2C / Paybill"_s, u"Bank EFT / Cheque"_s, u"Petty Cash Voucher"_s}));
        // The empty fifth text is the votehead and the empty seventh the amount: neither starts
        // with a value, although the amount's range begins at 1. The last text is only the
        // placeholder.
        QCOMPARE(proposed,
                 (QStringList{u"VCH-2026-0005"_s, u"2026-03-01"_s, u"yyyy-MM-dd"_s, u"popup"_s, QString(),
                              u"M-Pesa B2C / Paybill"_s, QString(), u"e.g. 5,000.00"_s}));
        QCOMPARE(amountRange, (QList<double>{1, 50000000, 1, 2}));

        QVERIFY(m_fixture->prompts.messages.isEmpty());
        const QString number = stored.section(u'|', 0, 0);
        QCOMPARE(storedVouchers().size(), 5);
        // The new voucher is last here because storedVouchers() lists in the order of recording,
        // while the register, checked below, shows it first.
        QCOMPARE(storedVouchers().last(), stored);
        QCOMPARE(lastAuditDetails(u"EXPENSE_RECORDED"_s),
                 u"%1: 12345.67 to Nairobi Water (Utilities)"_s.arg(number));
        QCOMPARE(listedAtPreview, QStringList{number} + kAllShown);
        QCOMPARE(m_fixture->prompts.dialogTitles,
                 (QStringList{u"Record School Expense Voucher"_s,
                              u"Print Preview — Payment Voucher "_s + number}));
        // Field 7 is the approver, so the printed voucher is checked for the signed-in name or for
        // "Principal", whichever the row expects.
        const QString printed = previewText(preview);
        for (const QString &shown : {number, u"Nairobi Water"_s, stored.section(u'|', 7, 7)})
            QVERIFY2(printed.contains(shown), qPrintable(shown + u" not in: "_s + printed));
    }

    // A refused save keeps the dialog open with what was typed and says why in the store's own
    // words: a blank payee, or a number already on record (the database's refusal). Nothing is
    // stored or previewed until the bursar puts it right and saves again.
    void refusedSaveKeepsTheDialog_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("payee");
        QTest::addColumn<QString>("said");
        QTest::newRow("blank payee") << u"VCH-2026-0005"_s << u"   "_s
                                     << u"Payee name and a positive expense amount are required."_s;
        // The payee is valid in this row, so the refusal can only come from the unique voucher
        // number in the database.
        QTest::newRow("number on record") << u"VCH-2026-0002"_s << u"Nairobi Water"_s
                                          << u"UNIQUE constraint failed: school_expenses.voucher_no"_s;
    }
    void refusedSaveKeepsTheDialog() {
        QFETCH(QString, number);
        QFETCH(QString, payee);
        QFETCH(QString, said);
        QVERIFY(seedVouchers());
        const auto page = FinancePageFixture::openPage();
        ExpensesTab *tab = showExpenses(page.get());
        // Neither Rejected (0) nor Accepted (1), so a dialog that was never answered cannot pass
        // for a refused save.
        int firstPress = -1;
        QStringList kept, storedMeanwhile;
        PreviewCapture preview;
        preview.answer(m_fixture->prompts, m_previews.path());
        const DialogAnswer showPreview = m_fixture->prompts.onDialog;
        // The first handler presses Save twice in the same dialog, first with the faulty values
        // and then with the corrected ones. Only the second press may lead on to the preview,
        // which takes the next handler.
        m_fixture->prompts.onDialog = answersInTurn(
            {[&](QDialog *dialog) {
                 auto *numberEdit = dialogField<QLineEdit>(dialog, "voucherNumberEdit");
                 auto *payeeEdit = dialogField<QLineEdit>(dialog, "payeeEdit");
                 numberEdit->setText(number);
                 payeeEdit->setText(payee);
                 dialogField<QComboBox>(dialog, "categoryBox")->setCurrentText(u"Utilities"_s);
                 dialogField<QLineEdit>(dialog, "notesEdit")->setText(u"kept"_s);
                 dialogField<QDoubleSpinBox>(dialog, "amountSpin")->setValue(750.25);
                 firstPress = pressSave(dialog);
                 // Read after the refusal and before the correction, so these are the values the
                 // dialog kept. The amount 750.25 comes back from QString::number as "750.25".
                 kept = {numberEdit->text(), payeeEdit->text(),
                         dialogField<QLineEdit>(dialog, "notesEdit")->text(),
                         QString::number(dialogField<QDoubleSpinBox>(dialog, "amountSpin")->value())};
                 // The store has to be read between the two presses; after the second one a
                 // voucher wrongly stored by the first could no longer be told apart this way.
                 storedMeanwhile = storedVouchers();
                 // Number and payee are both set again, so the same handler repairs either data
                 // row, whichever of the two was at fault.
                 numberEdit->setText(u"VCH-2026-0005"_s);
                 payeeEdit->setText(u"Nairobi Water"_s);
                 return pressSave(dialog);
             },
             showPreview});
        buttonWithText(tab, u"+ Record Expense Voucher"_s)->click();

        // Rejected is also the result a QDialog holds before it is accepted, so this says that the
        // first press did not accept the dialog.
        QCOMPARE(firstPress, int(QDialog::Rejected));
        QCOMPARE(kept, (QStringList{number, payee, u"kept"_s, u"750.25"_s}));
        QCOMPARE(storedMeanwhile.size(), 4);
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().kind, u"warning"_s);
        QCOMPARE(m_fixture->prompts.messages.first().title, u"Save Voucher"_s);
        // The expected words pass through sentenceForEngineWords because the message shows the
        // database's text as a sentence, not in its raw form.
        QVERIFY2(m_fixture->prompts.messages.first().text.contains(sentenceForEngineWords(said)),
                 qPrintable(m_fixture->prompts.messages.first().text));
        QCOMPARE(storedVouchers().size(), 5);
        QCOMPARE(m_fixture->prompts.dialogTitles,
                 (QStringList{u"Record School Expense Voucher"_s,
                              u"Print Preview — Payment Voucher VCH-2026-0005"_s}));
        QCOMPARE(shownVouchers(tab).first(), u"VCH-2026-0005"_s);
    }

    // The number in the form is a suggestion only: one that cannot be read is said in the box,
    // never guessed (the guess would be a number already on record), and one kept while another
    // desk took it is not refused as a duplicate. Either way the store numbers the voucher as
    // it saves it, and the preview carries that number.
    void suggestedNumberIsOnlyShown_data() {
        // "meanwhile" selects what disturbs the suggestion: "unread" blocks the read before the
        // dialog opens, "taken" records another voucher while the dialog is open.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("stored");
        QTest::newRow("the next number unread")
            << u"unread"_s << QString() << u"Could not be read; numbered on saving"_s << u"VCH-2026-0005"_s;
        QTest::newRow("the suggestion taken by another desk")
            << u"taken"_s << u"VCH-2026-0005"_s << QString() << u"VCH-2026-0006"_s;
    }
    void suggestedNumberIsOnlyShown() {
        QFETCH(QString, meanwhile);
        QFETCH(QString, shown);
        QFETCH(QString, placeholder);
        QFETCH(QString, stored);
        QVERIFY(seedVouchers());
        const auto page = FinancePageFixture::openPage();
        ExpensesTab *tab = showExpenses(page.get());
        // Optional, so that the interruption starts only for the "unread" row and can be ended
        // from inside the dialog, before the save.
        std::optional<InterruptedReads> unread;
        if (meanwhile == u"unread"_s) {
            // sqlite_sequence is the table in which SQLite keeps the last number given out for
            // AUTOINCREMENT tables. Interrupting its reads leaves the dialog without a number to
            // suggest.
            unread.emplace(DatabaseManager::instance()->database(), "sqlite_sequence");
            QVERIFY(unread->ok());
            // ignoreMessage does more than silence the log: Qt Test fails the test if the warning
            // never comes, so the failed read must really have been logged.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"interrupted"_s));
        }
        QStringList offered;
        PreviewCapture preview;
        preview.answer(m_fixture->prompts, m_previews.path());
        const DialogAnswer showPreview = m_fixture->prompts.onDialog;
        bool other = false;
        QStringList faults;
        bool kept = true;
        m_fixture->prompts.onDialog = answersInTurn(
            {fillAndSave([&](QDialog *dialog) {
                 auto *number = dialogField<QLineEdit>(dialog, "voucherNumberEdit");
                 // The tooltip may go on with a reason in brackets; cutting at " (" compares only
                 // the fixed sentence in front of it.
                 offered = {number->text(), number->placeholderText(),
                            number->toolTip().section(u" ("_s, 0, 0)};
                 // Kept as pictures when asked.
                 lookInBothThemes(u"finance-voucher-"_s + meanwhile, &faults, &kept)(dialog);
                 // Lifted only after the pictures, so that they show the unread state, but before
                 // the save, which has to number the voucher itself.
                 unread.reset();
                 // No number is given, so the store gives this voucher VCH-2026-0005, the very
                 // number the form still shows. The save that follows must then end up with
                 // VCH-2026-0006.
                 if (meanwhile == u"taken"_s)
                     other = addVoucher({.cents = 500, .payee = u"Shell"_s, .status = u"Approved"_s});
                 dialogField<QLineEdit>(dialog, "payeeEdit")->setText(u"Nairobi Water"_s);
                 dialogField<QComboBox>(dialog, "categoryBox")->setCurrentText(u"Utilities"_s);
                 dialogField<QDoubleSpinBox>(dialog, "amountSpin")->setValue(5000);
             }),
             showPreview});
        buttonWithText(tab, u"+ Record Expense Voucher"_s)->click();

        // With an empty placeholder the tooltip must be empty too: a number that was read carries
        // no remark about a failure.
        QCOMPARE(offered,
                 (QStringList{shown, placeholder,
                              placeholder.isEmpty() ? QString()
                                                    : u"The next voucher number could not be read"_s}));
        QVERIFY(kept);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QCOMPARE(other, meanwhile == u"taken"_s);
        QVERIFY(m_fixture->prompts.messages.isEmpty());
        QCOMPARE(storedVouchers().last().section(u'|', 0, 0), stored);
        QCOMPARE(storedVouchers().last().section(u'|', 4, 4), u"Nairobi Water"_s);
        QCOMPARE(m_fixture->prompts.dialogTitles.last(), u"Print Preview — Payment Voucher %1"_s.arg(stored));
    }

    // Cancelling asks first, naming the voucher and its amount; Yes marks it "Cancelled" with its
    // audit entry and takes it out of the expenses total, No changes nothing. Asked again of a
    // cancelled voucher, it asks nothing and changes nothing; the cancelled voucher still prints.
    void cancelAndPrint_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void cancelAndPrint() {
        QFETCH(bool, yes);
        QVERIFY(seedVouchers());
        const auto page = FinancePageFixture::openPage();
        ExpensesTab *tab = showExpenses(page.get());
        QTableView *table = tab->expenseTable();
        // Row 2 of the register is VCH-2026-0002, an approved voucher of 18,200.00, so cancelling
        // it moves the total.
        table->selectRow(2);
        const QStringList before = storedVouchers();
        m_fixture->prompts.answers.enqueue(yes);
        buttonWithText(tab, u"Cancel Selected Voucher"_s)->click();

        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().kind, u"question"_s);
        QCOMPARE(m_fixture->prompts.messages.first().title, u"Confirm Voucher Cancellation"_s);
        QCOMPARE(m_fixture->prompts.messages.first().text,
                 u"Mark voucher VCH-2026-0002 (KES 18,200.00) as Cancelled? It will be excluded from expense "
                 "totals."_s);
        // The same voucher as register row 2, found at index 1 because the stored list starts with
        // the oldest; field 8 is its status.
        QCOMPARE(storedVouchers().at(1).section(u'|', 8, 8), yes ? u"Cancelled"_s : u"Approved"_s);
        QCOMPARE(auditCount(u"EXPENSE_STATUS"_s), yes ? 1 : 0);
        if (yes) QCOMPARE(lastAuditDetails(u"EXPENSE_STATUS"_s), u"Voucher #2 -> Cancelled"_s);
        // Approved: 48,500.00 and 2,500.00 (cancelled in small letters) and, unless cancelled now,
        // 18,200.00.
        QVERIFY2(tab->cashbookPosition()->text().contains(yes ? u"Total Approved Expenses: KES 51,000.00"_s
                                                              : u"Total Approved Expenses: KES 69,200.00"_s),
                 qPrintable(tab->cashbookPosition()->text()));
        QCOMPARE(rowTexts(table, 2).at(7), yes ? u"Cancelled"_s : u"Approved"_s);
        // The list is read again after the cancellation, and the chosen row has to survive that,
        // since the next click and the bursar both rely on it.
        QCOMPARE(table->currentIndex().row(), 2);

        if (!yes) return;
        const QStringList cancelled = storedVouchers();
        // A Yes is queued although no question is expected. Were one asked, it would be answered
        // and recorded, and the message count below would be 2 instead of 1.
        m_fixture->prompts.answers.enqueue(true);
        buttonWithText(tab, u"Cancel Selected Voucher"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(storedVouchers(), cancelled);
        QCOMPARE(auditCount(u"EXPENSE_STATUS"_s), 1);
        QCOMPARE(before.size(), cancelled.size());

        // The capture is set up only now, so the single title checked below belongs to the
        // double-click and shows that neither cancelling click opened a dialog.
        PreviewCapture preview;
        preview.answer(m_fixture->prompts, m_previews.path());
        // Emits the table's signal directly, on the payee cell of row 2, which tests the tab's
        // connection without depending on mouse positions.
        emit table->doubleClicked(table->model()->index(2, 3));
        QCOMPARE(m_fixture->prompts.dialogTitles,
                 QStringList{u"Print Preview — Payment Voucher VCH-2026-0002"_s});
        QVERIFY(previewText(preview).contains(u"Kenya Power"_s));
    }

    // A write the database refuses leaves the voucher as it was and says why under "Cancel
    // Failed".
    void refusedCancelSaysWhy() {
        QVERIFY(seedVouchers());
        const auto page = FinancePageFixture::openPage();
        ExpensesTab *tab = showExpenses(page.get());
        const QStringList before = storedVouchers();
        // Held from before the cancellation until lift() below, so the question can still be asked
        // and answered but the status cannot be written.
        const auto obstacle = m_fixture->holdWriteLock();
        QVERIFY(obstacle->ok());
        m_fixture->prompts.answers.enqueue(true);
        tab->expenseTable()->selectRow(3);
        tab->onCancelSelectedExpense();
        // The first message is the question, answered with Yes; the second is the warning about
        // the refused write.
        QCOMPARE(m_fixture->prompts.messages.size(), 2);
        QCOMPARE(m_fixture->prompts.messages.last().kind, u"warning"_s);
        QCOMPARE(m_fixture->prompts.messages.last().title, u"Cancel Failed"_s);
        QVERIFY2(m_fixture->prompts.messages.last().text.contains(obstacle->shownReason()),
                 qPrintable(m_fixture->prompts.messages.last().text));
        // The lock is released before the vouchers are read back, so the comparison rests on the
        // store's state after the obstacle is gone.
        QVERIFY(obstacle->lift());
        QCOMPARE(storedVouchers(), before);
        QCOMPARE(rowTexts(tab->expenseTable(), 3).at(7), u"Approved"_s);
    }

    // A store-only role is stopped inside every action of the tab, whichever way it is reached:
    // nothing is asked, stored, written or opened.
    void storeOnlyRoleIsRefused_data() {
        QTest::addColumn<QString>("action");
        for (const char *action :
             {"record", "print", "double-click", "cancel", "cashbook PDF", "cashbook CSV"})
            QTest::newRow(action) << QString::fromLatin1(action);
    }
    void storeOnlyRoleIsRefused() {
        QFETCH(QString, action);
        QVERIFY(seedVouchers());
        const auto page = FinancePageFixture::openPage();
        ExpensesTab *tab = qobject_cast<ExpensesTab *>(page->tabWidget()->pageTab(1));
        // The tab is filled and a row selected while the user may still see it. Without a chosen
        // row, printing and cancelling could stop at their "select a row" message and the role
        // check would go untested.
        tab->refresh();
        tab->expenseTable()->selectRow(2);
        const QStringList before = storedVouchers();
        DatabaseManager::instance()->setCurrentUser(
            userWith(u"Storekeeper"_s, u"store"_s, u"Store Keeper"_s));
        // A file name and a Yes are made ready, so an action that got past the role check could
        // run on to its end and be caught by the checks on files, vouchers and opened links.
        const QString file = QDir(m_fixture->folder()).filePath(u"out"_s);
        m_fixture->prompts.fileNames.enqueue(file);
        m_fixture->prompts.answers.enqueue(true);
        UrlCatcher urls;
        // The slots are called directly, not through the buttons, because the refusal has to sit
        // inside each action and not depend on a button being hidden or disabled.
        if (action == u"record"_s) tab->onRecordExpense();
        if (action == u"print"_s) tab->onPrintSelectedVoucher();
        if (action == u"double-click"_s)
            emit tab->expenseTable()->doubleClicked(tab->expenseTable()->currentIndex());
        if (action == u"cancel"_s) tab->onCancelSelectedExpense();
        if (action == u"cashbook PDF"_s) tab->onExportCashbookPdf();
        if (action == u"cashbook CSV"_s) tab->onExportCashbookCsv();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().title, u"Access Restricted"_s);
        // Taken from AccessPolicy itself, so the tab has to show the policy's own sentence for
        // this role and not a wording of its own.
        QCOMPARE(m_fixture->prompts.messages.first().text, AccessPolicy::feesRefusal(u"Storekeeper"_s));
        QVERIFY(m_fixture->prompts.dialogTitles.isEmpty());
        QVERIFY(m_fixture->prompts.suggestedFileNames.isEmpty());
        QCOMPARE(storedVouchers(), before);
        QVERIFY(!QFile::exists(file));
        QVERIFY(urls.opened.isEmpty());
    }

    // The tab on a laptop and its dialog, in both themes: no code cut to "…", every text
    // readable. Kept as pictures when asked.
    void looksInBothThemes() {
        QVERIFY(seedVouchers());
        // Long texts in nearly every column and an amount of 1234567890 cents, shown as
        // 12,345,678.90, press the columns hard enough to reveal a code that gets cut.
        QVERIFY(addVoucher(
            {u"VCH-2026-0005"_s, u"2026-02-28"_s, u"Co-Curricular & Sports"_s, 1234567890,
             u"Kenya Secondary Schools Sports Association (KSSSA) Nakuru"_s, u"M-Pesa B2C / Paybill"_s,
             u"MPESA-SLK4H7Q2ZX-000912"_s, u"Wanjiru Kamau"_s, u"Approved"_s,
             u"County ball games levy, term one, with transport for forty learners and officials"_s}));
        const auto page = FinancePageFixture::openPage();
        ExpensesTab *tab = showExpenses(page.get());
        QStringList cut;
        QVERIFY(keepBothThemes(
            page.get(), u"finance-expenses"_s, [&] { page->refreshNow(); }, &cut));
        QCOMPARE(cut, QStringList());
        for (const bool dark : {false, true}) {
            // The theme goes on before the refresh, so the rows being measured were filled under
            // the theme they are judged in.
            dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
            page->refreshNow();
            const QList<ContrastFault> faults = contrastFaults(page.get());
            QVERIFY2(faults.isEmpty(), qPrintable(describe(faults)));
        }
        // The theme belongs to the whole application, so the light one is put back before the
        // dialog is opened and for whatever runs afterwards.
        applyLightTheme(qApp);

        QStringList faults;
        bool kept = true;
        // This handler only looks at the dialog and does not save, which is why there is no
        // preview title below and the store still holds five vouchers, the four seeded and the
        // long one.
        m_fixture->prompts.onDialog = lookInBothThemes(u"finance-voucher-dialog"_s, &faults, &kept);
        tab->onRecordExpense();
        QVERIFY(kept);
        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList{u"Record School Expense Voucher"_s});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QCOMPARE(storedVouchers().size(), 5);
    }
};

// Creates the application object and runs the private slots, each once per row of its _data
// function. No main() of its own is needed, since no test here starts this program again as a
// child.
QTEST_MAIN(ExpensesTabTest)
#include "tst_expensestab.moc"
