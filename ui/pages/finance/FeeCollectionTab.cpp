// The first tab of the finance page: the fee ledger and structures, and one payment's path.

#include "ui/pages/finance/FeeCollectionTab.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"
#include "core/database/DeskSessionMark.h"
#include "core/database/SettingsStore.h"
#include "core/devices/DeviceRecords.h"
#include "core/finance/FeeLedgerStore.h"
#include "core/finance/PaymentChannel.h"
#include "core/learners/FeeLock.h"
#include "core/learners/LearnerRecords.h"
#include "core/security/AccessPolicy.h"
#include "devices/discovery/HardwareDiscoveryManager.h"
#include "services/messaging/CommunicationGatewayManager.h"
#include "ui/pages/finance/BursarySplitDialog.h"
#include "ui/pages/finance/CreditNoteForm.h"
#include "ui/pages/finance/FeeBillingForms.h"
#include "ui/pages/finance/FeeLockPolicyForm.h"
#include "ui/pages/finance/FeeNoticesDialog.h"
#include "ui/pages/finance/FeePaymentForm.h"
#include "ui/pages/finance/FeeStructureLineForms.h"
#include "ui/pages/finance/MpesaReconcileDialog.h"
#include "ui/previews/FeeReceiptPreview.h"
#include "ui/widgets/ChosenRow.h"
#include "ui/widgets/CounterReceipt.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/ReadOffTheWindow.h"
#include "ui/widgets/RecordCellDelegate.h"
#include "ui/widgets/RecordTables.h"
#include "ui/widgets/RegisterFilters.h"
#include "ui/widgets/RegisterPager.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/TypedSearch.h"
#include "ui/widgets/UnreadRecords.h"
#include "ui/widgets/WaitGuard.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace quellora {

namespace {

// A page holds this many ledger rows; the school's years of receipts are read a page at a time.
constexpr int kLedgerRowsPerPage = 100;

enum LedgerColumn { Receipt, Date, Learner, Grade, Type, ChannelAndRef, Votehead, Amount };

// Runs a dialog of the desk; true when it was accepted and the desk is still there (it may go with
// its window while the dialog is open). accepted reads the dialog before it is deleted.
template <class Dialog>
bool runDeskDialog(QWidget *desk, Dialog *dialog, const std::function<void(const Dialog &)> &accepted = {}) {
    const QPointer<QWidget> deskAlive(desk);
    const QPointer<Dialog> dialogAlive(dialog);
    const bool taken = Prompts::instance()->exec(dialog) == QDialog::Accepted && deskAlive && dialogAlive;
    if (taken && accepted) accepted(*dialog);
    delete dialogAlive.data();
    return taken;
}

} // namespace

FeeCollectionTab::FeeCollectionTab(QWidget *parent) : PageTab(parent) {
    auto *layout = new QVBoxLayout(this);
    // The desk's ledger is the register a bursar reads most: the desk's edges keep only what the
    // pane's rounded corners ask, so that at 1366×768 a long name and reference leave the amount
    // in view and eight rows show under a header on two lines.
    layout->setContentsMargins(6, 10, 6, 10);
    layout->setSpacing(8);
    buildActions();

    m_banner = new QLabel(this);
    m_banner->setObjectName(QStringLiteral("printerBanner"));
    m_banner->setTextFormat(Qt::PlainText);
    m_banner->setWordWrap(true);
    setStyleRole(m_banner, "printerBanner");
    layout->addWidget(m_banner);

    auto *filters = new QHBoxLayout;
    m_search = makeFormLine(
        QStringLiteral("ledgerSearch"),
        QStringLiteral("Search by receipt no, student name, admission no, or payment reference..."), this);
    m_search->setMinimumWidth(180);
    m_typeFilter = new QComboBox(this);
    m_typeFilter->setObjectName(QStringLiteral("ledgerTypeFilter"));
    m_typeFilter->addItems({QStringLiteral("All Types"), QStringLiteral("PAYMENT"), QStringLiteral("INVOICE"),
                            QStringLiteral("CREDIT_NOTE")});
    markRegisterFilter(m_search);
    searchScannedCards(m_search);
    markRegisterFilter(m_typeFilter);
    filters->addWidget(m_search, 1);
    filters->addWidget(m_typeFilter);
    // The pager of the ledger stands beside the filters that choose its pages: under the ledger it
    // took the height of a row the ledger needs on a laptop's screen.
    m_pager = new RegisterPager({kLedgerRowsPerPage}, kLedgerRowsPerPage, this);
    m_pager->setObjectName(QStringLiteral("ledgerPager"));
    connect(m_pager, &RegisterPager::pageChanged, this, &FeeCollectionTab::refresh);
    filters->addWidget(m_pager);
    layout->addLayout(filters);
    m_unread = new UnreadNotice(QStringLiteral("feesUnread"), this);
    layout->addWidget(m_unread);
    m_searching = new QLabel(this);
    m_searching->setObjectName(QStringLiteral("ledgerSearching"));
    m_searching->setTextFormat(Qt::PlainText);
    m_searching->hide();
    layout->addWidget(m_searching);

    buildTables();
    layout->addWidget(m_splitter, 1);

    // A search and every type read the ledger again, from its first page. Off screen (a card
    // scanned on another page) the read waits until the tab is shown. Typed words are read once
    // typing pauses: a ledger of years read for every letter of a name kept the bursar waiting on
    // reads whose words were already replaced.
    const auto searchAgain = [this] {
        m_pager->rewind();
        refreshWhereShown();
    };
    m_searchPause = searchWhenTypingPauses(m_search, this, searchAgain);
    connect(m_typeFilter, &QComboBox::currentTextChanged, this, searchAgain);
}

void FeeCollectionTab::buildActions() {
    m_recordPaymentButton = makeStyledButton(QStringLiteral("+ Record Payment"), "SuccessButton", this);
    connect(m_recordPaymentButton, &QPushButton::clicked, this, &FeeCollectionTab::recordFeePayment);
    m_printReceiptButton = makeStyledButton(QStringLiteral("Print A4 Receipt"), "GoldButton", this);
    connect(m_printReceiptButton, &QPushButton::clicked, this, &FeeCollectionTab::onPrintSelectedReceipt);
    m_counterReceiptButton =
        makeStyledButton(glyphText(0xF02F, QStringLiteral("Print Counter Receipt")), nullptr, this);
    // Named as the desk's main button, it keeps the plain button look.
    m_counterReceiptButton->setObjectName(QStringLiteral("PrimaryButton"));
    connect(m_counterReceiptButton, &QPushButton::clicked, this, &FeeCollectionTab::onPrintThermalPosReceipt);

    const auto desk = [this](const char *text, const char *styleClass, void (FeeCollectionTab::*slot)()) {
        QPushButton *button = makeStyledButton(QString::fromUtf8(text), styleClass, this);
        connect(button, &QPushButton::clicked, this, slot);
        return button;
    };
    QPushButton *mpesa =
        desk("⚡ M-Pesa Statement Reconciler", nullptr, &FeeCollectionTab::onReconcileMpesaStatement);
    setStyleRole(mpesa, "mpesaAction");
    const QList<QWidget *> row = {
        m_recordPaymentButton, desk("Batch Invoice", nullptr, &FeeCollectionTab::onBatchInvoiceGrade),
        desk("NG-CDF / Bursary Split", "SecondaryButton", &FeeCollectionTab::onBatchBursaryAllocation),
        desk("Credit Note / Waiver", "SecondaryButton", &FeeCollectionTab::onRecordCreditNote),
        desk("+ Fee Item", "SecondaryButton", &FeeCollectionTab::onAddFeeStructureItem),
        // A line typed wrong is put right here, so a closing does not copy it forward.
        desk("Correct Fee Line", "SecondaryButton", &FeeCollectionTab::onCorrectFeeStructureLine),
        desk("Remove Fee Line", "SecondaryButton", &FeeCollectionTab::onRemoveFeeStructureLine),
        m_printReceiptButton,
        desk("A4 Fee Notices (Multi-Up)", "SecondaryButton", &FeeCollectionTab::onPrintFeeNotices),
        desk("Fee Lock Policy", "SecondaryButton", &FeeCollectionTab::onConfigureFeeLockPolicy), mpesa,
        m_counterReceiptButton};
    layout()->addWidget(makeFlowContainer(row, this, 8, 8));
}

void FeeCollectionTab::buildTables() {
    const QString symbol = LocalizationManager::instance()->currencySymbol();
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("feesSplitter"));
    m_splitter->setChildrenCollapsible(false);

    // The learner joined to the admission number and the channel joined to its reference are
    // names: whole up to 40 characters, and a longer one gives way (its tooltip holds it whole)
    // before the amount leaves the screen. A transaction's votehead is the description typed
    // with it (a credit note's reason), free text that gives way first; the grade is a code.
    m_ledgerTable = makeRecordTableWidget({{QStringLiteral("Voucher / Receipt"), ColumnFit::Code},
                                           QStringLiteral("Date"),
                                           {QStringLiteral("Learner Name"), ColumnFit::Name},
                                           {QStringLiteral("Grade"), ColumnFit::Code},
                                           QStringLiteral("Type"),
                                           {QStringLiteral("Channel & Ref"), ColumnFit::Name},
                                           {QStringLiteral("Votehead"), ColumnFit::Text},
                                           QStringLiteral("Amount (%1)").arg(symbol)},
                                          Learner, m_splitter);
    m_ledgerTable->setObjectName(QStringLiteral("financeLedger"));
    // Redrawn at every keystroke of the search: each text is shaped once.
    m_ledgerTable->setItemDelegate(new RecordCellDelegate(m_ledgerTable));
    connect(m_ledgerTable, &QTableWidget::itemDoubleClicked, this, &FeeCollectionTab::onPrintSelectedReceipt);

    // A fee line's votehead names it, as the bursar entered it.
    m_structureTable = makeRecordTableWidget({{QStringLiteral("Grade Level"), ColumnFit::Code},
                                              QStringLiteral("Term"),
                                              {QStringLiteral("Votehead"), ColumnFit::Name, 130},
                                              QStringLiteral("Amount (%1)").arg(symbol)},
                                             -1, m_splitter);
    m_structureTable->setObjectName(QStringLiteral("feeStructureTable"));
    m_structureTable->horizontalHeader()->setMinimumSectionSize(75);

    m_splitter->addWidget(m_ledgerTable);
    m_splitter->addWidget(m_structureTable);
    m_splitter->setStretchFactor(0, 6);
    m_splitter->setStretchFactor(1, 4);
    m_splitter->setSizes({680, 380});
}

void FeeCollectionTab::refreshTab() {
    readLedger();
    readStructures();
    showPrinterBanner();
}

void FeeCollectionTab::readLedger() {
    // This read answers whatever was typed so far.
    m_searchPause->stop();
    const QString search = m_search->text();
    const QString type = m_typeFilter->currentText();
    const PageWindow window{m_pager->offset(), m_pager->pageSize()};
    const quint64 asked = ++m_ledgerReads;
    if (search.trimmed().isEmpty()) {
        m_ledgerPending = false;
        m_searching->hide();
        showLedger(DatabaseManager::instance()->fetchFeeTransactionPage(search, type, window));
        return;
    }
    // A search compares every row of the ledger, which grows with the years: at 300,000 rows it
    // held the window for seconds. It is read on a thread of its own; meanwhile the ledger shows
    // nothing it has not read for these words, and says it is searching. A newer read (another
    // word, page or type) makes this one's answer moot.
    m_searching->setText(QStringLiteral("Searching the fee ledger for \"%1\"…").arg(search.trimmed()));
    m_searching->show();
    m_ledgerPending = true;
    m_ledgerRows.clear();
    fillRecordTable(m_ledgerTable, {});
    const UserRecord actor = DatabaseManager::instance()->actingUser();
    using Page = Fetched<RecordPage<FeeTransactionRecord>>;
    readOffTheWindow<Page>(
        this,
        [actor, search, type, window] {
            return FeeLedgerStore(DatabaseManager::instance()->database(), actor)
                .fetchFeeTransactionPage(search, type, window);
        },
        [this, asked](Page page) {
            if (asked != m_ledgerReads) return;
            m_ledgerPending = false;
            m_searching->hide();
            showLedger(std::move(page));
        });
}

void FeeCollectionTab::showLedger(Fetched<RecordPage<FeeTransactionRecord>> page) {
    // The ledger got shorter than the page shown: the last page is read instead.
    if (page.ok() && m_pager->setTotal(page.value().total)) {
        readLedger();
        return;
    }
    // A ledger that could not be read is said so once, on the tab, never shown as a school with no
    // payments nor as a first page of one; a refresh reads it more than once and a box at each read
    // said the same again.
    m_unread->note(QStringLiteral("fee ledger"), page);
    m_pager->setVisible(page.ok());
    m_ledgerRows = page.ok() ? page.value().rows : QList<FeeTransactionRecord>();

    const LocalizationManager *money = LocalizationManager::instance();
    QList<QStringList> rows;
    rows.reserve(m_ledgerRows.size());
    for (const FeeTransactionRecord &tx : std::as_const(m_ledgerRows))
        rows.append({tx.receipt_no, tx.tx_date,
                     QStringLiteral("%1 (%2)").arg(tx.student_name, tx.admission_no), tx.grade_level,
                     tx.tx_type, channelWithReference(tx.payment_method, tx.reference_code), tx.votehead,
                     money->formatCurrency(tx.amount)});
    fillRecordTable(m_ledgerTable, rows);
    for (int row = 0; row < m_ledgerRows.size(); ++row)
        inkCell(m_ledgerTable, row, Type,
                m_ledgerRows.at(row).tx_type == QLatin1String("PAYMENT") ? "ledger-payment"
                                                                         : "ledger-charge");
}

void FeeCollectionTab::readStructures() {
    const Fetched<QList<FeeStructureRecord>> lines =
        DatabaseManager::instance()->fetchFeeStructures(QString());
    m_unread->note(QStringLiteral("fee structure"), lines);
    m_structureRows = lines.ok() ? lines.value() : QList<FeeStructureRecord>();
    const LocalizationManager *money = LocalizationManager::instance();
    QList<QStringList> rows;
    rows.reserve(m_structureRows.size());
    for (const FeeStructureRecord &line : std::as_const(m_structureRows))
        rows.append({line.grade_level, QStringLiteral("%1 %2").arg(line.term, line.academic_year),
                     line.votehead, money->formatCurrency(line.amount)});
    fillRecordTable(m_structureTable, rows);
}

void FeeCollectionTab::showPrinterBanner() {
    const Fetched<HardwareDeviceRecord> read = HardwareDiscoveryManager::instance()->defaultReceiptPrinter();
    const HardwareDeviceRecord printer = read.ok() ? read.value() : HardwareDeviceRecord();
    const bool ready = !printer.device_uid.isEmpty();
    m_banner->setText(
        ready ? glyphText(0xF02F, QStringLiteral("Receipt Printer Ready: %1").arg(printer.name))
        : read.ok()
            ? glyphText(0xF02F, QStringLiteral("Receipt Printer: Not configured — open "
                                               "Printers & Devices"))
            : glyphText(0xF02F, QStringLiteral("Receipt Printer: the device register could not be read")));
    setStyleFlag(m_banner, "ready", ready);
}

bool FeeCollectionTab::mayHandleFees() {
    const QString role = DatabaseManager::instance()->currentUser().role;
    if (AccessPolicy::mayHandleFees(role)) return true;
    Prompts::instance()->warning(this, AccessPolicy::refusalTitle(), AccessPolicy::feesRefusal(role));
    return false;
}

const FeeTransactionRecord *FeeCollectionTab::chosenLedgerRow() {
    if (m_ledgerRows.isEmpty()) return nullptr;
    // Only the row the bursar chose: a receipt printed for the newest row would name a learner
    // and a sum nobody chose.
    const int row = chosenRow(m_ledgerTable);
    if (row >= 0 && row < m_ledgerRows.size()) return &m_ledgerRows.at(row);
    Prompts::instance()->information(this, QStringLiteral("Select Receipt"),
                                     QStringLiteral("Select a row of the fee ledger to print its receipt."));
    return nullptr;
}

void FeeCollectionTab::recordFeePayment() {
    if (m_busy || !mayHandleFees()) return;
    DatabaseManager *dbm = DatabaseManager::instance();
    // A payment is never filed under a term the settings did not give, nor offered to a
    // register that could not be read.
    const Fetched<SchoolPeriod> period = dbm->settings().readPeriod();
    if (!period.ok()) {
        Prompts::instance()->warning(this, QStringLiteral("Records Not Read"), period.why());
        return;
    }
    // The period the form shows: the write refuses it when the school has moved on since.
    QString term = period.value().term;
    QString year = period.value().year;
    const Fetched<OfferedLearners> learners = readOfferedLearners();
    if (unreadWarned(this, learners, QStringLiteral("learner register"))) return;
    const FeePaymentForm form = makeFeePaymentForm(this, learners.value(), term);

    const QPointer<FeeCollectionTab> self(this);
    m_busy = true;
    FeeTransactionRecord payment;
    // Validated and written while the form is open: a refusal keeps the form and what was typed.
    const bool saved = runFormDialog(form.form, [&] {
        QWidget *dialog = form.form.dialog;
        // The register holds nobody (checkLearnersChosen speaks for a box of learners): nothing
        // to post.
        if (form.learner->currentLearnerId() < 1) {
            Prompts::instance()->warning(
                dialog, form.learner->noneChosenRefusal().first,
                QStringLiteral("Select the learner who is paying; enroll learners first if none is listed."));
            return false;
        }
        payment = paymentFromForm(form, term, year);
        const std::optional<int> agreedRow = referenceMayBePosted(dialog, payment.reference_code);
        if (!agreedRow) return false;
        QString error;
        std::optional<FeeTransactionRecord> newer;
        if (dbm->feeLedger().recordFeePayment(payment, *agreedRow, &error, &newer)) return true;
        // The school moved to another period since the form opened: the form shows the new one,
        // the votehead proposed for it unless the bursar wrote their own.
        if (const Fetched<SchoolPeriod> now = dbm->settings().readPeriod();
            now.ok() && (now.value().term != term || now.value().year != year)) {
            if (form.votehead->text() == proposedVotehead(term))
                form.votehead->setText(proposedVotehead(now.value().term));
            term = now.value().term;
            year = now.value().year;
            Prompts::instance()->warning(dialog, QStringLiteral("Term Changed"), error);
            return false;
        }
        // Another desk posted the code since the question: told as the question tells it.
        Prompts::instance()->critical(
            dialog, newer ? QStringLiteral("Reference Already Recorded") : QStringLiteral("Error"), error);
        return false;
    });
    if (!self) return;
    if (saved && !announcePayment(payment)) return;
    m_busy = false;
}

std::optional<int> FeeCollectionTab::referenceMayBePosted(QWidget *dialog, const QString &reference) {
    // The same M-Pesa code typed twice would take the money off the balance twice; the
    // reconciler's own look-up tells whether the code is already on the ledger. The newest row
    // is read first: one posted after it is not agreed to, and the posting refuses it.
    const FeeLedgerStore ledger = DatabaseManager::instance()->feeLedger();
    const Fetched<int> newestRead = ledger.newestRowWithReference(reference);
    const int newest = newestRead.ok() ? newestRead.value() : -1;
    Fetched<std::optional<FeeTransactionRecord>> earlierRead =
        newest > 0 ? ledger.findTransactionByReference(reference)
                   : Fetched<std::optional<FeeTransactionRecord>>::rows(std::nullopt);
    const QString error = !newestRead.ok() ? newestRead.why() : earlierRead.why();
    const std::optional<FeeTransactionRecord> earlier =
        earlierRead.ok() ? std::move(earlierRead).value() : std::nullopt;
    if (!newestRead.ok() || !earlierRead.ok() || (newest > 0 && !earlier)) {
        Prompts::instance()->critical(
            dialog, QStringLiteral("Error"),
            QStringLiteral("The ledger could not be checked for the reference %1: %2").arg(reference, error));
        return std::nullopt;
    }
    if (!earlier) return 0;
    if (!Prompts::instance()->question(dialog, QStringLiteral("Reference Already Recorded"),
                                       referenceOnLedgerText(*earlier) +
                                           QStringLiteral("\n\nPost this payment as well?")))
        return std::nullopt;
    return newest;
}

bool FeeCollectionTab::announcePayment(const FeeTransactionRecord &written) {
    DatabaseManager *dbm = DatabaseManager::instance();
    const DeskSessionMark session;
    // The new payment heads the ledger before anything else opens.
    m_pager->rewind();
    refreshAfterPosting();
    // The row this payment wrote, as the ledger stored it (a votehead left blank was booked to the
    // ledger's default): by its id, since another desk may have posted for the same learner since.
    const Fetched<std::optional<FeeTransactionRecord>> stored = dbm->fetchFeeTransactionById(written.id);
    // The payment is stored; a receipt is made only from the row as read back, never guessed,
    // and the bursar is not sent to post it again.
    if (!stored.ok()) {
        Prompts::instance()->warning(this, QStringLiteral("Receipt Not Made"),
                                     QStringLiteral("The payment is recorded, but it could not be read back "
                                                    "for its receipt (%1). Print the receipt from the ledger "
                                                    "once it can be read.")
                                         .arg(failureReason(stored.failure())));
        return true;
    }
    const FeeTransactionRecord payment = stored.value().value_or(written);
    // The payment is stored; a learner who could not be read now only leaves the receipt's name
    // out, and says so.
    const Fetched<StudentRecord> read = dbm->fetchStudentById(payment.student_id);
    if (!read.ok()) warnUnreadRecords(this, QStringLiteral("learner"), read.failure());
    const StudentRecord learner = read.ok() ? read.value() : StudentRecord();

    const QPointer<FeeCollectionTab> self(this);
    {
        const WaitGuard wait({m_recordPaymentButton, m_printReceiptButton, m_counterReceiptButton});
        CommunicationGatewayManager::instance()->sendAdminAlert(
            QStringLiteral("Fee Settlement"), paymentAlertText(payment, learner), QStringLiteral("auto"));
    }
    if (!self) return false;
    // Signed out while the alert waited: the receipt is not the next user's to see or print.
    if (!session.live()) return true;
    previewFeeReceipt(this, payment, learner);
    return bool(self);
}

void FeeCollectionTab::onPrintSelectedReceipt() {
    if (m_busy || !mayHandleFees()) return;
    const FeeTransactionRecord *chosen = chosenLedgerRow();
    if (!chosen) return;
    const FeeTransactionRecord payment = *chosen;
    const Fetched<StudentRecord> learner = DatabaseManager::instance()->fetchStudentById(payment.student_id);
    if (unreadWarned(this, learner, QStringLiteral("learner"))) return;
    previewFeeReceipt(this, payment, learner.value());
}

void FeeCollectionTab::onPrintThermalPosReceipt() {
    if (m_busy || !mayHandleFees()) return;
    const FeeTransactionRecord *chosen = chosenLedgerRow();
    if (!chosen) return;
    const FeeTransactionRecord payment = *chosen;
    const Fetched<StudentRecord> read = DatabaseManager::instance()->fetchStudentById(payment.student_id);
    if (unreadWarned(this, read, QStringLiteral("learner"))) return;
    const StudentRecord &learner = read.value();
    m_busy = true;
    const QPointer<FeeCollectionTab> self(this);
    const std::optional<CounterReceipt> printed =
        printCounterReceipt(this, {m_counterReceiptButton, m_printReceiptButton, m_recordPaymentButton},
                            payment, learner, QStringLiteral("Receipt_80mm_%1.pdf"));
    // Gone with the window during the wait, nothing of it may be touched; signed out meanwhile,
    // nothing of it is shown.
    if (self) m_busy = false;
    if (!printed) return;
    if (printed->pdfWritten) QDesktopServices::openUrl(QUrl::fromLocalFile(printed->pdfPath));
    Prompts::instance()->information(
        this, QStringLiteral("Receipt Printed"),
        QStringLiteral("%1\n\nReceipt PDF: %2").arg(printed->message, printed->pdfPath));
}

void FeeCollectionTab::runBillingDialog(void (*dialog)(QWidget *, const std::function<void()> &)) {
    if (m_busy || !mayHandleFees()) return;
    dialog(this, [this] {
        m_pager->rewind();
        refreshAfterPosting();
    });
}

void FeeCollectionTab::onBatchInvoiceGrade() {
    runBillingDialog(&batchInvoiceGrade);
}

void FeeCollectionTab::onAddFeeStructureItem() {
    runBillingDialog(&addFeeStructureItem);
}

const FeeStructureRecord *FeeCollectionTab::chosenStructureLine() {
    const int row = chosenRow(m_structureTable);
    if (row >= 0 && row < m_structureRows.size()) return &m_structureRows.at(row);
    Prompts::instance()->information(this, QStringLiteral("Select Fee Line"),
                                     QStringLiteral("Select a line of the fee structure first."));
    return nullptr;
}

void FeeCollectionTab::onCorrectFeeStructureLine() {
    if (m_busy || !mayHandleFees()) return;
    const FeeStructureRecord *chosen = chosenStructureLine();
    if (!chosen) return;
    correctFeeStructureLine(this, *chosen, [this] { refresh(); });
}

void FeeCollectionTab::onRemoveFeeStructureLine() {
    if (m_busy || !mayHandleFees()) return;
    const FeeStructureRecord *chosen = chosenStructureLine();
    if (!chosen) return;
    removeFeeStructureLine(this, *chosen, [this] { refresh(); });
}

void FeeCollectionTab::onRecordCreditNote() {
    runBillingDialog(&recordCreditNote);
}

void FeeCollectionTab::onConfigureFeeLockPolicy() {
    runBillingDialog(&configureFeeLockPolicy);
}

void FeeCollectionTab::onReconcileMpesaStatement() {
    if (m_busy || !mayHandleFees()) return;
    if (!runDeskDialog(this, new MpesaReconcileDialog(this))) return;
    // The payments posted head the ledger.
    m_pager->rewind();
    refreshAfterPosting();
}

void FeeCollectionTab::onBatchBursaryAllocation() {
    if (m_busy || !mayHandleFees()) return;
    const Fetched<QList<StudentRecord>> register_ =
        DatabaseManager::instance()->fetchStudents(QString(), QString(), QString());
    if (unreadWarned(this, register_, QStringLiteral("learner register"))) return;
    QList<StudentRecord> learners = register_.value();
    if (learners.isEmpty()) {
        Prompts::instance()->information(
            this, QStringLiteral("No Students"),
            QStringLiteral("Enroll students before allocating bursaries or capitation."));
        return;
    }
    int posted = 0;
    QString sponsor;
    const auto read = [&](const BursarySplitDialog &split) {
        posted = split.postedCount();
        sponsor = split.sponsor();
    };
    if (!runDeskDialog<BursarySplitDialog>(this, new BursarySplitDialog(std::move(learners), this), read))
        return;
    m_pager->rewind();
    refreshAfterPosting();
    Prompts::instance()->information(this, QStringLiteral("Bursary Split Posted"),
                                     QStringLiteral("Issued %1 official BRS bursary receipt(s) under %2.")
                                         .arg(QString::number(posted), sponsor));
}

void FeeCollectionTab::onPrintFeeNotices() {
    if (m_busy || !mayHandleFees()) return;
    // The fee-lock target is chosen by the policy's threshold: never by a default in its place.
    const Fetched<FeeLockPolicy> policy = DatabaseManager::instance()->feeLockPolicy();
    if (unreadWarned(this, policy, QStringLiteral("fee lock policy"))) return;
    runDeskDialog(this, new FeeNoticesDialog(this, policy.value().threshold));
}

} // namespace quellora
