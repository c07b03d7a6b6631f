/*
 * Presents a copied list of projects as a flat, read-only table, one row per record in the order
 * received. The list is replaced only as a whole, and cell text is built from the records each
 * time a view asks.
 */
#include "ui/pages/assessments/CbcProjectTableModel.h"

namespace quellora {

CbcProjectTableModel::CbcProjectTableModel(QObject *parent) : QAbstractTableModel(parent) {}

// The list has to change between the two reset calls, so that views drop their old indexes before
// they read the new rows.
void CbcProjectTableModel::setProjects(const QList<CbcProjectRecord> &projects) {
    beginResetModel();
    m_projects = projects;
    endResetModel();
}

int CbcProjectTableModel::rowCount(const QModelIndex &parent) const {
    // A valid parent is a cell, and cells here have no children.
    return parent.isValid() ? 0 : int(m_projects.size());
}

int CbcProjectTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CbcProjectTableModel::data(const QModelIndex &index, int role) const {
    // Turns away invalid and out-of-range indexes before the row is used in at().
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const CbcProjectRecord &p = m_projects.at(index.row());
    // Other columns answer with an empty value, which toInt() reads as 0.
    if (role == Qt::UserRole) return index.column() == LearnerColumn ? QVariant(p.id) : QVariant();
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case LearnerColumn:
        return QStringLiteral("%1 (%2)").arg(p.full_name, p.admission_no);
    case GradeColumn:
        return p.grade_level;
    case SubjectColumn:
        return p.subject;
    case TitleColumn:
        return p.project_title;
    case EvidenceColumn:
        return QStringLiteral("%1 (%2)").arg(p.evidence_type, p.strand_substrand);
    case ScoreColumn:
        // Rounded for display only: 16 out of 20 reads "16.0 / 20".
        return QStringLiteral("%1 / %2").arg(QString::number(p.score, 'f', 1),
                                             QString::number(p.max_score, 'f', 0));
    case RubricColumn:
        return p.rubric_level;
    case RemarksColumn:
        return p.facilitator_remarks;
    default:
        return {};
    }
}

QVariant CbcProjectTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Looked up by section, so the order must follow the Column enum, with one title per column.
    static const QStringList headers{QStringLiteral("Learner"),       QStringLiteral("Grade"),
                                     QStringLiteral("Learning Area"), QStringLiteral("Project Title"),
                                     QStringLiteral("Evidence Type"), QStringLiteral("Score"),
                                     QStringLiteral("Rubric"),        QStringLiteral("Facilitator Remarks")};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace quellora
