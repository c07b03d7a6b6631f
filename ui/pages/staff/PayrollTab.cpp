/*
 * Shows the payslips of a chosen month with their totals, and generates, adjusts, marks as paid,
 * prints and exports them. The month and year boxes form the period text that reads, payroll runs
 * and file names use. refreshPayroll fills the table from the database, or once from
 * m_generatedMonth, where a payroll run leaves the slips it has just saved. A failed read is
 * remembered in m_unread, which the exports look at before they write. The actions on one payslip
 * copy the chosen row before opening a dialog, because a refresh replaces the model's records.
 */
#include "ui/pages/staff/PayrollTab.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/payroll/PayrollCsv.h"
#include "core/staff/StaffRecords.h"
#include "core/util/Clock.h"
#include "core/util/Files.h"
#include "documents/payroll/PayrollRegister.h"
#include "ui/pages/staff/StaffTabKit.h"
#include "ui/previews/PayrollPreviews.h"
#include "ui/widgets/FormDiscard.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordCellDelegate.h"
#include "ui/widgets/RecordTableModel.h"
#include "ui/widgets/RecordTables.h"
#include "ui/widgets/RegisterFilters.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace quellora {

namespace {

using P = PayslipRecord;

// The totals and the status ink compare with this text exactly, letter case included.
// confirmPayrollRun uses its own literal for its paid count, so a change here has to be made there
// too.
const QString kPaid = QStringLiteral("PAID");

// These number the columns of payrollColumns, entry by entry. The two orders must match:
// PayrollTableModel uses FullName (1) and Net (10) to choose the bold cells, and the constructor
// passes FullName to fitColumnsToView.
enum PayrollColumn {
    StaffNo,
    FullName,
    RoleDept,
    Basic,
    Allowances,
    Gross,
    Nssf,
    Shif,
    Levy,
    Paye,
    Net,
    Status
};

// A slip marked PAID with the reference EFT-2025-03-T014 reads "PAID (EFT-2025-03-T014)"; without
// a reference the status stands alone.
QString statusText(const P &p) {
    return p.payment_ref.isEmpty() ? p.payment_status
                                   : QStringLiteral("%1 (%2)").arg(p.payment_status, p.payment_ref);
}

QList<RecordColumn<P>> payrollColumns() {
    const LocalizationManager *money = LocalizationManager::instance();
    // Makes a money column from a header and a function that picks the amount out of a payslip.
    // Net Pay is written out in full below because it also needs an ink.
    const auto amount = [money](const QString &header, auto read) {
        return RecordColumn<P>{header, [money, read](const P &p) { return money->formatCurrency(read(p)); },
                               ColumnFit::Content};
    };
    // An entry's place in this list is its column number. The other deduction has no column of its
    // own, although the adjust form edits it.
    return {
        {QStringLiteral("Staff No"), [](const P &p) { return p.staff_no; }, ColumnFit::Code},
        // The name and the department give way together (whole in their tooltips) before the net
        // pay and status leave the view.
        {QStringLiteral("Full Name"), [](const P &p) { return p.staff_name; }, ColumnFit::Name},
        {QStringLiteral("Role / Dept"), [](const P &p) { return p.role_department; }, ColumnFit::Name},
        amount(QStringLiteral("Basic Salary"), [](const P &p) { return p.basic_salary; }),
        amount(QStringLiteral("Allowances"),
               [](const P &p) { return p.house_allowance + p.transport_allowance + p.other_allowance; }),
        amount(QStringLiteral("Gross Pay"), [](const P &p) { return p.gross_pay; }),
        amount(QStringLiteral("NSSF"), [](const P &p) { return p.nssf_deduction; }),
        amount(QStringLiteral("SHIF"), [](const P &p) { return p.shif_deduction; }),
        amount(QStringLiteral("H. Levy"), [](const P &p) { return p.housing_levy_deduction; }),
        amount(QStringLiteral("PAYE Tax"), [](const P &p) { return p.paye_tax; }),
        {QStringLiteral("Net Pay"), [money](const P &p) { return money->formatCurrency(p.net_pay); },
         ColumnFit::Content, [](const P &) { return "payroll-paid-ink"; }},
        // The reference is what the bursar matches against the bank statement: never cut.
        {QStringLiteral("Status / Ref"), statusText, ColumnFit::Code,
         [](const P &p) { return p.payment_status == kPaid ? "payroll-paid-ink" : "payroll-unpaid-ink"; }},
    };
}

// The register with the name and the net pay in bold.
class PayrollTableModel : public RecordTableModel<P> {
public:
    explicit PayrollTableModel(QObject *parent) : RecordTableModel<P>(payrollColumns(), parent) {}

    QVariant data(const QModelIndex &index, int role) const override {
        // Only the font of these two columns is answered here; other requests go to the base
        // model.
        if (role == Qt::FontRole && index.isValid() &&
            (index.column() == FullName || index.column() == Net)) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return RecordTableModel<P>::data(index, role);
    }
};

QComboBox *makePeriodCombo(const QString &objectName, QWidget *parent) {
    auto *combo = new QComboBox(parent);
    combo->setObjectName(objectName);
    return combo;
}

// A figure of the adjust form: 0 to 10,000,000 with two decimals, starting at the payslip's own.
QDoubleSpinBox *makeAmountSpin(const QString &objectName, Money value, QWidget *parent) {
    auto *spin = new CheckedDoubleSpinBox(parent);
    spin->setObjectName(objectName);
    spin->setDecimals(2);
    // The range is set before the value because a QDoubleSpinBox starts with a maximum of 99.99
    // and clamps to it: a salary of 45,000 would otherwise show as 99.99. For the same reason an
    // amount above 10,000,000 is shown, and read back, as 10,000,000.
    spin->setRange(0, 10000000);
    spin->setValue(value.toDouble());
    return spin;
}

// The way back from makeAmountSpin: the box has already rounded its value to two decimals when it
// becomes Money again.
Money spinAmount(const QDoubleSpinBox *spin) {
    return Money::fromDouble(spin->value());
}

} // namespace

PayrollTab::PayrollTab(QWidget *parent) : PageTab(parent) {
    const staff::StaffTabHead head = staff::makeStaffTabHead(
        this, QStringLiteral("Monthly Staff Payroll & Statutory Payslips"), QStringLiteral("payrollSummary"));
    m_summary = head.summary;

    auto *periodRow = new QWidget(this);
    auto *period = new QHBoxLayout(periodRow);
    period->setContentsMargins(0, 0, 0, 0);
    period->setSpacing(8);
    auto *periodLabel = new QLabel(QStringLiteral("<b>Pay Period:</b>"), periodRow);
    periodLabel->setTextFormat(Qt::RichText);
    m_month = makePeriodCombo(QStringLiteral("payrollMonth"), periodRow);
    const QStringList months = {
        QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
        QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
        QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
        QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    // The name is what the box shows, and the two-digit number is its data: March carries "03".
    // currentPayPeriod reads the data, so the wording of the names does not affect the period.
    for (int month = 1; month <= 12; ++month)
        m_month->addItem(months.at(month - 1), QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')));
    m_year = makePeriodCombo(QStringLiteral("payrollYear"), periodRow);
    const QDate today = Clock::currentDate();
    // Four years are offered, from last year to two years ahead: in 2025 that is 2024 to 2027.
    for (int year = today.year() - 1; year <= today.year() + 2; ++year)
        m_year->addItem(QString::number(year), QString::number(year));
    // Chosen before the combos are listened to: the page's first read follows its construction.
    m_month->setCurrentIndex(today.month() - 1);
    // The list starts with last year, so index 1 is the current one. Starting the loop above at
    // another year means changing this index.
    m_year->setCurrentIndex(1);
    period->addWidget(periodLabel);
    period->addWidget(m_month);
    period->addWidget(m_year);
    // No signal is connected to this box, so ticking it changes none of the payslips shown. It is
    // read when a payroll run is confirmed and carried out, and when an adjusted payslip is
    // computed.
    m_statutory =
        new QCheckBox(QStringLiteral("Apply Statutory Deductions (PAYE, SHIF, NSSF, Housing Levy)"), this);
    m_statutory->setObjectName(QStringLiteral("payrollStatutory"));
    m_statutory->setChecked(true);
    head.layout->addWidget(makeFlowContainer({periodRow, m_statutory}, this, 12, 8));

    QPushButton *generate =
        makeStyledButton(QStringLiteral("Generate Monthly Payroll"), "PrimaryButton", this);
    connect(generate, &QPushButton::clicked, this, &PayrollTab::onGeneratePayroll);
    QPushButton *adjust =
        makeStyledButton(QStringLiteral("Adjust Allowances / Deductions"), "SecondaryButton", this);
    connect(adjust, &QPushButton::clicked, this, &PayrollTab::onAdjustPayslip);
    QPushButton *paid = makeStyledButton(QStringLiteral("Mark Selected Paid"), "SuccessButton", this);
    connect(paid, &QPushButton::clicked, this, &PayrollTab::onMarkPayslipPaid);
    QPushButton *print = makeStyledButton(QStringLiteral("Print Payslip"), "GoldButton", this);
    connect(print, &QPushButton::clicked, this, &PayrollTab::onPrintSelectedPayslip);
    QPushButton *pdf =
        makeStyledButton(QStringLiteral("Export Payroll Register PDF"), "SecondaryButton", this);
    connect(pdf, &QPushButton::clicked, this, &PayrollTab::onExportPayrollRegisterPdf);
    QPushButton *csv = makeStyledButton(QStringLiteral("Export Payroll CSV"), "SecondaryButton", this);
    connect(csv, &QPushButton::clicked, this, &PayrollTab::onExportPayrollCsv);
    head.layout->addWidget(makeFlowContainer({generate, adjust, paid, print, pdf, csv}, this, 8, 8));

    m_model = new PayrollTableModel(this);
    m_table = makeRecordTable(m_model, QStringLiteral("payrollTable"), this);
    m_table->setItemDelegate(new RecordCellDelegate(m_table));
    fitColumnsToView(m_table, FullName);
    connect(m_table, &QTableView::doubleClicked, this, &PayrollTab::onAdjustPayslip);
    head.layout->addWidget(m_table, 1);

    // Connected at the end, once the model, the table and the summary that a refresh fills are in
    // place.
    connect(m_month, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(m_year, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    // The month and year shown start where the page started for every user.
    markRegisterFilter(m_month);
    markRegisterFilter(m_year);
}

const QList<PayslipRecord> &PayrollTab::payslips() const {
    return m_model->records();
}

// Gives the year and the two-digit month, such as "2025-03". The same text is the key for reading
// and generating payslips and part of the export file names, so its form must not change in one
// place alone.
QString PayrollTab::currentPayPeriod() const {
    return QStringLiteral("%1-%2").arg(m_year->currentData().toString(), m_month->currentData().toString());
}

void PayrollTab::refreshPayroll() {
    const QString period = currentPayPeriod();
    QList<P> rows;
    // A month handed over by onGeneratePayroll is used once and then dropped, so the following
    // refresh reads the database again. It carries no period of its own to check:
    // onGeneratePayroll sets it directly before asking for the refresh, so that it belongs to the
    // period still chosen.
    if (m_generatedMonth) {
        rows = std::move(*m_generatedMonth);
        m_generatedMonth.reset();
    } else {
        Fetched<QList<P>> read = DatabaseManager::instance()->fetchPayslips(period);
        if (!read.ok()) {
            // Slips that could not be read are no month without payroll: no totals, no register.
            m_unread = read.failure();
            m_model->setRecords({});
            m_summary->setText(
                unreadRecordsText(QStringLiteral("payslips of %1").arg(period), m_unread).toHtmlEscaped());
            return;
        }
        rows = std::move(read).value();
    }
    // Cleared whenever rows are at hand, a freshly generated month included; otherwise
    // hasPayslipsToExport would go on refusing because of an earlier failed read.
    m_unread = {};
    Money gross;
    Money deductions;
    Money net;
    int paid = 0;
    // Summed here because the rows are moved into the model below and this list cannot be used
    // afterwards. The deductions come from each slip's stored total, not from adding up the
    // columns on screen.
    for (const P &p : std::as_const(rows)) {
        gross += p.gross_pay;
        deductions += p.total_deductions;
        net += p.net_pay;
        paid += p.payment_status == kPaid ? 1 : 0;
    }
    // The payslip chosen stays chosen while shown; another month's rows choose nobody.
    keepChosenRecord(m_table, m_model, [&] { m_model->setRecords(std::move(rows)); });

    const LocalizationManager *money = LocalizationManager::instance();
    // The amounts are set between bold tags, so whatever text the currency format puts in is
    // escaped first.
    const auto shown = [money](Money amount) { return money->formatCurrency(amount).toHtmlEscaped(); };
    // The staff count fills %2 in both places: with 18 of 25 slips paid, the line ends with "18 /
    // 25".
    m_summary->setText(
        QStringLiteral("Period: <b>%1</b> | Staff on Payroll: <b>%2</b> | Gross Total: <b>%3</b> | "
                       "Total Deductions: <b>%4</b> | Net Payable: <b>%5</b> | Paid: <b>%6 / %2</b>")
            .arg(period, QString::number(m_model->rowCount()), shown(gross), shown(deductions), shown(net),
                 QString::number(paid)));
}

// A run writes a payslip for every active member at once, so it is asked first, in numbers; the
// question's default answer (No) generates nothing.
bool PayrollTab::confirmPayrollRun(const QString &period) {
    DatabaseManager *dbm = DatabaseManager::instance();
    const Fetched<QList<StaffRecord>> staff = dbm->fetchStaff(QString());
    // Without the staff the question could not give its numbers, so an unread register stops the
    // run here. The same holds for the payslips already held, read next.
    if (unreadWarned(this, staff, QStringLiteral("staff register"))) return false;
    const Fetched<QList<P>> held = dbm->fetchPayslips(period);
    if (unreadWarned(this, held, QStringLiteral("payroll"))) return false;
    // Any status other than "Inactive", in whatever letter case, counts as active, and so does an
    // empty one.
    const auto active = std::count_if(staff.value().cbegin(), staff.value().cend(), [](const StaffRecord &member) {
        return member.status.compare(QLatin1String("Inactive"), Qt::CaseInsensitive) != 0;
    });
    // Nobody to pay: the run itself says so, with nothing to confirm.
    if (active == 0) return true;
    // This count serves the wording only; which slips are computed again is left to the run
    // itself.
    const auto paid = std::count_if(held.value().cbegin(), held.value().cend(),
                                    [](const P &slip) { return slip.payment_status == QLatin1String("PAID"); });
    // With the statutory box off, %3 is empty and the sentence ends at "basic salary."
    QString text = QStringLiteral("Generate the payroll for %1?\n\n%2 active staff get a payslip computed from their "
                                  "basic salary%3.")
                       .arg(period, QString::number(active),
                            m_statutory->isChecked() ? QStringLiteral(" and statutory deductions") : QString());
    // A first run for the month asks only the question above. With 25 slips held and 18 of them
    // paid, this adds both figures, which leaves 7 that the question announces as computed again.
    if (!held.value().isEmpty())
        text += QStringLiteral("\n%1 payslips of %2 already exist (%3 paid): paid payslips stay as they are, the "
                               "others are computed again with their allowances.")
                    .arg(QString::number(held.value().size()), period, QString::number(paid));
    return Prompts::instance()->question(this, QStringLiteral("Generate Monthly Payroll"), text);
}

// The pointer leads into the model's own records and lasts only until they are replaced, so the
// callers copy the payslip before they open anything.
const PayslipRecord *PayrollTab::chosenPayslip() const {
    return m_model->recordAt(chosenRow(m_table));
}

void PayrollTab::onGeneratePayroll() {
    // Read once, so the question, the run and the closing message all speak of the same period.
    const QString period = currentPayPeriod();
    if (!confirmPayrollRun(period)) return;
    QString error;
    QList<P> month;
    // The return value is the number of slips generated, while error and month are filled in by
    // the call. The statutory box is read here, after the question, which described its state.
    const int generated =
        DatabaseManager::instance()->generateMonthlyPayroll(period, m_statutory->isChecked(), &error, &month);
    // A run that saved slips hands back the month as it committed it: shown as it is, not read
    // again.
    if (generated > 0) m_generatedMonth = std::move(month);
    // This has to follow the hand-over above: a refresh made earlier would read the month from the
    // database and leave the handed-over rows waiting for a later, unrelated refresh. After a run
    // that generated nothing, it simply reads the period again.
    refreshAfterPosting();
    // A run the database refused (its commit, its write lock) changed nothing: saying no staff
    // were found would send the user to the registry for a fault that is not there.
    if (generated == 0 && !error.isEmpty()) {
        Prompts::instance()->critical(this, QStringLiteral("Payroll Generation Failed"), error);
        return;
    }
    // Zero without an error means there was nobody to pay, the case confirmPayrollRun lets through
    // without a question.
    if (generated == 0) {
        Prompts::instance()->information(
            this, QStringLiteral("No Active Staff"),
            QStringLiteral("Add staff members with salaries in the Staff & Faculty Registry first."));
        return;
    }
    Prompts::instance()->information(
        this, QStringLiteral("Payroll Generated"),
        QStringLiteral("Calculated monthly payroll and statutory deductions for %1 active staff for %2.")
            .arg(QString::number(generated), period));
}

void PayrollTab::onAdjustPayslip() {
    const P *chosen = chosenPayslip();
    if (!chosen) {
        Prompts::instance()->information(
            this, QStringLiteral("Select Staff Payslip"),
            QStringLiteral("Select a staff row to adjust allowances or deductions."));
        return;
    }
    // Copied because the form stays open for as long as the person likes, and a refresh meanwhile
    // would replace the record behind the pointer. The save step below works from this copy.
    const P slip = *chosen;
    const FormDialog form = makeFormDialog(
        this,
        QStringLiteral("Adjust Allowances & Deductions — %1 (%2)").arg(slip.staff_name, slip.pay_period), 460,
        420, 340, 320);
    QWidget *dialog = form.dialog;
    QDoubleSpinBox *basic = makeAmountSpin(QStringLiteral("basicSalarySpin"), slip.basic_salary, dialog);
    QDoubleSpinBox *house =
        makeAmountSpin(QStringLiteral("houseAllowanceSpin"), slip.house_allowance, dialog);
    QDoubleSpinBox *transport =
        makeAmountSpin(QStringLiteral("transportAllowanceSpin"), slip.transport_allowance, dialog);
    QDoubleSpinBox *other =
        makeAmountSpin(QStringLiteral("otherAllowanceSpin"), slip.other_allowance, dialog);
    QDoubleSpinBox *deduction =
        makeAmountSpin(QStringLiteral("otherDeductionSpin"), slip.other_deduction, dialog);
    form.form->addRow(QStringLiteral("Basic Salary:"), basic);
    form.form->addRow(QStringLiteral("House Allowance:"), house);
    form.form->addRow(QStringLiteral("Transport Allowance:"), transport);
    form.form->addRow(QStringLiteral("Other Allowances:"), other);
    form.form->addRow(QStringLiteral("SACCO / Advance / Other Deduction:"), deduction);
    addOkCancel(form);

    // The page may be destroyed while the form is open. The QPointer then turns null, and the test
    // after the form keeps the refresh from being called on a deleted page.
    const QPointer<PayrollTab> self(this);
    // Saved while the form is open: a refusal keeps it, and the figures typed, on screen.
    const bool saved = runFormDialog(form, [&] {
        // Built from the payslip and not read from the registry, so the salary typed in the form
        // enters the calculation. This local record is not saved: a changed basic salary is
        // written to this month's slip alone and leaves the staff record as it is.
        StaffRecord member;
        member.id = slip.staff_id;
        member.staff_no = slip.staff_no;
        member.full_name = slip.staff_name;
        member.tsc_number = slip.tsc_number;
        member.role_department = slip.role_department;
        member.tpad_score = 0;
        member.basic_salary = spinAmount(basic);
        // The box as it is now, not as it was when the month was generated.
        P adjusted = DatabaseManager::computePayslip(member, slip.pay_period, m_statutory->isChecked(),
                                                     spinAmount(house), spinAmount(transport),
                                                     spinAmount(other), spinAmount(deduction));
        // The slip has just been computed afresh, so its payment details are carried over by hand:
        // one marked PAID stays paid, under the same reference, after its allowances change.
        adjusted.payment_status = slip.payment_status;
        adjusted.payment_ref = slip.payment_ref;
        QString error;
        // True lets the form close, and only then does the page refresh. A refusal is reported
        // over the form, which stays open for another attempt.
        if (DatabaseManager::instance()->savePayslip(adjusted, &error)) return true;
        Prompts::instance()->critical(dialog, QStringLiteral("Save Failed"), error);
        return false;
    });
    if (saved && self) refreshAfterPosting();
}

void PayrollTab::onMarkPayslipPaid() {
    const P *chosen = chosenPayslip();
    if (!chosen) {
        Prompts::instance()->information(this, QStringLiteral("Select Payslip"),
                                         QStringLiteral("Select a payroll row to mark as paid."));
        return;
    }
    const P slip = *chosen;
    QInputDialog ask(this);
    ask.setWindowTitle(QStringLiteral("Mark Salary Paid — %1").arg(slip.staff_name));
    ask.setLabelText(QStringLiteral("Enter Bank / Mobile Money Disbursement Reference:"));
    ask.setInputMode(QInputDialog::TextInput);
    ask.setTextEchoMode(QLineEdit::Normal);
    // A slip without a reference gets a suggestion made of its period and staff number, such as
    // EFT-2025-03-T014. One that has a reference shows it again, so marking the slip a second time
    // can correct it.
    ask.setTextValue(slip.payment_ref.isEmpty()
                         ? QStringLiteral("EFT-%1-%2").arg(slip.pay_period, slip.staff_no)
                         : slip.payment_ref);
    askBeforeDiscarding(&ask);
    const QPointer<PayrollTab> self(this);
    // The page is tested as well as the answer, because it may have been destroyed while the
    // dialog was open; nothing after this line could then use it.
    if (Prompts::instance()->exec(&ask) != QDialog::Accepted || !self) return;
    QString error;
    // Only the slip's id and the reference are sent, so the figures of the copied row are not
    // written back over the stored ones.
    if (!DatabaseManager::instance()->markPayslipPaid(slip.id, ask.textValue(), &error)) {
        Prompts::instance()->critical(this, QStringLiteral("Update Failed"), error);
        return;
    }
    refreshAfterPosting();
}

void PayrollTab::onPrintSelectedPayslip() {
    const P *chosen = chosenPayslip();
    if (!chosen) {
        Prompts::instance()->information(
            this, QStringLiteral("Select Payslip"),
            QStringLiteral("Select a staff payroll row first to preview and print their payslip."));
        return;
    }
    // The preview gets its own copy of the payslip, so it does not depend on the table keeping the
    // row.
    const P slip = *chosen;
    previewPayslip(this, slip);
}

// Both exports ask this first. The failed read is tested before the empty list because it leaves
// the list empty too: in the other order, the person would be told to generate a payroll that may
// already exist.
bool PayrollTab::hasPayslipsToExport() {
    if (!m_unread.isEmpty()) {
        warnUnreadRecords(this, QStringLiteral("payslips of %1").arg(currentPayPeriod()), m_unread);
        return false;
    }
    if (!payslips().isEmpty()) return true;
    Prompts::instance()->information(
        this, QStringLiteral("No Payroll Records"),
        QStringLiteral("Generate monthly payroll for %1 first.").arg(currentPayPeriod()));
    return false;
}

void PayrollTab::onExportPayrollRegisterPdf() {
    const QString period = currentPayPeriod();
    if (!hasPayslipsToExport()) return;
    const QString path = Prompts::instance()->saveFileName(
        this, QStringLiteral("Export Monthly Payroll Register PDF"),
        QStringLiteral("Payroll_Register_%1.pdf").arg(period), QStringLiteral("PDF Files (*.pdf)"));
    // An empty path means the file dialog was cancelled, so the export ends without a message.
    if (path.isEmpty()) return;
    QString error;
    // The rows written are those of the model, in its order, so the register matches what the
    // table was filled with and nothing is read again.
    if (!writePayrollRegisterPdf(payslips(), period, path, &error)) {
        Prompts::instance()->critical(this, QStringLiteral("Export Failed"), error);
        return;
    }
    Prompts::instance()->information(this, QStringLiteral("Exported"),
                                     QStringLiteral("Payroll register exported successfully:\n%1").arg(path));
}

void PayrollTab::onExportPayrollCsv() {
    const QString period = currentPayPeriod();
    if (!hasPayslipsToExport()) return;
    const QString path = Prompts::instance()->saveFileName(this, QStringLiteral("Export Monthly Payroll CSV"),
                                                           QStringLiteral("Payroll_%1.csv").arg(period),
                                                           QStringLiteral("CSV Files (*.csv)"));
    // As with the PDF, a cancelled file dialog ends the export silently.
    if (path.isEmpty()) return;
    // Written beside the target and renamed over it only once every byte landed: a full disk or a
    // link at the name leaves what was there.
    if (!writeFileAtomically(path, payrollCsv(payslips()))) {
        Prompts::instance()->critical(this, QStringLiteral("Export Failed"),
                                      QStringLiteral("Could not open CSV file for writing."));
        return;
    }
    // Shown only after the write has succeeded, so the path named here holds the complete file.
    Prompts::instance()->information(this, QStringLiteral("Exported"),
                                     QStringLiteral("Monthly payroll exported to CSV:\n%1").arg(path));
}

} // namespace quellora
