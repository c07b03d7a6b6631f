/*
 * Builds the tabbed form that admits a learner or edits one, and stores the result itself before
 * it closes. The constructor copies the record and the tab builders fill their widgets from that
 * copy. On Save, onSave collects the widgets through formRecord, checks the result and hands it to
 * DatabaseManager; the dialog is accepted once the store succeeds. m_isNew, settled once from the
 * record's id, decides how gaps are treated: a new learner's gender or class is left for the user
 * to choose, an existing learner's is shown as stored. Grade has to be set before stream, because
 * streams are read for the grade on show.
 */
#include "ui/pages/students/StudentProfileDialog.h"

#include "core/curriculum/CbcRubric.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "core/learners/LearnerRecords.h"
#include "core/learners/LearnerRows.h"
#include "core/util/Dates.h"
#include "ui/widgets/FormDiscard.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quellora {

namespace {

// The identity tab alone is taller than a laptop screen allows the whole dialog, so each tab
// scrolls, its rows packed at the top.
QFormLayout *formTab(QTabWidget *tabs, const QString &title) {
    auto *scroll = new QScrollArea(tabs);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page follows the width of the scroll area; without this it would keep its own size and
    // leave the fields narrow in a wide window.
    scroll->setWidgetResizable(true);
    auto *page = new QWidget(scroll);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto *form = new QFormLayout;
    form->setContentsMargins(14, 14, 14, 14);
    form->setSpacing(10);
    column->addLayout(form);
    column->addStretch(1);
    scroll->setWidget(page);
    tabs->addTab(scroll, title);
    return form;
}

// Long curriculum and pathway names would otherwise make the form wider than the dialog.
QComboBox *narrowCombo(const QString &objectName, QWidget *parent) {
    auto *combo = new QComboBox(parent);
    combo->setObjectName(objectName);
    // With this policy the width comes from the 16 characters asked for on the next line, not from
    // the longest entry, so adding long names later does not widen the form.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(16);
    return combo;
}

// The height is capped (70 for admission remarks, 80 for medical conditions) so that a long note
// scrolls inside its own box instead of pushing the other rows down.
QPlainTextEdit *plainEdit(const QString &text, const QString &placeholder, int maxHeight,
                          const QString &objectName, QWidget *parent) {
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlainText(text);
    edit->setPlaceholderText(placeholder);
    edit->setMaximumHeight(maxHeight);
    return edit;
}

// Puts a stored text into an editable list. For a new learner an empty text leaves the
// list's first entry; an existing learner's text is shown as stored, empty included.
void showStoredText(QComboBox *combo, const QString &stored, bool isNew) {
    // Text is set directly and need not match an entry, so a stored pathway outside the list still
    // shows. Index -1 blanks the box, undoing the first entry that Qt selects when an empty list
    // is filled.
    if (!isNew || !stored.isEmpty())
        combo->setEditText(stored);
    else
        combo->setCurrentIndex(-1);
}

// The same for the learner's grade and stream, where a new learner's empty text chooses nothing:
// the list's first entry would enrol the learner into a class nobody chose.
void showStoredClass(QComboBox *combo, const QString &stored, bool isNew) {
    // A stored class shows even when the list lacks it or could not be read, since the edit text
    // does not depend on the entries.
    if (isNew && stored.isEmpty())
        combo->setCurrentIndex(-1);
    else
        combo->setEditText(stored);
}

} // namespace

// Works on its own copy of the record, so the caller's stays as it was whether the form is saved
// or cancelled. An id of 0 or below means a new learner, and m_isNew does not change after this.
StudentProfileDialog::StudentProfileDialog(const StudentRecord &record, const QString &suggestedAdmissionNo,
                                           QWidget *parent)
    : QDialog(parent), m_record(record), m_isNew(record.id <= 0) {
    // A number already on the record wins over the suggestion; if both are empty, the field opens
    // empty.
    if (m_record.admission_no.isEmpty()) m_record.admission_no = suggestedAdmissionNo;
    setObjectName(QStringLiteral("StudentProfileDialog"));
    setWindowTitle(m_isNew ? QStringLiteral("New Learner Onboarding & Admission Wizard")
                           : QStringLiteral("Student Profile & Academic Record"));
    fitWindowToScreen(this, 680, 620, 440, 380);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(iconGlyph(0xF19D), this);
    icon->setFont(iconFont(18));
    setStyleInk(icon, "accent");
    icon->setStyleSheet(QStringLiteral("padding: 4px;"));
    header->addWidget(icon);
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(m_isNew ? QStringLiteral("Kenyan School Multi-Step Learner Onboarding")
                                     : QStringLiteral("Edit Learner Profile"),
                             this);
    title->setObjectName(QStringLiteral("profileTitle"));
    setStyleInk(title, "title");
    title->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 800;"));
    auto *subtitle =
        new QLabel(QStringLiteral("CBC, 8-4-4 & Cambridge tracks • Prior school clearance • Medical "
                                  "and emergency profile"),
                   this);
    setStyleInk(subtitle, "muted");
    subtitle->setStyleSheet(QStringLiteral("font-size: 11px;"));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    layout->addLayout(header);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("profileTabs"));
    // Every tab's title in full: the tab bar asks for its whole width instead of cutting the last
    // tab off behind scroll arrows.
    m_tabs->setUsesScrollButtons(false);
    m_tabs->tabBar()->setElideMode(Qt::ElideNone);
    layout->addWidget(m_tabs, 1);
    // Identity has to be added first: onSave shows its refusals about the name, the choices and
    // the class by switching to tab index 0.
    buildIdentityTab();
    buildTransferTab();
    buildGuardianTab();
    buildHealthTab();

    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_saveButton = new QPushButton(QStringLiteral("%1  Save Learner Record").arg(iconGlyph(0xF058)), this);
    m_saveButton->setObjectName(QStringLiteral("saveLearnerButton"));
    layout->addWidget(makeModalFooter(cancel, m_saveButton, this));
    connect(cancel, &QPushButton::clicked, this, [this] { cancelForm(this); });
    askBeforeDiscarding(this);
    connect(m_saveButton, &QPushButton::clicked, this, &StudentProfileDialog::onSave);

    // The size chosen above is a request; the tab titles decide how narrow the form may get.
    const int needed = layout->totalMinimumSize().width();
    if (width() < needed) {
        setMinimumWidth(needed);
        resize(needed, height());
    }
}

QLineEdit *StudentProfileDialog::lineEdit(const QString &text, const QString &placeholder,
                                          const QString &objectName) {
    auto *edit = new QLineEdit(text, this);
    edit->setObjectName(objectName);
    if (!placeholder.isEmpty()) edit->setPlaceholderText(placeholder);
    return edit;
}

// Shows a stored value in one of three ways: by the entry it equals or stands for, as an extra
// entry at the end for an existing learner, or as no choice yet for a new one. The names map is
// consulted first, so a code such as NEW_ADMISSION never appears in the list when it is mapped.
QComboBox *StudentProfileDialog::fixedCombo(const QStringList &items, const QString &stored,
                                            const QString &objectName, const QHash<QString, QString> &names) {
    QComboBox *combo = narrowCombo(objectName, this);
    combo->addItems(items);
    // A stored code or an empty value is shown by the entry it stands for, never as itself; left
    // on that entry, the stored value is what is saved again (see storedOrChosen).
    const QString shownAs = names.value(stored, stored);
    // Both properties are set together and read back by storedOrChosen. A new learner gets
    // neither, so the text on show is what gets saved.
    if (shownAs != stored && !m_isNew) {
        combo->setProperty("storedValue", stored);
        combo->setProperty("storedShownAs", shownAs);
    }
    // The match is exact, case included. An existing learner whose gender is stored as "female"
    // does not match "Female", so "female" is appended at index 2 and selected, and saving writes
    // it back unchanged. An empty gender likewise becomes a blank third entry.
    const qsizetype at = items.indexOf(shownAs);
    if (at >= 0) {
        combo->setCurrentIndex(int(at));
    } else if (!m_isNew) {
        combo->addItem(stored);
        combo->setCurrentIndex(combo->count() - 1);
    } else {
        // A new learner's choice nobody made is none: Save names the box (see onSave).
        takeOnlyListedChoices(combo, QStringLiteral("— Choose —"));
    }
    return combo;
}

void StudentProfileDialog::buildIdentityTab() {
    // A single "&" in a tab title marks a shortcut letter; doubled, it is shown as one ampersand.
    QFormLayout *form = formTab(m_tabs, QStringLiteral("1. Identity && Curriculum"));
    CurriculumRegistry *registry = CurriculumRegistry::instance();

    m_admissionNo = lineEdit(m_record.admission_no, QString(), QStringLiteral("admissionNoEdit"));
    m_fullName = lineEdit(m_record.full_name, QStringLiteral("e.g. Achieng Wanjiru Otieno"),
                          QStringLiteral("fullNameEdit"));
    m_gender = fixedCombo({QStringLiteral("Female"), QStringLiteral("Male")}, m_record.gender,
                          QStringLiteral("genderCombo"));
    m_dob = lineEdit(m_record.dob, QStringLiteral("YYYY-MM-DD"), QStringLiteral("dobEdit"));
    m_nemisUpi = lineEdit(m_record.nemis_upi, QStringLiteral("NEMIS UPI / National ID (optional)"),
                          QStringLiteral("nemisUpiEdit"));
    m_birthCert = lineEdit(m_record.birth_cert_no, QStringLiteral("Birth Certificate / Entry No (NEMIS)"),
                           QStringLiteral("birthCertEdit"));
    m_knecNo = lineEdit(m_record.knec_assessment_no, QStringLiteral("KNEC KPSEA / KJSEA Assessment No"),
                        QStringLiteral("knecNoEdit"));

    m_curriculum = narrowCombo(QStringLiteral("curriculumCombo"), this);
    // The label is for reading only. The id kept as the item's data is what formRecord saves and
    // what the lookup below searches for.
    for (const CurriculumDefinition &entry : registry->curricula())
        m_curriculum->addItem(QStringLiteral("%1  %2 (%3)").arg(entry.flag, entry.name, entry.shortName),
                              entry.id);
    // Remembered so that formRecord can tell whether the user changed the curriculum. A new
    // learner starts on the first selected curriculum, or on the active one when none is selected;
    // an existing learner's stored id is normalised with the help of the grade.
    m_initialCurriculumId =
        m_isNew ? registry->selectedCurriculumIds().value(0, registry->activeCurriculumId())
                : registry->normalizeCurriculumId(m_record.curriculum_id, m_record.grade_level);
    const int curriculumIndex = m_curriculum->findData(m_initialCurriculumId, Qt::UserRole, Qt::MatchExactly);
    // findData gives -1 for an id the list does not hold, and the first entry is then shown.
    m_curriculum->setCurrentIndex(curriculumIndex >= 0 ? curriculumIndex : 0);

    m_grade = narrowCombo(QStringLiteral("gradeCombo"), this);
    m_grade->setEditable(true);
    typeClassWhole(m_grade);
    // The list is filled before the learner's grade is shown, because filling an empty box selects
    // its first entry and would replace the text.
    refillGrades();
    showStoredClass(m_grade, m_record.grade_level, m_isNew);

    m_stream = narrowCombo(QStringLiteral("streamCombo"), this);
    m_stream->setEditable(true);
    typeClassWhole(m_stream);
    // Reads m_grade's text, so the learner's grade must already be in place. The stored stream
    // goes in afterwards, since refillStreams leaves a box that was empty with nothing chosen.
    refillStreams();
    showStoredClass(m_stream, m_record.stream, m_isNew);

    m_pathway = narrowCombo(QStringLiteral("pathwayCombo"), this);
    m_pathway->setEditable(true);
    m_pathway->addItems(seniorSchoolPathways());
    showStoredText(m_pathway, m_record.pathway, m_isNew);

    m_residency = fixedCombo({QStringLiteral("Day Scholar"), QStringLiteral("Boarding")},
                             m_record.boarding_status, QStringLiteral("residencyCombo"));

    form->addRow(QStringLiteral("Admission No:"), m_admissionNo);
    form->addRow(QStringLiteral("Full Legal Name:"), m_fullName);
    form->addRow(QStringLiteral("Gender:"), m_gender);
    form->addRow(QStringLiteral("Date of Birth (YYYY-MM-DD):"), m_dob);
    form->addRow(QStringLiteral("NEMIS UPI / National ID:"), m_nemisUpi);
    form->addRow(QStringLiteral("Birth Cert / Entry No:"), m_birthCert);
    form->addRow(QStringLiteral("KNEC Assessment No:"), m_knecNo);
    form->addRow(QStringLiteral("Curriculum Offered:"), m_curriculum);
    form->addRow(QStringLiteral("Grade / Year Level:"), m_grade);
    form->addRow(QStringLiteral("Class Stream / Section:"), m_stream);
    form->addRow(QStringLiteral("Track / Pathway (Optional):"), m_pathway);
    form->addRow(QStringLiteral("Residency Mode:"), m_residency);

    // Connected last: refillStreams uses m_stream, which does not exist while the grade is being
    // filled, and the first stream list has already been read above. The signal follows the text,
    // so a typed grade refreshes the streams as a picked one does.
    connect(m_grade, &QComboBox::currentTextChanged, this, &StudentProfileDialog::refillStreams);
}

void StudentProfileDialog::buildTransferTab() {
    QFormLayout *form = formTab(m_tabs, QStringLiteral("2. Prior School / Transfer"));
    const QString newAdmission = QStringLiteral("New Admission (Standard Entry)");
    // Both the stored code and an empty value stand for the new admission entry. An existing
    // learner left on that entry gets the code, or the empty value, saved again.
    m_enrollment = fixedCombo({newAdmission, QStringLiteral("Transfer-In (From Another School)")},
                              m_record.enrollment_type, QStringLiteral("enrollmentCombo"),
                              {{QStringLiteral("NEW_ADMISSION"), newAdmission}, {QString(), newAdmission}});
    m_previousSchool =
        lineEdit(m_record.previous_school, QStringLiteral("Name of previous primary / junior school"),
                 QStringLiteral("previousSchoolEdit"));
    m_transferLetter =
        lineEdit(m_record.transfer_letter_no, QStringLiteral("e.g. MOE/TRF/2026/041 or School Clearance Ref"),
                 QStringLiteral("transferLetterEdit"));
    m_transferNotes =
        plainEdit(m_record.transfer_notes,
                  QStringLiteral("Additional admission remarks, transfer reasons, or previous term "
                                 "grades summary..."),
                  70, QStringLiteral("transferNotesEdit"), this);
    form->addRow(QStringLiteral("Enrollment Category:"), m_enrollment);
    form->addRow(QStringLiteral("Previous School Name:"), m_previousSchool);
    form->addRow(QStringLiteral("Clearance / Transfer Letter Ref:"), m_transferLetter);
    form->addRow(QStringLiteral("Admission Remarks:"), m_transferNotes);
    // Called once by hand because the combo took its value before the signal was connected;
    // without it both transfer fields would start enabled for a new admission.
    updateTransferFields();
    connect(m_enrollment, &QComboBox::currentTextChanged, this, &StudentProfileDialog::updateTransferFields);
}

void StudentProfileDialog::buildGuardianTab() {
    QFormLayout *form = formTab(m_tabs, QStringLiteral("3. Guardian && Contacts"));
    m_guardianName = lineEdit(m_record.guardian_name, QStringLiteral("e.g. Mary Wanjiku Kamau"),
                              QStringLiteral("guardianNameEdit"));
    m_guardianPhone =
        lineEdit(m_record.guardian_phone, QStringLiteral("+254 7XX XXX XXX (for SMS fee & school alerts)"),
                 QStringLiteral("guardianPhoneEdit"));
    m_guardianEmail = lineEdit(m_record.guardian_email,
                               QStringLiteral("guardian@example.com (for report cards & statements)"),
                               QStringLiteral("guardianEmailEdit"));
    m_emergencyPhone =
        lineEdit(m_record.emergency_phone, QStringLiteral("+254 7XX XXX XXX (alternative line or relative)"),
                 QStringLiteral("emergencyPhoneEdit"));
    form->addRow(QStringLiteral("Guardian Full Name:"), m_guardianName);
    form->addRow(QStringLiteral("Primary Mobile (SMS Notices):"), m_guardianPhone);
    form->addRow(QStringLiteral("Primary Email (PDF Cards):"), m_guardianEmail);
    form->addRow(QStringLiteral("Emergency Contact Phone:"), m_emergencyPhone);
}

void StudentProfileDialog::buildHealthTab() {
    QFormLayout *form = formTab(m_tabs, QStringLiteral("4. Health && Medical"));
    const QString untested = QStringLiteral("Unknown / Not Tested");
    // An existing learner with no blood group sees "Unknown / Not Tested" but still saves as empty
    // when the box is left alone. A new learner left on that entry is saved with its text.
    m_bloodGroup = fixedCombo(
        {untested, QStringLiteral("A+"), QStringLiteral("A-"), QStringLiteral("B+"), QStringLiteral("B-"),
         QStringLiteral("AB+"), QStringLiteral("AB-"), QStringLiteral("O+"), QStringLiteral("O-")},
        m_record.blood_group, QStringLiteral("bloodGroupCombo"), {{QString(), untested}});
    m_medical =
        plainEdit(m_record.medical_conditions,
                  QStringLiteral("Known medical conditions (e.g. Asthma, Diabetes, Epilepsy, None)..."), 80,
                  QStringLiteral("medicalEdit"), this);
    m_allergies = lineEdit(m_record.allergies_notes,
                           QStringLiteral("Known allergies (e.g. Peanuts, Penicillin, Dust, None)"),
                           QStringLiteral("allergiesEdit"));
    form->addRow(QStringLiteral("Blood Group:"), m_bloodGroup);
    form->addRow(QStringLiteral("Medical Conditions && Special Care:"), m_medical);
    form->addRow(QStringLiteral("Allergies / Dietary Restrictions:"), m_allergies);
}

void StudentProfileDialog::refillGrades() {
    // The grades the school's classes and learners hold, never a curriculum's own names: a
    // learner is enrolled into a class the school has. Grades that could not be read leave the
    // list empty; one can still be typed.
    const Fetched<QStringList> read = DatabaseManager::instance()->fetchHeldGradeLevels();
    if (unreadWarned(this, read, QStringLiteral("grade list"))) return;
    // Filling the empty box selects its first entry. Blocked, that passing selection is announced
    // to nobody before buildIdentityTab puts in the learner's own grade. The entries are appended
    // without clearing, so this is meant for a list that is still empty.
    const QSignalBlocker quiet(m_grade);
    m_grade->addItems(read.value());
}

void StudentProfileDialog::refillStreams() {
    // Taken before the list is touched, because clear() also empties the edit text. When the grade
    // changes, a typed "East" therefore stays in the box even if the new grade has no such stream;
    // onSave checks the pair against the school's classes.
    const QString typed = m_stream->currentText();
    // Streams that could not be read leave the choices as they were; one can still be typed.
    const Fetched<QStringList> read =
        DatabaseManager::instance()->fetchStreamsForGrade(m_grade->currentText().trimmed());
    if (unreadWarned(this, read, QStringLiteral("stream list"))) return;
    // The grade's own streams only; none is chosen for the user.
    m_stream->clear();
    m_stream->addItems(read.value());
    // addItems has just selected the first stream, so an empty box must be reset to -1 or the
    // learner would be given a stream nobody picked.
    if (typed.isEmpty())
        m_stream->setCurrentIndex(-1);
    else
        m_stream->setEditText(typed);
}

void StudentProfileDialog::updateTransferFields() {
    // Tests for the word instead of the whole entry, so an extra entry holding a stored value with
    // "Transfer" in it enables the fields too. Disabling a field does not clear it: its text stays
    // and formRecord still reads it.
    const bool transfer = m_enrollment->currentText().contains(QLatin1String("Transfer"));
    m_previousSchool->setEnabled(transfer);
    m_transferLetter->setEnabled(transfer);
}

// The choice of a fixed list, or the value the learner had when the list still shows the entry
// that value stands for: opening and saving a record changes nothing the user did not change.
static QString storedOrChosen(const QComboBox *combo) {
    // A box without the property gives an invalid QVariant and its current text is used. For a
    // record stored as NEW_ADMISSION, staying on "New Admission (Standard Entry)" returns
    // NEW_ADMISSION, and so does switching to the transfer entry and back; staying on the transfer
    // entry returns that entry's text.
    const QVariant shownAs = combo->property("storedShownAs");
    if (shownAs.isValid() && combo->currentText() == shownAs.toString())
        return combo->property("storedValue").toString();
    return combo->currentText();
}

StudentRecord StudentProfileDialog::formRecord() const {
    // Starting from the stored record carries over what the form has no widget for, such as the
    // id, the balance and the fee lock. A record built from scratch would lose them on saving.
    StudentRecord r = m_record;
    r.admission_no = m_admissionNo->text().trimmed();
    r.full_name = m_fullName->text().trimmed();
    r.gender = m_gender->currentText();
    r.dob = m_dob->text().trimmed();
    r.nemis_upi = m_nemisUpi->text().trimmed();
    r.birth_cert_no = m_birthCert->text().trimmed();
    r.knec_assessment_no = m_knecNo->text().trimmed();
    r.curriculum_id = m_curriculum->currentData().toString();
    // A learner whose curriculum was left alone keeps the curriculum text on record.
    const bool curriculumKept =
        !m_isNew && r.curriculum_id == m_initialCurriculumId && !m_record.curriculum.trimmed().isEmpty();
    if (!curriculumKept) r.curriculum = CurriculumRegistry::instance()->findCurriculum(r.curriculum_id).name;
    r.grade_level = m_grade->currentText().trimmed();
    r.stream = m_stream->currentText().trimmed();
    r.pathway = m_pathway->currentText();
    r.boarding_status = m_residency->currentText();
    r.enrollment_type = storedOrChosen(m_enrollment);
    r.previous_school = m_previousSchool->text().trimmed();
    r.transfer_letter_no = m_transferLetter->text().trimmed();
    r.transfer_notes = m_transferNotes->toPlainText().trimmed();
    r.guardian_name = m_guardianName->text().trimmed();
    r.guardian_phone = m_guardianPhone->text().trimmed();
    r.guardian_email = m_guardianEmail->text().trimmed();
    r.emergency_phone = m_emergencyPhone->text().trimmed();
    r.blood_group = storedOrChosen(m_bloodGroup);
    r.medical_conditions = m_medical->toPlainText().trimmed();
    r.allergies_notes = m_allergies->text().trimmed();
    // Only an empty status is filled; a learner marked Graduated stays so after an edit.
    if (r.status.isEmpty()) r.status = QStringLiteral("Active");
    return r;
}

// Checks run in a fixed order, and the first failure ends the save with the form still open: name,
// a new learner's gender and residency, class, date of birth, phones, and last the store itself.
// Nothing is written before saveStudent, so each earlier return leaves the register untouched.
void StudentProfileDialog::onSave() {
    if (m_fullName->text().trimmed().isEmpty()) {
        Prompts::instance()->warning(this, QStringLiteral("Validation"),
                                     QStringLiteral("Student name is required."));
        m_tabs->setCurrentIndex(0);
        m_fullName->setFocus();
        bringIntoView(m_fullName);
        return;
    }
    // The choices of the first tab nobody made, and a class the school does not hold, are named
    // with their box in view.
    const int shownTab = m_tabs->currentIndex();
    m_tabs->setCurrentIndex(0);
    for (const auto &[box, name] : {std::pair{m_gender, QStringLiteral("Gender")},
                                    std::pair{m_residency, QStringLiteral("Residency Mode")}})
        if (m_isNew &&
            !checkListChosen(box, QStringLiteral("Validation"),
                             QStringLiteral("Choose the learner's %1. Nothing was saved.").arg(name), this))
            return;
    StudentRecord typed = formRecord();
    // A learner kept in the class the record holds is not asked again; a class typed or chosen
    // is one of the school's, as the school writes it.
    if (m_isNew || typed.grade_level != m_record.grade_level || typed.stream != m_record.stream) {
        const std::optional<LearnerClass> chosen = checkSchoolClass(
            m_grade, m_stream, QStringLiteral("Validation"), QStringLiteral("Grade / Year Level"), this);
        if (!chosen) return;
        // The class as the check returned it replaces what was typed, so the record carries the
        // school's spelling.
        typed.grade_level = chosen->grade;
        typed.stream = chosen->stream;
    }
    m_tabs->setCurrentIndex(shownTab);
    // A date or phone the register cannot take is said with its field in view; the register's
    // writer holds the same rules for every other road.
    QString refusal;
    // These receive the converted values only because the checks hand them back; the record goes
    // to saveStudent with the text as typed.
    QString stored;
    QString storedSecond;
    QLineEdit *faulty = nullptr;
    LearnerPhone phone = LearnerPhone::Guardian;
    // The phones are looked at only when the date passes, so one save reports one fault. The phone
    // check also tells which of the two numbers it refused, and that decides the field to show.
    if (!dateOfBirthToStore(QStringLiteral("Date of Birth"), typed.dob, &stored, &refusal)) {
        faulty = m_dob;
    } else if (!learnerPhonesToStore(typed.guardian_phone, typed.emergency_phone, &stored, &storedSecond,
                                     &refusal, &phone)) {
        faulty = phone == LearnerPhone::Guardian ? m_guardianPhone : m_emergencyPhone;
    }
    if (faulty) {
        Prompts::instance()->warning(this, QStringLiteral("Validation"), refusal);
        // A field lies several widgets deep inside its tab's scroll area, so the tab is found by
        // ancestry: the date of birth leads to index 0, a phone to index 2. The tab is switched
        // before focus is set, as a field on a hidden page cannot take it yet.
        for (int tab = 0; tab < m_tabs->count(); ++tab)
            if (m_tabs->widget(tab)->isAncestorOf(faulty)) m_tabs->setCurrentIndex(tab);
        faulty->setFocus();
        bringIntoView(faulty);
        return;
    }
    QString error;
    if (!DatabaseManager::instance()->saveStudent(typed, &error)) {
        Prompts::instance()->critical(this, QStringLiteral("Database Error"), error);
        return;
    }
    // Reached only after a successful store, so a caller that sees Accepted can reload the
    // register and find the change there.
    accept();
}

} // namespace quellora
