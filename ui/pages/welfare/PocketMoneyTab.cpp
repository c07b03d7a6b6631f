// The last tab of the welfare page: the learners' pocket-money wallets and their ledger.

#include "ui/pages/welfare/PocketMoneyTab.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Money.h"
#include "core/welfare/WelfareRecords.h"
#include "ui/pages/welfare/WelfareTabKit.h"
#include "ui/widgets/ChosenRow.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/LearnerChoiceBox.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordTables.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quellora {

using namespace welfare;

namespace {

// Shows the wallets beside their ledger and posts new wallet transactions. The constructor builds
// the widgets without reading records; refreshTab reads wallets and ledger, fills both tables and
// writes the summary line. onRecordPocketMoneyTx takes its first guess at the learner from the
// wallet row chosen on the page, stores one transaction and, once saved, asks for a refresh, so
// the screen is rebuilt from the database and never patched by hand. The enumerators here are
// column positions: they have to keep the order of the headings in the constructor and of the
// cells in refreshTab.
enum WalletColumn { WalletAdmission, WalletLearner, WalletGrade, WalletDeposited, WalletBalance };
enum LedgerColumn { LedgerReceipt, LedgerDate, LedgerLearner, LedgerType, LedgerAmount, LedgerNotes };

} // namespace

PocketMoneyTab::PocketMoneyTab(QWidget *parent) : PageTab(parent) {
    QVBoxLayout *layout = makeTabColumn(this);
    m_summary = makeTabSummary("yellow", QStringLiteral("pocketSummary"), this);
    layout->addWidget(m_summary);
    m_unread = new UnreadNotice(QStringLiteral("pocketUnread"), this);
    layout->addWidget(m_unread);

    QPushButton *record = mainButton(QStringLiteral("+ Deposit / Canteen Withdrawal"), this);
    connect(record, &QPushButton::clicked, this, &PocketMoneyTab::onRecordPocketMoneyTx);
    layout->addWidget(makeFlowContainer({record}, this, 8, 8));

    m_splitter = makeSplitter(this);
    // Headings stand in WalletColumn order, because refreshTab appends its cells in that order and
    // inks them by enumerator. WalletLearner names the column that stretches, so spare width goes
    // to the names.
    m_walletTable =
        makeRecordTableWidget({{QStringLiteral("Adm No"), ColumnFit::Code},
                               {QStringLiteral("Boarder / Learner"), ColumnFit::Name},
                               QStringLiteral("Grade"),
                               QStringLiteral("Deposited"),
                               QStringLiteral("Wallet Balance")},
                              WalletLearner, m_splitter, {.wholeRows = true, .alternatingRows = false});
    m_walletTable->setObjectName(QStringLiteral("walletTable"));
    // Same rule with LedgerColumn, where the notes take the spare width. A heading added in the
    // middle needs an enumerator and a cell at the same place, or the ink for the type lands on a
    // neighbour.
    m_ledgerTable =
        makeRecordTableWidget({{QStringLiteral("Receipt"), ColumnFit::Code},
                               QStringLiteral("Date"),
                               {QStringLiteral("Learner"), ColumnFit::Name},
                               QStringLiteral("Type"),
                               QStringLiteral("Amount"),
                               {QStringLiteral("Notes / Ref"), ColumnFit::Text}},
                              LedgerNotes, m_splitter, {.wholeRows = false, .alternatingRows = false});
    m_ledgerTable->setObjectName(QStringLiteral("ledgerTable"));
    m_splitter->addWidget(m_walletTable);
    m_splitter->addWidget(m_ledgerTable);
    // The ledger has six columns against the wallets' five, so it gets the slightly larger share
    // when the splitter is resized.
    m_splitter->setStretchFactor(0, 4);
    m_splitter->setStretchFactor(1, 5);
    // Only the splitter is added with a stretch, so the tables take the spare height while
    // summary, notice and button keep theirs.
    layout->addWidget(m_splitter, 1);
}

// Wallets and ledger are read separately and each may fail alone: the one that was read still
// fills its table. Both results are noted before the summary is decided, since that decision looks
// at the notice.
void PocketMoneyTab::refreshTab() {
    DatabaseManager *dbm = DatabaseManager::instance();
    LocalizationManager *money = LocalizationManager::instance();
    const Fetched<QList<PocketMoneyBalanceRecord>> wallets = dbm->fetchPocketMoneyBalances();
    const Fetched<QList<PocketMoneyTxRecord>> ledger = dbm->fetchPocketMoneyLedger(0);
    m_unread->note(QStringLiteral("pocket money wallets"), wallets);
    m_unread->note(QStringLiteral("pocket money ledger"), ledger);

    // A register that could not be read shows no rows; the notice names it.
    QList<QStringList> walletRows;
    // Summed as Money over the same loop that builds the rows, so the total always covers exactly
    // the wallets listed: balances of 300.00 and 450.00 give 750.00.
    Money held;
    if (wallets.ok()) {
        for (const PocketMoneyBalanceRecord &wallet : wallets.value()) {
            walletRows.append({wallet.admission_no, wallet.student_name, wallet.grade_level,
                               money->formatCurrency(wallet.deposits),
                               money->formatCurrency(wallet.balance)});
            held += wallet.balance;
        }
    }
    // Row n of the table is entry n of the list, since rows were appended in list order. After a
    // failed read walletRows is empty, so the loop never reaches value(). The captures are locals
    // of this method and must not be used once it has returned.
    fillRecordTable(m_walletTable, walletRows, [this, &wallets, &walletRows] {
        for (int row = 0; row < walletRows.size(); ++row) {
            const PocketMoneyBalanceRecord &wallet = wallets.value().at(row);
            // The dialog looks the id up under this same column and role. Without it, toInt() on
            // the empty variant would give 0, which is no wallet's learner.
            m_walletTable->item(row, WalletAdmission)->setData(Qt::UserRole, wallet.student_id);
            // Only a balance above zero is inked as credit; an empty or overdrawn wallet gets the
            // quiet ink.
            inkCell(m_walletTable, row, WalletBalance,
                    wallet.balance > Money() ? "record-credit" : "record-quiet");
        }
    });

    QList<QStringList> ledgerRows;
    if (ledger.ok())
        for (const PocketMoneyTxRecord &tx : ledger.value())
            ledgerRows.append(
                {tx.receipt_no, tx.tx_date, tx.student_name, tx.tx_type, money->formatCurrency(tx.amount),
                 tx.ref_code.isEmpty() ? tx.description
                                       : QStringLiteral("%1 (%2)").arg(tx.description, tx.ref_code)});
    // The ink follows the stored type code, not a label: exactly "DEPOSIT" is credit and whatever
    // else the entry holds is debit. The list and the table are again walked by one shared index.
    fillRecordTable(m_ledgerTable, ledgerRows, [this, &ledger, &ledgerRows] {
        for (int row = 0; row < ledgerRows.size(); ++row)
            inkCell(m_ledgerTable, row, LedgerType,
                    ledger.value().at(row).tx_type == QLatin1String("DEPOSIT") ? "record-credit"
                                                                               : "record-debit");
    });

    // Wallets that could not be read hold no 0.00 in trust: no figure is shown for them.
    if (!summaryShown(m_summary, m_unread)) return;
    // Reached only when the summary may be shown, which is what makes value() usable here for both
    // reads without asking ok() again.
    m_summary->setText(
        QStringList{QStringLiteral("Student Wallets Tracked: %1").arg(wallets.value().size()),
                    QStringLiteral("Total Pocket Money Trust Held: %1").arg(money->formatCurrency(held)),
                    QStringLiteral("Ledger Entries: %1").arg(ledger.value().size())}
            .join(QStringLiteral("  •  ")));
}

// Collects one deposit or withdrawal and hands it to recordPocketMoney. It leaves early, with
// nothing opened, when no learners can be offered. The reference taken from the optional stays
// good because the optional lives until the method ends.
void PocketMoneyTab::onRecordPocketMoneyTx() {
    DatabaseManager *dbm = DatabaseManager::instance();
    const std::optional<OfferedLearners> offered =
        learnersForForm(this, QStringLiteral("Enroll learners before recording wallet transactions."),
                        QStringLiteral("Active"));
    if (!offered) return;
    const OfferedLearners &learners = *offered;

    const FormDialog form = makeFormDialog(this, QStringLiteral("Pocket Money / Tuckshop Wallet Transaction"),
                                           480, 340, 380, 280);
    spaceFormOut(form);
    // A long name ends in "…" where the form is narrow, not in a letter cut in half: the name
    // gives way first, the admission number and grade stay, and the whole is the box's tooltip.
    // Found by admission number as well as name, as at the fee desk.
    LearnerChoiceBox *learnerBox = makeLearnerChoice(
        learners,
        [](const StudentRecord &learner) {
            // For admission number 1042 in Grade 4 this gives " (1042 - Grade 4)"; the leading
            // space parts it from the name.
            return QStringLiteral(" (%1 - %2)").arg(learner.admission_no, learner.grade_level);
        },
        form.dialog);
    // The wallet the user picked in the table, if any.
    const int row = chosenRow(m_walletTable);
    // Both a missing row and a missing cell are allowed for: the learner box is then simply left
    // as it was made.
    if (const QTableWidgetItem *first = row >= 0 ? m_walletTable->item(row, WalletAdmission) : nullptr)
        learnerBox->chooseLearner(first->data(Qt::UserRole).toInt());
    QComboBox *type = makeFormCombo(QStringLiteral("typeBox"), form.dialog);
    // The label is for the reader and the second string is what gets stored. Rewording the label
    // is harmless, but the code must stay as it is, because refreshTab compares stored entries
    // with "DEPOSIT".
    type->addItem(QStringLiteral("DEPOSIT (Parent Cash / M-Pesa)"), QStringLiteral("DEPOSIT"));
    type->addItem(QStringLiteral("WITHDRAWAL (Canteen / Weekend Trip)"), QStringLiteral("WITHDRAWAL"));
    startUnchosen(type, QStringLiteral("Transaction Type"));
    // The amount is entered as a positive figure for both types; the direction of the money lies
    // in the type alone, so a withdrawal of 200 is stored as 200 with "WITHDRAWAL".
    QDoubleSpinBox *amount = makeAmountSpin(QStringLiteral("amountSpin"), 1, 200000, 500, form.dialog);
    startEmpty(amount);
    QComboBox *mode = makeFormCombo(QStringLiteral("modeBox"), form.dialog);
    mode->addItems({QStringLiteral("Cash"), QStringLiteral("M-Pesa"), QStringLiteral("Canteen Chits")});
    QLineEdit *reference = makeFormLine(QStringLiteral("referenceEdit"), QString(), form.dialog);
    QLineEdit *notes = makeFormLine(QStringLiteral("notesEdit"),
                                    QStringLiteral("e.g. Tuckshop Allowance / Mid-Term Return"), form.dialog);
    form.form->addRow(QStringLiteral("Learner *:"), learnerBox);
    form.form->addRow(QStringLiteral("Transaction Type *:"), type);
    form.form->addRow(QStringLiteral("Amount *:"), amount);
    form.form->addRow(QStringLiteral("Payment Mode:"), mode);
    form.form->addRow(QStringLiteral("Reference Code:"), reference);
    form.form->addRow(QStringLiteral("Notes:"), notes);
    addSaveCancel(form);
    const bool saved = runFormDialog(form, [&] {
        PocketMoneyTxRecord tx;
        tx.student_id = learnerBox->currentLearnerId();
        tx.tx_type = type->currentData().toString();
        tx.amount = Money::fromDouble(amount->value());
        // Unlike the type, the mode has no separate code: the text shown is the text stored, so
        // rewording an entry changes what new records hold.
        tx.payment_mode = mode->currentText();
        tx.ref_code = reference->text().trimmed();
        tx.description = notes->text().trimmed();
        return writeOrSay(form.dialog, QStringLiteral("Transaction Declined"),
                          [&](QString *error) { return dbm->recordPocketMoney(tx, nullptr, error); });
    });
    // A cancelled form or a declined write changed nothing, so the tables are read again only
    // after a real save.
    if (saved) refreshAfterPosting();
}

} // namespace quellora
