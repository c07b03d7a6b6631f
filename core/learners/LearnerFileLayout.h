#pragma once

#include "core/learners/ClassCells.h"
#include "core/util/Csv.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace quellora {

// The learner fields a learner file carries, in the order of the import template.
enum class LearnerColumn {
    AdmissionNo,
    FullName,
    Gender,
    Dob,
    NemisUpi,
    GradeLevel,
    Stream,
    Pathway,
    BoardingStatus,
    GuardianName,
    GuardianPhone,
};
inline constexpr int kLearnerColumnCount = 11;

// Where a learner file says a learner's class. Columns: in GradeLevel and Stream columns (the
// template's and the export's; a file without a header holds them in the template's places),
// where an empty cell takes the import's default. Cell: in one cell, a "Class" column or a grade
// or stream column standing alone, which must name one class of the school. None: the file has
// no such column, and every learner takes the import's defaults.
enum class ClassColumns { Columns, Cell, None };

// Which cell of a learner file's row holds which field. A file with a header is read by the
// header's column names (the template's, the learner export's and the words schools head their
// own class lists with, in any case and spacing),
// so the export, whose columns stand in another order, imports back as it was written; a file
// without one is read in the template's order.
class LearnerFileLayout {
public:
    // The template's order, for a file without a header: rows of any length up to the
    // template's, a missing cell read as empty.
    LearnerFileLayout();
    // Whether a line is a header: most of its cells that are not empty are column names the
    // import knows, wherever they stand. Class lists start with a serial number, a gender or a
    // date of birth as often as with the admission number, so no one cell decides.
    static bool isHeader(const QStringList &cells);
    // The layout a header names. What the header leaves out of the import (a repeated column,
    // the export's fee balance) is said in notes; a column no learner field goes by is added
    // to unknown unless a column of its name is there already, so a file of two class lists
    // names it once (unknownColumnsNote). A name in parts ("Surname", "Other Names") stands for
    // the FullName. A header that names no FullName column is read in
    // the template's order when the columns it does name stand where the template has them;
    // otherwise it cannot be read (readable() is false) and its file is refused: read any
    // other way, its rows would be stored shifted.
    static LearnerFileLayout fromHeader(const QStringList &header, QStringList *notes, QStringList *unknown);
    static QString unknownColumnsNote(const QStringList &unknown);
    bool readable() const { return m_readable; }
    // The sentence a refused file ends with: the columns the import reads.
    static QString columnsRead();
    // The cells of a record's first line: a quote that ran the record on over later lines
    // leaves the first line's cells as they were written, so a header or a learner can still
    // be told from them.
    static QStringList firstLineCells(const CsvRecord &record, QChar delimiter);

    // Whether cells hold a learner under this layout: a name, not a code or a date, and an
    // admission number that is empty (one is given) or holds a digit, as every school's does.
    // A title above a header ("Grade 7 East - 2026"), a header the import does not know or a
    // row read in another file's order holds none.
    bool holdsLearner(const QStringList &cells) const;

    // The header's cell count, which every row must have; 0 for a file without a header.
    qsizetype width() const { return m_width; }
    // The field's cell of a row, empty when the file has no such column. A file that heads its
    // learners' names in parts ("Surname" and "Other Names", "First Name" and "Last Name") has
    // them joined, in the file's order, for the FullName.
    QString cell(const QStringList &fields, LearnerColumn column) const;
    // Why a record cannot be read under this layout, or empty when it reads whole: a quote
    // ran it and the rows after it into one record (no cell of a learner file holds a line
    // break), or its cells no longer stand under the header's columns or number more than the
    // template's (an unquoted comma in a name makes one cell two). rows is set to the rows it
    // stands for. header tells that the record's first line is a header.
    QString unreadableRow(const CsvRecord &record, bool header, int *rows) const;
    // Where the file says a learner's class, and for a file that says it in one cell, that cell
    // (empty when the row has none) and the column's name as the header writes it.
    ClassColumns classColumns() const { return m_classColumns; }
    QString classCell(const QStringList &fields) const;
    QString classColumnName() const { return m_classColumnName; }
    // The field's column named as the file's header names it ("D.O.B", "Phone"), or by the
    // template's name in a file without a header.
    QString columnName(LearnerColumn column) const;
    // Whether a quote ran a header into this record: a line after its first reads as one. The
    // rows after such a record stand under columns nobody can know.
    static bool swallowsHeader(const CsvRecord &record, QChar delimiter);
    // The cell, or fallback when it is empty. The learner export wrote what was stored, so in
    // its file an empty cell stays empty and the learner comes back as it left.
    QString cellOr(const QStringList &fields, LearnerColumn column, const QString &fallback) const;
    // Whether a row's grade and stream cells must say its class themselves: a file that heads
    // those columns says the class there, so an empty cell takes no default. A file without a
    // header (its short rows leave the class out) and the export's file (what it wrote empty was
    // stored empty) keep theirs.
    bool classCellsRequired() const { return m_classCellsRequired; }

private:
    std::array<qsizetype, kLearnerColumnCount> m_index;
    qsizetype m_width = 0;
    qsizetype m_classIndex = -1;
    ClassColumns m_classColumns = ClassColumns::Columns;
    QString m_classColumnName;
    // The columns that hold a learner's name in parts, in the file's order.
    QList<qsizetype> m_nameParts;
    QStringList m_header;
    bool m_readable = true;
    // Whether the file is the learner export, which guarded cells a spreadsheet would run as
    // formulas with an apostrophe: read back, they lose it again.
    bool m_exported = false;
    bool m_classCellsRequired = false;
};

// What a line of a learner file is, judged on the cells of its first line.
enum class LearnerLine { Header, Learner, NoLearner };

// Every line of a learner file judged before anything is stored: a file whose rows could only
// be read in the wrong columns is refused whole, and a title is known for one before it is met.
struct LearnerFilePlan {
    // One for each record of the file.
    QList<LearnerLine> kinds;
    // Lines that hold no learner and stand above the first header, or just above a later one
    // with nothing in the first list's admission number and name columns: titles, passed over.
    QList<bool> titles;
    // The layout each header line sets, by record index.
    QHash<int, LearnerFileLayout> headers;
    // What the headers leave out of the import, each said once.
    QStringList notes;
    // Why nothing of the file can be imported; empty when its rows can be read.
    QString refusal;
};
LearnerFilePlan planLearnerFile(const CsvText &csv);

// One record of a planned file as the import meets it: a header, whose layout reads the rows
// after it; a title, passed over with its note; rows refused with their note (a quote ran them
// into one record, their cells no longer stand under the header's columns, or they follow a
// header a quote swallowed); or a learner's row, to be read under the layout.
struct LearnerFileStep {
    enum class Kind { Header, Title, Refused, Learner };
    Kind kind = Kind::Learner;
    QString note;
    // The rows a refusal stands for.
    int rows = 0;
};
class LearnerFileWalk {
public:
    LearnerFileWalk(const CsvText &csv, const LearnerFilePlan &plan) : m_csv(csv), m_plan(plan) {}
    // The record at index, asked in the file's order.
    LearnerFileStep step(int index);
    // The layout the last header set (the template's before any).
    const LearnerFileLayout &layout() const { return m_layout; }

private:
    const CsvText &m_csv;
    const LearnerFilePlan &m_plan;
    LearnerFileLayout m_layout;
    // The row of a record a quote ran a header into: until the next header the file's columns
    // are not known, and a row read under the header above would be stored shifted.
    int m_swallowedHeaderRow = 0;
};

// The note for a line passed over as a title, naming it by what it says.
QString titleNote(int row, const QStringList &cells);

} // namespace quellora
