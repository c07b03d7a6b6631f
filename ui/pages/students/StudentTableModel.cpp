/*
 * Presents a list of learner records to a Qt view as a flat, read-only table, one row per learner.
 * setStudents swaps the whole list inside a model reset, and data then builds text, colour and
 * alignment from the records on request, with displayText choosing the text for a column. The
 * column enum ties everything together: header titles, cell text and width hints all follow its
 * order.
 */
#include "ui/pages/students/StudentTableModel.h"

#include "core/curriculum/LocalizationManager.h"
#include "ui/widgets/ColumnFit.h"
#include "ui/widgets/ThemeTokens.h"

#include <QColor>

namespace quellora {

// The titles must stay in the order of the Column enum, since headerData looks them up by section
// number. The currency code is written into the balance title here, so a later change of currency
// does not reach an existing model.
StudentTableModel::StudentTableModel(const QString &currencyCode, QObject *parent)
    : QAbstractTableModel(parent), m_headers{QStringLiteral("Adm No"),
                                             QStringLiteral("Learner Full Name"),
                                             QStringLiteral("Gender"),
                                             QStringLiteral("NEMIS UPI"),
                                             QStringLiteral("Curriculum"),
                                             QStringLiteral("Grade & Pathway"),
                                             QStringLiteral("Residency"),
                                             QStringLiteral("Guardian & Mobile"),
                                             QStringLiteral("Balance (%1)").arg(currencyCode),
                                             QStringLiteral("Report Lock")} {}

void StudentTableModel::setStudents(const QList<StudentRecord> &students) {
    // The reset pair has to enclose the assignment: views drop their old indexes and read the row
    // count afresh, where otherwise they could ask for rows the new list does not have.
    beginResetModel();
    m_students = students;
    endResetModel();
}

QString StudentTableModel::gradeAndPathwayText(const StudentRecord &student) {
    QString text = QStringLiteral("%1 (%2)").arg(
        student.grade_level, student.stream.isEmpty() ? QStringLiteral("East") : student.stream);
    const QString &pathway = student.pathway;
    if (pathway.isEmpty() || pathway.startsWith(QLatin1String("General CBC"), Qt::CaseInsensitive))
        return text;
    // The first match wins, so a pathway naming both "Social" and "Arts" is tagged Social
    // Sciences. One that matches none of the three is shown in full.
    QString tag = pathway;
    if (pathway.contains(QLatin1String("STEM"), Qt::CaseInsensitive))
        tag = QStringLiteral("STEM");
    else if (pathway.contains(QLatin1String("Social"), Qt::CaseInsensitive))
        tag = QStringLiteral("Social Sciences");
    else if (pathway.contains(QLatin1String("Arts"), Qt::CaseInsensitive))
        tag = QStringLiteral("Arts & Sports");
    // The arg call applies to the tag part alone, so a percent sign in the grade or stream is not
    // taken for a placeholder. Pathway "STEM Pathway" in Grade 10, stream West, gives "Grade 10
    // (West) • STEM".
    return text + QStringLiteral(" • %1").arg(tag);
}

int StudentTableModel::rowCount(const QModelIndex &parent) const {
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : int(m_students.size());
}

int StudentTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString StudentTableModel::displayText(const StudentRecord &s, int column) const {
    switch (column) {
    case AdmissionColumn:
        return s.admission_no;
    case NameColumn:
        return s.full_name;
    case GenderColumn:
        return s.gender;
    case NemisColumn:
        return s.nemis_upi;
    case CurriculumColumn:
        return s.curriculum;
    case GradeColumn:
        return gradeAndPathwayText(s);
    case ResidencyColumn:
        return s.boarding_status;
    case GuardianColumn:
        return QStringLiteral("%1 (%2)").arg(s.guardian_name, s.guardian_phone);
    case BalanceColumn:
        return LocalizationManager::instance()->formatCurrency(s.balance);
    case LockColumn:
        return s.fee_locked ? QStringLiteral("🔒 Fee Locked") : QStringLiteral("✓ Cleared");
    default:
        return QString();
    }
}

QVariant StudentTableModel::data(const QModelIndex &index, int role) const {
    // Turns away invalid or out-of-range indexes before at(), which requires a row that exists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const StudentRecord &s = m_students.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return displayText(s, index.column());
    case Qt::ForegroundRole:
        if (index.column() == BalanceColumn)
            return themeColour(s.balance > Money::fromCents(1) ? "owing" : "settled");
        if (index.column() == LockColumn) return themeColour(s.fee_locked ? "locked" : "cleared");
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == LockColumn) return int(Qt::AlignCenter);
        return {};
    default:
        return {};
    }
}

QVariant StudentTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Answered before the display role check below, which would otherwise pass this role to the
    // base class and lose the width hints.
    if (role == ColumnFitRole) {
        switch (section) {
        case NameColumn:
        case GuardianColumn:
            return int(ColumnFit::Name);
        case CurriculumColumn:
        case GradeColumn:
            return int(ColumnFit::Text);
        case AdmissionColumn:
        case NemisColumn:
            return int(ColumnFit::Code);
        default:
            return int(ColumnFit::Content);
        }
    }
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    return m_headers.at(section);
}

} // namespace quellora
