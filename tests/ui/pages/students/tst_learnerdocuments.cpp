// The learner documents of the Students and Assessments pages, driven through their buttons with
// the prompts scripted: a fee-locked card is refused on every road (preview, print, PDF) to the
// roles the policy holds and released to the others, a teacher reaches only the learners of
// their classes, and each card carries only the chosen term's marks.

#include "core/academics/ReportCardStore.h"
#include "ui/pages/ThemedLook.h"
#include "ui/pages/assessments/AssessmentsPage.h"
#include "ui/pages/students/StudentsFixture.h"
#include "ui/pages/students/StudentsPage.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTableView>

#include "support/DialogScript.h"
#include "support/PdfProbe.h"

#include <optional>
#include <utility>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Answers each print preview by painting it once into a PDF of its own, so a test can read what
// the user would have seen. The Students page's form of the card's term and year is kept as it
// opens (the school's term and year), or set to period when one is given, and accepted.
struct PreviewCapture {
    QStringList pages;
    QStringList periodsOffered;
    std::optional<std::pair<QString, QString>> period;
    // The form as it first opened, looked at in both themes: its contrast faults.
    std::optional<QString> periodFormLook;

    void answer(ScriptedPrompts &prompts, const QString &folder) {
        prompts.onDialog = [this, folder](QDialog *dialog) {
            if (dialog->objectName() == u"reportPeriodDialog"_s) {
                auto *term = dialogField<QComboBox>(dialog, "termBox");
                auto *year = dialogField<QLineEdit>(dialog, "yearField");
                if (!term || !year) return int(QDialog::Rejected);
                periodsOffered << term->currentText() + u' ' + year->text();
                if (!periodFormLook) periodFormLook = faultsInBothThemes(dialog, u"report-card-term"_s);
                if (period) {
                    term->setCurrentText(period->first);
                    year->setText(period->second);
                }
                return pressSave(dialog);
            }
            auto *preview = qobject_cast<QPrintPreviewDialog *>(dialog);
            if (!preview) return int(QDialog::Rejected);
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setPageLayout(preview->printer()->pageLayout());
            const QString path = QDir(folder).filePath(u"preview%1.pdf"_s.arg(pages.size()));
            printer.setOutputFileName(path);
            emit preview->paintRequested(&printer);
            pages << path;
            return int(QDialog::Accepted);
        };
    }

    QString text(int i) const { return foldBlanks(PdfProbe(pages.value(i)).text()); }
};

void selectLearner(StudentsPage &page, const QString &admission) {
    const QList<StudentRecord> &listed = page.displayedStudents();
    for (int row = 0; row < listed.size(); ++row)
        if (listed.at(row).admission_no == admission)
            page.table()->setCurrentIndex(page.table()->model()->index(row, 0));
}

bool chooseLearner(AssessmentsPage &page, int id) {
    auto *filter = page.findChild<QComboBox *>(u"learnerFilter"_s);
    const int index = filter ? filter->findData(id) : -1;
    if (index < 0) return false;
    filter->setCurrentIndex(index);
    return true;
}

} // namespace

class LearnerDocumentsTest : public PageTest<StudentsFixture> {
    Q_OBJECT

protected:
    void setUpFixture() override {
        PageTest::setUpFixture();
        if (QTest::currentTestFailed()) return;
        QVERIFY(m_fixture->seedRegister());
        QVERIFY(DatabaseManager::instance()->setSetting(u"academic_year"_s, u"2026"_s));
        QVERIFY(DatabaseManager::instance()->setSetting(u"current_term"_s, u"Term 2"_s));
    }

private slots:

    // Esther Njeri owes 5,000.00, which reaches the lock. The policy releases her card to
    // principals and administrators only, and asks the same on each of the three roads.
    void feeLockHoldsEveryRoad_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("released");
        QTest::newRow("teacher of her class") << "Teacher" << false;
        QTest::newRow("bursar") << "Bursar" << false;
        QTest::newRow("principal") << "Principal" << true;
        QTest::newRow("school administrator") << "School Admin" << true;
    }
    void feeLockHoldsEveryRoad() {
        QFETCH(QString, role);
        QFETCH(bool, released);
        QVERIFY(addStaff(u"TSC-9"_s, u"Peter Ochieng"_s, u"wkamau"_s, u"Grade 8 (JSS) (West)"_s) > 0);
        // Her mark is filed by the fixture's principal, who records marks.
        const int esther = StudentsFixture::idOf(u"ADM-005"_s);
        QVERIFY(DatabaseManager::instance()->saveAssessment(
            assessmentMark(esther, u"Mathematics"_s, 70, u"Term 2"_s, QString(), u"2026"_s)));
        StudentsFixture::signIn(role);
        PreviewCapture capture;
        capture.answer(m_fixture->prompts, m_fixture->folder());
        ScriptedPrompts &prompts = m_fixture->prompts;

        StudentsPage students;
        selectLearner(students, u"ADM-005"_s);
        QCOMPARE(students.selectedStudent().id, esther);
        QTest::mouseClick(buttonWithText(&students, u"Print Report Card"_s), Qt::LeftButton);

        AssessmentsPage assessments;
        QVERIFY(chooseLearner(assessments, esther));
        QTest::mouseClick(buttonWithText(&assessments, u"Print Report Card"_s), Qt::LeftButton);
        const QString pdf = m_fixture->filePath(u"ReportCard.pdf"_s);
        prompts.fileNames.enqueue(pdf);
        QTest::mouseClick(buttonWithText(&assessments, u"Export PDF Report"_s), Qt::LeftButton);

        // The Students page asks the card's term and year first.
        if (!released) {
            QCOMPARE(prompts.dialogTitles, QStringList{u"Report Card Term"_s});
            QCOMPARE(prompts.suggestedFileNames, QStringList());
            QVERIFY(!QFileInfo::exists(pdf));
            QCOMPARE(m_fixture->messageTitles(),
                     (QStringList{u"Report Card Locked — Fee Policy"_s, u"Report Card Locked"_s,
                                  u"Report Card Locked"_s}));
            QCOMPARE(
                prompts.messages.at(0).text,
                u"Summative Report Card for Esther Njeri (ADM-005) is locked by institutional fee "
                "policy.\n\nCurrent Fee Balance: KES 5,000.00\nFee Lock Policy Threshold: KES 5,000.00\n\n"
                "Access to exam results and report cards is restricted until the fee balance is cleared "
                "or authorized by the School Principal."_s);
            QCOMPARE(prompts.messages.at(1).text,
                     u"This student's report card is locked due to an outstanding fee balance.\n\nPlease "
                     "contact the Bursar or Principal to unlock."_s);
            return;
        }
        const QString title = u"Print Preview — CBC Report Card (Esther Njeri)"_s;
        QCOMPARE(prompts.dialogTitles, (QStringList{u"Report Card Term"_s, title, title}));
        QCOMPARE(prompts.suggestedFileNames, QStringList{u"ReportCard_ADM-005.pdf"_s});
        QCOMPARE(m_fixture->messageTitles(), QStringList{u"Report Card Exported"_s});
        QCOMPARE(prompts.messages.first().text, u"Saved PDF report card to:\n"_s + pdf);
        for (const QString &text : {capture.text(0), capture.text(1), PdfProbe(pdf).text()})
            QVERIFY2(text.contains(u"ESTHER NJERI"_s), qPrintable(text));
    }

    // After the year closing the row's own term and year make the card: a Term 1 2026 mark of
    // 92 gives a 2026 card of that mark, not a failing 2027 one. A term in which the learner has
    // no marks is refused on every road with a sentence naming the learner and the term, and
    // nothing is written or shown.
    void cardOfTheRowsOwnTermAndYear() {
        DatabaseManager *dbm = DatabaseManager::instance();
        const int david = StudentsFixture::idOf(u"ADM-004"_s);
        QVERIFY(dbm->saveAssessment(
            assessmentMark(david, u"Mathematics"_s, 92, u"Term 1"_s, QString(), u"2026"_s)));
        QVERIFY(dbm->setSetting(u"academic_year"_s, u"2027"_s));
        QVERIFY(dbm->setSetting(u"current_term"_s, u"Term 1"_s));
        PreviewCapture capture;
        capture.answer(m_fixture->prompts, m_fixture->folder());
        ScriptedPrompts &prompts = m_fixture->prompts;

        AssessmentsPage assessments;
        QVERIFY(chooseLearner(assessments, david));
        QCOMPARE(assessments.pageMarks().size(), 1);
        assessments.table()->setCurrentIndex(assessments.table()->model()->index(0, 0));
        const QString pdf = m_fixture->filePath(u"ReportCard.pdf"_s);
        prompts.fileNames.enqueue(pdf);
        assessments.onCompileSelectedLatexReportCard();
        QCOMPARE(m_fixture->messageTitles(), QStringList{u"Report Card Exported"_s});
        const QString text = PdfProbe(pdf).text();
        for (const QString &expected : {u"Academic Year: 2026"_s, u"Term: Term 1"_s,
                                        u"1 Subjects Evaluated"_s, u"Mathematics"_s, u"92"_s})
            QVERIFY2(text.contains(expected), qPrintable(expected + u"\n---\n"_s + text));
        QVERIFY(!text.contains(u"2027"_s) && !text.contains(u"0 Subjects Evaluated"_s));

        // The Students page's card offers the term and year, starting on the school's: Term 1
        // 2026 chosen there makes the card of the 2026 mark, naming the class he was in then.
        QVERIFY(
            exec(m_fixture->db(),
                 u"INSERT INTO learner_class_history (student_id, academic_year, term, grade_level, stream, "
                 "recorded_at) VALUES (%1, '2026', 'Term 3', 'Grade 7 (JSS)', 'West', '2026-11-30')"_s.arg(
                     david)));
        {
            StudentsPage students;
            selectLearner(students, u"ADM-004"_s);
            capture.period = {u"Term 1"_s, u"2026"_s};
            students.onPrintCbcReportCard();
            capture.period.reset();
        }
        QCOMPARE(capture.periodsOffered, QStringList{u"Term 1 2027"_s});
        QCOMPARE(capture.periodFormLook, std::optional<QString>(QString()));
        QCOMPARE(capture.pages.size(), 1);
        const QString students2026 = capture.text(0);
        for (const QString &expected :
             {u"Academic Year: 2026"_s, u"Term: Term 1"_s, u"92"_s, u"Grade 7 (JSS) (West)"_s})
            QVERIFY2(students2026.contains(expected), qPrintable(expected + u"\n---\n"_s + students2026));
        QVERIFY2(!students2026.contains(u"Grade 8"_s), qPrintable(students2026));
        capture.pages.clear();

        // The current term, Term 1 2027, holds no mark of David's: the Students page's card, and
        // the assessments page's with no row of his, are refused.
        prompts.messages.clear();
        QFile::remove(pdf);
        const QString refusal = u"David Mwangi (ADM-004) has no marks recorded for Term 1 2027, so no report "
                                "card is made for that term."_s;
        StudentsPage students;
        selectLearner(students, u"ADM-004"_s);
        students.onPrintCbcReportCard();
        assessments.findChild<QComboBox *>(u"termFilter"_s)->setCurrentText(u"Term 2"_s);
        QCOMPARE(assessments.pageMarks().size(), 0);
        prompts.fileNames.enqueue(pdf);
        assessments.onCompileSelectedLatexReportCard();
        QCOMPARE(capture.pages.size(), 0);
        QVERIFY(!QFileInfo::exists(pdf));
        QCOMPARE(m_fixture->messageTitles(),
                 (QStringList{u"No Marks for This Term"_s, u"No Marks for This Term"_s}));
        QCOMPARE(prompts.messages.at(0).text, refusal);
        QCOMPARE(prompts.messages.at(1).text,
                 u"David Mwangi (ADM-004) has no marks recorded for Term 2 2027, so no report card is made "
                 "for that term."_s);
    }

    // Only the chosen term of the school's year reaches the card: the assessments page's term
    // filter, else the current term; marks of other terms and years stay off.
    void cardsCarryTheChosenTermOnly() {
        DatabaseManager *dbm = DatabaseManager::instance();
        const int david = StudentsFixture::idOf(u"ADM-004"_s);
        for (const auto &[subject, term, year] :
             {std::tuple{"Mathematics", "Term 2", "2026"}, std::tuple{"English Language", "Term 1", "2026"},
              std::tuple{"Kiswahili Lugha", "Term 2", "2025"},
              std::tuple{"Integrated Science", "Term 3", "2026"}})
            QVERIFY(dbm->saveAssessment(assessmentMark(david, QString::fromLatin1(subject), 70,
                                                       QString::fromLatin1(term), QString(),
                                                       QString::fromLatin1(year))));
        PreviewCapture capture;
        capture.answer(m_fixture->prompts, m_fixture->folder());

        StudentsPage students;
        selectLearner(students, u"ADM-004"_s);
        students.onPrintCbcReportCard();
        AssessmentsPage assessments;
        QVERIFY(chooseLearner(assessments, david));
        assessments.findChild<QComboBox *>(u"termFilter"_s)->setCurrentText(u"Term 3"_s);
        assessments.onPrintSelectedReportCard();

        QCOMPARE(capture.pages.size(), 2);
        const QString current = capture.text(0);
        QVERIFY2(current.contains(u"Term: Term 2"_s) && current.contains(u"Mathematics"_s),
                 qPrintable(current));
        QVERIFY(current.contains(u"1 Subjects Evaluated"_s));
        QVERIFY(!current.contains(u"English Language"_s) && !current.contains(u"Kiswahili"_s));
        const QString chosen = capture.text(1);
        QVERIFY2(chosen.contains(u"Term: Term 3"_s) && chosen.contains(u"Integrated Science"_s),
                 qPrintable(chosen));
        QVERIFY(!chosen.contains(u"Mathematics"_s));
    }

    // A teacher's cards: the card of the mark row chosen is of their classes; the batch sheet
    // holds their learners only; a learner outside their classes is refused by the gate itself;
    // a teacher bound to no staff row reaches nobody and is told nobody was chosen.
    void teacherReachesTheirClassesOnly() {
        QVERIFY(addStaff(u"TSC-1"_s, u"Peter Ochieng"_s, u"pochieng"_s, u"Grade 8 (JSS) (East)"_s) > 0);
        QVERIFY(DatabaseManager::instance()->saveAssessment(assessmentMark(
            StudentsFixture::idOf(u"ADM-004"_s), u"Mathematics"_s, 70, u"Term 2"_s, QString(), u"2026"_s)));
        StudentsFixture::signIn(u"Teacher"_s, u"pochieng"_s, u"Peter Ochieng"_s);
        PreviewCapture capture;
        capture.answer(m_fixture->prompts, m_fixture->folder());

        AssessmentsPage assessments;
        assessments.table()->setCurrentIndex(assessments.table()->model()->index(0, 0));
        assessments.onPrintSelectedReportCard();
        QCOMPARE(m_fixture->prompts.dialogTitles,
                 QStringList{u"Print Preview — CBC Report Card (David Mwangi)"_s});

        StudentsPage students;
        QCOMPARE(admissionNumbers(students.displayedStudents()), (QStringList{u"ADM-004"_s, u"ADM-006"_s}));
        students.onPrintBatchIdCards();
        QCOMPARE(capture.pages.size(), 2);
        const QString sheet = capture.text(1);
        QVERIFY2(sheet.contains(u"DAVID MWANGI"_s) && sheet.contains(u"FAITH WAMBUI"_s), qPrintable(sheet));
        QVERIFY(!sheet.contains(u"ACHIENG"_s));

        // The list was read while David was in the teacher's class; moved out of it since, his
        // card is refused at the button, not printed from the stale row.
        QVERIFY(exec(m_fixture->db(), u"UPDATE staff SET assigned_class = 'Grade 8 (JSS) (West)'"_s));
        selectLearner(students, u"ADM-004"_s);
        students.onPrintCbcReportCard();
        QCOMPARE(capture.pages.size(), 2);
        QCOMPARE(m_fixture->messageTitles(), QStringList{u"Access Restricted"_s});
        QCOMPARE(m_fixture->prompts.messages.first().text,
                 u"The report card of David Mwangi (ADM-004) is not available to you: the learner is not "
                 "in a class you teach."_s);
        m_fixture->prompts.messages.clear();

        const ReportCardAnswer outside =
            DatabaseManager::instance()
                ->reportCards()
                .fetchReportCard(StudentsFixture::idOf(u"ADM-001"_s), u"Term 2"_s, u"2026"_s)
                .value();
        QCOMPARE(outside.refusal(), ReportCardRefusal::OutOfScope);
        QVERIFY(!outside.isReleased());

        StudentsFixture::signIn(u"Teacher"_s, u"stranger"_s, u"Nobody Known"_s);
        m_fixture->prompts.dialogTitles.clear();
        AssessmentsPage unbound;
        unbound.onPrintSelectedReportCard();
        unbound.onCompileSelectedLatexReportCard();
        QVERIFY(m_fixture->prompts.dialogTitles.isEmpty());
        QCOMPARE(m_fixture->messageTitles(), (QStringList{u"No Learner Chosen"_s, u"No Learner Chosen"_s}));
        QVERIFY(m_fixture->prompts.suggestedFileNames.isEmpty());
    }

    // With no learner in the filter and no mark row chosen, the report card buttons make no card
    // and say nobody was chosen, whether marks are in view or none: they made the card of the
    // school's first learner, or of the first row's, which a read made current.
    void reportCardOfNobodyIsRefused_data() {
        QTest::addColumn<bool>("marksInView");
        QTest::newRow("no marks in view") << false;
        QTest::newRow("marks in view, none chosen") << true;
    }
    void reportCardOfNobodyIsRefused() {
        QFETCH(bool, marksInView);
        if (marksInView)
            QVERIFY(DatabaseManager::instance()->saveAssessment(
                assessmentMark(StudentsFixture::idOf(u"ADM-004"_s), u"Mathematics"_s, 70, u"Term 2"_s,
                               QString(), u"2026"_s)));
        PreviewCapture capture;
        capture.answer(m_fixture->prompts, m_fixture->folder());
        AssessmentsPage assessments;
        QCOMPARE(assessments.pageMarks().size(), marksInView ? 1 : 0);
        const QString pdf = m_fixture->filePath(u"ReportCard.pdf"_s);
        m_fixture->prompts.fileNames.enqueue(pdf);
        assessments.onPrintSelectedReportCard();
        assessments.onCompileSelectedLatexReportCard();
        QVERIFY(m_fixture->prompts.dialogTitles.isEmpty());
        QVERIFY(m_fixture->prompts.suggestedFileNames.isEmpty());
        QVERIFY(!QFileInfo::exists(pdf));
        QCOMPARE(m_fixture->messageTitles(), (QStringList{u"No Learner Chosen"_s, u"No Learner Chosen"_s}));
        QCOMPARE(m_fixture->prompts.messages.first().text,
                 u"Choose the learner in the Learner box, or a mark of theirs in the table. No report card "
                 "was made."_s);
    }

    // The batch sheet takes every learner the page lists, on as many sheets as they need, each
    // sheet a page of the preview.
    void batchSheetPrintsEveryListedLearner() {
        PreviewCapture capture;
        capture.answer(m_fixture->prompts, m_fixture->folder());
        StudentsPage students;
        const QList<StudentRecord> listed = students.displayedStudents();
        QVERIFY(listed.size() > 4);
        students.onPrintBatchIdCards();
        QCOMPARE(capture.pages.size(), 1);
        const PdfProbe pdf(capture.pages.first());
        const int sheets = int((listed.size() + 3) / 4);
        QCOMPARE(pdf.info().pages, sheets);
        QString all;
        for (int sheet = 1; sheet <= sheets; ++sheet)
            all += foldBlanks(pdf.text(sheet));
        for (const StudentRecord &learner : listed)
            QVERIFY2(all.count(learner.full_name.toUpper()) == 1, qPrintable(learner.full_name));
    }

    // The identity-card button previews the selected learner's proof.
    void idCardPreviewsTheSelectedLearner() {
        PreviewCapture capture;
        capture.answer(m_fixture->prompts, m_fixture->folder());
        StudentsPage students;
        selectLearner(students, u"ADM-004"_s);
        QTest::mouseClick(buttonWithText(&students, u"Print Student ID Card"_s), Qt::LeftButton);
        QCOMPARE(m_fixture->prompts.dialogTitles,
                 QStringList{u"Print Preview — CR-80 Student Identity Cards"_s});
        const QString proof = capture.text(0);
        QVERIFY2(proof.contains(u"HIGH-RESOLUTION DOUBLE-SIDED CR-80 PROOF"_s), qPrintable(proof));
        QVERIFY(proof.contains(u"Cardholder: David Mwangi (ADM-004)"_s));
    }

    // Cancelling the PDF chooser writes nothing and says nothing; a file that cannot be written
    // is reported as such.
    void pdfExportCancelledOrFailed() {
        QVERIFY(DatabaseManager::instance()->saveAssessment(assessmentMark(
            StudentsFixture::idOf(u"ADM-004"_s), u"Mathematics"_s, 70, u"Term 2"_s, QString(), u"2026"_s)));
        AssessmentsPage page;
        QVERIFY(chooseLearner(page, StudentsFixture::idOf(u"ADM-004"_s)));
        page.onCompileSelectedLatexReportCard();
        QCOMPARE(m_fixture->prompts.suggestedFileNames, QStringList{u"ReportCard_ADM-004.pdf"_s});
        QVERIFY(m_fixture->prompts.messages.isEmpty());
        m_fixture->prompts.fileNames.enqueue(m_fixture->filePath(u"missing/ReportCard.pdf"_s));
        page.onCompileSelectedLatexReportCard();
        QCOMPARE(m_fixture->messageTitles(), QStringList{u"Export Failed"_s});
        QCOMPARE(m_fixture->prompts.messages.first().text, u"Could not write PDF file."_s);
    }
};

QTEST_MAIN(LearnerDocumentsTest)
#include "tst_learnerdocuments.moc"
