/*
 * Shows the class streams in a table with totals above it, and starts the add, edit, batch and
 * delete actions. One read brings both the streams that match the search text and the grades the
 * filter offers; the chosen grade is then applied here in memory, so the totals describe the rows
 * left on screen. The actions on one stream take it from the model through the table's current
 * row. An action that wrote something calls refreshAfterPosting before it shows its confirmation.
 */
#include "ui/pages/staff/ClassStreamsTab.h"

#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "core/util/Clock.h"
#include "ui/pages/staff/BatchStreamGenerator.h"
#include "ui/pages/staff/ClassStreamDialog.h"
#include "ui/pages/staff/StaffTabKit.h"
#include "ui/widgets/GradeChoices.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordCellDelegate.h"
#include "ui/widgets/RecordTableModel.h"
#include "ui/widgets/RegisterFilters.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/TypedSearch.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace quellora {

namespace {

using S = ClassStreamRecord;

// Counted from 0, this is the Academic Year column, the last of the eight in streamColumns.
// Adding, removing or moving columns there means changing this number too.
constexpr int kStretchColumn = 7;
// ClassStreamDialog stores the same word for a stream without a teacher. The two must stay equal,
// or such a stream would be counted here as having one.
const QString kUnassigned = QStringLiteral("Unassigned");

bool hasNoTeacherName(const S &s) {
    return s.class_teacher_name.isEmpty() || s.class_teacher_name == kUnassigned;
}

QString teacherText(const S &s) {
    return hasNoTeacherName(s) ? QStringLiteral("— Unassigned —") : s.class_teacher_name;
}

// A stream counts as having a class teacher by its teacher's id, or failing that by a name.
bool hasClassTeacher(const S &s) {
    // The id alone is enough: a stream with teacher id 7 and an empty name counts as having a
    // teacher, while its row still reads as unassigned.
    return s.class_teacher_id >= 1 || !hasNoTeacherName(s);
}

double fillPercent(const S &s) {
    // A capacity below 1 gives 0 instead of a division by zero. The result is not capped: 50
    // learners in 40 seats give 125.
    return s.capacity < 1 ? 0.0 : s.enrolled * 100.0 / s.capacity;
}

QString curriculumText(const S &s) {
    return staff::curriculumShortName(s.curriculum_id, s.grade_level);
}

// The order here is the order on screen, and two places rely on it by number: StreamTableModel
// sets columns 0 and 1 in bold, and kStretchColumn names column 7.
QList<RecordColumn<S>> streamColumns() {
    return {
        {QStringLiteral("Grade / Year Level"), [](const S &s) { return s.grade_level; }},
        {QStringLiteral("Stream Name"), [](const S &s) { return s.stream_name; }, ColumnFit::Content,
         [](const S &) { return "stream-name-ink"; }},
        {QStringLiteral("Full Class Code"),
         [](const S &s) { return QStringLiteral("%1 %2").arg(s.grade_level, s.stream_name); },
         ColumnFit::Code},
        {QStringLiteral("Curriculum"), curriculumText},
        {QStringLiteral("Assigned Class Teacher"),
         teacherText,
         ColumnFit::Name,
         [](const S &s) {
             // The test is on the shown text, where dashes surround the word, so it looks for the
             // word inside the text and not for equality.
             return teacherText(s).contains(kUnassigned) ? "stream-unassigned-ink" : "stream-teacher-ink";
         },
         {},
         210},
        {QStringLiteral("Classroom Venue"),
         [](const S &s) { return s.room.isEmpty() ? QStringLiteral("—") : s.room; },
         ColumnFit::Name,
         nullptr,
         {},
         140},
        {QStringLiteral("Capacity & Enrolled"),
         [](const S &s) {
             // The text rounds to whole percents but the ink tests the exact figure: 43 of 48 is
             // 89.58, which reads as 90% and still gets the open ink, while 36 of 40 is exactly 90
             // and gets the full one.
             return QStringLiteral("%1 / %2 seats (%3%)")
                 .arg(QString::number(s.enrolled), QString::number(s.capacity),
                      QString::number(fillPercent(s), 'f', 0));
         },
         ColumnFit::Content,
         [](const S &s) { return fillPercent(s) >= 90.0 ? "stream-full-ink" : "stream-open-ink"; }},
        {QStringLiteral("Academic Year"),
         [](const S &s) {
             // The current calendar year is filled in for display only; the record's own year
             // stays empty.
             return s.academic_year.isEmpty() ? QString::number(Clock::currentDate().year())
                                              : s.academic_year;
         }},
    };
}

// The register with the grade and the stream name in bold.
class StreamTableModel : public RecordTableModel<S> {
public:
    explicit StreamTableModel(QObject *parent) : RecordTableModel<S>(streamColumns(), parent) {}

    QVariant data(const QModelIndex &index, int role) const override {
        // Only the font of the grade and stream name columns is answered here; other roles and
        // columns go to the base model.
        if (role == Qt::FontRole && index.isValid() && index.column() <= 1) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return RecordTableModel<S>::data(index, role);
    }
};

} // namespace

ClassStreamsTab::ClassStreamsTab(QWidget *parent) : PageTab(parent) {
    const staff::StaffTabHead head =
        staff::makeStaffTabHead(this, QStringLiteral("🏫 Institutional Classes & Streams Management Hub"),
                                QStringLiteral("streamSummary"));
    m_summary = head.summary;

    // A button's "&" marks its shortcut letter; doubled, it shows as written.
    QPushButton *add = makeStyledButton(QStringLiteral("+ Add Class && Stream"), "PrimaryButton", this);
    connect(add, &QPushButton::clicked, this, &ClassStreamsTab::onAddClassStream);
    QPushButton *batch = makeStyledButton(QStringLiteral("⚡ Quick Batch Generator"), nullptr, this);
    setStyleRole(batch, "tealAction");
    batch->setToolTip(
        QStringLiteral("Automatically generate parallel streams (e.g. A, B, C or East, West) across "
                       "multiple grade levels in 1 click"));
    connect(batch, &QPushButton::clicked, this, &ClassStreamsTab::onBatchGenerateStreams);
    QPushButton *edit = makeStyledButton(QStringLiteral("✏️ Edit Stream"), "SecondaryButton", this);
    connect(edit, &QPushButton::clicked, this, &ClassStreamsTab::onEditClassStream);
    QPushButton *remove = makeStyledButton(QStringLiteral("🗑️ Delete Stream"), "DangerButton", this);
    connect(remove, &QPushButton::clicked, this, &ClassStreamsTab::onDeleteClassStream);
    head.layout->addWidget(makeFlowContainer({add, batch, edit, remove}, this, 8, 8));

    auto *filters = new QHBoxLayout;
    filters->setSpacing(10);
    m_search = staff::makeTabSearch(
        this, QStringLiteral("streamSearch"),
        QStringLiteral("🔍 Search classes by grade, stream (e.g. Grade 1 A), teacher, room..."));
    // The timer is kept so that refreshClassStreams can stop it when a read comes from elsewhere
    // while a pause in typing is still running.
    m_searchPause = searchWhenTypingPauses(m_search, this, [this] { refresh(); });
    m_gradeFilter = staff::makeTabFilter(this, QStringLiteral("streamGradeFilter"));
    // The grades the school's classes and learners hold, read with the classes: the curricula's
    // own names left a class of "Grade 9 (JSS)" out of reach.
    m_gradeFilter->addItem(QStringLiteral("All Grade Levels"));
    // Connected after the first entry is added: adding to an empty box changes its index, which
    // would call refresh() before the model and table below exist.
    connect(m_gradeFilter, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    markRegisterFilter(m_search);
    markRegisterFilter(m_gradeFilter);
    filters->addWidget(m_search, 1);
    filters->addWidget(m_gradeFilter);
    head.layout->addLayout(filters);

    m_model = new StreamTableModel(this);
    m_table = makeRecordTable(m_model, QStringLiteral("streamTable"), this);
    // The actions take the current row; more rows may still be marked.
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setItemDelegate(new RecordCellDelegate(m_table));
    fitColumnsToView(m_table, kStretchColumn);
    connect(m_table, &QTableView::doubleClicked, this, &ClassStreamsTab::onEditClassStream);
    head.layout->addWidget(m_table, 1);
}

// The list belongs to the model and changes with the next refresh, so a caller that needs the rows
// for longer has to copy them.
const QList<ClassStreamRecord> &ClassStreamsTab::streams() const {
    return m_model->records();
}

void ClassStreamsTab::refreshTab() {
    refreshClassStreams();
}

void ClassStreamsTab::refreshClassStreams() {
    // This read answers whatever was typed so far.
    m_searchPause->stop();
    // The streams and the grade filter's choices are one read: a refresh, and each pause in
    // typing, runs one statement.
    Fetched<ClassRegister> read = DatabaseManager::instance()->fetchClassRegister(m_search->text().trimmed());
    // A class list that could not be read has no totals: "Total Streams: 0" would read as a
    // school without classes. The grade filter keeps its choices meanwhile.
    if (!read.ok()) {
        staff::showRecords(m_table, m_model, QList<ClassStreamRecord>());
        // The summary label is given markup when the read succeeds, so the failure text is escaped
        // to appear as written.
        m_summary->setText(unreadRecordsText(QStringLiteral("class list"), read.failure()).toHtmlEscaped());
        return;
    }
    ClassRegister held = std::move(read).value();
    // The choices are refilled first, so the index and text tested below belong to the list this
    // read brought.
    refillGrades(m_gradeFilter, {QStringLiteral("All Grade Levels")}, held.heldGrades);
    QList<ClassStreamRecord> rows = std::move(held.streams);
    // Index 0 is "All Grade Levels" and removes nothing, nor does -1, a box with no choice.
    if (m_gradeFilter->currentIndex() > 0) {
        // The whole grade, so "Grade 1" never takes in "Grade 10 (Senior)".
        const QString grade = m_gradeFilter->currentText();
        rows.removeIf([&grade](const S &s) { return s.grade_level != grade; });
    }

    int seats = 0;
    int enrolled = 0;
    int withTeacher = 0;
    // Counted after the grade filter, so that the totals match the rows shown, and before the rows
    // are moved into the model.
    for (const S &s : std::as_const(rows)) {
        seats += s.capacity;
        enrolled += s.enrolled;
        withTeacher += hasClassTeacher(s) ? 1 : 0;
    }
    staff::showRecords(m_table, m_model, std::move(rows));
    // The count comes from the model because the local list has been moved away by now.
    const QString streams = QString::number(m_model->rowCount());
    // The stream count fills %1 in both places: 9 streams with a teacher out of 12 end the line
    // with "9 / 12".
    m_summary->setText(
        QStringLiteral("Total Streams: <b>%1</b> | Seating Capacity: <b>%2</b> | Enrolled "
                       "Learners: <b>%3</b> | Homeroom Teachers Assigned: <b>%4 / %1</b>")
            .arg(streams, QString::number(seats), QString::number(enrolled), QString::number(withTeacher)));
}

const ClassStreamRecord *ClassStreamsTab::currentStream() const {
    return m_model->recordAt(chosenRow(m_table));
}

void ClassStreamsTab::onAddClassStream() {
    // This relies on a default-built record having an id below 1, which is how editClassStream
    // knows a new stream.
    openClassStreamDialog(ClassStreamRecord());
}

void ClassStreamsTab::onEditClassStream() {
    // A double click on a row arrives here as well as the button does.
    const ClassStreamRecord *stream = currentStream();
    if (!stream) {
        Prompts::instance()->information(
            this, QStringLiteral("Select Class Stream"),
            QStringLiteral("Please select a class stream from the table to edit."));
        return;
    }
    openClassStreamDialog(*stream);
}

void ClassStreamsTab::openClassStreamDialog(const ClassStreamRecord &record) {
    const std::optional<ClassStreamRecord> saved = staff::editClassStream(this, record);
    // Nothing comes back from a cancelled form, nor from a staff registry that could not be read,
    // which has already shown its own warning.
    if (!saved) return;
    refreshAfterPosting();
    // The four texts go into one arg call, so a "%1" typed into a stream name or a room is shown
    // as typed and not filled with the next value.
    Prompts::instance()->information(
        this, QStringLiteral("Class Stream Saved"),
        QStringLiteral("Class stream '%1 %2' configured successfully.\nClass Teacher: %3\nVenue: %4")
            .arg(saved->grade_level, saved->stream_name, saved->class_teacher_name, saved->room));
}

void ClassStreamsTab::onBatchGenerateStreams() {
    openBatchStreamGenerator();
}

void ClassStreamsTab::openBatchStreamGenerator() {
    const staff::BatchGeneration run = staff::runBatchStreamGenerator(this);
    // The two results are tested apart: streams written call for a refresh even without a summary,
    // and a summary is shown even when nothing was written.
    if (run.anyWritten) refreshAfterPosting();
    if (!run.summary.isEmpty())
        Prompts::instance()->information(this, QStringLiteral("Batch Generation Complete"), run.summary);
}

void ClassStreamsTab::onDeleteClassStream() {
    const ClassStreamRecord *current = currentStream();
    if (!current) {
        Prompts::instance()->warning(this, QStringLiteral("Select Stream"),
                                     QStringLiteral("Please select a class stream to delete."));
        return;
    }
    // Copied because the question below waits for an answer, and a refresh in the meantime could
    // replace the record behind the pointer.
    const ClassStreamRecord stream = *current;
    // The store deletes whatever it is asked to; the learners are the desk's to check.
    if (stream.enrolled >= 1) {
        Prompts::instance()->critical(
            this, QStringLiteral("Cannot Delete Stream"),
            QStringLiteral("Cannot delete stream '%1 %2' because it currently has %3 active enrolled "
                           "learners.\nPlease reassign or transfer learners first.")
                .arg(stream.grade_level, stream.stream_name, QString::number(stream.enrolled)));
        return;
    }
    if (!Prompts::instance()->question(
            this, QStringLiteral("Delete Class Stream"),
            QStringLiteral("Are you sure you want to permanently delete class stream '%1 %2'?")
                .arg(stream.grade_level, stream.stream_name)))
        return;
    QString error;
    // The id alone decides what is deleted; the grade and stream name serve the messages.
    if (!DatabaseManager::instance()->deleteClassStream(stream.id, &error)) {
        Prompts::instance()->critical(this, QStringLiteral("Delete Failed"), error);
        return;
    }
    refreshAfterPosting();
    Prompts::instance()->information(this, QStringLiteral("Stream Deleted"),
                                     QStringLiteral("Class stream removed successfully."));
}

} // namespace quellora
