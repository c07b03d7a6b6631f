// The class broadsheet: cards, coloured cells and the means row; the printed page through the
// print preview, rendered with the poppler tools; the CSV file byte for byte; a teacher's view.

#include "AssessmentsFixture.h"
#include "core/backup/PeriodClose.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "support/QueryPlans.h"
#include "ui/pages/ThemedLook.h"
#include "ui/pages/assessments/AssessmentsPage.h"
#include "ui/pages/assessments/BroadsheetDialog.h"
#include "ui/pages/assessments/BroadsheetPrint.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

using namespace quellora;
using namespace quellora::test;

namespace {

// Seeds a small school in the test database, opens the broadsheet dialog on it and compares what
// the dialog shows, prints and exports with figures worked out by hand. Settings, learners, marks
// and the signed-in user come first, because the dialog reads them while it is constructed; a test
// then changes the dialog's boxes and reads cards, table and results straight away. Message boxes,
// file choosers and the print preview are answered by the fixture's prompts, so an answer has to
// be in place before the click that asks for it. PDF output is read back as text or as an image.
const QString kGrade7 = QStringLiteral("Grade 7 (JSS)");

// A file that cannot be opened gives the same empty array as an empty file, so a caller that must
// tell them apart has to check something else as well.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs one of the poppler tools to the end; false when it could not run or failed.
bool runTool(const QString &tool, const QStringList &arguments, QByteArray *output = nullptr) {
    // The tool is looked up on the search path first, so a machine without it gets a plain false
    // instead of a process that fails to start.
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) return false;
    QProcess process;
    process.start(program, arguments);
    // Waits for up to 60,000 ms. The exit status is tested before the exit code because the code
    // means something only after a normal exit, not after a crash.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return false;
    // Only standard output is handed over, and only on success; after a failure the caller's array
    // keeps what it held.
    if (output) *output = process.readAllStandardOutput();
    return true;
}

// The standard output of a poppler tool as text; empty when it failed.
QString toolText(const QString &tool, const QStringList &arguments) {
    // Failure and a tool that printed nothing both come back as an empty string, so a later
    // contains() check fails instead of passing by accident.
    QByteArray output;
    return runTool(tool, arguments, &output) ? QString::fromUtf8(output) : QString();
}

// A class of four in Grade 7 and one learner in Grade 8: marks in three subjects, one learner with
// none, one with a gap, names that are markup and that hold a quote.
void seedClass() {
    // The school's subjects in its own order: the sheet's columns follow it.
    QVERIFY(holdSchoolSubjects(
        DatabaseManager::instance()->database(),
        {QStringLiteral("Mathematics"), QStringLiteral("English"), QStringLiteral("Kiswahili")}));
    // The marks below give these Term 1 means over the marks as shown: Dalia 72.5, Tom 68.5, Amina
    // 65 and Chege none. Many expected texts in the tests rest on them, so a changed mark has to
    // be followed through the cards, the rows, the teacher's figures and the stored CSV file.
    const int amina = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina \"Ami\" Hassan"), kGrade7,
                                 QStringLiteral("East"));
    const int tom = addLearner(QStringLiteral("ADM-002"), QStringLiteral("Tom & Jerry <Otieno>"), kGrade7,
                               QStringLiteral("West"));
    // The id is dropped because this learner gets no mark: he is counted as a candidate but has
    // neither a position nor a grade.
    addLearner(QStringLiteral("ADM-003"), QStringLiteral("Chege Kamau"), kGrade7, QStringLiteral("East"));
    const int dalia = addLearner(QStringLiteral("ADM-004"), QStringLiteral("Dalia Wanjiru"), kGrade7,
                                 QStringLiteral("East"));
    const int other = addLearner(QStringLiteral("ADM-005"), QStringLiteral("Esther Njeri"),
                                 QStringLiteral("Grade 8 (JSS)"), QStringLiteral("East"));
    addMark(amina, QStringLiteral("Mathematics"), 80);
    addMark(amina, QStringLiteral("English"), 65);
    addMark(amina, QStringLiteral("Kiswahili"), 50);
    addMark(tom, QStringLiteral("Mathematics"), 45);
    addMark(tom, QStringLiteral("English"), 92);
    // Dalia's two marks have decimals on purpose. They show as 65 and 80, and the mean of the
    // shown marks is 72.5, where the marks as stored would give 72.4; the expected 72.5 therefore
    // tells the two ways of averaging apart.
    addMark(dalia, QStringLiteral("Mathematics"), 64.9);
    addMark(dalia, QStringLiteral("Kiswahili"), 79.9, QStringLiteral("Term 1"), QStringLiteral("Opener"));
    // A mark that must stay off the Grade 7 sheet. If the grade filter let it in, 99 would head
    // the ranking and lift the Mathematics mean from 63.3 to about 72.3.
    addMark(other, QStringLiteral("Mathematics"), 99);
    // The same learner and subject in another term. It must not reach the Term 1 sheet, where her
    // Mathematics mark stays 80.
    addMark(amina, QStringLiteral("Mathematics"), 10, QStringLiteral("Term 2"));
}

// The broadsheet as printed to a PDF file, read back as text.
QString printedText(const BroadsheetDialog &dialog, const QString &pdf) {
    // The writer still exists when pdftotext opens the file, so the PDF has to be complete by the
    // time printTo returns.
    QPdfWriter writer(pdf);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    // printTo gives the number of pages. With none printed the text is empty and the tool is not
    // run on an unfinished file.
    if (dialog.printTo(&writer) < 1) return {};
    return toolText(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// Reads the display text from the model, not from the painted view, so the dialog need not be
// shown.
QString cellText(QTableView *table, int row, int column) {
    return table->model()->index(row, column).data().toString();
}

// Finds a column by its header because the subject columns sit between fixed ones and their number
// depends on the school. A header that is not there gives -1, which callers check before they use
// it as an index.
int columnOf(QTableView *table, const QString &header) {
    for (int column = 0; column < table->model()->columnCount(); ++column)
        if (table->model()->headerData(column, Qt::Horizontal).toString() == header) return column;
    return -1;
}

// Column 1 holds the admission number. The position in column 0 would not do as a key, since
// learners without marks show "-" there. The result -1 also serves as proof that a learner is not
// on the sheet.
int rowOf(QTableView *table, const QString &admission) {
    for (int row = 0; row < table->model()->rowCount(); ++row)
        if (cellText(table, row, 1) == admission) return row;
    return -1;
}

} // namespace

// Each private slot is one test, run by Qt Test in the order of declaration, and a slot whose name
// ends in _data supplies the rows for the slot of the same name. The tests share no results: each
// one seeds its own learners and builds its own dialog, and files go into a temporary folder.
class BroadsheetDialogTest : public PageTest<AssessmentsFixture> {
    Q_OBJECT

protected:
    void setUpFixture() override {
        // The base fixture is built before the folder, since QVERIFY leaves this method at once
        // when the folder cannot be made.
        PageTest::setUpFixture();
        // Assigning a new folder destroys the one held before, and QTemporaryDir removes its files
        // with it, so fixed names such as "typed.pdf" do not meet leftovers.
        m_files = std::make_unique<QTemporaryDir>();
        QVERIFY(m_files->isValid());
    }

private slots:
    void opensFromThePage() {
        AssessmentsPage page;
        // The click opens the dialog through the fixture's prompts, which note its title and let
        // the call return, so the checks below run after the dialog has been closed.
        buttonWithText(&page, QStringLiteral("Class Broadsheet"))->click();
        QCOMPARE(m_fixture->prompts.dialogTitles,
                 QStringList{QStringLiteral("Class Broadsheet & Marksheet")});
        // The page must not keep the closed dialog as a child, or each opening would add another
        // one for as long as the page lives.
        QVERIFY(page.findChildren<BroadsheetDialog *>().isEmpty());
    }

    void filtersAndCards() {
        // Stored before the dialog exists because the term box takes its first value from this
        // setting. "Term 2" is not the first term, so a box that simply stood on its first entry
        // would be noticed.
        QVERIFY(DatabaseManager::instance()->setSetting(QStringLiteral("current_term"),
                                                        QStringLiteral("Term 2")));
        seedClass();
        BroadsheetDialog dialog;
        auto *grade = child<QComboBox>(&dialog, QStringLiteral("gradeBox"));
        // The grades the school's learners hold, never the curricula's own names.
        QCOMPARE(comboItems(grade), (QStringList{kGrade7, QStringLiteral("Grade 8 (JSS)")}));
        // The streams come from the curriculum registry, not from the learners, so a stream can be
        // chosen that nobody in the grade belongs to.
        QCOMPARE(comboItems(child<QComboBox>(&dialog, QStringLiteral("streamBox"))),
                 QStringList{QStringLiteral("All Streams")} +
                     CurriculumRegistry::instance()->mergedStreamNames());
        QCOMPARE(child<QComboBox>(&dialog, QStringLiteral("termBox"))->currentText(),
                 QStringLiteral("Term 2"));
        // "Opener" is offered while Term 2 is chosen, although the one opener mark belongs to Term
        // 1: the list covers the whole year, not the chosen term.
        QCOMPARE(comboItems(child<QComboBox>(&dialog, QStringLiteral("examTypeBox"))),
                 QStringList({QStringLiteral("All Assessment Types"), QStringLiteral("End-Term Exam"),
                              QStringLiteral("Opener")}));

        // On a box that cannot be edited, setCurrentText selects a matching entry and does nothing
        // when there is none. The new results are in place when the call returns, so the cards can
        // be read on the next line.
        child<QComboBox>(&dialog, QStringLiteral("termBox"))->setCurrentText(QStringLiteral("Term 1"));
        grade->setCurrentText(kGrade7);
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("totalCandidatesValue"))->text(),
                 QStringLiteral("4 Learners"));
        const ClassResults &results = dialog.results();
        // The expected text is built from the dialog's own results, so this checks how the card
        // writes them: one decimal, then the grade in brackets. The figure itself is (65 + 68.5 +
        // 72.5) / 3, shown as 68.7.
        QCOMPARE(
            child<QLabel>(&dialog, QStringLiteral("classMeanValue"))->text(),
            QStringLiteral("%1% (%2)").arg(QString::number(results.class_mean, 'f', 1), results.class_grade));
        // The mean is taken over the marks as shown: (65 + 80) / 2 = 72.5. Averaging 64.9 and 79.9
        // would give 72.4.
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("topCandidateValue"))->text(),
                 QStringLiteral("Dalia Wanjiru — 72.5%"));
        // A subject's mean counts only learners who have a mark in it: English is (65 + 92) / 2 =
        // 78.5, against 63.3 for Mathematics and 65.0 for Kiswahili.
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("bestAreaValue"))->text(),
                 QStringLiteral("English (78.5%)"));

        // The Opener type leaves Dalia's one opener mark.
        child<QComboBox>(&dialog, QStringLiteral("examTypeBox"))->setCurrentText(QStringLiteral("Opener"));
        // With one mark left the mean is that mark as shown, so 79.9 gives 80.0%, not 79.9%.
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("topCandidateValue"))->text(),
                 QStringLiteral("Dalia Wanjiru — 80.0%"));
        // The Opener type is still chosen here, and Tom of the West stream has no such mark. He is
        // counted all the same: the card counts the learners of the class, not those with marks.
        // The word "Learners" stays plural for one.
        child<QComboBox>(&dialog, QStringLiteral("streamBox"))->setCurrentText(QStringLiteral("West"));
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("totalCandidatesValue"))->text(),
                 QStringLiteral("1 Learners"));
    }

    // A grade's results grow with the school and its years of marks: they are read on a worker of
    // their own, with a progress window, while the window's thread goes on turning its events; none
    // of the marks is read on the window's connection, and the sheet shows and prints those
    // results. A read the person cancels shows no sheet, not a class without marks, and its print
    // says why.
    void theClassResultsAreReadOffTheWindow() {
        seedClass();
        bool turned = false;
        // A timer of 0 ms fires only when this thread next handles events. Nothing between here
        // and the check of the flag does so except the dialog's constructor, so a true flag proves
        // that the constructor kept the events turning while it waited.
        QTimer::singleShot(0, this, [&] { turned = true; });
        std::unique_ptr<BroadsheetDialog> opened;
        // Records the statements that run on the window's own connection while the dialog is
        // built. Statements on a worker's connection do not appear in this list, which is what the
        // loop below relies on.
        const QStringList onTheWindow =
            statementsRunBy(m_fixture->db(), [&] { opened = std::make_unique<BroadsheetDialog>(); });
        BroadsheetDialog &dialog = *opened;
        QVERIFY2(turned, "the window's events waited for the class results");
        // The query for the marks is recognised by its literal text, alias included. If that query
        // is reworded, this text has to change with it, or the loop no longer recognises what it
        // looks for.
        for (const QString &statement : onTheWindow)
            QVERIFY2(!statement.contains(QStringLiteral("FROM assessments a WHERE")),
                     qPrintable(QStringLiteral("read on the window: ") + statement));
        // No grade has been chosen yet: the dialog opens on the first one offered and reads its
        // results at once.
        QCOMPARE(child<QComboBox>(&dialog, QStringLiteral("gradeBox"))->currentText(), kGrade7);
        QVERIFY(m_fixture->prompts.progressLabels.contains(
            QStringLiteral("Class Broadsheet\nReading the class's results\u2026")));
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("totalCandidatesValue"))->text(),
                 QStringLiteral("4 Learners"));
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("topCandidateValue"))->text(),
                 QStringLiteral("Dalia Wanjiru — 72.5%"));
        // Each column is as wide as its widest cell, measured as the view measures it.
        auto *table = child<QTableView>(&dialog, QStringLiteral("broadsheetTable"));
        // Includes the means row, whose texts, such as "63.3% (...)", can be wider than the marks
        // above them.
        for (int column = 0; column < table->model()->columnCount(); ++column)
            for (int row = 0; row < table->model()->rowCount(); ++row) {
                const QModelIndex cell = table->model()->index(row, column);
                QVERIFY2(table->sizeHintForIndex(cell).width() <= table->columnWidth(column),
                         qPrintable(cell.data().toString()));
            }
        // A condition and not a skip, because the checks that follow need no poppler tools and
        // should still run without them.
        if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            // Prints from the results the dialog already holds, so the learners on paper show that
            // the worker's results reached the printing code too.
            const QString text = printedText(dialog, m_files->filePath(QStringLiteral("worker.pdf")));
            for (const QString &name :
                 {QStringLiteral("Dalia Wanjiru"), QStringLiteral("Tom & Jerry <Otieno>"),
                  QStringLiteral("Chege Kamau")})
                QVERIFY2(text.contains(name), qPrintable(name + u'\n' + text));
        }

        // Another user signed in at the desk while the results were read: nothing read for the
        // first is shown to them.
        bool switched = false;
        // Called with the progress while a read is going on, perhaps more than once. std::exchange
        // returns the old flag and sets it, so the sign-in happens on the first call only.
        m_fixture->prompts.whileProgressing = [&](int, int) {
            if (!std::exchange(switched, true)) AssessmentsFixture::signIn(QStringLiteral("Principal"));
        };
        // Choosing another stream starts a new read, and the user changes in the middle of it.
        child<QComboBox>(&dialog, QStringLiteral("streamBox"))->setCurrentText(QStringLiteral("West"));
        // The hook is taken away before the next read, so that the cancelled read below is tested
        // without a change of user.
        m_fixture->prompts.whileProgressing = {};
        // Without this check the empty sheet below could come from a hook that was never called.
        QVERIFY(switched);
        QVERIFY(dialog.results().rows.isEmpty());
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("topCandidateValue"))->text(), QStringLiteral("---"));

        // From here on a read is cancelled at its first progress step. East holds three of the
        // seeded learners, so a full read would give four rows; the single row below shows that
        // nothing of the cancelled read was kept.
        m_fixture->prompts.cancelProgressAt = 0;
        child<QComboBox>(&dialog, QStringLiteral("streamBox"))->setCurrentText(QStringLiteral("East"));
        // No learner: the means row alone.
        QCOMPARE(child<QTableView>(&dialog, QStringLiteral("broadsheetTable"))->model()->rowCount(), 1);
        // The notice would claim that no marks are recorded, which nobody knows after a cancelled
        // read. isVisibleTo is used because the dialog is never shown: isVisible would be false
        // for each label, whatever its own state.
        QVERIFY(!child<QLabel>(&dialog, QStringLiteral("noMarksNotice"))->isVisibleTo(&dialog));
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("topCandidateValue"))->text(), QStringLiteral("---"));
        // Cancelling is the person's own choice, so it brings up no message; one comes only when
        // output is asked for.
        QVERIFY(m_fixture->prompts.messages.isEmpty());
        // Without results there is nothing to lay out, so the call reports 0 pages even though it
        // gets no device.
        QCOMPARE(dialog.printTo(nullptr), 0);
        // No file name has been queued for this call. Print and export together leave exactly one
        // message, with the reason.
        dialog.exportCsv();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().text,
                 QStringLiteral("The class's results were not read, so no broadsheet was made."));
    }

    // The grades offered are those the school's classes and learners hold, so a learner of a grade
    // the curricula do not name ("Grade 9 (JSS)", "Grade 6") is reached; a class of nobody shows
    // no mean, never "0.0 %".
    void heldGradesAreReached() {
        QVERIFY(DatabaseManager::instance()->setSetting(QStringLiteral("current_term"),
                                                        QStringLiteral("Term 1")));
        const QString grade9 = QStringLiteral("Grade 9 (JSS)");
        // The precondition of the test: if the curricula came to name this grade, finding it in
        // the box would no longer prove that it came from the learners.
        QVERIFY(!CurriculumRegistry::instance()->mergedGradeLevels().contains(grade9));
        const int amina = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"), grade9,
                                     QStringLiteral("North"));
        const int tom = addLearner(QStringLiteral("ADM-002"), QStringLiteral("Tom Otieno"),
                                   QStringLiteral("Grade 6"), QStringLiteral("Green"));
        addMark(amina, QStringLiteral("Mathematics"), 81, QStringLiteral("Term 1"));
        addMark(tom, QStringLiteral("Mathematics"), 52, QStringLiteral("Term 1"));
        BroadsheetDialog dialog;
        auto *grade = child<QComboBox>(&dialog, QStringLiteral("gradeBox"));
        // "Grade 6" comes first although its learner was added second, so the order is not that of
        // entry.
        QCOMPARE(comboItems(grade), (QStringList{QStringLiteral("Grade 6"), grade9}));
        grade->setCurrentText(grade9);
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("totalCandidatesValue"))->text(),
                 QStringLiteral("1 Learners"));
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("topCandidateValue"))->text(),
                 QStringLiteral("Amina Hassan — 81.0%"));
        // South is offered by the registry but has no learner of this grade. The count falling
        // from 1 to 0 also shows that the choice was accepted.
        child<QComboBox>(&dialog, QStringLiteral("streamBox"))->setCurrentText(QStringLiteral("South"));
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("totalCandidatesValue"))->text(),
                 QStringLiteral("0 Learners"));
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("classMeanValue"))->text(), QStringLiteral("---"));
    }

    // The assessment types offered are those the year's marks hold, as the program stores them,
    // and each choice shows exactly the marks of that type; another year's type is not offered.
    void eachExamTypeShowsItsMarks() {
        QVERIFY(DatabaseManager::instance()->setSetting(QStringLiteral("current_term"),
                                                        QStringLiteral("Term 1")));
        const int amina = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"), kGrade7);
        const int tom = addLearner(QStringLiteral("ADM-002"), QStringLiteral("Tom Otieno"), kGrade7);
        // The marks are kept in a table so that the same entries both fill the database and yield
        // the expected list for each type.
        struct Mark {
            int learner;
            const char *subject;
            double score;
            const char *type;
        };
        // "Summative Assessment" is held by two learners and the other types by one each.
        // Kiswahili has marks of two different types, so a filter that mixed types would show an
        // extra entry.
        const Mark marks[] = {{amina, "Mathematics", 81, "Summative Assessment"},
                              {tom, "Mathematics", 52, "Summative Assessment"},
                              {amina, "English", 66, "Mid-Term CAT"},
                              {tom, "Kiswahili", 47, "Opener Exam"},
                              {amina, "Kiswahili", 73, "End-Term Exam"}};
        // addMark gives the id of the new row, so a value above 0 means it was stored. A mark that
        // failed here would otherwise show up later as a fault of the filter.
        for (const Mark &mark : marks)
            QVERIFY(addMark(mark.learner, QLatin1String(mark.subject), mark.score, QStringLiteral("Term 1"),
                            QLatin1String(mark.type)) > 0);
        // The mark is entered like the others and then moved to 2025 by a direct update. Its type
        // is held by no other mark, so it would appear in the box only if the list ignored the
        // year.
        const int old = addMark(tom, QStringLiteral("English"), 30, QStringLiteral("Term 1"),
                                QStringLiteral("Last Year's Mock"));
        QVERIFY(exec(m_fixture->db(),
                     QStringLiteral("UPDATE assessments SET academic_year = '2025' WHERE id = %1").arg(old)));

        BroadsheetDialog dialog;
        child<QComboBox>(&dialog, QStringLiteral("gradeBox"))->setCurrentText(kGrade7);
        auto *types = child<QComboBox>(&dialog, QStringLiteral("examTypeBox"));
        QCOMPARE(comboItems(types),
                 QStringList({QStringLiteral("All Assessment Types"), QStringLiteral("End-Term Exam"),
                              QStringLiteral("Mid-Term CAT"), QStringLiteral("Opener Exam"),
                              QStringLiteral("Summative Assessment")}));
        // mid(1) leaves out "All Assessment Types" and makes a list of its own, so the loop does
        // not depend on the box while each choice reloads the dialog.
        for (const QString &type : comboItems(types).mid(1)) {
            types->setCurrentText(type);
            QStringList shown, expected;
            // Takes each score the sheet holds, whoever the learner is. A learner with no mark of
            // the chosen type adds nothing, and a mark of another type would lengthen the list.
            for (const ClassResultRow &row : dialog.results().rows)
                for (auto it = row.scores.cbegin(); it != row.scores.cend(); ++it)
                    shown << QStringLiteral("%1 %2 %3")
                                 .arg(row.student.admission_no, it.key(), QString::number(it.value()));
            // Builds the same three-part text from the table. For "Summative Assessment" this
            // gives "ADM-001 Mathematics 81" and "ADM-002 Mathematics 52".
            for (const Mark &mark : marks)
                if (type == QLatin1String(mark.type))
                    expected << QStringLiteral("%1 %2 %3")
                                    .arg(mark.learner == amina ? QStringLiteral("ADM-001")
                                                               : QStringLiteral("ADM-002"),
                                         QLatin1String(mark.subject), QString::number(mark.score));
            // The sheet lists learners by position and the table by entry, so both lists are
            // sorted before they are compared.
            shown.sort();
            expected.sort();
            // Two empty lists would compare equal, so each offered type must have at least one
            // mark in the table.
            QVERIFY(!expected.isEmpty());
            QCOMPARE(shown, expected);
        }
    }

    // A school with no learners offers no grade and shows a class of nobody: no mean ("0.0%"
    // would read as a class that scored nothing) and says why.
    void aClassWithoutLearners() {
        BroadsheetDialog dialog;
        QCOMPARE(comboItems(child<QComboBox>(&dialog, QStringLiteral("gradeBox"))), QStringList());
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("totalCandidatesValue"))->text(),
                 QStringLiteral("0 Learners"));
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("classMeanValue"))->text(), QStringLiteral("---"));
        // The notice is what tells an empty class from a read that was cancelled: both show
        // dashes, but only this one explains them with a notice.
        QVERIFY(child<QLabel>(&dialog, QStringLiteral("noMarksNotice"))->isVisibleTo(&dialog));
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("topCandidateValue"))->text(), QStringLiteral("---"));
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("bestAreaValue"))->text(), QStringLiteral("---"));
        auto *table = child<QTableView>(&dialog, QStringLiteral("broadsheetTable"));
        // The means row is there even without learners, so the table has one row, not none.
        QCOMPARE(table->model()->rowCount(), 1);
        // Keeps the loop below from passing without a single check. The subject columns are made
        // even when nobody is in the class.
        QVERIFY(dialog.results().subjects.size() > 0);
        // Subjects start at column 4, after position, admission number, name and stream. Row 0 is
        // the means row here because no learner comes before it.
        for (int i = 0; i < dialog.results().subjects.size(); ++i)
            QCOMPARE(cellText(table, 0, 4 + i), QStringLiteral("---"));
    }

    // After the year closing the sheet opens on the new year, where last year's Grade 7 holds
    // nobody: it says there are no marks and shows no mean and no top candidate (never "0.0%").
    // The year typed back to 2026 makes last year's sheet of the class as it was, the promoted
    // learners with the marks entered, and offers that year's assessment types; printed, it
    // names 2026.
    void lastYearsSheetAfterTheYearClosing() {
        // The year is closed from its last term. The seeded marks belong to Term 1 of 2026, the
        // period the test later goes back to.
        QVERIFY(DatabaseManager::instance()->setSetting(QStringLiteral("current_term"),
                                                        QStringLiteral("Term 3")));
        seedClass();
        PeriodCloseOptions options;
        options.target_year = QStringLiteral("2027");
        options.target_term = QStringLiteral("Term 1");
        // Promotion moves the learners out of Grade 7, which makes the two years differ: the grade
        // is empty in 2027 but has four learners in the 2026 sheet.
        options.promote_classes = true;
        QString error;
        QVERIFY2(DatabaseManager::instance()->closeAcademicPeriod(options, nullptr, &error),
                 qPrintable(error));
        // Written out although the closing already names this term as its target, so the dialog's
        // first term does not depend on that step.
        QVERIFY(DatabaseManager::instance()->setSetting(QStringLiteral("current_term"),
                                                        QStringLiteral("Term 1")));

        BroadsheetDialog dialog;
        auto *year = child<QLineEdit>(&dialog, QStringLiteral("yearField"));
        QCOMPARE(year->text(), QStringLiteral("2027"));
        child<QComboBox>(&dialog, QStringLiteral("gradeBox"))->setCurrentText(kGrade7);
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("classMeanValue"))->text(), QStringLiteral("---"));
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("topCandidateValue"))->text(), QStringLiteral("---"));
        auto *notice = child<QLabel>(&dialog, QStringLiteral("noMarksNotice"));
        QVERIFY(notice->isVisibleTo(&dialog));
        // The sentence names grade, term and year as chosen in the dialog, so the person can see
        // which of the three to change.
        QCOMPARE(notice->text(),
                 QStringLiteral("No marks are recorded for Grade 7 (JSS) in Term 1 2027, so the "
                                "sheet shows no mean and no top candidate."));
        // The year 2027 has no marks yet, so there are no types to list and only the entry for all
        // of them remains.
        QCOMPARE(comboItems(child<QComboBox>(&dialog, QStringLiteral("examTypeBox"))),
                 QStringList{QStringLiteral("All Assessment Types")});

        year->setText(QStringLiteral("2026"));
        // setText alone does not send editingFinished, which a line edit sends when the person
        // presses Enter or leaves the field. The test sends it by hand to make the dialog read the
        // typed year.
        emit year->editingFinished();
        QVERIFY(!notice->isVisibleTo(&dialog));
        // The four are found by the class they were in during 2026, not by the grade they hold
        // now.
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("totalCandidatesValue"))->text(),
                 QStringLiteral("4 Learners"));
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("topCandidateValue"))->text(),
                 QStringLiteral("Dalia Wanjiru — 72.5%"));
        QCOMPARE(comboItems(child<QComboBox>(&dialog, QStringLiteral("examTypeBox"))),
                 QStringList({QStringLiteral("All Assessment Types"), QStringLiteral("End-Term Exam"),
                              QStringLiteral("Opener")}));
        // Needs pdftotext: without the tool the text is empty and the check below fails with an
        // empty message.
        const QString printed = printedText(dialog, m_files->filePath(QStringLiteral("last-year.pdf")));
        QVERIFY2(printed.contains(QStringLiteral("Term 1 2026")) && printed.contains(QStringLiteral("Dalia")),
                 qPrintable(printed));

        // A class and period without marks prints no class mean either.
        year->setText(QStringLiteral("2027"));
        emit year->editingFinished();
        const QString empty = printedText(dialog, m_files->filePath(QStringLiteral("empty.pdf")));
        // The printed page puts a long dash where the class mean would stand. The second condition
        // makes sure that no zero mean is printed elsewhere on the page either.
        QVERIFY2(empty.contains(QStringLiteral("Class Mean: \u2014")) &&
                     !empty.contains(QStringLiteral("0.0%")),
                 qPrintable(empty));
        // A fixed size makes the look check run on the same layout each time. The dialog still
        // shows the notice here, so the notice is judged in both themes as well.
        dialog.resize(1180, 560);
        QCOMPARE(faultsInBothThemes(&dialog, QStringLiteral("broadsheet-no-marks")), QString());
    }

    void bestAreaTieGoesToTheFirstName() {
        const int amina = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"), kGrade7);
        // Mathematics is entered first, so a result that went by the order of entry would name it
        // instead of English.
        addMark(amina, QStringLiteral("Mathematics"), 70);
        addMark(amina, QStringLiteral("English"), 70);
        BroadsheetDialog dialog;
        child<QComboBox>(&dialog, QStringLiteral("gradeBox"))->setCurrentText(kGrade7);
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("bestAreaValue"))->text(),
                 QStringLiteral("English (70.0%)"));
    }

    // Each row names one cell by learner and subject and gives the text and colours it must have.
    // An empty colour means that the model sets none and leaves the cell to the view.
    void cellsAndColours_data() {
        QTest::addColumn<QString>("admission");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("foreground");
        // The rows for 80, 65 and 50 are marks that already show the green, blue and amber
        // colours, and 45 falls into red.
        QTest::newRow("80 is green") << "ADM-001"
                                     << "Mathematics"
                                     << "80 (EE2)"
                                     << "#ecfdf5"
                                     << "#047857";
        QTest::newRow("65 is blue") << "ADM-001"
                                    << "English"
                                    << "65 (ME2)"
                                    << "#eff6ff"
                                    << "#1d4ed8";
        QTest::newRow("50 is amber") << "ADM-001"
                                     << "Kiswahili"
                                     << "50 (AE1)"
                                     << "#fffbeb"
                                     << "#b45309";
        QTest::newRow("45 is red") << "ADM-002"
                                   << "Mathematics"
                                   << "45 (AE2)"
                                   << "#fef2f2"
                                   << "#b91c1c";
        // A cell is coloured as it is printed: 64.9 shows 65, and 79.9 shows 80.
        QTest::newRow("64.9, shown 65, is blue") << "ADM-004"
                                                 << "Mathematics"
                                                 << "65 (ME2)"
                                                 << "#eff6ff"
                                                 << "#1d4ed8";
        // The colour follows the shown 80, while the code in brackets follows the stored 79.9: it
        // is ME1 here and EE2 for a mark of exactly 80.
        QTest::newRow("79.9, shown 80, is green") << "ADM-004"
                                                  << "Kiswahili"
                                                  << "80 (ME1)"
                                                  << "#ecfdf5"
                                                  << "#047857";
        // A missing mark shows a dash and no colour. Treated as zero it would turn red and pull
        // the learner's mean down.
        QTest::newRow("no mark, no colour") << "ADM-002"
                                            << "Kiswahili"
                                            << "-"
                                            << ""
                                            << "";
        // Amina's mean is (80 + 65 + 50) / 3 = 65, so the band text takes the blue of a 65, but
        // without the blue ground a mark would have.
        QTest::newRow("mean band only colours the grade text") << "ADM-001"
                                                               << "Overall Grade / Band"
                                                               << "ME2"
                                                               << ""
                                                               << "#1d4ed8";
        // A learner without marks has no mean to grade. The dashes are coloured red, though no
        // zero is shown.
        QTest::newRow("no marks at all") << "ADM-003"
                                         << "Overall Grade / Band"
                                         << "---"
                                         << ""
                                         << "#b91c1c";
        QTest::newRow("mean") << "ADM-004"
                              << "Mean %"
                              << "72.5%"
                              << ""
                              << "";
        // The total adds the marks as shown, 65 + 80 = 145; the stored marks would give 144.8.
        QTest::newRow("total") << "ADM-004"
                               << "Total"
                               << "145"
                               << ""
                               << "";
    }

    void cellsAndColours() {
        QFETCH(QString, admission);
        QFETCH(QString, subject);
        QFETCH(QString, background);
        QFETCH(QString, foreground);
        seedClass();
        BroadsheetDialog dialog;
        child<QComboBox>(&dialog, QStringLiteral("gradeBox"))->setCurrentText(kGrade7);
        auto *table = child<QTableView>(&dialog, QStringLiteral("broadsheetTable"));
        const int row = rowOf(table, admission);
        const int column = columnOf(table, subject);
        // Both helpers give -1 for something they do not find, so this stops the test before a
        // wrong row or column name reaches the model.
        QVERIFY(row >= 0 && column >= 0);
        const QModelIndex index = table->model()->index(row, column);
        // QTEST fetches the expected value from the data column of that name, so "text" needs no
        // QFETCH of its own.
        QTEST(index.data().toString(), "text");
        // A cell without a colour returns no value, which converts to an invalid QColor and equals
        // the default QColor() expected here.
        QCOMPARE(index.data(Qt::BackgroundRole).value<QColor>(),
                 background.isEmpty() ? QColor() : QColor(background));
        QCOMPARE(index.data(Qt::ForegroundRole).value<QColor>(),
                 foreground.isEmpty() ? QColor() : QColor(foreground));
        QCOMPARE(index.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }

    // 83.6, 79.8 and 76.4 are shown 84, 80 and 76, which the row averages to 80: the mean shown as
    // 80.0% takes the grade and the green of 80 in the row and on the class card alike.
    void meanOnABoundShowsThatBand() {
        const int amina = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"), kGrade7,
                                     QStringLiteral("East"));
        // Only the first element is written out as a std::pair; its type settles that of the list,
        // so the others can be plain braces. The stored marks average 239.8 / 3 = 79.93, so a mean
        // taken from them would read 79.9%, below the bound.
        for (const auto &[subject, score] : {std::pair{QStringLiteral("Mathematics"), 83.6},
                                             {QStringLiteral("English"), 79.8},
                                             {QStringLiteral("Kiswahili"), 76.4}})
            QVERIFY(addMark(amina, subject, score) > 0);
        BroadsheetDialog dialog;
        child<QComboBox>(&dialog, QStringLiteral("gradeBox"))->setCurrentText(kGrade7);
        auto *table = child<QTableView>(&dialog, QStringLiteral("broadsheetTable"));
        const int row = rowOf(table, QStringLiteral("ADM-001"));
        QCOMPARE(cellText(table, row, columnOf(table, QStringLiteral("Mean %"))), QStringLiteral("80.0%"));
        const QModelIndex grade =
            table->model()->index(row, columnOf(table, QStringLiteral("Overall Grade / Band")));
        QCOMPARE(grade.data().toString(), QStringLiteral("EE2"));
        QCOMPARE(grade.data(Qt::ForegroundRole).value<QColor>(), QColor(QStringLiteral("#047857")));
        // With one learner the class mean is that learner's mean, so the card has to reach the
        // same 80.0% and the same grade as the row.
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("classMeanValue"))->text(),
                 QStringLiteral("80.0% (EE2)"));
    }

    void headersRanksAndMeansRow() {
        seedClass();
        BroadsheetDialog dialog;
        child<QComboBox>(&dialog, QStringLiteral("gradeBox"))->setCurrentText(kGrade7);
        auto *table = child<QTableView>(&dialog, QStringLiteral("broadsheetTable"));
        // Checks that the model's indexes, counts and parents agree with each other, and reports a
        // breach as a failure of this test.
        QAbstractItemModelTester tester(table->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        const ClassResults &results = dialog.results();
        QStringList headers;
        for (int column = 0; column < table->model()->columnCount(); ++column)
            headers << table->model()->headerData(column, Qt::Horizontal).toString();
        // The subject columns stand between four fixed ones and three closing ones. Code that
        // reaches the last columns counts back from the end for this reason.
        QCOMPARE(headers, QStringList({QStringLiteral("Pos"), QStringLiteral("Adm No"),
                                       QStringLiteral("Learner Full Name"), QStringLiteral("Stream")}) +
                              results.subjects +
                              QStringList({QStringLiteral("Total"), QStringLiteral("Mean %"),
                                           QStringLiteral("Overall Grade / Band")}));
        // Four learners and the means row.
        QCOMPARE(table->model()->rowCount(), 5);
        QStringList ranks;
        for (int row = 0; row < 4; ++row)
            ranks << cellText(table, row, 0) + QLatin1Char(' ') + cellText(table, row, 1);
        // The order follows the means 72.5, 68.5 and 65. The learner without marks comes last and
        // has a dash for a position.
        QCOMPARE(ranks, QStringList({QStringLiteral("1 ADM-004"), QStringLiteral("2 ADM-002"),
                                     QStringLiteral("3 ADM-001"), QStringLiteral("- ADM-003")}));
        QCOMPARE(table->model()->index(0, 2).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignLeft | Qt::AlignVCenter));
        const QFont gradeFont =
            table->model()->index(0, headers.size() - 1).data(Qt::FontRole).value<QFont>();
        QCOMPARE(gradeFont.pointSize(), 10);
        QCOMPARE(gradeFont.weight(), QFont::Bold);

        // Rows count from 0, so the means row comes right after learners 0 to 3.
        const int means = 4;
        QCOMPARE(cellText(table, means, 0), QString());
        QCOMPARE(cellText(table, means, 2), QStringLiteral("SUBJECT MEANS & RUBRIC:"));
        QCOMPARE(table->model()->index(means, 2).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
        const int maths = columnOf(table, QStringLiteral("Mathematics"));
        // The Mathematics mean is (80 + 45 + 65) / 3 = 63.3. The learner without marks is left out
        // of the division; with him it would be 47.5.
        QCOMPARE(
            cellText(table, means, maths),
            QStringLiteral("63.3% (%1)").arg(results.subject_grades.value(QStringLiteral("Mathematics"))));
        QCOMPARE(table->model()->index(means, maths).data(Qt::BackgroundRole).value<QColor>(),
                 QColor(0xf1, 0xf5, 0xf9));
        QCOMPARE(table->model()->index(means, maths).data(Qt::FontRole).value<QFont>().pointSize(), 9);
        // The last column but one is "Mean %" and the last is the grade. In this row they hold the
        // figures of the whole class, not those of a learner.
        QCOMPARE(cellText(table, means, headers.size() - 2),
                 QStringLiteral("%1%").arg(QString::number(results.class_mean, 'f', 1)));
        QCOMPARE(cellText(table, means, headers.size() - 1), results.class_grade);
        QCOMPARE(table->model()->index(means, headers.size() - 1).data(Qt::ForegroundRole).value<QColor>(),
                 QColor(0x1e, 0x40, 0xaf));
        QCOMPARE(table->model()->index(means, headers.size() - 1).data(Qt::BackgroundRole).value<QColor>(),
                 QColor(0xdb, 0xea, 0xfe));
    }

    // The file as written: the byte-order mark, quoted texts, numbers in their shortest form,
    // "-" for a missing mark and a means line as wide as the header.
    void csvExport() {
        seedClass();
        BroadsheetDialog dialog;
        child<QComboBox>(&dialog, QStringLiteral("gradeBox"))->setCurrentText(kGrade7);
        child<QComboBox>(&dialog, QStringLiteral("termBox"))->setCurrentText(QStringLiteral("Term 1"));
        const QString path = m_files->filePath(QStringLiteral("broadsheet.csv"));
        // The answer to the save dialog has to be queued before the click, since the export asks
        // for the name and writes the file within that click.
        m_fixture->prompts.fileNames.enqueue(path);
        child<QPushButton>(&dialog, QStringLiteral("exportButton"))->click();
        // The suggested name joins grade, term and year without spaces or brackets: "Grade 7
        // (JSS)" becomes "Grade7JSS" and "Term 1" becomes "Term1".
        QCOMPARE(m_fixture->prompts.suggestedFileNames,
                 QStringList{QStringLiteral("Broadsheet_Grade7JSS_Term1_2026.csv")});
        const QByteArray bytes = readAll(path);
        // Compared as bytes with a stored file, so a change in quoting, line ends or number format
        // shows up. A wanted change of format has to be made in that file too.
        QCOMPARE(bytes,
                 readAll(QStringLiteral(QUELLORA_TESTS_DIR "/ui/pages/assessments/broadsheet.golden.csv")));
        // The byte-order mark of UTF-8 is three bytes long and is cut off here. SkipEmptyParts
        // drops the empty piece after the last line end, so last() is the means line.
        const QStringList lines =
            QString::fromUtf8(bytes.mid(3)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Counting commas works as a count of columns here because neither of these two lines
        // holds a comma inside a quoted text.
        QCOMPARE(lines.first().count(QLatin1Char(',')), lines.last().count(QLatin1Char(',')));
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().title, QStringLiteral("Broadsheet Exported"));
        QCOMPARE(m_fixture->prompts.messages.first().text,
                 QStringLiteral(
                     "Successfully exported broadsheet to:\n%1\n\nCompatible natively with Microsoft Excel "
                     "and LibreOffice Calc.")
                     .arg(path));
    }

    void csvExportNameAndFailures_data() {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("target"); // "" cancels, "@" is a folder
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        // An empty title stands for no message: a person who cancels the file dialog is told
        // nothing. The suggested name is still checked, as it is offered before the answer comes.
        QTest::newRow("cancelled") << "Term 2"
                                   << ""
                                   << "Broadsheet_Grade7JSS_Term2_2026.csv"
                                   << "";
        QTest::newRow("a folder") << "Term 3"
                                  << "@"
                                  << "Broadsheet_Grade7JSS_Term3_2026.csv"
                                  << "Export Failed";
        // On Linux each write to /dev/full fails for lack of space.
        QTest::newRow("device as target is refused") << "Term 1"
                                                     << "/dev/full"
                                                     << "Broadsheet_Grade7JSS_Term1_2026.csv"
                                                     << "Export Failed";
    }

    void csvExportNameAndFailures() {
        QFETCH(QString, term);
        QFETCH(QString, target);
        QFETCH(QString, title);
        // Only the row that uses the device is skipped; the other two run on any system.
        if (target == QLatin1String("/dev/full") && !fullDeviceAvailable())
            QSKIP("/dev/full is not the full device here");
        addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"), kGrade7);
        BroadsheetDialog dialog;
        child<QComboBox>(&dialog, QStringLiteral("gradeBox"))->setCurrentText(kGrade7);
        child<QComboBox>(&dialog, QStringLiteral("termBox"))->setCurrentText(term);
        // Queuing nothing stands for a cancelled file dialog. The "@" row answers with the
        // temporary folder itself, which cannot be opened as a file.
        if (!target.isEmpty())
            m_fixture->prompts.fileNames.enqueue(target == QLatin1String("@") ? m_files->path() : target);
        dialog.exportCsv();
        // value(0) gives an empty string when no name was suggested, so the comparison fails with
        // a readable result instead of reaching past the end of the list.
        QTEST(m_fixture->prompts.suggestedFileNames.value(0), "name");
        QCOMPARE(m_fixture->prompts.messages.size(), title.isEmpty() ? 0 : 1);
        if (!title.isEmpty()) {
            QCOMPARE(m_fixture->prompts.messages.first().title, title);
            // Only the start is compared, which leaves open what follows the colon.
            QVERIFY(m_fixture->prompts.messages.first().text.startsWith(
                QStringLiteral("Could not write to file: ")));
        }
        // The device has to be the same device after the export. A save that wrote a new file and
        // moved it over the target would have put an ordinary file in its place.
        if (target == QLatin1String("/dev/full")) QVERIFY(fullDeviceAvailable());
    }

    // Record text prints as typed: quotes, ampersands and angle brackets are text, not markup.
    void printedTextIsAsTyped() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("poppler-utils is not installed");
        seedClass();
        // An apostrophe and angle brackets in the school's name. The name is printed in capitals,
        // so the expected heading also shows that the letters change and the signs stay.
        QVERIFY(DatabaseManager::instance()->setSetting(QStringLiteral("school_name"),
                                                        QStringLiteral("St. Anne's <Girls>")));
        BroadsheetDialog dialog;
        child<QComboBox>(&dialog, QStringLiteral("gradeBox"))->setCurrentText(kGrade7);
        const QString text = printedText(dialog, m_files->filePath(QStringLiteral("typed.pdf")));
        for (const QString &expected :
             {QStringLiteral("ST. ANNE'S <GIRLS>"), QStringLiteral("Tom & Jerry <Otieno>"),
              QStringLiteral("Amina \"Ami\" Hassan"),
              QStringLiteral("CLASS BROADSHEET & MARKSHEET — Grade 7 (JSS) (All Streams) — Term 1 2026")})
            QVERIFY2(text.contains(expected), qPrintable(expected + u'\n' + text));
        // This would appear if the text were escaped twice on its way to the page, or escaped and
        // then drawn as plain text.
        QVERIFY(!text.contains(QStringLiteral("&amp;")));
    }

    // The printed table spans the width the page can be printed on; admission numbers and the
    // words of subject names are never broken; thirteen learners take one page; a long class runs
    // over several numbered pages, each with the header row.
    void printLaysOutToThePrintableWidth() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("poppler-utils is not installed");
        // Nine subjects, several of more than one word, so the header cells are narrow enough that
        // their texts have to wrap.
        const QStringList subjects = {QStringLiteral("Mathematics"),
                                      QStringLiteral("English"),
                                      QStringLiteral("Kiswahili"),
                                      QStringLiteral("Integrated Science"),
                                      QStringLiteral("Pre-Technical Studies"),
                                      QStringLiteral("Social Studies"),
                                      QStringLiteral("Creative Arts & Sports"),
                                      QStringLiteral("Agriculture"),
                                      QStringLiteral("Religious Education")};
        // Numbers are padded to four digits, as in ADM-2026-0007, which makes them long enough to
        // be broken in a column that is too narrow.
        for (int i = 1; i <= 40; ++i) {
            const int id = addLearner(QStringLiteral("ADM-2026-%1").arg(i, 4, 10, QLatin1Char('0')),
                                      QStringLiteral("Learner Number %1 Wanjiku-Achieng").arg(i), kGrade7,
                                      QStringLiteral("East"));
            QVERIFY(id > 0);
            // The first thirteen learners have marks in all nine subjects and the others in the
            // first only. Scores run from 40 to 99: learner 1 gets 47 in the first subject, from
            // 40 + 7.
            for (int s = 0; s < (i <= 13 ? subjects.size() : 1); ++s)
                QVERIFY(addMark(id, subjects.at(s), 40 + (i * 7 + s * 5) % 60) > 0);
        }
        BroadsheetDialog dialog;
        child<QComboBox>(&dialog, QStringLiteral("gradeBox"))->setCurrentText(kGrade7);
        // Thirteen learners: the first thirteen admission numbers, one stream of them.
        const QString all = m_files->filePath(QStringLiteral("class.pdf"));
        QPdfWriter writer(all);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Landscape);
        writer.setResolution(300);
        const int pages = dialog.printTo(&writer);
        QVERIFY(pages > 1);

        // Every page is numbered and repeats the header row.
        for (int page = 1; page <= pages; ++page) {
            // The options -f and -l name the first and last page to read; with both on the same
            // number the text is that of one page alone.
            const QString text =
                toolText(QStringLiteral("pdftotext"),
                         {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                          QStringLiteral("-l"), QString::number(page), all, QStringLiteral("-")});
            QVERIFY2(text.contains(QStringLiteral("STUDENT NAME")), qPrintable(text));
            // The page number has to be the last text on its page, so trailing blanks and the page
            // break are trimmed before the comparison.
            QVERIFY2(text.trimmed().endsWith(QString::number(page)), qPrintable(text.right(200)));
        }
        const QString text =
            toolText(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), all, QStringLiteral("-")});
        for (int i = 1; i <= 40; ++i) {
            const QString admission = QStringLiteral("ADM-2026-%1").arg(i, 4, 10, QLatin1Char('0'));
            QVERIFY2(text.contains(admission), qPrintable(admission));
        }
        // The header prints in capitals and may wrap at spaces, so each word is looked for alone
        // with blanks or a line edge on both sides. "PRE-TECHNICAL" counts as one word, so a break
        // at its hyphen fails the test.
        for (const QString &subject : subjects)
            for (const QString &word : subject.toUpper().split(QLatin1Char(' ')))
                QVERIFY2(text.contains(QRegularExpression(
                             QStringLiteral("(^|\\s)%1(\\s|$)").arg(QRegularExpression::escape(word)))),
                         qPrintable(word));

        // The table spans the printable width: on the first page, drawn ink reaches within a few
        // points of both edges of the printable area.
        const QString prefix = m_files->filePath(QStringLiteral("first"));
        // At 72 dots per inch one pixel is one point, so positions in the image can be compared
        // with the page layout directly. With -singlefile the tool adds only ".png" to the prefix,
        // without a page number.
        QVERIFY(runTool(QStringLiteral("pdftoppm"),
                        {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                         QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                         QStringLiteral("-singlefile"), all, prefix}));
        const QImage first(prefix + QStringLiteral(".png"));
        QVERIFY(!first.isNull());
        const QRect printable = writer.pageLayout().paintRectPoints();
        // The limits start the wrong way round, so a page without ink leaves them at the image
        // width and -1 and fails the check below.
        int left = first.width(), right = -1;
        // Starts a third of the way down, past the heading, so the ink measured is the table's.
        // Each third line of pixels is enough, since the table's sides run down the page.
        for (int y = printable.top() + printable.height() / 3; y < printable.bottom(); y += 3)
            for (int x = 0; x < first.width(); ++x)
                if (qGray(first.pixel(x, y)) < 200) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        QVERIFY2(left <= printable.left() + 3 && right >= printable.right() - 3,
                 qPrintable(QStringLiteral("%1..%2 in %3..%4")
                                .arg(left)
                                .arg(right)
                                .arg(printable.left())
                                .arg(printable.right())));

        // Thirteen learners with nine subjects each fit on one page.
        child<QComboBox>(&dialog, QStringLiteral("gradeBox"))->setCurrentText(kGrade7);
        // A copy, so cutting it down leaves the dialog's own results as they were.
        ClassResults thirteen = dialog.results();
        QVERIFY(thirteen.rows.size() == 40);
        const QString few = m_files->filePath(QStringLiteral("thirteen.pdf"));
        QPdfWriter small(few);
        small.setPageSize(QPageSize(QPageSize::A4));
        small.setPageOrientation(QPageLayout::Landscape);
        // Takes the first thirteen rows in the order of the sheet, not by admission number. Only
        // rows are cut; the subject columns stay as they are, so the page is as crowded across as
        // before.
        thirteen.rows = thirteen.rows.mid(0, 13);
        // The count is a field of its own and does not follow the rows, so it is set to match
        // them.
        thirteen.learner_count = 13;
        // Calls the painting function directly because the dialog can only print the class it has
        // read. The braces give school, grade, stream, term and year in that order.
        QCOMPARE(paintBroadsheet(&small, thirteen,
                                 {QStringLiteral("Mwangaza Academy"), kGrade7, QStringLiteral("All Streams"),
                                  QStringLiteral("Term 1"), QStringLiteral("2026")}),
                 1);
    }

    // Printed through the preview's paint request onto a PDF printer: one landscape A4 page with the
    // school, the class, every learner and the signature block, in colour.
    void printsOneLandscapePage() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("poppler-utils is not installed");
        seedClass();
        BroadsheetDialog dialog;
        child<QComboBox>(&dialog, QStringLiteral("gradeBox"))->setCurrentText(kGrade7);
        const QString pdf = m_files->filePath(QStringLiteral("broadsheet.pdf"));
        QString previewTitle;
        QSize previewSize;
        // Stands in for running the dialog: it gets the dialog the click opens and returns the
        // result the caller will see. Any dialog other than a print preview is rejected, which
        // leaves the title empty and fails the check below.
        m_fixture->prompts.onDialog = [&](QDialog *shown) {
            auto *preview = qobject_cast<QPrintPreviewDialog *>(shown);
            if (!preview) return int(QDialog::Rejected);
            previewTitle = preview->windowTitle();
            previewSize = preview->size();
            QPrinter *printer = preview->printer();
            // The preview's own printer is turned to a PDF file before painting starts, so the
            // page setup chosen by the dialog is kept and no real printer is needed.
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            // The preview would send this signal to have its pages drawn. Sent by hand, it runs
            // the dialog's printing code on the PDF printer before the handler returns.
            emit preview->paintRequested(printer);
            return int(QDialog::Accepted);
        };
        child<QPushButton>(&dialog, QStringLiteral("printButton"))->click();
        QCOMPARE(previewTitle, QStringLiteral("Official Broadsheet Print Preview — Grade 7 (JSS) Term 1"));
        QCOMPARE(previewSize, QSize(1100, 800));

        const QString info = toolText(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
        // A4 on its side is about 841.89 by 595.28 points. The pattern takes 841 or 842 with any
        // decimals, since the size may be written rounded or in full.
        QVERIFY2(info.contains(QRegularExpression(
                     QStringLiteral("Page size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)? pts \\(A4\\)"))),
                 qPrintable(info));

        const QString text =
            toolText(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        for (const QString &expected :
             {QStringLiteral("MWANGAZA ACADEMY"), QStringLiteral("CLASS BROADSHEET & MARKSHEET"),
              QStringLiteral("Students: 4"), QStringLiteral("Tom & Jerry <Otieno>"),
              QStringLiteral("Amina \"Ami\" Hassan"), QStringLiteral("SUBJECT MEANS:"),
              QStringLiteral("Principal / Headteacher:"), QStringLiteral("School Seal")})
            QVERIFY2(text.contains(expected, Qt::CaseSensitive),
                     qPrintable(expected + QStringLiteral("\n") + text));

        const QString prefix = m_files->filePath(QStringLiteral("page"));
        QVERIFY(runTool(QStringLiteral("pdftoppm"),
                        {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                         QStringLiteral("-singlefile"), pdf, prefix}));
        const QImage page(prefix + QStringLiteral(".png"));
        QVERIFY(!page.isNull());
        QVERIFY(page.width() > page.height());
        // Grey, black and white have a saturation of 0, so only tinted cells and coloured texts
        // are counted. Each second pixel in both directions is looked at, and more than 50 of them
        // must be coloured.
        int coloured = 0;
        for (int y = 0; y < page.height(); y += 2)
            for (int x = 0; x < page.width(); x += 2)
                if (QColor(page.pixel(x, y)).hsvSaturation() > 60) ++coloured;
        QVERIFY2(coloured > 50, qPrintable(QString::number(coloured)));
        // Pictures are saved only when this variable names a folder. Unset it reads as an empty
        // string, and the test ends here.
        const QString folder = qEnvironmentVariable("QUELLORA_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(runTool(QStringLiteral("pdftoppm"),
                            {QStringLiteral("-r"), QStringLiteral("110"), QStringLiteral("-png"),
                             QStringLiteral("-singlefile"), pdf, prefix + QStringLiteral("-sharp")}));
            const QImage sharp(prefix + QStringLiteral("-sharp.png"));
            QVERIFY(sharp.save(folder + QStringLiteral("/broadsheet-print.png")));
        }
    }

    // A teacher sees, prints and exports only the learners of their own classes, and every figure
    // (class mean, best area, subject means, positions) is worked out over those learners: Tom of
    // the West stream, outside the scope, would pull the Mathematics mean to 63.3 and the class
    // mean to 68.7, and rank ahead of Amina.
    void teacherSeesOwnClass() {
        seedClass();
        // The class is written as the grade followed by the stream in brackets. The user name here
        // and the one at the sign-in are the same, which ties the account to this staff record.
        addStaff(QStringLiteral("STF-01"), QStringLiteral("Jane Achieng"), QStringLiteral("jachieng"),
                 QStringLiteral("Grade 7 (JSS) (East)"));
        AssessmentsFixture::signIn(QStringLiteral("Teacher"), QStringLiteral("Jane Achieng"),
                                   QStringLiteral("jachieng"));
        BroadsheetDialog dialog;
        child<QComboBox>(&dialog, QStringLiteral("gradeBox"))->setCurrentText(kGrade7);
        // The East stream of Grade 7 has Amina, Chege and Dalia; the one without marks counts too.
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("totalCandidatesValue"))->text(),
                 QStringLiteral("3 Learners"));
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("topCandidateValue"))->text(),
                 QStringLiteral("Dalia Wanjiru — 72.5%"));
        // The class mean is (65 + 72.5) / 2 = 68.75, shown as 68.8. Six characters take in the
        // figure, the sign and the space and leave the grade out of the comparison.
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("classMeanValue"))->text().left(6),
                 QStringLiteral("68.8% "));
        // Within the teacher's class Mathematics is (80 + 65) / 2 = 72.5, while English and
        // Kiswahili both stand at 65. Over the whole grade the best area would be English.
        QCOMPARE(child<QLabel>(&dialog, QStringLiteral("bestAreaValue"))->text(),
                 QStringLiteral("Mathematics (72.5%)"));
        if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            const QString printed = printedText(dialog, m_files->filePath(QStringLiteral("teacher.pdf")));
            // Of the seeded learners only Tom's name holds this word. An empty text would pass
            // this line, so the next one asks for a figure that must be there.
            QVERIFY(!printed.contains(QStringLiteral("Otieno")));
            QVERIFY2(printed.contains(QStringLiteral("Class Mean: 68.8%")), qPrintable(printed));
        }
        const QByteArray csv = dialog.broadsheetCsv();
        QVERIFY(!csv.contains("Otieno"));
        // The line break ties the 2 to the start of a line: Amina is second among the teacher's
        // learners, where the whole grade would put her third.
        QVERIFY2(csv.contains("\n2,\"ADM-001\""), csv.constData());
        auto *table = child<QTableView>(&dialog, QStringLiteral("broadsheetTable"));
        QCOMPARE(rowOf(table, QStringLiteral("ADM-002")), -1);
        QCOMPARE(cellText(table, rowOf(table, QStringLiteral("ADM-001")), 0), QStringLiteral("2"));
        // The means row is the last one, so it is found from the row count and not from a fixed
        // number.
        const int means = table->model()->rowCount() - 1;
        QCOMPARE(cellText(table, means, columnOf(table, QStringLiteral("Mathematics"))).left(6),
                 QStringLiteral("72.5% "));
        QCOMPARE(cellText(table, means, columnOf(table, QStringLiteral("Mean %"))), QStringLiteral("68.8%"));
    }

    // A teacher is offered the grades of their own classes only, and the sheet says what is true
    // for them: a stream none of whose learners is theirs is not "no marks recorded", and marks
    // missing are their learners' marks; a teacher of no class is told so.
    void teacherIsOfferedOwnGrades() {
        seedClass();
        addStaff(QStringLiteral("STF-01"), QStringLiteral("Jane Achieng"), QStringLiteral("jachieng"),
                 QStringLiteral("Grade 7 (JSS) (East)"));
        AssessmentsFixture::signIn(QStringLiteral("Teacher"), QStringLiteral("Jane Achieng"),
                                   QStringLiteral("jachieng"));
        {
            BroadsheetDialog dialog;
            // Esther's Grade 8 is left out because no learner of that grade is in the teacher's
            // class.
            QCOMPARE(comboItems(child<QComboBox>(&dialog, QStringLiteral("gradeBox"))), QStringList{kGrade7});
            auto *notice = child<QLabel>(&dialog, QStringLiteral("noMarksNotice"));
            child<QComboBox>(&dialog, QStringLiteral("streamBox"))->setCurrentText(QStringLiteral("West"));
            QVERIFY(notice->isVisibleTo(&dialog));
            QCOMPARE(notice->text(),
                     QStringLiteral("None of the learners of Grade 7 (JSS) West is in a class you "
                                    "teach, so the sheet shows no mean and no top candidate."));
            // Back to all streams first, so that the next notice is about missing marks and not
            // again about a stream outside the teacher's class.
            child<QComboBox>(&dialog, QStringLiteral("streamBox"))
                ->setCurrentText(QStringLiteral("All Streams"));
            child<QComboBox>(&dialog, QStringLiteral("termBox"))->setCurrentText(QStringLiteral("Term 3"));
            QVERIFY(notice->isVisibleTo(&dialog));
            QCOMPARE(notice->text(),
                     QStringLiteral("No marks are recorded for your learners of Grade 7 (JSS) in "
                                    "Term 3 2026, so the sheet shows no mean and no top "
                                    "candidate."));
        }
        // This account is given no staff record with a class, so no learner falls within its
        // reach. The first dialog is already gone, since its block ended before the sign-in.
        AssessmentsFixture::signIn(QStringLiteral("Teacher"), QStringLiteral("Canteen Cook"),
                                   QStringLiteral("cook01"));
        BroadsheetDialog dialog;
        QCOMPARE(comboItems(child<QComboBox>(&dialog, QStringLiteral("gradeBox"))), QStringList());
        auto *notice = child<QLabel>(&dialog, QStringLiteral("noMarksNotice"));
        QVERIFY(notice->isVisibleTo(&dialog));
        // Only the opening sentence is fixed here; the notice may go on after it.
        QVERIFY2(notice->text().startsWith(QStringLiteral("None of the school's learners is in a class you "
                                                          "teach, so there is no broadsheet to show.")),
                 qPrintable(notice->text()));
    }

    // The dialog in both themes: every text reads, and the four figures' cards take the theme's
    // grounds (dark in the dark theme) rather than staying light in it.
    void looksInBothThemes() {
        seedClass();
        BroadsheetDialog dialog;
        child<QComboBox>(&dialog, QStringLiteral("gradeBox"))->setCurrentText(kGrade7);
        dialog.resize(1180, 560);
        QCOMPARE(faultsInBothThemes(&dialog, QStringLiteral("broadsheet-dialog")), QString());
        for (const bool dark : {false, true}) {
            // The themes are applied to the whole application, so the dialog built before the loop
            // changes with them and need not be made anew.
            dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
            for (QFrame *card : dialog.findChildren<QFrame *>(QStringLiteral("kpiCard"))) {
                const QImage image = card->grab().toImage();
                // A point 6 pixels in from the right edge at half height, where the card's ground
                // is expected rather than its text or its border.
                const QColor ground = image.pixelColor(image.width() - 6, image.height() / 2);
                // Lightness runs from 0 to 255, so 128 is the middle: the ground has to be in the
                // lower half in the dark theme and in the upper half in the light one.
                QVERIFY2((ground.lightness() < 128) == dark, qPrintable(ground.name()));
            }
        }
        // The theme outlives this test because it belongs to the application, so the light one is
        // put back for whatever runs next.
        applyLightTheme(qApp);
    }

private:
    // Owns the folder for PDF, CSV and image files; it is empty until setUpFixture has run.
    std::unique_ptr<QTemporaryDir> m_files;
};

// Makes the program's main function, which creates the application object and runs the slots. The
// include after it brings in the code moc generates, needed because a class with Q_OBJECT is
// defined in this source file and not in a header.
QTEST_MAIN(BroadsheetDialogTest)
#include "tst_broadsheetdialog.moc"
