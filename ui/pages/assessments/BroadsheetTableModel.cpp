/*
 * Presents a class's results to a view as a flat, read-only table with one row per learner and a
 * closing row of means. The columns are a fixed leading group, one column per subject, and a fixed
 * trailing group, so their number changes with the results. data() checks the index and hands the
 * cell to one of two helpers, which both turn a column number into a subject or a trailing offset
 * in the same way. headerData() follows the same split, so a change in column order has to be made
 * in all three.
 */
#include "ui/pages/assessments/BroadsheetTableModel.h"

#include "core/academics/ClassRanking.h"
#include "ui/pages/assessments/AssessmentTools.h"
#include "ui/widgets/ThemeTokens.h"

#include <QColor>
#include <QFont>

namespace quellora {

namespace {

QFont boldAt(int pointSize) {
    // Only size and weight are set, so the view's own family still applies.
    QFont font;
    font.setPointSize(pointSize);
    font.setWeight(QFont::Bold);
    return font;
}

// Alignments travel as plain ints, which every view and delegate reads.
const int kCentred = Qt::AlignCenter;

} // namespace

BroadsheetTableModel::BroadsheetTableModel(QObject *parent) : QAbstractTableModel(parent) {}

// The reset makes attached views drop their indexes and ask again for rows, columns and headers;
// the column count can change too, so signalling changed cells would not be enough.
void BroadsheetTableModel::setResults(const ClassResults &results) {
    beginResetModel();
    m_results = results;
    endResetModel();
}

// The extra row holds the means and is there even for a class without learners, where it is row 0.
// A valid parent has no children, as in any flat table.
int BroadsheetTableModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_results.rows.size()) + 1;
}

int BroadsheetTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : LeadingColumns + int(m_results.subjects.size()) + TrailingColumns;
}

QVariant BroadsheetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and other roles go to the base class, which numbers the rows from 1. The
    // range check also protects the list lookups below.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QStringList leading{QStringLiteral("Pos"), QStringLiteral("Adm No"),
                                     QStringLiteral("Learner Full Name"), QStringLiteral("Stream")};
    static const QStringList trailing{QStringLiteral("Total"), QStringLiteral("Mean %"),
                                      QStringLiteral("Overall Grade / Band")};
    if (section < LeadingColumns) return leading.at(section);
    const int subject = section - LeadingColumns;
    if (subject < m_results.subjects.size()) return m_results.subjects.at(subject);
    // With four leading columns and nine subjects, section 14 gives subject 10, and 10 - 9 = 1
    // picks "Mean %".
    return trailing.at(subject - int(m_results.subjects.size()));
}

QVariant BroadsheetTableModel::data(const QModelIndex &index, int role) const {
    // After this check the row is below rowCount(), so a row that is not a learner's can only be
    // the means row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    if (index.row() < m_results.rows.size())
        return learnerCell(m_results.rows.at(index.row()), index.column(), role);
    return meansCell(index.column(), role);
}

QVariant BroadsheetTableModel::learnerCell(const ClassResultRow &row, int column, int role) const {
    const int subjectCount = int(m_results.subjects.size());
    // Negative for leading and subject columns, and 0 or more from the first trailing column on.
    // With four leading columns and nine subjects, column 12 gives -1, the last subject, and
    // column 13 gives 0.
    const int trailing = column - LeadingColumns - subjectCount;
    if (column >= LeadingColumns && trailing < 0) {
        const QString &subject = m_results.subjects.at(column - LeadingColumns);
        const auto score = row.scores.constFind(subject);
        const bool scored = score != row.scores.constEnd();
        switch (role) {
        case Qt::DisplayRole:
            return scored ? QStringLiteral("%1 (%2)").arg(QString::number(score.value(), 'f', 0),
                                                          row.rubrics.value(subject))
                          : QStringLiteral("-");
        case Qt::TextAlignmentRole:
            return kCentred;
        case Qt::BackgroundRole:
            // The colours follow the score itself, not its rounded text. A cell without a mark
            // returns an empty value, which leaves the view's own colours in place.
            return scored ? QVariant(scoreBandFor(score.value()).background) : QVariant();
        case Qt::ForegroundRole:
            return scored ? QVariant(scoreBandFor(score.value()).text) : QVariant();
        default:
            return {};
        }
    }

    if (role == Qt::TextAlignmentRole)
        return column == NameColumn ? int(Qt::AlignLeft | Qt::AlignVCenter) : kCentred;
    if (trailing == GradeOffset) {
        if (role == Qt::FontRole) return boldAt(10);
        // The ink comes from the learner's mean, while the text shown below is the stored grade
        // band.
        if (role == Qt::ForegroundRole) return scoreBandFor(row.mean_score).text;
    }
    // Alignment and the grade column's font and ink are answered above; from here on only text is
    // left.
    if (role != Qt::DisplayRole) return {};
    switch (column) {
    case PositionColumn:
        return positionText(row.position);
    case AdmissionColumn:
        return row.student.admission_no;
    case NameColumn:
        return row.student.full_name;
    case StreamColumn:
        return row.student.stream;
    default:
        break;
    }
    // Reached only by columns past the subjects, because the leading ones have returned in the
    // switch above.
    switch (trailing) {
    case TotalOffset:
        return QString::number(row.total_score, 'f', 0);
    case MeanOffset:
        return QStringLiteral("%1%").arg(QString::number(row.mean_score, 'f', 1));
    case GradeOffset:
        return row.grade_band;
    default:
        return {};
    }
}

// Columns without a class figure, such as the position, stream and total, match none of the
// branches and return an empty value for each role.
QVariant BroadsheetTableModel::meansCell(int column, int role) const {
    const int subjectCount = int(m_results.subjects.size());
    const int trailing = column - LeadingColumns - subjectCount;
    if (column == NameColumn) {
        switch (role) {
        case Qt::DisplayRole:
            return QStringLiteral("SUBJECT MEANS & RUBRIC:");
        case Qt::FontRole:
            return boldAt(10);
        case Qt::TextAlignmentRole:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    if (column >= LeadingColumns && trailing < 0) {
        const QString &subject = m_results.subjects.at(column - LeadingColumns);
        // A subject missing from the means reads as 0.0 and is therefore shown as dashes.
        const double mean = m_results.subject_means.value(subject, 0.0);
        switch (role) {
        case Qt::DisplayRole:
            return mean > 0.0 ? QStringLiteral("%1% (%2)")
                                    .arg(QString::number(mean, 'f', 1),
                                         m_results.subject_grades.value(subject, QStringLiteral("---")))
                              : QStringLiteral("---");
        case Qt::FontRole:
            return boldAt(9);
        case Qt::TextAlignmentRole:
            return kCentred;
        case Qt::BackgroundRole:
            return themeColour("broadsheet-total");
        case Qt::ForegroundRole:
            return themeColour("broadsheet-total-ink");
        default:
            return {};
        }
    }
    // The class mean and grade share font, alignment and colours, so the two cells read as one
    // block; only their text differs.
    if (trailing == MeanOffset || trailing == GradeOffset) {
        switch (role) {
        case Qt::DisplayRole:
            // A class without a mark in the period has no mean to show.
            if (trailing == GradeOffset) return m_results.class_grade;
            return m_results.learners_with_marks > 0
                       ? QStringLiteral("%1%").arg(QString::number(m_results.class_mean, 'f', 1))
                       : QStringLiteral("---");
        case Qt::FontRole:
            return boldAt(10);
        case Qt::TextAlignmentRole:
            return kCentred;
        case Qt::BackgroundRole:
            return themeColour("broadsheet-mean");
        case Qt::ForegroundRole:
            return themeColour("broadsheet-mean-ink");
        default:
            return {};
        }
    }
    return {};
}

} // namespace quellora
