/*
 * Shows a class register whose status and remarks can be edited without touching the loaded
 * records. The choices sit in two lists that run parallel to the records, one entry per row:
 * load() fills them, setData() and markAllPresent() change them, and cellText() shows them.
 * markedRegister() joins them with copies of the records for saving. An empty status means not yet
 * taken throughout.
 */
#include "ui/pages/attendance/ClassRegisterModel.h"

#include <algorithm>

namespace quellora {

namespace {

using R = AttendanceRecord;

// The order must match ClassRegisterModel::Column, whose values are used as column numbers.
QList<RecordColumn<R>> registerColumns() {
    // The status and remarks columns show the choices, which the model keeps beside the records.
    return {
        {QStringLiteral("Admission No"), [](const R &r) { return r.admission_no; }, ColumnFit::Code},
        {QStringLiteral("Learner Full Name"), [](const R &r) { return r.full_name; }, ColumnFit::Name},
        {QStringLiteral("Grade Level"), [](const R &r) { return r.grade_level; }},
        {QStringLiteral("Attendance Status"), [](const R &r) { return r.status; }},
        {QStringLiteral("Remarks / Check-in Log"), [](const R &r) { return r.remarks; }, ColumnFit::Text},
    };
}

QString offeredStatus(const QString &stored) {
    // Compared exactly: "present" in lower case is none of the four, and shows the first.
    return attendanceStatuses().contains(stored) ? stored : attendanceStatuses().first();
}

} // namespace

QString notYetTakenText() {
    return QStringLiteral("not yet taken");
}

const QStringList &attendanceStatuses() {
    // Built once, on the first call, so the returned reference stays valid. "Present" has to stay
    // first: it is both the fallback for an unknown status and what markAllPresent() sets.
    static const QStringList statuses{QStringLiteral("Present"), QStringLiteral("Late"),
                                      QStringLiteral("Absent"), QStringLiteral("Excused")};
    return statuses;
}

ClassRegisterModel::ClassRegisterModel(QObject *parent) : RecordTableModel<R>(registerColumns(), parent) {}

void ClassRegisterModel::load(QList<AttendanceRecord> rows) {
    QStringList statuses;
    QStringList remarks;
    statuses.reserve(rows.size());
    remarks.reserve(rows.size());
    for (const AttendanceRecord &row : std::as_const(rows)) {
        // What counts is whether the row was taken; a status carried by a row not taken is
        // ignored.
        statuses << (row.taken ? offeredStatus(row.status) : QString());
        remarks << row.remarks;
    }
    // Before the reset, so the view reads the new choices with the new rows.
    m_statuses = std::move(statuses);
    m_remarks = std::move(remarks);
    // Moved from last, since the loop above still reads the rows.
    setRecords(std::move(rows));
}

// Overwrites statuses already chosen, "Absent" included, but leaves the remarks.
void ClassRegisterModel::markAllPresent() {
    // Without rows the last index below would be row -1.
    if (m_statuses.isEmpty()) return;
    m_statuses.fill(attendanceStatuses().first());
    emit dataChanged(index(0, StatusColumn), index(int(m_statuses.size()) - 1, StatusColumn));
}

QList<AttendanceRecord> ClassRegisterModel::markedRegister(const QString &date) const {
    QList<AttendanceRecord> marked;
    const QList<AttendanceRecord> &rows = records();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Of 30 learners with 28 statuses, 28 are returned and notYetTaken() gives 2. Remarks
        // typed for a learner without a status are left out with the row.
        if (m_statuses.value(i).isEmpty()) continue;
        AttendanceRecord mark = rows.at(i);
        mark.att_date = date;
        mark.status = m_statuses.value(i);
        mark.remarks = m_remarks.value(i);
        mark.taken = true;
        marked.append(std::move(mark));
    }
    return marked;
}

int ClassRegisterModel::notYetTaken() const {
    return int(
        std::count_if(m_statuses.cbegin(), m_statuses.cend(), [](const QString &s) { return s.isEmpty(); }));
}

Qt::ItemFlags ClassRegisterModel::flags(const QModelIndex &index) const {
    Qt::ItemFlags flags = RecordTableModel<R>::flags(index);
    if (index.isValid() && (index.column() == StatusColumn || index.column() == RemarksColumn))
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant ClassRegisterModel::data(const QModelIndex &index, int role) const {
    // An editor starts from the text on show, so a learner without a status gives
    // notYetTakenText() here, not an empty string.
    if (role == Qt::EditRole && index.isValid() &&
        (index.column() == StatusColumn || index.column() == RemarksColumn))
        return cellText(index.row(), index.column());
    return RecordTableModel<R>::data(index, role);
}

bool ClassRegisterModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    // The row is checked against the choices because they are indexed directly below.
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_statuses.size()) return false;
    const QString text = value.toString();
    QStringList *choices = nullptr;
    // The "not yet taken" text is no status, so an editor closed on it is refused and the learner
    // stays not yet taken.
    if (index.column() == StatusColumn && attendanceStatuses().contains(text))
        choices = &m_statuses;
    else if (index.column() == RemarksColumn)
        choices = &m_remarks;
    if (!choices) return false;
    // An unchanged value counts as accepted, but the view is not told to redraw.
    if ((*choices)[index.row()] == text) return true;
    (*choices)[index.row()] = text;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

// Answers for the two editable columns from the choices, so the loaded value never shows in place
// of a newer one.
QString ClassRegisterModel::cellText(int row, int column) const {
    if (column == StatusColumn) {
        const QString status = m_statuses.value(row);
        return status.isEmpty() ? notYetTakenText() : status;
    }
    if (column == RemarksColumn) return m_remarks.value(row);
    return RecordTableModel<R>::cellText(row, column);
}

ClassRegisterDelegate::ClassRegisterDelegate(QWidget *view) : FieldCellDelegate(view) {
    // Given the same text for "no choice" as cellText() shows, so the two must change together.
    addChoiceColumn(ClassRegisterModel::StatusColumn, attendanceStatuses(), QStringLiteral("statusEditor"),
                    notYetTakenText());
    addLineColumn(ClassRegisterModel::RemarksColumn, QStringLiteral("remarksEditor"));
}

} // namespace quellora
