// The marks list: paging, filters and search, what a teacher sees, bands worked out afresh,
// deletion with its trace, and the toolbar.

#include "AssessmentsFixture.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/SqliteHandle.h"
#include "support/ElidedCells.h"
#include "support/LearnerTyping.h"
#include "support/UnreadableColumn.h"
#include "ui/pages/assessments/AssessmentsPage.h"
#include "ui/widgets/ThemeTokens.h"

#include <QAbstractItemModelTester>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <cmath>
#include <optional>

using namespace quellora;
using namespace quellora::test;

namespace {

// Plain pointers into one page, owned by that page and good for as long as it lives. The order of
// the members matters: partsOf fills them by position, so a new one must go in at the same place
// in both.
struct PageParts {
    QLabel *summary;
    QLabel *pageLabel;
    QComboBox *grade;
    QComboBox *term;
    QComboBox *learner;
    QComboBox *pageSize;
    QLineEdit *search;
    // These four are found by their caption, not by an object name, so a changed arrow or word in
    // a caption must be changed in partsOf too.
    QAbstractButton *first, *prev, *next, *last;
};

// Looks each widget up afresh: labels, boxes and the search line by object name, the four page
// buttons by exact text. A lookup that matches nothing gives a null pointer, so the names here
// have to follow the names the page sets.
PageParts partsOf(const AssessmentsPage &page) {
    return {child<QLabel>(&page, QStringLiteral("summaryLabel")),
            child<QLabel>(&page, QStringLiteral("pageLabel")),
            child<QComboBox>(&page, QStringLiteral("gradeFilter")),
            child<QComboBox>(&page, QStringLiteral("termFilter")),
            child<QComboBox>(&page, QStringLiteral("learnerFilter")),
            child<QComboBox>(&page, QStringLiteral("pageSizeBox")),
            child<QLineEdit>(&page, QStringLiteral("assessmentSearch")),
            buttonWithText(&page, QStringLiteral("« First")),
            buttonWithText(&page, QStringLiteral("‹ Prev")),
            buttonWithText(&page, QStringLiteral("Next ›")),
            buttonWithText(&page, QStringLiteral("Last »"))};
}

// "ADM/Subject" of each listed mark, in list order.
QStringList listed(const QList<AssessmentRecord> &marks) {
    // The order is kept and nothing is sorted or made unique, so comparing the result with a fixed
    // list checks the order of the marks as well as which ones are there.
    QStringList keys;
    for (const AssessmentRecord &mark : marks)
        keys << mark.admission_no + QLatin1Char('/') + mark.subject;
    return keys;
}

// Lets a data row spell its expected list as plain literals. A bare brace list cannot be streamed
// with <<, so this turns it into the QStringList that the column expects.
QStringList keys(std::initializer_list<const char *> texts) {
    QStringList list;
    for (const char *text : texts)
        list << QString::fromUtf8(text);
    return list;
}

// The row counts within the page on show, not within all the marks found: on the second page of
// twenty, row 0 is the 21st mark.
QString cell(const AssessmentsPage &page, int row, int column) {
    return page.table()->model()->index(row, column).data().toString();
}

// Three learners with enough marks between them to fill pages: marks = learners x subjects.
void seedMarks(int count) {
    // The three learners are added even for a count of 0, so the "no marks" case of paging has a
    // register but an empty marks list.
    const int learners[] = {addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan")),
                            addLearner(QStringLiteral("ADM-002"), QStringLiteral("Baraka Otieno")),
                            addLearner(QStringLiteral("ADM-003"), QStringLiteral("Chege Kamau"))};
    // The marks go round the learners in turn, and the subject moves on after every third mark.
    // With i = 44 the third learner gets 94 in "Subject 14". So 45 marks make 15 subjects for each
    // learner, and no learner gets the same subject twice, which would be a second mark for one
    // sitting.
    for (int i = 0; i < count; ++i)
        addMark(learners[i % 3], QStringLiteral("Subject %1").arg(i / 3, 2, 10, QLatin1Char('0')),
                50 + i % 50);
}

} // namespace

// The slots inherited from PageTestBase build a new AssessmentsFixture before each function and
// each data row, and drop it afterwards. A page is a local variable of its function, so it is gone
// before the fixture and its database are. Marks have to be saved before the page is built,
// because a page built with the default arguments reads at once.
class AssessmentsPageTest : public PageTest<AssessmentsFixture> {
    Q_OBJECT

private slots:
    // Runs on a school without learners or marks, so what is compared is what the page offers by
    // itself, before any record adds to it.
    void toolbarAndColumns() {
        AssessmentsPage page;
        // The captions run in step with the classes below: entry i of one belongs to entry i of
        // the other. The doubled "&&" is how Qt writes a literal ampersand in a button, and text()
        // gives it back doubled, so it has to be doubled here for the lookup to match.
        const QStringList texts{QStringLiteral("+ Record Assessment"),
                                QStringLiteral("Multi-Paper / SBA Entry"),
                                QStringLiteral("CBC Projects && Portfolios"),
                                QStringLiteral("Edit Selected"),
                                QStringLiteral("Delete"),
                                QStringLiteral("Keep This Mark"),
                                QStringLiteral("Print Report Card"),
                                QStringLiteral("Export PDF Report"),
                                QStringLiteral("Class Broadsheet"),
                                QStringLiteral("Export Marksheet CSV"),
                                QStringLiteral("Import Marks CSV"),
                                QStringLiteral("SMS Result Slips")};
        // The empty first entry stands for a button without a style class: an unset property reads
        // as an empty string, and QCOMPARE takes a null and an empty QString as equal.
        const QStringList classes{QString(),
                                  QStringLiteral("SecondaryButton"),
                                  QStringLiteral("SecondaryButton"),
                                  QStringLiteral("SecondaryButton"),
                                  QStringLiteral("DangerButton"),
                                  QStringLiteral("SecondaryButton"),
                                  QStringLiteral("SuccessButton"),
                                  QStringLiteral("GoldButton"),
                                  QStringLiteral("PrimaryButton"),
                                  QStringLiteral("SecondaryButton"),
                                  QStringLiteral("SecondaryButton"),
                                  QStringLiteral("SecondaryButton")};
        for (int i = 0; i < texts.size(); ++i) {
            QAbstractButton *button = buttonWithText(&page, texts.at(i));
            QVERIFY2(button, qPrintable(texts.at(i)));
            QCOMPARE(button->property("class").toString(), classes.at(i));
        }
        // The headers are collected into one list, so a column added, dropped or moved fails in a
        // single comparison that shows both lists.
        QStringList headers;
        for (int column = 0; column < page.table()->model()->columnCount(); ++column)
            headers << page.table()->model()->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(headers,
                 QStringList({QStringLiteral("Admission No"), QStringLiteral("Learner Name"),
                              QStringLiteral("Grade Level"), QStringLiteral("Learning Area / Subject"),
                              QStringLiteral("Score (%)"), QStringLiteral("Curriculum Grade / Band"),
                              QStringLiteral("Points / Rubric"), QStringLiteral("Competency Remarks")}));
        const PageParts parts = partsOf(page);
        QCOMPARE(comboItems(parts.term), QStringList({QStringLiteral("All Terms"), QStringLiteral("Term 1"),
                                                      QStringLiteral("Term 2"), QStringLiteral("Term 3")}));
        // Just the first entry is fixed here; the grades after it are left out of the check,
        // unlike the terms and page sizes, which are compared whole.
        QCOMPARE(parts.grade->itemText(0), QStringLiteral("All Grades"));
        QCOMPARE(comboItems(parts.pageSize), QStringList({QStringLiteral("10"), QStringLiteral("20"),
                                                          QStringLiteral("50"), QStringLiteral("100")}));
        QCOMPARE(parts.pageSize->currentText(), QStringLiteral("20"));
        // Without a learner in the register the filter still has its "All Learners" entry, which
        // sits at index 0 and is what the filter falls back to.
        QCOMPARE(comboItems(parts.learner), QStringList{QStringLiteral("All Learners")});
    }

    // Marks or learner names that could not be read say so in one notice on the page, naming
    // what was not read, with no message box and never "No assessments found matching criteria";
    // the list comes back once they can be read. With the names unread the page said "No
    // assessments found".
    void unreadRecordsSaySo_data() {
        QTest::addColumn<QString>("table");
        // An empty column means the whole table is taken away by renaming it; a named one means
        // that this column alone cannot be read while the rest of the table stays in place.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("notice");
        QTest::newRow("marks") << QStringLiteral("assessments") << QString()
                               << QStringLiteral("The marks could not be read (");
        QTest::newRow("learner names") << QStringLiteral("students") << QStringLiteral("full_name")
                                       << QStringLiteral("The learner register could not be read (");
    }
    // Goes through good, failed and good again on one page object, so it also checks that the rows
    // of the first read do not linger beside the notice and that the notice does not linger after
    // the third.
    void unreadRecordsSaySo() {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, notice);
        seedMarks(3);
        AssessmentsPage page;
        page.refreshTable();
        QCOMPARE(page.table()->model()->rowCount(), 3);
        const QSqlDatabase db = DatabaseManager::instance()->database();
        auto *said = child<QLabel>(&page, QStringLiteral("assessmentsUnread"));
        // isHidden rather than isVisible, because the page is never shown in this test: a child of
        // an unshown window is not visible whatever its own state, while isHidden tells whether
        // the label itself was hidden.
        QVERIFY(said && said->isHidden());
        {
            // Declared ahead of the branch so that the object made inside it lasts past the
            // refresh, until putBack is called on it. Made within the branch, it would end before
            // the page had read anything.
            std::optional<UnreadableColumn> unreadable;
            if (column.isEmpty())
                QVERIFY(exec(db, QStringLiteral("ALTER TABLE %1 RENAME TO away").arg(table)));
            else
                QVERIFY(unreadable.emplace(db, table, column).ok());
            page.refreshTable();
            // The table is put back before anything is checked. The checks below still see the
            // failed read, since the page is not asked to read again until the second refresh
            // further down.
            if (column.isEmpty())
                QVERIFY(exec(db, QStringLiteral("ALTER TABLE away RENAME TO %1").arg(table)));
            else
                QVERIFY(unreadable->putBack());
        }
        const PageParts parts = partsOf(page);
        QCOMPARE(page.table()->model()->rowCount(), 0);
        QVERIFY(!said->isHidden());
        QVERIFY2(said->text().startsWith(notice), qPrintable(said->text()));
        // An empty table is right here, but the words for "nothing matches" are not: they would
        // tell the user that there are no marks when they merely could not be read.
        QVERIFY2(!parts.summary->text().contains(QStringLiteral("No assessments found")),
                 qPrintable(parts.summary->text()));
        QVERIFY(m_fixture->prompts.messages.isEmpty());
        page.refreshTable();
        QCOMPARE(page.table()->model()->rowCount(), 3);
        QVERIFY(said->isHidden());
    }

    void paging_data() {
        QTest::addColumn<int>("marks");
        QTest::addColumn<QString>("pageSize");
        // The moves are made after the page size is set, so they count in pages of the size given
        // in the row.
        QTest::addColumn<QString>("move"); // "", "next", "last", "prev-after-last"
        QTest::addColumn<QString>("pageText");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<int>("rows");
        // One flag serves First and Prev together and another serves Next and Last, as the two
        // buttons of a pair are expected to go on and off together.
        QTest::addColumn<bool>("backEnabled");
        QTest::addColumn<bool>("forwardEnabled");
        // No marks still count as one page, so the label reads "Page 1 of 1" and not "0 of 0",
        // with all four buttons off.
        QTest::newRow("no marks") << 0 << "20"
                                  << ""
                                  << "Page 1 of 1"
                                  << "No assessments found matching criteria" << 0 << false << false;
        QTest::newRow("first of three") << 45 << "20"
                                        << ""
                                        << "Page 1 of 3"
                                        << "Showing 1 to 20 of 45 assessments" << 20 << false << true;
        QTest::newRow("next") << 45 << "20"
                              << "next"
                              << "Page 2 of 3"
                              << "Showing 21 to 40 of 45 assessments" << 20 << true << true;
        // 45 marks at 20 a page fill two pages and leave five, so the last page runs from 41 to 45
        // and has fewer rows than its size.
        QTest::newRow("last of three") << 45 << "20"
                                       << "last"
                                       << "Page 3 of 3"
                                       << "Showing 41 to 45 of 45 assessments" << 5 << true << false;
        QTest::newRow("prev from last") << 45 << "20"
                                        << "prev-after-last"
                                        << "Page 2 of 3"
                                        << "Showing 21 to 40 of 45 assessments" << 20 << true << true;
        // Twenty marks at 20 a page must not give an empty second page. "Last" is disabled here,
        // and click() on a disabled button does nothing, so the page stays where it is.
        QTest::newRow("exactly one page") << 20 << "20"
                                          << "last"
                                          << "Page 1 of 1"
                                          << "Showing 1 to 20 of 20 assessments" << 20 << false << false;
        // At 10 a page, 45 marks need five pages: four full ones, then marks 41 to 45.
        QTest::newRow("ten a page") << 45 << "10"
                                    << "last"
                                    << "Page 5 of 5"
                                    << "Showing 41 to 45 of 45 assessments" << 5 << true << false;
        QTest::newRow("fifty a page") << 45 << "50"
                                      << "next"
                                      << "Page 1 of 1"
                                      << "Showing 1 to 45 of 45 assessments" << 45 << false << false;
    }

    void paging() {
        QFETCH(int, marks);
        QFETCH(QString, pageSize);
        QFETCH(QString, move);
        // Saved before the page is built, since the page reads in its constructor and would not
        // notice marks that are added later.
        seedMarks(marks);
        AssessmentsPage page;
        const PageParts parts = partsOf(page);
        // The rows that ask for 20 change nothing here, because 20 is already chosen when the page
        // opens.
        parts.pageSize->setCurrentText(pageSize);
        if (move == QLatin1String("next")) parts.next->click();
        // "prev-after-last" shares this step and then goes on to the next line, so it ends one
        // page before the last.
        if (move == QLatin1String("last") || move == QLatin1String("prev-after-last")) parts.last->click();
        if (move == QLatin1String("prev-after-last")) parts.prev->click();

        // QTEST compares with the column of that name in the current data row, so these values
        // need no QFETCH of their own.
        QTEST(parts.pageLabel->text(), "pageText");
        QTEST(parts.summary->text(), "summary");
        QTEST(page.table()->model()->rowCount(), "rows");
        QTEST(parts.first->isEnabled(), "backEnabled");
        QTEST(parts.prev->isEnabled(), "backEnabled");
        QTEST(parts.next->isEnabled(), "forwardEnabled");
        QTEST(parts.last->isEnabled(), "forwardEnabled");
        // A page turned to chooses no mark for the user.
        if (page.table()->model()->rowCount() > 0) {
            QVERIFY(!page.table()->currentIndex().isValid());
            // Ties what the table shows to what pageMarks() returns: row 0 of both has to be the
            // same mark, or an action on the chosen row would reach another one.
            QCOMPARE(cell(page, 0, 0), page.pageMarks().first().admission_no);
        }
        // Out-of-range jumps change nothing.
        const QString before = parts.pageLabel->text();
        // Pages count from 0 here, although the label counts from 1. With three pages the valid
        // numbers are 0 to 2, so -1 and totalPages() are the nearest values outside on either
        // side.
        page.goToPage(-1);
        page.goToPage(page.totalPages());
        QCOMPARE(parts.pageLabel->text(), before);
    }

    // A new page size works on the marks already read: marks deleted behind the page's back
    // still count until the next refresh.
    void pageSizeChangeReadsNothing() {
        seedMarks(45);
        AssessmentsPage page;
        const PageParts parts = partsOf(page);
        // Starts from the second page, so the larger size also has to bring the page number back
        // into range: 45 marks fit one page of 50, and a second page no longer exists.
        parts.next->click();
        // Deleted straight in the database, where the page gets no word of it. The 45 rows seen
        // after the size change can then come only from what it had read before.
        QVERIFY(exec(m_fixture->db(), QStringLiteral("DELETE FROM assessments")));
        parts.pageSize->setCurrentText(QStringLiteral("50"));
        QCOMPARE(parts.pageLabel->text(), QStringLiteral("Page 1 of 1"));
        QCOMPARE(page.table()->model()->rowCount(), 45);
        page.refreshTable();
        QCOMPARE(parts.summary->text(), QStringLiteral("No assessments found matching criteria"));
    }

    // The two rules side by side: a refresh keeps the page number, while a changed filter or
    // search starts again at the first page, as the old number means nothing in a new list.
    void refreshKeepsPageAndFiltersGoBackToFirst() {
        seedMarks(45);
        AssessmentsPage page;
        const PageParts parts = partsOf(page);
        parts.last->click();
        page.refreshTable();
        QCOMPARE(parts.pageLabel->text(), QStringLiteral("Page 3 of 3"));
        // Every seeded mark is in Term 1, so the filter leaves all 45 and the count of three
        // pages. What changes is the page number alone, which shows that the reset comes from the
        // filter and not from a shorter list.
        parts.term->setCurrentText(QStringLiteral("Term 1"));
        QCOMPARE(parts.pageLabel->text(), QStringLiteral("Page 1 of 3"));
        parts.last->click();
        // Amina has 15 of the 45 marks, which fit one page. Text set by the program takes effect
        // at once, so no waiting is needed before the checks.
        parts.search->setText(QStringLiteral("amina"));
        QCOMPARE(parts.pageLabel->text(), QStringLiteral("Page 1 of 1"));
        QCOMPARE(page.totalRows(), 15);
    }

    void filtersAndSearch_data() {
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("term");
        // Part of a learner's entry, looked up in the filter's list; empty leaves the filter on
        // "All Learners".
        QTest::addColumn<QString>("learner");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        const QString g7 = QStringLiteral("Grade 7 (JSS)");
        // The expected order is admission number, then subject. Amina's Mathematics is saved
        // before her English, yet English comes first here, so the list cannot simply follow the
        // order of saving.
        QTest::newRow("everything") << "All Grades"
                                    << "All Terms"
                                    << ""
                                    << ""
                                    << keys({"ADM-001/English", "ADM-001/Mathematics", "ADM-002/Kiswahili",
                                             "ADM-002/Mathematics", "ADM-003/English"});
        QTest::newRow("grade") << g7 << "All Terms"
                               << ""
                               << "" << keys({"ADM-001/English", "ADM-001/Mathematics", "ADM-003/English"});
        QTest::newRow("term") << "All Grades"
                              << "Term 2"
                              << ""
                              << "" << keys({"ADM-001/English"});
        QTest::newRow("learner") << "All Grades"
                                 << "All Terms"
                                 << "ADM-002"
                                 << "" << keys({"ADM-002/Kiswahili", "ADM-002/Mathematics"});
        // Subject, remarks and learner name all count; letter case and blanks around do not.
        QTest::newRow("search MATH") << "All Grades"
                                     << "All Terms"
                                     << ""
                                     << "  MATH "
                                     << keys({"ADM-001/Mathematics", "ADM-002/Kiswahili",
                                              "ADM-002/Mathematics", "ADM-003/English"});
        // Typed in small letters although the number is stored in capitals; both of Baraka's marks
        // answer to it.
        QTest::newRow("search admission") << "All Grades"
                                          << "All Terms"
                                          << ""
                                          << "adm-002" << keys({"ADM-002/Kiswahili", "ADM-002/Mathematics"});
        // Baraka is the one learner in Grade 8, so his two marks are found through the text of his
        // grade, which neither their subjects nor their remarks mention.
        QTest::newRow("search grade text") << "All Grades"
                                           << "All Terms"
                                           << ""
                                           << "grade 8" << keys({"ADM-002/Kiswahili", "ADM-002/Mathematics"});
        // The word stands in none of the subjects, remarks, names, numbers or grades this test
        // gives, so an empty list is expected.
        QTest::newRow("competency summary not searched") << "All Grades"
                                                         << "All Terms"
                                                         << ""
                                                         << "collaboration" << QStringList();
        // "%" and "_" are wildcards in an SQL LIKE, and "<b>" is markup to a rich text label. Here
        // they have to match the one remark in which these very characters stand.
        QTest::newRow("markup and wildcards are plain text") << "All Grades"
                                                             << "All Terms"
                                                             << ""
                                                             << "%_<b>" << keys({"ADM-001/Mathematics"});
        // The filters narrow each other. Amina's English is dropped as a Term 2 mark, Baraka's
        // marks as Grade 8 ones, and her Mathematics by the search, which leaves Mathew's English.
        QTest::newRow("grade, term and search") << g7 << "Term 1"
                                                << ""
                                                << "english" << keys({"ADM-003/English"});
    }

    void filtersAndSearch() {
        QFETCH(QString, grade);
        QFETCH(QString, term);
        QFETCH(QString, learner);
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        const QString g7 = QStringLiteral("Grade 7 (JSS)");
        const int amina = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"), g7);
        const int baraka = addLearner(QStringLiteral("ADM-002"), QStringLiteral("Baraka Otieno"),
                                      QStringLiteral("Grade 8 (JSS)"));
        // His name contains "math", which is why the search "MATH" also lists his English mark,
        // although neither its subject nor its remarks has those letters.
        const int mathew = addLearner(QStringLiteral("ADM-003"), QStringLiteral("Mathew Kamau"), g7);
        // addMark gives 0 when a mark is refused, so QVERIFY stops the test here and not later
        // with a puzzling difference between two lists.
        QVERIFY(addMark(amina, QStringLiteral("Mathematics"), 80, QStringLiteral("Term 1"),
                        QStringLiteral("End-Term Exam"), QStringLiteral("Strong work %_<b>")));
        QVERIFY(addMark(amina, QStringLiteral("English"), 70, QStringLiteral("Term 2")));
        QVERIFY(addMark(baraka, QStringLiteral("Mathematics"), 50));
        QVERIFY(addMark(baraka, QStringLiteral("Kiswahili"), 65, QStringLiteral("Term 1"),
                        QStringLiteral("End-Term Exam"), QStringLiteral("Needs more MATHS practice")));
        QVERIFY(addMark(mathew, QStringLiteral("English"), 60));

        AssessmentsPage page;
        const PageParts parts = partsOf(page);
        // Checked before any filter is set: the entries are the name with the admission number in
        // brackets, and that form is what the lookup below relies on.
        QCOMPARE(comboItems(parts.learner),
                 QStringList({QStringLiteral("All Learners"), QStringLiteral("Amina Hassan (ADM-001)"),
                              QStringLiteral("Baraka Otieno (ADM-002)"),
                              QStringLiteral("Mathew Kamau (ADM-003)")}));
        parts.grade->setCurrentText(grade);
        parts.term->setCurrentText(term);
        // The entry is matched on a part of it, because "ADM-002" is only the end of "Baraka
        // Otieno (ADM-002)".
        if (!learner.isEmpty())
            parts.learner->setCurrentIndex(parts.learner->findText(learner, Qt::MatchContains));
        parts.search->setText(search);
        QCOMPARE(listed(page.filteredMarks()), expected);
        // Five marks at most fit on one page, so here the rows of the table and all the marks
        // found have to be equal in number.
        QCOMPARE(page.table()->model()->rowCount(), expected.size());
    }

    // A word typed letter by letter reads the marks once, when the typing pauses: the same
    // statements as the word set at once, and none while the keys come.
    void typedSearchReadsOnceTheTypingPauses_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("rows");
        QTest::newRow("a name") << "amina" << 15;
        // Matches "Subject 00" to "Subject 09", not 10 to 14: ten subjects for three learners make
        // 30 marks.
        QTest::newRow("a subject") << "subject 0" << 30;
        QTest::newRow("nothing") << "zzz" << 0;
    }

    void typedSearchReadsOnceTheTypingPauses() {
        QFETCH(QString, typed);
        QFETCH(int, rows);
        seedMarks(45);
        AssessmentsPage page;
        const PageParts parts = partsOf(page);
        int typedStatements = 0;
        {
            // The counter has a block of its own, so that it is gone before the second one starts
            // on the same connection.
            const SqliteStatementCounter counter(m_fixture->db());
            QTest::keyClicks(parts.search, typed);
            // Checked straight after the last key, before the event loop has had time to run the
            // delayed search: neither a statement nor a changed total is allowed yet.
            QCOMPARE(counter.statements(), 0);
            QCOMPARE(page.totalRows(), 45);
            // Keeps the event loop turning until the pause has passed and the search has run; a
            // plain QCOMPARE would look too early.
            QTRY_COMPARE(page.totalRows(), rows);
            typedStatements = counter.statements();
        }
        // The field has to be emptied first, or setting the same text again would be no change and
        // would start no search. Clearing acts at once, without the pause that follows typed keys.
        parts.search->clear();
        QCOMPARE(page.totalRows(), 45);
        const SqliteStatementCounter counter(m_fixture->db());
        parts.search->setText(typed);
        QCOMPARE(page.totalRows(), rows);
        // Guards the comparison below, which would also pass if both counts were zero.
        QVERIFY(counter.statements() > 0);
        QCOMPARE(typedStatements, counter.statements());
    }

    // Built for the main window, the page reads nothing until it is first shown.
    void builtForTheWindowReadsWhenFirstShown() {
        seedMarks(25);
        // Started after the seeding, so that it counts the page's statements and not those that
        // saved the marks.
        const SqliteStatementCounter counter(m_fixture->db());
        AssessmentsPage page(nullptr, AssessmentsPage::FirstRead::WhenShown);
        QCOMPARE(counter.statements(), 0);
        QCOMPARE(page.table()->model()->rowCount(), 0);
        page.show();
        // Waits because the reading may come through the event loop after show() has returned. The
        // 20 rows are the default page size; 25 marks leave five for the second page.
        QTRY_COMPARE(page.table()->model()->rowCount(), 20);
        QCOMPARE(partsOf(page).pageLabel->text(), QStringLiteral("Page 1 of 2"));
        QCOMPARE(partsOf(page).summary->text(), QStringLiteral("Showing 1 to 20 of 25 assessments"));
    }

    // Turning pages and changing the page size within the marks read reads nothing more; a page
    // beyond them reads the block that holds it.
    void pagesReadBlockByBlock() {
        const int amina = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"));
        // The numbers are padded to three digits, so sorting by text gives the same order as
        // counting, and "Subject 050" is the 51st mark.
        for (int i = 0; i < 230; ++i)
            addMark(amina, QStringLiteral("Subject %1").arg(i, 3, 10, QLatin1Char('0')), 50 + i % 50);
        AssessmentsPage page;
        const PageParts parts = partsOf(page);
        {
            // Goes to marks 21 to 40, then to pages of 50, then to marks 51 to 100, all without a
            // statement. The first read therefore has to bring at least 100 marks; a smaller block
            // would fail here.
            const SqliteStatementCounter counter(m_fixture->db());
            parts.next->click();
            parts.pageSize->setCurrentText(QStringLiteral("50"));
            parts.next->click();
            QCOMPARE(counter.statements(), 0);
        }
        QCOMPARE(page.pageMarks().first().subject, QStringLiteral("Subject 050"));
        const SqliteStatementCounter counter(m_fixture->db());
        parts.last->click();
        // The last page starts at mark 201, which the first read does not reach, so turning to it
        // has to read from the database.
        QVERIFY(counter.statements() > 0);
        QCOMPARE(parts.pageLabel->text(), QStringLiteral("Page 5 of 5"));
        QCOMPARE(parts.summary->text(), QStringLiteral("Showing 201 to 230 of 230 assessments"));
        QCOMPARE(listed(page.pageMarks()).first(), QStringLiteral("ADM-001/Subject 200"));
        // 230 marks at 50 a page leave 30 on the fifth page, subjects 200 to 229. Checking both
        // ends shows that the page is cut at the right place out of the newly read block.
        QCOMPARE(listed(page.pageMarks()).last(), QStringLiteral("ADM-001/Subject 229"));
    }

    void learnerFilterKeepsOrDropsItsLearner() {
        const int amina = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"));
        const int baraka = addLearner(QStringLiteral("ADM-002"), QStringLiteral("Baraka Otieno"));
        addMark(amina, QStringLiteral("Mathematics"), 80);
        addMark(baraka, QStringLiteral("Mathematics"), 60);
        AssessmentsPage page;
        const PageParts parts = partsOf(page);
        // Index 0 is "All Learners" and 1 is Amina, so 2 is Baraka. The refresh that follows must
        // keep this choice, although it reads the learners again.
        parts.learner->setCurrentIndex(2);
        page.refreshTable();
        QCOMPARE(parts.learner->currentText(), QStringLiteral("Baraka Otieno (ADM-002)"));
        QCOMPARE(listed(page.filteredMarks()), QStringList{QStringLiteral("ADM-002/Mathematics")});

        // With the chosen learner gone, the filter has to fall back to everybody. Kept on him, it
        // would show an empty list with no entry to explain it.
        QVERIFY(DatabaseManager::instance()->deleteStudent(baraka));
        page.refreshTable();
        QCOMPARE(parts.learner->currentText(), QStringLiteral("All Learners"));
        QCOMPARE(listed(page.filteredMarks()), QStringList{QStringLiteral("ADM-001/Mathematics")});
    }

    // The learner filter finds the learner typed, its list closed or open: the admission number
    // typed whole lists that learner's marks ("ADM-01" beside "ADM-010"), a name the learner's; a
    // text that finds nobody lists no marks, never all of them, and its report card is refused
    // with a sentence rather than made for another learner.
    void learnerFilterFindsTheLearnerTyped_data() {
        QTest::addColumn<LearnerTyping>("how");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("marks");
        // Runs the same four searches with the list closed and with it open, eight rows in all,
        // each named after the way and the kind of text.
        for (const auto &[way, how] :
             {std::pair{"closed", LearnerTyping::Closed}, std::pair{"list open", LearnerTyping::OpenList}}) {
            QTest::addRow("%s: admission number", way)
                << how << QStringLiteral("ADM-01") << QStringList{QStringLiteral("ADM-01/Mathematics")};
            QTest::addRow("%s: longer number", way)
                << how << QStringLiteral("adm-010") << QStringList{QStringLiteral("ADM-010/Mathematics")};
            QTest::addRow("%s: name", way)
                << how << QStringLiteral("chege") << QStringList{QStringLiteral("ADM-003/Mathematics")};
            // No learner has this number. The empty list expected here is also what sends the test
            // on to the report card part.
            QTest::addRow("%s: nobody", way) << how << QStringLiteral("ADM-099") << QStringList();
        }
    }
    void learnerFilterFindsTheLearnerTyped() {
        QFETCH(LearnerTyping, how);
        QFETCH(QString, typed);
        QFETCH(QStringList, marks);
        // ADM-010 contains the whole of "ADM-01", so a search for a mere part would find Amina as
        // well as Baraka. An exact number has to win over a longer one that begins with it.
        addMark(addLearner(QStringLiteral("ADM-010"), QStringLiteral("Amina Hassan")),
                QStringLiteral("Mathematics"), 80);
        addMark(addLearner(QStringLiteral("ADM-01"), QStringLiteral("Baraka Otieno")),
                QStringLiteral("Mathematics"), 60);
        addMark(addLearner(QStringLiteral("ADM-003"), QStringLiteral("Chege Kamau")),
                QStringLiteral("Mathematics"), 70);
        AssessmentsPage page;
        page.resize(1100, 700);
        // Shown and waited for, because typing and an opened list work on a real window that can
        // take the keys.
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        typeLearner(partsOf(page).learner, typed, how);
        QCOMPARE(listed(page.filteredMarks()), marks);
        // The rows that find a learner are done here. What follows is about a text that finds
        // nobody, where the export has no learner to work for.
        if (!marks.isEmpty()) return;
        QCOMPARE(partsOf(page).summary->text(), QStringLiteral("No assessments found matching criteria"));
        buttonWithText(&page, QStringLiteral("Export PDF Report"))->click();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().title, QStringLiteral("No Learner Chosen"));
        // The refusal has to come before the question where to save: a file name already suggested
        // would mean that the export had begun for someone.
        QVERIFY(m_fixture->prompts.suggestedFileNames.isEmpty());
    }

    // A teacher sees the learners of the homeroom stream and of the grades taught, and the marks of
    // the homeroom grade and of the subjects taught.
    void teacherSeesOwnClasses() {
        const QString g7 = QStringLiteral("Grade 7 (JSS)");
        const QString g8 = QStringLiteral("Grade 8 (JSS)");
        // The four learners cover four cases: Amina is in the homeroom stream, Baraka in a grade
        // that is taught, Chege in the homeroom grade but another stream, and Dalia in a grade the
        // teacher has nothing to do with.
        const int amina =
            addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"), g7, QStringLiteral("East"));
        const int baraka = addLearner(QStringLiteral("ADM-002"), QStringLiteral("Baraka Otieno"), g8);
        const int chege =
            addLearner(QStringLiteral("ADM-003"), QStringLiteral("Chege Kamau"), g7, QStringLiteral("West"));
        const int dalia = addLearner(QStringLiteral("ADM-004"), QStringLiteral("Dalia Wanjiru"),
                                     QStringLiteral("Grade 9 (JSS)"));
        addMark(amina, QStringLiteral("English"), 70);
        addMark(baraka, QStringLiteral("Mathematics"), 60);
        // Baraka's second mark is the counterpart to his first: the teacher has Mathematics in his
        // grade but not Kiswahili, so this one must stay out of the list.
        addMark(baraka, QStringLiteral("Kiswahili"), 66);
        addMark(chege, QStringLiteral("Kiswahili"), 55);
        addMark(dalia, QStringLiteral("Kiswahili"), 45);
        // The username is the same as that of the account signed in below, and the class is given
        // as the grade followed by the stream in brackets, which makes Grade 7 East the homeroom.
        const int staff = addStaff(QStringLiteral("STF-01"), QStringLiteral("Jane Achieng"),
                                   QStringLiteral("jachieng"), QStringLiteral("Grade 7 (JSS) (East)"));
        QVERIFY(addLesson(g8, QStringLiteral("Monday"), QStringLiteral("P1"), QStringLiteral("Mathematics"),
                          staff));

        // The role is in small letters here and with a capital further down. Both must be held to
        // a teacher's view, so letter case must not decide what is seen.
        AssessmentsFixture::signIn(QStringLiteral("teacher"), QStringLiteral("Jane Achieng"),
                                   QStringLiteral("jachieng"));
        AssessmentsPage page;
        QCOMPARE(comboItems(partsOf(page).learner),
                 QStringList({QStringLiteral("All Learners"), QStringLiteral("Amina Hassan (ADM-001)"),
                              QStringLiteral("Baraka Otieno (ADM-002)")}));
        // Chege's mark is listed although he is missing from the learner filter above: the filter
        // goes by the homeroom stream, the marks by the whole homeroom grade. Dalia's mark and
        // Baraka's Kiswahili fall outside both rules.
        QCOMPARE(listed(page.filteredMarks()),
                 QStringList({QStringLiteral("ADM-001/English"), QStringLiteral("ADM-002/Mathematics"),
                              QStringLiteral("ADM-003/Kiswahili")}));

        // A teacher bound to no staff row sees nothing at all.
        AssessmentsFixture::signIn(QStringLiteral("Teacher"), QStringLiteral("Nobody Known"),
                                   QStringLiteral("nobody"));
        // The same page is kept while the user changes, so the refresh has to ask again who is
        // signed in and must not go by what it found when it was built.
        page.refreshTable();
        QCOMPARE(comboItems(partsOf(page).learner), QStringList{QStringLiteral("All Learners")});
        QVERIFY(page.filteredMarks().isEmpty());
    }

    // The band follows the score under today's scale, whatever was stored with the mark.
    void bandsAreWorkedOutFromTheScore_data() {
        QTest::addColumn<QString>("curriculum");
        QTest::addColumn<double>("score");
        QTest::addColumn<QString>("scoreText");
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("points");
        // The grade's base colour, not the one on screen: the test works out the readable shade
        // from it.
        QTest::addColumn<QString>("colour");
        QTest::newRow("cbc 80") << "kenyan_cbc" << 80.0 << "80.0%"
                                << "[CBC] EE2 — Exceeding Expectations"
                                << "7"
                                << "#10b981";
        QTest::newRow("cbc 78.5") << "kenyan_cbc" << 78.5 << "78.5%"
                                  << "[CBC] ME1 — Meeting Expectations"
                                  << "6"
                                  << "#0284c7";
        // The score is shown with one decimal, so 12.34 becomes "12.3%", while the stored mark
        // keeps both.
        QTest::newRow("cbc 12.34") << "kenyan_cbc" << 12.34 << "12.3%"
                                   << "[CBC] BE2 — Below Expectations"
                                   << "1"
                                   << "#991b1b";
    }

    void bandsAreWorkedOutFromTheScore() {
        QFETCH(QString, curriculum);
        QFETCH(double, score);
        const int learner = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"),
                                       QStringLiteral("Grade 7 (JSS)"), QStringLiteral("East"),
                                       QStringLiteral("Active"), curriculum);
        // The id is kept so that the statement below can spoil the stored band of this very mark.
        const int id = addMark(learner, QStringLiteral("Mathematics"), score);
        // Another tool wrote a band that disagrees with the score.
        QVERIFY(exec(
            m_fixture->db(),
            QStringLiteral("UPDATE assessments SET rubric_level = 'XX', points = 0 WHERE id = %1").arg(id)));
        AssessmentsPage page;
        QTEST(cell(page, 0, 4), "scoreText");
        QTEST(cell(page, 0, 5), "band");
        QTEST(cell(page, 0, 6), "points");
        // The grade's colour, darkened just enough to read on both the plain and the banded rows.
        QFETCH(QString, colour);
        // The colour is taken from the model's foreground role for the band column, as the view
        // would ask for it when painting.
        const QColor shown = page.table()->model()->index(0, 5).data(Qt::ForegroundRole).value<QColor>();
        QCOMPARE(shown, readableInk(QColor(colour), themeColour("table"), themeColour("table-alt")));
        // Measured separately from the comparison above, which uses readableInk on its expected
        // side: a shade that this function got wrong would match itself there, but would fail
        // here.
        QVERIFY(contrastRatio(shown, themeColour("table")) >= 4.5);
        QVERIFY(contrastRatio(shown, themeColour("table-alt")) >= 4.5);
        // Darkening may shift the hue a little, so hues are compared in steps of ten degrees.
        // #10b981 has hue 160, so anything from 160 to 169 passes, and green stays green.
        QCOMPARE(shown.hue() / 10, QColor(colour).hue() / 10);
    }

    void fractionalPointsShowTwoDecimals() {
        const int learner =
            addLearner(QStringLiteral("US-001"), QStringLiteral("Ava Smith"), QStringLiteral("Grade 10"),
                       QStringLiteral("East"), QStringLiteral("Active"), QStringLiteral("american_k12"));
        addMark(learner, QStringLiteral("Algebra"), 90);
        AssessmentsPage page;
        // The expected grade comes from the registry and not from a fixed number, so the test goes
        // on holding if the scale is changed.
        const GradeResult grade =
            CurriculumRegistry::instance()->gradeForScore(QStringLiteral("american_k12"), 90);
        // Makes sure that the case is a real one: with whole points the check on two decimals
        // would say nothing about fractions.
        QVERIFY(grade.points != std::floor(grade.points));
        QCOMPARE(cell(page, 0, 6), QString::number(grade.points, 'f', 2));
        QVERIFY(
            cell(page, 0, 5).startsWith(QStringLiteral("[US-K12] ") + grade.code + QStringLiteral(" — ")));
    }

    // The tester watches the model's signals and checks its row counts, indexes and parents at
    // each change. In QtTest mode, a broken rule fails this test.
    void modelIsConsistent() {
        seedMarks(25);
        AssessmentsPage page;
        QAbstractItemModelTester tester(page.table()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The steps make the table shrink and grow: 20 rows, then the five of the second page,
        // then Amina's nine, then the first 20 again. The changes themselves are the test, so
        // nothing is compared afterwards.
        partsOf(page).next->click();
        partsOf(page).search->setText(QStringLiteral("amina"));
        partsOf(page).search->clear();
    }

    void deletion() {
        const int amina = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"));
        // 41 marks put a single one, "Subject 40", on the third page, so deleting it makes that
        // page disappear.
        for (int i = 0; i < 41; ++i)
            addMark(amina, QStringLiteral("Subject %1").arg(i, 2, 10, QLatin1Char('0')), 60.5);
        AssessmentsPage page;
        const PageParts parts = partsOf(page);
        parts.last->click();
        QCOMPARE(parts.pageLabel->text(), QStringLiteral("Page 3 of 3"));
        // A copy, because the page's own list changes with the deletion, while the id is still
        // needed to look for the row afterwards.
        const AssessmentRecord only = page.pageMarks().first();
        // Chosen by hand, since turning to a page leaves no row chosen and the deletion would stop
        // at "Select Record".
        page.table()->setCurrentIndex(page.table()->model()->index(0, 0));

        // No: the mark stays.
        page.onDeleteAssessment();
        QCOMPARE(m_fixture->prompts.messages.last().title, QStringLiteral("Delete Assessment"));
        QCOMPARE(m_fixture->prompts.messages.last().text,
                 QStringLiteral("Remove assessment for Amina Hassan (Subject 40 — Term 1)?"));
        // No answer was queued for this question, and an unanswered one counts as No.
        QCOMPARE(page.totalRows(), 41);

        // Yes: gone, traced, and the page steps back to the last one left.
        m_fixture->prompts.answers.enqueue(true);
        page.onDeleteAssessment();
        QCOMPARE(page.totalRows(), 40);
        QCOMPARE(parts.pageLabel->text(), QStringLiteral("Page 2 of 2"));
        // Asks the database itself, as a lower total on the page alone could also come from a row
        // that was merely hidden.
        QCOMPARE(scalar(m_fixture->db(),
                        QStringLiteral("SELECT COUNT(*) FROM assessments WHERE id = %1").arg(only.id))
                     .toInt(),
                 0);
        // Exactly one entry: the question answered with No further up must have left no trace.
        QCOMPARE(auditCount(QStringLiteral("ASSESSMENT_DELETED")), 1);
        QCOMPARE(
            lastAuditDetails(QStringLiteral("ASSESSMENT_DELETED")),
            QStringLiteral("Assessment #%1 deleted: Student #%2 Subject 40: 60.5").arg(only.id).arg(amina));
    }

    // Marks an earlier version recorded twice for one sitting: the head chooses the one to keep
    // and, after a Yes, the others go, each with its deletion entry. The default answer deletes
    // nothing, another exam type is another sitting, and only a head may choose.
    void keepThisMark() {
        const int amina = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"));
        const int first = addMark(amina, QStringLiteral("Mathematics"), 50);
        // Files a second mark for the same sitting as the first, with its own score and id.
        // Together with the next line this makes three marks, 50, 65 and 40, of which the middle
        // one is to be kept.
        const int kept = fileAgainAsAnEarlierVersionDid(m_fixture->db(), first, 65);
        const int last = fileAgainAsAnEarlierVersionDid(m_fixture->db(), first, 40);
        // Same learner, subject and term but another exam type. It must be left out of the
        // question and still be there at the end.
        const int cat = addMark(amina, QStringLiteral("Mathematics"), 70, QStringLiteral("Term 1"),
                                QStringLiteral("CAT 1"));
        QVERIFY(first > 0 && kept > 0 && last > 0 && cat > 0);
        AssessmentsPage page;
        // Finds the row by the mark's id, so the test does not depend on the order in which equal
        // sittings are listed. If the id is not on the page, the choice stays as it was.
        const auto choose = [&page](int id) {
            for (int row = 0; row < page.pageMarks().size(); ++row)
                if (page.pageMarks().at(row).id == id)
                    page.table()->setCurrentIndex(page.table()->model()->index(row, 0));
        };
        // The ids as the database holds them, in rising order, so that one comparison shows both
        // what went and what stayed.
        const auto held = [this] {
            return queryRows(m_fixture->db(), QStringLiteral("SELECT id FROM assessments ORDER BY id"));
        };
        const QStringList all = held();
        choose(kept);
        page.onKeepThisMark();
        QCOMPARE(m_fixture->prompts.messages.last().title, QStringLiteral("Keep This Mark"));
        // The question names the score to be kept and those to be deleted. It counts two others,
        // not three, since CAT 1 is a sitting of its own.
        QCOMPARE(
            m_fixture->prompts.messages.last().text,
            QStringLiteral("Keep 65% for Amina Hassan in Mathematics (End-Term Exam, Term 1 2026) and delete "
                           "the other 2 mark(s) recorded for it (50%, 40%)?"));
        QCOMPARE(held(), all);

        // A teacher may not choose; nothing goes.
        AssessmentsFixture::signIn(QStringLiteral("Teacher"));
        // A Yes stands ready, so if nothing is deleted this is due to the role and not to the
        // default answer.
        m_fixture->prompts.answers.enqueue(true);
        page.onKeepThisMark();
        QCOMPARE(m_fixture->prompts.messages.last().kind, QStringLiteral("warning"));
        QCOMPARE(
            m_fixture->prompts.messages.last().text,
            QStringLiteral("Only a principal or administrator chooses which of a learner's doubled marks "
                           "is kept. Nothing was deleted."));
        QCOMPARE(held(), all);

        AssessmentsFixture::signIn(QStringLiteral("Principal"));
        // Reads the list again for the principal, after which the mark is chosen anew by its id.
        page.refreshTable();
        choose(kept);
        m_fixture->prompts.answers.enqueue(true);
        page.onKeepThisMark();
        QCOMPARE(held(), (QStringList{QString::number(kept), QString::number(cat)}));
        QCOMPARE(page.totalRows(), 2);
        // One entry for each deleted mark and none for the one kept. The last entry is that of the
        // 40% mark, so the 50% one went before it.
        QCOMPARE(auditCount(QStringLiteral("ASSESSMENT_DELETED")), 2);
        QCOMPARE(lastAuditDetails(QStringLiteral("ASSESSMENT_DELETED")),
                 QStringLiteral("Assessment #%1 deleted: Student #%2 Mathematics: 40").arg(last).arg(amina));

        // The one mark of its sitting has nothing to remove.
        choose(kept);
        // The other exam type still exists for this learner and subject, yet the mark counts as
        // the only one, as the comparison is by sitting.
        page.onKeepThisMark();
        QCOMPARE(
            m_fixture->prompts.messages.last().text,
            QStringLiteral("This is the only mark recorded for Amina Hassan in Mathematics (End-Term Exam, "
                           "Term 1 2026): there is no other to remove."));
        QCOMPARE(held(), (QStringList{QString::number(kept), QString::number(cat)}));
    }

    // "Keep This Mark" of a mark another desk deleted after the list was read says the mark is
    // gone, whether it went before the question (no sitting left to look in: never "the only
    // mark") or between the question and the Yes (nothing deleted: never a silent success), and
    // deletes nothing; the list is read again.
    void keepThisMarkOfADeletedMark_data() {
        QTest::addColumn<bool>("afterTheQuestion");
        QTest::newRow("deleted before the question") << false;
        QTest::newRow("deleted between the question and its Yes") << true;
    }
    void keepThisMarkOfADeletedMark() {
        QFETCH(bool, afterTheQuestion);
        const int amina = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"));
        const int older = addMark(amina, QStringLiteral("Mathematics"), 50);
        const int chosen = fileAgainAsAnEarlierVersionDid(m_fixture->db(), older, 65);
        QVERIFY(older > 0 && chosen > 0);
        AssessmentsPage page;
        // The mark is chosen while it still exists, so the page holds a row whose record then
        // disappears behind it.
        for (int row = 0; row < page.pageMarks().size(); ++row)
            if (page.pageMarks().at(row).id == chosen)
                page.table()->setCurrentIndex(page.table()->model()->index(row, 0));
        // Goes straight to the database, past the page, as a deletion from another desk would. The
        // page's list still shows the mark afterwards.
        const auto deleteElsewhere = [this, chosen] {
            return exec(m_fixture->db(), QStringLiteral("DELETE FROM assessments WHERE id = %1").arg(chosen));
        };
        // Another desk's deletion, made as the question is answered.
        struct DeletingPrompts : ScriptedPrompts {
            // Runs while the question is open, between the moment it is put and the moment the
            // page gets its answer.
            std::function<bool()> meanwhile;
            bool askQuestion(QWidget *parent, const QString &title, const QString &text,
                             Qt::TextFormat format) override {
                // The base class records the question and takes the queued answer first; the
                // deletion comes next, and then the answer is returned. meanwhile() stands on the
                // left of &&, so it runs whatever the answer was.
                const bool yes = ScriptedPrompts::askQuestion(parent, title, text, format);
                return meanwhile() && yes;
            }
        };
        // The page's prompts are expected at this object from here on, so the messages are read
        // from it and not from m_fixture->prompts.
        DeletingPrompts prompts;
        prompts.meanwhile = deleteElsewhere;
        prompts.answers.enqueue(true);
        if (!afterTheQuestion) QVERIFY(deleteElsewhere());
        page.onKeepThisMark();
        QVERIFY(!prompts.messages.isEmpty());
        const ScriptedPrompts::Message said = prompts.messages.last();
        // The same kind, title and text are expected in both rows: the user is told the same,
        // whether the mark went before the question or during it.
        QCOMPARE(said.kind, QStringLiteral("warning"));
        QCOMPARE(said.title, QStringLiteral("Keep This Mark"));
        QCOMPARE(
            said.text,
            QStringLiteral("The mark of 65% for Amina Hassan in Mathematics (End-Term Exam, Term 1 2026) is "
                           "no longer recorded: it was deleted after this list was read, perhaps at another "
                           "desk. Nothing was kept or deleted; the list is read again."));
        // The older mark must survive. Had the page gone on after the Yes, it would have deleted
        // this one as "the other", and the learner would be left with neither.
        QCOMPARE(queryRows(m_fixture->db(), QStringLiteral("SELECT id FROM assessments")),
                 QStringList{QString::number(older)});
        // The test itself asks for no refresh, so a total of 1 shows that the page read the list
        // again on its own.
        QCOMPARE(page.totalRows(), 1);
    }

    // The mark chosen stays chosen when the page is read again: a second "Edit Selected" after a
    // save opens the same mark. A mark deleted leaves nobody chosen: the row it stood on (or the
    // last row of a page that got shorter) holds a mark nobody chose.
    void chosenRowSurvivesARefresh() {
        seedMarks(6);
        AssessmentsPage page;
        QTableView *table = page.table();
        table->setCurrentIndex(table->model()->index(3, 2));
        const int chosen = page.pageMarks().at(3).id;
        // Plays the user in the edit dialog: sets the score, presses Save and hands back the
        // result the dialog closed with, so the page goes on as after a real save.
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            child<QDoubleSpinBox>(dialog, QStringLiteral("scoreBox"))->setValue(99);
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
            return dialog->result();
        };
        page.onEditAssessment();
        QCOMPARE(table->currentIndex().row(), 3);
        // The column is kept along with the row, so the cell the user stood on does not jump
        // sideways after a save.
        QCOMPARE(table->currentIndex().column(), 2);
        QCOMPARE(page.pageMarks().at(3).id, chosen);
        QCOMPARE(page.pageMarks().at(3).score, 99.0);

        // The last row on purpose: once it is deleted, row 5 no longer exists, and a view left to
        // itself could move on to a neighbour.
        table->setCurrentIndex(table->model()->index(5, 0));
        m_fixture->prompts.answers.enqueue(true);
        page.onDeleteAssessment();
        QCOMPARE(page.totalRows(), 5);
        QVERIFY(!table->currentIndex().isValid());
        // With no row chosen the edit has to stop at the message. Opening a dialog here would mean
        // that it took a mark the user had not picked.
        page.onEditAssessment();
        QCOMPARE(m_fixture->prompts.messages.last().title, QStringLiteral("Select Record"));
    }

    void deleteOrEditWithNothingSelected() {
        AssessmentsPage page;
        page.onDeleteAssessment();
        page.onEditAssessment();
        // A reference to the running record of prompts, in the order they came: the deletion's
        // message first, then the edit's.
        const QList<ScriptedPrompts::Message> &messages = m_fixture->prompts.messages;
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(0).title, QStringLiteral("Select Record"));
        QCOMPARE(messages.at(0).text, QStringLiteral("Please select an assessment record to delete."));
        QCOMPARE(messages.at(1).text, QStringLiteral("Please select an assessment record to edit."));
        QVERIFY(m_fixture->prompts.dialogTitles.isEmpty());
    }

    void doubleClickOpensTheMark() {
        const int amina = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"));
        addMark(amina, QStringLiteral("Mathematics"), 80);
        AssessmentsPage page;
        page.resize(1200, 700);
        // Shown at a fixed size and waited for, since the clicks below need a cell that is laid
        // out and has a place on the screen.
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTableView *table = page.table();
        // visualRect gives the place within the viewport, which is why both clicks go to the
        // viewport and not to the table.
        const QRect cellRect = table->visualRect(table->model()->index(0, 1));
        // A view answers a double click only on the row the button went down on.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellRect.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cellRect.center());
        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList{QStringLiteral("Edit Assessment Score")});
    }

    // The slips button opens the slips for review; cancelling them sends and says nothing.
    void slipsButtonOpensTheReview() {
        AssessmentsPage page;
        buttonWithText(&page, QStringLiteral("SMS Result Slips"))->click();
        // No onDialog is set, so the dialog is recorded by its title and counts as cancelled.
        QCOMPARE(m_fixture->prompts.dialogTitles,
                 QStringList{QStringLiteral("Send 1-Click Parent SMS / WhatsApp Exam Result Slips")});
        QVERIFY(m_fixture->prompts.messages.isEmpty());
    }

    // The register at the size the window gives it on a 1366x768 and a 1920x1080 screen, in
    // both themes: subject and band start at their own widths where the room allows (on a laptop
    // they give way with the names, whole up to 24 characters), no admission number is cut, the
    // other columns are as wide as their text (names at least as wide as their header) and the
    // remarks take what is left; what does not fit scrolls sideways.
    void screenshot_data() { addScreenAndThemeRows(); }

    void screenshot() {
        QFETCH(QSize, screen);
        QFETCH(bool, dark);
        // Set before the page is built, so that the page starts out in the theme that is to be
        // photographed.
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        const QString g7 = QStringLiteral("Grade 7 (JSS)");
        // Three ordinary names and one far beyond 24 characters, so both the names that must show
        // whole and one that may be cut are on the page.
        const QStringList names{QStringLiteral("Amina Hassan"), QStringLiteral("Baraka Otieno"),
                                QStringLiteral("Chege Kamau"),
                                QStringLiteral("Wanjiku Nyambura Achieng-Odhiambo Chepkoech")};
        const QStringList subjects{QStringLiteral("Mathematics"), QStringLiteral("English Language"),
                                   QStringLiteral("Kiswahili Lugha"), QStringLiteral("Integrated Science"),
                                   QStringLiteral("Social Studies & Citizenship")};
        // Four learners with five subjects make 20 marks, which just fill one page of the default
        // size, so every one of them is on the screen and measured.
        for (int i = 0; i < names.size(); ++i) {
            const int id = addLearner(QStringLiteral("ADM-2026-%1/BOARD").arg(i + 1, 4, 10, QLatin1Char('0')),
                                      names.at(i), g7);
            // The scores are spread from 35 upwards to bring in several bands: the fourth
            // learner's fifth subject gives (51 + 44) % 64 = 31, so 66. Only the first subject
            // carries a remark, which leaves both long and empty cells in the last column.
            for (int s = 0; s < subjects.size(); ++s)
                addMark(id, subjects.at(s), 35 + (i * 17 + s * 11) % 64, QStringLiteral("Term 1"),
                        QStringLiteral("End-Term Exam"),
                        s == 0 ? QStringLiteral("Works steadily and asks good questions in every lesson")
                               : QString());
        }
        AssessmentsPage page;
        // The room left by the main window: 1122 x 640 on the smaller screen and 1676 x 952 on the
        // larger one.
        page.resize(pageSizeOn(screen));
        // This also shows the page and waits for it, so it has to come before the widths are
        // measured. With no folder set for pictures it still does both.
        QVERIFY(keepScreenshot(&page, QStringLiteral("assessments-page-%1-%2")
                                          .arg(screen.width())
                                          .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        QApplication::processEvents();
        QTableView *table = page.table();
        QHeaderView *header = table->horizontalHeader();
        // The starting widths are where the columns start with room enough; codes and scores
        // show whole, and subjects and names as far as every name column giving way alike
        // leaves them: whole up to 24 characters.
        if (screen.width() > 1366) {
            QVERIFY(header->sectionSize(AssessmentsPage::SubjectColumn) >= 190);
            QVERIFY(header->sectionSize(AssessmentsPage::BandColumn) >= 175);
        }
        // The cells that are cut are returned as a list, so a failure names them; an empty list
        // means that each code and score shows whole.
        QCOMPARE(elidedCells(table, {ColumnFit::Code, ColumnFit::Content}), QStringList());
        QCOMPARE(elidedCells(table, {ColumnFit::Name}, kShortestNameLength), QStringList());
        // The cast is needed because QTableView declares sizeHintForColumn as protected, while its
        // base class QAbstractItemView has it public.
        for (int column :
             {AssessmentsPage::GradeLevelColumn, AssessmentsPage::ScoreColumn, AssessmentsPage::PointsColumn})
            QVERIFY2(header->sectionSize(column) >=
                         static_cast<QAbstractItemView *>(table)->sizeHintForColumn(column),
                     qPrintable(QString::number(column)));
        // Names may give way to the room there is, but not so far that the column's own header
        // would be cut.
        QVERIFY(header->sectionSize(AssessmentsPage::NameColumn) >=
                header->sectionSizeHint(AssessmentsPage::NameColumn));
        // The light theme is set once for the whole run in initTestCase, not before each function,
        // so a dark row has to put it back for those that follow.
        applyLightTheme(qApp);
    }
};

// Supplies main() with a QApplication, which the widgets need. The class with Q_OBJECT stands in a
// .cpp, so its moc output is included after it.
QTEST_MAIN(AssessmentsPageTest)
#include "tst_assessmentspage.moc"
