// The mark dialog and the multi-paper calculator, driven through their widgets: the live
// grade preview, what is saved, a refused save that keeps the dialog open, an edit that keeps
// its learner, the subjects offered, the weighting presets and the stored rounding.

#include "AssessmentsFixture.h"
#include "core/academics/AssessmentStore.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/security/AccessPolicy.h"
#include "support/LearnerTyping.h"
#include "ui/pages/ThemedLook.h"
#include "ui/pages/assessments/AssessmentsPage.h"
#include "ui/pages/assessments/MarkDialog.h"
#include "ui/pages/assessments/WeightedDialog.h"
#include "ui/widgets/ThemeTokens.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>

using namespace quellora;
using namespace quellora::test;

namespace {

// The grade given to learners and lessons alike, so a teacher's lesson and the learner meet in the
// same class. Its text also ends up in the learner box, as in "Amina Hassan (ADM-001 - Grade 7
// (JSS) East)", where a test compares it whole.
const QString kGrade7 = QStringLiteral("Grade 7 (JSS)");

// Typed shorthand for looking up a number box by its object name, so a renamed box in a dialog has
// to be renamed in these tests too.
QDoubleSpinBox *spin(QDialog *dialog, const QString &name) {
    return child<QDoubleSpinBox>(dialog, name);
}

// Save pressed once the teacher has chosen the exam type a new mark is filed under, where nobody
// has yet: the single mark's "Summative Assessment", the calculator's "End-Term Exam". Which
// exam type an untouched form stores is tested by the desk's forms (tst_learnerforms).
int pressSave(QDialog *dialog) {
    // The exam type is filled in only where the box can be changed and still holds nothing but
    // blanks. A test that chose its own type before saving therefore keeps it, and so does an
    // edited mark whose type is already shown.
    if (auto *examType = dialog->findChild<QComboBox *>(QStringLiteral("examTypeBox"));
        examType && examType->isEnabled() && examType->currentText().trimmed().isEmpty())
        examType->setCurrentText(dialog->objectName() == QLatin1String("weightedDialog")
                                     ? QStringLiteral("End-Term Exam")
                                     : QStringLiteral("Summative Assessment"));
    // click() runs the dialog's Save handling before it returns, including whatever question or
    // notice that raises, so the prompts and the database can be checked straight after this line.
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
    // A QDialog's result is 0, Rejected, until the dialog is accepted. A refused save leaves the
    // dialog unaccepted, so Rejected here means that Save did not go through, not that someone
    // pressed Cancel.
    return dialog->result();
}

// Builds the expected grade line from the same registry that holds the scale, so the tests compare
// wording and score without repeating the grade boundaries here.
QString cbcPreview(double score) {
    const GradeResult grade =
        CurriculumRegistry::instance()->gradeForScore(QStringLiteral("kenyan_cbc"), score);
    // The three texts go through one arg() call, which fills the markers in a single pass. A
    // percent sign inside a descriptor is then left as text and not taken for another marker.
    return QStringLiteral("[CBC] %1 (%2 pts) — %3")
        .arg(grade.code, QString::number(grade.points), grade.descriptor);
}

// The one stored mark's fields that a dialog decides.
struct StoredMark {
    // The member order matters: storedMark() fills the struct by position, so a field added or
    // moved here needs the same change in its SELECT list and its braces. An id of 0 is what
    // remains when no row was read.
    int id = 0;
    int studentId = 0;
    QString subject, term, year, examType, remarks;
    double score = 0.0;
};

// Reads the newest mark by id among those matching the condition. The condition is pasted into the
// SQL as it stands, so callers pass fixed text or a number they built themselves, as in "id = 7".
// Without one, "1=1" lets in the whole table.
StoredMark storedMark(const QString &where = QStringLiteral("1=1")) {
    QSqlQuery query(DatabaseManager::instance()->database());
    query.exec(
        QStringLiteral("SELECT id, student_id, subject, term, academic_year, exam_type, teacher_remarks, "
                       "score FROM assessments WHERE %1 ORDER BY id DESC LIMIT 1")
            .arg(where));
    // With no matching row the defaults come back: id and learner 0, empty texts and a score of
    // 0.0. A test that expects a stored score of 0 must therefore also check the learner or the
    // id, or an empty table would look like a pass.
    StoredMark mark;
    if (!query.next()) return mark;
    // Columns 0 to 7 follow the SELECT list and the struct in step: id, learner, subject, term,
    // year, exam type, remarks and, last, the score.
    mark = {query.value(0).toInt(),    query.value(1).toInt(),    query.value(2).toString(),
            query.value(3).toString(), query.value(4).toString(), query.value(5).toString(),
            query.value(6).toString(), query.value(7).toDouble()};
    return mark;
}

// The papers' marks as a teacher types them into the multi-paper calculator, whose paper boxes
// start empty: the KCSE example of 58, 60 and 30 into each paper not given in papers (score,
// maximum and weight of each paper in turn; a negative figure leaves a box as it is), then the
// figures given.
void typePapers(QDialog *dialog, const QList<double> &papers = {}) {
    // Only the scores are listed. The maxima and weights are left to the preset in force, which
    // makes the same three figures give different results under different presets.
    const double example[3] = {58, 60, 30};
    // The order here is the order of the figures within a paper, so it must stay score, maximum,
    // weight for the index arithmetic below to hit the right box.
    const QStringList boxes{QStringLiteral("paperScore"), QStringLiteral("paperMaximum"),
                            QStringLiteral("paperWeight")};
    // The score of a paper sits at index 0, 3 or 6. value() answers -1 past the end of the list,
    // so an empty list fills all three scores with the example, while a score that is given is
    // skipped here and written by the loop below.
    for (int paper = 0; paper < 3; ++paper)
        if (papers.value(paper * 3, -1) < 0)
            dialog->findChild<QDoubleSpinBox *>(QStringLiteral("paperScore%1").arg(paper + 1))
                ->setValue(example[paper]);
    // The remainder picks the kind of box and the quotient the paper: index 4 gives 4 % 3 = 1, the
    // maximum, and 4 / 3 + 1 = 2, so paperMaximum2. Zero is not negative and is written, which the
    // case with no weight at all depends on.
    for (int i = 0; i < papers.size(); ++i)
        if (papers.at(i) >= 0)
            dialog->findChild<QDoubleSpinBox *>(boxes.at(i % 3) + QString::number(i / 3 + 1))
                ->setValue(papers.at(i));
}

// Counts the rows of the whole table, whoever the learner is, so a mark stored under the wrong
// learner or subject shows up as well as a missing one.
int markCount() {
    return scalar(DatabaseManager::instance()->database(), QStringLiteral("SELECT COUNT(*) FROM assessments"))
        .toInt();
}

} // namespace

// A typical test here adds its learners and marks, builds the page, installs onDialog, and then
// triggers the page's action. The hook works the widgets of the dialog that opens and returns the
// dialog's outcome, and the checks on prompts and stored rows follow once the action has returned.
// Hooks capture local variables by reference, so those must outlive the action. A slot ending in
// _data supplies the rows for the slot of the same name.
class MarkDialogsTest : public PageTest<AssessmentsFixture> {
    Q_OBJECT

private slots:
    void recordsAMarkWithALivePreview() {
        // Set before the dialog opens, because the term box is expected to start on the current
        // term. Term 2 is used since it is not the first in the list: a box that merely showed its
        // first entry would fail.
        QVERIFY(DatabaseManager::instance()->setSetting(QStringLiteral("current_term"),
                                                        QStringLiteral("Term 2")));
        const int amina = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"), kGrade7,
                                     QStringLiteral("East"));
        AssessmentsPage page;
        // The hook is installed before the button is clicked, as the click does not return until
        // the dialog has been dealt with.
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            chooseLearnerOf(dialog, QStringLiteral("ADM-001"));
            auto *learner = child<QComboBox>(dialog, QStringLiteral("learnerBox"));
            auto *term = child<QComboBox>(dialog, QStringLiteral("termBox"));
            auto *grade = child<QLabel>(dialog, QStringLiteral("gradePreview"));
            QDoubleSpinBox *score = spin(dialog, QStringLiteral("scoreBox"));
            // QCOMPARE and QVERIFY leave the enclosing function with a bare return when they fail,
            // which does not compile in a lambda that returns int. The checks sit in an inner
            // lambda without a result, called on the spot. A failed check ends that inner lambda
            // alone, and the mark is still filled in and saved below.
            [&] {
                QCOMPARE(comboItems(learner),
                         QStringList{QStringLiteral("Amina Hassan (ADM-001 - Grade 7 (JSS) East)")});
                QVERIFY(learner->isEnabled());
                QCOMPARE(comboItems(term), QStringList({QStringLiteral("Term 1"), QStringLiteral("Term 2"),
                                                        QStringLiteral("Term 3")}));
                QCOMPARE(term->currentText(), QStringLiteral("Term 2"));
                // No score until one is typed: 75 is the placeholder only.
                QCOMPARE(score->text(), QString());
                // The placeholder belongs to the line edit that the number box holds inside it, so
                // it has to be read from that child.
                QCOMPARE(score->findChild<QLineEdit *>()->placeholderText(), QStringLiteral("e.g. 75.00"));
                QCOMPARE(grade->text(), QStringLiteral("—"));
                // Typed digit by digit, the preview follows each keystroke.
                score->selectAll();
                // Real key events are used because setValue() would pass over the text typing
                // produces. After the 9 the cursor stands behind it, so the 3 that follows makes
                // 93.
                QTest::keyClick(score, Qt::Key_9);
                // With one digit on screen the preview must already be that of 9, which shows it
                // does not wait for Enter or for the box to lose the focus.
                QCOMPARE(grade->text(), cbcPreview(9));
                QTest::keyClick(score, Qt::Key_3);
                QCOMPARE(grade->text(), cbcPreview(93));
                // The grade's colour, kept readable on the dialog.
                QCOMPARE(grade->styleSheet(),
                         QStringLiteral("font-weight: 700; color: %1;")
                             .arg(readableInk(QColor("#059669"), themeColour("window"), themeColour("window"))
                                      .name()));
            }();
            child<QComboBox>(dialog, QStringLiteral("subjectBox"))
                ->setCurrentText(QStringLiteral("Mathematics"));
            // The blanks around the text are deliberate: the stored remark is expected without
            // them.
            child<QLineEdit>(dialog, QStringLiteral("remarksEdit"))
                ->setText(QStringLiteral("  Sharp reasoning "));
            return pressSave(dialog);
        };
        buttonWithText(&page, QStringLiteral("+ Record Assessment"))->click();
        // One title means one dialog was opened, and the empty message list shows that a plain
        // save raises neither a question nor a warning.
        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList{QStringLiteral("Record Assessment Score")});
        QVERIFY(m_fixture->prompts.messages.isEmpty());

        const StoredMark mark = storedMark();
        QCOMPARE(mark.studentId, amina);
        QCOMPARE(mark.subject, QStringLiteral("Mathematics"));
        QCOMPARE(mark.term, QStringLiteral("Term 2"));
        QCOMPARE(mark.year, QStringLiteral("2026"));
        // This type was chosen by pressSave(), not by the dialog: the box was still blank when
        // Save was about to be pressed.
        QCOMPARE(mark.examType, QStringLiteral("Summative Assessment"));
        // QCOMPARE allows doubles a tiny relative difference, so a score read back from the
        // database need not match to the last bit.
        QCOMPARE(mark.score, 93.0);
        QCOMPARE(mark.remarks, QStringLiteral("Sharp reasoning"));
        // The page has to reload its table after the save, as the row was not there when the page
        // was built.
        QCOMPARE(page.table()->model()->rowCount(), 1);
    }

    // A mark's subject is one of the school's subjects: the box takes no typed text (a typed
    // "Mathmatics" was stored and printed on the report card) and starts with none chosen, and
    // Save with none chosen stores nothing and says so.
    void markSubjectIsOneOfTheSchools_data() {
        // The keys sent to the subject box while it has the focus; an empty string sends none and
        // leaves the box as it opened.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("stored");
        QTest::newRow("none chosen") << QString() << false;
        // Something is stored here although the word is misspelt: a box that takes no text uses
        // letters to jump to an entry of its list. What matters is that the result is an entry the
        // box offered.
        QTest::newRow("misspelt typed") << QStringLiteral("Mathmatics") << true;
    }
    void markSubjectIsOneOfTheSchools() {
        QFETCH(QString, keys);
        QFETCH(bool, stored);
        addLearner(QStringLiteral("QS-0001"), QStringLiteral("Achieng Otieno"), kGrade7,
                   QStringLiteral("East"));
        AssessmentsPage page;
        QStringList offered;
        // Starts as true so that the check after the dialog fails if the hook never ran or gave up
        // before it reached the box.
        bool editable = true;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            // Key events follow the focus, and focus needs an active window, so the dialog is
            // shown and waited for. If it does not become active the hook gives up, and the
            // untouched editable flag then fails the test.
            dialog->show();
            if (!QTest::qWaitForWindowActive(dialog)) return int(QDialog::Rejected);
            typeLearner(child<QComboBox>(dialog, QStringLiteral("learnerBox")), QStringLiteral("QS-0001"),
                        LearnerTyping::Closed);
            auto *subject = child<QComboBox>(dialog, QStringLiteral("subjectBox"));
            // The list is taken after the learner is typed, because the subjects offered depend on
            // the learner.
            offered = comboItems(subject);
            editable = subject->isEditable();
            subject->setFocus();
            QTest::keyClicks(subject, keys);
            spin(dialog, QStringLiteral("scoreBox"))->setValue(75);
            return pressSave(dialog);
        };
        buttonWithText(&page, QStringLiteral("+ Record Assessment"))->click();
        // Checked for both rows, ahead of the split, since the box must refuse free text whether
        // or not something gets chosen.
        QVERIFY(!editable);
        if (!stored) {
            // The learner and the score were in order, so the missing subject is the one reason
            // left for refusing, and it is reported once.
            QCOMPARE(markCount(), 0);
            QCOMPARE(m_fixture->prompts.messages.size(), 1);
            QCOMPARE(m_fixture->prompts.messages.first().title, QStringLiteral("No Subject Chosen"));
            return;
        }
        QCOMPARE(markCount(), 1);
        // Which subject the letters land on is left open on purpose; the test holds only that it
        // is one from the list the box offered.
        QVERIFY2(offered.contains(storedMark().subject), qPrintable(storedMark().subject));
    }

    // "+ Record Assessment" finds the learner by the admission number typed whole, the list closed
    // or dropped down by a click: "QS-0003" puts the mark on QS-0003, not on QS-0001 listed first.
    // A number no learner has stores nothing, and Save says so.
    void markGoesOnTheLearnerTyped_data() {
        QTest::addColumn<LearnerTyping>("how");
        QTest::addColumn<QString>("typed");
        // A position in the list of learners added by the test, counted from 0, so 2 stands for
        // the third, QS-0003. A value of -1 says that no learner has the number typed.
        QTest::addColumn<int>("learner");
        QTest::newRow("closed") << LearnerTyping::Closed << QStringLiteral("QS-0003") << 2;
        QTest::newRow("list open") << LearnerTyping::OpenList << QStringLiteral("QS-0003") << 2;
        // The pasted number is in small letters while the learner's is in capitals, so the match
        // must not depend on case.
        QTest::newRow("pasted") << LearnerTyping::PastedClosed << QStringLiteral("qs-0003") << 2;
        QTest::newRow("nobody") << LearnerTyping::OpenList << QStringLiteral("QS-0099") << -1;
    }
    void markGoesOnTheLearnerTyped() {
        QFETCH(LearnerTyping, how);
        QFETCH(QString, typed);
        QFETCH(int, learner);
        // Keeps the database ids in the order of entry, so that the learner column of a row can be
        // turned into the id expected on the stored mark.
        QList<int> ids;
        // The number comes from the size of the list before the new id is appended, padded with
        // zeros to four digits: sizes 0, 1 and 2 give QS-0001, QS-0002 and QS-0003.
        for (const char *name : {"Achieng Otieno", "Brian Kamau", "Chebet Korir"})
            ids << addLearner(QStringLiteral("QS-%1").arg(ids.size() + 1, 4, 10, QLatin1Char('0')),
                              QString::fromLatin1(name), kGrade7, QStringLiteral("East"));
        AssessmentsPage page;
        // -1 is neither Rejected (0) nor Accepted (1), so a hook that did not get as far as Save
        // fails both of the comparisons below.
        int press = -1;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            dialog->show();
            if (!QTest::qWaitForWindowExposed(dialog)) return int(QDialog::Rejected);
            typeLearner(child<QComboBox>(dialog, QStringLiteral("learnerBox")), typed, how);
            // Subject and score are filled in for the unknown learner too, which leaves the
            // learner as the only thing wrong with that form.
            child<QComboBox>(dialog, QStringLiteral("subjectBox"))
                ->setCurrentText(QStringLiteral("Mathematics"));
            spin(dialog, QStringLiteral("scoreBox"))->setValue(75);
            press = pressSave(dialog);
            return press;
        };
        buttonWithText(&page, QStringLiteral("+ Record Assessment"))->click();
        if (learner < 0) {
            // The dialog must not fall back on some other learner when the number matches nobody:
            // Save is refused and the table stays empty.
            QCOMPARE(press, int(QDialog::Rejected));
            QCOMPARE(markCount(), 0);
            QCOMPARE(m_fixture->prompts.messages.size(), 1);
            QCOMPARE(m_fixture->prompts.messages.first().title, QStringLiteral("No Learner Chosen"));
            return;
        }
        QCOMPARE(press, int(QDialog::Accepted));
        QCOMPARE(markCount(), 1);
        // The id is compared and not the name, since QS-0001 is first in the list and would be the
        // likely wrong answer if the typed number were ignored.
        QCOMPARE(storedMark().studentId, ids.at(learner));
    }

    // A mark is a figure, not an amount: the refusal of one that is no figure says so.
    void markRefusalSpeaksOfAFigure() {
        addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"), kGrade7,
                   QStringLiteral("East"));
        AssessmentsPage page;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            dialog->show();
            if (!QTest::qWaitForWindowExposed(dialog)) return int(QDialog::Rejected);
            // No subject is chosen in this test, yet the one message expected is about the score.
            // The check of the figures therefore has to come before the check of the subject.
            QDoubleSpinBox *score = spin(dialog, QStringLiteral("scoreBox"));
            score->setFocus();
            score->selectAll();
            // A number box that reads text as a number could take this as 90. It is typed key by
            // key so that exactly these characters are on screen when Save looks at them.
            QTest::keyClicks(score, QStringLiteral("9e1"));
            return pressSave(dialog);
        };
        buttonWithText(&page, QStringLiteral("+ Record Assessment"))->click();
        QCOMPARE(markCount(), 0);
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        // The text is compared whole: it quotes what was typed and names the box by its label on
        // the form, so a changed label changes this message as well.
        QCOMPARE(m_fixture->prompts.messages.first().text,
                 QStringLiteral("Type the figure in digits only: \"9e1\" in Score (0 - 100%) holds a letter, "
                                "space or sign that is no part of a figure. Nothing was saved."));
    }

    // The grade shown is that of the score on screen, or "—" while the box shows no score from 0 to
    // 100; a plain reading showed the grade of 10 for "101", the last figure the box could hold.
    // Save then refuses such a score and stores nothing.
    void gradeOfTheScoreShown_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("score"); // below 0: no grade, refused
        // The first two digits make a valid 10 on the way to 101, so this row fails if the preview
        // is left standing at the last valid value.
        QTest::newRow("101") << QStringLiteral("101") << -1.0;
        QTest::newRow("an exponent") << QStringLiteral("1e2") << -1.0;
        QTest::newRow("a minus sign") << QStringLiteral("-5") << -1.0;
        // Within 0 to 100, but with one decimal more than the two the box works with. It must be
        // refused and not quietly rounded.
        QTest::newRow("a third decimal") << QStringLiteral("55.555") << -1.0;
        QTest::newRow("emptied") << QString() << -1.0;
        // The counterpart to the refused rows: the same steps with a good figure must show its
        // grade and store it, so the dash cannot come from the way the test types.
        QTest::newRow("in range") << QStringLiteral("10") << 10.0;
    }
    void gradeOfTheScoreShown() {
        QFETCH(QString, typed);
        QFETCH(double, score);
        addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"), kGrade7,
                   QStringLiteral("East"));
        AssessmentsPage page;
        QString grade;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            chooseLearnerOf(dialog, QStringLiteral("ADM-001"));
            dialog->show();
            QDoubleSpinBox *box = spin(dialog, QStringLiteral("scoreBox"));
            box->setFocus();
            box->selectAll();
            // Clears whatever is selected before typing. In the row that types nothing, this
            // leaves the box empty, which is the case it tests.
            QTest::keyClick(box, Qt::Key_Delete);
            QTest::keyClicks(box, typed);
            // The label is read before Save is pressed, so it is the live preview that is tested
            // and not something the refusal put there.
            grade = child<QLabel>(dialog, QStringLiteral("gradePreview"))->text();
            child<QComboBox>(dialog, QStringLiteral("subjectBox"))
                ->setCurrentText(QStringLiteral("Mathematics"));
            return pressSave(dialog);
        };
        buttonWithText(&page, QStringLiteral("+ Record Assessment"))->click();
        // Below zero marks a refusal in the data. The score typed by a row and the score expected
        // differ on purpose: "-5" expects -1, meaning no grade.
        if (score < 0) {
            QCOMPARE(grade, QStringLiteral("—"));
            QCOMPARE(markCount(), 0);
            QCOMPARE(m_fixture->prompts.messages.size(), 1);
            // Rows may be refused in different words, so only the kind of message and the fact
            // that there is just one are held fixed.
            QCOMPARE(m_fixture->prompts.messages.first().kind, QStringLiteral("warning"));
            return;
        }
        QCOMPARE(grade, cbcPreview(score));
        QCOMPARE(storedMark().score, score);
    }

    // A score typed for a subject the learner already has a mark in, that term and year, is
    // not added silently: the notice names the earlier score and exam type. No answer writes over
    // the recorded mark: Enter (the first button) opens it in the dialog with its own score and
    // remarks, and the teacher's change saved there corrects it (one mark, its exam type kept). A
    // sitting holds one mark: "Record Another Mark" is offered only beside a mark of another exam
    // type, which the question names, and stores the second only as that deliberate click; beside
    // a mark of the dialog's own exam type (in any case) only "Edit Recorded Mark" and "Cancel" are
    // offered, so no answer leaves the head a doubled sitting to be told of. Cancel stores nothing
    // and keeps the dialog open. Another term or another subject asks nothing.
    void earlierMarkIsOffered_data() {
        QTest::addColumn<QString>("earlierType");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("term");
        // The position of the button pressed, counted from 0. The same number means different
        // things: 1 is "Record Another Mark" where three buttons are offered and "Cancel" where
        // there are two.
        QTest::addColumn<int>("answer");
        // What the question says after the earlier mark, and its buttons; empty: not asked.
        QTest::addColumn<QString>("asks");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("stored");
        const QString endTerm = QStringLiteral("End-Term Exam");
        const QString own = QStringLiteral("Summative Assessment");
        // The part before the bar is how the question ends, and the part after it lists the
        // buttons in order, joined by slashes. The test flattens the message it received in the
        // same way and compares the two as one string.
        const QString beside = QStringLiteral(
            "Open that mark to change it, or record 75% as another mark under its own exam type, "
            "\"Summative Assessment\"?|Edit Recorded Mark/Record Another Mark/Cancel");
        const QString held = QStringLiteral("A learner holds one Summative Assessment mark of a subject in a "
                                            "term: open that mark to change it?|Edit Recorded Mark/Cancel");
        // The earlier 92 becomes 80, the score the hook types into the reopened mark. The 75 typed
        // first must leave no trace, and the exam type stays that of the recorded mark.
        QTest::newRow("another exam type, Enter opens it")
            << endTerm << "Mathematics"
            << "Term 1" << 0 << beside << true
            << QStringList{QStringLiteral("Mathematics|Term 1|80|End-Term Exam")};
        // The one answer that leaves two rows: 92 untouched and 75 added under the dialog's own
        // exam type.
        QTest::newRow("another exam type, add another")
            << endTerm << "Mathematics"
            << "Term 1" << 1 << beside << true
            << QStringList{QStringLiteral("Mathematics|Term 1|92|End-Term Exam"),
                           QStringLiteral("Mathematics|Term 1|75|Summative Assessment")};
        QTest::newRow("another exam type, cancelled")
            << endTerm << "Mathematics"
            << "Term 1" << 2 << beside << false
            << QStringList{QStringLiteral("Mathematics|Term 1|92|End-Term Exam")};
        QTest::newRow("same exam type, Enter opens it")
            << own << "Mathematics"
            << "Term 1" << 0 << held << true
            << QStringList{QStringLiteral("Mathematics|Term 1|80|Summative Assessment")};
        // Guards against an answer being handled by its position alone: button 1 stores a second
        // mark in the three-button question and must store nothing in this one.
        QTest::newRow("same exam type, the second button adds nothing")
            << own << "Mathematics"
            << "Term 1" << 1 << held << false
            << QStringList{QStringLiteral("Mathematics|Term 1|92|Summative Assessment")};
        // Same sitting, though spelt in other capitals. The stored type keeps its spelling, since
        // nothing is written to the old mark.
        QTest::newRow("same exam type in another case, the second button adds nothing")
            << QStringLiteral("SUMMATIVE assessment") << "Mathematics"
            << "Term 1" << 1 << held << false
            << QStringList{QStringLiteral("Mathematics|Term 1|92|SUMMATIVE assessment")};
        // The dialog is set to another term than the earlier mark, so both marks stand without a
        // question.
        QTest::newRow("another term")
            << endTerm << "Mathematics"
            << "Term 2" << 0 << QString() << true
            << QStringList{QStringLiteral("Mathematics|Term 1|92|End-Term Exam"),
                           QStringLiteral("Mathematics|Term 2|75|Summative Assessment")};
        QTest::newRow("another subject")
            << endTerm << "English Language"
            << "Term 1" << 0 << QString() << true
            << QStringList{QStringLiteral("Mathematics|Term 1|92|End-Term Exam"),
                           QStringLiteral("English Language|Term 1|75|Summative Assessment")};
    }

    void earlierMarkIsOffered() {
        QFETCH(QString, earlierType);
        QFETCH(QString, subject);
        QFETCH(QString, term);
        QFETCH(int, answer);
        QFETCH(QString, asks);
        QFETCH(bool, accepted);
        QFETCH(QStringList, stored);
        // No expected question text means the save must go through without one.
        const bool asked = !asks.isEmpty();
        const int amina = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"));
        // The earlier mark carries a remark so that the test can see whether the dialog, once it
        // opens that mark, shows the mark's own remark.
        const int earlier = addMark(amina, QStringLiteral("Mathematics"), 92, QStringLiteral("Term 1"),
                                    earlierType, QStringLiteral("Excellent"));
        QVERIFY(earlier > 0);
        AssessmentsPage page;
        // Queued for each row, including those that ask nothing. There it stays unused, and a
        // question raised by mistake still appears in the messages compared below.
        m_fixture->prompts.choices.enqueue(answer);
        int result = -1;
        QStringList opened, storedWhenOpened;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            chooseLearnerOf(dialog, QStringLiteral("ADM-001"));
            child<QComboBox>(dialog, QStringLiteral("subjectBox"))->setCurrentText(subject);
            child<QComboBox>(dialog, QStringLiteral("termBox"))->setCurrentText(term);
            spin(dialog, QStringLiteral("scoreBox"))->setValue(75);
            // With answer 0 this call returns Rejected although no error occurred: the dialog has
            // swapped its contents for the recorded mark and remains open.
            result = pressSave(dialog);
            // The hook carries on only when the recorded mark has been opened; in the other rows
            // the first press decides the outcome.
            if (!asked || answer != 0) return result;
            // The recorded mark, open for its change; nothing written yet.
            storedWhenOpened = queryRows(m_fixture->db(), QStringLiteral("SELECT score FROM assessments"));
            // A snapshot of the reopened form, taken before anything is changed: the title, the
            // result so far, the subject, the score as text and the remark. The order must match
            // the list it is compared with at the end.
            opened = {dialog->windowTitle(), QString::number(result),
                      child<QComboBox>(dialog, QStringLiteral("subjectBox"))->currentText(),
                      spin(dialog, QStringLiteral("scoreBox"))->text(),
                      child<QLineEdit>(dialog, QStringLiteral("remarksEdit"))->text()};
            // A third value, different from both 92 and 75, so the stored score tells which of the
            // three was written.
            spin(dialog, QStringLiteral("scoreBox"))->setValue(80);
            result = pressSave(dialog);
            return result;
        };
        page.onRecordAssessment();

        QStringList questions;
        // Kind, title, text and buttons are joined into one string, so a failure shows the whole
        // message at once. A warning or an extra notice would also land in the list and break the
        // comparison.
        for (const ScriptedPrompts::Message &message : m_fixture->prompts.messages)
            questions << message.kind + QLatin1Char('|') + message.title + QLatin1Char('|') + message.text +
                             QLatin1Char('|') + message.answers.join(QLatin1Char('/'));
        // Both inserts are given in one arg() call, so the percent signs in "92%" and in the text
        // put in for the second marker are not mistaken for markers. The score quoted is the
        // recorded one, without decimals.
        QCOMPARE(questions, asked
                                ? QStringList{QStringLiteral("choice|Mark Already Recorded|A mark already "
                                                             "exists for Amina Hassan in Mathematics, Term 1 "
                                                             "2026: 92% (%1).\n\n%2")
                                                  .arg(earlierType.trimmed(), asks)}
                                : QStringList());
        // Rows are read in order of id, so the earlier mark comes first and an added one second.
        // Each is joined with bars in the order of the columns selected.
        QCOMPARE(
            queryRows(m_fixture->db(),
                      QStringLiteral("SELECT subject, term, score, exam_type FROM assessments ORDER BY id")),
            stored);
        // A cancelled question must leave the dialog unaccepted; a corrected or added mark must
        // close it as accepted.
        QCOMPARE(result, accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // What the head is told of at sign-in is what no dialog of this version made.
        const Fetched<QList<DoubledMarks>> doubled =
            DatabaseManager::instance()->assessments().fetchDoubledMarks();
        QVERIFY(doubled.ok());
        QVERIFY2(doubled.value().isEmpty(), "the dialog stored a second mark of one sitting");
        // The state captured inside the hook is meaningful only where the recorded mark was
        // opened; in the other rows both lists are empty.
        if (asked && answer == 0) {
            // At the moment the recorded mark opened, the table still held the single 92: choosing
            // to edit must not write anything by itself.
            QCOMPARE(storedWhenOpened, QStringList{QStringLiteral("92")});
            QCOMPARE(opened, (QStringList{QStringLiteral("Edit Assessment Score"),
                                          QString::number(QDialog::Rejected), QStringLiteral("Mathematics"),
                                          QStringLiteral("92.00"), QStringLiteral("Excellent")}));
            // The same id shows that the old row was corrected. A mark deleted and stored again
            // would have the same score but a new id.
            QCOMPARE(storedMark().id, earlier);
            QCOMPARE(storedMark().remarks, QStringLiteral("Excellent"));
        }
    }

    // Editing a mark never moves it onto a sitting that holds one: another subject of the same exam
    // type in that term is refused over the dialog, which stays open, and nothing is written.
    void editNeverMovesOntoAHeldSitting() {
        // Both marks are added without a term or exam type, so they share the defaults, which the
        // refusal quotes below as Term 1, 2026 and End-Term Exam. That puts them in one sitting
        // apart from the subject, and changing the subject is enough to make them clash.
        const int amina = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"));
        const int maths = addMark(amina, QStringLiteral("Mathematics"), 92);
        const int english = addMark(amina, QStringLiteral("English Language"), 61);
        QVERIFY(maths > 0 && english > 0);
        // Ids are part of the snapshot, so a row replaced by an equal one would be noticed as well
        // as a changed subject or score.
        const QStringList before = queryRows(
            m_fixture->db(), QStringLiteral("SELECT id, subject, score FROM assessments ORDER BY id"));
        // The dialog is given a full record as the store returns it, picked out of the learner's
        // marks for the term and year.
        AssessmentRecord record;
        const Fetched<QList<AssessmentRecord>> marks = DatabaseManager::instance()->fetchAssessments(
            QString(), QStringLiteral("Term 1"), amina, QStringLiteral("2026"));
        QVERIFY(marks.ok());
        for (const AssessmentRecord &mark : marks.value())
            if (mark.id == english) record = mark;
        // Catches the case where the loop found nothing and the record is still blank, which would
        // otherwise open a dialog for a different situation than the one tested.
        QCOMPARE(record.id, english);
        // Built directly, without the page, so the dialog object is still there after the refusal
        // and the same form can be corrected and saved again.
        MarkDialog dialog(record);
        child<QComboBox>(&dialog, QStringLiteral("subjectBox"))
            ->setCurrentText(QStringLiteral("Mathematics"));
        spin(&dialog, QStringLiteral("scoreBox"))->setValue(70);
        QCOMPARE(pressSave(&dialog), int(QDialog::Rejected));
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().title, QStringLiteral("Mark Already Recorded"));
        // The name, subject, term, year, score and exam type quoted are those of the mark already
        // in the place, not of the one being edited. Only the start of the text is compared, which
        // leaves the advice after it free to change.
        QVERIFY2(m_fixture->prompts.messages.first().text.startsWith(
                     QStringLiteral("A mark already exists for Amina Hassan in Mathematics, Term 1 2026: 92% "
                                    "(End-Term Exam).")),
                 qPrintable(m_fixture->prompts.messages.first().text));
        QCOMPARE(queryRows(m_fixture->db(),
                           QStringLiteral("SELECT id, subject, score FROM assessments ORDER BY id")),
                 before);
        // Corrected where it stands, it saves.
        child<QComboBox>(&dialog, QStringLiteral("subjectBox"))
            ->setCurrentText(QStringLiteral("English Language"));
        // Only the subject was put back. The 70 typed before the refusal is still in its box and
        // is what gets stored, which the next line checks by id.
        QCOMPARE(pressSave(&dialog), int(QDialog::Accepted));
        QCOMPARE(storedMark(QStringLiteral("id = %1").arg(english)).score, 70.0);
    }

    // The multi-paper calculator asks as the mark dialog does, before it stores a mark beside one
    // of the learner's subject, term and year, whatever its exam type: Enter opens the recorded
    // one with its own score (40, never the 74.3 of the papers typed) in the mark dialog, where the
    // teacher's change is saved over it. "Record Another Mark" is offered only beside a mark of
    // another exam type (named in the question); beside one of the same, the second button is
    // Cancel. Another subject asks nothing.
    void weightedMarkAsksBeforeASecond_data() {
        QTest::addColumn<QString>("examType");
        QTest::addColumn<QString>("subject");
        // The position of the button pressed. It is 1 both for the row that cancels a two-button
        // question and for the row that adds a mark from a three-button one.
        QTest::addColumn<int>("answer");
        // The question's buttons; empty: not asked.
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("stored");
        const QStringList held{QStringLiteral("Edit Recorded Mark"), QStringLiteral("Cancel")};
        const QStringList beside{QStringLiteral("Edit Recorded Mark"), QStringLiteral("Record Another Mark"),
                                 QStringLiteral("Cancel")};
        QTest::newRow("same exam type, Enter opens it")
            << "End-Term Exam"
            << "Mathematics" << 0 << held
            << QStringList{QStringLiteral("Mathematics|Term 1|45|End-Term Exam")};
        QTest::newRow("same exam type, the second button adds nothing")
            << "End-Term Exam"
            << "Mathematics" << 1 << held
            << QStringList{QStringLiteral("Mathematics|Term 1|40|End-Term Exam")};
        QTest::newRow("another exam type, Enter opens the recorded mark")
            << "KCSE Trial / Mock"
            << "Mathematics" << 0 << beside
            << QStringList{QStringLiteral("Mathematics|Term 1|45|End-Term Exam")};
        // The calculator's result, 74.3, comes from the example papers typed: 118 of 160 in theory
        // times 60 is 44.25, the practical 30 of 40 times 40 is 30, and 74.25 is rounded up.
        QTest::newRow("another exam type, add another")
            << "KCSE Trial / Mock"
            << "Mathematics" << 1 << beside
            << QStringList{QStringLiteral("Mathematics|Term 1|40|End-Term Exam"),
                           QStringLiteral("Mathematics|Term 1|74.3|KCSE Trial / Mock")};
        QTest::newRow("another exam type, cancelled")
            << "KCSE Trial / Mock"
            << "Mathematics" << 2 << beside
            << QStringList{QStringLiteral("Mathematics|Term 1|40|End-Term Exam")};
        // Both marks are in the same term with the same exam type, so it is the subject alone that
        // keeps the question away.
        QTest::newRow("another subject")
            << "End-Term Exam"
            << "English Language" << 0 << QStringList()
            << QStringList{QStringLiteral("Mathematics|Term 1|40|End-Term Exam"),
                           QStringLiteral("English Language|Term 1|74.3|End-Term Exam")};
    }

    void weightedMarkAsksBeforeASecond() {
        QFETCH(QString, examType);
        QFETCH(QString, subject);
        QFETCH(int, answer);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, stored);
        const bool asked = !buttons.isEmpty();
        const int amina = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"));
        QVERIFY(addMark(amina, QStringLiteral("Mathematics"), 40, QStringLiteral("Term 1"),
                        QStringLiteral("End-Term Exam")) > 0);
        // Prepares for the row that records English Language, a subject the learner has no mark in
        // here; the row is expected to store one without a question.
        QVERIFY(holdSubjectOfMark(amina, QStringLiteral("English Language")));
        AssessmentsPage page;
        m_fixture->prompts.choices.enqueue(answer);
        QString openedScore;
        QStringList storedWhenOpened;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            // One hook serves both dialogs, told apart by object name. The calculator reaches it
            // first. With answer 0 the recorded mark then opens in the mark dialog, which comes
            // through the same hook.
            if (dialog->objectName() == QLatin1String("assessmentDialog")) {
                // The recorded mark, opened over the calculator: nothing written yet.
                storedWhenOpened =
                    queryRows(m_fixture->db(), QStringLiteral("SELECT score FROM assessments"));
                // Title and score are joined so that one comparison shows that the dialog opened
                // for editing and with the recorded 40, not with the 74.3 from the papers.
                openedScore = dialog->windowTitle() + QLatin1Char('|') +
                              spin(dialog, QStringLiteral("scoreBox"))->text();
                spin(dialog, QStringLiteral("scoreBox"))->setValue(45);
                return pressSave(dialog);
            }
            chooseLearnerOf(dialog, QStringLiteral("ADM-001"));
            child<QComboBox>(dialog, QStringLiteral("subjectBox"))->setCurrentText(subject);
            child<QComboBox>(dialog, QStringLiteral("termBox"))->setCurrentText(QStringLiteral("Term 1"));
            // Chosen before Save, so pressSave() finds the box filled and leaves the type alone.
            // The question depends on this type matching the recorded one or not.
            child<QComboBox>(dialog, QStringLiteral("examTypeBox"))->setCurrentText(examType);
            typePapers(dialog);
            return pressSave(dialog);
        };
        page.onRecordWeightedAssessment();
        if (asked && answer == 0) {
            QCOMPARE(storedWhenOpened, QStringList{QStringLiteral("40")});
            QCOMPARE(openedScore, QStringLiteral("Edit Assessment Score|40.00"));
        } else {
            // An empty string proves that the mark dialog was not opened, since the hook would
            // have put at least its title there.
            QCOMPARE(openedScore, QString());
        }
        QStringList choices;
        // Other kinds are passed over because a weighted mark that is saved raises a notice of its
        // own, unlike a mark saved in the mark dialog.
        for (const ScriptedPrompts::Message &message : m_fixture->prompts.messages)
            if (message.kind == QStringLiteral("choice")) {
                choices << message.title;
                QCOMPARE(message.answers, buttons);
                // Three buttons mean that the exam types differ, and only then does the question
                // have to quote the calculator's type.
                if (buttons.size() == 3)
                    QVERIFY2(message.text.contains(QStringLiteral("\"%1\"").arg(examType)),
                             qPrintable(message.text));
            }
        QCOMPARE(choices, asked ? QStringList{QStringLiteral("Mark Already Recorded")} : QStringList());
        QCOMPARE(
            queryRows(m_fixture->db(),
                      QStringLiteral("SELECT subject, term, score, exam_type FROM assessments ORDER BY id")),
            stored);
    }

    // The notice as the desk shows it, in both themes, kept when QUELLORA_SCREENSHOT_DIR names a
    // folder: the production box over the mark dialog, grabbed once it is up.
    void earlierMarkNoticeScreenshots_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void earlierMarkNoticeScreenshots() {
        QFETCH(bool, dark);
        // Applied to the application before the page is built, so that page, dialog and box are
        // all drawn in the theme the row asks for.
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        const int amina = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"));
        QVERIFY(addMark(amina, QStringLiteral("Mathematics"), 92) > 0);
        AssessmentsPage page;
        // This first pass uses the scripted prompts, to obtain the notice exactly as the dialog
        // words it. The real box is then shown with that same text and those same buttons.
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            chooseLearnerOf(dialog, QStringLiteral("ADM-001"));
            child<QComboBox>(dialog, QStringLiteral("subjectBox"))
                ->setCurrentText(QStringLiteral("Mathematics"));
            child<QComboBox>(dialog, QStringLiteral("termBox"))->setCurrentText(QStringLiteral("Term 1"));
            spin(dialog, QStringLiteral("scoreBox"))->setValue(75);
            return pressSave(dialog);
        };
        page.onRecordAssessment();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        const ScriptedPrompts::Message notice = m_fixture->prompts.messages.first();
        QCOMPARE(notice.title, QStringLiteral("Mark Already Recorded"));

        QString shownText;
        bool kept = false;
        // Has to be scheduled before choose() is called, because that call blocks while the box is
        // up. The zero timer fires inside the box's own event loop, when there is a window to
        // grab.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) return;
            shownText = box->text();
            // The order of the two conditions counts: the box is first waited for until it is on
            // screen, and only then is it grabbed and the picture kept.
            kept =
                QTest::qWaitForWindowExposed(box) &&
                keepPicture(
                    box->grab().toImage(),
                    QStringLiteral("mark-already-recorded-%1").arg(QLatin1String(dark ? "dark" : "light")));
            // Enter presses the button that adds nothing.
            QTest::keyClick(box, Qt::Key_Return);
        });
        // The call returns once the key press in the timer has closed the box. Result 0 is the
        // first button, so Enter must lead to opening the recorded mark and not to adding one.
        QCOMPARE(DesktopPrompts().choose(&page, notice.title, notice.text, notice.answers, notice.format), 0);
        // Would still be empty if the timer had found no message box, so this also proves that the
        // box was up while the timer ran.
        QCOMPARE(shownText, notice.text);
        QVERIFY(kept);
    }

    // What was typed stays on screen after a refusal, and a corrected save goes through.
    void refusedSaveKeepsTheDialogOpen_data() {
        QTest::addColumn<bool>("withLearner");
        QTest::addColumn<QString>("subject");
        // A part of the warning that must appear in it, not its whole text.
        QTest::addColumn<QString>("message");
        // No learner listed, the box lists the curriculum's areas all the same; the store refuses
        // the mark of nobody, in words a school can act on.
        QTest::newRow("no learner listed") << false << "Mathematics"
                                           << "This clashes with records already stored";
        // A subject none chose: the dialog refuses it before the store is asked.
        QTest::newRow("no subject")
            << true << "   "
            << "Choose the subject from the list: a mark is recorded only under one of "
               "the school's subjects. Nothing was saved.";
    }

    void refusedSaveKeepsTheDialogOpen() {
        QFETCH(bool, withLearner);
        QFETCH(QString, subject);
        QFETCH(QString, message);
        if (withLearner) addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"));
        AssessmentsPage page;
        // Starts at -1, so a hook that never pressed Save is not mistaken for a refusal, which
        // gives 0.
        int firstResult = -1;
        QString remarksAfter;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            if (withLearner) chooseLearnerOf(dialog, QStringLiteral("ADM-001"));
            auto *subjectBox = child<QComboBox>(dialog, QStringLiteral("subjectBox"));
            // In a box that takes no typed text, setCurrentText() selects a matching entry and
            // does nothing when there is none. Three blanks match nothing, so the subject stays
            // unchosen.
            subjectBox->setCurrentText(subject);
            child<QLineEdit>(dialog, QStringLiteral("remarksEdit"))
                ->setText(QStringLiteral("Typed with care"));
            spin(dialog, QStringLiteral("scoreBox"))->setValue(75);
            firstResult = pressSave(dialog);
            // Read after the refusal, to show that the form was not cleared or reloaded.
            remarksAfter = child<QLineEdit>(dialog, QStringLiteral("remarksEdit"))->text();
            // With no learner there is nothing that could be corrected, so the hook ends here and
            // the row counts as refused for good.
            if (!withLearner) return int(QDialog::Rejected);
            // Just the subject is supplied; learner, score and remarks stand as typed before. If
            // the refusal had lost one of them, the second save would not store the mark expected
            // below.
            subjectBox->setCurrentText(QStringLiteral("English Language"));
            return pressSave(dialog);
        };
        page.onRecordAssessment();
        QCOMPARE(firstResult, int(QDialog::Rejected));
        QCOMPARE(remarksAfter, QStringLiteral("Typed with care"));
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().kind, QStringLiteral("warning"));
        // The two titles show where the refusal came from: the dialog's own check when the subject
        // is missing, the store when there is no learner.
        QCOMPARE(m_fixture->prompts.messages.first().title,
                 withLearner ? QStringLiteral("No Subject Chosen") : QStringLiteral("Save Failed"));
        QVERIFY2(m_fixture->prompts.messages.first().text.contains(message),
                 qPrintable(m_fixture->prompts.messages.first().text));
        QCOMPARE(markCount(), withLearner ? 1 : 0);
        if (withLearner) QCOMPARE(storedMark().subject, QStringLiteral("English Language"));
    }

    // Editing writes to the same mark and never moves it to another learner or term. A teacher
    // corrects only a mark of a learner of her classes: one her list shows for the subject she
    // teaches in another grade is refused, naming nobody, and stays as it was.
    void editKeepsItsLearner_data() {
        QTest::addColumn<bool>("asTeacher");
        QTest::addColumn<bool>("changeFields");
        QTest::newRow("principal, changed") << false << true;
        QTest::newRow("principal, unchanged") << false << false;
        QTest::newRow("teacher without the learner, refused") << true << true;
    }

    void editKeepsItsLearner() {
        QFETCH(bool, asTeacher);
        QFETCH(bool, changeFields);
        // The mark may change only if something was typed and the user is allowed to change it.
        // The two other rows expect the same stored values for different reasons.
        const bool corrected = changeFields && !asTeacher;
        // Added first and not used for the mark, so that the box naming Baraka cannot be explained
        // by it simply showing its first entry.
        addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"),
                   QStringLiteral("Grade 9 (JSS)"));
        const int baraka = addLearner(QStringLiteral("ADM-002"), QStringLiteral("Baraka Otieno"),
                                      QStringLiteral("Grade 8 (JSS)"));
        const int id = addMark(baraka, QStringLiteral("Kiswahili"), 66.5, QStringLiteral("Term 1"),
                               QStringLiteral("Mid-Term CAT"), QStringLiteral("Steady"));
        // The year is moved away from the current 2026 by SQL. An edit that stamped the mark with
        // the current year would be caught by the comparison at the end.
        QVERIFY(exec(m_fixture->db(),
                     QStringLiteral("UPDATE assessments SET academic_year = '2025' WHERE id = %1").arg(id)));
        if (asTeacher) {
            // Teaches Kiswahili in Grade 9 only: Baraka's Kiswahili mark is visible, Baraka is not listed.
            const int staff = addStaff(QStringLiteral("STF-01"), QStringLiteral("Jane Achieng"),
                                       QStringLiteral("jachieng"));
            QVERIFY(addLesson(QStringLiteral("Grade 9 (JSS)"), QStringLiteral("Monday"), QStringLiteral("P1"),
                              QStringLiteral("Kiswahili"), staff));
            // Signs in after the staff member and the lesson exist and before the page is built,
            // since the page's list depends on who is signed in and on what that person teaches.
            AssessmentsFixture::signIn(QStringLiteral("Teacher"), QStringLiteral("Jane Achieng"),
                                       QStringLiteral("jachieng"));
        }
        AssessmentsPage page;
        // The mark must be visible in all three rows, the teacher's too; otherwise the refusal
        // could not be reached by editing.
        QCOMPARE(page.pageMarks().size(), 1);
        QStringList learnerItems;
        // Starts as true, the opposite of what is expected, so the check below also fails when no
        // dialog was opened.
        bool learnerEnabled = true;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            auto *learner = child<QComboBox>(dialog, QStringLiteral("learnerBox"));
            learnerItems = comboItems(learner);
            learnerEnabled = learner->isEnabled();
            // The checks are wrapped in a lambda of their own because a failing macro returns
            // without a value. They confirm that the form opened on this mark before anything is
            // changed.
            [&] {
                QCOMPARE(learner->currentData().toInt(), baraka);
                QCOMPARE(child<QComboBox>(dialog, QStringLiteral("subjectBox"))->currentText(),
                         QStringLiteral("Kiswahili"));
                QCOMPARE(spin(dialog, QStringLiteral("scoreBox"))->value(), 66.5);
            }();
            if (changeFields) {
                // Both the score and the term are changed, so a refused save that still wrote one
                // of them would show.
                spin(dialog, QStringLiteral("scoreBox"))->setValue(55);
                child<QComboBox>(dialog, QStringLiteral("termBox"))->setCurrentText(QStringLiteral("Term 3"));
            }
            return pressSave(dialog);
        };
        // The edit action works on the selected row, so the row is selected first.
        page.table()->setCurrentIndex(page.table()->model()->index(0, 0));
        page.onEditAssessment();
        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList{QStringLiteral("Edit Assessment Score")});
        QVERIFY(!learnerEnabled);
        QVERIFY(learnerItems.contains(QStringLiteral("Baraka Otieno (ADM-002 - Grade 8 (JSS) North)")));
        // Two entries are expected in each row. For the teacher, whose own learners include just
        // Amina, the second entry is the mark's own learner, put into the box so that the greyed
        // field can name him.
        QCOMPARE(learnerItems.size(), 2);

        QCOMPARE(markCount(), 1);
        const StoredMark mark = storedMark();
        QCOMPARE(mark.id, id);
        QCOMPARE(mark.studentId, baraka);
        QCOMPARE(mark.subject, QStringLiteral("Kiswahili"));
        // In the refused row the dialog showed Term 3 and 55 when Save was pressed, yet Term 1 and
        // 66.5 must still be stored.
        QCOMPARE(mark.term, corrected ? QStringLiteral("Term 3") : QStringLiteral("Term 1"));
        QCOMPARE(mark.score, corrected ? 55.0 : 66.5);
        QCOMPARE(mark.year, QStringLiteral("2025"));
        QCOMPARE(mark.examType, QStringLiteral("Mid-Term CAT"));
        QCOMPARE(mark.remarks, QStringLiteral("Steady"));
        if (!asTeacher) return;
        // The rest concerns the refusal alone. Its wording is taken from the access policy itself,
        // so this compares the text passed on and does not repeat it.
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().title, QStringLiteral("Save Failed"));
        QCOMPARE(m_fixture->prompts.messages.first().text,
                 AccessPolicy::markScopeRefusal(QStringLiteral("Baraka Otieno"), QStringLiteral("ADM-002")));
    }

    // Opened to correct a mark, the score holds the keys, not the subject box. Keys typed after a
    // click on the greyed learner box go nowhere: the subject box, had it the keys, would take an
    // admission number for another subject by its first letters and Save would store the mark
    // under it. The mark keeps its subject, score and learner.
    void editKeepsItsSubjectThroughKeysAtTheGreyedLearner() {
        const int amina = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"));
        const int id = addMark(amina, QStringLiteral("Kiswahili"), 64);
        AssessmentsPage page;
        QString opensOn;
        QString subjectAfter;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            dialog->show();
            // The focus widget is asked of the whole application, and there is none while no
            // window is active, so the dialog must be active before its starting focus means
            // anything.
            if (!QTest::qWaitForWindowActive(dialog)) return int(QDialog::Rejected);
            // Taken before the test touches any widget, as the mouse click and the focus change
            // below would hide where the dialog put the keys on opening.
            opensOn = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            auto *subject = child<QComboBox>(dialog, QStringLiteral("subjectBox"));
            auto *learner = child<QComboBox>(dialog, QStringLiteral("learnerBox"));
            // As when the subject box was visited first, or had the keys from the start.
            subject->setFocus(Qt::TabFocusReason);
            // Clicks the middle of the disabled box, where a user would click when trying to
            // change the learner.
            QTest::mouseClick(learner, Qt::LeftButton, {},
                              QPoint(learner->width() / 2, learner->height() / 2));
            // The focus is looked up again for each key, as a real keyboard would behave: if one
            // key moved the focus, the next must go to the new widget. With no focus anywhere the
            // key is sent to the dialog itself.
            for (const QChar key : QStringLiteral("ADM-001")) {
                QWidget *at = QApplication::focusWidget();
                QTest::keyClick(at ? at : dialog, key.toLatin1());
            }
            // Read before Save, so a subject changed on screen is told apart from one changed
            // while storing.
            subjectAfter = subject->currentText();
            return pressSave(dialog);
        };
        page.table()->setCurrentIndex(page.table()->model()->index(0, 0));
        page.onEditAssessment();
        QCOMPARE(opensOn, QStringLiteral("scoreBox"));
        QCOMPARE(subjectAfter, QStringLiteral("Kiswahili"));
        const StoredMark mark = storedMark();
        QCOMPARE(mark.id, id);
        QCOMPARE(mark.subject, QStringLiteral("Kiswahili"));
        QCOMPARE(mark.score, 64.0);
        QCOMPARE(mark.studentId, amina);
        QCOMPARE(markCount(), 1);
    }

    // A mark whose term is not one of the three offered keeps it through an edit.
    void editKeepsAnUnlistedTerm() {
        const int amina = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"));
        const int id = addMark(amina, QStringLiteral("Mathematics"), 70);
        // Set by SQL because the dialog offers three terms and could not create such a mark.
        QVERIFY(exec(m_fixture->db(),
                     QStringLiteral("UPDATE assessments SET term = 'Term 4' WHERE id = %1").arg(id)));
        AssessmentsPage page;
        QString shownTerm;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            // Saved without any change. If the box had fallen back to one of its own terms, this
            // plain save would have moved the mark to that term.
            shownTerm = child<QComboBox>(dialog, QStringLiteral("termBox"))->currentText();
            return pressSave(dialog);
        };
        page.table()->setCurrentIndex(page.table()->model()->index(0, 0));
        page.onEditAssessment();
        QCOMPARE(shownTerm, QStringLiteral("Term 4"));
        QCOMPARE(storedMark().term, QStringLiteral("Term 4"));
    }

    // A teacher's own subjects come first; the learner's curriculum decides the rest and the scale,
    // in the mark dialog and in the multi-paper calculator alike.
    void subjectChoicesFollowTheLearner_data() {
        // Chooses between the two dialogs, so that both are put through the same steps and the
        // same checks.
        QTest::addColumn<bool>("weighted");
        QTest::addColumn<QString>("previewName");
        QTest::addColumn<QString>("usPreviewStart");
        QTest::newRow("mark dialog") << false << "gradePreview"
                                     << "[US-K12] ";
        QTest::newRow("multi-paper calculator") << true << "weightedPreview"
                                                << "Final Score: 74.3%   •   [US-K12] ";
    }

    void subjectChoicesFollowTheLearner() {
        QFETCH(bool, weighted);
        QFETCH(QString, previewName);
        addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"), kGrade7);
        // The same grade as Amina but another curriculum, so a difference between the two subject
        // lists must come from the curriculum and not from the class.
        addLearner(QStringLiteral("ADM-002"), QStringLiteral("Ava Smith"), kGrade7, QStringLiteral("North"),
                   QStringLiteral("Active"), QStringLiteral("american_k12"));
        const int staff =
            addStaff(QStringLiteral("STF-01"), QStringLiteral("Jane Achieng"), QStringLiteral("jachieng"));
        // Two lessons, in Mathematics and Science, are what make these the teacher's own subjects,
        // expected first for both learners.
        QVERIFY(addLesson(kGrade7, QStringLiteral("Monday"), QStringLiteral("P1"),
                          QStringLiteral("Mathematics"), staff));
        QVERIFY(addLesson(kGrade7, QStringLiteral("Monday"), QStringLiteral("P2"), QStringLiteral("Science"),
                          staff));
        // The school's own list: only the active subjects of the learner's curriculum are offered.
        const auto addSubject = [](const char *code, const char *name, const char *curriculum,
                                   const char *status) {
            SubjectRecord subject;
            subject.code = QString::fromLatin1(code);
            subject.name = QString::fromLatin1(name);
            subject.curriculum_id = QString::fromLatin1(curriculum);
            subject.status = QString::fromLatin1(status);
            return DatabaseManager::instance()->saveSubject(subject);
        };
        // Mathematics is on the school's list and among the teacher's lessons as well. It must
        // still appear once, which the check for duplicates relies on.
        QVERIFY(addSubject("MAT", "Mathematics", "kenyan_cbc", "Active"));
        QVERIFY(addSubject("ROB", "Robotics Lab", "kenyan_cbc", "Active"));
        QVERIFY(addSubject("POT", "Pottery Workshop", "kenyan_cbc", "Inactive"));
        QVERIFY(addSubject("APC", "AP Calculus", "american_k12", "Active"));
        AssessmentsFixture::signIn(QStringLiteral("Teacher"), QStringLiteral("Jane Achieng"),
                                   QStringLiteral("jachieng"));
        AssessmentsPage page;
        QStringList cbcSubjects, usSubjects;
        QString usPreview;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            auto *learner = child<QComboBox>(dialog, QStringLiteral("learnerBox"));
            auto *subjects = child<QComboBox>(dialog, QStringLiteral("subjectBox"));
            learner->setCurrentIndex(0);
            cbcSubjects = comboItems(subjects);
            // The switch of learner happens in the open dialog, so the subject list has to be
            // refilled and not just filled once at the start.
            learner->setCurrentIndex(1);
            usSubjects = comboItems(subjects);
            // The figures are typed while the American learner is chosen, so the preview has to
            // use her scale.
            if (weighted)
                typePapers(dialog);
            else
                spin(dialog, QStringLiteral("scoreBox"))->setValue(75);
            usPreview = child<QLabel>(dialog, previewName)->text();
            // Nothing is saved on purpose; the last line of the test checks that previewing alone
            // stores no mark.
            return int(QDialog::Rejected);
        };
        if (weighted)
            page.onRecordWeightedAssessment();
        else
            page.onRecordAssessment();
        CurriculumRegistry *registry = CurriculumRegistry::instance();
        for (const QStringList &subjects : {cbcSubjects, usSubjects}) {
            QCOMPARE(subjects.mid(0, 2),
                     QStringList({QStringLiteral("Mathematics"), QStringLiteral("Science")}));
            // removeDuplicates() returns how many entries it removed. It works on a copy, so the
            // list itself stays as the dialog offered it.
            QCOMPARE(QStringList(subjects).removeDuplicates(), 0);
        }
        // Positions 0 and 1 are the teacher's subjects. Mathematics is not repeated, so the first
        // new name from the school's own list for that curriculum comes third, ahead of the
        // curriculum's general areas.
        QCOMPARE(cbcSubjects.at(2), QStringLiteral("Robotics Lab"));
        QCOMPARE(usSubjects.at(2), QStringLiteral("AP Calculus"));
        for (const QString &absent : {QStringLiteral("Pottery Workshop"), QStringLiteral("AP Calculus")})
            QVERIFY2(!cbcSubjects.contains(absent), qPrintable(absent));
        for (const QString &absent : {QStringLiteral("Pottery Workshop"), QStringLiteral("Robotics Lab")})
            QVERIFY2(!usSubjects.contains(absent), qPrintable(absent));
        // The school's own list adds to the curriculum's areas and does not replace them, so the
        // areas must all still be there.
        for (const QString &area : registry->learningAreasFor(QStringLiteral("kenyan_cbc")))
            QVERIFY2(cbcSubjects.contains(area), qPrintable(area));
        for (const QString &area : registry->learningAreasFor(QStringLiteral("american_k12"))) {
            QVERIFY2(usSubjects.contains(area), qPrintable(area));
            // Holds as long as the two curricula share no area name; giving them one in common
            // would fail here without a fault in the dialog.
            QVERIFY(!cbcSubjects.contains(area));
        }
        QFETCH(QString, usPreviewStart);
        QVERIFY2(usPreview.startsWith(usPreviewStart), qPrintable(usPreview));
        QCOMPARE(markCount(), 0);
    }

    // Each row names a preset by its position and states what the form shows after choosing it:
    // three labels, whether the third paper's row is visible, then maxima and weights. The weights
    // add up to 100 in each row, and where the third paper is hidden its weight is 0, so its
    // leftover maximum of 40 counts for nothing.
    void weightedPresets_data() {
        QTest::addColumn<int>("preset");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<bool>("thirdShown");
        QTest::addColumn<QList<double>>("maxima");
        QTest::addColumn<QList<double>>("weights");
        QTest::newRow("KCSE three papers")
            << 0
            << QStringList{QStringLiteral("Paper 1 (Theory):"), QStringLiteral("Paper 2 (Theory):"),
                           QStringLiteral("Paper 3 (Practical):")}
            << true << QList<double>{80, 80, 40} << QList<double>{30, 30, 40};
        QTest::newRow("CBC SBA split")
            << 1
            << QStringList{QStringLiteral("KNEC SBA Score:"), QStringLiteral("Summative Exam:"),
                           QStringLiteral("Component 3 (Unused):")}
            << false << QList<double>{100, 100, 40} << QList<double>{60, 40, 0};
        QTest::newRow("KCSE two papers")
            << 2
            << QStringList{QStringLiteral("Paper 1:"), QStringLiteral("Paper 2:"),
                           QStringLiteral("Paper 3 (Practical):")}
            << false << QList<double>{100, 100, 40} << QList<double>{50, 50, 0};
        // Custom brings its own labels but expects the figures of the first preset here. The cases
        // that switch from preset 1 to 3 show why: custom takes over the maxima and weights
        // already in the boxes.
        QTest::newRow("custom") << 3
                                << QStringList{QStringLiteral("Paper / CAT 1:"),
                                               QStringLiteral("Paper / CAT 2:"),
                                               QStringLiteral("Paper / Practical 3:")}
                                << true << QList<double>{80, 80, 40} << QList<double>{30, 30, 40};
    }

    void weightedPresets() {
        QFETCH(int, preset);
        QFETCH(QStringList, labels);
        QFETCH(bool, thirdShown);
        QFETCH(QList<double>, maxima);
        QFETCH(QList<double>, weights);
        // The calculator alone, as the page builds it for the learners it lists.
        addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"));
        WeightedDialog calculator(
            DatabaseManager::instance()->fetchStudents(QString(), QString(), QString()).value());
        // The helpers take a QDialog, so the rest of the test goes through this pointer.
        QDialog *dialog = &calculator;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Weighted Multi-Paper & CBC SBA Score Calculator"));
        QCOMPARE(comboItems(child<QComboBox>(dialog, QStringLiteral("examTypeBox"))),
                 QStringList({QStringLiteral("End-Term Exam"), QStringLiteral("KCSE Trial / Mock"),
                              QStringLiteral("KPSEA / KJSEA School-Based"),
                              QStringLiteral("Summative Assessment")}));
        child<QComboBox>(dialog, QStringLiteral("presetBox"))->setCurrentIndex(preset);
        auto *form = dialog->findChild<QFormLayout *>();
        // The boxes are numbered from 1 while the expected lists start at 0, hence i + 1 in the
        // names.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(child<QLabel>(dialog, QStringLiteral("paperLabel%1").arg(i + 1))->text(), labels.at(i));
            QCOMPARE(spin(dialog, QStringLiteral("paperMaximum%1").arg(i + 1))->value(), maxima.at(i));
            QCOMPARE(spin(dialog, QStringLiteral("paperWeight%1").arg(i + 1))->value(), weights.at(i));
        }
        // Asks the form layout and not the widget, as the dialog is never shown and the widget
        // would not count as visible anyway. The row is found through the score box's parent, the
        // container that stands in the form's field.
        QCOMPARE(form->isRowVisible(spin(dialog, QStringLiteral("paperScore3"))->parentWidget()), thirdShown);
        // No paper's mark is filled in for the teacher, whatever the preset.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(spin(dialog, QStringLiteral("paperScore%1").arg(i + 1))->text(), QString());
        QCOMPARE(spin(dialog, QStringLiteral("paperWeight1"))->suffix(), QStringLiteral("%"));
        QCOMPARE(markCount(), 0);
    }

    // Each case: the preset chosen, then the papers typed (score, maximum, weight; a negative value
    // leaves a box as it is), the preview's figure and breakdown, and the score stored.
    void weightedScores_data() {
        // Presets are chosen one after the other, because the state a preset leaves behind can
        // matter to the next.
        QTest::addColumn<QList<int>>("presets");
        QTest::addColumn<QList<double>>("papers");
        QTest::addColumn<QString>("finalText");
        QTest::addColumn<QString>("breakdown");
        QTest::addColumn<double>("stored");
        // Nine times -1: no figure is given, so typePapers() fills in the example scores and
        // leaves the maxima and weights to the preset.
        const QList<double> keep{-1, -1, -1, -1, -1, -1, -1, -1, -1};
        // The theory papers are pooled: (58 + 60) / (80 + 80) is 0.7375, times 60 gives 44.25. The
        // practical adds 30 / 40 of 40, which is 30. The sum, 74.25, lies exactly between two
        // tenths and goes up to 74.3.
        QTest::newRow("KCSE example round half up") << QList<int>{0} << keep << "74.3"
                                                    << "[P1:58/80 + P2:60/80 (60%), P3:30/40 (40%)]" << 74.3;
        // The theory total of 190 out of 160 counts as the full 60 and the practical, 50 out of
        // 40, as the full 40, so the score stops at 100. The breakdown still shows the marks as
        // typed.
        QTest::newRow("KCSE caps theory and practical")
            << QList<int>{0} << QList<double>{100, -1, -1, 90, -1, -1, 50, -1, -1} << "100.0"
            << "[P1:100/80 + P2:90/80 (60%), P3:50/40 (40%)]" << 100.0;
        // With a first maximum of 100 the papers are weighted one by one: 17.4 + 22.5 + 30 = 69.9.
        // Pooling them would have given 118 / 180 of 60 plus 30, or 69.3, so the figure tells
        // which rule was used. The breakdown's letters change from P to C as well.
        QTest::newRow("changed maximum takes the weighted rule")
            << QList<int>{0} << QList<double>{-1, 100, -1, -1, -1, -1, -1, -1, -1} << "69.9"
            << "[C1:58/100 (30%), C2:60/80 (30%), C3:30/40 (40%)]" << 69.9;
        // 70 / 100 of 60 is 42 and 50 / 100 of 40 is 20, together 62. The third paper is not part
        // of this preset and does not appear in the breakdown.
        QTest::newRow("SBA split") << QList<int>{1} << QList<double>{70, 100, -1, 50, 100, -1, -1, -1, -1}
                                   << "62.0"
                                   << "[C1:70/100 (60%), C2:50/100 (40%)]" << 62.0;
        // 79.9 of 60 percent is 47.94 and 80.05 of 40 percent is 32.02, together 79.96, stored as
        // 80.0. The grade shown must be that of 80.0 and not that of 79.96. The breakdown prints
        // the scores as whole numbers, so both read 80.
        QTest::newRow("rounded onto a bound: previewed as stored")
            << QList<int>{1} << QList<double>{79.9, 100, -1, 80.05, 100, -1, -1, -1, -1} << "80.0"
            << "[C1:80/100 (60%), C2:80/100 (40%)]" << 80.0;
        // The first paper is held to its maximum: 50 for 150 out of 100, plus 25 for the second,
        // gives 75. Uncapped it would have been 100.
        QTest::newRow("over the maximum counts as full")
            << QList<int>{2} << QList<double>{150, -1, -1, 50, -1, -1, -1, -1, -1} << "75.0"
            << "[C1:150/100 (50%), C2:50/100 (50%)]" << 75.0;
        // All weights are zero, so the result must be a plain 0.0. The first two papers stay in
        // the breakdown with 0%, while the third, without weight, is left out.
        QTest::newRow("no weight at all")
            << QList<int>{3} << QList<double>{-1, -1, 0, -1, -1, 0, -1, -1, 0} << "0.0"
            << "[C1:58/80 (0%), C2:60/80 (0%)]" << 0.0;
        // Going from the SBA split to custom shows the third paper again but keeps its weight of 0
        // and the 60/40 split. Its example score of 30 is typed in yet adds nothing: 42 + 20 = 62.
        QTest::newRow("third paper back without weight")
            << QList<int>{1, 3} << QList<double>{70, -1, -1, 50, -1, -1, -1, -1, -1} << "62.0"
            << "[C1:70/100 (60%), C2:50/100 (40%)]" << 62.0;
        // Once the third paper is given weight again it counts: 35 + 15 + 10 = 60, the last part
        // being 20 / 40 of 20.
        QTest::newRow("third paper weighted again")
            << QList<int>{1, 3} << QList<double>{70, -1, 50, 50, -1, 30, 20, 40, 20} << "60.0"
            << "[C1:70/100 (50%), C2:50/100 (30%), C3:20/40 (20%)]" << 60.0;
    }

    void weightedScores() {
        QFETCH(QList<int>, presets);
        QFETCH(QList<double>, papers);
        QFETCH(QString, finalText);
        QFETCH(QString, breakdown);
        QFETCH(double, stored);
        const int amina = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"));
        AssessmentsPage page;
        QString preview;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            chooseLearnerOf(dialog, QStringLiteral("ADM-001"));
            // The presets come before the figures, as choosing one resets maxima and weights and
            // would wipe out what was typed.
            for (int preset : presets)
                child<QComboBox>(dialog, QStringLiteral("presetBox"))->setCurrentIndex(preset);
            typePapers(dialog, papers);
            child<QComboBox>(dialog, QStringLiteral("subjectBox"))
                ->setCurrentText(QStringLiteral("Mathematics"));
            // Taken before Save, so that what the teacher saw can be compared with what was
            // stored.
            preview = child<QLabel>(dialog, QStringLiteral("weightedPreview"))->text();
            return pressSave(dialog);
        };
        page.onRecordWeightedAssessment();

        // The preview has two lines, the score with its grade first and the breakdown second; they
        // are checked apart.
        const QString firstLine = preview.section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(firstLine.startsWith(QStringLiteral("Final Score: %1%   •   [CBC] ").arg(finalText)),
                 qPrintable(preview));
        QCOMPARE(preview.section(QLatin1Char('\n'), 1), QStringLiteral("Breakdown: ") + breakdown);
        const StoredMark mark = storedMark();
        // The grade previewed is the one the stored score is given.
        const QString rubric =
            scalar(DatabaseManager::instance()->database(),
                   QStringLiteral("SELECT rubric_level FROM assessments WHERE id = %1").arg(mark.id))
                .toString();
        // The blank and the bracket after the level are part of the text searched for, so a level
        // whose name merely begins the same way does not match.
        QVERIFY2(firstLine.contains(QStringLiteral("[CBC] %1 (").arg(rubric)), qPrintable(preview));
        // Also proves that a row was read at all: in the case with a score of 0.0 an empty result
        // would have passed the score comparison.
        QCOMPARE(mark.studentId, amina);
        QCOMPARE(mark.score, stored);
        // No remark was typed, so the breakdown alone becomes the remark and the stored mark shows
        // how its score was made up.
        QCOMPARE(mark.remarks, breakdown);
        QCOMPARE(mark.examType, QStringLiteral("End-Term Exam"));
        QCOMPARE(mark.year, QStringLiteral("2026"));
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().title, QStringLiteral("Weighted Assessment Recorded"));
        QCOMPARE(m_fixture->prompts.messages.first().text,
                 QStringLiteral("Saved Mathematics weighted score: %1%.").arg(finalText));
        QCOMPARE(page.totalRows(), 1);
    }

    // Covers the typed remark being joined to the breakdown, and a calculator save that is refused
    // and then corrected in the same dialog.
    void weightedNoteAndRefusal() {
        addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"));
        AssessmentsPage page;
        int firstResult = -1;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            chooseLearnerOf(dialog, QStringLiteral("ADM-001"));
            auto *subject = child<QComboBox>(dialog, QStringLiteral("subjectBox"));
            // An empty text matches no entry of the list, so the subject stays unchosen and the
            // first save has to be refused.
            subject->setCurrentText(QString());
            child<QLineEdit>(dialog, QStringLiteral("remarksEdit"))
                ->setText(QStringLiteral(" Practical was strong "));
            // Blanks surround the exam type on purpose. It counts as chosen, so pressSave() leaves
            // it alone, and it must be stored without them.
            child<QComboBox>(dialog, QStringLiteral("examTypeBox"))
                ->setCurrentText(QStringLiteral(" KCSE Trial / Mock "));
            typePapers(dialog);
            firstResult = pressSave(dialog);
            // The papers, the remark and the exam type are not typed again: the refusal must have
            // left them in place for the second save.
            subject->setCurrentText(QStringLiteral("Integrated Science"));
            return pressSave(dialog);
        };
        page.onRecordWeightedAssessment();
        QCOMPARE(firstResult, int(QDialog::Rejected));
        // The first message is the refusal. The later, successful save adds a notice of its own,
        // so the list is not expected to hold just one.
        QCOMPARE(m_fixture->prompts.messages.first().title, QStringLiteral("No Subject Chosen"));
        const StoredMark mark = storedMark();
        QCOMPARE(mark.subject, QStringLiteral("Integrated Science"));
        QCOMPARE(mark.examType, QStringLiteral("KCSE Trial / Mock"));
        // The remark is trimmed, then one blank and the breakdown follow.
        QCOMPARE(mark.remarks,
                 QStringLiteral("Practical was strong [P1:58/80 + P2:60/80 (60%), P3:30/40 (40%)]"));
        QCOMPARE(markCount(), 1);
    }

    // The final score previewed is that of the figures on screen, or "—" while any box of a paper
    // shows no figure it can take; a plain reading showed the score of the last figure each box
    // held (500 for "501" typed). Save then refuses such a box and stores nothing.
    void finalScoreOfTheFiguresShown_data() {
        // The one box that is retyped in the row; the others keep the example's good figures.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("score"); // below 0: no score, refused
        QTest::newRow("score over its maximum")
            << QStringLiteral("paperScore1") << QStringLiteral("501") << -1.0;
        QTest::newRow("an exponent") << QStringLiteral("paperScore2") << QStringLiteral("1e2") << -1.0;
        QTest::newRow("maximum below 1") << QStringLiteral("paperMaximum1") << QStringLiteral("0") << -1.0;
        QTest::newRow("weight over 100") << QStringLiteral("paperWeight2") << QStringLiteral("101") << -1.0;
        QTest::newRow("third paper emptied") << QStringLiteral("paperScore3") << QString() << -1.0;
        // (70 + 60) / 160 of 60 is 48.75, plus 30 for the practical makes 78.75, shown and stored
        // as 78.8.
        QTest::newRow("in range") << QStringLiteral("paperScore1") << QStringLiteral("70") << 78.8;
    }
    void finalScoreOfTheFiguresShown() {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(double, score);
        addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"));
        AssessmentsPage page;
        QString preview, look;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            chooseLearnerOf(dialog, QStringLiteral("ADM-001"));
            dialog->show();
            // All papers are filled first, so the preview has a score to show and the box retyped
            // next is the only thing that can take it away.
            typePapers(dialog);
            QDoubleSpinBox *typedIn = spin(dialog, box);
            typedIn->setFocus();
            typedIn->selectAll();
            // Deletes the selected figure. The row that types nothing ends here, with a box that
            // is empty and so has no figure to count.
            QTest::keyClick(typedIn, Qt::Key_Delete);
            QTest::keyClicks(typedIn, typed);
            preview = child<QLabel>(dialog, QStringLiteral("weightedPreview"))->text();
            // Looked at once, in both themes, with a figure the box cannot take on screen.
            if (QLatin1String(QTest::currentDataTag()) == QLatin1String("score over its maximum"))
                look = faultsInBothThemes(dialog, QStringLiteral("weighted-calculator-no-figure"));
            child<QComboBox>(dialog, QStringLiteral("subjectBox"))
                ->setCurrentText(QStringLiteral("Mathematics"));
            return pressSave(dialog);
        };
        page.onRecordWeightedAssessment();
        // Filled in just one row; in the others it is still empty and the check passes. Text here
        // lists what was found wrong with the dialog's look.
        QCOMPARE(look, QString());
        if (score < 0) {
            // Compared whole, so no grade and no breakdown may remain beside the dash.
            QCOMPARE(preview, QStringLiteral("Final Score: —"));
            QCOMPARE(markCount(), 0);
            QCOMPARE(m_fixture->prompts.messages.size(), 1);
            QCOMPARE(m_fixture->prompts.messages.first().kind, QStringLiteral("warning"));
            return;
        }
        // The score is formatted to one decimal, as the preview writes it, so 78.8 is compared as
        // "78.8%".
        QVERIFY2(preview.startsWith(QStringLiteral("Final Score: %1%").arg(score, 0, 'f', 1)),
                 qPrintable(preview));
        QCOMPARE(storedMark().score, score);
    }

    // With no learners the page answers with a notice and opens no calculator. The mark dialog
    // differs: it does open with nobody listed, and the refusal comes at Save.
    void weightedNeedsLearners() {
        AssessmentsPage page;
        page.onRecordWeightedAssessment();
        // No title recorded means no dialog was opened, so no hook has to be installed in this
        // test.
        QVERIFY(m_fixture->prompts.dialogTitles.isEmpty());
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().title, QStringLiteral("No Students"));
        QCOMPARE(m_fixture->prompts.messages.first().text,
                 QStringLiteral("Enroll learners before recording multi-paper assessments."));
    }

    void screenshots() {
        addLearner(QStringLiteral("ADM-2026-001"), QStringLiteral("Amina Hassan"), kGrade7,
                   QStringLiteral("East"));
        AssessmentsPage page;
        bool kept = false;
        // The same hook handles both dialogs and tells them apart by title. The mark dialog has to
        // come first: its branch sets the flag, and the calculator's keeps it true only if its own
        // picture was kept as well.
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            if (dialog->windowTitle() == QLatin1String("Record Assessment Score"))
                kept = keepScreenshot(dialog, QStringLiteral("assessment-entry-dialog"));
            else
                kept = kept && keepScreenshot(dialog, QStringLiteral("weighted-calculator"));
            return int(QDialog::Rejected);
        };
        page.onRecordAssessment();
        page.onRecordWeightedAssessment();
        QVERIFY(kept);
    }
};

// Supplies main(), with the application object that widgets need, and runs the slots of the class.
// The .moc include after it is required because a class with Q_OBJECT is declared in this source
// file and not in a header.
QTEST_MAIN(MarkDialogsTest)
#include "tst_markdialogs.moc"
