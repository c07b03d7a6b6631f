#pragma once

#include <QCache>
#include <QStyledItemDelegate>

namespace quellora {

// Where the code of a name joined to its code or reference in brackets begins ("Amani Njoroge
// (ADM-2026-001)", "Guardian A01 (+254700100101)": the index of " ("), or -1 when the text is no
// such name. A bracket of words ("(RT-01 Thika Road)") is part of the name, not a code, and so is
// a reference longer than a name's shortest (kShortestNameLength characters: "Mobile Money
// (MPESA-SLK4H7Q2ZX-000912-PAYBILL-522533)"): kept whole it would hold its cell wider than a name
// may be, so the whole text gives way as a name does, from its end. A cut name keeps a code
// whole; only the name before it gives way.
qsizetype joinedCodeStart(const QString &text);

// Draws a register's plain text cells as the program's style (Fusion, on QCommonStyle's item
// drawing) draws them, with the text shaped once. The style lays a cell's text out again for
// every rectangle it works out and once more to draw it, five times in all; on a register redrawn at every
// keystroke of a search that is most of the drawing. The layouts of the texts drawn last are kept: a text
// repeated down a column (a gender, a status, a curriculum) or drawn again after the next read is laid out
// once. A cell with an icon, a check box, the focus or an editor, or whose text would take more than one
// line, is left to the style. A cut name ends in "…" after as many characters as fit, and one joined
// to its code in brackets ("Name (ADM-...)") keeps the code in view, the name giving way. A cell the
// view's edge cuts is laid out in its part in view, whole there or ending in "…" at the edge.
// fitColumnsToView gives this delegate to a register that has the plain one.
class RecordCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit RecordCellDelegate(QObject *parent = nullptr);
    ~RecordCellDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // The text the cell shows in the rectangle of the option given: whole, or as it is cut.
    QString shownText(const QStyleOptionViewItem &option, const QModelIndex &index) const;

private:
    struct Laid;
    // The cell's look and the rectangle of its text, and its text laid out there (nullptr: the
    // style draws it).
    const Laid *laidFor(QStyleOptionViewItem &cell, const QModelIndex &index, QRect *textRect) const;
    // The cell's text laid out in its rectangle, or nullptr when the style must draw it; name:
    // the cell is in a name column (ColumnFit::Name), cut as names are.
    const Laid *laidOut(const QStyleOptionViewItem &cell, const QRect &textRect, bool name) const;

    mutable QCache<QString, Laid> m_laid;
};

} // namespace quellora
