#include "ui/pages/finance/MpesaStatementModel.h"

#include "core/curriculum/LocalizationManager.h"
#include "ui/widgets/ThemeTokens.h"

#include <QFont>

namespace quellora {

namespace {

using R = MpesaStatementRow;

const QLatin1String kMatched("MATCHED");
const QLatin1String kAlreadyRecorded("ALREADY_RECORDED");

bool hasLearner(const R &r) {
    return r.matched_student_id > 0;
}

QString money(Money amount) {
    return LocalizationManager::instance()->formatCurrency(amount);
}

// The ground of a status cell and its ink: green when matched, blue when posted before, red for
// anything else.
const char *statusGround(const R &r) {
    if (r.match_status == kMatched) return "statement-matched";
    if (r.match_status == kAlreadyRecorded) return "statement-recorded";
    return "statement-unmatched";
}

const char *statusInk(const R &r) {
    if (r.match_status == kMatched) return "statement-matched-ink";
    if (r.match_status == kAlreadyRecorded) return "statement-recorded-ink";
    return "statement-unmatched-ink";
}

QFont boldFont(int pointSize) {
    QFont font;
    font.setPointSize(pointSize);
    font.setWeight(QFont::Bold);
    return font;
}

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

QList<RecordColumn<R>> statementColumns() {
    const QString code = LocalizationManager::instance()->currencyCode();
    // The code, the account reference and the amount are what the bursar checks a line by: never
    // cut. The sender and matched-learner cells join a name to details, admission number and
    // grade, so they give way first (a long one whole in its tooltip): on a laptop the votehead
    // chosen and the status stay in view without scrolling sideways in the dialog's fixed width.
    // The votehead column shows the choices, which the model keeps beside the lines.
    return {
        {QStringLiteral("M-Pesa Ref"),
         [](const R &r) { return r.receipt_code; },
         ColumnFit::Code,
         {},
         Qt::AlignCenter},
        {QStringLiteral("Date"),
         [](const R &r) { return r.completion_time; },
         ColumnFit::Content,
         {},
         Qt::AlignCenter},
        {QStringLiteral("Sender / Phone"),
         [](const R &r) { return QStringLiteral("%1 (%2)").arg(r.payer_name, r.details); },
         ColumnFit::Text,
         {},
         kLeft},
        {QStringLiteral("Account / Ref"),
         [](const R &r) { return r.account_ref; },
         ColumnFit::Code,
         {},
         Qt::AlignCenter},
        {QStringLiteral("Matched Learner"),
         [](const R &r) {
             return hasLearner(r)
                        ? QStringLiteral("%1 (%2) — %3")
                              .arg(r.matched_student_name, r.matched_admission_no, r.matched_grade_level)
                        : QStringLiteral("❌ No Student Found (Manual Check)");
         },
         ColumnFit::Text},
        {QStringLiteral("Current Fee Bal"),
         [](const R &r) { return hasLearner(r) ? money(r.current_balance) : QStringLiteral("---"); }},
        {QStringLiteral("Amount (%1)").arg(code),
         [](const R &r) { return money(r.amount); },
         ColumnFit::Content,
         {},
         kRight},
        {QStringLiteral("Target Votehead"), [](const R &r) { return r.votehead; }},
        {QStringLiteral("Match Status"), [](const R &r) { return r.match_status; }, ColumnFit::Content,
         statusInk, Qt::AlignCenter},
    };
}

} // namespace

const QStringList &statementVoteheads() {
    static const QStringList voteheads{QStringLiteral("Tuition"), QStringLiteral("Boarding"),
                                       QStringLiteral("Lunch"), QStringLiteral("Transport"),
                                       QStringLiteral("Activity")};
    return voteheads;
}

MpesaStatementModel::MpesaStatementModel(QObject *parent) : RecordTableModel<R>(statementColumns(), parent) {}

void MpesaStatementModel::load(QList<MpesaStatementRow> rows) {
    QStringList voteheads;
    voteheads.reserve(rows.size());
    for (const MpesaStatementRow &row : std::as_const(rows))
        voteheads << row.votehead;
    // Before the reset, so the view reads the new choices with the new rows.
    m_voteheads = std::move(voteheads);
    setRecords(std::move(rows));
}

QList<MpesaStatementRow> MpesaStatementModel::chosenRows() const {
    QList<MpesaStatementRow> chosen = records();
    for (qsizetype i = 0; i < chosen.size(); ++i)
        chosen[i].votehead = m_voteheads.value(i);
    return chosen;
}

Qt::ItemFlags MpesaStatementModel::flags(const QModelIndex &index) const {
    Qt::ItemFlags flags = RecordTableModel<R>::flags(index);
    if (index.isValid() && index.column() == Votehead) flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant MpesaStatementModel::data(const QModelIndex &index, int role) const {
    const R *row = index.isValid() ? recordAt(index.row()) : nullptr;
    if (!row) return RecordTableModel<R>::data(index, role);
    const int column = index.column();
    switch (role) {
    case Qt::EditRole:
        if (column == Votehead) return m_voteheads.value(index.row());
        break;
    case Qt::TextAlignmentRole:
        // A learner found reads from the left like a name; the note of none stands centred.
        if (column == Learner) return int(hasLearner(*row) ? kLeft : Qt::AlignCenter);
        if (column == Balance) return int(hasLearner(*row) ? kRight : Qt::AlignCenter);
        break;
    case Qt::FontRole:
        if (column == Amount) return boldFont(10);
        if (column == Status) return boldFont(9);
        break;
    case Qt::BackgroundRole:
        if (column == Status) return themeColour(statusGround(*row));
        break;

    default:
        break;
    }
    return RecordTableModel<R>::data(index, role);
}

bool MpesaStatementModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() != Votehead ||
        index.row() >= m_voteheads.size())
        return false;
    const QString votehead = value.toString();
    if (!statementVoteheads().contains(votehead)) return false;
    if (m_voteheads.at(index.row()) == votehead) return true;
    m_voteheads[index.row()] = votehead;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QString MpesaStatementModel::cellText(int row, int column) const {
    if (column == Votehead) return m_voteheads.value(row);
    return RecordTableModel<R>::cellText(row, column);
}

} // namespace quellora
