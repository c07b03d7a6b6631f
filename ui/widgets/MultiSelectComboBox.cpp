#include "ui/widgets/MultiSelectComboBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>

#include <algorithm>

namespace quellora {

namespace {

QString keyOf(const QStandardItem *item) {
    const QString value = item->data(Qt::UserRole).toString();
    return value.isEmpty() ? item->text() : value;
}

} // namespace

MultiSelectComboBox::MultiSelectComboBox(QWidget *parent)
    : QComboBox(parent), m_model(new QStandardItemModel(this)),
      m_placeholder(QStringLiteral("— Select multiple options —")), m_bulkUpdate(false) {
    setModel(m_model);
    setEditable(true);
    lineEdit()->setReadOnly(true);
    lineEdit()->setPlaceholderText(m_placeholder);
    lineEdit()->setStyleSheet(QStringLiteral("background: transparent; border: none; font-weight: 600;"));
    view()->viewport()->installEventFilter(this);
    // The read-only text is the face of the box: a click on it opens the list, as a click on
    // the arrow does.
    lineEdit()->installEventFilter(this);
    connect(m_model, &QStandardItemModel::dataChanged, this, &MultiSelectComboBox::onModelDataChanged);
    // An editable combo box writes the current entry's text into its line edit whenever the
    // current index moves (first entry added, wheel, arrow keys); the summary must win.
    connect(this, &QComboBox::currentIndexChanged, this, &MultiSelectComboBox::updateText);
    updateText();
}

void MultiSelectComboBox::appendEntry(QStandardItem *item, bool checked) {
    // An entry wider than the screen leaves the list cut: its whole text is never out of reach.
    item->setToolTip(item->text());
    item->setData(checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    m_model->appendRow(item);
}

void MultiSelectComboBox::addItem(const QString &text, const QVariant &value, bool checked) {
    auto *item = new QStandardItem(text);
    item->setData(value, Qt::UserRole);
    appendEntry(item, checked);
    updateText();
}

void MultiSelectComboBox::addItems(const QStringList &texts) {
    for (const QString &text : texts) {
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty()) appendEntry(new QStandardItem(trimmed), false);
    }
    updateText();
}

void MultiSelectComboBox::setItemChecked(int row, bool checked) {
    if (row < 0 || row >= m_model->rowCount()) return;
    m_model->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void MultiSelectComboBox::setItemCheckedByText(const QString &text, bool checked) {
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem *item = m_model->item(row);
        if (item->text().compare(text, Qt::CaseInsensitive) == 0) {
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
            return;
        }
    }
}

template <typename List, typename Read> List MultiSelectComboBox::checkedEntries(Read read) const {
    List entries;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QStandardItem *item = m_model->item(row);
        if (item->checkState() == Qt::Checked) entries.append(read(item));
    }
    return entries;
}

QStringList MultiSelectComboBox::selectedItems() const {
    return checkedEntries<QStringList>([](const QStandardItem *item) { return item->text(); });
}

QStringList MultiSelectComboBox::selectedData() const {
    return checkedEntries<QStringList>(keyOf);
}

QVariantList MultiSelectComboBox::selectedValues() const {
    return checkedEntries<QVariantList>([](const QStandardItem *item) { return item->data(Qt::UserRole); });
}

template <typename Predicate> void MultiSelectComboBox::setCheckedWhere(Predicate ticked) {
    m_bulkUpdate = true;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem *item = m_model->item(row);
        item->setCheckState(ticked(item) ? Qt::Checked : Qt::Unchecked);
    }
    m_bulkUpdate = false;
    updateText();
    emit selectionChanged(selectedItems());
}

void MultiSelectComboBox::setSelectedItems(const QStringList &texts) {
    setCheckedWhere(
        [&texts](const QStandardItem *item) { return texts.contains(item->text(), Qt::CaseInsensitive); });
}

void MultiSelectComboBox::setSelectedData(const QStringList &keys) {
    setCheckedWhere(
        [&keys](const QStandardItem *item) { return keys.contains(keyOf(item), Qt::CaseInsensitive); });
}

void MultiSelectComboBox::selectAll() {
    setCheckedWhere([](const QStandardItem *) { return true; });
}

void MultiSelectComboBox::clearSelection() {
    setCheckedWhere([](const QStandardItem *) { return false; });
}

void MultiSelectComboBox::setPlaceholderText(const QString &text) {
    m_placeholder = text;
    if (selectedItems().isEmpty()) updateText();
}

void MultiSelectComboBox::updateText() {
    QLineEdit *edit = lineEdit();
    if (!edit) return;
    const QStringList texts = selectedItems();
    if (texts.isEmpty()) {
        edit->clear();
        edit->setPlaceholderText(m_placeholder);
        setToolTip(m_placeholder);
        return;
    }
    const QString count = QString::number(texts.size());
    if (texts.size() <= 2)
        edit->setText(texts.join(QStringLiteral(", ")));
    else
        edit->setText(QStringLiteral("%1 selected: %2, %3...").arg(count, texts.at(0), texts.at(1)));
    setToolTip(QStringLiteral("Selected (%1):\n• %2").arg(count, texts.join(QStringLiteral("\n• "))));
    // A summary longer than the box shows its start, which names the first choice, rather
    // than the end where a line edit's cursor would leave it.
    edit->setCursorPosition(0);
}

void MultiSelectComboBox::onModelDataChanged(const QModelIndex &, const QModelIndex &) {
    // A bulk change writes the summary and reports once when every row is set; doing it per
    // row would rebuild the summary from the whole list for each of them.
    if (m_bulkUpdate) return;
    updateText();
    emit selectionChanged(selectedItems());
}

void MultiSelectComboBox::toggle(const QModelIndex &index) {
    QStandardItem *item = m_model->itemFromIndex(index);
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

bool MultiSelectComboBox::eventFilter(QObject *watched, QEvent *event) {
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        showPopup();
        return true;
    }
    if (watched != view()->viewport()) return QComboBox::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = view()->indexAt(mouse->position().toPoint());
        if (index.isValid() && m_model->itemFromIndex(index)) {
            toggle(index);
            return true;
        }
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        const QModelIndex index = view()->currentIndex();
        if (index.isValid() && m_model->itemFromIndex(index)) {
            toggle(index);
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void MultiSelectComboBox::showPopup() {
    // The list is as wide as its widest entry, not only as the box: a curriculum's name is read
    // whole before it is ticked. The screen bounds it.
    QAbstractItemView *list = view();
    const int frame = 2 * list->frameWidth();
    const int bar = list->verticalScrollBar() ? list->verticalScrollBar()->sizeHint().width() : 0;
    const QScreen *shown = screen();
    const int room = shown ? shown->availableGeometry().width() : QWIDGETSIZE_MAX;
    list->setMinimumWidth(std::min(list->sizeHintForColumn(0) + frame + bar, room));
    QComboBox::showPopup();
}

void MultiSelectComboBox::hidePopup() {
    QComboBox::hidePopup();
}

} // namespace quellora
