#pragma once

#include "core/academics/AcademicRecords.h"

#include <QAbstractTableModel>
#include <QList>

namespace quellora {

// The CBC projects and portfolio artifacts of the project browser, newest first. The first
// cell of each row carries the project's id as its user-role data.
class CbcProjectTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        LearnerColumn,
        GradeColumn,
        SubjectColumn,
        TitleColumn,
        EvidenceColumn,
        ScoreColumn,
        RubricColumn,
        RemarksColumn,
        ColumnCount
    };

    explicit CbcProjectTableModel(QObject *parent = nullptr);

    void setProjects(const QList<CbcProjectRecord> &projects);
    const QList<CbcProjectRecord> &projects() const { return m_projects; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<CbcProjectRecord> m_projects;
};

} // namespace quellora
