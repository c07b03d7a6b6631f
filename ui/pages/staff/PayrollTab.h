#pragma once

#include "core/database/EngineWords.h"
#include "core/payroll/PayrollRecords.h"
#include "ui/pages/PageTab.h"

#include <QList>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QTableView;

namespace quellora {

template <class Record> class RecordTableModel;

// The monthly payroll: a month chosen, a payslip computed for every member of staff who is not
// inactive, allowances and deductions adjusted, the disbursement reference recorded once the
// salary is paid, a payslip previewed, and the month written out as the register PDF and as a
// CSV file. The payslip list holds exactly the rows on screen, in order: table row i is payslip i,
// which the actions on the chosen payslip and both exports rely on.
class PayrollTab : public PageTab {
    Q_OBJECT

public:
    explicit PayrollTab(QWidget *parent = nullptr);

    QComboBox *monthCombo() const { return m_month; }
    QComboBox *yearCombo() const { return m_year; }
    QCheckBox *statutoryBox() const { return m_statutory; }
    QTableView *payrollTable() const { return m_table; }
    QLabel *summary() const { return m_summary; }
    const QList<PayslipRecord> &payslips() const;

    // "yyyy-MM" of the month and year chosen.
    QString currentPayPeriod() const;
    // Reads the chosen month's payslips and their totals.
    void refreshPayroll();

public slots:
    void onGeneratePayroll();
    void onAdjustPayslip();
    void onMarkPayslipPaid();
    void onPrintSelectedPayslip();
    void onExportPayrollRegisterPdf();
    void onExportPayrollCsv();

protected:
    void refreshTab() override { refreshPayroll(); }

private:
    // The payslip on the table's current row; nullptr when no row is current.
    const PayslipRecord *chosenPayslip() const;
    // Whether the month shown has payslips to export; the user is told when it has none.
    bool hasPayslipsToExport();
    // Asks before a run, saying in numbers what it writes; false when the answer is No.
    bool confirmPayrollRun(const QString &period);

    QLabel *m_summary = nullptr;
    QComboBox *m_month = nullptr;
    QComboBox *m_year = nullptr;
    QCheckBox *m_statutory = nullptr;
    QTableView *m_table = nullptr;
    RecordTableModel<PayslipRecord> *m_model = nullptr;
    // The month as the run that just committed left it, for the refresh that follows the run.
    std::optional<QList<PayslipRecord>> m_generatedMonth;
    // Why the month shown could not be read; empty when it was.
    Failure m_unread;
};

} // namespace quellora
