// CBC projects and portfolio artifacts: recording one graded by the rubric, a refused record
// that keeps the editor open, deletion after confirmation with its trace, the grade filter and
// what a teacher reaches.

#include "AssessmentsFixture.h"
#include "core/curriculum/CbcRubric.h"
#include "support/LearnerTyping.h"
#include "ui/pages/assessments/AssessmentsPage.h"
#include "ui/pages/assessments/ProjectBrowser.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

#include <functional>

using namespace quellora;
using namespace quellora::test;

namespace {

// Learners are enrolled with this exact text and the grade filter is set to it, so both sides must
// stay the same string. The teacher's class in teacherReachesOwnClass spells it out again with the
// stream added.
const QString kGrade7 = QStringLiteral("Grade 7 (JSS)");

// Filled by position in the tests, as in {title, subject, score}, so reordering the fields would
// silently change what they type. Trailing fields left out keep the defaults below.
struct Entry {
    QString title;
    QString subject = QStringLiteral("Integrated Science");
    // Below 0: 16, the figure the empty score box suggests, typed; the maximum's box keeps its own.
    double score = -1;
    double maximum = -1;
};

// Fills the same fields on each call, so a second call on an editor still open replaces what the
// first one typed. Evidence type, term and year are left alone, which makes the stored values of
// those the editor's own proposals.
void fillEditor(QDialog *editor, const Entry &entry) {
    chooseLearnerOf(editor, QStringLiteral("ADM-001"));
    child<QComboBox>(editor, QStringLiteral("subjectBox"))->setCurrentText(entry.subject);
    child<QLineEdit>(editor, QStringLiteral("titleEdit"))->setText(entry.title);
    // The blanks around this text and the remarks are deliberate: the stored record is expected
    // without them, while a refused editor must still show them.
    child<QLineEdit>(editor, QStringLiteral("strandEdit"))->setText(QStringLiteral(" Water & Soil "));
    child<QLineEdit>(editor, QStringLiteral("remarksEdit"))->setText(QStringLiteral(" Creative "));
    // A score of 0 counts as given and is typed as 0; only a negative one becomes 16.
    child<QDoubleSpinBox>(editor, QStringLiteral("scoreBox"))
        ->setValue(entry.score >= 0 ? entry.score : 16.0);
    if (entry.maximum >= 0)
        child<QDoubleSpinBox>(editor, QStringLiteral("maximumBox"))->setValue(entry.maximum);
}

// The click runs the save handler before it returns, so the result can be read at once. A refused
// save leaves the dialog's result at Rejected, an accepted one gives Accepted.
int pressSave(QDialog *editor) {
    editor->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
    return editor->result();
}

// Reads the titles through the view's model in row order, so callers check the order of the list
// as well as its content. Column 3 is the project title.
QStringList projectTitles(QTableView *table) {
    QStringList titles;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        titles << table->model()->index(row, 3).data().toString();
    return titles;
}

// Counts straight from the table, past the browser's model and its filter, so a test can tell a
// stored change from one merely shown.
int projectCount() {
    return scalar(DatabaseManager::instance()->database(),
                  QStringLiteral("SELECT COUNT(*) FROM cbc_projects"))
        .toInt();
}

// Stores a project without going through the editor and returns its id, or 0 when the save is
// refused. Only learner, subject and title are set; the rest keeps the record's defaults. The id
// is read back as the highest in the table, which is right as long as nothing else inserts in
// between and ids grow.
int addProject(int learnerId, const QString &title) {
    CbcProjectRecord project;
    project.student_id = learnerId;
    project.subject = QStringLiteral("Mathematics");
    project.project_title = title;
    if (!DatabaseManager::instance()->saveCbcProject(project)) return 0;
    return scalar(DatabaseManager::instance()->database(), QStringLiteral("SELECT MAX(id) FROM cbc_projects"))
        .toInt();
}

} // namespace

// Most tests seed learners and projects, then drive the page's real dialogs through runBrowser and
// compare what the callbacks collected with the database and the recorded prompts. Two tests build
// ProjectBrowser directly, as they need no editor. Expected totals such as one stored project hold
// only when each test and each data row starts from empty tables.
class CbcProjectsTest : public PageTest<AssessmentsFixture> {
    Q_OBJECT

private slots:
    // Scripts the browser: `inBrowser` runs once it is filled; an editor it opens runs `inEditor`.
    void runBrowser(AssessmentsPage &page, const std::function<void(QDialog *)> &inBrowser,
                    const std::function<int(QDialog *)> &inEditor = {}) {
        // The calls nest: the page's button opens the browser, inBrowser may press its record
        // button, and that opens the editor, which comes back through this same handler. The
        // handler holds references to this call's arguments, so the dialogs must be finished
        // before the click below returns.
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            // The editor is recognised by its object name and any other dialog is taken for the
            // browser. Without an inEditor callback the editor is cancelled.
            if (dialog->objectName() == QLatin1String("projectEditor"))
                return inEditor ? inEditor(dialog) : int(QDialog::Rejected);
            inBrowser(dialog);
            return int(QDialog::Rejected);
        };
        // A doubled ampersand in a Qt button text stands for one literal ampersand, a single one
        // would mark a shortcut key; the search text has to match that raw form.
        buttonWithText(&page, QStringLiteral("CBC Projects && Portfolios"))->click();
    }

    // The rows cover different ratios: 16 of 20 is 80 percent and gives EE2, 20 of 20 gives EE1,
    // and 12.5 of 25 is 50 percent and gives AE1. The negative pair in the first row makes
    // fillEditor type 16 and leave the maximum box untouched, so that row also pins the proposed
    // maximum of 20.
    void recordGradedByTheRubric_data() {
        QTest::addColumn<double>("score");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<QString>("rubric");
        QTest::addColumn<QString>("scoreText");
        QTest::newRow("16 typed, of the 20 proposed") << -1.0 << -1.0 << "EE2"
                                                      << "16.0 / 20";
        QTest::newRow("the whole maximum") << 20.0 << 20.0 << "EE1"
                                           << "20.0 / 20";
        // The score text shows one decimal for the score and none for the maximum, so 12.5 and 25
        // appear as "12.5 / 25".
        QTest::newRow("half marks") << 12.5 << 25.0 << "AE1"
                                    << "12.5 / 25";
    }

    void recordGradedByTheRubric() {
        QFETCH(double, score);
        QFETCH(double, maximum);
        const int amina = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"), kGrade7);
        // This learner has left, so the editor's learner box must list Amina alone.
        addLearner(QStringLiteral("ADM-002"), QStringLiteral("Gone Away"), kGrade7, QStringLiteral("North"),
                   QStringLiteral("Transferred"));
        AssessmentsPage page;
        // The callbacks only collect values and the comparisons follow after runBrowser. QCOMPARE
        // leaves its function with a plain return, which a callback that must return an int cannot
        // contain.
        QStringList learners, areas, evidence;
        QStringList rowTexts;
        int saved = -1;
        runBrowser(
            page,
            [&](QDialog *browser) {
                // The click returns once the editor has closed, so the table read next already
                // shows the saved project in row 0.
                child<QPushButton>(browser, QStringLiteral("recordProjectButton"))->click();
                auto *table = child<QTableView>(browser, QStringLiteral("projectTable"));
                for (int column = 0; column < table->model()->columnCount(); ++column)
                    rowTexts << table->model()->index(0, column).data().toString();
            },
            [&](QDialog *editor) {
                // The choices are read before anything is filled in, so they are the ones the
                // editor offers on opening.
                learners = comboItems(child<QComboBox>(editor, QStringLiteral("learnerBox")));
                areas = comboItems(child<QComboBox>(editor, QStringLiteral("subjectBox")));
                evidence = comboItems(child<QComboBox>(editor, QStringLiteral("evidenceBox")));
                fillEditor(editor, {QStringLiteral(" Rain Gauge "), QStringLiteral("Integrated Science"),
                                    score, maximum});
                saved = pressSave(editor);
                return saved;
            });
        // Titles are recorded in the order the dialogs opened, the browser first and then the
        // editor.
        QCOMPARE(m_fixture->prompts.dialogTitles,
                 QStringList({QStringLiteral("CBC Practical Projects & Learner Portfolio Rubrics"),
                              QStringLiteral("Record CBC Project / Portfolio Artifact")}));
        QCOMPARE(saved, int(QDialog::Accepted));
        QCOMPARE(learners, QStringList{QStringLiteral("Amina Hassan (ADM-001 - Grade 7 (JSS))")});
        QCOMPARE(areas, cbcLearningAreas());
        QCOMPARE(evidence, QStringList({QStringLiteral("Prototype"), QStringLiteral("Portfolio Artifact"),
                                        QStringLiteral("Field Observation"), QStringLiteral("Written Report"),
                                        QStringLiteral("Oral / Music Performance")}));
        QSqlQuery query(m_fixture->db());
        // No WHERE clause is needed because the editor's save is the only insert in this test.
        QVERIFY(query.exec(
            QStringLiteral("SELECT student_id, project_title, strand_substrand, evidence_type, term, "
                           "academic_year, rubric_level, facilitator_remarks FROM cbc_projects")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), amina);
        QCOMPARE(query.value(1).toString(), QStringLiteral("Rain Gauge"));
        QCOMPARE(query.value(2).toString(), QStringLiteral("Water & Soil"));
        // The editor's own proposals start here: fillEditor never touches the evidence, term or
        // year. Prototype is also the first entry of the evidence list.
        QCOMPARE(query.value(3).toString(), QStringLiteral("Prototype"));
        QCOMPARE(query.value(4).toString(), QStringLiteral("Term 1"));
        QCOMPARE(query.value(5).toString(), QStringLiteral("2026"));
        // QTEST compares with the "rubric" column of the current data row. The same level is
        // checked again below as text in the browser's table, so the stored and the shown grade
        // must agree.
        QTEST(query.value(6).toString(), "rubric");
        QCOMPARE(query.value(7).toString(), QStringLiteral("Creative"));
        QFETCH(QString, rubric);
        QFETCH(QString, scoreText);
        QCOMPARE(rowTexts, QStringList({QStringLiteral("Amina Hassan (ADM-001)"), kGrade7,
                                        QStringLiteral("Integrated Science"), QStringLiteral("Rain Gauge"),
                                        QStringLiteral("Prototype (Water & Soil)"), scoreText, rubric,
                                        QStringLiteral("Creative")}));
    }

    // A refused project leaves the editor open with what was typed; the corrected one is stored.
    void refusedRecordKeepsTheEditorOpen_data() {
        QTest::addColumn<bool>("withLearner");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<double>("score");
        QTest::addColumn<QString>("refusal");
        const QString required = QStringLiteral("Learner, learning area, and project title are required.");
        QTest::newRow("no title") << true << "   "
                                  << "Mathematics" << -1.0 << required;
        // The refusal column is not used for this row: the test takes the branch for a missing
        // learning area, which has its own title and text.
        QTest::newRow("no learning area") << true << "Rain Gauge"
                                          << "" << -1.0 << QString();
        QTest::newRow("no active learner") << false << "Rain Gauge"
                                           << "Mathematics" << -1.0 << required;
        // 30 is typed while the maximum stays at the proposed 20, and the message has to quote
        // both figures. The score box must therefore accept values above the maximum, or the
        // refusal would never be reached.
        QTest::newRow("scored above the maximum")
            << true << "Rain Gauge"
            << "Mathematics" << 30.0
            << QStringLiteral("The obtained score (30) is above the project's maximum marks (20).");
    }

    void refusedRecordKeepsTheEditorOpen() {
        QFETCH(bool, withLearner);
        QFETCH(QString, title);
        QFETCH(QString, subject);
        QFETCH(double, score);
        QFETCH(QString, refusal);
        if (withLearner) addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"), kGrade7);
        AssessmentsPage page;
        int firstResult = -1;
        QString strandAfter;
        runBrowser(
            page,
            [&](QDialog *browser) {
                child<QPushButton>(browser, QStringLiteral("recordProjectButton"))->click();
            },
            [&](QDialog *editor) {
                fillEditor(editor, {title, subject, score});
                // The result is kept at once, because the second save on the same editor changes
                // it.
                firstResult = pressSave(editor);
                // Read after the refusal and before refilling, so it shows whether the typed text
                // survived, blanks included.
                strandAfter = child<QLineEdit>(editor, QStringLiteral("strandEdit"))->text();
                // With no learner to choose no correction could succeed, so this row ends by
                // cancelling and expects no stored project.
                if (!withLearner) return int(QDialog::Rejected);
                // The second attempt replaces every value that could have caused the refusal: the
                // blank title, the missing area and the score of 30, which becomes 16.
                fillEditor(editor, {QStringLiteral("Solar Dryer"), QStringLiteral("Mathematics"), 16.0});
                return pressSave(editor);
            });
        QCOMPARE(firstResult, int(QDialog::Rejected));
        QCOMPARE(strandAfter, QStringLiteral(" Water & Soil "));
        // Exactly one message means the first save warned and the corrected one went through
        // without a prompt.
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().kind, QStringLiteral("warning"));
        // A learning area none chose is refused before the store is asked.
        if (subject.isEmpty()) {
            QCOMPARE(m_fixture->prompts.messages.first().title, QStringLiteral("No Learning Area Chosen"));
            QCOMPARE(m_fixture->prompts.messages.first().text,
                     QStringLiteral("Choose the learning area from the list. Nothing was saved."));
        } else {
            QCOMPARE(m_fixture->prompts.messages.first().title, QStringLiteral("Save Failed"));
            QCOMPARE(m_fixture->prompts.messages.first().text, refusal);
        }
        QCOMPARE(projectCount(), withLearner ? 1 : 0);
    }

    void cancelledEditorWritesNothing() {
        addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"), kGrade7);
        AssessmentsPage page;
        runBrowser(
            page,
            [&](QDialog *browser) {
                child<QPushButton>(browser, QStringLiteral("recordProjectButton"))->click();
            },
            [&](QDialog *editor) {
                // Subject and score come from Entry's defaults, so the editor holds a complete
                // project and only the cancelling keeps it from being stored.
                fillEditor(editor, {QStringLiteral("Rain Gauge")});
                return int(QDialog::Rejected);
            });
        QCOMPARE(projectCount(), 0);
    }

    // Two projects exist before each row. "left" is how many remain afterwards and "questions" how
    // many confirmations were asked: with no selection 2 remain and none is asked, with a no 2
    // remain after one, with a yes 1 remains after one.
    void deletion_data() {
        QTest::addColumn<bool>("select");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("questions");
        QTest::newRow("nothing selected") << false << true << 2 << 0;
        QTest::newRow("answered no") << true << false << 2 << 1;
        QTest::newRow("answered yes") << true << true << 1 << 1;
    }

    void deletion() {
        QFETCH(bool, select);
        QFETCH(bool, answer);
        QFETCH(int, left);
        QFETCH(int, questions);
        const int amina = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"), kGrade7);
        addProject(amina, QStringLiteral("Older Project"));
        const int newest = addProject(amina, QStringLiteral("Newest Project"));
        // The answer is queued before the browser opens, as the confirmation appears in the middle
        // of the delete click. In the row without a selection no question is asked, so it goes
        // unused.
        m_fixture->prompts.answers.enqueue(answer);
        AssessmentsPage page;
        QStringList titlesAfter;
        runBrowser(page, [&](QDialog *browser) {
            auto *table = child<QTableView>(browser, QStringLiteral("projectTable"));
            // Watches the model while the row is deleted and reports broken row signals or indexes
            // as test failures. It has to be created before the click to see the change.
            QAbstractItemModelTester tester(table->model(),
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
            // Row 0 is the project saved last, since the list shows the newest first. Column 2 is
            // the subject, so choosing a cell other than the title must still pick out the row's
            // project.
            if (select) table->setCurrentIndex(table->model()->index(0, 2));
            child<QPushButton>(browser, QStringLiteral("deleteProjectButton"))->click();
            titlesAfter = projectTitles(table);
        });
        QCOMPARE(projectCount(), left);
        QCOMPARE(titlesAfter.size(), left);
        int asked = 0;
        for (const ScriptedPrompts::Message &message : m_fixture->prompts.messages) {
            // With no row chosen the button says so, as every register's does.
            if (!select) {
                QCOMPARE(
                    message.kind + u'|' + message.title + u'|' + message.text,
                    QStringLiteral("information|Select Project|Select a portfolio project row to delete."));
                continue;
            }
            QCOMPARE(message.title, QStringLiteral("Delete Project"));
            QCOMPARE(message.text, QStringLiteral("Remove selected portfolio project record?"));
            ++asked;
        }
        QCOMPARE(asked, questions);
        // Without a selection the single message is the hint to choose a row; otherwise there are
        // just the confirmations.
        QCOMPARE(m_fixture->prompts.messages.size(), select ? questions : 1);
        // A trace may exist only when a project really went, so both the refused and the
        // unselected case expect none.
        QCOMPARE(auditCount(QStringLiteral("CBC_PROJECT_DELETED")), left == 1 ? 1 : 0);
        if (left == 1) {
            QCOMPARE(titlesAfter, QStringList{QStringLiteral("Older Project")});
            // The trace must name the deleted project's id and its learner's id. Together with the
            // remaining title above this proves that the selected project was removed and not the
            // older one.
            QCOMPARE(
                lastAuditDetails(QStringLiteral("CBC_PROJECT_DELETED")),
                QStringLiteral("CBC project #%1 deleted: Student #%2 Mathematics: 0").arg(newest).arg(amina));
        }
    }

    // A grade lists only learners whose grade is exactly that text.
    void gradeFilter() {
        const int amina = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"), kGrade7);
        // This grade is the beginning of the other learner's, so a filter matching by prefix or
        // partial text would wrongly list both projects.
        const int baraka =
            addLearner(QStringLiteral("ADM-002"), QStringLiteral("Baraka Otieno"), QStringLiteral("Grade 7"));
        addProject(amina, QStringLiteral("JSS Project"));
        addProject(baraka, QStringLiteral("Catalogue Grade Project"));
        // The browser alone, built filled.
        ProjectBrowser browser;
        auto *grade = child<QComboBox>(&browser, QStringLiteral("projectGradeFilter"));
        QCOMPARE(comboItems(grade), QStringList{QStringLiteral("All Grades")} + cbcGradeLevels());
        // Under "All Grades" both appear, the one saved later first.
        QCOMPARE(projectTitles(browser.table()),
                 QStringList({QStringLiteral("Catalogue Grade Project"), QStringLiteral("JSS Project")}));
        grade->setCurrentText(kGrade7);
        QCOMPARE(projectTitles(browser.table()), QStringList{QStringLiteral("JSS Project")});
    }

    // Projects that could not be read are said to be so over the list, not shown as none.
    void unreadProjectsSaySo() {
        addProject(addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"), kGrade7),
                   QStringLiteral("JSS Project"));
        const QSqlDatabase db = DatabaseManager::instance()->database();
        // Renaming the table away makes the browser's first read fail while it is being built. The
        // name is restored straight after construction, so that the later read can succeed.
        QVERIFY(exec(db, QStringLiteral("ALTER TABLE cbc_projects RENAME TO away")));
        ProjectBrowser browser;
        QVERIFY(exec(db, QStringLiteral("ALTER TABLE away RENAME TO cbc_projects")));
        auto *notice = child<QLabel>(&browser, QStringLiteral("projectsReadFailure"));
        // The browser is never shown, so isVisible would be false for any of its children.
        // isHidden asks only whether the label itself was hidden.
        QVERIFY(!notice->isHidden());
        QCOMPARE(notice->text(), QStringLiteral("The projects could not be read. Please try again."));
        QCOMPARE(projectTitles(browser.table()), QStringList());
        // Choosing a grade makes the browser read again. The grade has to be Amina's own,
        // otherwise an empty list would look the same as another failed read.
        child<QComboBox>(&browser, QStringLiteral("projectGradeFilter"))->setCurrentText(kGrade7);
        QVERIFY(notice->isHidden());
        QCOMPARE(projectTitles(browser.table()), QStringList{QStringLiteral("JSS Project")});
    }

    // A teacher records and sees projects of the learners of their own classes only.
    void teacherReachesOwnClass() {
        // Both learners share the grade and differ only in stream, so the test fails if a
        // teacher's reach is decided by grade alone.
        const int amina = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"), kGrade7,
                                     QStringLiteral("East"));
        const int baraka = addLearner(QStringLiteral("ADM-002"), QStringLiteral("Baraka Otieno"), kGrade7,
                                      QStringLiteral("West"));
        // Both projects are stored before the teacher signs in, so the setup does not depend on
        // what a teacher is allowed to save.
        addProject(amina, QStringLiteral("East Project"));
        addProject(baraka, QStringLiteral("West Project"));
        // The class is written as grade followed by stream in brackets, which covers Amina's East
        // and not Baraka's West. The user name must equal the one signed in below, as it ties the
        // session to this staff record.
        addStaff(QStringLiteral("STF-01"), QStringLiteral("Jane Achieng"), QStringLiteral("jachieng"),
                 QStringLiteral("Grade 7 (JSS) (East)"));
        AssessmentsFixture::signIn(QStringLiteral("Teacher"), QStringLiteral("Jane Achieng"),
                                   QStringLiteral("jachieng"));
        AssessmentsPage page;
        QStringList titles, learners;
        runBrowser(
            page,
            [&](QDialog *browser) {
                titles = projectTitles(child<QTableView>(browser, QStringLiteral("projectTable")));
                // The editor is opened as well, because its learner box has to be limited
                // separately from the browser's list.
                child<QPushButton>(browser, QStringLiteral("recordProjectButton"))->click();
            },
            [&](QDialog *editor) {
                learners = comboItems(child<QComboBox>(editor, QStringLiteral("learnerBox")));
                return int(QDialog::Rejected);
            });
        QCOMPARE(titles, QStringList{QStringLiteral("East Project")});
        QCOMPARE(learners, QStringList{QStringLiteral("Amina Hassan (ADM-001 - Grade 7 (JSS))")});
    }

    void screenshots() {
        const QStringList names{QStringLiteral("Amina Hassan"), QStringLiteral("Baraka Otieno"),
                                QStringLiteral("Chege Kamau")};
        for (int i = 0; i < names.size(); ++i) {
            // The number is padded to three digits, so the learners get ADM-2026-001 to
            // ADM-2026-003.
            const int id = addLearner(QStringLiteral("ADM-2026-%1").arg(i + 1, 3, 10, QLatin1Char('0')),
                                      names.at(i), kGrade7);
            CbcProjectRecord project;
            project.student_id = id;
            project.subject = cbcLearningAreas().at(i);
            project.project_title = QStringList{QStringLiteral("Rainwater Harvesting Gutter Prototype"),
                                                QStringLiteral("Class Library Reading Log"),
                                                QStringLiteral("Kitchen Garden Observation")}
                                        .at(i);
            project.strand_substrand = QStringLiteral("Resource Conservation");
            project.evidence_type = QStringLiteral("Prototype");
            // Gives scores of 11, 15 and 19, so the pictured rows differ.
            project.score = 11 + i * 4;
            project.facilitator_remarks = QStringLiteral("Shows initiative");
            QVERIFY(DatabaseManager::instance()->saveCbcProject(project));
        }
        AssessmentsPage page;
        bool browserKept = false, editorKept = false;
        runBrowser(
            page,
            [&](QDialog *browser) {
                browserKept = keepScreenshot(browser, QStringLiteral("cbc-projects-browser"));
                // Shown at its own size on a small screen, the title column keeps a readable width
                // (its whole title, or at least 140 pixels with the table scrolling); widened, it
                // holds every title whole.
                auto *table = child<QTableView>(browser, QStringLiteral("projectTable"));
                constexpr int title = ProjectBrowser::TitleColumn;
                const auto titleWidth = [table] { return table->horizontalHeader()->sectionSize(title); };
                // QTableView redeclares sizeHintForColumn as protected while it is public in
                // QAbstractItemView, hence the cast. The call is virtual and still reaches the
                // table's own version.
                const int whole = static_cast<QAbstractItemView *>(table)->sizeHintForColumn(title);
                // If the whole title needs 300 pixels, 140 are enough here; if it needs 100, then
                // 100 are. A failing QVERIFY2 leaves only this callback, so the editor is then
                // never opened and editorKept stays false.
                QVERIFY2(titleWidth() >= std::min(whole, 140), qPrintable(QString::number(titleWidth())));
                browser->resize(1800, browser->height());
                // Lets the pending layout work run, so the width measured next belongs to the
                // widened browser.
                QApplication::processEvents();
                QVERIFY2(titleWidth() >= whole, qPrintable(QString::number(titleWidth())));
                child<QPushButton>(browser, QStringLiteral("recordProjectButton"))->click();
            },
            [&](QDialog *editor) {
                editorKept = keepScreenshot(editor, QStringLiteral("cbc-project-editor"));
                return int(QDialog::Rejected);
            });
        QVERIFY(browserKept);
        QVERIFY(editorKept);
    }
};

// Supplies main with a QApplication, which the widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in a source file rather than a header.
QTEST_MAIN(CbcProjectsTest)
#include "tst_cbcprojects.moc"
