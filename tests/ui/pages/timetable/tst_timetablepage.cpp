// The timetable page and its week grid: the cells a week of entries fills, the subject colours,
// the live badge, what is left out and what is counted, the filters and the duty chip, what a
// refresh keeps, the live-status banner, record text shown as written, and the page drawn
// readably in both themes.

#include "TimetableFixture.h"
#include "support/ContrastCheck.h"
#include "ui/pages/timetable/DutyRosterTab.h"
#include "ui/pages/timetable/TimetableCards.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMap>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Checks the week grid and what surrounds it by storing lessons, building a TimetablePage and
// reading back cells, chips, filters and banner. The grid has five day rows and eight columns,
// with tea at column 3 and lunch at column 6, so the sixth period sits in column 7; the expected
// positions rest on that layout. Helpers turn headers and cells into short texts for comparison.
// Where the date matters a test pins the clock, before the page is built or before the refresh
// that should notice it. Other tests follow widget identity and redraw signals to see how much
// work a refresh does.
QStringList headerTexts(const QTableWidget *grid, Qt::Orientation orientation) {
    QStringList texts;
    const int count = orientation == Qt::Horizontal ? grid->columnCount() : grid->rowCount();
    for (int section = 0; section < count; ++section)
        texts << grid->model()->headerData(section, orientation).toString();
    return texts;
}

// How many cells of each kind the grid holds.
QMap<QString, int> cellKinds(const QTableWidget *grid) {
    // A cell counts as a lesson unless it shows exactly "free", "tea" or "lunch", so an unexpected
    // text would appear under "lesson". A kind with no cells has no key at all, which lets one map
    // comparison also prove that a grid holds no lessons.
    QMap<QString, int> kinds;
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int column = 0; column < grid->columnCount(); ++column) {
            const QString shows = cellShows(grid, row, column);
            ++kinds[shows == u"free"_s || shows == u"tea"_s || shows == u"lunch"_s ? shows : u"lesson"_s];
        }
    return kinds;
}

} // namespace

// Slots ending in "_data" feed the test of the same name, one run for each row. Helpers of the
// class itself would have to stay out of the slots section, which is why the ones above are free
// functions.
class TimetablePageTest : public PageTest<TimetableFixture> {
    Q_OBJECT

private slots:
    void frame() {
        // WhenShown puts off the first read, and this page is never shown. What follows is
        // therefore the bare frame, before any record has been read.
        TimetablePage page(nullptr, Page::FirstRead::WhenShown);
        QCOMPARE(page.findChild<QLabel *>(u"PageTitle"_s)->text(), u"Master & Class Timetable Matrix"_s);
        QCOMPARE(page.findChild<QLabel *>(u"PageSubtitle"_s)->text(),
                 u"Constraint-based schedule distribution, Teacher-on-Duty (TOD) roster & stand-in relief "
                 "engine"_s);
        QCOMPARE(buttonClassMismatches(&page,
                                       {{glyphText(0xF02F, u"Print Timetable (PDF)"_s), u"SecondaryButton"_s},
                                        {u"⚡  Auto-Generate Master Timetable"_s, u"SuccessButton"_s},
                                        {glyphText(0xF067, u"Add / Edit Slot"_s), u"PrimaryButton"_s}}),
                 QStringList());
        QCOMPARE(page.tabWidget()->count(), 2);
        // A single "&" in a tab's text marks a keyboard shortcut in Qt, so the doubled one is how
        // a visible ampersand is written.
        QCOMPARE(page.tabWidget()->tabText(0), u"Master && Class Timetable"_s);
        QCOMPARE(page.tabWidget()->tabText(1), u"Teacher-on-Duty (TOD) && Occurrence Book"_s);
        // Nothing is read before the page is first shown.
        MasterTimetableTab *tab = page.masterTab();
        // The missing tick sets an unread page apart from one that was read and found empty, whose
        // chip says "✓ 0 Lessons Allocated".
        QCOMPARE(tab->lessonsChip()->text(), u"0 Lessons Allocated"_s);
        QCOMPARE(tab->dutyChip()->text(), u"Duty: Unassigned"_s);

        const QTableWidget *grid = tab->weeklyGrid();
        // The breaks take columns of their own, so period and column numbers drift apart: period 4
        // is column 4 and period 6 is column 7, counting columns from 0.
        QCOMPARE(headerTexts(grid, Qt::Horizontal),
                 (QStringList{
                     u"Period 1\n08:00 – 08:40"_s, u"Period 2\n08:40 – 09:20"_s, u"Period 3\n09:20 – 10:00"_s,
                     iconGlyph(0xF0F4) + u" Tea Break\n10:00 – 10:30"_s, u"Period 4\n10:30 – 11:10"_s,
                     u"Period 5\n11:10 – 11:50"_s, iconGlyph(0xF2E7) + u" Lunch & Clubs\n11:50 – 14:00"_s,
                     u"Period 6\n14:00 – 14:40"_s}));
        // Every symbol of the headers is in a font the program brings along.
        const QFontMetrics headerFont(grid->horizontalHeader()->font());
        // Each character may come from the header's own font or from the icon font. The loop takes
        // one QChar at a time, so a symbol that needs a surrogate pair would be tested as two
        // halves.
        const QFontMetrics iconMetrics(iconFont(10));
        for (const QString &header : headerTexts(grid, Qt::Horizontal))
            for (const QChar c : header)
                QVERIFY2(c.isSpace() || headerFont.inFont(c) || iconMetrics.inFont(c), qPrintable(header));
        QCOMPARE(headerTexts(grid, Qt::Vertical),
                 (QStringList{u"MON"_s, u"TUE"_s, u"WED"_s, u"THU"_s, u"FRI"_s}));
        // Columns 3 and 6 are the tea and lunch breaks, which have widths of their own.
        QCOMPARE(grid->columnWidth(3), 85);
        QCOMPARE(grid->columnWidth(6), 100);
        QCOMPARE(grid->horizontalHeader()->minimumSectionSize(), 68);
        QCOMPARE(grid->rowHeight(4), 94);
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(grid->selectionMode(), QAbstractItemView::NoSelection);
        QVERIFY(!grid->showGrid());
    }

    // The page opens on a grade that has lessons, a teacher's own class first; a grade without
    // any is shown only when no grade has lessons.
    void opensOnAGradeWithLessons_data() {
        QTest::addColumn<QStringList>("taught");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("opens");
        QTest::newRow("no lessons anywhere") << QStringList() << u"Principal"_s << kGrade7;
        QTest::newRow("lessons in one grade") << QStringList{kGrade8} << u"Principal"_s << kGrade8;
        // Grade 9's lesson is stored first, yet the page must open on Grade 8, so the order of the
        // grades decides and not the order of storing.
        QTest::newRow("first taught grade") << QStringList{kGrade9, kGrade8} << u"Principal"_s << kGrade8;
        QTest::newRow("teacher's own class") << QStringList{kGrade8, kGrade9} << u"Teacher"_s << kGrade9;
        QTest::newRow("teacher's class untaught") << QStringList{kGrade8} << u"Teacher"_s << kGrade8;
    }
    void opensOnAGradeWithLessons() {
        QFETCH(QStringList, taught);
        QFETCH(QString, role);
        QFETCH(QString, opens);
        for (const QString &grade : {kGrade7, kGrade8, kGrade9})
            QVERIFY(m_fixture->addGrade(grade));
        // This member's class is Grade 9 with a stream added, "Grade 9 (JSS) (East)", so opening
        // on it means matching the grade without the stream. The user name links the record to the
        // person signed in.
        const int own = m_fixture->addStaff(u"TSC-01"_s, u"Wanjiru Kamau"_s, u"Languages"_s,
                                            kGrade9 + u" (East)"_s, u"wkamau"_s);
        QVERIFY(own > 0);
        for (const QString &grade : std::as_const(taught))
            QVERIFY(m_fixture->addLesson(grade, u"Monday"_s, kSlot1, u"English"_s, own));
        // The role has to be set before the page is built, because the opening grade is chosen
        // during construction.
        TimetableFixture::signIn(role);
        TimetablePage page;
        QCOMPARE(page.masterTab()->classFilter()->currentText(), opens);
        // At most one lesson is stored for each grade, so the chip says 1 when the opened grade is
        // taught and 0 when none is.
        QCOMPARE(page.masterTab()->lessonsChip()->text(),
                 u"✓ %1 Lessons Allocated"_s.arg(taught.contains(opens) ? 1 : 0));
    }

    // On a laptop's screen the five days of the week show at once, the page scrolling rather
    // than the grid.
    void weekShowsWhole() {
        QVERIFY(m_fixture->addGrade(kGrade7));
        TimetablePage page;
        page.resize(kLaptopPage);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Lets the pending layout work finish, since the heights compared below are final only
        // after it.
        QApplication::processEvents();
        const QTableWidget *grid = page.masterTab()->weeklyGrid();
        const int lastDay = grid->rowCount() - 1;
        // Friday's bottom edge must lie inside the grid's viewport. A scroll bar maximum of 0 then
        // confirms that the grid has nothing left to scroll.
        QVERIFY(grid->rowViewportPosition(lastDay) + grid->rowHeight(lastDay) <= grid->viewport()->height());
        QCOMPARE(grid->verticalScrollBar()->maximum(), 0);
        auto *scroll = page.findChild<QScrollArea *>();
        QVERIFY(scroll);
        // The grid must also fit the page's own scroll area, otherwise the five days could not be
        // on screen together however the page was scrolled.
        QVERIFY(grid->height() <= scroll->viewport()->height());
    }

    void emptyGradeShowsFreePeriods() {
        QVERIFY(m_fixture->addGrade(kGrade7));
        QVERIFY(m_fixture->addGrade(kGrade8));
        const int teacher = m_fixture->addStaff(u"TSC-01"_s, u"Otieno Baraka"_s, u"Sciences"_s);
        // The lesson makes the page open on Grade 7, so choosing Grade 8 afterwards is a real
        // change and the chip is seen to drop from 1 to 0.
        QVERIFY(m_fixture->addLesson(kGrade7, u"Monday"_s, kSlot1, u"Mathematics"_s, teacher));
        TimetablePage page;
        MasterTimetableTab *tab = page.masterTab();
        QCOMPARE(tab->classFilter()->currentText(), kGrade7);
        QCOMPARE(tab->lessonsChip()->text(), u"✓ 1 Lessons Allocated"_s);

        tab->classFilter()->setCurrentText(kGrade8);
        // Five days of eight columns make 40 cells: six periods a day give 30 free ones, and each
        // break gives 5.
        QCOMPARE(cellKinds(tab->weeklyGrid()),
                 (QMap<QString, int>{{u"free"_s, 30}, {u"tea"_s, 5}, {u"lunch"_s, 5}}));
        for (int row = 0; row < 5; ++row) {
            QCOMPARE(cellShows(tab->weeklyGrid(), row, 3), u"tea"_s);
            QCOMPARE(cellShows(tab->weeklyGrid(), row, 6), u"lunch"_s);
        }
        QCOMPARE(tab->lessonsChip()->text(), u"✓ 0 Lessons Allocated"_s);
        QCOMPARE(tab->dutyChip()->text(), u"Duty: Unassigned"_s);
        const auto *free = tab->weeklyGrid()->cellWidget(2, 7)->findChild<QLabel *>(u"freePeriodText"_s);
        QCOMPARE(free->text(), u"+ Free Period"_s);
    }

    // Several subjects match more than one key, and these rows fix which key wins. "Computer
    // Science" holds both "scien" and "comp" and must be science; "Creative Arts" holds "cre" and
    // "art" and must be humanities. Reordering the checks in subjectLook would change such
    // colours.
    void subjectColours_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("icon");
        QTest::newRow("maths") << u"Mathematics"_s << 1 << u"maths"_s << u"📐"_s;
        QTest::newRow("phys before pe") << u"Physical Education"_s << 2 << u"science"_s << u"🔬"_s;
        QTest::newRow("scien before comp") << u"Computer Science"_s << 2 << u"science"_s << u"🔬"_s;
        QTest::newRow("english") << u"English"_s << 3 << u"language"_s << u"📖"_s;
        // Capitals show that the match does not depend on letter case.
        QTest::newRow("kiswahili") << u"KISWAHILI"_s << 3 << u"language"_s << u"📖"_s;
        QTest::newRow("cre before art") << u"Creative Arts"_s << 4 << u"humanities"_s << u"🌍"_s;
        QTest::newRow("agriculture") << u"Agriculture"_s << 5 << u"technical"_s << u"💻"_s;
        QTest::newRow("music") << u"Music"_s << 6 << u"arts"_s << u"🎨"_s;
        // "Business Studies" does not contain "busn", so it gets the same look as an empty
        // subject: group 1, the default.
        QTest::newRow("busn is not business") << u"Business Studies"_s << 1 << u"maths"_s << u"📐"_s;
        QTest::newRow("empty") << QString() << 1 << u"maths"_s << u"📐"_s;
    }

    void subjectColours() {
        QFETCH(QString, subject);
        QFETCH(int, group);
        QFETCH(QString, tone);
        QFETCH(QString, icon);
        QCOMPARE(subjectLook(subject).group, group);
        // Built without a room and not live, so neither badge may exist, not even as an empty
        // label.
        const TimetableSlotCard card(subject, u"Grade 7"_s, QString(), true, false);
        QCOMPARE(card.property("tone").toString(), tone);
        QCOMPARE(card.findChild<QLabel *>(u"lessonIcon"_s)->text(), icon);
        QVERIFY(!card.findChild<QLabel *>(u"lessonRoom"_s));
        QVERIFY(!card.findChild<QLabel *>(u"lessonLive"_s));
    }

    // A card shown again for another lesson looks as one built for it: its tone and the inks
    // that follow it, its texts, and only the badges the lesson has.
    void cardShownAgainLooksBuiltAnew_data() {
        QTest::addColumn<bool>("roomBefore");
        QTest::addColumn<bool>("liveBefore");
        QTest::addColumn<bool>("roomAfter");
        QTest::addColumn<bool>("liveAfter");
        QTest::newRow("badges come") << false << false << true << true;
        QTest::newRow("badges go") << true << true << false << false;
        QTest::newRow("room stays, live comes") << true << false << true << true;
    }

    // One card is built for a different lesson and then shown this one, while its neighbour is
    // built for this one directly. Every property compared must agree, so anything showLesson
    // forgets to update appears as a difference.
    void cardShownAgainLooksBuiltAnew() {
        QFETCH(bool, roomBefore);
        QFETCH(bool, liveBefore);
        QFETCH(bool, roomAfter);
        QFETCH(bool, liveAfter);
        const QString room = roomAfter ? u"Lab 2"_s : QString();
        // Both cards sit in one shown window, because isVisible() is false for a child whose
        // window is not shown and the visibility check would then prove nothing.
        QWidget host;
        auto *layout = new QHBoxLayout(&host);
        auto *kept = new TimetableSlotCard(u"Mathematics"_s, u"Grade 7"_s,
                                           roomBefore ? u"Room 4"_s : QString(), true, liveBefore, &host);
        auto *built = new TimetableSlotCard(u"English"_s, u"Grade 8"_s, room, false, liveAfter, &host);
        layout->addWidget(kept);
        layout->addWidget(built);
        host.resize(400, 120);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Takes the same arguments that "built" was constructed with. They must be kept alike, or
        // the two cards would differ for a reason that has nothing to do with reuse.
        kept->showLesson(u"English"_s, u"Grade 8"_s, room, false, liveAfter);
        QCOMPARE(kept->property("tone").toString(), built->property("tone").toString());
        // The tone property could be right while the colours still belong to the old lesson, so
        // the palettes are compared as well, here and for each label.
        QCOMPARE(kept->palette().color(QPalette::Window), built->palette().color(QPalette::Window));
        for (const char *name :
             {"lessonSubject", "lessonIcon", "lessonSecondLine", "lessonRoom", "lessonLive"}) {
            const auto *mine = kept->findChild<QLabel *>(QString::fromLatin1(name));
            const auto *theirs = built->findChild<QLabel *>(QString::fromLatin1(name));
            // findChild also finds hidden labels, so a badge the new lesson lacks must be gone
            // from the card and not merely hidden.
            QVERIFY2(bool(mine) == bool(theirs), name);
            if (!theirs) continue;
            QCOMPARE(mine->text(), theirs->text());
            QCOMPARE(mine->toolTip(), theirs->toolTip());
            QCOMPARE(mine->isVisible(), theirs->isVisible());
            QCOMPARE(mine->palette().color(QPalette::WindowText),
                     theirs->palette().color(QPalette::WindowText));
        }
    }

    // Today's row is live whatever the hour; the weekend has no school day to mark.
    void liveBadgeMarksTodaysRow_data() {
        // 2 March 2026 is a Monday, and the expected row counts from there: Monday is 0, Tuesday
        // 1. A row of -1 means that no lesson may carry the badge.
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("liveRow");
        QTest::newRow("monday morning") << kTimetableNow << 0;
        QTest::newRow("monday before dawn") << QDateTime(QDate(2026, 3, 2), QTime(0, 5)) << 0;
        QTest::newRow("monday night") << QDateTime(QDate(2026, 3, 2), QTime(23, 59)) << 0;
        QTest::newRow("tuesday after school") << QDateTime(QDate(2026, 3, 3), QTime(17, 0)) << 1;
        QTest::newRow("saturday") << QDateTime(QDate(2026, 3, 7), QTime(10, 0)) << -1;
        QTest::newRow("sunday") << QDateTime(QDate(2026, 3, 8), QTime(9, 0)) << -1;
    }

    void liveBadgeMarksTodaysRow() {
        QFETCH(QDateTime, now);
        QFETCH(int, liveRow);
        // Pinned before the page is built, because the badge is decided while the grid is drawn.
        Clock::pin(now);
        QVERIFY(m_fixture->addGrade(kGrade7));
        const int teacher = m_fixture->addStaff(u"TSC-01"_s, u"Otieno Baraka"_s, u"Sciences"_s);
        // Each day has a lesson in its first and last period, in columns 0 and 7, so the badge is
        // seen to cover the whole row and not just the current hour. Friday's lessons are there to
        // stay unmarked in every case.
        for (const QString &day : {u"Monday"_s, u"Tuesday"_s, u"Friday"_s})
            for (const QString &slot : {kSlot1, kSlot6})
                QVERIFY(m_fixture->addLesson(kGrade7, day, slot, u"Mathematics"_s, teacher));
        TimetablePage page;
        const QTableWidget *grid = page.masterTab()->weeklyGrid();
        QStringList live;
        for (int row = 0; row < grid->rowCount(); ++row)
            for (int column = 0; column < grid->columnCount(); ++column)
                if (cellShows(grid, row, column).endsWith(u"● LIVE NOW"_s))
                    live << u"%1,%2"_s.arg(row).arg(column);
        // The loop above goes row by row, so Tuesday has to give "1,0" and then "1,7"; a weekend
        // gives an empty list.
        const QStringList expected =
            liveRow < 0 ? QStringList() : QStringList{u"%1,0"_s.arg(liveRow), u"%1,7"_s.arg(liveRow)};
        QCOMPARE(live, expected);
    }

    // Entries on a day or slot the school week does not have are neither drawn nor counted;
    // two entries in one cell both count and the later one is drawn.
    void entriesAreMatchedExactly() {
        // Matching is by exact text: "monday" in small letters and "08:00-08:40" without its
        // spaces name no cell of the grid, and neither does Saturday.
        QVERIFY(m_fixture->addGrade(kGrade7));
        const int teacher = m_fixture->addStaff(u"TSC-01"_s, u"Otieno Baraka"_s, u"Sciences"_s);
        QVERIFY(m_fixture->addLesson(kGrade7, u"Monday"_s, kSlot1, u"Mathematics"_s, teacher, u"Room 4"_s));
        QVERIFY(
            m_fixture->addLesson(kGrade8, u"Monday"_s, kSlot1, u"Integrated Science"_s, teacher, u"Lab 1"_s));
        QVERIFY(m_fixture->addLesson(kGrade7, u"monday"_s, kSlot2, u"English"_s, teacher));
        QVERIFY(m_fixture->addLesson(kGrade7, u"Tuesday"_s, u"08:00-08:40"_s, u"History"_s, teacher));
        QVERIFY(m_fixture->addLesson(kGrade7, u"Saturday"_s, kSlot1, u"Music"_s, teacher));
        QVERIFY(m_fixture->addLesson(kGrade9, u"Friday"_s, kSlot6, u"Agriculture"_s, teacher));
        // A teacher no longer on record.
        QVERIFY(m_fixture->addLesson(kGrade7, u"Wednesday"_s, kSlot2, u"Kiswahili"_s, 999, u"Room 4"_s));

        TimetablePage page;
        MasterTimetableTab *tab = page.masterTab();
        // Five lessons are stored for Grade 7, but only two match a day and slot of the grid, so
        // two are drawn and the chip says 2. Teacher 999 is not on record, and his lesson is still
        // drawn, as "Unassigned".
        QCOMPARE(lessonCells(tab->weeklyGrid()),
                 (QStringList{u"0,0: Mathematics|👤 Otieno Baraka|📍 Room 4|● LIVE NOW"_s,
                              u"2,1: Kiswahili|👤 Unassigned|📍 Room 4"_s}));
        QCOMPARE(tab->lessonsChip()->text(), u"✓ 2 Lessons Allocated"_s);

        QVERIFY(chooseTeacher(tab, teacher));
        // The teacher view spans grades, so its second line names the class instead of the
        // teacher. Mathematics and Integrated Science share Monday's first period: Integrated
        // Science, stored later, is the one drawn, and with Agriculture the count is 3 for two
        // visible cards.
        QCOMPARE(lessonCells(tab->weeklyGrid()),
                 (QStringList{u"0,0: Integrated Science|🏫 Grade 8 (JSS)|📍 Lab 1|● LIVE NOW"_s,
                              u"4,7: Agriculture|🏫 Grade 9 (JSS)"_s}));
        QCOMPARE(tab->lessonsChip()->text(), u"✓ 3 Lessons Allocated"_s);
    }

    // Finance staff keep the books, not classes: the filter leaves them out in any letter case;
    // every other member is offered, whatever their status, in staff-number order.
    void teacherFilterLeavesOutFinance() {
        // A member with a class is listed by that class, and one without by department. The two
        // finance rows have the word in capitals at the start and in small letters at the end of
        // the department, so it has to be found anywhere in it.
        const int homeroom =
            m_fixture->addStaff(u"TSC-01"_s, u"Achieng Mary"_s, u"Languages"_s, u"Grade 7 (JSS) (East)"_s);
        m_fixture->addStaff(u"TSC-02"_s, u"Kamau Peter"_s, u"FINANCE & Accounts"_s);
        m_fixture->addStaff(u"TSC-03"_s, u"Njeri Faith"_s, u"Bursary / finance office"_s);
        const int subject = m_fixture->addStaff(u"TSC-04"_s, u"Wekesa John"_s, u"Sciences"_s);
        QVERIFY(exec(m_fixture->db(), u"UPDATE staff SET status = 'Inactive' WHERE id = %1"_s.arg(subject)));
        TimetablePage page;
        const QComboBox *filter = page.masterTab()->teacherFilter();
        QCOMPARE(comboTexts(filter), (QStringList{u"Class View (All Teachers for Selected Grade)"_s,
                                                  u"Achieng Mary — Class Teacher: Grade 7 (JSS) (East)"_s,
                                                  u"Wekesa John (Sciences)"_s}));
        // The first entry carries 0, which stands for the class view; the others carry the staff
        // id, by which a choice is found again after a refresh.
        QCOMPARE(comboData(filter),
                 (QStringList{u"0"_s, QString::number(homeroom), QString::number(subject)}));
        QCOMPARE(filter->currentIndex(), 0);
    }

    void dutyChipNamesTheFirstDuty() {
        QVERIFY(m_fixture->addGrade(kGrade7));
        const int first = m_fixture->addStaff(u"TSC-09"_s, u"Wekesa John"_s, u"Sciences"_s);
        const int second = m_fixture->addStaff(u"TSC-01"_s, u"Achieng Mary"_s, u"Languages"_s);
        // Wekesa's duty is stored first although his staff number is the higher, so the chip must
        // follow the duties and not the staff list. Choosing Achieng as the teacher must leave it
        // unchanged.
        QVERIFY(m_fixture->addDuty(first, u"Dining Hall"_s));
        QVERIFY(m_fixture->addDuty(second, u"Main Gate"_s));
        TimetablePage page;
        MasterTimetableTab *tab = page.masterTab();
        QCOMPARE(tab->dutyChip()->text(), u"On Duty: Wekesa John"_s);
        QVERIFY(chooseTeacher(tab, second));
        QCOMPARE(tab->dutyChip()->text(), u"On Duty: Wekesa John"_s);
    }

    // A refresh fills both filters quietly and draws the grid once, keeping the grade (by its
    // text) and the teacher (by id) while they exist; a change of filter draws it at once.
    void refreshKeepsTheChoices() {
        for (const QString &grade : {kGrade7, kGrade8, kGrade9})
            QVERIFY(m_fixture->addGrade(grade));
        const int achieng = m_fixture->addStaff(u"TSC-01"_s, u"Achieng Mary"_s, u"Languages"_s);
        const int wekesa = m_fixture->addStaff(u"TSC-02"_s, u"Wekesa John"_s, u"Sciences"_s);
        QVERIFY(m_fixture->addLesson(kGrade8, u"Tuesday"_s, kSlot2, u"English"_s, achieng));
        TimetablePage page;
        MasterTimetableTab *tab = page.masterTab();
        // The spy is attached after construction, so the page's first drawing is not counted.
        QSignalSpy drawn(tab, &MasterTimetableTab::gridRebuilt);
        // The page opened on Grade 8, the only grade with a lesson, so this is a real change.
        // Setting the grade already shown would emit nothing, and the count would stay at 0.
        tab->classFilter()->setCurrentText(kGrade7);
        QCOMPARE(drawn.size(), 1);
        tab->classFilter()->setCurrentText(kGrade8);
        QCOMPARE(drawn.size(), 2);
        QCOMPARE(lessonCells(tab->weeklyGrid()), QStringList{u"1,1: English|👤 Achieng Mary"_s});

        QVERIFY(chooseTeacher(tab, wekesa));
        // Choosing the teacher draws the grid too; clearing the spy leaves only what the refresh
        // itself does.
        drawn.clear();
        page.refreshFilters();
        // Refilling two filters could easily draw the grid once for each of them. One signal shows
        // that their changes are held back until both are filled.
        QCOMPARE(drawn.size(), 1);
        QCOMPARE(tab->classFilter()->currentText(), kGrade8);
        QCOMPARE(tab->selectedTeacherId(), wekesa);

        QVERIFY(exec(m_fixture->db(),
                     u"DELETE FROM classes_and_streams WHERE grade_level = '%1'"_s.arg(kGrade8)));
        QVERIFY(exec(m_fixture->db(), u"DELETE FROM staff WHERE id = %1"_s.arg(wekesa)));
        // Grade and teacher have both disappeared, so the page falls back to the first grade and
        // the class view. The teacher filter keeps two entries: the class view and Achieng.
        page.refreshFilters();
        QCOMPARE(comboTexts(tab->classFilter()), (QStringList{kGrade7, kGrade9}));
        QCOMPARE(tab->classFilter()->currentText(), kGrade7);
        QCOMPARE(tab->selectedTeacherId(), 0);
        QCOMPARE(tab->teacherFilter()->count(), 2);
    }

    // A redraw builds again only the cells that changed kind (a lesson where a free period was,
    // the breaks drawn in the other theme); a new subject or another day's live badge shows on
    // the card already there.
    void redrawKeepsUnchangedCards() {
        QVERIFY(m_fixture->addGrade(kGrade7));
        const int achieng = m_fixture->addStaff(u"TSC-01"_s, u"Achieng Mary"_s, u"Languages"_s);
        QVERIFY(m_fixture->addLesson(kGrade7, u"Monday"_s, kSlot1, u"English"_s, achieng));
        QVERIFY(m_fixture->addLesson(kGrade7, u"Tuesday"_s, kSlot1, u"Kiswahili"_s, achieng));
        QVERIFY(m_fixture->addLesson(kGrade7, u"Friday"_s, kSlot6, u"Music"_s, achieng));
        TimetablePage page;
        QTableWidget *grid = page.masterTab()->weeklyGrid();
        // The cells (row by row) whose widget a refresh replaced.
        const auto rebuiltBy = [grid](const std::function<void()> &refresh) {
            // QPointer turns null when its widget is deleted, so a replacement is noticed even if
            // the new widget happens to get the old one's address.
            QList<QPointer<QWidget>> before;
            for (int row = 0; row < grid->rowCount(); ++row)
                for (int column = 0; column < grid->columnCount(); ++column)
                    before << grid->cellWidget(row, column);
            refresh();
            QList<int> rebuilt;
            // The list was filled row by row, so index / 8 is the row and index % 8 the column.
            // The 8 has to equal the grid's column count.
            for (int index = 0; index < before.size(); ++index)
                if (!before.at(index) || before.at(index) != grid->cellWidget(index / 8, index % 8))
                    rebuilt << index;
            return rebuilt;
        };
        // With nothing changed, a refresh must leave every widget in place.
        QCOMPARE(rebuiltBy([&] { page.refreshFilters(); }), QList<int>());

        QVERIFY(exec(m_fixture->db(),
                     u"UPDATE timetable_entries SET subject = 'Literature' WHERE subject = 'Music'"_s));
        // The clock moves to Tuesday along with the change of subject. The badge must pass from
        // Monday's card to Tuesday's while both cards remain the same widgets.
        Clock::pin(QDateTime(QDate(2026, 3, 3), QTime(8, 0)));
        QCOMPARE(rebuiltBy([&] { page.refreshFilters(); }), QList<int>());
        QCOMPARE(lessonCells(grid),
                 (QStringList{u"0,0: English|👤 Achieng Mary"_s, u"1,0: Kiswahili|👤 Achieng Mary|● LIVE NOW"_s,
                              u"4,7: Literature|👤 Achieng Mary"_s}));
        QVERIFY(exec(m_fixture->db(), u"DELETE FROM timetable_entries WHERE subject = 'Literature'"_s));
        QVERIFY(m_fixture->addLesson(kGrade7, u"Wednesday"_s, kSlot1, u"Maths"_s, achieng));
        // Cell 16 is row 2, column 0, where Wednesday's new lesson replaces a free period. Cell 39
        // is row 4, column 7, where Friday's lesson was deleted and a free period returns.
        QCOMPARE(rebuiltBy([&] { page.refreshFilters(); }), (QList<int>{16, 39}));
        QCOMPARE(cellShows(grid, 4, 7), u"free"_s);
        // Only the breaks are built again: columns 3 and 6 of each row, so 3 and 6, then 11 and
        // 14, up to 35 and 38. The light theme is restored without another refresh, so the
        // comparison still sees the grid as drawn in the dark one.
        QCOMPARE(rebuiltBy([&] {
                     applyDarkTheme(qApp);
                     page.refreshFilters();
                     applyLightTheme(qApp);
                 }),
                 (QList<int>{3, 6, 11, 14, 19, 22, 27, 30, 35, 38}));
    }

    // The banner shows the signed-in teacher's status in the class view and the chosen teacher's
    // in the teacher view, read again with the page even while the duty tab is on screen.
    // Names and subjects, here and on the cards, are shown as written, never as markup.
    void bannerFollowsTheView() {
        QVERIFY(m_fixture->addGrade(kGrade7));
        m_fixture->addStaff(u"TSC-01"_s, u"Wanjiru Kamau"_s, u"Administration"_s, QString(), u"wkamau"_s);
        const int otieno = m_fixture->addStaff(u"TSC-02"_s, u"<i>Otieno</i> Baraka"_s, u"Sciences"_s);
        QVERIFY(
            m_fixture->addLesson(kGrade7, u"Monday"_s, kSlot2, u"<b>Chemistry</b>"_s, otieno, u"Lab 1"_s));
        TimetablePage page;
        MasterTimetableTab *tab = page.masterTab();
        QCOMPARE(page.liveStatusLabel()->textFormat(), Qt::PlainText);
        // Only the beginning is fixed here: the class view must name Wanjiru, the person signed
        // in, although the lesson stored belongs to Otieno.
        QVERIFY2(page.liveStatusLabel()->text().startsWith(u"Wanjiru Kamau (Subject Teacher) — Next: "_s),
                 qPrintable(page.liveStatusLabel()->text()));

        QVERIFY(chooseTeacher(tab, otieno));
        QCOMPARE(page.liveStatusLabel()->text(),
                 u"<i>Otieno</i> Baraka (Subject Teacher) — Next: <b>Chemistry</b> (Grade 7 (JSS) at 08:40 - "
                 "09:20 in Lab 1)"_s);
        // Row 0, column 1 is Monday's second period. With Qt's automatic text format the tags in
        // the subject would be taken as markup, so each label on the card must be set to plain
        // text.
        const QWidget *card = tab->weeklyGrid()->cellWidget(0, 1);
        for (const QLabel *label : card->findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(card->findChild<QLabel *>(u"lessonSubject"_s)->text(), u"<b>Chemistry</b>"_s);

        // With the duty tab in front, the refresh must renew the banner but only mark the week
        // grid stale. Its redraw then waits until that tab is shown.
        page.selectTab(1);
        QVERIFY(exec(m_fixture->db(),
                     u"UPDATE staff SET full_name = 'Baraka Otieno' WHERE id = %1"_s.arg(otieno)));
        page.refreshFilters();
        QVERIFY(page.liveStatusLabel()->text().startsWith(u"Baraka Otieno (Subject Teacher)"_s));
        QVERIFY(tab->isStale());
    }

    void screens() {
        QVERIFY(m_fixture->addGrade(kGrade7));
        QVERIFY(m_fixture->addGrade(u"Grade 10 (Senior School) — Science, Technology & Mathematics"_s));
        m_fixture->addStaff(u"TSC-01"_s, u"Wanjiru Kamau"_s, u"Administration"_s, QString(), u"wkamau"_s);
        const int otieno = m_fixture->addStaff(u"TSC-02"_s, u"Otieno Baraka Ochieng'"_s, u"Sciences"_s,
                                               u"Grade 7 (JSS) (East)"_s);
        const int achieng =
            m_fixture->addStaff(u"TSC-03"_s, u"Achieng Mary Atieno-Wanjiku"_s, u"Languages"_s);
        QVERIFY(m_fixture->addDuty(otieno, u"Morning Assembly, Flag Raising & Main Gate Punctuality"_s));
        // The demonstration school's longest subjects take three lines at the card's own size.
        const QStringList subjects = {u"Mathematics"_s,
                                      u"Integrated Science"_s,
                                      u"Religious Education (CRE/IRE/HRE)"_s,
                                      u"Social Studies"_s,
                                      u"Pre-Technical & Computer Studies"_s,
                                      u"Creative Arts & Sports"_s};
        const QStringList days = SmartTimetableEngine::weekDays();
        const QStringList periods = SmartTimetableEngine::periodSlots();
        // A lesson is stored where day + slot is not a multiple of 4, which gives 22 lessons and 8
        // free periods. Odd sums go to Otieno (15) and the rest to Achieng (7), so the teacher
        // view has both cards and gaps. The long room name falls in slots 0 and 3.
        for (int day = 0; day < days.size(); ++day)
            for (int slot = 0; slot < periods.size(); ++slot)
                if ((day + slot) % 4)
                    QVERIFY(m_fixture->addLesson(kGrade7, days.at(day), periods.at(slot),
                                                 subjects.at((day + slot) % subjects.size()),
                                                 (day + slot) % 2 ? otieno : achieng,
                                                 slot % 3 ? u"Room 12"_s : u"STEM Science Lab (Grade 7)"_s));

        TimetablePage page;
        page.masterTab()->classFilter()->setCurrentText(kGrade7);
        page.resize(kLaptopPage);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        for (const bool dark : {false, true}) {
            dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
            const QString theme = dark ? u"dark"_s : u"light"_s;
            // 0 chooses the class view and the id Otieno's own, so each theme is checked with both
            // kinds of card.
            for (const int teacher : {0, otieno}) {
                QVERIFY(chooseTeacher(page.masterTab(), teacher));
                // Read under the theme, as the window does when it switches.
                page.refreshFilters();
                QApplication::processEvents();
                const QList<ContrastFault> faults = contrastFaults(&page);
                QVERIFY2(faults.isEmpty(), qPrintable(describe(faults)));
                // Joining the list lets a failure print each squeezed text by itself; an empty
                // string means that there were none.
                QCOMPARE(squeezedCardTexts(page.masterTab()->weeklyGrid()).join(u"\n"_s), QString());
                QVERIFY(keepPicture(page.grab().toImage(),
                                    u"timetable-%1-%2"_s.arg(teacher ? u"teacher"_s : u"class"_s, theme)));
            }
            // Called while onAssignLesson has the dialog open. It is shown and exposed first so
            // that its colours and picture are the real ones, then rejected so that no lesson is
            // stored.
            m_fixture->prompts.onDialog = [&](QDialog *dialog) {
                dialog->show();
                if (!QTest::qWaitForWindowExposed(dialog)) return int(QDialog::Rejected);
                const QList<ContrastFault> dialogFaults = contrastFaults(dialog);
                // QCOMPARE leaves a failing function with a bare return, which does not fit a
                // lambda that has to return an int; the dialog checks use their own macro.
                DIALOG_COMPARE(describe(dialogFaults), QString());
                DIALOG_COMPARE(
                    keepPicture(dialog->grab().toImage(), u"timetable-slot-dialog-%1"_s.arg(theme)), true);
                return int(QDialog::Rejected);
            };
            page.onAssignLesson();
            // Titles add up over the loop: one dialog after the light pass, two after the dark
            // one. This also proves that the dialog opened, since the checks inside the handler
            // would otherwise be skipped silently.
            QCOMPARE(m_fixture->prompts.dialogTitles.size(), dark ? 2 : 1);
        }
        applyLightTheme(qApp);
    }
};

QTEST_MAIN(TimetablePageTest)
#include "tst_timetablepage.moc"
