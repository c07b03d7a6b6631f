// The subjects tab offscreen: the catalogue's cells, inks and totals (only "Compulsory" is core),
// the category and department filters against the search, the subject form (its defaults, the
// values it opens with, what saving writes, and a refusal keeping the form open with what was
// typed), switching core and elective, deleting, and loading the standard subjects, which adds
// nothing the second time.

#include "StaffFixture.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "support/EngineSentence.h"
#include "support/RefusedWrites.h"
#include "ui/pages/staff/ClassStreamsTab.h"
#include "ui/pages/staff/StaffPage.h"
#include "ui/pages/staff/SubjectsTab.h"
#include "ui/widgets/ThemeTokens.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// A subject saved through the store; its id, 0 when it was refused.
int addSubject(const QString &code, const QString &name, const QString &department,
               const QString &category = u"Compulsory"_s, int sortOrder = 0) {
    // The fields not set here keep their defaults, which registerCells relies on: a subject added
    // this way reads "5 periods / wk", "Active" and "CBC".
    SubjectRecord subject;
    subject.code = code;
    subject.name = name;
    subject.department = department;
    subject.category = category;
    subject.sort_order = sortOrder;
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!dbm->saveSubject(subject)) return 0;
    // The fetched rows are checked for the exact code, so a row that matches the text in another
    // field cannot lend its id.
    for (const SubjectRecord &saved : dbm->fetchSubjects(code, QString(), QString(), QString()).value())
        if (saved.code == code) return saved.id;
    // A subject stored under a code spelled differently from the one passed also ends here, so
    // callers give the code as it is stored.
    return 0;
}

// "code|name|department|category|grades|weekly|status|curriculum" of every stored subject, by id.
QStringList storedSubjects() {
    // Ordering by id puts the newest subject last. Tests cut fields out by position with
    // section(): 3 is the category, 4 the grades, 5 the weekly lessons; a value holding '|' would
    // shift them.
    return queryRows(DatabaseManager::instance()->database(),
                     u"SELECT code, name, department, category, applicable_grades, weekly_lessons, status, "
                     "curriculum_id FROM school_subjects ORDER BY id"_s);
}

// Counted in the database itself, so the tab's filters and what it last read have no part in the
// figure.
int subjectCount() {
    return scalar(DatabaseManager::instance()->database(), u"SELECT COUNT(*) FROM school_subjects"_s).toInt();
}

// The codes stay in the tab's own order, so comparing the list checks the sorting as well as the
// filtering.
QStringList codes(const SubjectsTab &tab) {
    QStringList shown;
    for (const SubjectRecord &subject : tab.subjects())
        shown << subject.code;
    return shown;
}

// Edit, toggle and delete act on the table's current row. The refresh has to come first: in a
// table without rows index(0, 0) is invalid and no row would become current.
void readWithFirstRowCurrent(SubjectsTab &tab) {
    tab.refresh();
    tab.subjectTable()->setCurrentIndex(tab.subjectTable()->model()->index(0, 0));
}

// Four subjects of three departments: MAT core, CMP elective, FRE elective, ENG core.
bool seedCatalogue() {
    // The chain stops at the first refused subject and gives false. The sort orders 1 to 4 fix the
    // order in which filters_data expects the codes.
    return addSubject(u"MAT"_s, u"Mathematics"_s, u"Mathematics & Computing"_s, u"Compulsory"_s, 1) &&
           addSubject(u"CMP"_s, u"Computer Studies"_s, u"Mathematics & Computing"_s, u"Optional"_s, 2) &&
           addSubject(u"FRE"_s, u"French"_s, u"Foreign Languages"_s, u"Optional"_s, 3) &&
           addSubject(u"ENG"_s, u"English"_s, u"Languages & Linguistics"_s, u"Compulsory"_s, 4);
}

} // namespace

// The tests count on a store that starts without subjects. Dialogs and messages go through the
// fixture's prompts: onDialog plays the user in a form, answers holds the replies to questions,
// and messages and dialogTitles record what was shown.
class SubjectsCatalogueTest : public PageTest<StaffFixture> {
    Q_OBJECT

    QStringList titles() const { return messageTitles(m_fixture->prompts); }
    QString lastText() const { return lastMessageText(m_fixture->prompts); }

private slots:
    // Only "Compulsory" is core: an empty and an unknown category are electives; a grade list
    // left empty reads "All Grades"; a name with markup is shown as typed.
    void registerCells() {
        const int core =
            addSubject(u"MAT"_s, u"Mathematics"_s, u"Mathematics & Computing"_s, u"Compulsory"_s, 1);
        const int blank = addSubject(u"ART"_s, u"<b>Art</b> & Craft"_s, u"Creative Arts"_s, u"Optional"_s, 2);
        // The small first letter is the point: the category is compared with its case, so
        // "compulsory" is an unknown category and counts as an elective.
        const int odd = addSubject(u"MUS"_s, u"Music"_s, u"Creative Arts"_s, u"compulsory"_s, 3);
        QVERIFY(core && blank && odd);
        // Written straight to the table because addSubject has no parameter for most of these
        // columns. It must happen before the tab's refresh, which is what reads the values.
        QVERIFY(exec(m_fixture->db(),
                     u"UPDATE school_subjects SET category = '', applicable_grades = '', weekly_lessons = 7, "
                     "status = 'Inactive', curriculum_id = 'british_cambridge' WHERE id = %1"_s.arg(blank)));
        SubjectsTab tab;
        tab.refresh();
        QTableView *table = tab.subjectTable();
        // The order of the headers gives the column numbers used below: 4 is the classification
        // and 7 the status.
        QCOMPARE(headerTexts(table),
                 (QStringList{u"Subject Code"_s, u"Subject / Learning Area"_s, u"Curriculum"_s,
                              u"Academic Department"_s, u"Classification"_s, u"Applicable Grades"_s,
                              u"Weekly Lessons"_s, u"Status"_s}));
        QCOMPARE(rowTexts(table, 0),
                 (QStringList{u"MAT"_s, u"Mathematics"_s, u"CBC"_s, u"Mathematics & Computing"_s,
                              u"★ Compulsory (Core)"_s, u"All Grades"_s, u"5 periods / wk"_s, u"Active"_s}));
        // The curriculum cell is compared with the registry's short name, so rewording that name
        // does not break the test.
        QCOMPARE(
            rowTexts(table, 1),
            (QStringList{u"ART"_s, u"<b>Art</b> & Craft"_s,
                         CurriculumRegistry::instance()->findCurriculum(u"british_cambridge"_s).shortName,
                         u"Creative Arts"_s, u"◆ Optional (Elective)"_s, u"All Grades"_s, u"7 periods / wk"_s,
                         u"Inactive"_s}));
        QCOMPARE(rowTexts(table, 2).at(4), u"◆ Optional (Elective)"_s);

        // Each entry is row, column and theme token. Rows 1 and 2, the empty and the small-letter
        // category, must both have the elective ink.
        const QList<std::tuple<int, int, const char *>> inks = {{0, 4, "subject-core-ink"},
                                                                {1, 4, "subject-elective-ink"},
                                                                {2, 4, "subject-elective-ink"},
                                                                {0, 7, "subject-active-ink"},
                                                                {1, 7, "subject-inactive-ink"}};
        for (const auto &[row, column, token] : inks)
            QCOMPARE(table->model()->index(row, column).data(Qt::ForegroundRole).value<QColor>(),
                     themeColour(token));
        // Bold marks the code, the name and the classification, columns 0, 1 and 4; the other five
        // stay regular.
        for (int column = 0; column < 8; ++column)
            QCOMPARE(table->model()->index(0, column).data(Qt::FontRole).value<QFont>().bold(),
                     column <= 1 || column == 4);
        // The mask leaves just the horizontal centring to compare, so a vertical flag in the same
        // value does not matter.
        QCOMPARE(Qt::Alignment(table->model()->index(0, 0).data(Qt::TextAlignmentRole).toInt()) &
                     Qt::AlignHCenter,
                 Qt::AlignHCenter);
        // The totals follow the same rule as the cells: one exact "Compulsory" is core, the empty
        // and the small-letter category are the two electives, and together they make 3.
        QCOMPARE(tab.summary()->text(), u"Total Subjects: <b>3</b> | Compulsory (Core): <b>1</b> | Optional "
                                        "(Electives): <b>2</b>"_s);
    }

    // The category keeps its subjects whole; the search finds a text in the code, the name or the
    // department; "All Categories" and "All Departments" take no condition.
    void filters_data() {
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        const QString anyDepartment = u"All Departments"_s;
        const QString anyCategory = u"All Categories"_s;
        // "MAT" also matches CMP, through its department "Mathematics & Computing". CMP must still
        // stay out, which fails if the search's alternatives are joined to the category without
        // being grouped.
        QTest::newRow("core while searching MAT")
            << anyDepartment << u"Compulsory"_s << u"MAT"_s << QStringList{u"MAT"_s};
        // The counterpart of the row above: without a category, the same search brings CMP in
        // through its department.
        QTest::newRow("any category while searching MAT")
            << anyDepartment << anyCategory << u"MAT"_s << QStringList{u"MAT"_s, u"CMP"_s};
        QTest::newRow("electives") << anyDepartment << u"Optional"_s << QString()
                                   << QStringList{u"CMP"_s, u"FRE"_s};
        QTest::newRow("department") << u"Mathematics & Computing"_s << anyCategory << QString()
                                    << QStringList{u"MAT"_s, u"CMP"_s};
        QTest::newRow("department and category")
            << u"Mathematics & Computing"_s << u"Optional"_s << QString() << QStringList{u"CMP"_s};
        QTest::newRow("search by code, any case")
            << anyDepartment << anyCategory << u"fre"_s << QStringList{u"FRE"_s};
        // The one subject in Foreign Languages is FRE, an elective, so the two filters together
        // leave an empty list.
        QTest::newRow("nothing") << u"Foreign Languages"_s << u"Compulsory"_s << QString() << QStringList();
    }
    void filters() {
        QFETCH(QString, department);
        QFETCH(QString, category);
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        QVERIFY(seedCatalogue());
        SubjectsTab tab;
        tab.refresh();
        // Four subjects give three departments: the one MAT and CMP share is listed once, and the
        // names are in alphabetical order after the entry for all.
        QCOMPARE(comboTexts(tab.departmentFilter()),
                 (QStringList{u"All Departments"_s, u"Foreign Languages"_s, u"Languages & Linguistics"_s,
                              u"Mathematics & Computing"_s}));
        QCOMPARE(comboTexts(tab.categoryFilter()),
                 (QStringList{u"All Categories"_s, u"Compulsory"_s, u"Optional"_s}));
        // findText gives -1 for a text the box lacks, which would clear the choice; the two
        // comparisons above make sure the texts are there.
        tab.departmentFilter()->setCurrentIndex(tab.departmentFilter()->findText(department));
        tab.categoryFilter()->setCurrentIndex(tab.categoryFilter()->findText(category));
        tab.search()->setText(search);
        // Reading again explicitly means the result does not depend on when a change in the search
        // field would trigger a read.
        tab.refreshSubjects();
        QCOMPARE(codes(tab), shown);
    }

    // A new subject's form as it opens; saved with a code typed in small letters between blanks
    // and a grade text the list does not offer.
    void newSubject() {
        SubjectsTab tab;
        tab.refresh();
        // The handler runs inside onAddSubject, while the form is open, so it has to be set before
        // that call. What it returns stands for how the form was closed.
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            DIALOG_COMPARE(dialog->windowTitle(), u"Add New Institutional Subject"_s);
            DIALOG_COMPARE(field<QComboBox>(dialog, "curriculumCombo")->currentData().toString(),
                           u"kenyan_cbc"_s);
            DIALOG_COMPARE(field<QSpinBox>(dialog, "weeklySpin")->value(), 5);
            DIALOG_COMPARE(field<QComboBox>(dialog, "statusCombo")->currentText(), u"Active"_s);
            // The box shows a longer text than is stored: "Compulsory (Core Requirement)" is saved
            // as plain "Compulsory".
            DIALOG_COMPARE(field<QComboBox>(dialog, "categoryCombo")->currentText(),
                           u"Compulsory (Core Requirement)"_s);
            DIALOG_COMPARE(field<QComboBox>(dialog, "gradesCombo")->currentText(), u"All Grades"_s);
            field<QLineEdit>(dialog, "subjectCodeEdit")->setText(u" mat "_s);
            field<QLineEdit>(dialog, "subjectNameEdit")->setText(u"  Mathematics "_s);
            // setEditText works only on an editable box; it types a value without picking an entry
            // from the list.
            field<QComboBox>(dialog, "departmentCombo")->setEditText(u"Mathematics & Computing"_s);
            field<QComboBox>(dialog, "gradesCombo")->setEditText(u"Grade 4 only"_s);
            return clickAction(dialog, "saveSubjectButton");
        };
        tab.onAddSubject();
        // The typed " mat " is stored as "MAT" and "  Mathematics " without its blanks, while the
        // grade text is kept just as typed.
        QCOMPARE(storedSubjects(), QStringList{u"MAT|Mathematics|Mathematics & Computing|Compulsory|Grade 4 "
                                               "only|5|Active|kenyan_cbc"_s});
        QCOMPARE(titles(), QStringList{u"information|Subject Saved"_s});
        QCOMPARE(lastText(), u"Subject 'Mathematics (MAT)' [Compulsory] configured successfully."_s);
        // No refresh is called here: saving must make the tab read its subjects again by itself.
        QCOMPARE(codes(tab), QStringList{u"MAT"_s});
        QCOMPARE(auditCount(u"SUBJECT_SAVED"_s), 1);
    }

    // A stored subject opens with what it holds: no weekly lessons as 5, an elective as such, its
    // own grade text and curriculum; the weekly lessons stop at 12; saved, the edit keeps its id.
    void storedSubjectOpens() {
        const int id = addSubject(u"FRE"_s, u"French"_s, u"Foreign Languages"_s, u"Optional"_s);
        QVERIFY(id);
        // These values go in past the form, which could not produce the 0: its weekly box starts
        // at 1.
        QVERIFY(exec(m_fixture->db(), u"UPDATE school_subjects SET weekly_lessons = 0, applicable_grades = "
                                      "'Grade 4 only', curriculum_id = 'igcse' WHERE id = %1"_s.arg(id)));
        SubjectsTab tab;
        readWithFirstRowCurrent(tab);
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            DIALOG_COMPARE(dialog->windowTitle(), u"Edit Subject / Learning Area"_s);
            QSpinBox *weekly = field<QSpinBox>(dialog, "weeklySpin");
            DIALOG_COMPARE(weekly->value(), 5);
            DIALOG_COMPARE(field<QComboBox>(dialog, "categoryCombo")->currentData().toString(),
                           u"Optional"_s);
            DIALOG_COMPARE(field<QComboBox>(dialog, "gradesCombo")->currentText(), u"Grade 4 only"_s);
            // The expected id is what the registry makes of "igcse", because the box holds
            // normalised ids and not necessarily the stored spelling.
            DIALOG_COMPARE(field<QComboBox>(dialog, "curriculumCombo")->currentData().toString(),
                           CurriculumRegistry::instance()->normalizeCurriculumId(u"igcse"_s));
            // setValue pulls a figure above the maximum down to it, so 15 becomes 12, and 12 is
            // what the save must write.
            weekly->setValue(15);
            DIALOG_COMPARE(weekly->value(), 12);
            return clickAction(dialog, "saveSubjectButton");
        };
        tab.onEditSubject();
        // Still one row with the same id, so the save updated the subject instead of adding a
        // second.
        QCOMPARE(storedSubjects().size(), 1);
        QCOMPARE(storedSubjects().value(0).section(u'|', 3, 5), u"Optional|Grade 4 only|12"_s);
        QCOMPARE(tab.subjects().value(0).id, id);
    }

    // A missing code or name, a code another subject has, or weekly lessons typed outside the
    // box's range (which the box holds no value for), says why over the form and keeps it open
    // with what was typed, nothing stored; put right, the same form saves.
    void refusalKeepsTheForm_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("weekly");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // Blanks alone count as missing, in the code here and in the name in the next row.
        QTest::newRow("no code") << u"  "_s << u"Biology"_s << u"3"_s << u"warning|Missing Information"_s
                                 << u"Subject Code and Name are required."_s;
        QTest::newRow("no name") << u"BIO"_s << u" "_s << u"3"_s << u"warning|Missing Information"_s
                                 << u"Subject Code and Name are required."_s;
        // Codes are stored in capitals, so a typed "mat" meets the existing MAT. The text is the
        // database engine's wording, turned into the shown sentence when it is compared.
        QTest::newRow("code taken, other case") << u"mat"_s << u"Biology"_s << u"3"_s
                                                << u"critical|Save Failed"_s << u"UNIQUE constraint failed"_s;
        // 0 lies just below the lowest figure allowed, 1, and the message quotes the figure as
        // typed.
        QTest::newRow("weekly lessons outside the range")
            << u"BIO"_s << u"Biology"_s << u"0"_s << u"warning|Figure Out of Range"_s
            << u"Weekly Lessons / Periods takes a figure from 1 to 12; \"0\" is outside that range."_s;
    }
    void refusalKeepsTheForm() {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, weekly);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // This subject is the one the "code taken" row collides with; the list taken next is what
        // the store must still hold after the refusal.
        QVERIFY(addSubject(u"MAT"_s, u"Mathematics"_s, u"Mathematics & Computing"_s));
        const QStringList before = storedSubjects();
        // The refused insert also logs a warning. It is announced for this row alone, because
        // QTest fails a test whose announced message never arrives.
        if (title.contains(u"Save Failed"_s))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"UNIQUE constraint failed"_s));
        SubjectsTab tab;
        tab.refresh();
        bool keptOpen = false;
        QStringList afterRefusal;
        // Capturing by reference is sound because the handler runs within onAddSubject, while
        // these locals still exist.
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            field<QLineEdit>(dialog, "subjectCodeEdit")->setText(code);
            field<QLineEdit>(dialog, "subjectNameEdit")->setText(name);
            // Typed as a person types it: the box shows the figure, in its range or not.
            QLineEdit *weeklyText = field<QSpinBox>(dialog, "weeklySpin")->findChild<QLineEdit *>();
            // Setting the text of the inner line edit goes round setValue, which would turn 0 into
            // 1 so that the refusal was never reached.
            weeklyText->setText(weekly);
            // Rejected after the click means the save did not close the form. The result is kept
            // and checked after onAddSubject returns.
            keptOpen = clickAction(dialog, "saveSubjectButton") == QDialog::Rejected;
            // Read between the two saves, since the second one adds a row and would hide anything
            // the first had written.
            afterRefusal = storedSubjects();
            DIALOG_COMPARE(field<QLineEdit>(dialog, "subjectCodeEdit")->text(), code);
            DIALOG_COMPARE(field<QLineEdit>(dialog, "subjectNameEdit")->text(), name);
            // cleanText gives the characters in the box; value() could not report a 0 that lies
            // outside the range.
            DIALOG_COMPARE(field<QSpinBox>(dialog, "weeklySpin")->cleanText(), weekly);
            // All three fields are put right whatever the row broke, so each row ends with the
            // same stored subject.
            field<QLineEdit>(dialog, "subjectCodeEdit")->setText(u"BIO"_s);
            field<QLineEdit>(dialog, "subjectNameEdit")->setText(u"Biology"_s);
            weeklyText->setText(u"3"_s);
            return clickAction(dialog, "saveSubjectButton");
        };
        tab.onAddSubject();
        QVERIFY(keptOpen);
        QCOMPARE(afterRefusal, before);
        QCOMPARE(titles().value(0), title);
        // A part of the message is enough, and the expected text goes through
        // sentenceForEngineWords so that a row may give the engine's own words.
        QVERIFY2(m_fixture->prompts.messages.value(0).text.contains(sentenceForEngineWords(text)),
                 qPrintable(m_fixture->prompts.messages.value(0).text));
        // The second message comes from the second click in the same form, which shows that the
        // refusal left it usable.
        QCOMPARE(titles().value(1), u"information|Subject Saved"_s);
        // The last row is the newest subject, as the list is ordered by id; sections 0, 1 and 5
        // are its code, name and weekly lessons.
        QCOMPARE(storedSubjects().last().section(u'|', 0, 1) + u'|' +
                     storedSubjects().last().section(u'|', 5, 5),
                 u"BIO|Biology|3"_s);
    }

    // Switched twice, a subject is back where it began; each switch is read back at once.
    void toggleTwice() {
        QVERIFY(addSubject(u"FRE"_s, u"French"_s, u"Foreign Languages"_s, u"Optional"_s));
        SubjectsTab tab;
        readWithFirstRowCurrent(tab);
        tab.onToggleSubjectCategory();
        QCOMPARE(tab.subjects().value(0).category, u"Compulsory"_s);
        // The row must still be current after the tab has read again; otherwise the second switch
        // would find no subject selected.
        QCOMPARE(tab.subjectTable()->currentIndex().row(), 0);
        tab.onToggleSubjectCategory();
        QCOMPARE(tab.subjects().value(0).category, u"Optional"_s);
        QCOMPARE(storedSubjects().value(0).section(u'|', 3, 3), u"Optional"_s);
        // Both switches are audited, and neither shows a message.
        QCOMPARE(auditCount(u"SUBJECT_TOGGLE"_s), 2);
        QCOMPARE(titles(), QStringList());
    }

    // With no current row each action answers with a message and changes nothing; a double click
    // on a row opens the form.
    void actionsNeedARow() {
        QVERIFY(addSubject(u"MAT"_s, u"Mathematics"_s, u"Mathematics & Computing"_s));
        SubjectsTab tab;
        // A plain refresh leaves no row current, which is why this test does not use
        // readWithFirstRowCurrent.
        tab.refresh();
        tab.onEditSubject();
        tab.onToggleSubjectCategory();
        tab.onDeleteSubject();
        QCOMPARE(titles(), (QStringList{u"information|Select Subject"_s, u"information|Select Subject"_s,
                                        u"warning|Select Subject"_s}));
        QCOMPARE(m_fixture->prompts.messages.value(1).text,
                 u"Please select a subject to toggle between Compulsory and Optional."_s);
        // No dialog title was recorded, so the edit stopped at its message without opening the
        // form.
        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList());
        QCOMPARE(storedSubjects().value(0).section(u'|', 3, 3), u"Compulsory"_s);
        // Emitting doubleClicked by hand does not move the current index as a real click would, so
        // the row is made current first.
        tab.subjectTable()->setCurrentIndex(tab.subjectTable()->model()->index(0, 1));
        emit tab.subjectTable()->doubleClicked(tab.subjectTable()->model()->index(0, 1));
        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList{u"Edit Subject / Learning Area"_s});
    }

    // Deleting asks first, names the subject as typed, and deletes only on a yes.
    void deleteSubject_data() {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("yes") << true
                             << QStringList{u"question|Delete Subject"_s, u"information|Subject Deleted"_s};
        QTest::newRow("no") << false << QStringList{u"question|Delete Subject"_s};
    }
    void deleteSubject() {
        QFETCH(bool, yes);
        QFETCH(QStringList, shown);
        QVERIFY(addSubject(u"ART"_s, u"<i>Art</i>"_s, u"Creative Arts"_s));
        SubjectsTab tab;
        readWithFirstRowCurrent(tab);
        // The answer has to be queued before the call, because the question takes it while
        // onDeleteSubject is running.
        m_fixture->prompts.answers.enqueue(yes);
        tab.onDeleteSubject();
        QCOMPARE(titles(), shown);
        QCOMPARE(m_fixture->prompts.messages.value(0).text,
                 u"Are you sure you want to delete subject '<i>Art</i> (ART)'?"_s);
        // Plain text format is what makes the box show "<i>Art</i>" literally; as rich text the
        // tags would vanish into italics.
        QCOMPARE(m_fixture->prompts.messages.value(0).format, Qt::PlainText);
        // The database, the tab's list and the audit must agree: a yes leaves 0 subjects and one
        // entry, a no leaves 1 and none.
        QCOMPARE(subjectCount(), yes ? 0 : 1);
        QCOMPARE(tab.subjects().size(), yes ? 0 : 1);
        QCOMPARE(auditCount(u"SUBJECT_DELETED"_s), yes ? 1 : 0);
    }

    // The standard subjects and streams of the active curricula: asked about with their names,
    // added once, and nothing more the second time; the classes tab reads them when next shown.
    void loadStandardSubjectsTwice() {
        CurriculumRegistry *registry = CurriculumRegistry::instance();
        // The selection decides which standard subjects are loaded and which names the question
        // lists, so it is made before the page exists.
        registry->setSelectedCurricula({u"kenyan_cbc"_s, u"british_cambridge"_s});
        StaffPage page;
        SubjectsTab *tab = page.subjectsTab();
        page.resize(kLaptopPage);
        page.showSubjectsTab();
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The first answer is no: the question is asked, and nothing may be added.
        m_fixture->prompts.answers.enqueue(false);
        tab->onResetDefaultSubjects();
        QCOMPARE(subjectCount(), 0);
        QCOMPARE(titles(), QStringList{u"question|Load Active Curricula Subjects"_s});
        QCOMPARE(
            m_fixture->prompts.messages.value(0).text,
            u"This will add default subjects for all active curricula at your school:\n• %1\n• %2\n\nProceed?"_s
                .arg(registry->findCurriculum(u"kenyan_cbc"_s).name,
                     registry->findCurriculum(u"british_cambridge"_s).name));

        m_fixture->prompts.answers.enqueue(true);
        tab->onResetDefaultSubjects();
        // The number of standard subjects is not fixed here; what the first accepted load adds
        // becomes the measure for the second.
        const int subjects = subjectCount();
        const QStringList streams = queryRows(m_fixture->db(), u"SELECT id FROM classes_and_streams"_s);
        QVERIFY(subjects > 0);
        QVERIFY(!streams.isEmpty());
        QCOMPARE(tab->subjects().size(), subjects);
        // The classes tab is not the one showing, so the load marks it stale; it reads the new
        // streams when showClassesTab is called below.
        QVERIFY(page.classesTab()->isStale());
        // mid(1) skips the question that was answered with no.
        QCOMPARE(titles().mid(1), (QStringList{u"question|Load Active Curricula Subjects"_s,
                                               u"information|Subjects Loaded"_s}));
        QCOMPARE(lastText(),
                 u"Standard subjects and streams for your school's active curricula have been added."_s);

        m_fixture->prompts.answers.enqueue(true);
        tab->onResetDefaultSubjects();
        QCOMPARE(subjectCount(), subjects);
        // Comparing the ids and not just their number also catches streams that were deleted and
        // added again.
        QCOMPARE(queryRows(m_fixture->db(), u"SELECT id FROM classes_and_streams"_s), streams);
        page.showClassesTab();
        QCOMPARE(page.classesTab()->streams().size(), streams.size());
    }

    // Loading the standard subjects is one change: a refused subject adds no subject and no stream
    // and says so, rather than announcing subjects that were never added.
    void aRefusedLoadAddsNothingAndSaysSo() {
        CurriculumRegistry::instance()->setSelectedCurricula({u"kenyan_cbc"_s});
        // Only the insert with the code RELI is refused. The others would succeed, so an empty
        // store afterwards shows that the load is undone as a whole.
        QVERIFY(exec(m_fixture->db(),
                     refusingWrites(u"INSERT"_s, u"school_subjects"_s, u"WHEN NEW.code = 'RELI'"_s)));
        StaffPage page;
        SubjectsTab *tab = page.subjectsTab();
        page.showSubjectsTab();
        m_fixture->prompts.answers.enqueue(true);
        tab->onResetDefaultSubjects();
        QCOMPARE(titles(),
                 (QStringList{u"question|Load Active Curricula Subjects"_s, u"critical|Load Failed"_s}));
        // Only the start is compared, as the reason for the refusal follows the colon.
        QVERIFY2(lastText().startsWith(u"No standard subjects or streams were added: "_s),
                 qPrintable(lastText()));
        QCOMPARE(subjectCount(), 0);
        QCOMPARE(queryRows(m_fixture->db(), u"SELECT id FROM classes_and_streams"_s), QStringList());
    }

    // The tab and its form on a laptop's screen in both themes: readable, no code cut.
    void screens() {
        QVERIFY(seedCatalogue());
        // A long code and a long name, so that the columns and the form are tried with more than
        // the short seeded texts.
        QVERIFY(addSubject(u"CRE-ADV"_s, u"Christian Religious Education (Advanced Options)"_s,
                           u"Humanities & Social Sciences"_s, u"Optional"_s, 5));
        StaffPage page;
        page.resize(kLaptopPage);
        page.showSubjectsTab();
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        SubjectsTab *tab = page.subjectsTab();
        QCOMPARE(tab->subjects().size(), 5);
        QStringList faults;
        // The handler adds what it finds in the form to the same list that the page's faults join
        // below.
        m_fixture->prompts.onDialog = pictureEachForm(u"staff-subject-form"_s, &faults);
        // The callback opens the form on the first row. It runs once in each theme, hence the two
        // dialogs expected below.
        faults << pageFaultsInBothThemes(page, u"staff-subjects"_s, [tab] {
            tab->subjectTable()->setCurrentIndex(tab->subjectTable()->model()->index(0, 0));
            tab->onEditSubject();
        });
        QCOMPARE(m_fixture->prompts.dialogTitles.size(), 2);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

// QTEST_MAIN creates the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(SubjectsCatalogueTest)
#include "tst_subjectscatalogue.moc"
