#include "ui/pages/staff/StaffDialog.h"

#include "core/academics/AcademicRecords.h"
#include "core/accounts/UserStore.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "ui/pages/staff/StaffForms.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/MultiSelectComboBox.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace quellora::staff {

namespace {

const QStringList kQualifications = {QStringLiteral("B.Ed (Science)"),
                                     QStringLiteral("B.Ed (Arts)"),
                                     QStringLiteral("B.Ed (Primary Option)"),
                                     QStringLiteral("Diploma in Education"),
                                     QStringLiteral("M.Ed (Educational Administration)"),
                                     QStringLiteral("Postgraduate Diploma in Education (PGDE)"),
                                     QStringLiteral("P1 Certificate"),
                                     QStringLiteral("CPA(K) / B.Com (Finance)")};

QString classCode(const QString &grade, const QString &stream) {
    return QStringLiteral("%1 (%2)").arg(grade, stream);
}

QString classCode(const ClassStreamRecord &stream) {
    return classCode(stream.grade_level, stream.stream_name);
}

// The streams as homeroom choices, opened on the class the school holds as the member's: the
// one whose class teacher they are, else the one their stored class code names. A stored class no
// stream answers to (a grade alone, a class since renamed) is offered as it stands, so opening and
// saving the member changes nothing; never a stream of that grade nobody chose.
QComboBox *homeroomCombo(const QList<ClassStreamRecord> &streams, const StaffRecord &member,
                         QWidget *parent) {
    // A class is typed as well as chosen ("7 West"); Save reads it as an import reads a class cell.
    QComboBox *combo = makeFormCombo(QStringLiteral("homeroomCombo"), parent, true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    typeClassWhole(combo);
    combo->addItem(QStringLiteral("— None (Subject Specialist / Non-Homeroom) —"), QString());
    const QString assigned = member.assigned_class.trimmed();
    int byTeacher = -1;
    int byCode = -1;
    for (const ClassStreamRecord &stream : streams) {
        const QString code = classCode(stream);
        combo->addItem(code, code);
        if (byTeacher < 0 && member.id > 0 && stream.class_teacher_id == member.id)
            byTeacher = combo->count() - 1;
        if (byCode < 0 && code == assigned) byCode = combo->count() - 1;
    }
    int chosen = byTeacher >= 0 ? byTeacher : std::max(byCode, 0);
    if (chosen == 0 && !assigned.isEmpty()) {
        combo->addItem(assigned, assigned);
        chosen = combo->count() - 1;
    }
    combo->setCurrentIndex(chosen);
    return combo;
}

// The class code the homeroom box names: an entry of its list by its text, none when emptied, else
// the one school class a typed text names. A text typed there went to the first entry it began
// ("grade" to a Grade 7 stream), or to none.
std::optional<QString> homeroomNamed(QComboBox *homeroom, QWidget *form) {
    const QString typed = homeroom->currentText().trimmed();
    if (typed.isEmpty()) return QString();
    if (const int listed = homeroom->findText(typed, Qt::MatchFixedString); listed >= 0)
        return homeroom->itemData(listed).toString();
    const std::optional<LearnerClass> named = checkClassNamed(
        homeroom, QStringLiteral("Homeroom Class"), QStringLiteral("Homeroom Class Assigned"), form);
    if (!named) return std::nullopt;
    return classCode(named->grade, named->stream);
}

// The active subjects to tick, those the member teaches ticked: the stored list, nothing more (a
// subject the department's name holds is no subject the school gave the member). A stored subject
// the catalogue no longer lists as active stays on the list, ticked, so it is not lost by opening
// and saving the member.
MultiSelectComboBox *subjectsCombo(const QStringList &names, const StaffRecord &record, QWidget *parent) {
    auto *combo = new MultiSelectComboBox(parent);
    combo->setObjectName(QStringLiteral("subjectsCombo"));
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(16);
    combo->setPlaceholderText(QStringLiteral("— Select Subjects / Learning Areas Assigned —"));
    combo->addItems(names);
    QStringList taught;
    for (const QString &part : record.teaching_subjects.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty()) taught << part.trimmed();
    for (const QString &subject : std::as_const(taught))
        if (!names.contains(subject, Qt::CaseInsensitive)) combo->addItem(subject);
    combo->setSelectedItems(taught);
    return combo;
}

// The member as stored after the save, for the login the store settled on.
StaffRecord storedMember(const StaffRecord &saved) {
    const Fetched<QList<StaffRecord>> found = DatabaseManager::instance()->fetchStaff(saved.staff_no);
    if (found.ok())
        for (const StaffRecord &member : found.value())
            if (member.id == saved.id) return member;
    return saved;
}

} // namespace

std::optional<StaffRecord> editStaffMember(QWidget *parent, const StaffRecord &record, int listedRows,
                                           StaffLoginSaved *login) {
    DatabaseManager *dbm = DatabaseManager::instance();
    // The form is not opened on classes, departments or subjects it could not read: saved, an
    // empty choice would take the member's homeroom or subjects away.
    const Fetched<QList<ClassStreamRecord>> streams = dbm->fetchClassStreams(QString(), QString());
    if (unreadWarned(parent, streams, QStringLiteral("class list"))) return std::nullopt;
    const Fetched<QStringList> departments = dbm->fetchSubjectDepartments();
    if (unreadWarned(parent, departments, QStringLiteral("subject departments"))) return std::nullopt;
    const Fetched<QStringList> subjectNames = dbm->fetchActiveSubjectNames(QString());
    if (unreadWarned(parent, subjectNames, QStringLiteral("subject catalogue"))) return std::nullopt;
    // A stored row that names no login (a file from before rows named their logins) shows the
    // login the school's binding of accounts to staff rows gives it: saved as shown, the member
    // keeps that login and gets no second one.
    QString shownLogin = record.network_username;
    if (shownLogin.isEmpty() && record.id > 0) {
        const Fetched<QString> bound = dbm->accounts().loginNamedBy(record);
        if (unreadWarned(parent, bound, QStringLiteral("user accounts"))) return std::nullopt;
        shownLogin = bound.value();
    }
    const LocalizationManager *money = LocalizationManager::instance();
    const bool isNew = record.id <= 0;
    const QString title = isNew ? QStringLiteral("Add Staff / Class Teacher")
                                : QStringLiteral("Edit Staff & Teaching Allocation");
    const ModalForm form = makeModalForm(
        parent, {.windowTitle = title,
                 .size = {760, 660},
                 .minimum = {440, 360},
                 .title = title,
                 .subtitle = QStringLiteral(
                     "Assign homeroom class, departments, learning areas, TPAD appraisal, and compensation."),
                 .icon = 0xF51C,
                 .cardTitle = QStringLiteral("Staff Identification & Profile"),
                 .actionText = glyphText(0xF058, QStringLiteral("Save Staff Record")),
                 .actionName = QStringLiteral("saveStaffButton")});
    QWidget *on = form.dialog;

    // Numbered by the rows the register lists, not the members stored.
    const QString next = QString::number(listedRows + 1);
    QLineEdit *staffNo =
        formLine(QStringLiteral("staffNoEdit"),
                 record.staff_no.isEmpty() ? QStringLiteral("STF-00%1").arg(next) : record.staff_no, on);
    QLineEdit *fullName = formLine(QStringLiteral("fullNameEdit"), record.full_name, on,
                                   QStringLiteral("e.g. Grace Wanjiru Mwangi"));
    QLineEdit *tsc = formLine(QStringLiteral("tscEdit"), record.tsc_number, on,
                              QStringLiteral("e.g. TSC / Registration / ID No"));
    QLineEdit *phone =
        formLine(QStringLiteral("phoneEdit"), record.phone, on, QStringLiteral("e.g. 07XX XXX XXX"));
    QLineEdit *username =
        formLine(QStringLiteral("usernameEdit"),
                 shownLogin.isEmpty() && isNew ? QStringLiteral("staff%1").arg(next) : shownLogin, on);
    QLineEdit *email = formLine(QStringLiteral("emailEdit"), record.email, on,
                                QStringLiteral("e.g. teacher@school.example"));
    QComboBox *qualification = makeFormCombo(QStringLiteral("qualificationCombo"), on, true);
    qualification->addItems(kQualifications);
    // What the school holds, empty included: the first entry is nobody's choice.
    qualification->setCurrentIndex(-1);
    qualification->setEditText(record.qualification);

    form.grid->addLayout(makeFormField(QStringLiteral("Staff Identification No"), staffNo, true), 0, 0);
    form.grid->addLayout(makeFormField(QStringLiteral("Full Name"), fullName, true), 0, 1);
    form.grid->addLayout(makeFormField(QStringLiteral("Teacher Reg / National ID"), tsc, false), 1, 0);
    form.grid->addLayout(makeFormField(QStringLiteral("Official Contact Phone"), phone, true), 1, 1);
    form.grid->addLayout(makeFormField(QStringLiteral("Portal Username"), username, false,
                                       QStringLiteral("Username for phone / laptop portal sign-in")),
                         2, 0);
    form.grid->addLayout(makeFormField(QStringLiteral("Email Address"), email, false), 2, 1);
    form.grid->addLayout(makeFormField(QStringLiteral("Highest Qualification"), qualification, false), 3, 0,
                         1, 2);

    QGridLayout *teaching = addFormCard(form, QStringLiteral("Teaching Allocation & Curriculum"));
    QComboBox *homeroom = homeroomCombo(streams.value(), record, on);
    const int homeroomShown = homeroom->currentIndex();
    const QString homeroomText = homeroom->currentText();
    QComboBox *department = makeFormCombo(QStringLiteral("departmentCombo"), on, true);
    department->addItems(departments.value());
    department->setCurrentIndex(-1);
    department->setEditText(record.role_department);
    MultiSelectComboBox *subjects = subjectsCombo(subjectNames.value(), record, on);
    teaching->addLayout(makeFormField(QStringLiteral("Homeroom Class Assigned"), homeroom, false), 0, 0);
    teaching->addLayout(makeFormField(QStringLiteral("Academic Department"), department, false), 0, 1);
    teaching->addLayout(
        makeFormField(QStringLiteral("Teaching Subjects Assigned (Multi-Select)"), subjects, false,
                      QStringLiteral("Select multiple learning areas taught by this instructor")),
        1, 0, 1, 2);

    QGridLayout *appraisal = addFormCard(form, QStringLiteral("Performance Appraisal & Compensation"));
    auto *tpad = new CheckedDoubleSpinBox(on);
    tpad->setObjectName(QStringLiteral("tpadSpin"));
    tpad->setRange(0, 100);
    tpad->setSuffix(QStringLiteral(" %"));
    tpad->setValue(isNew ? 90.0 : record.tpad_score);
    auto *salary = new CheckedDoubleSpinBox(on);
    salary->setObjectName(QStringLiteral("salarySpin"));
    salary->setRange(0, 10'000'000);
    salary->setSingleStep(1000);
    salary->setPrefix(money->currencySymbol() + u' ');
    salary->setValue(isNew ? 0.0 : record.basic_salary.toDouble());
    // A new member's pay is typed; a payslip was made from the 0.00 nobody typed.
    if (isNew) startEmpty(salary);
    appraisal->addLayout(makeFormField(QStringLiteral("TPAD Appraisal Score"), tpad, false), 0, 0);
    appraisal->addLayout(makeFormField(QStringLiteral("Basic Monthly Salary"), salary, false), 0, 1);

    StaffRecord stored = record;
    const bool saved = runModalForm(form, [&] {
        stored.staff_no = staffNo->text().trimmed();
        stored.full_name = fullName->text().trimmed();
        stored.tsc_number = tsc->text().trimmed();
        // Untouched, the homeroom stays as stored: the class it opened on is the same fact.
        if (homeroom->currentIndex() != homeroomShown || homeroom->currentText() != homeroomText) {
            const std::optional<QString> chosen = homeroomNamed(homeroom, on);
            if (!chosen) return false;
            stored.assigned_class = *chosen;
        }
        stored.network_username = username->text().trimmed().toLower();
        stored.role_department = department->currentText().trimmed();
        stored.teaching_subjects = subjects->selectedItems().join(QStringLiteral(", "));
        stored.qualification = qualification->currentText().trimmed();
        stored.phone = phone->text().trimmed();
        stored.email = email->text().trimmed();
        stored.tpad_score = tpad->value();
        stored.basic_salary = Money::fromDouble(salary->value());
        // Saving always puts the member back on the active staff.
        stored.status = QStringLiteral("Active");
        if (stored.full_name.isEmpty() || stored.staff_no.isEmpty()) {
            Prompts::instance()->warning(on, QStringLiteral("Missing Required Fields"),
                                         QStringLiteral("Staff Full Name and Staff No are required."));
            return false;
        }
        QString error;
        int newId = 0;
        if (!dbm->saveStaff(stored, &error, &newId, login)) {
            Prompts::instance()->critical(on, QStringLiteral("Save Failed"), error);
            return false;
        }
        if (isNew && newId > 0) stored.id = newId;
        return true;
    });
    if (!saved) return std::nullopt;
    return storedMember(stored);
}

} // namespace quellora::staff
