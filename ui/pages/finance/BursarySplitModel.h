#pragma once

#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"
#include "ui/widgets/RecordTableModel.h"

#include <QList>

#include <functional>

namespace quellora {

// The most one beneficiary's amount may be.
inline constexpr Money kBursaryAmountCap = Money::fromCents(1'000'000'000);

// A lump sum shared by count beneficiaries in whole cents: each the equal share cut down to the
// cent, and the first also the cents the cut left over, so the shares add up to the lump sum
// exactly. Empty when count is below 1.
QList<Money> splitLumpSum(Money lumpSum, int count);

// Which learners the learner filter hides, row by row. An admission number typed whole (any
// case) shows that learner alone; any other text, trimmed, hides those whose admission number,
// name and grade all lack it, letter case aside. Empty text hides nobody.
QList<bool> learnersFilterHides(const QList<StudentRecord> &learners, const QString &filterText);

// The beneficiaries of a bursary split: row i is learner i, ticked or not, with the amount the
// sponsor's money pays for them. Ticks and amounts live only here until the split is posted.
class BursarySplitModel : public RecordTableModel<StudentRecord> {
    Q_OBJECT

public:
    enum Column { Select, Admission, Name, GradeAndBalance, Amount };

    explicit BursarySplitModel(QObject *parent = nullptr);

    // Replaces the learners, none ticked, every amount at 0.
    void load(QList<StudentRecord> learners);

    bool isTicked(int row) const { return m_ticked.value(row); }
    Money amountAt(int row) const { return m_amounts.value(row); }
    // Ticking lets the row's amount be changed; unticking also sets it to 0.
    void setTicked(int row, bool ticked);
    // Held to 0 .. kBursaryAmountCap.
    void setAmount(int row, Money amount);
    // Runs edits (ticks and amounts of many rows) as one change: the view is told once, and no
    // allocationChanged is sent for it, since the caller shows its outcome once.
    void changeMany(const std::function<void()> &edits);
    // The ticked rows, in row order.
    QList<int> tickedRows() const;
    // The sum of the ticked rows' amounts.
    Money allocatedTotal() const;
    // One allocation for every ticked row with an amount above 0, in row order.
    QList<BursaryAllocation> allocations() const;

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    // A tick or an amount changed: the summary is due again.
    void allocationChanged();

protected:
    QString cellText(int row, int column) const override;

private:
    // Tells the view of a changed row, and of the new totals, unless a changeMany is under way.
    void changed(int row, int firstColumn, int lastColumn);

    QList<bool> m_ticked;
    QList<Money> m_amounts;
    bool m_many = false;
    bool m_manyChanged = false;
};

} // namespace quellora
