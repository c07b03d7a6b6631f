/*
 * Builds and edits one working exam paper, m_bank.currentPaper, from which the question table,
 * page preview, template source and exports are made. Adding, editing, removing and generating
 * questions end in showPaper, which refreshes the table and then calls updateExamPreviewAndLatex.
 * That call also copies class, learning area and title from the fields into the paper, so the
 * fields must be right before it runs. Generation and template export let events run while they
 * wait; m_waiting and the WaitGuard keep the paper's actions off until they end.
 */
#include "ui/pages/exams/QuestionPaperBuilderTab.h"

#include "core/accounts/UserRecord.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "core/database/DeskSessionMark.h"
#include "documents/exams/ExamPaperDocument.h"
#include "documents/latex/LatexSources.h"
#include "services/exams/ExamAnalyzerEngine.h"
#include "ui/pages/exams/ExamPaperLatexAction.h"
#include "ui/pages/exams/ExamPaperPreviewCanvas.h"
#include "ui/pages/exams/ExamQuestionEditor.h"
#include "ui/pages/exams/ExamStudioKit.h"
#include "ui/previews/ExamPaperPreview.h"
#include "ui/widgets/ColumnFit.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"
#include "ui/widgets/WaitGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace quellora {

namespace {

// Page width in pixels: at 859 the table stands above the preview, at 860 they are side by side.
constexpr int kVerticalSplitBelow = 860;
constexpr char16_t kGenerateIcon = 0xF5DC;

const QString kNoSavedPapers = QStringLiteral("No saved papers yet");

QString savedPaperEntry(const ExamPaperRecord &row) {
    // The placeholder says why there is no paper to choose: none saved, or none read.
    if (row.id < 1) return row.title.isEmpty() ? kNoSavedPapers : row.title;
    // A paper without a code is listed by its row id, so row 12 begins with "[12]".
    const QString code = row.paper_code.isEmpty() ? QString::number(row.id) : row.paper_code;
    // One pass: a title or subject holding "%1" stays as typed.
    return QStringLiteral("[%1] %2 \u2014 %3 (%4, %5 %6)")
        .arg(code, row.title, row.subject, row.grade_level, row.term, row.academic_year);
}

QList<RecordColumn<ExamQuestion>> questionColumns() {
    const Qt::Alignment centred = Qt::AlignCenter;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    using Q = ExamQuestion;
    // The order counts: the constructor names the stretch column by its index, 2, which is
    // "Question" here. A column put in before it needs that index moved too.
    return {
        {QStringLiteral("No."), [](const Q &q) { return QString::number(q.questionNo); }, ColumnFit::Content,
         nullptr, centred},
        {QStringLiteral("Section"), [](const Q &q) { return q.section; }, ColumnFit::Content, nullptr, left},
        {QStringLiteral("Question"), [](const Q &q) { return q.questionText; }, ColumnFit::Text, nullptr,
         left},
        {QStringLiteral("Marks"), [](const Q &q) { return QString::number(q.marks); }, ColumnFit::Content,
         nullptr, centred},
        {QStringLiteral("Marking Scheme"), [](const Q &q) { return q.markingScheme; }, ColumnFit::Text,
         nullptr, left},
    };
}

QComboBox *makeEditableList(const char *name, const QStringList &items, QWidget *parent) {
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    // Typed text picks a list entry or stays typed; it never grows the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    // Long learning-area names must not hold the page wider than a laptop's.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(12);
    box->addItems(items);
    return box;
}

// Refills an editable list, keeping the text it showed (as typed text when it is no longer an
// entry); its signals stay quiet meanwhile.
void refillKeepingText(QComboBox *box, const QStringList &items) {
    const QString remembered = box->currentText();
    // Clearing and refilling would otherwise send change signals for texts that nobody chose.
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItems(items);
    if (!remembered.isEmpty()) box->setCurrentText(remembered);
}

QLabel *makeFieldLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// Lays out the tab from top to bottom and connects its buttons. The table, preview and
// saved-papers list start without content; refreshTab fills them.
QuestionPaperBuilderTab::QuestionPaperBuilderTab(QWidget *parent) : PageTab(parent) {
    DatabaseManager *dbm = DatabaseManager::instance();
    const CurriculumRegistry *curricula = CurriculumRegistry::instance();
    QWidget *content = makeScrollingContent(this);
    auto *layout = new QVBoxLayout(content);
    layout->setSpacing(8);

    m_aiLine = new QLabel(content);
    m_aiLine->setObjectName(QStringLiteral("examAiLine"));
    m_aiLine->setTextFormat(Qt::PlainText);
    m_aiLine->setWordWrap(true);
    setStyleRole(m_aiLine, "examAiLine");
    layout->addWidget(m_aiLine);

    // The saved papers, newest first; the placeholder entry is a row of its own with id 0.
    m_savedModel = new RecordTableModel<ExamPaperRecord>(
        {{QStringLiteral("Saved Question Papers"), savedPaperEntry, ColumnFit::Text}}, content);
    m_savedPapers = new QComboBox(content);
    m_savedPapers->setObjectName(QStringLiteral("examSavedPapers"));
    // The combo box shows the model's rows directly, so its current index is also the index of the
    // record, which is what selectedPaperId relies on.
    m_savedPapers->setModel(m_savedModel);
    m_savedPapers->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_savedPapers->setMinimumContentsLength(16);
    m_savedPapers->setMinimumWidth(180);
    QPushButton *load = makeStyledButton(QStringLiteral("Load Paper"), "SecondaryButton", content);
    QPushButton *save = makeStyledButton(QStringLiteral("Save Paper"), "SuccessButton", content);
    QPushButton *remove = makeStyledButton(QStringLiteral("Delete Saved"), "SecondaryButton", content);
    connect(load, &QPushButton::clicked, this, &QuestionPaperBuilderTab::onLoadSavedPaper);
    connect(save, &QPushButton::clicked, this, &QuestionPaperBuilderTab::onSavePaperToRepository);
    connect(remove, &QPushButton::clicked, this, &QuestionPaperBuilderTab::onDeleteSavedPaper);
    layout->addWidget(
        makeFlowContainer({makeLabeledField(content, QStringLiteral("Saved Question Papers:"), m_savedPapers),
                           load, save, remove},
                          content, 8, 6));

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // These merged curriculum lists are the starting choices; refillLists replaces them with the
    // grades and subjects read from the database.
    m_gradeCombo = makeEditableList("examGradeCombo", curricula->mergedGradeLevels(), content);
    m_subjectCombo = makeEditableList("examSubjectCombo", curricula->mergedLearningAreas(), content);
    // Composed once, with "Term 1" giving "END OF TERM 1 SUMMATIVE ASSESSMENT". A refresh does not
    // rewrite it, so a title typed by the teacher stays until a saved paper is loaded.
    m_titleEdit = new QLineEdit(
        QStringLiteral("END OF %1 SUMMATIVE ASSESSMENT")
            .arg(shownOrDash(dbm->getSetting(QStringLiteral("current_term"), QStringLiteral("Term 1")))
                     .toUpper()),
        content);
    m_titleEdit->setObjectName(QStringLiteral("examTitleEdit"));
    m_focusEdit = new QLineEdit(content);
    m_focusEdit->setObjectName(QStringLiteral("examFocusEdit"));
    m_focusEdit->setPlaceholderText(
        QStringLiteral("Topics or strands to cover, e.g. Algebra & Linear Equations; Chemical Bonding"));
    m_levelCombo = new QComboBox(content);
    m_levelCombo->setObjectName(QStringLiteral("examLevelCombo"));
    m_levelCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_levelCombo->setMinimumContentsLength(16);
    m_levelCombo->addItems({QStringLiteral("Balanced Curriculum Standard"),
                            QStringLiteral("Foundation (more recall)"),
                            QStringLiteral("Challenge (more application and analysis)")});
    m_countSpin = new QSpinBox(content);
    m_countSpin->setObjectName(QStringLiteral("examCountSpin"));
    m_countSpin->setRange(4, 12);
    m_countSpin->setValue(8);
    m_countSpin->setSuffix(QStringLiteral(" questions"));
    grid->addWidget(makeFieldLabel(QStringLiteral("Class:"), content), 0, 0);
    grid->addWidget(m_gradeCombo, 0, 1);
    grid->addWidget(makeFieldLabel(QStringLiteral("Learning Area:"), content), 0, 2);
    grid->addWidget(m_subjectCombo, 0, 3);
    grid->addWidget(makeFieldLabel(QStringLiteral("Exam Title:"), content), 1, 0);
    grid->addWidget(m_titleEdit, 1, 1, 1, 3);
    grid->addWidget(makeFieldLabel(QStringLiteral("Focus:"), content), 2, 0);
    grid->addWidget(m_focusEdit, 2, 1, 1, 3);
    grid->addWidget(makeFieldLabel(QStringLiteral("Level:"), content), 3, 0);
    grid->addWidget(m_levelCombo, 3, 1);
    grid->addWidget(m_countSpin, 3, 2, 1, 2);
    layout->addLayout(grid);

    QPushButton *generate = makeStyledButton(
        QStringLiteral("%1  Generate with AI").arg(iconGlyph(kGenerateIcon)), "GoldButton", content);
    QPushButton *add = makeStyledButton(QStringLiteral("+ Add Question Manually"), nullptr, content);
    QPushButton *edit = makeStyledButton(QStringLiteral("Edit"), "SecondaryButton", content);
    QPushButton *removeQuestion = makeStyledButton(QStringLiteral("Remove"), "SecondaryButton", content);
    connect(generate, &QPushButton::clicked, this, &QuestionPaperBuilderTab::onGenerateExamWithAi);
    connect(add, &QPushButton::clicked, this, &QuestionPaperBuilderTab::onAddManualQuestion);
    connect(edit, &QPushButton::clicked, this, &QuestionPaperBuilderTab::onEditSelectedQuestion);
    connect(removeQuestion, &QPushButton::clicked, this, &QuestionPaperBuilderTab::onRemoveSelectedQuestion);
    layout->addWidget(makeFlowContainer({generate, add, edit, removeQuestion}, content, 8, 6));

    m_splitter = new QSplitter(Qt::Horizontal, content);
    m_splitter->setObjectName(QStringLiteral("examBuilderSplitter"));
    m_questionModel = new RecordTableModel<ExamQuestion>(questionColumns(), content);
    m_questionModel->setCellTooltips(true);
    // Column 2 holds the question text and takes the room the other columns leave. The table does
    // not sort, so a row number is also the question's index in the paper.
    m_questionTable =
        makeWrappedRecordTable(m_questionModel, QStringLiteral("examQuestionTable"), m_splitter, 2);
    connect(m_questionTable, &QTableView::doubleClicked, this,
            &QuestionPaperBuilderTab::onEditSelectedQuestion);
    m_splitter->addWidget(m_questionTable);

    auto *previewSide = new QWidget(m_splitter);
    auto *previewLayout = new QVBoxLayout(previewSide);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    m_schemeToggle =
        new QCheckBox(QStringLiteral("Show marking scheme instead of question paper"), previewSide);
    m_schemeToggle->setObjectName(QStringLiteral("examSchemeToggle"));
    // Switching the toggle redraws both the page and the template source, since the two are made
    // for the same mode.
    connect(m_schemeToggle, &QCheckBox::toggled, this, &QuestionPaperBuilderTab::updateExamPreviewAndLatex);
    auto *previewTabs = new QTabWidget(previewSide);
    previewTabs->setObjectName(QStringLiteral("examPreviewTabs"));
    m_canvas = new ExamPaperPreviewCanvas(previewTabs);
    m_canvas->setObjectName(QStringLiteral("examPaperCanvas"));
    // Even at this least size pageRectangle finds a page: 220 by 300 leaves 204 by 284, where the
    // height decides and the page is about 201 wide.
    m_canvas->setMinimumSize(220, 300);
    m_canvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_latexView = new QPlainTextEdit(previewTabs);
    m_latexView->setObjectName(QStringLiteral("examLatexView"));
    m_latexView->setReadOnly(true);
    setStyleRole(m_latexView, "examLatexView");
    previewTabs->addTab(m_canvas, QStringLiteral("Paper Preview"));
    previewTabs->addTab(m_latexView, QStringLiteral("Print Template"));
    previewLayout->addWidget(m_schemeToggle);
    previewLayout->addWidget(previewTabs, 1);
    m_splitter->addWidget(previewSide);
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 2);
    layout->addWidget(m_splitter, 1);

    QPushButton *paperPdf = makeStyledButton(QStringLiteral("Question Paper PDF"), nullptr, content);
    QPushButton *schemePdf =
        makeStyledButton(QStringLiteral("Marking Scheme PDF"), "SecondaryButton", content);
    QPushButton *print = makeStyledButton(QStringLiteral("Print Preview"), "SecondaryButton", content);
    QPushButton *typeset = makeStyledButton(QStringLiteral("Export Template PDF"), "GoldButton", content);
    connect(paperPdf, &QPushButton::clicked, this, &QuestionPaperBuilderTab::onExportQuestionPaperPdf);
    connect(schemePdf, &QPushButton::clicked, this, &QuestionPaperBuilderTab::onExportMarkingSchemePdf);
    connect(print, &QPushButton::clicked, this, &QuestionPaperBuilderTab::onPrintExamPaper);
    connect(typeset, &QPushButton::clicked, this, &QuestionPaperBuilderTab::onCompileLatexExamPdf);
    layout->addWidget(makeFlowContainer({paperPdf, schemePdf, print, typeset}, content, 8, 6));

    // The buttons that paperActions hands to the WaitGuard. A new button that acts on the paper
    // belongs in this list, or it stays enabled while a generation or template export runs.
    m_buttons = {load,           save,     remove,    generate, add,    edit,
                 removeQuestion, paperPdf, schemePdf, print,    typeset};
}

// Without a source, or with an empty one, analyzerTerm reads the term from the settings instead.
void QuestionPaperBuilderTab::setTermSource(std::function<QString()> term) {
    m_termSource = std::move(term);
}

// A term from the source is wrapped as a successful read, so a failure can come from the settings
// branch alone. Callers test ok() for both.
Fetched<QString> QuestionPaperBuilderTab::analyzerTerm() const {
    if (m_termSource) return Fetched<QString>::rows(m_termSource());
    return DatabaseManager::instance()->readTermSetting();
}

void QuestionPaperBuilderTab::adaptToPageWidth(int pageWidth) {
    const Qt::Orientation wanted = pageWidth < kVerticalSplitBelow ? Qt::Vertical : Qt::Horizontal;
    // Resizes come in long runs, so the splitter is touched just when the width crosses the limit.
    if (m_splitter->orientation() != wanted) m_splitter->setOrientation(wanted);
}

QList<QWidget *> QuestionPaperBuilderTab::paperActions() const {
    QList<QWidget *> actions(m_buttons.cbegin(), m_buttons.cend());
    // The table's double click edits a question.
    actions << m_questionTable;
    return actions;
}

// The lists are refilled before showPaper because it copies the class and learning area shown in
// them into the paper. The saved papers and the AI line do not depend on that order.
void QuestionPaperBuilderTab::refreshTab() {
    refillLists();
    updateAiStatusLabel();
    refreshSavedPapers();
    showPaper();
}

// Used whenever the questions may have changed. The fields must already hold the paper's title,
// class and learning area, for the second call writes them into it.
void QuestionPaperBuilderTab::showPaper() {
    refreshQuestionTable();
    updateExamPreviewAndLatex();
}

void QuestionPaperBuilderTab::refillLists() {
    DatabaseManager *dbm = DatabaseManager::instance();
    // Lists that could not be read leave the choices as they were, never the curricula's lists.
    const Fetched<QStringList> grades = dbm->fetchGradeLevels();
    if (!unreadWarned(this, grades, QStringLiteral("grade list")))
        refillKeepingText(m_gradeCombo, grades.value());
    const Fetched<QStringList> subjects = dbm->fetchActiveSubjectNames(QString());
    if (!unreadWarned(this, subjects, QStringLiteral("subject catalogue")))
        refillKeepingText(m_subjectCombo, subjects.value());
}

// Resolves the provider anew at each call. The page calls this after the key tab saves, so the
// line follows the new settings without a full refresh.
void QuestionPaperBuilderTab::updateAiStatusLabel() {
    const Fetched<AiProviderProfile> read = ExamAnalyzerEngine::instance()->resolveAiProvider();
    m_aiLine->setText(aiAssistanceLine(read));
    setStyleTone(m_aiLine, read.ok() ? "" : "danger");
}

void QuestionPaperBuilderTab::refreshSavedPapers() {
    // Taken before setRecords replaces the rows, as the id is looked up through the current index
    // and the old records.
    const int remembered = selectedPaperId();
    Fetched<QList<ExamPaperRecord>> read = DatabaseManager::instance()->fetchExamPaperList();
    QList<ExamPaperRecord> rows = read.ok() ? std::move(read).value() : QList<ExamPaperRecord>();
    // Papers that could not be read are not "No saved papers yet".
    if (!read.ok()) {
        ExamPaperRecord unread;
        unread.title = unreadRecordsText(QStringLiteral("saved question papers"), read.failure());
        rows.append(unread);
    } else if (rows.isEmpty()) {
        rows.append(ExamPaperRecord{});
    }
    // The list is newest first and its ids are not positions, so the former choice is searched by
    // id. If that paper is gone, index 0 is chosen: the newest paper, or the placeholder.
    int keep = 0;
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).id == remembered) keep = i;
    m_savedModel->setRecords(std::move(rows));
    // Set after the records are replaced, because an index belongs to the rows the model holds at
    // that moment.
    m_savedPapers->setCurrentIndex(keep);
}

// Gives 0 when the index has no record, and a placeholder's id is below 1 as well. Loading answers
// such an id with a message, while deleting ignores it.
int QuestionPaperBuilderTab::selectedPaperId() const {
    const ExamPaperRecord *row = m_savedModel->recordAt(m_savedPapers->currentIndex());
    return row ? row->id : 0;
}

void QuestionPaperBuilderTab::refreshQuestionTable() {
    // A page refresh that finds the same questions keeps the rows as they are laid out.
    if (m_questionModel->records() == m_bank.currentPaper.questions) return;
    // The model holds its own copy of the questions, so a change made to the paper does not show
    // until this runs.
    m_questionModel->setRecords(m_bank.currentPaper.questions);
}

// Checked against the paper's questions rather than the table's rows, since the callers index the
// paper with the result. No selection gives -1.
int QuestionPaperBuilderTab::currentQuestionRow() const {
    const int row = m_questionTable->currentIndex().row();
    return row >= 0 && row < m_bank.currentPaper.questions.size() ? row : -1;
}

// More than a redraw: it first writes the class, learning area and title fields into the paper.
// Those fields are read here and not as they are typed, which is why printing, PDF export and
// saving call this before they use the paper.
void QuestionPaperBuilderTab::updateExamPreviewAndLatex() {
    const bool scheme = m_schemeToggle->isChecked();
    ExamPaper &paper = m_bank.currentPaper;
    paper.gradeLevel = m_gradeCombo->currentText();
    paper.subject = m_subjectCombo->currentText();
    paper.title = m_titleEdit->text();
    // Only a changed page is painted again: the canvas repaints whenever it comes back on
    // screen anyway, which is when a page refresh that changed nothing runs.
    if (m_canvas->paper != paper || m_canvas->showMarkingScheme != scheme) {
        // The canvas keeps a copy, so it can repaint at any time without reaching into the
        // session, and the comparison above has the last drawn state to test against.
        m_canvas->paper = paper;
        m_canvas->showMarkingScheme = scheme;
        m_canvas->update();
    }
    const QString source = shownLatexSource(exportExamLatex(paper, scheme));
    // setPlainText resets the cursor and scroll position, so an unchanged source is left alone and
    // the reader keeps their place.
    if (m_latexView->toPlainText() != source) m_latexView->setPlainText(source);
}

// A negative index adds a question; otherwise the question at that index is edited. Works on a
// copy, so the paper does not change until the editor has closed with OK.
void QuestionPaperBuilderTab::editQuestionDialog(int index) {
    if (m_waiting) return;
    const bool adding = index < 0;
    if (!adding && index >= m_bank.currentPaper.questions.size()) return;
    ExamQuestion question = adding ? ExamQuestion() : m_bank.currentPaper.questions.at(index);
    const QString title =
        adding ? QStringLiteral("Add Question") : QStringLiteral("Edit Question %1").arg(question.questionNo);
    // The editor runs its own event loop, in which this tab can be destroyed. The pointer then
    // turns null, and no member may be touched after that.
    const QPointer<QuestionPaperBuilderTab> self(this);
    const bool saved = editExamQuestion(this, title, question);
    if (!self || !saved) return;
    QList<ExamQuestion> &questions = m_bank.currentPaper.questions;
    if (adding) {
        // Numbered from the list as it is after the dialog closed: with four questions held, the
        // new one becomes number 5.
        question.questionNo = int(questions.size()) + 1;
        questions.append(question);
    } else if (index < questions.size()) {
        // The index is tested again above because the list may have been replaced or shortened
        // while the editor was open; an edit whose place is gone is dropped.
        questions[index] = question;
    } else {
        return;
    }
    // Without its header the paper keeps its question; the next question added tries again.
    if (m_bank.currentPaper.paperCode.isEmpty()) giveNewPaperItsHeader();
    showPaper();
}

// Fills in the header of a paper that has no code yet. Both reads come before the first write, so
// a failed one leaves the header wholly unset and paperCode empty, which is the mark by which
// editQuestionDialog knows to call this again.
void QuestionPaperBuilderTab::giveNewPaperItsHeader() {
    DatabaseManager *dbm = DatabaseManager::instance();
    // A paper is printed and saved under its term and year: never under ones the settings did
    // not give.
    const Fetched<QString> term = analyzerTerm();
    // A failed term is passed on as the year, so the one check below covers both reads and
    // year.why() gives the reason of whichever failed first.
    const Fetched<QString> year = term.ok() ? dbm->readAcademicYearSetting() : term;
    if (!year.ok()) {
        Prompts::instance()->warning(this, QStringLiteral("Paper Header"), year.why());
        return;
    }
    ExamPaper &paper = m_bank.currentPaper;
    paper.paperCode =
        QStringLiteral("SCH-EXAM-%1/1").arg(m_subjectCombo->currentIndex() + 1, 3, 10, QLatin1Char('0'));
    paper.duration = QStringLiteral("2 Hours");
    paper.term = term.value();
    paper.academicYear = year.value();
    paper.examinerName = dbm->currentUser().fullName;
    paper.instructions =
        QStringLiteral("1. Write your name, admission number and stream in the spaces provided.\n"
                       "2. Answer ALL questions in the spaces provided.\n"
                       "3. Show all working clearly.");
}

void QuestionPaperBuilderTab::onAddManualQuestion() {
    editQuestionDialog(-1);
}

void QuestionPaperBuilderTab::onEditSelectedQuestion() {
    const int row = currentQuestionRow();
    if (row >= 0) editQuestionDialog(row);
}

void QuestionPaperBuilderTab::onRemoveSelectedQuestion() {
    const int row = currentQuestionRow();
    if (m_waiting || row < 0) return;
    QList<ExamQuestion> &questions = m_bank.currentPaper.questions;
    questions.removeAt(row);
    // Numbers follow position without gaps: with question 2 of 4 removed, the former 3 and 4
    // become 2 and 3.
    for (int i = 0; i < questions.size(); ++i)
        questions[i].questionNo = i + 1;
    showPaper();
}

// Sends the fields to the generator and, on success, replaces the whole working paper, questions
// added by hand included. A failed generation leaves the current paper as it was.
void QuestionPaperBuilderTab::onGenerateExamWithAi() {
    if (m_waiting) return;
    const QPointer<QuestionPaperBuilderTab> self(this);
    // Taken before the request, so that the check afterwards can tell whether the same sign-in
    // still holds.
    const DeskSessionMark session;
    QString summary;
    // Fetched needs a starting state out here because the result is used after the guarded block
    // has ended; the call below overwrites it.
    Fetched<ExamPaper> generated = Fetched<ExamPaper>::failed(QString());
    {
        // The request waits in a nested event loop: the paper's actions stay off until it
        // ends, and the window may be closed meanwhile.
        const WaitGuard wait(paperActions());
        // Goes with the disabled widgets: each action slot tests this flag, itself or through
        // editQuestionDialog or exportPaperPdf, so a slot called without its button is turned away
        // too.
        m_waiting = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        generated = ExamAnalyzerEngine::instance()->generateExamPaper(
            m_gradeCombo->currentText(), m_subjectCombo->currentText(), m_titleEdit->text(),
            m_focusEdit->text(), m_countSpin->value(), m_levelCombo->currentText(), &summary);
        // The override cursor is a stack kept by the application, not by this tab, so it is popped
        // even when the tab is gone.
        QApplication::restoreOverrideCursor();
        // m_waiting is a member and may be written just while the tab still exists.
        if (self) m_waiting = false;
    }
    // A paper generated for a user who has since signed out is dropped without a message, and the
    // working paper is not touched.
    if (!self || !session.live()) return;
    if (!generated.ok()) {
        Prompts::instance()->warning(this, QStringLiteral("Exam Not Generated"), generated.why());
        return;
    }
    m_bank.currentPaper = std::move(generated).value();
    // Puts the present texts of the title, class and learning area fields over those the generated
    // paper came with.
    showPaper();
    Prompts::instance()->information(this, QStringLiteral("Exam Ready"),
                                     summary +
                                         QStringLiteral("\n\nReview and edit any question before printing."));
}

void QuestionPaperBuilderTab::onPrintExamPaper() {
    if (m_waiting || m_bank.currentPaper.questions.isEmpty()) return;
    // Brings in a title or class typed since the last redraw, so the print preview shows what the
    // fields say.
    updateExamPreviewAndLatex();
    previewExamPaper(this, m_bank.currentPaper, m_schemeToggle->isChecked());
}

void QuestionPaperBuilderTab::onExportQuestionPaperPdf() {
    exportPaperPdf(false);
}

void QuestionPaperBuilderTab::onExportMarkingSchemePdf() {
    exportPaperPdf(true);
}

// Serves both PDF buttons; markingScheme picks the content, the dialog title and the suggested
// file name, regardless of the preview's toggle.
void QuestionPaperBuilderTab::exportPaperPdf(bool markingScheme) {
    if (m_waiting) return;
    Prompts *prompts = Prompts::instance();
    if (m_bank.currentPaper.questions.isEmpty()) {
        prompts->information(this, QStringLiteral("No questions"),
                             QStringLiteral("Add questions manually or generate them with AI first."));
        return;
    }
    updateExamPreviewAndLatex();
    const QString path = prompts->saveFileName(
        this, markingScheme ? QStringLiteral("Save Marking Scheme") : QStringLiteral("Save Question Paper"),
        markingScheme ? QStringLiteral("Marking_Scheme.pdf") : QStringLiteral("Question_Paper.pdf"),
        QStringLiteral("PDF (*.pdf)"));
    // An empty path means the chooser was cancelled, which ends the export without a message.
    if (path.isEmpty()) return;
    QString error;
    if (!exportExamPaperPdf(m_bank.currentPaper, markingScheme, path, &error))
        prompts->critical(this, QStringLiteral("Could not save"), error);
}

void QuestionPaperBuilderTab::onCompileLatexExamPdf() {
    if (m_waiting) return;
    const QPointer<QuestionPaperBuilderTab> self(this);
    // A copy, so the paper being typeset stays the same and stays alive while the engine runs,
    // even if the tab and its session do not.
    const ExamPaper paper = m_bank.currentPaper;
    {
        const WaitGuard wait(paperActions());
        m_waiting = true;
        compileExamLatexPdf(this, paper, m_schemeToggle->isChecked());
        // The compile lets events run, so the tab may be gone by now, as after a generation.
        if (self) m_waiting = false;
    }
}

// The hooks capture this tab by pointer, so they are made afresh for one storage action and must
// not be kept beyond the tab's life.
QuestionBankHooks QuestionPaperBuilderTab::bankHooks() {
    QuestionBankHooks hooks;
    hooks.updatePreview = [this] { updateExamPreviewAndLatex(); };
    hooks.refreshSavedPapers = [this] { refreshSavedPapers(); };
    // Moves the loaded paper's values into the fields. loadSavedPaper runs updatePreview next,
    // which reads them back, so a value left out here would be overwritten by the old field text.
    hooks.showLoadedPaper = [this] {
        const ExamPaper &paper = m_bank.currentPaper;
        m_titleEdit->setText(paper.title);
        m_gradeCombo->setCurrentText(paper.gradeLevel);
        m_subjectCombo->setCurrentText(paper.subject);
        refreshQuestionTable();
    };
    return hooks;
}

void QuestionPaperBuilderTab::onSavePaperToRepository() {
    if (m_waiting) return;
    // The term is read before anything is stored: when it cannot be read, the save stops here and
    // the bank is not asked.
    const Fetched<QString> term = analyzerTerm();
    if (!term.ok()) {
        Prompts::instance()->warning(this, QStringLiteral("Save Paper Failed"), term.why());
        return;
    }
    savePaperToRepository(this, m_bank, term.value(), bankHooks());
}

void QuestionPaperBuilderTab::onLoadSavedPaper() {
    if (m_waiting) return;
    // The fields, table, page and source show the loaded paper before the load returns: an
    // action right after it acts on what is on screen.
    loadSavedPaper(this, m_bank, selectedPaperId(), bankHooks());
}

void QuestionPaperBuilderTab::onDeleteSavedPaper() {
    if (m_waiting) return;
    // Removes the stored row and refreshes the list, but the hooks that fill the fields and
    // preview are not run, so the paper on screen stays even if it was loaded from that row.
    deleteSavedPaper(this, m_bank, selectedPaperId(), bankHooks());
}

} // namespace quellora
