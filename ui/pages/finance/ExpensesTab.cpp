// The second tab of the finance page: payment vouchers and the cashbook over them.

#include "ui/pages/finance/ExpensesTab.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "core/finance/Cashbook.h"
#include "core/finance/FinanceRecords.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Clock.h"
#include "core/util/Files.h"
#include "documents/expenses/CashbookReport.h"
#include "ui/previews/PaymentVoucherPreview.h"
#include "ui/widgets/ChosenRow.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordCellDelegate.h"
#include "ui/widgets/RecordTableModel.h"
#include "ui/widgets/RecordTables.h"
#include "ui/widgets/RegisterFilters.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/SuggestedCode.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace quellora {

namespace {

using E = ExpenseRecord;

// The one spelling of this status: onCancelSelectedExpense stores it and tests for it, and the
// status column picks its look by it. The comparison is exact, so a different letter case would
// count as not cancelled.
const QString kCancelled = QStringLiteral("Cancelled");

// Positions in the list voucherColumns returns, counted from 0, so Payee is 3. A column added or
// moved there must be added or moved here as well, or the table would stretch the wrong one.
enum VoucherColumn { VoucherNo, Date, Category, Payee, ChannelAndRef, Amount, ApprovedBy, Status, Notes };

// A reference is shown in brackets after its channel; without one the channel stands alone.
QString channelAndReference(const E &e) {
    // Channel Bank EFT / Cheque with reference 1042 reads "Bank EFT / Cheque (1042)".
    return e.ref_code.isEmpty() ? e.payment_mode : QStringLiteral("%1 (%2)").arg(e.payment_mode, e.ref_code);
}

// The currency symbol in the heading is taken once, when the columns are built, while the amounts
// are formatted each time a cell's text is asked for.
QList<RecordColumn<E>> voucherColumns() {
    const LocalizationManager *money = LocalizationManager::instance();
    // Turns a pointer to a text field into a function that reads that field from a voucher. The
    // inner lambda copies the pointer, because it outlives this call inside the column list.
    const auto text = [](QString E::*field) { return [field](const E &e) { return e.*field; }; };
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    return {
        {QStringLiteral("Voucher No"), text(&E::voucher_no), ColumnFit::Code},
        {QStringLiteral("Date"), text(&E::expense_date), ColumnFit::Content},
        {QStringLiteral("Votehead / Category"), text(&E::category), ColumnFit::Name},
        // Who was paid shows whole up to 40 characters; a longer name gives way before the amount
        // and the status leave the screen.
        {QStringLiteral("Payee / Supplier"), text(&E::payee), ColumnFit::Name},
        // The channel joined to its reference is a name: whole up to 40 characters, a longer one
        // whole in its tooltip.
        {QStringLiteral("Channel & Ref"), channelAndReference, ColumnFit::Name},
        {QStringLiteral("Amount (%1)").arg(money->currencySymbol()),
         [money](const E &e) { return money->formatCurrency(e.amount); }, ColumnFit::Content, nullptr, right},
        {QStringLiteral("Approved By"), text(&E::approved_by), ColumnFit::Name},
        {QStringLiteral("Status"), text(&E::status), ColumnFit::Content,
         [](const E &e) { return e.status == kCancelled ? "voucher-cancelled" : "voucher-approved"; }},
        {QStringLiteral("Notes"), text(&E::notes), ColumnFit::Text},
    };
}

// Whether the voucher holds the search, already trimmed and in small letters, in one of the
// four texts the desk searches; the votehead, date, amount, approver and status are not.
bool voucherHolds(const E &e, const QString &needle) {
    // Walks the addresses of the fields, so no text is copied before it is put in small letters.
    // The needle is not lowered here: a capital letter left in it would match nothing.
    for (const QString *field : {&e.voucher_no, &e.payee, &e.ref_code, &e.notes})
        if (field->toLower().contains(needle)) return true;
    return false;
}

} // namespace

const QStringList &expenseCategories() {
    // Built on the first call and shared from then on, which is why a reference can be returned.
    // The filter and the voucher form both fill from this list, so each votehead offered when
    // recording can also be filtered by.
    static const QStringList categories = {
        QStringLiteral("Food & Dining"),    QStringLiteral("Teacher & Staff Salary"),
        QStringLiteral("Utilities"),        QStringLiteral("Lab & Science"),
        QStringLiteral("Repairs"),          QStringLiteral("Fuel & Transport"),
        QStringLiteral("Stationery"),       QStringLiteral("ICT"),
        QStringLiteral("BOM & Governance"), QStringLiteral("Co-Curricular & Sports")};
    return categories;
}

const QStringList &paymentChannels() {
    // The order matters: the voucher form adds these to a plain box without clearing the choice,
    // so the first entry is the one selected when the form opens.
    static const QStringList channels = {QStringLiteral("M-Pesa B2C / Paybill"),
                                         QStringLiteral("Bank EFT / Cheque"),
                                         QStringLiteral("Petty Cash Voucher")};
    return channels;
}

// Lays the tab out from top to bottom: position line, buttons, filters, table. The filter signals
// are connected last, because filling the category box already changes its current text and would
// ask for a refresh before the model and table exist.
ExpensesTab::ExpensesTab(QWidget *parent) : PageTab(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    m_position = new QLabel(this);
    m_position->setObjectName(QStringLiteral("cashbookPosition"));
    // The line can carry an error text or a currency symbol, and plain text shows characters such
    // as < as they are instead of reading them as markup.
    m_position->setTextFormat(Qt::PlainText);
    m_position->setWordWrap(true);
    setStyleRole(m_position, "cashbookPosition");
    layout->addWidget(m_position);

    // Adds its row to the layout set above, so it cannot run before that, and its place here puts
    // the buttons between the position line and the filters.
    buildActions();

    auto *filters = new QHBoxLayout;
    m_search =
        makeFormLine(QStringLiteral("expenseSearch"),
                     QStringLiteral("Search by voucher no, payee/supplier, reference, or notes..."), this);
    m_categoryFilter = new QComboBox(this);
    m_categoryFilter->setObjectName(QStringLiteral("expenseCategoryFilter"));
    // Not part of expenseCategories, so it cannot be picked for a voucher. With no votehead
    // chosen, refreshExpenses hands this very text to fetchExpenses, so its wording is more than a
    // label.
    m_categoryFilter->addItem(QStringLiteral("All Categories"));
    m_categoryFilter->addItems(expenseCategories());
    markRegisterFilter(m_search);
    markRegisterFilter(m_categoryFilter);
    filters->addWidget(m_search, 1);
    filters->addWidget(m_categoryFilter);
    layout->addLayout(filters);

    m_model = new RecordTableModel<E>(voucherColumns(), this);
    m_table = makeRecordTable(m_model, QStringLiteral("expenseTable"), this);
    // Redrawn at every keystroke of the search: each text is shaped once.
    m_table->setItemDelegate(new RecordCellDelegate(m_table));
    fitColumnsToView(m_table, Payee);
    // The slot does not use the index that was clicked: it prints the chosen row, which the first
    // press of the double click has already selected.
    connect(m_table, &QTableView::doubleClicked, this, &ExpensesTab::onPrintSelectedVoucher);
    layout->addWidget(m_table, 1);

    // Every keystroke and every votehead reads the vouchers again; off screen the read waits
    // until the tab is shown.
    connect(m_search, &QLineEdit::textChanged, this, &PageTab::refreshWhereShown);
    connect(m_categoryFilter, &QComboBox::currentTextChanged, this, &PageTab::refreshWhereShown);
}

// The buttons stay enabled whoever is signed in and whatever is selected, so each handler has to
// check the right, and where needed the chosen row, for itself.
void ExpensesTab::buildActions() {
    QPushButton *record = makeStyledButton(QStringLiteral("+ Record Expense Voucher"), "SuccessButton", this);
    connect(record, &QPushButton::clicked, this, &ExpensesTab::onRecordExpense);
    QPushButton *print = makeStyledButton(QStringLiteral("Print Payment Voucher PDF"), "GoldButton", this);
    connect(print, &QPushButton::clicked, this, &ExpensesTab::onPrintSelectedVoucher);
    // A doubled && shows as one ampersand; a single one would be taken as the mark of a keyboard
    // shortcut.
    QPushButton *pdf = makeStyledButton(QStringLiteral("Cashbook && Income/Expense PDF"), nullptr, this);
    // Named as the tab's main button, it keeps the plain button look.
    pdf->setObjectName(QStringLiteral("PrimaryButton"));
    connect(pdf, &QPushButton::clicked, this, &ExpensesTab::onExportCashbookPdf);
    QPushButton *csv = makeStyledButton(QStringLiteral("Export Cashbook CSV"), "SecondaryButton", this);
    connect(csv, &QPushButton::clicked, this, &ExpensesTab::onExportCashbookCsv);
    QPushButton *cancel = makeStyledButton(QStringLiteral("Cancel Selected Voucher"), "DangerButton", this);
    connect(cancel, &QPushButton::clicked, this, &ExpensesTab::onCancelSelectedExpense);
    layout()->addWidget(makeFlowContainer({record, print, pdf, csv, cancel}, this, 8, 8));
}

// Gives the vouchers left by the filter and the search, not the whole register. The list belongs
// to the model and is replaced at the next refresh, so a caller that needs it longer should copy
// it.
const QList<ExpenseRecord> &ExpensesTab::vouchers() const {
    return m_model->records();
}

// Narrows in two steps: the votehead goes to the database with the read, the search is applied
// here in memory. Success and failure both end in showCashbookPosition, so the line above the
// table is renewed along with the rows.
void ExpensesTab::refreshExpenses() {
    Fetched<QList<E>> read = DatabaseManager::instance()->fetchExpenses(m_categoryFilter->currentText());
    if (!read.ok()) {
        // Vouchers that could not be read are no register without spending: the line says so.
        m_model->setRecords({});
        showCashbookPosition(read.why());
        return;
    }
    // The list is moved out, not copied, which is why read is not const; it must not be used after
    // this.
    QList<E> shown = std::move(read).value();
    // voucherHolds expects the needle in this form. A search of blanks alone becomes empty here
    // and lists every voucher read.
    const QString needle = m_search->text().trimmed().toLower();
    if (!needle.isEmpty()) shown.removeIf([&needle](const E &e) { return !voucherHolds(e, needle); });
    // The voucher the bursar chose stays chosen while listed; no other is chosen for them.
    keepChosenRecord(m_table, m_model, [&] { m_model->setRecords(std::move(shown)); });
    showCashbookPosition();
}

// Writes one of three texts, in this order of weight: totals unread, vouchers unread, then the
// figures. When both reads fail, the reason given is the one for the totals.
void ExpensesTab::showCashbookPosition(const QString &vouchersUnread) {
    DatabaseManager *dbm = DatabaseManager::instance();
    const LocalizationManager *money = LocalizationManager::instance();
    // Both sums are made in SQL over every receipt and voucher on record, whatever the search.
    const Fetched<Money> receipts = dbm->totalFeePayments();
    // The second sum is not asked for when the first failed; the first failure is carried over
    // instead. Testing expenses alone therefore covers both, and receipts.value() below is reached
    // only after a good read.
    const Fetched<Money> expenses = receipts.ok() ? dbm->totalExpenses() : failedAs<Money>(receipts);
    if (!expenses.ok()) {
        m_position->setText(
            QStringLiteral("Cashbook Position — the totals could not be read: %1").arg(expenses.why()));
        return;
    }
    // The totals are known at this point but held back, so that figures do not stand over a table
    // emptied by a failed read.
    if (!vouchersUnread.isEmpty()) {
        m_position->setText(
            QStringLiteral("Cashbook Position — the vouchers could not be read: %1").arg(vouchersUnread));
        return;
    }
    // The net is receipts less expenses: 120,000 received and 45,000 spent shows 75,000, and
    // spending above the receipts gives a negative figure.
    m_position->setText(QStringLiteral("Cashbook Position — Total Fee Receipts: %1   |   Total Approved "
                                       "Expenses: %2   |   Net Balance: %3")
                            .arg(money->formatCurrency(receipts.value()),
                                 money->formatCurrency(expenses.value()),
                                 money->formatCurrency(receipts.value() - expenses.value())));
}

// Asks for the role of the current user at every call, so a change of user counts from the next
// action on. It shows the refusal itself; callers only need to return.
bool ExpensesTab::mayHandleExpenses() {
    QString refusal;
    if (AccessPolicy::mayHandleFees(DatabaseManager::instance()->currentUser().role, &refusal)) return true;
    Prompts::instance()->warning(this, AccessPolicy::refusalTitle(), refusal);
    return false;
}

// Null when no row is chosen. The pointer leads into the model's own list, so it holds only until
// the records are next replaced; callers copy the voucher before they open a window.
const ExpenseRecord *ExpensesTab::chosenVoucher() const {
    return m_model->recordAt(chosenRow(m_table));
}

// Stores the voucher from inside the open dialog, then refreshes the tab and previews what was
// stored. The right is checked first, before a voucher number is asked for or a form built.
void ExpensesTab::onRecordExpense() {
    if (!mayHandleExpenses()) return;
    DatabaseManager *dbm = DatabaseManager::instance();
    const FormDialog form =
        makeFormDialog(this, QStringLiteral("Record School Expense Voucher"), 500, 420, 380, 320);
    QWidget *dialog = form.dialog;

    QLineEdit *number = makeFormLine(QStringLiteral("voucherNumberEdit"), QString(), dialog);
    // Kept for as long as the dialog runs, because the number to store is asked of it at each
    // attempt to save, not read from the box directly.
    const SuggestedCode suggested(number, dbm->nextVoucherNumber(), QStringLiteral("voucher number"));
    QDateEdit *date = makeDateBox(Clock::currentDate(), "expenseDateEdit", dialog);
    auto *category = new QComboBox(dialog);
    category->setObjectName(QStringLiteral("categoryBox"));
    category->addItems(expenseCategories());
    startUnchosen(category, QStringLiteral("Votehead / Category"));
    QLineEdit *payee = makeFormLine(QStringLiteral("payeeEdit"),
                                    QStringLiteral("e.g. Unga Millers, Kenya Power, Jenga Ltd"), dialog);
    auto *channel = new QComboBox(dialog);
    channel->setObjectName(QStringLiteral("channelBox"));
    // Unlike the votehead, the channel is left on its first entry, so a voucher saved without
    // touching this box carries that channel.
    channel->addItems(paymentChannels());
    QLineEdit *reference = makeFormLine(QStringLiteral("referenceEdit"),
                                        QStringLiteral("M-Pesa code, Cheque No, or Cash receipt"), dialog);
    auto *amount = new CheckedDoubleSpinBox(dialog);
    amount->setObjectName(QStringLiteral("amountSpin"));
    amount->setDecimals(2);
    // A voucher is at least 1.00 and at most 50,000,000.00. As the box cannot hold 0, a zero
    // amount does not reach the record.
    amount->setRange(1, 50000000);
    amount->setSingleStep(1);
    amount->setValue(5000);
    startEmpty(amount);
    QLineEdit *notes = makeFormLine(QStringLiteral("notesEdit"),
                                    QStringLiteral("Description / LPO / Delivery Note reference"), dialog);

    QFormLayout *rows = form.form;
    rows->addRow(QStringLiteral("Voucher Number:"), number);
    rows->addRow(QStringLiteral("Expense Date:"), date);
    rows->addRow(QStringLiteral("Votehead / Category:"), category);
    rows->addRow(QStringLiteral("Payee / Supplier *:"), payee);
    rows->addRow(QStringLiteral("Payment Channel:"), channel);
    rows->addRow(QStringLiteral("Transaction Reference:"), reference);
    rows->addRow(QStringLiteral("Amount (%1) *:").arg(LocalizationManager::instance()->currencyCode()),
                 amount);
    rows->addRow(QStringLiteral("Particulars / Notes:"), notes);
    addSaveCancel(form);

    const QString signedIn = dbm->currentUser().fullName;
    // The dialog runs its own event loop, in which this tab may be deleted. The guarded pointer
    // turns null then, and it is tested before any member is touched again.
    const QPointer<ExpensesTab> self(this);
    // Lives outside the lambda because the preview after the dialog needs the voucher as it was
    // stored.
    E voucher;
    // Written while the dialog is open: a refusal (a blank payee, a number already on record)
    // keeps the dialog and everything typed in it.
    const bool saved = runFormDialog(form, [&] {
        // Cleared at each attempt, so nothing from a refused one is carried into the next.
        voucher = E();
        voucher.voucher_no = suggested.toSave();
        // Stored as text in the form yyyy-MM-dd, whose alphabetical order is also the order of the
        // days.
        voucher.expense_date = date->date().toString(Qt::ISODate);
        voucher.category = category->currentText();
        voucher.payee = payee->text().trimmed();
        voucher.payment_mode = channel->currentText();
        voucher.ref_code = reference->text().trimmed();
        voucher.amount = Money::fromDouble(amount->value());
        // The approver is the signed-in user's full name, read before the dialog opened; a blank
        // name is recorded as Principal.
        voucher.approved_by = signedIn.trimmed().isEmpty() ? QStringLiteral("Principal") : signedIn;
        // A new voucher is approved from the start; the only other status this tab sets is the
        // cancelled one.
        voucher.status = QStringLiteral("Approved");
        voucher.notes = notes->text().trimmed();
        // The voucher previewed carries the number it was stored under.
        QString error;
        if (dbm->recordExpense(voucher, &error, &voucher.voucher_no)) return true;
        Prompts::instance()->warning(dialog, QStringLiteral("Save Voucher"), error);
        return false;
    });
    // Reached with saved false when the form was given up, and then nothing was stored. A tab
    // deleted meanwhile has nothing left to refresh, although the voucher is on record.
    if (!saved || !self) return;
    // The new voucher is listed before its preview opens.
    refreshAfterPosting();
    // Uses the local record and not the table, so the preview opens even when the current search
    // or votehead hides the new voucher.
    previewPaymentVoucher(this, voucher);
}

void ExpensesTab::onPrintSelectedVoucher() {
    if (!mayHandleExpenses()) return;
    const E *chosen = chosenVoucher();
    if (!chosen) {
        Prompts::instance()->information(this, QStringLiteral("Payment Voucher"),
                                         QStringLiteral("Select an expense voucher row first."));
        return;
    }
    // Copied because the preview opens a window, and a refresh while it is open would replace the
    // list the pointer leads into.
    const E voucher = *chosen;
    previewPaymentVoucher(this, voucher);
}

// Marks the voucher and does not delete it. The checks run in order: the right, a chosen row, not
// cancelled already, then the bursar's answer; the first that fails ends the call with nothing
// changed.
void ExpensesTab::onCancelSelectedExpense() {
    if (!mayHandleExpenses()) return;
    const E *chosen = chosenVoucher();
    if (!chosen) {
        Prompts::instance()->information(this, QStringLiteral("Cancel Voucher"),
                                         QStringLiteral("Select an expense voucher row to cancel."));
        return;
    }
    // Copied before the question is shown, for the number and amount asked about must be those of
    // the voucher then cancelled by its id.
    const E voucher = *chosen;
    // Leaves without a message, as there is nothing left to do.
    if (voucher.status == kCancelled) return;
    if (!Prompts::instance()->question(
            this, QStringLiteral("Confirm Voucher Cancellation"),
            QStringLiteral("Mark voucher %1 (%2) as Cancelled? It will be excluded from expense totals.")
                .arg(voucher.voucher_no, LocalizationManager::instance()->formatCurrency(voucher.amount))))
        return;
    QString error;
    if (!DatabaseManager::instance()->updateExpenseStatus(voucher.id, kCancelled, &error)) {
        Prompts::instance()->warning(this, QStringLiteral("Cancel Failed"), error);
        return;
    }
    // The row in the table is not altered by hand: the new status and the lower expense total come
    // from reading the records again.
    refreshAfterPosting();
}

// Settles the period first, since both the suggested file name and the title need it, then asks
// for the path, and only then reads the records. Giving up at the file dialog therefore costs no
// reading and writes nothing.
void ExpensesTab::onExportCashbookPdf() {
    if (!mayHandleExpenses()) return;
    DatabaseManager *dbm = DatabaseManager::instance();
    // The cashbook is titled with the period: never one the settings did not give.
    const Fetched<SchoolPeriod> period = dbm->settings().readPeriod();
    if (!period.ok()) {
        Prompts::instance()->warning(this, QStringLiteral("Cashbook PDF"), period.why());
        return;
    }
    // Both refer into period, which lives to the end of the function, and serve twice: cleaned by
    // fileNamePart for the file name, and as they stand for the title.
    const QString &term = period.value().term;
    const QString &year = period.value().year;
    // The settings are the school's own text: only what a file name may safely hold is kept, and
    // a blank becomes an underscore.
    const QString path = Prompts::instance()->saveFileName(
        this, QStringLiteral("Save Cashbook & Income/Expense PDF"),
        QStringLiteral("School_Cashbook_%1_%2.pdf").arg(fileNamePart(term), fileNamePart(year)),
        QStringLiteral("PDF Files (*.pdf)"));
    // An empty path means the file dialog was cancelled, so there is no warning.
    if (path.isEmpty()) return;
    // A cashbook is never written from a ledger or vouchers that could not be read.
    const Fetched<QList<FeeTransactionRecord>> ledger = dbm->fetchFeeTransactions(QString(), QString());
    if (unreadWarned(this, ledger, QStringLiteral("fee ledger"))) return;
    // The votehead filter and the search of the tab are not passed on, so the export does not
    // follow what is on screen.
    const Fetched<QList<ExpenseRecord>> vouchers = dbm->fetchExpenses(QString());
    if (unreadWarned(this, vouchers, QStringLiteral("payment vouchers"))) return;
    QString error;
    if (!writeCashbookPdf(ledger.value(), vouchers.value(), QStringLiteral("%1 %2").arg(term, year), path,
                          &error)) {
        Prompts::instance()->warning(this, QStringLiteral("Cashbook PDF"), error);
        return;
    }
    // Reached only after a successful write. fromLocalFile builds a proper address from a path
    // with blanks or characters such as #, which a URL would otherwise read as its own marks.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Unlike the PDF, this export carries no period: the suggested name is fixed and the settings are
// not read.
void ExpensesTab::onExportCashbookCsv() {
    if (!mayHandleExpenses()) return;
    const QString path = Prompts::instance()->saveFileName(this, QStringLiteral("Export Cashbook CSV"),
                                                           QStringLiteral("school_cashbook.csv"),
                                                           QStringLiteral("CSV Files (*.csv)"));
    if (path.isEmpty()) return;
    DatabaseManager *dbm = DatabaseManager::instance();
    // Asks for payments alone, where the PDF is given the ledger without naming a type. A credit
    // note is stored under another type and so is not requested as money received.
    const Fetched<QList<FeeTransactionRecord>> payments =
        dbm->fetchFeeTransactions(QString(), QStringLiteral("PAYMENT"));
    if (unreadWarned(this, payments, QStringLiteral("fee ledger"))) return;
    const Fetched<QList<ExpenseRecord>> vouchers = dbm->fetchExpenses(QString());
    if (unreadWarned(this, vouchers, QStringLiteral("payment vouchers"))) return;
    const QByteArray csv = cashbookCsv(payments.value(), vouchers.value());
    QString reason;
    // The file is written in one call from bytes already complete, so a failed read above ends the
    // export before the chosen path is touched.
    if (!writeFileAtomically(path, csv, &reason)) {
        Prompts::instance()->warning(this, QStringLiteral("Export Failed"), reason);
        return;
    }
    Prompts::instance()->information(this, QStringLiteral("Cashbook Exported"),
                                     QStringLiteral("Cashbook saved cleanly to:\n%1").arg(path));
}

} // namespace quellora
