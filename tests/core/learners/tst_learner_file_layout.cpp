// How a learner file's header lines are told and read: the template's names, the export's and a
// secretary's own words, wherever they stand; the class a "Class" cell names.

#include "core/learners/LearnerFileLayout.h"

#include "support/TextCases.h"

#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

QStringList cells(const QString &line) {
    QStringList split = line.split(u',');
    for (QString &cell : split)
        cell = cell.trimmed();
    return split;
}

} // namespace

class LearnerFileLayoutTest : public QObject {
    Q_OBJECT

private slots:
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
        QCOMPARE(LearnerFileLayout::isHeader(cells(line)), header == u"yes"_s);
    }

    // Each header read whole: the row's cells land in the learner fields its column names say,
    // "admission|name|gender|dob|phone|class", however the columns stand.
    void columnsByName_data() {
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
        const LearnerFileLayout layout = LearnerFileLayout::fromHeader(cells(header), &notes, &unknown);
        QVERIFY(layout.readable());
        const QStringList read = cells(row);
        QVERIFY(layout.holdsLearner(read));
        const QStringList got = {
            layout.cell(read, LearnerColumn::AdmissionNo),   layout.cell(read, LearnerColumn::FullName),
            layout.cell(read, LearnerColumn::Gender),        layout.cell(read, LearnerColumn::Dob),
            layout.cell(read, LearnerColumn::GuardianPhone), layout.classCell(read)};
        QCOMPARE(got.join(u'|'), fields);
        QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(u", "_s)));
    }

    // The school has Grade 8 (JSS) East and West; the curriculum's grades are the CBC's.
    void classCells_data() {
        addTextCases(
            {"cell", "grade", "stream"},
            {
                {"a class of the school, stage left out", {u"Grade 8 East"_s, u"Grade 8 (JSS)"_s, u"East"_s}},
                {"a class of the school in full", {u"Grade 8 (JSS) West"_s, u"Grade 8 (JSS)"_s, u"West"_s}},
                {"in other letters and spacing", {u"  grade 8   west "_s, u"Grade 8 (JSS)"_s, u"West"_s}},
                {"a grade of the curriculum with a new stream",
                 {u"Grade 9 North"_s, u"Grade 9 (JSS)"_s, u"North"_s}},
                {"a grade alone", {u"Grade 9 (JSS)"_s, u"Grade 9 (JSS)"_s, QString()}},
                {"a stage in brackets is no stream", {u"Grade 9 (KJSEA)"_s, u"Grade 9 (KJSEA)"_s, QString()}},
                {"a grade alone, stage left out", {u"Grade 1"_s, u"Grade 1"_s, QString()}},
                {"grade 10 is not grade 1", {u"Grade 10 Red"_s, u"Grade 10 (SSS)"_s, u"Red"_s}},
                {"a stream of two words", {u"Grade 8 North Wing"_s, u"Grade 8 (JSS)"_s, u"North Wing"_s}},
                {"a class nobody knows keeps its words", {u"7 Red"_s, u"7"_s, u"Red"_s}},
                {"one word", {u"7E"_s, u"7E"_s, QString()}},
                {"empty", {QString(), QString(), QString()}},
            });
    }
    void classCells() {
        QFETCH(QString, cell);
        QFETCH(QString, grade);
        QFETCH(QString, stream);
        const QList<LearnerClass> school = {{u"Grade 8 (JSS)"_s, u"East"_s}, {u"Grade 8 (JSS)"_s, u"West"_s}};
        const QStringList grades = {u"Grade 1"_s,       u"Grade 7 (JSS)"_s,  u"Grade 8 (JSS)"_s,
                                    u"Grade 9 (JSS)"_s, u"Grade 10 (SSS)"_s, u"Grade 11 (SSS)"_s};
        const LearnerClass read = readClassCell(cell, school, grades);
        QCOMPARE(read.grade, grade);
        QCOMPARE(read.stream, stream);
    }
};

QTEST_GUILESS_MAIN(LearnerFileLayoutTest)
#include "tst_learner_file_layout.moc"
