// The learner profile form: admitting a learner by keyboard and mouse, the suggested
// admission number, the lists that follow each other, edits that change nothing they were
// not asked to, and refused saves that keep what was typed.

#include "StudentsFixture.h"
#include "core/academics/AcademicRecords.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "ui/pages/students/StudentProfileDialog.h"
#include "ui/pages/students/StudentsPage.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlRecord>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include <functional>

using namespace Qt::StringLiterals;
using namespace quellora;
using namespace quellora::test;

namespace {

// Drives the learner profile form and checks the stored row, the messages and the audit count
// against what was typed. Widgets are found by object name through this helper, which gives null
// for an unknown name or a wrong type, so renaming a widget in the dialog breaks the tests here.
// Tests that save seed the register or the classes first, set prompts.onDialog, open the form from
// StudentsPage, and read the row back with storedRow once the callback has returned. Tests of the
// form alone build StudentProfileDialog directly. The selected curricula are shared by the whole
// process and are put back after each test.
template <typename T> T *field(QDialog *dialog, const char *name) {
    return dialog->findChild<T *>(QString::fromLatin1(name));
}

// Every column of one learner's row, as stored.
QVariantMap storedRow(const QString &admission) {
    QSqlQuery query(DatabaseManager::instance()->database());
    // All columns are selected, so a column added to the table later is compared by the tests for
    // unchanged rows without any edit here.
    query.prepare(QStringLiteral("SELECT * FROM students WHERE admission_no = ?"));
    query.addBindValue(admission);
    QVariantMap row;
    // A failed query and an unknown admission number both give an empty map. The tests read an
    // empty map as "nothing was stored".
    if (!query.exec() || !query.next()) return row;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        row.insert(record.fieldName(i), query.value(i));
    return row;
}

// The school's classes of the grades given, each with the streams given.
bool addClasses(const QString &grade, const QStringList &streams) {
    // One record is reused for every stream: the grade stays and only the stream's name changes.
    // The first class that cannot be saved ends the loop with false, leaving the ones before it in
    // place.
    ClassStreamRecord stream;
    stream.grade_level = grade;
    for (const QString &name : streams) {
        stream.stream_name = name;
        if (!DatabaseManager::instance()->saveClassStream(stream)) return false;
    }
    return true;
}

// The choices a new learner's form asks for besides the class, as a clerk makes them.
void chooseGenderAndResidency(QDialog *dialog) {
    // Both boxes open with nothing chosen, so index 0 is a real choice and not the state they were
    // in. For the gender it is "Female", which a test below expects in the row.
    for (const char *name : {"genderCombo", "residencyCombo"})
        dialog->findChild<QComboBox *>(QString::fromLatin1(name))->setCurrentIndex(0);
}

// Returns the entries in list order, and an empty list for a box without entries, so a test can
// compare a whole list at once, its order included.
QStringList itemsOf(QComboBox *combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

// Tests that only look at the form construct it themselves. Those that save open it through
// StudentsPage, so that the suggested number, the page's list and the audit entries are checked
// along with the row.
class StudentProfileDialogTest : public PageTest<StudentsFixture> {
    Q_OBJECT

protected:
    void tearDownFixture() override {
        // One test below selects british_cambridge as the school's first curriculum. The registry
        // is a single shared object, so without this reset the new learners of later tests would
        // start in that curriculum instead of kenyan_cbc.
        CurriculumRegistry::instance()->setSelectedCurricula({QStringLiteral("kenyan_cbc")});
        PageTest::tearDownFixture();
    }

private slots:
    // A new learner typed in through every tab and saved with the mouse.
    void admitsANewLearnerByKeyboardAndMouse() {
        // The seeded register holds seven learners. That is where the number ADM-2026-008 and the
        // counts of eight at the end come from.
        QVERIFY(m_fixture->seedRegister());
        // A new learner can only be put in a class the school holds, and the seeded register has
        // no Grade 10, so the class must exist before the form is opened.
        QVERIFY(addClasses(u"Grade 10 (Senior)"_s, {u"Blue"_s}));
        StudentsPage page;
        int saveResult = -1;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            // The form is really shown, since keys and focus are only handled as they would be for
            // a user once the window is up.
            dialog->show();
            if (!QTest::qWaitForWindowExposed(dialog)) return int(QDialog::Rejected);
            auto *tabs = field<QTabWidget>(dialog, "profileTabs");
            QStringList tabTitles;
            // In a tab's text a single "&" marks a shortcut letter, so one that is meant to be
            // seen is stored as "&&". It is turned back before the titles are compared.
            for (int i = 0; i < tabs->count(); ++i)
                tabTitles << tabs->tabText(i).replace(u"&&"_s, u"&"_s);
            if (tabTitles != QStringList{u"1. Identity & Curriculum"_s, u"2. Prior School / Transfer"_s,
                                         u"3. Guardian & Contacts"_s, u"4. Health & Medical"_s})
                return int(QDialog::Rejected);
            // The blanks around the name are deliberate input: the row is expected to hold "Zawadi
            // Chebet Rono" without them.
            QTest::keyClicks(field<QLineEdit>(dialog, "fullNameEdit"),
                             QStringLiteral("  Zawadi Chebet Rono "));
            // Each list starts on nothing chosen: the first key takes its first entry.
            QTest::keyClick(field<QComboBox>(dialog, "genderCombo"), Qt::Key_Down);
            // The second press moves from the first entry, "Female", to "Male", the value expected
            // in the row.
            QTest::keyClick(field<QComboBox>(dialog, "genderCombo"), Qt::Key_Down);
            QTest::keyClicks(field<QLineEdit>(dialog, "dobEdit"), QStringLiteral("2013-06-30"));
            QTest::keyClicks(field<QLineEdit>(dialog, "nemisUpiEdit"), QStringLiteral("NEM-77"));
            QTest::keyClicks(field<QLineEdit>(dialog, "birthCertEdit"), QStringLiteral("BC-9"));
            QTest::keyClicks(field<QLineEdit>(dialog, "knecNoEdit"), QStringLiteral("KN-4"));
            QLineEdit *grade = field<QComboBox>(dialog, "gradeCombo")->lineEdit();
            // Selecting everything first makes the typed grade replace whatever the box holds. The
            // grade goes before the stream because the list of streams follows it.
            grade->selectAll();
            QTest::keyClicks(grade, QStringLiteral("Grade 10 (Senior)"));
            QLineEdit *stream = field<QComboBox>(dialog, "streamCombo")->lineEdit();
            stream->selectAll();
            QTest::keyClicks(stream, QStringLiteral("Blue"));
            // Two presses take the second entry of each list, as with the gender: the STEM pathway
            // and "Boarding".
            for (const char *name : {"pathwayCombo", "residencyCombo"})
                for (int i = 0; i < 2; ++i)
                    QTest::keyClick(field<QComboBox>(dialog, name), Qt::Key_Down);
            tabs->setCurrentIndex(1);
            // This box opens on its first entry, so one press reaches "Transfer-In (From Another
            // School)". It has to come before the next two fields, which are disabled for a new
            // admission and would take no keys.
            QTest::keyClick(field<QComboBox>(dialog, "enrollmentCombo"), Qt::Key_Down);
            QTest::keyClicks(field<QLineEdit>(dialog, "previousSchoolEdit"), QStringLiteral("Moi Primary"));
            QTest::keyClicks(field<QLineEdit>(dialog, "transferLetterEdit"), QStringLiteral("MOE/TRF/1"));
            QTest::keyClicks(field<QPlainTextEdit>(dialog, "transferNotesEdit"),
                             QStringLiteral(" Moved town "));
            tabs->setCurrentIndex(2);
            QTest::keyClicks(field<QLineEdit>(dialog, "guardianNameEdit"), QStringLiteral("Ruth Rono"));
            // Typed in the international form and stored in the local one: +254700111222 becomes
            // 0700111222. The emergency number below goes the same way.
            QTest::keyClicks(field<QLineEdit>(dialog, "guardianPhoneEdit"), QStringLiteral("+254700111222"));
            QTest::keyClicks(field<QLineEdit>(dialog, "guardianEmailEdit"),
                             QStringLiteral("ruth@example.org"));
            QTest::keyClicks(field<QLineEdit>(dialog, "emergencyPhoneEdit"), QStringLiteral("+254700333444"));
            tabs->setCurrentIndex(3);
            auto *blood = field<QComboBox>(dialog, "bloodGroupCombo");
            // The box opens on "Unknown / Not Tested", and seven presses from there reach "O+".
            for (int i = 0; i < 7; ++i)
                QTest::keyClick(blood, Qt::Key_Down);
            QTest::keyClicks(field<QPlainTextEdit>(dialog, "medicalEdit"), QStringLiteral("Asthma"));
            QTest::keyClicks(field<QLineEdit>(dialog, "allergiesEdit"), QStringLiteral("Peanuts"));
            QTest::mouseClick(field<QPushButton>(dialog, "saveLearnerButton"), Qt::LeftButton);
            saveResult = dialog->result();
            return saveResult;
        };
        QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("enrolButton")), Qt::LeftButton);

        QCOMPARE(m_fixture->prompts.dialogTitles,
                 QStringList{u"New Learner Onboarding & Admission Wizard"_s});
        QCOMPARE(saveResult, int(QDialog::Accepted));
        QVERIFY(m_fixture->prompts.messages.isEmpty());
        // Nobody typed this number. It is the one the page suggested for the eighth learner, and
        // finding the row under it shows that the suggestion was saved as it stood.
        const QVariantMap row = storedRow(QStringLiteral("ADM-2026-008"));
        QVERIFY(!row.isEmpty());
        // Everything is compared as text, so the numeric lock column reads "0". The curriculum,
        // status, admission date and lock were not entered by the clerk, yet the row must have
        // them.
        const QList<QPair<QString, QString>> expected = {
            {u"full_name"_s, u"Zawadi Chebet Rono"_s},
            {u"gender"_s, u"Male"_s},
            {u"dob"_s, u"2013-06-30"_s},
            {u"nemis_upi"_s, u"NEM-77"_s},
            {u"birth_cert_no"_s, u"BC-9"_s},
            {u"knec_assessment_no"_s, u"KN-4"_s},
            {u"curriculum_id"_s, u"kenyan_cbc"_s},
            {u"curriculum"_s, u"Kenyan CBC (Competency-Based Curriculum: 2-6-3-3-3)"_s},
            {u"grade_level"_s, u"Grade 10 (Senior)"_s},
            {u"stream"_s, u"Blue"_s},
            {u"pathway"_s, u"STEM (Science, Technology, Engineering & Mathematics)"_s},
            {u"boarding_status"_s, u"Boarding"_s},
            {u"enrollment_type"_s, u"Transfer-In (From Another School)"_s},
            {u"previous_school"_s, u"Moi Primary"_s},
            {u"transfer_letter_no"_s, u"MOE/TRF/1"_s},
            {u"transfer_notes"_s, u"Moved town"_s},
            {u"guardian_name"_s, u"Ruth Rono"_s},
            {u"guardian_phone"_s, u"0700111222"_s},
            {u"guardian_email"_s, u"ruth@example.org"_s},
            {u"emergency_phone"_s, u"0700333444"_s},
            {u"blood_group"_s, u"O+"_s},
            {u"medical_conditions"_s, u"Asthma"_s},
            {u"allergies_notes"_s, u"Peanuts"_s},
            {u"status"_s, u"Active"_s},
            {u"admission_date"_s, u"2026-03-09"_s},
            {u"fee_locked"_s, u"0"_s}};
        for (const auto &[column, value] : expected)
            QCOMPARE(row.value(column).toString(), value);
        // The seven seeded learners account for seven entries and this admission adds one.
        QCOMPARE(auditCount(QStringLiteral("STUDENT_ENROLL")), 8);
        // The page lists the new learner at once.
        QCOMPARE(page.displayedStudents().size(), 8);
    }

    // The form as opened for a new learner and for an existing one.
    void opensWithTheRecordsValues() {
        // A record without an id opens the form for a new learner, and the second argument is the
        // admission number it starts with.
        StudentProfileDialog fresh(StudentRecord(), QStringLiteral("ADM-2026-001"));
        QCOMPARE(fresh.windowTitle(), QStringLiteral("New Learner Onboarding & Admission Wizard"));
        QCOMPARE(fresh.findChild<QLabel *>(QStringLiteral("profileTitle"))->text(),
                 QStringLiteral("Kenyan School Multi-Step Learner Onboarding"));
        QCOMPARE(field<QLineEdit>(&fresh, "admissionNoEdit")->text(), QStringLiteral("ADM-2026-001"));
        // No gender, residency or pathway is chosen for a new learner.
        for (const char *name : {"genderCombo", "residencyCombo", "pathwayCombo"})
            QVERIFY2(field<QComboBox>(&fresh, name)->currentText().isEmpty(), name);
        QCOMPARE(field<QComboBox>(&fresh, "enrollmentCombo")->currentText(),
                 QStringLiteral("New Admission (Standard Entry)"));
        QCOMPARE(field<QComboBox>(&fresh, "bloodGroupCombo")->currentText(),
                 QStringLiteral("Unknown / Not Tested"));
        // Only the two real choices are listed. The blank the box starts on means that no entry is
        // chosen; it is not an entry of its own that could be saved.
        QCOMPARE(field<QComboBox>(&fresh, "residencyCombo")->count(), 2);
        QCOMPARE(itemsOf(field<QComboBox>(&fresh, "curriculumCombo")).size(), 9);
        QCOMPARE(field<QComboBox>(&fresh, "curriculumCombo")->currentData().toString(),
                 QStringLiteral("kenyan_cbc"));
        // No class is chosen for a new learner.
        QCOMPARE(field<QComboBox>(&fresh, "gradeCombo")->currentText(), QString());
        QCOMPARE(field<QComboBox>(&fresh, "streamCombo")->currentText(), QString());
        // The transfer fields are off because the enrolment type starts as a new admission.
        // Choosing the transfer entry turns them on.
        QVERIFY(!field<QLineEdit>(&fresh, "previousSchoolEdit")->isEnabled());
        QVERIFY(!field<QLineEdit>(&fresh, "transferLetterEdit")->isEnabled());

        StudentRecord stored;
        // The id is what makes this an existing learner. The window takes its other title, and the
        // suggested number passed below, "unused", is ignored in favour of the record's "ADM-9".
        stored.id = 5;
        stored.admission_no = QStringLiteral("ADM-9");
        stored.full_name = QStringLiteral("Imani Auma");
        stored.gender = QStringLiteral("Male");
        // The curriculum is matched by its id, which the box keeps as the entry's data. The
        // record's curriculum text is left unset here, and the right entry is still found.
        stored.curriculum_id = QStringLiteral("kenyan_844");
        stored.grade_level = QStringLiteral("Form 2");
        stored.enrollment_type = QStringLiteral("Transfer-In (From Another School)");
        StudentProfileDialog existing(stored, QStringLiteral("unused"));
        QCOMPARE(existing.windowTitle(), QStringLiteral("Student Profile & Academic Record"));
        QCOMPARE(existing.findChild<QLabel *>(QStringLiteral("profileTitle"))->text(),
                 QStringLiteral("Edit Learner Profile"));
        QCOMPARE(field<QLineEdit>(&existing, "admissionNoEdit")->text(), QStringLiteral("ADM-9"));
        QCOMPARE(field<QComboBox>(&existing, "genderCombo")->currentText(), QStringLiteral("Male"));
        QCOMPARE(field<QComboBox>(&existing, "curriculumCombo")->currentData().toString(),
                 QStringLiteral("kenyan_844"));
        QCOMPARE(field<QComboBox>(&existing, "gradeCombo")->currentText(), QStringLiteral("Form 2"));
        // The record is already a transfer, so the fields must be enabled on opening and not only
        // after the user changes the enrolment type.
        QVERIFY(field<QLineEdit>(&existing, "previousSchoolEdit")->isEnabled());

        // Codes and empty values on record are shown by the entries they stand for.
        stored.enrollment_type = QStringLiteral("NEW_ADMISSION");
        stored.blood_group.clear();
        StudentProfileDialog coded(stored, QString());
        QCOMPARE(field<QComboBox>(&coded, "enrollmentCombo")->currentText(),
                 QStringLiteral("New Admission (Standard Entry)"));
        // Still two entries: the stored code is shown by the label it stands for and was not added
        // to the list as a third choice.
        QCOMPARE(field<QComboBox>(&coded, "enrollmentCombo")->count(), 2);
        QCOMPARE(field<QComboBox>(&coded, "bloodGroupCombo")->currentText(),
                 QStringLiteral("Unknown / Not Tested"));
        // The same holds for the empty blood group, which is shown as "Unknown / Not Tested"
        // without adding a blank entry to the nine.
        QCOMPARE(field<QComboBox>(&coded, "bloodGroupCombo")->count(), 9);

        // A new learner starts in the school's own first curriculum.
        CurriculumRegistry::instance()->setSelectedCurricula(
            {QStringLiteral("british_cambridge"), QStringLiteral("kenyan_cbc")});
        // The braces matter. Written with parentheses, StudentRecord() and QString() could be read
        // as parameter types, and the line would declare a function instead of creating a dialog.
        StudentProfileDialog cambridge{StudentRecord(), QString()};
        QCOMPARE(field<QComboBox>(&cambridge, "curriculumCombo")->currentData().toString(),
                 QStringLiteral("british_cambridge"));
    }

    // A new learner is put in no class nobody chose: the grade and stream start empty, the grades
    // offered are those the school's classes and learners hold (never a curriculum's "PP1" the
    // school has no class of), a grade's streams are its own with none chosen, and Save with no
    // grade is refused by the box's name with nothing stored.
    void newLearnerChoosesNoClass() {
        // The seeded learners are in Grade 7 (JSS) and Grade 8 (JSS), while classes are added
        // below for Grade 7 alone. The two sources can so be told apart in the list of grades.
        QVERIFY(m_fixture->seedRegister());
        ClassStreamRecord stream;
        stream.grade_level = QStringLiteral("Grade 7 (JSS)");
        for (const QString &name : {QStringLiteral("North"), QStringLiteral("South")}) {
            stream.stream_name = name;
            QVERIFY(DatabaseManager::instance()->saveClassStream(stream));
        }
        StudentsPage page;
        QStringList grades, streams, shown, told;
        int result = -1;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            auto *grade = field<QComboBox>(dialog, "gradeCombo");
            auto *streamBox = field<QComboBox>(dialog, "streamCombo");
            // Taken before anything is typed, so these are the texts the form opens with.
            shown = {grade->currentText(), streamBox->currentText()};
            grades = itemsOf(grade);
            QTest::keyClicks(field<QLineEdit>(dialog, "fullNameEdit"), u"Neema Atieno"_s);
            chooseGenderAndResidency(dialog);
            // At this point the name, gender and residency are given, so the missing grade is all
            // that is left for the form to refuse.
            QTest::mouseClick(field<QPushButton>(dialog, "saveLearnerButton"), Qt::LeftButton);
            result = dialog->result();
            // The refused form is still open, and choosing a grade in it must fill the stream
            // list. The stream's text is noted again afterwards as the third value of shown.
            grade->setCurrentIndex(grade->findText(QStringLiteral("Grade 7 (JSS)")));
            streams = itemsOf(streamBox);
            shown << streamBox->currentText();
            return int(QDialog::Rejected);
        };
        page.openNewStudentDialog();
        // The three empty texts are the grade and stream on opening, and the stream once a grade
        // was chosen: filling the list must not choose its first entry.
        QCOMPARE(shown, (QStringList{QString(), QString(), QString()}));
        // Grade 8 (JSS) has no class here and is offered because seeded learners are in it.
        QCOMPARE(grades, (QStringList{u"Grade 7 (JSS)"_s, u"Grade 8 (JSS)"_s}));
        QCOMPARE(streams, (QStringList{u"North"_s, u"South"_s}));
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(m_fixture->messageTitles(), QStringList{u"Validation"_s});
        QVERIFY2(m_fixture->prompts.messages[0].text.contains(u"Grade / Year Level"_s),
                 qPrintable(m_fixture->prompts.messages[0].text));
        // Seven are the seeded learners, so the refused form left no entry.
        QCOMPARE(auditCount(QStringLiteral("STUDENT_ENROLL")), 7);
    }

    // A new learner's class is one the school holds, however typed, stored as the school writes
    // it; a grade or stream no class holds ("PP1"), a gender or residency nobody chose, is refused
    // naming its box, and nothing is stored. A class typed whole in the grade box is read as an
    // import reads a class cell; one that names no single class (a grade of two streams, a stream
    // letter two streams begin with) is refused naming the classes to choose, never stored with an
    // empty stream or in the first class the letter begins. The stream is typed key by key.
    void newLearnerTakesOnlyTheSchoolsChoices_data() {
        // A row that should be accepted has its class in stored, written "grade|stream", and an
        // empty said. A refused row has stored empty and the expected part of the message in said.
        // The test picks its checks by whether said is empty.
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("stream");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("said");
        QTest::newRow("a class as written")
            << u"Grade 7 (JSS)"_s << u"North"_s << true << u"Grade 7 (JSS)|North"_s << QString();
        QTest::newRow("a class written short")
            << u"7"_s << u"south"_s << true << u"Grade 7 (JSS)|South"_s << QString();
        // The gender and residency are chosen in this row, so the unknown grade is the only reason
        // to refuse.
        QTest::newRow("a grade with no class")
            << u"PP1"_s << u"East"_s << true << QString() << u"Grade / Year Level \"PP1\" is not a grade"_s;
        QTest::newRow("a stream the grade has not")
            << u"Grade 7 (JSS)"_s << u"East"_s << true << QString()
            << u"Class Stream / Section \"East\" is not a stream of Grade 7 (JSS)"_s;
        // The stream box is left empty, and the grade box alone has to supply both parts of the
        // class: "7" gives Grade 7 (JSS) and "South" its stream.
        QTest::newRow("a class typed whole")
            << u"7 South"_s << QString() << true << u"Grade 7 (JSS)|South"_s << QString();
        // "N" is enough because only one stream of Grade 7, North, begins with it. The row with
        // "B" further down is the opposite case.
        QTest::newRow("a class typed short")
            << u"G7N"_s << QString() << true << u"Grade 7 (JSS)|North"_s << QString();
        QTest::newRow("a grade of two streams alone")
            << u"grade7"_s << QString() << true << QString()
            << u"Grade / Year Level \"grade7\" names no single class of the school: choose one of "
               u"Grade 7 (JSS) North, Grade 7 (JSS) South."_s;
        // Blue and Brown both begin with "B", so the letter settles nothing. The message has to
        // list both classes, and neither may be stored.
        QTest::newRow("a stream letter of two streams")
            << u"Grade 8 (JSS)"_s << u"B"_s << true << QString()
            << u"Class Stream / Section \"B\" names more than one stream of Grade 8 (JSS): choose one of "
               u"Grade 8 (JSS) Blue, Grade 8 (JSS) Brown."_s;
        QTest::newRow("gender and residency untouched")
            << u"Grade 7 (JSS)"_s << u"North"_s << false << QString() << u"Choose the learner's Gender"_s;
    }
    void newLearnerTakesOnlyTheSchoolsChoices() {
        QFETCH(QString, grade);
        QFETCH(QString, stream);
        QFETCH(bool, chosen);
        QFETCH(QString, stored);
        QFETCH(QString, said);
        // Two grades with two streams each: those of Grade 7 begin with different letters and
        // those of Grade 8 with the same one, which the short forms in the rows depend on.
        QVERIFY(addClasses(u"Grade 7 (JSS)"_s, {u"North"_s, u"South"_s}));
        QVERIFY(addClasses(u"Grade 8 (JSS)"_s, {u"Blue"_s, u"Brown"_s}));
        StudentsPage page;
        int result = -1;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            // A fixed number lets the test look for this learner afterwards, also when the form
            // was refused and no such row may exist.
            field<QLineEdit>(dialog, "admissionNoEdit")->setText(u"ADM-2026-777"_s);
            QTest::keyClicks(field<QLineEdit>(dialog, "fullNameEdit"), u"Neema Atieno"_s);
            field<QComboBox>(dialog, "gradeCombo")->setEditText(grade);
            auto *streamBox = field<QComboBox>(dialog, "streamCombo");
            // Emptied first, because setting the grade may have refilled the stream list and the
            // keys below must not be added to an existing text.
            streamBox->setEditText(QString());
            // Typed into the box that has the focus, as the clerk types it.
            dialog->show();
            // A widget only gets the keyboard focus in an active window. Without this line the
            // focus asked for next might not take effect.
            QApplication::setActiveWindow(dialog);
            streamBox->setFocus(Qt::TabFocusReason);
            // Typing key by key sets off the box's completion, which setting the text would
            // bypass. A lone "B" completed to "Blue" and stored is the kind of result the refused
            // row would catch.
            QTest::keyClicks(streamBox->lineEdit(), stream);
            if (chosen) chooseGenderAndResidency(dialog);
            QTest::mouseClick(field<QPushButton>(dialog, "saveLearnerButton"), Qt::LeftButton);
            result = dialog->result();
            return result;
        };
        page.openNewStudentDialog();
        const QVariantMap row = storedRow(u"ADM-2026-777"_s);
        // An accepted row ends here with its own checks and returns. What follows applies to the
        // refused rows alone.
        if (said.isEmpty()) {
            QCOMPARE(result, int(QDialog::Accepted));
            QCOMPARE(row.value(u"grade_level"_s).toString() + u'|' + row.value(u"stream"_s).toString(),
                     stored);
            // The first entry of the gender list, picked by chooseGenderAndResidency.
            QCOMPARE(row.value(u"gender"_s).toString(), u"Female"_s);
            return;
        }
        QVERIFY(result != int(QDialog::Accepted));
        QVERIFY(row.isEmpty());
        QCOMPARE(m_fixture->messageTitles(), QStringList{u"Validation"_s});
        // Only a part of the message is compared, since some rows give just the beginning of the
        // sentence. On a mismatch the whole text is printed.
        QVERIFY2(m_fixture->prompts.messages[0].text.contains(said),
                 qPrintable(m_fixture->prompts.messages[0].text));
    }

    // The suggestion counts the school's learners, whatever the register lists, and skips numbers
    // already on record.
    void suggestsAnUnusedAdmissionNumber() {
        StudentsPage page;
        // With no learner on record, the suggestion is the count plus one, written with three
        // digits.
        QCOMPARE(page.suggestedAdmissionNumber(), QStringLiteral("ADM-2026-001"));
        // The arguments of arg give a width of 3 filled with zeros, so the numbers run from L-001
        // to L-041. None looks like a suggested number, so they affect the count alone.
        for (int i = 1; i <= 41; ++i)
            QVERIFY(addLearner(QStringLiteral("L-%1").arg(i, 3, 10, QLatin1Char('0')),
                               QStringLiteral("Learner")));
        // The learners were added past the page, which takes notice of them when it is refreshed.
        page.refreshTable();
        QCOMPARE(page.suggestedAdmissionNumber(), QStringLiteral("ADM-2026-042"));
        QVERIFY(addLearner(QStringLiteral("adm-2026-042"), QStringLiteral("Taken Lower")));
        QVERIFY(addLearner(QStringLiteral("ADM-2026-044"), QStringLiteral("Taken Later")));
        // The three extra learners bring the count to 44, so the search starts at 045. That number
        // is taken, and 046 is the first free one. The unused 043 lies below the start and is not
        // offered.
        QVERIFY(addLearner(QStringLiteral("ADM-2026-045"), QStringLiteral("Taken Last")));
        page.refreshTable();
        // 44 learners: the suggestion steps over the taken numbers.
        QCOMPARE(page.suggestedAdmissionNumber(), QStringLiteral("ADM-2026-046"));
        // Filtered to the 41: the same suggestion.
        page.findChild<QLineEdit *>(QStringLiteral("studentSearch"))->setText(QStringLiteral("L-"));
        // Makes sure the search really narrowed the list to 41. If it had not, the same suggestion
        // afterwards would prove nothing.
        QCOMPARE(page.displayedStudents().size(), 41);
        QCOMPARE(page.suggestedAdmissionNumber(), QStringLiteral("ADM-2026-046"));
    }

    // Lists that follow the curriculum and the grade keep what the user typed.
    void dependentListsKeepTypedText() {
        ClassStreamRecord stream;
        stream.grade_level = QStringLiteral("Grade 4");
        for (const QString &name : {QStringLiteral("Jasiri"), QStringLiteral("Imara")}) {
            stream.stream_name = name;
            QVERIFY(DatabaseManager::instance()->saveClassStream(stream));
        }
        // Braces again, so that the line creates a dialog and is not read as the declaration of a
        // function.
        StudentProfileDialog dialog{StudentRecord(), QString()};
        auto *curriculum = field<QComboBox>(&dialog, "curriculumCombo");
        auto *grade = field<QComboBox>(&dialog, "gradeCombo");
        auto *streams = field<QComboBox>(&dialog, "streamCombo");

        grade->setEditText(QStringLiteral("Grade 4"));
        // Both sides are sorted, so the test asks which streams are offered and not in what order.
        QStringList recorded = itemsOf(streams);
        recorded.sort();
        QCOMPARE(recorded, (QStringList{u"Imara"_s, u"Jasiri"_s}));
        // No class was added for Grade 5, so the streams saved for Grade 4 must not linger. The
        // expected list is whatever the database itself gives for that grade.
        grade->setEditText(QStringLiteral("Grade 5"));
        QCOMPARE(itemsOf(streams),
                 DatabaseManager::instance()->fetchStreamsForGrade(QStringLiteral("Grade 5")).value());

        // "Simba" is a stream of no class and "Year 99" no grade of the school. Changing the grade
        // and then the curriculum refills the lists, and refilling a box could easily wipe what
        // was typed into it.
        streams->setEditText(QStringLiteral("Simba"));
        grade->setEditText(QStringLiteral("Year 99"));
        QCOMPARE(streams->currentText(), QStringLiteral("Simba"));
        curriculum->setCurrentIndex(curriculum->findData(QStringLiteral("british_cambridge")));
        // The grades offered are the school's, whatever the curriculum.
        QCOMPARE(itemsOf(grade), DatabaseManager::instance()->fetchHeldGradeLevels().value());
        QCOMPARE(grade->currentText(), QStringLiteral("Year 99"));
        QCOMPARE(streams->currentText(), QStringLiteral("Simba"));

        // A disabled transfer field keeps its text and is still saved.
        auto *enrollment = field<QComboBox>(&dialog, "enrollmentCombo");
        auto *previous = field<QLineEdit>(&dialog, "previousSchoolEdit");
        // Entry 1 is the transfer and entry 0 the new admission. Going there and back turns the
        // field on and off again with text in it.
        enrollment->setCurrentIndex(1);
        QVERIFY(previous->isEnabled());
        previous->setText(QStringLiteral("Moi Primary"));
        enrollment->setCurrentIndex(0);
        QVERIFY(!previous->isEnabled());
        // formRecord reads the form into a record without saving, so the text of the disabled
        // field can be checked directly.
        QCOMPARE(dialog.formRecord().previous_school, QStringLiteral("Moi Primary"));
    }

    // Opening a stored learner and saving without a change leaves the row as it was, whatever
    // odd values it holds.
    void unchangedEditChangesNothing_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        // These are values a form could easily tidy up without being asked: "M" into "Male", a
        // code into its label, or an empty text into the entry shown for it. Each has to come out
        // of an untouched save just as it was stored.
        QTest::newRow("gender outside the list") << u"gender"_s << u"M"_s;
        QTest::newRow("empty gender") << u"gender"_s << u""_s;
        QTest::newRow("imported residency") << u"boarding_status"_s << u"Day"_s;
        QTest::newRow("enrolment code") << u"enrollment_type"_s << u"NEW_ADMISSION"_s;
        QTest::newRow("no blood group") << u"blood_group"_s << u""_s;
        QTest::newRow("no pathway") << u"pathway"_s << u""_s;
        QTest::newRow("no stream") << u"stream"_s << u""_s;
        QTest::newRow("no grade") << u"grade_level"_s << u""_s;
        QTest::newRow("grade of no curriculum list") << u"grade_level"_s << u"Class Seven"_s;
        QTest::newRow("curriculum text as typed") << u"curriculum"_s << u"8-4-4 System"_s;
        // The lock is no choice of the clerk's, so a save that wrote the whole record with a
        // default would clear it unseen.
        QTest::newRow("stored lock") << u"fee_locked"_s << u"1"_s;
        QTest::newRow("no admission date") << u"admission_date"_s << u""_s;
    }

    void unchangedEditChangesNothing() {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QVERIFY(m_fixture->seedRegister());
        // Written with SQL so that the odd value gets past the checks a save would make. The
        // column name is put into the text because a name cannot be bound as a parameter.
        QVERIFY(exec(m_fixture->db(),
                     QStringLiteral("UPDATE students SET %1 = '%2' WHERE admission_no = 'ADM-005'")
                         .arg(column, value)));
        const QVariantMap before = storedRow(QStringLiteral("ADM-005"));
        // Confirms that the update reached the row. Had it matched nothing, the comparison at the
        // end would pass without testing the odd value.
        QCOMPARE(before.value(column).toString(), value);

        StudentsPage page;
        // In the unfiltered list row 4 is ADM-005, the learner just altered.
        page.table()->setCurrentIndex(page.table()->model()->index(4, 0));
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            QTest::mouseClick(field<QPushButton>(dialog, "saveLearnerButton"), Qt::LeftButton);
            return dialog->result();
        };
        page.onEditSelected();
        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList{u"Student Profile & Academic Record"_s});
        QVERIFY(m_fixture->prompts.messages.isEmpty());
        // The save did take place and was logged, although nothing was changed. That rules out a
        // form that passes the next check simply by not saving.
        QCOMPARE(auditCount(QStringLiteral("STUDENT_UPDATE")), 1);
        // The whole rows are compared, so a change in any other column fails as well.
        QCOMPARE(storedRow(QStringLiteral("ADM-005")), before);
    }

    // A refused save says why and leaves the dialog open with everything typed; the corrected
    // form then saves.
    void refusedSaveKeepsTheDialogOpen_data() {
        // Each row has one fault: a blank name with an unused number, or a proper name with the
        // number of ADM-001 in small letters.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("admission");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("blank name") << u"   "_s << u"ADM-2026-900"_s << u"warning"_s << u"Validation"_s;
        // Held by another learner in other letters: the form says who holds it.
        QTest::newRow("number already taken")
            << u"Neema Atieno"_s << u"adm-001"_s << u"critical"_s << u"Database Error"_s;
    }

    void refusedSaveKeepsTheDialogOpen() {
        QFETCH(QString, name);
        QFETCH(QString, admission);
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QVERIFY(m_fixture->seedRegister());
        // The tests below choose the grade and leave the stream alone. That is enough here because
        // the grade has this one class, so its name leaves no doubt.
        QVERIFY(addClasses(u"Grade 7 (JSS)"_s, {u"North"_s}));
        StudentsPage page;
        int firstResult = -1;
        QString keptGuardian, keptName;
        // The callback saves twice in the same dialog, first with the faulty value and then
        // corrected. That is possible only if the refusal left the dialog open and working.
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            auto *admissionEdit = field<QLineEdit>(dialog, "admissionNoEdit");
            admissionEdit->setText(admission);
            QTest::keyClicks(field<QLineEdit>(dialog, "fullNameEdit"), name);
            QTest::keyClicks(field<QLineEdit>(dialog, "guardianNameEdit"), QStringLiteral("Rose Atieno"));
            field<QComboBox>(dialog, "gradeCombo")->setEditText(QStringLiteral("Grade 7 (JSS)"));
            chooseGenderAndResidency(dialog);
            QPushButton *save = field<QPushButton>(dialog, "saveLearnerButton");
            QTest::mouseClick(save, Qt::LeftButton);
            firstResult = dialog->result();
            // Read between the two saves, before the corrections overwrite the fields. The kept
            // name must include its blanks, so a refused save may not put a trimmed text back.
            keptGuardian = field<QLineEdit>(dialog, "guardianNameEdit")->text();
            keptName = field<QLineEdit>(dialog, "fullNameEdit")->text();
            // Both fields are set whichever of them was wrong, so the same steps serve both rows
            // of data.
            field<QLineEdit>(dialog, "fullNameEdit")->setText(QStringLiteral("Neema Atieno"));
            admissionEdit->setText(QStringLiteral("ADM-2026-901"));
            QTest::mouseClick(save, Qt::LeftButton);
            return dialog->result();
        };
        page.openNewStudentDialog();
        QCOMPARE(firstResult, int(QDialog::Rejected));
        QCOMPARE(keptGuardian, QStringLiteral("Rose Atieno"));
        QCOMPARE(keptName, name);
        // A single message for two saves: the refusal spoke and the successful save said nothing.
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages[0].kind, kind);
        QCOMPARE(m_fixture->prompts.messages[0].title, title);
        // The missing name is caught by the form with a fixed sentence. The taken number is
        // reported with the holder after it, so only the beginning of that text is compared.
        if (title == QLatin1String("Validation"))
            QCOMPARE(m_fixture->prompts.messages[0].text, QStringLiteral("Student name is required."));
        else
            QVERIFY2(m_fixture->prompts.messages[0].text.startsWith(
                         QStringLiteral("Admission No adm-001 is already held by ")),
                     qPrintable(m_fixture->prompts.messages[0].text));
        // The guardian was typed once, before the refusal, so finding the name in the stored row
        // shows that the form carried it through to the second save.
        QCOMPARE(storedRow(QStringLiteral("ADM-2026-901")).value(u"guardian_name"_s).toString(),
                 QStringLiteral("Rose Atieno"));
        // Seven seeded learners and one saved at the second attempt; the refused one was not
        // counted.
        QCOMPARE(auditCount(QStringLiteral("STUDENT_ENROLL")), 8);
    }

    // A date of birth or phone the register cannot take is said over its own field, on its own
    // tab, and nothing is stored; corrected, the form saves the stored forms.
    void unreadableDateOrPhoneKeepsTheFormOpen_data() {
        // tab is the index of the page that holds the field: 0 for identity, 2 for guardian and
        // contacts.
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("corrected");
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("tab");
        // February has no day 31, so the text is refused even though it has the shape of a date.
        // The corrected 3/4/2013 is read day first and stored as 2013-04-03, not as 4 March.
        QTest::newRow("an impossible date")
            << u"dobEdit"_s << u"31/02/2013"_s << u"3/4/2013"_s
            << u"Date of Birth \"31/02/2013\" was not read as a date of birth: there is no such day (figures "
               "are read day first, 3/4/2013 being 3 April 2013, or year-month-day when the year comes first)."_s
            << 0;
        // "0712 345" has seven digits where ten are needed. The correction is given with country
        // code and blanks, and is stored as 0712345678.
        QTest::newRow("a guardian phone that is no phone")
            << u"guardianPhoneEdit"_s << u"0712 345"_s << u"+254 712 345 678"_s
            << u"Primary Mobile \"0712 345\" is not a phone number: a Kenyan number has ten digits from 0 "
               u"(or "
               "+254 and nine more), a number abroad starts with + and its country code."_s
            << 2;
        // Each half is a good number by itself, and the refusal is for there being two. Neither
        // may be picked on the user's behalf.
        QTest::newRow("two numbers for the emergency contact")
            << u"emergencyPhoneEdit"_s << u"0733000001 / 0733000002"_s << u"0733 000 001"_s
            << u"Emergency Contact Phone \"0733000001 / 0733000002\" holds 2 numbers; it takes one."_s << 2;
    }
    void unreadableDateOrPhoneKeepsTheFormOpen() {
        QFETCH(QString, fieldName);
        QFETCH(QString, typed);
        QFETCH(QString, corrected);
        QFETCH(QString, said);
        QFETCH(int, tab);
        QVERIFY(m_fixture->seedRegister());
        QVERIFY(addClasses(u"Grade 7 (JSS)"_s, {u"North"_s}));
        StudentsPage page;
        int firstResult = -1;
        int shownTab = -1;
        bool focused = false;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            // The form has to be visible here, since hasFocus, read below, is never true for a
            // field in a hidden window.
            dialog->show();
            if (!QTest::qWaitForWindowExposed(dialog)) return int(QDialog::Rejected);
            field<QLineEdit>(dialog, "admissionNoEdit")->setText(u"ADM-2026-950"_s);
            QTest::keyClicks(field<QLineEdit>(dialog, "fullNameEdit"), u"Neema Atieno"_s);
            field<QComboBox>(dialog, "gradeCombo")->setEditText(QStringLiteral("Grade 7 (JSS)"));
            chooseGenderAndResidency(dialog);
            auto *edit = dialog->findChild<QLineEdit *>(fieldName);
            edit->setText(typed);
            QPushButton *save = field<QPushButton>(dialog, "saveLearnerButton");
            QTest::mouseClick(save, Qt::LeftButton);
            firstResult = dialog->result();
            // The form opens on its first tab, so for the phone rows index 2 shows that the
            // refusal itself turned to the field's tab. It is read before the second save, which
            // closes the form.
            shownTab = field<QTabWidget>(dialog, "profileTabs")->currentIndex();
            // The focus has to be on the faulty field, so that the user can correct it without
            // searching.
            focused = edit->hasFocus();
            edit->setText(corrected);
            QTest::mouseClick(save, Qt::LeftButton);
            return dialog->result();
        };
        page.openNewStudentDialog();
        QCOMPARE(firstResult, int(QDialog::Rejected));
        QCOMPARE(shownTab, tab);
        QVERIFY(focused);
        QCOMPARE(m_fixture->messageTitles(), QStringList{u"Validation"_s});
        QCOMPARE(m_fixture->prompts.messages[0].text, said);
        const QVariantMap row = storedRow(u"ADM-2026-950"_s);
        // One field is filled per row of data. The other two columns must stay empty, so each
        // expected value depends on fieldName.
        QCOMPARE(row.value(u"dob"_s).toString(), fieldName == u"dobEdit"_s ? u"2013-04-03"_s : QString());
        QCOMPARE(row.value(u"guardian_phone"_s).toString(),
                 fieldName == u"guardianPhoneEdit"_s ? u"0712345678"_s : QString());
        QCOMPARE(row.value(u"emergency_phone"_s).toString(),
                 fieldName == u"emergencyPhoneEdit"_s ? u"0733000001"_s : QString());
        QCOMPARE(auditCount(QStringLiteral("STUDENT_ENROLL")), 8);
    }

    // Edit takes the chosen row; with none it says "No Learner Chosen" and opens nobody (it
    // opened the first listed learner); a cancelled form stores nothing.
    void editOpensTheChosenLearnerOnly() {
        QVERIFY(m_fixture->seedRegister());
        StudentsPage page;
        QString opened;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            // Stays empty if the form never opens, which is how the first part of the test tells
            // that nobody was opened.
            opened = field<QLineEdit>(dialog, "admissionNoEdit")->text();
            // Leaves an unsaved change in the form before rejecting it, so the last check can show
            // that cancelling keeps the stored name.
            QTest::keyClicks(field<QLineEdit>(dialog, "fullNameEdit"), QStringLiteral(" changed"));
            return int(QDialog::Rejected);
        };
        // An invalid index clears the current row, so the page has no learner to edit.
        page.table()->setCurrentIndex(QModelIndex());
        page.onEditSelected();
        QCOMPARE(opened, QString());
        QCOMPARE(m_fixture->messageTitles(), QStringList{QStringLiteral("No Learner Chosen")});
        QVERIFY(m_fixture->prompts.dialogTitles.isEmpty());
        // Column 3 and not the first: any cell of the row should stand for its learner. Row 2 is
        // ADM-003.
        page.table()->setCurrentIndex(page.table()->model()->index(2, 3));
        page.onEditSelected();
        QCOMPARE(opened, QStringLiteral("ADM-003"));
        QCOMPARE(auditCount(QStringLiteral("STUDENT_UPDATE")), 0);
        QCOMPARE(storedRow(QStringLiteral("ADM-003")).value(u"full_name"_s).toString(),
                 QStringLiteral("Cheruto Kiprono"));
    }

    // Rolling the wheel over a long form scrolls it; the box under the pointer changes only once
    // the user has chosen it.
    void wheelScrollsTheFormNotTheBoxUnderIt() {
        StudentProfileDialog dialog(StudentRecord(), QStringLiteral("ADM-2026-001"));
        // A height of 380 is too little for the identity tab, so its page has to scroll.
        dialog.resize(dialog.width(), 380);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *scroll = qobject_cast<QScrollArea *>(dialog.tabs()->currentWidget());
        QVERIFY(scroll);
        // The test needs something to scroll. Without any range the scroll bar would stay at 0 and
        // the checks below could not tell a swallowed wheel from a short form.
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // Sends a wheel event straight to the middle of a widget. One notch is 120 units and a
        // negative value turns the wheel downwards. An event the widget ignores goes on to its
        // parents, which is how it can reach the scroll area.
        const auto wheel = [](QWidget *target, int steps) {
            const QPointF at(target->width() / 2.0, target->height() / 2.0);
            QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &event);
        };
        for (const char *name : {"genderCombo", "curriculumCombo", "residencyCombo"}) {
            auto *box = field<QComboBox>(&dialog, name);
            // Takes the focus away from every box and puts the form back to the top, so that each
            // box is tested from the same start and any scrolling comes from its own event.
            dialog.setFocus();
            scroll->verticalScrollBar()->setValue(0);
            const int chosen = box->currentIndex();
            wheel(box, 1);
            QCOMPARE(box->currentIndex(), chosen);
            QVERIFY2(scroll->verticalScrollBar()->value() > 0, name);
            // Passing over a box with the wheel must not give it the focus either, or the next
            // notch would change its value.
            QVERIFY(!box->hasFocus());
        }
        // Once chosen, the box takes the wheel itself.
        auto *gender = field<QComboBox>(&dialog, "genderCombo");
        // Having the focus is what counts as chosen by the user. From here on the wheel changes
        // the entry.
        gender->setFocus();
        QVERIFY(gender->hasFocus());
        wheel(gender, 1);
        // From nothing chosen, the first entry.
        QCOMPARE(gender->currentIndex(), 0);
    }

    // Both themes, drawn; with QUELLORA_SCREENSHOT_DIR set the pictures are kept there.
    void drawsInBothThemes_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("tab");
        QTest::newRow("light, identity") << false << 0;
        QTest::newRow("light, transfer") << false << 1;
        QTest::newRow("dark, identity") << true << 0;
        QTest::newRow("light, health") << false << 3;
        QTest::newRow("dark, health") << true << 3;
    }

    void drawsInBothThemes() {
        QFETCH(bool, dark);
        QFETCH(int, tab);
        // Sets the theme for the whole application. The last line of the test goes back to light,
        // so later tests do not inherit the dark one.
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        StudentRecord learner;
        // With an id the form opens as that of an existing learner, so the title and the filled
        // fields are drawn as they look when editing.
        learner.id = 3;
        learner.admission_no = QStringLiteral("ADM-2026-014");
        learner.full_name = QStringLiteral("Achieng Wanjiru Otieno");
        learner.gender = QStringLiteral("Female");
        learner.grade_level = QStringLiteral("Grade 10 (Senior)");
        learner.stream = QStringLiteral("East");
        learner.pathway = QStringLiteral("STEM (Science, Technology, Engineering & Mathematics)");
        learner.boarding_status = QStringLiteral("Boarding");
        learner.enrollment_type = QStringLiteral("Transfer-In (From Another School)");
        learner.previous_school = QStringLiteral("Moi Primary School");
        learner.blood_group = QStringLiteral("O+");
        StudentProfileDialog dialog(learner, QString());
        // The tab is chosen before the form is shown, so the page measured and drawn below has
        // been laid out at its real size.
        dialog.tabs()->setCurrentIndex(tab);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QApplication::processEvents();
        const auto *title = dialog.findChild<QLabel *>(QStringLiteral("profileTitle"));
        // The colour is looked up by the role the label draws its text with. The title has to be
        // light on the dark theme and dark on the light one, which shows that the theme reached
        // the dialog.
        QCOMPARE(title->palette().color(title->foregroundRole()), QColor(dark ? "#f8fafc" : "#0f172a"));
        // The dialog stays within the screen, the tab scrolling instead, and no caption is cut.
        const QRect screen = dialog.screen()->availableGeometry();
        QVERIFY(dialog.width() <= screen.width() && dialog.height() <= screen.height());
        // Each tab is expected to hold one form layout, which lays captions and fields out in
        // rows.
        const auto *form = dialog.tabs()->currentWidget()->findChild<QFormLayout *>();
        QVERIFY(form);
        // Each row must have a label in its caption column, because its widget is used without a
        // check. A caption narrower than its size hint would have its text cut.
        for (int row = 0; row < form->rowCount(); ++row) {
            const auto *caption = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget());
            QVERIFY2(caption->width() >= caption->sizeHint().width(), qPrintable(caption->text()));
        }
        // Every tab's title is shown whole, with no arrows to scroll the tab bar.
        const QTabBar *bar = dialog.tabs()->tabBar();
        QVERIFY(!dialog.tabs()->usesScrollButtons());
        // right() is the last pixel column inside a tab, so it has to be smaller than the bar's
        // width for the tab to fit completely.
        for (int i = 0; i < bar->count(); ++i)
            QVERIFY2(bar->tabRect(i).right() < bar->width(), qPrintable(bar->tabText(i)));
        // The bar could itself reach past the edge of the dialog, so the end of the last tab is
        // checked once more in the dialog's own coordinates.
        QVERIFY(bar->mapTo(&dialog, QPoint(bar->tabRect(bar->count() - 1).right(), 0)).x() < dialog.width());
        const QImage image = dialog.grab().toImage();
        QCOMPARE(image.size(), dialog.size() * dialog.devicePixelRatio());
        // The names count tabs from 1 as their titles do, so the identity tab in the light theme
        // becomes "profile-light-tab1".
        QVERIFY(keepPicture(image, QStringLiteral("profile-%1-tab%2")
                                       .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                       .arg(tab + 1)));
        applyLightTheme(qApp);
    }
};

// Builds the application object and runs the test slots. The moc include has to stay in this file,
// because the Q_OBJECT class is declared here and not in a header.
QTEST_MAIN(StudentProfileDialogTest)
#include "tst_studentprofiledialog.moc"
