// The relief section and the duty tab of the timetable page: relief for an absent teacher
// (dated the day it was arranged, the cells handed over), the duty roster rotated by whoever
// may and the occurrence book kept, the tables read (the relief lessons a page at a time) with
// record text shown as written, and both drawn readably in both themes.

#include "TimetableFixture.h"
#include "core/security/AccessPolicy.h"
#include "support/ContrastCheck.h"
#include "support/ElidedCells.h"
#include "ui/pages/timetable/DutyRosterTab.h"
#include "ui/widgets/RegisterPager.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Drives the timetable page through its own buttons, lists and tabs, then compares what a person
// would see (table cells, message boxes, chip) with what the database and the activity log hold. A
// test stores its rows first and only then builds a TimetablePage, since the page fills its lists
// while it is constructed; later changes need a refresh to show. Helpers flatten table rows, boxes
// and query results into strings joined by "|", so one comparison covers text, order and count
// together. The constant here is the report text that rotation expects in every new duty row.
const QString kInitialReport =
    u"Duty active — Morning roll call verified; meals & learner safety inspected."_s;

// Every shown cell of a table's rows, joined by "|".
QStringList tableRows(const QTableView *table) {
    // Cells come from the model, not from what the view paints, so a text elided on screen is
    // still compared in full. A cell text that itself held "|" would shift the fields for callers
    // that split the row again, as rotation does.
    QStringList rows;
    const QAbstractItemModel *model = table->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        rows << cells.join(u'|');
    }
    return rows;
}

// Writes the register row directly, so no lesson changes hands and no activity log entry is made.
// The values are pasted into the SQL text: the first arg call fills the date and subject in one
// pass, the next two fill %3 and %4 in that order. An apostrophe in the subject would end the SQL
// string early.
bool addRelief(QSqlDatabase db, int absentId, int reliefId, const QString &date, const QString &subject) {
    return exec(db,
                u"INSERT INTO relief_assignments (date_iso, grade_level, day_of_week, slot_label, subject, "
                "absent_teacher_id, relief_teacher_id, reason) VALUES ('%1', 'Grade 7 (JSS)', 'Tuesday', "
                "'08:00 - 08:40', '%2', %3, %4, 'Seminar')"_s.arg(date, subject)
                    .arg(absentId)
                    .arg(reliefId));
}

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in "_data" supplies the
// rows for the test of the same name. Helpers therefore belong in the plain private section; moved
// under the slots, one without arguments would be taken for a test or refused for its return
// value.
class ReliefDutyTest : public PageTest<TimetableFixture> {
    Q_OBJECT

private:
    // One string for each box, as "kind|title|text", in the order the boxes were shown.
    QStringList messageLines() const { return m_fixture->messageLines(); }
    // "grade|day|slot|subject|teacher id" of every stored lesson, in id order.
    QStringList lessonsByTeacher() const {
        // Ordering by id makes a snapshot taken before an action comparable with one taken after
        // it. A lesson handed to another teacher differs in its last field only, and a lesson
        // added, lost or moved shows as well.
        return queryRows(m_fixture->db(), u"SELECT grade_level, day_of_week, slot_label, subject, teacher_id "
                                          "FROM timetable_entries ORDER BY id"_s);
    }

private slots:
    void reliefSectionAndDutyTabAreBuilt() {
        m_fixture->addStaff(u"TSC-01"_s, u"Achieng Mary"_s, u"Languages"_s);
        m_fixture->addStaff(u"TSC-02"_s, u"Kamau Peter"_s, u"Finance Office"_s);
        TimetablePage page;
        MasterTimetableTab *tab = page.masterTab();
        // Kamau works in the Finance Office and is left out of the absent list, so two staff rows
        // give one entry.
        QCOMPARE(comboTexts(tab->absentStaffCombo()), QStringList{u"Achieng Mary"_s});
        QCOMPARE(comboTexts(tab->absentDayCombo()), SmartTimetableEngine::weekDays());
        QCOMPARE(tab->reliefReasonEdit()->text(), u"Official KNEC / TSC Seminar"_s);
        QCOMPARE(tab->reliefReasonEdit()->placeholderText(), u"Reason for absence"_s);
        QCOMPARE(tab->reliefButton()->text(), glyphText(0xF0C0, u"Auto-Assign Stand-In Teachers"_s));

        DutyRosterTab *duties = page.dutyTab();
        QCOMPARE(duties->dutyWeekEdit()->text(), u"Current Week (Term 3 — 2026)"_s);
        QCOMPARE(duties->rotateButton()->text(), u"Auto-Rotate Weekly Duty Roster"_s);
        QCOMPARE(duties->occurrenceButton()->text(), u"Log Occurrence Book (OB) Entry"_s);
        QStringList headers;
        // Each table's headers become one joined string, so a renamed, missing or reordered column
        // in either table fails the single comparison below.
        for (const QTableView *table : {duties->dutyTable(), duties->reliefTable()}) {
            QStringList names;
            for (int column = 0; column < table->model()->columnCount(); ++column)
                names << table->model()->headerData(column, Qt::Horizontal).toString();
            headers << names.join(u'|');
        }
        QCOMPARE(headers, (QStringList{u"Teacher on Duty|Staff No|Week|Statutory Duty Area (TSC / MoE)|Daily "
                                       "Occurrence Book (OB) Inspection Report"_s,
                                       u"Date|Day & Period|Class & Subject|Absent Teacher|Assigned Relief "
                                       "Teacher|Reason"_s}));
        QCOMPARE(duties->reliefTable()->maximumHeight(), 180);
    }

    // Relief is dated the day it was arranged, whichever day the absence falls on; each lesson
    // goes to the first free qualified colleague, else the last free one, and the cell follows.
    // With nobody to choose as absent, the button does nothing.
    void reliefAssignment_data() {
        QTest::addColumn<bool>("withStaff");
        QTest::addColumn<QString>("reason");
        // The reason plays no part in this row, because the test ends before any reason is used.
        QTest::newRow("no staff listed") << false << QString();
        QTest::newRow("wednesday, arranged on monday") << true << u"  District seminar  "_s;
        QTest::newRow("no reason given") << true << u"   "_s;
    }

    void reliefAssignment() {
        QFETCH(bool, withStaff);
        QFETCH(QString, reason);
        QVERIFY(m_fixture->addGrade(kGrade7));
        // The ids stay 0 when no staff are stored; that case returns before any of them is read.
        int absent = 0, science = 0, languages = 0;
        if (withStaff) {
            absent = m_fixture->addStaff(u"TSC-01"_s, u"Otieno Baraka"_s, u"Mathematics"_s);
            science = m_fixture->addStaff(u"TSC-02"_s, u"Wekesa John"_s, u"Sciences"_s);
            languages = m_fixture->addStaff(u"TSC-03"_s, u"<b>Achieng</b> Mary"_s, u"Languages"_s);
            // Slot 1 tests who is free: Wekesa is teaching Biology in Grade 8 then, which leaves
            // Achieng. Slot 2 tests who is preferred: both are free, and Wekesa of Sciences must
            // get the Mathematics lesson. The Monday lesson must stay with Otieno, since only the
            // chosen day is covered.
            QVERIFY(m_fixture->addLesson(kGrade7, u"Wednesday"_s, kSlot1, u"Mathematics"_s, absent));
            QVERIFY(m_fixture->addLesson(kGrade7, u"Wednesday"_s, kSlot2, u"Mathematics"_s, absent));
            QVERIFY(m_fixture->addLesson(kGrade8, u"Wednesday"_s, kSlot1, u"Biology"_s, science));
            QVERIFY(m_fixture->addLesson(kGrade7, u"Monday"_s, kSlot1, u"Mathematics"_s, absent));
        }
        TimetablePage page;
        MasterTimetableTab *tab = page.masterTab();
        tab->absentDayCombo()->setCurrentText(u"Wednesday"_s);
        tab->reliefReasonEdit()->setText(reason);
        const QStringList before = lessonsByTeacher();
        tab->reliefButton()->click();
        // With an empty absent list the click must leave no trace: no box, no changed lesson and
        // no activity log entry.
        if (!withStaff) {
            QCOMPARE(messageLines(), QStringList());
            QCOMPARE(lessonsByTeacher(), before);
            QCOMPARE(auditCount(u"RELIEF_AUTO_ASSIGN"_s), 0);
            return;
        }
        // A reason of blanks is stored as this fallback, which differs from the text the field
        // starts with ("Official KNEC / TSC Seminar"). Any other reason is stored trimmed, so "
        // District seminar  " becomes "District seminar".
        const QString why = reason.trimmed().isEmpty() ? u"Official TSC / School Duty"_s : reason.trimmed();
        QCOMPARE(messageLines(), QStringList{u"information|Stand-In Relief Teachers Assigned|Auto-assigned 2 "
                                             "stand-in relief lessons for Otieno Baraka on Wednesday."_s});
        // Rows keep their places because relief rewrites the teacher of the stored lesson: the
        // first goes to Achieng, the second to Wekesa, and the last two are untouched.
        QCOMPARE(lessonsByTeacher(),
                 (QStringList{u"Grade 7 (JSS)|Wednesday|08:00 - 08:40|Mathematics|%1"_s.arg(languages),
                              u"Grade 7 (JSS)|Wednesday|08:40 - 09:20|Mathematics|%1"_s.arg(science),
                              u"Grade 8 (JSS)|Wednesday|08:00 - 08:40|Biology|%1"_s.arg(science),
                              u"Grade 7 (JSS)|Monday|08:00 - 08:40|Mathematics|%1"_s.arg(absent)}));
        // Newest first, under Monday's date, with the day of the absence; names as written.
        page.dutyTab()->refresh();
        // Both rows carry the same date, so the order shown comes from the order of storing: the
        // 08:40 lesson was covered second and stands first.
        QCOMPARE(tableRows(page.dutyTab()->reliefTable()),
                 (QStringList{u"2026-03-02|Wednesday (08:40 - 09:20)|Grade 7 (JSS) — Mathematics|Otieno "
                              "Baraka|Wekesa John|"_s +
                                  why,
                              u"2026-03-02|Wednesday (08:00 - 08:40)|Grade 7 (JSS) — Mathematics|Otieno "
                              "Baraka|<b>Achieng</b> Mary|"_s +
                                  why}));
        // The page was read again: Wednesday's row of the grid shows the relief teachers.
        QCOMPARE(cellShows(tab->weeklyGrid(), 2, 0), u"Mathematics|👤 <b>Achieng</b> Mary"_s);
    }

    // Relief that cannot be stored with its activity log entry, or whose staff could not be read,
    // assigns nothing and says so under its own title, never under "Assigned".
    void reliefFailureAssignsNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("the write lock held") << u"lock"_s;
        QTest::newRow("the commit refused") << u"commit"_s;
        QTest::newRow("the staff unread") << u"staff"_s;
        QTest::newRow("the entry refused") << u"entry"_s;
    }
    // Each kind breaks a different step of the run, yet the outcome checked is the same: lessons
    // as before, no relief rows, no activity log entry, and warnings only. A new way to fail can
    // be added as one more data row with its own branch below.
    void reliefFailureAssignsNothing() {
        QFETCH(QString, kind);
        QVERIFY(m_fixture->addGrade(kGrade7));
        const int absent = m_fixture->addStaff(u"TSC-01"_s, u"Otieno Baraka"_s, u"Mathematics"_s);
        QVERIFY(m_fixture->addStaff(u"TSC-02"_s, u"Wekesa John"_s, u"Sciences"_s));
        QVERIFY(m_fixture->addLesson(kGrade7, u"Wednesday"_s, kSlot1, u"Mathematics"_s, absent));
        TimetablePage page;
        MasterTimetableTab *tab = page.masterTab();
        tab->absentDayCombo()->setCurrentText(u"Wednesday"_s);
        // Makes sure the run concerns Otieno. Wekesa is in the list too, and a click for him would
        // have no lesson to cover, so the failure would not be exercised.
        QCOMPARE(tab->absentStaffCombo()->currentData().toInt(), absent);
        const QStringList before = lessonsByTeacher();
        // Stays null for the "staff" and "entry" kinds, which are set up with SQL instead; the
        // lifting step below tests for that.
        std::unique_ptr<WriteObstacle> obstacle;
        if (kind == u"staff"_s) {
            // The table is renamed only after the page has read it, so the absent list still
            // offers Otieno and it is the click that meets the unreadable staff.
            QVERIFY(exec(m_fixture->db(), u"ALTER TABLE staff RENAME TO away"_s));
        } else if (kind == u"entry"_s) {
            // Every cover is stored and only the run's own entry is refused: the cover must go
            // with it.
            QVERIFY(exec(m_fixture->db(),
                         u"CREATE TRIGGER no_relief_entry BEFORE INSERT ON audit_logs WHEN NEW.action = "
                         "'RELIEF_AUTO_ASSIGN' BEGIN SELECT RAISE(ABORT, 'audit log is read-only'); END"_s));
        } else {
            // Checking ok() keeps the test honest: if the obstacle did not take hold, the relief
            // would simply succeed and the failure path would not be reached.
            obstacle = m_fixture->obstacle(kind);
            QVERIFY(obstacle->ok());
        }
        tab->reliefButton()->click();
        // The obstacle goes before anything is checked, so that the queries below read an ordinary
        // database again.
        if (obstacle) QVERIFY(obstacle->lift());
        if (kind == u"staff"_s) QVERIFY(exec(m_fixture->db(), u"ALTER TABLE away RENAME TO staff"_s));
        if (kind == u"entry"_s) QVERIFY(exec(m_fixture->db(), u"DROP TRIGGER no_relief_entry"_s));
        // The page reads again before it tells: staff it cannot read are said so first.
        const QStringList shown = messageLines();
        // Must come before last(), which may not be called on an empty list.
        QVERIFY(!shown.isEmpty());
        QVERIFY2(shown.last().startsWith(
                     u"warning|Stand-In Relief Teachers Not Assigned|No relief was assigned: "_s),
                 qPrintable(shown.join(u'\n')));
        // Several boxes may appear, but none may be of the "information" kind that reports a
        // successful assignment.
        for (const QString &line : shown)
            QVERIFY2(line.startsWith(u"warning|"_s), qPrintable(line));
        QCOMPARE(lessonsByTeacher(), before);
        QCOMPARE(scalar(m_fixture->db(), u"SELECT COUNT(*) FROM relief_assignments"_s).toInt(), 0);
        QCOMPARE(auditCount(u"RELIEF_AUTO_ASSIGN"_s), 0);
    }

    // Only a principal or an administrator rotates the roster: the engine decides and the box
    // says what it answered. Rotating starts every occurrence book again; a cleared week label
    // rotates the current week.
    void rotation_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("week");
        QTest::newRow("teacher refused") << u"Teacher"_s << u"Week 4"_s;
        QTest::newRow("principal, week named") << u"Principal"_s << u"  Week 4 (Term 2)  "_s;
        QTest::newRow("principal, label cleared") << u"Principal"_s << u"   "_s;
    }

    // The same click is made in each role. A teacher must find the old roster untouched, while a
    // principal must find it replaced by five fresh rows.
    void rotation() {
        QFETCH(QString, role);
        QFETCH(QString, week);
        QVERIFY(m_fixture->addGrade(kGrade7));
        QList<int> teachers;
        for (int i = 1; i <= 3; ++i)
            teachers << m_fixture->addStaff(u"TSC-0%1"_s.arg(i), u"Teacher %1"_s.arg(i), u"Sciences"_s);
        // One duty with its own zone, week and report exists beforehand. It is the evidence in
        // both directions: it must survive a refusal and must be gone after a rotation.
        QVERIFY(m_fixture->addDuty(teachers.at(2), u"Old zone"_s));
        QVERIFY(exec(m_fixture->db(), u"UPDATE teacher_duties SET occurrence_report = 'Gate late', "
                                      "week_label = 'Week 3'"_s));
        TimetableFixture::signIn(role);
        TimetablePage page;
        page.selectTab(1);
        DutyRosterTab *duties = page.dutyTab();
        duties->refresh();
        duties->dutyWeekEdit()->setText(week);
        duties->rotateButton()->click();

        // Refusal and success share the box's kind and title, so only the text and the unchanged
        // table tell them apart.
        if (role == u"Teacher"_s) {
            QCOMPARE(messageLines(), QStringList{u"information|Weekly Teacher-on-Duty Roster Updated|"_s +
                                                 AccessPolicy::timetableRefusal()});
            QCOMPARE(tableRows(duties->dutyTable()),
                     QStringList{u"Teacher 3|TSC-03|Week 3|Old zone|Gate late"_s});
            return;
        }
        const QString label = week.trimmed();
        QCOMPARE(messageLines(), QStringList{u"information|Weekly Teacher-on-Duty Roster Updated|Generated "
                                             "statutory Teacher-on-Duty (TOD) roster for '%1' (5 duty zones "
                                             "assigned)."_s.arg(label)});
        const QStringList rows = tableRows(duties->dutyTable());
        // Five zones are shared by three teachers, so at least one teacher appears more than once.
        // A sixth row would mean that the old duty had been kept.
        QCOMPARE(rows.size(), 5);
        for (const QString &row : rows) {
            const QStringList cells = row.split(u'|');
            // Field 2 is the week and field 4 the report. "  Week 4 (Term 2)  " is stored trimmed,
            // while a label of blanks is stored as "Current Week (Term 3)".
            QCOMPARE(cells.at(2), label.isEmpty() ? u"Current Week (Term 3)"_s : label);
            QCOMPARE(cells.at(4), kInitialReport);
        }
        // The chip and the banner name the new roster once the grid is shown again.
        const QString first = rows.first().section(u'|', 0, 0);
        page.selectTab(0);
        page.masterTab()->refresh();
        QCOMPARE(page.masterTab()->dutyChip()->text(), u"On Duty: "_s + first);
    }

    // The remarks typed are saved trimmed into the row chosen, its other fields as stored; a
    // cancelled book, or remarks of blanks only, keep the report; without a row chosen the
    // person is asked to choose one.
    void occurrenceBook_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("report");
        QTest::newRow("saved trimmed") << 1 << int(QDialog::Accepted) << u"  Meals late; <i>gate</i> ok  "_s
                                       << u"Meals late; <i>gate</i> ok"_s;
        QTest::newRow("cancelled") << 1 << int(QDialog::Rejected) << u"Something"_s << u"Gate late"_s;
        QTest::newRow("blanks") << 1 << int(QDialog::Accepted) << u"    "_s << u"Gate late"_s;
        // The answer and the typed text go unused in this row, because no input dialog opens; -1
        // stands for no selection.
        QTest::newRow("no row chosen") << -1 << int(QDialog::Accepted) << u"Something"_s << u"Gate late"_s;
    }

    void occurrenceBook() {
        QFETCH(int, row);
        QFETCH(int, answer);
        QFETCH(QString, typed);
        QFETCH(QString, report);
        const int first = m_fixture->addStaff(u"TSC-01"_s, u"Achieng Mary"_s, u"Languages"_s);
        const int second = m_fixture->addStaff(u"TSC-02"_s, u"Wekesa John"_s, u"Sciences"_s);
        QVERIFY(m_fixture->addDuty(first, u"Main Gate"_s));
        QVERIFY(m_fixture->addDuty(second, u"Dining Hall"_s));
        // Both duties get the same report, so a save that reached the wrong row, or both rows,
        // would show in the query at the end.
        QVERIFY(exec(m_fixture->db(), u"UPDATE teacher_duties SET occurrence_report = 'Gate late', "
                                      "week_label = 'Week 3', duty_days = 'Monday - Friday'"_s));
        TimetablePage page;
        DutyRosterTab *duties = page.dutyTab();
        duties->refresh();
        if (row >= 0) duties->dutyTable()->setCurrentIndex(duties->dutyTable()->model()->index(row, 0));
        QString asked;
        // Runs inside the click below, while the dialog is open, and its return value becomes the
        // dialog's result. A dialog of another type is rejected and leaves "asked" empty, which
        // fails the comparison for the cases with a row chosen.
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            auto *input = qobject_cast<QInputDialog *>(dialog);
            if (!input) return int(QDialog::Rejected);
            // Recorded before the typed text replaces it, so the last part proves that the dialog
            // opens on the stored report.
            asked = u"%1|%2|%3"_s.arg(input->windowTitle(), input->labelText(), input->textValue());
            input->setTextValue(typed);
            return answer;
        };
        duties->occurrenceButton()->click();
        if (row < 0) {
            QCOMPARE(messageLines(),
                     QStringList{u"warning|Select Duty Row|Select a Teacher-on-Duty row to log a "
                                 "daily Occurrence Book entry."_s});
            QCOMPARE(asked, QString());
        } else {
            QCOMPARE(messageLines(), QStringList());
            QCOMPARE(asked,
                     u"Teacher-on-Duty Occurrence Book (Wekesa John)|Enter daily inspection remarks (Meals "
                     "quality, gate punctuality, discipline, visitors):|Gate late"_s);
        }
        // The first duty must read the same in every case. The second changes in its report alone,
        // and only for remarks that are accepted and not blank.
        QCOMPARE(queryRows(m_fixture->db(), u"SELECT teacher_id, week_label, duty_area, duty_days, "
                                            "occurrence_report, status FROM teacher_duties ORDER BY id"_s),
                 (QStringList{u"%1|Week 3|Main Gate|Monday - Friday|Gate late|Active"_s.arg(first),
                              u"%1|Week 3|Dining Hall|Monday - Friday|%2|Active"_s.arg(second).arg(report)}));
        // The test calls no refresh after the click, so a saved report has to reach the table
        // through the tab itself.
        QCOMPARE(tableRows(duties->dutyTable()).last(), u"Wekesa John|TSC-02|Week 3|Dining Hall|"_s + report);
    }

    // Years of relief lessons are read a page at a time, newest first; a lesson whose teachers
    // left the staff names them by their part.
    void reliefLessonsArePaged() {
        const int absent = m_fixture->addStaff(u"TSC-01"_s, u"Achieng Mary"_s, u"Languages"_s);
        const int relief = m_fixture->addStaff(u"TSC-02"_s, u"Wekesa John"_s, u"Sciences"_s);
        // One transaction around the 250 inserts spares SQLite a separate commit for each row.
        QVERIFY(exec(m_fixture->db(), u"BEGIN"_s));
        // Dates run through days 1 to 28 and do not follow the order of storing: lesson 250 gets 1
        // + 250 % 28 = 27, so 27 January, while lesson 27 has the later 28 January. Lesson 250
        // also names teachers 999 and 998, who are not on the staff.
        for (int i = 1; i <= 250; ++i)
            QVERIFY(addRelief(m_fixture->db(), i == 250 ? 999 : absent, i == 250 ? 998 : relief,
                              u"2026-01-%1"_s.arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                              u"Subject %1"_s.arg(i)));
        QVERIFY(exec(m_fixture->db(), u"COMMIT"_s));
        TimetablePage page;
        DutyRosterTab *duties = page.dutyTab();
        duties->refresh();
        QCOMPARE(duties->reliefPager()->total(), 250);
        QCOMPARE(duties->reliefLessons().size(), 100);
        // Lesson 250 leads although other lessons have a later date, so "newest" means last
        // stored. Its unknown teachers show as "Absent Teacher" and "Relief Teacher".
        QCOMPARE(tableRows(duties->reliefTable()).first(),
                 u"2026-01-27|Tuesday (08:00 - 08:40)|Grade 7 (JSS) — Subject 250|Absent Teacher|Relief "
                 "Teacher|Seminar"_s);
        // Pages count from 0, so this is the third: lessons 250 to 151, then 150 to 51, then the
        // remaining 50, ending with lesson 1.
        duties->reliefPager()->goToPage(2);
        QCOMPARE(duties->reliefLessons().size(), 50);
        QCOMPARE(duties->reliefLessons().last().subject, u"Subject 1"_s);
        QCOMPARE(duties->reliefLessons().last().absent_teacher_name, u"Achieng Mary"_s);
    }

    // Relief lessons that could not be read are said so, never shown as no lesson covered; read
    // again, they are back.
    void unreadReliefIsSaidSo() {
        const int absent = m_fixture->addStaff(u"TSC-01"_s, u"Achieng Mary"_s, u"Languages"_s);
        const int relief = m_fixture->addStaff(u"TSC-02"_s, u"Wekesa John"_s, u"Sciences"_s);
        QVERIFY(addRelief(m_fixture->db(), absent, relief, u"2026-01-06"_s, u"Mathematics"_s));
        TimetablePage page;
        DutyRosterTab *duties = page.dutyTab();
        duties->refresh();
        QCOMPARE(duties->reliefLessons().size(), 1);
        // Renaming the table makes the next read fail while its row is kept. The name is put back
        // straight after that refresh, so the one further down can succeed.
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE relief_assignments RENAME TO away"_s));
        duties->refresh();
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE away RENAME TO relief_assignments"_s));
        // The row shown earlier must go when the read fails; the warning, and not the empty table,
        // tells the person why.
        QCOMPARE(duties->reliefTable()->model()->rowCount(), 0);
        QCOMPARE(messageLines().size(), 1);
        QVERIFY2(messageLines().first().startsWith(
                     u"warning|Records Not Read|The relief register could not be read ("_s),
                 qPrintable(messageLines().first()));
        duties->refresh();
        QCOMPARE(duties->reliefLessons().size(), 1);
    }

    void screens() {
        QVERIFY(m_fixture->addGrade(kGrade7));
        QList<int> staff;
        const QStringList names = {u"Otieno Baraka Ochieng'"_s, u"Achieng Mary Atieno-Wanjiku"_s,
                                   u"Wekesa John Barasa"_s, u"Njeri Faith Wambui"_s,
                                   u"Kiprono Daniel Kiplagat"_s};
        for (int i = 0; i < names.size(); ++i)
            staff << m_fixture->addStaff(u"TSC-%1"_s.arg(1000 + i), names.at(i), u"Sciences"_s);
        // Five lessons for one teacher on one day give the relief table five rows to draw once he
        // is marked absent.
        for (int i = 0; i < 5; ++i)
            QVERIFY(m_fixture->addLesson(kGrade7, u"Wednesday"_s, SmartTimetableEngine::periodSlots().at(i),
                                         u"Integrated Science"_s, staff.at(0), u"Lab 1"_s));
        TimetablePage page;
        page.resize(kLaptopPage);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.masterTab()->absentDayCombo()->setCurrentText(u"Wednesday"_s);
        // Relief and rotation run before any picture is taken, so both tables on the duty tab have
        // contents to check for contrast and width.
        page.masterTab()->reliefButton()->click();
        page.selectTab(1);
        page.dutyTab()->rotateButton()->click();
        for (const bool dark : {false, true}) {
            dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
            const QString theme = dark ? u"dark"_s : u"light"_s;
            for (const int tabIndex : {0, 1}) {
                page.selectTab(tabIndex);
                // Reads the page again under the new theme, and the events are then processed so
                // that the checks see the finished layout.
                page.refreshFilters();
                QApplication::processEvents();
                const QList<ContrastFault> faults = contrastFaults(&page);
                QVERIFY2(faults.isEmpty(), qPrintable(describe(faults)));
                QVERIFY(keepPicture(page.grab().toImage(),
                                    u"timetable-%1-%2"_s.arg(tabIndex ? u"duties"_s : u"relief"_s, theme)));
            }
            QCOMPARE(elidedCodeCells(page.dutyTab()->dutyTable()), QStringList());
            QCOMPARE(elidedCodeCells(page.dutyTab()->reliefTable()), QStringList());
        }
        // The theme is set on the application, not on the page, so it would otherwise outlast this
        // test.
        applyLightTheme(qApp);
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it.
QTEST_MAIN(ReliefDutyTest)
#include "tst_reliefduty.moc"
