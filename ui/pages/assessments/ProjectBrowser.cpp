/*
 * Lists stored projects in a table and lets the user add one or delete one from the same dialog.
 * Data goes round in a loop: a read for the current user and the chosen grade fills the model, the
 * model feeds the table, and saving or deleting writes to the database and then reads again
 * instead of touching the model's rows. The grade box holds the filter, and its text is taken
 * afresh at each read. A failed read shows as a notice inside the dialog, while a refused save or
 * deletion is a warning carrying the database's own error text.
 */
#include "ui/pages/assessments/ProjectBrowser.h"

#include "core/curriculum/CbcRubric.h"
#include "core/database/DatabaseManager.h"
#include "ui/widgets/ChosenRow.h"
#include "ui/widgets/ColumnFit.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/LearnerChoiceBox.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordTableModel.h"
#include "ui/widgets/RecordTables.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace quellora {

namespace {

// The columns in ProjectBrowser::Column order: each as wide as its text, the title taking the
// room the others leave. The learner joined to the admission number, the learning area and the
// evidence joined to its strand are names: where room is short they give way (whole in their
// tooltips), after the title and the remarks, before the score and the rubric leave the view.
QList<RecordColumn<CbcProjectRecord>> projectColumns() {
    using P = CbcProjectRecord;
    // A column added or moved here must be added or moved in the enum too. The constructor passes
    // TitleColumn, which is 3, as a plain index to fitColumnsToView, so a column put in before the
    // title here alone would make another column the one that is stretched.
    return {
        {QStringLiteral("Learner"),
         [](const P &p) { return QStringLiteral("%1 (%2)").arg(p.full_name, p.admission_no); },
         ColumnFit::Name},
        {QStringLiteral("Grade"), [](const P &p) { return p.grade_level; }, ColumnFit::Code},
        {QStringLiteral("Learning Area"), [](const P &p) { return p.subject; }, ColumnFit::Name},
        {QStringLiteral("Project Title"), [](const P &p) { return p.project_title; }, ColumnFit::Text},
        {QStringLiteral("Evidence Type"),
         [](const P &p) { return QStringLiteral("%1 (%2)").arg(p.evidence_type, p.strand_substrand); },
         ColumnFit::Name},
        {QStringLiteral("Score"),
         [](const P &p) {
             // Rounded for display only: the form takes two decimals, so a score of 15.46 out of
             // 20.75 reads "15.5 / 21" here while the record keeps its own figures.
             return QStringLiteral("%1 / %2").arg(QString::number(p.score, 'f', 1),
                                                  QString::number(p.max_score, 'f', 0));
         }},
        {QStringLiteral("Rubric"), [](const P &p) { return p.rubric_level; }},
        {QStringLiteral("Facilitator Remarks"), [](const P &p) { return p.facilitator_remarks; },
         ColumnFit::Text},
    };
}

// Makes both mark boxes of the editor. They share the ceiling of 100 and differ in their floor: a
// score may be 0, but a maximum starts at 1, so no project is marked out of nothing.
QDoubleSpinBox *projectMarkBox(QWidget *parent, const QString &name, double minimum, double value) {
    auto *box = new CheckedDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setDecimals(2);
    // Set before the value, because setValue clamps to the range in force at that moment.
    box->setRange(minimum, 100.0);
    box->setValue(value);
    setFigureKind(box, FigureKind::Figure);
    return box;
}

} // namespace

ProjectBrowser::ProjectBrowser(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("projectBrowser"));
    // A window title has no shortcut letters, so its "&" is written once.
    setWindowTitle(QStringLiteral("CBC Practical Projects & Learner Portfolio Rubrics"));
    fitWindowToScreen(this, 940, 620, 660, 460);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);

    m_grade = new QComboBox(this);
    m_grade->setObjectName(QStringLiteral("projectGradeFilter"));
    // Added first, so it is the current entry when the dialog opens. Its text goes to the fetch
    // just as a grade's name does, so the wording here and the one the fetch knows must stay the
    // same.
    m_grade->addItem(QStringLiteral("All Grades"));
    m_grade->addItems(cbcGradeLevels());
    auto *record = new QPushButton(QStringLiteral("+ Record Project / Portfolio"), this);
    record->setObjectName(QStringLiteral("recordProjectButton"));
    auto *remove = new QPushButton(QStringLiteral("Delete Selected"), this);
    remove->setObjectName(QStringLiteral("deleteProjectButton"));
    remove->setProperty("class", QStringLiteral("DangerButton"));
    layout->addWidget(makeFlowContainer({m_grade, record, remove}, this, 8, 6));
    m_readFailure = makeReadFailureNotice(QStringLiteral("The projects could not be read. Please try again."),
                                          QStringLiteral("projectsReadFailure"), this);
    layout->addWidget(m_readFailure);

    m_model = new RecordTableModel<CbcProjectRecord>(projectColumns(), this);
    m_table = makeRecordTable(m_model, QStringLiteral("projectTable"), this);
    m_table->setAlternatingRowColors(false);
    // The title is never squeezed below a readable width; the table scrolls instead.
    fitColumnsToView(m_table, TitleColumn, 140);
    layout->addWidget(m_table, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    layout->addWidget(buttons);
    // Close has the reject role in a QDialogButtonBox, so rejected() is the signal it raises;
    // accepted() would not fire.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_grade, &QComboBox::currentTextChanged, this, &ProjectBrowser::refreshProjectList);
    connect(record, &QPushButton::clicked, this, &ProjectBrowser::openProjectEditor);
    connect(remove, &QPushButton::clicked, this, &ProjectBrowser::deleteSelectedProject);

    // The first fill has to be asked for: the grade box took its first entry before its signal was
    // connected. It comes last because it reads the grade box and writes to the model and the
    // failure notice, which must all exist by then.
    refreshProjectList();
}

// Frees nothing by hand: the grade box and the model have this dialog as their parent, and Qt
// deletes children with it.
ProjectBrowser::~ProjectBrowser() = default;

void ProjectBrowser::refreshProjectList() {
    DatabaseManager *dbm = DatabaseManager::instance();
    const Fetched<QList<CbcProjectRecord>> projects =
        dbm->fetchCbcProjectsForUser(dbm->currentUser(), 0, m_grade->currentText());
    // A failed read empties the table, so rows of the grade chosen before do not stay under the
    // new one.
    m_model->setRecords(projects.ok() ? projects.value() : QList<CbcProjectRecord>());
    showReadFailure(m_readFailure, projects.why());
}

// Reads the learners first, builds the form around them, then hands it to runFormDialog with the
// function that tries to save. The browser's list is read again only when that reports a save.
void ProjectBrowser::openProjectEditor() {
    DatabaseManager *dbm = DatabaseManager::instance();
    const FormDialog editor =
        makeFormDialog(this, QStringLiteral("Record CBC Project / Portfolio Artifact"), 520, 470, 420, 380);
    editor.dialog->setObjectName(QStringLiteral("projectEditor"));
    spaceFormOut(editor);
    QWidget *on = editor.dialog;

    const Fetched<OfferedLearners> reached = readOfferedLearners(QStringLiteral("Active"));
    if (unreadWarned(this, reached, QStringLiteral("learner register"))) {
        // This way out comes before runFormDialog, so the dialog already made is deleted here.
        delete editor.dialog;
        return;
    }
    // Found by the admission number typed whole, as at the fee desk: the project is that learner's.
    LearnerChoiceBox *learner = makeLearnerChoice(
        reached.value(),
        [](const StudentRecord &s) {
            return QStringLiteral(" (%1 - %2)").arg(s.admission_no, s.grade_level);
        },
        on);
    auto *subject = new QComboBox(on);
    subject->setObjectName(QStringLiteral("subjectBox"));
    subject->addItems(cbcLearningAreas());
    // A project is filed under a learning area of the list, never one typed or chosen for the
    // teacher.
    takeOnlyListedChoices(subject, QStringLiteral("Choose a learning area"));
    QLineEdit *title = makeFormLine(QStringLiteral("titleEdit"),
                                    QStringLiteral("e.g. Rainwater Harvesting Gutter Prototype"), on);
    QLineEdit *strand = makeFormLine(QStringLiteral("strandEdit"),
                                     QStringLiteral("e.g. Resource Conservation & Engineering"), on);
    // Not editable, and "Prototype" is current from the start, so a project has one of these five
    // types even if the user leaves the box alone.
    auto *evidence = new QComboBox(on);
    evidence->setObjectName(QStringLiteral("evidenceBox"));
    evidence->addItems({QStringLiteral("Prototype"), QStringLiteral("Portfolio Artifact"),
                        QStringLiteral("Field Observation"), QStringLiteral("Written Report"),
                        QStringLiteral("Oral / Music Performance")});
    QDoubleSpinBox *score = projectMarkBox(on, QStringLiteral("scoreBox"), 0.0, 16.0);
    startEmpty(score);
    QDoubleSpinBox *maximum = projectMarkBox(on, QStringLiteral("maximumBox"), 1.0, 20.0);
    QLineEdit *remarks = makeFormLine(QStringLiteral("remarksEdit"),
                                      QStringLiteral("Competency & creativity observation"), on);

    editor.form->addRow(QStringLiteral("Learner *:"), learner);
    editor.form->addRow(QStringLiteral("Learning Area *:"), subject);
    editor.form->addRow(QStringLiteral("Project Title *:"), title);
    editor.form->addRow(QStringLiteral("Strand / Sub-strand:"), strand);
    editor.form->addRow(QStringLiteral("Portfolio Evidence Type:"), evidence);
    editor.form->addRow(QStringLiteral("Obtained Score:"), score);
    editor.form->addRow(QStringLiteral("Max Project Marks:"), maximum);
    editor.form->addRow(QStringLiteral("Facilitator Remarks:"), remarks);
    addSaveCancel(editor);

    // One attempt to save: true only when the database took the project, false once the user has
    // been told why not. The boxes are captured by reference, so the function must not be kept
    // beyond this call. Its warnings have the editor as parent, not the browser, so they belong to
    // the form they speak of.
    const bool saved = runFormDialog(editor, [&] {
        if (!checkListChosen(subject, QStringLiteral("No Learning Area Chosen"),
                             QStringLiteral("Choose the learning area from the list. Nothing was saved."),
                             editor.dialog))
            return false;
        // Carries only what the form asks for. The learner's name, the grade and the rubric level,
        // which the table also shows, are not set here; the table gets them from the read that
        // follows a save.
        CbcProjectRecord project;
        // The learner is stored by id, not by the text shown. toInt() gives 0 where the entry
        // holds no number.
        project.student_id = learner->currentData().toInt();
        project.subject = subject->currentText().trimmed();
        project.project_title = title->text().trimmed();
        project.strand_substrand = strand->text().trimmed();
        project.evidence_type = evidence->currentText();
        project.score = score->value();
        project.max_score = maximum->value();
        project.facilitator_remarks = remarks->text().trimmed();
        QString error;
        // Only the learning area is checked in the form; a refusal for another reason comes back
        // through error and is shown as it is.
        if (dbm->saveCbcProject(project, &error)) return true;
        Prompts::instance()->warning(editor.dialog, QStringLiteral("Save Failed"), error);
        return false;
    });
    if (saved) refreshProjectList();
}

void ProjectBrowser::deleteSelectedProject() {
    const CbcProjectRecord *project = m_model->recordAt(chosenRow(m_table));
    // The id is copied out and the pointer not used again: the question below runs an event loop,
    // and a refresh in that time would replace the records it points into. No row and a record
    // without a positive id both end in the same hint.
    const int id = project ? project->id : 0;
    if (id <= 0) {
        Prompts::instance()->information(this, QStringLiteral("Select Project"),
                                         QStringLiteral("Select a portfolio project row to delete."));
        return;
    }
    if (!Prompts::instance()->question(this, QStringLiteral("Delete Project"),
                                       QStringLiteral("Remove selected portfolio project record?")))
        return;
    QString error;
    // A refusal is said, not left for the user to spot in the refreshed list.
    if (!DatabaseManager::instance()->deleteCbcProject(id, &error))
        Prompts::instance()->warning(this, QStringLiteral("Delete Failed"), error);
    // Runs after a refusal as well, so the table shows what the database holds now, for instance
    // when the project was already gone.
    refreshProjectList();
}

} // namespace quellora
