#pragma once

#include "core/academics/AcademicRecords.h"

#include <QAbstractTableModel>
#include <QList>

namespace quellora {

// The learners the students page lists, one row each, in the order the register gave them.
// The page replaces the whole list on every refresh; the model only presents it.
class StudentTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        AdmissionColumn,
        NameColumn,
        GenderColumn,
        NemisColumn,
        CurriculumColumn,
        GradeColumn,
        ResidencyColumn,
        GuardianColumn,
        BalanceColumn,
        LockColumn,
        ColumnCount
    };

    explicit StudentTableModel(const QString &currencyCode, QObject *parent = nullptr);

    void setStudents(const QList<StudentRecord> &students);
    const QList<StudentRecord> &students() const { return m_students; }

    // The grade column's text: grade, stream (or "East") and a short pathway tag.
    static QString gradeAndPathwayText(const StudentRecord &student);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString displayText(const StudentRecord &student, int column) const;

    QStringList m_headers;
    QList<StudentRecord> m_students;
};

} // namespace quellora
