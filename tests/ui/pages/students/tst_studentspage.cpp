// The learner register page: its rows, colours and badges, the filters and the teacher's
// narrowed list, the two exports, deletion and who may change the register.

#include "StudentsFixture.h"
#include "core/database/SqliteHandle.h"
#include "devices/scanner/BarcodeScannerService.h"
#include "support/ElidedCells.h"
#include "support/EngineSentence.h"
#include "support/OtherConnection.h"
#include "support/TestFiles.h"
#include "ui/pages/students/StudentsPage.h"
#include "ui/widgets/CardReading.h"
#include "ui/widgets/StyleKit.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quellora;
using namespace quellora::test;

namespace {

// Finds a filter box anywhere below the page by its object name, so a renamed box shows up here
// first. findChild gives null when no child has that name and type, and the callers use the result
// unchecked: a wrong name ends the run with a crash, not a failed comparison.
QComboBox *filter(QWidget &page, const char *name) {
    return page.findChild<QComboBox *>(QString::fromLatin1(name));
}

} // namespace

// Every slot arranges the school's rows first and builds its own page afterwards, because a page
// made with the default arguments reads the register while it is being built. Boxes and dialogs go
// through m_fixture->prompts: a test queues answers and file names before the action and reads the
// recorded titles and texts after it. Qt Test feeds each slot from the slot of the same name
// ending in _data, wherever that one stands in the class.
class StudentsPageTest : public PageTest<StudentsFixture> {
    Q_OBJECT

protected:
    // A failed check in the base set-up returns from that function alone, so its outcome has to be
    // asked for here. Without the question, seeding would go on with a fixture that may not be
    // ready, and its failure would hide the first one.
    void setUpFixture() override {
        PageTest::setUpFixture();
        if (!QTest::currentTestFailed()) QVERIFY(m_fixture->seedRegister());
    }

private slots:
    // The toolbar, filters and table as the page builds them.
    void buildsToolbarFiltersAndTable() {
        StudentsPage page;
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("studentsTitle"))->text(),
                 QStringLiteral("Students & Enrollment"));
        // Pairs of button text and style class. The doubled ampersand is Qt's way of writing a
        // plain one: a single "&" in a button's text would mark a shortcut letter instead. The
        // later tests look buttons up by these same texts, so a changed label has to be changed
        // there too.
        const QList<QPair<QString, QString>> buttons = {
            {QStringLiteral("+ Enroll New Student"), QStringLiteral("PrimaryButton")},
            {QStringLiteral("🏫 Manage Classes && Streams"), QStringLiteral("SecondaryButton")},
            {QStringLiteral("Print Report Card"), QStringLiteral("SuccessButton")},
            {QStringLiteral("Print Student ID Card"), QStringLiteral("GoldButton")},
            {QStringLiteral("Batch ID Sheet"), QStringLiteral("SecondaryButton")},
            {QStringLiteral("Export Student CSV"), QStringLiteral("SecondaryButton")},
            {QStringLiteral("KNEC Reg CSV"), QStringLiteral("SecondaryButton")},
            {QStringLiteral("Import Students CSV"), QStringLiteral("SecondaryButton")},
            {QStringLiteral("Senior School Pathway"), QStringLiteral("SecondaryButton")},
            {QStringLiteral("Edit Selected"), QStringLiteral("SecondaryButton")},
            {QStringLiteral("Delete"), QStringLiteral("DangerButton")}};
        // The helper returns the pairs that do not match, and comparing with an empty list makes a
        // failure print what differed instead of a bare false.
        QCOMPARE(buttonClassMismatches(&page, buttons), QStringList());

        QCOMPARE(page.findChild<QLineEdit *>(QStringLiteral("studentSearch"))->placeholderText(),
                 QStringLiteral("Search by student name, Admission No, or Registration ID..."));
        QComboBox *curricula = filter(page, "curriculumFilter");
        // "All Curricula" and nine curricula. The later filter test does not rely on their order:
        // it finds a curriculum by the code stored as the item's data.
        QCOMPARE(curricula->count(), 10);
        QCOMPARE(curricula->itemText(0), QStringLiteral("All Curricula"));
        // The first entry carries no code, which stands for no filtering. toString() also gives an
        // empty text for an item without any data, so either form passes.
        QVERIFY(curricula->itemData(0).toString().isEmpty());
        QCOMPARE(curricula->itemData(1).toString(), QStringLiteral("kenyan_cbc"));
        QCOMPARE(filter(page, "gradeFilter")->itemText(0), QStringLiteral("All Grades"));
        QCOMPARE(filter(page, "streamFilter")->itemText(0), QStringLiteral("All Streams"));
        QStringList statuses;
        // The statuses are compared as one whole list, so an extra, missing or moved entry fails.
        // The filter test picks entries by these visible texts.
        for (int i = 0; i < filter(page, "statusFilter")->count(); ++i)
            statuses << filter(page, "statusFilter")->itemText(i);
        QCOMPARE(statuses, (QStringList{QStringLiteral("All Statuses"), QStringLiteral("Active"),
                                        QStringLiteral("Graduated"), QStringLiteral("Transferred")}));

        QTableView *table = page.table();
        QStringList headers;
        // The order matters beyond the headings: other tests address cells by number, such as 7
        // for the guardian, 8 for the balance and 9 for the report lock. A column put in between
        // shifts them all.
        for (int c = 0; c < table->model()->columnCount(); ++c)
            headers << table->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{u"Adm No"_s, u"Learner Full Name"_s, u"Gender"_s, u"NEMIS UPI"_s,
                                       u"Curriculum"_s, u"Grade & Pathway"_s, u"Residency"_s,
                                       u"Guardian & Mobile"_s, u"Balance (KES)"_s, u"Report Lock"_s}));
        QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(table->selectionMode(), QAbstractItemView::SingleSelection);
        // With no edit triggers a double click opens no editor in the cell. It is left free for
        // the learner's dialog, which onlyEnrolmentRolesChangeTheRegister opens that way.
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(table->alternatingRowColors());
        // The page is not shown in this test, so isVisible() would be false for every child.
        // isHidden() tells whether the row numbers were hidden on purpose.
        QVERIFY(table->verticalHeader()->isHidden());
    }

    // The register at the size the window gives it on a 1366x768 and a 1920x1080 screen (less
    // the sidebar and the window's frame), in both themes: the name, curriculum, grade and
    // guardian columns start at their own widths where the room allows, no code is cut (the
    // curriculum and the grade with its pathway are codes), every other column is as wide
    // as its text and every name column at least as wide as its header (at 1366 px names give
    // way to 24 characters); what does not fit scrolls sideways, and a keystroke's refresh leaves
    // that scroll where it was.
    void columnsFitTheScreen_data() { addScreenAndThemeRows(); }

    void columnsFitTheScreen() {
        QFETCH(QSize, screen);
        QFETCH(bool, dark);
        // The theme belongs to the whole application, not to the page, so it is set before the
        // page is built and put back to light in the last line for the tests that follow.
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        QVERIFY(StudentsFixture::idOf(QStringLiteral("ADM-001")) > 0);
        StudentRecord longNamed;
        // One learner whose texts strain the columns: a long admission number and NEMIS number
        // that must show whole, and a name of 43 characters that may be shortened, being well past
        // the 24 that names keep on the smaller screen.
        longNamed.admission_no = QStringLiteral("ADM-2026-0100/B");
        longNamed.full_name = QStringLiteral("Wanjiku Nyambura Achieng-Odhiambo Chepkoech");
        longNamed.nemis_upi = QStringLiteral("NEMIS-UPI-000123456789");
        longNamed.grade_level = QStringLiteral("Grade 7 (JSS)");
        longNamed.stream = QStringLiteral("North");
        longNamed.guardian_name = QStringLiteral("Margaret Wairimu Njoroge");
        longNamed.guardian_phone = QStringLiteral("+254 712 345 678");
        // Saved before the page exists, so the first read already lists this learner and the
        // starting widths are worked out with the long texts present.
        QVERIFY(DatabaseManager::instance()->saveStudent(longNamed));
        StudentsPage page;
        page.resize(pageSizeOn(screen));
        page.show();
        // Column widths are final only once the window is on screen and the pending layout events
        // have run. Measured earlier, they would belong to some provisional size.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QApplication::processEvents();
        QTableView *table = page.table();
        QHeaderView *header = table->horizontalHeader();
        // QTableView redeclares sizeHintForColumn as protected, while QAbstractItemView has it
        // public. The cast goes through the base class to reach it, and being virtual it still
        // runs the table's own version.
        const auto widest = [table](int column) {
            return static_cast<QAbstractItemView *>(table)->sizeHintForColumn(column);
        };
        // Pairs of column and least width in pixels. They are checked on screens wider than 1366
        // only: on the smaller one these columns are allowed to start narrower, and the checks
        // further down say how far they may shrink.
        const QList<QPair<int, int>> started = {{StudentsPage::NameColumn, 155},
                                                {StudentsPage::CurriculumColumn, 130},
                                                {StudentsPage::GradeColumn, 165},
                                                {StudentsPage::GuardianColumn, 175}};
        // The starting widths are where the columns start with room enough; codes and amounts
        // show whole, and names up to 24 characters: on a laptop's screen the names give way
        // that far, and every column gives up what it has beyond its text, before the balance
        // leaves the view.
        for (const auto &[column, width] : started)
            if (screen.width() > 1366)
                QVERIFY2(header->sectionSize(column) >= width, qPrintable(QString::number(column)));
        // Confirms how the two columns are classed before the next check relies on it: elidedCells
        // is asked about kinds of column, so a curriculum or grade column classed as a name could
        // be shortened without any complaint.
        for (int column : {StudentsPage::CurriculumColumn, StudentsPage::GradeColumn})
            QCOMPARE(columnFitOf(table, column), ColumnFit::Code);
        // Lists the cells whose text is cut more than their kind allows. The last argument is the
        // length a name must still show, larger on the wide screen than on the laptop's. The empty
        // list on the right makes a failure name the cells.
        QCOMPARE(elidedCells(table, {ColumnFit::Code, ColumnFit::Name, ColumnFit::Content},
                             screen.width() > 1366 ? kWholeNameLength : kShortestNameLength),
                 QStringList());
        // These columns hold short texts and have to be as wide as their widest content. The name
        // and guardian columns are left out because they may shorten their text, and are held to
        // the width of their header just below.
        for (int column :
             {StudentsPage::GenderColumn, StudentsPage::CurriculumColumn, StudentsPage::GradeColumn,
              StudentsPage::ResidencyColumn, StudentsPage::BalanceColumn, StudentsPage::LockColumn})
            QVERIFY2(header->sectionSize(column) >= widest(column), qPrintable(QString::number(column)));
        for (int column : {StudentsPage::NameColumn, StudentsPage::GuardianColumn})
            QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
                     qPrintable(QString::number(column)));
        // Size and theme are part of the name, so the data rows do not overwrite each other's
        // picture: the dark laptop row gives "students-register-1366-dark".
        QVERIFY(keepPicture(page.grab().toImage(),
                            QStringLiteral("students-register-%1-%2")
                                .arg(screen.width())
                                .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));

        // Narrowed until it scrolls, the table keeps its scroll through a search's refresh.
        page.resize(700, 700);
        // The resize takes effect on the columns and the scroll bar through queued events. Without
        // running them the range read next could still be that of the wider page.
        QApplication::processEvents();
        QScrollBar *scroll = table->horizontalScrollBar();
        // Guards the comparison further down: with nothing to scroll, the value would be 0 before
        // and after, and the test would pass without having shown anything.
        QVERIFY(scroll->maximum() > 0);
        scroll->setValue(scroll->maximum());
        const int kept = scroll->value();
        QTest::keyClicks(page.findChild<QLineEdit *>(QStringLiteral("studentSearch")), QStringLiteral("a"));
        // Typed keys wait for a pause before the register is read, so the refresh is asked for
        // directly. This way the scroll is compared after a real read and not before it.
        page.refreshTable();
        QApplication::processEvents();
        QCOMPARE(scroll->value(), kept);
        // Even at 700 pixels, where most of the pressure falls on the columns, codes are still
        // shown whole. The table scrolls sideways instead of shortening them.
        QCOMPARE(elidedCodeCells(table), QStringList());
        applyLightTheme(qApp);
    }

    // Each row names a seeded learner and the texts and colour expected for it. The grade text is
    // the grade, then the stream in brackets if one is stored, then a bullet and the pathway:
    // "Grade 8 (JSS) (East) • Social Sciences".
    void rowsShowRecordsWithColours_data() {
        QTest::addColumn<QString>("admission");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("balanceColour");
        QTest::addColumn<QString>("lock");
        // Red starts above one cent owed: 0.01 is still green and 0.02 is red, while a credit such
        // as -300.00 is green. The lock is a separate limit: 5,000.00 is locked and 4,999.99 is
        // cleared, though both balances are red.
        const QString red = QStringLiteral("#dc2626"), green = QStringLiteral("#047857");
        const QString locked = QStringLiteral("🔒 Fee Locked"), cleared = QStringLiteral("✓ Cleared");
        QTest::newRow("owing, no pathway")
            << u"ADM-001"_s << u"Grade 7 (JSS) (North)"_s << u"KES 2,500.00"_s << red << cleared;
        // No stream stored: none is named for the learner.
        QTest::newRow("no stream, general pathway, one cent")
            << u"ADM-002"_s << u"Grade 7 (JSS)"_s << u"KES 0.01"_s << green << cleared;
        QTest::newRow("STEM, two cents")
            << u"ADM-003"_s << u"Grade 7 (JSS) (North) • STEM"_s << u"KES 0.02"_s << red << cleared;
        QTest::newRow("social sciences, credit")
            << u"ADM-004"_s << u"Grade 8 (JSS) (East) • Social Sciences"_s << u"KES -300.00"_s << green
            << cleared;
        QTest::newRow("arts, at the threshold") << u"ADM-005"_s << u"Grade 8 (JSS) (West) • Arts & Sports"_s
                                                << u"KES 5,000.00"_s << red << locked;
        QTest::newRow("other pathway as typed")
            << u"ADM-006"_s << u"Grade 8 (JSS) (East) • Technical Apprenticeship"_s << u"KES 0.00"_s << green
            << cleared;
        QTest::newRow("a cent below the threshold")
            << u"ADM-007"_s << u"Grade 7 (JSS) (South)"_s << u"KES 4,999.99"_s << red << cleared;
    }

    // The guardian column shows what is on record: no empty brackets for a missing number, no
    // empty name before one.
    void guardianColumnShowsWhatIsOnRecord_data() {
        // The first two columns are what is stored, the third what the cell must show. An empty
        // QString stands for a detail that is missing.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("shown");
        // The international form is stored and the local one shown: in +254712345678 the "+254"
        // gives way to a "0", which makes 0712345678. The brackets appear only if there is a name
        // for them to follow.
        QTest::newRow("both") << u"Mary Wanjiku"_s << u"+254712345678"_s << u"Mary Wanjiku (0712345678)"_s;
        QTest::newRow("no number") << u"Mary Wanjiku"_s << QString() << u"Mary Wanjiku"_s;
        QTest::newRow("no name") << QString() << u"+254712345678"_s << u"0712345678"_s;
        QTest::newRow("neither") << QString() << QString() << QString();
        // Blanks count as missing. Without trimming, this row would leave a cell of spaces and
        // brackets that looks like a guardian on record.
        QTest::newRow("blanks only") << u"  "_s << u" "_s << QString();
    }

    void guardianColumnShowsWhatIsOnRecord() {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, shown);
        StudentRecord learner;
        // The admission number is the key by which the row is found again below, so it must differ
        // from those of the seeded learners.
        learner.admission_no = u"ADM-0900"_s;
        learner.full_name = u"Zawadi Guardianless"_s;
        learner.grade_level = u"Grade 7 (JSS)"_s;
        learner.guardian_name = name;
        learner.guardian_phone = phone;
        QVERIFY(DatabaseManager::instance()->saveStudent(learner));
        StudentsPage page;
        QAbstractItemModel *model = page.table()->model();
        // The learner is looked up by admission number, since its position depends on how the
        // register is ordered. The return after the comparison matters: QFAIL is reached only when
        // the loop ends without having found the learner.
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data().toString() == learner.admission_no) {
                QCOMPARE(model->index(r, 7).data().toString(), shown);
                return;
            }
        QFAIL("the learner is not listed");
    }

    // Takes one seeded learner and compares its row cell by cell, some cells with the record
    // behind the row and the composed ones with the texts of the data row.
    void rowsShowRecordsWithColours() {
        QFETCH(QString, admission);
        QFETCH(QString, grade);
        QFETCH(QString, balance);
        QFETCH(QString, balanceColour);
        QFETCH(QString, lock);
        StudentsPage page;
        QAbstractItemModel *model = page.table()->model();
        // -1 means not found. It is checked before use, so a learner missing from the list fails
        // here and does not go on to index the list with a negative number.
        int row = -1;
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data().toString() == admission) row = r;
        QVERIFY(row >= 0);
        // The page's list and the table's rows are in the same order, so the row number found in
        // the model also picks the record.
        const StudentRecord &learner = page.displayedStudents().at(row);
        // Asks the model directly for a role, display text by default. The colours and the
        // alignment can be checked this way without painting the table.
        auto cell = [&](int column, int role = Qt::DisplayRole) {
            return model->index(row, column).data(role);
        };
        QCOMPARE(cell(1).toString(), learner.full_name);
        QCOMPARE(cell(2).toString(), QStringLiteral("Female"));
        QCOMPARE(cell(3).toString(), learner.nemis_upi);
        QCOMPARE(cell(4).toString(), learner.curriculum);
        QCOMPARE(cell(5).toString(), grade);
        QCOMPARE(cell(6).toString(), learner.boarding_status);
        // Here the stored number is expected unchanged, which holds for the seeded numbers. How a
        // number with +254 is turned into its local form is the business of
        // guardianColumnShowsWhatIsOnRecord.
        QCOMPARE(cell(7).toString(),
                 QStringLiteral("%1 (%2)").arg(learner.guardian_name, learner.guardian_phone));
        QCOMPARE(cell(8).toString(), balance);
        QCOMPARE(cell(8, Qt::ForegroundRole).value<QColor>(), QColor(balanceColour));
        QCOMPARE(cell(9).toString(), lock);
        // The lock has its own pair of colours, apart from those of the balance: a learner owing
        // 4,999.99 has a red balance beside a green "Cleared".
        QCOMPARE(cell(9, Qt::ForegroundRole).value<QColor>(),
                 QColor(lock == QStringLiteral("✓ Cleared") ? "#15803d" : "#b91c1c"));
        QCOMPARE(cell(9, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        // A cell without a colour of its own must give no value at all, not black. Then the view
        // paints it with the theme's text colour and it stays readable in the dark theme.
        QVERIFY(!cell(0, Qt::ForegroundRole).isValid());
    }

    // Grade, stream and status are given as the visible entries, the curriculum as its stored
    // code, and an empty text means no search or no curriculum. The expected list is also the
    // expected order.
    void searchAndFilters_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("curriculum");
        QTest::addColumn<QStringList>("expected");
        const QString all = QString();
        const QStringList everyone = {u"ADM-001"_s, u"ADM-002"_s, u"ADM-003"_s, u"ADM-004"_s,
                                      u"ADM-005"_s, u"ADM-006"_s, u"ADM-007"_s, u"ADM-008"_s};
        QTest::newRow("nothing chosen")
            << all << u"All Grades"_s << u"All Streams"_s << u"All Statuses"_s << all << everyone;
        // The search is trimmed, so "  Kam " looks for "Kam" anywhere in the name and regardless
        // of where the word starts.
        QTest::newRow("name with blanks around")
            << u"  Kam "_s << u"All Grades"_s << u"All Streams"_s << u"All Statuses"_s << all
            << QStringList{u"ADM-002"_s, u"ADM-007"_s};
        // A percent sign keeps its meaning from SQL's LIKE, any run of characters, so this search
        // lists all eight learners and not only those with the sign in a field.
        QTest::newRow("percent sign matches all")
            << u"%"_s << u"All Grades"_s << u"All Streams"_s << u"All Statuses"_s << all << everyone;
        QTest::newRow("guardian phone") << u"000005"_s << u"All Grades"_s << u"All Streams"_s
                                        << u"All Statuses"_s << all << QStringList{u"ADM-005"_s};
        QTest::newRow("grade") << all << u"Grade 8 (JSS)"_s << u"All Streams"_s << u"All Statuses"_s << all
                               << QStringList{u"ADM-004"_s, u"ADM-005"_s, u"ADM-006"_s};
        // ADM-008 is in the same grade and stream but follows another curriculum. It is listed
        // here because none is chosen; the two rows with a curriculum below separate it from
        // ADM-001 and ADM-003.
        QTest::newRow("grade and stream") << all << u"Grade 7 (JSS)"_s << u"North"_s << u"All Statuses"_s
                                          << all << QStringList{u"ADM-001"_s, u"ADM-003"_s, u"ADM-008"_s};
        QTest::newRow("status") << all << u"All Grades"_s << u"All Streams"_s << u"Graduated"_s << all
                                << QStringList{u"ADM-006"_s};
        QTest::newRow("another curriculum hides them")
            << all << u"Grade 7 (JSS)"_s << u"North"_s << u"All Statuses"_s << u"british_cambridge"_s
            << QStringList{u"ADM-008"_s};
        QTest::newRow("their own curriculum") << all << u"Grade 7 (JSS)"_s << u"North"_s << u"All Statuses"_s
                                              << u"kenyan_cbc"_s << QStringList{u"ADM-001"_s, u"ADM-003"_s};
    }

    void searchAndFilters() {
        QFETCH(QString, search);
        QFETCH(QString, grade);
        QFETCH(QString, stream);
        QFETCH(QString, status);
        QFETCH(QString, curriculum);
        QFETCH(QStringList, expected);
        // Gives the status filter one learner to find. It runs before the page is built, so the
        // page's first read already sees ADM-006 as graduated.
        QVERIFY(exec(m_fixture->db(), QStringLiteral("UPDATE students SET status = 'Graduated' "
                                                     "WHERE admission_no = 'ADM-006'")));
        // Same grade and stream, another curriculum.
        QVERIFY(addLearner(QStringLiteral("ADM-008"), QStringLiteral("Hannah Smith"),
                           QStringLiteral("Grade 7 (JSS)"), QStringLiteral("North"), QStringLiteral("Active"),
                           QStringLiteral("british_cambridge")));

        StudentsPage page;
        // The tester stays attached while the filters change and checks that the model's signals,
        // row counts and indexes agree at every step. In this mode an inconsistency is reported as
        // a test failure. The page is its parent and deletes it.
        auto *modelTester = new QAbstractItemModelTester(
            page.table()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, &page);
        Q_UNUSED(modelTester);
        // The filters are set one after another and each narrows what the others leave, so the
        // expected list is that of all of them combined.
        filter(page, "gradeFilter")->setCurrentText(grade);
        filter(page, "streamFilter")->setCurrentText(stream);
        filter(page, "statusFilter")->setCurrentText(status);
        QComboBox *curricula = filter(page, "curriculumFilter");
        // findData looks the curriculum up by its stored code. For a code the box does not have it
        // returns -1, which would leave nothing selected, so the data rows must use codes the page
        // offers.
        curricula->setCurrentIndex(curriculum.isEmpty() ? 0 : curricula->findData(curriculum));
        // A text set by the program is searched at once, unlike typed keys, which wait for a
        // pause. That is why the list can be compared on the next line without waiting.
        page.findChild<QLineEdit *>(QStringLiteral("studentSearch"))->setText(search);
        QCOMPARE(admissionNumbers(page.displayedStudents()), expected);
        QCOMPARE(page.table()->model()->rowCount(), expected.size());
    }

    // A word typed letter by letter reads the register once, when the typing pauses: the same
    // statements as the word set at once, and none while the keys come.
    void typedSearchReadsOnceTheTypingPauses_data() {
        // The three words cover a name, a number and a text that matches nobody. The last shows
        // that an empty result also replaces the old list once the typing pauses.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("a name") << u"kam"_s << QStringList{u"ADM-002"_s, u"ADM-007"_s};
        QTest::newRow("a phone number") << u"000005"_s << QStringList{u"ADM-005"_s};
        QTest::newRow("nobody") << u"zzz"_s << QStringList();
    }

    // A learner's ID card scanned into the search (its QR or its barcode, ended by the scanner's
    // Return) searches the admission number it names, and finds that learner alone.
    void scannedCardSearchesItsLearner_data() {
        // The two forms a card can carry. The QR text has fields parted by bars, with the
        // admission number third. The barcode joins admission number and NEMIS number by a hyphen,
        // which also occurs inside both: "ADM-005-UPI-5X" must give ADM-005 and not just "ADM".
        QTest::addColumn<QString>("scanned");
        QTest::newRow("QR payload") << u"QUELLORA|ID|ADM-005|UPI-5X|2026"_s;
        QTest::newRow("barcode") << u"ADM-005-UPI-5X"_s;
    }
    void scannedCardSearchesItsLearner() {
        QFETCH(QString, scanned);
        // Puts the card's NEMIS number on the learner's record before the page is built, so the
        // card and the register agree on who ADM-005 is.
        QVERIFY(exec(m_fixture->db(),
                     u"UPDATE students SET nemis_upi = 'UPI-5X' WHERE admission_no = 'ADM-005'"_s));
        StudentsPage page;
        auto *search = page.findChild<QLineEdit *>(QStringLiteral("studentSearch"));
        search->setFocus();
        QTest::keyClicks(search, scanned);
        // Return is what ends a scan. The field must hold the bare admission number right after
        // it, so the text is compared without waiting.
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(search->text(), u"ADM-005"_s);
        // Compared with waiting, since the list may be read a moment after the field has changed.
        QTRY_COMPARE(admissionNumbers(page.displayedStudents()), QStringList{u"ADM-005"_s});
    }

    // A second card scanned straight after the first replaces the search the first left, rather
    // than being added to it (a text that finds nobody): the list shows the second learner alone.
    void secondCardReplacesTheSearch_data() {
        // Each row is a list of two cards scanned in this order. The second is the one that must
        // remain in the search.
        QTest::addColumn<QStringList>("scanned");
        QTest::newRow("QR payloads") << QStringList{u"QUELLORA|ID|ADM-005|UPI-5X|2026"_s,
                                                    u"QUELLORA|ID|ADM-002|UPI-2Y|2026"_s};
        QTest::newRow("barcodes") << QStringList{u"ADM-005-UPI-5X"_s, u"ADM-002-UPI-2Y"_s};
    }
    void secondCardReplacesTheSearch() {
        QFETCH(QStringList, scanned);
        QVERIFY(exec(m_fixture->db(),
                     u"UPDATE students SET nemis_upi = 'UPI-5X' WHERE admission_no = 'ADM-005'"_s));
        // Both learners get the number on their card, so that each card names a real learner and
        // the second could be found on its own.
        QVERIFY(exec(m_fixture->db(),
                     u"UPDATE students SET nemis_upi = 'UPI-2Y' WHERE admission_no = 'ADM-002'"_s));
        // Sets up card reading for the application as a whole, ahead of any page, so the scanned
        // keys are handled the way they are in the running program.
        readCardsAsOneEvent(qApp);
        // Every key at a scanner's pace.
        BarcodeScannerService::instance()->setKeyClock([] { return qint64(0); });
        StudentsPage page;
        page.show();
        // Keyboard focus is given only to widgets of the active window, and activation may take a
        // while. Hence the wait below until the search really has the focus, before the first key
        // is sent.
        page.activateWindow();
        auto *search = page.findChild<QLineEdit *>(QStringLiteral("studentSearch"));
        search->setFocus();
        QVERIFY(QTest::qWaitFor([search] { return QApplication::focusWidget() == search; }));
        for (const QString &card : std::as_const(scanned)) {
            // The keys go to whichever widget has the focus at that moment, as a real scanner's
            // would, and not to the search field by name. Should the first card move the focus,
            // the second would follow it there.
            QTest::keyClicks(QApplication::focusWidget(), card);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        // The scanner service is one object for the whole program, so the test's clock is taken
        // out again. Left in, it would make every later key look as if it came in the same instant
        // as the one before.
        BarcodeScannerService::instance()->setKeyClock({});
        QCOMPARE(search->text(), u"ADM-002"_s);
        QTRY_COMPARE(admissionNumbers(page.displayedStudents()), QStringList{u"ADM-002"_s});
    }

    // Searches the same word twice, first by keys and then by setting the text, and compares how
    // many statements each took.
    void typedSearchReadsOnceTheTypingPauses() {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        StudentsPage page;
        auto *search = page.findChild<QLineEdit *>(QStringLiteral("studentSearch"));
        int typedStatements = 0;
        {
            // The counter starts after the page's first read and lives only in this block, so it
            // counts the typed search alone.
            const SqliteStatementCounter counter(m_fixture->db());
            QTest::keyClicks(search, typed);
            // No statement yet, and on the next line still all seven learners: while the keys
            // come, the old list stays as it was.
            QCOMPARE(counter.statements(), 0);
            QCOMPARE(page.displayedStudents().size(), 7);
            // The waiting comparison lets the event loop run, which is when the pause ends and the
            // read happens. The statements are counted only after the new list is there.
            QTRY_COMPARE(admissionNumbers(page.displayedStudents()), expected);
            typedStatements = counter.statements();
        }
        search->clear();
        // Emptying the field reads at once and brings everybody back, so the second search starts
        // from the same list as the first.
        QCOMPARE(page.displayedStudents().size(), 7);
        // A new counter, started after the field was cleared, leaves the statements of that
        // clearing out of the comparison.
        const SqliteStatementCounter counter(m_fixture->db());
        search->setText(typed);
        QCOMPARE(admissionNumbers(page.displayedStudents()), expected);
        // Without this, two counts of nothing would also be equal. Together with the next line it
        // shows that "kam" cost one search and not one for each of its three letters.
        QVERIFY(counter.statements() > 0);
        QCOMPARE(typedStatements, counter.statements());
    }

    // A word typed further than the one last read narrows what that read listed, without reading
    // the register again, and lists exactly what a read of the longer word lists: ASCII letters
    // in any case, every other letter as it is, and a wildcard read by the register itself.
    void aLongerWordNarrowsTheListedRead_data() {
        // narrowedUnread tells whether the longer word may be answered from the rows already
        // listed. That needs the trimmed shorter word to be contained in the longer one, not only
        // at its start: "mau" is inside "kamau".
        QTest::addColumn<QString>("shorter");
        QTest::addColumn<QString>("longer");
        QTest::addColumn<bool>("narrowedUnread");
        QTest::newRow("letters in another case") << u"ka"_s << u"KAMA"_s << true;
        QTest::newRow("blanks around") << u" mau"_s << u"kamau  "_s << true;
        // Case is ignored for ASCII letters only, as in SQLite's LIKE. "mile" finds both Émile
        // Otieno and émile Smith; "émile" keeps only the second, since "É" and "é" count as
        // different letters. A narrowing that folded every letter would list both.
        QTest::newRow("an accent, as the register compares it") << u"mile"_s << u"émile"_s << true;
        // "_am" contains "am", but the underscore means any one character to LIKE. Compared as
        // plain text it would find nobody with that spelling, so the register has to answer it.
        QTest::newRow("a wildcard read by the register") << u"am"_s << u"_am"_s << false;
        // "smith" does not contain "kam", so the learners it finds may be missing from the list at
        // hand and only a new read can supply them.
        QTest::newRow("another word read afresh") << u"kam"_s << u"smith"_s << false;
        // Each field the register searches narrows as the register finds it.
        QTest::newRow("a guardian phone") << u"0712"_s << u"0712000001"_s << true;
        // The rest of the rows go through the other searched fields. A field that the register
        // searches but the narrowing forgets would drop its learners from the list as the word
        // grows.
        QTest::newRow("an admission number") << u"adm-0"_s << u"adm-003"_s << true;
        QTest::newRow("a stream") << u"nor"_s << u"north"_s << true;
        QTest::newRow("an assessment number") << u"upi-"_s << u"upi-005"_s << true;
    }

    void aLongerWordNarrowsTheListedRead() {
        QFETCH(QString, shorter);
        QFETCH(QString, longer);
        QFETCH(bool, narrowedUnread);
        // Two learners whose names differ in the case of their accented first letter give the
        // accent row something to tell apart. The second also makes sure that "smith" finds
        // somebody.
        QVERIFY(addLearner(u"ADM-008"_s, u"Émile Otieno"_s, u"Grade 7 (JSS)"_s, u"North"_s, u"Active"_s,
                           u"kenyan_cbc"_s));
        QVERIFY(addLearner(u"ADM-009"_s, u"émile Smith"_s, u"Grade 7 (JSS)"_s, u"North"_s, u"Active"_s,
                           u"kenyan_cbc"_s));
        // Another page, given the longer word straight away, supplies the expected list. The data
        // rows therefore need not name the learners, but an empty list would match too easily and
        // is ruled out first.
        StudentsPage read;
        read.findChild<QLineEdit *>(QStringLiteral("studentSearch"))->setText(longer);
        const QStringList expected = admissionNumbers(read.displayedStudents());
        QVERIFY(!expected.isEmpty());

        StudentsPage page;
        auto *search = page.findChild<QLineEdit *>(QStringLiteral("studentSearch"));
        search->setText(shorter);
        // Started after the shorter word was read, so only the step to the longer word is counted.
        const SqliteStatementCounter counter(m_fixture->db());
        search->setText(longer);
        QCOMPARE(admissionNumbers(page.displayedStudents()), expected);
        // A narrowing asks only whether the school file moved since the listed read.
        QCOMPARE(counter.statements() == 1, narrowedUnread);
    }

    // A narrowing is only of rows the school file still holds unchanged: once another desk or this
    // one has changed the file, the next step reads the register again.
    void aChangedFileIsReadAgainBeforeNarrowing_data() {
        // Both origins are tried because SQLite tells them apart: its data_version, for example,
        // moves for commits of other connections and not for the connection's own. A check that
        // relies on one sign alone would miss the other case.
        QTest::addColumn<bool>("anotherDesk");
        QTest::newRow("changed at another desk") << true;
        QTest::newRow("changed at this desk") << false;
    }
    void aChangedFileIsReadAgainBeforeNarrowing() {
        QFETCH(bool, anotherDesk);
        StudentsPage page;
        auto *search = page.findChild<QLineEdit *>(QStringLiteral("studentSearch"));
        // The listed read that the next word could narrow: "kam" contains "ka", so with an
        // unchanged file no second read would be needed.
        search->setText(u"ka"_s);
        QCOMPARE(admissionNumbers(page.displayedStudents()), (QStringList{u"ADM-002"_s, u"ADM-007"_s}));
        // ADM-002 is first in the list, as just checked. Its balance is kept as a plain number,
        // since the record itself is replaced by the next read.
        const qint64 owedBefore = page.displayedStudents().at(0).balance.cents();
        // Three changes that a narrowing of the old rows would miss, each in its own way: a new
        // learner who was not listed, a listed one with another name and status, and a new invoice
        // that alters a balance without touching the students table. All three learners still
        // match "kam".
        const QStringList changes = {
            u"INSERT INTO students (admission_no, full_name, gender, dob, nemis_upi, grade_level, stream, "
            "pathway, boarding_status, guardian_name, guardian_phone, guardian_email, status, created_at) "
            "VALUES ('ADM-010', 'Kamau Mpya', 'Male', '2013-04-03', '', 'Grade 7 (JSS)', 'North', '', "
            "'Day Scholar', 'Guardian', '0712999999', '', 'Active', '2026-01-10')"_s,
            u"UPDATE students SET full_name = 'Gitau Kamanda', status = 'Transferred' "
            "WHERE admission_no = 'ADM-007'"_s,
            u"INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, payment_method, "
            "reference_code, amount, term, academic_year, tx_date, recorded_by) SELECT 'INV-TRIP', id, "
            "'INVOICE', 'Trip', 'Invoice', '', 5000, 'Term 1', '2026', '2026-01-10', 'bursar' FROM students "
            "WHERE admission_no = 'ADM-002'"_s};
        if (anotherDesk) {
            // A second connection to the same database file plays the other desk. It is closed at
            // the end of this block, before the page looks at the file again.
            OtherConnection desk(m_fixture->db().databaseName());
            QVERIFY(desk.ok());
            for (const QString &change : changes)
                QVERIFY2(desk.exec(change), qPrintable(change));
        } else {
            // The same statements on the connection the page itself uses, so nothing but the
            // origin of the change differs between the two data rows.
            for (const QString &change : changes)
                QVERIFY2(exec(m_fixture->db(), change), qPrintable(change));
        }
        search->setText(u"kam"_s);
        QCOMPARE(admissionNumbers(page.displayedStudents()),
                 (QStringList{u"ADM-002"_s, u"ADM-007"_s, u"ADM-010"_s}));
        // Found by admission number and not by position. Both stay null if the learner is missing,
        // which is checked before either is used.
        const StudentRecord *renamed = nullptr;
        const StudentRecord *billed = nullptr;
        for (const StudentRecord &learner : page.displayedStudents()) {
            if (learner.admission_no == u"ADM-007"_s) renamed = &learner;
            if (learner.admission_no == u"ADM-002"_s) billed = &learner;
        }
        QVERIFY(renamed && billed);
        QCOMPARE(renamed->full_name, u"Gitau Kamanda"_s);
        QCOMPARE(renamed->status, u"Transferred"_s);
        // The invoice is for 5,000 shillings, which is 500000 cents. Only the size of the change
        // is compared, so the check does not depend on which sign a debt carries.
        QCOMPARE(std::abs(billed->balance.cents() - owedBefore), 500000);
    }

    // Built for the main window, the page reads nothing until it is first shown, and then once.
    void builtForTheWindowReadsWhenFirstShown() {
        // The counter is started before the page is built, so a read in the constructor would be
        // counted as well.
        const SqliteStatementCounter counter(m_fixture->db());
        StudentsPage page(nullptr, StudentsPage::FirstRead::WhenShown);
        QCOMPARE(counter.statements(), 0);
        QCOMPARE(page.displayedStudents().size(), 0);
        page.show();
        // The first read may come after show() has returned, hence the waiting comparison. Its
        // statements are noted once the seven learners are there.
        QTRY_COMPARE(page.displayedStudents().size(), 7);
        const int firstRead = counter.statements();
        // Hiding and showing again is what switching pages in the window amounts to. The events
        // are run before counting, so that a read queued by the second show would not go
        // unnoticed.
        page.hide();
        page.show();
        QApplication::processEvents();
        QCOMPARE(counter.statements(), firstRead);
    }

    // A register that could not be read says so above the table, rather than passing for a
    // school without learners; the next read that succeeds takes the notice away.
    void unreadRegisterSaysSo() {
        StudentsPage page;
        auto *notice = page.findChild<QLabel *>(QStringLiteral("studentsReadFailure"));
        QVERIFY(notice);
        // The notice exists from the start but is hidden. The first read succeeded, so there is
        // nothing to say yet.
        QVERIFY(notice->isHidden());
        // Each learner is read with the balance of the ledger.
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE fee_transactions RENAME TO away"_s));
        page.refreshTable();
        // The table gets its name back before anything is checked. A failed check returns from the
        // test at once, and the refresh further down needs the ledger in place.
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE away RENAME TO fee_transactions"_s));
        QVERIFY(!notice->isHidden());
        QCOMPARE(notice->text(), u"The learner register could not be read. Please try again."_s);
        QCOMPARE(notice->toolTip(), sentenceForEngineWords(u"no such table: away"_s));
        // A failed read empties the list. Rows left over from the read before would look current
        // beneath a notice that says otherwise.
        QCOMPARE(page.displayedStudents().size(), 0);
        page.refreshTable();
        QVERIFY(notice->isHidden());
        QCOMPARE(page.displayedStudents().size(), 7);
    }

    // A teacher sees the homeroom's stream and the grades taught, with a badge that says so.
    void teacherSeesNarrowedListWithBadge() {
        // The last argument is the homeroom, class and stream. It alone decides what the teacher
        // sees at first, as no lesson has been entered yet.
        const int teacher = addStaff(QStringLiteral("TSC-1"), QStringLiteral("Peter Ochieng"),
                                     QStringLiteral("pochieng"), QStringLiteral("Grade 7 (JSS) (North)"));
        QVERIFY(teacher > 0);
        // The name given at sign-in, "P. O.", differs from the one on the staff record, while the
        // user name is the same. The teacher's classes must therefore be found through the user
        // name.
        StudentsFixture::signIn(QStringLiteral("teacher"), QStringLiteral("pochieng"),
                                QStringLiteral("P. O."));
        StudentsPage page;
        auto *badge = page.findChild<QPushButton *>(QStringLiteral("scopeBadge"));
        // Of the Grade 7 learners only those in North remain: ADM-002 has no stream and ADM-007 is
        // in South.
        QCOMPARE(admissionNumbers(page.displayedStudents()), (QStringList{u"ADM-001"_s, u"ADM-003"_s}));
        QVERIFY(!badge->isHidden());
        // The badge is a button, so its ampersand is stored doubled. It is turned back into a
        // single one to compare the text as the teacher reads it.
        QCOMPARE(badge->text().replace(QStringLiteral("&&"), QStringLiteral("&")),
                 QStringLiteral("🔒 Teacher View: Grade 7 (JSS) (North) & Taught Classes  •  2 Learners"));

        // A lesson for the grade without a stream opens all its streams: ADM-004 and ADM-006 in
        // East and ADM-005 in West join the two of the homeroom, which makes the five in the
        // badge.
        QVERIFY(addLesson(QStringLiteral("Grade 8 (JSS)"), QStringLiteral("Monday"), QStringLiteral("08:00"),
                          QStringLiteral("Mathematics"), teacher));
        page.refreshTable();
        QCOMPARE(admissionNumbers(page.displayedStudents()),
                 (QStringList{u"ADM-001"_s, u"ADM-003"_s, u"ADM-004"_s, u"ADM-005"_s, u"ADM-006"_s}));
        QVERIFY(badge->text().endsWith(QStringLiteral("  •  5 Learners")));
        // The batch sheet previews what the teacher sees (its cards: test_learnerdocuments).
        page.onPrintBatchIdCards();
        QCOMPARE(m_fixture->prompts.dialogTitles,
                 QStringList{QStringLiteral("Print Preview — CR-80 Student Identity Cards")});

        StudentsFixture::signIn(QStringLiteral("Principal"));
        // The page takes up the new user with its next read, which hides the badge and lifts the
        // narrowing.
        page.refreshTable();
        QVERIFY(badge->isHidden());
        QCOMPARE(page.displayedStudents().size(), 7);
    }

    // The chosen row's learner, else nobody: a read chooses no row, and the learner chosen stays
    // chosen across refreshes while listed.
    void selectedStudentFollowsTheTable() {
        StudentsPage page;
        // An id of 0 is how selectedStudent says nobody. The table's current row is checked beside
        // it, since the two could drift apart.
        QVERIFY(!page.table()->currentIndex().isValid());
        QCOMPARE(page.selectedStudent().id, 0);
        page.table()->setCurrentIndex(page.table()->model()->index(3, 0));
        QCOMPARE(page.selectedStudent().admission_no, QStringLiteral("ADM-004"));
        // The search shortens the list and may move the learner to another row. The choice has to
        // follow the learner and not the row number.
        page.findChild<QLineEdit *>(QStringLiteral("studentSearch"))->setText(QStringLiteral("Mwangi"));
        QCOMPARE(page.selectedStudent().admission_no, QStringLiteral("ADM-004"));
        page.findChild<QLineEdit *>(QStringLiteral("studentSearch"))
            ->setText(QStringLiteral("nobody at all"));
        QCOMPARE(page.selectedStudent().id, 0);
        QVERIFY(!page.table()->currentIndex().isValid());

        // With nobody listed the actions for one learner say nobody is chosen; none does more.
        page.onPrintStudentIdCard();
        page.onPrintBatchIdCards();
        page.onPrintCbcReportCard();
        page.onEditSelected();
        page.onDeleteSelected();
        // Five actions but four messages: the batch sheet needs no chosen learner and with nobody
        // listed it says nothing. The next line shows that it opens no preview either.
        QCOMPARE(m_fixture->messageTitles(), QStringList(4, QStringLiteral("No Learner Chosen")));
        QVERIFY(m_fixture->prompts.dialogTitles.isEmpty());

        // The learner chosen stays chosen only while listed: brought back, nobody is chosen.
        page.findChild<QLineEdit *>(QStringLiteral("studentSearch"))->clear();
        QVERIFY(!page.displayedStudents().isEmpty());
        QCOMPARE(page.selectedStudent().id, 0);
    }

    // After a read no row is chosen, and the row a table makes current as it takes the focus by a
    // key is nobody's choice: every action for one learner says "No Learner Chosen" and opens,
    // prints and changes nothing. The register used to make its first row current, so these
    // printed, edited or deleted the first learner listed.
    void nobodyChosenActsOnNobody_data() {
        // Each of the four buttons is tried twice, once straight after a read and once with the
        // table entered by the keyboard, which makes eight rows.
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("tabbedIn");
        for (const QString &button :
             {u"Print Student ID Card"_s, u"Print Report Card"_s, u"Edit Selected"_s, u"Delete"_s}) {
            QTest::newRow(qPrintable(button + u", after a read"_s)) << button << false;
            QTest::newRow(qPrintable(button + u", table entered by Tab"_s)) << button << true;
        }
    }
    void nobodyChosenActsOnNobody() {
        QFETCH(QString, button);
        QFETCH(bool, tabbedIn);
        // The whole table is kept as text, every column of it, so that any change to any learner
        // would show in the comparison at the end.
        const QStringList before = queryRows(m_fixture->db(), u"SELECT * FROM students ORDER BY id"_s);
        StudentsPage page;
        page.resize(1200, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.refreshTable();
        if (tabbedIn) {
            // An item view without a current row picks one when it gets the focus by Tab. The
            // event is sent by hand, so the test does not depend on the tab order or on which
            // window is active.
            QFocusEvent tabbed(QEvent::FocusIn, Qt::TabFocusReason);
            QApplication::sendEvent(page.table(), &tabbed);
            // Makes sure the table really has a current row now. Otherwise the second kind of data
            // row would only repeat the first.
            QVERIFY(page.table()->currentIndex().isValid());
        }
        // A Yes for a question, were one asked.
        m_fixture->prompts.answers.enqueue(true);
        QTest::mouseClick(buttonWithText(&page, button), Qt::LeftButton);
        QCOMPARE(m_fixture->messageTitles(), QStringList{u"No Learner Chosen"_s});
        QCOMPARE(m_fixture->prompts.messages[0].text,
                 u"Choose a learner from the list. Nothing was saved."_s);
        // No dialog was opened, which covers the print previews and the learner's form. The last
        // comparison covers the deletion.
        QVERIFY(m_fixture->prompts.dialogTitles.isEmpty());
        QCOMPARE(queryRows(m_fixture->db(), u"SELECT * FROM students ORDER BY id"_s), before);
    }

    void classesButtonAsksForTheClassesTab() {
        StudentsPage page;
        // The page does not open the classes itself. It sends a signal for its surroundings to act
        // on, so the signal is all there is to check here.
        QSignalSpy spy(&page, &StudentsPage::requestOpenClasses);
        QTest::mouseClick(buttonWithText(&page, QStringLiteral("🏫 Manage Classes && Streams")),
                          Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
    }

    // The listed learners, byte for byte: quotes doubled, commas kept inside, balances in plain fixed-point
    // with two decimals.
    void exportsTheListedLearnersByteForByte() {
        // A name with quotes and a comma, the two characters that CSV has to protect: it must come
        // out as "Wanjiku ""Shiru"" Mwangi, Jr" within one pair of quotes.
        QVERIFY(
            exec(m_fixture->db(), QStringLiteral("UPDATE students SET full_name = 'Wanjiku \"Shiru\" Mwangi, "
                                                 "Jr', dob = '2013-02-01' WHERE admission_no = 'ADM-004'")));
        // An amount large enough to matter: Qt's default way of writing a double would turn
        // 1250000 into "1.25e+06". The export has to write 1250000.00.
        QVERIFY(addFee(StudentsFixture::idOf(QStringLiteral("ADM-006")), QStringLiteral("INVOICE"), 1250000));
        // Brings the balance of ADM-007 from 4,999.99 down to 1,234.50, whose last zero is lost
        // unless two decimals are always written.
        QVERIFY(addFee(StudentsFixture::idOf(QStringLiteral("ADM-007")), QStringLiteral("PAYMENT"), 3765.49));
        StudentsPage page;
        const QString path = m_fixture->filePath(QStringLiteral("learners.csv"));
        // The file dialog takes its answer from this queue. The name has to be there before the
        // click, since the whole export runs within it.
        m_fixture->prompts.fileNames.enqueue(path);
        QTest::mouseClick(buttonWithText(&page, QStringLiteral("Export Student CSV")), Qt::LeftButton);
        QCOMPARE(m_fixture->prompts.suggestedFileNames,
                 QStringList{QStringLiteral("nemis_students_export.csv")});
        // Bytes are compared, not lines, so quoting, line ends, order and encoding all count. Any
        // intended change to the export needs the golden file changed with it.
        QCOMPARE(readFileBytes(path), readFileBytes(QStringLiteral(
                                          QUELLORA_TESTS_DIR "/ui/pages/students/golden/learner_list.csv")));
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages[0].title, QStringLiteral("Export Complete"));
        QCOMPARE(m_fixture->prompts.messages[0].text,
                 QStringLiteral("Exported 7 student records to %1").arg(path));

        // Filtered to nobody: the header alone, and 0 in the message.
        page.findChild<QLineEdit *>(QStringLiteral("studentSearch"))
            ->setText(QStringLiteral("nobody at all"));
        m_fixture->prompts.fileNames.enqueue(path);
        page.onExportCsv();
        // Writing to the same path again also shows that the file is replaced: nothing of the
        // seven earlier lines may remain behind the header.
        QCOMPARE(readFileBytes(path),
                 QByteArray("AdmissionNo,FullName,Gender,DOB,NEMIS_UPI,GradeLevel,Stream,"
                            "BoardingStatus,GuardianName,GuardianPhone,FeeBalance\n"));
        QCOMPARE(m_fixture->prompts.messages.last().text,
                 QStringLiteral("Exported 0 student records to %1").arg(path));

        // Cancelled: nothing written, nothing said.
        m_fixture->prompts.messages.clear();
        // Both queued names are used up, so this time the dialog gives none back, which is the
        // same as pressing Cancel.
        page.onExportCsv();
        QVERIFY(m_fixture->prompts.messages.isEmpty());
    }

    void exportToAnUnwritablePathSaysItFailed_data() {
        // Three targets that fail for different reasons: a device, a path that is a folder, and a
        // file in a folder that does not exist.
        QTest::addColumn<QString>("target");
        QTest::newRow("device as target is refused") << QStringLiteral("/dev/full");
        QTest::newRow("a folder") << QStringLiteral("folder");
        QTest::newRow("missing folder") << QStringLiteral("no/such/folder/list.csv");
    }

    void exportToAnUnwritablePathSaysItFailed() {
        QFETCH(QString, target);
        // A target with a leading slash is taken as it stands; the others are placed in the
        // fixture's own folder, away from real files.
        const QString path = target.startsWith(u'/') ? target : m_fixture->filePath(target);
        // Only this row needs something on disk: the path must exist as a folder for opening it as
        // a file to fail.
        if (target == QLatin1String("folder")) QVERIFY(QDir().mkpath(path));
        StudentsPage page;
        m_fixture->prompts.fileNames.enqueue(path);
        page.onExportCsv();
        QCOMPARE(m_fixture->messageTitles(), QStringList{QStringLiteral("Export Failed")});
        QCOMPARE(m_fixture->prompts.messages[0].kind, QStringLiteral("warning"));
        // The warning has to name the path, so the user can tell which of the chosen places did
        // not work.
        QVERIFY(m_fixture->prompts.messages[0].text.contains(path));

        // The candidate list says so too.
        m_fixture->prompts.messages.clear();
        // The candidate export asks for the series first. Accepting every dialog unchanged lets it
        // go on to the file name, where the failure is expected.
        m_fixture->prompts.onDialog = [](QDialog *) { return int(QDialog::Accepted); };
        m_fixture->prompts.fileNames.enqueue(path);
        page.onExportKnecRegistrationCsv();
        QCOMPARE(m_fixture->messageTitles(), QStringList{QStringLiteral("Export Failed")});
        QCOMPARE(m_fixture->prompts.messages[0].text,
                 QStringLiteral("Cannot open %1 for writing.").arg(path));
    }

    // The series comes from the chooser (typed or picked), the grade from the page's filter;
    // the other filters and the search do not narrow the list.
    void candidateExportThroughTheChoosers_data() {
        // An empty series means the chooser is accepted as it opens. The suggested file name uses
        // the first word in small letters: "KJSEA (Grade 9)" gives kjsea and " Mock Series " gives
        // mock.
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QStringList>("admissions");
        // ADM-006 is missing from both rows because the test marks it as graduated, and only
        // active learners are candidates.
        QTest::newRow("first series, every grade")
            << QString() << u"All Grades"_s << u"knec_candidates_kjsea.csv"_s
            << QStringList{u"ADM-001"_s, u"ADM-002"_s, u"ADM-003"_s,
                           u"ADM-004"_s, u"ADM-005"_s, u"ADM-007"_s};
        QTest::newRow("typed two words, grade 8")
            << u" Mock Series "_s << u"Grade 8 (JSS)"_s << u"knec_candidates_mock.csv"_s
            << QStringList{u"ADM-004"_s, u"ADM-005"_s};
    }

    void candidateExportThroughTheChoosers() {
        QFETCH(QString, series);
        QFETCH(QString, grade);
        QFETCH(QString, suggested);
        QFETCH(QStringList, admissions);
        QVERIFY(exec(m_fixture->db(), QStringLiteral("UPDATE students SET status = 'Graduated' "
                                                     "WHERE admission_no = 'ADM-006'")));
        StudentsPage page;
        filter(page, "gradeFilter")->setCurrentText(grade);
        // Stream and search are set so that they would shorten the list if they were applied:
        // ADM-004 and ADM-005, both expected for Grade 8, are in East and West and not in North.
        filter(page, "streamFilter")->setCurrentText(QStringLiteral("North"));
        page.findChild<QLineEdit *>(QStringLiteral("studentSearch"))->setText(QStringLiteral("Otieno"));

        QString title, label;
        QStringList items;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            // Any dialog other than the series chooser is rejected. The export then stops, and the
            // comparisons below fail on the empty title.
            auto *chooser = qobject_cast<QInputDialog *>(dialog);
            if (!chooser) return int(QDialog::Rejected);
            title = chooser->windowTitle();
            label = chooser->labelText();
            items = chooser->comboBoxItems();
            // The series may be typed, not only picked. A box that is not editable is refused
            // here, so the lack of typing shows as a failure even in the row that types nothing.
            if (!chooser->isComboBoxEditable()) return int(QDialog::Rejected);
            if (!series.isEmpty()) chooser->setTextValue(series);
            return int(QDialog::Accepted);
        };
        const QString path = m_fixture->filePath(QStringLiteral("knec.csv"));
        m_fixture->prompts.fileNames.enqueue(path);
        QTest::mouseClick(buttonWithText(&page, QStringLiteral("KNEC Reg CSV")), Qt::LeftButton);

        QCOMPARE(title, QStringLiteral("NEMIS / KNEC Candidate Registration Export"));
        QCOMPARE(label, QStringLiteral("Select KNEC Examination Series:"));
        QCOMPARE(items, (QStringList{u"KJSEA (Grade 9)"_s, u"KPSEA (Grade 6)"_s, u"KCSE (Form 4)"_s,
                                     u"Senior School Placement (Grade 10)"_s}));
        QCOMPARE(m_fixture->prompts.suggestedFileNames, QStringList{suggested});
        const QString chosen = series.isEmpty() ? QStringLiteral("KJSEA (Grade 9)") : series;
        // Empty parts are skipped because the last line end would otherwise count as one more
        // line. What remains is the header and one line for each candidate, hence the 1 added
        // below.
        const QStringList lines = QString::fromUtf8(readFileBytes(path)).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), admissions.size() + 1);
        for (int i = 0; i < admissions.size(); ++i) {
            // Only the start of each line is compared: centre, series and admission number, each
            // in quotes. The typed series is expected without the blanks around it, and the lines
            // in the order of the admission numbers.
            QVERIFY2(lines.at(i + 1).startsWith(QStringLiteral("\"KE-CENTRE-001\",\"%1\",\"%2\"")
                                                    .arg(chosen.trimmed(), admissions.at(i))),
                     qPrintable(lines.at(i + 1)));
        }
        QCOMPARE(m_fixture->messageTitles(), QStringList{QStringLiteral("KNEC Registration Exported")});
        QCOMPARE(m_fixture->prompts.messages[0].text,
                 QStringLiteral("Exported %1 active candidate(s) for %2 to:\n%3")
                     .arg(admissions.size())
                     .arg(chosen, path));
    }

    void candidateExportStopsWhenCancelled() {
        StudentsPage page;
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            // A series of blanks alone counts as none, even though the dialog is accepted.
            qobject_cast<QInputDialog *>(dialog)->setTextValue(QStringLiteral("   "));
            return int(QDialog::Accepted);
        };
        page.onExportKnecRegistrationCsv();
        // With no handler set the chooser is not accepted, which stands for Cancel. The first call
        // covered an accepted but empty answer.
        m_fixture->prompts.onDialog = nullptr;
        page.onExportKnecRegistrationCsv();
        // The chooser opened both times, but the export ended there: no file name was asked for
        // and no box appeared.
        QCOMPARE(m_fixture->prompts.dialogTitles.size(), 2);
        QVERIFY(m_fixture->prompts.suggestedFileNames.isEmpty());
        QVERIFY(m_fixture->prompts.messages.isEmpty());
    }

    // Only the enrolment roles delete, and only after Yes.
    void deletion_data() {
        // The answer column holds true for the refused roles as well, so that a question wrongly
        // asked of them would be answered with Yes and the learner would be gone.
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("deleted");
        const QStringList asked = {QStringLiteral("Confirm Delete")};
        const QStringList refused = {QStringLiteral("Access Restricted")};
        QTest::newRow("principal, yes") << u"Principal"_s << true << asked << true;
        QTest::newRow("principal, no") << u"Principal"_s << false << asked << false;
        QTest::newRow("school clerk, yes") << u"School Clerk"_s << true << asked << true;
        // Written in small letters, unlike the other roles, so this row also shows that the case
        // of a role's name does not matter.
        QTest::newRow("secretary, yes") << u"secretary"_s << true << asked << true;
        QTest::newRow("system admin, yes") << u"System Admin"_s << true << asked << true;
        QTest::newRow("teacher") << u"Teacher"_s << true << refused << false;
        QTest::newRow("bursar") << u"Bursar"_s << true << refused << false;
        QTest::newRow("nobody signed in") << u""_s << true << refused << false;
    }

    void deletion() {
        QFETCH(QString, role);
        QFETCH(bool, answer);
        QFETCH(QStringList, messages);
        QFETCH(bool, deleted);
        // A teacher of the first learners' grade, so every role has learners listed.
        const int teacher =
            addStaff(QStringLiteral("TSC-1"), QStringLiteral("Wanjiru Kamau"), QStringLiteral("wkamau"));
        QVERIFY(addLesson(QStringLiteral("Grade 7 (JSS)"), QStringLiteral("Monday"), QStringLiteral("08:00"),
                          QStringLiteral("Mathematics"), teacher));
        // Brian with no money on record: a learner with some is kept (learnerWithMoneyIsKept).
        QVERIFY(exec(m_fixture->db(), QStringLiteral("DELETE FROM fee_transactions WHERE student_id = %1")
                                          .arg(StudentsFixture::idOf(QStringLiteral("ADM-002")))));
        StudentsFixture::signIn(role);
        StudentsPage page;
        // The number of learners listed differs between roles, a teacher seeing fewer. The count
        // after the deletion is therefore compared with this one and not with a fixed number.
        const qsizetype listed = page.displayedStudents().size();
        // The second row is Brian, ADM-002, in the full list and in the teacher's Grade 7 list
        // alike.
        page.table()->setCurrentIndex(page.table()->model()->index(1, 0));
        m_fixture->prompts.answers.enqueue(answer);
        // A role that may not delete finds the button greyed; the action refuses it all the same.
        QAbstractButton *remove = buttonWithText(&page, QStringLiteral("Delete"));
        QCOMPARE(remove->isEnabled(), messages != QStringList{QStringLiteral("Access Restricted")});
        if (remove->isEnabled())
            QTest::mouseClick(remove, Qt::LeftButton);
        else
            page.onDeleteSelected();
        QCOMPARE(m_fixture->messageTitles(), messages);
        if (messages == QStringList{QStringLiteral("Confirm Delete")})
            QCOMPARE(m_fixture->prompts.messages[0].text,
                     QStringLiteral("Delete student Brian Kamau (ADM-002)?"));
        // idOf gives 0 for an admission number that is no longer on the register. The database is
        // asked and not the page, whose list is checked separately below.
        QCOMPARE(StudentsFixture::idOf(QStringLiteral("ADM-002")) == 0, deleted);
        // One audit entry for a deletion that took place and none for one refused or answered with
        // No.
        QCOMPARE(auditCount(QStringLiteral("STUDENT_DELETE")), deleted ? 1 : 0);
        QCOMPARE(page.displayedStudents().size(), deleted ? listed - 1 : listed);
        // The row the learner stood on now holds another learner, whom nobody chose.
        if (deleted) QCOMPARE(page.selectedStudent().id, 0);
    }

    // A learner with receipts is not deleted: the box says how many fee transactions are kept
    // and offers to mark the learner as left; Yes gives the status "Transferred" with its audit
    // entry, every receipt and the learner's balance kept; No changes nothing.
    void learnerWithMoneyIsKept_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("marked as left") << true;
        QTest::newRow("left as is") << false;
    }
    void learnerWithMoneyIsKept() {
        QFETCH(bool, answer);
        const int brian = StudentsFixture::idOf(QStringLiteral("ADM-002"));
        // Every column of every transaction is kept for comparison, for Brian and the others,
        // since neither answer may touch the ledger.
        const QStringList ledger =
            queryRows(m_fixture->db(), QStringLiteral("SELECT * FROM fee_transactions ORDER BY id"));
        StudentsPage page;
        page.table()->setCurrentIndex(page.table()->model()->index(1, 0));
        QCOMPARE(page.selectedStudent().id, brian);
        m_fixture->prompts.answers.enqueue(answer);
        QTest::mouseClick(buttonWithText(&page, QStringLiteral("Delete")), Qt::LeftButton);
        QCOMPARE(m_fixture->messageTitles(), QStringList{QStringLiteral("Learner Kept")});
        // The 2 is the number of entries the seed gives Brian, which together leave him owing one
        // cent. Nothing is deleted after Yes: the question is about the change of status alone.
        QCOMPARE(
            m_fixture->prompts.messages[0].text,
            QStringLiteral("Brian Kamau (ADM-002) has 2 fee transactions on record. Deleting the learner "
                           "would delete those records too, so the learner cannot be deleted.\n\nMark "
                           "Brian Kamau as Transferred instead? The learner leaves the active lists and "
                           "every receipt stays on record."));
        // Read anew from the database by id, so the result does not depend on what the page lists
        // after the change.
        const StudentRecord kept = DatabaseManager::instance()->fetchStudentById(brian).value();
        QCOMPARE(kept.status, answer ? QStringLiteral("Transferred") : QStringLiteral("Active"));
        // The same single cent that the table shows as "KES 0.01". Changing the status must not
        // settle or drop it.
        QCOMPARE(kept.balance, Money::fromCents(1));
        QCOMPARE(auditCount(QStringLiteral("STUDENT_LEFT")), answer ? 1 : 0);
        QCOMPARE(auditCount(QStringLiteral("STUDENT_DELETE")), 0);
        QCOMPARE(queryRows(m_fixture->db(), QStringLiteral("SELECT * FROM fee_transactions ORDER BY id")),
                 ledger);
    }

    // The learner's money that cannot be read is no learner without money, and a learner
    // another desk removed is no learner to ask about: either way the box says so, asks
    // nothing and deletes nothing.
    void unreadMoneyDeletesNothing_data() {
        // The first column picks the fault, the second gives the words from which the expected
        // sentence is formed.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("said");
        QTest::newRow("pocket money unread") << u"unread"_s << u"no such table: pocket_money_ledger"_s;
        QTest::newRow("learner removed meanwhile")
            << u"gone"_s << u"The learner is no longer on the register."_s;
    }
    void unreadMoneyDeletesNothing() {
        QFETCH(QString, fault);
        QFETCH(QString, said);
        // No money on record, so only the failed read could keep the learner.
        QVERIFY(exec(m_fixture->db(), QStringLiteral("DELETE FROM fee_transactions")));
        StudentsPage page;
        page.table()->setCurrentIndex(page.table()->model()->index(0, 0));
        const StudentRecord chosen = page.selectedStudent();
        // Makes sure a learner really was chosen. With nobody chosen the page would stop earlier,
        // with another message.
        QVERIFY(chosen.id > 0);
        // Both faults are made after the page has read its list. The page still shows the learner
        // as chosen, so the check has to happen at the moment of deleting.
        if (fault == u"gone"_s)
            QVERIFY(exec(m_fixture->db(), u"DELETE FROM students WHERE id = %1"_s.arg(chosen.id)));
        else
            QVERIFY(exec(m_fixture->db(), u"ALTER TABLE pocket_money_ledger RENAME TO away"_s));
        // Taken after the fault, so in the "gone" row the learner is already missing from it. What
        // is compared is whether the action itself removed anybody.
        const QStringList before = queryRows(m_fixture->db(), u"SELECT * FROM students ORDER BY id"_s);
        // A Yes is waiting, so a question asked in spite of the fault would lead to a deletion and
        // be noticed.
        m_fixture->prompts.answers.enqueue(true);
        page.onDeleteSelected();
        if (fault == u"unread"_s)
            QVERIFY(exec(m_fixture->db(), u"ALTER TABLE away RENAME TO pocket_money_ledger"_s));
        QCOMPARE(m_fixture->messageTitles(), QStringList{QStringLiteral("Delete Failed")});
        QVERIFY2(m_fixture->prompts.messages[0].text.contains(sentenceForEngineWords(said)),
                 qPrintable(m_fixture->prompts.messages[0].text));
        QCOMPARE(queryRows(m_fixture->db(), u"SELECT * FROM students ORDER BY id"_s), before);
        QCOMPARE(auditCount(QStringLiteral("STUDENT_DELETE")), 0);
    }

    // A deletion the database refuses is said, and the learner stays listed.
    void refusedDeletionIsReported() {
        // The first learner with no money on record, so the database is asked.
        QVERIFY(exec(m_fixture->db(), QStringLiteral("DELETE FROM fee_transactions")));
        // The trigger lets every read succeed and stops the DELETE alone. That carries the action
        // past its checks and the question, up to the database's refusal.
        QVERIFY(exec(m_fixture->db(), QStringLiteral("CREATE TRIGGER keep_learners BEFORE DELETE ON students "
                                                     "BEGIN SELECT RAISE(ABORT, 'learners are kept'); END")));
        StudentsPage page;
        page.table()->setCurrentIndex(page.table()->model()->index(0, 0));
        m_fixture->prompts.answers.enqueue(true);
        page.onDeleteSelected();
        // The order matters: the question comes first, and the failure is reported after the Yes.
        QCOMPARE(m_fixture->messageTitles(),
                 (QStringList{QStringLiteral("Confirm Delete"), QStringLiteral("Delete Failed")}));
        QVERIFY(m_fixture->prompts.messages[1].text.contains(engineSentence(EngineTrouble::Other)));
        QCOMPARE(page.displayedStudents().size(), 7);
    }

    // Every way into a change of the register checks the role itself, not only the buttons.
    void onlyEnrolmentRolesChangeTheRegister_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("enrol") << u"enrol"_s;
        QTest::newRow("edit") << u"edit"_s;
        QTest::newRow("double-click") << u"double-click"_s;
        QTest::newRow("import") << u"import"_s;
        QTest::newRow("pathway") << u"pathway"_s;
    }

    void onlyEnrolmentRolesChangeTheRegister() {
        QFETCH(QString, action);
        StudentsPage page;
        page.resize(1200, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Performs the one action named by the data row. It is run once for each role on the same
        // page, so it must not depend on what an earlier run left behind.
        auto run = [&] {
            // An empty record is how the dialog is opened for enrolling a new learner and not for
            // changing one.
            if (action == QLatin1String("enrol")) page.openStudentProfileDialog(StudentRecord());
            if (action == QLatin1String("edit")) {
                page.table()->setCurrentIndex(page.table()->model()->index(0, 0));
                page.onEditSelected();
            }
            if (action == QLatin1String("import")) page.onImportCsv();
            if (action == QLatin1String("pathway")) page.onAssignSeniorPathway();
            if (action == QLatin1String("double-click")) {
                QTableView *table = page.table();
                // The rectangle is in the coordinates of the viewport, so the clicks go to the
                // viewport too. The page had to be shown first for the cell to have its place.
                const QRect cell = table->visualRect(table->model()->index(0, 1));
                // A plain click first, then a pause longer than the interval, so every double
                // click stands on its own.
                QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
                QTest::qWait(QApplication::doubleClickInterval() + 20);
                QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
            }
        };
        for (const QString &role : {QStringLiteral("Teacher"), QStringLiteral("Bursar"), QString()}) {
            // The page is not refreshed after the sign-in. It keeps the list and the buttons of
            // the earlier user, and only the check within the action can refuse.
            StudentsFixture::signIn(role);
            run();
        }
        // One refusal for each of the three roles. A second message from the same action would
        // fail as well.
        QCOMPARE(m_fixture->messageTitles(), QStringList(3, QStringLiteral("Access Restricted")));
        QVERIFY(m_fixture->prompts.dialogTitles.isEmpty());

        m_fixture->prompts.messages.clear();
        StudentsFixture::signIn(QStringLiteral("Clerk"));
        run();
        QVERIFY(m_fixture->prompts.messages.isEmpty());
        // The clerk's run opened exactly one dialog. For the double click this also shows that the
        // plain click before it opened none.
        QCOMPARE(m_fixture->prompts.dialogTitles.size(), 1);
    }

    // A role that may not change the register sees its buttons greyed, each saying why; the
    // check itself stays in the actions (above). A refresh after another user signs in follows.
    void enrolmentButtonsSayWhyTheyAreOff() {
        const QStringList changing = {QStringLiteral("+ Enroll New Student"),
                                      QStringLiteral("Import Students CSV"),
                                      QStringLiteral("Senior School Pathway"),
                                      QStringLiteral("Edit Selected"), QStringLiteral("Delete")};
        StudentsFixture::signIn(QStringLiteral("Teacher"));
        StudentsPage page;
        // An order with a purpose: Clerk after Teacher shows the buttons coming back, Bursar after
        // Clerk shows them going off again, and "principal" in small letters shows that case does
        // not matter.
        for (const char *role : {"Teacher", "Clerk", "Bursar", "principal"}) {
            StudentsFixture::signIn(QString::fromLatin1(role));
            page.refreshTable();
            const bool may = QString::fromLatin1(role) == QLatin1String("Clerk") ||
                             QString::fromLatin1(role) == QLatin1String("principal");
            for (const QString &text : changing) {
                QAbstractButton *button = buttonWithText(&page, text);
                QVERIFY2(button && button->isEnabled() == may,
                         qPrintable(text + u' ' + QString::fromLatin1(role)));
                // A button that is on must have no tooltip. The refusal left from the role before
                // has to be cleared, not merely hidden behind a working button.
                QCOMPARE(button->toolTip(),
                         may ? QString()
                             : QStringLiteral(
                                   "Your current role '%1' does not have authorization to enrol, import, "
                                   "edit, assign pathways to or delete learners.")
                                   .arg(QString::fromLatin1(role)));
            }
            // Printing and exports stay open to everyone who sees the list.
            QVERIFY(buttonWithText(&page, QStringLiteral("Export Student CSV"))->isEnabled());
        }
    }

    // Both themes, drawn; with QUELLORA_SCREENSHOT_DIR set the pictures are kept there.
    void drawsInBothThemes_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void drawsInBothThemes() {
        QFETCH(bool, dark);
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        // A teacher with a homeroom and a lesson in another grade, so the picture also contains
        // the badge and the narrowed list.
        const int teacher = addStaff(QStringLiteral("TSC-1"), QStringLiteral("Peter Ochieng"),
                                     QStringLiteral("pochieng"), QStringLiteral("Grade 7 (JSS) (North)"));
        QVERIFY(addLesson(QStringLiteral("Grade 8 (JSS)"), QStringLiteral("Monday"), QStringLiteral("08:00"),
                          QStringLiteral("Mathematics"), teacher));
        StudentsFixture::signIn(QStringLiteral("Teacher"), QStringLiteral("pochieng"));
        StudentsPage page;
        page.resize(1100, 620);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QApplication::processEvents();
        // The title keeps to the theme's text colour, also after a switch and a refresh.
        auto *title = page.findChild<QLabel *>(QStringLiteral("studentsTitle"));
        // Reads the colour the label would draw its text with, through its palette and foreground
        // role. This avoids searching the picture for pixels of the right colour.
        auto ink = [title] { return title->palette().color(title->foregroundRole()); };
        QCOMPARE(ink(), QColor(dark ? "#f8fafc" : "#0f172a"));
        // Switches to the opposite theme and back. A colour fixed when the page was built would
        // pass the first check and fail at one of these steps.
        dark ? applyLightTheme(qApp) : applyDarkTheme(qApp);
        page.refreshTable();
        QCOMPARE(ink(), QColor(dark ? "#0f172a" : "#f8fafc"));
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        page.refreshTable();
        QApplication::processEvents();
        const QImage image = page.grab().toImage();
        // On a screen with a pixel ratio of 2 the picture is twice as wide and high as the page,
        // so the page's size is multiplied before comparing.
        QCOMPARE(image.size(), page.size() * page.devicePixelRatio());
        QVERIFY(
            keepPicture(image, dark ? QStringLiteral("students-dark") : QStringLiteral("students-light")));
        // Light is the theme the other tests expect, so the application is returned to it
        // whichever row has run.
        applyLightTheme(qApp);
    }
};

// Makes the main function with the application object that widgets need, and runs the slots of the
// class. The moc include after it is needed because a class with Q_OBJECT is declared in this
// source file and not in a header.
QTEST_MAIN(StudentsPageTest)
#include "tst_studentspage.moc"
