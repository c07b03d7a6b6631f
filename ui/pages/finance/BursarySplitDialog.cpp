#include "ui/pages/finance/BursarySplitDialog.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "ui/pages/finance/BursarySplitModel.h"
#include "ui/pages/finance/FeeArrears.h"
#include "ui/widgets/ColumnFit.h"
#include "ui/widgets/FieldCells.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"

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

namespace quellora {

namespace {

QComboBox *editableChoices(const char *objectName, const QStringList &choices, QWidget *parent) {
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(objectName));
    box->setEditable(true);
    box->addItems(choices);
    return box;
}

} // namespace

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
    m_lumpSum->setRange(0, 100000000);
    m_lumpSum->setPrefix(currency + QLatin1Char(' '));
    m_lumpSum->setValue(50000);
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
    auto *tools = new QHBoxLayout;
    tools->setSpacing(6);
    tools->addWidget(m_filter, 1);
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
    m_model->load(std::move(learners));
    m_table = makeRecordTable(m_model, QStringLiteral("bursaryTable"), this);
    auto *fields = new FieldCellDelegate(m_table);
    fields->addTickColumn(BursarySplitModel::Select);
    fields->addAmountColumn(BursarySplitModel::Amount, 0, kBursaryAmountCap.toDouble(),
                            QStringLiteral("bursaryAmountEditor"));
    fields->editInPlace(m_table);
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

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *post =
        buttons->addButton(QStringLiteral("Post Bursary Split"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // Posted before the dialog closes: a refusal keeps it open with every choice made.
    connect(post, &QPushButton::clicked, this, [this] {
        if (postSplit()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Made after the first ticks, so building the rows sets off nothing.
    connect(m_model, &BursarySplitModel::allocationChanged, this, &BursarySplitDialog::showSummary);
    connect(m_lumpSum, &QDoubleSpinBox::valueChanged, this, &BursarySplitDialog::showSummary);
    connect(m_filter, &QLineEdit::textChanged, this, &BursarySplitDialog::applyFilter);
    distributeEqually();
}

QString BursarySplitDialog::sponsor() const {
    return m_sponsor->currentText().trimmed();
}

void BursarySplitDialog::applyFilter() {
    const QString needle = m_filter->text();
    const QList<StudentRecord> &learners = m_model->records();
    const QList<bool> hidden = learnersFilterHides(learners, needle);
    for (int row = 0; row < learners.size(); ++row)
        m_table->setRowHidden(row, hidden.at(row));
}

void BursarySplitDialog::showSummary() {
    const QString code = LocalizationManager::instance()->currencyCode();
    const Money total = m_model->allocatedTotal();
    const Money remainder = Money::fromDouble(m_lumpSum->value()) - total;
    m_summary->setText(
        QStringLiteral(
            "Selected: %1 learners  •  Allocated Total: %2 %3  •  Cheque Unallocated Remainder: %2 %4")
            .arg(QString::number(m_model->tickedRows().size()), code,
                 LocalizationManager::formatAmount(total), LocalizationManager::formatAmount(remainder)));
}

void BursarySplitDialog::distributeEqually() {
    const QList<int> rows = m_model->tickedRows();
    if (rows.isEmpty()) return;
    const QList<Money> shares = splitLumpSum(Money::fromDouble(m_lumpSum->value()), int(rows.size()));
    m_model->changeMany([&] {
        for (int i = 0; i < rows.size(); ++i)
            m_model->setAmount(rows.at(i), shares.at(i));
    });
    showSummary();
}

void BursarySplitDialog::checkOwing() {
    const QList<StudentRecord> &learners = m_model->records();
    m_model->changeMany([&] {
        for (int row = 0; row < learners.size(); ++row)
            if (!m_table->isRowHidden(row)) m_model->setTicked(row, inArrears(learners.at(row)));
    });
    showSummary();
}

void BursarySplitDialog::uncheckAll() {
    m_model->changeMany([&] {
        for (int row = 0; row < m_model->rowCount(); ++row)
            m_model->setTicked(row, false);
    });
    showSummary();
}

void BursarySplitDialog::fillFullBalances() {
    const QList<StudentRecord> &learners = m_model->records();
    m_model->changeMany([&] {
        for (int row = 0; row < learners.size(); ++row)
            if (m_model->isTicked(row) && learners.at(row).balance.isPositive())
                m_model->setAmount(row, learners.at(row).balance);
    });
    showSummary();
}

bool BursarySplitDialog::postSplit() {
    if (!checkTypedFigures(this)) return false;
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
    if (posted < 1) {
        Prompts::instance()->warning(this, QStringLiteral("Bursary Allocation Failed"),
                                     error.isEmpty() ? QStringLiteral("No bursary entries were posted.")
                                                     : error);
        return false;
    }
    m_posted = posted;
    return true;
}

} // namespace quellora
