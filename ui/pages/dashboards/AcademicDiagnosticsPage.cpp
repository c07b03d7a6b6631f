/*
 * Builds a scrolling page of four figure cards above a ranked subject table, and fills it from one
 * read done away from the window's thread. buildUi makes the widgets, refreshDiagnostics reads the
 * learner figures and the dashboard summary, and showDiagnostics hands the result to the learner
 * cards, the fee card and the table. Learners, fees and marks can each fail alone, so an unread
 * register still leaves the other two showing. m_shown tells whether results are on screen: a
 * repeated read leaves them there until new ones come, while a change of user wipes them first.
 */
#include "ui/pages/dashboards/AcademicDiagnosticsPage.h"

#include "core/accounts/ActingUser.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/curriculum/ScoreBands.h"
#include "core/dashboards/DashboardStore.h"
#include "core/database/DatabaseManager.h"
#include "core/security/AccessPolicy.h"
#include "ui/pages/dashboards/ChartGeometry.h"
#include "ui/pages/dashboards/DashboardViews.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/ReadOffTheWindow.h"
#include "ui/widgets/RecordTableModel.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace quellora {

// What the page shows, read together on a thread of its own: the school's summary among it grows
// with the school.
struct DiagnosticFigures {
    // Carries its own failure, apart from those inside the summary, so showLearners can report an
    // unread register while fees and marks still show.
    Fetched<LearnerFigures> learners;
    DashboardSummary summary;
};

// One subject of the leaderboard, or the line that says no marks are stored yet.
struct LeaderboardRow {
    // Text, not a number, because the lines that carry a message put a dash here instead of "#1".
    QString rank;
    QString subject;
    QString average;
    QString band;
    QString count;
    QString status;
    // Names a style ink by a string literal, so copies of the row can share the pointer. It stays
    // null on the two message lines, which have no status to colour.
    const char *statusInk = nullptr;
};

namespace {

// The note without a year; showDiagnostics adds " for" and the year when the marks were read and
// name one.
const QString kLeaderboardNote =
    QStringLiteral("Subject performance averages across all active grades & streams");

QLabel *plainLabel(const QString &text, QWidget *parent, const char *role = nullptr,
                   const char *tone = nullptr) {
    auto *label = new QLabel(text, parent);
    // Subject names come from records: they show as typed.
    label->setTextFormat(Qt::PlainText);
    // A tone given without a role has no effect, since both are set together here.
    if (role) setStyleRole(label, role, tone);
    return label;
}

// Rounds for display only, so 66.67 becomes "66.7". QString::number ignores the locale and writes
// a point as the decimal sign.
QString oneDecimal(double value) {
    return QString::number(value, 'f', 1);
}

// A share of the learners in percent; 0 for a school without learners.
double shareOf(int part, int learners) {
    return learners > 0 ? part * 100.0 / learners : 0.0;
}

// Turns one subject's mean into display text. The rank is the caller's, counted from 1 after
// sorting; the band is taken as stored in the record and is not worked out again from the mean.
LeaderboardRow leaderboardRow(int rank, const SubjectMeanRow &subject) {
    const double mean = subject.meanScore;
    // The status follows the unrounded mean: 79.96 shows as 80.0% and is still "On Target";
    // only binary arithmetic's hair below a bound counts as the bound, as the grade does.
    const bool high = scoreReaches(mean, 80.0);
    // Leaving out the high scores makes the three outcomes exclusive: 85 is high, 72 is on target
    // and 50 is neither, which reads "Needs Support".
    const bool onTarget = !high && scoreReaches(mean, 65.0);
    // The values fill LeaderboardRow by position, so their order must follow its fields. Most of
    // them are strings, and the compiler would not notice two that were swapped.
    return {QStringLiteral("#%1").arg(rank),
            subject.subject,
            oneDecimal(mean) + QLatin1Char('%'),
            subject.band,
            QString::number(subject.assessmentCount),
            high ? QStringLiteral("High Performance")
                 : (onTarget ? QStringLiteral("On Target") : QStringLiteral("Needs Support")),
            high ? "settled" : (onTarget ? "ledger-charge" : "tile-amber-ink")};
}

// Marks that could not be read rank no subject and are not "no assessments yet": the one line
// says they could not be read.
QList<LeaderboardRow> leaderboardRows(QList<SubjectMeanRow> means, const QString &year,
                                      const Failure &readError) {
    QList<LeaderboardRow> rows;
    // The failure is tested before emptiness because showDiagnostics passes an empty list when the
    // marks were not read; the other order would report that as "No assessments recorded".
    if (!readError.isEmpty()) {
        const QString dash = QStringLiteral("\u2014");
        rows.append(
            {dash, unreadRecordsText(QStringLiteral("assessment marks"), readError), dash, dash, dash, dash});
        return rows;
    }
    if (means.isEmpty()) {
        // The optional year brings its own trailing space: without one the text reads "recorded
        // yet", with 2025 it reads "recorded for 2025 yet".
        rows.append(
            {QStringLiteral("—"),
             QStringLiteral("No assessments recorded %1yet — enter student marks in Assessments & Grades")
                 .arg(year.isEmpty() ? QString() : QStringLiteral("for %1 ").arg(year)),
             QStringLiteral("—"), QStringLiteral("—"), QStringLiteral("0"), QStringLiteral("No Data")});
        return rows;
    }
    // Highest mean first. The sort is stable, so equal means keep the order they came in and still
    // get different ranks: 72, 85, 72 gives 85 as #1, the first 72 as #2 and the second as #3. The
    // list was taken by value, so the caller's summary is not reordered.
    std::stable_sort(means.begin(), means.end(), [](const SubjectMeanRow &a, const SubjectMeanRow &b) {
        return a.meanScore > b.meanScore;
    });
    rows.reserve(means.size());
    for (qsizetype i = 0; i < means.size(); ++i)
        rows.append(leaderboardRow(int(i) + 1, means.at(i)));
    return rows;
}

} // namespace

AcademicDiagnosticsPage::AcademicDiagnosticsPage(QWidget *parent, FirstRead firstRead) : Page(parent) {
    // Must come before the first read, as showReading and showDiagnostics write to the labels and
    // the table model without checking them for null.
    buildUi();
    readFirst(firstRead);
}

// The labels and cards need no delete here: each got a parent when it was built, and Qt destroys
// children along with their parent.
AcademicDiagnosticsPage::~AcademicDiagnosticsPage() = default;

// The caption goes in first, so whatever a caller adds lands below it. The layout must stay a
// QVBoxLayout, because figureRow in buildUi casts it back to one without a check.
QFrame *AcademicDiagnosticsPage::makeCard(const QString &title, QWidget *parent) {
    auto *card = new QFrame(parent);
    setStyleRole(card, "summaryCard");
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(6);
    QLabel *caption = plainLabel(title, card, "summaryCardTitle");
    caption->setWordWrap(true);
    layout->addWidget(caption);
    return card;
}

void AcademicDiagnosticsPage::buildUi() {
    QScrollArea *scrollArea =
        makePageScroll(this, "dashboardScroll", "dashboardContent", QMargins(20, 18, 20, 24), 16);
    QWidget *contentWidget = scrollArea->widget();
    // An unchecked cast: it relies on makePageScroll giving the content widget a vertical box
    // layout.
    auto *content = static_cast<QVBoxLayout *>(contentWidget->layout());

    auto *header = new QVBoxLayout;
    header->setSpacing(3);
    QLabel *title =
        plainLabel(QStringLiteral("Academic Summary & Enrollment"), contentWidget, "dashboardTitle");
    QLabel *subtitle = plainLabel(
        QStringLiteral(
            "Subject averages, student distribution, fee collection progress, and registration records"),
        contentWidget, "dashboardSubtitle");
    for (QLabel *label : {title, subtitle}) {
        label->setWordWrap(true);
        header->addWidget(label);
    }
    content->addLayout(header);

    m_cardGrid = new QGridLayout;
    m_cardGrid->setSpacing(12);
    m_cardGrid->setColumnStretch(0, 1);
    m_cardGrid->setColumnStretch(1, 1);

    // Puts two labels side by side under a card's caption. The fee and registration cards add
    // their labels straight to the layout instead, one below the other.
    const auto figureRow = [](QFrame *card, QLabel *left, QLabel *right) {
        auto *row = new QHBoxLayout;
        row->addWidget(left);
        row->addWidget(right);
        static_cast<QVBoxLayout *>(card->layout())->addLayout(row);
    };
    m_genderCard = makeCard(QStringLiteral("Student Gender Breakdown"), contentWidget);
    // The zeros here and in the cards below are starting texts, not results. m_shown is false
    // until the first result, so the first read that starts replaces them with "Reading…".
    m_boysLabel = plainLabel(QStringLiteral("Boys: 0 (0.0%)"), m_genderCard, "summaryFigure", "boys");
    m_girlsLabel = plainLabel(QStringLiteral("Girls: 0 (0.0%)"), m_genderCard, "summaryFigure", "girls");
    figureRow(m_genderCard, m_boysLabel, m_girlsLabel);

    m_boardingCard = makeCard(QStringLiteral("Boarding & Day Scholars"), contentWidget);
    m_boardersLabel =
        plainLabel(QStringLiteral("Boarders: 0 (0.0%)"), m_boardingCard, "summaryFigure", "boarders");
    m_dayScholarsLabel =
        plainLabel(QStringLiteral("Day Scholars: 0 (0.0%)"), m_boardingCard, "summaryFigure", "day");
    figureRow(m_boardingCard, m_boardersLabel, m_dayScholarsLabel);

    m_feeCard = makeCard(QStringLiteral("Fee Collection Progress"), contentWidget);
    m_collectionRateLabel =
        plainLabel(QStringLiteral("Collection Rate: 0.0%"), m_feeCard, "summaryFigure", "rate");
    m_feeSummaryLabel = plainLabel(QStringLiteral("No fee payments recorded yet"), m_feeCard, "summaryNote");
    m_feeSummaryLabel->setWordWrap(true);
    m_feeCard->layout()->addWidget(m_collectionRateLabel);
    m_feeCard->layout()->addWidget(m_feeSummaryLabel);

    m_registrationCard = makeCard(QStringLiteral("Student Registration IDs"), contentWidget);
    m_registrationLabel = plainLabel(QStringLiteral("0% (0/0 Students with National/Candidate ID)"),
                                     m_registrationCard, "registrationBadge");
    m_registrationLabel->setWordWrap(true);
    m_registrationCard->layout()->addWidget(m_registrationLabel);
    // Needs all four cards made. m_gridColumns still holds its initial 2 here, so the page starts
    // as two by two until a resize finds it too narrow.
    placeCards();
    content->addLayout(m_cardGrid);

    auto *board = new QFrame(contentWidget);
    board->setProperty("class", QStringLiteral("ContentCard"));
    auto *boardLayout = new QVBoxLayout(board);
    boardLayout->setContentsMargins(16, 14, 16, 16);
    boardLayout->setSpacing(12);
    auto *boardHeader = new QHBoxLayout;
    boardHeader->addWidget(
        plainLabel(QStringLiteral("Subject Performance Leaderboard"), board, "teacherPanelTitle"));
    m_leaderboardNote = plainLabel(kLeaderboardNote, board, "summaryNote");
    m_leaderboardNote->setObjectName(QStringLiteral("leaderboardNote"));
    boardHeader->addWidget(m_leaderboardNote);
    boardHeader->addStretch();
    boardLayout->addLayout(boardHeader);

    // The order of these columns is also their index: the bold columns and the stretching column
    // below are picked by number and must be changed along with this list.
    m_leaderboard = new RecordTableModel<LeaderboardRow>(
        {{QStringLiteral("Rank"),
          [](const LeaderboardRow &r) { return r.rank; },
          ColumnFit::Content,
          {},
          Qt::AlignCenter},
         {QStringLiteral("Learning Area / Subject"), [](const LeaderboardRow &r) { return r.subject; },
          ColumnFit::Name},
         {QStringLiteral("Class Average"), [](const LeaderboardRow &r) { return r.average; },
          ColumnFit::Content},
         {QStringLiteral("Mastery Level"), [](const LeaderboardRow &r) { return r.band; },
          ColumnFit::Content},
         {QStringLiteral("Rubrics Logged"), [](const LeaderboardRow &r) { return r.count; },
          ColumnFit::Content},
         {QStringLiteral("Academic Status"), [](const LeaderboardRow &r) { return r.status; },
          ColumnFit::Content, [](const LeaderboardRow &r) { return r.statusInk; }}},
        board);
    // Rank, subject, average and status; the mastery level and the count stay in normal weight.
    for (const int column : {0, 1, 2, 5})
        m_leaderboard->setColumnBold(column);
    m_leaderboardTable = makeRecordTable(m_leaderboard, QStringLiteral("leaderboardTable"), board);
    m_leaderboardTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The table asks for at least this height even with a single message line in it, leaving the
    // page's own scroll area to deal with a low window.
    m_leaderboardTable->setMinimumHeight(420);
    // Column 1 is the subject, the one marked ColumnFit::Name above.
    fitColumnsToView(m_leaderboardTable, 1);
    boardLayout->addWidget(m_leaderboardTable);
    content->addWidget(board);
}

// Fills the grid row by row. With two columns the fee card, index 2, goes to row 1, column 0; with
// one column it goes to row 2. m_gridColumns divides here, so it must never be 0; resizeEvent sets
// only 1 or 2.
void AcademicDiagnosticsPage::placeCards() {
    QFrame *const cards[] = {m_genderCard, m_boardingCard, m_feeCard, m_registrationCard};
    for (int i = 0; i < 4; ++i)
        m_cardGrid->addWidget(cards[i], i / m_gridColumns, i % m_gridColumns);
}

void AcademicDiagnosticsPage::resizeEvent(QResizeEvent *event) {
    Page::resizeEvent(event);
    // A resize event can reach a widget before it is fully built; without the cards there is
    // nothing to rearrange.
    if (!m_cardGrid || !m_genderCard || !m_boardingCard || !m_feeCard || !m_registrationCard) return;
    // Two columns from 860 px of page width, one below that.
    const int columns = width() > 859 ? 2 : 1;
    // Most resizes stay on the same side of the bound, and the grid is then left untouched.
    if (columns == m_gridColumns) return;
    // Set before placeCards, which works out each card's place from it.
    m_gridColumns = columns;
    // The cards stay alive; only their places in the grid change.
    while (QLayoutItem *item = m_cardGrid->takeAt(0))
        delete item;
    m_cardGrid->setColumnStretch(0, 1);
    // With one column the second is empty; a stretch left at 1 would still give it half of the
    // width.
    m_cardGrid->setColumnStretch(1, columns == 2 ? 1 : 0);
    placeCards();
}

// Starts a read, or leaves it to m_read when one is already under way. The reading lambda touches
// no widget and gets the session by value; the lambda that shows the result is the one that writes
// to the page.
void AcademicDiagnosticsPage::refreshDiagnostics() {
    noteRead();
    if (!m_read.start()) return;
    // Only when nothing is on screen yet: on later refreshes the old figures stay until the new
    // ones replace them, so the page does not flicker.
    if (!m_shown) showReading();
    DatabaseManager *db = DatabaseManager::instance();
    // Taken once, so the read acts as the same person whose role later decides whether the fees
    // are shown, even if somebody else signs in meanwhile.
    const ActingSession session = db->actingSession();
    readInTurn<DiagnosticFigures>(
        this, m_read,
        [session] {
            const ActingUserScope acting(session);
            DatabaseManager *own = DatabaseManager::instance();
            return DiagnosticFigures{own->dashboards().fetchLearnerFigures(), own->fetchDashboardSummary()};
        },
        [this, role = session.user.role](DiagnosticFigures read) { showDiagnostics(read, role); },
        [this] { refreshDiagnostics(); }, [this] { markStale(); });
}

void AcademicDiagnosticsPage::dropUserResults() {
    showReading();
}

void AcademicDiagnosticsPage::showReading() {
    // Also makes a refresh that follows a change of user start from the reading text again.
    m_shown = false;
    // Words, not a lone ellipsis: a faint glyph in the softer inks would not read.
    const QString reading = QStringLiteral("Reading\u2026");
    for (QLabel *label : {m_boysLabel, m_girlsLabel, m_boardersLabel, m_dayScholarsLabel,
                          m_collectionRateLabel, m_feeSummaryLabel, m_registrationLabel})
        label->setText(reading);
    // No rows at all while reading; the "No assessments" line belongs to a finished read that
    // found none.
    m_leaderboard->setRecords({});
}

void AcademicDiagnosticsPage::showDiagnostics(const DiagnosticFigures &read, const QString &role) {
    // Set even when parts of the read failed: dashes and reasons are a result too, and stay until
    // the next read ends.
    m_shown = true;
    const DashboardSummary &summary = read.summary;
    showLearners(read.learners);
    // Both must agree: the role has to be one that sees the school's money, and the summary must
    // not have been read with the money held back.
    showFees(summary, AccessPolicy::seesSchoolMoney(role) && !summary.moneyWithheld());

    // The averages are of the school's year alone, which the note names.
    const QString year = summary.marks.ok() ? summary.marks.value().meansYear : QString();
    m_leaderboardNote->setText(year.isEmpty() ? kLeaderboardNote
                                              : kLeaderboardNote + QStringLiteral(" for %1").arg(year));
    // value() is asked for only after ok(). On a failure an empty list goes along with it, and
    // leaderboardRows looks at the failure first.
    m_leaderboard->setRecords(
        leaderboardRows(summary.marks.ok() ? summary.marks.value().subjectMeans : QList<SubjectMeanRow>(),
                        year, summary.marks.failure()));
}

void AcademicDiagnosticsPage::showLearners(const Fetched<LearnerFigures> &read) {
    // A register that could not be read has no boys, no boarders and nobody registered to show:
    // each figure says "—" and the registration card says why.
    for (QFrame *card : {m_genderCard, m_boardingCard, m_registrationCard})
        card->setToolTip(read.ok() ? QString()
                                   : unreadRecordsText(QStringLiteral("learner register"), read.failure()));
    // Nothing below may run for a failed read, since it takes value().
    if (!read.ok()) {
        const QString dash = QStringLiteral("\u2014");
        m_boysLabel->setText(QStringLiteral("Boys: %1").arg(dash));
        m_girlsLabel->setText(QStringLiteral("Girls: %1").arg(dash));
        m_boardersLabel->setText(QStringLiteral("Boarders: %1").arg(dash));
        m_dayScholarsLabel->setText(QStringLiteral("Day Scholars: %1").arg(dash));
        m_registrationLabel->setText(unreadRecordsText(QStringLiteral("learner register"), read.failure()));
        return;
    }
    const LearnerFigures &learners = read.value();
    const int n = learners.learners;
    // Girls and day scholars are the remainder after boys and boarders, so each pair of counts
    // adds up to the number of learners.
    const int girls = n - learners.boys;
    const int dayScholars = n - learners.boarders;
    const double boardersShare = shareOf(learners.boarders, n);
    m_boysLabel->setText(QStringLiteral("Boys: %1 (%2%)")
                             .arg(QString::number(learners.boys), oneDecimal(shareOf(learners.boys, n))));
    m_girlsLabel->setText(
        QStringLiteral("Girls: %1 (%2%)").arg(QString::number(girls), oneDecimal(shareOf(girls, n))));
    m_boardersLabel->setText(QStringLiteral("Boarders: %1 (%2%)")
                                 .arg(QString::number(learners.boarders), oneDecimal(boardersShare)));
    // The share is 100 less the boarders' share, so the pair matches: 3 boarders of 7 show 42.9%
    // and 57.1%. Without learners it must be 0, as 100 less 0 would claim 100% of nobody.
    m_dayScholarsLabel->setText(
        QStringLiteral("Day Scholars: %1 (%2%)")
            .arg(QString::number(dayScholars), oneDecimal(n > 0 ? 100.0 - boardersShare : 0.0)));
    // A whole number, cut rather than rounded: 2 of 3 read 66%.
    const qint64 registeredShare = n > 0 ? qint64(learners.registered) * 100 / n : 0;
    m_registrationLabel->setText(
        QStringLiteral("%1% (%2/%3 Students Registered)")
            .arg(QString::number(registeredShare), QString::number(learners.registered), QString::number(n)));
}

// Checks in order whether the viewer may see money, whether the totals were read, and only then
// the figures. Each path sets both labels and the tooltip, so nothing from an earlier result stays
// behind.
void AcademicDiagnosticsPage::showFees(const DashboardSummary &summary, bool seesMoney) {
    // The school's fee totals are its money: a role that does not keep it is not shown them.
    if (!seesMoney) {
        m_collectionRateLabel->setText(QStringLiteral("Collection Rate: \u2014"));
        m_feeSummaryLabel->setText(charts::moneyNotShownText());
        // Clears a reason left by an earlier failed read.
        m_feeCard->setToolTip(QString());
        return;
    }
    // A ledger that could not be read is not one without payments: no rate, no "nothing yet".
    if (!summary.fees.ok()) {
        m_collectionRateLabel->setText(QStringLiteral("Collection Rate: \u2014"));
        m_feeSummaryLabel->setText(unreadTotalsText());
        m_feeCard->setToolTip(QStringLiteral("%1: %2").arg(unreadTotalsText(), summary.fees.why()));
        return;
    }
    m_feeCard->setToolTip(QString());
    const FeeSummary &fees = summary.fees.value();
    const std::optional<double> rate = charts::collectedShare(fees.billed, fees.collected, fees.pending);
    // Tests whether there is a rate, not whether it is zero: 1,000 billed with nothing paid shows
    // 0.0%, while a school with nothing to collect shows a dash.
    m_collectionRateLabel->setText(rate ? QStringLiteral("Collection Rate: %1%").arg(oneDecimal(*rate))
                                        : QStringLiteral("Collection Rate: \u2014"));
    const LocalizationManager *money = LocalizationManager::instance();
    // The sentence follows the money collected, not the rate, so a school that has billed but
    // received nothing reads "No fee payments recorded yet" beside 0.0%.
    m_feeSummaryLabel->setText(fees.collected.isPositive() ? QStringLiteral("%1 collected (%2 outstanding)")
                                                                 .arg(money->formatCurrency(fees.collected),
                                                                      money->formatCurrency(fees.pending))
                                                           : QStringLiteral("No fee payments recorded yet"));
}

} // namespace quellora
