/*
 * Drives the learner and marks CSV imports end to end and checks what they leave in the database,
 * in the messages returned and in the audit trail. Most tests open a ScratchDatabase of their own,
 * set up the classes, subjects and learners the case needs, import a text through DatabaseManager,
 * then compare the stored rows, the counts and the wording with figures written out beforehand.
 * The file-encoding tests go through a saved file and readImportFile first. Order matters in the
 * setup: classes and school subjects must be in place before the import, since the cells are
 * judged against them. The signed-in user and the pinned clock are shared state, set and put back
 * by the fixture slots around the tests.
 */
#include "AcademicFixture.h"
#include "core/academics/AssessmentStore.h"
#include "core/academics/ClassRanking.h"
#include "core/academics/ReportCardStore.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/AuditedChange.h"
#include "core/database/DataHelpers.h"
#include "core/database/EngineWords.h"
#include "core/learners/ClassCells.h"
#include "core/learners/LearnerRecords.h"
#include "core/learners/StudentStore.h"
#include "core/util/Clock.h"
#include "core/util/Csv.h"
#include "core/util/Files.h"
#include "support/AuditChain.h"
#include "support/OtherConnection.h"
#include "support/SqliteSteps.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Gives the students table as "admission|name" lines. The trailing underscore is needed because
// register is a reserved word in C++. A query that fails yields an empty list, which then shows up
// as a difference in the caller's comparison.
QStringList register_(const QSqlDatabase &db) {
    QStringList rows;
    QSqlQuery query(db);
    // Ordering by id gives the order of insertion, so a test can expect the rows it had before
    // followed by the new ones in the order of the file.
    query.exec(u"SELECT admission_no, full_name FROM students ORDER BY id"_s);
    while (query.next())
        rows << query.value(0).toString() + u'|' + query.value(1).toString();
    return rows;
}

// Gives the assessments as "admission|subject|score|remark" lines in the order they were stored.
// The inner join drops a mark whose learner row is gone. QString::number writes a double without
// trailing zeros, so 82.0 is compared as "82" and 70.5 as "70.5".
QStringList storedMarks(const QSqlDatabase &db) {
    QStringList rows;
    QSqlQuery query(db);
    query.exec(
        u"SELECT s.admission_no, a.subject, a.score, a.teacher_remarks FROM assessments a JOIN students s "
        "ON s.id = a.student_id ORDER BY a.id"_s);
    while (query.next())
        rows << u"%1|%2|%3|%4"_s.arg(query.value(0).toString(), query.value(1).toString(),
                                     QString::number(query.value(2).toDouble()), query.value(3).toString());
    return rows;
}

// A school's class list of 320 learners in six classes, as an office keeps it: the names in
// "Surname" and "Other Names" columns, the classes written every way the office writes them,
// dates of birth day first, phones in five shapes and one cell with two numbers. The office's
// slips (corrected: none) are rows whose class, date or phone the school cannot take.
struct ClassList {
    QString text;
    // Every row: "admission|name|grade|stream|dob|guardian phone|emergency phone" as stored.
    QStringList learners;
    // The rows the school cannot take, by their line, with what their refusal names.
    QMap<int, QString> slips;
};

// The order is part of the contract: classList picks the spellings of a class by its place here,
// so a class added or moved needs the same change in that table. Two streams for each grade make a
// bare "Grade 7" ambiguous, and the absence of a North stream makes "6 North" name no class.
const QList<LearnerClass> kSixClasses = {{u"Grade 6"_s, u"East"_s},       {u"Grade 6"_s, u"West"_s},
                                         {u"Grade 7 (JSS)"_s, u"East"_s}, {u"Grade 7 (JSS)"_s, u"West"_s},
                                         {u"Grade 8 (JSS)"_s, u"East"_s}, {u"Grade 8 (JSS)"_s, u"West"_s}};

// Builds the list by arithmetic on the row number alone, so two calls with the same names give the
// same learners, whether corrected or not. The learners field is filled with the right values even
// for a row given a slip; the test filters those out by line for the first import and expects the
// whole list after the corrected one.
ClassList classList(const QStringList &surnames, const QStringList &otherNames, bool corrected) {
    // Each class as offices write it, by the class's place in kSixClasses.
    const QList<QStringList> writings = {
        {u"Grade 6 East"_s, u"6 East"_s, u"6E"_s, u"6 east"_s},
        {u"6 West"_s, u"6W"_s, u"Gr. 6 - W"_s, u"grade 6 west"_s},
        {u"Grade 7 East"_s, u"7 East"_s, u"7E"_s, u"Gr. 7 - E"_s, u"7 east"_s},
        {u"Grade 7 (JSS) West"_s, u"7W"_s, u"7 West"_s, u"G7W"_s},
        {u"8 East"_s, u"8E"_s, u"Grade 8 East"_s, u"8 east"_s},
        {u"8W"_s, u"8 West"_s, u"Grade 8 JSS West"_s, u"Gr.8 W"_s}};
    ClassList list;
    list.text = u"S/No,Adm No,Surname,Other Names,Sex,D.O.B,Class,Parent/Guardian,Phone\r\n"_s;
    // Starting from 1 keeps the serial number, the admission number (1000 + i) and the line (i +
    // 1) in step. The admission numbers run from ADM-1001 to ADM-1320, four digits throughout, so
    // sorting them as text keeps the order of this loop.
    for (int i = 1; i <= 320; ++i) {
        const int line = i + 1;
        // Deals the classes out in turn: row 1 gets place 0, row 6 place 5 and row 7 place 0
        // again.
        const int place = (i - 1) % kSixClasses.size();
        const LearnerClass &learnerClass = kSixClasses.at(place);
        // The quotient moves to the next spelling after each round of the classes. Row 8 has place
        // 1 and 8 / 6 = 1, so it is written "6W". The cell is not const because a slip may replace
        // it further down.
        QString classCell = writings.at(place).at((i / kSixClasses.size()) % writings.at(place).size());
        // Days run from 1 to 28, so with a month from 1 to 12 the result is a real date whichever
        // month it meets, February included.
        const int day = 1 + i % 28;
        const int month = 1 + i % 12;
        // Every third row is written in ISO form and the others day first without padding. Row 29
        // has day 2 and month 6, is written "2/6/2012" and must be stored as 2012-06-02; a
        // month-first reading would store 2012-02-06 and fail the comparison.
        QString dob = i % 3 == 0 ? u"%1-%2-%3"_s.arg(2012)
                                       .arg(month, 2, 10, QLatin1Char('0'))
                                       .arg(day, 2, 10, QLatin1Char('0'))
                                 : u"%1/%2/2012"_s.arg(day).arg(month);
        // Worked out apart from the cell, so the expected date does not depend on how the cell was
        // written or on the date slip of row 150.
        const QString storedDob =
            u"2012-%1-%2"_s.arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
        // Nine digits without the leading 0: row 17 gives 700000017. The phone shapes below are
        // built from this, and the stored form is "0" followed by it.
        const QString national = u"7%1"_s.arg(i, 8, 10, QLatin1Char('0'));
        QString phone;
        // The remainder by five picks the shape, so each shape covers 64 of the 320 rows. Row 5 is
        // written 254700000005, row 1 "+254 700 000001", row 2 "0700 000 002", row 3 700000003 and
        // row 4 "0700-000004"; each must end as 0 and the nine digits.
        switch (i % 5) {
        case 0:
            phone = u"254"_s + national;
            break;
        case 1:
            phone = u"+254 %1 %2"_s.arg(national.left(3), national.mid(3));
            break;
        case 2:
            phone = u"0%1 %2 %3"_s.arg(national.left(3), national.mid(3, 3), national.mid(6));
            break;
        case 3:
            // The shape that has lost its leading 0. The slips fall on rows whose remainder is 0
            // or 2, so none of these 64 rows is refused, and the test can expect a note counting
            // exactly 64 repaired numbers.
            phone = national;
            break;
        default:
            phone = u"0%1-%2"_s.arg(national.left(3), national.mid(3));
            break;
        }
        QString emergency;
        if (i == 17) {
            phone = u"0%1 / 0722000017"_s.arg(national);
            emergency = u"0722000017"_s;
        }
        // A slip is written over the good cell and recorded under its line together with the
        // opening words of the refusal. The branches exclude each other, so a row has at most one
        // slip and one message.
        if (!corrected) {
            // Hits rows 7, 47, 87, 127, 167, 207, 247 and 287, eight in number. With rows 100, 150
            // and 250 that makes the eleven slips the test counts.
            if (i % 40 == 7) {
                // Character 6 of "Grade 6" or "Grade 7 (JSS)" is the digit, so row 7 reads "6
                // North", a stream the school does not hold.
                classCell = u"%1 North"_s.arg(learnerClass.grade.mid(6, 1));
                list.slips.insert(line, u"Class \"%1\" names no class of the school"_s.arg(classCell));
            } else if (i == 100) {
                // Row 100 belongs to Grade 7 West, but the grade alone fits East as well, so the
                // import has to refuse rather than choose.
                classCell = u"Grade 7"_s;
                list.slips.insert(line, u"Class \"Grade 7\" names more than one class of the school"_s);
            } else if (i == 150) {
                // A well-formed date that does not exist. It must be refused by name, not rolled
                // over into March or stored as typed.
                dob = u"31/02/2012"_s;
                list.slips.insert(line, u"D.O.B \"31/02/2012\" was not read as a date of birth"_s);
            } else if (i == 250) {
                // Four digits are too few for a phone number, so the whole row is refused and the
                // learner is not admitted with a useless number.
                phone = u"0711"_s;
                list.slips.insert(line, u"Phone \"0711\" is not a phone number"_s);
            }
        }
        // The two name lists have different lengths in the tests that use this, so surnames and
        // other names combine in changing pairs and a shifted name would be noticed.
        const QString surname = surnames.at(i % surnames.size());
        const QString others = otherNames.at(i % otherNames.size());
        // The nine values go in through one call, which replaces the places in a single pass.
        // Chained calls would look for places again inside values already put in.
        list.text += u"%1,ADM-%2,%3,%4,%5,%6,%7,%8,\"%9\"\r\n"_s.arg(
            QString::number(i), QString::number(1000 + i), surname, others, i % 2 ? u"Female"_s : u"Male"_s,
            dob, classCell, u"Guardian %1"_s.arg(i), phone);
        // The cells follow the column order of storedLearners. The name is surname, blank, other
        // names, and the class is the school's own spelling whatever the cell said.
        list.learners << QStringList{u"ADM-%1"_s.arg(1000 + i),
                                     surname + u' ' + others,
                                     learnerClass.grade,
                                     learnerClass.stream,
                                     storedDob,
                                     u"0"_s + national,
                                     emergency}
                             .join(u'|');
    }
    return list;
}

// Reads the learners in the shape of ClassList::learners. The sort is by admission number rather
// than id because the corrected file adds the refused rows last, and an order by id would no
// longer match the list.
QStringList storedLearners(const QSqlDatabase &db) {
    return queryRows(db, u"SELECT admission_no, full_name, grade_level, stream, dob, guardian_phone, "
                         "emergency_phone FROM students ORDER BY admission_no"_s);
}

// Inserts the classes one by one and stops at the first the database refuses; those before it
// stay. The scratch database is thrown away afterwards, so no rollback is needed.
bool addClasses(const QSqlDatabase &db, const QList<LearnerClass> &classes) {
    for (const LearnerClass &each : classes)
        if (!exec(db, u"INSERT INTO classes_and_streams (grade_level, stream_name, created_at) VALUES ('%1', "
                      "'%2', '2026-01-01')"_s.arg(each.grade, each.stream)))
            return false;
    return true;
}

// The bytes a school's spreadsheet saves: Windows-1252 holds only the characters it has.
QByteArray windows1252(const QString &text) {
    // Builds the bytes by hand: ASCII and U+00A0 to U+00FF have the same value in Windows-1252 as
    // in Unicode, and the curly apostrophe U+2019 is byte 92 hex. A character outside these
    // returns an empty array, which the caller checks, so a name the encoding cannot hold stops
    // the test instead of being quietly changed.
    QByteArray bytes;
    for (const QChar c : text) {
        if (c == QChar(0x2019))
            bytes += '\x92';
        else if (c.unicode() < 0x80 || (c.unicode() >= 0xA0 && c.unicode() <= 0xFF))
            bytes += char(c.unicode());
        else
            return QByteArray();
    }
    return bytes;
}

// The bytes saved as a class list and imported as the desk imports a file chosen for it.
void importSavedFile(const QByteArray &bytes, CsvImportResult *result) {
    // The folder lives until this function returns, long enough for the file to be written and
    // read. The result goes out through a pointer because QVERIFY and QCOMPARE return from the
    // enclosing function without a value, so it has to be void.
    QTemporaryDir folder;
    const QString path = folder.filePath(u"class-list.csv"_s);
    QVERIFY(writeFileBytes(path, bytes));
    QString text;
    // A file that cannot be read ends the helper here and leaves the result untouched. The return
    // leaves this function alone, so callers must ask QTest::currentTestFailed() before they look
    // at the result.
    QCOMPARE(readImportFile(path, &text), ImportFileRead::Read);
    *result = DatabaseManager::instance()->importStudentsCsv(text);
}

} // namespace

// Qt Test calls the private slots: a slot whose name ends in _data fills a table, and the slot
// without the ending runs once for each row of it. init and cleanup run around each of those runs,
// so a row does not inherit the user another row signed in.
class CsvImportTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test. The pinned time is what "today" means for the tests that
    // follow: learnerImportFillsDefaults expects 2026-02-02 as the admission date, so the two must
    // change together.
    void initTestCase() {
        setApplicationIdentity();
        Clock::pin(QDateTime(QDate(2026, 2, 2), QTime(8, 0, 0)));
    }
    // Lets the clock run again once the last test is done, since the pin is global to the process.
    void cleanupTestCase() { Clock::unpin(); }
    // Marks are imported by a role that records them, unless a test signs in another.
    void init() { DatabaseManager::instance()->setCurrentUser(userOfRole(u"Principal"_s)); }
    // Puts an empty user back after each run, whether it passed or failed, so a test that signs in
    // a teacher or the head leaves nobody signed in for the next one.
    void cleanup() { DatabaseManager::instance()->setCurrentUser(UserRecord()); }

    // An import at a desk whose account was switched off at another desk is no bad file: it
    // stops at the first row the desk's admission refuses (or before the first, when the desk was
    // signed out already) and says the desk was signed out; the rows before it are kept and no
    // row is listed as skipped.
    void importAtASignedOutDeskStops_data() {
        // The marks flag picks the import. changedAt is the number of rows done when the account
        // is switched off, with -1 standing for before the import starts.
        QTest::addColumn<bool>("marks");
        QTest::addColumn<int>("changedAt");
        QTest::newRow("learners, changed before") << false << -1;
        QTest::newRow("learners, changed at row 51") << false << 50;
        QTest::newRow("marks, changed before") << true << -1;
        QTest::newRow("marks, changed at row 51") << true << 50;
    }
    // Runs one sheet of 60 rows through either import while a second connection disables the
    // account. Both imports have to agree on what is kept, what is said and what is counted, so
    // the expectations are built from the two columns instead of being written out four times.
    void importAtASignedOutDeskStops() {
        QFETCH(bool, marks);
        QFETCH(int, changedAt);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        // The marks rows name Maths, and a mark is filed only under a subject the school has;
        // without this the rows would be refused for that reason and the stop would not be reached
        // as intended.
        QVERIFY(holdSchoolSubjects(scratch.db(), {u"Maths"_s}));
        QString sheet;
        // Sixty rows reach past the progress report at 50 and leave ten rows that must not be
        // stored. The numbers are padded to three digits, so row 51 is ADM-051, as the expected
        // message writes it.
        for (int i = 1; i <= 60; ++i) {
            const QString admission = u"ADM-%1"_s.arg(i, 3, 10, QLatin1Char('0'));
            // The marks need their learners on the register beforehand. The learner sheet uses the
            // same numbers as new ones, so there they must not exist yet. The marks run from 40 to
            // 89, inside the accepted range.
            if (marks) QVERIFY(addLearner(admission, u"Learner %1"_s.arg(i), u"Grade 7"_s) > 0);
            sheet += marks ? u"%1,Maths,%2\n"_s.arg(admission).arg(40 + i % 50)
                           : u"%1,Learner %2\n"_s.arg(admission).arg(i);
        }
        // Replaces the Principal that init signed in. The account must be the one with the
        // username head, because that is the row the other desk switches off.
        signInHead();
        // A second connection to the same file stands for the other desk, so the change reaches
        // the import through the database and not through anything held in memory.
        OtherConnection otherDesk(scratch.path());
        QVERIFY(otherDesk.ok());
        // Returns whether the update went through. The call before the import checks it; inside
        // the progress callback the answer is dropped, and a failed update would show as a sheet
        // imported to its end.
        const auto switchOff = [&otherDesk] {
            return otherDesk.exec(u"UPDATE users SET active = 0 WHERE username = 'head'"_s);
        };
        if (changedAt < 0) QVERIFY(switchOff());
        // The import reports the rows done before it goes on, so switching off at 50 makes row 51
        // the first to be refused. It returns true throughout, so a stop cannot come from a
        // cancellation.
        const ImportProgress progress = [&](int row, int) {
            if (row == changedAt) switchOff();
            return true;
        };
        DatabaseManager *dbm = DatabaseManager::instance();
        // Counted after the setup, so the check at the end measures what the import added and
        // holds whatever learners were there before.
        const int learnersBefore = scalar(scratch.db(), u"SELECT COUNT(*) FROM students"_s).toInt();
        const CsvImportResult result =
            marks ? dbm->importAssessmentsCsv(sheet, u"Term 1"_s, u"2026"_s, u"End-Term Exam"_s, progress)
                  : dbm->importStudentsCsv(sheet, progress);

        const QString why = u"Your user account was disabled at another desk, so nothing more is saved under "
                            "it: you have been signed out."_s;
        // Before the import means nothing is kept; otherwise the rows reported as done are exactly
        // the ones that stay.
        const int kept = changedAt < 0 ? 0 : changedAt;
        // Row 51 and ADM-051 are written out to fit changedAt = 50. A new data row with another
        // value needs them derived from it. The count in the sentence is in marks or in learners,
        // after the import that ran.
        const QString said = changedAt < 0
                                 ? signedOutBeforeImport(why)
                                 : signedOutAtRow(51, u"ADM-051"_s, why,
                                                  (marks ? u"%1 mark(s)"_s : u"%1 learner(s)"_s).arg(kept));
        QVERIFY2(result.messages.contains(said), qPrintable(result.messages.join(u'\n')));
        QCOMPARE(result.skipped, 0);
        // Both counters are added so the check holds for rows stored new and for rows written over
        // an existing mark.
        QCOMPARE(result.imported + result.updated, kept);
        // A line starting with "Row " is how a refused row is listed. The rows left unread after
        // the sign-out are no refusals, so no such line may appear.
        for (const QString &message : result.messages)
            QVERIFY2(!message.startsWith(u"Row "_s), qPrintable(message));
        if (marks)
            QCOMPARE(scalar(scratch.db(), u"SELECT COUNT(*) FROM assessments"_s).toInt(), kept);
        else
            QCOMPARE(scalar(scratch.db(), u"SELECT COUNT(*) FROM students"_s).toInt(), learnersBefore + kept);
    }

    // The columns give the numbers already on the register, the text, the two counts, the exact
    // messages and the rows that must be added. Rows are counted from 1 over the lines of the
    // text, header included.
    void learnerImport_data() {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("imported");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("added"); // "admission|name" of the new rows, in order
        const QStringList none;
        const QString header = u"AdmissionNo,FullName,Gender,DOB,NEMIS_UPI,GradeLevel,Stream,Pathway,"
                               "BoardingStatus,GuardianName,GuardianPhone\n"_s;
        // Grades and streams are given while no classes are set up in this database, and no
        // message is expected. learnerFilesReadWhole sets up two classes and does get notes on
        // learners outside them.
        QTest::newRow("template with two rows")
            << none
            << header +
                   u"ADM-2026-001,Amani Otieno,Male,2014-03-02,UPI1,Grade 7 (JSS),East,,Day,Mary,0700000001\n"
                   "ADM-2026-002,Zawadi Njeri,Female,2014-07-09,UPI2,Grade 8 (JSS),West,,Boarding,John,0711000002\n"_s
            << 2 << 0 << none << QStringList{u"ADM-2026-001|Amani Otieno"_s, u"ADM-2026-002|Zawadi Njeri"_s};
        // The learners already there are named "Existing ADM-..." by the test, so the number
        // matches and the name does not, and each row is reported by itself. When number and name
        // both match, as in classListAsTheOfficeWroteIt, the rows share one counting line.
        QTest::newRow("same file again: duplicates")
            << QStringList{u"ADM-2026-001"_s, u"ADM-2026-002"_s}
            << u"AdmissionNo,FullName\nADM-2026-001,Amani Otieno\nADM-2026-002,Zawadi Njeri\n"_s << 0 << 2
            << QStringList{u"Row 2: duplicate Admission No ADM-2026-001 skipped."_s,
                           u"Row 3: duplicate Admission No ADM-2026-002 skipped."_s}
            << none;
        // The comma in the first name is outside quotes, but the line also has semicolons and they
        // win, so the name stays in one cell.
        QTest::newRow("semicolons") << none << u"S1;Wanjiku, Mary;Female\nS2;Baraka;Male"_s << 2 << 0 << none
                                    << QStringList{u"S1|Wanjiku, Mary"_s, u"S2|Baraka"_s};
        // Line one settles the delimiter for the whole file. With tabs, the second line splits
        // into "T2,Baraka" and "x", so its comma ends up inside the admission number.
        QTest::newRow("tab on line one wins over later commas")
            << none << u"T1\tAchieng\nT2,Baraka\tx"_s << 2 << 0 << none
            << QStringList{u"T1|Achieng"_s, u"T2,Baraka|x"_s};
        // Inside a quoted cell a comma is text and two quotes stand for one, so the cell is stored
        // with single quotes around the nickname.
        QTest::newRow("quoted delimiter and doubled quote")
            << none << u"Q1,\"Otieno, \"\"Baba\"\" Amani\"\n"_s << 1 << 0 << none
            << QStringList{u"Q1|Otieno, \"Baba\" Amani"_s};
        // The mark must be dropped before the first cell is read; kept, it would become part of
        // the admission number B1.
        QTest::newRow("byte-order mark and CRLF") << none << u"\uFEFFB1,Neema\r\nB2,Imani\r\n"_s << 2 << 0
                                                  << none << QStringList{u"B1|Neema"_s, u"B2|Imani"_s};
        // A lone carriage return has to end a row too, or the text would be a single record and
        // the second learner would be lost.
        QTest::newRow("carriage returns only") << none << u"C1,Neema\rC2,Imani\r"_s << 2 << 0 << none
                                               << QStringList{u"C1|Neema"_s, u"C2|Imani"_s};
        // The end of line one must be found at the carriage return before the delimiter is chosen.
        // Looking as far as the semicolon in the second row would make it the delimiter and split
        // the rows wrongly.
        QTest::newRow("carriage returns only, semicolon in a later line")
            << none << u"C1,Neema\rC2,Imani; Jr\r"_s << 2 << 0 << none
            << QStringList{u"C1|Neema"_s, u"C2|Imani; Jr"_s};
        // Lines of blanks or of empty cells (a spreadsheet's empty row) are blank too.
        QTest::newRow("blank lines keep their row numbers")
            << none << u"\n\nA1,Ann\n\n   \n,\nA2,\n"_s << 1 << 1
            << QStringList{u"Row 7: missing learner full name."_s} << QStringList{u"A1|Ann"_s};
        // Numbers are compared without outer blanks and without regard to case, against the
        // register and against the rows admitted earlier in this file: "b1 " meets the B1 of row
        // 1. The message keeps the file's own case but not its blanks.
        QTest::newRow("duplicates across case, blanks and the file")
            << QStringList{u"ADM-0001"_s} << u"B1,Y\n adm-0001 ,X\nb1 ,Z\n"_s << 1 << 2
            << QStringList{u"Row 2: duplicate Admission No adm-0001 skipped."_s,
                           u"Row 3: duplicate Admission No b1 skipped."_s}
            << QStringList{u"B1|Y"_s};
        // Numbering goes on after the highest number taken: with 0001 and 0003 on the register the
        // next are 0004 and 0005, and the gap at 0002 stays open.
        QTest::newRow("generated numbers pass over taken ones")
            << QStringList{u"ADM-0001"_s, u"ADM-0003"_s} << u",Ann\n,Ben\n"_s << 2 << 0 << none
            << QStringList{u"ADM-0004|Ann"_s, u"ADM-0005|Ben"_s};
        // The second line is recognised as a header, not stored as a learner called FullName, and
        // it counts neither as imported nor as skipped.
        QTest::newRow("a header on line two is a header again")
            << none << u"A1,Ann\nAdmissionNo,FullName\nA2,Baraka\n"_s << 2 << 0 << none
            << QStringList{u"A1|Ann"_s, u"A2|Baraka"_s};
        // The values must reach the database as data. A name with a closing quote and a DROP
        // statement is stored character by character, as are markup and the LIKE wildcards.
        QTest::newRow("hostile names stored literally")
            << none << u"X0,Plain\nX1,'; DROP TABLE students;--\nX2,\"<b>%_\"\"</b>\"\n"_s << 3 << 0 << none
            << QStringList{u"X0|Plain"_s, u"X1|'; DROP TABLE students;--"_s, u"X2|<b>%_\"</b>"_s};
        // A header is not a learner, so both counts stay at 0 and there is nothing to say about
        // it.
        QTest::newRow("only a header") << none << header << 0 << 0 << none << none;
        // Files as they come from the field: each of these lost or mangled learners before.
        QTest::newRow("headerless file keeps its first learner")
            << none << u"ADM-0100,Amina Wanjiru\nADM-0101,Baraka Otieno\n"_s << 2 << 0 << none
            << QStringList{u"ADM-0100|Amina Wanjiru"_s, u"ADM-0101|Baraka Otieno"_s};
        // The semicolon is looked for outside quotes, so the comma separates and the quoted one
        // stays part of the name.
        QTest::newRow("quoted semicolon on line one is not the delimiter")
            << none << u"A1,\"Otieno; Amani\"\nA2,Baraka\n"_s << 2 << 0 << none
            << QStringList{u"A1|Otieno; Amani"_s, u"A2|Baraka"_s};
        // The same for a tab, which would otherwise win over the semicolons. The tab itself is
        // kept in the stored name.
        QTest::newRow("quoted tab on line one is not the delimiter")
            << none << u"A1;\"Otieno\tAmani\";Male\nA2;Baraka\n"_s << 2 << 0 << none
            << QStringList{u"A1|Otieno\tAmani"_s, u"A2|Baraka"_s};
        // The delimiter comes from the first line that holds something. Taken from the empty line
        // one it would not be the semicolon, and the rows would stay whole in their first cell.
        QTest::newRow("leading blank line") << none << u"\n\nA1;Amina\nA2;Baraka\n"_s << 2 << 0 << none
                                            << QStringList{u"A1|Amina"_s, u"A2|Baraka"_s};
        // No cell of a class list holds a line break: the quote carried the record over lines.
        QTest::newRow("a quoted line break refuses the lines it took")
            << none << u"A1,\"Amina\nWanjiru\",Female,2014-01-01\nA2,Baraka\n"_s << 1 << 2
            << QStringList{u"Rows 1 to 2: a quote in row 1 ran them into one record; none was imported."_s}
            << QStringList{u"A2|Baraka"_s};
        // The invisible characters are removed before the numbers are compared. Kept, the first
        // row would look new and put a second learner on the register with a number that reads the
        // same.
        QTest::newRow("zero-width space makes no second learner")
            << QStringList{u"ADM-0001"_s} << u"ADM-\u200B0001,Copy\n\u200BADM-0002\u200D,New\n"_s << 1 << 1
            << QStringList{u"Row 1: duplicate Admission No ADM-0001 skipped."_s}
            << QStringList{u"ADM-0002|New"_s};
        // The _s suffix takes the literal's length from the compiler, so the zero character stays
        // inside the text. Of the control characters the tab is kept; the bell and the escape go,
        // which leaves the harmless "[2J" of the escape sequence in the name.
        QTest::newRow("control characters leave a name, with a note")
            << none
            << u"N1,Evil\x00"
               "Name\nN2,\"Ring\x07\x1B[2Jer\tOne\"\n"_s
            << 2 << 0
            << QStringList{u"Row 1: control characters were removed from column 2."_s,
                           u"Row 2: control characters were removed from column 2."_s}
            << QStringList{u"N1|EvilName"_s, u"N2|Ring[2Jer\tOne"_s};
        // The row is imported with the first 1000 of its five million characters, so an oversized
        // cell costs a note and not the learner.
        QTest::newRow("a name past the cap is cut with a note")
            << none << u"L1,"_s + QString(5000000, u'y') + u"\n"_s << 1 << 0
            << QStringList{u"Row 1: a cell longer than 1000 characters was cut to that length."_s}
            << QStringList{u"L1|"_s + QString(1000, u'y')};
    }

    // Adds the learners the row asks for, imports the text, then checks the counts, the messages,
    // the register and the audit trail. The messages are compared as a whole list, so an extra
    // note or another order fails the row as well.
    void learnerImport() {
        QFETCH(QStringList, existing);
        QFETCH(QString, text);
        QFETCH(int, imported);
        QFETCH(int, skipped);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, added);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        // The name is made from the number, which keeps it different from the names in the files.
        // Each of these calls leaves an enrolment entry of its own, counted at the end.
        for (const QString &admission : existing)
            QVERIFY(addLearner(admission, u"Existing "_s + admission) > 0);
        // Read after the setup and before the import, so "before + added" also proves that the
        // rows already there were neither changed nor removed.
        const QStringList before = register_(scratch.db());

        const CsvImportResult result = DatabaseManager::instance()->importStudentsCsv(text);
        QCOMPARE(result.imported, imported);
        QCOMPARE(result.skipped, skipped);
        QCOMPARE(result.messages, messages);
        QCOMPARE(register_(scratch.db()), before + added);
        // The summary entry is expected even when nothing was imported, as for a text with only a
        // header. A text of blank lines leaves no entry at all, which emptyTextWritesNothing
        // checks.
        QCOMPARE(lastAuditDetails(u"STUDENTS_CSV_IMPORT"_s),
                 u"Imported %1 learner(s), skipped %2"_s.arg(imported).arg(skipped));
        // One enrolment entry for each learner stored: those added by the setup plus those
        // imported. A skipped row must leave none.
        QCOMPARE(auditCount(u"STUDENT_ENROLL"_s), existing.size() + imported);
    }

    // Files whose rows no longer stand under their columns, columns in another order, and
    // learners outside the school's classes (Grade 8 (JSS) East and West).
    void learnerFilesReadWhole_data() {
        // The expected rows here hold eleven fields, so a cell that slid under its neighbour's
        // column is caught even when number and name are right.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("imported");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<QStringList>("messages");
        // Every field the import sets, "|" between them, of the new learners in order.
        QTest::addColumn<QStringList>("added");
        // The template's columns. A file without a header is read in this order, and row() and
        // stored() follow it.
        const QString header = u"AdmissionNo,FullName,Gender,DOB,NEMIS_UPI,GradeLevel,Stream,Pathway,"
                               "BoardingStatus,GuardianName,GuardianPhone\n"_s;
        // One learner built from one number: the single argument replaces each %1, so n = 1 gives
        // ADM-01, born 2012-01-01, with the phone 0711000001. Two digits are assumed by the date,
        // so n must be a valid day of January.
        const auto row = [](int n) {
            return u"ADM-%1,Learner %1,Male,2012-01-%1,UPI-%1,Grade 8 (JSS),East,,Day,Guardian %1,07110000%1\n"_s
                .arg(n, 2, 10, QLatin1Char('0'));
        };
        // What row(n) must look like once stored, in the order learnerFilesReadWhole selects. The
        // two bars after East are the empty pathway.
        const auto stored = [](int n) {
            return u"ADM-%1|Learner %1|Male|2012-01-%1|UPI-%1|Grade 8 (JSS)|East||Day|Guardian %1|07110000%1"_s
                .arg(n, 2, 10, QLatin1Char('0'));
        };
        // The comma makes twelve cells, and which of them is the extra one cannot be known, so the
        // row is refused rather than shifted. Row 4 repeats the first learner and is a duplicate;
        // row 5 has too few cells. The good row after them is still read.
        QTest::newRow("unquoted comma in a name: 12 cells under 11 columns")
            << header + row(1) +
                   u"ADM-00301,Kamau, Peter Njoroge,Male,2012-03-04,UPI-00301,Grade 8 (JSS),East,,Day,Jane,0711\n"_s +
                   row(1) + u"ADM-00302,Wanjiru Mwangi\n"_s + row(2)
            << 2 << 3
            << QStringList{u"Row 3: 12 cells under a header of 11 columns; the row was not imported."_s,
                           u"Row 4: duplicate Admission No ADM-01 skipped."_s,
                           u"Row 5: 2 cells under a header of 11 columns; the row was not imported."_s}
            << QStringList{stored(1), stored(2)};
        QTest::newRow("a quote left open takes the rows after it")
            << header + row(1) +
                   u"ADM-03,\"Kamau Peter,Male,2012-03-04,UPI-03,Grade 8 (JSS),East,,Day,Jane,0711\n"_s +
                   row(4) + row(5) + u"\n,,,\n"_s + row(6) + row(7) + row(8)
            << 1 << 6
            << QStringList{u"Rows 3 to 10: a quote left open in row 3 ran them into one cell; none was imported."_s,
                           u"Row 3: a quote was never closed; the rest of the file was read as one cell."_s}
            << QStringList{stored(1)};
        // Here the open quote is in the eleventh cell, so the damaged row has the right number of
        // cells. It is refused all the same, since its last cell swallowed the learner after it.
        QTest::newRow("a quote left open in the last cell of a file without a header")
            << row(1) + u"ADM-02,Amina,Female,2012-01-02,UPI-02,Grade 8 (JSS),West,,Day,Guardian,\"0711\n"_s +
                   row(3)
            << 1 << 2
            << QStringList{u"Rows 2 to 3: a quote left open in row 2 ran them into one cell; none was imported."_s,
                           u"Row 2: a quote was never closed; the rest of the file was read as one cell."_s}
            << QStringList{stored(1)};
        // The quote had no further row to take, so one row is lost and the message speaks of a
        // single row.
        QTest::newRow("a quote left open in the last row")
            << header + row(1) + u"ADM-02,\"Amina\n"_s << 1 << 1
            << QStringList{u"Row 3: a quote was never closed; the row was not imported."_s,
                           u"Row 3: a quote was never closed; the rest of the file was read as one cell."_s}
            << QStringList{stored(1)};
        // With the header itself broken the columns are unknown, so both learners below it are
        // refused. The header is not a learner and is left out of the count of two.
        QTest::newRow("a quote left open in the header")
            << u"AdmissionNo,\"FullName,Gender\n"_s + row(1) + row(2) << 0 << 2
            << QStringList{u"Rows 2 to 3: a quote left open in row 1 ran them into one cell; none was imported."_s,
                           u"Row 1: a quote was never closed; the rest of the file was read as one cell."_s}
            << QStringList{};
        // Headings match without regard to case, blanks and underscores, and the order is free.
        // House has no field and is named in a note while the rest of the row is stored. The phone
        // loses its blanks.
        QTest::newRow("columns in another order, read by their names")
            << u"full name;Gender;Admission No;guardian_phone;STREAM;GradeLevel;DOB;NEMIS UPI;"
               "BoardingStatus;GuardianName;Pathway;House\n"
               "Achieng Otieno;Female;ADM-7;0722 000 007;West;Grade 8 (JSS);2013-05-06;UPI-7;Boarding;Mary;STEM;Simba\n"_s
            << 1 << 0 << QStringList{u"Column(s) House not imported: no learner field goes by that name."_s}
            << QStringList{
                   u"ADM-7|Achieng Otieno|Female|2013-05-06|UPI-7|Grade 8 (JSS)|West|STEM|Boarding|Mary|0722000007"_s};
        // The export guarded formula-like cells with an apostrophe; only those lose it again.
        QTest::newRow("the learner export's columns")
            << u"AdmissionNo,FullName,Gender,DOB,NEMIS_UPI,GradeLevel,Stream,BoardingStatus,GuardianName,"
               "GuardianPhone,FeeBalance\n"
               "\"ADM-9\",\"'=Otieno, \"\"Baba\"\"\",\"Male\",\"\",\"'-5\",\"Grade 8 "
               "(JSS)\",\"West\",\"Day\","
               "\"'Neill\",\"'+254 711 000 009\",-2500.50\n"_s
            << 1 << 0
            << QStringList{u"Column FeeBalance was not imported: a learner's fee balance comes from the fee ledger."_s}
            << QStringList{u"ADM-9|=Otieno, \"Baba\"|Male||'-5|Grade 8 (JSS)|West||Day|'Neill|0711000009"_s};
        // Only the export's own set of columns shows that an apostrophe is a guard. In another
        // file it may be what was typed, so it stays. The columns the file lacks are filled with
        // Female and Day, or left empty.
        QTest::newRow("apostrophes of a file the export did not write stand")
            << u"AdmissionNo,FullName,GradeLevel,Stream\nADM-9,'=Otieno,Grade 8 (JSS),West\n"_s << 1 << 0
            << QStringList{} << QStringList{u"ADM-9|'=Otieno|Female|||Grade 8 (JSS)|West||Day||"_s};
        // AdmissionNo and Gender stand where the template has them, so the unknown word between
        // them can be taken for FullName. The file has no class columns, so the learner gets the
        // default class, which is not one of the two set up here, hence the second note.
        QTest::newRow("a header naming no FullName in the template's order is read in it")
            << u"AdmissionNo,Jina,Gender\nADM-9,Baraka,Male\n"_s << 1 << 0
            << QStringList{u"The header names no FullName column, so the columns were read in the template's "
                           "order: AdmissionNo, FullName, Gender, DOB, NEMIS_UPI, GradeLevel, Stream, "
                           "Pathway, "
                           "BoardingStatus, GuardianName, GuardianPhone."_s,
                           u"1 learner(s) admitted to Grade 7 (JSS) stream North, which is not a class of "
                           u"the "
                           "school."_s}
            << QStringList{u"ADM-9|Baraka|Male|||Grade 7 (JSS)|North||Day||"_s};
        // Refused rows come first; the class notes follow, one line for each grade and stream. A
        // grade and stream that name a class of the school are stored as the school writes it. A
        // file heading its class columns takes no default for an empty one: the other cell must
        // name one class by itself.
        QTest::newRow("learners outside every class are admitted and counted by class")
            << u"AdmissionNo,FullName,GradeLevel,Stream\nADM-1,Amani,Grade 9 (JSS),East\nADM-2,Baraka,,\n"
               "ADM-3,Chausiku,Grade 8 (JSS),east\nADM-4,Dalmas,Grade 8 (JSS),West\n"
               "ADM-5,Esther,Grade 9 (JSS),East\nADM-6,Faith,Grade 8 (JSS),\nADM-7,Gitau,Grade 9 (JSS),East\n"
               "ADM-1,Again,Grade 8 (JSS),West\nADM-8,Hamisi,8 West,\nADM-9,Imani,Grade 7,\n"
               "ADM-10,Jabali,,West\n"_s
            << 6 << 5
            << QStringList{u"Row 3: the GradeLevel and Stream cells are empty, so the learner's class is not "
                           "known; the row was not imported."_s,
                           u"Row 7: GradeLevel \"Grade 8 (JSS)\" with an empty Stream names more than one "
                           "class of the school (Grade 8 (JSS) East, Grade 8 (JSS) West); the row was not "
                           "imported."_s,
                           u"Row 9: duplicate Admission No ADM-1 skipped."_s,
                           u"Row 11: GradeLevel \"Grade 7\" with an empty Stream names no class of the "
                           "school; the row was not imported."_s,
                           u"Row 12: Stream \"West\" with an empty GradeLevel names no class of the school; "
                           "the row was not imported."_s,
                           u"3 learner(s) admitted to Grade 9 (JSS) stream East, which is not a class of the "
                           "school."_s}
            << QStringList{u"ADM-1|Amani|Female|||Grade 9 (JSS)|East||Day||"_s,
                           u"ADM-3|Chausiku|Female|||Grade 8 (JSS)|East||Day||"_s,
                           u"ADM-4|Dalmas|Female|||Grade 8 (JSS)|West||Day||"_s,
                           u"ADM-5|Esther|Female|||Grade 9 (JSS)|East||Day||"_s,
                           u"ADM-7|Gitau|Female|||Grade 9 (JSS)|East||Day||"_s,
                           u"ADM-8|Hamisi|Female|||Grade 8 (JSS)|West||Day||"_s};
        // Class lists as schools keep them: every learner with every field in its place, or the
        // file refused whole; nothing stored shifted.
        const QString columnsRead =
            u" The import reads these columns by their names, in any order: AdmissionNo, FullName, Gender, "
            u"DOB, "
            "NEMIS_UPI, GradeLevel, Stream, Pathway, BoardingStatus, GuardianName, GuardianPhone; a file "
            "without a header holds them in that order."_s;
        // The sentence for a first line that is neither header nor learner, with the list of
        // columns appended; columnsRead begins with the blank that separates the two.
        const QString firstLineRefused =
            u"Row 1 is neither a header the import knows nor a learner's row, so nothing was imported."_s +
            columnsRead;
        // The template's columns pushed one to the right by a serial number. Read by place, each
        // value would land in its neighbour's field; read by name, it does not matter.
        const QString serialHeader =
            u"S/No,AdmissionNo,FullName,Gender,DOB,NEMIS_UPI,GradeLevel,Stream,Pathway,"
            "BoardingStatus,GuardianName,GuardianPhone\n"_s;
        const QString sNoNotImported = u"Column(s) S/No not imported: no learner field goes by that name."_s;
        // The same learners as stored() describes, though each row starts with a serial number;
        // the one trace of that column is the note.
        QTest::newRow("a serial number first")
            << serialHeader + u"1,"_s + row(1) + u"2,"_s + row(2) << 2 << 0 << QStringList{sNoNotImported}
            << QStringList{stored(1), stored(2)};
        // The headings are written in a mix of cases, blanks and underscores, and the number
        // stands third. The fields with no column, date, UPI and pathway, stay empty.
        QTest::newRow("gender first, names spaced and cased as typed")
            << u"Gender,Full Name,ADMISSION NO,grade_level,Stream,Guardian Phone\n"
               "Female,Amani Wanjiku,ADM-101,Grade 8 (JSS),West,0711000101\nMale,Baraka Otieno,ADM-102,Grade 8 (JSS),East,0722000102\n"_s
            << 2 << 0 << QStringList{}
            << QStringList{u"ADM-101|Amani Wanjiku|Female|||Grade 8 (JSS)|West||Day||0711000101"_s,
                           u"ADM-102|Baraka Otieno|Male|||Grade 8 (JSS)|East||Day||0722000102"_s};
        // A column the import does not know may stand after the known ones without disturbing
        // them. With no Gender column the default applies.
        QTest::newRow("date of birth first, a remarks column")
            << u"DOB,AdmissionNo,FullName,Stream,GradeLevel,Remarks\n"
               "2014-03-02,ADM-101,Amani Wanjiku,East,Grade 8 (JSS),Good\n"_s
            << 1 << 0 << QStringList{u"Column(s) Remarks not imported: no learner field goes by that name."_s}
            << QStringList{u"ADM-101|Amani Wanjiku|Female|2014-03-02||Grade 8 (JSS)|East||Day||"_s};
        QTest::newRow("a title line above the header")
            << u"Grade 8 East \u2014 2026,,,,,\n"_s + serialHeader + u"1,"_s + row(1) << 1 << 0
            << QStringList{sNoNotImported,
                           u"Row 1 (Grade 8 East \u2014 2026) holds no learner and stands above a "
                           "header; it was passed over."_s}
            << QStringList{stored(1)};
        QTest::newRow("two class lists joined")
            << u"KAMUKUNJI JUNIOR SCHOOL\nGrade 8 East \u2014 2026\n"_s + serialHeader + u"1,"_s + row(1) +
                   u"2,"_s + row(2) + u"Grade 8 West \u2014 2026\n"_s +
                   u"S/No,AdmissionNo,FullName,Gender,DOB,NEMIS_UPI,GradeLevel,Stream,Pathway,BoardingStatus,"
                   "GuardianName,GuardianPhone,Remarks\n"_s +
                   u"1,"_s + row(3).trimmed() + u",Prefect\n"_s
            << 3 << 0
            << QStringList{u"Column(s) S/No, Remarks not imported: no learner field goes by that name."_s,
                           u"Row 1 (KAMUKUNJI JUNIOR SCHOOL) holds no learner and stands above a header; it "
                           u"was "
                           "passed over."_s,
                           u"Row 2 (Grade 8 East \u2014 2026) holds no learner and stands above a header; it "
                           u"was "
                           "passed over."_s,
                           u"Row 6 (Grade 8 West \u2014 2026) holds no learner and stands above a header; it "
                           u"was "
                           "passed over."_s}
            << QStringList{stored(1), stored(2), stored(3)};
        QTest::newRow("a row that lost its name just above the second list is refused, not passed over")
            << serialHeader + u"1,"_s + row(1) +
                   u"2,ADM-02,,Male,2012-01-02,UPI-02,Grade 8 (JSS),East,,Day,Guardian 02,0711000002\n"_s +
                   u"Grade 8 West \u2014 2026\n"_s + serialHeader + u"1,"_s + row(3)
            << 2 << 1
            << QStringList{u"Row 3: missing learner full name."_s, sNoNotImported,
                           u"Row 4 (Grade 8 West \u2014 2026) holds no learner and stands above a header; it "
                           u"was "
                           "passed over."_s}
            << QStringList{stored(1), stored(3)};
        // Refused whole, no row was read: none is counted as skipped.
        QTest::newRow("a header the import does not know is refused whole")
            << u"Namba,Jina la Mwanafunzi,Jinsia,Darasa\nADM-101,Amani,Female,Grade 8\n"_s << 0 << 0
            << QStringList{firstLineRefused} << QStringList{};
        // Without a header the first cell must be an admission number. "Female" in that place
        // would be stored as one and the real number as the name.
        QTest::newRow("gender first without a header is refused whole")
            << u"Female,ADM-101,Amani Wanjiku,2014-03-02\nMale,ADM-102,Baraka Otieno,2014-01-01\n"_s << 0 << 0
            << QStringList{firstLineRefused} << QStringList{};
        // Read in the template's order, the serial number 1 would become the admission number and
        // ADM-01 the learner's name, so the file is turned away before a row is stored.
        QTest::newRow("a serial number first without a header is refused whole")
            << u"1,"_s + row(1) + u"2,"_s + row(2) << 0 << 0 << QStringList{firstLineRefused}
            << QStringList{};
        QTest::newRow("a title over a file without a header is refused whole")
            << u"Grade 8 East \u2014 2026\n"_s + row(1) << 0 << 0 << QStringList{firstLineRefused}
            << QStringList{};
        // AdmissionNo stands second where the template has it first, so the places prove nothing
        // about the unknown heading and it cannot be taken for the name.
        QTest::newRow("a header naming no FullName out of the template's order is refused whole")
            << u"Gender,AdmissionNo,Jina\nMale,ADM-9,Baraka\n"_s << 0 << 0
            << QStringList{u"The header in row 1 names no FullName column and its columns do not stand in "
                           u"the "
                           "template's order, so nothing was imported."_s +
                           columnsRead}
            << QStringList{};
        // Read in the template's order, its names would be stored as admission numbers and its
        // admission numbers as names: the first column counts as much as the last.
        QTest::newRow("a header naming no FullName, out of order but for its last column, is refused whole")
            << u"Jina,AdmissionNo,Gender\nBaraka Otieno,ADM-9,Male\n"_s << 0 << 0
            << QStringList{u"The header in row 1 names no FullName column and its columns do not stand in "
                           "the template's order, so nothing was imported."_s +
                           columnsRead}
            << QStringList{};
        // A quote typed into a guardian's name ran on to the next one: no learner of another
        // family's phone, and every row it took named.
        QTest::newRow("two stray quotes in different rows")
            << header + row(1) +
                   u"ADM-02,Learner 02,Male,2012-01-02,UPI-02,Grade 8 (JSS),East,,Day,Jane \"Mama Amani,0711000002\n"_s +
                   row(3) + row(4) +
                   u"ADM-05,Learner 05,Male,2012-01-05,UPI-05,Grade 8 (JSS),East,,Day,Rose \"Mama Chebet,0711000005\n"_s +
                   row(6)
            << 2 << 4
            << QStringList{u"Rows 3 to 6: a quote in row 3 ran them into one record; none was imported."_s}
            << QStringList{stored(1), stored(6)};
        // With no header the eleven columns of the template are the measure, and the message says
        // so. The rows around the broken one are read as usual.
        QTest::newRow("without a header, an unquoted comma in a name")
            << row(1) +
                   u"ADM-02,Kamau, Peter Njoroge,Male,2012-03-04,UPI-02,Grade 8 (JSS),East,,Day,Jane,0711\n"_s +
                   row(3)
            << 2 << 1
            << QStringList{u"Row 2: 12 cells, more than the template's 11 columns; the row was not imported."_s}
            << QStringList{stored(1), stored(3)};

        // A class list as a secretary keeps it: a line of commas above her own header words, the
        // class as grade and stream in one cell, phones the spreadsheet stripped of their 0.
        const QString mended =
            u"guardian phone number(s) of nine digits from 7 or 1 had lost their leading 0 "
            "in the spreadsheet; it was put back."_s;
        QTest::newRow("the secretary's own header words")
            << u",,,,,,\r\nAdm No,Name of Learner,Sex,D.O.B,Class,Parent/Guardian,Phone\r\n"
               "ADM-201,Amani Wanjiku,Female,2013-01-02,Grade 8 East,Mary Wanjiku,729962626\r\n"
               "ADM-202,Dalia Mutua,Female,2013-05-06,Grade 8 (JSS) West,Ruth Mutua,0711222333\r\n"
               "\r\n"
               "ADM-203,Baraka Otieno,Male,2012-11-30,grade 8 west,John Otieno,112345678\r\n"
               "ADM-204,,Male,2012-10-01,Grade 8 East,Peter,0722000204\r\n"_s
            << 3 << 1 << QStringList{u"Row 7: missing learner full name."_s, u"2 "_s + mended}
            << QStringList{
                   u"ADM-201|Amani Wanjiku|Female|2013-01-02||Grade 8 (JSS)|East||Day|Mary Wanjiku|0729962626"_s,
                   u"ADM-202|Dalia Mutua|Female|2013-05-06||Grade 8 (JSS)|West||Day|Ruth Mutua|0711222333"_s,
                   u"ADM-203|Baraka Otieno|Male|2012-11-30||Grade 8 (JSS)|West||Day|John Otieno|0112345678"_s};
        // Never split into a grade and a stream the file did not write: a cell that names no class
        // of the school refuses its row, named, so the corrected file brings it in.
        QTest::newRow("other words, the name first, a class the school has not set up")
            << u"Name,Admission Number,Sex,Date of Birth,Class,Parent/Guardian,Phone,S/No\n"
               "Esther Njeri,ADM-301,Female,2011-02-03,Grade 9 North,Paul Njeri,+254 729 962 626,1\n"
               "Faith Achieng,ADM-302,Female,2011-04-05,Grade 9,Ann,72996262,2\n"_s
            << 0 << 2
            << QStringList{u"Row 2: Class \"Grade 9 North\" names no class of the school; the row was not "
                           "imported."_s,
                           u"Row 3: Class \"Grade 9\" names no class of the school; the row was not imported."_s,
                           sNoNotImported}
            << QStringList{};
        // The two columns together give the class, so the single cell is set aside with a note. "7
        // Red" names no class here and would have refused the row had it been read.
        QTest::newRow("a class column beside grade and stream columns")
            << u"Adm No,Name,Class,Grade,Stream\nADM-401,Gitau Kamau,7 Red,Grade 8 (JSS),East\n"_s << 1 << 0
            << QStringList{u"Column Class was not imported: the file's grade and stream columns give the class."_s}
            << QStringList{u"ADM-401|Gitau Kamau|Female|||Grade 8 (JSS)|East||Day||"_s};
        // Two class lists joined, each with a stray quote: the first quote runs on to the second,
        // over the second list's header, whose columns stand in another order.
        QTest::newRow("two joined lists, a stray quote in each")
            << u"Grade 8 East \u2014 2026\n"
               "AdmissionNo,FullName,Gender,GuardianName,GuardianPhone\n"
               "ADM-101,Amani Wanjiku,Female,Mary,0711000101\n"
               "ADM-102,Baraka Otieno,Male,Jane \"Mama Amani,0711000102\n"
               "ADM-103,Chebet Kiprono,Female,Rose,0711000103\n"
               "\n"
               "Grade 8 West \u2014 2026\n"
               "FullName,AdmissionNo,Gender,GuardianName,GuardianPhone\n"
               "Dalia Mutua,ADM-201,Female,Ruth \"Mama Dalia,0711000201\n"
               "Esther Njeri,ADM-202,Female,Peter,0711000202\n"
               "Faith Achieng,ADM-203,Female,Paul,0711000203\n"_s
            << 1 << 7
            << QStringList{u"Rows 4 to 9: a quote in row 4 ran them into one record; none was imported."_s,
                           u"Row 10: it follows a header a quote in row 4 ran into one record, so its "
                           u"columns "
                           "are not known; it was not imported."_s,
                           u"Row 11: it follows a header a quote in row 4 ran into one record, so its "
                           u"columns "
                           "are not known; it was not imported."_s,
                           u"Row 1 (Grade 8 East \u2014 2026) holds no learner and stands above a header; it "
                           u"was "
                           "passed over."_s,
                           u"1 learner(s) admitted to Grade 7 (JSS) stream North, which is not a class of "
                           u"the "
                           "school."_s}
            << QStringList{u"ADM-101|Amani Wanjiku|Female|||Grade 7 (JSS)|North||Day|Mary|0711000101"_s};
    }

    void learnerFilesReadWhole() {
        QFETCH(QString, text);
        QFETCH(int, imported);
        QFETCH(int, skipped);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, added);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        // Two streams of one grade and no other grade. That makes "Grade 8 (JSS)" alone ambiguous,
        // "8 West" a class, and Grade 7 or Grade 9 outside the school, as the data rows expect.
        for (const char *stream : {"East", "West"})
            QVERIFY(exec(scratch.db(),
                         u"INSERT INTO classes_and_streams (grade_level, stream_name, created_at) "
                         "VALUES ('Grade 8 (JSS)', '%1', '2026-01-01')"_s.arg(QLatin1String(stream))));

        const CsvImportResult result = DatabaseManager::instance()->importStudentsCsv(text);
        // Ordered by id, so the expected rows stand in the order of the file. This check comes
        // first, so when a row is stored shifted the failure shows its cells and not just a
        // different count.
        QCOMPARE(queryRows(
                     scratch.db(),
                     u"SELECT admission_no, full_name, gender, dob, nemis_upi, grade_level, stream, pathway, "
                     "boarding_status, guardian_name, guardian_phone FROM students ORDER BY id"_s),
                 added);
        QCOMPARE(result.messages, messages);
        QCOMPARE(result.imported, imported);
        QCOMPARE(result.skipped, skipped);
        // The flag is expected exactly when the first message says nothing was imported. value(0)
        // gives an empty string for an empty list, so a file without messages is expected not to
        // be refused.
        QCOMPARE(result.refused, messages.value(0).contains(u"so nothing was imported"_s));
        // A file refused whole leaves a summary entry too, reading 0 imported and 0 skipped.
        QCOMPARE(lastAuditDetails(u"STUDENTS_CSV_IMPORT"_s),
                 u"Imported %1 learner(s), skipped %2"_s.arg(imported).arg(skipped));
    }

    // Class lists with stray quotes typed into names and guardians' names at random (the rows
    // a quote joined read as one learner before): a learner is stored with exactly the cells
    // of its own row, or its row is named; the rows add up.
    void strayQuotesNeverMergeLearners_data() {
        // Forty files, one for each seed. The seed is part of the row's name, so a file that fails
        // can be run again by itself.
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 40; ++seed)
            QTest::addRow("file %u", seed) << seed;
    }

    // Writes a random list of twelve learners, puts a stray quote into one to four of them, and
    // checks the rule and not a fixed outcome: a stored learner must equal an undamaged row, and a
    // row not stored must be named in a message.
    void strayQuotesNeverMergeLearners() {
        QFETCH(quint32, seed);
        // A fixed seed makes the same file on each run. The draws share one generator, so adding
        // or moving one changes the files that follow from every seed.
        QRandomGenerator rng(seed);
        const QStringList given = {u"Amani"_s, u"Jane"_s, u"Rose"_s, u"Baraka"_s, u"Chebet"_s, u"Otieno"_s};
        const QStringList family = {u"Wanjiku"_s, u"Mama Amani"_s, u"Kiprono"_s, u"Mutai"_s, u"Njeri"_s};
        const auto pick = [&rng](const QStringList &from) {
            return from.at(int(rng.bounded(int(from.size()))));
        };
        // About half the files have the template's header, so both ways of reading columns are
        // covered. It also moves the rows down by one line, which firstRow allows for below.
        const bool headed = rng.bounded(2) == 0;
        QString text = headed ? u"AdmissionNo,FullName,Gender,DOB,NEMIS_UPI,GradeLevel,Stream,Pathway,"
                                "BoardingStatus,GuardianName,GuardianPhone\n"_s
                              : QString();
        constexpr int learners = 12;
        QSet<int> strayRows;
        // Between 1 and 4 damaged rows. The set drops a number drawn twice, so the loop runs until
        // that many different rows are chosen; it can finish because 4 is well below 12.
        const int quotes = 1 + int(rng.bounded(4));
        while (strayRows.size() < quotes)
            strayRows.insert(int(rng.bounded(learners)));
        QStringList rows;  // each row's cells, "|" between them, as a learner would be stored
        QStringList clean; // the rows without a stray quote
        for (int i = 0; i < learners; ++i) {
            // Eleven cells in the template's order. The learner's name is cell 1 and the
            // guardian's name cell 9, the two that can receive a quote, and both contain a blank.
            // The empty cell is the pathway.
            const QStringList cells = {u"ADM-%1"_s.arg(i + 1, 3, 10, QLatin1Char('0')),
                                       pick(given) + u' ' + pick(family),
                                       rng.bounded(2) ? u"Male"_s : u"Female"_s,
                                       u"2013-04-%1"_s.arg(i + 1, 2, 10, QLatin1Char('0')),
                                       u"UPI-%1"_s.arg(i + 1),
                                       u"Grade 8 (JSS)"_s,
                                       rng.bounded(2) ? u"East"_s : u"West"_s,
                                       QString(),
                                       rng.bounded(2) ? u"Day"_s : u"Boarding"_s,
                                       pick(given) + u' ' + pick(family),
                                       u"07110%1"_s.arg(i + 10, 5, 10, QLatin1Char('0'))};
            // The quote goes into this copy. cells keeps the row as it was meant, which is what
            // the comparisons below are made with.
            QStringList written = cells;
            if (strayRows.contains(i)) {
                // Picks the learner's name or the guardian's. The reference points into the list,
                // so the insert changes the row about to be written.
                QString &cell = written[rng.bounded(2) ? 1 : 9];
                // The quote goes after the first blank, in the middle of the cell, as someone
                // typing a nickname would leave it. Two such quotes in different rows can pair up
                // and join what lies between them.
                cell.insert(cell.indexOf(u' ') + 1, u'"'); // Jane "Mama Amani
            } else {
                // Rows with a quote never enter clean, so storing one of them, even with plausible
                // cells, fails the next check.
                clean << cells.join(u'|');
            }
            rows << cells.join(u'|');
            text += written.join(u',') + u'\n';
        }
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const CsvImportResult result = DatabaseManager::instance()->importStudentsCsv(text);
        const QStringList stored = queryRows(
            scratch.db(), u"SELECT admission_no, full_name, gender, dob, nemis_upi, grade_level, stream, "
                          "pathway, boarding_status, guardian_name, guardian_phone FROM students"_s);
        // Catches a merged or shifted learner: any stored row that is not cell for cell one of the
        // clean rows. The file is printed with the failure, so the case can be read without
        // building it again.
        for (const QString &learner : stored)
            QVERIFY2(clean.contains(learner), qPrintable(learner + u"\n\n"_s + text));
        // Reads the row or range a refusal names: "Row 5:" gives 5, "Rows 3 to 6:" gives 3 and 6.
        // The colon must follow the numbers, so a note such as one on a passed-over title does not
        // count as naming a row.
        static const QRegularExpression named(u"^Rows? (\\d+)(?: to (\\d+))?:"_s);
        // Line of the first learner: 2 under a header, 1 without.
        const int firstRow = headed ? 2 : 1;
        for (int i = 0; i < learners; ++i) {
            if (stored.contains(rows.at(i))) continue;
            const int row = firstRow + i;
            // A row is accounted for when it lies inside one of the named ranges, both ends
            // included. For a single row the second group did not take part in the match, so the
            // range ends where it starts.
            const bool said =
                std::any_of(result.messages.cbegin(), result.messages.cend(), [&](const QString &note) {
                    const QRegularExpressionMatch match = named.match(note);
                    if (!match.hasMatch()) return false;
                    const int from = match.captured(1).toInt();
                    const int to = match.hasCaptured(2) ? match.captured(2).toInt() : from;
                    return from <= row && row <= to;
                });
            QVERIFY2(said, qPrintable(u"row %1 was neither stored nor named:\n"_s.arg(row) +
                                      result.messages.join(u'\n') + u"\n\n"_s + text));
        }
        // The count must agree with the table, and together with the skipped rows it must come to
        // the twelve learners written, so a row can neither vanish nor be counted twice.
        QCOMPARE(result.imported, int(stored.size()));
        QCOMPARE(result.imported + result.skipped, learners);
    }

    // A class list as the office wrote it: every learner the school's classes name is stored in
    // that class with an ISO date and a 07.../01... phone; every other row is refused and named by
    // its line and cell; the corrected file brings exactly those rows in, the rows stored the
    // first time recognised as the same learners.
    void classListAsTheOfficeWroteIt() {
        // Imports the list with its slips, then the corrected list, into the same database. The
        // second run shows that a school can send the whole file again: what was refused comes in,
        // and what is stored stays as it is.
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        // The classes must exist before the import, because the class cells are read by finding
        // the one class of the school they fit.
        QVERIFY(addClasses(scratch.db(), kSixClasses));
        const QStringList surnames = {u"Wanjiru"_s, u"Otieno"_s, u"Kiprono"_s, u"Achieng"_s, u"Mwangi"_s};
        const QStringList others = {u"Amani Neema"_s, u"Baraka"_s, u"Chebet Faith"_s, u"Dalmas"_s};
        const ClassList list = classList(surnames, others, false);
        // Guards the fixture itself: eight unknown classes, one ambiguous class, one date and one
        // phone. Were a slip to overwrite another's line in the map, the counts below would
        // mislead.
        QCOMPARE(list.slips.size(), 11);
        DatabaseManager *dbm = DatabaseManager::instance();
        const CsvImportResult first = dbm->importStudentsCsv(list.text);
        // 11 rows refused and 320 - 11 = 309 stored. The second import finds the same 309 again.
        QCOMPARE(first.skipped, int(list.slips.size()));
        QCOMPARE(first.imported, 320 - int(list.slips.size()));
        // The refusals first, in the file's order, each naming its line and its cell.
        qsizetype at = 0;
        for (auto slip = list.slips.cbegin(); slip != list.slips.cend(); ++slip, ++at)
            QVERIFY2(first.messages.value(at).startsWith(u"Row %1: %2"_s.arg(slip.key()).arg(slip.value())) &&
                         first.messages.value(at).endsWith(u"; the row was not imported."_s),
                     qPrintable(first.messages.value(at)));
        QVERIFY2(first.messages.contains(
                     u"Row 18: Phone \"0700000017 / 0722000017\" holds two numbers: 0700000017 was stored as "
                     "the guardian's phone and 0722000017 as the emergency contact's."_s),
                 qPrintable(first.messages.join(u'\n')));
        // One row in five has the nine-digit form, 320 / 5 = 64, and none of them is among the
        // slips, so the count covers them all. They share one line instead of 64.
        QVERIFY(
            first.messages.contains(u"64 guardian phone number(s) of nine digits from 7 or 1 had lost their "
                                    "leading 0 in the spreadsheet; it was put back."_s));
        QStringList expected;
        for (const QString &learner : list.learners) {
            const int line = learner.section(u'|', 0, 0).mid(4).toInt() - 1000 + 1;
            if (!list.slips.contains(line)) expected << learner;
        }
        QCOMPARE(storedLearners(scratch.db()), expected);

        // The corrected text has the same learners in the same lines, so the 309 stored rows meet
        // their own number and name and the other 11 are new.
        const CsvImportResult again = dbm->importStudentsCsv(classList(surnames, others, true).text);
        QCOMPARE(again.imported, int(list.slips.size()));
        QCOMPARE(again.skipped, 320 - int(list.slips.size()));
        // Rows whose number and name both match are summed up in one line. The notes on repaired
        // phones and on the cell with two numbers are absent, because the rows that carried them
        // were left as they are this time.
        QCOMPARE(
            again.messages,
            (QStringList{u"Column(s) S/No not imported: no learner field goes by that name."_s,
                         u"309 row(s) hold learners already on the register under the same admission number "
                         "and name; they were left as they are."_s}));
        // With the 11 rows added the register equals the full list, cell for cell. The sort by
        // admission number puts the late rows back in their places.
        QCOMPARE(storedLearners(scratch.db()), list.learners);
        QCOMPARE(countTableRows(scratch.db(), u"students"_s).value(), 320);
    }

    // The same list saved by a school's spreadsheet as it saves files: every name stored with
    // its accents, whatever the encoding and the line ends.
    void classListInItsOwnEncoding_data() {
        // The encoding is a label that classListInItsOwnEncoding turns into bytes. The names go
        // with it, since not every encoding can hold the same letters.
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QStringList>("surnames");
        QTest::addColumn<QStringList>("others");
        const QStringList kikuyu = {u"Wanjĩru"_s, u"Mũthoni"_s, u"Kĩmani"_s, u"Njoroge"_s};
        const QStringList kikuyuOthers = {u"Wanjĩru Mũthoni"_s, u"Gĩtau"_s, u"Nyawĩra Ũmbũ"_s};
        // Windows-1252 has no ĩ or ũ: a list saved in it holds the accents it has.
        const QStringList latin = {u"Müller"_s, u"Nuñez"_s, u"M’Ikiara"_s, u"Otieno"_s};
        const QStringList latinOthers = {u"Renée"_s, u"José Amani"_s, u"Zoë Chebet"_s};
        // The curly apostrophe in one surname is a byte between 80 and 9F hex, where Windows-1252
        // differs from Latin-1, so mistaking one for the other would show.
        QTest::newRow("Windows-1252") << u"windows-1252"_s << latin << latinOthers;
        // With its mark the byte order is stated by the file. The two unmarked rows below leave
        // the reader to work it out from the bytes, in either order.
        QTest::newRow("UTF-16, little end first") << u"utf-16le"_s << kikuyu << kikuyuOthers;
        QTest::newRow("UTF-16, big end first") << u"utf-16be"_s << kikuyu << kikuyuOthers;
        QTest::newRow("UTF-16 without its mark, little end first")
            << u"utf-16le-unmarked"_s << kikuyu << kikuyuOthers;
        QTest::newRow("UTF-16 without its mark, big end first")
            << u"utf-16be-unmarked"_s << kikuyu << kikuyuOthers;
        // The mark must not become part of the first heading, and the accented letters take more
        // than one byte each.
        QTest::newRow("UTF-8 with a byte-order mark") << u"utf-8-bom"_s << kikuyu << kikuyuOthers;
        // The text has no line feed at all, so rows end at the carriage return alone.
        QTest::newRow("UTF-8, lone CR line ends") << u"utf-8-cr"_s << kikuyu << kikuyuOthers;
    }
    // Turns the list into bytes of the named encoding, imports it as a saved file and expects the
    // same 320 learners each time, so a wrong decoding shows as a changed name.
    void classListInItsOwnEncoding() {
        QFETCH(QString, encoding);
        QFETCH(QStringList, surnames);
        QFETCH(QStringList, others);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(addClasses(scratch.db(), kSixClasses));
        // The corrected list is used, so no row has a reason to be refused and a skipped one would
        // point to the reading of the file.
        const ClassList list = classList(surnames, others, true);
        QByteArray bytes;
        if (encoding == u"windows-1252"_s) {
            bytes = windows1252(list.text);
            // An empty array would mean that a name holds a letter this encoding lacks, which is a
            // mistake in the test data and is caught here before the import.
            QVERIFY(!bytes.isEmpty());
            // Proves that the bytes are no valid UTF-8, so the import cannot pass by reading them
            // as such. The decoder works when its result is turned into a QString, so the
            // assignment has to come before hasError() is asked.
            QStringDecoder utf8(QStringConverter::Utf8);
            const QString asUtf8 = utf8(bytes);
            QVERIFY(utf8.hasError());
        } else if (encoding.startsWith(u"utf-16"_s)) {
            // The prefix gives the byte order for the marked and the unmarked label alike; the
            // ending decides whether the encoder writes a byte-order mark first.
            QStringEncoder encoder(encoding.startsWith(u"utf-16le"_s) ? QStringConverter::Utf16LE
                                                                      : QStringConverter::Utf16BE,
                                   encoding.endsWith(u"-unmarked"_s) ? QStringConverter::Flag::Default
                                                                     : QStringConverter::Flag::WriteBom);
            bytes = encoder(list.text);
        } else if (encoding == u"utf-8-bom"_s) {
            bytes = "\xEF\xBB\xBF" + list.text.toUtf8();
        } else {
            // The list is const and replace() works in place, so it is done on a copy, before the
            // text is encoded.
            bytes = QString(list.text).replace(u"\r\n"_s, u"\r"_s).toUtf8();
        }
        CsvImportResult result;
        importSavedFile(bytes, &result);
        // A failed check inside importSavedFile leaves that helper and not this test, so without
        // this line the comparisons below would run on an empty result.
        if (QTest::currentTestFailed()) return;
        QCOMPARE(result.skipped, 0);
        QCOMPARE(result.imported, 320);
        // UTF-16 read a byte at a time leaves zero characters between the letters. Cleaning them
        // out could still give the right names, so the note about control characters is what would
        // betray it.
        for (const QString &message : result.messages)
            QVERIFY2(!message.contains(u"control characters"_s), qPrintable(message));
        QCOMPARE(storedLearners(scratch.db()), list.learners);
    }

    // A spreadsheet saves the last row without a line end: a code-page letter as the file's last
    // byte is the learner's, not a character cut short.
    void windows1252LetterAsTheLastByteIsKept() {
        // Ends a file in a letter that looks like the start of a longer character and expects the
        // learner to keep it.
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(addClasses(scratch.db(), kSixClasses));
        // The name is put in the last column and no line end follows, so the accented letter is
        // the last byte. E9 hex opens a three-byte character in UTF-8, so a reader that waits for
        // the rest would drop it.
        const QByteArray bytes =
            windows1252(u"Adm No,Class,Name of Learner\r\nADM-2001,6 East,Otieno Andr\u00E9"_s);
        // Makes sure the text was not given a line end, without which the test would no longer
        // reach the case it is for.
        QVERIFY(bytes.endsWith('\xE9'));
        CsvImportResult result;
        importSavedFile(bytes, &result);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(result.imported, 1);
        QSqlQuery stored(scratch.db());
        QVERIFY(stored.exec(u"SELECT full_name FROM students WHERE admission_no = 'ADM-2001'"_s));
        QVERIFY(stored.next());
        QCOMPARE(stored.value(0).toString(), u"Otieno Andr\u00E9"_s);
    }

    // A file whose zeros say UTF-16 but that does not read as it is refused with a sentence.
    void unreadableUnmarkedUtf16IsRefused() {
        // Checks the refusal at the reading step: no import is run, and the text handed back must
        // be empty so that a caller cannot go on with half a file.
        QTemporaryDir folder;
        const QString path = folder.filePath(u"class-list.csv"_s);
        // Little end first, the bytes 01 D8 are D801 hex, the first half of a surrogate pair, and
        // the comma after it is no second half, so the text is not valid UTF-16. The length 12 has
        // to be given, because a QByteArray made from the bare literal would end at the first
        // zero.
        QVERIFY(writeFileBytes(path, QByteArray("A\0d\0m\0\x01\xD8,\0N\0", 12)));
        QString text;
        QString reason;
        QCOMPARE(readImportFile(path, &text, &reason), ImportFileRead::Undecodable);
        QVERIFY(text.isEmpty());
        // The sentence has to mention the byte-order mark.
        QVERIFY2(reason.contains(u"byte-order mark"_s), qPrintable(reason));
    }

    // A UTF-8 class list one row of which was saved again in the code page reads in no one
    // encoding without mangling the other names: it is refused naming that row's line, and no
    // learner is taken from it. A byte-order mark (the marks sheet's template, a spreadsheet's
    // "CSV UTF-8") does not spare a file the check.
    void aListOfTwoEncodingsIsRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("UTF-8 rows around it") << QByteArray("admission_no,full_name\r\nADM-1,Wanjir\xC5\xA9 "
                                                            "K\xC4\xA9mani\r\nADM-2,Ren\xE9"
                                                            "e Otieno\r\nADM-3,Ach\xC3\xA9ng\r\n");
        QTest::newRow("marked UTF-8") << QByteArray("\xEF\xBB\xBF"
                                                    "admission_no,full_name,guardian_name\r\nADM-1,Otieno "
                                                    "Amani,Akinyi Amani\r\nADM-2,Jos\xE9 M\xFC"
                                                    "ller,Zo\xEB M\xFC"
                                                    "ller\r\n");
    }
    // Reads the file and expects a refusal with an empty text and a reason that opens with the
    // line and the path, so that the row can be found and saved again.
    void aListOfTwoEncodingsIsRefused() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"class-list.csv"_s);
        QVERIFY(writeFileBytes(path, bytes));
        QString text;
        QString reason;
        QCOMPARE(readImportFile(path, &text, &reason), ImportFileRead::Undecodable);
        QVERIFY(text.isEmpty());
        QVERIFY2(reason.startsWith(u"Line 3 of %1 is not written in UTF-8"_s.arg(path)), qPrintable(reason));
    }

    // A line with nothing but a number and a name. The other fields checked must be filled in by
    // the import, which fixes the defaults a school sees for such a list.
    void learnerImportFillsDefaults() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const CsvImportResult result =
            DatabaseManager::instance()->importStudentsCsv(u"K1,Kipchoge Ruto\n"_s);
        QCOMPARE(result.imported, 1);
        // The three empty filters ask for the learners without narrowing them, and the scratch
        // database holds just this one, so first() is the imported row.
        const StudentRecord learner =
            DatabaseManager::instance()->fetchStudents(QString(), QString(), QString()).value().first();
        QCOMPARE(learner.gender, u"Female"_s);
        QCOMPARE(learner.grade_level, u"Grade 7 (JSS)"_s);
        QCOMPARE(learner.stream, u"North"_s);
        QCOMPARE(learner.boarding_status, u"Day"_s);
        QCOMPARE(learner.status, u"Active"_s);
        // The day of the import, which is the day initTestCase pinned the clock to.
        QCOMPARE(learner.admission_date, u"2026-02-02"_s);
        QCOMPARE(learner.curriculum_id, u"kenyan_cbc"_s);
    }

    // A row the database refuses is reported with the database's own text and does not hold
    // its number: a later row with the same number is still stored.
    void refusedRowDoesNotHoldItsNumber() {
        // Two rows share the number F1 and the database turns the first one away. The second must
        // not be called a duplicate, so a number may be remembered as used only after its row is
        // stored.
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        // The trigger looks at the name alone, so of two rows with the same number exactly one is
        // refused, and by the database instead of by the import's own checks.
        QVERIFY(exec(scratch.db(),
                     u"CREATE TRIGGER refuse_one BEFORE INSERT ON students WHEN NEW.full_name = "
                     "'Refused' BEGIN SELECT RAISE(ABORT, 'register closed'); END"_s));
        const CsvImportResult result =
            DatabaseManager::instance()->importStudentsCsv(u"F1,Refused\nF1,Accepted\n"_s);
        QCOMPARE(result.imported, 1);
        QCOMPARE(result.skipped, 1);
        QCOMPARE(result.messages.size(), 1);
        QVERIFY2(result.messages.first().startsWith(u"Row 1 (F1): "_s + engineSentence(EngineTrouble::Other)),
                 qPrintable(result.messages.first()));
        QCOMPARE(register_(scratch.db()), QStringList{u"F1|Accepted"_s});
        // The refused row left no enrolment entry, so the trail agrees with the register.
        QCOMPARE(auditCount(u"STUDENT_ENROLL"_s), 1);
    }

    // Feeds both imports a null text and one of mixed blank lines. Neither holds a row, so the
    // counters stay at 0 and the trail stays empty.
    void emptyTextWritesNothing() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        for (const QString &text : {QString(), u"\n\r\n\n"_s}) {
            const CsvImportResult learners = dbm->importStudentsCsv(text);
            const CsvImportResult marks = dbm->importAssessmentsCsv(text, QString(), QString(), QString());
            // The four counters are added up; as counts cannot be negative, a sum of 0 means that
            // each of them is 0.
            QCOMPARE(learners.imported + learners.skipped + marks.imported + marks.skipped, 0);
        }
        // Not even the summary entry is written, unlike for a file that has a header and no rows.
        QCOMPARE(countTableRows(scratch.db(), u"audit_logs"_s).value(), 0);
    }

    // Two layouts are covered: the long one with a subject and a score in each row, and the wide
    // one with a column for each subject. The counts are in marks, so a wide row can add to both.
    void marksImport_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("imported");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("stored"); // "admission|subject|score|remark"
        const QStringList none;
        // The remark in the file is stored as written. In the rows below that give none, a
        // sentence chosen by the score takes its place.
        QTest::newRow("long with header")
            << u"AdmissionNo,Subject,Score,Remarks\nADM-001,Mathematics,82,Good work\n"_s << 1 << 0 << none
            << QStringList{u"ADM-001|Mathematics|82|Good work"_s};
        // The columns after the name are subjects. One row gives two marks and one skip: the empty
        // Kiswahili cell is no mark and goes uncounted, while "absent" is text where a mark
        // belongs, so it is counted and named with its subject.
        QTest::newRow("wide broadsheet")
            << u"AdmissionNo,FullName,Mathematics,English,Kiswahili,Science\nADM-001,Amina,80,70.5,,absent\n"_s
            << 2 << 1
            << QStringList{u"Row 2: Science \"absent\" is not a mark from 0 to 100 in digits with at most two decimals; it was not imported."_s}
            << QStringList{u"ADM-001|Mathematics|80|Excellent application of learning outcomes"_s,
                           u"ADM-001|English|70.5|Very good competency achievement"_s};
        // An unquoted comma in the name shifts the row: its marks no longer stand under their
        // subjects, so none is stored under another's.
        QTest::newRow("wide row longer than its header")
            << u"AdmissionNo,FullName,Mathematics,English\nADM-001,Hassan, Amina,80,70\nADM-002,Baraka,60,50,,\n"_s
            << 2 << 1
            << QStringList{u"Row 2: more cells than the header has columns; the row was not imported."_s}
            << QStringList{u"ADM-002|Mathematics|60|Good consistent understanding"_s,
                           u"ADM-002|English|50|Satisfactory progress; needs practice"_s};
        // Blanks and case are ignored when the learner is looked up, and the mark hangs on the
        // learner's own row, so it reads ADM-001 again.
        QTest::newRow("case and blanks of the admission number")
            << u" adm-001 ,English,60\n"_s << 1 << 0 << none
            << QStringList{u"ADM-001|English|60|Good consistent understanding"_s};
        QTest::newRow("unknown number is named by its line, blank lines counted")
            << u"ADM-001,Maths,50\n\n\nADM-002,English,60\n Xyz-9 ,Maths,40\n"_s << 2 << 1
            << QStringList{u"Row 5: unknown Admission No 'Xyz-9'."_s}
            << QStringList{u"ADM-001|Maths|50|Satisfactory progress; needs practice"_s,
                           u"ADM-002|English|60|Good consistent understanding"_s};
        // Both ends of the range are accepted, 0 and 100. "1e2" would be 100 to a number parser
        // and is refused, as are nan and inf. The blanks around 82.5 do no harm. Six bad scores
        // and one row without a subject make the seven skips.
        QTest::newRow("scores at and past the range, and not numbers")
            << u"ADM-001,A,0\nADM-001,B,100\nADM-001,C,100.5\nADM-001,D,-1\nADM-001,E,nan\nADM-001,F,inf\n"
               "ADM-001,G,1e2\nADM-001,H,82%\nADM-001,,50\nADM-001,I, 82.5 \n"_s
            << 3 << 7
            << QStringList{u"Row 3: the score \"100.5\" is not a mark from 0 to 100 in digits with at most two decimals; the row was not imported."_s,
                           u"Row 4: the score \"-1\" is not a mark from 0 to 100 in digits with at most two decimals; the row was not imported."_s,
                           u"Row 5: the score \"nan\" is not a mark from 0 to 100 in digits with at most two decimals; the row was not imported."_s,
                           u"Row 6: the score \"inf\" is not a mark from 0 to 100 in digits with at most two decimals; the row was not imported."_s,
                           u"Row 7: the score \"1e2\" is not a mark from 0 to 100 in digits with at most two decimals; the row was not imported."_s,
                           u"Row 8: the score \"82%\" is not a mark from 0 to 100 in digits with at most two decimals; the row was not imported."_s,
                           u"Row 9: no subject; the row was not imported."_s}
            << QStringList{u"ADM-001|A|0|Requires intensive foundational support"_s,
                           u"ADM-001|B|100|Outstanding mastery of strand competencies"_s,
                           u"ADM-001|I|82.5|Excellent application of learning outcomes"_s};
        // A cell is read as the mark form's box reads what is typed there: an exponent, a loose or
        // doubled separator, a third decimal, a minus sign or a second point is no mark, never the
        // figure another reading makes of it ("1e1" was stored as 10); full-width digits are the
        // digits they are, and a blank cell is no mark at all.
        QTest::newRow("a teacher's slips in a sheet's cells")
            << u"AdmissionNo,FullName,A,B,C,D,E,F,G,H,I\n"
               "ADM-001,Amina,1e1,\"10,0000\",\"1,000.005\",-5,   ,0,８２,12.5.3,70.555\n"_s
            << 2 << 6
            << QStringList{u"Row 2: A \"1e1\", B \"10,0000\", C \"1,000.005\", D \"-5\", H \"12.5.3\", "
                           "I \"70.555\" are not a mark from 0 to 100 in digits with at most two decimals; they were not imported."_s}
            << QStringList{u"ADM-001|F|0|Requires intensive foundational support"_s,
                           u"ADM-001|G|82|Excellent application of learning outcomes"_s};
        // With semicolons as delimiters the comma reaches the score cell. It is refused instead of
        // guessed at, since dropping the comma would make 825 of it.
        QTest::newRow("decimal comma is not a number")
            << u"AdmissionNo;Subject;Score\nADM-001;Mathematics;82,5\nADM-001;English;61\n"_s << 1 << 1
            << QStringList{u"Row 2: the score \"82,5\" is not a mark from 0 to 100 in digits with at most two decimals; the row was not imported."_s}
            << QStringList{u"ADM-001|English|61|Good consistent understanding"_s};
        QTest::newRow("tabs") << u"ADM-001\tMathematics\t55\tok\n"_s << 1 << 0 << none
                              << QStringList{u"ADM-001|Mathematics|55|ok"_s};
        QTest::newRow("headerless file of this system's numbers is data")
            << u"ADM-001,Mathematics,82\nADM-002,English,70\n"_s << 2 << 0 << none
            << QStringList{u"ADM-001|Mathematics|82|Excellent application of learning outcomes"_s,
                           u"ADM-002|English|70|Very good competency achievement"_s};
        // The second row has neither a subject nor a score, yet the message speaks of the number:
        // the learner is looked up before the other cells are judged.
        QTest::newRow("short rows are counted and named")
            << u"ADM-001,Mathematics\nX\n"_s << 0 << 2
            << QStringList{u"Row 1: no score; the row was not imported."_s,
                           u"Row 2: unknown Admission No 'X'."_s}
            << none;
        QTest::newRow("byte-order mark and CRLF")
            << u"\uFEFFADM-001,Mathematics,45\r\nADM-002,English,35\r\n"_s << 2 << 0 << none
            << QStringList{u"ADM-001|Mathematics|45|Fair progress; requires remedial help"_s,
                           u"ADM-002|English|35|Needs structured teacher intervention"_s};
        // The subject holds a quote and a DROP statement. It counts as a subject here because
        // marksImport adds it to the school's, so it gets as far as the insert, where it must be
        // plain text.
        QTest::newRow("hostile subject stored literally")
            << u"ADM-001,Art,50\nADM-001,\"'); DROP TABLE assessments;--\",50,<b>x</b>\n"_s << 2 << 0 << none
            << QStringList{u"ADM-001|Art|50|Satisfactory progress; needs practice"_s,
                           u"ADM-001|'); DROP TABLE assessments;--|50|<b>x</b>"_s};
        // With the zero character taken out, the subject reads Maths, which the school has. Left
        // in, it would match no subject and the mark would be refused.
        QTest::newRow("control characters leave a subject, with a note")
            << u"ADM-001,Math\x00"
               "s,50\n"_s
            << 1 << 0 << QStringList{u"Row 1: control characters were removed from column 2."_s}
            << QStringList{u"ADM-001|Maths|50|Satisfactory progress; needs practice"_s};
        QTest::newRow("only a header") << u"AdmissionNo,Subject,Score\n"_s << 0 << 0 << none << none;
        // A headerless file whose first score is not a number is still data, not a header whose
        // later lines become marks of subjects called "absent" or "82%".
        for (const QString &first : {u"absent"_s, u"82%"_s, QString()}) {
            // The row's name is built printf-style from the score, and the empty string gives the
            // case of a cell left blank. In each case the first line is skipped as a mark and the
            // second one is stored under English.
            QTest::addRow("headerless, first score '%s'", qPrintable(first))
                << u"ADM-001,Mathematics,%1\nADM-002,English,70\n"_s.arg(first) << 1 << 1
                << QStringList{first.isEmpty() ? u"Row 1: no score; the row was not imported."_s
                                               : u"Row 1: the score \"%1\" is not a mark from 0 to 100 in "
                                                 u"digits with at most two decimals; the row was not "
                                                 "imported."_s.arg(first)}
                << QStringList{u"ADM-002|English|70|Very good competency achievement"_s};
        }
        // A remark may run over a line break, unlike a cell of a class list. The semicolon inside
        // the quotes does not become the delimiter either.
        QTest::newRow("quoted line break in a remark")
            << u"ADM-001,Maths,50,\"Good;\nkeep going\"\nADM-002,Maths,60\n"_s << 2 << 0 << none
            << QStringList{u"ADM-001|Maths|50|Good;\nkeep going"_s,
                           u"ADM-002|Maths|60|Good consistent understanding"_s};
        // An empty number is reported as unknown. marksImport keeps a learner whose number is an
        // empty string, so a plain comparison would have found one.
        QTest::newRow("blank admission number matches nobody")
            << u",Maths,50\nADM-001,Maths,60\n"_s << 1 << 1
            << QStringList{u"Row 1: unknown Admission No ''."_s}
            << QStringList{u"ADM-001|Maths|60|Good consistent understanding"_s};
    }

    // Runs each text against the same two learners and the same subjects, then compares the
    // messages, the counts, the stored marks and the trail. In a wide row too long for its header,
    // extra cells refuse the row only when they hold something: two empty ones at the end are let
    // through.
    void marksImport() {
        QFETCH(QString, text);
        QFETCH(int, imported);
        QFETCH(int, skipped);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, stored);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        // The files' subjects are the school's, the hostile one too: it is stored as text, never run.
        QVERIFY(
            holdSchoolSubjects(scratch.db(), {u"Maths"_s, u"English"_s, u"Kiswahili"_s, u"Science"_s,
                                              u"Art"_s, u"'); DROP TABLE assessments;--"_s, u"A"_s, u"B"_s,
                                              u"C"_s, u"D"_s, u"E"_s, u"F"_s, u"G"_s, u"H"_s, u"I"_s}));
        QVERIFY(addLearner(u"ADM-001"_s, u"Amina"_s, u"Grade 7"_s) > 0);
        QVERIFY(addLearner(u"ADM-002"_s, u"Baraka"_s, u"Grade 8"_s) > 0);
        // A learner whose admission number was left empty must not collect blank rows' marks.
        QVERIFY(addLearner(u"ADM-003"_s, u"Unnumbered"_s, u"Grade 8"_s) > 0);
        QVERIFY(
            exec(scratch.db(), u"UPDATE students SET admission_no = '' WHERE admission_no = 'ADM-003'"_s));
        // The term is given with blanks around it. The count at the end looks for 'Term 2'
        // exactly, so the import has to trim it before storing.
        const CsvImportResult result = DatabaseManager::instance()->importAssessmentsCsv(
            text, u" Term 2 "_s, u"2026"_s, u"Mid-Term CAT"_s);
        QCOMPARE(result.messages, messages);
        QCOMPARE(result.imported, imported);
        QCOMPARE(result.skipped, skipped);
        QCOMPARE(storedMarks(scratch.db()), stored);
        QCOMPARE(lastAuditDetails(u"MARKS_CSV_IMPORT"_s),
                 u"Imported %1 assessment mark(s), skipped %2"_s.arg(imported).arg(skipped));
        // One entry for each mark stored and none for a refused one.
        QCOMPARE(auditCount(u"ASSESSMENT_SAVED"_s), imported);
        if (imported > 0)
            QCOMPARE(scalar(scratch.db(),
                            u"SELECT COUNT(*) FROM assessments WHERE term = 'Term 2' AND academic_year "
                            "= '2026' AND exam_type = 'Mid-Term CAT'"_s)
                         .toInt(),
                     imported);
    }

    // A sheet imported again, corrected, corrects the marks it filed: one mark per learner,
    // subject, term, year and exam type, however the subject and the exam type are written, and
    // the card and the broadsheet add up to the sheet. Another exam type is another mark; a
    // learner's mark recorded twice before has its newest corrected.
    void marksImportedAgainAreCorrected() {
        // Follows one sheet through a first import, a correction imported twice, another exam type
        // and a mark held double. Each step relies on the rows the one before it left, so their
        // order cannot be changed.
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(holdSchoolSubjects(scratch.db(), {u"Mathematics"_s, u"English"_s, u"Kiswahili"_s}));
        DatabaseManager *dbm = DatabaseManager::instance();
        const int amina = addLearner(u"ADM-017"_s, u"Amina"_s, u"Grade 7"_s, u"East"_s);
        const int baraka = addLearner(u"ADM-018"_s, u"Baraka"_s, u"Grade 7"_s, u"East"_s);
        QVERIFY(amina > 0 && baraka > 0);
        // Six marks whose totals are 200 and 235. The corrected sheet has to move them to 205 and
        // 236.
        const QString sheet = u"AdmissionNo,FullName,Mathematics,English,Kiswahili\n"
                              "ADM-017,Amina,50,70,80\nADM-018,Baraka,90,85,60\n"_s;
        CsvImportResult result = dbm->importAssessmentsCsv(sheet, u"Term 3"_s, u"2026"_s, u"End-Term Exam"_s);
        QCOMPARE(result.imported, 6);
        QCOMPARE(result.updated, 0);

        // Two figures differ, 50 to 55 and 60 to 61. The headings change their case and blanks as
        // well, which must not make new subjects of them.
        const QString corrected = u"AdmissionNo,FullName,mathematics, ENGLISH ,Kiswahili\n"
                                  "ADM-017,Amina,55,70,80\nADM-018,Baraka,90,85,61\n"_s;
        // The second pass imports figures already stored and still reports six updated: the
        // counter tells how many marks were written over, not how many changed.
        for (int run = 0; run < 2; ++run) {
            result = dbm->importAssessmentsCsv(corrected, u"Term 3"_s, u"2026"_s, u" end-term exam "_s);
            QVERIFY2(result.messages.isEmpty(), qPrintable(result.messages.join(u'\n')));
            QCOMPARE(result.imported, 0);
            QCOMPARE(result.updated, 6);
            QCOMPARE(result.skipped, 0);
            QCOMPARE(lastAuditDetails(u"MARKS_CSV_IMPORT"_s),
                     u"Imported 0 assessment mark(s), skipped 0, updated 6"_s);
        }
        // Three imports of six marks leave six rows, so the corrections replaced marks and did not
        // add to them.
        QCOMPARE(countTableRows(scratch.db(), u"assessments"_s).value(), 6);
        // The corrected sheet was imported under " end-term exam ". The spelling of the first
        // filing stands, so the marks stay under one exam type.
        QCOMPARE(scalar(scratch.db(), u"SELECT DISTINCT exam_type FROM assessments"_s).toString(),
                 u"End-Term Exam"_s);
        // The inner query sorts by id and hands the rows on in that order, so the list can be
        // compared as text. Scores come out as 55.0 because SQLite writes a real number with its
        // decimal point.
        QCOMPARE(
            scalar(scratch.db(), u"SELECT group_concat(subject || '=' || score, ',') FROM (SELECT subject, "
                                 "score FROM assessments WHERE student_id = %1 ORDER BY id)"_s.arg(amina))
                .toString(),
            u"Mathematics=55.0,English=70.0,Kiswahili=80.0"_s);
        // Six entries for the first import and six for each of the two corrections, 6 + 12 = 18: a
        // mark written over leaves an entry like a new one.
        QCOMPARE(auditCount(u"ASSESSMENT_SAVED"_s), 18);

        // The card and the broadsheet read the sheet's figures.
        const ReportCardAnswer card =
            dbm->reportCards().fetchReportCard(amina, u"Term 3"_s, u"2026"_s).value();
        // The answer may hold no released card, so this is settled before card() is read.
        QVERIFY(card.isReleased());
        QCOMPARE(card.card().assessments.size(), 3);
        const ClassResults sheetResults =
            dbm->buildClassResults(u"Grade 7"_s, u"East"_s, u"Term 3"_s, u"2026"_s, QString(), QString())
                .value();
        QCOMPARE(sheetResults.rows.size(), 2);
        // The total must be the sum of the cells beside it and also the sheet's own sum: 55 + 70 +
        // 80 = 205 and 90 + 85 + 61 = 236. Whole numbers of this size are exact in a double, so
        // comparing for equality holds.
        for (const ClassResultRow &row : sheetResults.rows) {
            double cells = 0;
            for (double score : row.scores)
                cells += score;
            QCOMPARE(row.total_score, cells);
            QCOMPARE(row.total_score, row.student.id == amina ? 205.0 : 236.0);
        }

        // Another exam type is another mark; a row repeated in one sheet files one mark.
        result = dbm->importAssessmentsCsv(u"ADM-017,Mathematics,40\nADM-017,Mathematics,45\n"_s, u"Term 3"_s,
                                           u"2026"_s, u"Mid-Term CAT"_s);
        // The first row files the mark with 40 and the second finds it there and writes 45 over
        // it, so one is counted as imported and one as updated.
        QCOMPARE(result.imported, 1);
        QCOMPARE(result.updated, 1);
        QCOMPARE(
            scalar(scratch.db(), u"SELECT score FROM assessments WHERE exam_type = 'Mid-Term CAT'"_s).toInt(),
            45);
        // The six End-Term marks and the one for the other exam type, which did not touch them.
        QCOMPARE(countTableRows(scratch.db(), u"assessments"_s).value(), 7);

        // Filed twice by an earlier version: the two become one, the newest, with the sheet's figure.
        AssessmentRecord twice;
        // A mark in a term that holds none so far, so the checks on Term 2 at the end see this
        // mark and its double and nothing else.
        twice.student_id = baraka;
        twice.subject = u"Mathematics"_s;
        twice.term = u"Term 2"_s;
        twice.academic_year = u"2026"_s;
        twice.exam_type = u"End-Term Exam"_s;
        twice.score = 30;
        QVERIFY(dbm->saveAssessment(twice));
        // Adds the double of the mark just saved, which has the highest id, with 35 for its
        // figure. A result above 0 says that the double is there.
        QVERIFY(fileAgainAsAnEarlierVersionDid(
                    dbm->database(), scalar(dbm->database(), u"SELECT MAX(id) FROM assessments"_s).toInt(),
                    35) > 0);
        result = dbm->importAssessmentsCsv(u"ADM-018,Mathematics,38\n"_s, u"Term 2"_s, u"2026"_s,
                                           u"End-Term Exam"_s);
        // The sheet's row corrects one mark and folds the other into it, so each counter shows one
        // and a single row with 38 is left, neither 30 nor 35.
        QCOMPARE(result.updated, 1);
        QCOMPARE(result.merged, 1);
        QCOMPARE(scalar(scratch.db(), u"SELECT group_concat(score, ',') FROM (SELECT score FROM assessments "
                                      "WHERE term = 'Term 2' ORDER BY id)"_s)
                     .toString(),
                 u"38.0"_s);
    }

    // The previous version filed a sheet imported twice as two marks of each key. The card lists
    // each subject once and the broadsheet counts it once (the newest) while they stand; the
    // corrected sheet imported leaves exactly one of each, the sheet's, says how many it merged,
    // and names the marks merged in the trail.
    void doublesAnEarlierVersionFiledBecomeOne() {
        // Builds the doubles in plain SQL, since the import itself would correct a mark instead of
        // adding one. Then it reads the same marks through the card, the class sheet and the
        // analysis, before and after a corrected sheet.
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(holdSchoolSubjects(scratch.db(), {u"Mathematics"_s, u"English"_s, u"Kiswahili"_s}));
        DatabaseManager *dbm = DatabaseManager::instance();
        const int learner = addLearner(u"ADM-020"_s, u"Wanjiru"_s, u"Grade 7"_s, u"East"_s);
        QVERIFY(learner > 0);
        // As that version's two imports left them, the second in another case of the exam type.
        for (const auto &[examType, scores] :
             {std::pair{"End-Term Exam", "50,100,80"}, std::pair{"END-TERM EXAM", "65,99,80"}}) {
            // The two rounds insert ids 1 to 3 and 4 to 6. English goes from 100 to 99, so a
            // reader that took the best mark instead of the newest would be found out.
            const QStringList figures = QString::fromLatin1(scores).split(u',');
            const QStringList subjects{u"Mathematics"_s, u"English"_s, u"Kiswahili"_s};
            for (qsizetype i = 0; i < subjects.size(); ++i)
                QVERIFY(
                    exec(scratch.db(),
                         u"INSERT INTO assessments (student_id, curriculum_id, subject, term, academic_year, "
                         "exam_type, score, rubric_level, points, competency_summary, teacher_remarks, "
                         "assessed_at) VALUES (%1, 'kenyan_cbc', '%2', 'Term 1', '2026', '%3', %4, 'ME1', 6, "
                         "'', '', '2026-03-01')"_s.arg(QString::number(learner), subjects.at(i),
                                                       QLatin1String(examType), figures.at(i))));
        }
        // Gives the report card as "subject=score" lines in the order the card lists them. A
        // subject counted twice would appear as a second line.
        const auto card = [&] {
            QStringList lines;
            const ReportCardAnswer answer =
                dbm->reportCards().fetchReportCard(learner, u"Term 1"_s, u"2026"_s).value();
            for (const AssessmentRecord &mark : answer.card().assessments)
                lines << u"%1=%2"_s.arg(mark.subject, QString::number(mark.score));
            return lines;
        };
        // The total of the first row in the class sheet; the class has one learner. An empty sheet
        // gives -1, which cannot be mistaken for a total of 0.
        const auto sheetTotal = [&] {
            const ClassResults results =
                dbm->buildClassResults(u"Grade 7"_s, u"East"_s, u"Term 1"_s, u"2026"_s, QString(), QString())
                    .value();
            return results.rows.isEmpty() ? -1.0 : results.rows.first().total_score;
        };
        // The cohort analysis counts each sitting once too.
        const auto analysed = [&] {
            // Gives the analysis as text: first "subject marks total" for each group, then
            // "subject=score x count". A mark counted twice would read 2 in either part. The
            // reader is passed in as a user record instead of being taken from the signed-in one.
            UserRecord principal;
            principal.username = u"head"_s;
            principal.role = u"Principal"_s;
            QStringList groups;
            const Fetched<MarkGroups> read = dbm->assessments().fetchMarkGroupsForAnalysis(
                principal, u"Grade 7"_s, u"Term 1"_s, u"2026"_s);
            // A failed read returns its reason as the only line, so the comparison prints it.
            if (!read.ok()) return QStringList{read.why()};
            for (const MarkGroup &group : read.value().groups)
                groups << u"%1 %2 %3"_s.arg(group.subject, QString::number(group.marks),
                                            QString::number(group.total));
            for (const MarkScoreCount &score : read.value().scores)
                groups << u"%1=%2x%3"_s.arg(score.subject, QString::number(score.score),
                                            QString::number(score.marks));
            return groups;
        };
        // Read before the import, while both rows of each subject stand. The newest figures are
        // 65, 99 and 80, which add up to 244; counting the doubles would give 474.
        QCOMPARE(card(), (QStringList{u"English=99"_s, u"Kiswahili=80"_s, u"Mathematics=65"_s}));
        QCOMPARE(sheetTotal(), 244.0);
        QCOMPARE(analysed(), (QStringList{u"English 1 99"_s, u"Kiswahili 1 80"_s, u"Mathematics 1 65"_s,
                                          u"English=99x1"_s, u"Kiswahili=80x1"_s, u"Mathematics=65x1"_s}));

        const CsvImportResult result = dbm->importAssessmentsCsv(
            u"AdmissionNo,FullName,Mathematics,English,Kiswahili\nADM-020,Wanjiru,72,98,81\n"_s, u"Term 1"_s,
            u"2026"_s, u"End-Term Exam"_s);
        QVERIFY2(result.messages.isEmpty(), qPrintable(result.messages.join(u'\n')));
        // Three marks are written over and three folded away, none is new. The summary entry names
        // the merged ones only when there are some; in the other tests its text ends sooner.
        QCOMPARE(result.imported, 0);
        QCOMPARE(result.updated, 3);
        QCOMPARE(result.merged, 3);
        QCOMPARE(lastAuditDetails(u"MARKS_CSV_IMPORT"_s),
                 u"Imported 0 assessment mark(s), skipped 0, updated 3, merged 3 doubled mark(s)"_s);
        QCOMPARE(countTableRows(scratch.db(), u"assessments"_s).value(), 3);
        QCOMPARE(card(), (QStringList{u"English=98"_s, u"Kiswahili=81"_s, u"Mathematics=72"_s}));
        // 72 + 98 + 81 = 251, the sum of the sheet's row.
        QCOMPARE(sheetTotal(), 251.0);
        QCOMPARE(auditCount(u"ASSESSMENTS_MERGED"_s), 3);
        // Kiswahili is the last subject of the row, so its merge is the last entry. Its marks were
        // the third and the sixth inserted: the older one goes, the newer one stays, and the trail
        // keeps the figure that was dropped.
        QCOMPARE(lastAuditDetails(u"ASSESSMENTS_MERGED"_s),
                 u"Student #%1 Kiswahili, Term 1 2026, End-Term Exam: mark(s) #3 (80) merged into #6"_s.arg(
                     learner));
    }

    // A sheet written over sittings the school holds leaves each sitting one counted mark, its
    // newest, with the sheet's figure (the later one of a row the sheet holds twice); the marks of
    // another year stay counted; and whatever another program writes after it in plain SQL (a
    // mark added with or without its key, one moved to another term, one corrected, one deleted)
    // is settled as before.
    void aSheetOverHeldSittingsLeavesOneCountedMarkEach() {
        // Works with twelve learners in two years so that a sheet for one year can be seen to
        // leave the other alone, then writes to the table directly and checks the same rule after
        // each statement.
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QStringList subjects{u"Mathematics"_s, u"English"_s, u"Kiswahili"_s};
        QVERIFY(holdSchoolSubjects(scratch.db(), subjects));
        DatabaseManager *dbm = DatabaseManager::instance();
        constexpr int kLearners = 12;
        QList<int> ids;
        // first is a wide sheet and again a long one, so marks filed in one layout must be found
        // again from the other.
        QString first = u"AdmissionNo,FullName,Mathematics,English,Kiswahili\n"_s;
        QString again = u"AdmissionNo,Subject,Score\n"_s;
        for (int n = 1; n <= kLearners; ++n) {
            const QString number = u"ADM-%1"_s.arg(100 + n);
            ids << addLearner(number, u"Learner %1"_s.arg(n), u"Grade 7"_s, u"East"_s);
            QVERIFY(ids.last() > 0);
            // Learner n first gets 40 + n, 50 + n and 60 + n, and n + 10 for each subject in the
            // second sheet. The third learner therefore holds 13 in all three subjects after it,
            // the figure the checks at the end fall back to.
            first += u"%1,Learner %2,%3,%4,%5\n"_s.arg(number).arg(n).arg(40 + n).arg(50 + n).arg(60 + n);
            // Learners with an odd n have their subjects in lower case in the second sheet, which
            // must still find the marks filed under the school's spelling.
            for (const QString &subject : subjects)
                again += u"%1,%2,%3\n"_s.arg(number, n % 2 ? subject.toLower() : subject).arg(n + 10);
        }
        // The second learner's English twice in the sheet: the later figure is the one kept.
        again += u"ADM-102,English,77\n"_s;
        const QString exam = u"End-Term Exam"_s;
        // Files the same figures for both years, 3 x 12 = 36 marks each. Only the marks of 2026
        // are written over later.
        for (const QString &year : {u"2025"_s, u"2026"_s})
            QCOMPARE(dbm->importAssessmentsCsv(first, u"Term 1"_s, year, exam).imported, 3 * kLearners);
        // An earlier version's second filing of the first learner's Mathematics.
        const int held =
            scalar(scratch.db(), u"SELECT id FROM assessments WHERE student_id = %1 AND subject = "
                                 "'Mathematics' AND academic_year = '2026'"_s.arg(ids.first()))
                .toInt();
        // Gives one sitting two rows before the sheet comes, the one double that the import has to
        // merge.
        QVERIFY(fileAgainAsAnEarlierVersionDid(scratch.db(), held, 33) > 0);

        // Lists the sittings that break the rule: for a learner, year, term and key exactly one
        // row has superseded = 0, and it is the one with the highest id. SQLite gives 0 or 1 for a
        // comparison, so the sum counts the rows still in force. An empty answer means the table
        // is settled.
        const auto unsettled = [&] {
            return queryRows(
                scratch.db(),
                u"SELECT student_id, academic_year, term, sitting_key, counted, newest, kept FROM (SELECT "
                "student_id, academic_year, term, sitting_key, SUM(superseded = 0) AS counted, MAX(id) AS "
                "newest, MAX(CASE WHEN superseded = 0 THEN id END) AS kept FROM assessments GROUP BY "
                "student_id, academic_year, term, sitting_key) WHERE counted <> 1 OR kept <> newest"_s);
        };
        // Joins the scores in force for one subject, so two counted marks would show as
        // "13.0,91.0" and fail, where a query for a single value might hide the second one.
        const auto counted = [&](int learner, const QString &subject, const QString &term) {
            return scalar(scratch.db(),
                          u"SELECT group_concat(score, ',') FROM assessments WHERE student_id = %1 "
                          "AND subject = '%2' AND term = '%3' AND academic_year = '2026' AND "
                          "superseded = 0"_s.arg(QString::number(learner), subject, term))
                .toString();
        };
        const CsvImportResult result = dbm->importAssessmentsCsv(again, u"Term 1"_s, u"2026"_s, exam);
        QVERIFY2(result.messages.isEmpty(), qPrintable(result.messages.join(u'\n')));
        QCOMPARE(result.imported, 0);
        // The sheet has 36 rows and one repeated: the repeat writes over the mark its own sheet
        // has just corrected, which makes 37.
        QCOMPARE(result.updated, 3 * kLearners + 1);
        QCOMPARE(result.merged, 1);
        QCOMPARE(unsettled(), QStringList());
        // The merged double is gone from the table and not just marked as superseded, so the count
        // is back to 36 rows.
        QCOMPARE(
            scalar(scratch.db(), u"SELECT COUNT(*) FROM assessments WHERE academic_year = '2026'"_s).toInt(),
            3 * kLearners);
        QCOMPARE(scalar(scratch.db(), u"SELECT COUNT(*) FROM assessments WHERE academic_year = '2025' AND "
                                      "superseded = 0"_s)
                     .toInt(),
                 3 * kLearners);
        // The repeated row came last in the sheet, so its 77 stands and not the 12 of the row
        // before it. The first learner's 11 shows that the merged sitting took the sheet's figure
        // and not the double's 33.
        QCOMPARE(counted(ids.at(1), u"English"_s, u"Term 1"_s), u"77.0"_s);
        QCOMPARE(counted(ids.at(0), u"Mathematics"_s, u"Term 1"_s), u"11.0"_s);
        QCOMPARE(counted(ids.at(4), u"Kiswahili"_s, u"Term 1"_s), u"15.0"_s);

        // Another program's writes, in plain SQL, after the import.
        const int third = ids.at(2);
        // Runs one statement and at once looks for unsettled sittings, so a failure points to the
        // statement that caused it. The checks return from this lambda alone; the test itself goes
        // on to the next line.
        const auto plain = [&](const QString &sql) {
            QVERIFY2(exec(scratch.db(), sql), qPrintable(sql));
            QCOMPARE(unsettled(), QStringList());
        };
        // The first and the last place take an extra column and its value, so one text serves for
        // a writer that gives the sitting key and for one that does not know of it.
        const QString insert =
            u"INSERT INTO assessments (student_id, curriculum_id, subject, term, academic_year, "
            "exam_type, score, rubric_level, points, competency_summary, teacher_remarks, "
            "assessed_at%1) VALUES (%2, 'kenyan_cbc', '%3', 'Term 1', '2026', '%4', %5, "
            "'ME1', 6, '', '', '2026-03-01'%6)"_s;
        // No key is given and the exam type is in lower case. The row must still fall into the
        // sitting that holds the 13, become its newest mark and be the one that counts.
        plain(insert.arg(QString(), QString::number(third), u"Mathematics"_s, u"end-term exam"_s, u"91"_s,
                         QString()));
        QCOMPARE(counted(third, u"Mathematics"_s, u"Term 1"_s), u"91.0"_s);
        // Here the writer supplies the key in the form the table keeps. The row has to be settled
        // just like the one without it.
        plain(insert.arg(u", sitting_key"_s, QString::number(third), u"English"_s, exam, u"92"_s,
                         u", '%1'"_s.arg(storedSittingKey(u"English"_s, exam))));
        QCOMPARE(counted(third, u"English"_s, u"Term 1"_s), u"92.0"_s);
        // Deleting the counted mark must bring the one before it back, or the learner would be
        // left with no English mark at all.
        plain(u"DELETE FROM assessments WHERE student_id = %1 AND subject = 'English' AND score = 92"_s.arg(
            third));
        QCOMPARE(counted(third, u"English"_s, u"Term 1"_s), u"13.0"_s);
        // The statement also sets student_id and term to the values they have. To SQLite a column
        // named in SET counts as updated for a trigger even if its value stays, so this covers a
        // program that writes whole rows back.
        plain(u"UPDATE assessments SET score = 14.5, student_id = student_id, term = term WHERE student_id = "
              u"%1 "
              "AND subject = 'English' AND superseded = 0"_s.arg(third));
        QCOMPARE(counted(third, u"English"_s, u"Term 1"_s), u"14.5"_s);
        // A move touches two sittings: in Term 1 the older 13 counts again, and in Term 2 the 91
        // stands alone and counts.
        plain(u"UPDATE assessments SET term = 'Term 2' WHERE student_id = %1 AND subject = 'Mathematics' AND "
              "score = 91"_s.arg(third));
        QCOMPARE(counted(third, u"Mathematics"_s, u"Term 1"_s), u"13.0"_s);
        QCOMPARE(counted(third, u"Mathematics"_s, u"Term 2"_s), u"91.0"_s);
        // Moved back, the 91 meets the 13 once more. It has the higher id, so it takes over again.
        plain(u"UPDATE assessments SET term = 'Term 1' WHERE student_id = %1 AND subject = 'Mathematics' AND "
              "score = 91"_s.arg(third));
        QCOMPARE(counted(third, u"Mathematics"_s, u"Term 1"_s), u"91.0"_s);
    }

    // A long sheet is committed a run of rows at a time, not a commit (and a flush of every page
    // the mark touched) for each mark; its marks and their entries are all there.
    void aLongSheetIsCommittedARunAtATime() {
        // Counts the commits SQLite makes while 200 marks go in, and checks that grouping them
        // loses neither a mark nor an audit entry.
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QStringList subjects;
        for (int s = 0; s < 5; ++s)
            subjects << u"Subject %1"_s.arg(s);
        QVERIFY(holdSchoolSubjects(scratch.db(), subjects));
        QString sheet = u"AdmissionNo,Subject,Score\n"_s;
        // Forty learners with five subjects each give the 200 rows, enough for several runs.
        for (int n = 1; n <= 40; ++n) {
            QVERIFY(addLearner(u"ADM-%1"_s.arg(300 + n), u"Learner %1"_s.arg(n), u"Grade 7"_s) > 0);
            for (const QString &subject : subjects)
                sheet += u"ADM-%1,%2,%3\n"_s.arg(300 + n).arg(subject).arg(n);
        }
        const int entriesBefore = auditCount(u"ASSESSMENT_SAVED"_s);
        // The hook belongs to one connection, so it must be set on the very handle the import
        // writes through.
        sqlite3 *connection = sqliteConnection(scratch.db());
        QVERIFY(connection);
        int commits = 0;
        // SQLite calls this before each commit. Returning 0 lets the commit go ahead; another
        // value would turn it into a rollback. The lambda captures nothing because a plain C
        // function pointer is needed, so the counter travels as the last argument.
        sqlite3_commit_hook(
            connection,
            [](void *counted) {
                ++*static_cast<int *>(counted);
                return 0;
            },
            &commits);
        const CsvImportResult result = DatabaseManager::instance()->importAssessmentsCsv(
            sheet, u"Term 1"_s, u"2026"_s, u"End-Term Exam"_s);
        // Taken off before the checks, which may return early: the hook holds a pointer to a local
        // variable, and a commit after this function ends would write through it.
        sqlite3_commit_hook(connection, nullptr, nullptr);
        QVERIFY2(result.messages.isEmpty(), qPrintable(result.messages.join(u'\n')));
        QCOMPARE(result.imported, 200);
        // With runs of 50 rows this allows 200 / 50 + 3 = 7 commits, the three being room for
        // writes around the rows. A commit for each mark would need 200.
        QVERIFY2(commits <= 200 / kImportProgressEvery + 3,
                 qPrintable(u"%1 commits for 200 marks"_s.arg(commits)));
        QCOMPARE(scalar(scratch.db(), u"SELECT COUNT(*) FROM assessments WHERE superseded = 0"_s).toInt(),
                 200);
        // Compared with the count taken before, one entry for each mark even though many share a
        // commit. The chain check then shows that they were linked in order.
        QCOMPARE(auditCount(u"ASSESSMENT_SAVED"_s), entriesBefore + 200);
        QVERIFY(auditChainIntact());
    }

    // Adding a mark settles its sitting without reading the learner's other marks: a mark of a
    // learner holding eighty marks of the term costs the file the steps one of a learner holding
    // none does, whoever writes it.
    void settlingAMarkReadsOnlyItsSitting() {
        // Measures the work of one insert in SQLite's own steps instead of in time, so the result
        // does not hang on how fast or busy the machine is.
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(holdSchoolSubjects(scratch.db(), {u"Mathematics"_s, u"English"_s}));
        DatabaseManager *dbm = DatabaseManager::instance();
        const int seasoned = addLearner(u"ADM-201"_s, u"Seasoned"_s, u"Grade 7"_s, u"East"_s);
        const int fresh = addLearner(u"ADM-202"_s, u"Fresh"_s, u"Grade 7"_s, u"East"_s);
        QVERIFY(seasoned > 0 && fresh > 0);
        // Forty exam types with two subjects each give the one learner 80 marks in the same term,
        // none of them in the sitting added below.
        for (int type = 0; type < 40; ++type)
            QCOMPARE(dbm->importAssessmentsCsv(u"ADM-201,Mathematics,50\nADM-201,English,60\n"_s, u"Term 1"_s,
                                               u"2026"_s, u"CAT %1"_s.arg(type))
                         .imported,
                     2);
        SqliteSteps steps(scratch.db());
        QVERIFY(steps.ok());
        QSqlQuery insert(scratch.db());
        // Prepared once and run for both learners, so the two measurements use the same plan and
        // differ only in the rows they meet.
        QVERIFY(insert.prepare(
            u"INSERT INTO assessments (student_id, curriculum_id, subject, term, academic_year, exam_type, "
            "score, rubric_level, points, competency_summary, teacher_remarks, assessed_at, sitting_key) "
            "VALUES "
            "(?, 'kenyan_cbc', 'Mathematics', 'Term 1', '2026', 'End Term', 70, 'ME1', 6, '', '', "
            "'2026-03-01', ?)"_s));
        // The first take() throws away the steps counted so far, so the second one returns the
        // cost of the insert alone. The values are bound in the order of the question marks, the
        // learner and then the key.
        const auto stepsToAdd = [&](int learner) {
            insert.addBindValue(learner);
            insert.addBindValue(storedSittingKey(u"Mathematics"_s, u"End Term"_s));
            steps.take();
            return insert.exec() ? steps.take() : -1;
        };
        // Must be more than 0, which shows that the counter is at work; a counter stuck at 0 would
        // let the comparison pass for nothing.
        const int forFresh = stepsToAdd(fresh);
        const int forSeasoned = stepsToAdd(seasoned);
        QVERIFY(forFresh > 0);
        // The 20 steps leave room for small differences, such as a deeper search in an index.
        // Going through the 80 other marks would cost at least a step for each and break the
        // limit.
        QVERIFY2(forSeasoned <= forFresh + 20,
                 qPrintable(u"%1 steps for a learner with 80 marks of the term, "
                            "%2 for one with none"_s.arg(forSeasoned)
                                .arg(forFresh)));
    }

    // A subject the school does not have stores nothing, whether a wide file's header or a long
    // row names it, and the row says why; a subject it has, in any case, is filed under the
    // school's spelling beside it.
    void marksImportFilesOnlyTheSchoolsSubjects_data() {
        // The skip count is not a column, as both texts are written to have exactly one refused
        // mark.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("stored");
        // The sentence with a place for the row number. Both layouts must use the same words,
        // although in one the subject comes from the header and in the other from the row.
        const QString refused = u"Row %1 (ADM-001): \"Mathmatics\" is not one of the school's subjects. A "
                                "mark is recorded only under a subject of the school."_s;
        // The misspelt heading costs its own column and leaves the rest of the row standing. The
        // test adds Physics alone, so English Language is expected to be among the school's
        // subjects without it.
        QTest::newRow("wide header")
            << u"AdmissionNo,FullName,Mathmatics, physics ,ENGLISH language\nADM-001,Amina,80,70,60\n"_s
            << QStringList{refused.arg(2)}
            << QStringList{u"ADM-001|Physics|70|Very good competency achievement"_s,
                           u"ADM-001|English Language|60|Good consistent understanding"_s};
        // The first row is refused and the second is stored under the school's spelling, without
        // the blanks and the capitals.
        QTest::newRow("long row")
            << u"AdmissionNo,Subject,Score\nADM-001,Mathmatics,50\nADM-001, PHYSICS ,70\n"_s
            << QStringList{refused.arg(2)}
            << QStringList{u"ADM-001|Physics|70|Very good competency achievement"_s};
    }

    // Term, year and exam type are passed empty, so the defaults apply and the checks turn on the
    // subject alone.
    void marksImportFilesOnlyTheSchoolsSubjects() {
        QFETCH(QString, text);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, stored);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(addLearner(u"ADM-001"_s, u"Amina"_s) > 0);
        QVERIFY(holdSchoolSubjects(scratch.db(), {u"Physics"_s}));
        const CsvImportResult result =
            DatabaseManager::instance()->importAssessmentsCsv(text, QString(), QString(), QString());
        QCOMPARE(result.messages, messages);
        QCOMPARE(result.skipped, 1);
        QCOMPARE(result.imported, stored.size());
        QCOMPARE(storedMarks(scratch.db()), stored);
        // Looks in the table itself, so a mark stored under the misspelt name would be found even
        // if the messages were right.
        QCOMPARE(
            scalar(scratch.db(), u"SELECT COUNT(*) FROM assessments WHERE subject LIKE 'Mathm%'"_s).toInt(),
            0);
    }

    // One sheet holds learners of two curricula with the same score of 91. The grade must come
    // from the curriculum of each learner and not from a single one used for the file.
    void marksGradedUnderEachLearnersCurriculum() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(holdSchoolSubjects(scratch.db(), {u"Biology"_s}));
        addLearner(u"C1"_s, u"Cbc"_s, u"Grade 7"_s, u"East"_s, u"Active"_s, u"kenyan_cbc"_s);
        addLearner(u"U1"_s, u"Us"_s, u"Grade 11"_s, u"East"_s, u"Active"_s, u"american_k12"_s);
        const CsvImportResult result = DatabaseManager::instance()->importAssessmentsCsv(
            u"AdmissionNo,Name,Biology\nC1,Cbc,91\nU1,Us,91\n"_s, QString(), QString(), QString());
        QCOMPARE(result.imported, 2);
        CurriculumRegistry *registry = CurriculumRegistry::instance();
        // The expected codes are asked of the registry, so a change in its scales does not break
        // this test; what is fixed is that each mark is stored with its own learner's scale and
        // curriculum.
        QCOMPARE(scalar(scratch.db(), u"SELECT group_concat(rubric_level || '/' || curriculum_id, ',') FROM "
                                      "(SELECT rubric_level, curriculum_id FROM assessments ORDER BY id)"_s)
                     .toString(),
                 u"%1/kenyan_cbc,%2/american_k12"_s.arg(registry->gradeForScore(u"kenyan_cbc"_s, 91).code,
                                                        registry->gradeForScore(u"american_k12"_s, 91).code));
        // The import was given empty texts for term and exam type. These are the values it must
        // put in their place, and one distinct pair means that both rows got them.
        QCOMPARE(
            scalar(scratch.db(), u"SELECT DISTINCT term || '/' || exam_type FROM assessments"_s).toString(),
            u"Term 1/End-Term Assessment"_s);
    }

    // A teacher's reach is checked row by row: what lies within the classes is stored and the rest
    // is skipped with its reason, without ending the import.
    void teacherImportReachesOnlyTheirLearners() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(holdSchoolSubjects(scratch.db(), {u"Maths"_s}));
        DatabaseManager *dbm = DatabaseManager::instance();
        addLearner(u"IN-1"_s, u"Inside"_s, u"Grade 7"_s, u"East"_s);
        addLearner(u"OUT-1"_s, u"Outside"_s, u"Grade 8"_s, u"East"_s);
        // The staff row ties the username ct7 to one class. The sign-in below uses that same
        // username, and this is how the teacher's classes are found.
        addStaff(u"S1"_s, u"Class Teacher"_s, u"ct7"_s, u"Grade 7 (East)"_s);
        dbm->setCurrentUser(userWith(u"Teacher"_s, u"ct7"_s));
        // A learner of another class is named as such; a number nobody holds is unknown.
        CsvImportResult result = dbm->importAssessmentsCsv(
            u"IN-1,Maths,50\nOUT-1,Maths,60\nNONE-9,Maths,70\n"_s, QString(), QString(), QString());
        QCOMPARE(result.imported, 1);
        QCOMPARE(result.skipped, 2);
        // Two reasons that must not be mixed up: the first learner exists but is out of reach, the
        // second number is on nobody's row.
        QCOMPARE(
            result.messages,
            (QStringList{u"Row 2: the learner with Admission No 'OUT-1' is not in your classes; the row was "
                         "not imported."_s,
                         u"Row 3: unknown Admission No 'NONE-9'."_s}));

        // Bound to no staff row: nobody at all.
        dbm->setCurrentUser(userWith(u"Teacher"_s, u"nobody"_s));
        // This username has no staff row. That must mean no learners at all and not all of them,
        // so even the learner accepted a moment ago is skipped.
        result = dbm->importAssessmentsCsv(u"IN-1,Maths,50\n"_s, QString(), QString(), QString());
        QCOMPARE(result.imported, 0);
        QCOMPARE(result.skipped, 1);
        // The one mark is the one from the first import; the second added nothing.
        QCOMPARE(countTableRows(scratch.db(), u"assessments"_s).value(), 1);
    }

    // With the file locked by another program the import stops at its first row, says how far
    // it got, and does not wait out the lock once per row.
    void importsStopWhenTheDatabaseFails() {
        // A short wait keeps the test quick: a write that meets the lock gives up after 50 ms. It
        // is set before the scratch database is opened and put back at the end, as the setting
        // outlives this test.
        DatabaseManager::setBusyTimeout(50);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(addLearner(u"ADM-001"_s, u"Amina"_s) > 0);
        QString learners, marks;
        // Two hundred rows for each import, so waiting for the lock at every one of them would be
        // plain to see in the warnings.
        for (int i = 0; i < 200; ++i) {
            learners += u"N-%1,Learner %1\n"_s.arg(i);
            marks += u"ADM-001,Subject %1,50\n"_s.arg(i);
        }
        QStringList subjects;
        for (int i = 0; i < 200; ++i)
            subjects << u"Subject %1"_s.arg(i);
        // The subjects exist at the school, which leaves the lock as the one reason for the marks
        // to fail.
        QVERIFY(holdSchoolSubjects(scratch.db(), subjects));
        {
            // The connection lives in a block of its own. The QSqlDatabase object has to be gone
            // before removeDatabase is called for its name, or Qt warns that the connection is
            // still in use.
            QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other_program"_s);
            other.setDatabaseName(scratch.path());
            QVERIFY(other.open());
            // Takes the write lock at once. Others can still read, so the imports get as far as
            // their first write and fail there.
            QVERIFY(QSqlQuery(other).exec(u"BEGIN IMMEDIATE"_s));
            // Each of these calls accounts for one warning, and Qt Test fails the test if an
            // expected one does not come. Four are expected for the two imports together, though
            // they hold 400 rows.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"locked"_s));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"locked"_s));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"locked"_s));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"locked"_s));
            const CsvImportResult first = dbm->importStudentsCsv(learners);
            const CsvImportResult second = dbm->importAssessmentsCsv(marks, QString(), QString(), QString());
            for (const CsvImportResult &result : {first, second}) {
                // The stop is reported by the flag and by one message that names row 1, with no
                // list of the rows that were not tried.
                QVERIFY(result.stopped);
                QCOMPARE(result.imported, 0);
                QCOMPARE(result.messages.size(), 1);
                QVERIFY2(result.messages.first().startsWith(u"The database stopped the import at row 1"_s),
                         qPrintable(result.messages.first()));
                // The database's own sentence is not ended twice.
                QVERIFY2(!result.messages.first().contains(u".."_s), qPrintable(result.messages.first()));
            }
            // The lock is given up before the count below and before the next test.
            QVERIFY(QSqlQuery(other).exec(u"ROLLBACK"_s));
            other.close();
        }
        QSqlDatabase::removeDatabase(u"other_program"_s);
        // Back to five seconds for the tests that follow. A check that fails further up returns
        // before this line is reached.
        DatabaseManager::setBusyTimeout(5000);
        // The learner added by the setup is still the only one, so the blocked import left nothing
        // half written.
        QCOMPARE(countTableRows(scratch.db(), u"students"_s).value(), 1);
    }

    // Each row is its own transaction with its own audit entry: a row the database refuses
    // (here a rule another program installed) is rolled back alone, the rows before and after
    // it are kept, each with its entry, and the chain holds.
    void aRefusedRowIsRolledBackAlone_data() {
        // One body serves both imports: the table and the rule go into a trigger, and the action
        // names the audit entries to be counted.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("stored");
        // The refused rows are the second and the fourth, so there are good rows before, between
        // and after them. The learner the test adds itself comes first in the expected list.
        QTest::newRow("learners") << u"students"_s << u"NEW.full_name = 'Refused'"_s << u"STUDENT_ENROLL"_s
                                  << u"N-1,First\nN-2,Refused\nN-3,Third\nN-4,Refused\nN-5,Fifth\n"_s
                                  << QStringList{u"ADM-001|Amina"_s, u"N-1|First"_s, u"N-3|Third"_s,
                                                 u"N-5|Fifth"_s};
        // The same pattern for marks, with the refused subject in rows 2 and 4. The remarks are
        // given, so the expected lines do not depend on the sentences chosen by score.
        QTest::newRow("marks") << u"assessments"_s << u"NEW.subject = 'Refused'"_s << u"ASSESSMENT_SAVED"_s
                               << u"ADM-001,Maths,50,ok\nADM-001,Refused,60,ok\nADM-001,English,70,ok\n"_s
                                  u"ADM-001,Refused,80,ok\nADM-001,Science,90,ok\n"_s
                               << QStringList{u"ADM-001|Maths|50|ok"_s, u"ADM-001|English|70|ok"_s,
                                              u"ADM-001|Science|90|ok"_s};
    }

    // Installs the rule, imports five rows and expects three stored, two skipped and the import
    // carried through to its end.
    void aRefusedRowIsRolledBackAlone() {
        QFETCH(QString, table);
        QFETCH(QString, rule);
        QFETCH(QString, action);
        QFETCH(QString, text);
        QFETCH(QStringList, stored);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        // Refused has to be a subject of the school. Otherwise the import would turn the row away
        // by itself and the database would never be asked.
        QVERIFY(holdSchoolSubjects(scratch.db(), {u"Maths"_s, u"English"_s, u"Science"_s, u"Refused"_s}));
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(addLearner(u"ADM-001"_s, u"Amina"_s) > 0);
        // Taken after the setup, because adding the learner leaves an enrolment entry of the kind
        // counted in the learner row of the table.
        const int entriesBefore = auditCount(action);
        // A temporary trigger belongs to this connection and is not written to the file.
        // RAISE(ABORT) undoes the statement it stops and leaves the transaction open, so clearing
        // up the rest of the row is the importer's part.
        QVERIFY(
            exec(scratch.db(), u"CREATE TEMP TRIGGER refuse_row BEFORE INSERT ON %1 WHEN %2 "
                               u"BEGIN SELECT RAISE(ABORT, 'refused by a rule'); END"_s.arg(table, rule)));
        // One warning is expected for each of the two refused rows.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"refused by a rule"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"refused by a rule"_s));
        const CsvImportResult result = table == QLatin1String("students")
                                           ? dbm->importStudentsCsv(text)
                                           : dbm->importAssessmentsCsv(text, QString(), QString(), QString());
        QCOMPARE(result.imported, 3);
        QCOMPARE(result.skipped, 2);
        // A refusal by a rule concerns one row, so the import goes on; a locked file, as in
        // importsStopWhenTheDatabaseFails, ends it.
        QVERIFY(!result.stopped);
        QCOMPARE(result.messages.size(), 2);
        QVERIFY2(result.messages.first().startsWith(u"Row 2 ("_s), qPrintable(result.messages.first()));
        QVERIFY2(result.messages.last().contains(engineSentence(EngineTrouble::Other)),
                 qPrintable(result.messages.last()));
        QCOMPARE(table == QLatin1String("students") ? register_(scratch.db()) : storedMarks(scratch.db()),
                 stored);
        // Three new entries for three stored rows. The rolled back ones must leave none, and the
        // chain must still link up across the gaps.
        QCOMPARE(auditCount(action), entriesBefore + 3);
        QVERIFY(auditChainIntact());
    }

    // Progress is told as the rows go in; cancelling keeps what was imported and says so.
    void importCanBeCancelled() {
        // Cancels from the progress callback after 100 of 120 rows and checks where the import
        // stops and what it keeps.
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QString learners;
        for (int i = 1; i <= 120; ++i)
            learners += u"N-%1,Learner %1\n"_s.arg(i);
        QList<int> seen;
        // Calls the learner records directly. The callback says go on while fewer than 100 rows
        // are done and notes each report; it would also cancel at once if the total were not 120.
        const CsvImportResult result =
            DatabaseManager::instance()->learners().importStudentsCsv(learners, [&seen](int done, int total) {
                seen << done;
                return total == 120 && done < 100;
            });
        QVERIFY(result.cancelled);
        // The reports come before the first row and then after each 50, so the answer at 100 takes
        // effect before row 101, the row the message names.
        QCOMPARE(seen, (QList<int>{0, 50, 100}));
        QCOMPARE(result.imported, 100);
        QCOMPARE(countTableRows(scratch.db(), u"students"_s).value(), 100);
        QCOMPARE(
            result.messages,
            QStringList{
                u"Import cancelled at row 101 of 120; the 100 learner(s) imported before it were kept."_s});
    }

    // A text above the cap is refused whole with a clear note; nothing is written.
    void oversizedTextIsRefused() {
        // Feeds one text to both imports. It is just over the limit, so this fixes the limit
        // itself and not merely that huge files fail.
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        addLearner(u"ADM-001"_s, u"Amina"_s);
        const QString line = u"ADM-001,Mathematics,50\n"_s;
        QString text;
        // Room for the limit and one line more, so the loop does not copy the growing text again
        // and again.
        text.reserve(kCsvImportMaxChars + line.size());
        // Stops with the first line that passes the limit, so the text is too long by no more than
        // one line.
        while (text.size() <= kCsvImportMaxChars)
            text += line;
        DatabaseManager *dbm = DatabaseManager::instance();
        const CsvImportResult marks = dbm->importAssessmentsCsv(text, QString(), QString(), QString());
        const CsvImportResult learners = dbm->importStudentsCsv(text);
        for (const CsvImportResult &result : {marks, learners}) {
            QCOMPARE(result.imported, 0);
            QCOMPARE(result.messages.size(), 1);
            QVERIFY(result.messages.first().contains(u"larger than 20 MB"_s));
        }
        QCOMPARE(countTableRows(scratch.db(), u"assessments"_s).value(), 0);
        QCOMPARE(countTableRows(scratch.db(), u"students"_s).value(), 1);
        // Turned away before the marks import gets as far as its summary entry. A learner file
        // refused for its header does leave one, as learnerFilesReadWhole expects.
        QCOMPARE(auditCount(u"MARKS_CSV_IMPORT"_s), 0);
    }
};

// Supplies main() with a QCoreApplication, so the tests run without a display. The .moc file
// included below it is needed because a class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(CsvImportTest)
#include "tst_csv_import.moc"
