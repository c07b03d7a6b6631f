#pragma once

#include "core/academics/AcademicRecords.h"

#include <QAbstractTableModel>

namespace quellora {

// A class's ranked results as the broadsheet shows them: one row per learner with a column per
// subject, then one row of subject means. Cells are coloured by the band of their score.
class BroadsheetTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // Columns before the subjects and after them.
    enum { PositionColumn, AdmissionColumn, NameColumn, StreamColumn, LeadingColumns };
    enum { TotalOffset, MeanOffset, GradeOffset, TrailingColumns };

    explicit BroadsheetTableModel(QObject *parent = nullptr);

    void setResults(const ClassResults &results);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant learnerCell(const ClassResultRow &row, int column, int role) const;
    QVariant meansCell(int column, int role) const;

    ClassResults m_results;
};

} // namespace quellora
