#include "ui/pages/finance/MpesaReconcileDialog.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"
#include "core/finance/MpesaStore.h"
#include "core/util/Csv.h"
#include "core/util/Files.h"
#include "ui/pages/finance/MpesaStatementModel.h"
#include "ui/widgets/ColumnFit.h"
#include "ui/widgets/FieldCells.h"
#include "ui/widgets/FormDiscard.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

namespace quellora {

namespace {

const QLatin1String kMatched("MATCHED");

// A statement's notes name every line left out; a long list would push the table off the
// dialog, so only the first few are shown, with how many more there are.
constexpr qsizetype kNotesShown = 5;

} // namespace

MpesaReconcileDialog::MpesaReconcileDialog(QWidget *parent) : QDialog(parent) {
    setWindowTitle(
        QStringLiteral("Kenyan School Fee Auto-Reconciler — M-Pesa Paybill & Bank C2B Statements"));
    fitWindowToScreen(this, 1140, 720, 720, 480);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(12);

    auto *prompt = new QLabel(
        QStringLiteral("Paste Safaricom M-Pesa Paybill / Bank C2B Statement text or upload CSV:"), this);
    prompt->setTextFormat(Qt::PlainText);
    layout->addWidget(prompt);

    m_statement = new QTextEdit(this);
    m_statement->setObjectName(QStringLiteral("statementInput"));
    // A statement is text: what is pasted from a spreadsheet or a web page keeps no formatting.
    m_statement->setAcceptRichText(false);
    m_statement->setFixedHeight(110);
    m_statement->setPlaceholderText(QStringLiteral(
        "Paste CSV lines here (Receipt No, Completion Time, Details, Sender Name, Account No, Paid In)..."));
    layout->addWidget(m_statement);

    QPushButton *browse = makeStyledButton(QStringLiteral("📁 Browse Statement File..."), nullptr, this);
    connect(browse, &QPushButton::clicked, this, &MpesaReconcileDialog::browseStatementFile);
    QPushButton *parse = makeStyledButton(QStringLiteral("🔍 Parse && Auto-Match Learners"), nullptr, this);
    connect(parse, &QPushButton::clicked, this, &MpesaReconcileDialog::parseAndMatch);
    layout->addWidget(makeFlowContainer({browse, parse}, this, 8, 8));

    m_rows = new MpesaStatementModel(this);
    m_table = makeRecordTable(m_rows, QStringLiteral("statementTable"), this);
    auto *fields = new FieldCellDelegate(m_table);
    fields->addChoiceColumn(MpesaStatementModel::Votehead, statementVoteheads(),
                            QStringLiteral("voteheadEditor"));
    fields->editInPlace(m_table);
    fitColumnsToView(m_table, MpesaStatementModel::Learner);
    layout->addWidget(m_table, 1);

    m_summary = new QLabel(QStringLiteral("No statement parsed yet."), this);
    m_summary->setObjectName(QStringLiteral("statementSummary"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    m_notes = new QLabel(this);
    m_notes->setObjectName(QStringLiteral("statementNotes"));
    m_notes->setTextFormat(Qt::PlainText);
    m_notes->setWordWrap(true);
    setStyleInk(m_notes, "muted");
    m_notes->hide();
    layout->addWidget(m_notes);

    m_apply =
        makeStyledButton(QStringLiteral("⚡ Apply Reconciled Payments to Student Ledgers"), nullptr, this);
    m_apply->setEnabled(false);
    connect(m_apply, &QPushButton::clicked, this, &MpesaReconcileDialog::applyReconciledPayments);
    QPushButton *cancel = makeStyledButton(QStringLiteral("Cancel"), nullptr, this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    askBeforeDiscarding(this);
    layout->addWidget(makeFlowContainer({m_apply, cancel}, this, 8, 8));
}

MpesaReconcileDialog::~MpesaReconcileDialog() = default;

QList<MpesaStatementRow> MpesaReconcileDialog::parsedRows() const {
    return m_rows->chosenRows();
}

void MpesaReconcileDialog::parseAndMatch() {
    Fetched<MpesaStatementReading> read =
        DatabaseManager::instance()->reconcileMpesaStatement(m_statement->toPlainText());
    // A register or ledger that could not be read matches no line: nothing is offered to post.
    if (!read.ok()) {
        m_rows->load({});
        m_summary->setText(QStringLiteral("The learner register or fee ledger could not be read, so no line "
                                          "was matched (%1). Please try again.")
                               .arg(failureReason(read.failure())));
        m_apply->setEnabled(false);
        showNotes({});
        return;
    }
    auto [rows, notes] = std::move(read).value();
    // A matched line of amount 0 counts: the bursar sees it among those ready, though nothing of
    // it is posted.
    int matched = 0;
    Money total;
    for (const MpesaStatementRow &row : std::as_const(rows)) {
        if (row.match_status != kMatched) continue;
        ++matched;
        total += row.amount;
    }
    const qsizetype parsed = rows.size();
    m_rows->load(std::move(rows));
    m_summary->setText(
        QStringLiteral("Parsed %1 Transactions  •  Matched: %2 Ready to Credit  •  Total Amount: %3")
            .arg(QString::number(parsed), QString::number(matched),
                 LocalizationManager::instance()->formatCurrency(total)));
    m_apply->setEnabled(matched > 0);
    showNotes(notes);
}

void MpesaReconcileDialog::showNotes(const QStringList &notes) {
    QStringList shown = notes.mid(0, kNotesShown);
    if (notes.size() > kNotesShown)
        shown << QStringLiteral("… and %1 more.").arg(QString::number(notes.size() - kNotesShown));
    m_notes->setText(shown.join(QLatin1Char('\n')));
    m_notes->setVisible(!notes.isEmpty());
}

void MpesaReconcileDialog::browseStatementFile() {
    const QString path =
        Prompts::instance()->openFileName(this, QStringLiteral("Open M-Pesa / Bank Statement File"),
                                          QString(), QStringLiteral("CSV / Text Files (*.csv *.txt)"));
    if (path.isEmpty()) return;
    QString text;
    QString refusal;
    switch (readImportFile(path, &text, &refusal)) {
    case ImportFileRead::Read:
        // A spreadsheet or an archive chosen by mistake: its bytes would only fill the table with
        // noise.
        if (!text.contains(QChar(0))) {
            m_statement->setPlainText(text);
            parseAndMatch();
            return;
        }
        refusal = QStringLiteral("%1 is not a text file.").arg(path);
        break;
    case ImportFileRead::TooLarge:
        // One pass, so a "%2" in the file's own name stays as it is.
        refusal = QStringLiteral("%1 is larger than %2 MB. Split the statement into smaller files and load "
                                 "them one by one.")
                      .arg(path, QString::number(kCsvImportMaxChars / (1024 * 1024)));
        break;
    case ImportFileRead::NotRegular:
        refusal = QStringLiteral("%1 is not a regular file.").arg(path);
        break;
    case ImportFileRead::Undecodable:
        break;
    case ImportFileRead::Failed:
        // A file that would not open is passed over; the text in the box stays.
        return;
    }
    Prompts::instance()->warning(this, QStringLiteral("Read Failed"), refusal);
}

void MpesaReconcileDialog::applyReconciledPayments() {
    const QList<MpesaStatementRow> rows = parsedRows();
    // Posting credits many learners at once: the lines and their total are confirmed first. With
    // no line to post the box would ask about nothing; the posting then says why.
    int lines = 0;
    Money total;
    for (const MpesaStatementRow &row : rows) {
        if (row.match_status != kMatched || row.matched_student_id <= 0 || !row.amount.isPositive()) continue;
        ++lines;
        total += row.amount;
    }
    if (lines > 0 &&
        !Prompts::instance()->question(
            this, QStringLiteral("Apply Reconciled Payments"),
            QStringLiteral("Post %1 statement line(s) totalling %2 as fee payments to the matched learners' "
                           "ledgers?")
                .arg(QString::number(lines), LocalizationManager::instance()->formatCurrency(total))))
        return;
    QString error;
    QStringList alreadyPosted;
    const int posted =
        DatabaseManager::instance()->mpesa().postMatchedMpesaRows(rows, &error, &alreadyPosted);
    if (posted < 1) {
        Prompts::instance()->warning(this, QStringLiteral("Reconciliation Failed"),
                                     QStringLiteral("Could not apply payments: %1").arg(error));
        return;
    }
    // Lines another desk or statement posted since the match are named, not posted twice.
    const QString passedOver =
        alreadyPosted.isEmpty()
            ? QString()
            : QStringLiteral(
                  "\n\nAlready on the ledger since the statement was matched, not posted again: %1.")
                  .arg(alreadyPosted.join(QStringLiteral(", ")));
    Prompts::instance()->information(
        this, QStringLiteral("Reconciliation Complete"),
        QStringLiteral("Successfully credited %1 fee payment transactions to student "
                       "accounts!\n\nLedger balances updated.")
                .arg(posted) +
            passedOver);
    accept();
}

} // namespace quellora
