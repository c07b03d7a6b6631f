/*
 * Draws a week of lessons as a grid of cards, for one class or one teacher, with filters above it
 * and a relief form below. refreshTab refills the combo boxes whose choices changed and then calls
 * rebuildWeeklyGrid; a change in either filter calls it directly. rebuildWeeklyGrid describes each
 * position as a GridCell and compares it with m_cells, the description of the last drawing, so
 * that only changed positions are touched. m_cells and the widgets in the grid must therefore stay
 * in step. The id stored with the teacher filter's choice selects the view: 0 for a class, above 0
 * for a teacher.
 */
#include "ui/pages/timetable/MasterTimetableTab.h"

#include "core/database/DatabaseManager.h"
#include "core/learners/LearnerRecords.h"
#include "core/staff/StaffRecords.h"
#include "core/timetable/TimetableRecords.h"
#include "core/util/Clock.h"
#include "services/timetable/LessonAllocation.h"
#include "services/timetable/SmartTimetableEngine.h"
#include "ui/pages/timetable/TimetableCards.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quellora {

namespace {

// Positions in a grid of eight columns: periods at 0 to 2, tea at 3, periods at 4 and 5, lunch at
// 6, and the last period at 7. Moving a break means checking columnOfPeriod and the column count
// as well.
constexpr int kTeaColumn = 3;
constexpr int kLunchColumn = 6;
// Used for the rows and again in the grid's fixed height, where five days take 470 pixels. With
// differing values the last day would be cut off or leave a gap, as the grid has no vertical
// scroll bar.
constexpr int kRowHeight = 94;
constexpr int kNarrowestColumn = 68;
constexpr char16_t kTeaGlyph = 0xF0F4;
constexpr char16_t kLunchGlyph = 0xF2E7;

// The grid's column of each period of the day, around the two breaks.
int columnOfPeriod(int period) {
    // Periods count from 0. Lunch stands in column 6 but has only five periods before it, since
    // tea takes a column too, hence the minus one. So 2 stays 2, 3 becomes 4, 4 becomes 5, and 5
    // becomes 7.
    return period < kTeaColumn ? period : period < kLunchColumn - 1 ? period + 1 : period + 2;
}

// The column showing lessons of the slot; -1 for a slot the school day does not have.
int columnOfSlot(const QString &slotLabel) {
    // An exact match: a label that differs from the engine's by so much as a space counts as no
    // slot at all.
    const int period = int(SmartTimetableEngine::periodSlots().indexOf(slotLabel));
    return period < 0 ? -1 : columnOfPeriod(period);
}

// A first slot of "08:00 - 08:40" is headed "Period 1" with "08:00 – 08:40" beneath. The longer
// dash goes into a copy, so the slot strings used for matching keep theirs.
QStringList columnHeaders() {
    const QStringList periods = SmartTimetableEngine::periodSlots();
    // Room for six periods and two breaks. A seventh period would map to column 8, past the end of
    // this list.
    QStringList headers(8);
    for (int period = 0; period < periods.size(); ++period)
        headers[columnOfPeriod(period)] =
            QStringLiteral("Period %1\n%2")
                .arg(period + 1)
                .arg(QString(periods.at(period)).replace(QStringLiteral(" - "), QStringLiteral(" – ")));
    // The icon font's cup and cutlery: the bundled fonts hold no emoji, which drew as boxes.
    headers[kTeaColumn] = iconGlyph(kTeaGlyph) + QStringLiteral(" Tea Break\n10:00 – 10:30");
    headers[kLunchColumn] = iconGlyph(kLunchGlyph) + QStringLiteral(" Lunch & Clubs\n11:50 – 14:00");
    return headers;
}

// Weekday names as the timetable stores them, whatever the language of the desk.
QString englishDayName(int dayOfWeek) {
    static const QStringList names = {QStringLiteral("Monday"),    QStringLiteral("Tuesday"),
                                      QStringLiteral("Wednesday"), QStringLiteral("Thursday"),
                                      QStringLiteral("Friday"),    QStringLiteral("Saturday"),
                                      QStringLiteral("Sunday")};
    // Qt counts Monday as 1 and Sunday as 7, so 3 gives "Wednesday". An invalid date gives 0 and
    // so an empty name, which equals no weekday.
    return dayOfWeek >= 1 && dayOfWeek <= 7 ? names.at(dayOfWeek - 1) : QString();
}

// Whether the combo offers exactly these choices, in this order (ids empty: by text alone).
bool offers(const QComboBox *combo, const QStringList &texts, const QList<int> &ids) {
    // Compared first so that texts.at(i) stays in range below. When ids are given they must be as
    // many as the texts; a changed id under the same text counts as a different choice.
    if (combo->count() != texts.size()) return false;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i) != texts.at(i) || (!ids.isEmpty() && combo->itemData(i).toInt() != ids.at(i)))
            return false;
    return true;
}

QLabel *plainLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    // A QLabel otherwise guesses the format, and a name containing markup would be drawn as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *filterCaption(const QString &text, QWidget *parent) {
    QLabel *caption = plainLabel(text, parent);
    setStyleRole(caption, "filterCaption");
    return caption;
}

// Takes over the widgets: each becomes a child of the row, which is why callers may create them
// without a parent.
QWidget *filterRow(const QList<QWidget *> &widgets, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (QWidget *widget : widgets) {
        widget->setParent(row);
        layout->addWidget(widget);
    }
    return row;
}

// Makes the frame of the week and leaves its cells empty for rebuildWeeklyGrid. Rows follow the
// order of weekDays(), and the rebuild relies on that when it uses a day's index as its row.
QTableWidget *makeWeekGrid(QWidget *parent) {
    const QStringList days = SmartTimetableEngine::weekDays();
    auto *grid = new QTableWidget(int(days.size()), 8, parent);
    grid->setObjectName(QStringLiteral("weeklyGrid"));
    setStyleRole(grid, "weekGrid");
    grid->setHorizontalHeaderLabels(columnHeaders());
    // Three letters of the day in capitals: "Monday" becomes "MON".
    QStringList rowHeads;
    for (const QString &day : days)
        rowHeads << day.left(3).toUpper();
    grid->setVerticalHeaderLabels(rowHeads);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setShowGrid(false);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView *columns = grid->horizontalHeader();
    // The break headers' glyphs come from the icon font, their words from the text font.
    QFont headerFont = columns->font();
    headerFont.setFamilies({uiFontFamily(), iconFontFamily()});
    columns->setFont(headerFont);
    columns->setMinimumSectionSize(kNarrowestColumn);
    for (int column = 0; column < grid->columnCount(); ++column)
        columns->setSectionResizeMode(column, column == kTeaColumn || column == kLunchColumn
                                                  ? QHeaderView::Fixed
                                                  : QHeaderView::Stretch);
    // Fixed columns ignore the view's width, so the breaks keep these sizes while the six periods
    // share the rest. At their narrowest the columns need 6 × 68 + 85 + 100 = 593 pixels; in less
    // room the horizontal scroll bar appears.
    columns->resizeSection(kTeaColumn, 85);
    columns->resizeSection(kLunchColumn, 100);
    QHeaderView *rows = grid->verticalHeader();
    rows->setMinimumSectionSize(kRowHeight);
    rows->setDefaultSectionSize(kRowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // The whole week shows: the page scrolls, never the grid within it.
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return grid;
}

// A form field as one widget, for the relief card's flow.
QWidget *fieldWidget(const QString &label, QWidget *field, bool required, QWidget *parent) {
    // The flow container takes widgets and makeFormField returns a layout, so the layout needs a
    // holder.
    auto *holder = new QWidget(parent);
    QVBoxLayout *layout = makeFormField(label, field, required);
    field->setParent(holder);
    holder->setLayout(layout);
    return holder;
}

} // namespace

MasterTimetableTab::MasterTimetableTab(QWidget *parent) : PageTab(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto *filterCard = new QFrame(this);
    filterCard->setObjectName(QStringLiteral("FilterCard"));
    setStyleRole(filterCard, "filterCard");
    auto *filterLayout = new QVBoxLayout(filterCard);
    filterLayout->setContentsMargins(12, 8, 12, 8);

    auto *calendar = new QLabel(iconGlyph(0xF073));
    calendar->setFont(iconFont(14));
    setStyleInk(calendar, "accent");
    m_classFilter = new QComboBox;
    m_classFilter->setObjectName(QStringLiteral("classFilter"));
    m_classFilter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_teacherFilter = new QComboBox;
    m_teacherFilter->setObjectName(QStringLiteral("teacherFilter"));
    // As wide as the longest choice: a name with its class is never cut; the card's flow puts the
    // chips on the next line when it is long.
    m_teacherFilter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The starting texts of both chips stand only until the first rebuildWeeklyGrid, which sets
    // them from what it read.
    m_lessonsChip = plainLabel(QStringLiteral("0 Lessons Allocated"), filterCard);
    m_lessonsChip->setObjectName(QStringLiteral("lessonsChip"));
    setStyleRole(m_lessonsChip, "chip", "ok");
    m_dutyChip = plainLabel(QStringLiteral("Duty: Unassigned"), filterCard);
    m_dutyChip->setObjectName(QStringLiteral("dutyChip"));
    setStyleRole(m_dutyChip, "chip", "info");
    filterLayout->addWidget(makeFlowContainer(
        {filterRow({calendar, filterCaption(QStringLiteral("CLASS COHORT:"), nullptr), m_classFilter},
                   filterCard),
         filterRow({filterCaption(QStringLiteral("TEACHER SCHEDULE:"), nullptr), m_teacherFilter},
                   filterCard),
         m_lessonsChip, m_dutyChip},
        filterCard, 10, 6));
    layout->addWidget(filterCard);

    m_weeklyGrid = makeWeekGrid(this);
    layout->addWidget(m_weeklyGrid);
    layout->addWidget(makeReliefSection());
    layout->addStretch(1);

    // Connected once everything the rebuild touches exists. The class filter is followed by text,
    // which is what the lessons are fetched by. The teacher filter is followed by index, because
    // two teachers may share the same text and differ only in id.
    connect(m_classFilter, &QComboBox::currentTextChanged, this, &MasterTimetableTab::rebuildWeeklyGrid);
    connect(m_teacherFilter, &QComboBox::currentIndexChanged, this, &MasterTimetableTab::rebuildWeeklyGrid);
}

// The day list is filled once here, while the absent staff box stays empty until refreshTab fills
// it from the same staff as the teacher filter.
QFrame *MasterTimetableTab::makeReliefSection() {
    QFrame *card =
        makePageFormCard(QStringLiteral("⚡ Absent Teacher Relief & Stand-In Auto-Allocation"), this);
    m_absentStaff = new QComboBox;
    m_absentStaff->setObjectName(QStringLiteral("absentStaffCombo"));
    // As wide as the longest name: a teacher's name is never cut short.
    m_absentStaff->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_absentStaff->setMinimumWidth(160);
    m_absentDay = new QComboBox;
    m_absentDay->setObjectName(QStringLiteral("absentDayCombo"));
    m_absentDay->addItems(SmartTimetableEngine::weekDays());
    m_absentDay->setMinimumWidth(120);
    m_reliefReason = new QLineEdit(QStringLiteral("Official KNEC / TSC Seminar"));
    m_reliefReason->setObjectName(QStringLiteral("reliefReasonEdit"));
    m_reliefReason->setPlaceholderText(QStringLiteral("Reason for absence"));
    // Wide enough for the reason it starts with, read from its start.
    m_reliefReason->setMinimumWidth(
        qMax(180, m_reliefReason->fontMetrics().horizontalAdvance(m_reliefReason->text()) + 40));
    m_reliefReason->setCursorPosition(0);
    m_reliefButton =
        makeStyledButton(glyphText(0xF0C0, QStringLiteral("Auto-Assign Stand-In Teachers")), nullptr, card);
    setStyleRole(m_reliefButton, "reliefAction");
    m_reliefButton->setObjectName(QStringLiteral("reliefButton"));
    // Unchecked cast: makePageFormCard has to give its card a QVBoxLayout.
    static_cast<QVBoxLayout *>(card->layout())
        ->addWidget(makeFlowContainer(
            {fieldWidget(QStringLiteral("Absent Staff Member"), m_absentStaff, true, card),
             fieldWidget(QStringLiteral("Day of Absence"), m_absentDay, true, card),
             fieldWidget(QStringLiteral("Official Reason / Note"), m_reliefReason, false, card),
             m_reliefButton},
            card, 10, 8));
    return card;
}

// 0 stands for the class view. An empty filter gives 0 too, since an invalid QVariant converts to
// 0.
int MasterTimetableTab::selectedTeacherId() const {
    return m_teacherFilter->currentData().toInt();
}

void MasterTimetableTab::refreshTab() {
    DatabaseManager *db = DatabaseManager::instance();
    const Fetched<QList<StaffRecord>> registry = db->fetchStaff(QString());
    if (!registry.ok()) warnUnreadRecords(this, QStringLiteral("staff registry"), registry.failure());
    // A failed staff read goes on as an empty registry, leaving the class view as the one entry of
    // the teacher filter. The grades below are handled differently and keep their old choices.
    const QList<StaffRecord> staff = registry.ok() ? registry.value() : QList<StaffRecord>();
    // Refilled quietly, and only when the choices changed: the grid is drawn once, below.
    // Grades that could not be read leave the choices as they were.
    const Fetched<QStringList> gradesRead = db->fetchGradeLevels();
    const bool gradesUnread = unreadWarned(this, gradesRead, QStringLiteral("grade list"));
    const QStringList grades = gradesUnread ? QStringList() : gradesRead.value();
    if (!gradesUnread && !offers(m_classFilter, grades, {})) {
        const QSignalBlocker blocked(m_classFilter);
        // Read before clear(), which empties the current text.
        const QString grade = m_classFilter->currentText();
        m_classFilter->clear();
        m_classFilter->addItems(grades);
        // The grade on show is kept while it is still listed. On a first fill, or when that grade
        // is gone, openingGrade picks one.
        const int kept = grade.isEmpty() ? -1 : m_classFilter->findText(grade);
        if (kept >= 0)
            m_classFilter->setCurrentIndex(kept);
        else
            m_classFilter->setCurrentIndex(std::max(0, int(grades.indexOf(openingGrade(grades)))));
    }
    QStringList views = {QStringLiteral("Class View (All Teachers for Selected Grade)")};
    // Runs parallel to views, its 0 belonging to the class view in front. absentNames has no such
    // entry and is one shorter.
    QList<int> viewIds = {0};
    QStringList absentNames;
    for (const StaffRecord &member : staff) {
        // Finance staff appear neither in the teacher filter nor among the absent. Skipping them
        // before anything is appended keeps the lists aligned.
        if (isFinanceStaff(member)) continue;
        absentNames << member.full_name;
        views
            << (member.assigned_class.isEmpty()
                    ? QStringLiteral("%1 (%2)").arg(member.full_name, member.role_department)
                    : QStringLiteral("%1 — Class Teacher: %2").arg(member.full_name, member.assigned_class));
        viewIds << member.id;
    }
    if (!offers(m_teacherFilter, views, viewIds)) {
        const QSignalBlocker blocked(m_teacherFilter);
        const int teacherId = selectedTeacherId();
        m_teacherFilter->clear();
        for (qsizetype i = 0; i < views.size(); ++i)
            m_teacherFilter->addItem(views.at(i), viewIds.at(i));
        // If the teacher is no longer listed, the first entry stays current: adding to an empty
        // combo box has already selected the class view.
        const int kept = teacherId > 0 ? m_teacherFilter->findData(teacherId) : -1;
        if (kept >= 0) m_teacherFilter->setCurrentIndex(kept);
    }
    // Drops the class view's 0, so that absentIds.at(i) belongs to absentNames.at(i).
    const QList<int> absentIds = viewIds.mid(1);
    if (!offers(m_absentStaff, absentNames, absentIds)) {
        m_absentStaff->clear();
        for (qsizetype i = 0; i < absentNames.size(); ++i)
            m_absentStaff->addItem(absentNames.at(i), absentIds.at(i));
    }
    // Runs even when no choice changed, because the lessons themselves may have.
    rebuildWeeklyGrid();
}

// Empties both filters without setting off a rebuild. The next refreshTab then finds no grade to
// keep and asks openingGrade again, for whoever is the current user by then.
void MasterTimetableTab::dropUserResults() {
    for (QComboBox *filter : {m_classFilter, m_teacherFilter}) {
        const QSignalBlocker blocked(filter);
        filter->clear();
    }
}

// Picks the grade shown first. With grades 1, 2 and 3 and lessons in 2 and 3, a teacher restricted
// to 3 starts at 3 and an unrestricted user at 2. If no grade has lessons, or they could not be
// read, it is 1.
QString MasterTimetableTab::openingGrade(const QStringList &grades) {
    DatabaseManager *db = DatabaseManager::instance();
    QSet<QString> taught;
    const Fetched<QList<TimetableEntryRecord>> entries = db->fetchAllTimetableEntries();
    if (entries.ok())
        for (const TimetableEntryRecord &entry : entries.value())
            taught.insert(entry.grade_level);
    // A teacher's own classes first, then the first grade that has lessons: a grid of free
    // periods tells nothing about the week.
    // Only which grade shows first: classes that could not be read prefer none.
    const Fetched<TeacherScope> scope = db->resolveTeacherScope(db->currentUser());
    QStringList preferred;
    if (scope.ok() && scope.value().restricted)
        preferred << scope.value().grade_level << scope.value().grades;
    preferred << grades;
    // A teacher's scope may name a grade that is blank or not on offer, so each candidate must be
    // listed as well as taught.
    for (const QString &grade : std::as_const(preferred))
        if (!grade.isEmpty() && taught.contains(grade) && grades.contains(grade)) return grade;
    // value(0) gives an empty string for an empty list, where at(0) would be out of range.
    return grades.value(0);
}

// Makes a new card without a parent; the table takes ownership when rebuildWeeklyGrid passes it to
// setCellWidget. With no default branch, a compiler can warn when a new kind is not handled here.
QWidget *MasterTimetableTab::makeCell(const GridCell &cell) {
    switch (cell.kind) {
    case GridCell::Kind::TeaBreak:
        return makeTeaBreakCell();
    case GridCell::Kind::LunchBreak:
        return makeLunchBreakCell();
    case GridCell::Kind::Lesson:
        return new TimetableSlotCard(cell.subject, cell.secondLine, cell.room, cell.showGrade, cell.live);
    case GridCell::Kind::Free:
    case GridCell::Kind::None:
        break;
    }
    return new TimetableEmptyCard;
}

void MasterTimetableTab::rebuildWeeklyGrid() {
    DatabaseManager *db = DatabaseManager::instance();
    // A chosen teacher overrides the class filter, whose grade is then not used for the fetch.
    const int teacherId = selectedTeacherId();
    const bool teacherView = teacherId > 0;
    const Fetched<QList<TimetableEntryRecord>> read =
        teacherView ? db->fetchTimetableForTeacher(teacherId, QString())
                    : db->fetchTimetableForGrade(m_classFilter->currentText());
    // A week that could not be read is no week of free periods: the grid says so.
    if (!read.ok()) warnUnreadRecords(this, QStringLiteral("timetable"), read.failure());
    const QList<TimetableEntryRecord> entries = read.ok() ? read.value() : QList<TimetableEntryRecord>();

    const QStringList days = SmartTimetableEngine::weekDays();
    const int columns = m_weeklyGrid->columnCount();
    // Only the break cells carry the theme, so switching between light and dark makes them differ
    // from m_cells and be made anew.
    const bool dark = isDarkTheme();
    // One flat list, row after row: with eight columns, the third day's column 4 is 2 × 8 + 4 =
    // 20. The loop below turns 20 back into row 20 / 8 = 2 and column 20 % 8 = 4.
    QList<GridCell> cells(days.size() * columns);
    for (int row = 0; row < days.size(); ++row) {
        cells[row * columns + kTeaColumn] = {.kind = GridCell::Kind::TeaBreak, .dark = dark};
        cells[row * columns + kLunchColumn] = {.kind = GridCell::Kind::LunchBreak, .dark = dark};
    }
    // A lesson's card where one falls, the later of two in one cell; a free period elsewhere.
    const QString today = englishDayName(Clock::currentDate().dayOfWeek());
    int allocated = 0;
    for (const TimetableEntryRecord &entry : entries) {
        const int column = columnOfSlot(entry.slot_label);
        const int row = int(days.indexOf(entry.day_of_week));
        // A lesson on a day or in a slot the grid lacks is neither drawn nor counted.
        if (column < 0 || row < 0) continue;
        // Counts lessons and not cards: two lessons in one cell add two, though the later one is
        // shown.
        ++allocated;
        cells[row * columns + column] = {.kind = GridCell::Kind::Lesson,
                                         .subject = entry.subject,
                                         .secondLine = teacherView ? entry.grade_level : entry.teacher_name,
                                         .room = entry.room,
                                         .showGrade = teacherView,
                                         .live = entry.day_of_week == today};
    }
    for (int index = 0; index < cells.size(); ++index) {
        GridCell &cell = cells[index];
        // Must come before the comparison, because m_cells holds the cells after this change.
        if (cell.kind == GridCell::Kind::None) cell.kind = GridCell::Kind::Free;
        const int row = index / columns;
        const int column = index % columns;
        // On the first run m_cells is empty, so the size test fails and every position is drawn.
        if (index < m_cells.size() && m_cells.at(index) == cell) continue;
        QWidget *shown = m_weeklyGrid->cellWidget(row, column);
        // Another lesson where one was shows on the card already there.
        if (auto *card = dynamic_cast<TimetableSlotCard *>(shown);
            card && cell.kind == GridCell::Kind::Lesson) {
            card->showLesson(cell.subject, cell.secondLine, cell.room, cell.showGrade, cell.live);
            continue;
        }
        // Gone now, not when the event loop next runs: a card replaced but still shown would be
        // drawn over its successor until then.
        if (shown) {
            // Taken out of the table first, so the table keeps no hold on a card about to be
            // deleted.
            m_weeklyGrid->removeCellWidget(row, column);
            delete shown;
        }
        m_weeklyGrid->setCellWidget(row, column, makeCell(cell));
    }
    // Stored only after the loop, which needs the previous drawing to compare with.
    m_cells = cells;

    // Tall enough for every day: the page scrolls, and the relief form sits below the week.
    m_weeklyGrid->setFixedHeight(m_weeklyGrid->horizontalHeader()->sizeHint().height() +
                                 int(days.size()) * kRowHeight + 2 * m_weeklyGrid->frameWidth());
    // A failed read shows a dash, since a count of 0 would claim an empty week.
    m_lessonsChip->setText(read.ok() ? QStringLiteral("✓ %1 Lessons Allocated").arg(allocated)
                                     : QStringLiteral("Lessons: \u2014"));
    // The chip names the first duty in the order the database returns them, and has its own dash
    // for a failed read.
    const Fetched<QList<TeacherDutyRecord>> duties = db->fetchTeacherDuties(QString());
    m_dutyChip->setText(!duties.ok()              ? QStringLiteral("Duty: \u2014")
                        : duties.value().isEmpty() ? QStringLiteral("Duty: Unassigned")
                                                   : QStringLiteral("On Duty: %1").arg(duties.value().first().teacher_name));
    // Sent last, so receivers find the cards, the height and both chips already up to date.
    emit gridRebuilt();
}

} // namespace quellora
