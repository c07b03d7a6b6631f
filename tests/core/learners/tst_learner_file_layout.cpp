// How a learner file's header lines are told and read: the template's names, the export's and a
// secretary's own words, wherever they stand; the class a "Class" cell names; a row's cells read
// as the import stores them.

#include "core/learners/ClassCells.h"
#include "core/learners/LearnerFileLayout.h"
#include "core/learners/LearnerRows.h"

#include "support/TextCases.h"

#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Splits on bare commas and knows nothing of quotes, so a value in these tables cannot hold a
// comma itself. Empty cells are kept, because a cell's place decides its column: "A1,Amani," gives
// three cells, the last one empty.
QStringList cells(const QString &line) {
    QStringList split = line.split(u',');
    // The reference lets each cell be trimmed in place; a copy would leave the list as it was
    // split.
    for (QString &cell : split)
        cell = cell.trimmed();
    return split;
}

} // namespace

// The slots follow a learner file through its reading. Header lines are told from rows, columns
// are matched to fields, class cells are matched to the school's classes, whole files are planned
// and walked, single rows are read into records, and the notes are put in order. The slots share
// no state: each builds its own layout and list of classes, so they can run alone or in any order.
class LearnerFileLayoutTest : public QObject {
    Q_OBJECT

private slots:
    // The expected answers are the words "yes" and "no" because the slot fetches both columns as
    // QString. One known name does not make a header, as "Namba,Jina,Jinsia,Class" shows, while an
    // unknown column such as "S/No" among known ones does not spoil it.
    void headerLines_data() {
        addTextCases(
            {"line", "header"},
            {
                {"the template's names", {u"AdmissionNo,FullName,Gender,DOB,GradeLevel"_s, u"yes"_s}},
                // A spreadsheet pads the header to the width of its widest row.
                {"trailing empty cells", {u"AdmissionNo,FullName,Gender,,,,,,,,,,"_s, u"yes"_s}},
                {"the secretary's words",
                 {u"Adm No,Name of Learner,Sex,D.O.B,Class,Parent/Guardian,Phone"_s, u"yes"_s}},
                {"other words, trailing empty cells",
                 {u"Admission Number,Name,Date of Birth,Class,,,"_s, u"yes"_s}},
                {"a serial number column among known ones", {u"S/No,Adm No,Name,Sex"_s, u"yes"_s}},
                {"a learner's row", {u"ADM-101,Amani Wanjiku,Female,2013-01-02,,,"_s, u"no"_s}},
                {"a title padded with commas", {u"Grade 8 East 2026,,,,,,"_s, u"no"_s}},
                {"words the import does not know", {u"Namba,Jina,Jinsia,Class"_s, u"no"_s}},
            });
    }
    void headerLines() {
        QFETCH(QString, line);
        QFETCH(QString, header);
        // The comparison turns the word into a bool, so anything but "yes" in the table expects a
        // line that is no header.
        QCOMPARE(LearnerFileLayout::isHeader(cells(line)), header == u"yes"_s);
    }

    // Each header read whole: the row's cells land in the learner fields its column names say,
    // "admission|name|gender|dob|phone|class", however the columns stand.
    void columnsByName_data() {
        // A field the header does not name stays empty between its bars. The row of ADM-7 has no
        // gender column, so its third field is empty and its date still stands fourth. The phone
        // 729962626 comes out with its nine digits as written: a layout only finds the cell, and
        // putting back a leading 0 is a later step.
        addTextCases(
            {"header", "row", "fields"},
            {
                {"the name column first",
                 {u"FullName,AdmissionNo,Gender"_s, u"Amani Wanjiku,ADM-101,Female"_s,
                  u"ADM-101|Amani Wanjiku|Female|||"_s}},
                {"the secretary's name column first",
                 {u"Name of Learner,Adm No,Sex,Phone"_s, u"Amani Wanjiku,ADM-101,Female,0711000101"_s,
                  u"ADM-101|Amani Wanjiku|Female||0711000101|"_s}},
                {"name first, trailing empty cells",
                 {u"Name,Admission Number,D.O.B,Class,,"_s,
                  u"Baraka Otieno,ADM-7,2012-01-02,Grade 8 East,,"_s,
                  u"ADM-7|Baraka Otieno||2012-01-02||Grade 8 East"_s}},
                {"the template's order",
                 {u"AdmissionNo,FullName,Gender,DOB"_s, u"ADM-1,Chebet,Female,2014-01-01"_s,
                  u"ADM-1|Chebet|Female|2014-01-01||"_s}},
                {"parent, phone and date words",
                 {u"Sex,Date of Birth,Parent/Guardian,Phone,Adm No,Name"_s,
                  u"Male,2011-03-04,Jane Otieno,729962626,ADM-9,Dalmas Otieno"_s,
                  u"ADM-9|Dalmas Otieno|Male|2011-03-04|729962626|"_s}},
            });
    }
    void columnsByName() {
        QFETCH(QString, header);
        QFETCH(QString, row);
        QFETCH(QString, fields);
        QStringList notes;
        QStringList unknown;
        // fromHeader hands back two lists beside the layout: notes to tell the school, and the
        // names it did not recognise. This slot checks only the second.
        const LearnerFileLayout layout = LearnerFileLayout::fromHeader(cells(header), &notes, &unknown);
        QVERIFY(layout.readable());
        const QStringList read = cells(row);
        // A layout must also accept the row as a learner's; finding the cells is not enough for a
        // row to be imported.
        QVERIFY(layout.holdsLearner(read));
        // The order here has to match the "fields" column of the table. The class is asked for
        // through classCell, since a class cell is no plain learner field like the other five.
        const QStringList got = {
            layout.cell(read, LearnerColumn::AdmissionNo),   layout.cell(read, LearnerColumn::FullName),
            layout.cell(read, LearnerColumn::Gender),        layout.cell(read, LearnerColumn::Dob),
            layout.cell(read, LearnerColumn::GuardianPhone), layout.classCell(read)};
        // Joining all six fields catches a value that landed in a wrong field as well as one that
        // is missing.
        QCOMPARE(got.join(u'|'), fields);
        // An empty list means that every named column was recognised, "Parent/Guardian" among them
        // though its value is not compared here. The empty cells that pad a header must not be
        // listed as unknown names either.
        QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(u", "_s)));
    }

    // Headers that name no FullName column: read in the template's order only when every
    // column they name stands where the template has it, the first as much as the last.
    void headersWithoutAFullName_data() {
        // In "AdmissionNo,Jina,Gender" the known names stand first and third as in the template,
        // so the unknown second column can be taken for the name. In "Jina,AdmissionNo,Gender" the
        // last column fits but AdmissionNo stands second, which is enough to refuse the header. In
        // "AdmissionNo,Jina,Class" a class stands third, where the template has the gender.
        addTextCases({"header", "readable"},
                     {
                         {"the template's order", {u"AdmissionNo,Jina,Gender"_s, u"yes"_s}},
                         {"out of order but for its last column", {u"Jina,AdmissionNo,Gender"_s, u"no"_s}},
                         {"out of order, an unknown last column", {u"Gender,AdmissionNo,Jina"_s, u"no"_s}},
                         {"a class column", {u"AdmissionNo,Jina,Class"_s, u"no"_s}},
                     });
    }
    void headersWithoutAFullName() {
        QFETCH(QString, header);
        QFETCH(QString, readable);
        QStringList notes;
        QStringList unknown;
        // Only readable() matters here. The notes and unknown names are taken because fromHeader
        // is called with both lists, and they are left unchecked.
        QCOMPARE(LearnerFileLayout::fromHeader(cells(header), &notes, &unknown).readable(),
                 readable == u"yes"_s);
    }

    // A name headed in parts is joined in the file's order; a FullName column beside them wins.
    void namesInParts_data() {
        // An empty part adds no blank of its own: "Amani", "" and "Otieno" give "Amani Otieno"
        // with a single space. Column names match whatever their case, as SURNAME shows. With a
        // Name column present the Surname cell is not appended, or the learner would become "Amani
        // Otieno Otieno".
        addTextCases({"header", "row", "name", "notes"},
                     {
                         {"surname first",
                          {u"Adm No,Surname,Other Names,Class"_s, u"ADM-1,Otieno,Amani Wanjiku,7 East"_s,
                           u"Otieno Amani Wanjiku"_s, QString()}},
                         {"other names first",
                          {u"Other Names,SURNAME,Adm No"_s, u"Amani Wanjiku,Otieno,ADM-1"_s,
                           u"Amani Wanjiku Otieno"_s, QString()}},
                         {"three parts, one empty",
                          {u"First Name,Middle Name,Last Name,Adm No"_s, u"Amani,,Otieno,ADM-1"_s,
                           u"Amani Otieno"_s, QString()}},
                         {"a full name beside them",
                          {u"Adm No,Name,Surname"_s, u"ADM-1,Amani Otieno,Otieno"_s, u"Amani Otieno"_s,
                           u"Column(s) Surname not imported: the file's Name column "
                           "gives the learner's name."_s}},
                     });
    }
    void namesInParts() {
        QFETCH(QString, header);
        QFETCH(QString, row);
        QFETCH(QString, name);
        QFETCH(QString, notes);
        // isHeader and fromHeader have to agree on these lines: a header with name parts and no
        // FullName column must be told as a header and also give a readable layout.
        QVERIFY(LearnerFileLayout::isHeader(cells(header)));
        QStringList said;
        QStringList unknown;
        const LearnerFileLayout layout = LearnerFileLayout::fromHeader(cells(header), &said, &unknown);
        QVERIFY(layout.readable());
        // The joined parts come back through the same FullName call that serves a single column,
        // so a caller need not know how the file heads its names.
        QCOMPARE(layout.cell(cells(row), LearnerColumn::FullName), name);
        QVERIFY(layout.holdsLearner(cells(row)));
        // A surname column set aside for a full name is explained in the notes and not listed as
        // unknown, because its name was recognised. An empty "notes" entry expects no note at all.
        QCOMPARE(said.join(u'\n'), notes);
        QVERIFY(unknown.isEmpty());
    }

    // Where a file says the class: grade and stream columns, one class cell (a "Class" column, or
    // a grade or stream column alone), or nowhere.
    void whereTheClassIsSaid_data() {
        // With both grade and stream columns the class cell is expected to be empty, so that a
        // class is not read by two ways at once. A Grade column without a Stream column changes
        // its meaning: its cell "Grade 7 East" is read as naming a whole class.
        addTextCases(
            {"header", "row", "columns", "cell"},
            {
                {"grade and stream",
                 {u"Adm No,Name,Grade,Stream"_s, u"A1,Amani,7,East"_s, u"columns"_s, QString()}},
                {"a class column", {u"Adm No,Name,Class"_s, u"A1,Amani,7E"_s, u"cell"_s, u"7E"_s}},
                {"a grade alone",
                 {u"Adm No,Name,Grade"_s, u"A1,Amani,Grade 7 East"_s, u"cell"_s, u"Grade 7 East"_s}},
                {"a stream alone", {u"Adm No,Name,Stream"_s, u"A1,Amani,East"_s, u"cell"_s, u"East"_s}},
                {"nowhere", {u"Adm No,Name,Sex"_s, u"A1,Amani,F"_s, u"none"_s, QString()}},
            });
    }
    void whereTheClassIsSaid() {
        QFETCH(QString, header);
        QFETCH(QString, row);
        QFETCH(QString, columns);
        QFETCH(QString, cell);
        QStringList notes;
        QStringList unknown;
        const LearnerFileLayout layout = LearnerFileLayout::fromHeader(cells(header), &notes, &unknown);
        // Any word other than "columns" and "cell" falls through to None, so a new row of the
        // table must spell these two exactly.
        const ClassColumns expected = columns == u"columns"_s ? ClassColumns::Columns
                                      : columns == u"cell"_s  ? ClassColumns::Cell
                                                              : ClassColumns::None;
        QCOMPARE(layout.classColumns(), expected);
        QCOMPARE(layout.classCell(cells(row)), cell);
        // A layout made without a header takes the class from grade and stream columns. The import
        // of a file without a header relies on this default.
        QCOMPARE(LearnerFileLayout().classColumns(), ClassColumns::Columns);
    }

    // A school of the default CBC shape (East and West of each grade, PP1 and Grade 1 both) and
    // one class with a stream of two words. "classes": the classes the cell names, "; " between.
    void classCells_data() {
        // The figure is matched whole: "10 East" does not fall back to Grade 1, and "1 East" means
        // Grade 1 and not PP1. A word that is not the grade's own rules the class out even when
        // the figure fits, as in "Class 7 East". A grade without a stream names all its classes,
        // so "Grade 9" gives one and "Grade 7" two. A stream without a grade names none, though
        // five grades here have an East.
        addTextCases(
            {"cell", "classes"},
            {
                {"grade, figure and stream", {u"Grade 7 East"_s, u"Grade 7 (JSS) East"_s}},
                {"the grade's word left out", {u"7 East"_s, u"Grade 7 (JSS) East"_s}},
                {"in lower case", {u"7 east"_s, u"Grade 7 (JSS) East"_s}},
                {"figure and initial", {u"7E"_s, u"Grade 7 (JSS) East"_s}},
                {"shortened with punctuation", {u"Gr. 7 - E"_s, u"Grade 7 (JSS) East"_s}},
                {"all shortened, no blanks", {u"G7W"_s, u"Grade 7 (JSS) West"_s}},
                {"8W", {u"8W"_s, u"Grade 8 (JSS) West"_s}},
                {"a grade without a stage", {u"6 West"_s, u"Grade 6 West"_s}},
                {"the stage written", {u"Grade 8 (JSS) West"_s, u"Grade 8 (JSS) West"_s}},
                {"the stage without brackets", {u"Grade 8 JSS West"_s, u"Grade 8 (JSS) West"_s}},
                {"blanks and case", {u"  grade 8   west "_s, u"Grade 8 (JSS) West"_s}},
                {"a word written onto its figure", {u"PP1 East"_s, u"PP1 East"_s}},
                {"a figure alone is not PP1", {u"1 East"_s, u"Grade 1 East"_s}},
                {"10 is not 1", {u"10 East"_s, QString()}},
                {"initials of a stream of two words", {u"9NW"_s, u"Grade 9 (JSS) North Wing"_s}},
                {"a stream of two words in full", {u"Grade 9 North Wing"_s, u"Grade 9 (JSS) North Wing"_s}},
                {"a grade of one class", {u"Grade 9"_s, u"Grade 9 (JSS) North Wing"_s}},
                {"a grade of two classes", {u"Grade 7"_s, u"Grade 7 (JSS) East; Grade 7 (JSS) West"_s}},
                {"a figure of two classes", {u"7"_s, u"Grade 7 (JSS) East; Grade 7 (JSS) West"_s}},
                {"a stream the grade has not", {u"7 North"_s, QString()}},
                {"a stream alone", {u"East"_s, QString()}},
                {"another grade's word", {u"Form 7 East"_s, QString()}},
                {"a word that is no grade's", {u"Class 7 East"_s, QString()}},
                {"empty", {QString(), QString()}},
            });
    }
    void classCells() {
        QFETCH(QString, cell);
        QFETCH(QString, classes);
        // The school is built as five grades of two streams and one class more, eleven in all.
        // Changing it changes which cells are ambiguous in the table.
        QList<LearnerClass> school;
        for (const char *grade : {"PP1", "Grade 1", "Grade 6", "Grade 7 (JSS)", "Grade 8 (JSS)"})
            for (const char *stream : {"East", "West"})
                school.append({QString::fromLatin1(grade), QString::fromLatin1(stream)});
        // Grade 9 has this one class on purpose for two kinds of rows: a grade alone that settles
        // the class, and a stream whose initials are two letters, "9NW".
        school.append({u"Grade 9 (JSS)"_s, u"North Wing"_s});
        // The names are joined in the order classesNamedBy returns them, so "Grade 7" must give
        // East before West, as the school lists them. No match leaves the list empty, which joins
        // to an empty string and equals the table's QString().
        QStringList named;
        for (const LearnerClass &each : classesNamedBy(cell, school))
            named << classText(each);
        QCOMPARE(named.join(u"; "_s), classes);
    }

    // A stream shortened the same way twice is no one stream; grade and stream columns name a
    // class only with a stream written.
    void ambiguousAndColumnClasses() {
        // East and Emerald begin with the same letter, which makes "7E" ambiguous within one
        // grade.
        const QList<LearnerClass> school = {{u"Grade 7 (JSS)"_s, u"East"_s},
                                            {u"Grade 7 (JSS)"_s, u"Emerald"_s},
                                            {u"Grade 8 (JSS)"_s, u"West"_s}};
        // Both matches are returned and neither is preferred; it is for the caller to refuse a
        // cell that names more than one class.
        QCOMPARE(classesNamedBy(u"7E"_s, school).size(), 2);
        // One more letter is enough: "Em" begins Emerald and not East.
        QCOMPARE(classesNamedBy(u"7 Em"_s, school).size(), 1);
        // The overload with two texts takes the grade and stream cells apart. value(0) gives a
        // default LearnerClass when nothing matched, so a missing match fails the comparison and
        // does not read past the end of the list.
        QCOMPARE(classText(classesNamedBy(u"7"_s, u"east"_s, school).value(0)), u"Grade 7 (JSS) East"_s);
        // A stream cell may be shortened to its initial just as in a class cell.
        QCOMPARE(classText(classesNamedBy(u"Grade 8 (JSS)"_s, u"W"_s, school).value(0)),
                 u"Grade 8 (JSS) West"_s);
        // Grade 8 has a single class here, and still an empty stream names none through this
        // overload. The learnerRows case that turns "Grade 8" with an empty Stream into West
        // therefore needs more than this call.
        QVERIFY(classesNamedBy(u"Grade 8 (JSS)"_s, QString(), school).isEmpty());
        QVERIFY(classesNamedBy(u"Grade 8 (JSS)"_s, u"North"_s, school).isEmpty());
    }

    // Every line judged before anything is stored: titles above a header passed over, a
    // header's notes said once, a file whose first line is neither refused whole.
    void plansAFile() {
        // Five records: a title, a header, a learner, the same header again and a second learner.
        // The House column is unknown in both headers, so its note could come up twice.
        const CsvText csv =
            readCsvText(u"KAMUKUNJI JUNIOR SCHOOL\nAdm No,Name,Class,House\nA1,Amani,7E,Simba\n"
                        "Adm No,Name,Class,House\nA2,Baraka,8W,Ndovu\n"_s);
        // The plan covers the whole text at once, before any row is read into a learner.
        const LearnerFilePlan plan = planLearnerFile(csv);
        // An empty refusal means the file as a whole may be imported; single rows can still be
        // refused later.
        QCOMPARE(plan.refusal, QString());
        // The title counts only as NoLearner here. A second header in the middle of the file is
        // told as a header again and not as a broken row.
        QCOMPARE(plan.kinds,
                 (QList<LearnerLine>{LearnerLine::NoLearner, LearnerLine::Header, LearnerLine::Learner,
                                     LearnerLine::Header, LearnerLine::Learner}));
        // This list runs beside kinds, one entry for each record, and is what tells a title above
        // a header from other lines without a learner.
        QCOMPARE(plan.titles, (QList<bool>{true, false, false, false, false}));
        QCOMPARE(plan.notes,
                 QStringList{u"Column(s) House not imported: no learner field goes by that name."_s});
        // Both headers are kept, although what they say of the House column is told once.
        QCOMPARE(plan.headers.size(), 2);
        // The gender stands first, so the line is no learner in the template's order and it names
        // no columns. Only the start of the refusal is compared, which leaves the rest of its
        // wording free to change.
        QVERIFY(planLearnerFile(readCsvText(u"Female,ADM-101,Amani\n"_s))
                    .refusal.startsWith(u"Row 1 is neither a header"_s));
    }

    // The records met in order: a title passed over, a header, a learner, a row whose cells no
    // longer stand under the header, and the rows after a header a quote ran into a record.
    void walksAFile() {
        // The text has eight rows but six records. The quote opened before Baraka in row 5 closes
        // at the end of row 7, so rows 5 to 7 become one record with the second header swallowed
        // inside it. The comma in "Kamau, Peter" stands outside quotes and splits the name into
        // two cells.
        const CsvText csv = readCsvText(u"Grade 8 East\nAdm No,Name,Class\nA1,Amani,8E\nA2,Kamau, Peter,8E\n"
                                        "A3,\"Baraka,8E\nAdm No,Name,Class\nA4,Chebet,8E\"\nA5,Dalia,8E\n"_s);
        const LearnerFilePlan plan = planLearnerFile(csv);
        // The walk carries what it has met from one record to the next, such as the header in
        // force and a header lost in a quote. The records must therefore be stepped through in
        // order from 0.
        LearnerFileWalk walk(csv, plan);
        QStringList met;
        for (int i = 0; i < csv.records.size(); ++i) {
            const LearnerFileStep step = walk.step(i);
            // The words are picked by the number of step.kind, so their order must follow the
            // enum's: header, title, refused, learner. A kind added or moved there has to be added
            // or moved here too.
            static const char *const kinds[] = {"header", "title", "refused", "learner"};
            // Each entry is the kind, the rows it refuses and its note. rows counts rows of the
            // file and not records: 0 for a header, title or learner, and 3 for the record that
            // swallowed rows 5 to 7. A step without a note leaves a blank at the end, as in
            // "learner 0 ".
            met << QLatin1String(kinds[int(step.kind)]) + u' ' + QString::number(step.rows) + u' ' +
                       step.note;
        }
        // Messages name rows of the file: A5 is in the sixth record but is told as row 8. Its
        // three cells would fit the header of row 2, yet it is refused, because a header swallowed
        // before it may have set other columns and its cells could land in the wrong fields.
        QCOMPARE(
            met,
            (QStringList{
                u"title 0 Row 1 (Grade 8 East) holds no learner and stands above a header; it was passed over."_s,
                u"header 0 "_s, u"learner 0 "_s,
                u"refused 1 Row 4: 4 cells under a header of 3 columns; the row was not imported."_s,
                u"refused 3 Rows 5 to 7: a quote in row 5 ran them into one record; none was imported."_s,
                u"refused 1 Row 8: it follows a header a quote in row 5 ran into one record, so its columns "
                "are not known; it was not imported."_s}));
        // The layout still shows a single Class column after the last record, which comes from the
        // file's header; a default layout would say Columns.
        QCOMPARE(walk.layout().classColumns(), ClassColumns::Cell);
    }

    // One row's cells read as the import stores them, or refused naming its line and cell.
    // "stored": grade|stream|dob|guardian phone|emergency phone.
    void learnerRows_data() {
        // "said" has three uses: the refusal when "stored" is empty, the note when the row is
        // stored, or the word "outside" for a class the school has not. Dates are read day first,
        // so 3/4/2013 is stored as 2013-04-03, and +254 712 000 002 becomes 0712000002. Messages
        // use the file's own column names, such as "Class/Stream". A class cell that matches
        // nothing refuses its row, while "Grade 10" and "Blue" in columns of their own are kept as
        // written.
        addTextCases(
            {"header", "row", "stored", "said"},
            {
                {"a class list as the office keeps it",
                 {u"Adm No,Name,Class,D.O.B,Phone"_s, u"A1,Amani,7E,3/4/2013,+254 712 000 002"_s,
                  u"Grade 7 (JSS)|East|2013-04-03|0712000002|"_s, QString()}},
                {"two numbers in the phone cell",
                 {u"Adm No,Name,Class,Phone"_s, u"A1,Amani,8 west,0712000004 / 0722000004"_s,
                  u"Grade 8 (JSS)|West||0712000004|0722000004"_s,
                  u"Row 9: Phone \"0712000004 / 0722000004\" holds two numbers: 0712000004 was stored as the "
                  "guardian's phone and 0722000004 as the emergency contact's."_s}},
                {"a class the school has not",
                 {u"Adm No,Name,Class"_s, u"A1,Amani,7 North"_s, QString(),
                  u"Row 9: Class \"7 North\" names no class of the school; the row was not imported."_s}},
                {"a class cell of two classes",
                 {u"Adm No,Name,Class/Stream"_s, u"A1,Amani,Grade 7"_s, QString(),
                  u"Row 9: Class/Stream \"Grade 7\" names more than one class of the school (Grade 7 (JSS) "
                  "East, Grade 7 (JSS) West); the row was not imported."_s}},
                {"an empty class cell",
                 {u"Adm No,Name,Class"_s, u"A1,Amani,"_s, QString(),
                  u"Row 9: the Class cell is empty, so the learner's class is not known; the row was not "
                  "imported."_s}},
                {"an impossible date",
                 {u"Adm No,Name,Class,Date of Birth"_s, u"A1,Amani,7E,31/02/2013"_s, QString(),
                  u"Row 9: Date of Birth \"31/02/2013\" was not read as a date of birth: there is no such "
                  u"day "
                  "(figures are read day first, 3/4/2013 being 3 April 2013, or year-month-day when the year "
                  "comes first); the row was not imported."_s}},
                {"a phone cell that is no phone",
                 {u"Adm No,Name,Class,Parent Phone"_s, u"A1,Amani,7E,0711"_s, QString(),
                  u"Row 9: Parent Phone \"0711\" is not a phone number: a Kenyan number has ten digits from "
                  u"0 "
                  "(or +254 and nine more), a number abroad starts with + and its country code; the row was "
                  "not "
                  "imported."_s}},
                {"grade and stream columns in the school's own writing",
                 {u"Adm No,Name,Grade,Stream"_s, u"A1,Amani,7,east"_s, u"Grade 7 (JSS)|East|||"_s,
                  QString()}},
                {"grade and stream columns of no class are kept as written",
                 {u"Adm No,Name,Grade,Stream"_s, u"A1,Amani,Grade 10,Blue"_s, u"Grade 10|Blue|||"_s,
                  u"outside"_s}},
                {"a grade column's cell naming one class with the stream left empty",
                 {u"Adm No,Name,Grade,Stream"_s, u"A1,Amani,Grade 8,"_s, u"Grade 8 (JSS)|West|||"_s,
                  QString()}},
                {"a grade of two classes with the stream left empty",
                 {u"Adm No,Name,Grade,Stream"_s, u"A1,Amani,7,"_s, QString(),
                  u"Row 9: Grade \"7\" with an empty Stream names more than one class of the school (Grade 7 "
                  "(JSS) East, Grade 7 (JSS) West); the row was not imported."_s}},
                {"no class column: the defaults",
                 {u"Adm No,Name"_s, u"A1,Amani"_s, u"Grade 7 (JSS)|North|||"_s, u"outside"_s}},
            });
    }
    void learnerRows() {
        QFETCH(QString, header);
        QFETCH(QString, row);
        QFETCH(QString, stored);
        QFETCH(QString, said);
        // Grade 7 has two classes and Grade 8 one, so an empty Stream is ambiguous for "7" and
        // settled for "Grade 8". No class is called North, which puts the default class of a file
        // without class columns outside the school.
        const QList<LearnerClass> school = {{u"Grade 7 (JSS)"_s, u"East"_s},
                                            {u"Grade 7 (JSS)"_s, u"West"_s},
                                            {u"Grade 8 (JSS)"_s, u"West"_s}};
        QStringList notes;
        QStringList unknown;
        const LearnerFileLayout layout = LearnerFileLayout::fromHeader(cells(header), &notes, &unknown);
        // The 9 is the row number given to the reader, and the expected messages begin with "Row
        // 9:" because of it.
        const LearnerRowReading read = readLearnerRow(layout, cells(row), 9, school);
        // An empty "stored" marks a row that must be refused. The slot returns before the learner
        // is compared, since a refused reading has no record to rely on.
        if (stored.isEmpty()) {
            QVERIFY(!read.ok());
            QCOMPARE(read.refusal, said);
            return;
        }
        QVERIFY2(read.ok(), qPrintable(read.refusal));
        const StudentRecord &learner = read.learner;
        // These five fields must stand in the order given above the table. The second phone of a
        // cell shows up last, as the emergency contact's.
        QCOMPARE(QStringList({learner.grade_level, learner.stream, learner.dob, learner.guardian_phone,
                              learner.emergency_phone})
                     .join(u'|'),
                 stored);
        // A class outside the school is reported as a flag and gives no note for the row. That
        // lets the import fold such learners into one line for each class with their count.
        QCOMPARE(read.outsideClasses, said == u"outside"_s);
        QCOMPARE(read.note, said == u"outside"_s ? QString() : said);
    }

    // What an import tells the school: why it ended and the rows refused first, where a school
    // reads, whatever order they were met in; learners admitted outside the school's classes
    // folded to one line for each grade and stream, with their count, in the order first met.
    void importNotesInTheOrderASchoolReads() {
        // The calls below come in a mixed order on purpose, so that the expected list can only
        // come from messages() sorting them by kind.
        LearnerImportNotes notes;
        // Grade 9 North is given twice with Grade 8 South between. The expected lines count 2 for
        // Grade 9 and put it first, because it was met first.
        notes.outsideClasses(QStringLiteral("Grade 9"), QStringLiteral("North"));
        notes.rowNote(QStringLiteral("Row 4: a second phone kept as the emergency contact's."));
        // Mended phones and learners already held carry no text of their own. They are only
        // counted, and two calls of each give the "2" in their lines.
        notes.phoneMended();
        notes.alreadyHeld();
        notes.refused(QStringLiteral("Row 3: refused."));
        notes.outsideClasses(QStringLiteral("Grade 8"), QStringLiteral("South"));
        notes.outsideClasses(QStringLiteral("Grade 9"), QStringLiteral("North"));
        notes.passedOver(QStringLiteral("Line 1: \"Class List 2026\" was passed over."));
        notes.phoneMended();
        notes.alreadyHeld();
        // This is the learner on the register. Its admission number is the one the message shows
        // in brackets, so the school can find the record the row was compared with.
        StudentRecord held;
        held.full_name = QStringLiteral("Amani Otieno");
        held.admission_no = QStringLiteral("ADM-7");
        // The first argument is the row's number and the last the name written in the file; the
        // record between them gives the name and number held.
        notes.heldWithoutNumber(9, held, QStringLiteral("Amani Otieno"));
        // The reason the import ended is given last here and must still come out first.
        notes.ended(QStringLiteral("The import stopped at row 12."));
        // The two lists come from outside the gathered notes. The first, on columns, is placed
        // after the refused rows, and the second, on cut cells, after the lines passed over.
        const QStringList messages = notes.messages({QStringLiteral("Column \"S/No\" was not imported.")},
                                                    {QStringLiteral("Cell cut.")});
        // After the end, the refusals and the lists passed in come the learners already held, the
        // row without a number, the row's own note, the mended phones and last the classes outside
        // the school.
        const QStringList expected = {
            QStringLiteral("The import stopped at row 12."),
            QStringLiteral("Row 3: refused."),
            QStringLiteral("Column \"S/No\" was not imported."),
            QStringLiteral("Line 1: \"Class List 2026\" was passed over."),
            QStringLiteral("Cell cut."),
            QStringLiteral(
                "2 row(s) hold learners already on the register under the same admission number and "
                "name; they were left as they are."),
            QStringLiteral(
                "Row 9: Amani Otieno has no admission number, and Amani Otieno (ADM-7) of the same "
                "name, class and date of birth is already on the register; the row was left out. "
                "Give it an admission number if it is another learner."),
            QStringLiteral("Row 4: a second phone kept as the emergency contact's."),
            QStringLiteral(
                "2 guardian phone number(s) of nine digits from 7 or 1 had lost their leading 0 in "
                "the spreadsheet; it was put back."),
            QStringLiteral(
                "2 learner(s) admitted to Grade 9 stream North, which is not a class of the school."),
            QStringLiteral(
                "1 learner(s) admitted to Grade 8 stream South, which is not a class of the school."),
        };
        // Whole lists are compared, so a line too many or a changed order fails as well as a wrong
        // text.
        QCOMPARE(messages, expected);
        // Nothing gathered, nothing said.
        QCOMPARE(LearnerImportNotes().messages({}, {}), QStringList());
    }
};

QTEST_GUILESS_MAIN(LearnerFileLayoutTest)
#include "tst_learner_file_layout.moc"
