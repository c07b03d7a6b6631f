#include "ui/pages/assessments/MarkDialog.h"

#include "core/academics/ClassRanking.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "ui/pages/assessments/AssessmentTools.h"
#include "ui/widgets/FormDiscard.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/LearnerChoiceBox.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/ThemeTokens.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <optional>

namespace quellora {

MarkDialog::MarkDialog(const AssessmentRecord &record, QWidget *parent) : QDialog(parent), m_record(record) {
    DatabaseManager *dbm = DatabaseManager::instance();
    const bool editing = record.id > 0;
    setObjectName(QStringLiteral("assessmentDialog"));
    setWindowTitle(editing ? QStringLiteral("Edit Assessment Score")
                           : QStringLiteral("Record Assessment Score"));
    setMinimumWidth(460);
    auto *form = new QFormLayout(this);

    // Classes that could not be read are said so; the subjects offered are then the school's.
    const Fetched<TeacherScope> scope = dbm->resolveTeacherScope(dbm->currentUser());
    if (!unreadWarned(nullptr, scope, QStringLiteral("teacher's classes"))) m_scope = scope.value();
    const OfferedLearners offered = learnersOffered();
    m_curricula = learnerCurriculumMap(offered.learners);

    LearnerChoiceBox *learnerBox = makeLearnerBox(offered.learners, this);
    learnerBox->setOutsideScope(offered.outsideScope);
    m_learner = learnerBox;
    if (editing && record.student_id > 0) {
        m_learner->setCurrentIndex(m_learner->findData(record.student_id));
        m_learner->setEnabled(false);
    }
    form->addRow(QStringLiteral("Student:"), m_learner);

    m_subject = makeSubjectBox(this);
    refillSubjects();
    form->addRow(QStringLiteral("Subject:"), m_subject);

    m_term = makeTermBox(this, record.term.isEmpty() ? currentTermSetting() : record.term);
    if (editing && !record.term.isEmpty() && m_term->findText(record.term) < 0) {
        // Opening a mark must not move it to another term.
        m_term->addItem(record.term);
        m_term->setCurrentIndex(m_term->count() - 1);
    }
    form->addRow(QStringLiteral("Term:"), m_term);

    m_examType = makeExamTypeBox(this, editing ? &record : nullptr);
    form->addRow(QStringLiteral("Exam Type:"), m_examType);

    m_score = makeMarkSpinBox(this, 0.0, 100.0, editing ? record.score : 75.0);
    m_score->setObjectName(QStringLiteral("scoreBox"));
    if (!editing) startEmpty(m_score);
    form->addRow(QStringLiteral("Score (0 - 100%):"), m_score);

    m_grade = new QLabel(this);
    m_grade->setObjectName(QStringLiteral("gradePreview"));
    m_grade->setTextFormat(Qt::PlainText);
    form->addRow(QStringLiteral("Calculated Grade:"), m_grade);

    m_remarks = new QLineEdit(record.teacher_remarks, this);
    m_remarks->setObjectName(QStringLiteral("remarksEdit"));
    m_remarks->setPlaceholderText(QStringLiteral("Leave blank to use automatic curriculum grade descriptor"));
    form->addRow(QStringLiteral("Teacher Remarks:"), m_remarks);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &MarkDialog::saveMark);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    askBeforeDiscarding(this);

    onShownFigureChange(m_score, this, [this] { gradeLabelForScore(); });
    // A figure set or stepped to by the arrow keys, which the shown text does not report.
    connect(m_score, &QDoubleSpinBox::valueChanged, this, &MarkDialog::gradeLabelForScore);
    connect(m_learner, &QComboBox::currentIndexChanged, this, [this] {
        refillSubjects();
        gradeLabelForScore();
    });
    gradeLabelForScore();
    // Opened to correct a mark, the score takes the keys: the subject box, first in the form
    // while the learner is fixed, would turn what is typed into another subject.
    if (editing) m_score->setFocus(Qt::OtherFocusReason);
}

MarkDialog::~MarkDialog() {
    // QDialog hides the window once this part is gone; the score's text put back as the focus
    // leaves must not ask for a grade then.
    disconnect(m_score, nullptr, this, nullptr);
    stopFollowingShownFigure(m_score, this);
}

OfferedLearners MarkDialog::learnersOffered() const {
    DatabaseManager *dbm = DatabaseManager::instance();
    Fetched<OfferedLearners> read = readOfferedLearners();
    if (!read.ok()) warnUnreadRecords(nullptr, QStringLiteral("learner register"), read.failure());
    OfferedLearners offered = read.ok() ? std::move(read).value() : OfferedLearners();
    QList<StudentRecord> &learners = offered.learners;
    // A stored mark stays with its learner even when that learner is no longer listed for this
    // user (another stream now, or left the school), so the box must be able to show them.
    const AssessmentRecord &record = m_record;
    if (record.id <= 0 || record.student_id <= 0 ||
        std::any_of(learners.cbegin(), learners.cend(),
                    [&](const StudentRecord &learner) { return learner.id == record.student_id; }))
        return offered;
    const Fetched<StudentRecord> storedRead = dbm->fetchStudentById(record.student_id);
    StudentRecord stored = storedRead.ok() ? storedRead.value() : StudentRecord();
    if (stored.id <= 0) {
        stored.id = record.student_id;
        stored.full_name = record.student_name;
        stored.admission_no = record.admission_no;
        stored.grade_level = record.grade_level;
        stored.curriculum_id = record.curriculum_id;
    }
    learners.append(stored);
    return offered;
}

void MarkDialog::refillSubjects() {
    fillSubjectChoices(m_learner, m_curricula, m_subject, m_scope, &m_record);
}

void MarkDialog::gradeLabelForScore() {
    // The grade of the score on screen; none while it shows no score from 0 to 100.
    const std::optional<double> score = figureShown(m_score);
    if (!score) {
        m_grade->setText(QStringLiteral("—"));
        m_grade->setStyleSheet(QStringLiteral("font-weight: 700;"));
        return;
    }
    const QString curriculumId = curriculumOfLearner(m_curricula, m_learner->currentData().toInt());
    const GradeResult grade = CurriculumRegistry::instance()->gradeForScore(curriculumId, *score);
    m_grade->setText(gradePreview(curriculumId, *score));
    // The grade's own colour, kept readable on the dialog in either theme.
    const QColor ink = readableInk(QColor(grade.colour), themeColour("window"), themeColour("window"));
    m_grade->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(ink.name()));
}

void MarkDialog::saveMark() {
    if (!checkTypedFigures(this) || !checkLearnersChosen(this) || !checkSubjectChosen(m_subject, this) ||
        !checkChoicesMade(this))
        return;
    AssessmentRecord mark = m_record;
    mark.student_id =
        m_record.id > 0 && m_record.student_id > 0 ? m_record.student_id : m_learner->currentData().toInt();
    mark.curriculum_id = curriculumOfLearner(m_curricula, mark.student_id);
    mark.subject = m_subject->currentText().trimmed();
    mark.term = m_term->currentText();
    // Never filed under a year the settings did not give.
    if (mark.academic_year.isEmpty()) {
        const Fetched<QString> year = DatabaseManager::instance()->readAcademicYearSetting();
        if (!year.ok()) {
            Prompts::instance()->warning(this, QStringLiteral("Save Failed"), year.why());
            return;
        }
        mark.academic_year = year.value();
    }
    // An old mark stored without one is filed, as the store files it, under "Summative Assessment".
    mark.exam_type = m_examType->currentText().trimmed();
    if (mark.exam_type.isEmpty()) mark.exam_type = QStringLiteral("Summative Assessment");
    mark.score = m_score->value();
    mark.teacher_remarks = m_remarks->text().trimmed();
    if (mark.id <= 0) {
        const SettledMark settled = settleRecordedMark(this, mark);
        if (settled.choice == SettledMark::EditRecorded) openRecorded(settled.recorded);
        if (settled.choice != SettledMark::StoreNew) return;
    } else if (movedOntoHeldSitting(mark)) {
        return;
    }
    if (!storeMarkFromDialog(this, mark)) return;
    m_saved = mark;
    accept();
}

bool MarkDialog::movedOntoHeldSitting(const AssessmentRecord &mark) {
    const auto sittingOf = [](const AssessmentRecord &of) {
        return markSittingKey(of.student_id, of.term, of.academic_year, of.subject, of.exam_type);
    };
    // A mark corrected where it stands is the one of its sitting, whatever doubles it has.
    if (sittingOf(mark) == sittingOf(m_record)) return false;
    const Fetched<QList<AssessmentRecord>> read = DatabaseManager::instance()->fetchAssessments(
        QString(), mark.term, mark.student_id, mark.academic_year);
    if (unreadWarned(this, read, QStringLiteral("learner's marks"))) return true;
    for (const AssessmentRecord &other : read.value()) {
        if (other.id == mark.id || sittingOf(other) != sittingOf(mark)) continue;
        Prompts::instance()->warning(
            this, QStringLiteral("Mark Already Recorded"),
            QStringLiteral("A mark already exists for %1 in %2, %3 %4: %5% (%6). A learner holds one mark "
                           "of a subject and exam type in a term: change that mark, or keep this one where "
                           "it was. Nothing was saved.")
                .arg(other.student_name, other.subject, other.term, other.academic_year,
                     QString::number(other.score), other.exam_type));
        return true;
    }
    return false;
}

void MarkDialog::openRecorded(const AssessmentRecord &recorded) {
    m_record = recorded;
    setWindowTitle(QStringLiteral("Edit Assessment Score"));
    // The recorded mark keeps its learner, subject, term and exam type; its own score and remarks
    // are shown for the teacher to change, and Save stores them over it.
    const auto choose = [](QComboBox *box, const QString &text) {
        int at = box->findText(text.trimmed(), Qt::MatchFixedString);
        if (at < 0 && !text.trimmed().isEmpty()) {
            box->addItem(text.trimmed());
            at = box->count() - 1;
        }
        box->setCurrentIndex(at);
    };
    const int learner = m_learner->findData(recorded.student_id);
    if (learner >= 0) m_learner->setCurrentIndex(learner);
    m_learner->setEnabled(false);
    choose(m_subject, recorded.subject);
    choose(m_term, recorded.term);
    m_examType->setCurrentText(recorded.exam_type.trimmed());
    m_score->setValue(recorded.score);
    m_remarks->setText(recorded.teacher_remarks);
    gradeLabelForScore();
    m_score->setFocus(Qt::OtherFocusReason);
    m_score->selectAll();
}

} // namespace quellora
