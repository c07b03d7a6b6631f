/*
 * Shows the school's subject catalogue as a searchable, filterable table with a totals line, and
 * lets a subject be added, edited, switched between core and elective or deleted, or the standard
 * subjects be loaded in bulk. The model's list is the one copy of the rows on screen:
 * refreshSubjects reads into it by the search box and the two drop-downs, and the totals and the
 * row actions take their subject from it. A change is written through DatabaseManager or
 * CurriculumRegistry first; the register is refreshed only once that has succeeded, and a failure
 * is shown with the reason given.
 */
#include "ui/pages/staff/SubjectsTab.h"

#include "core/academics/ClassStore.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "ui/pages/staff/StaffForms.h"
#include "ui/pages/staff/StaffTabKit.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordCellDelegate.h"
#include "ui/widgets/RecordTableModel.h"
#include "ui/widgets/RegisterFilters.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/TypedSearch.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace quellora {

namespace {

using S = SubjectRecord;

// Zero-based place of the Status column, the last of the eight in subjectColumns(). The column
// fitting is handed this number, so it has to follow when a column is added, removed or moved.
constexpr int kStatusColumn = 7;
// The two category values as the records hold them, compared exactly, case included. They also
// serve as entries of the category filter and as the data behind the form's longer labels, so a
// change of wording here reaches stored values too.
const QString kCompulsory = QStringLiteral("Compulsory");
const QString kOptional = QStringLiteral("Optional");

// Only "Compulsory" is core; an empty or any other category is an elective.
bool isCore(const S &s) {
    return s.category == kCompulsory;
}

// The order of the entries is the table's column order. SubjectTableModel::data picks its bold
// columns by number and kStatusColumn counts on Status being at 7, so neither survives a
// reordering unchanged.
QList<RecordColumn<S>> subjectColumns() {
    return {
        {QStringLiteral("Subject Code"), [](const S &s) { return s.code; }, ColumnFit::Code, nullptr,
         Qt::AlignCenter},
        {QStringLiteral("Subject / Learning Area"),
         [](const S &s) { return s.name; },
         ColumnFit::Name,
         nullptr,
         {},
         220},
        {QStringLiteral("Curriculum"),
         [](const S &s) { return staff::curriculumShortName(s.curriculum_id); }},
        {QStringLiteral("Academic Department"),
         [](const S &s) { return s.department; },
         ColumnFit::Name,
         nullptr,
         {},
         180},
        {QStringLiteral("Classification"),
         [](const S &s) {
             // These labels are for the cell only; the record keeps the plain category, which is
             // what isCore, the filter and the form work with.
             return isCore(s) ? QStringLiteral("★ Compulsory (Core)")
                              : QStringLiteral("◆ Optional (Elective)");
         },
         ColumnFit::Content,
         [](const S &s) { return isCore(s) ? "subject-core-ink" : "subject-elective-ink"; }},
        {QStringLiteral("Applicable Grades"),
         [](const S &s) {
             // An empty scope is worded as all grades in the cell, while the record itself stays
             // empty.
             return s.applicable_grades.isEmpty() ? QStringLiteral("All Grades") : s.applicable_grades;
         },
         ColumnFit::Text,
         nullptr,
         {},
         160},
        {QStringLiteral("Weekly Lessons"),
         [](const S &s) { return QStringLiteral("%1 periods / wk").arg(s.weekly_lessons); }},
        {QStringLiteral("Status"), [](const S &s) { return s.status; }, ColumnFit::Content,
         [](const S &s) {
             // Only the exact text "Active" gets the active ink; any other status, an empty one
             // included, is drawn as inactive.
             return s.status == QLatin1String("Active") ? "subject-active-ink" : "subject-inactive-ink";
         }},
    };
}

// The register with the code, the name and the classification in bold.
class SubjectTableModel : public RecordTableModel<S> {
public:
    explicit SubjectTableModel(QObject *parent) : RecordTableModel<S>(subjectColumns(), parent) {}

    // Answers the font role itself for the bold columns and leaves every other role and column to
    // the base model, so texts, inks and alignment still come from subjectColumns().
    QVariant data(const QModelIndex &index, int role) const override {
        // Columns 0 and 1 are the code and the name, 4 is the classification. The index is checked
        // first because an invalid one reports column -1, which would pass the "<= 1" test.
        if (role == Qt::FontRole && index.isValid() && (index.column() <= 1 || index.column() == 4)) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return RecordTableModel<S>::data(index, role);
    }
};

// Suggestions for the form's grades drop-down, which is editable: a subject may carry any other
// text, so code reading applicable_grades can't rely on finding one of these.
const QStringList kGradeScopes = {QStringLiteral("All Grades"),
                                  QStringLiteral("Junior Secondary (Grade 7, Grade 8, Grade 9)"),
                                  QStringLiteral("Primary Wing (Grade 1 to Grade 6)"),
                                  QStringLiteral("Senior Secondary (Grade 10, Grade 11, Grade 12)")};

} // namespace

// Builds the tab from top to bottom: title and totals line, action buttons, filters, table. The
// subjects themselves are not read here; only the departments are, to fill their filter.
SubjectsTab::SubjectsTab(QWidget *parent) : PageTab(parent) {
    const staff::StaffTabHead head = staff::makeStaffTabHead(
        this, QStringLiteral("School Subjects & Learning Areas"), QStringLiteral("subjectSummary"));
    m_summary = head.summary;

    QPushButton *add = makeStyledButton(QStringLiteral("+ Add Subject"), "PrimaryButton", this);
    connect(add, &QPushButton::clicked, this, &SubjectsTab::onAddSubject);
    QPushButton *load = makeStyledButton(QStringLiteral("Load Active Curricula Subjects"), nullptr, this);
    setStyleRole(load, "indigoAction");
    load->setToolTip(QStringLiteral("Add standard subjects for all active curricula at this school"));
    connect(load, &QPushButton::clicked, this, &SubjectsTab::onResetDefaultSubjects);
    QPushButton *toggle = makeStyledButton(QStringLiteral("⇄ Toggle Core/Elective"), nullptr, this);
    setStyleRole(toggle, "greyAction");
    toggle->setToolTip(
        QStringLiteral("Quickly switch selected subject between Compulsory (Core) and Optional (Elective)"));
    connect(toggle, &QPushButton::clicked, this, &SubjectsTab::onToggleSubjectCategory);
    QPushButton *edit = makeStyledButton(QStringLiteral("✏️ Edit Subject"), "SecondaryButton", this);
    connect(edit, &QPushButton::clicked, this, &SubjectsTab::onEditSubject);
    QPushButton *remove = makeStyledButton(QStringLiteral("🗑️ Delete"), "DangerButton", this);
    connect(remove, &QPushButton::clicked, this, &SubjectsTab::onDeleteSubject);
    head.layout->addWidget(makeFlowContainer({add, load, toggle, edit, remove}, this, 8, 8));

    auto *filters = new QHBoxLayout;
    filters->setSpacing(10);
    m_search = staff::makeTabSearch(
        this, QStringLiteral("subjectSearch"),
        QStringLiteral("🔍 Search subjects by name, code (e.g. MAT, FRE), department..."));
    // The timer is kept so that refreshSubjects can stop it: a read for any other reason already
    // uses the text typed so far, and the pending one would only repeat it.
    m_searchPause = searchWhenTypingPauses(m_search, this, [this] { refresh(); });
    // The departments as the page is built; new ones appear when it is built again.
    m_departmentFilter = staff::makeTabFilter(this, QStringLiteral("subjectDepartmentFilter"));
    m_departmentFilter->addItem(QStringLiteral("All Departments"));
    const Fetched<QStringList> departments = DatabaseManager::instance()->fetchSubjectDepartments();
    // When the departments can't be read the filter is left with "All Departments" alone, and the
    // tab still works by search and category.
    if (!unreadWarned(this, departments, QStringLiteral("subject departments")))
        m_departmentFilter->addItems(departments.value());
    m_categoryFilter = new QComboBox(this);
    m_categoryFilter->setObjectName(QStringLiteral("subjectCategoryFilter"));
    // refreshSubjects hands the shown text of both drop-downs to the store as it stands, the "All"
    // entries included, so rewording an entry also changes what the store is asked for.
    m_categoryFilter->addItems({QStringLiteral("All Categories"), kCompulsory, kOptional});
    // Connected only after the entries are in: the first item added to an empty drop-down changes
    // its current index, which would call refresh() while m_model and m_table are still null.
    connect(m_departmentFilter, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(m_categoryFilter, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    // The list's type is spelled out because the pointers differ in type, a line edit and two
    // combo boxes, and a bare braced list could not be deduced.
    for (QWidget *filter : std::initializer_list<QWidget *>{m_search, m_departmentFilter, m_categoryFilter})
        markRegisterFilter(filter);
    filters->addWidget(m_search, 1);
    filters->addWidget(m_departmentFilter);
    filters->addWidget(m_categoryFilter);
    head.layout->addLayout(filters);

    m_model = new SubjectTableModel(this);
    m_table = makeRecordTable(m_model, QStringLiteral("subjectTable"), this);
    m_table->setItemDelegate(new RecordCellDelegate(m_table));
    fitColumnsToView(m_table, kStatusColumn);
    connect(m_table, &QTableView::doubleClicked, this, &SubjectsTab::onEditSubject);
    head.layout->addWidget(m_table, 1);
}

// A reference to the model's own list, so its contents change with the next read; copy what has to
// outlast one.
const QList<SubjectRecord> &SubjectsTab::subjects() const {
    return m_model->records();
}

// Rereads the subjects the filters choose, then rewrites the totals line from the rows the model
// now holds, so the figures count what is shown and not the whole catalogue.
void SubjectsTab::refreshSubjects() {
    // This read answers whatever was typed so far.
    m_searchPause->stop();
    // Read into the list on screen: a subject the step before already showed keeps its texts.
    Failure unread;
    // rereadRecords returns nothing, so a failed read is carried out of the lambda through unread
    // and looked at once the model is done.
    staff::rereadRecords(m_table, m_model, [this, &unread](QList<S> *rows) {
        const Fetched<bool> read = DatabaseManager::instance()->classes().refreshSubjects(
            rows, m_search->text().trimmed(), m_departmentFilter->currentText(),
            m_categoryFilter->currentText(), QString());
        if (!read.ok()) unread = read.failure();
    });
    // A catalogue that could not be read has no totals: "0 subjects" would read as none taught.
    if (!unread.isEmpty()) {
        // The totals line is rich text; escaped, the failure's wording shows as written instead of
        // being taken as markup.
        m_summary->setText(unreadRecordsText(QStringLiteral("subjects"), unread).toHtmlEscaped());
        return;
    }
    const QList<S> &rows = m_model->records();
    // Electives are whatever is not core, so the two figures always add up to the total. With 12
    // rows, 8 "Compulsory", 3 "Optional" and 1 without a category, the line reads 12, 8 and 4.
    const qsizetype core = std::count_if(rows.cbegin(), rows.cend(), isCore);
    const qsizetype total = rows.size();
    m_summary->setText(
        QStringLiteral("Total Subjects: <b>%1</b> | Compulsory (Core): <b>%2</b> | Optional "
                       "(Electives): <b>%3</b>")
            .arg(QString::number(total), QString::number(core), QString::number(total - core)));
}

// The subject on the chosen row, or nullptr when there is none, which each caller has to test. The
// pointer leads into the model's list and must not be used after a refresh.
const SubjectRecord *SubjectsTab::currentSubject() const {
    return m_model->recordAt(chosenRow(m_table));
}

// Sets the starting choices of the form for a new subject. The id is left at its default, since
// openSubjectDialog takes an id below 1 as a new subject.
void SubjectsTab::onAddSubject() {
    SubjectRecord fresh;
    fresh.curriculum_id = QStringLiteral("kenyan_cbc");
    fresh.weekly_lessons = 5;
    fresh.status = QStringLiteral("Active");
    openSubjectDialog(fresh);
}

// Runs for the button and for a double click on a row alike.
void SubjectsTab::onEditSubject() {
    const SubjectRecord *subject = currentSubject();
    if (!subject) {
        Prompts::instance()->information(this, QStringLiteral("Select Subject"),
                                         QStringLiteral("Please select a subject from the table to edit."));
        return;
    }
    openSubjectDialog(*subject);
}

// Builds the form from the record, runs it until it is saved or cancelled, and refreshes and
// confirms only after a save. Adding and editing share this path.
void SubjectsTab::openSubjectDialog(const SubjectRecord &record) {
    DatabaseManager *dbm = DatabaseManager::instance();
    // The form is not opened on departments it could not read.
    const Fetched<QStringList> departments = dbm->fetchSubjectDepartments();
    if (unreadWarned(this, departments, QStringLiteral("subject departments"))) return;
    // Decides the titles only; the record reaches saveSubject with its id either way.
    const bool isNew = record.id < 1;
    const staff::ModalForm form = staff::makeModalForm(
        this, {.windowTitle = isNew ? QStringLiteral("Add New Institutional Subject")
                                    : QStringLiteral("Edit Subject / Learning Area"),
               .size = {640, 500},
               .minimum = {420, 340},
               .title = isNew ? QStringLiteral("Add Institutional Subject")
                              : QStringLiteral("Edit Subject / Learning Area"),
               .subtitle = QStringLiteral(
                   "Configure subject code, department, core/elective classification, and weekly periods."),
               .icon = 0xF02D,
               .cardTitle = QStringLiteral("Curriculum Specification"),
               .actionText = glyphText(0xF058, QStringLiteral("Save Subject")),
               .actionName = QStringLiteral("saveSubjectButton")});
    // Parent of the fields and of the message boxes raised while saving, so that those stand over
    // the form rather than over the tab behind it.
    QWidget *on = form.dialog;

    QLineEdit *code = staff::formLine(QStringLiteral("subjectCodeEdit"), record.code, on,
                                      QStringLiteral("e.g. MAT, ENG, FRE, AGR"));
    QLineEdit *name = staff::formLine(QStringLiteral("subjectNameEdit"), record.name, on,
                                      QStringLiteral("e.g. Mathematics, French"));
    // Editable, so a department not yet in the list can be typed; the save reads the text, not the
    // chosen entry.
    QComboBox *department = staff::makeFormCombo(QStringLiteral("departmentCombo"), on, true);
    department->addItems(departments.value());
    if (!record.department.isEmpty()) department->setEditText(record.department);
    QComboBox *category = staff::makeFormCombo(QStringLiteral("categoryCombo"), on);
    // The entry shows a longer label and carries the stored value as its data, which is what the
    // save reads.
    category->addItem(QStringLiteral("Compulsory (Core Requirement)"), kCompulsory);
    category->addItem(QStringLiteral("Optional (Elective Choice)"), kOptional);
    // Only "Optional" opens on the second entry; any other category, an empty one included, opens
    // as compulsory.
    category->setCurrentIndex(record.category == kOptional ? 1 : 0);
    QComboBox *grades = staff::makeFormCombo(QStringLiteral("gradesCombo"), on, true);
    grades->addItems(kGradeScopes);
    // Any grade text is kept as it was typed, listed or not.
    if (!record.applicable_grades.isEmpty()) grades->setEditText(record.applicable_grades);
    auto *weekly = new CheckedSpinBox(on);
    weekly->setObjectName(QStringLiteral("weeklySpin"));
    weekly->setRange(1, 12);
    weekly->setSuffix(QStringLiteral(" Periods / Wk"));
    // A figure of 0 or less counts as not set and opens as 5, the same as a new subject; a stored
    // 3 opens as 3.
    weekly->setValue(record.weekly_lessons <= 0 ? 5 : record.weekly_lessons);
    QComboBox *status = staff::makeFormCombo(QStringLiteral("statusCombo"), on);
    status->addItems({QStringLiteral("Active"), QStringLiteral("Inactive")});
    // This drop-down is not editable, so setCurrentText only picks a listed entry; another text
    // leaves the selection as it was.
    if (!record.status.isEmpty()) status->setCurrentText(record.status);
    // The drop-down finds its entry by catalogue id, and falls back to the first one, so the
    // record's id is normalised before it is looked for.
    QComboBox *curriculum = staff::makeCurriculumCombo(
        QStringLiteral("curriculumCombo"), on,
        CurriculumRegistry::instance()->normalizeCurriculumId(record.curriculum_id));

    form.grid->addLayout(makeFormField(QStringLiteral("Subject Code (Unique)"), code, true), 0, 0);
    form.grid->addLayout(makeFormField(QStringLiteral("Subject Name"), name, true), 0, 1);
    form.grid->addLayout(makeFormField(QStringLiteral("Academic Department"), department, false), 1, 0);
    form.grid->addLayout(makeFormField(QStringLiteral("Curriculum Classification"), category, true), 1, 1);
    form.grid->addLayout(makeFormField(QStringLiteral("Applicable Grade Levels"), grades, false), 2, 0);
    form.grid->addLayout(makeFormField(QStringLiteral("Weekly Lessons / Periods"), weekly, true), 2, 1);
    form.grid->addLayout(makeFormField(QStringLiteral("Offering Status"), status, true), 3, 0);
    form.grid->addLayout(makeFormField(QStringLiteral("Curriculum"), curriculum, true), 3, 1);

    // A copy taken before the form runs: for an edit, record refers into the model's list, which
    // may be read again while the form is open. The copy also carries over what the form has no
    // field for, such as the id.
    SubjectRecord stored = record;
    // Runs on each press of the action and refills stored every time, so a refused attempt leaves
    // nothing behind that the next one does not overwrite. Returning false keeps the form open
    // with its input.
    const bool saved = staff::runModalForm(form, [&] {
        stored.curriculum_id = curriculum->currentData().toString();
        // Codes are stored trimmed and in capitals: " mat " becomes "MAT".
        stored.code = code->text().trimmed().toUpper();
        stored.name = name->text().trimmed();
        stored.department = department->currentText().trimmed();
        stored.category = category->currentData().toString();
        stored.applicable_grades = grades->currentText().trimmed();
        stored.weekly_lessons = weekly->value();
        stored.status = status->currentText();
        // Checked after trimming, so a code or name of spaces alone counts as missing. Department
        // and grades may stay empty.
        if (stored.code.isEmpty() || stored.name.isEmpty()) {
            Prompts::instance()->warning(on, QStringLiteral("Missing Information"),
                                         QStringLiteral("Subject Code and Name are required."));
            return false;
        }
        QString error;
        if (!dbm->saveSubject(stored, &error)) {
            Prompts::instance()->critical(on, QStringLiteral("Save Failed"), error);
            return false;
        }
        return true;
    });
    if (!saved) return;
    refreshAfterPosting();
    // The texts go into a single arg() call, which fills all places in one pass; chained calls
    // would also replace a "%2" typed in a subject's name.
    Prompts::instance()->information(this, QStringLiteral("Subject Saved"),
                                     QStringLiteral("Subject '%1 (%2)' [%3] configured successfully.")
                                         .arg(stored.name, stored.code, stored.category));
}

// Switches the chosen subject's category at once, with no question and no confirmation box; the
// refreshed row shows the outcome.
void SubjectsTab::onToggleSubjectCategory() {
    const SubjectRecord *subject = currentSubject();
    if (!subject) {
        Prompts::instance()->information(
            this, QStringLiteral("Select Subject"),
            QStringLiteral("Please select a subject to toggle between Compulsory and Optional."));
        return;
    }
    QString error;
    // Only the id is passed: the new category is worked out on the database side, not from the row
    // on screen.
    if (!DatabaseManager::instance()->toggleSubjectCategory(subject->id, &error)) {
        Prompts::instance()->critical(this, QStringLiteral("Toggle Failed"), error);
        return;
    }
    refreshAfterPosting();
}

void SubjectsTab::onDeleteSubject() {
    const SubjectRecord *current = currentSubject();
    if (!current) {
        Prompts::instance()->warning(this, QStringLiteral("Select Subject"),
                                     QStringLiteral("Please select a subject to delete."));
        return;
    }
    // Copied because the list may be read again while the question is open, and the pointer would
    // then no longer be good for the delete that follows.
    const SubjectRecord subject = *current;
    if (!Prompts::instance()->question(this, QStringLiteral("Delete Subject"),
                                       QStringLiteral("Are you sure you want to delete subject '%1 (%2)'?")
                                           .arg(subject.name, subject.code)))
        return;
    QString error;
    if (!DatabaseManager::instance()->deleteSubject(subject.id, &error)) {
        Prompts::instance()->critical(this, QStringLiteral("Delete Failed"), error);
        return;
    }
    refreshAfterPosting();
    Prompts::instance()->information(this, QStringLiteral("Subject Deleted"),
                                     QStringLiteral("Subject removed successfully."));
}

// Adds the standard subjects and streams of the curricula selected for the school, after asking.
// The ids are fetched once, so the curricula named in the question are exactly those loaded.
void SubjectsTab::onResetDefaultSubjects() {
    CurriculumRegistry *registry = CurriculumRegistry::instance();
    const QStringList ids = registry->selectedCurriculumIds();
    QStringList names;
    for (const QString &id : ids)
        names << registry->findCurriculum(id).name;
    // The text holds the first bullet and the separator brings the others, so two names A and B
    // stand as "• A" and "• B" on lines of their own.
    if (!Prompts::instance()->question(
            this, QStringLiteral("Load Active Curricula Subjects"),
            QStringLiteral(
                "This will add default subjects for all active curricula at your school:\n• %1\n\nProceed?")
                .arg(names.join(QStringLiteral("\n• ")))))
        return;
    QString error;
    if (!registry->seedClassesAndSubjects(ids, &error)) {
        Prompts::instance()->critical(
            this, QStringLiteral("Load Failed"),
            QStringLiteral("No standard subjects or streams were added: %1").arg(error));
        return;
    }
    refreshAfterPosting();
    // The load may add streams as well as subjects, so the classes tab is told that its rows are
    // out of date. The tab's other actions touch subjects only and do not send this.
    emit classStreamsChanged();
    Prompts::instance()->information(
        this, QStringLiteral("Subjects Loaded"),
        QStringLiteral("Standard subjects and streams for your school's active curricula have been added."));
}

} // namespace quellora
