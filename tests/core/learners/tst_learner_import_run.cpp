// What one row of a learner file does in an import: a new learner stored with what every
// admitted learner is given, a learner the register holds left as it is, a number given once,
// a row refused with its note, a class cell matched to one of the school's classes, and a run
// stopped by the database or by a desk signed out at another desk.

#include "core/learners/LearnerImportRun.h"
#include "core/util/Csv.h"

#include "support/OtherConnection.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Grade 8 has only East here, so a cell with the grade alone, "Gr. 8", names one class. Grade 7
// has two and needs its stream.
const QList<LearnerClass> kSchoolClasses{
    {u"Grade 7 (JSS)"_s, u"East"_s}, {u"Grade 7 (JSS)"_s, u"West"_s}, {u"Grade 8 (JSS)"_s, u"East"_s}};

// A fixed day keeps the expected admission date independent of the clock.
const QString kToday = u"2026-03-02"_s;
const QString kCurriculum = u"Kenyan CBC"_s;

// "ADM|Name|Grade|Stream|dob": a learner on the register before the import.
StudentRecord heldLearner(const QString &line) {
    // value() gives an empty string for a part that is not there, so a shorter line leaves the
    // last fields empty.
    const QStringList parts = line.split(u'|');
    StudentRecord learner;
    learner.admission_no = parts.value(0);
    learner.full_name = parts.value(1);
    learner.grade_level = parts.value(2);
    learner.stream = parts.value(3);
    learner.dob = parts.value(4);
    return learner;
}

} // namespace

// One slot drives LearnerImportRun row by row through a writer that plays the outcomes listed in
// the table. The writer records what it was asked to store, and the slot then compares the writes,
// the counts and the messages. Each row of the table builds its own database, register and run, so
// nothing carries over between cases.
class LearnerImportRunTest : public QObject {
    Q_OBJECT

private slots:
    void importRow_data() {
        QTest::addColumn<QString>("header"); // empty: rows in the template's order
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("held");     // "ADM|Name|Grade|Stream|dob"
        QTest::addColumn<QStringList>("writes");   // each write's outcome in turn; "ok" after the list
        QTest::addColumn<QStringList>("attempts"); // "ADM|Name|Grade|Stream" of every write asked for
        QTest::addColumn<QString>("counts");       // "imported skipped", " stopped" when it stopped
        QTest::addColumn<QStringList>("messages");

        // With no header the cells go by place: the sixth is the grade and the seventh the stream.
        // "7" and "east" are stored as "Grade 7 (JSS)" and "East", the school's own writing.
        const QString amani = u"ADM-7,Amani Njoroge,Female,2014-05-01,,7,east"_s;
        const QString amaniStored = u"ADM-7|Amani Njoroge|Grade 7 (JSS)|East"_s;
        // The leading comma leaves the admission number empty, so the run has to look for the
        // learner by name, class and date of birth, or give a number.
        const QString unnumbered = u",Amani Njoroge,Female,2014-05-01,,7,East"_s;
        const QString baraka = u"ADM-8,Baraka Otieno,Male,2013-11-20,,8,East"_s;
        const QString barakaStored = u"ADM-8|Baraka Otieno|Grade 8 (JSS)|East"_s;
        const QString chebet = u"ADM-6,Chebet Kiprono,Female,2014-01-09,,7,West"_s;
        const QString chebetStored = u"ADM-6|Chebet Kiprono|Grade 7 (JSS)|West"_s;
        // %1 takes the row's number in the file, so the same text serves a duplicate in row 1 and
        // in row 2.
        const QString duplicate = u"Row %1: duplicate Admission No ADM-7 skipped."_s;

        QTest::newRow("a new learner is stored in the school's class")
            << QString() << QStringList{amani} << QStringList() << QStringList() << QStringList{amaniStored}
            << u"1 0"_s << QStringList();
        // "adm-7" and "AMANI  njoroge" still match the register: neither case nor a doubled blank
        // makes another learner. Nothing is written, and the row counts as skipped.
        QTest::newRow("the register's learner under the same number and name is left as is")
            << QString() << QStringList{u"adm-7, AMANI  njoroge,Female,2014-05-01,,7,East"_s}
            << QStringList{u"ADM-7|Amani Njoroge|Grade 7 (JSS)|East|2014-05-01"_s} << QStringList()
            << QStringList() << u"0 1"_s
            << QStringList{u"1 row(s) hold learners already on the register under the same admission number "
                           "and name; they were left as they are."_s};
        // The number matches but the name does not, so the row is refused and no write is tried;
        // the holder of ADM-7 stays untouched.
        QTest::newRow("another learner's number is refused")
            << QString() << QStringList{amani}
            << QStringList{u"ADM-7|Baraka Otieno|Grade 8 (JSS)|East|2013-11-20"_s} << QStringList()
            << QStringList() << u"0 1"_s << QStringList{duplicate.arg(1)};
        // Row 2 repeats the number and name of row 1, yet it is told as a duplicate and not as
        // already on the register, because that learner came from this same file.
        QTest::newRow("a number given twice in one file stores one learner")
            << QString() << QStringList{amani, amani} << QStringList() << QStringList()
            << QStringList{amaniStored} << u"1 1"_s << QStringList{duplicate.arg(2)};
        QTest::newRow("a learner without a number the register holds under one")
            << QString() << QStringList{unnumbered}
            << QStringList{u"ADM-0001|Amani Njoroge|Grade 7 (JSS)|East|2014-05-01"_s} << QStringList()
            << QStringList() << u"0 1"_s
            << QStringList{
                   u"Row 1: Amani Njoroge has no admission number, and Amani Njoroge (ADM-0001) of the "
                   "same name, class and date of birth is already on the register; the row was left "
                   "out. Give it an admission number if it is another learner."_s};
        // Two learners are held, so numbering starts at 3. ADM-0003 is taken and the next one,
        // ADM-0004, is given; the gap at ADM-0002 is not filled.
        QTest::newRow("a learner without a number is given the next free one")
            << QString() << QStringList{unnumbered}
            << QStringList{u"ADM-0001|Baraka Otieno|Grade 8 (JSS)|East|2013-11-20"_s,
                           u"ADM-0003|Chebet Kiprono|Grade 7 (JSS)|West|2014-01-09"_s}
            << QStringList() << QStringList{u"ADM-0004|Amani Njoroge|Grade 7 (JSS)|East"_s} << u"1 0"_s
            << QStringList();
        // One learner is held, so ADM-0002 is tried first. The writer calls it taken and the run
        // tries ADM-0003 itself, which leaves one learner imported, none skipped and nothing to
        // tell the school.
        QTest::newRow("a given number another desk took meanwhile is given anew")
            << QString() << QStringList{unnumbered}
            << QStringList{u"ADM-0001|Baraka Otieno|Grade 8 (JSS)|East|2013-11-20"_s}
            << QStringList{u"taken"_s}
            << QStringList{u"ADM-0002|Amani Njoroge|Grade 7 (JSS)|East"_s,
                           u"ADM-0003|Amani Njoroge|Grade 7 (JSS)|East"_s}
            << u"1 0"_s << QStringList();
        // A number typed in the file is not replaced by another one. Row 2 has the same number and
        // is refused without a write, which is why a single attempt is expected.
        QTest::newRow("a typed number another desk took meanwhile is refused, and stays taken")
            << QString() << QStringList{amani, amani} << QStringList() << QStringList{u"taken"_s}
            << QStringList{amaniStored} << u"0 2"_s << QStringList{duplicate.arg(1), duplicate.arg(2)};
        // A missing name stops the row before the writer is asked, and the next row is imported as
        // usual.
        QTest::newRow("a row without a name is refused")
            << QString() << QStringList{u"ADM-7,,Female,2014-05-01,,7,East"_s, baraka} << QStringList()
            << QStringList() << QStringList{barakaStored} << u"1 1"_s
            << QStringList{u"Row 1: missing learner full name."_s};
        QTest::newRow("a class cell is matched to one of the school's classes")
            << u"Adm No,Name,Class"_s
            << QStringList{u"ADM-7,Amani Njoroge,7E"_s, u"ADM-8,Baraka Otieno,Gr. 8"_s} << QStringList()
            << QStringList() << QStringList{amaniStored, barakaStored} << u"2 0"_s << QStringList();
        // The header is row 1 of the file, so the first learner is told as row 2.
        QTest::newRow("a class cell naming no class of the school refuses its row")
            << u"Adm No,Name,Class"_s << QStringList{u"ADM-7,Amani Njoroge,9 North"_s} << QStringList()
            << QStringList() << QStringList() << u"0 1"_s
            << QStringList{
                   u"Row 2: Class \"9 North\" names no class of the school; the row was not imported."_s};
        // Grade and stream in columns of their own are stored as written when they match no class,
        // unlike the single class cell of the case before.
        QTest::newRow("a learner outside the school's classes is stored and named")
            << QString() << QStringList{u"ADM-7,Amani Njoroge,Female,2014-05-01,,Grade 9,North"_s}
            << QStringList() << QStringList() << QStringList{u"ADM-7|Amani Njoroge|Grade 9|North"_s}
            << u"1 0"_s
            << QStringList{
                   u"1 learner(s) admitted to Grade 9 stream North, which is not a class of the school."_s};
        // The eleventh cell holds the guardian's phone in the template's order: 712000004 has nine
        // digits from 7.
        QTest::newRow("a phone that lost its leading 0 is counted")
            << QString()
            << QStringList{u"ADM-7,Amani Njoroge,Female,2014-05-01,,7,East,,Day,Mary,712000004"_s}
            << QStringList() << QStringList() << QStringList{amaniStored} << u"1 0"_s
            << QStringList{
                   u"1 guardian phone number(s) of nine digits from 7 or 1 had lost their leading 0 in "
                   "the spreadsheet; it was put back."_s};
        // The write fails without the fault flag, so only its row is lost and the run goes on to
        // the next one.
        QTest::newRow("a write refused for its values refuses that row alone")
            << QString() << QStringList{amani, baraka} << QStringList() << QStringList{u"refused"_s}
            << QStringList{amaniStored, barakaStored} << u"1 1"_s
            << QStringList{u"Row 1 (ADM-7): The learner could not be stored."_s};
        // The fault comes at the second write, so Baraka's row is never tried. The row it stopped
        // at counts neither as imported nor as skipped, which gives "1 0".
        QTest::newRow("the database stops the run")
            << QString() << QStringList{chebet, amani, baraka} << QStringList()
            << QStringList{u"ok"_s, u"fault"_s} << QStringList{chebetStored, amaniStored} << u"1 0 stopped"_s
            << QStringList{u"The database stopped the import at row 2 (ADM-7): the disk is full. The 1 "
                           "learner(s) imported before it were kept."_s};
        // The writer sets neither flag here, and the expected message holds none of its error
        // text. The run has to tell this failure from a plain refusal by the state of the desk's
        // account.
        QTest::newRow("a desk signed out at another desk stops the run")
            << QString() << QStringList{chebet, amani, baraka} << QStringList()
            << QStringList{u"ok"_s, u"signed out"_s} << QStringList{chebetStored, amaniStored}
            << u"1 0 stopped"_s
            << QStringList{
                   u"This desk was signed out at row 2 (ADM-7), so the import stopped there. Your user "
                   "account was disabled at another desk, so nothing more is saved under it: you have "
                   "been signed out. The 1 learner(s) imported before it were kept."_s};
    }

    void importRow() {
        QFETCH(QString, header);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, held);
        QFETCH(QStringList, writes);
        QFETCH(QStringList, attempts);
        QFETCH(QString, counts);
        QFETCH(QStringList, messages);
        // A desk signed in, whose account another desk can change while the rows are stored.
        ScratchDatabase scratch;
        // QVERIFY leaves the slot when it fails, so the sign-in below is not tried without a
        // working database.
        QVERIFY(scratch.ok());
        signInHead();
        // A second connection to the same database lets the account change from outside the
        // connection the run uses.
        OtherConnection otherDesk(scratch.path());
        QVERIFY(otherDesk.ok());

        LearnerImportRun run;
        run.db = scratch.db();
        run.classes = kSchoolClasses;
        // as_const keeps the loop from detaching the fetched list.
        for (const QString &learner : std::as_const(held))
            run.held.add(heldLearner(learner), true);
        // Set after the register is filled, because it starts from the count: two learners held
        // give 3. The run itself moves past numbers already in use.
        run.nextNumber = int(run.held.count()) + 1;
        run.curriculumId = u"kenyan_cbc"_s;
        run.curriculumName = kCurriculum;
        run.today = kToday;

        QStringList tried;
        QStringList misgiven;
        // This stands in for the write to the database. It tells the run the outcome by its return
        // value and three out parameters: the error text, a fault that ends the run, and a number
        // already taken.
        const LearnerWriter write = [&](const StudentRecord &learner, QString *error, bool *fault,
                                        bool *taken) {
            // Recorded before the outcome is chosen, so refused and repeated writes are listed
            // too.
            tried << QStringList{learner.admission_no, learner.full_name, learner.grade_level, learner.stream}
                         .join(u'|');
            // These values must be set on each learner before the writer is called. A wrong one is
            // collected and compared after the run, since QCOMPARE returns without a value and
            // does not fit in a lambda that returns a bool.
            if (learner.status != u"Active"_s || learner.enrollment_type != u"NEW_ADMISSION"_s ||
                learner.admission_date != kToday || learner.curriculum != kCurriculum)
                misgiven << learner.admission_no;
            // This attempt is already in the list, so its place is size() - 1: the first write
            // takes entry 0. Writes past the end of the table's list succeed.
            const QString outcome = writes.value(tried.size() - 1, u"ok"_s);
            *fault = outcome == u"fault"_s;
            *taken = outcome == u"taken"_s;
            // Both flags have been set to false by now, so nothing from an earlier write is left
            // in them.
            if (outcome == u"ok"_s) return true;
            if (outcome == u"signed out"_s) {
                // The account is switched off in the middle of the run, at the very write that
                // fails. If the update itself fails, the note in misgiven fails the case with its
                // own reason.
                if (!otherDesk.exec(u"UPDATE users SET active = 0 WHERE username = 'head'"_s))
                    misgiven << u"account not changed"_s;
                *error = u"Refused at the desk's admission."_s;
            } else {
                *error = *fault ? u"the disk is full."_s : u"The learner could not be stored."_s;
            }
            return false;
        };

        // The header, when there is one, becomes the first line of the text, and the row numbers
        // in the messages count it.
        const CsvText csv = readCsvText((header.isEmpty() ? QString() : header + u'\n') + rows.join(u'\n'));
        LearnerFileLayout layout;
        qsizetype first = 0;
        // Without a header the default layout stays in force and the first record is already a
        // learner.
        if (!header.isEmpty()) {
            QStringList notes, unknown;
            layout = LearnerFileLayout::fromHeader(csv.records.first().fields, &notes, &unknown);
            first = 1;
        }
        bool going = true;
        // importRow returns false when the run must end, and the rows after it are then not
        // offered at all.
        for (qsizetype i = first; going && i < csv.records.size(); ++i)
            going = run.importRow(layout, csv.records.at(i), write);

        // The list is compared in order and with its repeats, so a write too many fails as well as
        // a missing one.
        QCOMPARE(tried, attempts);
        QCOMPARE(misgiven, QStringList());
        const CsvImportResult &result = run.result;
        // " stopped" brings its own blank, so a run that reached its end reads "1 0" with nothing
        // after it.
        QCOMPARE(u"%1 %2%3"_s.arg(result.imported)
                     .arg(result.skipped)
                     .arg(result.stopped ? u" stopped"_s : QString()),
                 counts);
        // The last return value and the stopped flag must agree, as a caller may go by either.
        QCOMPARE(going, !result.stopped);
        // Both lists are empty here, so the messages are the ones the run gathered from its rows.
        QCOMPARE(run.notes.messages({}, {}), messages);
    }
};

QTEST_GUILESS_MAIN(LearnerImportRunTest)
#include "tst_learner_import_run.moc"
