/*
 * Lets the user share one sponsor payment among many learners and post it as a batch of bursary
 * entries. Ticks and amounts live in the table's model, while the cell delegate holds whatever is
 * being typed into an open amount cell. Ticks, amounts and the lump sum feed one summary line,
 * which is recomputed from scratch rather than adjusted. The bulk buttons write to the model and
 * then refresh that line. Posting checks the typed figures, moves open edits into the model, reads
 * the allocations back from it and hands them to the database; the dialog is accepted only when at
 * least one entry was posted.
 */
#include "ui/pages/finance/BursarySplitDialog.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "ui/pages/finance/BursarySplitModel.h"
#include "ui/pages/finance/FeeArrears.h"
#include "ui/widgets/ColumnFit.h"
#include "ui/widgets/FieldCells.h"
#include "ui/widgets/FormDiscard.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/TypedSearch.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <optional>

namespace quellora {

namespace {

// The box is editable, so the listed choices are only suggestions. Callers must read
// currentText(), since typed text need not match any index.
QComboBox *editableChoices(const char *objectName, const QStringList &choices, QWidget *parent) {
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(objectName));
    box->setEditable(true);
    box->addItems(choices);
    return box;
}

} // namespace

// Takes the learners by value so they can be moved into the model. The model, table and delegate
// must exist before the signals are connected and before the closing showSummary() call, which
// reads all of them.
BursarySplitDialog::BursarySplitDialog(QList<StudentRecord> learners, QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("NG-CDF / County Bursary & Capitation Split"));
    fitWindowToScreen(this, 820, 640, 520, 440);
    const QString currency = LocalizationManager::instance()->currencyCode();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);

    auto *note =
        new QLabel(QStringLiteral("Split a single sponsor cheque, NG-CDF ward allocation, or government "
                                  "capitation lump-sum across multiple learners. Each checked learner "
                                  "receives an official BRS receipt."),
                   this);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    setStyleInk(note, "muted");
    layout->addWidget(note);

    m_sponsor =
        editableChoices("sponsorBox",
                        {QStringLiteral("NG-CDF Bursary"), QStringLiteral("County Ward Bursary"),
                         QStringLiteral("FSE / Government Capitation"),
                         QStringLiteral("Wings to Fly / Elimu Fund"), QStringLiteral("PTA / Sponsor Grant")},
                        this);
    m_votehead =
        editableChoices("voteheadBox",
                        {QStringLiteral("Tuition & School Fees"), QStringLiteral("Boarding & Meals"),
                         QStringLiteral("FSE Capitation Grant"), QStringLiteral("Exam & Activity Levy")},
                        this);
    m_reference = new QLineEdit(this);
    m_reference->setObjectName(QStringLiteral("referenceEdit"));
    m_reference->setPlaceholderText(QStringLiteral("e.g. CHQ-004912 or IFMIS Voucher Ref"));
    m_lumpSum = new CheckedDoubleSpinBox(this);
    m_lumpSum->setObjectName(QStringLiteral("lumpSumBox"));
    m_lumpSum->setDecimals(2);
    // A Qt double spin box clamps setValue() to its range, which starts as 0 to 99.99. The range
    // therefore has to be widened before 50000 is set, or the value would be cut to 99.99.
    m_lumpSum->setRange(0, 100000000);
    m_lumpSum->setPrefix(currency + QLatin1Char(' '));
    m_lumpSum->setValue(50000);
    startEmpty(m_lumpSum);
    auto *sponsorForm = new QFormLayout;
    sponsorForm->addRow(QStringLiteral("Funding Sponsor:"), m_sponsor);
    sponsorForm->addRow(QStringLiteral("Votehead / Account:"), m_votehead);
    auto *chequeForm = new QFormLayout;
    chequeForm->addRow(QStringLiteral("Cheque / EFT Ref:"), m_reference);
    chequeForm->addRow(QStringLiteral("Cheque Lump-Sum:"), m_lumpSum);
    auto *forms = new QHBoxLayout;
    forms->setSpacing(16);
    forms->addLayout(sponsorForm, 1);
    forms->addLayout(chequeForm, 1);
    layout->addLayout(forms);

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("learnerFilter"));
    m_filter->setPlaceholderText(QStringLiteral("Filter learners by admission no, name, or grade..."));
    searchScannedCards(m_filter);
    auto *tools = new QHBoxLayout;
    tools->setSpacing(6);
    tools->addWidget(m_filter, 1);
    // Builds one button per call and adds it to the row at once, so the order of the calls below
    // is the order on screen. The action is a member function without arguments, so the checked
    // flag that clicked carries is dropped.
    const auto tool = [this, tools](const QString &text, void (BursarySplitDialog::*action)()) {
        QPushButton *button = makeStyledButton(text, "SecondaryButton", this);
        connect(button, &QPushButton::clicked, this, action);
        tools->addWidget(button);
    };
    tool(QStringLiteral("Check Balance > 0"), &BursarySplitDialog::checkOwing);
    tool(QStringLiteral("Uncheck All"), &BursarySplitDialog::uncheckAll);
    tool(QStringLiteral("Distribute Lump-Sum Equally"), &BursarySplitDialog::distributeEqually);
    tool(QStringLiteral("Fill Full Fee Balance"), &BursarySplitDialog::fillFullBalances);
    layout->addLayout(tools);

    m_model = new BursarySplitModel(this);
    // The parameter is moved from here, so later code reads the learners through
    // m_model->records().
    m_model->load(std::move(learners));
    m_table = makeRecordTable(m_model, QStringLiteral("bursaryTable"), this);
    m_fields = new FieldCellDelegate(m_table);
    m_fields->addTickColumn(BursarySplitModel::Select);
    m_fields->addAmountColumn(BursarySplitModel::Amount, 0, kBursaryAmountCap.toDouble(),
                              QStringLiteral("bursaryAmountEditor"));
    m_fields->editInPlace(m_table);
    fitColumnsToView(m_table, BursarySplitModel::Name);
    layout->addWidget(m_table, 1);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("bursarySummary"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    QFont bold = m_summary->font();
    bold.setBold(true);
    m_summary->setFont(bold);
    layout->addWidget(m_summary);

    // The box's accepted signal is not connected to accept(). The post button's own click decides,
    // so its accept role alone does not close the dialog.
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *post =
        buttons->addButton(QStringLiteral("Post Bursary Split"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // Posted before the dialog closes: a refusal keeps it open with every choice made.
    connect(post, &QPushButton::clicked, this, [this] {
        if (postSplit()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    askBeforeDiscarding(this);
    layout->addWidget(buttons);

    // Made after the first ticks, so building the rows sets off nothing.
    connect(m_model, &BursarySplitModel::allocationChanged, this, &BursarySplitDialog::showSummary);
    // An amount still being typed has not reached the model, so the delegate's signal is needed as
    // well for the summary to follow the keystrokes.
    connect(m_fields, &FieldCellDelegate::shownAmountChanged, this, &BursarySplitDialog::showSummary);
    onShownFigureChange(m_lumpSum, this, [this] { showSummary(); });
    connect(m_filter, &QLineEdit::textChanged, this, &BursarySplitDialog::applyFilter);
    // Nobody is ticked yet, so nothing is shared: the summary shows the whole cheque unallocated.
    showSummary();
}

// Child widgets are deleted by the QWidget base after this body has run, so the delegate and the
// lump-sum box can still be used here.
BursarySplitDialog::~BursarySplitDialog() {
    // QDialog hides the window once this part is gone; an amount cell closing or a box's text put
    // back as the focus leaves must not ask for a summary then.
    m_fields->disconnect(this);
    stopFollowingShownFigure(m_lumpSum, this);
}

QString BursarySplitDialog::sponsor() const {
    return m_sponsor->currentText().trimmed();
}

// The result holds one flag per learner in record order, and that index is used directly as the
// table row, so rows and records must stay in the same order. Hiding a row leaves its tick and
// amount alone: a ticked learner who is filtered out still counts in the summary and in the split.
void BursarySplitDialog::applyFilter() {
    const QString needle = m_filter->text();
    const QList<StudentRecord> &learners = m_model->records();
    const QList<bool> hidden = learnersFilterHides(learners, needle);
    for (int row = 0; row < learners.size(); ++row)
        m_table->setRowHidden(row, hidden.at(row));
}

// Works from the amounts as shown, including one in an open cell. With 50000 on the cheque and
// shares of 20000 and 15000, the total is 35000 and the remainder 15000. Shares above the cheque
// make the remainder negative.
void BursarySplitDialog::showSummary() {
    const QString code = LocalizationManager::instance()->currencyCode();
    const QList<int> rows = m_model->tickedRows();
    std::optional<Money> total = Money();
    for (const int row : rows) {
        const std::optional<double> share =
            m_fields->amountShown(m_model->index(row, BursarySplitModel::Amount));
        // One share without a usable figure makes the whole total unknown, so the total and the
        // remainder both show a dash instead of a partial sum. The learner count is still shown.
        if (!share) {
            total.reset();
            break;
        }
        *total += Money::fromDouble(*share);
    }
    const std::optional<double> lumpSum = figureShown(m_lumpSum);
    const auto shown = [&code](const std::optional<Money> &amount) {
        return amount ? code + QLatin1Char(' ') + LocalizationManager::formatAmount(*amount)
                      : QStringLiteral("—");
    };
    // The three values go in through a single arg() call, which replaces all the markers in one
    // pass, so a percent sign inside a value cannot be taken for a marker.
    m_summary->setText(
        QStringLiteral("Selected: %1 learners  •  Allocated Total: %2  •  Cheque Unallocated Remainder: %3")
            .arg(QString::number(rows.size()), shown(total),
                 shown(total && lumpSum ? std::optional<Money>(Money::fromDouble(*lumpSum) - *total)
                                        : std::nullopt)));
}

// Overwrites the amount of every ticked row, hidden ones included. Returning early on an empty
// selection keeps splitLumpSum() from being asked for zero shares.
void BursarySplitDialog::distributeEqually() {
    const QList<int> rows = m_model->tickedRows();
    if (rows.isEmpty() || !checkTypedFigure(m_lumpSum, this)) return;
    const std::optional<double> lumpSum = figureShown(m_lumpSum);
    if (!lumpSum) return;
    const QList<Money> shares = splitLumpSum(Money::fromDouble(*lumpSum), int(rows.size()));
    // Shares are matched by position in the ticked list, not by table row: with rows 0, 3 and 4
    // ticked, the second share goes to row 3.
    m_model->changeMany([&] {
        for (int i = 0; i < rows.size(); ++i)
            m_model->setAmount(rows.at(i), shares.at(i));
    });
    showSummary();
}

// Sets the tick of each visible row both ways, so a visible learner who is not in arrears loses an
// earlier tick. Rows hidden by the filter keep theirs, which allows ticking one filtered group
// after another.
void BursarySplitDialog::checkOwing() {
    const QList<StudentRecord> &learners = m_model->records();
    m_model->changeMany([&] {
        for (int row = 0; row < learners.size(); ++row)
            if (!m_table->isRowHidden(row)) m_model->setTicked(row, inArrears(learners.at(row)));
    });
    showSummary();
}

// Unlike checkOwing(), this ignores the filter and clears hidden rows too, so no tick is left
// behind out of sight.
void BursarySplitDialog::uncheckAll() {
    m_model->changeMany([&] {
        for (int row = 0; row < m_model->rowCount(); ++row)
            m_model->setTicked(row, false);
    });
    showSummary();
}

// Touches only ticked learners with a positive balance; the others keep the amount they had. The
// lump sum is not consulted: two balances of 30000 against a cheque of 50000 fill in full, and the
// summary shows a remainder below zero.
void BursarySplitDialog::fillFullBalances() {
    const QList<StudentRecord> &learners = m_model->records();
    m_model->changeMany([&] {
        for (int row = 0; row < learners.size(); ++row)
            if (m_model->isTicked(row) && learners.at(row).balance.isPositive())
                m_model->setAmount(row, learners.at(row).balance);
    });
    showSummary();
}

// Returns true only when something was posted, which is the caller's signal to close. The typed
// figures are checked before open cells are committed, and the allocations are read after that,
// because they come from the model and would otherwise miss a share still being edited.
bool BursarySplitDialog::postSplit() {
    if (!checkTypedFigures(this)) return false;
    // A share typed and not yet closed is posted as it shows.
    m_fields->commitShownAmounts();
    const QList<BursaryAllocation> allocations = m_model->allocations();
    if (allocations.isEmpty()) {
        Prompts::instance()->warning(
            this, QStringLiteral("No Allocations"),
            QStringLiteral("Select at least one learner with a positive bursary amount."));
        return false;
    }
    QString error;
    const int posted = DatabaseManager::instance()->allocateBursaryBatch(
        sponsor(), m_reference->text().trimmed(), m_votehead->currentText().trimmed(), allocations, &error);
    // A count below one is treated as failure. The database's own message is preferred, and the
    // general text covers the case where it gave none.
    if (posted < 1) {
        Prompts::instance()->warning(this, QStringLiteral("Bursary Allocation Failed"),
                                     error.isEmpty() ? QStringLiteral("No bursary entries were posted.")
                                                     : error);
        return false;
    }
    // Stored only on success, so a refused attempt leaves the earlier value as it was.
    m_posted = posted;
    return true;
}

} // namespace quellora
