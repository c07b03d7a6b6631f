// The two dialogs that put marks into the register: one score for one learner and subject,
// and a score combined from several papers under a weighting preset.

#include "core/academics/AcademicRecords.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "core/learners/LearnerRecords.h"
#include "ui/pages/assessments/AssessmentTools.h"
#include "ui/pages/assessments/AssessmentsPage.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/ThemeTokens.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace quellora {

namespace {

// Each entry carries the learner's id as its item data, and the slots below read the choice back
// with currentData().toInt(). Labels may therefore change freely, but the data must stay the id.
// An empty box gives an invalid value, which reads as 0.
QComboBox *makeLearnerBox(const QList<StudentRecord> &learners, QWidget *parent) {
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("learnerBox"));
    for (const StudentRecord &learner : learners)
        box->addItem(learnerChoiceText(learner), learner.id);
    return box;
}

// Decimals and range are set before the value because the spin box rounds and clamps on setValue.
// With Qt's default upper limit of 99.99 still in force, a stored score of 100 would open as
// 99.99.
QDoubleSpinBox *makeSpinBox(QWidget *parent, double minimum, double maximum, double value,
                            const QString &suffix = QString()) {
    auto *box = new QDoubleSpinBox(parent);
    box->setDecimals(2);
    box->setRange(minimum, maximum);
    box->setValue(value);
    box->setSuffix(suffix);
    return box;
}

// Builds the one-line grade text that both dialogs show, so a score reads the same in either. The
// short name comes from the curriculum definition, while code, points and descriptor come from
// grading the score under that curriculum.
QString gradePreview(const QString &curriculumId, double score) {
    CurriculumRegistry *registry = CurriculumRegistry::instance();
    const CurriculumDefinition definition = registry->findCurriculum(curriculumId);
    const GradeResult grade = registry->gradeForScore(curriculumId, score);
    // The four texts go in through one arg() call, which substitutes them in a single pass.
    // Chained calls would rescan inserted text, so a descriptor holding something like "%2" would
    // be altered.
    return QStringLiteral("[%1] %2 (%3 pts) — %4")
        .arg(definition.shortName, grade.code, pointsInGeneralForm(grade.points), grade.descriptor);
}

} // namespace

// Adding the boxes to this layout makes them children of the row widget, although they were
// created on the dialog. The row can then be shown or hidden as one unit, which
// applyWeightingPreset relies on.
QWidget *AssessmentsPage::makePaperScoreRow(QWidget *parent, QDoubleSpinBox *score, QDoubleSpinBox *maximum,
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

void AssessmentsPage::onRecordAssessment() {
    openAssessmentDialog(AssessmentRecord());
}

void AssessmentsPage::onEditAssessment() {
    const int row = currentTableRow();
    // The table row doubles as the index into m_pageMarks, so the two must list the same marks in
    // the same order. The check turns away both a missing selection and a row past the end of the
    // list.
    if (row < 0 || row >= m_pageMarks.size()) {
        Prompts::instance()->information(this, QStringLiteral("Select Record"),
                                         QStringLiteral("Please select an assessment record to edit."));
        return;
    }
    openAssessmentDialog(m_pageMarks.at(row));
}

// Serves new and stored marks alike, told apart by whether the id is above zero. The dialog lives
// on this function's stack while its widgets are reachable through m_markDialog, which is how the
// slots find them. Saving happens in saveMarkFromDialog while the dialog is still running, so
// nothing is left to store once exec returns.
void AssessmentsPage::openAssessmentDialog(const AssessmentRecord &record) {
    DatabaseManager *dbm = DatabaseManager::instance();
    const UserRecord user = dbm->currentUser();
    const bool editing = record.id > 0;
    // A stored mark without a learner id is still an edit, but its learner box stays open for
    // choosing.
    const bool keepsLearner = editing && record.student_id > 0;

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("assessmentDialog"));
    dialog.setWindowTitle(editing ? QStringLiteral("Edit Assessment Score")
                                  : QStringLiteral("Record Assessment Score"));
    dialog.setMinimumWidth(460);
    auto *form = new QFormLayout(&dialog);

    MarkDialog &d = m_markDialog;
    // Starts from a blank state so that no pointer or record from an earlier dialog can be picked
    // up by a slot.
    d = MarkDialog();
    d.dialog = &dialog;
    // The slots run from signals and cannot see the parameter, so they work from this copy. It
    // also carries the mark's id and the fields the form has no box for through to the save.
    d.record = record;
    d.scope = dbm->resolveTeacherScope(user);

    QList<StudentRecord> learners =
        dbm->fetchStudentsForUser(user, QString(), QString(), QString(), QString());
    // A stored mark stays with its learner even when that learner is no longer listed for this
    // user (another stream now, or left the school), so the box must be able to show them.
    if (keepsLearner && std::none_of(learners.cbegin(), learners.cend(), [&](const StudentRecord &learner) {
            return learner.id == record.student_id;
        })) {
        StudentRecord stored = dbm->fetchStudentById(record.student_id);
        if (stored.id <= 0) {
            stored.id = record.student_id;
            stored.full_name = record.student_name;
            stored.admission_no = record.admission_no;
            stored.grade_level = record.grade_level;
            stored.curriculum_id = record.curriculum_id;
        }
        learners.append(stored);
    }
    // Built only after the stored learner may have been appended, since grading and saving look
    // the curriculum up here by learner id.
    d.curricula = learnerCurriculumMap(learners);

    d.learner = makeLearnerBox(learners, &dialog);
    if (keepsLearner) {
        // Selected and locked before the change signal is connected further down, so this does not
        // refill the subjects. The save also takes the id from the record rather than from the
        // box.
        d.learner->setCurrentIndex(d.learner->findData(record.student_id));
        d.learner->setEnabled(false);
    }
    form->addRow(QStringLiteral("Student:"), d.learner);

    d.subject = new QComboBox(&dialog);
    d.subject->setObjectName(QStringLiteral("subjectBox"));
    d.subject->setEditable(true);
    // Runs once here for the opening learner and again, with the same arguments, whenever another
    // learner is chosen.
    fillSubjectChoices(d.learner, d.curricula, d.subject, d.scope, &d.record);
    form->addRow(QStringLiteral("Subject:"), d.subject);

    d.term = makeTermBox(&dialog, record.term.isEmpty() ? currentTermSetting() : record.term);
    if (editing && !record.term.isEmpty() && d.term->findText(record.term) < 0) {
        // Opening a mark must not move it to another term.
        d.term->addItem(record.term);
        // The term just added is last in the list: with three terms already there, count() is now
        // 4 and the index is 3.
        d.term->setCurrentIndex(d.term->count() - 1);
    }
    form->addRow(QStringLiteral("Term:"), d.term);

    d.score = makeSpinBox(&dialog, 0.0, 100.0, editing ? record.score : 75.0);
    d.score->setObjectName(QStringLiteral("scoreBox"));
    form->addRow(QStringLiteral("Score (0 - 100%):"), d.score);

    d.grade = new QLabel(&dialog);
    d.grade->setObjectName(QStringLiteral("gradePreview"));
    d.grade->setTextFormat(Qt::PlainText);
    form->addRow(QStringLiteral("Calculated Grade:"), d.grade);

    d.remarks = new QLineEdit(record.teacher_remarks, &dialog);
    d.remarks->setObjectName(QStringLiteral("remarksEdit"));
    d.remarks->setPlaceholderText(QStringLiteral("Leave blank to use automatic curriculum grade descriptor"));
    form->addRow(QStringLiteral("Teacher Remarks:"), d.remarks);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    // Save is deliberately not wired to accept(). The dialog closes only from storeMark, once the
    // database has taken the mark.
    connect(buttons, &QDialogButtonBox::accepted, this, &AssessmentsPage::saveMarkFromDialog);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    connect(d.score, &QDoubleSpinBox::valueChanged, this, &AssessmentsPage::gradeLabelForScore);
    // The lambda captures only the page and reads m_markDialog when it runs. The grade is worked
    // out again even though the score is unchanged, because another learner may follow another
    // curriculum.
    connect(d.learner, &QComboBox::currentIndexChanged, this, [this] {
        fillSubjectChoices(m_markDialog.learner, m_markDialog.curricula, m_markDialog.subject,
                           m_markDialog.scope, &m_markDialog.record);
        gradeLabelForScore();
    });
    // The score was set before its signal was connected, so the label stays blank until this first
    // call.
    gradeLabelForScore();

    Prompts::instance()->exec(&dialog);
    // Clears the pointers before the dialog and its widgets are destroyed at the end of this
    // function. A slot that runs afterwards finds no dialog and returns.
    m_markDialog = MarkDialog();
}

void AssessmentsPage::gradeLabelForScore() {
    const MarkDialog &d = m_markDialog;
    if (!d.dialog) return;
    const QString curriculumId = curriculumOfLearner(d.curricula, d.learner->currentData().toInt());
    // Graded here as well as inside gradePreview because that function returns only text, and the
    // colour is needed too.
    const GradeResult grade = CurriculumRegistry::instance()->gradeForScore(curriculumId, d.score->value());
    d.grade->setText(gradePreview(curriculumId, d.score->value()));
    // The grade's own colour, kept readable on the dialog in either theme.
    const QColor ink = readableInk(QColor(grade.colour), themeColour("window"), themeColour("window"));
    d.grade->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(ink.name()));
}

void AssessmentsPage::saveMarkFromDialog() {
    MarkDialog &d = m_markDialog;
    if (!d.dialog) return;
    DatabaseManager *dbm = DatabaseManager::instance();
    // Starting from the opened record keeps its id, so an edit stays tied to the stored mark, and
    // keeps whatever the form does not show.
    AssessmentRecord mark = d.record;
    mark.student_id =
        d.record.id > 0 && d.record.student_id > 0 ? d.record.student_id : d.learner->currentData().toInt();
    // Looked up from the learner map on each save instead of being kept from the opened record, so
    // the mark is filed under the curriculum that the preview graded it by.
    mark.curriculum_id = curriculumOfLearner(d.curricula, mark.student_id);
    mark.subject = d.subject->currentText().trimmed();
    mark.term = d.term->currentText();
    // Year and exam type have no field in this dialog, so they are filled in only when blank. An
    // edited mark keeps the year and type it was filed under, even if the school's setting has
    // moved on.
    if (mark.academic_year.isEmpty()) mark.academic_year = dbm->academicYearSetting();
    if (mark.exam_type.isEmpty()) mark.exam_type = QStringLiteral("Summative Assessment");
    mark.score = d.score->value();
    mark.teacher_remarks = d.remarks->text().trimmed();
    storeMark(d.dialog, mark);
}

// Saves before the dialog closes, so a refused mark leaves what was typed on screen.
bool AssessmentsPage::storeMark(QDialog *dialog, const AssessmentRecord &mark) {
    QString error;
    if (!DatabaseManager::instance()->saveAssessment(mark, &error)) {
        Prompts::instance()->warning(dialog, QStringLiteral("Save Failed"), error);
        return false;
    }
    // Closing does not destroy the dialog, which still belongs to the function that opened it. The
    // caller's pointers therefore remain usable after this returns.
    dialog->accept();
    refreshTable();
    return true;
}

void AssessmentsPage::onRecordWeightedAssessment() {
    DatabaseManager *dbm = DatabaseManager::instance();
    const UserRecord user = dbm->currentUser();
    const QList<StudentRecord> learners =
        dbm->fetchStudentsForUser(user, QString(), QString(), QString(), QString());
    // Stopping here means the learner box built below has at least one entry, and a combo box
    // selects its first entry by itself, so a learner is chosen from the start.
    if (learners.isEmpty()) {
        Prompts::instance()->information(
            this, QStringLiteral("No Students"),
            QStringLiteral("Enroll learners before recording multi-paper assessments."));
        return;
    }

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("weightedDialog"));
    dialog.setWindowTitle(QStringLiteral("Weighted Multi-Paper & CBC SBA Score Calculator"));
    fitWindowToScreen(&dialog, 620, 560, 440, 380);
    auto *outer = new QVBoxLayout(&dialog);
    outer->setContentsMargins(16, 14, 16, 14);
    outer->setSpacing(10);
    auto *form = new QFormLayout;
    form->setSpacing(8);
    outer->addLayout(form);

    WeightedDialog &d = m_weighted;
    d = WeightedDialog();
    d.dialog = &dialog;
    // Kept because applyWeightingPreset hides and shows the third paper through the form layout.
    d.form = form;
    d.scope = dbm->resolveTeacherScope(user);
    d.curricula = learnerCurriculumMap(learners);

    d.learner = makeLearnerBox(learners, &dialog);
    form->addRow(QStringLiteral("Learner:"), d.learner);

    d.subject = new QComboBox(&dialog);
    d.subject->setObjectName(QStringLiteral("subjectBox"));
    d.subject->setEditable(true);
    fillSubjectChoices(d.learner, d.curricula, d.subject, d.scope, nullptr);
    form->addRow(QStringLiteral("Subject / Learning Area:"), d.subject);

    d.term = makeTermBox(&dialog, currentTermSetting());
    form->addRow(QStringLiteral("Term:"), d.term);

    d.examType = new QComboBox(&dialog);
    d.examType->setObjectName(QStringLiteral("examTypeBox"));
    d.examType->setEditable(true);
    d.examType->addItems({QStringLiteral("End-Term Exam"), QStringLiteral("KCSE Trial / Mock"),
                          QStringLiteral("KPSEA / KJSEA School-Based"),
                          QStringLiteral("Summative Assessment")});
    form->addRow(QStringLiteral("Exam Type:"), d.examType);

    d.preset = new QComboBox(&dialog);
    d.preset->setObjectName(QStringLiteral("presetBox"));
    // The position in this list is the preset: currentIndex() is compared with the preset
    // constants and passed to combinePaperMarks. Reordering or inserting an entry without changing
    // the constants to match would apply the wrong weighting.
    d.preset->addItems({QStringLiteral("KCSE 3-Paper Science: ((P1 + P2) / 160) × 60 + P3 (/40)"),
                        QStringLiteral("CBC KPSEA / KJSEA: 60% School-Based SBA + 40% Summative"),
                        QStringLiteral("KCSE 2-Paper (50% P1 + 50% P2 normalized to 100%)"),
                        QStringLiteral("Custom Weighted 3 Components (W1% + W2% + W3%)")});
    form->addRow(QStringLiteral("Weighting Preset:"), d.preset);

    struct Start {
        double score, maximum, weight;
    };
    // Opening figures for the three-paper science preset. By the formula in its label they give
    // (58 + 60) / 160 × 60 + 30 = 74.25, the same as weighting each paper by itself: 21.75 + 22.5
    // + 30.
    const Start starts[3] = {{58, 80, 30}, {60, 80, 30}, {30, 40, 40}};
    for (int i = 0; i < 3; ++i) {
        d.scores[i] = makeSpinBox(&dialog, 0, 500, starts[i].score);
        // The lower limit of 1 keeps a zero maximum from ever being entered, so a score can be
        // divided by it.
        d.maxima[i] = makeSpinBox(&dialog, 1, 500, starts[i].maximum);
        d.weights[i] = makeSpinBox(&dialog, 0, 100, starts[i].weight, QStringLiteral("%"));
        d.scores[i]->setObjectName(QStringLiteral("paperScore%1").arg(i + 1));
        d.maxima[i]->setObjectName(QStringLiteral("paperMaximum%1").arg(i + 1));
        d.weights[i]->setObjectName(QStringLiteral("paperWeight%1").arg(i + 1));
        d.rowLabels[i] = new QLabel(&dialog);
        d.rowLabels[i]->setObjectName(QStringLiteral("paperLabel%1").arg(i + 1));
        d.rows[i] = makePaperScoreRow(&dialog, d.scores[i], d.maxima[i], d.weights[i]);
        form->addRow(d.rowLabels[i], d.rows[i]);
    }

    d.preview = new QLabel(&dialog);
    d.preview->setObjectName(QStringLiteral("weightedPreview"));
    d.preview->setTextFormat(Qt::PlainText);
    d.preview->setWordWrap(true);
    setStyleRole(d.preview, "resultBox");
    form->addRow(QStringLiteral("Computed Final Score:"), d.preview);

    d.remarks = new QLineEdit(&dialog);
    d.remarks->setObjectName(QStringLiteral("remarksEdit"));
    d.remarks->setPlaceholderText(QStringLiteral("Optional note (paper marks are automatically appended)"));
    form->addRow(QStringLiteral("Remarks:"), d.remarks);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("Save Weighted Score"));
    outer->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &AssessmentsPage::saveWeightedMarkFromDialog);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    // The explicit preview call is needed even though the boxes trigger it themselves. Switching
    // to custom weights changes no number, so no box would signal, yet the preset passed to the
    // calculation is different.
    connect(d.preset, &QComboBox::currentIndexChanged, this, [this] {
        applyWeightingPreset();
        updateWeightedPreview();
    });
    connect(d.learner, &QComboBox::currentIndexChanged, this, [this] {
        fillSubjectChoices(m_weighted.learner, m_weighted.curricula, m_weighted.subject, m_weighted.scope,
                           nullptr);
        updateWeightedPreview();
    });
    // Connected only after the preview label and the nine boxes exist, because one change in any
    // box makes the preview read them together.
    for (int i = 0; i < 3; ++i)
        for (QDoubleSpinBox *box : {d.scores[i], d.maxima[i], d.weights[i]})
            connect(box, &QDoubleSpinBox::valueChanged, this, &AssessmentsPage::updateWeightedPreview);
    // Gives the rows their first labels and sets whether the third is visible. The numbers already
    // match the opening preset, so the boxes emit nothing and the preview needs its own call.
    applyWeightingPreset();
    updateWeightedPreview();

    Prompts::instance()->exec(&dialog);
    m_weighted = WeightedDialog();
}

namespace {

// Row 3 takes part in the score only under the presets that show it.
bool presetShowsThirdPaper(int preset) {
    // Asked both when showing the row and when computing the score, so a hidden paper cannot count
    // towards the result.
    return preset == KcseThreePaperScience || preset == CustomWeights;
}

} // namespace

void AssessmentsPage::applyWeightingPreset() {
    WeightedDialog &d = m_weighted;
    if (!d.dialog) return;
    // A null third text leaves the third label as it was, which suits a preset that hides that
    // row.
    const auto label = [&d](const QString &first, const QString &second, const QString &third) {
        d.rowLabels[0]->setText(first);
        d.rowLabels[1]->setText(second);
        if (!third.isNull()) d.rowLabels[2]->setText(third);
    };
    // Fills the boxes from the first onwards and leaves the rest alone. Going from the science
    // preset to {100, 100} turns maxima of 80, 80, 40 into 100, 100, 40. A list must not hold more
    // than three values, the size of the array.
    const auto set = [](QDoubleSpinBox *const(&boxes)[3], std::initializer_list<double> values) {
        int i = 0;
        for (double value : values)
            boxes[i++]->setValue(value);
    };
    const int preset = d.preset->currentIndex();
    switch (preset) {
    case KcseThreePaperScience:
        label(QStringLiteral("Paper 1 (Theory):"), QStringLiteral("Paper 2 (Theory):"),
              QStringLiteral("Paper 3 (Practical):"));
        set(d.maxima, {80, 80, 40});
        set(d.weights, {30, 30, 40});
        break;
    case CbcSchoolBasedSplit:
        label(QStringLiteral("KNEC SBA Score:"), QStringLiteral("Summative Exam:"),
              QStringLiteral("Component 3 (Unused):"));
        set(d.maxima, {100, 100});
        set(d.weights, {60, 40, 0});
        // Cleared along with its weight because the row is about to be hidden. The figure is not
        // brought back later: a third score of 30 reads 0 when a three-paper preset is chosen
        // again.
        d.scores[2]->setValue(0);
        break;
    case KcseTwoPaper:
        label(QStringLiteral("Paper 1:"), QStringLiteral("Paper 2:"), QString());
        set(d.maxima, {100, 100});
        set(d.weights, {50, 50, 0});
        d.scores[2]->setValue(0);
        break;
    // Only the labels change, so the previous preset's figures become the starting point. Coming
    // from the school-based split, the weights begin at 60, 40 and 0.
    case CustomWeights:
        label(QStringLiteral("Paper / CAT 1:"), QStringLiteral("Paper / CAT 2:"),
              QStringLiteral("Paper / Practical 3:"));
        break;
    default:
        break;
    }
    // Addressing the row by its field widget hides the label beside it too and closes the gap in
    // the form.
    d.form->setRowVisible(d.rows[2], presetShowsThirdPaper(preset));
}

// Reads the boxes afresh on each call, so preview and save work from the same inputs. It does not
// check that a dialog is open; both callers do so first.
WeightedScore AssessmentsPage::weightedScore() const {
    const WeightedDialog &d = m_weighted;
    PaperMark papers[3];
    for (int i = 0; i < 3; ++i)
        papers[i] = {d.scores[i]->value(), d.maxima[i]->value(), d.weights[i]->value()};
    const int preset = d.preset->currentIndex();
    return combinePaperMarks(preset, papers[0], papers[1], papers[2], presetShowsThirdPaper(preset));
}

void AssessmentsPage::updateWeightedPreview() {
    WeightedDialog &d = m_weighted;
    if (!d.dialog) return;
    const WeightedScore combined = weightedScore();
    const QString curriculumId = curriculumOfLearner(d.curricula, d.learner->currentData().toInt());
    // The figure shown is the one that will be stored, so the two never differ on a tie.
    d.preview->setText(QStringLiteral("Final Score: %1%   •   %2\nBreakdown: %3")
                           .arg(QString::number(roundedToTenth(combined.finalScore), 'f', 1),
                                gradePreview(curriculumId, combined.finalScore), combined.breakdown));
}

// Builds a new record each time, as this dialog never opens a stored mark. The score is computed
// again from the boxes, not parsed from the preview text.
void AssessmentsPage::saveWeightedMarkFromDialog() {
    WeightedDialog &d = m_weighted;
    if (!d.dialog) return;
    DatabaseManager *dbm = DatabaseManager::instance();
    AssessmentRecord mark;
    mark.student_id = d.learner->currentData().toInt();
    mark.curriculum_id = curriculumOfLearner(d.curricula, mark.student_id);
    mark.subject = d.subject->currentText().trimmed();
    mark.term = d.term->currentText();
    mark.academic_year = dbm->academicYearSetting();
    mark.exam_type = d.examType->currentText().trimmed();
    const WeightedScore combined = weightedScore();
    mark.score = roundedToTenth(combined.finalScore);
    const QString note = d.remarks->text().trimmed();
    // The breakdown is kept in the remarks because the record receives only the combined score,
    // not the individual papers. A typed note goes in front of it, separated by a space.
    mark.teacher_remarks =
        note.isEmpty() ? combined.breakdown : QStringLiteral("%1 %2").arg(note, combined.breakdown);
    // On refusal storeMark has already shown the reason and left the dialog open, so the
    // confirmation is skipped. After a success the dialog has closed, which is why the message
    // belongs to the page.
    if (!storeMark(d.dialog, mark)) return;
    Prompts::instance()->information(this, QStringLiteral("Weighted Assessment Recorded"),
                                     QStringLiteral("Saved %1 weighted score: %2%.")
                                         .arg(mark.subject, QString::number(mark.score, 'f', 1)));
}

} // namespace quellora
