/*
 * Builds the calculator's form, shows the combined score as the boxes change and stores it as one
 * mark. applyWeightingPreset() writes a preset's labels, maxima and weights into the paper rows.
 * weightedScore() then reads what the boxes show, and both updateWeightedPreview() and
 * saveWeightedMark() take the figure from it and round it to a tenth. The dialog closes as
 * accepted only after a mark went through, and m_saved is set just before that.
 */
#include "ui/pages/assessments/WeightedDialog.h"

#include "core/database/DatabaseManager.h"
#include "ui/pages/assessments/AssessmentTools.h"
#include "ui/pages/assessments/MarkDialog.h"
#include "ui/widgets/FormDiscard.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/LearnerChoiceBox.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <initializer_list>

namespace quellora {

namespace {

// Row 3 takes part in the score only under the presets that show it.
bool presetShowsThirdPaper(int preset) {
    // The other two presets give row 3 a weight of 0 and hide it, so its empty box must not hold
    // up their score.
    return preset == KcseThreePaperScience || preset == CustomWeights;
}

} // namespace

// The widgets are made first and connected afterwards: a box filled here must not ask for a
// preview before m_preview exists. The two calls at the end then bring the rows and the preview in
// line with the first preset.
WeightedDialog::WeightedDialog(const QList<StudentRecord> &learners, QWidget *parent,
                               const QStringList &outsideScope)
    : QDialog(parent) {
    DatabaseManager *dbm = DatabaseManager::instance();
    setObjectName(QStringLiteral("weightedDialog"));
    setWindowTitle(QStringLiteral("Weighted Multi-Paper & CBC SBA Score Calculator"));
    fitWindowToScreen(this, 620, 560, 440, 380);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 14, 16, 14);
    outer->setSpacing(10);
    m_form = new QFormLayout;
    m_form->setSpacing(8);
    outer->addLayout(m_form);

    // Classes that could not be read are said so; the subjects offered are then the school's.
    const Fetched<TeacherScope> scope = dbm->resolveTeacherScope(dbm->currentUser());
    if (!unreadWarned(nullptr, scope, QStringLiteral("teacher's classes"))) m_scope = scope.value();
    // Kept for the dialog's life: the subjects offered, the grade previewed and the curriculum of
    // the stored mark are all looked up in it by learner.
    m_curricula = learnerCurriculumMap(learners);

    // Held under its own type because setOutsideScope() belongs to LearnerChoiceBox, while the
    // member knows the box only as a QComboBox.
    LearnerChoiceBox *learnerBox = makeLearnerBox(learners, this);
    learnerBox->setOutsideScope(outsideScope);
    m_learner = learnerBox;
    m_form->addRow(QStringLiteral("Learner:"), m_learner);

    m_subject = makeSubjectBox(this);
    fillSubjectChoices(m_learner, m_curricula, m_subject, m_scope, nullptr);
    m_form->addRow(QStringLiteral("Subject / Learning Area:"), m_subject);

    m_term = makeTermBox(this, currentTermSetting());
    m_form->addRow(QStringLiteral("Term:"), m_term);

    m_examType = makeExamTypeBox(this);
    m_form->addRow(QStringLiteral("Exam Type:"), m_examType);

    m_preset = new QComboBox(this);
    m_preset->setObjectName(QStringLiteral("presetBox"));
    // An item's position is its preset's number: currentIndex() goes straight into the switch of
    // applyWeightingPreset() and into combinePaperMarks(). Moving or inserting an item needs the
    // preset constants to move with it.
    m_preset->addItems({QStringLiteral("KCSE 3-Paper Science: ((P1 + P2) / 160) × 60 + P3 (/40)"),
                        QStringLiteral("CBC KPSEA / KJSEA: 60% School-Based SBA + 40% Summative"),
                        QStringLiteral("KCSE 2-Paper (50% P1 + 50% P2 normalized to 100%)"),
                        QStringLiteral("Custom Weighted 3 Components (W1% + W2% + W3%)")});
    m_form->addRow(QStringLiteral("Weighting Preset:"), m_preset);

    struct Start {
        double score, maximum, weight;
    };
    // The maxima and weights are those of the first preset, so applyWeightingPreset() at the end
    // of the constructor finds them already in place.
    const Start starts[3] = {{58, 80, 30}, {60, 80, 30}, {30, 40, 40}};
    for (int i = 0; i < 3; ++i) {
        m_scores[i] = makeMarkSpinBox(this, 0, 500, starts[i].score);
        // The range starts at 1, so a paper is never marked out of 0.
        m_maxima[i] = makeMarkSpinBox(this, 1, 500, starts[i].maximum);
        m_weights[i] = makeMarkSpinBox(this, 0, 100, starts[i].weight, QStringLiteral("%"));
        m_scores[i]->setObjectName(QStringLiteral("paperScore%1").arg(i + 1));
        // A paper's mark is typed; the starting figures made a score for papers nobody marked.
        startEmpty(m_scores[i]);
        m_maxima[i]->setObjectName(QStringLiteral("paperMaximum%1").arg(i + 1));
        m_weights[i]->setObjectName(QStringLiteral("paperWeight%1").arg(i + 1));
        m_rowLabels[i] = new QLabel(this);
        m_rowLabels[i]->setObjectName(QStringLiteral("paperLabel%1").arg(i + 1));
        // The row widget is kept because the form layout finds a row by it when the third paper is
        // shown or hidden.
        m_rows[i] = makePaperScoreRow(this, m_scores[i], m_maxima[i], m_weights[i]);
        m_form->addRow(m_rowLabels[i], m_rows[i]);
    }

    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("weightedPreview"));
    // Plain text also keeps the line break that the preview puts before its breakdown.
    m_preview->setTextFormat(Qt::PlainText);
    m_preview->setWordWrap(true);
    setStyleRole(m_preview, "resultBox");
    m_form->addRow(QStringLiteral("Computed Final Score:"), m_preview);

    m_remarks = new QLineEdit(this);
    m_remarks->setObjectName(QStringLiteral("remarksEdit"));
    m_remarks->setPlaceholderText(QStringLiteral("Optional note (paper marks are automatically appended)"));
    m_form->addRow(QStringLiteral("Remarks:"), m_remarks);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("Save Weighted Score"));
    outer->addWidget(buttons);
    // Not connected to accept(): a save that is refused has to leave the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &WeightedDialog::saveWeightedMark);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    askBeforeDiscarding(this);

    // The order matters. Writing a preset's figures can bring previews of half-changed rows, so
    // the last preview comes once all rows are set and the third is shown or hidden.
    connect(m_preset, &QComboBox::currentIndexChanged, this, [this] {
        applyWeightingPreset();
        updateWeightedPreview();
    });
    // Another learner may follow another curriculum, which changes both the subjects offered and
    // the grade that the same score earns.
    connect(m_learner, &QComboBox::currentIndexChanged, this, [this] {
        fillSubjectChoices(m_learner, m_curricula, m_subject, m_scope, nullptr);
        updateWeightedPreview();
    });
    // All nine boxes are followed in two ways. A change reported by both does no harm, since the
    // preview only rewrites its label.
    for (int i = 0; i < 3; ++i)
        for (QDoubleSpinBox *box : {m_scores[i], m_maxima[i], m_weights[i]}) {
            // A preset writes its figures into the boxes, which their shown text does not report.
            connect(box, &QDoubleSpinBox::valueChanged, this, &WeightedDialog::updateWeightedPreview);
            onShownFigureChange(box, this, [this] { updateWeightedPreview(); });
        }
    applyWeightingPreset();
    updateWeightedPreview();
}

// The boxes are children of the dialog and are deleted later, by the base class, so they can still
// signal after this body has run. Both ways of following them set up in the constructor have to
// end here.
WeightedDialog::~WeightedDialog() {
    // QDialog hides the window once this part is gone; a box's text put back as the focus leaves
    // must not ask for a preview then.
    for (int i = 0; i < 3; ++i)
        for (QDoubleSpinBox *box : {m_scores[i], m_maxima[i], m_weights[i]}) {
            // The null signal and slot stand for all of them: every connection from the box to
            // this dialog is cut, lambdas included.
            disconnect(box, nullptr, this, nullptr);
            stopFollowingShownFigure(box, this);
        }
}

// The layout makes the three boxes children of the row, so hiding or deleting the row takes them
// along.
QWidget *WeightedDialog::makePaperScoreRow(QWidget *parent, QDoubleSpinBox *score, QDoubleSpinBox *maximum,
                                           QDoubleSpinBox *weight) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(score);
    layout->addWidget(new QLabel(QStringLiteral("out of"), row));
    layout->addWidget(maximum);
    layout->addWidget(new QLabel(QStringLiteral("Weight:"), row));
    layout->addWidget(weight);
    return row;
}

// Overwrites labels, maxima and weights, but leaves the scores typed for papers 1 and 2 as they
// are when the preset changes.
void WeightedDialog::applyWeightingPreset() {
    const auto label = [this](const QString &first, const QString &second, const QString &third) {
        m_rowLabels[0]->setText(first);
        m_rowLabels[1]->setText(second);
        // A null name leaves the third label as it was; the two-paper preset passes one, as its
        // third row is hidden.
        if (!third.isNull()) m_rowLabels[2]->setText(third);
        // Three boxes share a paper's row: a refusal names the one it means.
        for (int i = 0; i < 3; ++i) {
            // paperName() reads the label, so the labels must be set before this loop.
            const QString paper = paperName(i);
            m_scores[i]->setAccessibleName(paper);
            m_maxima[i]->setAccessibleName(QStringLiteral("%1 out of").arg(paper));
            m_weights[i]->setAccessibleName(QStringLiteral("%1 weight").arg(paper));
        }
    };
    // Takes at most three values. A shorter list leaves the remaining boxes alone: {100, 100}
    // after the three-paper preset keeps the third maximum at 40.
    const auto set = [](QDoubleSpinBox *const(&boxes)[3], std::initializer_list<double> values) {
        int i = 0;
        for (double value : values)
            boxes[i++]->setValue(value);
    };
    const int preset = m_preset->currentIndex();
    switch (preset) {
    case KcseThreePaperScience:
        // Weights of 30 and 30 on equal maxima amount to the label's (P1 + P2) / 160 × 60. With 58
        // and 60 out of 80, 21.75 + 22.5 gives the same 44.25 as 118 / 160 × 60. A practical of 30
        // out of 40 adds 30, which makes 74.25.
        label(QStringLiteral("Paper 1 (Theory):"), QStringLiteral("Paper 2 (Theory):"),
              QStringLiteral("Paper 3 (Practical):"));
        set(m_maxima, {80, 80, 40});
        set(m_weights, {30, 30, 40});
        break;
    case CbcSchoolBasedSplit:
        // By the split in the preset's name, 70 out of 100 in the SBA and 50 out of 100 in the
        // exam come to 42 + 20 = 62.
        label(QStringLiteral("KNEC SBA Score:"), QStringLiteral("Summative Exam:"),
              QStringLiteral("Component 3 (Unused):"));
        set(m_maxima, {100, 100});
        set(m_weights, {60, 40, 0});
        // Out of the score while hidden, and empty when shown again rather than a 0 nobody typed.
        startEmpty(m_scores[2]);
        break;
    case KcseTwoPaper:
        label(QStringLiteral("Paper 1:"), QStringLiteral("Paper 2:"), QString());
        set(m_maxima, {100, 100});
        set(m_weights, {50, 50, 0});
        // Out of the score while hidden, and empty when shown again rather than a 0 nobody typed.
        startEmpty(m_scores[2]);
        break;
    case CustomWeights:
        // Only the labels change. Maxima and weights stay at the last preset's figures as a start
        // for the user's own; coming from the two-paper preset the weights are 50, 50 and 0, and
        // the empty third score holds back the result until it is filled.
        label(QStringLiteral("Paper / CAT 1:"), QStringLiteral("Paper / CAT 2:"),
              QStringLiteral("Paper / Practical 3:"));
        break;
    default:
        break;
    }
    // Hides the row's label together with its boxes.
    m_form->setRowVisible(m_rows[2], presetShowsThirdPaper(preset));
}

std::optional<WeightedScore> WeightedDialog::weightedScore() const {
    const int preset = m_preset->currentIndex();
    const bool thirdShown = presetShowsThirdPaper(preset);
    PaperMark papers[3];
    for (int i = 0; i < 3; ++i) {
        const std::optional<double> score = figureShown(m_scores[i]);
        const std::optional<double> maximum = figureShown(m_maxima[i]);
        const std::optional<double> weight = figureShown(m_weights[i]);
        // A paper counts only with all three figures. A gap in papers 1 or 2, or in a third on
        // screen, means no score at all; a gap in the hidden third is passed over, and thirdShown
        // tells combinePaperMarks() that the row is out of use.
        if (score && maximum && weight)
            papers[i] = {*score, *maximum, *weight};
        else if (i < 2 || thirdShown)
            return std::nullopt;
    }
    return combinePaperMarks(preset, papers[0], papers[1], papers[2], thirdShown);
}

void WeightedDialog::updateWeightedPreview() {
    const std::optional<WeightedScore> combined = weightedScore();
    if (!combined) {
        m_preview->setText(QStringLiteral("Final Score: —"));
        return;
    }
    // Without a current item the data is an invalid QVariant, which toInt() turns into 0, so the
    // lookup is then made for learner id 0.
    const QString curriculumId = curriculumOfLearner(m_curricula, m_learner->currentData().toInt());
    // The figure and the grade shown are those that will be stored, so the two never differ
    // on a tie nor when the rounding reaches a band's bound (79.96 is stored as 80.0).
    const double stored = roundedToTenth(combined->finalScore);
    // All three texts go in through one arg() call, so a percent sign followed by a digit in the
    // breakdown is not taken for a place marker.
    m_preview->setText(
        QStringLiteral("Final Score: %1%   •   %2\nBreakdown: %3")
            .arg(QString::number(stored, 'f', 1), gradePreview(curriculumId, stored), combined->breakdown));
}

QString WeightedDialog::paperName(int paper) const {
    QString name = m_rowLabels[paper]->text().trimmed();
    if (name.endsWith(u':')) name.chop(1);
    return name;
}

// Every early return leaves the dialog open with the papers as typed and m_saved untouched.
void WeightedDialog::saveWeightedMark() {
    // The checks stop at the first that fails, so the user deals with one refusal at a time.
    if (!checkTypedFigures(this) || !checkLearnersChosen(this) || !checkSubjectChosen(m_subject, this) ||
        !checkChoicesMade(this))
        return;
    AssessmentRecord mark;
    mark.student_id = m_learner->currentData().toInt();
    mark.curriculum_id = curriculumOfLearner(m_curricula, mark.student_id);
    mark.subject = m_subject->currentText().trimmed();
    mark.term = m_term->currentText();
    // Never filed under a year the settings did not give.
    const Fetched<QString> year = DatabaseManager::instance()->readAcademicYearSetting();
    if (!year.ok()) {
        Prompts::instance()->warning(this, QStringLiteral("Save Failed"), year.why());
        return;
    }
    mark.academic_year = year.value();
    mark.exam_type = m_examType->currentText().trimmed();
    // The check above refused every box without a figure, so this is the score on screen.
    const std::optional<WeightedScore> combined = weightedScore();
    // Reading an empty optional below would be undefined behaviour, so the guard stays even after
    // the checks.
    if (!combined) return;
    mark.score = roundedToTenth(combined->finalScore);
    const QString note = m_remarks->text().trimmed();
    // With the note "Retake" the remarks read "Retake", a space and the breakdown; without a note
    // there is no leading space.
    mark.teacher_remarks =
        note.isEmpty() ? combined->breakdown : QStringLiteral("%1 %2").arg(note, combined->breakdown);
    // Three ways on: edit the recorded mark, store the new one, or, for any other answer, return
    // to the calculator.
    const SettledMark settled = settleRecordedMark(this, mark);
    if (settled.choice == SettledMark::EditRecorded) {
        // The recorded mark is opened with its own score, for the teacher to change and save.
        MarkDialog editor(settled.recorded, this);
        if (Prompts::instance()->exec(&editor) != QDialog::Accepted) return;
        // The calculated mark is dropped on this path; the dialog reports the one the editor
        // saved.
        m_saved = editor.savedMark();
        accept();
        return;
    }
    // The store is tried only when StoreNew was chosen, and a failed store keeps the dialog open.
    if (settled.choice != SettledMark::StoreNew || !storeMarkFromDialog(this, mark)) return;
    m_saved = mark;
    accept();
}

} // namespace quellora
