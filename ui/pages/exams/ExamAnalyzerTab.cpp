/*
 * Lets the user pick a class, a term and a target mean, has ExamAnalyzerEngine analyse that
 * cohort's marks, and shows the result as five figure cards above a table of learning areas and
 * one of learners. The latest result stays in m_analysis, which the cards, the tables, the print
 * preview and the PDF all draw on. refreshTab() refills the class list and then runs an analysis
 * only if the held one has no entries, while the Analyse button runs one on every click. The
 * classes offered are narrowed to the signed-in teacher's scope. A failed read of the marks blanks
 * the figures and sets m_analysisUnread, which stops the preview and the export.
 */
#include "ui/pages/exams/ExamAnalyzerTab.h"
#include "ui/pages/exams/ExamStudioKit.h"

#include "core/accounts/UserRecord.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "core/learners/LearnerRecords.h"
#include "core/learners/TeacherScopes.h"
#include "documents/exams/ExamAnalysisReport.h"
#include "services/exams/ExamAnalyzerEngine.h"
#include "ui/previews/ExamAnalysisPreview.h"
#include "ui/widgets/ColumnFit.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RegisterFilters.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/ThemeTokens.h"
#include "ui/widgets/UnreadRecords.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace quellora {

namespace {

// Sizes the titles, the texts and the grid loops alike. The titles in the constructor and the
// texts in showAnalysis() are matched by position alone, so a card added or moved in one must be
// added or moved in the other.
constexpr int kCardCount = 5;
// This entry carries empty item data, by which noCohortReason() tells it from a real grade; the
// label itself is not what the engine is given.
const QString kWholeSchool = QStringLiteral("All Classes / Whole School");
// A card before any analysis.
const QString kNoFigure = QStringLiteral("\u2014");

QString fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

QString percent(double value) {
    // Only %1 is a place marker and the closing % stays as it is, so 67.46 gives "67.5%".
    return QStringLiteral("%1%").arg(fixed(value, 1));
}

// A rubric's own colour, darkened just enough to read on the plain and the banded rows alike.
QColor rubricInk(const QString &colour) {
    // A colour text that cannot be parsed yields an invalid QColor and never reaches
    // readableInk().
    const QColor parsed = QColor::fromString(colour);
    return parsed.isValid() ? readableInk(parsed, themeColour("table"), themeColour("table-alt")) : QColor();
}

// Returns the frame for the grid and hands the value label back through valueLabel, which must not
// be null, so that later analyses can change the text. Both labels are children of the card and
// are deleted with it.
QFrame *createExamKpiCard(QWidget *parent, const QString &title, const char *tone, QLabel **valueLabel) {
    auto *card = new QFrame(parent);
    setStyleRole(card, "examKpiCard", tone);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(2);
    auto *titleLabel = new QLabel(title, card);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    setStyleRole(titleLabel, "examKpiTitle");
    auto *value = new QLabel(kNoFigure, card);
    value->setTextFormat(Qt::PlainText);
    value->setWordWrap(true);
    setStyleRole(value, "examKpiValue");
    layout->addWidget(titleLabel);
    layout->addWidget(value);
    *valueLabel = value;
    return card;
}

using Area = LearningAreaAnalysis;
using Learner = LearnerAnalysis;

// The order of these columns matters outside this function: the constructor sets column 3, the
// rubric, in bold by its number.
QList<RecordColumn<Area>> areaColumns() {
    const Qt::Alignment centred = Qt::AlignCenter;
    // Makes one counting column from a header and a pointer to an int member, so the four rubric
    // counts share their formatting. The inner lambda captures the member pointer by value because
    // it outlives this call inside the column.
    const auto count = [centred](const QString &header, int Area::*member) {
        return RecordColumn<Area>{header, [member](const Area &a) { return QString::number(a.*member); },
                                  ColumnFit::Content, nullptr, centred};
    };
    RecordColumn<Area> rubric{QStringLiteral("Rubric"), [](const Area &a) { return a.rubric; },
                              ColumnFit::Content, nullptr, centred};
    // The ink is set on a named column after it is built, which is why the rubric stands apart
    // from the list below.
    rubric.colour = [](const Area &a) { return rubricInk(a.rubricColor); };
    return {
        {QStringLiteral("Rank"), [](const Area &a) { return QStringLiteral("#%1").arg(a.rank); },
         ColumnFit::Content, nullptr, centred},
        {QStringLiteral("Learning Area"), [](const Area &a) { return a.learningArea; }, ColumnFit::Name},
        {QStringLiteral("Mean %"), [](const Area &a) { return percent(a.meanScore); }, ColumnFit::Content,
         nullptr, centred},
        rubric,
        count(QStringLiteral("EE"), &Area::eeCount),
        count(QStringLiteral("ME"), &Area::meCount),
        count(QStringLiteral("AE"), &Area::aeCount),
        count(QStringLiteral("BE"), &Area::beCount),
        {QStringLiteral("Teaching Recommendation"), [](const Area &a) { return a.recommendation; },
         ColumnFit::Text},
    };
}

// Same layout as the learning areas but with the admission number put in, which moves the rubric
// to column 4; the constructor's bold column has to follow it.
QList<RecordColumn<Learner>> learnerColumns() {
    const Qt::Alignment centred = Qt::AlignCenter;
    RecordColumn<Learner> rubric{QStringLiteral("Rubric"), [](const Learner &l) { return l.rubric; },
                                 ColumnFit::Content, nullptr, centred};
    rubric.colour = [](const Learner &l) { return rubricInk(l.rubricColor); };
    return {
        {QStringLiteral("Rank"), [](const Learner &l) { return QStringLiteral("#%1").arg(l.rank); },
         ColumnFit::Content, nullptr, centred},
        {QStringLiteral("Learner"), [](const Learner &l) { return l.learnerName; }, ColumnFit::Name},
        {QStringLiteral("Adm No"), [](const Learner &l) { return l.admissionNo; }, ColumnFit::Code, nullptr,
         centred},
        {QStringLiteral("Mean %"), [](const Learner &l) { return percent(l.meanScore); }, ColumnFit::Content,
         nullptr, centred},
        rubric,
        {QStringLiteral("Weakest Area"),
         [](const Learner &l) {
             // The score is rounded to a whole number, so 41.6 shows as "(42%)". Both texts go
             // into a single arg() call, so a percent sign and digit inside an area's name are not
             // taken for a place marker.
             return QStringLiteral("%1 (%2%)").arg(l.weakestArea, fixed(l.weakestScore, 0));
         },
         ColumnFit::Text},
        {QStringLiteral("Support Plan"), [](const Learner &l) { return l.supportPlan; }, ColumnFit::Text},
    };
}

// The grades the signed-in user may analyse: every grade, or a teacher's own (A3).
// Classes that could not be read are a failure, never every grade.
Fetched<QStringList> gradesInScope(const QStringList &grades) {
    DatabaseManager *dbm = DatabaseManager::instance();
    const Fetched<TeacherScope> scopeRead = dbm->resolveTeacherScope(dbm->currentUser());
    if (!scopeRead.ok()) return failedAs<QStringList>(scopeRead);
    const TeacherScope &scope = scopeRead.value();
    // An unrestricted user gets the list back unchanged. A restricted teacher may be left with an
    // empty list, which still counts as read; the class box then offers only the whole-school
    // entry.
    if (!scope.restricted) return Fetched<QStringList>::rows(grades);
    QStringList kept;
    for (const QString &grade : grades)
        if (gradeInScope(grade, scope)) kept << grade;
    return Fetched<QStringList>::rows(kept);
}

} // namespace

ExamAnalyzerTab::ExamAnalyzerTab(QWidget *parent) : PageTab(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);

    m_classCombo = new QComboBox(this);
    m_classCombo->setObjectName(QStringLiteral("examClassCombo"));
    // Wide enough for its first choice, "All Classes / Whole School", whole.
    m_classCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_classCombo->setMinimumContentsLength(int(kWholeSchool.size()));
    m_classCombo->addItem(kWholeSchool, QString());
    // Built before it is shown: classes that could not be read are told when the list is read.
    const Fetched<QStringList> offered = gradesInScope(CurriculumRegistry::instance()->mergedGradeLevels());
    // This first list comes from the curriculum registry; refillClassList() later replaces it with
    // the grades the database reports as held.
    if (offered.ok())
        for (const QString &grade : offered.value())
            m_classCombo->addItem(grade, grade);

    m_termCombo = new QComboBox(this);
    m_termCombo->setObjectName(QStringLiteral("examTermCombo"));
    m_termCombo->addItems({QStringLiteral("Term 1"), QStringLiteral("Term 2"), QStringLiteral("Term 3")});
    // A term that could not be read chooses none for the user.
    const Fetched<QString> currentTerm =
        DatabaseManager::instance()->getSetting(QStringLiteral("current_term"), QStringLiteral("Term 1"));
    // "Term 2" gives index 1. A stored text that matches no entry gives -1 and leaves the box on
    // its first term, whereas a setting that could not be read sets -1 on purpose, so no term is
    // chosen.
    const int term = currentTerm.ok() ? m_termCombo->findText(currentTerm.value()) : -1;
    if (term >= 0 || !currentTerm.ok()) m_termCombo->setCurrentIndex(term);
    // The class analysed is the user's choice: the next user starts on the whole school.
    markRegisterFilter(m_classCombo);
    markRegisterFilter(m_termCombo);

    m_targetSpin = new QDoubleSpinBox(this);
    m_targetSpin->setObjectName(QStringLiteral("examTargetSpin"));
    m_targetSpin->setRange(30, 100);
    m_targetSpin->setValue(75);
    // The suffix is display only: value() still returns the bare number that is passed to the
    // analysis.
    m_targetSpin->setSuffix(QStringLiteral(" % target mean"));
    m_targetSpin->setSingleStep(1);

    QPushButton *analyse = makeStyledButton(QStringLiteral("Analyse Results"), nullptr, this);
    QPushButton *print = makeStyledButton(QStringLiteral("Print Preview"), "SecondaryButton", this);
    QPushButton *save = makeStyledButton(QStringLiteral("Save as PDF"), "GoldButton", this);
    connect(analyse, &QPushButton::clicked, this, &ExamAnalyzerTab::runCohortAnalysis);
    connect(print, &QPushButton::clicked, this, &ExamAnalyzerTab::onPrintAnalysisReport);
    connect(save, &QPushButton::clicked, this, &ExamAnalyzerTab::onExportAnalysisPdf);
    layout->addWidget(makeFlowContainer({makeLabeledField(this, QStringLiteral("Class:"), m_classCombo),
                                         makeLabeledField(this, QStringLiteral("Term:"), m_termCombo),
                                         m_targetSpin, analyse, print, save},
                                        this, 8, 8));

    m_kpiGrid = new QGridLayout;
    m_kpiGrid->setSpacing(10);
    const struct {
        const char *title;
        const char *tone;
    } cards[kCardCount] = {{"COHORT MEAN", "green"},
                           {"SPREAD (STD DEV)", "sky"},
                           {"MASTERY RATE (ME2 AND ABOVE)", "teal"},
                           {"VERSUS SCHOOL TARGET", "amber"},
                           {"GIRLS / BOYS MEAN", "violet"}};
    for (int i = 0; i < kCardCount; ++i) {
        QLabel *value = nullptr;
        QFrame *card = createExamKpiCard(this, QString::fromLatin1(cards[i].title), cards[i].tone, &value);
        value->setObjectName(QStringLiteral("examKpiValue%1").arg(i));
        m_kpiCards << card;
        m_kpiValues << value;
        // All five cards start in one row; adaptToPageWidth() moves them once the page width calls
        // for another count of columns.
        m_kpiGrid->addWidget(card, 0, i);
        m_kpiGrid->setColumnStretch(i, 1);
    }
    layout->addLayout(m_kpiGrid);
    m_noCohortNote = new QLabel(this);
    m_noCohortNote->setObjectName(QStringLiteral("examNoCohortNote"));
    m_noCohortNote->setTextFormat(Qt::PlainText);
    m_noCohortNote->setWordWrap(true);
    m_noCohortNote->hide();
    layout->addWidget(m_noCohortNote);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    m_areaModel = new RecordTableModel<Area>(areaColumns(), this);
    m_learnerModel = new RecordTableModel<Learner>(learnerColumns(), this);
    // Columns count from zero, so 3 here and 4 below are the rubric columns of the two tables.
    m_areaModel->setColumnBold(3);
    m_learnerModel->setColumnBold(4);
    m_areaTable = makeWrappedRecordTable(m_areaModel, QStringLiteral("examAreaTable"), splitter, 8);
    m_learnerTable = makeWrappedRecordTable(m_learnerModel, QStringLiteral("examLearnerTable"), splitter, 6);
    splitter->addWidget(m_areaTable);
    splitter->addWidget(m_learnerTable);
    // The stretch gives the tables all the height that the selectors and cards leave over.
    layout->addWidget(splitter, 1);
}

// From 1040 up the five cards fit in one row, from 680 to 1039 they stand three to a row, and
// below that two.
int ExamAnalyzerTab::kpiColumnsForWidth(int pageWidth) {
    if (pageWidth > 1039) return 5;
    return pageWidth > 679 ? 3 : 2;
}

void ExamAnalyzerTab::adaptToPageWidth(int pageWidth) {
    const int columns = kpiColumnsForWidth(pageWidth);
    // Widths that keep the same column count end here, so the grid is not rebuilt on every resize.
    if (columns == m_kpiColumns) return;
    m_kpiColumns = columns;
    // removeWidget() only takes a card out of the layout; it remains a child of the tab and is
    // placed again below.
    for (QWidget *card : std::as_const(m_kpiCards))
        m_kpiGrid->removeWidget(card);
    // Runs over all five columns because a grid remembers the stretch of a column even when it is
    // empty. Going from five to three without the zeros would leave two blank columns taking their
    // share of the width.
    for (int column = 0; column < kCardCount; ++column)
        m_kpiGrid->setColumnStretch(column, column < columns ? 1 : 0);
    // Fills row by row: with three columns the fifth card, index 4, lands in row 1, column 1.
    for (int i = 0; i < m_kpiCards.size(); ++i)
        m_kpiGrid->addWidget(m_kpiCards[i], i / columns, i % columns);
}

QString ExamAnalyzerTab::currentTerm() const {
    return m_termCombo->currentText();
}

// The class list is settled first because the analysis takes its class from the box.
void ExamAnalyzerTab::refreshTab() {
    refillClassList();
    runIfEmpty();
}

// Also called by runCohortAnalysis() after a failed read, so that an earlier cohort's figures do
// not stay up under a new choice. The selectors are left as they are.
void ExamAnalyzerTab::dropUserResults() {
    m_analysis = ExamAnalysisResult();
    showNoFigures();
    m_noCohortNote->hide();
}

// Leaves m_noCohortNote alone because its callers differ: dropUserResults() hides the note, while
// showAnalysis() goes on to fill and show it.
void ExamAnalyzerTab::showNoFigures() {
    for (QLabel *value : std::as_const(m_kpiValues))
        value->setText(kNoFigure);
    m_areaModel->setRecords({});
    m_learnerModel->setRecords({});
}

void ExamAnalyzerTab::refillClassList() {
    DatabaseManager *dbm = DatabaseManager::instance();
    // Grades that could not be read leave the choices as they were, never the curricula's list.
    const Fetched<QStringList> grades = dbm->fetchHeldGradeLevels();
    if (unreadWarned(this, grades, QStringLiteral("grade list"))) return;
    const Fetched<QStringList> offered = gradesInScope(grades.value());
    if (unreadWarned(this, offered, QStringLiteral("teacher's classes"))) return;
    // Both reads have succeeded by now, so the box is emptied only when there is a new list to put
    // in. The choice is remembered by its data, not its label.
    const QString remembered = m_classCombo->currentData().toString();
    const QSignalBlocker blocker(m_classCombo);
    m_classCombo->clear();
    m_classCombo->addItem(kWholeSchool, QString());
    for (const QString &grade : offered.value())
        m_classCombo->addItem(grade, grade);
    // A grade no longer offered matches nothing, and the box stays on the whole-school entry,
    // which was added first.
    for (int i = 0; i < m_classCombo->count(); ++i) {
        if (m_classCombo->itemData(i).toString() == remembered) {
            m_classCombo->setCurrentIndex(i);
            break;
        }
    }
}

// The result tells whether the latest analysis could be read, not whether it found marks: a cohort
// without marks also returns true. Such a cohort is analysed again on each call, so marks entered
// meanwhile are picked up.
bool ExamAnalyzerTab::runIfEmpty() {
    if (m_analysis.entryCount == 0) runCohortAnalysis();
    return !m_analysisUnread;
}

void ExamAnalyzerTab::runCohortAnalysis() {
    // Override cursors stack, so each one set needs its own restore. It is taken off straight
    // after the call, before the outcome is looked at, so neither branch below can leave the wait
    // cursor behind.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Fetched<ExamAnalysisResult> read = ExamAnalyzerEngine::instance()->analyzeExamResults(
        m_classCombo->currentData().toString(), m_termCombo->currentText(), m_targetSpin->value());
    QApplication::restoreOverrideCursor();
    // Marks that could not be read are no cohort of nobody: the figures show unknown, and no
    // report is made of them.
    m_analysisUnread = unreadWarned(this, read, QStringLiteral("cohort's learners and marks"));
    // The flag is rewritten by each run, so a later successful read opens the report buttons' path
    // again.
    if (m_analysisUnread) {
        dropUserResults();
        return;
    }
    // read is left non-const so that the result can be moved out of it; it must not be used after
    // this.
    m_analysis = std::move(read).value();
    showAnalysis();
}

void ExamAnalyzerTab::showAnalysis() {
    const ExamAnalysisResult &a = m_analysis;
    // No mark read is no cohort: a mean of 0.0% and its grade, or "+0.0%" against the target,
    // would be figures of marks nobody recorded.
    if (a.entryCount == 0) {
        showNoFigures();
        m_noCohortNote->setText(noCohortReason());
        m_noCohortNote->show();
        return;
    }
    m_noCohortNote->hide();
    // In the order of the cards' titles. A deviation of 12.34 with a median of 58.6 reads "±12.3%
    // · median 59%". Only the plus sign is added by hand, since the number brings its own minus:
    // against a target of 75, 3.2 reads "+3.2% vs 75%" and -3.2 reads "-3.2% vs 75%". Zero takes
    // the plus.
    const QString values[kCardCount] = {
        QStringLiteral("%1 (%2)").arg(percent(a.meanScore), a.grade),
        QStringLiteral("\u00b1%1% \u00b7 median %2%")
            .arg(fixed(a.standardDeviation, 1), fixed(a.medianScore, 0)),
        QStringLiteral("%1 \u00b7 exceeding %2").arg(percent(a.masteryRate), percent(a.exceedingRate)),
        QStringLiteral("%1%2% vs %3%")
            .arg(a.valueAdded >= 0 ? QStringLiteral("+") : QString(), fixed(a.valueAdded, 1),
                 fixed(a.targetMean, 0)),
        QStringLiteral("%1 / %2").arg(percent(a.girlsMean), percent(a.boysMean)),
    };
    for (int i = 0; i < kCardCount; ++i)
        m_kpiValues[i]->setText(values[i]);
    m_areaModel->setRecords(a.learningAreas);
    m_learnerModel->setRecords(a.learners);
}

QString ExamAnalyzerTab::noCohortReason() const {
    DatabaseManager *dbm = DatabaseManager::instance();
    const Fetched<TeacherScope> scope = dbm->resolveTeacherScope(dbm->currentUser());
    // This reason is given only when the scope was read and holds neither a class nor any grades.
    // A scope that could not be read falls through to the general message below.
    if (scope.ok() && scope.value().restricted && scope.value().grade_level.trimmed().isEmpty() &&
        scope.value().grades.isEmpty())
        return QStringLiteral("No figures: you are class teacher of no class and teach no lessons on the "
                              "timetable, so no learner's marks are yours to analyse.");
    // The whole-school entry has no data to name it by, so its visible label is used instead.
    const QString cohort = m_classCombo->currentData().toString().isEmpty()
                               ? m_classCombo->currentText()
                               : m_classCombo->currentData().toString();
    // The term is taken from the result, so the message names the term that was analysed even if
    // the box has moved on.
    return QStringLiteral("No figures: no marks are recorded for %1 in %2.").arg(cohort, m_analysis.term);
}

void ExamAnalyzerTab::onPrintAnalysisReport() {
    // A held analysis with entries is previewed as it stands; changing a selector alone does not
    // run a new one.
    if (!runIfEmpty()) return;
    previewExamAnalysisReport(this, m_analysis);
}

void ExamAnalyzerTab::onExportAnalysisPdf() {
    // Settled before the file dialog opens, so the user is not asked for a name when the marks
    // could not be read.
    if (!runIfEmpty()) return;
    Prompts *prompts = Prompts::instance();
    const QString path =
        prompts->saveFileName(this, QStringLiteral("Save Exam Analysis Report"),
                              QStringLiteral("Exam_Analysis_Report.pdf"), QStringLiteral("PDF (*.pdf)"));
    // An empty path means the dialog was cancelled, which ends the export without a message.
    if (path.isEmpty()) return;
    QString error;
    if (exportExamAnalysisPdf(m_analysis, path, &error))
        prompts->information(this, QStringLiteral("Report Saved"), QStringLiteral("Saved:\n%1").arg(path));
    else
        prompts->critical(this, QStringLiteral("Could not save"), error);
}

} // namespace quellora
