/*
 * Shows a learner's senior-school pathway and saves the one the user picks or types. The
 * constructor fills the learner box from the caller's list and, through showHeld, keeps the
 * pathway box in step with the chosen learner until the user edits it. m_pathwayTouched carries
 * that edit into onSave, which reads the learner afresh, changes at most the pathway and stores
 * the record. The dialog also accepts when there is nothing to store, so a caller must look at
 * savedLearner() and not only at the dialog's result.
 */
#include "ui/pages/students/SeniorPathwayDialog.h"

#include "core/curriculum/CbcRubric.h"
#include "core/database/DatabaseManager.h"
#include "core/learners/LearnerRecords.h"
#include "ui/widgets/FormDiscard.h"
#include "ui/widgets/LearnerChoiceBox.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quellora {

SeniorPathwayDialog::SeniorPathwayDialog(const QList<StudentRecord> &learners, const StudentRecord &selected,
                                         QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("SeniorPathwayDialog"));
    setWindowTitle(QStringLiteral("2026+ CBC Senior School 3-Pathway Assignment"));
    fitWindowToScreen(this, 560, 420, 400, 320);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);

    auto *info =
        new QLabel(QStringLiteral("Assign a Kenyan 2026+ Senior School (Grade 10–12) Career Pathway:\n"
                                  "• STEM — Pure Sciences, Applied Sciences, Technical Studies\n"
                                  "• Social Sciences — Languages & Literature, Humanities & Business\n"
                                  "• Arts & Sports Science — Visual Arts, Performing Arts, Sports Science"),
                   this);
    info->setWordWrap(true);
    setStyleRole(info, "note");
    layout->addWidget(info);

    auto *form = new QFormLayout;
    // Found by the admission number typed whole, as at the fee desk; a long name gives way first.
    LearnerChoiceBox *learnerBox = makeLearnerChoice(
        learners,
        [](const StudentRecord &learner) {
            return QStringLiteral(" (%1) — %2").arg(learner.admission_no, learner.grade_level);
        },
        this);
    learnerBox->setObjectName(QStringLiteral("pathwayLearnerCombo"));
    // A record without a positive id stands for no selection, so the box is left as it was built.
    if (selected.id > 0) learnerBox->chooseLearner(selected.id);
    m_learner = learnerBox;
    m_pathway = new QComboBox(this);
    m_pathway->setObjectName(QStringLiteral("pathwayCombo"));
    m_pathway->setEditable(true);
    m_pathway->addItems(seniorSchoolPathways());
    // The box shows what the chosen learner holds, never a pathway nobody chose, and follows the
    // learner box until the user picks or types one; an untouched save keeps the learner's own.
    const auto showHeld = [this, learners] {
        // Once touched, the pathway stays put when another learner is chosen, and is saved for
        // whichever learner is current at that moment.
        if (m_pathwayTouched) return;
        // No current row gives id 0, which the id > 0 test below rejects, so the pathway box is
        // emptied.
        const int id = m_learner->currentIndex() < 0 ? 0 : m_learner->currentData().toInt();
        QString held;
        for (const StudentRecord &learner : learners)
            if (learner.id == id && id > 0) held = learner.pathway;
        // The index goes first: clearing it also clears the edit text, so the other order would
        // wipe the held pathway. Setting only the text lets a pathway outside the standard list
        // show as it is.
        m_pathway->setCurrentIndex(-1);
        m_pathway->setEditText(held);
    };
    // textEdited and activated fire for the user's actions alone, so the changes showHeld makes
    // don't count as a choice. The line edit exists only because setEditable(true) ran earlier.
    connect(m_pathway->lineEdit(), &QLineEdit::textEdited, this, [this] { m_pathwayTouched = true; });
    connect(m_pathway, &QComboBox::activated, this, [this] { m_pathwayTouched = true; });
    connect(m_learner, &QComboBox::currentIndexChanged, this, showHeld);
    // The preselection above happened before the connection, so the first fill has to be called by
    // hand.
    showHeld();
    // A long pathway would otherwise push the row captions out of sight.
    m_pathway->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_pathway->setMinimumContentsLength(16);
    form->addRow(QStringLiteral("Learner:"), m_learner);
    form->addRow(QStringLiteral("CBC Career Pathway:"), m_pathway);
    layout->addLayout(form);
    layout->addStretch(1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    m_save = buttons->button(QDialogButtonBox::Save);
    m_save->setText(QStringLiteral("Save Pathway"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &SeniorPathwayDialog::onSave);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    askBeforeDiscarding(this);
}

void SeniorPathwayDialog::onSave() {
    if (m_learner->count() == 0) {
        accept();
        return;
    }
    if (!checkLearnersChosen(this)) return;
    DatabaseManager *dbm = DatabaseManager::instance();
    // The constructor's list may be out of date by now; a fresh read keeps the learner's other
    // fields as stored when the whole record goes to saveStudent.
    const Fetched<StudentRecord> read = dbm->fetchStudentById(m_learner->currentData().toInt());
    if (unreadWarned(this, read, QStringLiteral("learner"))) return;
    StudentRecord learner = read.value();
    // A learner removed since the list was read has nothing left to assign.
    if (learner.id <= 0) {
        accept();
        return;
    }
    // A touched box that was emptied stores an empty pathway; an untouched one keeps what the
    // database holds now, even if the box shows an older value.
    if (m_pathwayTouched) learner.pathway = m_pathway->currentText().trimmed();
    QString error;
    if (!dbm->saveStudent(learner, &error)) {
        Prompts::instance()->warning(this, QStringLiteral("Pathway Save Failed"), error);
        return;
    }
    // Set only after the save succeeded, so a refused save leaves savedLearner() unchanged and the
    // dialog open.
    m_saved = learner;
    accept();
}

} // namespace quellora
