/*
 * Lists recorded marks a page at a time and starts the work done on them: recording, editing,
 * deleting, settling doubles, report cards and result slips. The filters form a request,
 * readBlockHolding fetches up to 100 matching marks with their total, and renderCurrentPage puts a
 * slice of that block into the table model, reading again when the slice lies outside it. Stored
 * changes are followed by refreshTable, so the rows shown come from a fresh read. Actions on one
 * mark take it from the table's chosen row, and both report card actions first pass through
 * releasedReportCard.
 */
#include "ui/pages/assessments/AssessmentsPage.h"

#include "core/academics/AssessmentStore.h"
#include "core/academics/ReportCardStore.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "core/database/DeskSessionMark.h"
#include "core/database/SettingsStore.h"
#include "core/learners/LearnerRecords.h"
#include "core/learners/StudentStore.h"
#include "core/security/AccessPolicy.h"
#include "documents/kit/PdfOutput.h"
#include "documents/reportcards/ReportCard.h"
#include "ui/pages/assessments/BroadsheetDialog.h"
#include "ui/pages/assessments/MarkDialog.h"
#include "ui/pages/assessments/ProjectBrowser.h"
#include "ui/pages/assessments/ResultSlipsDialog.h"
#include "ui/pages/assessments/WeightedDialog.h"
#include "ui/previews/LearnerDocumentPreviews.h"
#include "ui/widgets/ChosenRow.h"
#include "ui/widgets/ColumnFit.h"
#include "ui/widgets/GradeChoices.h"
#include "ui/widgets/LearnerChoiceBox.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordTableModel.h"
#include "ui/widgets/RegisterFilters.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/ThemeTokens.h"
#include "ui/widgets/TypedSearch.h"
#include "ui/widgets/UnreadRecords.h"
#include "ui/widgets/WaitGuard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quellora {

namespace {

// The style class goes into the dynamic property "class", which style sheets can select on. An
// empty one leaves the property unset, so the button keeps the look of a plain QPushButton. The
// parent owns the button.
QPushButton *makeToolButton(const QString &text, const QString &styleClass, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    if (!styleClass.isEmpty()) button->setProperty("class", styleClass);
    return button;
}

// The marks are read a block at a time, a block being the largest page the page-size chooser
// offers; every smaller size divides it, so a page never straddles two blocks and turning pages
// within a block, or changing the page size back to the first page, reads nothing.
constexpr int kBlockRows = 100;

// A mark's band under the grading scale in force now, not the one stored with the mark.
struct MarkBand {
    // Put together as "[short name] code — label".
    QString text;
    QString points;
    // Made from the grade's colour string; a string QColor cannot parse gives an invalid colour,
    // which the band column tests for.
    QColor colour;
};

// Both lookups use the normalized curriculum id, worked out from the mark's own id and its grade
// level, so the short name and the grade come from the same curriculum. The band's text, its
// colour and the points column each call this for themselves, so it runs several times for one row
// and should stay cheap.
MarkBand bandOf(const AssessmentRecord &mark) {
    CurriculumRegistry *registry = CurriculumRegistry::instance();
    const QString curriculumId = registry->normalizeCurriculumId(mark.curriculum_id, mark.grade_level);
    const CurriculumDefinition definition = registry->findCurriculum(curriculumId);
    const GradeResult grade = registry->gradeForScore(curriculumId, mark.score);
    const double points = grade.points;
    // Whole points lose their decimals and others keep two: 8.0 shows as "8", 3.5 as "3.50".
    // Comparing with the floor is exact here, because a whole number of points is held exactly in
    // a double.
    return {QStringLiteral("[%1] %2 — %3").arg(definition.shortName, grade.code, grade.label),
            points == std::floor(points) ? QString::number(points, 'f', 0) : QString::number(points, 'f', 2),
            QColor(grade.colour)};
}

// The columns in AssessmentsPage::Column order; subject and band start at their own widths and
// show whole up to 40 characters, as names do, and the remarks take the room the others leave.
QList<RecordColumn<AssessmentRecord>> markColumns() {
    using A = AssessmentRecord;
    // One decimal always, so that scores line up: 80 shows as "80.0%" and 67.5 as "67.5%". The
    // last percent sign has no digit after it, so arg leaves it as text.
    const auto score = [](const A &a) { return QStringLiteral("%1%").arg(QString::number(a.score, 'f', 1)); };
    RecordColumn<A> band{QStringLiteral("Curriculum Grade / Band"), [](const A &a) { return bandOf(a).text; },
                         ColumnFit::Name};
    band.startWidth = 175;
    // The grade's colour, darkened just enough to read on the plain and the banded rows alike.
    band.colour = [](const A &a) {
        // An invalid colour is passed on as an invalid QColor instead of being darkened, since
        // there is nothing to measure against the two row backgrounds.
        const QColor colour = bandOf(a).colour;
        return colour.isValid() ? readableInk(colour, themeColour("table"), themeColour("table-alt"))
                                : QColor();
    };
    return {
        {QStringLiteral("Admission No"), [](const A &a) { return a.admission_no; }, ColumnFit::Code},
        {QStringLiteral("Learner Name"), [](const A &a) { return a.student_name; }, ColumnFit::Name},
        {QStringLiteral("Grade Level"), [](const A &a) { return a.grade_level; }},
        {QStringLiteral("Learning Area / Subject"),
         [](const A &a) { return a.subject; },
         ColumnFit::Name,
         nullptr,
         {},
         190},
        {QStringLiteral("Score (%)"), score},
        band,
        {QStringLiteral("Points / Rubric"), [](const A &a) { return bandOf(a).points; }},
        {QStringLiteral("Competency Remarks"), [](const A &a) { return a.teacher_remarks; }, ColumnFit::Text},
    };
}

} // namespace

// The order of building matters. The boxes filled here get their entries before their signals are
// connected, because the slots reach the model, the summary and the pager, which are made further
// down. A box connected first would call into widgets that do not exist yet.
AssessmentsPage::AssessmentsPage(QWidget *parent, FirstRead firstRead) : Page(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);

    auto *title = new QLabel(QStringLiteral("Student Assessments & Grades"), this);
    title->setObjectName(QStringLiteral("assessmentsTitle"));
    title->setWordWrap(true);
    setStyleRole(title, "pageTitle");
    layout->addWidget(title);

    // Holds a pointer to a member function, so one loop can make and connect all the buttons.
    struct Tool {
        QString text;
        QString styleClass;
        void (AssessmentsPage::*slot)();
    };
    // The order is both the order on screen and the meaning of the positions used after the loop:
    // position 8 is "Class Broadsheet" and the last is "SMS Result Slips". A tool put in before or
    // after them needs those two lines changed as well. The doubled ampersand shows as a single
    // one, as a lone one would mark a shortcut key.
    const Tool tools[] = {
        {QStringLiteral("+ Record Assessment"), QString(), &AssessmentsPage::onRecordAssessment},
        {QStringLiteral("Multi-Paper / SBA Entry"), QStringLiteral("SecondaryButton"),
         &AssessmentsPage::onRecordWeightedAssessment},
        {QStringLiteral("CBC Projects && Portfolios"), QStringLiteral("SecondaryButton"),
         &AssessmentsPage::onOpenProjectsDialog},
        {QStringLiteral("Edit Selected"), QStringLiteral("SecondaryButton"),
         &AssessmentsPage::onEditAssessment},
        {QStringLiteral("Delete"), QStringLiteral("DangerButton"), &AssessmentsPage::onDeleteAssessment},
        {QStringLiteral("Keep This Mark"), QStringLiteral("SecondaryButton"),
         &AssessmentsPage::onKeepThisMark},
        {QStringLiteral("Print Report Card"), QStringLiteral("SuccessButton"),
         &AssessmentsPage::onPrintSelectedReportCard},
        {QStringLiteral("Export PDF Report"), QStringLiteral("GoldButton"),
         &AssessmentsPage::onCompileSelectedLatexReportCard},
        {QStringLiteral("Class Broadsheet"), QStringLiteral("PrimaryButton"),
         &AssessmentsPage::onOpenBroadsheetDialog},
        {QStringLiteral("Export Marksheet CSV"), QStringLiteral("SecondaryButton"),
         &AssessmentsPage::onExportKnecCbaFile},
        {QStringLiteral("Import Marks CSV"), QStringLiteral("SecondaryButton"),
         &AssessmentsPage::onImportMarksCsv},
        {QStringLiteral("SMS Result Slips"), QStringLiteral("SecondaryButton"),
         &AssessmentsPage::onSendSmsResultSlips},
    };
    QList<QWidget *> toolButtons;
    for (const Tool &tool : tools) {
        QPushButton *button = makeToolButton(tool.text, tool.styleClass, this);
        connect(button, &QPushButton::clicked, this, tool.slot);
        toolButtons << button;
    }
    // Counted from 0 in the table of tools above.
    setStyleRole(toolButtons.at(8), "primaryAction");
    // Kept as a member because onSendSmsResultSlips hands this button to its wait guard. The list
    // holds plain widgets, hence the cast back.
    m_resultSlipsButton = qobject_cast<QPushButton *>(toolButtons.last());
    layout->addWidget(makeFlowContainer(toolButtons, this, 8, 8));

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("assessmentSearch"));
    m_search->setMinimumWidth(220);
    m_search->setPlaceholderText(
        QStringLiteral("Search by student name, admission no, subject or remarks..."));
    m_search->setClearButtonEnabled(true);
    // The delay is kept so that readBlockHolding can stop it: once a read has taken in the text of
    // the box, a pending search would only read the same marks again.
    m_searchDelay = searchWhenTypingPauses(m_search, this, [this] { onSearchOrFilterChanged(); });

    m_gradeFilter = new QComboBox(this);
    m_gradeFilter->setObjectName(QStringLiteral("gradeFilter"));
    m_gradeFilter->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_gradeFilter->setMinimumContentsLength(10);
    // The grades the school holds are read with the marks; the curricula's own names would leave
    // a school's "Grade 9 (JSS)" out of reach.
    m_gradeFilter->addItem(QStringLiteral("All Grades"));
    // Connected after "All Grades" is in: adding the first entry to an empty combo box makes it
    // current and emits this signal, which would start a read before the table exists.
    connect(m_gradeFilter, &QComboBox::currentTextChanged, this, &AssessmentsPage::onSearchOrFilterChanged);

    m_termFilter = new QComboBox(this);
    m_termFilter->setObjectName(QStringLiteral("termFilter"));
    m_termFilter->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_termFilter->setMinimumContentsLength(8);
    m_termFilter->addItems({QStringLiteral("All Terms"), QStringLiteral("Term 1"), QStringLiteral("Term 2"),
                            QStringLiteral("Term 3")});
    connect(m_termFilter, &QComboBox::currentTextChanged, this, &AssessmentsPage::onSearchOrFilterChanged);

    // Finds the learner by the admission number typed whole, as every learner box does: the
    // learner it chooses is also the one whose report card the page makes.
    m_learnerFilter = new LearnerChoiceBox(this);
    m_learnerFilter->setObjectName(QStringLiteral("learnerFilter"));
    // Follows the index and not the text, so half-typed names start no read. An index of -1 means
    // that no learner is chosen, which readBlockHolding and releasedReportCard treat differently
    // from "All Learners" at index 0.
    connect(m_learnerFilter, &QComboBox::currentIndexChanged, this,
            &AssessmentsPage::onSearchOrFilterChanged);

    // "All Learners" once the list is read.
    for (QWidget *filter :
         std::initializer_list<QWidget *>{m_search, m_gradeFilter, m_termFilter, m_learnerFilter})
        markRegisterFilter(filter);
    layout->addWidget(makeFlowContainer({m_search, makeFilterField(QStringLiteral("Grade:"), m_gradeFilter),
                                         makeFilterField(QStringLiteral("Term:"), m_termFilter),
                                         makeFilterField(QStringLiteral("Learner:"), m_learnerFilter)},
                                        this, 8, 8));
    m_unread = new UnreadNotice(QStringLiteral("assessmentsUnread"), this);
    layout->addWidget(m_unread);

    m_model = new RecordTableModel<AssessmentRecord>(markColumns(), this);
    m_table = makeRecordTable(m_model, QStringLiteral("assessmentsTable"), this);
    fitColumnsToView(m_table, RemarksColumn);
    // The slot takes no index: it edits the chosen row, just as the "Edit Selected" button does.
    connect(m_table, &QTableView::doubleClicked, this, &AssessmentsPage::onEditAssessment);
    layout->addWidget(m_table, 1);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("summaryLabel"));
    m_summary->setWordWrap(true);
    setStyleInk(m_summary, "muted");
    m_summary->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 500;"));

    auto *pageSizeField = new QWidget(this);
    auto *pageSizeLayout = new QHBoxLayout(pageSizeField);
    pageSizeLayout->setContentsMargins(0, 0, 0, 0);
    pageSizeLayout->setSpacing(6);
    auto *rowsLabel = new QLabel(QStringLiteral("Rows per page:"), pageSizeField);
    setStyleInk(rowsLabel, "muted");
    rowsLabel->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 600;"));
    m_pageSizeBox = new QComboBox(pageSizeField);
    m_pageSizeBox->setObjectName(QStringLiteral("pageSizeBox"));
    // Every size here must divide kBlockRows. With 30 a page, the fourth page would be rows 90 to
    // 119, but the block read for row 90 ends at row 99, so the page would show 10 marks instead
    // of 30.
    m_pageSizeBox->addItems(
        {QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("50"), QStringLiteral("100")});
    // Chosen before the signal is connected, because onPageSizeChanged draws the page and needs
    // the page label and the buttons made below.
    m_pageSizeBox->setCurrentText(QStringLiteral("20"));
    connect(m_pageSizeBox, &QComboBox::currentIndexChanged, this, &AssessmentsPage::onPageSizeChanged);
    pageSizeLayout->addWidget(rowsLabel);
    pageSizeLayout->addWidget(m_pageSizeBox);

    m_firstButton = makeToolButton(QStringLiteral("« First"), QStringLiteral("SecondaryButton"), this);
    m_prevButton = makeToolButton(QStringLiteral("‹ Prev"), QStringLiteral("SecondaryButton"), this);
    m_pageLabel = new QLabel(QStringLiteral("Page 1 of 1"), this);
    m_pageLabel->setObjectName(QStringLiteral("pageLabel"));
    setStyleInk(m_pageLabel, "strong");
    m_pageLabel->setStyleSheet(QStringLiteral("font-weight: 700; padding: 0 8px;"));
    m_nextButton = makeToolButton(QStringLiteral("Next ›"), QStringLiteral("SecondaryButton"), this);
    m_lastButton = makeToolButton(QStringLiteral("Last »"), QStringLiteral("SecondaryButton"), this);
    connect(m_firstButton, &QPushButton::clicked, this, &AssessmentsPage::onFirstPage);
    connect(m_prevButton, &QPushButton::clicked, this, &AssessmentsPage::onPrevPage);
    connect(m_nextButton, &QPushButton::clicked, this, &AssessmentsPage::onNextPage);
    connect(m_lastButton, &QPushButton::clicked, this, &AssessmentsPage::onLastPage);
    layout->addWidget(makeFlowContainer(
        {m_summary, pageSizeField, m_firstButton, m_prevButton, m_pageLabel, m_nextButton, m_lastButton},
        this, 8, 6));

    // Comes last, since reading the marks fills the table, the summary and the pager, all of which
    // have to exist by then.
    readFirst(firstRead);
}

AssessmentsPage::~AssessmentsPage() = default;

// The marks of the page on screen, not the block held in m_filteredMarks nor everything that
// matches the filters. The list belongs to the model and is replaced whenever a page is drawn.
const QList<AssessmentRecord> &AssessmentsPage::pageMarks() const {
    return m_model->records();
}

// Putting the box into the field's layout makes the field its parent, so label and box move
// together when the flow wraps. The box takes the width the label leaves.
QWidget *AssessmentsPage::makeFilterField(const QString &label, QComboBox *box) {
    auto *field = new QWidget(this);
    auto *row = new QHBoxLayout(field);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new QLabel(label, field));
    row->addWidget(box, 1);
    return field;
}

// Grades and learners are read before the marks, because the request for the marks is made from
// what those two boxes then hold. The page number is not reset here, so after an edit or a delete
// the user stays on the page they were on while it still exists.
void AssessmentsPage::refreshTable() {
    m_unread->note(QStringLiteral("grade list"),
                   refillHeldGrades(m_gradeFilter, {QStringLiteral("All Grades")}));
    reloadLearnerFilter();
    reloadMarks();
}

// When the register cannot be read, the old entries stay in the box, but the failure kept in
// m_unreadLearners makes readBlockHolding list no marks until a later read succeeds.
void AssessmentsPage::reloadLearnerFilter() {
    DatabaseManager *dbm = DatabaseManager::instance();
    // Id and label of each learner, compared with those of the last fill to see whether the box is
    // out of date. The comparison also counts the entries, one more than the learners for "All
    // Learners": for a school without learners both lists are empty on the first read, and only
    // the count of 0 against 1 gets that entry added.
    QList<std::pair<int, QString>> choices;
    const Fetched<QList<StudentRecord>> learners =
        dbm->learners().fetchLearnerChoicesForUser(dbm->currentUser());
    m_unreadLearners = learners.ok() ? Failure{} : learners.failure();
    if (m_unread->note(QStringLiteral("learner register"), m_unreadLearners)) return;
    for (const StudentRecord &learner : learners.value())
        choices.append({learner.id, QStringLiteral("%1 (%2)").arg(learner.full_name, learner.admission_no)});
    // Refilled only when the register changed: a chooser of a school's learners takes longer
    // to fill than the marks take to read.
    if (choices == m_learnerChoices && m_learnerFilter->count() == choices.size() + 1) return;
    m_learnerChoices = choices;

    // Taken before the refill replaces the entries. An id below 1 means no single learner was
    // chosen, and the box then goes back to "All Learners".
    const int remembered = m_learnerFilter->currentLearnerId();
    QList<LearnerChoice> listed;
    listed.reserve(m_learnerChoices.size() + 1);
    // Id 0 stands for all learners. It goes into the request for the marks as it is, and
    // reportCardChoice takes only ids above 0 as a chosen learner.
    listed.append({0, QString(), QStringLiteral("All Learners"), QString(), QString()});
    for (const StudentRecord &learner : learners.value())
        listed.append({learner.id, learner.admission_no, learner.full_name, QString(),
                       QStringLiteral(" (%1)").arg(learner.admission_no)});
    // Without this, the changes of index during the refill would each run onSearchOrFilterChanged,
    // which goes back to the first page and reads the marks. The caller reads them once
    // afterwards.
    const QSignalBlocker blocker(m_learnerFilter);
    m_learnerFilter->setLearners(std::move(listed));
    m_learnerFilter->setLearnerCards(learners.value());
    // A learner no longer listed (or none) is all learners again.
    if (remembered < 1 || m_learnerFilter->currentIndex() < 0) m_learnerFilter->setCurrentIndex(0);
}

// Replaces the block in memory with the one that contains the row, counted from 0 over all
// matching marks. It sets the total, the start of the block and its marks together, as blockHolds
// and renderCurrentPage rely on the three agreeing. It draws nothing.
void AssessmentsPage::readBlockHolding(int row) {
    if (m_learnerFilter->currentIndex() < 0 || !m_unreadLearners.isEmpty()) {
        // A text typed into the learner filter that finds nobody lists nobody's marks, never all.
        m_totalRows = 0;
        // Whole-number division rounds down to the start of a block: row 250 gives 250 / 100 * 100
        // = 200. The same sum sets the offset of the request below.
        m_blockStart = qMax(0, row) / kBlockRows * kBlockRows;
        m_filteredMarks.clear();
        noteRead();
        m_searchDelay->stop();
        return;
    }
    DatabaseManager *dbm = DatabaseManager::instance();
    AssessmentListRequest request;
    // Grade and term are passed as the texts shown, "All Grades" and "All Terms" included.
    request.grade = m_gradeFilter->currentText();
    request.term = m_termFilter->currentText();
    request.studentId = m_learnerFilter->currentLearnerId();
    request.search = m_search->text();
    request.offset = qMax(0, row) / kBlockRows * kBlockRows;
    request.limit = kBlockRows;
    Fetched<AssessmentListPage> read =
        dbm->assessments().fetchAssessmentPageForUser(dbm->currentUser(), request);
    // Marks that could not be read are no list at all, never "No assessments found".
    m_unreadMarks = read.ok() ? Failure{} : read.failure();
    m_unread->note(QStringLiteral("marks"), m_unreadMarks);
    // The failure is copied out above before the value is moved from here. A failed read leaves an
    // empty page, so the total below becomes 0 and no marks of an earlier read stay on screen.
    AssessmentListPage block = read.ok() ? std::move(read).value() : AssessmentListPage();
    // The number of marks matching the filters, not of those in the block: 250 matches give a
    // total of 250 while the block holds at most 100. The page count and the summary depend on it.
    m_totalRows = block.total;
    m_blockStart = request.offset;
    m_filteredMarks = std::move(block.marks);
    noteRead();
    // The read answers whatever was typed so far.
    m_searchDelay->stop();
}

// The end is one past the last row. A block starting at 100 with 60 marks holds rows 140 to 160,
// since 160 <= 160, but not 160 to 180. An empty range at the start of an empty block counts as
// held, so a list without marks is not read a second time when it is drawn.
bool AssessmentsPage::blockHolds(int first, int end) const {
    return first >= m_blockStart && end <= m_blockStart + m_filteredMarks.size();
}

// Reads the marks afresh even when the block in memory covers the page, unlike turning a page.
// This is the call to use after a filter or the stored marks have changed.
void AssessmentsPage::reloadMarks() {
    readBlockHolding(m_pageSize * m_currentPage);
    // The list got shorter than the page shown: the last page left is shown instead.
    if (m_currentPage >= totalPages()) {
        // Needs a page count of at least 1 for an empty list, or the index would become -1. The
        // second read is needed because the page may now lie in another block: at 20 rows a page,
        // page index 5 asks for the block at row 100, but with 95 marks left the last page is
        // index 4, whose rows from 80 on are in the block at 0.
        m_currentPage = totalPages() - 1;
        readBlockHolding(m_pageSize * m_currentPage);
    }
    renderCurrentPage();
}

// Draws from memory where it can, so turning pages within a block does not touch the database. The
// table, the summary, the page label and the four buttons are all set here, so that they agree.
void AssessmentsPage::renderCurrentPage() {
    const int first = m_pageSize * m_currentPage;
    // The last page may be short: with 47 marks at 20 a page, page index 2 runs from row 40 to 47.
    const int end = qMin(totalRows(), first + m_pageSize);
    if (!blockHolds(first, end)) readBlockHolding(first);
    // The mark chosen before stays chosen while the page shows it, so "Edit Selected" after a
    // save acts on the same mark; no other mark, nor its learner, is chosen for the user.
    keepChosenRecord(m_table, m_model, [&] {
        // Rows are counted over the whole list and the block starts partway into it: row 120 in
        // the block at 100 is position 20. The length is kept from going negative because mid
        // takes -1 as "all the rest", which would show more than one page.
        m_model->setRecords(m_filteredMarks.mid(first - m_blockStart, qMax(0, end - first)));
    });

    // What could not be read is said once, in the page's notice: no count, and never "No
    // assessments found" for marks or learners that were not read.
    m_summary->setText(
        m_unread->anyUnread() ? QString()
        : totalRows() > 0
            ? QStringLiteral("Showing %1 to %2 of %3 assessments").arg(first + 1).arg(end).arg(totalRows())
            : QStringLiteral("No assessments found matching criteria"));
    // A wrapping label asks the flow for little room; give it its one line while that is short.
    m_summary->setMinimumWidth(qMin(m_summary->fontMetrics().horizontalAdvance(m_summary->text()) + 8, 420));
    // On a single page all four buttons are off, because the index is 0 and also the last.
    const int pages = totalPages();
    m_pageLabel->setText(QStringLiteral("Page %1 of %2").arg(m_currentPage + 1).arg(pages));
    m_firstButton->setEnabled(m_currentPage > 0);
    m_prevButton->setEnabled(m_currentPage > 0);
    m_nextButton->setEnabled(m_currentPage < pages - 1);
    m_lastButton->setEnabled(m_currentPage < pages - 1);
}

// An index out of range is ignored, so going back from the first page, which asks for -1, changes
// nothing.
void AssessmentsPage::goToPage(int pageIndex) {
    if (pageIndex < 0 || pageIndex >= totalPages()) return;
    m_currentPage = pageIndex;
    renderCurrentPage();
}

void AssessmentsPage::onFirstPage() {
    m_currentPage = 0;
    renderCurrentPage();
}

void AssessmentsPage::onPrevPage() {
    goToPage(m_currentPage - 1);
}

void AssessmentsPage::onNextPage() {
    goToPage(m_currentPage + 1);
}

// The index comes from the page count itself, so it does not need the range check of goToPage.
void AssessmentsPage::onLastPage() {
    m_currentPage = totalPages() - 1;
    renderCurrentPage();
}

// The size is read from the text of the box and not from the index passed in. The page goes back
// to the first, as the old index would point at other rows: index 3 is row 60 at 20 a page but row
// 150 at 50. Coming from a later block, this reads the first block again.
void AssessmentsPage::onPageSizeChanged(int) {
    bool ok = false;
    const int size = m_pageSizeBox->currentText().toInt(&ok);
    m_pageSize = ok && size > 0 ? size : 20;
    m_currentPage = 0;
    renderCurrentPage();
}

// The learner choices change only with the register, not with what is typed or filtered.
void AssessmentsPage::onSearchOrFilterChanged() {
    // Set before the reload, which works out the row to read from it. A place in the old list says
    // nothing about the new one.
    m_currentPage = 0;
    reloadMarks();
}

int AssessmentsPage::currentTableRow() const {
    return chosenRow(m_table);
}

// Returns a copy, because the model's record is replaced when the page is redrawn, while the
// callers go on using the mark across dialogs and reads. When no row is chosen, the user is told
// here, so callers just stop on an empty result.
std::optional<AssessmentRecord> AssessmentsPage::chosenMark(const QString &what) {
    const AssessmentRecord *chosen = m_model->recordAt(currentTableRow());
    if (chosen) return *chosen;
    Prompts::instance()->information(this, QStringLiteral("Select Record"),
                                     QStringLiteral("Please select %1.").arg(what));
    return std::nullopt;
}

// The mark is deleted by its id. The full refresh then brings the total and the page count up to
// date, and steps back a page if the last one lost its only mark.
void AssessmentsPage::onDeleteAssessment() {
    const std::optional<AssessmentRecord> chosen =
        chosenMark(QStringLiteral("an assessment record to delete"));
    if (!chosen) return;
    const AssessmentRecord mark = *chosen;
    if (!Prompts::instance()->question(this, QStringLiteral("Delete Assessment"),
                                       QStringLiteral("Remove assessment for %1 (%2 — %3)?")
                                           .arg(mark.student_name, mark.subject, mark.term)))
        return;
    DatabaseManager::instance()->deleteAssessment(mark.id);
    refreshTable();
}

// Settles a sitting that has several marks by deleting all but the chosen one. The others are read
// before asking, so that the question can name their scores. Once the user has agreed, the list is
// read again whatever the outcome.
void AssessmentsPage::onKeepThisMark() {
    const std::optional<AssessmentRecord> chosen =
        chosenMark(QStringLiteral("the assessment record to keep"));
    if (!chosen) return;
    const AssessmentRecord mark = *chosen;
    AssessmentStore store = DatabaseManager::instance()->assessments();
    const Fetched<QList<AssessmentRecord>> others = store.fetchOtherMarksOfSitting(mark.id);
    if (unreadWarned(this, others, QStringLiteral("learner's marks"))) return;
    const QString sitting =
        QStringLiteral("%1 in %2 (%3, %4 %5)")
            .arg(mark.student_name, mark.subject, mark.exam_type, mark.term, mark.academic_year);
    if (others.value().isEmpty()) {
        // A mark another desk deleted since the list was read has no sitting left to look in.
        const std::optional<bool> held = markStillHeld(mark);
        // Empty means the check itself could not be read and the user has already been told; that
        // must not be taken for a deleted mark.
        if (!held) return;
        if (!*held) {
            Prompts::instance()->warning(this, QStringLiteral("Keep This Mark"), markGoneText(mark, sitting));
            refreshTable();
            return;
        }
        Prompts::instance()->information(
            this, QStringLiteral("Keep This Mark"),
            QStringLiteral("This is the only mark recorded for %1: there is no other to remove.")
                .arg(sitting));
        return;
    }
    QStringList scores;
    // Up to six significant digits without padding, so 80 shows as "80%" and 67.25 as "67.25%",
    // where the table rounds to one decimal.
    for (const AssessmentRecord &other : others.value())
        scores << QStringLiteral("%1%").arg(QString::number(other.score, 'g', 6));
    // All four values go into one call of arg, which fills the places in a single pass, so a
    // percent sign and digit inside a name or subject is not taken for a place to fill. That form
    // takes strings only, hence the count turned into text.
    if (!Prompts::instance()->question(
            this, QStringLiteral("Keep This Mark"),
            QStringLiteral("Keep %1% for %2 and delete the other %3 mark(s) recorded for it (%4)?")
                .arg(QString::number(mark.score, 'g', 6), sitting, QString::number(others.value().size()),
                     scores.join(QStringLiteral(", ")))))
        return;
    QString error;
    int deleted = 0;
    // There are three outcomes: a refusal with its own text, success with nothing deleted, and
    // success with marks deleted, which needs no message as the refreshed table shows it.
    if (!store.keepOnlyMarkOfSitting(mark.id, &deleted, &error)) {
        Prompts::instance()->warning(this, QStringLiteral("Keep This Mark"), error);
    } else if (deleted == 0) {
        // Nothing went: the mark was deleted meanwhile, or its doubles were.
        const std::optional<bool> held = markStillHeld(mark);
        // Says nothing when the mark is still there, for then the others are gone already and the
        // sitting is as the user wanted. An empty answer has had its own warning.
        if (held && !*held)
            Prompts::instance()->warning(this, QStringLiteral("Keep This Mark"), markGoneText(mark, sitting));
    }
    refreshTable();
}

// Has three answers: true, false, or empty when the marks could not be read, in which case the
// warning has already been shown. It searches the learner's marks of the same term and year for
// the id, so a mark with an equal score does not count as this one.
std::optional<bool> AssessmentsPage::markStillHeld(const AssessmentRecord &mark) {
    const Fetched<QList<AssessmentRecord>> read = DatabaseManager::instance()->fetchAssessments(
        QString(), mark.term, mark.student_id, mark.academic_year);
    if (unreadWarned(this, read, QStringLiteral("learner's marks"))) return std::nullopt;
    return std::any_of(read.value().cbegin(), read.value().cend(),
                       [&mark](const AssessmentRecord &held) { return held.id == mark.id; });
}

// Used when the mark is found missing before the question and again when the delete removed
// nothing, so its words must hold for both.
QString AssessmentsPage::markGoneText(const AssessmentRecord &mark, const QString &sitting) {
    return QStringLiteral("The mark of %1% for %2 is no longer recorded: it was deleted after this list was "
                          "read, perhaps at another desk. Nothing was kept or deleted; the list is read "
                          "again.")
        .arg(QString::number(mark.score, 'g', 6), sitting);
}

// Decides which learner and period a report card is for. The learner filter goes before the chosen
// row. For example, with learner 12 in the filter and a chosen row of theirs from Term 1, the card
// is for Term 1 of that row's year, even if the term filter is on "All Terms". The caller takes an
// id below 1 as no card.
AssessmentsPage::ReportCardChoice AssessmentsPage::reportCardChoice() const {
    DatabaseManager *dbm = DatabaseManager::instance();
    ReportCardChoice choice;
    const AssessmentRecord *mark = m_model->recordAt(currentTableRow());
    const int filtered = m_learnerFilter->currentLearnerId();
    // The learner the user chose, in the filter or by a mark's row; nobody otherwise, never a
    // learner nobody chose.
    if (filtered > 0)
        choice.learnerId = filtered;
    else if (mark && mark->student_id > 0)
        choice.learnerId = mark->student_id;
    else
        return choice;
    // The card is of the marks the user chose: the row's own term and year, whatever year the
    // school has moved on to since. Without a row of that learner, the term filter's term (or
    // the current one) of the current year.
    if (mark && mark->student_id == choice.learnerId && !mark->term.isEmpty() &&
        !mark->academic_year.isEmpty()) {
        choice.term = mark->term;
        choice.academicYear = mark->academic_year;
        return choice;
    }
    // Index 0 is "All Terms", which names no term; the choice is then left for readPeriod to
    // settle.
    if (m_termFilter->currentIndex() > 0) choice.term = m_termFilter->currentText();
    // Never the card of a term or year the settings did not give: no card then.
    const Fetched<SchoolPeriod> period =
        dbm->settings().readPeriod(choice.term, choice.academicYear, QStringLiteral("Term 1"),
                                   QStringLiteral("no report card was made"));
    if (!period.ok()) {
        // This method is const, so the page cannot be passed as the parent, which has to be a
        // widget that may be changed.
        Prompts::instance()->warning(nullptr, QStringLiteral("Report Card"), period.why());
        // Takes back the learner set above, so that the caller stops without showing a second
        // message.
        choice.learnerId = 0;
        return choice;
    }
    choice.term = period.value().term;
    choice.academicYear = period.value().year;
    return choice;
}

// The one gate in front of both printing and exporting: it returns a card only when the store
// released it, together with the term and year it was made for. The choice is checked first, then
// the period, then the store's answer.
std::optional<AssessmentsPage::ReportCardRequest> AssessmentsPage::releasedReportCard() {
    // A learner typed who is not found is said, never replaced by another learner's card.
    if (m_learnerFilter->currentIndex() < 0) {
        Prompts::instance()->warning(
            this, noLearnerChosenTitle(),
            QStringLiteral("No learner has the admission number or name \"%1\": type it again or choose the "
                           "learner from the list. No report card was made.")
                .arg(m_learnerFilter->placeholderText().trimmed()));
        return std::nullopt;
    }
    // The same two sources reportCardChoice uses, tested beforehand so that the user hears what to
    // choose. After this check, an id below 1 from that method means the period could not be read,
    // which it has already reported.
    const AssessmentRecord *mark = m_model->recordAt(currentTableRow());
    if (m_learnerFilter->currentLearnerId() < 1 && (!mark || mark->student_id < 1)) {
        Prompts::instance()->warning(
            this, noLearnerChosenTitle(),
            QStringLiteral("Choose the learner in the Learner box, or a mark of theirs "
                           "in the table. No report card was made."));
        return std::nullopt;
    }
    const ReportCardChoice choice = reportCardChoice();
    if (choice.learnerId < 1) return std::nullopt;
    DatabaseManager *dbm = DatabaseManager::instance();
    ReportCardRequest request;
    request.term = choice.term;
    request.academicYear = choice.academicYear;
    const Fetched<ReportCardAnswer> read =
        dbm->reportCards().fetchReportCard(choice.learnerId, request.term, request.academicYear);
    if (unreadWarned(this, read, QStringLiteral("report card"))) return std::nullopt;
    const ReportCardAnswer &answer = read.value();
    const StudentRecord &learner = answer.learner();
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when a new refusal is added. The card is taken only in the case without a refusal.
    switch (answer.refusal()) {
    case ReportCardRefusal::None:
        request.card = answer.card();
        return request;
    case ReportCardRefusal::FeeLocked:
        Prompts::instance()->warning(
            this, QStringLiteral("Report Card Locked"),
            QStringLiteral("This student's report card is locked due to an outstanding "
                           "fee balance.\n\nPlease contact the Bursar or Principal to "
                           "unlock."));
        return std::nullopt;
    case ReportCardRefusal::OutOfScope:
        Prompts::instance()->warning(
            this, AccessPolicy::refusalTitle(),
            AccessPolicy::reportCardScopeRefusal(learner.full_name, learner.admission_no));
        return std::nullopt;
    case ReportCardRefusal::NoMarks:
        Prompts::instance()->warning(this, reportCardNoMarksTitle(),
                                     reportCardNoMarksRefusal(learner, request.term, request.academicYear));
        return std::nullopt;
    case ReportCardRefusal::NoLearner:
        break;
    }
    return std::nullopt;
}

// The term and year travel with the card in the request, so the preview is headed with the period
// the card was read for and not with what the filters say by then.
void AssessmentsPage::onPrintSelectedReportCard() {
    const std::optional<ReportCardRequest> request = releasedReportCard();
    if (!request) return;
    previewReportCard(this, request->card, request->term, request->academicYear);
}

void AssessmentsPage::onCompileSelectedLatexReportCard() {
    const std::optional<ReportCardRequest> request = releasedReportCard();
    if (!request) return;
    const QString path = Prompts::instance()->saveFileName(
        this, QStringLiteral("Export Report Card PDF"),
        proposedFileName(QStringLiteral("ReportCard_%1.pdf"), request->card.learner.admission_no),
        QStringLiteral("PDF Files (*.pdf)"));
    // An empty path means the user cancelled the file dialog, so nothing is written and nothing is
    // said.
    if (path.isEmpty()) return;
    if (writeReportCardPdf(request->card, request->term, request->academicYear, path)) {
        Prompts::instance()->information(this, QStringLiteral("Report Card Exported"),
                                         QStringLiteral("Saved PDF report card to:\n%1").arg(path));
    } else {
        Prompts::instance()->warning(this, QStringLiteral("Export Failed"),
                                     QStringLiteral("Could not write PDF file."));
    }
}

// Opens the same dialog as editing, with a default record in place of a stored mark.
void AssessmentsPage::onRecordAssessment() {
    openAssessmentDialog(AssessmentRecord());
}

void AssessmentsPage::onEditAssessment() {
    if (const std::optional<AssessmentRecord> mark =
            chosenMark(QStringLiteral("an assessment record to edit")))
        openAssessmentDialog(*mark);
}

// The table is read again only when the dialog was accepted. The record must outlive the dialog;
// the callers pass a temporary or their own copy, not the model's record.
void AssessmentsPage::openAssessmentDialog(const AssessmentRecord &record) {
    MarkDialog dialog(record, this);
    if (Prompts::instance()->exec(&dialog) == QDialog::Accepted) refreshTable();
}

void AssessmentsPage::onRecordWeightedAssessment() {
    const Fetched<OfferedLearners> learners = readOfferedLearners();
    if (unreadWarned(this, learners, QStringLiteral("learner register"))) return;
    // The text depends on whether there are learners outside the user's scope, so that a teacher
    // with none of their own is not told that the school has none.
    if (learners.value().learners.isEmpty()) {
        Prompts::instance()->information(
            this, QStringLiteral("No Students"),
            noLearnerOfferedText(
                !learners.value().outsideScope.isEmpty(),
                QStringLiteral("Enroll learners before recording multi-paper assessments.")));
        return;
    }
    WeightedDialog dialog(learners.value().learners, this, learners.value().outsideScope);
    if (Prompts::instance()->exec(&dialog) != QDialog::Accepted) return;
    refreshTable();
    // A reference into the dialog, which lives until this method ends. The refresh goes before the
    // message, so the new mark can already be in the table behind it.
    const AssessmentRecord &saved = dialog.savedMark();
    Prompts::instance()->information(this, QStringLiteral("Weighted Assessment Recorded"),
                                     QStringLiteral("Saved %1 weighted score: %2%.")
                                         .arg(saved.subject, QString::number(saved.score, 'f', 1)));
}

void AssessmentsPage::onOpenProjectsDialog() {
    ProjectBrowser browser(this);
    Prompts::instance()->exec(&browser);
}

void AssessmentsPage::onSendSmsResultSlips() {
    // Filled from the dialog inside the block below and used after the dialog is gone, so these
    // have to be copies.
    QList<ResultSlipRow> chosen;
    ResultSlipChannel channel = ResultSlipChannel::Sms;
    QString term;
    {
        // Gone before the sends: a dialog that is the page's child must not outlive a wait in
        // which the page may be closed.
        ResultSlipsDialog dialog(m_gradeFilter->currentText(), m_termFilter->currentText(), this);
        if (Prompts::instance()->exec(&dialog) != QDialog::Accepted) return;
        chosen = dialog.tickedSlips();
        channel = dialog.channel();
        term = dialog.term();
    }
    // Becomes null if the page is destroyed during the sends.
    const QPointer<AssessmentsPage> alive(this);
    // Marks the session that asked, before the wait begins. A change of user meanwhile is noticed
    // afterwards, and the summary, which concerns the first user's learners, is not shown.
    const DeskSessionMark session;
    ResultSlipDispatch dispatch;
    {
        // The braces end the guard as soon as the sends return, before the summary is shown.
        WaitGuard guard({m_resultSlipsButton});
        dispatch =
            sendResultSlips(chosen, channel, term,
                            Prompts::instance()->progress(this, QStringLiteral("Sending Result Slips"),
                                                          QStringLiteral("Sending the result slips\u2026")));
    }
    // This has to stand before the page is used again: up to here only local variables are touched
    // after the wait, while the message below takes the page as its parent.
    if (!alive || !session.live()) return;
    Prompts::instance()->information(this, QStringLiteral("Result Slip Dispatch Summary"),
                                     resultSlipSummary(dispatch));
}

void AssessmentsPage::onOpenBroadsheetDialog() {
    BroadsheetDialog dialog(this);
    Prompts::instance()->exec(&dialog);
}

} // namespace quellora
