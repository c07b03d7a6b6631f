/*
 * Builds a page of two tables, teacher duties above and relief lessons below, and fills both from
 * the database on refresh. The constructor only makes and wires widgets; rows arrive when
 * refreshTab hands fresh lists to the two models. A page change in the pager leads back into the
 * refresh, so the relief rows always follow the pager's offset and page size. The accessors read
 * the models directly, so what they return changes with each refresh.
 */
#include "ui/pages/timetable/DutyRosterTab.h"

#include "core/database/DatabaseManager.h"
#include "core/timetable/TimetableStore.h"
#include "ui/widgets/ChosenRow.h"
#include "ui/widgets/ColumnFit.h"
#include "ui/widgets/RecordTableModel.h"
#include "ui/widgets/RegisterPager.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace quellora {

namespace {

// A page of relief lessons: a term's cover at a busy school fits on one.
constexpr int kReliefPerPage = 100;

using D = TeacherDutyRecord;
using R = ReliefAssignmentRecord;

// Turns a pointer to a QString member into the function a column uses to read its text. The
// lambda's deduced return type is a plain QString, so a cell gets its own value and not a
// reference into the record.
template <class Record> auto field(QString Record::*member) {
    return [member](const Record &record) { return record.*member; };
}

QList<RecordColumn<D>> dutyColumns() {
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    return {
        {QStringLiteral("Teacher on Duty"), field(&D::teacher_name), ColumnFit::Name, nullptr, left},
        {QStringLiteral("Staff No"), field(&D::staff_no), ColumnFit::Code, nullptr, left},
        {QStringLiteral("Week"), field(&D::week_label), ColumnFit::Name, nullptr, left},
        {QStringLiteral("Statutory Duty Area (TSC / MoE)"), field(&D::duty_area), ColumnFit::Text, nullptr,
         left},
        {QStringLiteral("Daily Occurrence Book (OB) Inspection Report"), field(&D::occurrence_report),
         ColumnFit::Text, nullptr, left},
    };
}

// Two columns join a pair of fields: a day of "Monday" and a slot of "08:00 - 08:40" read "Monday
// (08:00 - 08:40)". Passing both strings to one arg() call fills the places in a single pass, so a
// percent sign inside a subject is not taken for another place marker.
QList<RecordColumn<R>> reliefColumns() {
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    return {
        {QStringLiteral("Date"), field(&R::date_iso), ColumnFit::Content, nullptr, left},
        {QStringLiteral("Day & Period"),
         [](const R &r) { return QStringLiteral("%1 (%2)").arg(r.day_of_week, r.slot_label); },
         ColumnFit::Content, nullptr, left},
        {QStringLiteral("Class & Subject"),
         [](const R &r) { return QStringLiteral("%1 — %2").arg(r.grade_level, r.subject); }, ColumnFit::Name,
         nullptr, left},
        {QStringLiteral("Absent Teacher"), field(&R::absent_teacher_name), ColumnFit::Name, nullptr, left},
        {QStringLiteral("Assigned Relief Teacher"), field(&R::relief_teacher_name), ColumnFit::Name, nullptr,
         left},
        {QStringLiteral("Reason"), field(&R::reason), ColumnFit::Text, nullptr, left},
    };
}

} // namespace

DutyRosterTab::DutyRosterTab(QWidget *parent) : PageTab(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(12);

    auto *weekRow = new QWidget(this);
    auto *weekLayout = new QHBoxLayout(weekRow);
    weekLayout->setContentsMargins(0, 0, 0, 0);
    weekLayout->setSpacing(6);
    weekLayout->addWidget(new QLabel(QStringLiteral("<b>Duty Week Label:</b>"), weekRow));
    // Free text, reached through dutyWeekEdit(). refreshTab neither reads nor resets it, so what
    // was typed outlasts a refresh.
    m_dutyWeek = new QLineEdit(QStringLiteral("Current Week (Term 3 — 2026)"), weekRow);
    m_dutyWeek->setObjectName(QStringLiteral("dutyWeekEdit"));
    // Wide enough for the label it starts with, read from its start.
    m_dutyWeek->setMinimumWidth(
        qBound(160, m_dutyWeek->fontMetrics().horizontalAdvance(m_dutyWeek->text()) + 40, 260));
    // Equal to the upper bound of the minimum above, so the minimum can't pass the maximum. A text
    // 150 pixels wide allows 190 to 260; one 300 wide fixes the field at 260.
    m_dutyWeek->setMaximumWidth(260);
    m_dutyWeek->setCursorPosition(0);
    weekLayout->addWidget(m_dutyWeek);
    m_rotate = makeStyledButton(QStringLiteral("Auto-Rotate Weekly Duty Roster"), "SuccessButton", this);
    m_rotate->setObjectName(QStringLiteral("SuccessButton"));
    m_occurrence = makeStyledButton(QStringLiteral("Log Occurrence Book (OB) Entry"), "PrimaryButton", this);
    m_occurrence->setObjectName(QStringLiteral("PrimaryButton"));
    layout->addWidget(makeFlowContainer({weekRow, m_rotate, m_occurrence}, this, 8, 8));

    m_duties = new RecordTableModel<D>(dutyColumns(), this);
    m_dutyTable = makeRecordTable(m_duties, QStringLiteral("dutyTable"), this);
    // The occurrence book is written in full sentences: rows grow to show them.
    m_dutyTable->setWordWrap(true);
    // Wrapping alone leaves rows at their default height and would cut a long report. In this mode
    // the header sizes each row from its cells, and the user can no longer drag row heights.
    m_dutyTable->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    fitColumnsToView(m_dutyTable, ShareRoomAmongColumns);
    layout->addWidget(m_dutyTable, 1);

    auto *recent = new QLabel(QStringLiteral("<b>Recent Stand-In / Relief Teacher Assignments:</b>"), this);
    layout->addWidget(recent);
    m_relief = new RecordTableModel<R>(reliefColumns(), this);
    m_reliefTable = makeRecordTable(m_relief, QStringLiteral("reliefTable"), this);
    // The cap leaves the spare height to the duty table, which has the layout's stretch; further
    // relief rows scroll.
    m_reliefTable->setMaximumHeight(180);
    fitColumnsToView(m_reliefTable, ShareRoomAmongColumns);
    layout->addWidget(m_reliefTable);
    m_reliefPager = new RegisterPager({kReliefPerPage}, kReliefPerPage, this);
    m_reliefPager->setObjectName(QStringLiteral("reliefPager"));
    // Goes through the refresh inherited from PageTab, not a relief-only read, so turning a page
    // reads the duties again too.
    connect(m_reliefPager, &RegisterPager::pageChanged, this, &DutyRosterTab::refresh);
    layout->addWidget(m_reliefPager);
}

// A reference to the model's list, not a snapshot: take a copy before anything that may refresh
// the tab.
const QList<TeacherDutyRecord> &DutyRosterTab::duties() const {
    return m_duties->records();
}

const QList<ReliefAssignmentRecord> &DutyRosterTab::reliefLessons() const {
    return m_relief->records();
}

// Test for -1 before using the row as an index into duties().
int DutyRosterTab::currentDutyRow() const {
    return chosenRow(m_dutyTable);
}

// The two reads fail independently. Failed duties warn and empty their table, and the relief page
// is still read.
void DutyRosterTab::refreshTab() {
    DatabaseManager *db = DatabaseManager::instance();
    const Fetched<QList<TeacherDutyRecord>> duties = db->fetchTeacherDuties(QString());
    if (!duties.ok()) warnUnreadRecords(this, QStringLiteral("duty roster"), duties.failure());
    // The duty chosen stays chosen while listed; no other teacher's is chosen in its place.
    keepChosenRecord(m_dutyTable, m_duties, [&] {
        // Done inside the callback because the choice has to be noted before the rows are replaced
        // and restored after.
        m_duties->setRecords(duties.ok() ? duties.value() : QList<TeacherDutyRecord>());
    });

    // Asks the pager at each call, so the second read below sees the offset as setTotal left it.
    // With 150 rows left and the pager at offset 200, the first read finds no rows, the pager
    // moves to offset 100, and the second read brings the last 50.
    const auto read = [&] {
        return db->timetable().fetchReliefAssignmentPage(
            {m_reliefPager->offset(), m_reliefPager->pageSize()});
    };
    Fetched<RecordPage<ReliefAssignmentRecord>> page = read();
    // Fewer rows than the page shown: the last page is read instead.
    if (page.ok() && m_reliefPager->setTotal(page.value().total)) page = read();
    // Relief that could not be read is said so, never shown as no lesson covered.
    if (!page.ok()) warnUnreadRecords(this, QStringLiteral("relief register"), page.failure());
    // Moves the rows out of page, so nothing after this line may read it.
    m_relief->setRecords(page.ok() ? std::move(page).value().rows : QList<ReliefAssignmentRecord>());
}

} // namespace quellora
