/*
 * Builds the page where a user picks a document template, a learner and a zoom, edits the texts
 * the document carries and sends it to a preview, a PDF or a source file. Learners are read either
 * directly or on a worker, and both ways meet in showLearners, which fills the learner box and
 * hands on to showSelection. That loads the chosen learner's texts, marks, class record and newest
 * payment into members, from which publishDocument draws the canvas and the print-template tab.
 * Edits update m_texts and publish again without selecting the learner anew. The output buttons
 * pass a copy of this state to the output functions, which check the learner again.
 */
#include "ui/pages/reports/ReportStudioPage.h"

#include "core/academics/AssessmentStore.h"
#include "core/academics/ReportCardStore.h"
#include "core/accounts/ActingUser.h"
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"
#include "core/database/DeskSessionMark.h"
#include "core/learners/ClassCells.h"
#include "core/learners/StudentStore.h"
#include "core/learners/TeacherScopes.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Clock.h"
#include "documents/latex/LatexCompiler.h"
#include "documents/latex/LatexSources.h"
#include "ui/pages/reports/ReportStudioOutputs.h"
#include "ui/pages/reports/StudioDocumentRules.h"
#include "ui/pages/reports/VectorDocumentCanvas.h"
#include "ui/widgets/LearnerChoiceBox.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/ReadOffTheWindow.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"
#include "ui/widgets/WaitGuard.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quellora {

namespace {

// The position of a name is its ReportTemplate value, because the combo's current index is passed
// on as the template index. "Official Fee Payment Receipt & Voucher" stands at 3 and so selects
// FeeReceiptTemplate. A name inserted or moved here without the same change in the enum would make
// the combo draw another document than it names.
const QStringList &templateNames() {
    static const QStringList names = {
        QStringLiteral("Official Summative Report Card"),
        QStringLiteral("Student Identity Card (Front + Back Proof)"),
        QStringLiteral("Multi-Card Batch Student ID Sheet (4 / Sheet)"),
        QStringLiteral("Official Fee Payment Receipt & Voucher"),
        QStringLiteral("Merit Certificate of Excellence"),
        QStringLiteral("End-of-Term Parent Valedictory & Circular Letter"),
        QStringLiteral("Multi-Up Fee Reminder Notices Sheet (3 Slips / Page)"),
        QStringLiteral("Official School Leaving Certificate"),
        QStringLiteral("Official Examination Clearance Permit (Exam Card)"),
    };
    return names;
}

// Entry 0 is a prompt, not a remark: the preset handler in buildVisualEditor ignores index 0. A
// new remark has to go after it, since one placed first could not be picked.
const QStringList &teacherPresetTexts() {
    static const QStringList texts = {
        QStringLiteral("— Select Quick Standard Teacher Remark —"),
        QStringLiteral("Demonstrates exceptional mastery across all learning areas and core competencies."),
        QStringLiteral(
            "A highly motivated, disciplined, and proactive learner with strong leadership potential."),
        QStringLiteral("Has shown consistent effort and commendable progress in all evaluated strands."),
        QStringLiteral(
            "Good academic performance; encouraged to participate more actively in peer group work."),
        QStringLiteral("Steady progress observed; needs more focus and practice in numeracy and sciences."),
        QStringLiteral("Capable of much better results with regular class attendance and diligent homework "
                       "completion."),
    };
    return texts;
}

// Laid out like the teacher's list, with the prompt at 0 and the usable endorsements from 1 on.
const QStringList &principalPresetTexts() {
    static const QStringList texts = {
        QStringLiteral("— Select Quick Principal Endorsement —"),
        QStringLiteral("Promoted to next grade level with high commendation."),
        QStringLiteral("Approved for progression to next grade level."),
        QStringLiteral("Commended for exemplary character, discipline, and scholastic excellence."),
        QStringLiteral("Satisfactory academic and co-curricular development; approved."),
        QStringLiteral("Recommended for remedial holiday coaching before next term resumes."),
    };
    return texts;
}

// Adding the combo to the row's layout makes the group its parent, whatever parent it was created
// with, so label and combo wrap as one piece in the flow container. The stretch of 1 gives spare
// width to the combo and not to the label.
QWidget *labelledCombo(const QString &label, QComboBox *combo, QWidget *parent) {
    auto *group = new QWidget(parent);
    auto *row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new QLabel(label, group));
    row->addWidget(combo, 1);
    return group;
}

// A settings card of the editor: its heading, then a form of (label, field) rows.
struct EditorCard {
    QFrame *frame;
    QVBoxLayout *layout;
    // Has no parent when editorCard returns. The caller adds the rows and then puts the form into
    // the layout, which is what gives it an owner and makes its rows appear in the card.
    QFormLayout *form;
};

// Puts the heading into the layout but leaves the form out, so a caller can place something
// between the two, as the remarks card does with its hint.
EditorCard editorCard(const QString &heading, const char *objectName, QWidget *parent) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(objectName));
    setStyleRole(frame, "studioCard");
    auto *layout = new QVBoxLayout(frame);
    layout->setSpacing(10);
    auto *title = new QLabel(heading, frame);
    setStyleRole(title, "studioHeading");
    layout->addWidget(title);
    auto *form = new QFormLayout;
    form->setSpacing(8);
    return {frame, layout, form};
}

// The text is given before a signal is connected, so the starting value does not count as an edit.
QLineEdit *editorLine(const char *objectName, const QString &text, QWidget *parent) {
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(QString::fromLatin1(objectName));
    return field;
}

QPlainTextEdit *editorText(const char *objectName, const QString &placeholder, int maxHeight,
                           QWidget *parent) {
    auto *field = new QPlainTextEdit(parent);
    field->setObjectName(QString::fromLatin1(objectName));
    field->setPlaceholderText(placeholder);
    field->setMaximumHeight(maxHeight);
    return field;
}

// The width hint comes from 16 characters and not from the longest entry. The presets are whole
// sentences, and sizing to them would force the editor to be as wide as the longest one.
QComboBox *presetList(const char *objectName, const QStringList &items, QWidget *parent) {
    auto *list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(objectName));
    list->addItems(items);
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(16);
    return list;
}

// The receipt the canvas and the LaTeX tab show after an edit when the learner has no payment.
FeeTransactionRecord placeholderReceipt(const StudentRecord &learner, const ReportDocumentTexts &texts) {
    FeeTransactionRecord receipt;
    // A number that is not blank, so this record also passes the receipt test in publishDocument,
    // which looks for an empty number. Fields not set here, the amount among them, keep the
    // record's own defaults.
    receipt.receipt_no = QStringLiteral("NO-RECEIPT");
    receipt.student_id = learner.id;
    receipt.student_name = learner.full_name;
    receipt.admission_no = learner.admission_no;
    receipt.grade_level = learner.grade_level;
    receipt.tx_type = QStringLiteral("PAYMENT");
    receipt.term = texts.term;
    receipt.academic_year = texts.academicYear;
    return receipt;
}

// The returned guard must be kept in a named local for the whole output. As a discarded temporary
// it would end at once, and the buttons would be live again before the work began.
WaitGuard holdButtons(const std::array<QPushButton *, 4> &buttons) {
    return WaitGuard({buttons[0], buttons[1], buttons[2], buttons[3]});
}

// An empty name gives "Promoted with commendation. Approved by School Principal." The name is also
// empty when its setting could not be read, because loadVisualDefaults turns a failed read into an
// empty text.
QString defaultPrincipalRemark(const QString &principalName) {
    return QStringLiteral("Promoted with commendation. ") +
           (principalName.isEmpty() ? QStringLiteral("Approved by School Principal.")
                                    : QStringLiteral("Approved by %1.").arg(principalName));
}

} // namespace

// FirstRead::WhenShown also fixes how the page reads for its whole life: on a worker, with
// selections served from the last list. With the other value, refreshes and selections read on the
// window's thread and are finished when the call returns.
ReportStudioPage::ReportStudioPage(QWidget *parent, FirstRead firstRead)
    : Page(parent), m_readsOffTheWindow(firstRead == FirstRead::WhenShown) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);

    auto *title = new QLabel(QStringLiteral("Reports & Document Center"), this);
    title->setWordWrap(true);
    setStyleRole(title, "pageTitle");
    layout->addWidget(title);
    auto *subtitle = new QLabel(
        QStringLiteral("Official Summative Report Cards, Student ID Cards, Receipts & Merit Certificates"),
        this);
    subtitle->setWordWrap(true);
    setStyleRole(subtitle, "pageSubtitle");
    layout->addWidget(subtitle);

    m_scopeBadge = new QLabel(this);
    m_scopeBadge->setObjectName(QStringLiteral("scopeBadge"));
    // The badge holds class and subject names from the records. Plain text shows any markup in
    // them as typed, where a label left to detect the format could take it for rich text.
    m_scopeBadge->setTextFormat(Qt::PlainText);
    setStyleRole(m_scopeBadge, "studioBadge", "scope");
    m_scopeBadge->hide();
    m_engineBadge = new QLabel(QStringLiteral("Print-Ready PDF Publisher"), this);
    m_engineBadge->setObjectName(QStringLiteral("engineBadge"));
    QString enginePath;
    // Only the answer whether an engine was found is used, and it picks the badge's style. The
    // path written to enginePath is not needed here.
    setStyleRole(m_engineBadge, "studioBadge", findLatexEngine(&enginePath) ? "ok" : "info");
    m_loadingNotice = new QLabel(QStringLiteral("Loading learners\u2026"), this);
    m_loadingNotice->setObjectName(QStringLiteral("loadingNotice"));
    m_loadingNotice->setTextFormat(Qt::PlainText);
    setStyleRole(m_loadingNotice, "studioBadge", "info");
    m_loadingNotice->hide();
    layout->addWidget(makeFlowContainer({m_scopeBadge, m_engineBadge, m_loadingNotice}, this, 8, 6));

    m_templateCombo = new QComboBox(this);
    m_templateCombo->setObjectName(QStringLiteral("templateCombo"));
    m_templateCombo->addItems(templateNames());
    m_templateCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_templateCombo->setMinimumContentsLength(16);
    // Finds the learner by the admission number typed whole, as every learner box does; a long
    // name gives way to "…" so the admission number and the class stay in view.
    m_learnerCombo = new LearnerChoiceBox(this);
    m_learnerCombo->setObjectName(QStringLiteral("learnerCombo"));
    m_zoomCombo = new QComboBox(this);
    m_zoomCombo->setObjectName(QStringLiteral("zoomCombo"));
    // The 0.0 of "Fit to Width" is a marker, not a scale: effectiveZoom and refitCanvas take a
    // value that is not above zero as a request to work the zoom out from the view. The other
    // entries are used as they stand, so 0.75 draws at three quarters.
    const QList<QPair<QString, double>> zooms = {
        {QStringLiteral("Fit to Width"), 0.0}, {QStringLiteral("75% Zoom"), 0.75},
        {QStringLiteral("85% Zoom"), 0.85},    {QStringLiteral("100% Zoom"), 1.0},
        {QStringLiteral("125% Zoom"), 1.25},   {QStringLiteral("150% Zoom"), 1.5}};
    for (const auto &[text, zoom] : zooms)
        m_zoomCombo->addItem(text, zoom);
    m_zoomCombo->setCurrentIndex(0);

    auto *print = makeStyledButton(QStringLiteral("Print Preview"), nullptr, this, ButtonCursor::Arrow);
    auto *exportPdf =
        makeStyledButton(QStringLiteral("Export PDF"), "SuccessButton", this, ButtonCursor::Arrow);
    auto *compile =
        makeStyledButton(QStringLiteral("Export Template PDF"), "GoldButton", this, ButtonCursor::Arrow);
    auto *saveSource =
        makeStyledButton(QStringLiteral("Save Source"), "SecondaryButton", this, ButtonCursor::Arrow);
    // The four are kept together because an output started from one button has to disable the
    // other three as well.
    m_outputButtons = {print, exportPdf, compile, saveSource};
    connect(print, &QPushButton::clicked, this, &ReportStudioPage::onPrintViaOsDialog);
    connect(exportPdf, &QPushButton::clicked, this, &ReportStudioPage::onExportVectorPdf);
    connect(compile, &QPushButton::clicked, this, &ReportStudioPage::onCompileLatexPdf);
    connect(saveSource, &QPushButton::clicked, this, &ReportStudioPage::onSaveLatexSource);
    layout->addWidget(makeFlowContainer({labelledCombo(QStringLiteral("Template:"), m_templateCombo, this),
                                         labelledCombo(QStringLiteral("Learner:"), m_learnerCombo, this),
                                         m_zoomCombo, print, exportPdf, compile, saveSource},
                                        this, 8, 8));

    m_tabs = new QTabWidget(this);
    m_previewScroll = new QScrollArea(m_tabs);
    m_previewScroll->setObjectName(QStringLiteral("previewScroll"));
    setStyleRole(m_previewScroll, "studioPreview");
    m_previewScroll->setAlignment(Qt::AlignCenter);
    // The canvas keeps the size its zoom gives it. A resizable widget would be stretched to the
    // view, and the scroll bars could not reach the rest of a page larger than the view.
    m_previewScroll->setWidgetResizable(false);
    // A fitted page leaves 8 pixels to spare, less than a scroll bar: one appearing after the fit
    // would narrow the view under the page and add a horizontal bar.
    m_previewScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The view also changes width without the page being resized (the style sheet's frame, the
    // tab bar settling after the first show); fit to width follows it too.
    m_previewScroll->viewport()->installEventFilter(this);
    m_canvas = new VectorDocumentCanvas(m_previewScroll);
    m_previewScroll->setWidget(m_canvas);
    // The preview has to stay the first tab, as onApplyAndShowPreview switches to index 0.
    m_tabs->addTab(m_previewScroll, QStringLiteral("👁️ Document Preview"));
    m_tabs->addTab(buildVisualEditor(), QStringLiteral("✏️ Visual Document Editor"));
    m_latexEditor = new QPlainTextEdit(m_tabs);
    m_latexEditor->setObjectName(QStringLiteral("latexEditor"));
    m_latexEditor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_tabs->addTab(m_latexEditor, QStringLiteral("📄 Print Template"));
    layout->addWidget(m_tabs, 1);

    // Connected after the combos are filled. The first item added to an empty combo makes index 0
    // current and sends currentIndexChanged, which would have run onSelectionChanged before the
    // canvas and the print-template editor were made.
    const auto selectionChanged = [this](int) { onSelectionChanged(); };
    connect(m_templateCombo, &QComboBox::currentIndexChanged, this, selectionChanged);
    connect(m_learnerCombo, &QComboBox::currentIndexChanged, this, selectionChanged);
    connect(m_zoomCombo, &QComboBox::currentIndexChanged, this, selectionChanged);

    // Comes last because a read ends in showLearners and showSelection, which touch the learner
    // box, the badges, the editor fields, the canvas and the print-template tab.
    readFirst(firstRead);
}

// Creates the fields with their starting texts and connects them at the end. It runs before
// m_latexEditor is created, so a change signal during the filling would reach publishDocument
// while that editor does not exist yet.
QWidget *ReportStudioPage::buildVisualEditor() {
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("visualEditor"));
    scroll->setWidgetResizable(true);
    setStyleRole(scroll, "studioEditor");
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("visualEditorContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(14);

    auto *bar = new QFrame(content);
    setStyleRole(bar, "studioActionBar");
    auto *barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(12, 10, 12, 10);
    barLayout->setSpacing(8);
    // "&&" shows the ampersand; a single one would underline the next letter as a shortcut.
    auto *apply = makeStyledButton(QStringLiteral("👁️ Apply && View Preview"), "PrimaryButton", bar);
    apply->setToolTip(
        QStringLiteral("Applies your visual edits and immediately switches to Document Preview"));
    auto *save = makeStyledButton(QStringLiteral("💾 Save Remarks to Learner Record"), "SuccessButton", bar);
    save->setToolTip(QStringLiteral("Persists these custom remarks for this student into the database"));
    auto *reset = makeStyledButton(QStringLiteral("🔄 Reset Defaults"), "SecondaryButton", bar);
    auto *note = new QLabel(
        QStringLiteral("✓ Real-Time Visual Editor: Customize layout and export print-ready PDFs"), bar);
    note->setWordWrap(true);
    setStyleRole(note, "studioNote");
    connect(apply, &QPushButton::clicked, this, &ReportStudioPage::onApplyAndShowPreview);
    connect(save, &QPushButton::clicked, this, &ReportStudioPage::onSaveVisualRemarks);
    connect(reset, &QPushButton::clicked, this, &ReportStudioPage::onResetVisualDefaults);
    barLayout->addWidget(makeFlowContainer({apply, save, reset, note}, bar, 8, 6));
    column->addWidget(bar);

    // The fields start from the same defaults that dropUserResults returns to. The school's and
    // the learner's stored texts replace them once loadVisualDefaults has run for a learner.
    const ReportDocumentTexts initial;

    EditorCard term = editorCard(QStringLiteral("🗓️ Academic Term, Session Dates & Next Term Fees"),
                                 "termFrame", content);
    m_termList = new QComboBox(term.frame);
    m_termList->setObjectName(QStringLiteral("termList"));
    m_termList->addItems({QStringLiteral("Term 1"), QStringLiteral("Term 2"), QStringLiteral("Term 3")});
    m_termList->setCurrentText(initial.term);
    m_yearField = editorLine("yearField", initial.academicYear, term.frame);
    m_closingField = editorLine("closingField", initial.termClosing, term.frame);
    m_openingField = editorLine("openingField", initial.nextTermOpens, term.frame);
    m_feesField = editorLine("feesField", initial.nextTermFees, term.frame);
    term.form->addRow(QStringLiteral("Academic Term:"), m_termList);
    term.form->addRow(QStringLiteral("Academic Year:"), m_yearField);
    term.form->addRow(QStringLiteral("Term Closing / Assembly Date:"), m_closingField);
    term.form->addRow(QStringLiteral("Next Term Re-opening Date:"), m_openingField);
    term.form->addRow(QStringLiteral("Next Term Expected Fees:"), m_feesField);
    term.layout->addLayout(term.form);
    column->addWidget(term.frame);

    EditorCard remarks = editorCard(QStringLiteral("🎓 Class Teacher Remarks & Principal's Endorsement"),
                                    "remarksFrame", content);
    // Kept in a member so that showFramesFor can hide the card when the template changes. The term
    // card has no such member because it stays visible for all templates.
    m_remarksFrame = remarks.frame;
    auto *hint =
        new QLabel(QStringLiteral("Select quick standard CBC assessment descriptors from the dropdowns or "
                                  "type your personalized remarks:"),
                   remarks.frame);
    hint->setWordWrap(true);
    setStyleRole(hint, "studioHint");
    remarks.layout->addWidget(hint);
    m_teacherPresets = presetList("teacherPresets", teacherPresetTexts(), remarks.frame);
    m_teacherRemarksField = editorText(
        "teacherRemarksField", QStringLiteral("Type personalized Class Teacher's summative remarks here..."),
        85, remarks.frame);
    m_principalPresets = presetList("principalPresets", principalPresetTexts(), remarks.frame);
    m_principalRemarksField =
        editorText("principalRemarksField",
                   QStringLiteral("Type Principal's official endorsement or progression sign-off here..."),
                   70, remarks.frame);
    remarks.form->addRow(QStringLiteral("Quick Teacher Presets:"), m_teacherPresets);
    remarks.form->addRow(QStringLiteral("Class Teacher Remarks:"), m_teacherRemarksField);
    remarks.form->addRow(QStringLiteral("Quick Principal Presets:"), m_principalPresets);
    remarks.form->addRow(QStringLiteral("Principal Endorsement:"), m_principalRemarksField);
    remarks.layout->addLayout(remarks.form);
    column->addWidget(remarks.frame);

    EditorCard certificate =
        editorCard(QStringLiteral("🏆 Merit & Certificate Award Details"), "certificateFrame", content);
    m_certificateFrame = certificate.frame;
    m_certificateTitleField =
        editorLine("certificateTitleField", initial.certificateTitle, certificate.frame);
    m_citationField =
        editorText("citationField",
                   QStringLiteral("Citation text honoring learner's academic and talent achievements..."), 75,
                   certificate.frame);
    m_citationField->setPlainText(initial.certificateCitation);
    certificate.form->addRow(QStringLiteral("Certificate Title:"), m_certificateTitleField);
    certificate.form->addRow(QStringLiteral("Award Citation:"), m_citationField);
    certificate.layout->addLayout(certificate.form);
    column->addWidget(certificate.frame);

    EditorCard circular = editorCard(
        QStringLiteral("✉️ Parent Valedictory Circular & Fee Notice Settings"), "circularFrame", content);
    m_circularFrame = circular.frame;
    m_circularHeadingField = editorLine("circularHeadingField", initial.circularHeading, circular.frame);
    m_circularMessageField = editorText(
        "circularMessageField",
        QStringLiteral("Principal's term closing message and directives for parents..."), 80, circular.frame);
    // An empty field does not mean notices without payment details: when the text is empty, the
    // fee notices made by the output actions take the stored payment_instructions setting instead.
    m_paymentChannelField = editorLine("paymentChannelField", QString(), circular.frame);
    m_paymentChannelField->setPlaceholderText(
        QStringLiteral("Enter school Paybill, Till, or Bank Account details"));
    m_noticeWindowField = editorLine("noticeWindowField", initial.noticeDueWindow, circular.frame);
    circular.form->addRow(QStringLiteral("Circular Heading:"), m_circularHeadingField);
    circular.form->addRow(QStringLiteral("Principal Message:"), m_circularMessageField);
    circular.form->addRow(QStringLiteral("Fee Payment Channel:"), m_paymentChannelField);
    circular.form->addRow(QStringLiteral("Notice Due Window:"), m_noticeWindowField);
    circular.layout->addLayout(circular.form);
    column->addWidget(circular.frame);
    column->addStretch();

    // Connected once all the fields hold their starting values. One slot serves them all: it reads
    // the whole editor again, so it needs no argument and does not have to know which field
    // changed.
    for (QLineEdit *field :
         {m_yearField, m_closingField, m_openingField, m_feesField, m_certificateTitleField,
          m_circularHeadingField, m_paymentChannelField, m_noticeWindowField})
        connect(field, &QLineEdit::textChanged, this, &ReportStudioPage::onVisualFieldChanged);
    for (QPlainTextEdit *field :
         {m_teacherRemarksField, m_principalRemarksField, m_citationField, m_circularMessageField})
        connect(field, &QPlainTextEdit::textChanged, this, &ReportStudioPage::onVisualFieldChanged);
    connect(m_termList, &QComboBox::currentTextChanged, this, &ReportStudioPage::onVisualFieldChanged);

    // Makes a handler for one pair of preset list and text field, holding the two pointers by
    // value because the handler outlives this function. A pick replaces the whole remark, and the
    // field's own textChanged signal then carries it into m_texts as if it had been typed. Index 0
    // is the prompt and leaves the field alone.
    const auto presetHandler = [](QComboBox *presets, QPlainTextEdit *field) {
        return [presets, field](int index) {
            if (index > 0) field->setPlainText(presets->itemText(index));
        };
    };
    connect(m_teacherPresets, &QComboBox::currentIndexChanged, this,
            presetHandler(m_teacherPresets, m_teacherRemarksField));
    connect(m_principalPresets, &QComboBox::currentIndexChanged, this,
            presetHandler(m_principalPresets, m_principalRemarksField));

    // The content goes in after its layout has been set: a scroll area does not show a widget
    // whose layout is added later. The scroll area owns the content from here on.
    scroll->setWidget(content);
    return scroll;
}

void ReportStudioPage::selectTab(int tabIndex) {
    selectTabOrLast(m_tabs, tabIndex);
}

// Reads on the calling thread and gives the warning itself. The failed read is still returned, so
// that showSelection clears the learner without warning a second time.
Fetched<QList<StudentRecord>> ReportStudioPage::learnersInScope() const {
    DatabaseManager *dbm = DatabaseManager::instance();
    // A register that could not be read shows nobody, counts nobody and says so once per read.
    // A teacher's learners of closed terms are listed too, so last year's cards of her class can
    // be made: each is shown and made for such a term only.
    const Fetched<QList<StudentRecord>> read =
        dbm->learners().fetchStudentsForUserInAnyPeriod(dbm->currentUser());
    if (!read.ok()) warnUnreadRecords(nullptr, QStringLiteral("learner register"), read.failure());
    return read;
}

// The direct way has filled the page when this returns. The worker's way returns while the old
// list is still shown, and the page changes when the answer arrives.
void ReportStudioPage::refreshPage() {
    if (m_readsOffTheWindow)
        readLearnersOffTheWindow();
    else
        refreshLearners();
}

void ReportStudioPage::refreshLearners() {
    noteRead();
    DatabaseManager *dbm = DatabaseManager::instance();
    // Classes that could not be read fail the learners' read, which says so; no badge then.
    const Fetched<TeacherScope> scopeRead = dbm->resolveTeacherScope(dbm->currentUser());
    showLearners(scopeRead, learnersInScope());
}

void ReportStudioPage::readLearnersOffTheWindow() {
    noteRead();
    // Every learner of a large school, read on the window, held it for more than half a second
    // each time the page opened: they are read on a worker, on its own connection, for the user and
    // session that opened the page, and the page says it is loading meanwhile.
    DatabaseManager *dbm = DatabaseManager::instance();
    // Numbers the reads so that only the newest may fill the page. If reads 5 and 6 are both under
    // way, m_learnerReads is 6 when the answer to 5 comes, and that answer is dropped. Counting up
    // in dropUserResults drops a pending read in the same way.
    const quint64 asked = ++m_learnerReads;
    // While this is set, onSelectionChanged ignores the combos, as the list it would choose from
    // is about to be replaced. A choice made meanwhile is not lost: showLearners ends in
    // showSelection, which reads the combos as they stand then.
    m_learnersPending = true;
    m_loadingNotice->show();
    // Carries both results in one answer, so the badge's class text and its learner count are
    // shown together from the same read.
    struct LearnersRead {
        Fetched<TeacherScope> scope;
        Fetched<QList<StudentRecord>> learners;
    };
    // User, session and desk mark are taken here, on the window's thread, before the work starts.
    // The worker uses these copies, so a change of user during the read cannot turn it into a read
    // for somebody else.
    const UserRecord user = dbm->currentUser();
    const ActingSession session = dbm->actingSession();
    const DeskSessionMark desk;
    readOffTheWindow<LearnersRead>(
        this,
        [user, session] {
            // Needs a name, so that it lasts to the end of the lambda and both reads below run
            // under the session that asked for them.
            const ActingUserScope acting(session);
            // Fetched again inside the worker and not captured from the window, because these
            // reads use the worker's own connection.
            DatabaseManager *worker = DatabaseManager::instance();
            return LearnersRead{worker->resolveTeacherScope(user),
                                worker->learners().fetchStudentsForUserInAnyPeriod(user)};
        },
        [this, asked, desk](LearnersRead read) {
            // A newer read, or another user at the desk: this answer is nobody's now.
            if (asked != m_learnerReads || !desk.live()) return;
            // Reached by the newest read alone. A dropped answer leaves the flag and the notice as
            // they are, for the newer read still under way or for dropUserResults to clear.
            m_learnersPending = false;
            m_loadingNotice->hide();
            if (!read.learners.ok())
                warnUnreadRecords(nullptr, QStringLiteral("learner register"), read.learners.failure());
            showLearners(read.scope, read.learners);
        });
}

// The common end of both ways of reading. The scope is stored first, since publishDocument checks
// the learner against it. The box and the starting term are then filled with their signals
// blocked, so that the one showSelection call at the end does the publishing.
void ReportStudioPage::showLearners(const Fetched<TeacherScope> &scopeRead,
                                    const Fetched<QList<StudentRecord>> &read) {
    DatabaseManager *dbm = DatabaseManager::instance();
    // Empty when the classes could not be read. publishDocument then refuses the chosen learner,
    // so an unread scope does not count as an unrestricted one.
    m_scope = scopeRead.ok() ? std::optional<TeacherScope>(scopeRead.value()) : std::nullopt;

    // Learners that could not be read are counted as nobody's: no badge then either.
    if (scopeRead.ok() && scopeRead.value().restricted && read.ok()) {
        const TeacherScope &scope = scopeRead.value();
        // Grade "Grade 8", stream "East" and the subjects "Maths" and "Art" give "Grade 8 (East)
        // [Homeroom] + Maths, Art". Without a homeroom but with taught grades it becomes "Taught
        // Classes (Maths, Art)", and with neither "No Classes Assigned". The local name hides the
        // classText function inside this block; the learner choices further down call the
        // function.
        QString classText = scope.grade_level;
        if (!scope.stream.isEmpty()) classText += QStringLiteral(" (%1)").arg(scope.stream);
        const QString subjects = scope.subjects.join(QStringLiteral(", "));
        // Said as it is for a teacher without a homeroom class, or without any class at all.
        if (!classText.isEmpty() && !subjects.isEmpty())
            classText += QStringLiteral(" [Homeroom] + %1").arg(subjects);
        else if (classText.isEmpty() && !scope.grades.isEmpty())
            classText = subjects.isEmpty() ? QStringLiteral("Taught Classes")
                                           : QStringLiteral("Taught Classes (%1)").arg(subjects);
        else if (classText.isEmpty())
            classText = QStringLiteral("No Classes Assigned");
        // Both values go in through one arg call, so a subject name that happens to contain "%2"
        // is not replaced by the count.
        m_scopeBadge->setText(QStringLiteral("🔒 Teacher Scope: %1  •  %2 Authorized Learners")
                                  .arg(classText, QString::number(read.value().size())));
        m_scopeBadge->show();
    } else {
        m_scopeBadge->hide();
    }

    {
        // "ADM-1 — Achieng Otieno (Grade 8 (JSS) East)". The learner chosen stays chosen while
        // listed; one no longer listed leaves nobody chosen, never the first learner in their place.
        QList<LearnerChoice> choices;
        if (read.ok())
            for (const StudentRecord &learner : read.value())
                choices.append(
                    {learner.id, learner.admission_no, learner.full_name,
                     learner.admission_no + QStringLiteral(" — "),
                     QStringLiteral(" (%1)").arg(classText({learner.grade_level, learner.stream}))});
        // Refilling the box can change its current index. Unblocked, that would start
        // onSelectionChanged in the middle of this method, before the starting term is set, and
        // showSelection would run again at the end.
        const QSignalBlocker blocker(m_learnerCombo);
        m_learnerCombo->setLearners(std::move(choices));
        m_learnerCombo->setLearnerCards(read.ok() ? read.value() : QList<StudentRecord>());
    }

    // The term and year the page starts with are the school's, until a learner's texts replace
    // them: the fee notices of nobody chosen go to paper under that term. A term or year the user
    // picked stays picked, both of them, as a learner's texts keep them.
    if (!m_textsLoaded && !m_periodChosen) {
        m_texts.academicYear = shownOrDash(dbm->readAcademicYearSetting());
        m_texts.term = shownOrDash(dbm->readTermSetting());
        // Without the blockers the first field set would count as the user's choice. Say the texts
        // now hold "Term 1" while the list still shows "Term 3": the year's signal would make
        // onVisualFieldChanged read "Term 3", find it different and set m_periodChosen, and the
        // school's term would be lost.
        const QSignalBlocker yearBlocker(m_yearField);
        m_yearField->setText(m_texts.academicYear);
        const QSignalBlocker termBlocker(m_termList);
        const int termIndex = m_termList->findText(m_texts.term);
        if (termIndex >= 0) m_termList->setCurrentIndex(termIndex);
    }
    showSelection(read);
}

void ReportStudioPage::onSelectionChanged() {
    // The window's page chooses among the learners its last read listed (it reads again each time
    // it is shown and after every change to the school's records): a choice reads no register.
    if (m_readsOffTheWindow) {
        if (m_learnersPending) return;
        // The stored list is wrapped as a successful read so that showSelection serves both ways.
        // After a failed read the list is empty, which showSelection treats just like the failure:
        // nobody in scope.
        showSelection(Fetched<QList<StudentRecord>>::rows(m_learnersInScope));
        return;
    }
    showSelection(learnersInScope());
}

int ReportStudioPage::currentLearnerId() const {
    return m_learnerCombo->currentLearnerId();
}

// Hides cards and nothing more: the fields of a hidden card keep their values and still feed
// m_texts. The circular and the fee notices share one card.
void ReportStudioPage::showFramesFor(int templateIndex) {
    m_remarksFrame->setVisible(templateIndex == ReportCardTemplate);
    m_certificateFrame->setVisible(templateIndex == MeritCertificateTemplate);
    m_circularFrame->setVisible(templateIndex == CircularTemplate || templateIndex == FeeNoticesTemplate);
}

// Clears what belongs to the previous learner first, so that an early return leaves none of it
// behind for a later edit or output. It then reads the learner, the texts, the marks, the class
// record and the payment in that order, and publishes once at the end.
void ReportStudioPage::showSelection(const Fetched<QList<StudentRecord>> &inScope) {
    const int templateIndex = m_templateCombo->currentIndex();
    showFramesFor(templateIndex);
    // With nobody in scope nothing of any learner is shown; the canvas keeps what it shows.
    m_learner = StudentRecord();
    m_learnerMarks.clear();
    m_payment.reset();
    m_nobodyChosen = false;
    // Clears the learner fields again because it also serves a failed read of the marks, which
    // happens after m_learner has been set. It empties the list too, so a later edit has no
    // learners to draw batch sheets from.
    const auto showNobody = [this] {
        m_learnersInScope.clear();
        m_learner = StudentRecord();
        m_learnerMarks.clear();
        m_payment.reset();
    };
    // Learners that could not be read are nobody in scope, never a school of none.
    if (!inScope.ok() || inScope.value().isEmpty()) {
        showNobody();
        return;
    }
    const QList<StudentRecord> &learners = inScope.value();
    // Stored before the learner is looked up, because publishNobodyChosen draws the sheets of many
    // learners from this list when nobody is chosen.
    m_learnersInScope = learners;

    DatabaseManager *dbm = DatabaseManager::instance();
    const int id = currentLearnerId();
    StudentRecord learner;
    if (id > 0) {
        // The box supplies only an id, and the record is read again so that the document shows its
        // present details. A learner since removed comes back without an id, and one outside the
        // list read for this user fails the test below. Both end as nobody chosen, not as another
        // learner.
        const Fetched<StudentRecord> read = dbm->fetchStudentById(id);
        if (!read.ok()) warnUnreadRecords(nullptr, QStringLiteral("learner"), read.failure());
        const StudentRecord fetched = read.ok() ? read.value() : StudentRecord();
        if (fetched.id > 0 && std::any_of(learners.cbegin(), learners.cend(),
                                          [&](const StudentRecord &s) { return s.id == fetched.id; }))
            learner = fetched;
    }
    if (learner.id < 1) {
        // Remembered so that a later edit, which goes straight to publishDocument, shows the
        // notice again and not an empty document.
        m_nobodyChosen = true;
        publishNobodyChosen();
        return;
    }
    m_learner = learner;

    // Has to come before publishing: the term and year in m_texts decide which marks and which
    // class the document gets.
    loadVisualDefaults(learner);
    // Marks that could not be read are not a learner without marks: nothing of the learner is
    // shown, as with nobody in scope.
    Fetched<QList<AssessmentRecord>> marks = dbm->fetchAssessments(QString(), QString(), learner.id);
    if (unreadWarned(this, marks, QStringLiteral("learner's marks"))) {
        showNobody();
        return;
    }
    // Not cut down to the shown term: termMarks picks from this list at each publish, so another
    // term can be shown without a new read.
    m_learnerMarks = std::move(marks).value();
    // A card lists each sitting once, as the printed cards do.
    keepNewestOfEachSitting(m_learnerMarks);
    // A failure is kept inside the record and not reported here. publishDocument reports it when a
    // report card needs the class.
    m_classRecord = dbm->reportCards().classRecordOf(learner);
    // The learner's own newest payment, found by the learner's id: a search of the ledger's
    // text would also match another learner whose number contains this one's.
    // A ledger that could not be read shows no receipt and says so, never a learner who paid nothing.
    const Fetched<std::optional<FeeTransactionRecord>> paid = dbm->fetchLatestFeePayment(learner.id);
    if (!paid.ok()) warnUnreadRecords(this, QStringLiteral("fee ledger"), paid.failure());
    m_payment = paid.ok() ? paid.value() : std::nullopt;

    // Without a payment this stays a blank record, and its empty receipt number, together with the
    // false below, makes the print-template tab say that no payment is recorded. An edit passes
    // placeholderReceipt and true instead.
    FeeTransactionRecord payment;
    if (m_payment) payment = *m_payment;
    publishDocument(payment, false);
}

// Term and year must both match exactly. With "Term 3" and "2026", a mark of Term 2 of 2026 is
// left out. While a year is being typed, "202" matches no mark of 2026, so the tab gives the
// no-marks text until the year is complete.
QList<AssessmentRecord> ReportStudioPage::termMarks() const {
    QList<AssessmentRecord> marks;
    for (const AssessmentRecord &mark : m_learnerMarks)
        if (mark.term == m_texts.term && mark.academic_year == m_texts.academicYear) marks.append(mark);
    return marks;
}

// Reached from showSelection and, while m_nobodyChosen is set, from each edit. The sentence goes
// into the print-template tab behind "% ", which makes it a LaTeX comment, so it replaces the
// previous learner's source without becoming content.
void ReportStudioPage::publishNobodyChosen() {
    const int templateIndex = m_templateCombo->currentIndex();
    const QString text = studioNobodyChosenText(!m_learnerCombo->placeholderText().isEmpty());
    // The sheets of many learners need nobody chosen; every other document is of the learner.
    if (studioTemplateIsOneLearners(templateIndex))
        m_canvas->showNotice(templateIndex, studioNobodyChosenTitle(), text, effectiveZoom(), m_texts);
    else
        m_canvas->setDocument(templateIndex, StudentRecord(), m_learnersInScope, {}, FeeTransactionRecord(),
                              effectiveZoom(), m_texts);
    // The print template is always one learner's document.
    m_latexEditor->setPlainText(QStringLiteral("% ") + text + QLatin1Char('\n'));
}

// Draws canvas and print-template tab together from the members. The checks run in order: nobody
// chosen, learner out of scope, class unread for a report card. Each of them replaces both views
// and returns, so neither goes on showing the learner before. receiptSourceAlways asks for receipt
// source even when the payment has no number.
void ReportStudioPage::publishDocument(const FeeTransactionRecord &payment, bool receiptSourceAlways) {
    if (m_nobodyChosen) {
        publishNobodyChosen();
        return;
    }
    const int templateIndex = m_templateCombo->currentIndex();
    // A learner the teacher reaches only through a closed term (filed then in her class) is shown
    // for such a term alone, worked out from what the selection read: a keystroke reads nothing.
    const PeriodClass held =
        m_classRecord.ok() ? classDuring(m_learner, m_classRecord.value(), m_texts.term, m_texts.academicYear)
                           : PeriodClass();
    // A missing scope refuses as well. An unread class record leaves held empty, so the
    // closed-term class cannot help the learner pass. An id below 1 skips the check, as there is
    // no learner to refuse.
    if (m_learner.id >= 1 && (!m_scope || !learnerInScopeDuring(m_learner, held, *m_scope))) {
        const QString refusal =
            AccessPolicy::documentsScopeRefusal(m_learner.full_name, m_learner.admission_no);
        // The tab is overwritten along with the canvas because the source outputs take their text
        // from the tab.
        m_canvas->showNotice(templateIndex, AccessPolicy::refusalTitle(), refusal, effectiveZoom(), m_texts);
        m_latexEditor->setPlainText(QStringLiteral("% ") + refusal + QLatin1Char('\n'));
        return;
    }
    const QList<AssessmentRecord> marks = termMarks();
    // The card names the class the learner was in during its term and year, read as every other
    // road to the card reads it; one that could not be read is said, never shown as another.
    // Worked out from the record read with the learner: a keystroke reads nothing.
    PeriodClass periodClass;
    // Only a report card with marks needs the class of its period. Other templates, and a term
    // without marks, go on even if the class record could not be read.
    if (templateIndex == ReportCardTemplate && !marks.isEmpty()) {
        if (!m_classRecord.ok()) {
            m_canvas->showNotice(templateIndex, QStringLiteral("Report Card"), m_classRecord.why(),
                                 effectiveZoom(), m_texts);
            m_latexEditor->setPlainText(QStringLiteral("% ") + m_classRecord.why() + QLatin1Char('\n'));
            return;
        }
        periodClass = classDuring(m_learner, m_classRecord.value(), m_texts.term, m_texts.academicYear);
    }
    m_canvas->setDocument(templateIndex, m_learner, m_learnersInScope, marks, payment, effectiveZoom(),
                          m_texts, periodClass);

    // Identity cards and receipts have source of their own. The remaining templates, certificates,
    // circular, notices and permit included, fall through to the report card's source, or to the
    // reason there is none when the term has no marks.
    QString source;
    if (templateIndex == IdCardProofTemplate || templateIndex == IdCardBatchTemplate) {
        source = shownLatexSource(buildIdCardLatex(m_learner));
    } else if (templateIndex == FeeReceiptTemplate) {
        if (receiptSourceAlways || !payment.receipt_no.trimmed().isEmpty())
            source = shownLatexSource(buildFeeReceiptLatex(payment, m_learner));
        else
            source =
                QStringLiteral("% No fee payments recorded yet for %1 (%2).\n% Record a payment in Finance & "
                               "Fees before generating an official receipt.\n")
                    .arg(m_learner.full_name, m_learner.admission_no);
    } else if (marks.isEmpty()) {
        // No card of a term without marks, typeset or not: the tab says why instead.
        source = QStringLiteral("% ") +
                 reportCardNoMarksRefusal(m_learner, m_texts.term, m_texts.academicYear) + QLatin1Char('\n');
    } else {
        source = shownLatexSource(buildReportCardLatex({m_learner, marks, periodClass}, m_texts.term,
                                                       m_texts.academicYear, m_texts.teacherRemarks,
                                                       m_texts.principalRemarks, m_texts.nextTermOpens));
    }
    // Replaces the tab's whole text. Source typed into the tab reaches the outputs through
    // outputRequest, and lasts until the next publish.
    m_latexEditor->setPlainText(source);
}

// Fills m_texts from the settings, with a default where none is stored, and then copies it into
// the fields. It does not publish: showSelection and onResetVisualDefaults do that afterwards,
// once the rest is in place.
void ReportStudioPage::loadVisualDefaults(const StudentRecord &learner) {
    if (learner.id <= 0) return;
    DatabaseManager *dbm = DatabaseManager::instance();
    // Keys ending in the id belong to one learner, the others to the whole school. For learner 17
    // the teacher's remark is "remarks_teacher_17", while "report_closing_date" is shared by all
    // learners.
    const QString id = QString::number(learner.id);
    // A text that could not be read is left empty, never its default, and the page says so once.
    Failure unread;
    const auto setting = [dbm, &unread](const QString &key, const QString &fallback) {
        const Fetched<QString> value = dbm->getSetting(key, fallback);
        if (!value.ok() && unread.isEmpty()) unread = value.failure();
        return value.ok() ? textOrEmpty(value.value()) : QString();
    };

    // A term or year the user picked survives a change of learner. This step comes before the
    // citation, whose default has the academic year in its text.
    if (!m_periodChosen) {
        m_texts.term = setting(QStringLiteral("current_term"), QStringLiteral("Term 1"));
        m_texts.academicYear =
            setting(QStringLiteral("academic_year"), QString::number(Clock::currentDate().year()));
    }
    m_texts.nextTermOpens = setting(QStringLiteral("report_next_term_opens"), QString());
    m_texts.termClosing = setting(QStringLiteral("report_closing_date"), QString());
    m_texts.nextTermFees = setting(QStringLiteral("report_next_term_fees"), QString());
    m_texts.teacherRemarks =
        setting(QStringLiteral("remarks_teacher_") + id,
                QStringLiteral("%1 demonstrates commendable commitment across all subjects and activities.")
                    .arg(learner.full_name));
    // Read before the principal's remark because the default remark names the principal.
    const QString principalName = setting(QStringLiteral("principal_name"), QString());
    m_texts.principalRemarks =
        setting(QStringLiteral("remarks_principal_") + id, defaultPrincipalRemark(principalName));
    m_texts.certificateTitle =
        setting(QStringLiteral("cert_title_") + id, QStringLiteral("Certificate of Academic Excellence"));
    // The default takes the learner's grade and the year set above: "Grade 8" and "2026" give "...
    // exemplary character in Grade 8 during the 2026 Academic Session."
    m_texts.certificateCitation = setting(
        QStringLiteral("cert_citation_") + id,
        QStringLiteral("In recognition of outstanding academic achievement and exemplary character in "
                       "%1 during the %2 Academic Session.")
            .arg(learner.grade_level, m_texts.academicYear));
    m_texts.circularHeading = QStringLiteral("End-of-Term Academic Progress Circular");
    m_texts.circularMessage = setting(
        QStringLiteral("report_circular_msg"),
        QStringLiteral("The School Administration and Teaching Staff wish all our learners and families a "
                       "restful break and a successful new term."));
    m_texts.paymentInstructions = setting(QStringLiteral("payment_instructions"), QString());
    // Like the circular heading, this text is not read from a setting, so each load puts it back
    // to the constant.
    m_texts.noticeDueWindow = QStringLiteral("14 Days");
    // Kept beyond this call: as long as it holds a failure, onSaveVisualRemarks refuses to save.
    m_textsUnread = unread;
    if (!unread.isEmpty()) warnUnreadRecords(this, QStringLiteral("school settings"), unread);

    showTextsInEditor();
    // From now on showLearners leaves term and year alone, so a refresh does not put the school's
    // starting values over a learner's texts.
    m_textsLoaded = true;
}

// The flag makes onVisualFieldChanged return at once. That slot copies all the fields into
// m_texts, so without the flag the first field filled here would bring back the old contents of
// the fields still waiting, and the new texts would be lost halfway.
void ReportStudioPage::showTextsInEditor() {
    // Filling the fields is no edit of the texts.
    m_loading = true;
    const int termIndex = m_termList->findText(m_texts.term);
    if (termIndex >= 0) m_termList->setCurrentIndex(termIndex);
    m_yearField->setText(m_texts.academicYear);
    m_closingField->setText(m_texts.termClosing);
    m_openingField->setText(m_texts.nextTermOpens);
    m_feesField->setText(m_texts.nextTermFees);
    m_teacherRemarksField->setPlainText(m_texts.teacherRemarks);
    m_principalRemarksField->setPlainText(m_texts.principalRemarks);
    m_certificateTitleField->setText(m_texts.certificateTitle);
    m_citationField->setPlainText(m_texts.certificateCitation);
    m_circularHeadingField->setText(m_texts.circularHeading);
    m_circularMessageField->setPlainText(m_texts.circularMessage);
    m_paymentChannelField->setText(m_texts.paymentInstructions);
    m_noticeWindowField->setText(m_texts.noticeDueWindow);
    m_loading = false;
}

// Empties the page for a change of user. The texts are reset before showTextsInEditor copies them
// into the fields, and the learner before the canvas is redrawn from it. Otherwise the previous
// user's learner would be put back on view.
void ReportStudioPage::dropUserResults() {
    // A read still under way was asked for the previous user: its answer is dropped.
    ++m_learnerReads;
    m_learnersPending = false;
    m_loadingNotice->hide();
    m_scope.reset();
    m_learnersInScope.clear();
    m_learner = StudentRecord();
    m_learnerMarks.clear();
    m_payment.reset();
    // The texts name the learner last shown (the remarks, the citation).
    m_texts = ReportDocumentTexts();
    // With both flags down, the next showLearners takes term and year from the school's settings
    // again.
    m_textsLoaded = false;
    m_periodChosen = false;
    m_nobodyChosen = false;
    showTextsInEditor();
    {
        // Emptying the box can change its index, and the signal would start a selection in the
        // middle of the clearing.
        const QSignalBlocker blocker(m_learnerCombo);
        m_learnerCombo->setLearners({});
    }
    // A user with nobody in scope keeps what the page shows: that must be nobody's document.
    m_canvas->setDocument(m_templateCombo->currentIndex(), m_learner, {}, {}, FeeTransactionRecord(),
                          effectiveZoom(), m_texts);
    m_latexEditor->clear();
}

// Copies the whole editor into m_texts and publishes. It serves the change signals of the fields,
// and is also called directly by the apply and reset buttons.
void ReportStudioPage::onVisualFieldChanged() {
    if (m_loading) return;
    const QString term = textOrEmpty(m_termList->currentText());
    const QString year = trimmedOrEmpty(m_yearField->text());
    // Compared before the new values are stored below, since afterwards no difference would be
    // left to see. Changing either one keeps both from being replaced by the settings when another
    // learner is chosen.
    if (term != m_texts.term || year != m_texts.academicYear) m_periodChosen = true;
    m_texts.term = term;
    m_texts.academicYear = year;
    // The trimmed text goes into m_texts and is not written back to the field, so the cursor and a
    // space just typed stay where they are.
    m_texts.termClosing = trimmedOrEmpty(m_closingField->text());
    m_texts.nextTermOpens = trimmedOrEmpty(m_openingField->text());
    m_texts.nextTermFees = trimmedOrEmpty(m_feesField->text());
    m_texts.teacherRemarks = trimmedOrEmpty(m_teacherRemarksField->toPlainText());
    m_texts.principalRemarks = trimmedOrEmpty(m_principalRemarksField->toPlainText());
    m_texts.certificateTitle = trimmedOrEmpty(m_certificateTitleField->text());
    m_texts.certificateCitation = trimmedOrEmpty(m_citationField->toPlainText());
    m_texts.circularHeading = trimmedOrEmpty(m_circularHeadingField->text());
    m_texts.circularMessage = trimmedOrEmpty(m_circularMessageField->toPlainText());
    m_texts.paymentInstructions = trimmedOrEmpty(m_paymentChannelField->text());
    m_texts.noticeDueWindow = trimmedOrEmpty(m_noticeWindowField->text());

    // An edit changes only texts: the learners, the learner, the marks and the payment are
    // those the last selection read.
    publishDocument(m_payment ? *m_payment : placeholderReceipt(m_learner, m_texts), true);
}

void ReportStudioPage::onSaveVisualRemarks() {
    // A text that found nobody is said, never saved under another learner.
    if (!checkLearnersChosen(this)) return;
    // Texts that could not be read stand empty in the editor. Saving them would write the empty
    // texts over the stored ones, so nothing is saved until a load has read them all.
    if (!m_textsUnread.isEmpty()) {
        warnUnreadRecords(this, QStringLiteral("school settings"), m_textsUnread);
        return;
    }
    DatabaseManager *dbm = DatabaseManager::instance();
    // Read again because the messages name the learner and the keys are built from the id. Someone
    // removed since the selection has no id, and nothing is written.
    const Fetched<StudentRecord> read = dbm->fetchStudentById(currentLearnerId());
    if (unreadWarned(this, read, QStringLiteral("learner"))) return;
    const StudentRecord &learner = read.value();
    if (learner.id <= 0) return;
    const QString id = QString::number(learner.id);
    // The first four belong to this learner. The last four are the school's, so saving them here
    // changes the dates, the fees and the circular message shown for other learners too. Term,
    // year, payment instructions, circular heading and notice window are not saved by this button.
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("remarks_teacher_") + id, m_texts.teacherRemarks},
        {QStringLiteral("remarks_principal_") + id, m_texts.principalRemarks},
        {QStringLiteral("cert_title_") + id, m_texts.certificateTitle},
        {QStringLiteral("cert_citation_") + id, m_texts.certificateCitation},
        {QStringLiteral("report_next_term_opens"), m_texts.nextTermOpens},
        {QStringLiteral("report_closing_date"), m_texts.termClosing},
        {QStringLiteral("report_next_term_fees"), m_texts.nextTermFees},
        {QStringLiteral("report_circular_msg"), m_texts.circularMessage},
    };
    // Each value is written by itself and the loop goes on after a refusal. Some may therefore be
    // stored while others are not, and the warning lists the keys that were refused.
    QStringList failed;
    for (const auto &[key, value] : values)
        if (!dbm->setSetting(key, textOrEmpty(value))) failed << key;

    if (!failed.isEmpty()) {
        Prompts::instance()->warning(
            this, QStringLiteral("Custom Remarks Not Saved"),
            QStringLiteral(
                "The database refused to save these settings for %1 (%2): %3. They were not saved; "
                "the texts stay in the editor so you can try again.")
                .arg(learner.full_name, learner.admission_no, failed.join(QStringLiteral(", "))));
        return;
    }
    Prompts::instance()->information(
        this, QStringLiteral("Custom Remarks Saved"),
        QStringLiteral(
            "Custom teacher remarks, principal endorsement, and document settings for %1 (%2) have been "
            "permanently saved to the database.")
            .arg(learner.full_name, learner.admission_no));
}

void ReportStudioPage::onResetVisualDefaults() {
    if (!checkLearnersChosen(this)) return;
    DatabaseManager *dbm = DatabaseManager::instance();
    const Fetched<StudentRecord> read = dbm->fetchStudentById(currentLearnerId());
    if (unreadWarned(this, read, QStringLiteral("learner"))) return;
    const StudentRecord &learner = read.value();
    if (learner.id <= 0) return;
    const QString id = QString::number(learner.id);
    // The rows are deleted, not emptied: a stored empty text would be read as the remark.
    QStringList failed;
    // Only the two remarks are removed. The certificate texts and the school's settings stay
    // stored, and the reload below reads them again.
    const QStringList keys = {QStringLiteral("remarks_teacher_") + id,
                              QStringLiteral("remarks_principal_") + id};
    for (const QString &key : keys)
        if (!dbm->deleteSetting(key)) failed << key;

    // Done even after a refused deletion: the remark still stored is then shown again, which
    // agrees with the warning that it remains. Unsaved edits to the other texts are replaced by
    // what the settings hold.
    loadVisualDefaults(learner);
    // Called by hand because loadVisualDefaults fills the fields with m_loading set, so their
    // signals published nothing.
    onVisualFieldChanged();

    if (!failed.isEmpty()) {
        Prompts::instance()->warning(
            this, QStringLiteral("Defaults Not Restored"),
            QStringLiteral(
                "The database refused to remove the saved remarks of %1 (%2): %3. The saved remarks "
                "remain.")
                .arg(learner.full_name, learner.admission_no, failed.join(QStringLiteral(", "))));
        return;
    }
    Prompts::instance()->information(
        this, QStringLiteral("Defaults Restored"),
        QStringLiteral("Restored standard CBC descriptors and system defaults for %1.")
            .arg(learner.full_name));
}

void ReportStudioPage::onApplyAndShowPreview() {
    onVisualFieldChanged();
    m_tabs->setCurrentIndex(0);
}

// Gives the chosen scale, or for "Fit to Width" one worked out from the template and the view's
// present width. The template matters because the fit is calculated for that template's page. The
// pointer checks let it answer while the page is only partly built.
double ReportStudioPage::effectiveZoom() const {
    if (!m_zoomCombo) return 1.0;
    const double chosen = m_zoomCombo->currentData().toDouble();
    if (chosen > 0) return chosen;
    const int templateIndex = m_templateCombo ? m_templateCombo->currentIndex() : ReportCardTemplate;
    const int viewport =
        m_previewScroll && m_previewScroll->viewport() ? m_previewScroll->viewport()->width() : 0;
    return VectorDocumentCanvas::fitToWidthZoom(templateIndex,
                                                VectorDocumentCanvas::availableWidth(viewport, width()));
}

void ReportStudioPage::resizeEvent(QResizeEvent *event) {
    Page::resizeEvent(event);
    refitCanvas();
}

bool ReportStudioPage::eventFilter(QObject *watched, QEvent *event) {
    // The event is only observed: it goes on to the base class, so the view still handles its own
    // resize.
    if (event->type() == QEvent::Resize && m_previewScroll && watched == m_previewScroll->viewport())
        refitCanvas();
    return Page::eventFilter(watched, event);
}

void ReportStudioPage::refitCanvas() {
    // A fixed zoom is left alone when the view changes width. The fit changes only the canvas's
    // zoom and does not publish again, so source typed into the print-template tab survives a
    // resize. The viewport's filter is installed before the canvas is made, hence the check on
    // m_canvas.
    if (m_canvas && m_zoomCombo && m_zoomCombo->currentData().toDouble() <= 0)
        m_canvas->setZoom(effectiveZoom());
}

// A copy of the state at the click. An output can wait in dialogs while the page goes on changing,
// and it still works with the template, texts and source it was started with. The learner goes
// along as an id, which the output functions look up again.
StudioOutputRequest ReportStudioPage::outputRequest() const {
    StudioOutputRequest request;
    request.templateIndex = m_templateCombo->currentIndex();
    request.learnerId = currentLearnerId();
    request.texts = m_texts;
    request.latexSource = m_latexEditor->toPlainText();
    return request;
}

// The outputs wait in nested event loops (the preview dialog, the TeX engine): the buttons stay
// disabled meanwhile so a second click cannot start another run inside the first, and the
// guard re-enables only buttons that still exist.
void ReportStudioPage::onPrintViaOsDialog() {
    const WaitGuard guard = holdButtons(m_outputButtons);
    printStudioDocument(this, outputRequest());
}

void ReportStudioPage::onExportVectorPdf() {
    const WaitGuard guard = holdButtons(m_outputButtons);
    exportStudioPdf(this, outputRequest());
}

void ReportStudioPage::onCompileLatexPdf() {
    const WaitGuard guard = holdButtons(m_outputButtons);
    // The request is a temporary that lives until the call returns, so the reference the output
    // function holds stays valid through its file chooser and the engine's run.
    compileStudioLatex(this, outputRequest());
}

void ReportStudioPage::onSaveLatexSource() {
    const WaitGuard guard = holdButtons(m_outputButtons);
    saveStudioLatexSource(this, outputRequest());
}

} // namespace quellora
