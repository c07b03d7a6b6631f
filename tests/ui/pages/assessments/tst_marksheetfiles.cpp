// Marks in and out as CSV: the import dialog (loading, pasting, the template and the report)
// and the marksheet return, byte for byte with its byte-order mark.

#include "AssessmentsFixture.h"
#include "core/academics/AcademicRecords.h"
#include "support/QueryPlans.h"
#include "ui/pages/ThemedLook.h"
#include "ui/pages/assessments/AssessmentsPage.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace quellora;
using namespace quellora::test;

namespace {

// The grade as the learner records hold it. The teacher's class in teacherExportsOwnClass is this
// text followed by the stream, "Grade 7 (JSS) (East)", so the two have to change together.
const QString kGrade7 = QStringLiteral("Grade 7 (JSS)");

// Opened without the Text flag, so the byte-order mark and the line ends reach the comparison as
// they lie on disk. A file that cannot be opened reads the same as an empty one, which is why a
// test for absence asks QFile::exists instead.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short or failed write gives a count other than bytes.size() and so false. The QFile closes as
// it leaves scope, so the content is out of its buffer before the caller goes on.
bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QPlainTextEdit *marksheetText(QDialog *dialog) {
    return child<QPlainTextEdit>(dialog, QStringLiteral("marksheetText"));
}

// Presses the dialog's Save button and gives the result code the dialog then has. click() runs the
// connected handler before it returns, so a refused import still shows Rejected (0) here. A button
// with another label gives -1, which is no QDialog code, so the caller's comparison fails without
// a click.
int clickImport(QDialog *dialog) {
    QPushButton *save = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save);
    if (save->text() != QLatin1String("Import Marks Now")) return -1;
    save->click();
    return dialog->result();
}

// Three Grade 7 learners and one in Grade 8, with marks of every kind of exam in Term 1 and one
// in Term 2 that the return must leave out.
void seedReturn() {
    // The quotes inside the name make the return escape them, which plain names would not
    // exercise.
    const int amina = addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina \"Ami\" Hassan"), kGrade7,
                                 QStringLiteral("East"));
    // Same grade as Amina but the other stream: a return for Grade 7 East has to leave him out.
    const int baraka = addLearner(QStringLiteral("ADM-002"), QStringLiteral("Baraka Otieno"), kGrade7,
                                  QStringLiteral("West"));
    // Same stream as Amina but another grade, so matching on the stream alone would wrongly let
    // him into the teacher's return.
    const int chege = addLearner(QStringLiteral("ADM-003"), QStringLiteral("Chege Kamau"),
                                 QStringLiteral("Grade 8 (JSS)"), QStringLiteral("East"));
    // A learner without a single mark. She still gets a line in the return, as
    // teacherExportsOwnClass checks with ADM004.
    addLearner(QStringLiteral("ADM-004"), QStringLiteral("Dalia Wanjiru"), kGrade7, QStringLiteral("East"));
    addMark(amina, QStringLiteral("Mathematics"), 80, QStringLiteral("Term 1"),
            QStringLiteral("End-Term Exam"));
    addMark(amina, QStringLiteral("English"), 60, QStringLiteral("Term 1"), QStringLiteral("Mid-Term CAT"));
    addMark(amina, QStringLiteral("Integrated Science"), 70, QStringLiteral("Term 1"),
            QStringLiteral("Project Work"));
    // Same learner, subject and exam type as the 80 above; the term alone tells the two marks
    // apart.
    addMark(amina, QStringLiteral("Mathematics"), 20, QStringLiteral("Term 2"),
            QStringLiteral("End-Term Exam"));
    addMark(baraka, QStringLiteral("Mathematics"), 90, QStringLiteral("Term 1"),
            QStringLiteral("End-Term Exam"));
    // A fractional score, so the return also has to write a mark that is not a whole number.
    addMark(chege, QStringLiteral("Mathematics"), 45.5, QStringLiteral("Term 1"),
            QStringLiteral("Opener Exam"));
}

} // namespace

// Drives AssessmentsPage through its two slots, onImportMarksCsv and onExportKnecCbaFile, with the
// prompts object of the fixture standing in for the person. Answers are laid out before the slot
// is called: onDialog works the import dialog, and fileNames queues the paths the file choosers
// give. What the page did is read afterwards from messages, dialogTitles and suggestedFileNames,
// from the files written and from the database. Values from inside a dialog are copied into locals
// within the hook and compared once the slot has returned.
class MarksheetFilesTest : public PageTest<AssessmentsFixture> {
    Q_OBJECT

protected:
    // The base set-up comes first because the tests reach the page's surroundings through
    // m_fixture. A new folder then takes the place of the former one, which is deleted with its
    // contents; cancelledExportWritesNothing counts on starting with an empty folder.
    void setUpFixture() override {
        PageTest::setUpFixture();
        m_files = std::make_unique<QTemporaryDir>();
        QVERIFY(m_files->isValid());
    }

private slots:
    void importDialogDefaults_data() {
        QTest::addColumn<QString>("currentTerm");
        QTest::addColumn<QString>("shownTerm");
        QTest::newRow("term 2") << "Term 2"
                                << "Term 2";
        // A current term missing from the box must fall back to Term 1 and not leave the box
        // blank.
        QTest::newRow("a term not offered") << "Term 4"
                                            << "Term 1";
    }

    void importDialogDefaults() {
        QFETCH(QString, currentTerm);
        // Saved before the page is built, so the term is in place whenever the page or its dialog
        // reads it.
        QVERIFY(DatabaseManager::instance()->setSetting(QStringLiteral("current_term"), currentTerm));
        AssessmentsPage page;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            // The QtTest macros leave the enclosing function with a bare return when they fail,
            // which a lambda returning int cannot contain. The checks therefore sit in a void
            // lambda called on the spot; a failure in it is still recorded, and the hook goes on
            // to reject the dialog.
            [&] {
                QTEST(child<QComboBox>(dialog, QStringLiteral("termBox"))->currentText(), "shownTerm");
                // The same year the suggested export names carry and exportBytes asks the database
                // for.
                QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("yearEdit"))->text(),
                         QStringLiteral("2026"));
                QCOMPARE(comboItems(child<QComboBox>(dialog, QStringLiteral("examTypeBox"))),
                         QStringList({QStringLiteral("End-Term Exam"), QStringLiteral("Mid-Term CAT"),
                                      QStringLiteral("Opener Exam"), QStringLiteral("KCSE Trial / Mock"),
                                      QStringLiteral("KPSEA / KJSEA School-Based"),
                                      QStringLiteral("Summative Assessment")}));
                // The marks are filed under the exam type: none is chosen for the person.
                QCOMPARE(child<QComboBox>(dialog, QStringLiteral("examTypeBox"))->currentText(), QString());
            }();
            return int(QDialog::Rejected);
        };
        page.onImportMarksCsv();
        // The whole list is compared, so a second dialog opening would fail here as well.
        QCOMPARE(m_fixture->prompts.dialogTitles,
                 QStringList{QStringLiteral("Bulk Import Marksheet CSV / Broadsheet")});
        // Closing the dialog without importing is silent: no warning, no report.
        QVERIFY(m_fixture->prompts.messages.isEmpty());
    }

    // A sheet imported with no exam type chosen is refused naming the box, the dialog staying open
    // with the rows in it, and no mark is filed under a type nobody chose.
    void importWithNoExamTypeIsRefused() {
        addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"));
        // The learner exists and the row is complete, which leaves the unchosen exam type as the
        // thing to refuse.
        const QString csv = QStringLiteral("AdmissionNo,Subject,Score,Remarks\nADM-001,Mathematics,82,\n");
        AssessmentsPage page;
        // Starts at -1 because Rejected is 0: with a zero start, a hook that never ran would look
        // like a refused import.
        int result = -1;
        QString left;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            marksheetText(dialog)->setPlainText(csv);
            result = clickImport(dialog);
            // Read after the click and inside the hook, while the dialog is still there to ask.
            left = marksheetText(dialog)->toPlainText();
            return int(QDialog::Rejected);
        };
        page.onImportMarksCsv();
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(left, csv);
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().title, QStringLiteral("Choice Not Made"));
        QVERIFY2(m_fixture->prompts.messages.first().text.contains(QStringLiteral("Exam Type")),
                 qPrintable(m_fixture->prompts.messages.first().text));
        QCOMPARE(scalar(m_fixture->db(), QStringLiteral("SELECT COUNT(*) FROM assessments")).toInt(), 0);
    }

    // The report counts what was stored and skipped, quotes the first five notes and says how
    // many there are; every one of them is in its details.
    void importReport() {
        // The sheet below writes the second number as "adm-002" and both rows are expected to be
        // stored, so the match on admission numbers has to ignore case.
        addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"));
        addLearner(QStringLiteral("ADM-002"), QStringLiteral("Baraka Otieno"));
        QVERIFY(holdSchoolSubjects(DatabaseManager::instance()->database(), {QStringLiteral("English")}));
        QString csv = QStringLiteral("AdmissionNo,Subject,Score,Remarks\nADM-001,Mathematics,82,Strong\n"
                                     "adm-002,English,71,\n");
        // Eight unknown numbers, three more than the report quotes, so that the shortened text and
        // the full details differ.
        for (int i = 1; i <= 8; ++i)
            csv += QStringLiteral("X%1,Mathematics,50,\n").arg(i);
        AssessmentsPage page;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            child<QComboBox>(dialog, QStringLiteral("termBox"))->setCurrentText(QStringLiteral("Term 2"));
            // The blanks around the year must be trimmed: the query further down looks for '2025'
            // exactly.
            child<QLineEdit>(dialog, QStringLiteral("yearEdit"))->setText(QStringLiteral(" 2025 "));
            child<QComboBox>(dialog, QStringLiteral("examTypeBox"))
                ->setCurrentText(QStringLiteral("Mid-Term CAT"));
            marksheetText(dialog)->setPlainText(csv);
            return clickImport(dialog);
        };
        page.onImportMarksCsv();

        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().title, QStringLiteral("Marksheet Import Complete"));
        // Rows are counted from the header as row 1. The two good marks are rows 2 and 3, so X1 is
        // reported at row 4 and the fifth and last quoted note, X5, at row 8.
        QCOMPARE(
            m_fixture->prompts.messages.first().text,
            QStringLiteral("Marks Imported / Updated: 2 / 0\nSkipped Entries: 8\n\nNotes (first 5 of 8; Show "
                           "Details lists every one):\n"
                           "• Row 4: unknown Admission No 'X1'.\n• Row 5: unknown Admission No 'X2'.\n"
                           "• Row 6: unknown Admission No 'X3'.\n• Row 7: unknown Admission No 'X4'.\n"
                           "• Row 8: unknown Admission No 'X5'."));
        // Builds the full list of notes: row 4 gives X1 and so on to row 11, which gives X8. Each
        // note is put in with a newline before it, and mid(1) drops the first of these, leaving
        // newlines between the notes but none at either end.
        QString every;
        for (int row = 4; row <= 11; ++row)
            every += QStringLiteral("\n• Row %1: unknown Admission No 'X%2'.").arg(row).arg(row - 3);
        QCOMPARE(m_fixture->prompts.messages.first().details, every.mid(1));
        // Term, year and exam type are all set to something in the dialog, and both marks must be
        // filed under exactly those choices.
        QCOMPARE(scalar(m_fixture->db(),
                        QStringLiteral("SELECT COUNT(*) FROM assessments WHERE term = 'Term 2' AND "
                                       "academic_year = '2025' AND exam_type = 'Mid-Term CAT'"))
                     .toInt(),
                 2);
        // The page that opened the dialog has to count the new marks without being rebuilt.
        QCOMPARE(page.totalRows(), 2);

        // The same sheet again, one mark corrected: the marks are updated, none added.
        csv.replace(QStringLiteral("English,71"), QStringLiteral("English,73"));
        // The hook from the first run is still set and holds csv by reference, so the second
        // dialog is given the corrected text. Clearing the messages lets the size check below
        // count this run alone.
        m_fixture->prompts.messages.clear();
        page.onImportMarksCsv();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        // Both marks count as updated although only the English one changed: the Mathematics row
        // with its same 82 is included in the 2. The notes follow this text, hence the check on
        // its start.
        QVERIFY2(m_fixture->prompts.messages.first().text.startsWith(
                     QStringLiteral("Marks Imported / Updated: 0 / 2\nSkipped Entries: 8\n")),
                 qPrintable(m_fixture->prompts.messages.first().text));
        // The inner query fixes the order by id, so the result reads in the order the marks were
        // first stored. Scores are real numbers, which SQLite turns into text with a decimal part:
        // 82 becomes 82.0.
        QCOMPARE(
            scalar(m_fixture->db(), QStringLiteral("SELECT group_concat(score, ',') FROM (SELECT score FROM "
                                                   "assessments ORDER BY id)"))
                .toString(),
            QStringLiteral("82.0,73.0"));
        QCOMPARE(page.totalRows(), 2);
    }

    // The dialog's examples lay a sheet out under the school's own subjects, not under names a
    // school may not hold.
    void examplesNameTheSchoolsSubjects() {
        // Five subjects, one more than the example header shows, and one with a comma in its name,
        // which would split into two columns if it were not quoted.
        QVERIFY(
            holdSchoolSubjects(DatabaseManager::instance()->database(),
                               {QStringLiteral("English Language"), QStringLiteral("Creative Arts, Sports"),
                                QStringLiteral("Kiswahili Lugha"), QStringLiteral("Integrated Science"),
                                QStringLiteral("Mathematics")}));
        AssessmentsPage page;
        QString placeholder, intro, faults;
        // Nothing is imported here; the hook copies the texts, has the dialog checked under both
        // themes and closes it.
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            placeholder = marksheetText(dialog)->placeholderText();
            // The intro is found by its opening words; if the wording changes, intro stays empty
            // and the check on it below fails.
            for (QLabel *label : dialog->findChildren<QLabel *>())
                if (label->text().startsWith(QStringLiteral("Supports BOTH"))) intro = label->text();
            faults = faultsInBothThemes(dialog, QStringLiteral("marks-import-dialog"));
            return int(QDialog::Rejected);
        };
        page.onImportMarksCsv();
        QCOMPARE(faults, QString());
        // Read back from the database, because the example follows the order in which the database
        // lists the subjects, not the order they were handed over above.
        const QStringList subjects = DatabaseManager::instance()->fetchActiveSubjectNames(QString()).value();
        QCOMPARE(subjects.size(), 5);
        // Rebuilds the expected header: two fixed columns, then the first four subjects, to match
        // the four scores 82,76,79,84 in the example row. A name with a comma is wrapped in
        // quotes.
        QStringList header{QStringLiteral("AdmissionNo"), QStringLiteral("FullName")};
        for (const QString &subject : subjects.mid(0, 4))
            header << (subject.contains(QLatin1Char(',')) ? QStringLiteral("\"%1\"").arg(subject) : subject);
        // Compared line by line, the empty string being the blank line between the two examples.
        // header.at(2) is the first subject, after the two fixed columns, and is used in the long
        // format row too.
        QCOMPARE(
            placeholder.split(QLatin1Char('\n')),
            QStringList({QStringLiteral("Wide Broadsheet Example:"), header.join(QLatin1Char(',')),
                         QStringLiteral("ADM-2026-001,Learner Name,82,76,79,84"), QString(),
                         QStringLiteral("Long Format Example:"),
                         QStringLiteral("AdmissionNo,Subject,Score,Remarks"),
                         QStringLiteral("ADM-2026-001,%1,82,Strong analytical work").arg(header.at(2))}));
        // The intro names the first three subjects and then an ellipsis, with the same quoting as
        // the header.
        QVERIFY2(intro.contains(QStringLiteral("(AdmissionNo,FullName,%1,%2,%3,...)")
                                    .arg(header.at(2), header.at(3), header.at(4))),
                 qPrintable(intro));
        QVERIFY2(!placeholder.contains(QStringLiteral("Chemistry")), qPrintable(placeholder));
    }

    void emptyMarksheetIsRefusedWithTheDialogOpen() {
        AssessmentsPage page;
        int firstResult = -1;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            // Term and exam type are chosen first, so that the refusal can only be about the rows.
            child<QComboBox>(dialog, QStringLiteral("termBox"))->setCurrentText(QStringLiteral("Term 3"));
            child<QComboBox>(dialog, QStringLiteral("examTypeBox"))
                ->setCurrentText(QStringLiteral("Opener Exam"));
            // Blanks, a tab and newlines: text that is not empty as a string but holds no row.
            marksheetText(dialog)->setPlainText(QStringLiteral("  \n\t\n"));
            firstResult = clickImport(dialog);
            // The refusal must leave the choices already made alone. The void lambda is needed
            // again because QCOMPARE returns without a value.
            [&] {
                QCOMPARE(child<QComboBox>(dialog, QStringLiteral("termBox"))->currentText(),
                         QStringLiteral("Term 3"));
            }();
            return int(QDialog::Rejected);
        };
        page.onImportMarksCsv();
        QCOMPARE(firstResult, int(QDialog::Rejected));
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().kind, QStringLiteral("warning"));
        QCOMPARE(m_fixture->prompts.messages.first().title, QStringLiteral("Empty CSV"));
        QCOMPARE(m_fixture->prompts.messages.first().text,
                 QStringLiteral("Load or paste marksheet rows first."));
        // A refused import leaves no trace in the audit log either.
        QCOMPARE(auditCount(QStringLiteral("MARKS_CSV_IMPORT")), 0);
    }

    // Besides the forms named at the first column, a choice starting with "|" has a named pipe
    // made in the test folder, and anything else, such as /dev/zero, is taken as the path itself.
    // An empty warning means that no message may appear.
    void loadingAFile_data() {
        QTest::addColumn<QString>("choice"); // "" cancels; "@name" is a file in the test folder
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("warning");
        // The byte-order mark is a literal of its own because a hex escape runs on over hex
        // digits: written together, the A and D of ADM would be read as part of \xBF. The CRLF
        // ends come back as plain newlines, as the text box reports them.
        QTest::newRow("replaces typed rows, without its byte-order mark")
            << "@marks.csv"
            << QByteArray("\xEF\xBB\xBF"
                          "ADM-001,Mathematics,82\r\nADM-002,English,71\r\n")
            << "ADM-001,Mathematics,82\nADM-002,English,71\n"
            << "";
        QTest::newRow("cancelled chooser") << "" << QByteArray() << "typed by hand"
                                           << "";
        // The warning is the system's own text for the error, so the reason for the failure has to
        // reach the person.
        QTest::newRow("missing file") << "@absent.csv" << QByteArray() << "typed by hand"
                                      << "No such file or directory";
        // Reading this device to its end would never finish, so it must be turned down by its kind
        // before any reading.
        QTest::newRow("endless device") << "/dev/zero" << QByteArray() << "typed by hand"
                                        << "/dev/zero is not a regular file.";
        // A pipe nobody writes to would hold the window forever.
        QTest::newRow("named pipe") << "|pipe.csv" << QByteArray() << "typed by hand"
                                    << "pipe.csv is not a regular file.";
    }

    void loadingAFile() {
        QFETCH(QString, choice);
        QFETCH(QByteArray, content);
        QFETCH(QString, warning);
        QString path = choice;
        if (choice.startsWith(QLatin1Char('@'))) {
            path = m_files->filePath(choice.mid(1));
            // Written only when the row has content, so "@absent.csv" yields a path with no file
            // behind it.
            if (!content.isEmpty()) QVERIFY(writeFile(path, content));
        } else if (choice.startsWith(QLatin1Char('|'))) {
            path = m_files->filePath(choice.mid(1));
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        // With nothing queued the chooser counts as cancelled, which is what the row with an empty
        // choice needs.
        if (!choice.isEmpty()) m_fixture->prompts.fileNames.enqueue(path);
        AssessmentsPage page;
        QString text, hint;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            // Put in before the click, so the failing rows can show that rows typed by hand
            // survive and the good row that they are replaced.
            marksheetText(dialog)->setPlainText(QStringLiteral("typed by hand"));
            child<QPushButton>(dialog, QStringLiteral("chooseFileButton"))->click();
            text = marksheetText(dialog)->toPlainText();
            hint = child<QLabel>(dialog, QStringLiteral("fileHint"))->text();
            return int(QDialog::Rejected);
        };
        page.onImportMarksCsv();
        QTEST(text, "text");
        // The hint names the file only after a successful load. After a cancel or a failure it
        // must still be the opening hint, or it would credit the typed rows to a file that was not
        // loaded.
        QCOMPARE(hint, warning.isEmpty() && !choice.isEmpty()
                           ? path
                           : QStringLiteral("Load a CSV file or paste marksheet rows below:"));
        if (warning.isEmpty()) {
            QVERIFY(m_fixture->prompts.messages.isEmpty());
        } else {
            QCOMPARE(m_fixture->prompts.messages.size(), 1);
            QCOMPARE(m_fixture->prompts.messages.first().title, QStringLiteral("Read Failed"));
            // Only the reason is looked for, since the full text may carry more than that, such as
            // the path.
            QVERIFY2(m_fixture->prompts.messages.first().text.contains(warning),
                     qPrintable(m_fixture->prompts.messages.first().text));
        }
    }

    // The template is laid out under the school's own subjects and names real learners, with no
    // mark made up for any of them; a sheet filled in from it imports every mark.
    void savedTemplate_data() {
        QTest::addColumn<int>("activeLearners");
        QTest::addColumn<QString>("grade"); // the page's grade filter; empty: all grades
        QTest::addColumn<QByteArray>("expected");
        const QByteArray header("AdmissionNo,FullName,English Language,Integrated Science,Kiswahili Lugha\n");
        // Three subjects give three commas after the name and so three empty cells. A quote inside
        // a name is doubled and the name wrapped in quotes: Learner "One" becomes "Learner
        // ""One""".
        const QByteArray seven = header + QByteArray("\"ADM-01\",\"Learner \"\"One\"\"\",,,\n"
                                                     "\"ADM-02\",\"Learner 2\",,,\n"
                                                     "\"ADM-03\",\"Learner 3\",,,\n"
                                                     "\"ADM-04\",\"Learner 4\",,,\n"
                                                     "\"ADM-05\",\"Learner 5\",,,\n"
                                                     "\"ADM-06\",\"Learner 6\",,,\n"
                                                     "\"ADM-07\",\"Learner 7\",,,\n");
        QTest::newRow("no active learner") << 0 << QString() << header;
        // Every learner, not the first five.
        QTest::newRow("seven active learners") << 7 << QString() << seven;
        // Expects the same bytes as the row above, though the school now also holds ADM-90 in
        // Grade 8: the filter has to take that learner out.
        QTest::newRow("the grade chosen") << 7 << QStringLiteral("Grade 7") << seven;
        QTest::newRow("another grade")
            << 7 << QStringLiteral("Grade 8") << header + QByteArray("\"ADM-90\",\"Other Grade\",,,\n");
    }

    void savedTemplate() {
        QFETCH(int, activeLearners);
        QFETCH(QString, grade);
        QFETCH(QByteArray, expected);
        QVERIFY(holdSchoolSubjects(DatabaseManager::instance()->database(),
                                   {QStringLiteral("English Language"), QStringLiteral("Integrated Science"),
                                    QStringLiteral("Kiswahili Lugha")}));
        // A learner who has left, with a number that sorts before the others, so ignoring the
        // status would put this line at the top of the template. It also means the row without
        // active learners does not run against an empty school.
        addLearner(QStringLiteral("ADM-00"), QStringLiteral("Gone Away"), kGrade7, QStringLiteral("East"),
                   QStringLiteral("Transferred"));
        // Added from the highest number down, so the ascending order expected in the file cannot
        // come from the order of insertion. The number is padded to two digits: 7 becomes ADM-07.
        for (int i = activeLearners; i >= 1; --i)
            addLearner(QStringLiteral("ADM-%1").arg(i, 2, 10, QLatin1Char('0')),
                       i == 1 ? QStringLiteral("Learner \"One\"") : QStringLiteral("Learner %1").arg(i));
        if (!grade.isEmpty())
            addLearner(QStringLiteral("ADM-90"), QStringLiteral("Other Grade"), QStringLiteral("Grade 8"),
                       QStringLiteral("East"));
        const QString path = m_files->filePath(QStringLiteral("template.csv"));
        m_fixture->prompts.fileNames.enqueue(path);
        AssessmentsPage page;
        if (!grade.isEmpty()) {
            auto *grades = page.findChild<QComboBox *>(QStringLiteral("gradeFilter"));
            // findText gives -1 for a missing grade, and 0 would be the first entry of the box; a
            // real grade has to stand after that.
            QVERIFY(grades->findText(grade) > 0);
            // Set before the dialog is opened, because the template follows the grade chosen on
            // the page.
            grades->setCurrentIndex(grades->findText(grade));
        }
        QString textAfter;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            child<QPushButton>(dialog, QStringLiteral("saveTemplateButton"))->click();
            textAfter = marksheetText(dialog)->toPlainText();
            return int(QDialog::Rejected);
        };
        page.onImportMarksCsv();
        // Compared as bytes: the template starts straight with its header, with no byte-order
        // mark.
        QCOMPARE(readAll(path), expected);
        QCOMPARE(m_fixture->prompts.suggestedFileNames,
                 QStringList{QStringLiteral("quellora_broadsheet_template.csv")});
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().title, QStringLiteral("Template Saved"));
        QCOMPARE(m_fixture->prompts.messages.first().text, path);
        // Saving the template writes a file and must not put its rows into the text box.
        QVERIFY(textAfter.isEmpty());
        // With no learner the file is the header alone, and there is no row to fill in.
        if (activeLearners == 0) return;

        // Filled in, the template imports every mark it was given under the school's subjects.
        QList<QByteArray> lines = readAll(path).split('\n');
        lines[1] = lines[1].replace(",,,", ",80,70,60");
        const QString filled = QString::fromUtf8(lines.join('\n'));
        m_fixture->prompts.messages.clear();
        // Replaces the hook that saved the template; the exam type has to be chosen, since an
        // import without one is refused.
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            child<QComboBox>(dialog, QStringLiteral("examTypeBox"))
                ->setCurrentText(QStringLiteral("End-Term Exam"));
            marksheetText(dialog)->setPlainText(filled);
            return clickImport(dialog);
        };
        page.onImportMarksCsv();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        // One learner with three subjects makes 3 marks. The blank cells of the other learners are
        // neither stored nor reported as skipped.
        QCOMPARE(m_fixture->prompts.messages.first().text,
                 QStringLiteral("Marks Imported / Updated: 3 / 0\nSkipped Entries: 0"));
    }

    void templateToADeviceIsRefused() {
        // The test needs a device that refuses writes for want of space; where /dev/full is not
        // that, it would prove nothing.
        if (!fullDeviceAvailable()) QSKIP("/dev/full is not the full device here");
        m_fixture->prompts.fileNames.enqueue(QStringLiteral("/dev/full"));
        AssessmentsPage page;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            child<QPushButton>(dialog, QStringLiteral("saveTemplateButton"))->click();
            return int(QDialog::Rejected);
        };
        page.onImportMarksCsv();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().title, QStringLiteral("Export Failed"));
        QVERIFY(
            m_fixture->prompts.messages.first().text.startsWith(QStringLiteral("Could not write to file: ")));
        // Asked again after the attempt: saving by renaming a finished file over the target would
        // have put an ordinary file in the device's place.
        QVERIFY(fullDeviceAvailable());
    }

    // The suggested name is built from grade, term and year with blanks and parentheses taken out.
    // "All Terms" falls back on the current term setting, while a term chosen on the page wins
    // over it: the second row has Term 2 chosen and Term 1 current, and gets Term2.
    void exportName_data() {
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("currentTerm");
        QTest::addColumn<QString>("name");
        QTest::newRow("all") << "All Grades"
                             << "All Terms"
                             << "Term 1"
                             << "Marksheet_AllGrades_Term1_2026.csv";
        QTest::newRow("grade with parentheses") << "Grade 7 (JSS)"
                                                << "Term 2"
                                                << "Term 1"
                                                << "Marksheet_Grade7JSS_Term2_2026.csv";
        // The setting is used in the name without any of its blanks, inner ones included: "  Term
        // 3 " becomes Term3.
        QTest::newRow("setting with stray blanks") << "All Grades"
                                                   << "All Terms"
                                                   << "  Term   3 "
                                                   << "Marksheet_AllGrades_Term3_2026.csv";
    }

    void exportName() {
        QFETCH(QString, grade);
        QFETCH(QString, term);
        QFETCH(QString, currentTerm);
        QVERIFY(DatabaseManager::instance()->setSetting(QStringLiteral("current_term"), currentTerm));
        // The grade filter offers the grades the school holds: the school has the class named.
        if (grade != QLatin1String("All Grades")) {
            // Saved before the page is built, so that the grade is there when the filter is
            // filled.
            ClassStreamRecord held;
            held.grade_level = grade;
            held.stream_name = QStringLiteral("East");
            QVERIFY(DatabaseManager::instance()->saveClassStream(held));
        }
        AssessmentsPage page;
        child<QComboBox>(&page, QStringLiteral("gradeFilter"))->setCurrentText(grade);
        // setCurrentText does nothing on a fixed list that lacks the text, so this makes sure the
        // grade was really chosen before the name is judged.
        QCOMPARE(child<QComboBox>(&page, QStringLiteral("gradeFilter"))->currentText(), grade);
        child<QComboBox>(&page, QStringLiteral("termFilter"))->setCurrentText(term);
        // No file name is queued, so the chooser is cancelled: the suggestion is recorded, but
        // nothing is exported and no message follows.
        page.onExportKnecCbaFile();
        QCOMPARE(m_fixture->prompts.suggestedFileNames.size(), 1);
        QTEST(m_fixture->prompts.suggestedFileNames.first(), "name");
        QVERIFY(m_fixture->prompts.messages.isEmpty());
    }

    // The return reads the marks of a grade, or of the whole school: they are read on a worker of
    // their own with a progress window, none on the window's connection, and the file holds the
    // return as the database builds it. A read the person cancels writes no file.
    void exportIsReadOffTheWindow() {
        seedReturn();
        AssessmentsPage page;
        const QString path = m_files->filePath(QStringLiteral("worker.csv"));
        m_fixture->prompts.fileNames.enqueue(path);
        // Collects the statements run on the window's own connection while the export runs. Other
        // reads may appear there; one that names the assessments table fails the test.
        const QStringList onTheWindow = statementsRunBy(m_fixture->db(), [&] { page.onExportKnecCbaFile(); });
        for (const QString &statement : onTheWindow)
            QVERIFY2(!statement.contains(QStringLiteral("assessments")),
                     qPrintable(QStringLiteral("read on the window: ") + statement));
        // The recorded label is the window's title, a newline and then its text, which shows that
        // the progress window came up for this read.
        QVERIFY(m_fixture->prompts.progressLabels.contains(
            QStringLiteral("Export Marksheet\nReading the marks\u2026")));
        QCOMPARE(readAll(path),
                 readAll(QStringLiteral(QUELLORA_TESTS_DIR "/ui/pages/assessments/marksheet.golden.csv")));

        // Set only now, so that the first export ran through and this one is stopped in its
        // progress window.
        m_fixture->prompts.cancelProgressAt = 0;
        // A name of its own, since the file of the first export already exists and would hide the
        // result.
        const QString cancelled = m_files->filePath(QStringLiteral("cancelled.csv"));
        m_fixture->prompts.fileNames.enqueue(cancelled);
        page.onExportKnecCbaFile();
        QVERIFY(!QFile::exists(cancelled));
        // Still the one message from the first export: a cancelled read adds neither a success nor
        // a failure.
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
    }

    // The return of every grade for the current term: the byte-order mark, then the return as
    // the database builds it. Neither the learner filter nor the search narrows it.
    void exportBytes() {
        seedReturn();
        AssessmentsPage page;
        // A search that fits one learner. If the export honoured it, the other learners would be
        // missing from the file.
        child<QLineEdit>(&page, QStringLiteral("assessmentSearch"))->setText(QStringLiteral("baraka"));
        const QString path = m_files->filePath(QStringLiteral("marksheet.csv"));
        m_fixture->prompts.fileNames.enqueue(path);
        page.onExportKnecCbaFile();
        const QByteArray bytes = readAll(path);
        // Checked on its own, so that dropping three bytes with mid(3) below removes the mark and
        // not part of the header.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(bytes,
                 readAll(QStringLiteral(QUELLORA_TESTS_DIR "/ui/pages/assessments/marksheet.golden.csv")));
        // The golden file pins the exact bytes, and this ties them to what the database builds for
        // Term 1 of 2026 with no grade given, so that the page adds nothing but the mark.
        QCOMPARE(bytes.mid(3),
                 DatabaseManager::instance()
                     ->exportSbaCsv(QString(), QStringLiteral("Term 1"), QStringLiteral("2026"), QString())
                     .value()
                     .toUtf8());
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().title, QStringLiteral("Marksheet Exported"));
        QCOMPARE(m_fixture->prompts.messages.first().text,
                 QStringLiteral("Assessment marksheet CSV exported successfully to:\n") + path);
    }

    // A teacher's return holds the learners of the teacher's classes only.
    void teacherExportsOwnClass() {
        seedReturn();
        // The class covers Amina and Dalia. Baraka is in the West stream and Chege in Grade 8, so
        // both must stay out.
        addStaff(QStringLiteral("STF-01"), QStringLiteral("Jane Achieng"), QStringLiteral("jachieng"),
                 QStringLiteral("Grade 7 (JSS) (East)"));
        // Signed in before the page is built, so the page is made for the teacher from the start.
        AssessmentsFixture::signIn(QStringLiteral("Teacher"), QStringLiteral("Jane Achieng"),
                                   QStringLiteral("jachieng"));
        AssessmentsPage page;
        const QString path = m_files->filePath(QStringLiteral("teacher.csv"));
        m_fixture->prompts.fileNames.enqueue(path);
        page.onExportKnecCbaFile();
        const QStringList lines = QString::fromUtf8(readAll(path).mid(3)).split(QLatin1Char('\n'));
        // The header, two learners and the empty piece after the last newline. Amina has three
        // marks in Term 1 but takes one line: the return has a line for each learner, not for each
        // mark.
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines.at(0).startsWith(QStringLiteral("ASSESSMENT_NUMBER,")));
        // The assessment number carries the admission number without its hyphen: ADM-001 gives
        // ADM001.
        QVERIFY(lines.at(1).startsWith(QStringLiteral("\"CBC-2026-ADM001\"")));
        QVERIFY(lines.at(2).startsWith(QStringLiteral("\"CBC-2026-ADM004\"")));
        QVERIFY(lines.at(3).isEmpty());
    }

    void exportThatCannotBeWritten_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("device as target is refused") << "/dev/full";
        // "@" stands for the test folder itself: a path that exists but cannot be opened as a file
        // to write.
        QTest::newRow("a folder") << "@";
    }

    void exportThatCannotBeWritten() {
        QFETCH(QString, target);
        // Only the device row depends on /dev/full; the folder row runs in any case.
        if (target == QLatin1String("/dev/full") && !fullDeviceAvailable())
            QSKIP("/dev/full is not the full device here");
        seedReturn();
        m_fixture->prompts.fileNames.enqueue(target == QLatin1String("@") ? m_files->path() : target);
        AssessmentsPage page;
        page.onExportKnecCbaFile();
        // One warning and no "Marksheet Exported" beside it: a failed write must not be reported
        // as done as well.
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().kind, QStringLiteral("warning"));
        QCOMPARE(m_fixture->prompts.messages.first().title, QStringLiteral("Export Failed"));
        QVERIFY(
            m_fixture->prompts.messages.first().text.startsWith(QStringLiteral("Could not write to file: ")));
        // A device is refused, never replaced by a finished file.
        if (target == QLatin1String("/dev/full")) QVERIFY(fullDeviceAvailable());
    }

    // No file name is queued, which the export takes as a cancelled chooser. It has to end without
    // a message and without leaving a file behind.
    void cancelledExportWritesNothing() {
        AssessmentsPage page;
        page.onExportKnecCbaFile();
        QVERIFY(m_fixture->prompts.messages.isEmpty());
        QVERIFY(QDir(m_files->path()).isEmpty());
    }

    void screenshot() {
        AssessmentsPage page;
        // Stays false if the hook never runs, so a dialog that failed to open cannot pass as a
        // kept picture.
        bool kept = false;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            kept = keepScreenshot(dialog, QStringLiteral("marks-import-dialog"));
            return int(QDialog::Rejected);
        };
        page.onImportMarksCsv();
        QVERIFY(kept);
    }

private:
    // Owns the folder the tests write to. QTemporaryDir removes it with its contents when it is
    // destroyed, so paths made from it are good only until the next set-up.
    std::unique_ptr<QTemporaryDir> m_files;
};

// The class with Q_OBJECT is defined in a .cpp file, so its .moc file has to be included here,
// after the class; without it the test does not link.
QTEST_MAIN(MarksheetFilesTest)
#include "tst_marksheetfiles.moc"
