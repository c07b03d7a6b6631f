#pragma once

#include "core/util/Csv.h"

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

// Which cell of a learner file's row holds which field. A file with a header is read by the
// header's column names (the template's and the learner export's, in any case and spacing),
// so the export, whose columns stand in another order, imports back as it was written; a file
// without one is read in the template's order.
class LearnerFileLayout {
public:
    // The template's order, for a file without a header: rows of any length, a missing cell
    // read as empty and further cells ignored.
    LearnerFileLayout();
    // The layout line 1 of a file names. What the header leaves out of the import (a column
    // no learner field goes by, a repeated one, the export's fee balance) is said in notes. A
    // header that names no FullName column only labels the template's order and is read so.
    static LearnerFileLayout fromHeader(const QStringList &header, QStringList *notes);

    // The header's cell count, which every row must have; 0 for a file without a header.
    qsizetype width() const { return m_width; }
    // The field's cell of a row, empty when the file has no such column.
    QString cell(const QStringList &fields, LearnerColumn column) const;
    // Why a record cannot be read under this layout, or empty when it reads whole: a quote
    // left open ran it and the rows after it into one cell, or its cells no longer stand
    // under the header's columns (an unquoted comma in a name makes one cell two). rows is set
    // to the rows it stands for. header tells line 1 when it is the header.
    QString unreadableRow(const CsvRecord &record, bool header, int *rows) const;
    // The cell, or fallback when it is empty. The learner export wrote what was stored, so in
    // its file an empty cell stays empty and the learner comes back as it left.
    QString cellOr(const QStringList &fields, LearnerColumn column, const QString &fallback) const;

private:
    std::array<qsizetype, kLearnerColumnCount> m_index;
    qsizetype m_width = 0;
    // Whether the file is the learner export, which guarded cells a spreadsheet would run as
    // formulas with an apostrophe: read back, they lose it again.
    bool m_exported = false;
};

} // namespace quellora
