#include "ui/pages/attendance/ClassRegisterModel.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

namespace quellora {

namespace {

using R = AttendanceRecord;

// The room between a cell's edge and the field drawn in it, and inside a line field before its
// text.
constexpr int kFieldMargin = 3;
constexpr int kLinePadding = 4;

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

const QStringList &attendanceStatuses() {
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
        statuses << offeredStatus(row.status);
        remarks << row.remarks;
    }
    // Before the reset, so the view reads the new choices with the new rows.
    m_statuses = std::move(statuses);
    m_remarks = std::move(remarks);
    setRecords(std::move(rows));
}

void ClassRegisterModel::markAllPresent() {
    if (m_statuses.isEmpty()) return;
    m_statuses.fill(attendanceStatuses().first());
    emit dataChanged(index(0, StatusColumn), index(int(m_statuses.size()) - 1, StatusColumn));
}

QList<AttendanceRecord> ClassRegisterModel::markedRegister(const QString &date) const {
    QList<AttendanceRecord> marked = records();
    for (qsizetype i = 0; i < marked.size(); ++i) {
        marked[i].att_date = date;
        marked[i].status = m_statuses.value(i);
        marked[i].remarks = m_remarks.value(i);
    }
    return marked;
}

Qt::ItemFlags ClassRegisterModel::flags(const QModelIndex &index) const {
    Qt::ItemFlags flags = RecordTableModel<R>::flags(index);
    if (index.isValid() && (index.column() == StatusColumn || index.column() == RemarksColumn))
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant ClassRegisterModel::data(const QModelIndex &index, int role) const {
    if (role == Qt::EditRole && index.isValid() &&
        (index.column() == StatusColumn || index.column() == RemarksColumn))
        return cellText(index.row(), index.column());
    return RecordTableModel<R>::data(index, role);
}

bool ClassRegisterModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_statuses.size()) return false;
    const QString text = value.toString();
    QStringList *choices = nullptr;
    if (index.column() == StatusColumn && attendanceStatuses().contains(text))
        choices = &m_statuses;
    else if (index.column() == RemarksColumn)
        choices = &m_remarks;
    if (!choices) return false;
    if ((*choices)[index.row()] == text) return true;
    (*choices)[index.row()] = text;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QString ClassRegisterModel::cellText(int row, int column) const {
    if (column == StatusColumn) return m_statuses.value(row);
    if (column == RemarksColumn) return m_remarks.value(row);
    return RecordTableModel<R>::cellText(row, column);
}

ClassRegisterDelegate::ClassRegisterDelegate(QWidget *view)
    : RecordCellDelegate(view), m_comboLook(new QComboBox(view)), m_lineLook(new QLineEdit(view)) {
    // Holding every status, the look's size hint is that of the widest one.
    m_comboLook->addItems(attendanceStatuses());
    m_comboLook->hide();
    m_lineLook->hide();
}

QSize ClassRegisterDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    QSize hint = RecordCellDelegate::sizeHint(option, index);
    if (!m_comboLook || !m_lineLook) return hint;
    if (index.column() == ClassRegisterModel::StatusColumn)
        hint.setWidth(std::max(hint.width(), m_comboLook->sizeHint().width() + kFieldMargin * 2));
    else if (index.column() == ClassRegisterModel::RemarksColumn)
        hint.setWidth(
            hint.width() + kFieldMargin * 2 + kLinePadding * 2 +
            2 * m_lineLook->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_lineLook));
    return hint;
}

int ClassRegisterDelegate::rowHeight() const {
    return m_comboLook ? m_comboLook->sizeHint().height() + 4 : 30;
}

void ClassRegisterDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const {
    const int column = index.column();
    if ((column != ClassRegisterModel::StatusColumn && column != ClassRegisterModel::RemarksColumn) ||
        !m_comboLook || !m_lineLook) {
        RecordCellDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = cell.text;
    cell.text.clear();
    const QWidget *view = cell.widget;
    QStyle *style = view ? view->style() : QApplication::style();
    // The row's ground and selection first, then the field drawn on it.
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, view);
    const QRect field = cell.rect.adjusted(kFieldMargin, 2, -kFieldMargin, -2);
    painter->save();
    if (column == ClassRegisterModel::StatusColumn) {
        QStyleOptionComboBox combo;
        combo.initFrom(m_comboLook);
        combo.state |= QStyle::State_Enabled;
        combo.rect = field;
        combo.currentText = text;
        combo.editable = false;
        style->drawComplexControl(QStyle::CC_ComboBox, &combo, painter, m_comboLook);
        style->drawControl(QStyle::CE_ComboBoxLabel, &combo, painter, m_comboLook);
    } else {
        QStyleOptionFrame frame;
        frame.initFrom(m_lineLook);
        frame.state |= QStyle::State_Enabled | QStyle::State_Sunken;
        frame.rect = field;
        frame.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, m_lineLook);
        style->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, painter, m_lineLook);
        const QRect textArea =
            style->subElementRect(QStyle::SE_LineEditContents, &frame, m_lineLook).adjusted(4, 0, -4, 0);
        painter->setPen(m_lineLook->palette().color(QPalette::Text));
        painter->setFont(m_lineLook->font());
        painter->drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          painter->fontMetrics().elidedText(text, Qt::ElideRight, textArea.width()));
    }
    painter->restore();
}

QWidget *ClassRegisterDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                             const QModelIndex &index) const {
    // Editing a cell changes no state of the delegate's own; it only passes the choice on.
    auto *self = const_cast<ClassRegisterDelegate *>(this);
    if (index.column() == ClassRegisterModel::StatusColumn) {
        auto *combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("statusEditor"));
        combo->addItems(attendanceStatuses());
        connect(combo, &QComboBox::currentIndexChanged, self,
                [self, combo] { emit self->commitData(combo); });
        return combo;
    }
    if (index.column() == ClassRegisterModel::RemarksColumn) {
        auto *line = new QLineEdit(parent);
        line->setObjectName(QStringLiteral("remarksEditor"));
        connect(line, &QLineEdit::textEdited, self, [self, line] { emit self->commitData(line); });
        return line;
    }
    return nullptr;
}

void ClassRegisterDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const {
    const QString value = index.data(Qt::EditRole).toString();
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const int at = combo->findText(value);
        if (at >= 0 && at != combo->currentIndex()) {
            const QSignalBlocker quiet(combo);
            combo->setCurrentIndex(at);
        }
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // The model echoes each keystroke back: setting the same text again would move the
        // cursor to the end while the user types in the middle.
        if (line->text() != value) line->setText(value);
    }
}

void ClassRegisterDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                         const QModelIndex &index) const {
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        model->setData(index, combo->currentText(), Qt::EditRole);
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        model->setData(index, line->text(), Qt::EditRole);
}

void ClassRegisterDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                 const QModelIndex &) const {
    editor->setGeometry(option.rect.adjusted(1, 1, -1, -1));
}

} // namespace quellora
