/*
 * Shows a page of assessment marks as a read-only table. setMarks replaces the whole content and
 * works out the grade text, points and colour of each mark once, through the curriculum registry.
 * data then only looks these up, so painting and scrolling grade nothing again. Marks and bands
 * are two lists matched by row and must be changed together.
 */
#include "ui/pages/assessments/AssessmentTableModel.h"

#include "ui/widgets/ThemeTokens.h"

#include "core/curriculum/CurriculumRegistry.h"

#include <cmath>

namespace quellora {

namespace {

// The texts stand in the order of the Column enum, one for each column; headerData picks them by
// position, so a new column needs its text at the same place.
const QStringList &headers() {
    static const QStringList texts{
        QStringLiteral("Admission No"),    QStringLiteral("Learner Name"),
        QStringLiteral("Grade Level"),     QStringLiteral("Learning Area / Subject"),
        QStringLiteral("Score (%)"),       QStringLiteral("Curriculum Grade / Band"),
        QStringLiteral("Points / Rubric"), QStringLiteral("Competency Remarks")};
    return texts;
}

// Whole points lose their decimals and others get two: 3.0 gives "3", 2.5 gives "2.50".
QString pointsText(double points) {
    return points == std::floor(points) ? QString::number(points, 'f', 0) : QString::number(points, 'f', 2);
}

} // namespace

AssessmentTableModel::AssessmentTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void AssessmentTableModel::setMarks(const QList<AssessmentRecord> &marks) {
    CurriculumRegistry *registry = CurriculumRegistry::instance();
    // Views drop their old indexes on the reset, so both lists are replaced between its begin and
    // end.
    beginResetModel();
    m_marks = marks;
    m_bands.clear();
    m_bands.reserve(marks.size());
    for (const AssessmentRecord &mark : marks) {
        const QString curriculumId = registry->normalizeCurriculumId(mark.curriculum_id, mark.grade_level);
        const CurriculumDefinition definition = registry->findCurriculum(curriculumId);
        const GradeResult grade = registry->gradeForScore(curriculumId, mark.score);
        // The three texts go into one arg call, which fills the places in a single pass; a percent
        // sign in a grade label is not read as a place.
        m_bands.append({QStringLiteral("[%1] %2 — %3").arg(definition.shortName, grade.code, grade.label),
                        pointsText(grade.points), QColor(grade.colour)});
    }
    endResetModel();
}

int AssessmentTableModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_marks.size());
}

int AssessmentTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AssessmentTableModel::data(const QModelIndex &index, int role) const {
    // Past this check the row lies within both lists, so the lookups below need no range test.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const AssessmentRecord &mark = m_marks.at(index.row());
    const Band &band = m_bands.at(index.row());
    // The grade colour is adjusted against both row backgrounds, since a row may be painted on
    // either. Without a valid colour the request falls through to an empty value.
    if (role == Qt::ForegroundRole && index.column() == BandColumn && band.colour.isValid())
        return readableInk(band.colour, themeColour("table"), themeColour("table-alt"));
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case AdmissionColumn:
        return mark.admission_no;
    case NameColumn:
        return mark.student_name;
    case GradeLevelColumn:
        return mark.grade_level;
    case SubjectColumn:
        return mark.subject;
    case ScoreColumn:
        return QStringLiteral("%1%").arg(QString::number(mark.score, 'f', 1));
    case BandColumn:
        return band.text;
    case PointsColumn:
        return band.points;
    case RemarksColumn:
        return mark.teacher_remarks;
    default:
        return {};
    }
}

QVariant AssessmentTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return headers().at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace quellora
