/*
 * Holds the beneficiaries of a lump sum as a table and does the sharing and filtering around it.
 * Ticks and amounts sit in two lists that run row for row beside the base model's records, so load
 * must size them from the same list it hands on. Edits from the view enter through setData, which
 * passes them to setTicked and setAmount; these store the value and report it through changed.
 * Inside changeMany such reports are only noted, then sent to the view as one.
 */
#include "ui/pages/finance/BursarySplitModel.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/util/Csv.h"

#include <algorithm>

namespace quellora {

namespace {

using R = StudentRecord;

QList<RecordColumn<R>> splitColumns() {
    const QString code = LocalizationManager::instance()->currencyCode();
    // The tick and the amount show the choices, which the model keeps beside the learners.
    return {
        {QStringLiteral("Select"), [](const R &) { return QString(); }},
        {QStringLiteral("Admission No"), [](const R &r) { return r.admission_no; }, ColumnFit::Code},
        {QStringLiteral("Learner Name"), [](const R &r) { return r.full_name; }, ColumnFit::Name},
        {QStringLiteral("Grade & Balance"),
         [](const R &r) {
             return QStringLiteral("%1 • Bal: %2")
                 .arg(r.grade_level, LocalizationManager::formatAmount(r.balance));
         }},
        {QStringLiteral("Bursary Amount (%1)").arg(code), [](const R &) { return QString(); }},
    };
}

} // namespace

QList<Money> splitLumpSum(Money lumpSum, int count) {
    // Also guards the division below and first(), which needs a list that is not empty.
    if (count < 1) return {};
    // Integer division drops the fraction of a cent: 100.00 among 3 is 10000 / 3 = 3333 cents
    // each.
    const qint64 share = lumpSum.cents() / count;
    QList<Money> shares(count, Money::fromCents(share));
    // In the same example 3333 * 3 = 9999, so the 1 cent left over makes the first share 33.34
    // beside two of 33.33.
    shares.first() += Money::fromCents(lumpSum.cents() - share * count);
    return shares;
}

QList<bool> learnersFilterHides(const QList<StudentRecord> &learners, const QString &filterText) {
    QList<bool> hidden(learners.size(), false);
    const QString needle = filterText.trimmed();
    if (needle.isEmpty()) return hidden;
    // An admission number typed whole is that learner alone, as in every learner box.
    const QString code = normalizedCode(needle);
    // Settled over the whole register before a row is judged, since one exact match changes the
    // test for all the others. With 12 and 120 on file, typing 12 hides 120, while typing 1 leaves
    // both in view.
    bool whole = false;
    for (const StudentRecord &learner : learners)
        whole = whole || normalizedCode(learner.admission_no) == code;
    for (qsizetype row = 0; row < learners.size(); ++row) {
        const StudentRecord &learner = learners.at(row);
        hidden[row] = whole ? normalizedCode(learner.admission_no) != code
                            : !learner.admission_no.contains(needle, Qt::CaseInsensitive) &&
                                  !learner.full_name.contains(needle, Qt::CaseInsensitive) &&
                                  !learner.grade_level.contains(needle, Qt::CaseInsensitive);
    }
    return hidden;
}

BursarySplitModel::BursarySplitModel(QObject *parent) : RecordTableModel<R>(splitColumns(), parent) {}

void BursarySplitModel::load(QList<StudentRecord> learners) {
    // Nobody is ticked for the bursar: a cheque is shared among the learners the bursar chose
    // (by hand, or with "Check Balance > 0"), never posted to learners nobody chose. Before the
    // reset, so the view reads the new ticks with the new rows.
    m_ticked = QList<bool>(learners.size(), false);
    m_amounts = QList<Money>(learners.size());
    setRecords(std::move(learners));
    emit allocationChanged();
}

void BursarySplitModel::setTicked(int row, bool ticked) {
    // A tick that changes nothing ends here, so no signal is sent for it.
    if (row < 0 || row >= m_ticked.size() || m_ticked.at(row) == ticked) return;
    m_ticked[row] = ticked;
    if (!ticked) m_amounts[row] = Money();
    // The amount column is reported too: its editable flag follows the tick, and unticking has
    // just cleared its figure.
    changed(row, Select, Amount);
}

void BursarySplitModel::setAmount(int row, Money amount) {
    if (row < 0 || row >= m_amounts.size()) return;
    // The cap is 10,000,000.00, so 12,000,000.00 is held as the cap and -5.00 as 0. The comparison
    // below uses the held figure, so a larger sum given to a row already at the cap counts as no
    // change.
    const Money held = std::clamp(amount, Money(), kBursaryAmountCap);
    if (m_amounts.at(row) == held) return;
    m_amounts[row] = held;
    changed(row, Amount, Amount);
}

void BursarySplitModel::changed(int row, int firstColumn, int lastColumn) {
    if (m_many) {
        m_manyChanged = true;
        return;
    }
    emit dataChanged(index(row, firstColumn), index(row, lastColumn));
    emit allocationChanged();
}

void BursarySplitModel::changeMany(const std::function<void()> &edits) {
    m_many = true;
    m_manyChanged = false;
    edits();
    m_many = false;
    // One range covers the table from corner to corner, whichever rows were edited. An empty table
    // has no last row to name, hence the row count test.
    if (m_manyChanged && rowCount() > 0) emit dataChanged(index(0, Select), index(rowCount() - 1, Amount));
}

QList<int> BursarySplitModel::tickedRows() const {
    QList<int> rows;
    for (int row = 0; row < m_ticked.size(); ++row)
        if (m_ticked.at(row)) rows << row;
    return rows;
}

Money BursarySplitModel::allocatedTotal() const {
    Money total;
    for (int row = 0; row < m_ticked.size(); ++row)
        if (m_ticked.at(row)) total += m_amounts.at(row);
    return total;
}

// A ticked row still at 0 is left out, so this list can be shorter than tickedRows.
QList<BursaryAllocation> BursarySplitModel::allocations() const {
    QList<BursaryAllocation> allocations;
    for (int row = 0; row < m_ticked.size(); ++row)
        if (m_ticked.at(row) && m_amounts.at(row).isPositive())
            allocations.append({records().at(row).id, m_amounts.at(row)});
    return allocations;
}

Qt::ItemFlags BursarySplitModel::flags(const QModelIndex &index) const {
    Qt::ItemFlags flags = RecordTableModel<R>::flags(index);
    if (!index.isValid()) return flags;
    if (index.column() == Select) flags |= Qt::ItemIsUserCheckable;
    // An amount is given only to a learner ticked as a beneficiary.
    if (index.column() == Amount && isTicked(index.row())) flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant BursarySplitModel::data(const QModelIndex &index, int role) const {
    if (index.isValid() && index.row() < m_ticked.size()) {
        if (role == Qt::CheckStateRole && index.column() == Select)
            return isTicked(index.row()) ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::EditRole && index.column() == Amount) return amountAt(index.row()).toDouble();
    }
    return RecordTableModel<R>::data(index, role);
}

bool BursarySplitModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!index.isValid() || index.row() >= m_ticked.size()) return false;
    if (role == Qt::CheckStateRole && index.column() == Select) {
        // Only the full Checked state ticks the row; a partial state would untick it.
        setTicked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    // The tick is asked again here because flags only tells a view what to offer, and setData can
    // be called without it.
    if (role == Qt::EditRole && index.column() == Amount && isTicked(index.row())) {
        setAmount(index.row(), Money::fromDouble(value.toDouble()));
        return true;
    }
    return false;
}

QString BursarySplitModel::cellText(int row, int column) const {
    // Measured for the column's width as the amount box writes it.
    if (column == Amount) return amountAt(row).toFixed(2);
    return RecordTableModel<R>::cellText(row, column);
}

} // namespace quellora
