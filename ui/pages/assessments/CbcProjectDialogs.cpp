// CBC practical projects and portfolio artifacts: the browser that lists and deletes them and
// the editor that records one. A teacher works only with the learners of their own classes.

#include "core/academics/AcademicRecords.h"
#include "core/curriculum/CbcRubric.h"
#include "core/database/DatabaseManager.h"
#include "core/learners/LearnerRecords.h"
#include "ui/pages/assessments/AssessmentsPage.h"
#include "ui/pages/assessments/CbcProjectTableModel.h"
#include "ui/widgets/ColumnFit.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>

namespace quellora {

// Keeps the open browser's dialog, grade filter, model and table in one shared member, m_projects,
// which the methods here work through. Opening the browser fills that member, loads the list and
// runs the dialog, then empties the member again. Refreshing, recording and deleting each return
// at once while its dialog pointer is null. A successful save or a confirmed deletion goes to
// DatabaseManager and is followed by a new fetch of the list, so table rows are never patched one
// by one.
void AssessmentsPage::onOpenProjectsDialog() {
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("projectBrowser"));
    // A window title has no shortcut letters, so its "&" is written once.
    dialog.setWindowTitle(QStringLiteral("CBC Practical Projects & Learner Portfolio Rubrics"));
    fitWindowToScreen(&dialog, 940, 620, 660, 460);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);

    // The reference makes this assignment replace the member itself, so the browser starts with
    // nothing left from an earlier one.
    ProjectBrowser &b = m_projects;
    b = ProjectBrowser();
    b.dialog = &dialog;

    b.grade = new QComboBox(&dialog);
    b.grade->setObjectName(QStringLiteral("projectGradeFilter"));
    // The first item added becomes the current one, so the browser opens on this entry. Its text
    // is handed to the fetch like any grade name.
    b.grade->addItem(QStringLiteral("All Grades"));
    b.grade->addItems(cbcGradeLevels());
    auto *record = new QPushButton(QStringLiteral("+ Record Project / Portfolio"), &dialog);
    record->setObjectName(QStringLiteral("recordProjectButton"));
    auto *remove = new QPushButton(QStringLiteral("Delete Selected"), &dialog);
    remove->setObjectName(QStringLiteral("deleteProjectButton"));
    remove->setProperty("class", QStringLiteral("DangerButton"));
    layout->addWidget(makeFlowContainer({b.grade, record, remove}, &dialog, 8, 6));

    // The model and the widgets belong to the local dialog and are destroyed with it when this
    // method returns.
    b.model = new CbcProjectTableModel(&dialog);
    b.table = new QTableView(&dialog);
    b.table->setObjectName(QStringLiteral("projectTable"));
    b.table->setModel(b.model);
    b.table->verticalHeader()->hide();
    b.table->setSelectionBehavior(QAbstractItemView::SelectRows);
    b.table->setSelectionMode(QAbstractItemView::SingleSelection);
    b.table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The title takes the room the other columns leave; it is never squeezed below a readable
    // width, the table scrolling instead.
    fitColumnsToView(b.table, CbcProjectTableModel::TitleColumn, 140);
    layout->addWidget(b.table, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Connected only after the box was filled: the first item added already changes the current
    // text, and would ask for a list before there is a model to take it. The first load is
    // therefore the explicit call further down.
    connect(b.grade, &QComboBox::currentTextChanged, this, &AssessmentsPage::refreshProjectList);
    connect(record, &QPushButton::clicked, this, &AssessmentsPage::openProjectEditor);
    connect(remove, &QPushButton::clicked, this, &AssessmentsPage::deleteSelectedProject);

    refreshProjectList();
    Prompts::instance()->exec(&dialog);
    // Cleared before the local dialog is destroyed, so that the member never keeps pointers to
    // deleted widgets and the null checks in the other methods hold.
    m_projects = ProjectBrowser();
}

// Fetches the list again for the signed-in user and the grade chosen now. The model is reset as a
// whole, so the table loses its selection and current row each time.
void AssessmentsPage::refreshProjectList() {
    ProjectBrowser &b = m_projects;
    if (!b.dialog) return;
    DatabaseManager *dbm = DatabaseManager::instance();
    b.model->setProjects(dbm->fetchCbcProjectsForUser(dbm->currentUser(), 0, b.grade->currentText()));
}

// Builds the editor as a child of the browser dialog, so it opens over it, and stores one new
// project when Save succeeds.
void AssessmentsPage::openProjectEditor() {
    if (!m_projects.dialog) return;
    DatabaseManager *dbm = DatabaseManager::instance();
    QDialog editor(m_projects.dialog);
    editor.setObjectName(QStringLiteral("projectEditor"));
    editor.setWindowTitle(QStringLiteral("Record CBC Project / Portfolio Artifact"));
    fitWindowToScreen(&editor, 520, 470, 420, 380);
    auto *form = new QFormLayout(&editor);
    form->setContentsMargins(16, 16, 16, 16);
    form->setSpacing(10);

    auto *learner = new QComboBox(&editor);
    learner->setObjectName(QStringLiteral("learnerBox"));
    // The label is for reading, as in "Name (Admission - Grade)"; the learner's id goes along as
    // item data, and that is what the save handler reads back.
    for (const StudentRecord &s :
         dbm->fetchStudentsForUser(dbm->currentUser(), QString(), QStringLiteral("All Grades"), QString(),
                                   QStringLiteral("Active")))
        learner->addItem(QStringLiteral("%1 (%2 - %3)").arg(s.full_name, s.admission_no, s.grade_level),
                         s.id);
    auto *subject = new QComboBox(&editor);
    subject->setObjectName(QStringLiteral("subjectBox"));
    // Editable, so a learning area outside the list can be typed. The save handler therefore takes
    // the box's text and not its index.
    subject->setEditable(true);
    subject->addItems(cbcLearningAreas());
    auto *title = new QLineEdit(&editor);
    title->setObjectName(QStringLiteral("titleEdit"));
    title->setPlaceholderText(QStringLiteral("e.g. Rainwater Harvesting Gutter Prototype"));
    auto *strand = new QLineEdit(&editor);
    strand->setObjectName(QStringLiteral("strandEdit"));
    strand->setPlaceholderText(QStringLiteral("e.g. Resource Conservation & Engineering"));
    auto *evidence = new QComboBox(&editor);
    evidence->setObjectName(QStringLiteral("evidenceBox"));
    evidence->addItems({QStringLiteral("Prototype"), QStringLiteral("Portfolio Artifact"),
                        QStringLiteral("Field Observation"), QStringLiteral("Written Report"),
                        QStringLiteral("Oral / Music Performance")});
    // Decimals and range are set before the value, because QDoubleSpinBox rounds and clamps a
    // value to the settings in force when it is set.
    const auto spinBox = [&editor](const QString &name, double minimum, double value) {
        auto *box = new QDoubleSpinBox(&editor);
        box->setObjectName(name);
        box->setDecimals(2);
        box->setRange(minimum, 100.0);
        box->setValue(value);
        return box;
    };
    QDoubleSpinBox *score = spinBox(QStringLiteral("scoreBox"), 0.0, 16.0);
    // The floor of 1 means a maximum of zero cannot be entered. A new form opens at 16 out of 20.
    QDoubleSpinBox *maximum = spinBox(QStringLiteral("maximumBox"), 1.0, 20.0);
    auto *remarks = new QLineEdit(&editor);
    remarks->setObjectName(QStringLiteral("remarksEdit"));
    remarks->setPlaceholderText(QStringLiteral("Competency & creativity observation"));

    form->addRow(QStringLiteral("Learner *:"), learner);
    form->addRow(QStringLiteral("Learning Area *:"), subject);
    form->addRow(QStringLiteral("Project Title *:"), title);
    form->addRow(QStringLiteral("Strand / Sub-strand:"), strand);
    form->addRow(QStringLiteral("Portfolio Evidence Type:"), evidence);
    form->addRow(QStringLiteral("Obtained Score:"), score);
    form->addRow(QStringLiteral("Max Project Marks:"), maximum);
    form->addRow(QStringLiteral("Facilitator Remarks:"), remarks);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &editor);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &editor, &QDialog::reject);
    // Saved before the editor closes: a refused project keeps what was typed on screen.
    connect(buttons, &QDialogButtonBox::accepted, &editor, [&] {
        // Only what the form asks for is filled in; the learner's name, grade and rubric level
        // that the table shows are not set here. Typed text is trimmed, while the evidence type
        // comes from a fixed list and is taken as it is.
        CbcProjectRecord project;
        project.student_id = learner->currentData().toInt();
        project.subject = subject->currentText().trimmed();
        project.project_title = title->text().trimmed();
        project.strand_substrand = strand->text().trimmed();
        project.evidence_type = evidence->currentText();
        project.score = score->value();
        project.max_score = maximum->value();
        project.facilitator_remarks = remarks->text().trimmed();
        QString error;
        if (!dbm->saveCbcProject(project, &error)) {
            Prompts::instance()->warning(&editor, QStringLiteral("Save Failed"), error);
            return;
        }
        editor.accept();
        refreshProjectList();
    });

    // The save handler holds this method's local pointers by reference, so the editor has to run
    // and close before they go out of scope.
    Prompts::instance()->exec(&editor);
}

void AssessmentsPage::deleteSelectedProject() {
    ProjectBrowser &b = m_projects;
    if (!b.dialog) return;
    const QModelIndex current = b.table->currentIndex();
    if (!current.isValid()) return;
    // The current cell may be in any column, but the model gives the id from the learner column
    // alone. With row 2, TitleColumn current, the id is read from row 2, LearnerColumn.
    const int id =
        b.model->index(current.row(), CbcProjectTableModel::LearnerColumn).data(Qt::UserRole).toInt();
    // A cell without an id converts to 0, so the method ends before the question is asked.
    if (id <= 0) return;
    if (!Prompts::instance()->question(b.dialog, QStringLiteral("Delete Project"),
                                       QStringLiteral("Remove selected portfolio project record?")))
        return;
    DatabaseManager::instance()->deleteCbcProject(id);
    // The model has no way to remove a single row, so the deleted project leaves the table through
    // a new fetch.
    refreshProjectList();
}

} // namespace quellora
