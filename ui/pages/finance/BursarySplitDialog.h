#pragma once

#include "core/learners/LearnerRecords.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace quellora {

class BursarySplitModel;
class FieldCellDelegate;

// Splits one sponsor's lump sum (a bursary cheque, a capitation grant) among chosen learners and
// posts it as one bursary receipt each, in one transaction. The split is posted while the dialog
// is open: a refusal keeps the dialog with every choice made in it, and the dialog is accepted only
// once the receipts were written.
class BursarySplitDialog : public QDialog {
    Q_OBJECT

public:
    // learners: the whole register in admission-number order, each with the balance owed.
    explicit BursarySplitDialog(QList<StudentRecord> learners, QWidget *parent = nullptr);
    ~BursarySplitDialog() override;

    // The lump sum shown shared equally, in whole cents, among the ticked learners; nothing is
    // shared, and the box says why, while it shows no figure within its range.
    void distributeEqually();
    // Ticks the learners the filter shows who owe more than 0.01, and unticks the others it shows.
    void checkOwing();
    void uncheckAll();
    // Gives every ticked learner who owes anything their whole balance.
    void fillFullBalances();
    // Validates and posts the split; true when the receipts were written.
    bool postSplit();

    // What the last successful post wrote, and for whom.
    int postedCount() const { return m_posted; }
    QString sponsor() const;

    BursarySplitModel *splitModel() const { return m_model; }
    QTableView *learnerTable() const { return m_table; }
    QLineEdit *filter() const { return m_filter; }
    QDoubleSpinBox *lumpSum() const { return m_lumpSum; }
    QLabel *summary() const { return m_summary; }

private:
    void applyFilter();
    // The totals of the figures on screen: a share being typed counts as typed, and while a share
    // or the lump sum shows no figure within its range, the totals show none.
    void showSummary();

    BursarySplitModel *m_model = nullptr;
    FieldCellDelegate *m_fields = nullptr;
    QComboBox *m_sponsor = nullptr;
    QComboBox *m_votehead = nullptr;
    QLineEdit *m_reference = nullptr;
    QDoubleSpinBox *m_lumpSum = nullptr;
    QLineEdit *m_filter = nullptr;
    QTableView *m_table = nullptr;
    QLabel *m_summary = nullptr;
    int m_posted = 0;
};

} // namespace quellora
