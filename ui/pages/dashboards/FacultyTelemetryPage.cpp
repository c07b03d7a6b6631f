/*
 * Shows the day's staff attendance as four figure cards, a strip of duty chips and a staff table.
 * The widgets are built once by buildUi; refreshFacultyTelemetry then reads four sets of records
 * on another thread and hands them as one StaffFigures to showStaffFigures, which rewrites the
 * texts. Two members carry state between calls: m_read keeps reads from overlapping, and m_shown
 * tells whether a result has arrived, so that a refresh knows whether to put an ellipsis on the
 * cards meanwhile. If one of the four reads fails, the cards and the table show no figures at all.
 */
#include "ui/pages/dashboards/FacultyTelemetryPage.h"

#include "core/accounts/ActingUser.h"
#include "core/dashboards/DashboardSummary.h"
#include "core/database/DatabaseManager.h"
#include "core/staff/StaffRecords.h"
#include "core/timetable/TimetableRecords.h"
#include "ui/pages/dashboards/DashboardViews.h"
#include "ui/widgets/FlowLayout.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/ReadOffTheWindow.h"
#include "ui/widgets/RecordTableModel.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace quellora {

// What the page shows, read together on a thread of its own: the school's summary among it grows
// with the school.
struct StaffFigures {
    // The worker in refreshFacultyTelemetry fills these by position, so its list of fetches must
    // follow the order of the fields.
    DashboardSummary summary;
    Fetched<QList<StaffRecord>> registry;
    Fetched<QList<TeacherDutyRecord>> roster;
    Fetched<QList<TimetableEntryRecord>> week;
};

// One line of the staff table as shown, or the line that says there is no staff yet.
struct FacultyStaffRow {
    // Rows are built by position and the eight texts share one type: swapping two fields still
    // compiles but puts texts under the wrong headings. Change the order here together with both
    // rowOf functions and the placeholder in staffRows.
    QString member;
    QString department;
    QString homeroom;
    QString signIn;
    QString lessonAndRoom;
    QString load;
    QString duty;
    QString action;
    // Marks the line that stands for an empty staff list, so that it gets neither sign-in ink nor
    // the link look in the Action column.
    bool placeholder = false;
};

namespace {

// Without a role the label stays unstyled, as for the value and caption labels of the cards, which
// buildUi styles afterwards with their tones.
QLabel *plainLabel(const QString &text, QWidget *parent, const char *role = nullptr) {
    auto *label = new QLabel(text, parent);
    // Names and duty posts come from records: they show as typed.
    label->setTextFormat(Qt::PlainText);
    if (role) setStyleRole(label, role);
    return label;
}

QString orDash(const QString &text) {
    return text.isEmpty() ? QStringLiteral("—") : text;
}

// Builds a table line from the summary's board, replacing blanks with wording fit for display.
// Lesson "Mathematics" with room "Lab 2" becomes "Mathematics (Lab 2)"; without a room the
// brackets are left out.
FacultyStaffRow rowOf(const StaffStatusRow &r) {
    QString lessonAndRoom = r.currentLesson;
    if (!r.currentRoom.isEmpty()) lessonAndRoom += QStringLiteral(" (%1)").arg(r.currentRoom);
    // Both values go into a single arg call, which replaces the markers in one pass; with chained
    // calls, a "%2" typed in a name would be taken for a marker.
    return {QStringLiteral("%1 (%2)").arg(r.name, r.staffNo),
            r.department.isEmpty() ? QStringLiteral("Teaching") : r.department,
            orDash(r.homeroom),
            r.clockIn.isEmpty() ? QStringLiteral("Not checked in") : r.clockIn,
            lessonAndRoom,
            QStringLiteral("%1 periods").arg(r.weeklyPeriods),
            orDash(r.duty),
            QStringLiteral("Timetable")};
}

// Only when the summary's board is empty while the staff list is not (the two reads disagree).
FacultyStaffRow rowOf(const StaffRecord &s) {
    // A staff record supplies just the name, number and department here, so the other columns get
    // fixed texts. "Not checked in" must keep the word "not", which signInInk looks for.
    return {QStringLiteral("%1 (%2)").arg(s.full_name, s.staff_no),
            s.role_department.isEmpty() ? QStringLiteral("Teaching") : s.role_department,
            QStringLiteral("—"),
            QStringLiteral("Not checked in"),
            QStringLiteral("—"),
            QStringLiteral("0 periods"),
            QStringLiteral("None"),
            QStringLiteral("Timetable")};
}

// The ink is chosen from the displayed text, not from a flag: a text containing "not" in either
// case counts as unsigned, another one, such as a clock-in time, as settled. Rewording "Not
// checked in" without that word would colour absent staff as signed in.
const char *signInInk(const FacultyStaffRow &row) {
    if (row.placeholder) return nullptr;
    return row.signIn.contains(QLatin1String("not"), Qt::CaseInsensitive) ? "faculty-unsigned" : "settled";
}

QList<FacultyStaffRow> staffRows(const QList<StaffStatusRow> &board, const QList<StaffRecord> &staff) {
    QList<FacultyStaffRow> rows;
    // The board is preferred because it carries sign-in, lesson and load; the staff list is used
    // only when the board is empty, and the two are not merged.
    if (!board.isEmpty()) {
        rows.reserve(board.size());
        for (const StaffStatusRow &r : board)
            rows.append(rowOf(r));
    } else {
        rows.reserve(staff.size());
        for (const StaffRecord &s : staff)
            rows.append(rowOf(s));
    }
    // Reached only when both lists are empty. The hint sits in the fifth field, the subject and
    // room column, and the closing true sets placeholder.
    if (rows.isEmpty()) {
        const QString dash = QStringLiteral("—");
        rows.append({QStringLiteral("No staff members added yet"), dash, dash, dash,
                     QStringLiteral("Go to Staff & Classes to add teachers and staff"), dash, dash, dash,
                     true});
    }
    return rows;
}

// Limits the chips only; the duty card's figure still counts the whole roster, so 8 duties show as
// 8 above five chips.
constexpr int kChipLimit = 5;

// A word-wrapped label asks for a narrow box, so a flow layout would break a sentence after a
// few words even on a wide page; this one asks for its whole line and wraps only when the row
// is narrower.
class WrappingNote : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override {
        const QSize wrapped = QLabel::sizeHint();
        // Width of the text on one line plus the label's contents margins, its own margin on both
        // sides and 2 spare pixels. The larger of this and the wrapped width is returned, so the
        // hint is not narrower than QLabel's.
        const int line = fontMetrics().horizontalAdvance(text()) + contentsMargins().left() +
                         contentsMargins().right() + 2 * margin() + 2;
        return {std::max(wrapped.width(), line), wrapped.height()};
    }
};

} // namespace

FacultyTelemetryPage::FacultyTelemetryPage(QWidget *parent, FirstRead firstRead) : Page(parent) {
    // Must come before the first read, since the refresh writes to the labels and the staff model
    // that are created here.
    buildUi();
    readFirst(firstRead);
}

FacultyTelemetryPage::~FacultyTelemetryPage() = default;

void FacultyTelemetryPage::buildUi() {
    m_scrollArea = makePageScroll(this, "facultyScroll", "facultyContent", QMargins(24, 20, 24, 24), 16);
    m_contentWidget = m_scrollArea->widget();
    // The cast is unchecked, so the content widget from makePageScroll must have a QVBoxLayout;
    // with another kind of layout the calls below would be undefined behaviour.
    auto *content = static_cast<QVBoxLayout *>(m_contentWidget->layout());

    m_titleLabel =
        plainLabel(QStringLiteral("Staff Attendance & Duty Roster"), m_contentWidget, "dashboardTitle");
    m_subtitleLabel =
        plainLabel(QStringLiteral("Daily teacher sign-in status, class assignments, and weekly duty roster"),
                   m_contentWidget, "facultySubtitle");
    for (QLabel *label : {m_titleLabel, m_subtitleLabel}) {
        label->setWordWrap(true);
        content->addWidget(label);
    }

    m_openTimetableButton =
        makeStyledButton(glyphText(0xF073, QStringLiteral("Open Timetable")), nullptr, m_contentWidget);
    setStyleRole(m_openTimetableButton, "openTimetable");
    // The page does not switch by itself: it emits the index of the page wanted and leaves the
    // navigation to whoever is connected to the signal.
    connect(m_openTimetableButton, &QPushButton::clicked, this,
            [this] { emit navigateRequested(TimetablePageIndex); });
    content->addWidget(makeFlowContainer({m_openTimetableButton}, m_contentWidget, 8, 6));

    struct CardSpec {
        char16_t icon;
        const char *title;
    };
    // The order must match the card constants (ActiveStaffCard, SignedInCard, LessonsCard,
    // DutiesCard), because showStaffFigures uses them to index m_values and m_captions. A moved
    // entry would put a figure under another card's title.
    constexpr CardSpec kCards[CardCount] = {{0xF0C0, "ACTIVE STAFF"},
                                            {0xF017, "SIGNED IN TODAY"},
                                            {0xF02D, "TIMETABLE LESSONS"},
                                            {0xF058, "DUTY ASSIGNMENTS"}};
    m_cardGrid = new QGridLayout;
    m_cardGrid->setSpacing(14);
    // Starts with the cards in one row; resizeEvent places them anew when the width calls for
    // another number of columns.
    for (int i = 0; i < CardCount; ++i) {
        m_cards[i] =
            createKpiCard(kCards[i].icon, QString::fromLatin1(kCards[i].title), &m_values[i], &m_captions[i]);
        m_cardGrid->addWidget(m_cards[i], 0, i);
        m_cardGrid->setColumnStretch(i, 1);
    }
    // Each figure keeps its hue, whatever its count says.
    const char *tones[CardCount][2] = {
        {"green", "green"}, {"sky", "sky"}, {"violet", "violet"}, {"green", "green"}};
    for (int i = 0; i < CardCount; ++i) {
        setStyleRole(m_values[i], "facultyValue", tones[i][0]);
        setStyleRole(m_captions[i], "facultyCaption", tones[i][1]);
    }
    content->addLayout(m_cardGrid);

    m_dutyCard = new QFrame(m_contentWidget);
    m_dutyCard->setObjectName(QStringLiteral("TodCard"));
    setStyleRole(m_dutyCard, "facultyCard", "duty");
    auto *duty = new QVBoxLayout(m_dutyCard);
    duty->setContentsMargins(16, 14, 16, 14);
    duty->setSpacing(10);
    m_dutyTitleLabel = plainLabel(QStringLiteral("TEACHER-ON-DUTY ROSTER"), m_dutyCard, "dutyRosterTitle");
    duty->addWidget(m_dutyTitleLabel);
    m_chipHost = new QWidget(m_dutyCard);
    // The pointer is not kept: the layout belongs to m_chipHost, and showStaffFigures gets it back
    // through layout() to refill the chips.
    new FlowLayout(m_chipHost, 0, 10, 8);
    duty->addWidget(m_chipHost);
    content->addWidget(m_dutyCard);

    m_tableCard = new QFrame(m_contentWidget);
    m_tableCard->setObjectName(QStringLiteral("TableCard"));
    setStyleRole(m_tableCard, "facultyCard");
    auto *table = new QVBoxLayout(m_tableCard);
    table->setContentsMargins(16, 14, 16, 16);
    table->setSpacing(12);
    m_tableTitleLabel =
        plainLabel(QStringLiteral("Teaching & Support Staff Status"), m_tableCard, "staffTableTitle");
    table->addWidget(m_tableTitleLabel);

    // Makes a column's getter from a pointer to one of the row's fields. The inner lambda captures
    // the pointer by value, since the parameter is gone by the time the model calls the getter.
    const auto text = [](QString FacultyStaffRow::*field) {
        return [field](const FacultyStaffRow &row) { return row.*field; };
    };
    m_staff = new RecordTableModel<FacultyStaffRow>(
        {{QStringLiteral("Staff Member"), text(&FacultyStaffRow::member), ColumnFit::Content},
         {QStringLiteral("Department"), text(&FacultyStaffRow::department), ColumnFit::Name},
         {QStringLiteral("Class Assigned"), text(&FacultyStaffRow::homeroom), ColumnFit::Content},
         {QStringLiteral("Sign-In Status"), text(&FacultyStaffRow::signIn), ColumnFit::Content, signInInk},
         {QStringLiteral("Current Subject & Room"), text(&FacultyStaffRow::lessonAndRoom), ColumnFit::Text},
         {QStringLiteral("Weekly Load"), text(&FacultyStaffRow::load), ColumnFit::Content},
         {QStringLiteral("Duty Post"), text(&FacultyStaffRow::duty), ColumnFit::Name, {}, {}, 200},
         {QStringLiteral("Action"), text(&FacultyStaffRow::action), ColumnFit::Content,
          [](const FacultyStaffRow &row) { return row.placeholder ? nullptr : "palette-link"; },
          Qt::AlignCenter}},
        m_tableCard);
    // Column numbers follow the list above: sign-in is 3, subject and room 4, action 7. Inserting
    // or moving a column means adjusting these and the 4 given to fitColumnsToView.
    for (const int column : {0, 3, 7})
        m_staff->setColumnBold(column);
    m_staffTable = makeRecordTable(m_staff, QStringLiteral("staffTable"), m_tableCard);
    setStyleRole(m_staffTable, "facultyTable");
    m_staffTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_staffTable->verticalHeader()->setDefaultSectionSize(48);
    m_staffTable->setMinimumHeight(420);
    fitColumnsToView(m_staffTable, 4);
    table->addWidget(m_staffTable);
    content->addWidget(m_tableCard);
}

// Returns the frame and hands the two changing labels back through the pointers, which must not be
// null. Both start as a dash until a refresh writes to them. The title takes the spare width of
// the top row, which pushes the icon to the right edge.
QFrame *FacultyTelemetryPage::createKpiCard(char16_t iconCodePoint, const QString &title, QLabel **valueLabel,
                                            QLabel **captionLabel) {
    auto *frame = new QFrame(m_contentWidget);
    frame->setObjectName(QStringLiteral("KpiCard"));
    setStyleRole(frame, "facultyCard");
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(4);
    auto *top = new QHBoxLayout;
    top->addWidget(plainLabel(title, frame, "facultyCardTitle"), 1);
    auto *icon = new QLabel(iconGlyph(iconCodePoint), frame);
    icon->setFont(iconFont(13));
    top->addWidget(icon);
    layout->addLayout(top);
    *valueLabel = plainLabel(QStringLiteral("—"), frame);
    layout->addWidget(*valueLabel);
    *captionLabel = plainLabel(QStringLiteral("—"), frame);
    layout->addWidget(*captionLabel);
    return frame;
}

void FacultyTelemetryPage::resizeEvent(QResizeEvent *event) {
    Page::resizeEvent(event);
    // A resize can arrive before buildUi has made the grid and all its cards; there is nothing to
    // arrange then.
    if (!m_cardGrid || std::any_of(m_cards.begin(), m_cards.end(), [](QFrame *card) { return !card; }))
        return;
    // Four columns from 980 pixels, two from 520, otherwise one. At 800 pixels the card with index
    // 3 lands in row 1, column 1.
    const int columns = width() > 979 ? 4 : (width() > 519 ? 2 : 1);
    if (columns == m_gridColumns) return;
    m_gridColumns = columns;
    // The cards stay alive; only their places in the grid change.
    while (QLayoutItem *item = m_cardGrid->takeAt(0))
        delete item;
    // Goes over all the card columns, not just those in use: a column left empty would otherwise
    // keep its stretch from the wider arrangement and take up room beside the cards.
    for (int column = 0; column < CardCount; ++column)
        m_cardGrid->setColumnStretch(column, column < columns ? 1 : 0);
    for (int i = 0; i < CardCount; ++i)
        m_cardGrid->addWidget(m_cards[i], i / columns, i % columns);
}

void FacultyTelemetryPage::refreshFacultyTelemetry() {
    noteRead();
    // While a read is underway, start() refuses and this call ends here; the callback given below
    // calls this method again for the read that has to follow.
    if (!m_read.start()) return;
    DatabaseManager *db = DatabaseManager::instance();
    // Until the first figures come the cards show none.
    if (!m_shown)
        for (QLabel *value : m_values)
            value->setText(QStringLiteral("\u2026"));
    // Taken before the read starts and copied into the worker, where ActingUserScope applies it,
    // so the fetches run for the user who was signed in when the refresh was asked for. The scope
    // has to be alive during all four fetches.
    const ActingSession session = db->actingSession();
    readInTurn<StaffFigures>(
        this, m_read,
        [session] {
            const ActingUserScope acting(session);
            // The worker asks for the instance on its own thread instead of capturing db from the
            // window's.
            DatabaseManager *own = DatabaseManager::instance();
            return StaffFigures{own->fetchDashboardSummary(), own->fetchStaff(QString()),
                                own->fetchTeacherDuties(QString()), own->fetchAllTimetableEntries()};
        },
        [this](StaffFigures read) { showStaffFigures(read); }, [this] { refreshFacultyTelemetry(); },
        [this] { markStale(); });
}

void FacultyTelemetryPage::dropUserResults() {
    // Makes the next refresh treat the page as not yet filled, so that it shows the ellipsis again
    // until its own result comes.
    m_shown = false;
    for (QLabel *value : m_values)
        value->setText(QStringLiteral("\u2026"));
    // Passes an empty list directly, not through staffRows, so the table goes blank instead of
    // claiming that no staff have been added.
    m_staff->setRecords({});
}

void FacultyTelemetryPage::showStaffFigures(const StaffFigures &read) {
    // Set before the failure check, so a failed read counts as shown too: the next refresh leaves
    // the dashes and the reason in place until its result comes.
    m_shown = true;
    const DashboardSummary &summary = read.summary;
    const Fetched<QList<StaffRecord>> &registry = read.registry;
    const Fetched<QList<TeacherDutyRecord>> &roster = read.roster;
    const Fetched<QList<TimetableEntryRecord>> &week = read.week;
    // Staff, roster or lessons that could not be read show no figure and no board: "0 staff" or
    // "no duties assigned" would be read as the school's.
    for (const Failure &why : {summary.unread(), registry.failure(), roster.failure(), week.failure()}) {
        // The first failure in the list supplies the reason for all four captions. The return
        // below also protects the value() calls further down, which are reached only when none of
        // the reads reported a failure.
        if (why.isEmpty()) continue;
        for (QLabel *value : m_values)
            value->setText(QStringLiteral("\u2014"));
        for (QLabel *caption : m_captions)
            caption->setText(unreadRecordsText(QStringLiteral("staff records"), why));
        m_staff->setRecords({});
        return;
    }
    const QList<StaffRecord> &staff = registry.value();
    const QList<TeacherDutyRecord> &duties = roster.value();
    const qsizetype lessons = week.value().size();
    const qsizetype members = staff.size();
    const int signedIn = summary.punches.value().staffClockedInToday;

    m_values[ActiveStaffCard]->setText(QString::number(members));
    m_captions[ActiveStaffCard]->setText(members > 0 ? QStringLiteral("%1 signed in today").arg(signedIn)
                                                     : QStringLiteral("No staff members added yet"));
    // More identities may punch in than there are staff records (unmatched terminal users).
    // With no staff there is nobody to count: no share.
    const std::optional<double> share =
        members > 0 ? std::optional<double>(std::min(signedIn * 100.0 / double(members), 100.0))
                    : std::nullopt;
    m_values[SignedInCard]->setText(percentText(share));
    // Depends on the sign-ins, not the members: with 40 staff and nobody in yet, the card reads
    // 0.0% above the waiting text.
    m_captions[SignedInCard]->setText(
        signedIn > 0 ? QStringLiteral("%1/%2 staff checked in today").arg(signedIn).arg(members)
                     : QStringLiteral("Waiting for today's check-ins"));
    m_values[LessonsCard]->setText(QString::number(lessons));
    m_captions[LessonsCard]->setText(lessons > 0 ? QStringLiteral("%1 scheduled weekly lessons").arg(lessons)
                                                 : QStringLiteral("No timetable generated yet"));
    m_values[DutiesCard]->setText(QString::number(duties.size()));
    m_captions[DutiesCard]->setText(duties.isEmpty() ? QStringLiteral("Assign duties in Timetable & Duties")
                                                     : QStringLiteral("Active weekly duty posts"));

    QLayout *chips = m_chipHost->layout();
    // takeAt gives up the layout item but not its widget, which remains a child of m_chipHost. It
    // is hidden at once because deleteLater acts only when control returns to the event loop, and
    // until then the old chip would be drawn among the new ones.
    while (QLayoutItem *item = chips->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (duties.isEmpty()) {
        auto *none =
            new WrappingNote(QStringLiteral("No teacher duties assigned yet. Open Timetable & Duties to "
                                            "set up the weekly duty roster."),
                             m_chipHost);
        none->setTextFormat(Qt::PlainText);
        setStyleRole(none, "noDuties");
        none->setWordWrap(true);
        chips->addWidget(none);
    } else {
        // Takes the first duties in the order the roster came in. The bound is the smaller of the
        // two counts, so three duties give three chips.
        for (qsizetype i = 0; i < std::min<qsizetype>(duties.size(), kChipLimit); ++i) {
            auto *chip = new QFrame(m_chipHost);
            chip->setObjectName(QStringLiteral("TodChip"));
            chip->setMinimumWidth(160);
            auto *layout = new QVBoxLayout(chip);
            layout->setContentsMargins(10, 8, 10, 8);
            layout->setSpacing(2);
            layout->addWidget(plainLabel(duties.at(i).duty_area, chip, "dutyChipArea"));
            layout->addWidget(plainLabel(duties.at(i).teacher_name, chip, "dutyChipName"));
            chips->addWidget(chip);
        }
    }

    // Both sources are passed on, since staffRows falls back to the staff list when the board is
    // empty.
    m_staff->setRecords(staffRows(summary.board.value().staffStatusBoard, staff));
}

} // namespace quellora
