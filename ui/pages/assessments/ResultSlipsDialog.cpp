#include "ui/pages/assessments/ResultSlipsDialog.h"

#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/database/DeskSessionMark.h"
#include "core/database/SettingsStore.h"
#include "core/learners/LearnerRecords.h"
#include "core/notices/NoticeRecords.h"
#include "services/messaging/CommunicationGatewayManager.h"
#include "ui/pages/assessments/AssessmentTools.h"
#include "ui/pages/assessments/BroadsheetDialog.h"
#include "ui/widgets/ColumnFit.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordTableModel.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace quellora {

namespace {

constexpr int kSlipTokens = 6;
constexpr int kPreviewColumn = 5;
constexpr qsizetype kSchoolNameLength = 18;

QString oneDecimal(double value) {
    return QString::number(value, 'f', 1);
}

// "MATH:80EE2 ENGL:65ME2 ...": the scores in ascending order of the subject names (the map's
// order), each under the first four letters of its subject.
QString subjectTokens(const ClassResultRow &row) {
    QStringList tokens;
    for (auto it = row.scores.cbegin(); it != row.scores.cend() && tokens.size() < kSlipTokens; ++it)
        tokens << QStringLiteral("%1:%2%3").arg(
            it.key().left(4).toUpper(), QString::number(it.value(), 'f', 0), row.rubrics.value(it.key()));
    return tokens.join(QLatin1Char(' '));
}

// The balance in whole units of the school's currency, halves away from zero.
qint64 wholeUnits(Money balance) {
    const qint64 cents = balance.cents();
    return cents >= 0 ? (cents + 50) / 100 : (cents - 50) / 100;
}

QList<RecordColumn<ResultSlipRow>> slipColumns() {
    using R = ResultSlipRow;
    return {
        {QStringLiteral("Send"), [](const R &) { return QString(); }},
        {QStringLiteral("Adm No"), [](const R &r) { return r.admission_no; }, ColumnFit::Code},
        {QStringLiteral("Learner"), [](const R &r) { return r.full_name; }, ColumnFit::Name},
        {QStringLiteral("Parent Mobile"),
         [](const R &r) { return r.phone.isEmpty() ? QStringLiteral("Missing Phone") : r.phone; },
         ColumnFit::Code},
        {QStringLiteral("Mean & Pos"), [](const R &r) { return r.standing; }},
        {QStringLiteral("Result Slip Message Preview"),
         [](const R &r) {
             return r.fee_locked ? QStringLiteral("🔒 Skipped (Fee-Locked Learner)") : r.message;
         },
         ColumnFit::Text},
    };
}

} // namespace

// The slips with their Send column as check boxes of the model's own, so that a grade of
// 1,675 needs no widget of its own on each row: a slip that may be sent starts ticked when it is
// sendable; a fee-locked slip, or one without a phone, can be neither ticked nor sent.
class SlipTableModel : public RecordTableModel<ResultSlipRow> {
public:
    explicit SlipTableModel(QObject *parent) : RecordTableModel(slipColumns(), parent) {}

    void setSlips(const QList<ResultSlipRow> &slips) {
        m_ticked.clear();
        m_ticked.reserve(slips.size());
        for (const ResultSlipRow &slip : slips)
            m_ticked.append(slip.sendable);
        setRecords(slips);
    }
    bool ticked(int row) const { return mayTick(row) && m_ticked.value(row); }
    bool mayTick(int row) const {
        const ResultSlipRow *slip = recordAt(row);
        return slip && !slip->fee_locked && !slip->phone.isEmpty();
    }
    void setTicked(int row, bool on) {
        if (!mayTick(row) || m_ticked.at(row) == on) return;
        m_ticked[row] = on;
        emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
    }

    QVariant data(const QModelIndex &cell, int role) const override {
        if (cell.isValid() && cell.column() == 0 && role == Qt::CheckStateRole)
            return ticked(cell.row()) ? Qt::Checked : Qt::Unchecked;
        return RecordTableModel::data(cell, role);
    }
    Qt::ItemFlags flags(const QModelIndex &cell) const override {
        const Qt::ItemFlags flags = RecordTableModel::flags(cell);
        if (!cell.isValid() || cell.column() != 0) return flags;
        return mayTick(cell.row()) ? flags | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled
                                   : flags & ~Qt::ItemIsEnabled;
    }
    bool setData(const QModelIndex &cell, const QVariant &value, int role) override {
        if (!cell.isValid() || cell.column() != 0 || role != Qt::CheckStateRole || !mayTick(cell.row()))
            return false;
        setTicked(cell.row(), value.toInt() == Qt::Checked);
        return true;
    }

private:
    QList<bool> m_ticked;
};

QList<ResultSlipRow> composeResultSlipRows(const ClassResults &results, const QString &schoolName,
                                           const QString &term, const ResultSlipOptions &options,
                                           const QString &currencyCode) {
    const QString school = schoolName.left(kSchoolNameLength);
    // A position is out of the learners ranked: one who sat nothing holds none and counts in none.
    const QString classSize = QString::number(results.learners_with_marks);
    QList<ResultSlipRow> slips;
    slips.reserve(results.rows.size());
    for (const ClassResultRow &row : results.rows) {
        const StudentRecord &learner = row.student;
        ResultSlipRow slip;
        slip.student_id = learner.id;
        slip.full_name = learner.full_name;
        slip.admission_no = learner.admission_no;
        slip.phone = learner.guardian_phone.trimmed();
        // The lock as the register computes it (stored flag or balance over the threshold),
        // read with the results rather than once a learner.
        slip.fee_locked = options.skipFeeLocked && learner.fee_locked;
        const QString mean = oneDecimal(row.mean_score);
        const QString position = QString::number(row.stream_position);
        // One pass, so a "%" in a name or a school name stays as it is. A learner without marks
        // has no mean or position to tell: her slip says she has no marks.
        const bool marked = !row.scores.isEmpty();
        slip.message = marked ? QStringLiteral("%1 %2 Results: %3 (%4) Mean %5% (%6) Pos %7/%8. %9")
                                    .arg(school, term, learner.full_name, learner.admission_no, mean,
                                         row.grade_band, position, classSize, subjectTokens(row))
                              : QStringLiteral("%1 %2 Results: %3 (%4) has no marks recorded for %2.")
                                    .arg(school, term, learner.full_name, learner.admission_no);
        // Compared in cents: a balance of a cent or less is no balance to report.
        if (options.includeFeeBalance && learner.balance.cents() > 1)
            slip.message +=
                QStringLiteral(" | Fee Bal: %1 %L2").arg(currencyCode).arg(wholeUnits(learner.balance));
        slip.sendable = !slip.fee_locked && !slip.phone.isEmpty() && marked;
        slip.standing =
            marked ? QStringLiteral("%1% • Pos %2").arg(mean, position) : QStringLiteral("No marks");
        slips << slip;
    }
    return slips;
}

ResultSlipDispatch sendResultSlips(const QList<ResultSlipRow> &slips, ResultSlipChannel channel,
                                   const QString &term, const std::function<bool(int, int)> &tell) {
    DatabaseManager *database = DatabaseManager::instance();
    CommunicationGatewayManager *gateway = CommunicationGatewayManager::instance();
    const bool byWhatsApp = channel == ResultSlipChannel::WhatsApp;
    ResultSlipDispatch dispatch;
    // Signed out while a slip waited: no slip more is sent, nor one delivered logged, for the next user.
    const DeskSessionMark session;
    const int total = int(slips.size());
    constexpr qint64 kTurnEveryMs = 40;
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    for (int done = 0; done < total; ++done) {
        const ResultSlipRow &slip = slips.at(done);
        // A grade's slips queued with no gateway set up wait on nothing but the file: the window
        // waited for all of them at once. Its events turn between slips, as they do while a
        // provider is waited for, and the progress window is told how far the sending is.
        if (sinceTurn.elapsed() >= kTurnEveryMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            sinceTurn.restart();
        }
        if (tell && !tell(done, total)) {
            dispatch.stopped = total - done;
            break;
        }
        if (!session.live()) break;
        // Without the mark the gateway's row of this slip could not be told from an older one
        // of the same text, which the slip's notice would then overwrite: the slip is not sent.
        const Fetched<int> before = database->lastParentNoticeId();
        if (!before.ok()) {
            ++dispatch.failed;
            dispatch.lastNote = unreadRecordsText(QStringLiteral("parent notice log"), before.failure());
            continue;
        }
        QString note;
        const bool delivered = byWhatsApp ? gateway->sendSingleWhatsApp(slip.phone, slip.message, &note)
                                          : gateway->sendSingleSms(slip.phone, slip.message, &note);
        if (!session.live()) break;
        if (!delivered) {
            ++dispatch.failed;
            dispatch.lastNote = note;
            continue;
        }
        ParentNoticeRecord notice;
        notice.notice_type = QStringLiteral("EXAM_RESULT_SLIP");
        notice.channel = byWhatsApp ? QStringLiteral("WHATSAPP") : QStringLiteral("SMS");
        notice.recipient_name = slip.full_name;
        notice.recipient_contact = slip.phone;
        notice.student_admission = slip.admission_no;
        notice.title = QStringLiteral("%1 Exam Result Slip").arg(term);
        notice.message_text = slip.message;
        notice.status = QStringLiteral("SENT");
        // The gateway has logged the delivery already; that row becomes the slip's notice, so
        // one delivered slip is one row of the log.
        database->logDeliveredNotice(before.value(), notice);
        ++dispatch.sent;
    }
    if (tell && session.live()) tell(total, total);
    return dispatch;
}

QString resultSlipSummary(const ResultSlipDispatch &dispatch) {
    QString summary = QStringLiteral("Result Slips Sent: %1\nFailed / Gateway Unconfigured: %2")
                          .arg(QString::number(dispatch.sent), QString::number(dispatch.failed));
    if (dispatch.stopped > 0)
        summary += QStringLiteral("\nNot Sent (Stopped): %1").arg(QString::number(dispatch.stopped));
    if (!dispatch.lastNote.isEmpty())
        summary += QStringLiteral("\nLast Gateway Note: %1").arg(dispatch.lastNote);
    return summary;
}

ResultSlipsDialog::ResultSlipsDialog(const QString &pageGrade, const QString &pageTerm, QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("resultSlipsDialog"));
    setWindowTitle(QStringLiteral("Send 1-Click Parent SMS / WhatsApp Exam Result Slips"));
    fitWindowToScreen(this, 860, 620, 540, 420);
    DatabaseManager *dbm = DatabaseManager::instance();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);

    m_grade = new QComboBox(this);
    m_grade->setObjectName(QStringLiteral("gradeBox"));
    // Grades that could not be read are said so, never the curricula's list: only the page's own
    // grade is offered then, and with none no slip is composed, as an empty grade is the school.
    const Fetched<QStringList> grades = dbm->fetchHeldGradeLevels();
    if (!unreadWarned(this, grades, QStringLiteral("grade list")))
        m_grade->addItems(grades.value());
    else if (pageGrade != QLatin1String("All Grades"))
        m_grade->addItem(pageGrade);
    if (pageGrade != QLatin1String("All Grades")) m_grade->setCurrentText(pageGrade);
    m_stream = makeStreamBox(this);
    m_term = makeTermBox(this, pageTerm != QLatin1String("All Terms") ? pageTerm : currentTermSetting());
    m_channel = new QComboBox(this);
    m_channel->setObjectName(QStringLiteral("channelBox"));
    m_channel->addItems({QStringLiteral("SMS Gateway"), QStringLiteral("WhatsApp Business API")});
    layout->addWidget(
        makeFlowContainer({BroadsheetDialog::makeLabeledField(QStringLiteral("Grade:"), m_grade, this),
                           BroadsheetDialog::makeLabeledField(QStringLiteral("Stream:"), m_stream, this),
                           BroadsheetDialog::makeLabeledField(QStringLiteral("Term:"), m_term, this),
                           BroadsheetDialog::makeLabeledField(QStringLiteral("Channel:"), m_channel, this)},
                          this, 8, 8));

    m_includeFeeBalance = new QCheckBox(QStringLiteral("Include Fee Balance"), this);
    m_includeFeeBalance->setObjectName(QStringLiteral("includeFeeBalance"));
    m_includeFeeBalance->setChecked(true);
    m_skipFeeLocked = new QCheckBox(QStringLiteral("Skip Fee-Locked Learners"), this);
    m_skipFeeLocked->setObjectName(QStringLiteral("skipFeeLocked"));
    m_skipFeeLocked->setChecked(true);
    auto *options = new QHBoxLayout;
    options->addWidget(m_includeFeeBalance);
    options->addWidget(m_skipFeeLocked);
    options->addStretch(1);
    layout->addLayout(options);

    m_model = new SlipTableModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("slipTable"));
    m_table->setModel(m_model);
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    // The message is what the parent will read, so it shows whole: its lines wrap and each row
    // is as tall as its message needs, beside codes and names that are never cut. The rows are
    // fitted to their messages here, once a composition and again when the message's column
    // changes width: the header's own fit measured every cell of every row at each layout, which
    // held the window for most of a second at a grade of 1,675.
    m_table->setWordWrap(true);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    fitColumnsToView(m_table, kPreviewColumn, 260);
    connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        if (column == kPreviewColumn) fitRowsToMessages();
    });
    layout->addWidget(m_table, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("Send Result Slips"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The channel only decides how the slips travel, so changing it keeps the slips and ticks.
    for (QComboBox *box : {m_grade, m_stream, m_term})
        connect(box, &QComboBox::currentTextChanged, this, &ResultSlipsDialog::composeResultSlips);
    for (QCheckBox *option : {m_includeFeeBalance, m_skipFeeLocked})
        connect(option, &QCheckBox::toggled, this, &ResultSlipsDialog::composeResultSlips);

    composeResultSlips();
}

void ResultSlipsDialog::composeResultSlips() {
    DatabaseManager *dbm = DatabaseManager::instance();
    if (m_grade->currentText().trimmed().isEmpty()) {
        m_slips.clear();
        m_model->setSlips(m_slips);
        return;
    }
    const QString stream = m_stream->currentText();
    // The slips go to parents signed with the school's name, of the school's year: a name or a
    // year the settings did not give composes none, and says so.
    const QString noSlips = QStringLiteral("no slips were composed");
    const Fetched<QString> school =
        dbm->readSetting(QStringLiteral("school_name"), QStringLiteral("Quellora"));
    const Fetched<QString> year = dbm->readAcademicYearSetting();
    Fetched<ClassResults> read = Fetched<ClassResults>::failed(QString());
    if (!school.ok()) {
        Prompts::instance()->warning(this, QStringLiteral("Result Slips"),
                                     unreadSettingText(QStringLiteral("school's name"), noSlips));
    } else if (!year.ok()) {
        Prompts::instance()->warning(this, QStringLiteral("Result Slips"),
                                     unreadSettingText(QStringLiteral("academic year"), noSlips));
    } else {
        // A teacher composes only for the learners of the teacher's own classes; positions and
        // the class size are those of that scope. A grade of a large school is read off the
        // window; a read cancelled, or outlived by its session, composes nothing.
        const std::optional<Fetched<ClassResults>> asked =
            readClassResultsShowingProgress(this, QStringLiteral("Composing Result Slips"),
                                            {dbm->currentUser(), m_grade->currentText(),
                                             stream == QLatin1String("All Streams") ? QString() : stream,
                                             m_term->currentText(), year.value(), QString()});
        if (asked) read = *asked;
        // Results that could not be read compose no slips, and say so.
        if (asked && !read.ok()) warnUnreadRecords(this, QStringLiteral("class results"), read.failure());
    }
    m_schoolName = school.ok() ? school.value() : QString();
    const ClassResults results = read.ok() ? read.value() : ClassResults();
    m_slips = composeResultSlipRows(results, m_schoolName, m_term->currentText(),
                                    {m_includeFeeBalance->isChecked(), m_skipFeeLocked->isChecked()},
                                    LocalizationManager::instance()->currencyCode());
    m_rowsFit.composed = false;
    m_model->setSlips(m_slips);
    fitRowsToMessages();
}

void ResultSlipsDialog::fitRowsToMessages() {
    const int width = m_table->columnWidth(kPreviewColumn);
    if (m_slips.isEmpty() || width <= 0 || (width == m_rowsFit.width && m_rowsFit.composed)) return;
    // Only the message wraps; the other cells are a line each. Each message is measured by the
    // font alone, and what the style adds around a cell's text is taken from the style's own
    // answer for the longest message, so that every row fits its message as that answer would.
    int longest = 0;
    for (int row = 1; row < m_slips.size(); ++row)
        if (m_slips.at(row).message.size() > m_slips.at(longest).message.size()) longest = row;
    QStyleOptionViewItem option;
    option.initFrom(m_table->viewport());
    option.widget = m_table;
    option.font = m_table->font();
    option.features |= QStyleOptionViewItem::WrapText;
    option.rect = QRect(0, 0, width, m_table->verticalHeader()->defaultSectionSize());
    const QModelIndex sample = m_model->index(longest, kPreviewColumn);
    m_rowsFit = {width, true, ++m_rowsFit.round, 0, 0};
    // The grid's line is a row's too, as the view counts it.
    m_rowsFit.around = m_table->itemDelegateForIndex(sample)->sizeHint(option, sample).height() -
                       messageHeight(longest) + (m_table->showGrid() ? 1 : 0);
    fitSomeRows(m_rowsFit.round);
}

int ResultSlipsDialog::messageHeight(int row) const {
    return QFontMetrics(m_table->font())
        .boundingRect(QRect(0, 0, m_rowsFit.width, 1 << 20), Qt::TextWordWrap,
                      m_model->index(row, kPreviewColumn).data().toString())
        .height();
}

void ResultSlipsDialog::fitSomeRows(int round) {
    // A grade's rows are fitted a slice at each turn of the window's events, so that the window
    // answers meanwhile; a later composition or width starts a round of its own.
    constexpr int kSlice = 150;
    if (round != m_rowsFit.round) return;
    const int least = m_table->verticalHeader()->minimumSectionSize();
    const int end = std::min(int(m_slips.size()), m_rowsFit.next + kSlice);
    for (int row = m_rowsFit.next; row < end; ++row)
        m_table->setRowHeight(row, std::max(least, messageHeight(row) + m_rowsFit.around));
    m_rowsFit.next = end;
    if (end < m_slips.size()) QTimer::singleShot(0, this, [this, round] { fitSomeRows(round); });
}

bool ResultSlipsDialog::isTicked(int row) const {
    return m_model->ticked(row);
}

bool ResultSlipsDialog::mayTick(int row) const {
    return m_model->mayTick(row);
}

void ResultSlipsDialog::setTicked(int row, bool ticked) {
    m_model->setTicked(row, ticked);
}

QList<ResultSlipRow> ResultSlipsDialog::tickedSlips() const {
    QList<ResultSlipRow> ticked;
    for (int row = 0; row < m_slips.size(); ++row)
        if (m_model->ticked(row)) ticked << m_slips.at(row);
    return ticked;
}

ResultSlipChannel ResultSlipsDialog::channel() const {
    return m_channel->currentIndex() == 1 ? ResultSlipChannel::WhatsApp : ResultSlipChannel::Sms;
}

QString ResultSlipsDialog::term() const {
    return m_term->currentText();
}

} // namespace quellora
