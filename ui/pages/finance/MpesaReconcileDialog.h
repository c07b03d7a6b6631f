#pragma once

#include "core/finance/FinanceRecords.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QTableView;
class QTextEdit;

namespace quellora {

class MpesaStatementModel;

// Credits a mobile-money or bank statement in bulk: the statement is pasted or loaded from a file,
// each line matched to the learner it pays for and shown with the outcome, the bursar picks the
// votehead of each line, and one button posts every matched line as a fee payment. Built for one
// use; accepted only once payments were posted.
class MpesaReconcileDialog : public QDialog {
    Q_OBJECT

public:
    explicit MpesaReconcileDialog(QWidget *parent = nullptr);
    ~MpesaReconcileDialog() override;

    // Reads the statement text afresh: every line, choice, total and the apply button's state
    // start again from it.
    void parseAndMatch();
    // Loads a chosen statement file in place of the text and reads it.
    void browseStatementFile();
    // Posts the matched lines; closes the dialog only when at least one payment was written.
    void applyReconciledPayments();

    QTextEdit *statementInput() const { return m_statement; }
    QTableView *resultTable() const { return m_table; }
    QLabel *summaryLabel() const { return m_summary; }
    QPushButton *applyButton() const { return m_apply; }
    // What the last read could not take as written (lines left out, amounts not read).
    QLabel *notesLabel() const { return m_notes; }
    MpesaStatementModel *statementModel() const { return m_rows; }
    // The lines of the last read, with the votehead chosen for each.
    QList<MpesaStatementRow> parsedRows() const;

private:
    void showNotes(const QStringList &notes);

    QTextEdit *m_statement = nullptr;
    QTableView *m_table = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_apply = nullptr;
    MpesaStatementModel *m_rows = nullptr;
    QLabel *m_notes = nullptr;
};

} // namespace quellora
