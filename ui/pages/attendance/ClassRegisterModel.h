#pragma once

#include "core/attendance/AttendanceRecords.h"
#include "ui/widgets/FieldCells.h"
#include "ui/widgets/RecordTableModel.h"

#include <QStringList>

namespace quellora {

// The statuses a register offers, in the order it offers them.
const QStringList &attendanceStatuses();
// What the status cell of a learner with nothing stored on the date shows until one is chosen.
QString notYetTakenText();

// The daily class register: row i shows learner i of the register as last loaded, with the
// status and remarks chosen for it since. The choices start at what is stored (a status that is
// none of the four as "Present"; a learner with nothing stored on the date as not yet taken,
// with no status) and live only here until the register is saved; a reload replaces them with
// what is stored again.
class ClassRegisterModel : public RecordTableModel<AttendanceRecord> {
public:
    enum Column { AdmissionColumn, NameColumn, GradeColumn, StatusColumn, RemarksColumn };

    explicit ClassRegisterModel(QObject *parent = nullptr);

    // Replaces the register and every choice made on it.
    void load(QList<AttendanceRecord> rows);
    QString chosenStatus(int row) const { return m_statuses.value(row); }
    QString chosenRemarks(int row) const { return m_remarks.value(row); }
    void markAllPresent();
    // The register as it is saved: the rows as loaded that hold a status, on the date, with the
    // choices made. A learner still not yet taken is left out: the save posts only what the
    // register shows.
    QList<AttendanceRecord> markedRegister(const QString &date) const;
    // The rows loaded with nothing stored on their date and still without a chosen status.
    int notYetTaken() const;

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Takes a status only when it is one of the four, and remarks as typed.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

protected:
    QString cellText(int row, int column) const override;

private:
    QStringList m_statuses;
    QStringList m_remarks;
};

// Draws the status as a combo box and the remarks as a line field, and edits them with the
// real widgets only while a cell is being edited (see FieldCellDelegate).
class ClassRegisterDelegate : public FieldCellDelegate {
public:
    explicit ClassRegisterDelegate(QWidget *view);
};

} // namespace quellora
