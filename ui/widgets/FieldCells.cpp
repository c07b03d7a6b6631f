#include "ui/widgets/FieldCells.h"

#include "ui/widgets/FormGuards.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionSpinBox>
#include <QTableView>

#include <algorithm>

namespace quellora {

namespace {

// The room between a cell's edge and the field drawn in it, and inside a line field before its
// text.
constexpr int kFieldMargin = 3;
constexpr int kLinePadding = 4;
// The figure an amount editor was last given by its cell.
const char *const kFromModel = "quelloraFromModel";

void drawFieldText(QPainter *painter, const QRect &area, const QString &text, const QWidget *look,
                   bool enabled) {
    painter->setPen(look->palette().color(enabled ? QPalette::Normal : QPalette::Disabled, QPalette::Text));
    painter->setFont(look->font());
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(text, Qt::ElideRight, area.width()));
}

} // namespace

FieldCellDelegate::FieldCellDelegate(QWidget *view) : RecordCellDelegate(view), m_view(view) {}

void FieldCellDelegate::addChoiceColumn(int column, const QStringList &choices, const QString &editorName,
                                        const QString &unchosen) {
    auto *look = new QComboBox(m_view);
    // Holding every choice, the look's size hint is that of the widest one.
    look->addItems(choices);
    if (!unchosen.isEmpty()) look->addItem(unchosen);
    look->hide();
    m_fields.insert(column, Field{Kind::Choice, editorName, choices, 0, 0, look});
}

void FieldCellDelegate::addLineColumn(int column, const QString &editorName) {
    auto *look = new QLineEdit(m_view);
    look->hide();
    m_fields.insert(column, Field{Kind::Line, editorName, {}, 0, 0, look});
}

void FieldCellDelegate::addAmountColumn(int column, double minimum, double maximum,
                                        const QString &editorName) {
    auto *look = new QDoubleSpinBox(m_view);
    look->setDecimals(2);
    look->setRange(minimum, maximum);
    look->hide();
    m_fields.insert(column, Field{Kind::Amount, editorName, {}, minimum, maximum, look});
}

void FieldCellDelegate::addTickColumn(int column) {
    auto *look = new QCheckBox(m_view);
    look->hide();
    m_fields.insert(column, Field{Kind::Tick, QString(), {}, 0, 0, look});
}

const FieldCellDelegate::Field *FieldCellDelegate::fieldOf(const QModelIndex &index) const {
    const auto found = m_fields.constFind(index.column());
    return found != m_fields.cend() && found->look ? &*found : nullptr;
}

QString FieldCellDelegate::amountText(const Field &field, double amount) const {
    // As the spin box itself writes it: the locale's decimal point, no grouping.
    QString text = field.look->locale().toString(std::clamp(amount, field.minimum, field.maximum), 'f', 2);
    text.remove(field.look->locale().groupSeparator());
    return text;
}

int FieldCellDelegate::rowHeight() const {
    int height = 0;
    for (const Field &field : m_fields)
        if (field.look && field.kind != Kind::Tick)
            height = std::max(height, field.look->sizeHint().height() + 4);
    return height > 0 ? height : 30;
}

void FieldCellDelegate::editInPlace(QTableView *view) {
    view->setItemDelegate(this);
    view->verticalHeader()->setDefaultSectionSize(
        std::max(view->verticalHeader()->defaultSectionSize(), rowHeight()));
    view->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
}

QSize FieldCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    QSize hint = RecordCellDelegate::sizeHint(option, index);
    const Field *field = fieldOf(index);
    if (!field) return hint;
    const QWidget *look = field->look;
    const int frame = 2 * look->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, look);
    switch (field->kind) {
    case Kind::Choice:
    case Kind::Amount:
    case Kind::Tick:
        hint.setWidth(std::max(hint.width(), look->sizeHint().width() + kFieldMargin * 2));
        break;
    case Kind::Line:
        hint.setWidth(hint.width() + kFieldMargin * 2 + kLinePadding * 2 + frame);
        break;
    }
    return hint;
}

QRect FieldCellDelegate::tickRect(const QStyleOptionViewItem &option, const QWidget *look) const {
    const QStyle *style = look->style();
    QRect rect(0, 0, style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, look),
               style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, look));
    rect.moveCenter(option.rect.center());
    return rect;
}

void FieldCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const {
    const Field *field = fieldOf(index);
    if (!field) {
        RecordCellDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = cell.text;
    cell.text.clear();
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    const QWidget *view = cell.widget;
    QStyle *style = view ? view->style() : QApplication::style();
    // The row's ground and selection first, then the field drawn on it.
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, view);
    // A cell the model keeps from being changed is drawn as a disabled field; the look itself stays
    // as it is, since turning a widget on and off costs a restyle each time.
    const bool enabled = index.flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    const auto fieldState = [enabled](QStyleOption &fieldOption) {
        fieldOption.state.setFlag(QStyle::State_Enabled, enabled);
    };
    const QRect area = cell.rect.adjusted(kFieldMargin, 2, -kFieldMargin, -2);
    const QWidget *look = field->look;
    painter->save();
    switch (field->kind) {
    case Kind::Choice: {
        QStyleOptionComboBox combo;
        combo.initFrom(look);
        fieldState(combo);
        combo.rect = area;
        combo.currentText = text;
        combo.editable = false;
        style->drawComplexControl(QStyle::CC_ComboBox, &combo, painter, look);
        style->drawControl(QStyle::CE_ComboBoxLabel, &combo, painter, look);
        break;
    }
    case Kind::Line: {
        QStyleOptionFrame frame;
        frame.initFrom(look);
        fieldState(frame);
        frame.state |= QStyle::State_Sunken;
        frame.rect = area;
        frame.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, look);
        style->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, painter, look);
        drawFieldText(painter,
                      style->subElementRect(QStyle::SE_LineEditContents, &frame, look)
                          .adjusted(kLinePadding, 0, -kLinePadding, 0),
                      text, look, enabled);
        break;
    }
    case Kind::Amount: {
        QStyleOptionSpinBox spin;
        spin.initFrom(look);
        fieldState(spin);
        spin.rect = area;
        spin.frame = true;
        spin.buttonSymbols = QAbstractSpinBox::UpDownArrows;
        spin.stepEnabled = enabled ? QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled
                                   : QAbstractSpinBox::StepNone;
        style->drawComplexControl(QStyle::CC_SpinBox, &spin, painter, look);
        drawFieldText(painter,
                      style->subControlRect(QStyle::CC_SpinBox, &spin, QStyle::SC_SpinBoxEditField, look)
                          .adjusted(2, 0, -2, 0),
                      amountText(*field, index.data(Qt::EditRole).toDouble()), look, enabled);
        break;
    }
    case Kind::Tick: {
        QStyleOptionButton tick;
        tick.initFrom(look);
        fieldState(tick);
        tick.rect = tickRect(cell, look);
        tick.state |=
            index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &tick, painter, look);
        break;
    }
    }
    painter->restore();
}

bool FieldCellDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                    const QStyleOptionViewItem &option, const QModelIndex &index) {
    const Field *field = fieldOf(index);
    if (!field || field->kind != Kind::Tick)
        return RecordCellDelegate::editorEvent(event, model, option, index);
    if (!(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled)) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Taken, so a double-click turns the tick twice rather than once and opens nothing.
        return tickRect(option, field->look)
            .contains(static_cast<QMouseEvent *>(event)->position().toPoint());
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton ||
            !tickRect(option, field->look).contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
            return false;
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select) return false;
        break;
    }
    default:
        return false;
    }
    const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

bool FieldCellDelegate::eventFilter(QObject *object, QEvent *event) {
    // An amount typed outside its range is no value to give the model: Enter and Tab keep the editor
    // open with the reason, and so does the focus leaving it (for the form's Save, whose check
    // refuses it there), rather than the cell taking the last figure the box could hold.
    auto *amount = qobject_cast<QDoubleSpinBox *>(object);
    if (amount && m_openAmounts.contains(amount) && !showsFigureInRange(amount)) {
        if (event->type() == QEvent::FocusOut) return false;
        if (event->type() == QEvent::KeyPress) {
            switch (static_cast<QKeyEvent *>(event)->key()) {
            case Qt::Key_Enter:
            case Qt::Key_Return:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                checkTypedFigure(amount);
                return true;
            default:
                break;
            }
        }
    }
    return RecordCellDelegate::eventFilter(object, event);
}

std::optional<double> FieldCellDelegate::amountShown(const QModelIndex &index) const {
    for (auto open = m_openAmounts.cbegin(); open != m_openAmounts.cend(); ++open)
        if (open.value() == index) return figureShown(static_cast<const QDoubleSpinBox *>(open.key()));
    return index.data(Qt::EditRole).toDouble();
}

void FieldCellDelegate::commitShownAmounts() {
    for (QObject *editor : m_openAmounts.keys())
        if (showsFigureInRange(static_cast<QDoubleSpinBox *>(editor)))
            emit commitData(static_cast<QDoubleSpinBox *>(editor));
}

QWidget *FieldCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const {
    const Field *field = fieldOf(index);
    if (!field || field->kind == Kind::Tick) return RecordCellDelegate::createEditor(parent, option, index);
    // Editing a cell changes no state of the delegate's own; it only passes the choice on.
    auto *self = const_cast<FieldCellDelegate *>(this);
    QWidget *editor = nullptr;
    switch (field->kind) {
    case Kind::Choice: {
        auto *combo = new QComboBox(parent);
        combo->addItems(field->choices);
        connect(combo, &QComboBox::currentIndexChanged, self,
                [self, combo] { emit self->commitData(combo); });
        editor = combo;
        break;
    }
    case Kind::Line: {
        auto *line = new QLineEdit(parent);
        connect(line, &QLineEdit::textEdited, self, [self, line] { emit self->commitData(line); });
        editor = line;
        break;
    }
    case Kind::Amount: {
        auto *spin = new CheckedDoubleSpinBox(parent);
        spin->setDecimals(2);
        spin->setRange(field->minimum, field->maximum);
        // The form's check names the box by its column when it refuses the figure typed in it.
        spin->setAccessibleName(index.model()->headerData(index.column(), Qt::Horizontal).toString());
        // The model takes the figure only as the editor closes; until then what shows it reads it
        // from the editor.
        self->m_openAmounts.insert(spin, QPersistentModelIndex(index));
        onShownFigureChange(spin, self, [self] { emit self->shownAmountChanged(); });
        connect(spin, &QObject::destroyed, self, [self, spin] { self->m_openAmounts.remove(spin); });
        editor = spin;
        break;
    }
    case Kind::Tick:
        break;
    }
    if (editor && !field->editorName.isEmpty()) editor->setObjectName(field->editorName);
    return editor;
}

void FieldCellDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const {
    // Closed, the cell shows the model's figure again; told now, since the editor itself goes only
    // later.
    auto *self = const_cast<FieldCellDelegate *>(this);
    if (self->m_openAmounts.remove(editor)) emit self->shownAmountChanged();
    RecordCellDelegate::destroyEditor(editor, index);
}

void FieldCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const {
    const QVariant value = index.data(Qt::EditRole);
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // A cell holding none of the choices (a register row nobody has taken yet) opens with
        // none chosen, so that choosing the first one is a choice too.
        const int at = combo->findText(value.toString());
        if (at != combo->currentIndex()) {
            const QSignalBlocker quiet(combo);
            combo->setCurrentIndex(at);
        }
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // The model echoes each keystroke back: setting the same text again would move the
        // cursor to the end while the user types in the middle.
        if (line->text() != value.toString()) line->setText(value.toString());
    } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor)) {
        // Told of the cell again while open: only a change by other means (a share given to every
        // row) replaces what is being typed.
        if (spin->property(kFromModel) != value) {
            spin->setProperty(kFromModel, value);
            const QSignalBlocker quiet(spin);
            spin->setValue(value.toDouble());
        }
    } else {
        RecordCellDelegate::setEditorData(editor, index);
    }
}

void FieldCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                     const QModelIndex &index) const {
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        model->setData(index, combo->currentText(), Qt::EditRole);
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        model->setData(index, line->text(), Qt::EditRole);
    } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor)) {
        // An amount left outside its range as the editor closes (another cell chosen) is not
        // taken: the cell keeps what it held when the edit began.
        if (const std::optional<double> amount = figureShown(spin))
            model->setData(index, *amount, Qt::EditRole);
    } else {
        RecordCellDelegate::setModelData(editor, model, index);
    }
}

void FieldCellDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                             const QModelIndex &) const {
    editor->setGeometry(option.rect.adjusted(1, 1, -1, -1));
}

} // namespace quellora
