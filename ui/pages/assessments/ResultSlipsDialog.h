#pragma once

#include "core/academics/AcademicRecords.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QTableView;

namespace quellora {

class SlipTableModel;

// One learner's slip, in the order of the class results (best mean first).
struct ResultSlipRow {
    int student_id = 0;
    QString full_name;
    QString admission_no;
    // The guardian's number, trimmed; empty when none is stored.
    QString phone;
    QString message;
    // Not skipped as fee-locked, a phone to send to and at least one subject score.
    bool sendable = false;
    // Skipped under "Skip Fee-Locked Learners": its box can be neither ticked nor sent.
    bool fee_locked = false;
    // "67.5% • Pos 2", the table's "Mean & Pos".
    QString standing;
};

struct ResultSlipOptions {
    bool includeFeeBalance = true;
    bool skipFeeLocked = true;
};

// The slips of ranked class results. Works only on what the results already carry (each row's
// learner comes with its balance and fee lock), so composing costs no read per learner.
QList<ResultSlipRow> composeResultSlipRows(const ClassResults &results, const QString &schoolName,
                                           const QString &term, const ResultSlipOptions &options,
                                           const QString &currencyCode);

enum class ResultSlipChannel { Sms = 0, WhatsApp = 1 };

struct ResultSlipDispatch {
    int sent = 0;
    int failed = 0;
    // Slips left unsent when the person stopped the sending.
    int stopped = 0;
    QString lastNote;
};

// Sends each slip through the gateway, one after the other, waiting for every answer; each
// delivered slip is logged as an "EXAM_RESULT_SLIP" parent notice. The window's events turn
// between slips. tell, when given, is told how many slips of all are done before each and at the
// end (a progress window); its false stops the sending before the next slip.
ResultSlipDispatch sendResultSlips(const QList<ResultSlipRow> &slips, ResultSlipChannel channel,
                                   const QString &term, const std::function<bool(int, int)> &tell = {});
QString resultSlipSummary(const ResultSlipDispatch &dispatch);

// Composes the slips of one class, shows them for review and lets the user choose the ones to
// send and the channel; sending is the caller's, once the dialog is closed.
class ResultSlipsDialog : public QDialog {
    Q_OBJECT

public:
    // pageGrade, pageTerm: the assessments page's filters, which the dialog starts on.
    ResultSlipsDialog(const QString &pageGrade, const QString &pageTerm, QWidget *parent = nullptr);

    // Rebuilds the slips, their check boxes and the table from the filters and options; ticks
    // set by hand are lost.
    void composeResultSlips();

    const QList<ResultSlipRow> &slips() const { return m_slips; }
    // The Send box of a slip's row: whether it is ticked, whether it may be (a slip skipped as
    // fee-locked or without a phone may not), and ticking it as a click does.
    bool isTicked(int row) const;
    bool mayTick(int row) const;
    void setTicked(int row, bool ticked);
    // The slips whose box is ticked, in table order.
    QList<ResultSlipRow> tickedSlips() const;
    ResultSlipChannel channel() const;
    QString term() const;
    QTableView *table() const { return m_table; }

private:
    // Each row as tall as its message needs at the width its column has now.
    void fitRowsToMessages();
    int messageHeight(int row) const;
    void fitSomeRows(int round);

    // The rows' fit: the message column's width it is for, whether it is of the composition
    // shown, its round (a later one ends an earlier), the next row to fit and what the style adds
    // around a message.
    struct RowsFit {
        int width = 0;
        bool composed = false;
        int round = 0;
        int next = 0;
        int around = 0;
    };
    RowsFit m_rowsFit;

    QString m_schoolName;
    QComboBox *m_grade = nullptr;
    QComboBox *m_stream = nullptr;
    QComboBox *m_term = nullptr;
    QComboBox *m_channel = nullptr;
    QCheckBox *m_includeFeeBalance = nullptr;
    QCheckBox *m_skipFeeLocked = nullptr;
    QTableView *m_table = nullptr;
    SlipTableModel *m_model = nullptr;
    QList<ResultSlipRow> m_slips;
};

} // namespace quellora
