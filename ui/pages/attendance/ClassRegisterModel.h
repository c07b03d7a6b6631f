#pragma once

#include "core/attendance/AttendanceRecords.h"
#include "ui/widgets/RecordCellDelegate.h"
#include "ui/widgets/RecordTableModel.h"

#include <QPointer>
#include <QStringList>

class QComboBox;
class QLineEdit;

namespace quellora {

// The statuses a register offers, in the order it offers them.
const QStringList &attendanceStatuses();

// The daily class register: row i shows learner i of the register as last loaded, with the
// status and remarks chosen for it since. The choices start at what is stored (a status that is
// none of the four as "Present") and live only here until the register is saved; a reload
// replaces them with what is stored again.
class ClassRegisterModel : public RecordTableModel<AttendanceRecord> {
public:
    enum Column { AdmissionColumn, NameColumn, GradeColumn, StatusColumn, RemarksColumn };

    explicit ClassRegisterModel(QObject *parent = nullptr);

    // Replaces the register and every choice made on it.
    void load(QList<AttendanceRecord> rows);
    QString chosenStatus(int row) const { return m_statuses.value(row); }
    QString chosenRemarks(int row) const { return m_remarks.value(row); }
    void markAllPresent();
    // The register as it is saved: the rows as loaded, on the date, with the choices made.
    QList<AttendanceRecord> markedRegister(const QString &date) const;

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
// real widgets only while a cell is being edited: a school's register of thousands of learners
// then costs a read, not thousands of widgets. A choice reaches the model as it is made, so
// nothing typed waits in an editor when the register is saved.
class ClassRegisterDelegate : public RecordCellDelegate {
    Q_OBJECT

public:
    explicit ClassRegisterDelegate(QWidget *view);

    // The height a row needs to show a combo box whole.
    int rowHeight() const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // The status column is as wide as a combo box showing its longest status; the remarks as a
    // line field holding its text.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

private:
    // Hidden widgets whose look the painted cells borrow, so the application's style sheets
    // draw them as they draw the real editors.
    QPointer<QComboBox> m_comboLook;
    QPointer<QLineEdit> m_lineLook;
};

} // namespace quellora
