#pragma once

#include "ui/widgets/RecordCellDelegate.h"

#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>

#include <optional>

class QComboBox;
class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QTableView;

namespace quellora {

// Draws the cells of chosen columns as the fields that change them (a list to choose from, a line
// of text, an amount, a tick) and edits them with the real widgets only while a cell is being
// edited: a register of thousands of rows then costs a read, not thousands of widgets. A choice
// or a line of text reaches the model as it is made, so nothing typed waits in an editor when the
// rows are saved. An amount reaches it only as its editor closes on a figure within its range
// (Enter, Tab, another cell chosen); Escape leaves the cell as it was, and Enter or Tab on a figure
// outside the range keeps the editor open and says why.
// A cell the model does not let be edited is drawn as a disabled field. Every other column is
// drawn as plain text.
class FieldCellDelegate : public RecordCellDelegate {
    Q_OBJECT

public:
    explicit FieldCellDelegate(QWidget *view);

    // One of choices, as a combo box; the model's edit role is the text chosen.
    // unchosen: what a cell holding none of the choices shows, counted in the column's width.
    void addChoiceColumn(int column, const QStringList &choices, const QString &editorName = QString(),
                         const QString &unchosen = QString());
    // Free text, as a line field; the model's edit role is the text.
    void addLineColumn(int column, const QString &editorName = QString());
    // An amount with two decimals from minimum to maximum, as a spin box; the model's edit role is
    // the amount (a double).
    void addAmountColumn(int column, double minimum, double maximum, const QString &editorName = QString());
    // A tick in the middle of the cell, as a check box; the model's check state role, turned by a
    // click on it or the space bar.
    void addTickColumn(int column);

    // The amount a cell shows: while its editor is open the figure typed there, or none while that
    // is no figure within the column's range; else the model's.
    std::optional<double> amountShown(const QModelIndex &index) const;
    // Gives the model the figure of every open amount editor that shows one within its range, as
    // closing the editor would; for a form that saves while an editor is still open.
    void commitShownAmounts();

    // The height a row needs to show its fields whole.
    int rowHeight() const;
    // Draws and edits view's cells, rows tall enough for the fields. A field is changed where it
    // is shown: the cell turns into its editor when it becomes current, on a click or as soon as
    // the user types into it.
    void editInPlace(QTableView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // A choice column is as wide as a combo box showing its longest choice; a line or amount column
    // as a field holding its text.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

signals:
    // The figure shown in an amount cell changed: a key typed in its editor, or the editor closed.
    void shownAmountChanged();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    enum class Kind { Choice, Line, Amount, Tick };
    // Hidden widgets whose look the painted cells borrow, so the application's style sheets draw
    // them as they draw the real editors.
    struct Field {
        Kind kind = Kind::Line;
        QString editorName;
        QStringList choices;
        double minimum = 0;
        double maximum = 0;
        QPointer<QWidget> look;
    };
    const Field *fieldOf(const QModelIndex &index) const;
    QString amountText(const Field &field, double amount) const;
    QRect tickRect(const QStyleOptionViewItem &option, const QWidget *look) const;

    QWidget *m_view;
    QHash<int, Field> m_fields;
    // The amount editors open, with their cells.
    QHash<QObject *, QPersistentModelIndex> m_openAmounts;
};

} // namespace quellora
