/*
 * Shows the signed-in user six cards, a chart panel and, for a teacher, the day's lessons and
 * duty. refreshData sets the heading and buttons for the user's view, then readFiguresLater runs
 * readFigures on another thread and hands the resulting DashboardFigures to showFigures, which
 * fills the cards, charts and table. m_shownFor remembers whose figures are on show, so those of
 * another user give way to a reading state first. m_kpiColumns must be zeroed before relayoutCards
 * when the set of visible cards changes, or the grid keeps its old places. A figure that could not
 * be read carries its failure along and shows as a dash or a message.
 */
#include "ui/pages/dashboards/DashboardPage.h"

#include "core/accounts/ActingUser.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/dashboards/DashboardSummary.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SqlQuery.h"
#include "core/learners/TeacherScopes.h"
#include "core/security/AccessPolicy.h"
#include "core/timetable/TimetableRecords.h"
#include "core/util/Clock.h"
#include "devices/discovery/HardwareDiscoveryManager.h"
#include "ui/pages/dashboards/ChartGeometry.h"
#include "ui/pages/dashboards/DashboardViews.h"
#include "ui/pages/dashboards/GpuAnalyticsWidget.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/ReadOffTheWindow.h"
#include "ui/widgets/RecordTableModel.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace quellora {

// One line of the teacher's lessons of the day, or the line that says there are none.
struct TeacherLessonRow {
    // The texts are ready for display, so the table's column functions return them unchanged;
    // missing parts are already a dash here.
    QString slot;
    QString grade;
    QString subject;
    QString room;
    QString status;
    // True for a real lesson only. The filler rows leave it false, which keeps the scheduled style
    // off their status cell.
    bool scheduled = false;
};

// Everything the page shows of the school for one user, read together on a thread of its own:
// at a large school the summary alone reads hundreds of thousands of rows.
struct DashboardFigures {
    // Read for every view, while the members below are read for one view each. Those not read keep
    // defaults that look like successful empty reads, so go by the view before using them.
    DashboardSummary summary;
    // The bursar's count of invoices.
    Fetched<int> invoices = Fetched<int>::rows(0);
    // The teacher's staff row, lessons and the week's roster. Lessons or a roster that could not
    // be read show no count and no duty, never none; nor do they when whose they are could not
    // be read.
    int staffId = 0;
    // False when the account's staff row could not be looked up. A staffId of 0 with this true
    // means the account is bound to nobody.
    bool staffRead = true;
    // The lessons of the whole week, not of today; showFigures picks the day's out of them.
    QList<TimetableEntryRecord> lessons;
    // Set when either the staff lookup or the timetable read failed. In both cases lessons stays
    // empty, so test this before taking an empty list for a free week.
    Failure unreadLessons;
    Fetched<QList<TeacherDutyRecord>> roster = Fetched<QList<TeacherDutyRecord>>::rows({});
};

namespace {

// Read on the calling thread's own connection, acting for the session that asked.
DashboardFigures readFigures(const ActingSession &session, DashboardView view) {
    // Must stand before the first fetch and live to the end of the function, so that every read
    // below is made as the session's user and not as whoever is at the desk by then.
    const ActingUserScope acting(session);
    DatabaseManager *db = DatabaseManager::instance();
    DashboardFigures read;
    read.summary = db->fetchDashboardSummary();
    if (view == DashboardView::Bursar) read.invoices = db->countFeeInvoices();
    // The staff lookup, timetable and roster are of use to the teacher's panel and cards alone, so
    // the other views are spared those reads.
    if (view != DashboardView::Teacher) return read;
    // Lessons are found by staff row, not by user account, so the account is first resolved to its
    // staff id.
    const Fetched<int> bound = TeacherScopeResolver(db->database()).boundStaffId(session.user);
    read.staffRead = bound.ok();
    if (read.staffRead)
        read.staffId = bound.value();
    else
        read.unreadLessons = bound.failure();
    // An account bound to nobody skips the timetable read and keeps an empty list without a
    // failure, which later shows as 0 slots and not as a dash.
    if (read.staffId > 0) {
        const Fetched<QList<TimetableEntryRecord>> lessons =
            db->fetchTimetableForTeacher(read.staffId, QString());
        if (lessons.ok())
            read.lessons = lessons.value();
        else
            read.unreadLessons = lessons.failure();
    }
    // Read even when staffId is 0: teacherDutyText is given the whole roster together with the id.
    read.roster = db->fetchTeacherDuties(QString());
    return read;
}

// The slots' icons and colour tones, fixed when the page is built.
struct CardSlot {
    char16_t icon;
    // Handed to the style of the card's frame, its icon and its link, so one word colours all
    // three.
    const char *tone;
};
// The order fixes the slot numbers 0 to 5 that showFigures fills. Icon and tone belong to the
// slot, not to the figure: slot 2 looks the same for fees collected, the collection rate and a
// teacher's assessments. relayoutCards places cards only when there are exactly six, so adding an
// entry here means changing it too.
constexpr CardSlot kCardSlots[] = {{0xF0C0, "blue"},  {0xF51C, "violet"}, {0xF09D, "green"},
                                   {0xF15C, "amber"}, {0xF017, "sky"},    {0xF02D, "indigo"}};

QLabel *plainLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    // Names and duty texts come from records: they show as typed.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// QString::number does not group digits or follow the interface language: 12500 reads "12500".
QString countText(qint64 count) {
    return QString::number(count);
}

// The learners counted, or "—" when they could not be.
QString learnersText(const DashboardSummary &summary) {
    return summary.learners.ok() ? countText(summary.learners.value().activeStudents) : QStringLiteral("—");
}

// Whose figures the page shows: the user and the desk's sign-in they were read under.
QString shownForOf(const UserRecord &user, quint64 signIn) {
    // User 7 on sign-in 3 gives 7, the role and 3 joined by slashes. A change of role or a new
    // sign-in by the same user makes another key, so old figures are not taken for current ones.
    // The three-argument arg fills the places in one pass, so a percent sign in the role is left
    // alone.
    return QStringLiteral("%1/%2/%3").arg(QString::number(user.id), user.role, QString::number(signIn));
}

QString moneyText(Money amount) {
    return LocalizationManager::instance()->formatCurrency(amount);
}

} // namespace

// buildUi comes first because refreshData, which both the file follower and the first read lead
// to, writes straight into the widgets it creates.
DashboardPage::DashboardPage(QWidget *parent, FirstRead firstRead) : Page(parent) {
    buildUi();
    // The overview follows the school's file while it is shown: a payment or a mark written at
    // another desk, or by the portal, shows within a few seconds. One pragma a tick, no read,
    // while nothing changed.
    followSchoolFile(
        this, kFollowIntervalMs, [this] { return m_readMark; }, [this] { refreshData(); });
    // Built for the window, the page reads as it is first shown. Its figures come from a thread
    // of their own, so the window appears at once; until they come the cards say they are being
    // read, never a figure or an empty state the page has not read.
    readFirst(firstRead);
}

DashboardPage::~DashboardPage() = default;

void DashboardPage::buildUi() {
    // The left and right margins of 18 px add up to the 36 px that relayoutCards takes off for the
    // charts; change them together.
    m_scrollArea = makePageScroll(this, "dashboardScroll", "dashboardContent", QMargins(18, 16, 18, 24), 16);
    m_contentWidget = m_scrollArea->widget();
    // The cast is unchecked, so makePageScroll has to give the content widget a QVBoxLayout.
    auto *content = static_cast<QVBoxLayout *>(m_contentWidget->layout());
    // The viewport also changes width when the vertical scroll bar comes or goes, which resizes
    // the viewport but not the page; eventFilter catches that.
    m_scrollArea->viewport()->installEventFilter(this);

    auto *header = new QVBoxLayout;
    header->setSpacing(2);
    m_headerTitleLabel = plainLabel(QStringLiteral("School Overview"), m_contentWidget);
    setStyleRole(m_headerTitleLabel, "dashboardTitle");
    m_headerSubtitleLabel = plainLabel(
        QStringLiteral("Daily overview of attendance, fee collection, classes, and school performance"),
        m_contentWidget);
    setStyleRole(m_headerSubtitleLabel, "dashboardSubtitle");
    for (QLabel *label : {m_headerTitleLabel, m_headerSubtitleLabel}) {
        label->setWordWrap(true);
        header->addWidget(label);
    }
    content->addLayout(header);

    // member points at the page's own button pointer, so the loop below can store each new button
    // where refreshData later finds it by name.
    struct QuickAction {
        QPushButton **member;
        const char *word;
        char16_t icon;
        const char *styleClass;
        int page;
    };
    const QuickAction actions[] = {
        {&m_attendanceButton, "Attendance", 0xF017, "PrimaryButton", AttendancePageIndex},
        {&m_rubricsButton, "Rubrics", 0xF46C, "SecondaryButton", AssessmentsPageIndex},
        {&m_reportsButton, "Reports", 0xF15C, "GoldButton", ReportStudioPageIndex},
        {&m_enrollButton, "Enroll", 0xF067, nullptr, StudentsPageIndex},
        {&m_recordFeeButton, "Record Fee", 0xF09D, "SuccessButton", FinancePageIndex},
    };
    QList<QWidget *> buttons;
    for (const QuickAction &action : actions) {
        auto *button = new QPushButton(
            QStringLiteral("%1  %2").arg(iconGlyph(action.icon), QString::fromLatin1(action.word)),
            m_contentWidget);
        button->setFont(uiFont(9, true));
        button->setStyleSheet(QStringLiteral("padding: 7px 12px; font-size: 11px;"));
        // An entry with a null styleClass sets no class property and keeps the general button
        // style.
        if (action.styleClass) button->setProperty("class", QString::fromLatin1(action.styleClass));
        button->setCursor(Qt::PointingHandCursor);
        // Copied out of the table because the click handler outlives it: actions is local to
        // buildUi, so the lambda must hold the page number itself.
        const int page = action.page;
        connect(button, &QPushButton::clicked, this, [this, page] { emit navigateRequested(page); });
        *action.member = button;
        buttons << button;
    }
    content->addWidget(makeFlowContainer(buttons, m_contentWidget, 8, 8));

    m_kpiGrid = new QGridLayout;
    m_kpiGrid->setSpacing(12);
    m_kpiGrid->setColumnStretch(0, 1);
    m_kpiGrid->setColumnStretch(1, 1);
    // Cards start two to a row: the fourth, i = 3, goes to row 1, column 1. relayoutCards moves
    // them once it knows the width.
    for (const CardSlot &slot : kCardSlots) {
        m_kpiCards << createKpiCard(slot.icon, slot.tone);
        const int i = int(m_kpiCards.size()) - 1;
        m_kpiGrid->addWidget(m_kpiCards.last().frame, i / 2, i % 2);
    }
    content->addLayout(m_kpiGrid);

    m_analyticsWidget = new GpuAnalyticsWidget(m_contentWidget);
    // The charts take the page's width but have a set height, so spare height goes to the stretch
    // at the end of the content.
    m_analyticsWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_analyticsWidget->setFixedHeight(720);
    content->addWidget(m_analyticsWidget);

    m_teacherPanel = new QFrame(m_contentWidget);
    m_teacherPanel->setProperty("class", QStringLiteral("ContentCard"));
    auto *panel = new QVBoxLayout(m_teacherPanel);
    panel->setContentsMargins(16, 14, 16, 14);
    panel->setSpacing(10);
    auto *title =
        plainLabel(QStringLiteral("My Assigned Teaching Timetable & Weekly Duty Schedule"), m_teacherPanel);
    setStyleRole(title, "teacherPanelTitle");
    title->setWordWrap(true);
    panel->addWidget(title);
    // Starting text only; showFigures writes the board's note, or that it could not be read, each
    // time it fills the teacher's panel.
    m_dutyLabel =
        plainLabel(QStringLiteral("Active Duty: Morning Assembly & Games Supervision"), m_teacherPanel);
    setStyleRole(m_dutyLabel, "dutyChip");
    m_dutyLabel->setWordWrap(true);
    panel->addWidget(makeFlowContainer({m_dutyLabel}, m_teacherPanel, 8, 6));

    // Each column is a heading, a function that gets its text from a row and a way to fit its
    // width. The last column adds a function naming a cell style, where null means none.
    m_lessons = new RecordTableModel<TeacherLessonRow>(
        {{QStringLiteral("Time Slot"), [](const TeacherLessonRow &r) { return r.slot; }, ColumnFit::Code},
         {QStringLiteral("Grade & Stream"), [](const TeacherLessonRow &r) { return r.grade; },
          ColumnFit::Code},
         {QStringLiteral("Learning Area / Subject"), [](const TeacherLessonRow &r) { return r.subject; },
          ColumnFit::Text},
         {QStringLiteral("Venue / Room"), [](const TeacherLessonRow &r) { return r.room; }, ColumnFit::Name},
         {QStringLiteral("Attendance & Lesson Status"), [](const TeacherLessonRow &r) { return r.status; },
          ColumnFit::Content,
          [](const TeacherLessonRow &r) { return r.scheduled ? "lesson-scheduled" : nullptr; }}},
        m_teacherPanel);
    m_teacherTable = makeRecordTable(m_lessons, QStringLiteral("teacherTable"), m_teacherPanel);
    QHeaderView *columns = m_teacherTable->horizontalHeader();
    // The count of 5 and the stretched column 2, the subject, follow the column order given to the
    // model above. The other four are as wide as their contents.
    for (int column = 0; column < 5; ++column)
        columns->setSectionResizeMode(column,
                                      column == 2 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    // Columns sized to their contents can together pass the panel's width, so the table scrolls
    // sideways rather than cutting them off.
    m_teacherTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_teacherTable->setMinimumHeight(160);
    panel->addWidget(m_teacherTable);
    content->addWidget(m_teacherPanel);
    // Room the page has beyond its contents (the teacher's panel hidden for a role that has none,
    // the cards in fewer rows) stays below them, not spread between the heading and the cards.
    content->addStretch(1);
}

DashboardPage::KpiCard DashboardPage::createKpiCard(char16_t iconCodePoint, const char *tone) {
    KpiCard card;
    card.frame = new QFrame(m_contentWidget);
    card.frame->setCursor(Qt::PointingHandCursor);
    card.frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setStyleRole(card.frame, "kpiTile", tone);
    auto *layout = new QVBoxLayout(card.frame);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(4);

    auto *top = new QHBoxLayout;
    card.captionLabel = plainLabel(QStringLiteral("TITLE"), card.frame);
    card.captionLabel->setFont(uiFont(10, true));
    setStyleRole(card.captionLabel, "kpiCaption");
    card.iconLabel = new QLabel(iconGlyph(iconCodePoint), card.frame);
    card.iconLabel->setFont(iconFont(12));
    card.iconLabel->setAlignment(Qt::AlignCenter);
    card.iconLabel->setFixedSize(28, 28);
    setStyleRole(card.iconLabel, "kpiIcon", tone);
    top->addWidget(card.captionLabel, 1);
    top->addWidget(card.iconLabel, 0);
    layout->addLayout(top);

    card.valueLabel = plainLabel(QStringLiteral("0"), card.frame);
    card.valueLabel->setFont(uiFont(19, true));
    setStyleRole(card.valueLabel, "kpiValue");
    layout->addWidget(card.valueLabel);

    auto *bottom = new QHBoxLayout;
    card.subtitleLabel = plainLabel(QStringLiteral("Subtitle"), card.frame);
    card.subtitleLabel->setFont(uiFont(9, false));
    card.subtitleLabel->setWordWrap(true);
    setStyleRole(card.subtitleLabel, "kpiSubtitle");
    card.linkLabel = new QLabel(QStringLiteral("View →"), card.frame);
    card.linkLabel->setFont(uiFont(9, true));
    setStyleRole(card.linkLabel, "kpiLink", tone);
    bottom->addWidget(card.subtitleLabel, 1);
    bottom->addWidget(card.linkLabel, 0);
    layout->addLayout(bottom);

    // Lets eventFilter see the mouse release on the frame. Qt's plain labels leave mouse events to
    // their parent, so a click on the card's text counts as well.
    card.frame->installEventFilter(this);
    return card;
}

// Writes all the changing parts of a card, so nothing of a former role's figure stays in it. The
// slot must be 0 to 5, as the list is indexed without a check.
void DashboardPage::setKpiCard(int slot, const QString &caption, const QString &value,
                               const QString &subtitle, int targetPage) {
    KpiCard &card = m_kpiCards[slot];
    card.captionLabel->setText(caption);
    card.valueLabel->setText(value);
    card.subtitleLabel->setText(subtitle);
    // Drops the read error of an earlier refresh. The two wrappers below therefore set their
    // tooltip after calling this, never before.
    card.frame->setToolTip(QString());
    card.targetPage = targetPage;
    // eventFilter reads the target from this property, so it can act on the clicked frame without
    // looking up its card.
    card.frame->setProperty("targetPage", targetPage);
}

// An empty readError means the figure was read. Otherwise the value and subtitle passed in are
// ignored, a dash is shown and the reason goes into the tooltip, so callers may pass a figure
// worked out from an empty record.
void DashboardPage::setFeeKpiCard(int slot, const QString &caption, const QString &value,
                                  const QString &subtitle, const QString &readError) {
    if (readError.isEmpty()) {
        setKpiCard(slot, caption, value, subtitle, FinancePageIndex);
        return;
    }
    setKpiCard(slot, caption, QStringLiteral("—"), unreadTotalsText(), FinancePageIndex);
    m_kpiCards[slot].frame->setToolTip(QStringLiteral("%1: %2").arg(unreadTotalsText(), readError));
}

// Works as setFeeKpiCard does, but with the wording for figures other than fee totals and with a
// target page of the caller's choice.
void DashboardPage::setReadKpiCard(int slot, const QString &caption, const QString &value,
                                   const QString &subtitle, int targetPage, const QString &readError) {
    if (readError.isEmpty()) {
        setKpiCard(slot, caption, value, subtitle, targetPage);
        return;
    }
    setKpiCard(slot, caption, QStringLiteral("—"), unreadFiguresText(), targetPage);
    m_kpiCards[slot].frame->setToolTip(QStringLiteral("%1: %2").arg(unreadFiguresText(), readError));
}

// Fits the content, the card grid and the charts to the viewport's width. It runs on every resize,
// so the grid is rebuilt only when the number of columns changes.
void DashboardPage::relayoutCards(int width) {
    // The content is pinned to the viewport's width so that its labels wrap instead of pushing it
    // wider. A width of 100 px or less, as a widget may have before Qt lays it out, leaves the
    // content as it is.
    if (width > 100) m_contentWidget->setFixedWidth(width);
    if (m_kpiGrid && m_kpiCards.size() == 6) {
        // A viewport of 1060 px gives three columns, 1059 px two and 579 px one.
        const int columns = width >= 1060 ? 3 : (width >= 580 ? 2 : 1);
        if (columns != m_kpiColumns) {
            m_kpiColumns = columns;
            // The cards stay alive; only their places in the grid change.
            while (QLayoutItem *item = m_kpiGrid->takeAt(0))
                delete item;
            // A column keeps its stretch even when empty, so going from three columns to one
            // without this would leave two blank strips beside the cards.
            for (int column = 0; column < 3; ++column)
                m_kpiGrid->setColumnStretch(column, column < columns ? 1 : 0);
            // A card left out for the role (a fee figure) leaves no hole among the others.
            int place = 0;
            for (const KpiCard &card : std::as_const(m_kpiCards)) {
                // isHidden tells whether the card itself was hidden. isVisible would be false for
                // every card while the page is off screen, and none would be placed.
                if (card.frame->isHidden()) continue;
                // With three columns and the fee cards 2 and 3 hidden, card 4 gets place 2, which
                // is row 0, column 2, and card 5 gets place 3, the start of row 1.
                m_kpiGrid->addWidget(card.frame, place / columns, place % columns);
                ++place;
            }
        }
    }
    // Done on every call, even when the cards' columns stay the same, because the charts have to
    // follow each change of width.
    m_analyticsWidget->adaptToWidth(width - 36);
}

void DashboardPage::resizeEvent(QResizeEvent *event) {
    Page::resizeEvent(event);
    if (m_scrollArea && m_scrollArea->viewport()) relayoutCards(m_scrollArea->viewport()->width());
}

// The page may have been filled or resized while hidden, so the layout is worked out again from
// the width it has when it appears.
void DashboardPage::showEvent(QShowEvent *event) {
    Page::showEvent(event);
    if (m_scrollArea && m_scrollArea->viewport()) relayoutCards(m_scrollArea->viewport()->width());
}

// Serves two kinds of watched object: the viewport, whose resize lays the page out again, and the
// card frames, whose mouse release opens the card's page. A resize is passed on after it is used;
// a card's click is consumed.
bool DashboardPage::eventFilter(QObject *watched, QEvent *event) {
    if (m_scrollArea && watched == m_scrollArea->viewport() && event->type() == QEvent::Resize)
        relayoutCards(m_scrollArea->viewport()->width());
    else if (event->type() == QEvent::MouseButtonRelease && qobject_cast<QFrame *>(watched)) {
        const QVariant target = watched->property("targetPage");
        // A frame that was never given a target has no such property, so its click is passed on
        // like any other event.
        if (target.isValid()) {
            emit navigateRequested(target.toInt());
            return true;
        }
    }
    return Page::eventFilter(watched, event);
}

// Sets at once what depends on the user alone, the heading and the buttons, and leaves the figures
// to readFiguresLater. For the same user and sign-in the old figures stay up until the new ones
// arrive, so a refresh does not blank the page.
void DashboardPage::refreshData() {
    noteRead();
    DatabaseManager *db = DatabaseManager::instance();
    const UserRecord user = db->currentUser();
    const DashboardView view = dashboardViewForRole(user.role);
    const bool nobody = view == DashboardView::Nobody;
    // The window before a sign-in (started with auto-login, or behind the sign-in after a
    // restore) is anybody's: nothing of the school is read for it, nor left from before.
    if (nobody) {
        for (const KpiCard &card : std::as_const(m_kpiCards))
            card.frame->setVisible(false);
        m_analyticsWidget->setVisible(false);
        m_headerTitleLabel->setText(QStringLiteral("Nobody Is Signed In"));
        m_headerSubtitleLabel->setText(
            QStringLiteral("Sign in with Switch Signed-In User to see the school's figures."));
        for (QPushButton *button :
             {m_attendanceButton, m_rubricsButton, m_reportsButton, m_enrollButton, m_recordFeeButton})
            button->setVisible(false);
        m_analyticsWidget->setViewerRole(QString());
        // An empty summary replaces the one the charts hold; hiding the widget would leave the
        // last user's figures inside it.
        m_analyticsWidget->setSummary(DashboardSummary());
        m_teacherPanel->setVisible(false);
        // With no key kept, the next sign-in finds a mismatch and starts from the reading state.
        m_shownFor.clear();
        return;
    }
    switch (view) {
    case DashboardView::Teacher:
        m_headerTitleLabel->setText(QStringLiteral("Teacher Overview"));
        m_headerSubtitleLabel->setText(
            QStringLiteral("Learning progress, class roll-call & teaching duties for %1").arg(user.fullName));
        break;
    case DashboardView::Bursar:
        m_headerTitleLabel->setText(QStringLiteral("Bursar Financial Overview"));
        m_headerSubtitleLabel->setText(
            QStringLiteral("Fee collection, receipts, student balances & payment tracking"));
        break;
    // Nobody has already returned above; it is named here so that the switch covers the value.
    case DashboardView::School:
    case DashboardView::Nobody:
        m_headerTitleLabel->setText(QStringLiteral("School Overview"));
        m_headerSubtitleLabel->setText(
            QStringLiteral("Daily overview of attendance, fee collection, classes, and school performance"));
        break;
    }
    // The teacher gets Attendance, Rubrics and Reports; the bursar Reports and Record Fee; the
    // school view Reports, Enroll and Record Fee.
    const bool teacher = view == DashboardView::Teacher;
    m_attendanceButton->setVisible(teacher);
    m_rubricsButton->setVisible(teacher);
    m_reportsButton->setVisible(true);
    m_enrollButton->setVisible(view == DashboardView::School);
    m_recordFeeButton->setVisible(!teacher);
    // Figures read for another user, or none yet, are not shown while this user's are read.
    if (m_shownFor != shownForOf(user, db->deskSignIns())) showReading();
    readFiguresLater();
}

void DashboardPage::showReading() {
    // The figures on the cards are about to be overwritten, so they count as nobody's. A further
    // refresh before the read ends comes back here instead of taking the cards as filled.
    m_shownFor.clear();
    for (const KpiCard &card : std::as_const(m_kpiCards)) {
        card.frame->setVisible(true);
        card.captionLabel->clear();
        card.valueLabel->setText(QStringLiteral("\u2026"));
        card.subtitleLabel->setText(QStringLiteral("Reading the school's figures\u2026"));
        card.frame->setToolTip(QString());
    }
    m_analyticsWidget->setVisible(false);
    m_teacherPanel->setVisible(false);
    // Cards hidden for the last role are visible again, and they have no place in the grid until
    // it is rebuilt. No layout has zero columns, so relayoutCards is sure to see a change.
    m_kpiColumns = 0;
    if (m_scrollArea && m_scrollArea->viewport()) relayoutCards(m_scrollArea->viewport()->width());
}

void DashboardPage::readFiguresLater() {
    // When no new read may start, this leaves before the mark is touched, so m_readMark still
    // belongs to the last read that did start.
    if (!m_figures.start()) return;
    DatabaseManager *db = DatabaseManager::instance();
    // Taken before the read: a change committed while it runs is read again at the next tick.
    m_readMark = db->isOpen() ? changeMarkOf(db->database()) : ChangeMark();
    // Session, user and view are taken here together and copied into the callbacks. The other
    // thread then reads for the same view that showFigures lays out, whatever changes at the desk
    // meanwhile.
    const ActingSession session = db->actingSession();
    const UserRecord user = db->currentUser();
    const DashboardView view = dashboardViewForRole(user.role);
    // Read for the desk's previous user, nothing of it is shown and the page reads again.
    readInTurn<DashboardFigures>(
        this, m_figures, [session, view] { return readFigures(session, view); },
        [this, user, view](DashboardFigures read) {
            // Signed out meanwhile: the page shows nobody's figures.
            if (dashboardViewForRole(DatabaseManager::instance()->currentUser().role) !=
                DashboardView::Nobody)
                showFigures(user, view, read);
        },
        [this] { refreshData(); }, [this] { markStale(); });
}

// Fills the page from one finished read. The order matters: all cards are made visible, the school
// view then hides the fee cards if it must, and the grid is laid out last, when it is known which
// cards remain.
void DashboardPage::showFigures(const UserRecord &user, DashboardView view, const DashboardFigures &figures) {
    m_shownFor = shownForOf(user, DatabaseManager::instance()->deskSignIns());
    const DashboardSummary &summary = figures.summary;
    const bool teacher = view == DashboardView::Teacher;
    for (const KpiCard &card : std::as_const(m_kpiCards))
        card.frame->setVisible(true);
    m_analyticsWidget->setVisible(true);
    // The teacher's lessons and duty are those of the staff row the account is bound to; an
    // account bound to nobody sees nobody's.
    const int staffId = figures.staffId;
    const QList<TimetableEntryRecord> &lessons = figures.lessons;
    const Failure &unreadLessons = figures.unreadLessons;
    const bool staffRead = figures.staffRead;

    // With no mark taken yet nobody was counted: no share, rather than everybody absent.
    const std::optional<double> attendance =
        summary.attendance.ok() && summary.attendance.value().todayMarks > 0
            ? std::optional<double>(summary.attendance.value().todayPct)
            : std::nullopt;
    // Unread fees become an empty record so the code below can compute freely; the cards using it
    // also pass the read error, which puts a dash in place of the result.
    const FeeSummary fees = summary.fees.ok() ? summary.fees.value() : FeeSummary();
    // Gives an empty text for a failed read, which setReadKpiCard then replaces with a dash.
    const auto count = [](const Fetched<int> &read) {
        return read.ok() ? countText(read.value()) : QString();
    };
    // Both must hold: the role may see the school's money, and the summary was not read with the
    // money held back.
    const bool money = AccessPolicy::seesSchoolMoney(user.role) && !summary.moneyWithheld();
    if (view == DashboardView::School) {
        // The fee cards are the school's money: a role that does not keep it is not shown them.
        m_kpiCards.at(2).frame->setVisible(money);
        m_kpiCards.at(3).frame->setVisible(money);
        // learnersText supplies its own dash, so this card needs no read error passed along.
        setKpiCard(0, QStringLiteral("ACTIVE STUDENTS"), learnersText(summary),
                   QStringLiteral("Enrolled students in session"), StudentsPageIndex);
        setReadKpiCard(1, QStringLiteral("TEACHING STAFF"), count(summary.activeStaff),
                       QStringLiteral("Active teachers & staff"), StaffPageIndex, summary.activeStaff.why());
        setFeeKpiCard(2, QStringLiteral("FEES COLLECTED"), moneyText(fees.collected),
                      QStringLiteral("Fee payments recorded"), summary.fees.why());
        setFeeKpiCard(3, QStringLiteral("PENDING FEES"), moneyText(fees.pending),
                      QStringLiteral("Outstanding fee balances"), summary.fees.why());
        setReadKpiCard(4, QStringLiteral("TODAY ATTENDANCE"), percentText(attendance),
                       QStringLiteral("Attendance marked today"), AttendancePageIndex,
                       summary.attendance.why());
        setReadKpiCard(5, QStringLiteral("BOOK LOANS"), count(summary.booksOnLoan),
                       QStringLiteral("Currently borrowed books"), LibraryPageIndex,
                       summary.booksOnLoan.why());
    } else if (view == DashboardView::Bursar) {
        // Billed 10,000, collected 8,000 and pending 4,000 gives 60 percent, not 80: only 6,000 of
        // the bills is settled, the other 2,000 being paid in advance.
        const std::optional<double> rate = charts::collectedShare(fees.billed, fees.collected, fees.pending);
        const Fetched<HardwareDeviceRecord> receiptPrinter =
            HardwareDiscoveryManager::instance()->defaultReceiptPrinter();
        const QString printer = receiptPrinter.ok() ? receiptPrinter.value().name : QString();
        // A name made only of blanks counts as no printer.
        const bool printerSet = !printer.trimmed().isEmpty();
        // The term's takings are a read of their own, so this card can show a dash while the other
        // fee cards have figures, and the other way round.
        setFeeKpiCard(0, QStringLiteral("FEES COLLECTED"),
                      summary.collectedThisTerm.ok() ? moneyText(summary.collectedThisTerm.value())
                                                     : QString(),
                      QStringLiteral("Payments recorded this term"), summary.collectedThisTerm.why());
        setFeeKpiCard(1, QStringLiteral("PENDING FEES"), moneyText(fees.pending),
                      QStringLiteral("Outstanding student balances"), summary.fees.why());
        setFeeKpiCard(2, QStringLiteral("COLLECTION RATE"), percentText(rate),
                      QStringLiteral("Of billed fees collected"), summary.fees.why());
        // Counted over the ledger too: with the ledger unread, no count.
        const Fetched<int> &invoices = figures.invoices;
        setFeeKpiCard(
            3, QStringLiteral("FEE INVOICES"), invoices.ok() ? countText(invoices.value()) : QString(),
            QStringLiteral("Generated fee invoices"), firstUnread({summary.fees.why(), invoices.why()}));
        setKpiCard(4, QStringLiteral("ACTIVE STUDENTS"), learnersText(summary),
                   QStringLiteral("Enrolled students"), StudentsPageIndex);
        setKpiCard(5, QStringLiteral("RECEIPT PRINTER"),
                   printerSet ? QStringLiteral("Ready") : QStringLiteral("Not Set"),
                   printerSet ? printer : QStringLiteral("Connect printer in Printers & Devices"),
                   DevicesPageIndex);
    } else {
        // Unread marks give an empty spread and so a total of 0. Cards 2 and 3 also pass the
        // marks' read error, so that 0 is not shown as a count.
        const BandFigures bands =
            bandFigures(summary.marks.ok() ? summary.marks.value().rubricSpread : QMap<QString, int>());
        const Fetched<QList<TeacherDutyRecord>> &roster = figures.roster;
        // The duty text is made from the roster, the teacher's staff id and the board's note; with
        // any of the three unread it could wrongly say that no duty is assigned.
        const bool dutyRead = roster.ok() && staffRead && summary.board.ok();
        const QString duty = dutyRead
                                 ? teacherDutyText(roster.value(), staffId, summary.board.value().dutyNote)
                                 : QStringLiteral("\u2014");
        // The learners the teacher reaches: with whom they are unread, no count.
        setReadKpiCard(0, QStringLiteral("STUDENTS"), learnersText(summary),
                       QStringLiteral("Active enrolled students"), StudentsPageIndex, summary.learners.why());
        setReadKpiCard(1, QStringLiteral("TODAY ATTENDANCE"), percentText(attendance),
                       QStringLiteral("Marked present today"), AttendancePageIndex, summary.attendance.why());
        setReadKpiCard(2, QStringLiteral("ASSESSMENTS"), QStringLiteral("%1 Recs").arg(bands.total),
                       QStringLiteral("Recorded marks & rubrics"), AssessmentsPageIndex, summary.marks.why());
        // A top share of 40 in band B reads "40% B". With the marks read but none recorded, the
        // card shows a dash and says there are no assessments yet.
        setReadKpiCard(3, QStringLiteral("TOP GRADE BAND"),
                       bands.total > 0
                           ? QStringLiteral("%1% %2").arg(QString::number(bands.topShare), bands.topBand)
                           : QStringLiteral("—"),
                       bands.total > 0 ? QStringLiteral("Most frequent grade band")
                                       : QStringLiteral("No assessments yet"),
                       AssessmentsPageIndex, summary.marks.why());
        // Counts the whole week, so 22 lessons read "22 Slots" while the table below lists only
        // today's.
        setKpiCard(4, QStringLiteral("TIMETABLE SLOTS"),
                   unreadLessons.isEmpty() ? QStringLiteral("%1 Slots").arg(lessons.size())
                                           : QStringLiteral("\u2014"),
                   QStringLiteral("Scheduled weekly lessons"), TimetablePageIndex);
        // Compared with the exact words teacherDutyText gives for no duty; if the wording changes
        // there and not here, the card turns to "Active".
        setKpiCard(5, QStringLiteral("DUTY ROSTER"),
                   !dutyRead                                ? QStringLiteral("\u2014")
                   : duty == QLatin1String("None Assigned") ? QStringLiteral("None")
                                                            : QStringLiteral("Active"),
                   duty, TimetablePageIndex);
    }

    m_analyticsWidget->setViewerRole(user.role);
    m_analyticsWidget->setSummary(summary);
    m_teacherPanel->setVisible(teacher);
    // The fee cards may just have been hidden or shown, which a grid with an unchanged number of
    // columns would not notice.
    m_kpiColumns = 0;
    if (m_scrollArea && m_scrollArea->viewport()) relayoutCards(m_scrollArea->viewport()->width());
    // For the other views the panel is hidden, so its label and table are left unfilled.
    if (!teacher) return;

    // A roster that could not be read is no roster to show, which is not "none assigned".
    m_dutyLabel->setText(summary.board.ok()
                             ? QStringLiteral("Duty Roster: %1").arg(summary.board.value().dutyNote)
                             : unreadRecordsText(QStringLiteral("duty roster"), summary.board.failure()));
    const QDate today = Clock::currentDate();
    // One row for each of today's lessons, with "Classroom" standing in for an empty room. If none
    // results, a single filler row says why, so the table is never blank.
    QList<TeacherLessonRow> rows;
    for (const TimetableEntryRecord &lesson : lessonsOfDay(lessons, today))
        rows.append({lesson.slot_label, lesson.grade_level, lesson.subject,
                     lesson.room.isEmpty() ? QStringLiteral("Classroom") : lesson.room,
                     QStringLiteral("Scheduled (%1)").arg(lesson.day_of_week), true});
    // Tested before the empty case, because a failed read also leaves no rows and would otherwise
    // claim that no classes are scheduled.
    if (!unreadLessons.isEmpty())
        rows.append({QStringLiteral("—"), QStringLiteral("—"),
                     unreadRecordsText(QStringLiteral("timetable"), unreadLessons), QStringLiteral("—"),
                     QStringLiteral("—"), false});
    else if (rows.isEmpty())
        rows.append(
            {QStringLiteral("—"), QStringLiteral("—"),
             QStringLiteral("No classes scheduled for %1 yet — generate timetable in Timetable & Duties")
                 .arg(englishWeekday(today)),
             QStringLiteral("—"), QStringLiteral("Unscheduled"), false});
    m_lessons->setRecords(rows);
}

} // namespace quellora
