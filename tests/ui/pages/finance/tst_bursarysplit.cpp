// The bursary and sponsor split as the bursar uses it from the fee desk: the lump sum shared in
// whole cents, the learners proposed and ticked, the filter, the four tools, what posting writes
// (one numbered bursary receipt each, all or nothing) and what keeps the dialog open with its
// choices (nothing to post, a held write lock, a refused commit, no sponsor), the school's
// currency in the texts, and how the dialog looks in both themes.

#include "FinancePageFixture.h"
#include "core/curriculum/LocalizationManager.h"
#include "support/ContrastCheck.h"
#include "support/DialogScript.h"
#include "support/EngineSentence.h"
#include "support/ScreenTestMain.h"
#include "ui/pages/finance/BursarySplitDialog.h"
#include "ui/pages/finance/BursarySplitModel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <functional>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

using Script = std::function<void(BursarySplitDialog *)>;

const QString kSplit = u"NG-CDF / Bursary Split"_s;

// A learner owing the balance given (in cents; 0 owes nothing, below 0 is in credit), in a grade.
int addOwingLearner(const QString &admission, const QString &name, qint64 balance,
                    const QString &grade = u"Grade 8 (JSS)"_s) {
    const int id = WelfarePageFixture::addLearner(admission, name);
    if (id <= 0 || !exec(DatabaseManager::instance()->database(),
                         u"UPDATE students SET grade_level = '%1' WHERE id = %2"_s.arg(grade).arg(id)))
        return 0;
    if (balance > 0 && FinancePageFixture::addLedgerRow(id, u"INVOICE"_s, balance).isEmpty()) return 0;
    if (balance < 0 && FinancePageFixture::addLedgerRow(id, u"PAYMENT"_s, -balance).isEmpty()) return 0;
    return id;
}

QStringList money(const QList<Money> &amounts) {
    QStringList texts;
    for (const Money amount : amounts)
        texts << amount.toFixed(2);
    return texts;
}

QList<Money> amounts(const BursarySplitModel *model) {
    QList<Money> shown;
    for (int row = 0; row < model->rowCount(); ++row)
        shown << model->amountAt(row);
    return shown;
}

QList<int> ticked(const BursarySplitModel *model) {
    return model->tickedRows();
}

// The editor of a learner's amount cell, opened as a click into the cell opens it.
QDoubleSpinBox *amountEditor(BursarySplitDialog *dialog, int row) {
    QTableView *view = dialog->learnerTable();
    const QModelIndex amount = dialog->splitModel()->index(row, BursarySplitModel::Amount);
    view->setCurrentIndex(amount);
    if (!view->indexWidget(amount)) view->edit(amount);
    return qobject_cast<QDoubleSpinBox *>(view->indexWidget(amount));
}

void post(BursarySplitDialog *dialog) {
    buttonWithText(dialog, u"Post Bursary Split"_s)->click();
}

// "receipt|admission|votehead|method|reference|amount|date" of each bursary receipt, oldest first.
QStringList bursaryReceipts() {
    return queryRows(
        DatabaseManager::instance()->database(),
        u"SELECT ft.receipt_no, s.admission_no, ft.votehead, ft.payment_method, ft.reference_code, "
        "ft.amount, ft.tx_date FROM fee_transactions ft JOIN students s ON s.id = ft.student_id "
        "WHERE ft.receipt_no LIKE 'BRS-%' ORDER BY ft.id"_s);
}

QString summaryText(int count, const QString &total, const QString &remainder,
                    const QString &code = u"KES"_s) {
    return u"Selected: %1 learners  •  Allocated Total: %2 %3  •  Cheque Unallocated Remainder: %2 %4"_s.arg(
        QString::number(count), code, total, remainder);
}

} // namespace

class BursarySplitTest : public PageTest<FinancePageFixture> {
    Q_OBJECT

    // Opens the split from the fee desk and hands it to script; the dialog's result as the script
    // leaves it (accepted only once the receipts were written), -1 when none opened. The script
    // gets the dialog as the bursar makes it ready, with the cheque's 50,000 typed and "Check
    // Balance > 0" and "Distribute Lump-Sum Equally" pressed, unless it asks for the dialog as it
    // opened.
    int runSplit(FinancePage *page, const Script &script, bool asOpened = false) {
        return runDeskDialog<BursarySplitDialog>(
            m_fixture->prompts, page, kSplit, [&](BursarySplitDialog *dialog) {
                if (!asOpened) {
                    dialog->lumpSum()->setValue(50000);
                    buttonWithText(dialog, u"Check Balance > 0"_s)->click();
                    buttonWithText(dialog, u"Distribute Lump-Sum Equally"_s)->click();
                }
                script(dialog);
            });
    }

    QStringList messages() const { return shownMessages(m_fixture->prompts); }

    // Two learners owing 12,345.67 each share the 50,000 distributed; the split is opened from the
    // desk and shown, and script gets it with the first learner's amount cell open. The dialog's
    // result as the script leaves it; -2 when the learners, the window or the cell were missing.
    int runWithShareOpen(const std::function<void(BursarySplitDialog *, QDoubleSpinBox *)> &script) {
        if (addOwingLearner(u"ADM-001"_s, u"Amina Otieno"_s, 1234567) <= 0 ||
            addOwingLearner(u"ADM-002"_s, u"Brian Kamau"_s, 1234567) <= 0)
            return -2;
        const auto page = FinancePageFixture::openPage();
        bool reached = false;
        const int result = runSplit(page.get(), [&](BursarySplitDialog *dialog) {
            dialog->show();
            if (!QTest::qWaitForWindowActive(dialog)) return;
            QDoubleSpinBox *box = amountEditor(dialog, 0);
            if (!box) return;
            reached = true;
            script(dialog, box);
        });
        return reached ? result : -2;
    }

private slots:
    // Shares in whole cents add up to the lump sum exactly: equal but for the first, which takes
    // the cents the cut left over. The lump sums of a few cents and of the largest cheque alike.
    void splitAddsUpInCents_data() {
        QTest::addColumn<qint64>("lump");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("shares"); // empty: only the sum and the evenness are checked
        QTest::newRow("50,000 over 3")
            << qint64(5000000) << 3 << QStringList{u"16666.68"_s, u"16666.66"_s, u"16666.66"_s};
        QTest::newRow("0.29 over 7") << qint64(29) << 7
                                     << QStringList{u"0.05"_s, u"0.04"_s, u"0.04"_s, u"0.04"_s,
                                                    u"0.04"_s, u"0.04"_s, u"0.04"_s};
        for (const qint64 lump : {qint64(1), qint64(29), qint64(10000000000)})
            for (int count = 1; count <= 7; ++count)
                QTest::addRow("%lld cents over %d", lump, count) << lump << count << QStringList();
    }
    void splitAddsUpInCents() {
        QFETCH(qint64, lump);
        QFETCH(int, count);
        QFETCH(QStringList, shares);
        const QList<Money> split = splitLumpSum(Money::fromCents(lump), count);
        QCOMPARE(split.size(), count);
        Money sum;
        for (const Money share : split)
            sum += share;
        QCOMPARE(sum.cents(), lump);
        for (const Money share : split.mid(1))
            QCOMPARE(share, split.last());
        QVERIFY(split.first() >= split.last());
        QVERIFY((split.first() - split.last()).cents() < count);
        if (!shares.isEmpty()) QCOMPARE(money(split), shares);
        QVERIFY(splitLumpSum(Money::fromCents(lump), 0).isEmpty());
    }

    // The dialog opens with nobody ticked and nothing shared, whoever owes: a cheque is never
    // shared among learners nobody chose, and Post refuses the untouched dialog. "Check Balance >
    // 0" then ticks every learner who owes more than 0.01 (a balance of exactly 0.01 or a credit
    // leaves a learner out), whose place in the list does not matter, and "Distribute Lump-Sum
    // Equally" shares the 50,000 typed among them. The lump sum starts empty, 50,000.00 its
    // placeholder only, and no remainder is shown of a cheque nobody typed. The texts that name
    // money name the school's currency.
    void opensWithNobodyTicked_data() {
        QTest::addColumn<QList<qint64>>("balances");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QList<int>>("ticks");
        QTest::addColumn<QStringList>("shares");
        QTest::addColumn<QString>("summary");
        const QList<qint64> someOwing{300000, 0, 1, -5000, 2, 0, 0, 0, 0, 150000, 900000, 700000};
        QTest::newRow("five owing") << someOwing << u"KES"_s << QList<int>{0, 4, 9, 10, 11}
                                    << QStringList{u"10000.00"_s, u"10000.00"_s, u"10000.00"_s, u"10000.00"_s,
                                                   u"10000.00"_s}
                                    << summaryText(5, u"50,000.00"_s, u"0.00"_s);
        QTest::newRow("nobody owing") << QList<qint64>{0, 1, -100, 0} << u"KES"_s << QList<int>()
                                      << QStringList() << summaryText(0, u"0.00"_s, u"50,000.00"_s);
        QTest::newRow("the school's currency")
            << someOwing << u"UGX"_s << QList<int>{0, 4, 9, 10, 11}
            << QStringList{u"10000.00"_s, u"10000.00"_s, u"10000.00"_s, u"10000.00"_s, u"10000.00"_s}
            << summaryText(5, u"50,000.00"_s, u"0.00"_s, u"UGX"_s);
    }
    void opensWithNobodyTicked() {
        QFETCH(QList<qint64>, balances);
        QFETCH(QString, currency);
        QFETCH(QList<int>, ticks);
        QFETCH(QStringList, shares);
        QFETCH(QString, summary);
        for (int i = 0; i < balances.size(); ++i)
            QVERIFY(addOwingLearner(u"ADM-%1"_s.arg(i + 1, 3, 10, QLatin1Char('0')),
                                    u"Learner Number%1"_s.arg(i + 1), balances.at(i)) > 0);
        LocalizationManager::instance()->setCurrency(currency, currency);
        const auto page = FinancePageFixture::openPage();
        QList<int> shownTicks;
        QStringList shownShares, headers;
        QString shownSummary, prefix, gradeAndBalance, openingSummary, openingLumpSum, placeholder;
        QList<bool> editable;
        QList<int> openingTicks;
        bool postRefused = false;
        runSplit(
            page.get(),
            [&](BursarySplitDialog *dialog) {
                const BursarySplitModel *model = dialog->splitModel();
                openingTicks = ticked(model);
                openingSummary = dialog->summary()->text();
                openingLumpSum = dialog->lumpSum()->text();
                placeholder = dialog->lumpSum()->findChild<QLineEdit *>()->placeholderText();
                dialog->show();
                clickSave(dialog);
                postRefused = dialog->result() != QDialog::Accepted;
                dialog->lumpSum()->setValue(50000);
                buttonWithText(dialog, u"Check Balance > 0"_s)->click();
                buttonWithText(dialog, u"Distribute Lump-Sum Equally"_s)->click();
                shownTicks = ticked(model);
                for (const int row : std::as_const(shownTicks))
                    shownShares << model->amountAt(row).toFixed(2);
                for (int row = 0; row < model->rowCount(); ++row)
                    editable << bool(model->flags(model->index(row, BursarySplitModel::Amount)) &
                                     Qt::ItemIsEditable);
                for (int column = 0; column < model->columnCount(); ++column)
                    headers << model->headerData(column, Qt::Horizontal).toString();
                shownSummary = dialog->summary()->text();
                prefix = dialog->lumpSum()->prefix();
                gradeAndBalance = model->data(model->index(0, BursarySplitModel::GradeAndBalance)).toString();
            },
            true);
        LocalizationManager::instance()->setCurrency(u"KES"_s, u"KES"_s);
        QCOMPARE(openingTicks, QList<int>());
        QCOMPARE(openingSummary, u"Selected: 0 learners  •  Allocated Total: %1 0.00  •  Cheque Unallocated "
                                 u"Remainder: —"_s.arg(currency));
        QCOMPARE(openingLumpSum, currency + u' ');
        QCOMPARE(placeholder, u"e.g. 50,000.00"_s);
        QVERIFY(postRefused);
        QCOMPARE(shownTicks, ticks);
        QCOMPARE(shownShares, shares);
        for (int row = 0; row < editable.size(); ++row)
            QCOMPARE(editable.at(row), ticks.contains(row));
        QCOMPARE(headers, (QStringList{u"Select"_s, u"Admission No"_s, u"Learner Name"_s,
                                       u"Grade & Balance"_s, u"Bursary Amount (%1)"_s.arg(currency)}));
        QCOMPARE(shownSummary, summary);
        QCOMPARE(prefix, currency + u' ');
        QCOMPARE(gradeAndBalance,
                 u"Grade 8 (JSS) • Bal: %1"_s.arg(balances.first() ? u"3,000.00"_s : u"0.00"_s));
        QVERIFY(bursaryReceipts().isEmpty());
    }

    // A tick is turned by a click on it and an amount typed in its cell, as a person does;
    // unticking zeroes the amount and closes it, ticking again leaves 0 until a fill or share;
    // filling gives each ticked learner their balance, held to the most one may get; more than
    // the cheque shows a remainder below 0. A typed amount is the cell's once Tab closes it.
    void toolsOnTheTable() {
        QVERIFY(addOwingLearner(u"ADM-001"_s, u"Amina Otieno"_s, 1234567) > 0);
        QVERIFY(addOwingLearner(u"ADM-002"_s, u"Brian Kamau"_s, 2000000000) > 0);
        QVERIFY(addOwingLearner(u"ADM-003"_s, u"Chebet Mutai"_s, 0) > 0);
        const auto page = FinancePageFixture::openPage();
        QList<Money> afterUntick, afterRetick, afterTyping, afterFill;
        bool closedWhenUnticked = false, clickTicked = false;
        QString overSummary;
        runSplit(page.get(), [&](BursarySplitDialog *dialog) {
            BursarySplitModel *model = dialog->splitModel();
            QTableView *view = dialog->learnerTable();
            dialog->show();
            if (!QTest::qWaitForWindowExposed(dialog)) return;
            const auto clickTick = [&](int row) {
                const QRect cell = view->visualRect(model->index(row, BursarySplitModel::Select));
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            };
            clickTick(1);
            afterUntick = amounts(model);
            closedWhenUnticked =
                !(model->flags(model->index(1, BursarySplitModel::Amount)) & Qt::ItemIsEditable);
            clickTick(1);
            afterRetick = amounts(model);
            clickTick(2);
            clickTicked = model->isTicked(2);
            QDoubleSpinBox *box = amountEditor(dialog, 2);
            if (!box) return;
            box->selectAll();
            QTest::keyClicks(box, u"1250.5"_s);
            // The cell takes the figure as its editor closes.
            QTest::keyClick(box, Qt::Key_Tab);
            afterTyping = amounts(model);
            buttonWithText(dialog, u"Fill Full Fee Balance"_s)->click();
            afterFill = amounts(model);
            overSummary = dialog->summary()->text();
            dialog->hide();
        });
        QCOMPARE(money(afterUntick), (QStringList{u"25000.00"_s, u"0.00"_s, u"0.00"_s}));
        QVERIFY(closedWhenUnticked);
        QCOMPARE(money(afterRetick), money(afterUntick));
        QVERIFY(clickTicked);
        QCOMPARE(money(afterTyping), (QStringList{u"25000.00"_s, u"0.00"_s, u"1250.50"_s}));
        QCOMPARE(money(afterFill), (QStringList{u"12345.67"_s, u"10000000.00"_s, u"1250.50"_s}));
        QCOMPARE(overSummary, summaryText(3, u"10,013,596.17"_s, u"-9,963,596.17"_s));
    }

    // An amount typed into a learner's cell stays there as typed, a figure above the most one
    // learner may get as much as one inside; Post Bursary Split clicked then refuses it by the
    // column's name and range, nothing is posted and the dialog stays open with the figure. A plain
    // cell would drop the last key and post 2,000,000 for 20000000. Another learner's row clicked
    // then refuses it again, as Enter does, the cell still open on the figure; the shares are those
    // held before, not the 2,000,000 its first keys made.
    void typedShareOutsideTheRange() {
        QVERIFY(addOwingLearner(u"ADM-001"_s, u"Amina Otieno"_s, 1234567) > 0);
        QVERIFY(addOwingLearner(u"ADM-002"_s, u"Brian Kamau"_s, 1234567) > 0);
        const auto page = FinancePageFixture::openPage();
        bool open = false, stillOpen = false;
        QString shown;
        QList<Money> before, after;
        runSplit(page.get(), [&](BursarySplitDialog *dialog) {
            dialog->show();
            if (!QTest::qWaitForWindowActive(dialog)) return;
            before = amounts(dialog->splitModel());
            QDoubleSpinBox *box = amountEditor(dialog, 0);
            if (!box) return;
            typeIntoBox(box, u"20000000"_s);
            clickSave(dialog);
            open = dialog->isVisible() && dialog->result() != QDialog::Accepted;
            shown = box->text();
            QTableView *view = dialog->learnerTable();
            const QRect other = view->visualRect(dialog->splitModel()->index(1, BursarySplitModel::Name));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, other.center());
            after = amounts(dialog->splitModel());
            stillOpen = view->indexWidget(dialog->splitModel()->index(0, BursarySplitModel::Amount)) == box &&
                        box->text() == u"20000000"_s;
            dialog->hide();
        });
        QVERIFY(open);
        QVERIFY(stillOpen);
        QCOMPARE(shown, u"20000000"_s);
        QCOMPARE(money(after), money(before));
        const QString refusal = u"warning|Figure Out of Range|Bursary Amount (KES) takes a figure from "
                                u"0.00 to 10,000,000.00; \"20000000\" is outside that range. Nothing was "
                                u"saved."_s;
        QCOMPARE(messages(), (QStringList{refusal, refusal}));
        QCOMPARE(bursaryReceipts(), QStringList());
    }

    // An admission number typed whole, in any case, shows that learner alone, not every learner
    // whose number holds it; part of a number or a name still narrows as it did.
    void filterFindsByWholeAdmissionNumber_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<bool>>("hidden");
        QTest::newRow("whole number") << u" adm-2026-0005 "_s << QList<bool>{false, true, true};
        QTest::newRow("part of a number") << u"ADM-2026-000"_s << QList<bool>{false, false, false};
        QTest::newRow("name") << u"kariuki"_s << QList<bool>{true, true, false};
    }
    void filterFindsByWholeAdmissionNumber() {
        QFETCH(QString, typed);
        QFETCH(QList<bool>, hidden);
        QVERIFY(addOwingLearner(u"ADM-2026-0005"_s, u"Baraka Mwangi"_s, 100000) > 0);
        QVERIFY(addOwingLearner(u"ADM-2026-00050"_s, u"Zawadi Njeri"_s, 100000) > 0);
        QVERIFY(addOwingLearner(u"ADM-2026-0008"_s, u"Aïsha Achieng Kariuki"_s, 100000) > 0);
        const auto page = FinancePageFixture::openPage();
        QList<bool> shown;
        runSplit(page.get(), [&](BursarySplitDialog *dialog) {
            dialog->filter()->setText(typed);
            for (int row = 0; row < dialog->splitModel()->rowCount(); ++row)
                shown << dialog->learnerTable()->isRowHidden(row);
        });
        QCOMPARE(shown, hidden);
    }

    // A learner's ID card scanned into the filter (its QR or its barcode, then the scanner's
    // Return) shows that learner, by the admission number the card names; the Return posts
    // nothing and the dialog stays open.
    void scannedCardFiltersByItsLearner_data() {
        QTest::addColumn<QString>("scanned");
        QTest::newRow("QR payload") << u"QUELLORA|ID|ADM-2026-0005|UPI-77K|2026"_s;
        QTest::newRow("barcode") << u"ADM-2026-0005-UPI-77K"_s;
        QTest::newRow("barcode, other case") << u"adm-2026-0005-upi-77k"_s;
    }
    void scannedCardFiltersByItsLearner() {
        QFETCH(QString, scanned);
        const int id = addOwingLearner(u"ADM-2026-0005"_s, u"Baraka Mwangi"_s, 100000);
        QVERIFY(id > 0);
        QVERIFY(addOwingLearner(u"ADM-2026-00050"_s, u"Zawadi Njeri"_s, 100000) > 0);
        QVERIFY(exec(DatabaseManager::instance()->database(),
                     u"UPDATE students SET nemis_upi = 'UPI-77K' WHERE id = %1"_s.arg(id)));
        const auto page = FinancePageFixture::openPage();
        QString filtered;
        QList<bool> shown;
        bool stayedOpen = false;
        runSplit(page.get(), [&](BursarySplitDialog *dialog) {
            dialog->filter()->setFocus();
            QTest::keyClicks(dialog->filter(), scanned);
            QTest::keyClick(dialog->filter(), Qt::Key_Return);
            filtered = dialog->filter()->text();
            for (int row = 0; row < dialog->splitModel()->rowCount(); ++row)
                shown << dialog->learnerTable()->isRowHidden(row);
            stayedOpen = dialog->result() != QDialog::Accepted;
        });
        QCOMPARE(filtered, u"ADM-2026-0005"_s);
        QCOMPARE(shown, (QList<bool>{false, true}));
        QVERIFY(stayedOpen);
        QCOMPARE(bursaryReceipts(), QStringList());
    }

    // Escape puts back the share the cell held: neither the figure typed nor what its first keys
    // made on the way (2,000,000 of "20000000") is posted.
    void escapePutsBackTheShare() {
        bool closed = false;
        QList<Money> after;
        const int result = runWithShareOpen([&](BursarySplitDialog *dialog, QDoubleSpinBox *box) {
            typeIntoBox(box, u"20000000"_s);
            QTest::keyClick(box, Qt::Key_Escape);
            const QModelIndex cell = dialog->splitModel()->index(0, BursarySplitModel::Amount);
            closed = !dialog->learnerTable()->indexWidget(cell);
            after = amounts(dialog->splitModel());
            post(dialog);
        });
        QVERIFY(closed);
        QCOMPARE(money(after), (QStringList{u"25000.00"_s, u"25000.00"_s}));
        QCOMPARE(result, int(QDialog::Accepted));
        const QStringList receipts = bursaryReceipts();
        QCOMPARE(receipts.size(), 2);
        QCOMPARE(receipts.at(0).section(u'|', 5, 5), u"25000"_s);
    }

    // Enter or Tab on a share within the range gives it to the cell and closes the editor; nothing
    // is posted until Post is pressed.
    void closingTakesTheShare_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Tab") << int(Qt::Key_Tab);
    }
    void closingTakesTheShare() {
        QFETCH(int, key);
        bool closed = false, open = false;
        QList<Money> typing, after;
        const int result = runWithShareOpen([&](BursarySplitDialog *dialog, QDoubleSpinBox *box) {
            typeIntoBox(box, u"12,345.6"_s);
            typing = amounts(dialog->splitModel());
            QTest::keyClick(box, Qt::Key(key));
            QApplication::processEvents();
            const QModelIndex cell = dialog->splitModel()->index(0, BursarySplitModel::Amount);
            closed = dialog->learnerTable()->indexWidget(cell) != box;
            open = dialog->isVisible() && dialog->result() != QDialog::Accepted;
            after = amounts(dialog->splitModel());
            dialog->hide();
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(money(typing), (QStringList{u"25000.00"_s, u"25000.00"_s}));
        QVERIFY(closed);
        QVERIFY(open);
        QCOMPARE(money(after), (QStringList{u"12345.60"_s, u"25000.00"_s}));
        QCOMPARE(bursaryReceipts(), QStringList());
    }

    // Enter or Tab on a share that is no figure within the cell's range keeps the editor open with
    // the figure and says why; Post then refuses it too, and nothing is posted. A plain cell
    // closed on Tab and posted the share it held before, or the 8,000 its first keys made.
    void unreadShareKeepsTheEditorOpen_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("refusal");
        const QString range = u"warning|Figure Out of Range|Bursary Amount (KES) takes a figure from 0.00 to "
                              u"10,000,000.00; \"%1\" is outside that range. Nothing was saved."_s;
        QTest::newRow("above, Tab") << u"80000000"_s << int(Qt::Key_Tab) << range.arg(u"80000000"_s);
        QTest::newRow("above, Enter") << u"20000000"_s << int(Qt::Key_Return) << range.arg(u"20000000"_s);
        QTest::newRow("minus, Tab") << u"-500"_s << int(Qt::Key_Tab) << range.arg(u"-500"_s);
        QTest::newRow("minus, Shift+Tab") << u"-500"_s << int(Qt::Key_Backtab) << range.arg(u"-500"_s);
        QTest::newRow("minus alone, Tab") << u"-"_s << int(Qt::Key_Tab) << range.arg(u"-"_s);
        QTest::newRow("loose comma, Tab")
            << u"10,0000"_s << int(Qt::Key_Tab)
            << u"warning|Figure Not Accepted|Bursary Amount (KES) takes a comma only between groups of three "
               u"digits, as in 1,000,000: \"10,0000\" has one elsewhere. Nothing was saved."_s;
        QTest::newRow("exponent, Enter")
            << u"1e5"_s << int(Qt::Key_Enter)
            << u"warning|Figure Not Accepted|Type the amount in digits only: \"1e5\" in Bursary Amount (KES) "
               u"holds a letter, space or sign that is no part of a figure. Nothing was saved."_s;
    }
    void unreadShareKeepsTheEditorOpen() {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, refusal);
        bool openAfterKey = false, openAfterPost = false;
        QString shownAfterKey;
        QStringList told;
        QList<Money> after;
        const int result = runWithShareOpen([&](BursarySplitDialog *dialog, QDoubleSpinBox *box) {
            typeIntoBox(box, typed);
            QTest::keyClick(box, Qt::Key(key), key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            QApplication::processEvents();
            const QModelIndex cell = dialog->splitModel()->index(0, BursarySplitModel::Amount);
            openAfterKey = dialog->learnerTable()->indexWidget(cell) == box && box->hasFocus();
            shownAfterKey = box->text();
            told = messages();
            post(dialog);
            openAfterPost = dialog->isVisible() && dialog->result() != QDialog::Accepted;
            after = amounts(dialog->splitModel());
            dialog->hide();
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(openAfterKey);
        QCOMPARE(shownAfterKey, typed);
        QCOMPARE(told, QStringList{refusal});
        QVERIFY(openAfterPost);
        QCOMPARE(messages(), (QStringList{refusal, refusal}));
        QCOMPARE(money(after), (QStringList{u"25000.00"_s, u"25000.00"_s}));
        QCOMPARE(bursaryReceipts(), QStringList());
    }

    // Leaving a share's cell by the mouse does what Enter does: a click on another learner's row,
    // on a tool button or on the lump sum takes a share within the range, and keeps the editor open
    // on any other with its sentence, the shares as they were. A plain cell put the old share back
    // without a word.
    void leavingByTheMouse_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("refusal");
        const QString range = u"warning|Figure Out of Range|Bursary Amount (KES) takes a figure from 0.00 to "
                              u"10,000,000.00; \"20000000\" is outside that range. Nothing was saved."_s;
        const QString decimals = u"warning|Figure Not Accepted|Bursary Amount (KES) takes at most 2 decimal "
                                 u"places: \"8333.333\" has more. Nothing was saved."_s;
        for (const QString &where : {u"row"_s, u"button"_s, u"lump sum"_s}) {
            QTest::addRow("above the range, %s", qPrintable(where)) << u"20000000"_s << where << range;
            QTest::addRow("a decimal too many, %s", qPrintable(where)) << u"8333.333"_s << where << decimals;
            QTest::addRow("within the range, %s", qPrintable(where)) << u"12,345.6"_s << where << QString();
        }
    }
    void leavingByTheMouse() {
        QFETCH(QString, typed);
        QFETCH(QString, where);
        QFETCH(QString, refusal);
        bool open = false;
        QString left;
        QList<Money> after;
        const int result = runWithShareOpen([&](BursarySplitDialog *dialog, QDoubleSpinBox *box) {
            typeIntoBox(box, typed);
            QTableView *view = dialog->learnerTable();
            if (where == u"row") {
                const QRect other = view->visualRect(dialog->splitModel()->index(1, BursarySplitModel::Name));
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, other.center());
            } else if (where == u"button") {
                QTest::mouseClick(buttonWithText(dialog, u"Check Balance > 0"_s), Qt::LeftButton);
            } else {
                QTest::mouseClick(dialog->findChild<QDoubleSpinBox *>(u"lumpSumBox"_s), Qt::LeftButton);
            }
            QApplication::processEvents();
            const QModelIndex cell = dialog->splitModel()->index(0, BursarySplitModel::Amount);
            open = view->indexWidget(cell) == box && box->hasFocus();
            left = open ? box->text() : QString();
            after = amounts(dialog->splitModel());
            dialog->hide();
        });
        QCOMPARE(result, int(QDialog::Rejected));
        if (refusal.isEmpty()) {
            QVERIFY(!open);
            QVERIFY(messages().isEmpty());
            QCOMPARE(money(after), (QStringList{u"12345.60"_s, u"25000.00"_s}));
        } else {
            QVERIFY(open);
            QCOMPARE(left, typed);
            QCOMPARE(messages(), QStringList{refusal});
            QCOMPARE(money(after), (QStringList{u"25000.00"_s, u"25000.00"_s}));
        }
        QCOMPARE(bursaryReceipts(), QStringList());
    }

    // The summary counts the figures on screen: a share as it is typed, before its cell takes it;
    // while a share or the lump sum shows no figure within its range, the totals it would make
    // show "—", never a figure that is not on screen. A share typed and not yet closed is posted
    // as shown.
    void summaryCountsWhatIsShown() {
        QStringList summaries;
        const int result = runWithShareOpen([&](BursarySplitDialog *dialog, QDoubleSpinBox *box) {
            typeIntoBox(box, u"20000000"_s);
            summaries << dialog->summary()->text();
            typeIntoBox(box, u"30000"_s);
            summaries << dialog->summary()->text();
            typeIntoBox(dialog->lumpSum(), u"700000000"_s);
            summaries << dialog->summary()->text();
            typeIntoBox(dialog->lumpSum(), u"1e5"_s);
            summaries << dialog->summary()->text();
            typeIntoBox(dialog->lumpSum(), u"60,000"_s);
            summaries << dialog->summary()->text();
            // The cell is still open with 30000 when Post is clicked.
            post(dialog);
        });
        QCOMPARE(summaries,
                 (QStringList{u"Selected: 2 learners  •  Allocated Total: —  •  Cheque Unallocated "
                              u"Remainder: —"_s,
                              summaryText(2, u"55,000.00"_s, u"-5,000.00"_s),
                              u"Selected: 2 learners  •  Allocated Total: KES 55,000.00  •  Cheque "
                              u"Unallocated Remainder: —"_s,
                              u"Selected: 2 learners  •  Allocated Total: KES 55,000.00  •  Cheque "
                              u"Unallocated Remainder: —"_s,
                              summaryText(2, u"55,000.00"_s, u"5,000.00"_s)}));
        QCOMPARE(result, int(QDialog::Accepted));
        const QStringList receipts = bursaryReceipts();
        QCOMPARE(receipts.size(), 2);
        QCOMPARE(receipts.at(0).section(u'|', 5, 5), u"30000"_s);
    }

    // "Distribute Lump-Sum Equally" shares the lump sum shown: while the box shows no figure
    // within its range it shares nothing and says why (Qt's reading shared 70,000,000 among seven
    // while it showed 700000000); corrected, it shares the figure shown, and that is posted.
    void distributeSharesTheLumpSumShown() {
        for (int n = 1; n <= 7; ++n)
            QVERIFY(addOwingLearner(u"ADM-00%1"_s.arg(n), u"Learner Number%1"_s.arg(n), 5000000) > 0);
        const auto page = FinancePageFixture::openPage();
        QList<Money> proposed, afterOutside, afterLetter, afterCorrected;
        QStringList toldOutside;
        QString summaryOutside;
        const int result = runSplit(page.get(), [&](BursarySplitDialog *dialog) {
            dialog->show();
            if (!QTest::qWaitForWindowActive(dialog)) return;
            proposed = amounts(dialog->splitModel());
            QAbstractButton *distribute = buttonWithText(dialog, u"Distribute Lump-Sum Equally"_s);
            typeIntoBox(dialog->lumpSum(), u"700000000"_s);
            distribute->click();
            afterOutside = amounts(dialog->splitModel());
            summaryOutside = dialog->summary()->text();
            toldOutside = messages();
            typeIntoBox(dialog->lumpSum(), u"7e6"_s);
            distribute->click();
            afterLetter = amounts(dialog->splitModel());
            typeIntoBox(dialog->lumpSum(), u"7,000,000"_s);
            distribute->click();
            afterCorrected = amounts(dialog->splitModel());
            post(dialog);
        });
        QCOMPARE(afterOutside, proposed);
        QCOMPARE(afterLetter, proposed);
        QCOMPARE(summaryOutside, u"Selected: 7 learners  •  Allocated Total: KES 50,000.00  •  Cheque "
                                 u"Unallocated Remainder: —"_s);
        QCOMPARE(
            toldOutside,
            QStringList{u"warning|Figure Out of Range|Cheque Lump-Sum takes a figure from KES 0.00 to KES "
                        u"100,000,000.00; \"700000000\" is outside that range. Nothing was saved."_s});
        QVERIFY2(
            messages().value(1).startsWith(u"warning|Figure Not Accepted|Type the amount in digits only: "
                                           u"\"7e6\""_s),
            qPrintable(messages().value(1)));
        QCOMPARE(money(afterCorrected), QStringList(7, u"1000000.00"_s));
        QCOMPARE(result, int(QDialog::Accepted));
        const QStringList receipts = bursaryReceipts();
        QCOMPARE(receipts.size(), 7);
        for (const QString &receipt : receipts)
            QCOMPARE(receipt.section(u'|', 5, 5).toDouble(), 1000000.0);
    }

    // The filter hides the learners whose number, name and grade all miss it; "Check Balance > 0"
    // changes only the learners shown; learners ticked and then hidden stay ticked, share the
    // cheque and are posted.
    void hiddenLearnersStayTicked() {
        QVERIFY(addOwingLearner(u"ADM-001"_s, u"Amina Otieno"_s, 100000, u"Grade 7"_s) > 0);
        QVERIFY(addOwingLearner(u"ADM-002"_s, u"Brian Kamau"_s, 100000, u"Grade 9"_s) > 0);
        QVERIFY(addOwingLearner(u"ADM-003"_s, u"Chebet Mutai"_s, 0, u"Grade 9"_s) > 0);
        QVERIFY(addOwingLearner(u"ADM-004"_s, u"Daudi Grade 9 Kiprop"_s, 100000, u"Grade 10"_s) > 0);
        const auto page = FinancePageFixture::openPage();
        QList<bool> hidden;
        QList<int> afterCheck;
        QString summary;
        const int result = runSplit(page.get(), [&](BursarySplitDialog *dialog) {
            BursarySplitModel *model = dialog->splitModel();
            buttonWithText(dialog, u"Uncheck All"_s)->click();
            model->setTicked(0, true);
            dialog->filter()->setText(u"  GRADE 9 "_s);
            for (int row = 0; row < model->rowCount(); ++row)
                hidden << dialog->learnerTable()->isRowHidden(row);
            buttonWithText(dialog, u"Check Balance > 0"_s)->click();
            afterCheck = ticked(model);
            dialog->lumpSum()->setValue(3000.01);
            buttonWithText(dialog, u"Distribute Lump-Sum Equally"_s)->click();
            summary = dialog->summary()->text();
            post(dialog);
        });
        QCOMPARE(hidden, (QList<bool>{true, false, false, false}));
        QCOMPARE(afterCheck, (QList<int>{0, 1, 3}));
        QCOMPARE(summary, summaryText(3, u"3,000.01"_s, u"0.00"_s));
        QCOMPARE(result, int(QDialog::Accepted));
        const QStringList receipts = bursaryReceipts();
        QCOMPARE(receipts.size(), 3);
        QCOMPARE(receipts.at(0).section(u'|', 1, 1), u"ADM-001"_s);
        QCOMPARE(receipts.at(0).section(u'|', 5, 5), u"1000.01"_s);
    }

    // Posting writes one receipt per beneficiary with a positive amount: numbered from the
    // ledger's counter one after another (a number freed by a deleted row is not given again),
    // paid by the sponsor as chosen, to the votehead typed, under "BURSARY-BATCH" when no reference
    // was typed, audited once; the desk then shows them and says how many were issued.
    void postsOneReceiptEach() {
        const int amina = addOwingLearner(u"ADM-001"_s, u"Amina Otieno"_s, 300000);
        QVERIFY(amina > 0);
        QVERIFY(addOwingLearner(u"ADM-002"_s, u"Brian Kamau"_s, 200000) > 0);
        QVERIFY(addOwingLearner(u"ADM-003"_s, u"Chebet Mutai"_s, 100000) > 0);
        QVERIFY(addOwingLearner(u"ADM-004"_s, u"Daudi Kiprop"_s, 100000) > 0);
        QVERIFY(!FinancePageFixture::addLedgerRow(amina, u"CREDIT_NOTE"_s, 100).isEmpty());
        QVERIFY(exec(m_fixture->db(), u"DELETE FROM fee_transactions WHERE receipt_no = 'CRN-2026-0005'"_s));
        const auto page = FinancePageFixture::openPage();
        const int result = runSplit(page.get(), [&](BursarySplitDialog *dialog) {
            field<QComboBox>(dialog, "sponsorBox")->setCurrentIndex(1);
            field<QComboBox>(dialog, "voteheadBox")->setCurrentText(u"  Boarding & Meals "_s);
            // Unticked before the split and ticked again, a learner keeps 0 and gets no receipt.
            BursarySplitModel *model = dialog->splitModel();
            model->setTicked(3, false);
            buttonWithText(dialog, u"Distribute Lump-Sum Equally"_s)->click();
            model->setTicked(3, true);
            QCOMPARE(model->amountAt(3), Money());
            post(dialog);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(bursaryReceipts(),
                 (QStringList{u"BRS-2026-0006|ADM-001|Boarding & Meals|Bursary (County Ward Bursary)|"
                              "BURSARY-BATCH|16666.68|2026-03-01"_s,
                              u"BRS-2026-0007|ADM-002|Boarding & Meals|Bursary (County Ward Bursary)|"
                              "BURSARY-BATCH|16666.66|2026-03-01"_s,
                              u"BRS-2026-0008|ADM-003|Boarding & Meals|Bursary (County Ward Bursary)|"
                              "BURSARY-BATCH|16666.66|2026-03-01"_s}));
        QCOMPARE(auditCount(u"BURSARY_BATCH"_s), 1);
        QCOMPARE(lastAuditDetails(u"BURSARY_BATCH"_s),
                 u"County Ward Bursary (BURSARY-BATCH): 3 learner(s), total 50000.00"_s);
        QCOMPARE(messages(), QStringList{u"information|Bursary Split Posted|Issued 3 official BRS bursary "
                                         "receipt(s) under County Ward Bursary."_s});
        QCOMPARE(shownReceipts(page->feesTab()).mid(0, 3),
                 (QStringList{u"BRS-2026-0008"_s, u"BRS-2026-0007"_s, u"BRS-2026-0006"_s}));
    }

    // Whatever refuses the split (nothing to post, another program's write lock, a refused commit,
    // no sponsor), the dialog stays open with every choice made and says why; nothing at all is
    // posted. Put right, the same dialog posts.
    void refusalKeepsTheDialog_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("said"); // contained in the message
        QTest::newRow("nothing to post") << u"empty"_s << u"No Allocations"_s
                                         << u"Select at least one learner with a positive bursary amount."_s;
        QTest::newRow("write lock held")
            << u"lock"_s << u"Bursary Allocation Failed"_s << sentenceForEngineWords(u"database is locked"_s);
        QTest::newRow("commit refused") << u"commit"_s << u"Bursary Allocation Failed"_s
                                        << sentenceForEngineWords(u"FOREIGN KEY constraint failed"_s);
        QTest::newRow("no sponsor")
            << u"sponsor"_s << u"Bursary Allocation Failed"_s
            << u"Sponsor name and at least one beneficiary allocation are required."_s;
    }
    void refusalKeepsTheDialog() {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, said);
        QVERIFY(addOwingLearner(u"ADM-001"_s, u"Amina Otieno"_s, 300000) > 0);
        QVERIFY(addOwingLearner(u"ADM-002"_s, u"Brian Kamau"_s, 200000) > 0);
        const auto page = FinancePageFixture::openPage();
        const QString ledgerBefore = dumpTables(m_fixture->db(), {u"fee_transactions"_s});
        std::unique_ptr<WriteObstacle> obstacle;
        if (kind == u"lock"_s || kind == u"commit"_s) {
            QVERIFY(exec(m_fixture->db(), u"PRAGMA busy_timeout = 50"_s));
            obstacle = std::make_unique<WriteObstacle>(
                kind, QDir(m_fixture->folder()).filePath(u"school.sqlite3"_s), m_fixture->db());
            QVERIFY(obstacle->ok());
        }
        bool keptOpen = false;
        QString keptReference;
        QList<Money> keptAmounts;
        QString ledgerMeanwhile;
        const int result = runSplit(page.get(), [&](BursarySplitDialog *dialog) {
            field<QLineEdit>(dialog, "referenceEdit")->setText(u"CHQ-004912"_s);
            if (kind == u"empty"_s) buttonWithText(dialog, u"Uncheck All"_s)->click();
            if (kind == u"sponsor"_s) field<QComboBox>(dialog, "sponsorBox")->setCurrentText(u"   "_s);
            const QList<Money> before = amounts(dialog->splitModel());
            post(dialog);
            keptOpen = dialog->result() != QDialog::Accepted;
            keptReference = field<QLineEdit>(dialog, "referenceEdit")->text();
            keptAmounts = amounts(dialog->splitModel());
            ledgerMeanwhile = dumpTables(m_fixture->db(), {u"fee_transactions"_s});
            if (keptAmounts != before) return;
            if (obstacle && !obstacle->lift()) return;
            if (kind == u"empty"_s) {
                buttonWithText(dialog, u"Check Balance > 0"_s)->click();
                buttonWithText(dialog, u"Distribute Lump-Sum Equally"_s)->click();
            }
            if (kind == u"sponsor"_s) field<QComboBox>(dialog, "sponsorBox")->setCurrentText(u"PTA Fund"_s);
            post(dialog);
        });
        QVERIFY(keptOpen);
        QCOMPARE(keptReference, u"CHQ-004912"_s);
        QCOMPARE(keptAmounts.size(), 2);
        QCOMPARE(ledgerMeanwhile, ledgerBefore);
        QVERIFY(m_fixture->prompts.messages.size() >= 1);
        QCOMPARE(m_fixture->prompts.messages.first().kind, u"warning"_s);
        QCOMPARE(m_fixture->prompts.messages.first().title, title);
        QVERIFY2(m_fixture->prompts.messages.first().text.contains(said),
                 qPrintable(m_fixture->prompts.messages.first().text));
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(bursaryReceipts().size(), 2);
        QCOMPARE(bursaryReceipts().first().section(u'|', 4, 4), u"CHQ-004912"_s);
    }

    // With no learner on file there is nobody to split among: the desk says so and opens nothing.
    void noLearnersNoDialog() {
        const auto page = FinancePageFixture::openPage();
        QCOMPARE(runSplit(page.get(), [](BursarySplitDialog *) {}), -1);
        QVERIFY(m_fixture->prompts.dialogTitles.isEmpty());
        QCOMPARE(messages(),
                 QStringList{u"information|No Students|Enroll students before allocating bursaries "
                             "or capitation."_s});
    }

    // The dialog on a laptop in both themes, built in each as the desk builds it: kept as
    // pictures, every text readable, no code cut.
    void dialogLooks() {
        for (int n = 1; n <= 14; ++n)
            QVERIFY(addOwingLearner(
                        u"ADM-2026-%1"_s.arg(n, 5, 10, QLatin1Char('0')),
                        n == 3 ? u"Wanjiku Nyambura Achieng-Odhiambo Kamau"_s : u"Learner Number %1"_s.arg(n),
                        n % 4 ? 4567890 + n : 0, n % 2 ? u"Grade 8 (JSS)"_s : u"Grade 10 (Senior)"_s) > 0);
        const auto page = FinancePageFixture::openPage();
        QStringList faults, cut;
        bool kept = true;
        for (const bool dark : {false, true}) {
            dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
            const QString theme = dark ? u"dark"_s : u"light"_s;
            runSplit(page.get(), [&](BursarySplitDialog *dialog) {
                dialog->show();
                if (!QTest::qWaitForWindowExposed(dialog)) return;
                QApplication::processEvents();
                kept = kept && keepPicture(dialog->grab().toImage(), u"finance-bursary-split-"_s + theme);
                const QList<ContrastFault> found = contrastFaults(dialog);
                if (!found.isEmpty()) faults << theme + u": "_s + describe(found);
                cut << cutCodes(dialog);
                dialog->hide();
            });
        }
        applyLightTheme(qApp);
        QVERIFY(kept);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        QVERIFY(bursaryReceipts().isEmpty());
    }
};

QUELLORA_SCREENS_TEST_MAIN(BursarySplitTest, QUELLORA_TESTS_DIR "/ui/pages/finance/laptop-screen.json")
#include "tst_bursarysplit.moc"
