// The classes-and-streams tab offscreen: the register's cells, inks and totals, the grade filter
// against the search, the stream form (its defaults, the class teacher it shows, what saving
// writes, and a refusal keeping the form open with what was typed) and deleting, which needs a
// row, no active learner and a yes.

#include "StaffFixture.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SqliteHandle.h"
#include "support/EngineSentence.h"
#include "ui/pages/staff/ClassStreamsTab.h"
#include "ui/widgets/ThemeTokens.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// The codes keep the order the tab holds its streams in, so comparing this list checks the
// register's sorting as well as its filtering.
QStringList classCodes(const ClassStreamsTab &tab) {
    QStringList codes;
    for (const ClassStreamRecord &stream : tab.streams())
        codes << stream.grade_level + u' ' + stream.stream_name;
    return codes;
}

// Reads the staff row straight from the database, past the tab. The homeroom is written there as
// "Grade 5 (East)", with the stream in brackets, while classCodes joins the same class as "Grade 5
// East".
QString assignedClass(int staffId) {
    return scalar(DatabaseManager::instance()->database(),
                  u"SELECT assigned_class FROM staff WHERE id = %1"_s.arg(staffId))
        .toString();
}

// "grade|stream|teacher id|teacher|room|capacity|year" of every stored stream, by id.
QStringList storedStreams() {
    // Ordering by id puts the newest stream last, which refusalKeepsTheForm relies on when it
    // takes last() as the row just saved.
    return queryRows(
        DatabaseManager::instance()->database(),
        u"SELECT grade_level, stream_name, class_teacher_id, class_teacher_name, room, capacity, "
        "academic_year FROM classes_and_streams ORDER BY id"_s);
}

// The tab read once, its first row current.
void readWithFirstRowCurrent(ClassStreamsTab &tab) {
    // The read has to come first: an index into a model without rows is invalid and would leave no
    // current row for the edit and delete actions. Callers store at least one stream beforehand.
    tab.refresh();
    tab.streamTable()->setCurrentIndex(tab.streamTable()->model()->index(0, 0));
}

} // namespace

// The slots drive a real tab and look at both ends: what its widgets show and what the database
// holds. Forms open during the tab's own call, so a slot sets prompts.onDialog before calling the
// action, and the number that callback returns stands as the form's result.
class ClassStreamsTest : public PageTest<StaffFixture> {
    Q_OBJECT

    QStringList titles() const { return messageTitles(m_fixture->prompts); }
    // With no message recorded the index is -1, for which value() gives a default entry, so the
    // comparison fails on an empty text instead of reading outside the list.
    QString lastText() const {
        return m_fixture->prompts.messages.value(m_fixture->prompts.messages.size() - 1).text;
    }

private slots:
    // Fill shown whole but judged unrounded, a stream without a teacher's name in grey though
    // its teacher id counts, an empty room and year, and the totals over what is shown.
    void registerCells() {
        // Set before any stream is added, so the rows carry 2025. The row whose year is blanked
        // below then shows "2026", which tells the fallback for an empty year apart from this
        // setting.
        QVERIFY(DatabaseManager::instance()->setSetting(u"academic_year"_s, u"2025"_s));
        const int grace = addStaff(u"STF-001"_s, u"Grace Wanjiru"_s);
        // 43 learners on 48 seats is 89.58%: the cell rounds it to 90%, yet the ink stays the open
        // one because the unrounded share is below 90.
        QVERIFY(addStream(u"Grade 1"_s, u"East"_s, 48, grace, u"Grace Wanjiru"_s, u"Room 4"_s));
        // 45 learners on 50 seats is exactly 90%, the lowest share that takes the full ink. Its
        // cell reads the same "90%" as the East row, so only the ink separates the two.
        QVERIFY(addStream(u"Grade 1"_s, u"West"_s, 50, 0, u"Unassigned"_s, u""_s));
        // Teacher id 7 has no name beside it and this slot adds no such member. The cell therefore
        // reads as unassigned, while the total of assigned homeroom teachers still counts the
        // stream.
        QVERIFY(addStream(u"Grade 10 (Senior)"_s, u"North"_s, 45, 7, u""_s, u"Lab 2"_s));
        const int empty = addStream(u"Grade 2"_s, u"South"_s, 45);
        QVERIFY(empty);
        // Zero seats would make the fill a division by zero; the row must come out as "0 / 0 seats
        // (0%)" in the open ink.
        QVERIFY(exec(
            m_fixture->db(),
            u"UPDATE classes_and_streams SET capacity = 0, academic_year = '' WHERE id = %1"_s.arg(empty)));
        QVERIFY(enrolLearners(u"Grade 1"_s, u"East"_s, 43));
        QVERIFY(enrolLearners(u"Grade 1"_s, u"West"_s, 45));
        // Transferred learners take no seat: West stays at 45 of 50 instead of 48.
        QVERIFY(enrolLearners(u"Grade 1"_s, u"West"_s, 3, u"Transferred"_s));
        QVERIFY(enrolLearners(u"Grade 10 (Senior)"_s, u"North"_s, 40));

        ClassStreamsTab tab;
        tab.refresh();
        QTableView *table = tab.streamTable();
        QCOMPARE(table->model()->rowCount(), 4);
        QCOMPARE(rowTexts(table, 0),
                 (QStringList{u"Grade 1"_s, u"East"_s, u"Grade 1 East"_s, u"CBC"_s, u"Grace Wanjiru"_s,
                              u"Room 4"_s, u"43 / 48 seats (90%)"_s, u"2025"_s}));
        QCOMPARE(rowTexts(table, 1).mid(4),
                 (QStringList{u"— Unassigned —"_s, u"—"_s, u"45 / 50 seats (90%)"_s, u"2025"_s}));
        QCOMPARE(rowTexts(table, 2).mid(4),
                 (QStringList{u"— Unassigned —"_s, u"Lab 2"_s, u"40 / 45 seats (89%)"_s, u"2025"_s}));
        QCOMPARE(rowTexts(table, 3).mid(4),
                 (QStringList{u"— Unassigned —"_s, u"Room 1"_s, u"0 / 0 seats (0%)"_s, u"2026"_s}));

        // Each entry is row, column and theme token. Column 4 is the teacher and column 6 the
        // fill; rows 0 and 1 of column 6 are the pair that both show 90%.
        const QList<std::tuple<int, int, const char *>> inks = {
            {0, 1, "stream-name-ink"},       {0, 4, "stream-teacher-ink"}, {1, 4, "stream-unassigned-ink"},
            {2, 4, "stream-unassigned-ink"}, {0, 6, "stream-open-ink"},    {1, 6, "stream-full-ink"},
            {2, 6, "stream-open-ink"},       {3, 6, "stream-open-ink"}};
        for (const auto &[row, column, token] : inks)
            QCOMPARE(table->model()->index(row, column).data(Qt::ForegroundRole).value<QColor>(),
                     themeColour(token));
        // Only the grade and stream name, columns 0 and 1, are bold.
        for (int column = 0; column < 8; ++column)
            QCOMPARE(table->model()->index(0, column).data(Qt::FontRole).value<QFont>().bold(), column <= 1);

        // Capacity is 48 + 50 + 45 + 0 = 143 and enrolment 43 + 45 + 40 + 0 = 128. The two
        // assigned teachers are the member on East and the bare id 7 on North.
        QCOMPARE(tab.summary()->text(),
                 u"Total Streams: <b>4</b> | Seating Capacity: <b>143</b> | Enrolled Learners: <b>128</b> | "
                 "Homeroom Teachers Assigned: <b>2 / 4</b>"_s);
    }

    // A class list that could not be read says so over an empty register, never "Total Streams:
    // 0", and the staff form is not opened on the classes it could not read.
    void unreadClassesSaySo() {
        QVERIFY(addStream(u"Grade 1"_s, u"East"_s, 48));
        ClassStreamsTab tab;
        // Renaming the table makes the next read fail with a real database error, while the stored
        // stream survives for the second refresh.
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE classes_and_streams RENAME TO away"_s));
        tab.refresh();
        // The table is put back before anything is checked, because a failed check leaves the slot
        // at once and would skip the rename.
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE away RENAME TO classes_and_streams"_s));
        QCOMPARE(tab.streamTable()->model()->rowCount(), 0);
        QVERIFY2(tab.summary()->text().startsWith(u"The class list could not be read ("_s),
                 qPrintable(tab.summary()->text()));
        // A failed read must not stick: the next refresh fills the register again.
        tab.refresh();
        QCOMPARE(classCodes(tab), QStringList{u"Grade 1 East"_s});
    }

    // A refresh reads the streams and the grade filter's choices in one statement, whatever was
    // typed: the filter offers every grade the school holds (one only its learners are in among
    // them, in counting order), never only those the search kept.
    void oneReadForStreamsAndGrades_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        // The register sorts grades as text, so "Grade 10" comes before "Grade 2". The filter's
        // choices, compared at the end of the slot, run in counting order: 2, 9, 10.
        QTest::newRow("no search") << QString()
                                   << QStringList{u"Grade 10 (Senior) North"_s, u"Grade 2 South"_s};
        QTest::newRow("search") << u"North"_s << QStringList{u"Grade 10 (Senior) North"_s};
    }
    void oneReadForStreamsAndGrades() {
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        QVERIFY(addStream(u"Grade 10 (Senior)"_s, u"North"_s));
        QVERIFY(addStream(u"Grade 2"_s, u"South"_s));
        // No stream is stored for this grade, so it can reach the filter only through its
        // learners.
        QVERIFY(enrolLearners(u"Grade 9 (JSS)"_s, u"East"_s, 2));
        ClassStreamsTab tab;
        {
            // Typing into the search makes the tab filter by itself, as filterAndSearch shows.
            // With the signals blocked, the refresh below is the first read that sees the text.
            // The block ends with this scope.
            const QSignalBlocker quiet(tab.search());
            tab.search()->setText(search);
        }
        // Created after the set-up and right before the refresh, so the inserts and the tab's
        // construction are not counted.
        const SqliteStatementCounter counter(m_fixture->db());
        tab.refresh();
        QCOMPARE(counter.statements(), 1);
        QCOMPARE(classCodes(tab), shown);
        QCOMPARE(comboTexts(tab.gradeFilter()), (QStringList{u"All Grade Levels"_s, u"Grade 2"_s,
                                                             u"Grade 9 (JSS)"_s, u"Grade 10 (Senior)"_s}));
    }

    // The grade filter takes a grade whole; the search finds a text anywhere in the grade, stream,
    // teacher or room, in any letter case, and finds grades the filter never offers.
    void filterAndSearch_data() {
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        const QString all = u"All Grade Levels"_s;
        const QStringList grade1 = {u"Grade 1 East"_s, u"Grade 1 West"_s};
        // The same words give different rows by filter and by search: as a filter "Grade 1" must
        // equal the whole grade, as a search it is also found inside "Grade 10 (Senior)".
        QTest::newRow("grade filter Grade 1") << u"Grade 1"_s << QString() << grade1;
        QTest::newRow("search Grade 1")
            << all << u"Grade 1"_s
            << QStringList{u"Grade 1 East"_s, u"Grade 1 West"_s, u"Grade 10 (Senior) North"_s};
        QTest::newRow("both") << u"Grade 1"_s << u"Grade 1"_s << grade1;
        QTest::newRow("teacher, any case") << all << u"GRACE"_s << QStringList{u"Grade 1 East"_s};
        QTest::newRow("room") << all << u"lab"_s << QStringList{u"Grade 10 (Senior) North"_s};
        QTest::newRow("typed grade") << all << u"Remedial"_s << QStringList{u"Remedial Class Blue"_s};
        // Filter and search must both hold. "Lab" is found only in the room of the Grade 10
        // stream, which the grade filter has already left out.
        QTest::newRow("nothing") << u"Grade 1"_s << u"Lab"_s << QStringList();
    }
    void filterAndSearch() {
        QFETCH(QString, grade);
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        QVERIFY(addStream(u"Grade 1"_s, u"East"_s, 45, 0, u"Grace Wanjiru"_s));
        QVERIFY(addStream(u"Grade 1"_s, u"West"_s));
        QVERIFY(addStream(u"Grade 10 (Senior)"_s, u"North"_s, 45, 0, u"Unassigned"_s, u"Lab 2"_s));
        QVERIFY(addStream(u"Remedial Class"_s, u"Blue"_s));
        ClassStreamsTab tab;
        // The filter gets its grades from this read, so it must run before findText below can find
        // them.
        tab.refresh();
        // The grades the school's classes hold, its own "Remedial Class" among them.
        QVERIFY(tab.gradeFilter()->findText(u"Remedial Class"_s) > 0);
        // The entry for all grades stays first, which is why the custom grade above has to be
        // found at an index greater than 0: that rules out both this entry and the -1 of a text
        // not found.
        QCOMPARE(tab.gradeFilter()->itemText(0), u"All Grade Levels"_s);
        // No refresh is called after this: changing the filter and typing the search must each
        // bring the register up to date on their own.
        tab.gradeFilter()->setCurrentIndex(tab.gradeFilter()->findText(grade));
        tab.search()->setText(search);
        QCOMPARE(classCodes(tab), shown);
    }

    // A new stream's form as it opens, saved untouched: the first grade and stream name, no
    // class teacher, "Room 101", 45 desks and the school's year.
    void newStreamDefaults() {
        ClassStreamsTab tab;
        tab.refresh();
        // The callback has to return a number, so it cannot use QCOMPARE, which leaves a function
        // with a bare return when it fails; DIALOG_COMPARE takes its place inside forms.
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            DIALOG_COMPARE(dialog->windowTitle(), u"Add New Institutional Class & Stream"_s);
            DIALOG_COMPARE(field<QComboBox>(dialog, "curriculumCombo")->currentData().toString(),
                           u"kenyan_cbc"_s);
            DIALOG_COMPARE(field<QComboBox>(dialog, "gradeCombo")->currentText(), u"PP1"_s);
            DIALOG_COMPARE(field<QComboBox>(dialog, "streamCombo")->currentText(), u"East"_s);
            DIALOG_COMPARE(field<QComboBox>(dialog, "teacherCombo")->currentText(), u"— Unassigned —"_s);
            DIALOG_COMPARE(field<QLineEdit>(dialog, "roomEdit")->text(), u"Room 101"_s);
            DIALOG_COMPARE(field<QSpinBox>(dialog, "capacitySpin")->value(), 45);
            DIALOG_COMPARE(field<QLineEdit>(dialog, "yearEdit")->text(), u"2026"_s);
            return clickAction(dialog, "saveStreamButton");
        };
        tab.onAddClassStream();
        // The box shows "— Unassigned —" with dashes, but what is stored is teacher id 0 and the
        // plain word "Unassigned".
        QCOMPARE(storedStreams(), QStringList{u"PP1|East|0|Unassigned|Room 101|45|2026"_s});
        QCOMPARE(titles(), QStringList{u"information|Class Stream Saved"_s});
        QCOMPARE(lastText(),
                 u"Class stream 'PP1 East' configured successfully.\nClass Teacher: Unassigned\nVenue: "
                 "Room 101"_s);
        // The slot does not refresh after the save, so the new stream is listed only if the tab
        // read the classes again itself.
        QCOMPARE(classCodes(tab), QStringList{u"PP1 East"_s});
    }

    // The last member in staff-number order who matches by id or by name is the one shown.
    void classTeacherShown_data() {
        QTest::addColumn<QString>("byId");
        QTest::addColumn<QString>("byName");
        QTest::addColumn<QString>("shown");
        // The first column is a staff number, since database ids exist only once the slot has
        // added the staff. An empty one means that no member matches by id.
        QTest::newRow("id alone") << u"STF-002"_s << u"Someone Else"_s << u"Baraka Njoroge"_s;
        // STF-001 matches by id and STF-002 by name. Going through the staff in number order, the
        // second match replaces the first, so the STF-002 member is shown; the next row swaps the
        // two kinds of match with the same outcome.
        QTest::newRow("later name over earlier id")
            << u"STF-001"_s << u"Baraka Njoroge"_s << u"Baraka Njoroge"_s;
        QTest::newRow("later id over earlier name")
            << u"STF-002"_s << u"Amina Otieno"_s << u"Baraka Njoroge"_s;
        QTest::newRow("name alone") << QString() << u"Amina Otieno"_s << u"Amina Otieno"_s;
        QTest::newRow("teacher gone") << QString() << u"Departed Teacher"_s << u"— Unassigned —"_s;
    }
    void classTeacherShown() {
        QFETCH(QString, byId);
        QFETCH(QString, byName);
        QFETCH(QString, shown);
        const QHash<QString, int> ids = {{u"STF-001"_s, addStaff(u"STF-001"_s, u"Amina Otieno"_s)},
                                         {u"STF-002"_s, addStaff(u"STF-002"_s, u"Baraka Njoroge"_s)}};
        // The record is filled by hand instead of read from the tab, so that its teacher id and
        // name can point at different people. It carries the id of a stored stream, so saving
        // changes that row and adds none.
        ClassStreamRecord stream;
        stream.id = addStream(u"Grade 4"_s, u"East"_s);
        stream.grade_level = u"Grade 4"_s;
        stream.stream_name = u"East"_s;
        // 99 stands for a teacher id that neither of the two members holds.
        stream.class_teacher_id = byId.isEmpty() ? 99 : ids.value(byId);
        stream.class_teacher_name = byName;
        stream.room = u"Room 1"_s;
        ClassStreamsTab tab;
        QString chosen;
        m_fixture->prompts.onDialog = [&chosen](QDialog *dialog) {
            const QString text = field<QComboBox>(dialog, "teacherCombo")->currentText();
            // An entry may carry more after the name, starting with " (", and only the part before
            // it is kept. The unassigned entry has no such part and comes through whole.
            chosen = text.section(u" ("_s, 0, 0);
            return clickAction(dialog, "saveStreamButton");
        };
        tab.openClassStreamDialog(stream);
        QCOMPARE(chosen, shown);
        // Saved untouched, the stream keeps the teacher shown; one no longer on staff is dropped.
        const int expectedId = shown == u"Baraka Njoroge"_s ? ids.value(u"STF-002"_s)
                               : shown == u"Amina Otieno"_s ? ids.value(u"STF-001"_s)
                                                            : 0;
        // The stored id and name both follow the member shown, not the record passed in: in the
        // "id alone" row the name "Someone Else" is replaced by that of the STF-002 member. With
        // nobody matched, 0 and "Unassigned" are written.
        QCOMPARE(storedStreams(), QStringList{u"Grade 4|East|%1|%2|Room 1|45|2026"_s.arg(expectedId)
                                                  .arg(expectedId ? shown : u"Unassigned"_s)});
    }

    // A staff registry that could not be read opens no stream form: its teacher box would hold
    // "Unassigned" alone, and saving the class would drop its class teacher.
    void unreadStaffOpensNoForm() {
        const int grace = addStaff(u"STF-001"_s, u"Grace Wanjiru"_s);
        ClassStreamRecord stream;
        stream.id = addStream(u"Grade 4"_s, u"East"_s, 45, grace, u"Grace Wanjiru"_s, u"Room 1"_s);
        QVERIFY(stream.id);
        stream.grade_level = u"Grade 4"_s;
        stream.stream_name = u"East"_s;
        stream.class_teacher_id = grace;
        stream.class_teacher_name = u"Grace Wanjiru"_s;
        stream.room = u"Room 1"_s;
        stream.capacity = 45;
        // Taken before the staff table is moved, as the state that must still stand at the end.
        const QStringList before = storedStreams();
        ClassStreamsTab tab;
        int forms = 0;
        bool restored = false;
        // May be called from the form and again after it. The flag keeps a second call from
        // renaming a table that is no longer called "away", which would fail.
        const auto restore = [&] {
            if (!restored) restored = exec(m_fixture->db(), u"ALTER TABLE away RENAME TO staff"_s);
        };
        // The registry is back before a form's save, so only the read that fills the box fails.
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            ++forms;
            restore();
            return clickAction(dialog, "saveStreamButton");
        };
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE staff RENAME TO away"_s));
        tab.openClassStreamDialog(stream);
        // When no form opens, as expected, this is the call that brings the staff table back.
        restore();
        QVERIFY(restored);
        QCOMPARE(forms, 0);
        QCOMPARE(storedStreams(), before);
        QCOMPARE(titles().value(0), u"warning|Records Not Read"_s);
        QVERIFY2(
            m_fixture->prompts.messages.value(0).text.startsWith(u"The staff registry could not be read ("_s),
            qPrintable(m_fixture->prompts.messages.value(0).text));
    }

    // A new class teacher takes the class as their homeroom, and the former one's row no longer
    // names it: the row and the class name one class teacher.
    void newClassTeacherTakesTheClass() {
        const int former = addStaff(u"STF-001"_s, u"Amina Otieno"_s);
        // The new teacher starts with another homeroom, so the check below shows that the old
        // class is replaced and not merely that an empty field is filled.
        const int next = addStaff(u"STF-002"_s, u"Baraka Njoroge"_s, QString(), u"Grade 9 (KJSEA) (West)"_s);
        QVERIFY(addStream(u"Grade 5"_s, u"East"_s, 45, former, u"Amina Otieno"_s));
        // Makes sure the former teacher really holds the class at the start; without this, the
        // empty homeroom checked at the end could have been empty all along.
        QCOMPARE(assignedClass(former), u"Grade 5 (East)"_s);
        ClassStreamsTab tab;
        readWithFirstRowCurrent(tab);
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            DIALOG_COMPARE(dialog->windowTitle(), u"Edit Class & Stream Configuration"_s);
            QComboBox *teacher = field<QComboBox>(dialog, "teacherCombo");
            // Matched by its beginning because the entry may go on after the name with a part in
            // brackets; an exact search for the name could then give -1 and clear the choice.
            teacher->setCurrentIndex(teacher->findText(u"Baraka Njoroge"_s, Qt::MatchStartsWith));
            return clickAction(dialog, "saveStreamButton");
        };
        tab.onEditClassStream();
        QCOMPARE(assignedClass(next), u"Grade 5 (East)"_s);
        QCOMPARE(assignedClass(former), QString());
        QCOMPARE(tab.streams().value(0).class_teacher_name, u"Baraka Njoroge"_s);
        QCOMPARE(lastText(), u"Class stream 'Grade 5 East' configured successfully.\nClass Teacher: Baraka "
                             "Njoroge\nVenue: Room 1"_s);
    }

    // A missing grade or stream name, or a save the database refuses, says why over the form and
    // keeps it open with what was typed; put right, the same form saves.
    void refusalKeepsTheForm_data() {
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // A single space counts as no grade, and two spaces as no stream name, so the form must
        // look past blanks when it decides that something is missing.
        QTest::newRow("no grade") << u" "_s << u"East"_s << QString() << u"warning|Missing Details"_s
                                  << u"Please specify both Grade Level and Stream Name."_s;
        QTest::newRow("no stream name")
            << u"Grade 3"_s << u"  "_s << QString() << u"warning|Missing Details"_s
            << u"Please specify both Grade Level and Stream Name."_s;
        // Clashes with the "Grade 1 East" stream that the slot stores first.
        QTest::newRow("same stream twice") << u"Grade 1"_s << u"East"_s << QString()
                                           << u"critical|Save Failed"_s << u"UNIQUE constraint failed"_s;
        QTest::newRow("write lock held")
            << u"Grade 3"_s << u"East"_s << u"lock"_s << u"critical|Save Failed"_s << u"database is locked"_s;
    }
    void refusalKeepsTheForm() {
        QFETCH(QString, grade);
        QFETCH(QString, stream);
        QFETCH(QString, obstacle);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QVERIFY(addStream(u"Grade 1"_s, u"East"_s));
        const QStringList before = storedStreams();
        // Declared outside the callback so that the lock lasts through the first save and can be
        // lifted from inside the form before the second.
        std::unique_ptr<WriteObstacle> lock;
        if (obstacle == u"lock"_s) {
            lock = m_fixture->holdWriteLock();
            QVERIFY(lock->ok());
            // An expected warning that never comes fails the test, so it is announced only for the
            // rows where the save reaches the database; the "Missing Details" rows are turned back
            // before that.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"database is locked"_s));
        } else if (title.contains(u"Save Failed"_s)) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"UNIQUE constraint failed"_s));
        }
        ClassStreamsTab tab;
        tab.refresh();
        bool keptOpen = false;
        QStringList afterRefusal;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            field<QComboBox>(dialog, "gradeCombo")->setEditText(grade);
            field<QComboBox>(dialog, "streamCombo")->setEditText(stream);
            field<QLineEdit>(dialog, "roomEdit")->setText(u"Science Lab 9"_s);
            field<QSpinBox>(dialog, "capacitySpin")->setValue(38);
            // Rejected here means that the click did not accept the form, which is therefore still
            // open for the checks and the second save.
            keptOpen = clickAction(dialog, "saveStreamButton") == QDialog::Rejected;
            // Read between the two saves, because the second one adds a row and would hide
            // anything the refused one had written.
            afterRefusal = storedStreams();
            DIALOG_COMPARE(field<QLineEdit>(dialog, "roomEdit")->text(), u"Science Lab 9"_s);
            DIALOG_COMPARE(field<QSpinBox>(dialog, "capacitySpin")->value(), 38);
            // The box must still hold exactly what was typed, even the lone space of the "no
            // grade" row.
            DIALOG_COMPARE(field<QComboBox>(dialog, "gradeCombo")->currentText(), grade);
            // Must come before the second click, or that save would meet the same lock.
            if (lock) lock->lift();
            // "Grade 3 West" is free in each of the cases, so the second save has nothing left to
            // refuse. Room and capacity are not typed again: the stored "Science Lab 9" and 38
            // come from before the refusal.
            field<QComboBox>(dialog, "gradeCombo")->setEditText(u"Grade 3"_s);
            field<QComboBox>(dialog, "streamCombo")->setEditText(u"West"_s);
            return clickAction(dialog, "saveStreamButton");
        };
        tab.onAddClassStream();
        QVERIFY(keptOpen);
        QCOMPARE(afterRefusal, before);
        QCOMPARE(titles().value(0), title);
        QVERIFY2(m_fixture->prompts.messages.value(0).text.contains(sentenceForEngineWords(text)),
                 qPrintable(m_fixture->prompts.messages.value(0).text));
        QCOMPARE(titles().value(1), u"information|Class Stream Saved"_s);
        QCOMPARE(storedStreams().last(), u"Grade 3|West|0|Unassigned|Science Lab 9|38|2026"_s);
    }

    // Another curriculum offers its own grade levels; a grade it lists too stays chosen.
    void curriculumChangeRefillsGrades_data() {
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("curriculum");
        QTest::addColumn<QString>("shown");
        // The form opens on kenyan_cbc, so each row is a switch away from it. "Grade 1" is in both
        // lists and stays; "Grade 7 (JSS)" is not among the new levels, and the choice falls to
        // "Standard 1".
        QTest::newRow("listed by both") << u"Grade 1"_s << u"generic"_s << u"Grade 1"_s;
        QTest::newRow("not listed") << u"Grade 7 (JSS)"_s << u"kenyan_844"_s << u"Standard 1"_s;
    }
    void curriculumChangeRefillsGrades() {
        QFETCH(QString, grade);
        QFETCH(QString, curriculum);
        QFETCH(QString, shown);
        ClassStreamsTab tab;
        QStringList levels;
        QString after;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            QComboBox *grades = field<QComboBox>(dialog, "gradeCombo");
            // The grade is chosen first, so that the change of curriculum below has a choice to
            // keep or to drop.
            grades->setCurrentIndex(grades->findText(grade));
            QComboBox *curricula = field<QComboBox>(dialog, "curriculumCombo");
            curricula->setCurrentIndex(curricula->findData(curriculum));
            // Copied while the form is open and compared after it has closed, since its boxes
            // cannot be counted on once the action returns.
            levels = comboTexts(grades);
            after = grades->currentText();
            // Closing without a save must leave the database empty, which the last check of this
            // slot confirms.
            return int(QDialog::Rejected);
        };
        tab.onAddClassStream();
        QCOMPARE(levels, CurriculumRegistry::instance()->gradeLevelsFor(curriculum));
        QCOMPARE(after, shown);
        QCOMPARE(storedStreams(), QStringList());
    }

    // A refresh alone makes no row current, so both actions stop at a message: editing opens no
    // form, and deleting does not get as far as its question.
    void actionsNeedARow() {
        QVERIFY(addStream(u"Grade 1"_s, u"East"_s));
        ClassStreamsTab tab;
        tab.refresh();
        tab.onEditClassStream();
        tab.onDeleteClassStream();
        QCOMPARE(titles(), (QStringList{u"information|Select Class Stream"_s, u"warning|Select Stream"_s}));
        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList());
        QCOMPARE(storedStreams().size(), 1);
        // A double-click on a row opens that row's form.
        tab.streamTable()->setCurrentIndex(tab.streamTable()->model()->index(0, 2));
        // Sending the signal by hand does not move the current row as a real double-click would,
        // so the row is made current first. Column 2 shows that the click need not land on the
        // first column.
        emit tab.streamTable()->doubleClicked(tab.streamTable()->model()->index(0, 2));
        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList{u"Edit Class & Stream Configuration"_s});
    }

    // Deleting is refused while active learners are enrolled, asked about otherwise, and done
    // only on a yes; the database's refusal is shown as it gave it.
    void deleteStream_data() {
        QTest::addColumn<QString>("learners");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("deleted");
        // The yes is queued here too but never used: the refusal comes before the question, so no
        // question appears among the titles.
        QTest::newRow("active learners")
            << u"Active"_s << true << QString() << QStringList{u"critical|Cannot Delete Stream"_s} << false;
        // Enrolled learners who are not active do not hold the stream back.
        QTest::newRow("no active learner, yes")
            << u"Transferred"_s << true << QString()
            << QStringList{u"question|Delete Class Stream"_s, u"information|Stream Deleted"_s} << true;
        QTest::newRow("answer no") << QString() << false << QString()
                                   << QStringList{u"question|Delete Class Stream"_s} << false;
        QTest::newRow("write lock held")
            << QString() << true << u"lock"_s
            << QStringList{u"question|Delete Class Stream"_s, u"critical|Delete Failed"_s} << false;
    }
    void deleteStream() {
        QFETCH(QString, learners);
        QFETCH(bool, yes);
        QFETCH(QString, obstacle);
        QFETCH(QStringList, shown);
        QFETCH(bool, deleted);
        QVERIFY(addStream(u"Grade 6 (KPSEA)"_s, u"North"_s));
        if (!learners.isEmpty()) QVERIFY(enrolLearners(u"Grade 6 (KPSEA)"_s, u"North"_s, 2, learners));
        ClassStreamsTab tab;
        readWithFirstRowCurrent(tab);
        std::unique_ptr<WriteObstacle> lock;
        if (!obstacle.isEmpty()) {
            lock = m_fixture->holdWriteLock();
            QVERIFY(lock->ok());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"database is locked"_s));
        }
        // Queued before the delete, because the question is asked and answered inside that call.
        m_fixture->prompts.answers.enqueue(yes);
        tab.onDeleteClassStream();
        // Lifted only after the delete has been refused, and confirmed, before the stored rows and
        // the audit trail are read.
        if (lock) QVERIFY(lock->lift());
        QCOMPARE(titles(), shown);
        // The refusal is the only message when learners are active; in the other cases the
        // question comes first and the outcome, if there is one, follows it.
        if (learners == u"Active"_s)
            QCOMPARE(lastText(),
                     u"Cannot delete stream 'Grade 6 (KPSEA) North' because it currently has 2 active "
                     "enrolled learners.\nPlease reassign or transfer learners first."_s);
        else
            QCOMPARE(m_fixture->prompts.messages.value(0).text,
                     u"Are you sure you want to permanently delete class stream 'Grade 6 (KPSEA) North'?"_s);
        if (lock)
            QVERIFY2(lastText().contains(sentenceForEngineWords(u"database is locked"_s)),
                     qPrintable(lastText()));
        QCOMPARE(storedStreams().size(), deleted ? 0 : 1);
        // The register must agree with the database: the row goes from the tab without a refresh
        // here, and stays after a no or a failed delete.
        QCOMPARE(tab.streams().size(), deleted ? 0 : 1);
        // Only a delete that went through leaves an audit entry; a refusal, a no and a locked
        // database leave none.
        QCOMPARE(auditCount(u"CLASS_STREAM_DELETED"_s), deleted ? 1 : 0);
    }
};

// The tab is made of widgets, so the tests need the application object this macro sets up. The moc
// include after it is required because the Q_OBJECT class is declared in a source file and not in
// a header.
QTEST_MAIN(ClassStreamsTest)
#include "tst_classstreams.moc"
