#pragma once

#include <QComboBox>
#include <QStringList>
#include <QVariant>

class QStandardItem;
class QStandardItemModel;

namespace quellora {

// A combo box whose drop-down entries carry check boxes, so any number of entries can be
// ticked in one compact field. The closed field summarises the ticked texts and its tool
// tip lists them all; a click in the open list ticks without closing it.
class MultiSelectComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit MultiSelectComboBox(QWidget *parent = nullptr);

    void addItem(const QString &text, const QVariant &value = QVariant(), bool checked = false);
    void addItems(const QStringList &texts);
    void setItemChecked(int row, bool checked);
    void setItemCheckedByText(const QString &text, bool checked);

    QStringList selectedItems() const;
    QStringList selectedData() const;
    QVariantList selectedValues() const;
    void setSelectedItems(const QStringList &texts);
    void setSelectedData(const QStringList &keys);
    void selectAll();
    void clearSelection();

    void setPlaceholderText(const QString &text);
    QString placeholderText() const { return m_placeholder; }
    void updateText();

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showPopup() override;
    void hidePopup() override;

signals:
    void selectionChanged(const QStringList &selectedItems);

private slots:
    void onModelDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);

private:
    // Sets every entry's tick by the predicate, then signals the new selection once.
    template <typename Predicate> void setCheckedWhere(Predicate ticked);
    // What the read gives for each ticked entry, in row order.
    template <typename List, typename Read> List checkedEntries(Read read) const;
    void appendEntry(QStandardItem *item, bool checked);
    void toggle(const QModelIndex &index);

    QStandardItemModel *m_model;
    QString m_placeholder;
    bool m_bulkUpdate;
};

} // namespace quellora
