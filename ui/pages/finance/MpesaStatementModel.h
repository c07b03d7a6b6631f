#pragma once

#include "core/finance/FinanceRecords.h"
#include "ui/widgets/RecordTableModel.h"

#include <QStringList>

namespace quellora {

// The voteheads a statement line may be credited to, in the order they are offered.
const QStringList &statementVoteheads();

// A parsed mobile-money statement: row i shows line i as matched, with the votehead chosen for it
// since. The choices start at the line's own votehead and live only here until the lines are
// posted; a new parse replaces them.
class MpesaStatementModel : public RecordTableModel<MpesaStatementRow> {
public:
    enum Column { Reference, Date, Sender, Account, Learner, Balance, Amount, Votehead, Status };

    explicit MpesaStatementModel(QObject *parent = nullptr);

    // Replaces the lines and every choice made on them.
    void load(QList<MpesaStatementRow> rows);
    QString chosenVotehead(int row) const { return m_voteheads.value(row); }
    // The lines as they are posted: as parsed, with the votehead chosen for each.
    QList<MpesaStatementRow> chosenRows() const;

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Takes a votehead only when it is one of those offered.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

protected:
    QString cellText(int row, int column) const override;

private:
    QStringList m_voteheads;
};

} // namespace quellora
