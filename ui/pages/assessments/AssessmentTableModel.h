#pragma once

#include "core/academics/AcademicRecords.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>

namespace quellora {

// The marks of the page now shown, one row each. Each mark's band is worked out from its
// score when the page is set, under the grading scale in force now, not the one stored with it.
class AssessmentTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        AdmissionColumn,
        NameColumn,
        GradeLevelColumn,
        SubjectColumn,
        ScoreColumn,
        BandColumn,
        PointsColumn,
        RemarksColumn,
        ColumnCount
    };

    explicit AssessmentTableModel(QObject *parent = nullptr);

    void setMarks(const QList<AssessmentRecord> &marks);
    const QList<AssessmentRecord> &marks() const { return m_marks; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Band {
        QString text;
        QString points;
        QColor colour;
    };

    QList<AssessmentRecord> m_marks;
    QList<Band> m_bands;
};

} // namespace quellora
