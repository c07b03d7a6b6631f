// The bulk import dialog with its template, and the senior pathway dialog.

#include "StudentsFixture.h"
#include "core/util/Csv.h"
#include "core/util/Phones.h"
#include "support/EngineSentence.h"
#include "support/TestFiles.h"
#include "ui/pages/students/SeniorPathwayDialog.h"
#include "ui/pages/students/StudentImportDialog.h"
#include "ui/pages/students/StudentsPage.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QTableView>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
#include <sys/stat.h>

using namespace quellora;
using namespace quellora::test;

// Drives the bulk import dialog and the senior pathway dialog, mostly through StudentsPage, and
// checks what the user is told, what the students table holds and what the audit log counts.
// Dialogs, message boxes and file choosers all go through m_fixture->prompts: a test sets onDialog
// or queues a file name first, then triggers the page, and the callback works the open dialog and
// returns its result code. Anything queued after the click comes too late. The checks on messages,
// rows and audit entries therefore follow the click. Functions ending in _data feed the test of
// the same name one row at a time.
class StudentImportPathwayTest : public PageTest<StudentsFixture> {
    Q_OBJECT

private slots:
    // What the import said, line for line, after the rows went in.
    void importSummary_data() {
        // Every row below streams its values in the order of these columns, and QFETCH asks for
        // them by the same names and types. A column added here needs a value in each row and a
        // fetch in importSummary.
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("details"); // what the box holds under "Show Details..."
        QTest::addColumn<int>("listed");
        QTest::addColumn<QStringList>("streams"); // the school's classes of Grade 7 (JSS)
        QTest::newRow("template") << StudentImportDialog::templateCsv()
                                  << u"Records Imported: 2\nSkipped Rows: 0"_s << QString() << 2
                                  << QStringList();
        // There is no header, so the first learner is row 1. Amani goes in, row 2 repeats K-1, row
        // 3 has only blanks for a name, and Chausiku on row 4 goes in: two imported, two skipped.
        QTest::newRow("two notes") << QByteArray("K-1,Amani\nK-1,Baraka\nK-2,   \nK-3,Chausiku\n")
                                   << u"Records Imported: 2\nSkipped Rows: 2\n\nNotes (2):\n"
                                      "• Row 2: duplicate Admission No K-1 skipped.\n"
                                      "• Row 3: missing learner full name."_s
                                   << QString() << 2 << QStringList();
        // The header takes row 1, so the seven nameless learners stand on rows 2 to 8, which are
        // the row numbers the loop for the notes counts through.
        QByteArray seven("AdmissionNo,FullName\n");
        for (int i = 1; i <= 7; ++i)
            seven += QByteArray("X-") + QByteArray::number(i) + ",\n";
        // Each note is added with its line break in front, so the text starts with an empty piece
        // before the first break. Both cuts made from it below depend on that.
        QString notes;
        for (int row = 2; row <= 8; ++row)
            notes += QStringLiteral("\n• Row %1: missing learner full name.").arg(row);
        // Split at the line breaks, piece 0 is empty and pieces 1 to 5 are the notes for rows 2 to
        // 6, so section(0, 5) gives five notes with the leading break kept. mid(1) drops that
        // break and leaves all seven for the details.
        QTest::newRow("seven notes, five shown, all in the details")
            << seven
            << u"Records Imported: 0\nSkipped Rows: 7\n\nNotes (first 5 of 7; Show Details lists "
               u"every "
               "one):"_s +
                   notes.section(u'\n', 0, 5)
            << notes.mid(1) << 0 << QStringList();
        // A newly registered school has East and West; the import's default stream is North and
        // the template's learners are of Grade 10 and Grade 8. The refused rows head the notes and
        // each class the school lacks is one line.
        const QString notAClass =
            u"learner(s) admitted to %1 stream %2, which is not a class of the school."_s;
        // Both learners are imported although their classes are missing, so the class notes add to
        // the count of notes and not to the skipped rows: two notes beside "Skipped Rows: 0".
        QTest::newRow("template in a new school")
            << StudentImportDialog::templateCsv()
            << u"Records Imported: 2\nSkipped Rows: 0\n\nNotes (2):\n• 1 "_s +
                   notAClass.arg(u"Grade 10"_s, u"East"_s) + u"\n• 1 "_s +
                   notAClass.arg(u"Grade 8"_s, u"North"_s)
            << QString() << 2 << QStringList{u"East"_s, u"West"_s};
        // A file refused whole had no row read: no count of skipped rows stands in the box.
        QTest::newRow("a file refused whole")
            << QByteArray("Female,ADM-101,Amani Wanjiku,2014-03-02\nMale,ADM-102,Baraka Otieno,2014-01-01\n")
            << u"No records imported: the file was refused as a whole.\n\nNotes (1):\n• Row 1 is neither a "
               u"header "
               "the import knows nor a learner's row, so nothing was imported. The import reads these "
               "columns by "
               "their names, in any order: AdmissionNo, FullName, Gender, DOB, NEMIS_UPI, GradeLevel, "
               "Stream, "
               "Pathway, BoardingStatus, GuardianName, GuardianPhone; a file without a header holds them in "
               "that "
               "order."_s
            << QString() << 0 << QStringList();
        // The trailing underscore is needed because register is a reserved word in C++. The header
        // and eight learners fill rows 1 to 9.
        QByteArray register_("AdmissionNo,FullName\n");
        for (int i = 1; i <= 8; ++i)
            register_ += "N-" + QByteArray::number(i) + ",Learner " + QByteArray::number(i) + "\n";
        // These land on rows 10 and 11: the first repeats a number already used in this same file,
        // the second has no name.
        register_ += "N-1,Again\nN-9,\n";
        // The file names no grade and no stream, so the class in the note, Grade 7 (JSS) North,
        // comes from the import's defaults. The eight learners share one line, which makes three
        // notes with the two refused rows.
        QTest::newRow("refused rows before the class note")
            << register_
            << u"Records Imported: 8\nSkipped Rows: 2\n\nNotes (3):\n"
               "• Row 10: duplicate Admission No N-1 skipped.\n• Row 11: missing learner full name.\n• 8 "_s +
                   notAClass.arg(u"Grade 7 (JSS)"_s, u"North"_s)
            << QString() << 8 << QStringList{u"East"_s, u"West"_s};
    }

    // Runs once for each row of importSummary_data, going the whole way from the page's import
    // button to the summary box, the page's list and the audit log.
    void importSummary() {
        QFETCH(QByteArray, csv);
        QFETCH(QString, summary);
        QFETCH(QString, details);
        QFETCH(int, listed);
        QFETCH(QStringList, streams);
        // The classes are written straight into the table before the import runs. With an empty
        // list the school has no class at all, and those rows expect no note about missing
        // classes.
        for (const QString &stream : streams)
            QVERIFY(exec(m_fixture->db(),
                         u"INSERT INTO classes_and_streams (grade_level, stream_name, created_at) "
                         "VALUES ('Grade 7 (JSS)', '%1', '2026-01-01')"_s.arg(stream)));
        StudentsPage page;
        // The callback runs inside the click on the page's button, so it has to be in place before
        // it. A dialog of another type or title is rejected at once, and the checks on the summary
        // then fail.
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            auto *import = qobject_cast<StudentImportDialog *>(dialog);
            if (!import || import->windowTitle() != QLatin1String("Bulk Import Students from CSV"))
                return int(QDialog::Rejected);
            import->textBox()->setPlainText(QString::fromUtf8(csv));
            QTest::mouseClick(import->importButton(), Qt::LeftButton);
            return import->result();
        };
        QTest::mouseClick(buttonWithText(&page, QStringLiteral("Import Students CSV")), Qt::LeftButton);
        // The whole list of titles is compared, so a second, unexpected message box fails the test
        // as surely as a missing one.
        QCOMPARE(m_fixture->messageTitles(), QStringList{QStringLiteral("Student CSV Import Complete")});
        QCOMPARE(m_fixture->prompts.messages[0].text, summary);
        QCOMPARE(m_fixture->prompts.messages[0].details, details);
        QCOMPARE(page.displayedStudents().size(), listed);
        // One entry is expected per import whatever came of it, including the row where the file
        // was refused whole and no learner went in.
        QCOMPARE(auditCount(QStringLiteral("STUDENTS_CSV_IMPORT")), 1);
    }

    // Only blank lines: the dialog says so and stays open; nothing reaches the importer.
    // A long import shows its progress; cancelling keeps the learners imported so far and the
    // summary says where it stopped.
    void longImportShowsProgressAndCanBeCancelled() {
        // arg replaces every "%1" in the text, so a single number fills both the admission number
        // and the name: "P-1,Learner 1" up to "P-120,Learner 120".
        QString csv;
        for (int i = 1; i <= 120; ++i)
            csv += u"P-%1,Learner %1\n"_s.arg(i);
        // Makes the progress prompt answer with a cancel when it reaches 50. It must be set before
        // the import starts.
        m_fixture->prompts.cancelProgressAt = 50;
        StudentsPage page;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            auto *import = qobject_cast<StudentImportDialog *>(dialog);
            // The cast to int is needed because a lambda's return statements must all deduce one
            // type: result() is an int while QDialog::Rejected is an enumerator.
            if (!import) return int(QDialog::Rejected);
            import->textBox()->setPlainText(csv);
            QTest::mouseClick(import->importButton(), Qt::LeftButton);
            return import->result();
        };
        QTest::mouseClick(buttonWithText(&page, QStringLiteral("Import Students CSV")), Qt::LeftButton);
        // Progress is reported at 0 and then at 50, not for every row. The cancel at 50 leaves
        // rows 1 to 50 stored and makes row 51 the first one not imported. The extra parentheses
        // keep the commas inside the braces from splitting the macro's arguments.
        QCOMPARE(m_fixture->prompts.progressSteps, (QList<std::pair<int, int>>{{0, 120}, {50, 120}}));
        QCOMPARE(m_fixture->prompts.messages.last().text,
                 u"Records Imported: 50\nSkipped Rows: 0\n\nNotes (1):\n• Import cancelled at row "
                 "51 of 120; the 50 learner(s) imported before it were kept."_s);
        QCOMPARE(page.displayedStudents().size(), 50);
    }

    // The learner export of the demonstration school, with learners whose cells the export
    // quotes or guards against formulas (an apostrophe before "=" included), imports into a
    // fresh school with every field it carries equal; the fee balance it carries lands nowhere.
    // A line break stored in a name is written as a blank: no cell of a learner file holds one.
    void exportImportsBackIntoAFreshSchool() {
        DatabaseManager *dbm = DatabaseManager::instance();
        dbm->seedDemoData();
        StudentsFixture::signIn(QStringLiteral("Principal"));
        // Between them the rows hold values that begin with "=", "@" or "+", a comma and double
        // quotes inside a name, a line break, and apostrophes that belong to the value itself.
        // Those last ones must survive next to the apostrophe the export adds as a guard.
        const struct {
            const char16_t *admission, *name, *gender, *stream, *guardian, *phone;
        } awkward[] = {
            {u"ADM-X1", u"=HYPERLINK(\"x\"), Otieno", u"Female", u"East", u"@home", u"+254 711 000 001"},
            {u"ADM-X2", u"Wanjiku \"Shiru\" Mwangi, Jr", u"-", u"West", u"'Neill", u"+44 20 7946 0958"},
            {u"ADM-X3", u"Amina\nWanjiru", u"Male", u"", u"", u"+254711000003"},
            {u"ADM-X4", u"'=Achieng Otieno", u"Female", u"East", u"''+Mama Achieng", u"0711-000-004"},
        };
        for (const auto &row : awkward) {
            StudentRecord learner;
            learner.admission_no = QString::fromUtf16(row.admission);
            learner.full_name = QString::fromUtf16(row.name);
            learner.gender = QString::fromUtf16(row.gender);
            learner.grade_level = QStringLiteral("Grade 8 (JSS)");
            learner.stream = QString::fromUtf16(row.stream);
            learner.boarding_status = QStringLiteral("Boarding");
            learner.guardian_name = QString::fromUtf16(row.guardian);
            learner.guardian_phone = QString::fromUtf16(row.phone);
            QVERIFY(dbm->saveStudent(learner));
        }
        const QList<StudentRecord> school = dbm->fetchStudents(QString(), QString(), QString()).value();
        // Fourteen is the four learners saved above plus the ten of the demonstration data.
        QCOMPARE(school.size(), 14);
        // At least one learner must owe or hold money here. Otherwise the later check that every
        // imported balance is zero would pass without proving anything.
        QVERIFY(std::any_of(school.begin(), school.end(),
                            [](const StudentRecord &s) { return s.balance != Money(); }));

        const QString path = m_fixture->filePath(QStringLiteral("learners.csv"));
        {
            // The page lives only inside this block, so it is gone before the scratch database
            // takes the place of the one it was showing.
            StudentsPage page;
            m_fixture->prompts.fileNames.enqueue(path);
            page.onExportCsv();
        }
        QCOMPARE(m_fixture->messageTitles(), QStringList{QStringLiteral("Export Complete")});

        // From here on the same dbm pointer works on the scratch database. The list in school and
        // the exported file both had to be made before this line, since the learners they came
        // from are no longer what a fetch returns.
        ScratchDatabase fresh;
        QVERIFY(fresh.ok());
        const CsvImportResult result = dbm->importStudentsCsv(QString::fromUtf8(readFileBytes(path)));
        const QList<StudentRecord> back = dbm->fetchStudents(QString(), QString(), QString()).value();
        QCOMPARE(back.size(), school.size());
        // Lists the fields that must come back equal. The guardian's phone has to stay last,
        // because the loop below rewrites the expected phone through written.last().
        const auto exported = [](const StudentRecord &s) {
            return QStringList{s.admission_no,  s.full_name,     s.gender, s.dob,
                               s.nemis_upi,     s.grade_level,   s.stream, s.boarding_status,
                               s.guardian_name, s.guardian_phone};
        };
        // Learners are matched by position, which relies on both databases returning them in the
        // same order. The sizes were compared first, so back.at(i) stays in range.
        for (qsizetype i = 0; i < school.size(); ++i) {
            QStringList written = exported(school.at(i));
            // Applies the export's rule to the expected side: the stored "Amina\nWanjiru" has to
            // come back as "Amina Wanjiru".
            written.replaceInStrings(u"\n"_s, u" "_s);
            // The demonstration school's phones were stored as "+254..."; they come back in the
            // one form every writer stores.
            written.last() = canonicalPhone(written.last());
            QCOMPARE(exported(back.at(i)), written);
            QCOMPARE(back.at(i).balance.cents(), 0);
        }
        // The remark about the balance column is the only message allowed, so none of the awkward
        // cells may have raised a note on its way in.
        QCOMPARE(result.messages,
                 QStringList{QStringLiteral("Column FeeBalance was not imported: a "
                                            "learner's fee balance comes from the fee ledger.")});
        QCOMPARE(result.imported, int(school.size()));
        QCOMPARE(result.skipped, 0);
    }

    void blankTextIsRefusedAndTheDialogStaysOpen() {
        StudentsPage page;
        // Neither Rejected (0) nor Accepted (1), so a callback that never ran cannot be taken for
        // a refused import.
        int result = -1;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            auto *import = qobject_cast<StudentImportDialog *>(dialog);
            import->textBox()->setPlainText(QStringLiteral("  \n\t\n   \n"));
            QTest::mouseClick(import->importButton(), Qt::LeftButton);
            // A dialog's result is Rejected until it is accepted, so reading it right after the
            // click shows that the button did not accept the blank text.
            result = import->result();
            return result;
        };
        page.onImportCsv();
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(m_fixture->messageTitles(), QStringList{QStringLiteral("Empty CSV")});
        QCOMPARE(m_fixture->prompts.messages[0].text,
                 QStringLiteral("Load or paste CSV student rows before importing."));
        QCOMPARE(auditCount(QStringLiteral("STUDENTS_CSV_IMPORT")), 0);
    }

    // A chosen file replaces what was typed; a file that cannot be read changes nothing.
    void chooseFileLoadsOrSaysWhy() {
        StudentImportDialog dialog;
        QCOMPARE(dialog.textBox()->toPlainText(), QString());
        // The sample rows are a placeholder: they show while the box is empty but are not part of
        // its text, so an untouched box still reads as empty.
        QVERIFY(dialog.textBox()->placeholderText().startsWith(QStringLiteral(
            "AdmissionNo,FullName,Gender,DOB,NEMIS_UPI,GradeLevel,Stream,Pathway,BoardingStatus,"
            "GuardianName,GuardianPhone\nADM-2026-101,")));
        QCOMPARE(dialog.statusLabel()->text(),
                 QStringLiteral("No file loaded yet — choose a CSV or paste sample rows below."));
        dialog.textBox()->setPlainText(QStringLiteral("typed before"));

        const QString good = m_fixture->filePath(QStringLiteral("register.csv"));
        // The file ends its lines with CR LF, and the box is expected to hold plain line feeds.
        QVERIFY(writeFileBytes(good, "AdmissionNo,FullName\r\nADM-9,Wairimu Njoki\r\n"));
        m_fixture->prompts.fileNames.enqueue(good);
        QTest::mouseClick(dialog.chooseButton(), Qt::LeftButton);
        QCOMPARE(dialog.textBox()->toPlainText(),
                 QStringLiteral("AdmissionNo,FullName\nADM-9,Wairimu Njoki\n"));
        QCOMPARE(dialog.statusLabel()->text(), good);
        // The label shows a path chosen by the user. As plain text, a file name that happens to
        // contain markup is shown letter for letter instead of being rendered.
        QCOMPARE(dialog.statusLabel()->textFormat(), Qt::PlainText);

        // A "%2" in the name must not take the size's place in the message.
        const QString oversized = m_fixture->filePath(QStringLiteral("huge%2.csv"));
        {
            QFile file(oversized);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One past the limit is the smallest size that must be refused. Resizing sets the
            // length without the test having to write that many bytes.
            QVERIFY(file.resize(kCsvImportMaxChars + 1));
        }
        // A device that never ends and a pipe nobody writes to are not read at all.
        const QString pipe = m_fixture->filePath(QStringLiteral("pipe.csv"));
        // Opening a pipe for reading waits until someone opens it for writing. Nobody does here,
        // so a dialog that opened the path before looking at its type would hang the test. mkfifo
        // takes the name in the file system's own encoding.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // The order of this list fixes the indices of the messages checked below: 0 is the
        // vanished file, 1 the oversized one, 2 the endless device and 3 the pipe.
        for (const QString &path :
             {m_fixture->filePath(QStringLiteral("vanished.csv")), oversized, u"/dev/zero"_s, pipe}) {
            m_fixture->prompts.fileNames.enqueue(path);
            QTest::mouseClick(dialog.chooseButton(), Qt::LeftButton);
        }
        QCOMPARE(m_fixture->messageTitles(),
                 (QStringList{u"Read Failed"_s, u"Read Failed"_s, u"Read Failed"_s, u"Read Failed"_s}));
        QCOMPARE(m_fixture->prompts.messages[0].text, u"No such file or directory"_s);
        QCOMPARE(m_fixture->prompts.messages[2].text, u"/dev/zero is not a regular file."_s);
        QCOMPARE(m_fixture->prompts.messages[3].text, pipe + u" is not a regular file."_s);
        QCOMPARE(m_fixture->prompts.messages[1].text,
                 QStringLiteral("%1 is larger than 20 MB. Split it into smaller files and import them one by "
                                "one.")
                     .arg(oversized));
        // After four failed reads the box and the label still show the last file that loaded, so
        // neither may be touched before a read has succeeded.
        QCOMPARE(dialog.textBox()->toPlainText(),
                 QStringLiteral("AdmissionNo,FullName\nADM-9,Wairimu Njoki\n"));
        QCOMPARE(dialog.statusLabel()->text(), good);

        // Cancelled chooser: nothing changes, nothing is said.
        QTest::mouseClick(dialog.chooseButton(), Qt::LeftButton);
        // Five names were queued and five clicks used them up, so this last chooser had none to
        // return. The count stays at the four failures.
        QCOMPARE(m_fixture->prompts.messages.size(), 4);
    }

    // A class list as a school's spreadsheet saved it loads with every accent and line.
    void chosenFileReadsInItsOwnEncoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // WriteBom puts the byte order mark in front, so the bytes begin with FF FE as UTF-16
        // files from a spreadsheet do.
        QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        const QByteArray unicode = utf16(u"AdmissionNo,FullName\r\nADM-9,Wanjĩru Mũthoni\r\n"_s);
        QTest::newRow("UTF-16") << unicode << u"AdmissionNo,FullName\nADM-9,Wanjĩru Mũthoni\n"_s;
        // The literal is split after \xE9 and \xF1 because a hex escape swallows every hex digit
        // that follows: "\xE9e" would be read as one oversized escape. The byte E9 followed by a
        // plain "e" is not valid UTF-8, so the file cannot be read as that.
        QTest::newRow("Windows-1252") << QByteArray("AdmissionNo,FullName\r\nADM-9,Ren\xE9"
                                                    "e Nu\xF1"
                                                    "ez\r\n")
                                      << u"AdmissionNo,FullName\nADM-9,Renée Nuñez\n"_s;
        // C4 A9 is the UTF-8 form of "ĩ". Each lone carriage return has to become one line feed,
        // or the whole file would stand on a single line.
        QTest::newRow("lone CR line ends") << QByteArray("AdmissionNo,FullName\rADM-9,Wanj\xC4\xA9ru\r")
                                           << u"AdmissionNo,FullName\nADM-9,Wanjĩru\n"_s;
    }
    void chosenFileReadsInItsOwnEncoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        StudentImportDialog dialog;
        const QString path = m_fixture->filePath(QStringLiteral("register.csv"));
        QVERIFY(writeFileBytes(path, bytes));
        m_fixture->prompts.fileNames.enqueue(path);
        QTest::mouseClick(dialog.chooseButton(), Qt::LeftButton);
        // An empty list means no box was shown: a file in another encoding loads without a warning
        // or a question.
        QCOMPARE(m_fixture->messageTitles(), QStringList());
        QCOMPARE(dialog.textBox()->toPlainText(), text);
    }

    // The template file byte for byte; it imports both sample learners; a refused target (a
    // device) says so.
    void templateIsWrittenAndImports() {
        StudentImportDialog dialog;
        const QString path = m_fixture->filePath(QStringLiteral("template.csv"));
        m_fixture->prompts.fileNames.enqueue(path);
        QTest::mouseClick(dialog.templateButton(), Qt::LeftButton);
        // The first learner's pathway contains commas, so that cell is quoted; without the quotes
        // it would spread over several columns and push the residency and guardian out of place.
        const QByteArray expected =
            "AdmissionNo,FullName,Gender,DOB,NEMIS_UPI,GradeLevel,Stream,Pathway,BoardingStatus,GuardianName,"
            "GuardianPhone\n"
            "ADM-2026-101,Achieng Wanjiru Otieno,Female,2011-05-14,NEM-2026-011,Grade 10,East,\"STEM "
            "(Science, "
            "Technology, Engineering & Mathematics)\",Boarding,Grace Akinyi Otieno,+254712345678\n"
            "ADM-2026-102,Brian Kiprono Mutai,Male,2012-08-20,NEM-2026-012,Grade 8,North,General CBC (PP1 - "
            "Grade "
            "9),Day Scholar,Joseph Kiprotich Mutai,+254723456789\n";
        QCOMPARE(readFileBytes(path), expected);
        QCOMPARE(m_fixture->prompts.suggestedFileNames,
                 QStringList{u"quellora_students_import_template.csv"_s});
        QCOMPARE(m_fixture->messageTitles(), QStringList{u"Template Saved"_s});
        QCOMPARE(m_fixture->prompts.messages[0].text, QStringLiteral("Template saved to:\n%1").arg(path));
        // Saving the template only writes the file. The sample learners must not appear in the
        // box, where the next click on import would take them in.
        QVERIFY(dialog.textBox()->toPlainText().isEmpty());

        const CsvImportResult result =
            DatabaseManager::instance()->importStudentsCsv(QString::fromUtf8(expected));
        QCOMPARE(result.imported, 2);
        // Two conversions are checked on this learner: the quoted pathway comes back as one value
        // with its commas, and +254712345678 is stored as 0712345678.
        const StudentRecord girl =
            DatabaseManager::instance()
                ->fetchStudentById(StudentsFixture::idOf(QStringLiteral("ADM-2026-101")))
                .value();
        QCOMPARE(girl.pathway, QStringLiteral("STEM (Science, Technology, Engineering & Mathematics)"));
        QCOMPARE(girl.guardian_phone, QStringLiteral("0712345678"));

        // Clearing the earlier success makes the failure message number 0 again and the only title
        // in the list.
        m_fixture->prompts.messages.clear();
        // On Linux this device can be opened, but every write to it fails for lack of space, so
        // the template cannot be saved there whichever step notices it.
        m_fixture->prompts.fileNames.enqueue(QStringLiteral("/dev/full"));
        QTest::mouseClick(dialog.templateButton(), Qt::LeftButton);
        QCOMPARE(m_fixture->messageTitles(), QStringList{u"Template Not Saved"_s});
        QCOMPARE(m_fixture->prompts.messages[0].kind, QStringLiteral("warning"));
    }

    // Which learners the pathway dialog offers and which one it starts on.
    void pathwayLearnerBox_data() {
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("pathway");
        // Three of the seven seeded learners are in Grade 8 (JSS), and the box offers just those.
        // The one at index 1, which the test makes current, is ADM-005, so the box opens on her
        // and shows her stored pathway.
        QTest::newRow("listed learners, selected one current")
            << u"Grade 8 (JSS)"_s << QString() << 3 << u"Esther Njeri (ADM-005) — Grade 8 (JSS)"_s
            << u"Arts & Sports Science"_s;
        // Nobody chosen: no pathway either, never the first of the list.
        QTest::newRow("nobody listed: the whole register, nobody chosen")
            << u"All Grades"_s << u"nobody at all"_s << 7 << QString() << QString();
    }

    void pathwayLearnerBox() {
        QFETCH(QString, grade);
        QFETCH(QString, search);
        QFETCH(int, items);
        QFETCH(QString, current);
        QFETCH(QString, pathway);
        QVERIFY(m_fixture->seedRegister());
        StudentsPage page;
        // The filters come before the choice of a row, because index 1 is meant within the
        // filtered list. When the search leaves nobody there is no such row, and the choice is
        // skipped.
        page.findChild<QComboBox *>(QStringLiteral("gradeFilter"))->setCurrentText(grade);
        page.findChild<QLineEdit *>(QStringLiteral("studentSearch"))->setText(search);
        if (!page.displayedStudents().isEmpty())
            page.table()->setCurrentIndex(page.table()->model()->index(1, 0));
        int count = -1;
        QString shown, pathwayText;
        // The texts are copied out while the dialog is open, and the dialog is then rejected, so
        // the test can also check that looking at it stores nothing.
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            auto *pathwayDialog = qobject_cast<SeniorPathwayDialog *>(dialog);
            count = pathwayDialog->learnerBox()->count();
            shown = pathwayDialog->learnerBox()->currentText();
            pathwayText = pathwayDialog->pathwayBox()->currentText();
            return int(QDialog::Rejected);
        };
        page.onAssignSeniorPathway();
        QCOMPARE(m_fixture->prompts.dialogTitles,
                 QStringList{u"2026+ CBC Senior School 3-Pathway Assignment"_s});
        QCOMPARE(count, items);
        QCOMPARE(shown, current);
        QCOMPARE(pathwayText, pathway);
        QVERIFY(m_fixture->prompts.messages.isEmpty());
        QCOMPARE(auditCount(QStringLiteral("STUDENT_UPDATE")), 0);
    }

    // The typed pathway, trimmed, goes to the learner chosen in the box, whatever the grade;
    // once typed, the pathway text does not follow the learner box.
    void pathwayIsSavedForTheChosenLearner() {
        QVERIFY(m_fixture->seedRegister());
        StudentsPage page;
        // Row 2 is ADM-003, whose stored pathway is the STEM one that the callback expects to find
        // when the dialog opens.
        page.table()->setCurrentIndex(page.table()->model()->index(2, 0));
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            auto *pathwayDialog = qobject_cast<SeniorPathwayDialog *>(dialog);
            // The Qt Test macros leave the function with a bare return, which a callback returning
            // int cannot do. A mismatch returns Rejected instead, and the missing "Pathway
            // Updated" message fails the test afterwards.
            if (pathwayDialog->pathwayBox()->currentText() !=
                QLatin1String("STEM (Science, Technology, Engineering & Mathematics)"))
                return int(QDialog::Rejected);
            QLineEdit *typed = pathwayDialog->pathwayBox()->lineEdit();
            typed->selectAll();
            QTest::keyClicks(typed, QStringLiteral("  Agriculture Track  "));
            // The learner is switched after the typing, from ADM-003 to the first entry, ADM-001.
            // That order matters: it shows that the box refills from the learner only while its
            // text is untouched.
            pathwayDialog->learnerBox()->setCurrentIndex(0);
            if (typed->text() != QLatin1String("  Agriculture Track  ")) return int(QDialog::Rejected);
            QTest::mouseClick(pathwayDialog->saveButton(), Qt::LeftButton);
            return pathwayDialog->result();
        };
        page.onAssignSeniorPathway();
        QCOMPARE(m_fixture->messageTitles(), QStringList{u"Pathway Updated"_s});
        QCOMPARE(m_fixture->prompts.messages[0].text,
                 QStringLiteral("Achieng Otieno (ADM-001) assigned to:\nAgriculture Track"));
        QCOMPARE(page.displayedStudents().first().pathway, QStringLiteral("Agriculture Track"));
        QCOMPARE(auditCount(QStringLiteral("STUDENT_UPDATE")), 1);
        // Nothing else of the learner changed, the computed lock included.
        QCOMPARE(
            scalar(m_fixture->db(), QStringLiteral("SELECT fee_locked || stream || grade_level FROM students "
                                                   "WHERE admission_no = 'ADM-001'"))
                .toString(),
            QStringLiteral("0NorthGrade 7 (JSS)"));
    }

    // A pathway nobody chose is never stored: the box shows the chosen learner's own pathway
    // (none for a learner without one) until the user picks or types another, and a save with it
    // untouched keeps what each learner held.
    void untouchedPathwayKeepsTheLearnersOwn() {
        QVERIFY(m_fixture->seedRegister());
        StudentsPage page;
        // A search that matches nobody makes the dialog offer the whole register with nobody
        // chosen, so every pathway seen below comes from a switch made in the callback.
        page.findChild<QLineEdit *>(QStringLiteral("studentSearch"))->setText(u"nobody at all"_s);
        const QString stem = u"STEM (Science, Technology, Engineering & Mathematics)"_s;
        QStringList shown;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            auto *pathwayDialog = qobject_cast<SeniorPathwayDialog *>(dialog);
            QComboBox *learners = pathwayDialog->learnerBox();
            // The learner without a pathway stands between two who have one, so a box that merely
            // kept the previous text would show up. The last one, ADM-003, is still chosen when
            // Save is clicked.
            for (const char *admission : {"ADM-005", "ADM-001", "ADM-003"}) {
                // The entries read like "Esther Njeri (ADM-005) — Grade 8 (JSS)", so the admission
                // number is looked for anywhere in the text.
                learners->setCurrentIndex(learners->findText(QString::fromLatin1(admission), Qt::MatchContains));
                shown << pathwayDialog->pathwayBox()->currentText();
            }
            QTest::mouseClick(pathwayDialog->saveButton(), Qt::LeftButton);
            return pathwayDialog->result();
        };
        page.onAssignSeniorPathway();
        QCOMPARE(shown, (QStringList{u"Arts & Sports Science"_s, QString(), stem}));
        // ADM-003 was saved with the text the box showed, her own. ADM-001 was only passed over,
        // so that row must still have no pathway.
        QCOMPARE(scalar(m_fixture->db(), u"SELECT pathway FROM students WHERE admission_no = 'ADM-003'"_s)
                     .toString(),
                 stem);
        QCOMPARE(scalar(m_fixture->db(), u"SELECT pathway FROM students WHERE admission_no = 'ADM-001'"_s)
                     .toString(),
                 QString());
    }

    // A refused save keeps the dialog and the choice; a learner gone in the meantime is skipped.
    void pathwayFailuresKeepOrSkip() {
        QVERIFY(m_fixture->seedRegister());
        // The trigger makes the database abort each update of a learner's row, so the save fails
        // below the dialog while reading and deleting still work.
        QVERIFY(
            exec(m_fixture->db(), QStringLiteral("CREATE TRIGGER frozen BEFORE UPDATE ON students "
                                                 "BEGIN SELECT RAISE(ABORT, 'register is frozen'); END")));
        StudentsPage page;
        int result = -1;
        QString kept;
        // The same callback serves both calls below, each overwriting result and kept: first for
        // the save the trigger refuses, then for the learner who is gone.
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            auto *pathwayDialog = qobject_cast<SeniorPathwayDialog *>(dialog);
            pathwayDialog->pathwayBox()->setEditText(QStringLiteral("Arts & Sports Science"));
            QTest::mouseClick(pathwayDialog->saveButton(), Qt::LeftButton);
            result = pathwayDialog->result();
            kept = pathwayDialog->pathwayBox()->currentText();
            return result;
        };
        page.table()->setCurrentIndex(page.table()->model()->index(0, 0));
        page.onAssignSeniorPathway();
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(kept, QStringLiteral("Arts & Sports Science"));
        QCOMPARE(m_fixture->messageTitles(), QStringList{u"Pathway Save Failed"_s});
        QVERIFY(m_fixture->prompts.messages[0].text.contains(engineSentence(EngineTrouble::Other)));

        m_fixture->prompts.messages.clear();
        // The row is deleted behind the page's back, so the page still lists ADM-001 and offers
        // her. The update then matches no row, the trigger has nothing to fire on, and the dialog
        // closes as accepted without a message.
        QVERIFY(exec(m_fixture->db(), QStringLiteral("DELETE FROM students WHERE admission_no = 'ADM-001'")));
        page.onAssignSeniorPathway();
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(m_fixture->prompts.messages.isEmpty());
    }

    // With no learner anywhere, saving does nothing.
    void pathwayWithAnEmptyRegister() {
        StudentsPage page;
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            QTest::mouseClick(qobject_cast<SeniorPathwayDialog *>(dialog)->saveButton(), Qt::LeftButton);
            return dialog->result();
        };
        page.onAssignSeniorPathway();
        // The dialog does open with no learner to offer. The click on Save must then neither
        // complain nor write an audit entry.
        QCOMPARE(m_fixture->prompts.dialogTitles.size(), 1);
        QVERIFY(m_fixture->prompts.messages.isEmpty());
        QCOMPARE(auditCount(QStringLiteral("STUDENT_UPDATE")), 0);
    }

    // Both dialogs drawn in both themes; with QUELLORA_SCREENSHOT_DIR set the pictures are kept.
    void drawsInBothThemes_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void drawsInBothThemes() {
        QFETCH(bool, dark);
        // The theme applies to the whole application, so it stays on for later tests until the
        // last line of this one sets the light theme again.
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        QVERIFY(m_fixture->seedRegister());
        StudentImportDialog import;
        import.textBox()->setPlainText(QString::fromUtf8(StudentImportDialog::templateCsv()));
        // The empty record stands for no current learner, so the dialog is drawn with nobody
        // chosen.
        SeniorPathwayDialog pathway(DatabaseManager::instance()->fetchStudents({}, {}, {}).value(),
                                    StudentRecord());
        // The casts give both entries the type QDialog *. Without them the list would hold two
        // different pointer types and the loop would not compile.
        for (QDialog *dialog : {static_cast<QDialog *>(&import), static_cast<QDialog *>(&pathway)}) {
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            // Lets pending layout and style changes take effect, since the widths measured next
            // are only final after that.
            QApplication::processEvents();
            for (const QLabel *caption : dialog->findChildren<QLabel *>())
                QVERIFY2(caption->width() >= caption->minimumSizeHint().width(), qPrintable(caption->text()));
            const QImage image = dialog->grab().toImage();
            // grab returns an image in device pixels, so on a screen with a ratio of 2 it is twice
            // the dialog's size in each direction.
            QCOMPARE(image.size(), dialog->size() * dialog->devicePixelRatio());
            QVERIFY(keepPicture(
                image, QStringLiteral("%1-%2").arg(dialog->objectName(),
                                                   dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
        applyLightTheme(qApp);
    }
};

// Makes the application object and runs the private slots as tests. The moc include after it is
// needed because a Q_OBJECT class declared in a source file has its meta-object code pulled in by
// that same file.
QTEST_MAIN(StudentImportPathwayTest)
#include "tst_studentimportpathway.moc"
